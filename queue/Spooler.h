// The hot-folder spooler inside the queue subsystem: the scan, the pass and
// the timers (the door, queue/Queue.h, holds what the shell calls).
#pragma once
#include <windows.h>

enum { TIMER_SPOOLER_START = 2, TIMER_QUEUE_POLL = 7 };

// Timer changes a pass asks of the user-interface thread.
struct SpoolerTimerRequest {
  int killPoll;  // kill timer 7
  DWORD pollMs;  // set timer 7 (0: leave it)
  DWORD startMs; // set timer 2 when no pass runs (0: leave it)
};
// Any thread: the timer changes, made on the user-interface thread.
void RequestSpoolerTimers(int killPoll, DWORD pollMs, DWORD startMs);
void ApplySpoolerTimerRequest(const SpoolerTimerRequest& request);
// Sends the request to the main window (QueueRequests.cpp).
void SendSpoolerTimerRequest(const SpoolerTimerRequest& request);

int ScanQueueFolder(char* folder, char* name, int* layoutFlag, int* itemCount, int* layoutCount, int* stillWriting,
                    int receiveOnly);
int GetQueueScanFolder(char* folder, int size);
int NextQueueSubFolder();
void NextSpoolQueue();
void QueueFilesFromOpenDialog(char* names);

extern int gSpoolerPassesRun; // passes ended since start-up
