// The spooler's gathered layout: a queue with "Layout queue files" adds each
// job to one shared layout and prints it (or saves it as a numbered layout
// file) when the queue's flush rule fires. Files that do not fit wait in the
// queue's deferred list (a deferred layout item waits in a single-item
// pending layout file of its own); layout files handed out since the last
// flush are kept in the processed list. The spooler pass calls these; the
// layout calls ApplyQueueScaling and MoveJobToErrorQueue through queue/Queue.h.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "queue/Queue.h" // gLayoutWaitStartTick, gSpoolerSaveLayoutsOnly

struct LayoutItem;
struct SpoolQueue;

// SpoolQueue.options: the switches of the queue definitions file (bits 0-11)
// and the spooler's run-time bits (12-14).
enum : uint32_t {
  QUEUE_CONVERT_ONLY = 1u << 0,       // "Convert only, no print"
  QUEUE_HIDDEN = 1u << 1,             // "Hide queue"
  QUEUE_LAYOUT_FILES = 1u << 2,       // "Layout queue files": jobs gathered on the shared layout
  QUEUE_SAVE_LAYOUTS = 1u << 3,       // "Save layouts, no print"
  QUEUE_SUB_FOLDERS = 1u << 4,        // "Include subdirectory images"
  QUEUE_MOVE_ONLY = 1u << 5,          // "Move/Copy files only"
  QUEUE_SCALE_ALL = 1u << 6,          // "Scale all images in queue"
  QUEUE_SCALE_PERCENT = 1u << 7,      // by the scale value (1/100 %)
  QUEUE_SCALE_AREA_WIDTH = 1u << 8,   // to the layout area's width
  QUEUE_SCALE_AREA_HEIGHT = 1u << 9,  // to the layout area's height
  QUEUE_SCALE_WIDTH = 1u << 10,       // to the scale value as a width (1/100 pt)
  QUEUE_SCALE_HEIGHT = 1u << 11,      // to the scale value as a height (1/100 pt)
  QUEUE_IN_SUB_FOLDER = 1u << 12,     // run time: the scan is inside a sub-folder
  QUEUE_FLUSH_PENDING = 1u << 13,     // run time: the next flush check flushes at once
  QUEUE_LAYOUT_FAILED = 1u << 14,     // run time: a job of the gathered layout failed
};

// SpoolQueue.onEmptyQueue
enum { FLUSH_IMMEDIATELY = 0, FLUSH_ON_DEPTH = 1, FLUSH_ON_AREA = 2, FLUSH_ON_TIMEOUT = 3 };

enum { QUEUE_DEFERRED_MAX = 40, QUEUE_PENDING_MAX = 40, QUEUE_PROCESSED_MAX = 12 };

// Results of FlushSpoolerLayout besides an item index.
enum { SPOOL_NOT_PLACED = -1, SPOOL_DEFERRED = -2 };

// The current queue, or null when there is none.
SpoolQueue* GetCurrentSpoolQueue();

// Adds the job file path (null: none) to the gathered layout and flushes it
// when the rule says so: the new item's index; 0 when nothing was to do;
// SPOOL_NOT_PLACED when the file does not fit even an empty layout;
// SPOOL_DEFERRED when it waits for the next flush. item (and secondItem) is
// the item image to add the file with, or null.
int FlushSpoolerLayout(const char* path, const char* name, const char* layoutFile, int holdOff,
                       const LayoutItem* item, const LayoutItem* secondItem);
// 1 (after its message line) when the gathered layout is to be flushed now.
// With holdOff (a file in the folder is still being written) only the
// time-out flushes.
int CheckLayoutFlushRule(int holdOff);
// Whole minutes since the last job was added to the gathered layout.
uint32_t GetLayoutWaitMinutes();

// After item n was printed into outputPath (a temporary file with
// temporaryOutput): the item reads from there; re-placed when it came out
// larger than expected or was scaled by the queue. The item index (it may
// change) or a negative result of FlushSpoolerLayout.
int RepointItemToOutput(int n, int duplicate, int temporaryOutput, const char* outputPath, const char* layoutFile);
// After item n's job file moved to newPath: the item and the other pages of
// its file follow it.
void RepointItemsToMovedFile(int n, const char* newPath);

// After the job file of item n, which was placed from its own file, moved
// to newPath: the item reads it there.
void PointItemAtMovedJob(int n, const char* newPath);

// 1 when the file was deferred (with item: as a single-item pending layout
// file); 0 when 40 files already wait or no name can be kept.
int DeferSpooledFile(const char* path, const LayoutItem* item, const LayoutItem* secondItem);
int IsDeferredFile(const char* path);
void ReleaseDeferredFiles();

int AddPendingLayoutFile(const char* path);
// 1 when path is a pending layout file; with remove it leaves the list.
int TakePendingLayoutFile(const char* path, int remove);
// The intake renamed a file to its queue name: a pending layout file keeps
// its place in the list under the new name. 1 when it was pending.
int RenamePendingLayoutFile(const char* oldPath, const char* newPath);

int RecordProcessedLayoutFile(const char* path);
// Releases the processed layout files; with move, after a failed job of the
// layout, each that still exists goes to the error folder.
void ReleaseProcessedLayoutFiles(int move);

// Item k of layout n of a layout file handed out by the scan, placed anew
// and stripped of everything that would let the file name other files as
// the system's own: the reader's result, -1 when the file cannot be opened.
int ReadSpooledLayoutItem(const char* layoutFile, LayoutItem* item, int k, int n);
// The item count of layout n, or -1 when the file cannot be read.
int GetLayoutFileItemCount(const char* layoutFile, int n);
