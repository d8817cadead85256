// Services of the job queue and spooler that the shell calls: the job-queue
// pane, the two job lists, the spooler switch and timers, the queue
// descriptors and the menu filter hook.
#pragma once
#include <windows.h>
#include <stdint.h>

extern HWND gJobQueueWindow;     // the job-queue pane (class "QMARCH:JOBQ")
extern HMENU gPrinterMenu;       // the pane's Printer pop-up menu, or null
extern HWND gJobQueueCombo;      // the pane's printer combo box, or null
extern HMENU gEnvironmentMenu;   // the pane's Environment pop-up menu, or null
extern int gSuppressPaneLayout;  // set while the queue code resizes the main window itself
extern int gSpoolerEnabled;      // the RIP takes jobs from the spooler queues
extern int32_t gSpoolerQueueOption2; // the running pass's queue gathers layouts (not convert only): printer-ready items get slugs
extern int gCurrentSpoolQueue;   // index of the current spooler queue
extern int gPollInterval;        // seconds between queue polls
struct JobList;
extern JobList* gJobList;        // the Job list, in the spooler block after the queue records
extern JobList* gDoneList;       // the Done list, right behind it
enum { JOB_LIST_BYTES = 144384 }; // each list's share of the spooler block

LRESULT CALLBACK JobQueueWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the job-queue pane; 0 on failure.
int CreateJobQueueWindow();

// Width and bottom of the job-queue pane; with move, moves the pane there.
void GetJobQueuePaneSize(HWND window, int* width, int* top, int move);

void SaveQueueDescriptors();
// The folders of the current queue (slot QUEUE_*_FOLDER; no trailing
// backslash); "" when unset.
void GetQueueFolder(int slot, char* folder, int size);
// Fills the pane's environment selector with the environments of the current
// printer; with widest, gives the widest text's width.
void FillEnvironmentCombo(int* widest);
// Releases every atom of a spooler queue record (folders, set-up file, masks,
// sub-folder, deferred, pending and processed layout files) and clears it;
// with keepOptions its scaling options (bits 6-11), rotation and scale value
// stay.
void ClearSpoolerQueue(int queueIndex, int keepOptions);
// Runs the modal "Setup Spooler" dialog owned by the main window; 1.
int ShowSpoolerDialog();
// The spooler thread: takes the next released file of a queue and prints it.
DWORD WINAPI SpoolerThread(LPVOID parameter);
int StartSpooler();
void CALLBACK SpoolerStartTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// Arms TIMER_SPOOLER_START on the main window with the poll interval.
void ArmSpoolerStartTimer();
void CALLBACK QueuePollTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
void SetMenuFilterHook(int install);
// Stops the RIP taking spooled jobs; the queues stay watched.
void SwitchRipOff();
// True when two file times are equal or differ by less than 23 units of
// 2^20 x 100 ns (about 2.4 s) with the same top 12 bits of the high word.
int FileTimesNearlyEqual(const FILETIME* a, const FILETIME* b);
// Applies the current spooler queue's scaling to layout item n, just added.
void ApplyQueueScaling(int n);
// After a failed layout job: layout item n's job file, when the spooler
// placed it, goes to the queue's error folder (after its message line).
int MoveJobToErrorQueue(int n);

// Commands 65-69 (CMD_QUEUE_*): applies a request another thread sent with
// SendQueueRequest; always 0.
LRESULT HandleQueueRequest(WORD id, LPARAM lParam);
// Any thread: marks the Job list busy (a job is processed) or idle again
// (request 69 to the main window).
void SetJobListBusy(int busy);
// Rebuilds both lists from their folders (start-up, by the pane's creation),
// then auto delete and the orphan descriptors.
void RebuildJobLists();
// Moves a processed file into a folder (or deletes it when folder is empty);
// auto delete of done jobs; a file into the current queue's folder.
int MoveFileToFolder(char* path, const char* fileName, const char* folder);
void ApplyAutoDelete();
int CopyFileToQueue(const char* path, int calibration);
// Re-evaluates the too-wide state of every Job list entry (printer changed).
void RecheckTooWideJobs();
// The print command refused a job, or the operator stopped it, while a
// spooler pass waits for it (before the pass is woken).
void NoteJobEnd(int refused, int stopped);
// The spooler's pass state.
extern int gSpoolerConvertOnly;
extern int gSpoolerLayoutMode;
extern int gSpoolerSaveLayoutsOnly;
extern int gSpoolerLayoutPass;      // a spooler pass lays several files out on one layout
extern char gSpoolerTempFolder[256];
extern unsigned char gPrintingEntryDescriptor[1024];
extern DWORD gLayoutWaitStartTick;
