// Moving, copying and deleting job files: the one mover that carries a queue
// job's descriptor and list entry along, the placing of a processed file into
// its done or error folder, entry deletion with cached previews, automatic
// deletion of done jobs, and the file-time operations the descriptor checks
// rely on.
#pragma once
#include <windows.h>
#include <stdint.h>

// MoveOrCopyJobFile results.
enum { JOB_FILE_MOVED = 0, JOB_FILE_COPIED = 1, JOB_FILE_FAILED = -1 };

int MoveOrCopyJobFile(const char* source, const char* destination, int tryMove, int quiet, int queueJob,
                      int toDoneList, int keepFileCopies, int priority);
// path (MAX_PATH) becomes the destination when a folder is given. 1 when the
// file left the monitored folder (moved, or deleted without a folder), 0 when
// it stays (a failed move keeps the file and holds its entry, cancelled).
int MoveFileToFolder(char* path, const char* fileName, const char* folder);
int64_t CopyFileContents(HANDLE source, HANDLE destination, uint8_t* buffer, uint32_t bufferSize);
void DeleteQueueEntryFiles(int slot, struct JobList* list);
void DeleteEntryDisplayFiles(int slot, struct JobList* list);
void ApplyAutoDelete();
void DeleteOldestDoneEntries(int count);
void DeleteDoneUntilFreeSpace();

int GetFileTimes(const char* path, FILETIME* creation, FILETIME* lastWrite);
int SetFileTimes(const char* path, FILETIME* creation, FILETIME* lastWrite);
int StampJobFileArrival(const char* path, FILETIME* now, const FILETIME* creation);

// True for a file this run may delete or move on its own: a queue file in
// one of the current queue's folders, or one this run created.
int IsOwnedQueueFile(const char* path);
// Remembers a file this run created (it may be deleted later).
void NoteCreatedFile(const char* path);

// Test seam: when set, GetFileTimes and SetFileTimes go through it (set 0
// reads, 1 writes; null fields are left alone); 1 on success. Wine keeps no
// creation time, so the creation-time rules are shown through it.
extern int (*gFileTimesHook)(const char* path, FILETIME* creation, FILETIME* lastWrite, int set);
