// The spooler queue records and their definition file: one queue per text
// line of 26 comma-separated fields, read at start-up and written at
// shut-down. The meaning of the switches and numbers belongs to the spooler;
// this file only keeps them by position.
#pragma once
#include <windows.h>
#include <stdint.h>

// Text slots of a queue record (atoms of the process atom table, 0 = empty).
enum SpoolQueueText {
  QUEUE_MONITORED_FOLDER, // the hot folder, also the Job list's folder
  QUEUE_OUTPUT_FOLDER,
  QUEUE_DONE_FOLDER,      // also the Done list's folder
  QUEUE_TEMPORARY_FOLDER,
  QUEUE_ERROR_FOLDER,
  QUEUE_SETUP_FILE,       // environment file applied for the queue's jobs
  QUEUE_FILE_MASKS,       // ';'-separated masks of the files to monitor
  QUEUE_SUB_FOLDER,       // run time: the sub-folder being scanned
  QUEUE_TEXT_SLOTS
};

// One spooler queue; the records sit at the start of gSpoolQueues. The file
// carries option bits 0-11, text slots 0-6 and the numbers up to scaleValue;
// the rest is run-time state of the spooler.
struct SpoolQueue {
  uint32_t options;                   // bits 0-11 the file's switches, 12-14 run time
  uint16_t texts[QUEUE_TEXT_SLOTS];   // atoms, SpoolQueueText order
  uint16_t deferredFiles[40];         // files that did not fit the gathered layout
  int32_t deferredCount;
  uint16_t pendingLayoutFiles[40];    // single-item layout files written for deferred items
  int32_t pendingLayoutCount;
  uint16_t processedLayoutFiles[12];  // layout files handed out since the last flush
  int32_t processedLayoutCount;
  int32_t convertType;                // 331 TIFF, 332 Scitex CT
  int32_t onEmptyQueue;               // flush rule 0-3 (the file stores 2 and 3 exchanged)
  int32_t depthArea;                  // percent
  int32_t timeOut;                    // minutes
  int32_t rotation;                   // degrees
  int32_t copies;
  int32_t scaleValue;                 // 1/100 % or 1/100 pt
  int32_t startTick;                  // run time: tick of the last job added to the layout
};
static_assert(sizeof(SpoolQueue) == 248, "a queue record is 248 bytes");

extern SpoolQueue* gSpoolQueues; // gSpoolQueueCount records, then gJobList and gDoneList
extern short gSpoolQueueCount;

enum { SPOOLER_FILE_READ = 0, SPOOLER_FILE_WRITE = 1 };

// The atom of queue i that a spooler set-up combo lists: 101 the monitored
// folder, 102 output, 103 done, 104 temporary, 105 error, 107 the printer
// set-up file, 106 the files-to-monitor masks; 0 when none.
ATOM SpoolQueueFolderAtom(int queue, int comboId);

// Reads the file into the queue records (mode SPOOLER_FILE_READ) or writes
// every queue with a monitored folder into it and releases the queues
// (SPOOLER_FILE_WRITE). 1 on success, 0 on failure (a missing file reads as
// a failure without a message).
int LoadOrSaveSpoolerFile(const char* path, int mode);
