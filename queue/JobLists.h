// The Job list and the Done list: their slots, the hidden 1024-byte job
// descriptor files beside each queued job file, the queue file names
// ("QJB_nnnn.tmp" / ".hsf"), taking a new file into the Job list, the column
// texts of an entry, the requests 65-69 through which other threads change
// the lists, and the rebuilding at start-up and saving at shut-down.
//
// Every list change runs on the user-interface thread. A list works with or
// without its list view (JobList::view): without one, entries are placed in
// the slots exactly as the view would have ordered them.
#pragma once
#include <windows.h>
#include <stdint.h>

enum {
  JOB_LIST_SLOTS = 256,
  JOB_DESCRIPTOR_BYTES = 1024,
  QUEUE_ENTRY_BYTES = 548,     // the entry as stored, at JOB_DESCRIPTOR_ENTRY
  QUEUE_ITEM_IMAGE_BYTES = 512,
  JOB_DESCRIPTOR_ENTRY = 36,   // offset of the entry in the descriptor
  JOB_DESCRIPTOR_VERSION = 1,
  QUEUE_NUMBER_LIMIT = 10000,  // numbers 0000-9999 per folder
};

// JobList::flags
enum : uint8_t {
  LIST_DRAG_SOURCE = 0x08,     // a drag of entries out of this list runs
  LIST_STOP_REQUESTED = 0x20,  // the operator stopped the last job (job thread -> spooler)
  LIST_JOB_REFUSED = 0x40,     // the print command refused the last job
  LIST_BUSY = 0x80,            // a job is being processed: Abort is enabled
};

// JobListSlot::flags
enum : uint8_t {
  SLOT_USED = 0x01,
  SLOT_SELECTED = 0x02,        // selected in the list view
  SLOT_PRINTING = 0x04,        // the spooler took it
  SLOT_CURRENT = 0x10,         // opened in File Attributes or loaded for display
};

// QueueEntry::flags
enum : uint32_t {
  ENTRY_PRIORITY = 0x1,
  ENTRY_RELEASED = 0x2,        // released for printing; clear = on hold
  ENTRY_CANCELLED = 0x4,
  ENTRY_TOO_WIDE = 0x8,        // wider than the printer
};

// Offsets inside QueueEntry::item, the job's 512-byte layout item image (the
// record PackLayoutItem writes; little-endian).
enum {
  ITEM_IMAGE_PATH = 0,            // char[256] incoming path, NUL-terminated
  ITEM_IMAGE_TITLE_FLAG = 256,    // u32: a title follows the path
  ITEM_IMAGE_NAME_OFFSET = 260,   // u8: file-name part inside the path
  ITEM_IMAGE_FLAGS = 261,         // 24 bits: the ITEM_* flags
  ITEM_IMAGE_POSITION = 268,      // 2 x i32
  ITEM_IMAGE_ROTATION = 276,      // i16 degrees
  ITEM_IMAGE_SET_ROTATION = 278,  // i16 degrees
  ITEM_IMAGE_CROP = 280,          // 4 x u16 crop box, then 4 x u16 applied crop box
  ITEM_IMAGE_SCALE_X = 296,       // 2 x i32: scale x and as set, 1/100 %
  ITEM_IMAGE_PAGE_EXTENT = 304,   // 4 x u32: width, height, shown width, shown height, 1/100 pt
  ITEM_IMAGE_TILED = 320,         // u32: a tile table was written
  ITEM_IMAGE_PAGE_COUNT = 340,    // i32
  ITEM_IMAGE_PAGE_INDEX = 344,    // i32
  ITEM_IMAGE_PAGE_LIST = 348,     // stored pointer: always 0
  ITEM_IMAGE_SCALE_Y = 360,       // 2 x i32
  ITEM_IMAGE_ENTERED_SCALE = 372, // i32 as typed; 0 or 10000 full size
  ITEM_IMAGE_SOURCE_FLAGS = 404,  // u32
};

// One job of a list, in memory. The header fields are kept natively and
// written field by field; the item image is kept as stored.
struct QueueEntry {
  uint32_t flags;            // ENTRY_*
  FILETIME arrivalTime;      // last-write time given to the job file when it was renamed in
  uint32_t sizeHigh, sizeLow;
  int32_t position;          // list-view index; -1 not placed yet
  uint32_t kindFlags;        // IdentifyJobFile's result
  uint16_t copies;           // copies to print
  uint16_t fileCopies;       // copies read from the job file
  uint32_t width;            // output width across the media, 1/100 pt
  uint8_t item[QUEUE_ITEM_IMAGE_BYTES];
};

struct JobListSlot {
  uint8_t flags;             // SLOT_*
  int32_t jobNumber;         // the nnnn of its QJB_nnnn files
  QueueEntry entry;
};

struct JobList {
  uint8_t flags;             // LIST_*
  int32_t entryCount;        // used slots
  int32_t selectedCount;     // used slots with SLOT_SELECTED
  HWND view;                 // the list view that shows it (pane controls 101/102), or null
  JobListSlot slots[JOB_LIST_SLOTS];
};

extern JobList* gJobList;   // in the spooler block after the queue records
extern JobList* gDoneList;

// Bytes each list takes in the spooler block.
enum { JOB_LIST_BLOCK_BYTES = 144384 };

// The block passed in lParam with the commands 65-69. In memory the data
// pointer is native; the byte fields are those of the request.
struct QueueRequest {
  uint8_t list;              // bit 0 Done list, bit 1 Job list; 66: bit 3 priority; 67: status bits
  uint8_t options;           // 66: bit 1 Receive on hold decides; 67: bit 0 too wide; 69: bit 2 busy, 3 idle
  uint16_t zero;
  const void* data;          // 66: the descriptor image; 65, 67: the job file name
  int32_t jobNumber;         // 66
  int32_t result;            // 66: slot index of the new entry, or -1
};

enum : uint8_t { REQUEST_DONE_LIST = 0x01, REQUEST_JOB_LIST = 0x02, REQUEST_PRIORITY = 0x08 };
enum : uint8_t { REQUEST_USE_HOLD_BOX = 0x02, REQUEST_TOO_WIDE = 0x01, REQUEST_BUSY = 0x04, REQUEST_IDLE = 0x08 };

// Status codes of an entry (column 1).
enum {
  STATUS_PRINTING = 1, STATUS_ON_HOLD, STATUS_READY, STATUS_READY_PRIORITY,
  STATUS_DONE, STATUS_CANCELLED, STATUS_TOO_WIDE,
};

// ---- little-endian access to stored images ----
uint32_t GetStored32(const uint8_t* p);
void PutStored32(uint8_t* p, uint32_t value);
uint16_t GetStored16(const uint8_t* p);
void PutStored16(uint8_t* p, uint16_t value);

// The incoming path of an entry (inside its item image) and its file name.
const char* EntryIncomingPath(const QueueEntry* entry);
const char* EntryFileName(const QueueEntry* entry);
uint32_t EntryItemFlags(const QueueEntry* entry);
void SetEntryItemFlags(QueueEntry* entry, uint32_t flags);

// ---- descriptor images ----
// Serialises an entry into a descriptor image (title, version, entry, zeros)
// and reads one back; ReadDescriptorEntry also clears what must never be
// trusted from disk (temporary and title flags, raster and source bits,
// pointers) and reports 0 for an image of another title or version.
void PackJobDescriptor(const QueueEntry* entry, uint8_t descriptor[JOB_DESCRIPTOR_BYTES]);
int UnpackJobDescriptor(const uint8_t descriptor[JOB_DESCRIPTOR_BYTES], QueueEntry* entry);

// ---- queue names ----
int ParseJobNumber(const char* path);
int MakeDescriptorFileName(char* path);
int MakeJobDataFileName(char* path);
// Folder of a list, with no trailing backslash; "" when the queue has none.
void GetListFolder(const JobList* list, char* folder, int size);
void FormatJobFileName(char* text, int jobNumber, const JobList* list, int withFolder);
int FindQueueSlot(int jobNumber, const JobList* list);
int FindFirstReleasedPosition(const JobList* list);
int MakeFreeJobFileName(char* path, const JobList* list);
int RenameToJobDataFile(const char* folder, WIN32_FIND_DATAA* findData);

// ---- descriptors on disk ----
int BuildJobDescriptor(int jobNumber, uint8_t* descriptor, const JobList* list);
int ReadJobDescriptor(const char* folder, const char* jobFileName, uint8_t* descriptor);
int WriteJobDescriptor(const char* path, const uint8_t* descriptor);
int CreateJobDescriptor(const char* incomingPath, WIN32_FIND_DATAA* findData, uint8_t* descriptor);
int TakeFileIntoQueue(const char* path, WIN32_FIND_DATAA* findData, uint8_t* descriptorCopy, JobList* list);
struct JobHeader;
struct JobRecord;
// The entry's width across the media; with AutoRotate the longer side goes
// across whenever it fits.
void ApplyAutoRotateWidth(QueueEntry* entry, const JobHeader* header, const JobRecord* record);
int IsEntryTooWide(const QueueEntry* entry, const JobList* list);

// ---- the lists ----
// The list and slot of the entry marked current (the one the run is on), in
// the Job list first, then the Done list; false when none is.
bool FindCurrentEntry(JobList** list, int* slot);
int AddQueueEntry(const uint8_t* descriptor, int jobNumber, int useHoldBox, JobList* list);
int RemoveQueueEntry(const char* jobFileName, JobList* list);
int InsertQueueListItem(HWND view, const QueueEntry* entry, int onHold, const JobList* list);
void FormatQueueColumnText(char* text, int column, const QueueEntry* entry, int onHold, int doneList);
void SetEntryStatusText(int viewIndex, int status, JobList* list);
void SetEntryStatusByName(const char* jobFileName, int status, JobList* list);
int RequestReinsertQueueEntry(int slot, JobList* list, int useHoldBox);
void RescanQueueFolder(JobList* list);
void SaveQueueDescriptors();
void DeleteOrphanDescriptors(JobList* list);
void UpdateQueueAfterJob(int failed, uint32_t width, int printNow, int displayNow, int openOther,
                         int displayFinished, int otherSlot, int otherIsDone, int copies);
void RecheckTooWideJobs();
void MarkPrintingEntryCancelled(const uint8_t* descriptor);
void GetPrintingEntryItem(uint8_t item[QUEUE_ITEM_IMAGE_BYTES]);
// The slot whose entry sits at list-view index position, or -1.
int FindSlotAtPosition(const JobList* list, int position);
// The status code an entry shows.
int EntryStatus(const JobListSlot* slot, int doneList);

// ---- the requests 65-69 (main-window commands) ----
void ApplyRemoveEntryRequest(QueueRequest* request);
void ApplyAddEntryRequest(QueueRequest* request);
void ApplyEntryStatusRequest(QueueRequest* request);
void ApplySelectionRequest(QueueRequest* request);
void ApplyReceiveHoldRequest(QueueRequest* request);
// Any thread: sends command id with the block; -1 (and result -1) when the
// window did not answer in time. The handler works on its own copy, so a
// late handler never writes into a sender that has gone.
int SendQueueRequest(WORD id, QueueRequest* request);

// The pane's selection read into a list (owned by the job-queue window).
void SyncListSelection(JobList* list);

// Test seam: the current time used for arrival stamps (null: the clock).
extern void (*gQueueClock)(FILETIME* now);
