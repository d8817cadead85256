// What the files of the queue subsystem share behind its door.
#pragma once
#include <windows.h>
#include <string>
#include "queue/JobLists.h"
#include "queue/Queue.h"

std::string QueueText(UINT id);
// The one lock of the queue's small shared tables (files seen, files made).
CRITICAL_SECTION* QueueStateLock();
void CurrentQueueTime(FILETIME* now);
void SanitiseItemImage(uint8_t* item);
void MakePlainFileName(char* name);

// A file that could not be identified leaves the monitored folder for the
// error (or done) folder, once its copy there is complete.
void RefuseUnidentifiedFile(const char* folder, const char* name);
// UpdateQueueAfterJob's display-finished crop copy and its follow-up actions
// (print now, display, open another entry).
void CopyDisplayedCropBox(JobListSlot* slot, int failed);
void FinishQueueEntryAction(JobList* list, int slot, int failed, int printNow, int displayNow, int openOther,
                            int displayFinished, int otherSlot, int otherIsDone);
// After a job the print command refused: RIP off until the operator switches it on.
void TurnRipOffAfterFatalError();

// The job-queue window's entry commands (queue/QueueEntryOpening.cpp opens entries).
void ApplyQueueCommand(int command);
int OpenQueueEntry(HWND view, const POINT* click, int forDisplay, int useCurrent);
// The opened entry's layout item while its File Attributes or display is
// open (the request's item), or null.
struct LayoutItem;
LayoutItem* QueueEntryItem();
// The selected Done list entries dropped on the Job list with priority.
void RequeueSelectedDoneEntries();
