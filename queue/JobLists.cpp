// The Job list and the Done list: slots, descriptor images and files, queue
// names, entry placement and column texts, and the rebuild of both lists
// from their folders.
#include "queue/JobLists.h"
#include "queue/SpoolLayout.h"
#include "queue/JobFiles.h"
#include "queue/QueueInternal.h"
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <new>
#include "layout/LayoutFile.h"
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "pipeline/PsHeader.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MediaLimits.h"
#include "shell/SettingsVariables.h"
#include "shell/SpoolerFile.h"
#include "shell/TimeTexts.h"
#include "shell/Units.h"
#include "output/Output.h"
#include "queue/Queue.h"
#include "shell/ByteOrder.h"
#include "shell/Commands.h"

// Keeps the two job lists in memory and converts their entries to and from the descriptor stored
// beside each job file. A new file goes through TakeFileIntoQueue and CreateJobDescriptor, which
// identify it, give it a queue name and write its descriptor; AddQueueEntry turns such a
// descriptor into a slot and a list view row. RescanQueueFolder rebuilds a list from disk, and
// SaveQueueDescriptors writes the entries back. An entry stays in its slot while its position, the
// row in the view, shifts as others come and go, so the two numbers must not be mixed up.
JobList* gJobList;
JobList* gDoneList;
// When set, this replaces the system clock in CurrentQueueTime, which makes arrival times
// predictable.
void (*gQueueClock)(FILETIME* now);

static_assert(sizeof(JobList) <= JOB_LIST_BLOCK_BYTES, "a job list fits its share of the spooler block");

// ---- little-endian access ----

uint32_t GetStored32(const uint8_t* p) { return GetLe32(p); }
void PutStored32(uint8_t* p, uint32_t value) { PutLe32(p, value); }
uint16_t GetStored16(const uint8_t* p) { return GetLe16(p); }
void PutStored16(uint8_t* p, uint16_t value) { PutLe16(p, value); }

// Points into the entry itself, so the text lives no longer than the entry does.
const char* EntryIncomingPath(const QueueEntry* entry) { return (const char*)entry->item + ITEM_IMAGE_PATH; }

const char* EntryFileName(const QueueEntry* entry) {
  const char* path = EntryIncomingPath(entry);
  // One byte holds where the file name starts within the path. An offset at or past the end, as
  // with an empty path, is ignored and the name is searched for instead.
  size_t offset = entry->item[ITEM_IMAGE_NAME_OFFSET];
  if (offset >= strlen(path)) return GetFileNamePart(path);
  return path + offset;
}

// The item flags take three bytes in the image; reading or writing 32 bits here would reach into
// the byte behind them.
uint32_t EntryItemFlags(const QueueEntry* entry) {
  return GetLe24(entry->item + ITEM_IMAGE_FLAGS);
}

void SetEntryItemFlags(QueueEntry* entry, uint32_t flags) {
  PutLe24(entry->item + ITEM_IMAGE_FLAGS, flags);
}

// A missing text gives an empty string, and a long one is cut at 255 characters. Without a
// resource module the program's own is used.
std::string QueueText(UINT id) {
  char text[256];
  HINSTANCE instance = gResourceInstance ? gResourceInstance : GetModuleHandleA(nullptr);
  if (LoadStringA(instance, id, text, sizeof text) <= 0) text[0] = 0;
  return text;
}

void CurrentQueueTime(FILETIME* now) {
  if (gQueueClock) {
    gQueueClock(now);
    return;
  }
  // UTC, like the file times it is compared with.
  SYSTEMTIME system;
  GetSystemTime(&system);
  SystemTimeToFileTime(&system, now);
}

// ---- descriptor images ----

void PackJobDescriptor(const QueueEntry* entry, uint8_t d[JOB_DESCRIPTOR_BYTES]) {
  // Cleared first, so bytes no field covers are zero and equal entries give equal images.
  memset(d, 0, JOB_DESCRIPTOR_BYTES);
  std::string title = QueueText(IDS_QUEUE_DESCRIPTOR_TITLE);
  // The title takes the first 32 bytes with its terminator and depends on the text resources.
  // UnpackJobDescriptor therefore checks only the version behind it.
  lstrcpynA((char*)d, title.c_str(), 32);
  PutStored32(d + 32, JOB_DESCRIPTOR_VERSION);
  uint8_t* e = d + JOB_DESCRIPTOR_ENTRY;
  PutStored32(e + 0, entry->flags);
  PutStored32(e + 4, entry->arrivalTime.dwLowDateTime);
  PutStored32(e + 8, entry->arrivalTime.dwHighDateTime);
  // The size is stored high half first, the time above low half first. UnpackJobDescriptor must
  // follow the same order.
  PutStored32(e + 12, entry->sizeHigh);
  PutStored32(e + 16, entry->sizeLow);
  PutStored32(e + 20, (uint32_t)entry->position);
  PutStored32(e + 24, entry->kindFlags);
  PutStored16(e + 28, entry->copies);
  PutStored16(e + 30, entry->fileCopies);
  PutStored32(e + 32, entry->width);
  memcpy(e + 36, entry->item, QUEUE_ITEM_IMAGE_BYTES);
  PutStored32(e + 36 + ITEM_IMAGE_PAGE_LIST, 0); // pointers are never stored
}

// What an item image read from disk may not carry: a descriptor is outside
// input, so nothing in it may name a file the program would delete, print
// in place of the job, or follow as a table.
void SanitiseItemImage(uint8_t* item) {
  // Ends the 256-byte path field whatever the file held, so the string functions below stay inside
  // it.
  item[255] = 0;
  size_t length = strlen((const char*)item);
  memset(item + length, 0, 256 - length); // no title behind the path
  PutStored32(item + ITEM_IMAGE_TITLE_FLAG, 0);
  // A scratch entry that lets the two flag functions work on a bare image; only its item bytes are
  // ever filled in.
  QueueEntry probe;
  memcpy(probe.item, item, QUEUE_ITEM_IMAGE_BYTES);
  uint32_t flags = EntryItemFlags(&probe);
  flags &= ~(ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE | ITEM_RASTER_OPEN | ITEM_RASTER_DONE | ITEM_TILED |
             ITEM_SHARES_TILE_TABLE);
  SetEntryItemFlags(&probe, flags);
  memcpy(item + ITEM_IMAGE_FLAGS, probe.item + ITEM_IMAGE_FLAGS, 3);
  // The name offset is worked out again when it lies past the path, or is 0 although the path has
  // a folder. For "C:\In\a.tif", 11 characters long, a stored 0 or 11 becomes 6, where "a.tif"
  // begins.
  if (item[ITEM_IMAGE_NAME_OFFSET] >= length || (length && item[ITEM_IMAGE_NAME_OFFSET] == 0 &&
                                                 GetFileNamePart((const char*)item) != (const char*)item))
    item[ITEM_IMAGE_NAME_OFFSET] = (uint8_t)(GetFileNamePart((const char*)item) - (const char*)item);
  PutStored32(item + ITEM_IMAGE_TILED, 0);
  PutStored32(item + ITEM_IMAGE_PAGE_LIST, 0);
  PutStored32(item + ITEM_IMAGE_SOURCE_FLAGS, 0);
}

// The entry is cleared even when the version does not match and 0 is returned, so a caller never
// sees leftovers.
int UnpackJobDescriptor(const uint8_t d[JOB_DESCRIPTOR_BYTES], QueueEntry* entry) {
  memset(entry, 0, sizeof *entry);
  if (GetStored32(d + 32) != JOB_DESCRIPTOR_VERSION) return 0;
  const uint8_t* e = d + JOB_DESCRIPTOR_ENTRY;
  // Only the low four flag bits are taken from the file.
  entry->flags = GetStored32(e + 0) & 0xF;
  entry->arrivalTime.dwLowDateTime = GetStored32(e + 4);
  entry->arrivalTime.dwHighDateTime = GetStored32(e + 8);
  entry->sizeHigh = GetStored32(e + 12);
  entry->sizeLow = GetStored32(e + 16);
  entry->position = (int32_t)GetStored32(e + 20);
  entry->kindFlags = GetStored32(e + 24);
  entry->copies = GetStored16(e + 28);
  entry->fileCopies = GetStored16(e + 30);
  entry->width = GetStored32(e + 32);
  memcpy(entry->item, e + 36, QUEUE_ITEM_IMAGE_BYTES);
  SanitiseItemImage(entry->item);
  return 1;
}

// ---- queue names ----

static bool PrefixEqualNoCase(const char* text, const char* prefix, size_t n) {
  // The length test keeps the comparison from reading past the end of a shorter text.
  if (strlen(text) < n) return false;
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text, (int)n, prefix, (int)n) == CSTR_EQUAL;
}

// Alphanumeric without being a letter. Under some code pages that takes in more than 0 to 9, and
// ParseJobNumber counts such a character as 0.
static bool IsDigitChar(char c) { return IsCharAlphaNumericA(c) && !IsCharAlphaA(c); }

// Recognises a queue file by name alone and returns its number, or -1 for any other name or a null
// path. The folder is ignored and case does not matter: "D:\In\qjb_0042.HSF" gives 42.
int ParseJobNumber(const char* path) {
  if (!path) return -1;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  // Exactly 12 characters: the prefix, four digits and the extension. The fixed indexes below rely
  // on this length.
  if (strlen(name) != 12 || !PrefixEqualNoCase(name, "QJB_", 4)) return -1;
  if (lstrcmpiA(name + 8, ".tmp") != 0 && lstrcmpiA(name + 8, ".hsf") != 0) return -1;
  int number = 0;
  for (int i = 4; i < 8; ++i) {
    if (!IsDigitChar(name[i])) return -1;
    number = number * 10 + (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : 0);
  }
  return number;
}

// Both extensions are four characters long, so the path is changed in place and never grows. It
// stays as it was, with 0 returned, if it is no queue name or does not end in from.
static int SwapQueueExtension(char* path, const char* from, const char* to) {
  if (ParseJobNumber(path) < 0) return 0;
  size_t length = strlen(path);
  if (lstrcmpiA(path + length - 4, from) != 0) return 0;
  memcpy(path + length - 4, to, 4);
  return 1;
}

// The data file is the .tmp and its descriptor the .hsf of the same number. Given a .hsf, this
// returns 0.
int MakeDescriptorFileName(char* path) { return SwapQueueExtension(path, ".tmp", ".hsf"); }
int MakeJobDataFileName(char* path) { return SwapQueueExtension(path, ".hsf", ".tmp"); }

// Both lists depend on the monitored folder: without one the result is empty, even for a Done list
// whose own folder is set. Callers take the empty result as "nothing on disk".
void GetListFolder(const JobList* list, char* folder, int size) {
  folder[0] = 0;
  if (!gSpoolQueues || gCurrentSpoolQueue < 0 || gCurrentSpoolQueue >= gSpoolQueueCount) return;
  const SpoolQueue& queue = gSpoolQueues[gCurrentSpoolQueue];
  char monitored[MAX_PATH] = "";
  if (queue.texts[QUEUE_MONITORED_FOLDER]) GetAtomNameA(queue.texts[QUEUE_MONITORED_FOLDER], monitored, sizeof monitored);
  if (!monitored[0]) return;
  size_t n = strlen(monitored);
  while (n && (monitored[n - 1] == '\\' || monitored[n - 1] == '/')) monitored[--n] = 0;
  // Any list other than the Job list is treated as the Done list.
  if (list == gJobList) {
    lstrcpynA(folder, monitored, size);
    return;
  }
  char done[MAX_PATH] = "";
  if (queue.texts[QUEUE_DONE_FOLDER]) GetAtomNameA(queue.texts[QUEUE_DONE_FOLDER], done, sizeof done);
  if (!done[0]) snprintf(done, sizeof done, "%s\\Done", monitored);
  n = strlen(done);
  while (n && (done[n - 1] == '\\' || done[n - 1] == '/')) done[--n] = 0;
  lstrcpynA(folder, done, size);
}

// text must hold MAX_PATH characters. If the list has no folder, the bare name comes back even
// when a folder was asked for; number 7 gives "QJB_0007.tmp".
void FormatJobFileName(char* text, int jobNumber, const JobList* list, int withFolder) {
  char folder[MAX_PATH] = "";
  if (withFolder) GetListFolder(list, folder, sizeof folder);
  if (folder[0])
    snprintf(text, MAX_PATH, "%s\\%s%04d%s", folder, "QJB_", jobNumber, ".tmp");
  else
    snprintf(text, MAX_PATH, "%s%04d%s", "QJB_", jobNumber, ".tmp");
}

// Returns the slot, not the row. The search ends once entryCount used slots have been seen, so a
// count that is too low hides entries; RescanQueueFolder raises it while filling for this reason.
int FindQueueSlot(int jobNumber, const JobList* list) {
  if (!list || jobNumber < 0) return -1;
  for (int i = 0, seen = 0; i < JOB_LIST_SLOTS && seen < list->entryCount; ++i) {
    if (!(list->slots[i].flags & SLOT_USED)) continue;
    ++seen;
    if (list->slots[i].jobNumber == jobNumber) return i;
  }
  return -1;
}

// Leads from a view row back to its slot, as positions are kept equal to row indexes. -1 when no
// entry has that row.
int FindSlotAtPosition(const JobList* list, int position) {
  for (int i = 0; i < JOB_LIST_SLOTS; ++i)
    if ((list->slots[i].flags & SLOT_USED) && list->slots[i].entry.position == position) return i;
  return -1;
}

// Returns a position, not a slot: the uppermost entry that is released, or -1 when none is.
int FindFirstReleasedPosition(const JobList* list) {
  int best = -1;
  for (int i = 0; i < JOB_LIST_SLOTS; ++i) {
    const JobListSlot& slot = list->slots[i];
    if ((slot.flags & SLOT_USED) && (slot.entry.flags & ENTRY_RELEASED) &&
        (best < 0 || slot.entry.position < best))
      best = slot.entry.position;
  }
  return best;
}

// True when QJB_nnnn.tmp or .hsf exists in folder.
static bool QueueNumberTakenOnDisk(const char* folder, int number) {
  char path[MAX_PATH];
  // A lone descriptor blocks its number as well, so a new job is never paired with the descriptor
  // of an old one.
  for (const char* extension : {".tmp", ".hsf"}) {
    snprintf(path, sizeof path, "%s%s%s%04d%s", folder, folder[0] ? "\\" : "", "QJB_", number, extension);
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
  }
  return false;
}

// Keeps the folder in path and replaces the name with the lowest free queue name. path must have
// room for MAX_PATH characters; 0 means no number is free or the result would be too long.
int MakeFreeJobFileName(char* path, const JobList* list) {
  char* name = GetFileNamePart(path);
  char folder[MAX_PATH];
  size_t folderLength = (size_t)(name - path);
  if (folderLength >= sizeof folder) return 0;
  memcpy(folder, path, folderLength);
  folder[folderLength] = 0;
  while (folderLength && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/'))
    folder[--folderLength] = 0;
  for (int number = 0; number < QUEUE_NUMBER_LIMIT; ++number) {
    // The list and the disk are both asked, since an entry may have lost its file and a file may
    // have no entry.
    if (FindQueueSlot(number, list) >= 0 || QueueNumberTakenOnDisk(folder, number)) continue;
    // 13 is the 12 characters of a queue name and the terminator.
    if ((size_t)(name - path) + 13 > MAX_PATH) return 0;
    snprintf(name, 13, "%s%04d%s", "QJB_", number, ".tmp");
    return 1;
  }
  return 0;
}

// Gives a newly arrived file the lowest queue name free on disk and stamps it with the arrival
// time. On success findData holds the new name and time, which CreateJobDescriptor goes on to use.
int RenameToJobDataFile(const char* folder, WIN32_FIND_DATAA* findData) {
  char from[MAX_PATH], to[MAX_PATH];
  const char* separator = folder[0] && folder[strlen(folder) - 1] != '\\' ? "\\" : "";
  snprintf(from, sizeof from, "%s%s%s", folder, separator, findData->cFileName);
  FILETIME creation = {};
  // Read from the old name, so that the creation time can be given back after the rename.
  GetFileTimes(from, &creation, nullptr);
  for (int number = 0; number < QUEUE_NUMBER_LIMIT; ++number) {
    snprintf(to, sizeof to, "%s%s%s%04d%s", folder, separator, "QJB_", number, ".tmp");
    if (QueueNumberTakenOnDisk(folder, number)) continue;
    if (!MoveFileA(from, to)) {
      // Another program may take the name between the test and the rename; then the next number is
      // tried. Any other error ends the search, as it would fail for every number.
      if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) continue;
      return 0;
    }
    RenamePendingLayoutFile(from, to); // a pending layout file stays pending under its queue name
    FILETIME now;
    if (!StampJobFileArrival(to, &now, &creation)) CurrentQueueTime(&now);
    snprintf(findData->cFileName, sizeof findData->cFileName, "%s%04d%s", "QJB_", number, ".tmp");
    // This time goes into the descriptor as arrival time and has to match what was just stamped on
    // the file.
    findData->ftLastWriteTime = now;
    return 1;
  }
  return 0;
}

// ---- descriptors on disk ----

int BuildJobDescriptor(int jobNumber, uint8_t* descriptor, const JobList* list) {
  int slot = FindQueueSlot(jobNumber, list);
  if (slot < 0) return 0;
  PackJobDescriptor(&list->slots[slot].entry, descriptor);
  return 1;
}

int ReadJobDescriptor(const char* folder, const char* jobFileName, uint8_t* descriptor) {
  char path[MAX_PATH];
  snprintf(path, sizeof path, "%s%s%s", folder, folder[0] && folder[strlen(folder) - 1] != '\\' ? "\\" : "",
           jobFileName);
  // Expects the .tmp name of the job; anything else, a .hsf included, is refused with 0.
  if (!MakeDescriptorFileName(path)) return 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD read = 0;
  BOOL ok = ReadFile(file, descriptor, JOB_DESCRIPTOR_BYTES, &read, nullptr);
  CloseHandle(file);
  // A shorter file is no descriptor, even if the read itself succeeded.
  return ok && read == JOB_DESCRIPTOR_BYTES;
}

int WriteJobDescriptor(const char* path, const uint8_t* descriptor) {
  // A hidden file cannot be replaced with CREATE_ALWAYS unless the attribute
  // is asked for again.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  DWORD written = 0;
  bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, descriptor, JOB_DESCRIPTOR_BYTES, &written, nullptr) &&
            written == JOB_DESCRIPTOR_BYTES;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  // The hidden attribute belongs to the format: RescanQueueFolder skips a descriptor that lacks
  // it, so failing to set it counts as a failed write.
  if (ok) ok = SetFileAttributesA(path, FILE_ATTRIBUTE_HIDDEN) != 0;
  if (!ok) ShowMessageBox(gResourceInstance, gMainWindow, IDS_WRITE_ERROR, IDS_CAPTION_ERROR, path, MB_ICONSTOP);
  return ok ? 1 : 0;
}

// ---- widths ----

static int32_t PrinterWidthLimit() {
  // A printer width of 0 means no limit of its own, and the general maximum applies.
  int32_t width = GetPrinterMaxWidth(gMaxPrintWidth);
  return width ? width : gMaxPrintWidth;
}

// Only jobs waiting to print can be too wide, so the Done list always gives 0.
int IsEntryTooWide(const QueueEntry* entry, const JobList* list) {
  if (list != gJobList) return 0;
  if ((int64_t)entry->width > PrinterWidthLimit()) return 1;
  // With a standard size in use, 225 units beyond the image area still pass: for an area of 3600 a
  // width of 3825 fits and 3826 does not. The sum is done in 64 bits so it cannot overflow.
  return bUseStandardSize && (int64_t)entry->width > (int64_t)CurrImageArea[0] + 225;
}

// Sets the entry's width and, with AutoRotate on, turns the job a quarter when that suits the
// print width better. Without memory for the item the entry stays unchanged.
void ApplyAutoRotateWidth(QueueEntry* entry, const JobHeader* header, const JobRecord* record) {
  LayoutItem* item = new (std::nothrow) LayoutItem;
  if (!item) return;
  UnpackLayoutItem(entry->item, LAYOUT_FILE_VERSION, item);
  int32_t w0 = ComputeItemOutputExtent(item, header, record, 0);
  int32_t w1 = ComputeItemOutputExtent(item, header, record, 1);
  delete item;
  int64_t limit = bUseStandardSize ? (int64_t)CurrImageArea[0] + 225 : PrinterWidthLimit();
  entry->width = (uint32_t)w0;
  // Two reasons to turn, shown for a limit of 3600: 5000 by 3000 is too wide as it lies but fits
  // turned; 2000 by 3500 fits both ways and fills more of the width when turned. 3000 by 2000 and
  // 2000 by 4000 stay as they are.
  if (AutoRotate && ((w0 > w1 && w0 > limit && w1 <= limit) || (w1 > w0 && w1 <= limit))) {
    entry->width = (uint32_t)w1;
    int16_t set = (int16_t)GetStored16(entry->item + ITEM_IMAGE_SET_ROTATION);
    // Adds one quarter turn to the set rotation and wraps around: from three turns, (3 + 1) % 4
    // gives 0 degrees.
    int16_t turned = (int16_t)(((NormalizeQuarterTurns(set, true) + 1) % 4) * 90);
    PutStored16(entry->item + ITEM_IMAGE_ROTATION, (uint16_t)turned);
    // Both rotations are changed. MoveOrCopy restores the current one from the set one when a job
    // returns to the Job list, so the turn would otherwise be lost.
    PutStored16(entry->item + ITEM_IMAGE_SET_ROTATION, (uint16_t)turned);
  }
}

// ---- taking a new file in ----

// A title from inside a job becomes a plain file name: no separators, drive
// colons, forbidden or control characters, no name made only of dots, no
// device name. Empty when nothing usable is left.
void MakePlainFileName(char* name) {
  for (char* p = name; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c < 32 || strchr("\\/:*?\"<>|", c)) *p = '_';
  }
  // Blanks and points at either end do not survive a Windows name.
  size_t length = strlen(name);
  while (length && (name[length - 1] == ' ' || name[length - 1] == '.')) name[--length] = 0;
  size_t start = 0;
  while (name[start] == ' ') ++start;
  memmove(name, name + start, strlen(name + start) + 1);
  bool onlyDots = name[0] != 0;
  for (const char* p = name; *p; ++p) onlyDots &= *p == '.';
  if (onlyDots) name[0] = 0;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "COM", "LPT"};
  // Windows takes a device name as such even with an extension, so only the part before the first
  // point is tested. "com1.tif" is copied as "com1.ti", cut to "com1" and becomes "_com1.tif";
  // "CONSOLE" does not match, as an S follows the three letters.
  char base[8] = "";
  lstrcpynA(base, name, sizeof base);
  if (char* dot = strchr(base, '.')) *dot = 0;
  for (const char* device : kDevices) {
    size_t n = strlen(device);
    if (PrefixEqualNoCase(base, device, n) && (base[n] == 0 || (n == 3 && IsDigitChar(base[3]) && base[4] == 0))) {
      if (strlen(name) + 2 > 240) break;
      memmove(name + 1, name, strlen(name) + 1);
      name[0] = '_';
      break;
    }
  }
}

// Steps 1-3 of taking a file in: the calibration suffix and the title rename.
// Every rename stays inside folder and never replaces a file.
static void RenameInFolder(const char* folder, WIN32_FIND_DATAA* findData, const char* newName) {
  if (!newName[0] || lstrcmpiA(newName, findData->cFileName) == 0) return;
  char from[MAX_PATH], to[MAX_PATH];
  if (snprintf(from, sizeof from, "%s\\%s", folder, findData->cFileName) >= (int)sizeof from) return;
  // Stays within 255 characters, because the path later has to fit the 256-byte field of the item
  // image.
  if (snprintf(to, sizeof to, "%s\\%s", folder, newName) >= (int)sizeof to || strlen(to) > 255) return;
  // The found name changes only when the rename worked, so the following steps always use the name
  // that is on disk.
  if (MoveFileA(from, to)) lstrcpynA(findData->cFileName, newName, sizeof findData->cFileName);
}

// A layout file is queued as a job of its own: the pass places its items.
static bool IsLayoutFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LayoutFileHeader header = {};
  bool layout = FindLayoutInFile(file, &header, 0) != 0;
  CloseHandle(file);
  return layout;
}

// Takes a file in: drops the calibration suffix, identifies the file, gives a generically named
// PostScript job its title, renames it to a queue name, then fills in and writes the descriptor.
// It returns 0 for a file of unknown kind or one that cannot be renamed. findData follows every
// rename, and the caller reads the job number from it.
int CreateJobDescriptor(const char* incomingFolder, WIN32_FIND_DATAA* findData, uint8_t* descriptor) {
  char folder[MAX_PATH];
  lstrcpynA(folder, incomingFolder, sizeof folder);
  size_t n = strlen(folder);
  while (n && (folder[n - 1] == '\\' || folder[n - 1] == '/')) folder[--n] = 0;
  bool calibration = false;
  static const char kCalibrate[] = ".bCalibrate";
  size_t nameLength = strlen(findData->cFileName);
  // Something must be left in front of the suffix. "plate.bCalibrate" has 16 characters, 11 of
  // them suffix, so the copy below takes 5 and the terminator: "plate".
  if (nameLength > sizeof kCalibrate - 1 &&
      lstrcmpiA(findData->cFileName + nameLength - (sizeof kCalibrate - 1), kCalibrate) == 0) {
    char plain[MAX_PATH];
    lstrcpynA(plain, findData->cFileName, (int)(nameLength - (sizeof kCalibrate - 1) + 1));
    RenameInFolder(folder, findData, plain);
    // Set even if the rename was refused, so the job is still marked as a calibration.
    calibration = true;
  }
  char path[MAX_PATH];
  // The item image keeps this path in 256 bytes; a longer one is refused rather than cut.
  if (snprintf(path, sizeof path, "%s\\%s", folder, findData->cFileName) >= 256) return 0;
  JobHeader* header = new (std::nothrow) JobHeader();
  JobRecord* record = new (std::nothrow) JobRecord();
  if (!header || !record) {
    delete header;
    delete record;
    return 0;
  }
  JobPageInfo pageInfo = {};
  JobPageExtent extent = {};
  char identifyPath[256];
  lstrcpynA(identifyPath, path, sizeof identifyPath);
  uint32_t kind = IdentifyJobFile(identifyPath, header, record, &pageInfo, &extent, 0);
  // The layout test opens the file again, so it runs only when nothing else has recognised it.
  if (!kind && IsLayoutFile(path)) kind = JOB_LAYOUT_PAGE; // the job kind bit 6, "Layout"
  int result = 0;
  if (kind) {
    // Bit 2 is PostScript and bit 15 PDF, as in the table of FormatTypeText; a PDF keeps its name.
    if ((kind & 0x4) && !(kind & 0x8000)) {
      char lowerName[MAX_PATH];
      lstrcpynA(lowerName, findData->cFileName, sizeof lowerName);
      CharLowerA(lowerName);
      for (const char* generic : {MacPrintName1, MacPrintName2, MacPrintName3}) {
        char lowerGeneric[256];
        lstrcpynA(lowerGeneric, generic, sizeof lowerGeneric);
        CharLowerA(lowerGeneric);
        // An empty setting would be found in every name, so it is skipped.
        if (!lowerGeneric[0] || !strstr(lowerName, lowerGeneric)) continue;
        char title[512] = "";
        if (ReadPostScriptTitle(path, title)) {
          // Cut before cleaning, which leaves room for the folder in front of the title.
          title[200] = 0;
          MakePlainFileName(title);
          RenameInFolder(folder, findData, title);
        }
        break;
      }
    }
    // Kept before the queue name replaces it: this is the name the lists show and the previews are
    // built from.
    char incoming[256];
    snprintf(incoming, sizeof incoming, "%s\\%s", folder, findData->cFileName);
    if (RenameToJobDataFile(folder, findData)) {
      QueueEntry entry = {};
      entry.arrivalTime = findData->ftLastWriteTime;
      entry.sizeHigh = findData->nFileSizeHigh;
      entry.sizeLow = findData->nFileSizeLow;
      // No position yet, which places the entry behind the others of its rank.
      entry.position = -1;
      entry.kindFlags = kind;
      entry.copies = entry.fileCopies = header->copies;
      lstrcpynA((char*)entry.item, incoming, 256);
      entry.item[ITEM_IMAGE_NAME_OFFSET] = (uint8_t)(GetFileNamePart(incoming) - incoming);
      if (calibration) SetEntryItemFlags(&entry, ITEM_COLOR_OPTION);
      // Both stored extents start out as the page size. FormatSizeColumn reads the second pair, at
      // offsets 8 and 12.
      for (int i = 0; i < 2; ++i) {
        PutStored32(entry.item + ITEM_IMAGE_PAGE_EXTENT + 8 * i, extent.width);
        PutStored32(entry.item + ITEM_IMAGE_PAGE_EXTENT + 8 * i + 4, extent.height);
      }
      PutStored32(entry.item + ITEM_IMAGE_PAGE_COUNT, pageInfo.pageCount);
      PutStored32(entry.item + ITEM_IMAGE_PAGE_INDEX, pageInfo.currentPage);
      int16_t rotation = (int16_t)(NormalizeQuarterTurns(MarloK60Rotation, true) * 90);
      PutStored16(entry.item + ITEM_IMAGE_ROTATION, (uint16_t)rotation);
      PutStored16(entry.item + ITEM_IMAGE_SET_ROTATION, (uint16_t)rotation);
      // Has to come after the extents and rotations are in the image, since it computes the widths
      // from them and may turn the job.
      ApplyAutoRotateWidth(&entry, header, record);
      PackJobDescriptor(&entry, descriptor);
      char descriptorPath[MAX_PATH];
      snprintf(descriptorPath, sizeof descriptorPath, "%s\\%s", folder, findData->cFileName);
      MakeDescriptorFileName(descriptorPath);
      WriteJobDescriptor(descriptorPath, descriptor);
      // Each file taken in is also an occasion to delete old done jobs and make room.
      ApplyAutoDelete();
      result = 1;
    }
  }
  delete header;
  delete record;
  return result;
}

// Returns the slot of the job, or -1 when it was not taken in. A file whose number the list
// already holds is not taken in twice; the slot it has is returned.
int TakeFileIntoQueue(const char* path, WIN32_FIND_DATAA* findData, uint8_t* descriptorCopy, JobList* list) {
  int number = ParseJobNumber(findData->cFileName);
  if (number >= 0) {
    int slot = FindQueueSlot(number, list);
    if (slot >= 0) return slot;
  }
  char folder[MAX_PATH];
  lstrcpynA(folder, path, sizeof folder);
  char* name = GetFileNamePart(folder);
  // path may be the folder or the whole file path: the last part is cut off only when it is the
  // found name itself.
  if (name && lstrcmpiA(name, findData->cFileName) == 0) *name = 0;
  uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
  if (CreateJobDescriptor(folder, findData, descriptor)) {
    QueueRequest request = {};
    request.list = REQUEST_JOB_LIST;
    request.options = REQUEST_USE_HOLD_BOX;
    request.data = descriptor;
    request.jobNumber = ParseJobNumber(findData->cFileName);
    // The entry is added by whoever handles the request, which also fills in result.
    SendQueueRequest(CMD_QUEUE_ADD_JOB, &request);
    if (descriptorCopy) memcpy(descriptorCopy, descriptor, JOB_DESCRIPTOR_BYTES);
    return request.result;
  }
  // A file offered for another list stays where it is; only the Job list sends unknown files away.
  if (list == gJobList) RefuseUnidentifiedFile(folder, findData->cFileName);
  return -1;
}

// ---- placing entries ----

static bool ReceiveOnHoldChecked() {
  // The check box in the queue window decides while it exists; otherwise the saved setting does.
  HWND box = gJobQueueWindow ? GetDlgItem(gJobQueueWindow, 4901) : nullptr;
  if (box) return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return SpoolerOnHold != 0;
}

static void RepaintCaption(const JobList* list) {
  HWND caption = gJobQueueWindow ? GetDlgItem(gJobQueueWindow, list == gJobList ? 103 : 104) : nullptr;
  if (caption) InvalidateRect(caption, nullptr, TRUE);
}

int InsertQueueListItem(HWND view, const QueueEntry* entry, int onHold, const JobList* list) {
  int count = list->entryCount;
  // entryCount must not include the new entry yet: with 3 entries the valid rows are 0 to 3, and a
  // negative or larger position becomes 3.
  int index = entry->position < 0 || entry->position > count ? count : entry->position;
  // Without a window the lists still work, and the index comes from the positions alone.
  if (!view) return index;
  char text[264];
  lstrcpynA(text, EntryFileName(entry), 261);
  LVITEMA item = {};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = text;
  // The view has the last word on the row, so callers store the index returned here and not the
  // one they asked for.
  index = (int)SendMessageA(view, LVM_INSERTITEMA, 0, (LPARAM)&item);
  if (index < 0) return -1;
  for (int column = 1; column <= 7; ++column) {
    FormatQueueColumnText(text, column, entry, onHold, list == gDoneList);
    LVITEMA sub = {};
    sub.iSubItem = column;
    sub.pszText = text;
    SendMessageA(view, LVM_SETITEMTEXTA, index, (LPARAM)&sub);
  }
  SendMessageA(view, LVM_ENSUREVISIBLE, index, FALSE);
  return index;
}

// Places the entry in three stages: settle its flags, find its row, and only then change view and
// list. The return value is the slot, or -1 when the version is wrong, the list is full or the
// view refuses.
int AddQueueEntry(const uint8_t* descriptor, int jobNumber, int useHoldBox, JobList* list) {
  QueueEntry entry;
  if (!UnpackJobDescriptor(descriptor, &entry)) return -1;
  bool done = list == gDoneList;
  // Worked out again, not taken from the descriptor, as printer and paper may have changed since
  // it was written.
  if (IsEntryTooWide(&entry, list))
    entry.flags |= ENTRY_TOO_WIDE;
  else
    entry.flags &= ~ENTRY_TOO_WIDE;
  bool priority = (entry.flags & ENTRY_PRIORITY) != 0;
  bool onHold;
  // A priority job is never held by the check box. Without the box the stored flags decide, so an
  // entry that is put back keeps its state.
  if (!useHoldBox || priority)
    onHold = !(entry.flags & (ENTRY_PRIORITY | ENTRY_RELEASED));
  else
    onHold = ReceiveOnHoldChecked();
  // A cancelled or too wide job goes on hold and loses its priority, whatever the caller or the
  // check box says.
  if (entry.flags & (ENTRY_CANCELLED | ENTRY_TOO_WIDE)) {
    entry.flags &= ~(ENTRY_PRIORITY | ENTRY_RELEASED);
    priority = false;
    onHold = true;
  }
  if (list->entryCount >= JOB_LIST_SLOTS) return -1;
  int position = list->entryCount;
  // Priority jobs stand before ordinary ones, and printing entries are passed over. With row 0
  // printing, 1 priority, and 2 and 3 ordinary, a new priority job goes to row 2 and a new
  // ordinary one to row 4. An ordinary job that returns with stored position 2 gets row 2 back and
  // pushes the rest down.
  if (!done) {
    for (int i = 0; i < JOB_LIST_SLOTS; ++i) {
      const JobListSlot& slot = list->slots[i];
      if (!(slot.flags & SLOT_USED) || (slot.flags & SLOT_PRINTING)) continue;
      bool slotPriority = (slot.entry.flags & ENTRY_PRIORITY) != 0;
      if (slotPriority && !priority) continue;
      bool candidate = slotPriority == priority ? entry.position >= 0 && slot.entry.position >= entry.position
                                                : true; // a waiting ordinary entry behind a new priority one
      if (candidate && slot.entry.position < position) position = slot.entry.position;
    }
  }
  entry.position = position;
  // Done entries carry none of the four stored flags.
  if (done) entry.flags &= ~0xFu;
  if (!onHold) entry.flags |= ENTRY_RELEASED;
  // The view comes first: if it refuses the row, no slot has been changed.
  int index = InsertQueueListItem(list->view, &entry, onHold, list);
  if (index < 0) return -1;
  int free = 0;
  while (free < JOB_LIST_SLOTS && (list->slots[free].flags & SLOT_USED)) ++free;
  if (free == JOB_LIST_SLOTS) return -1;
  // Rows from index on move down by one. This runs before the new slot is filled, or the new entry
  // would be shifted too.
  for (int i = 0; i < JOB_LIST_SLOTS; ++i)
    if ((list->slots[i].flags & SLOT_USED) && list->slots[i].entry.position >= index) list->slots[i].entry.position++;
  JobListSlot& slot = list->slots[free];
  slot.flags = SLOT_USED;
  slot.jobNumber = jobNumber;
  slot.entry = entry;
  slot.entry.position = index;
  list->entryCount++;
  RepaintCaption(list);
  return free;
}

// Takes the entry out of view and list but leaves its files alone. 0 means it was not found or the
// view refused, and then nothing has changed.
int RemoveQueueEntry(const char* jobFileName, JobList* list) {
  int slot = FindQueueSlot(ParseJobNumber(jobFileName), list);
  if (slot < 0) return 0;
  int position = list->slots[slot].entry.position;
  if (list->view && !SendMessageA(list->view, LVM_DELETEITEM, position, 0)) return 0;
  // Must be read before the slot is cleared, or the count of selected entries would stay one too
  // high.
  if (list->slots[slot].flags & SLOT_SELECTED) list->selectedCount--;
  memset(&list->slots[slot], 0, sizeof list->slots[slot]);
  list->entryCount--;
  // Closes the gap, so positions stay equal to the rows of the view.
  for (int i = 0; i < JOB_LIST_SLOTS; ++i)
    if ((list->slots[i].flags & SLOT_USED) && list->slots[i].entry.position > position) list->slots[i].entry.position--;
  RepaintCaption(list);
  return 1;
}

// ---- texts ----

int EntryStatus(const JobListSlot* slot, int doneList) {
  // The order is the rule: printing hides cancelled, cancelled hides too wide, and both hide the
  // hold state.
  if (doneList) return STATUS_DONE;
  if (slot->flags & SLOT_PRINTING) return STATUS_PRINTING;
  const QueueEntry& entry = slot->entry;
  if (entry.flags & ENTRY_CANCELLED) return STATUS_CANCELLED;
  if (entry.flags & ENTRY_TOO_WIDE) return STATUS_TOO_WIDE;
  if (!(entry.flags & (ENTRY_RELEASED | ENTRY_PRIORITY))) return STATUS_ON_HOLD;
  return entry.flags & ENTRY_PRIORITY ? STATUS_READY_PRIORITY : STATUS_READY;
}

static void FormatStatusText(char* text, int status) {
  // Indexed by status. Ready stands there twice because a ready priority job shows the same word
  // with the priority text added below.
  static const UINT kStatusTexts[] = {0, IDS_QUEUE_PRINTING, IDS_QUEUE_ON_HOLD, IDS_QUEUE_READY, IDS_QUEUE_READY,
                                      IDS_QUEUE_DONE, IDS_QUEUE_CANCELLED, IDS_QUEUE_TOO_WIDE};
  std::string shown = status >= 1 && status <= 7 ? QueueText(kStatusTexts[status]) : "";
  if (status == STATUS_READY_PRIORITY) shown += " - " + QueueText(IDS_QUEUE_PRIORITY);
  lstrcpynA(text, shown.c_str(), 64);
}

// The type name of a kind: the highest of bits 0-18, then bits 21, 25, 27.
static void FormatTypeText(char* text, uint32_t kind) {
  // The index is the bit number in the kind, so the order of the entries is fixed.
  static const UINT kTypeTexts[19] = {
      IDS_QTYPE_CT,  IDS_QTYPE_TIFF,       IDS_QTYPE_POSTSCRIPT, IDS_QTYPE_SSD,        IDS_QTYPE_TIFF,
      IDS_QTYPE_POSTSCRIPT, IDS_QTYPE_LAYOUT, IDS_QTYPE_TITLE_FILE, IDS_QTYPE_TIFF,   IDS_QTYPE_TIFF,
      IDS_QTYPE_TARGA, IDS_QTYPE_IMAGE_FILE, IDS_QTYPE_POSTSCRIPT, IDS_QTYPE_SCITEX_LINEWORK, IDS_QTYPE_LW_CT_MERGE,
      IDS_QTYPE_PDF, IDS_QTYPE_PPM,        IDS_QTYPE_BMP,        IDS_RTL_FILE};
  UINT id = 0;
  // The highest bit wins: a kind of 0x8004 has bits 2 and 15 set and shows PDF, not PostScript.
  for (int bit = 18; bit >= 0; --bit)
    if (kind & (1u << bit)) {
      id = kTypeTexts[bit];
      break;
    }
  // These bits name the type more closely and override the table; the later test wins if several
  // are set.
  if (kind & (1u << 21)) id = IDS_QTYPE_CT;
  if (kind & (1u << 25)) id = IDS_QTYPE_JPEG;
  if (kind & (1u << 27)) id = IDS_QTYPE_DCS;
  text[0] = 0;
  if (!id) return;
  std::string name = QueueText(id);
  // The column has room for one word. The first is kept, except for Scitex linework, where the
  // first word is dropped.
  size_t blank = name.find(' ');
  if (id == IDS_QTYPE_SCITEX_LINEWORK && blank != std::string::npos)
    name = name.substr(blank + 1);
  else if (blank != std::string::npos)
    name = name.substr(0, blank);
  lstrcpynA(text, name.c_str(), 64);
}

// Size in KB, or MB / GB by groups of three decimal digits.
static void FormatFileSizeText(char* text, uint32_t high, uint32_t low) {
  uint64_t bytes = ((uint64_t)high << 32) | low;
  // From 4 TB on the count starts in MB instead of KB; both ways round to the nearest unit.
  bool fromMegabytes = bytes >= (4ull << 40);
  uint64_t value = fromMegabytes ? (bytes + (1u << 19)) >> 20 : (bytes + 512) / 1024;
  // Even an empty file shows as 1 KB.
  if (value < 1) value = 1;
  UINT unit = fromMegabytes ? IDS_SIZE_MB : IDS_SIZE_KB;
  if (value < 1000) {
    snprintf(text, 64, "%d%s", (int)value, QueueText(unit).c_str());
    return;
  }
  // Leading digits, a point, then the next two digits divided by ten, rounded.
  uint64_t divisor = 1000;
  unit = unit == IDS_SIZE_KB ? IDS_SIZE_MB : IDS_SIZE_GB;
  if (value >= 1000000 && unit == IDS_SIZE_MB) {
    divisor = 1000000;
    unit = IDS_SIZE_GB;
  }
  // 2500 KB: whole is 2, the next two digits are 500 / 10 = 50, and (50 + 5) / 10 gives 5, so
  // "2.5" in MB. For 1960 KB the digits 96 round up to 10 tenths, which carry over and give "2.0".
  uint64_t whole = value / divisor;
  uint64_t nextTwo = (value % divisor) / (divisor / 100);
  uint64_t tenth = (nextTwo + 5) / 10;
  if (tenth >= 10) {
    tenth = 0;
    ++whole;
  }
  snprintf(text, 64, "%llu.%llu%s", (unsigned long long)whole, (unsigned long long)tenth, QueueText(unit).c_str());
}

static void FormatSizeColumn(char* text, const QueueEntry* entry) {
  int32_t w = (int32_t)GetStored32(entry->item + ITEM_IMAGE_PAGE_EXTENT + 8);
  int32_t h = (int32_t)GetStored32(entry->item + ITEM_IMAGE_PAGE_EXTENT + 12);
  int16_t rotation = (int16_t)GetStored16(entry->item + ITEM_IMAGE_ROTATION);
  // An odd number of quarter turns swaps width and height. The steps build on each other: turn,
  // then scale, then crop.
  if (NormalizeQuarterTurns(rotation, true) & 1) {
    int32_t t = w;
    w = h, h = t;
  }
  int32_t scale = (int32_t)GetStored32(entry->item + ITEM_IMAGE_ENTERED_SCALE);
  // 0 and 10000 both stand for unscaled.
  if (scale && scale != 10000) {
    w = ApplyScalePercent(w, scale);
    h = ApplyScalePercent(h, scale);
  }
  ImageCropBox box;
  box.x = GetStored16(entry->item + ITEM_IMAGE_CROP);
  box.y = GetStored16(entry->item + ITEM_IMAGE_CROP + 2);
  box.width = GetStored16(entry->item + ITEM_IMAGE_CROP + 4);
  box.height = GetStored16(entry->item + ITEM_IMAGE_CROP + 6);
  // A box without area, or one that covers the full 10000 by 10000, means no crop.
  if (box.width && box.height && !(box.width == 10000 && box.height == 10000)) {
    int32_t x = 0, y = 0;
    ApplyCropBox(&box, &x, &y, &w, &h, 0, false, false);
  }
  uint32_t unit = UnitFlagForSetting(Units);
  // The unit appears once, behind the height, which is appended to the text already there.
  FormatLength(w, 100, text, unit | LENGTH_NO_SUFFIX);
  strcat(text, " x ");
  FormatLength(h, 100, text, unit | LENGTH_APPEND);
}

// Works from the entry alone, without its slot, so the hold state comes in separately. Printing, a
// slot flag, cannot appear here; it is written through SetEntryStatusText.
void FormatQueueColumnText(char* text, int column, const QueueEntry* entry, int onHold, int doneList) {
  text[0] = 0;
  switch (column) {
    case 1: {
      int status;
      if (doneList) status = STATUS_DONE;
      else if (entry->flags & ENTRY_CANCELLED) status = STATUS_CANCELLED;
      else if (entry->flags & ENTRY_TOO_WIDE) status = STATUS_TOO_WIDE;
      else if (onHold) status = STATUS_ON_HOLD;
      else status = entry->flags & ENTRY_PRIORITY ? STATUS_READY_PRIORITY : STATUS_READY;
      FormatStatusText(text, status);
      break;
    }
    // An entry without a copy count prints once and shows 1.
    case 2: snprintf(text, 16, "%d", entry->copies < 1 ? 1 : entry->copies); break;
    case 3: FormatSizeColumn(text, entry); break;
    case 4: FormatTypeText(text, entry->kindFlags); break;
    case 5: FormatFileSizeText(text, entry->sizeHigh, entry->sizeLow); break;
    case 6: {
      FILETIME local;
      SYSTEMTIME time;
      // Arrival times are stored in UTC and shown in local time.
      FileTimeToLocalFileTime(&entry->arrivalTime, &local);
      FileTimeToSystemTime(&local, &time);
      FormatDateTime(text, 94, 3, &time);
      break;
    }
    case 7: {
      int32_t pages = (int32_t)GetStored32(entry->item + ITEM_IMAGE_PAGE_COUNT);
      snprintf(text, 16, "%d", pages < 1 ? 1 : pages);
      break;
    }
  }
}

// viewIndex is the row, which means the entry's position and not its slot.
void SetEntryStatusText(int viewIndex, int status, JobList* list) {
  if (!list->view) return;
  char text[64];
  FormatStatusText(text, status);
  LVITEMA sub = {};
  sub.iSubItem = 1;
  sub.pszText = text;
  SendMessageA(list->view, LVM_SETITEMTEXTA, viewIndex, (LPARAM)&sub);
}

void SetEntryStatusByName(const char* jobFileName, int status, JobList* list) {
  int slot = FindQueueSlot(ParseJobNumber(jobFileName), list);
  if (slot >= 0) SetEntryStatusText(list->slots[slot].entry.position, status, list);
}

// Takes a Job list entry out and puts it back, so that AddQueueEntry works out its flags, hold
// state and row again. useHoldBox 0 keeps the hold state of its flags; otherwise the check box
// decides.
int RequestReinsertQueueEntry(int slot, JobList* list, int useHoldBox) {
  if (slot < 0 || slot >= JOB_LIST_SLOTS || !(list->slots[slot].flags & SLOT_USED)) return -1;
  uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
  // Packed before the remove request, which clears the slot. The old position travels in the
  // descriptor and brings the entry back near its place.
  PackJobDescriptor(&list->slots[slot].entry, descriptor);
  int jobNumber = list->slots[slot].jobNumber;
  char name[MAX_PATH];
  FormatJobFileName(name, jobNumber, list, 0);
  QueueRequest remove = {};
  remove.list = REQUEST_JOB_LIST;
  remove.data = name;
  SendQueueRequest(CMD_QUEUE_REMOVE_JOB, &remove);
  QueueRequest add = {};
  add.list = REQUEST_JOB_LIST;
  add.options = useHoldBox ? REQUEST_USE_HOLD_BOX : 0;
  add.data = descriptor;
  add.jobNumber = jobNumber;
  SendQueueRequest(CMD_QUEUE_ADD_JOB, &add);
  return add.result;
}

// ---- rebuild and save ----

// The first "QJB_*" file with the extension in the list's folder (folder
// receives it, MAX_PATH), or INVALID_HANDLE_VALUE.
static HANDLE FindListFiles(const JobList* list, const char* extension, char* folder, WIN32_FIND_DATAA* found) {
  GetListFolder(list, folder, MAX_PATH);
  if (!folder[0]) return INVALID_HANDLE_VALUE;
  char mask[MAX_PATH];
  snprintf(mask, sizeof mask, "%s\\QJB_*%s", folder, extension);
  return FindFirstFileA(mask, found);
}

// Rebuilds a list in two passes: the first fills slots 0 upwards with the jobs whose descriptor
// fits their file, the second inserts them into the view in their stored order. A job that fails a
// test is left out of the list, and its files stay on disk.
void RescanQueueFolder(JobList* list) {
  list->entryCount = 0;
  list->selectedCount = 0;
  memset(list->slots, 0, sizeof list->slots);
  if (list->view) SendMessageA(list->view, LVM_DELETEALLITEMS, 0, 0);
  char folder[MAX_PATH];
  WIN32_FIND_DATAA found;
  HANDLE search = FindListFiles(list, ".tmp", folder, &found);
  int accepted = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (accepted >= JOB_LIST_SLOTS) break; // a list holds 256 entries; the rest stay on disk
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      int number = ParseJobNumber(found.cFileName);
      if (number < 0 || FindQueueSlot(number, list) >= 0) continue;
      char dataPath[MAX_PATH], descriptorPath[MAX_PATH];
      snprintf(dataPath, sizeof dataPath, "%s\\%s", folder, found.cFileName);
      lstrcpynA(descriptorPath, dataPath, sizeof descriptorPath);
      MakeDescriptorFileName(descriptorPath);
      WIN32_FILE_ATTRIBUTE_DATA info;
      if (!GetFileAttributesExA(descriptorPath, GetFileExInfoStandard, &info)) continue;
      if (info.nFileSizeHigh || info.nFileSizeLow != JOB_DESCRIPTOR_BYTES) continue;
      if (!(info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
      uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
      QueueEntry entry;
      if (!ReadJobDescriptor(folder, found.cFileName, descriptor) || !UnpackJobDescriptor(descriptor, &entry))
        continue;
      // A size that differs from the descriptor means the file has changed since, so the
      // description no longer holds.
      if (entry.sizeHigh != found.nFileSizeHigh || entry.sizeLow != found.nFileSizeLow) continue;
      FILETIME lastWrite = {};
      GetFileTimes(dataPath, nullptr, &lastWrite);
      if (!FileTimesNearlyEqual(&entry.arrivalTime, &lastWrite)) continue;
      // A file system may round the time it stores. Once the two are near enough, the file gets
      // the exact time of the descriptor.
      if (CompareFileTime(&entry.arrivalTime, &lastWrite) != 0) SetFileTimes(dataPath, nullptr, &entry.arrivalTime);
      JobListSlot& slot = list->slots[accepted];
      slot.flags = SLOT_USED;
      slot.jobNumber = number;
      slot.entry = entry;
      // Checked again, as the printer or paper may have changed since the descriptor was saved.
      if (list == gJobList) {
        if (IsEntryTooWide(&entry, list))
          slot.entry.flags |= ENTRY_TOO_WIDE;
        else
          slot.entry.flags &= ~ENTRY_TOO_WIDE;
      }
      ++accepted;
      list->entryCount = accepted; // FindQueueSlot sees the slots filled so far
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Insert one at a time: the smallest stored position above the last index
  // inserted, else the first entry (folder order) without a stored position.
  // Repeated or out-of-range positions fall to the back in folder order, so
  // every kept entry is inserted exactly once.
  bool inserted[JOB_LIST_SLOTS] = {};
  int last = -1;
  // Back to zero, because InsertQueueListItem limits the row by this count; it grows again with
  // each entry inserted.
  list->entryCount = 0;
  for (int count = 0; count < accepted; ++count) {
    int pick = -1;
    for (int i = 0; i < accepted; ++i) {
      if (inserted[i]) continue;
      // For stored positions 5, 2, 2 and -1, the first 2 goes to row 0 and the 5 to row 1. Nothing
      // is then above 5, so the second 2 and the -1 follow in folder order as rows 2 and 3.
      int p = list->slots[i].entry.position;
      if (p > last && (pick < 0 || p < list->slots[pick].entry.position)) pick = i;
    }
    if (pick < 0)
      for (int i = 0; i < accepted && pick < 0; ++i)
        if (!inserted[i]) pick = i;
    inserted[pick] = true;
    JobListSlot& slot = list->slots[pick];
    int wanted = slot.entry.position >= 0 ? slot.entry.position : count;
    if (wanted > count) wanted = count;
    bool onHold = list == gJobList ? !(slot.entry.flags & (ENTRY_PRIORITY | ENTRY_RELEASED)) : true;
    if (list == gJobList && (slot.entry.flags & (ENTRY_CANCELLED | ENTRY_TOO_WIDE))) onHold = true;
    QueueEntry shown = slot.entry;
    shown.position = wanted;
    int index = InsertQueueListItem(list->view, &shown, onHold, list);
    // If the view refuses the row, the entry still keeps a place in the list, at the next number.
    if (index < 0) index = count;
    if (list == gJobList && !onHold)
      slot.entry.flags |= ENTRY_RELEASED;
    else
      slot.entry.flags &= ~ENTRY_RELEASED;
    if (list == gDoneList) slot.entry.flags &= ~0xFu;
    last = slot.entry.position >= 0 ? slot.entry.position : last;
    // From here on the position is the real row, without the gaps of the stored numbers.
    slot.entry.position = index;
    list->entryCount = count + 1;
  }
  RepaintCaption(gJobList);
  RepaintCaption(gDoneList);
}

// Removes descriptors whose data file has gone. They would otherwise keep their numbers blocked
// for new jobs, as QueueNumberTakenOnDisk looks for both extensions.
void DeleteOrphanDescriptors(JobList* list) {
  char folder[MAX_PATH];
  WIN32_FIND_DATAA found;
  HANDLE search = FindListFiles(list, ".hsf", folder, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (ParseJobNumber(found.cFileName) < 0) continue;
    char descriptorPath[MAX_PATH], dataPath[MAX_PATH];
    snprintf(descriptorPath, sizeof descriptorPath, "%s\\%s", folder, found.cFileName);
    lstrcpynA(dataPath, descriptorPath, sizeof dataPath);
    MakeJobDataFileName(dataPath);
    if (GetFileAttributesA(dataPath) == INVALID_FILE_ATTRIBUTES) {
      SetFileAttributesA(descriptorPath, FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(descriptorPath);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Brings the descriptors on disk up to date with memory: rows shift and flags change while the
// queue runs, and the next rescan restores the order from here.
void SaveQueueDescriptors() {
  for (JobList* list : {gJobList, gDoneList}) {
    if (!list) continue;
    char folder[MAX_PATH];
    GetListFolder(list, folder, sizeof folder);
    if (!folder[0]) continue;
    for (int i = 0; i < JOB_LIST_SLOTS; ++i) {
      if (!(list->slots[i].flags & SLOT_USED)) continue;
      uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
      PackJobDescriptor(&list->slots[i].entry, descriptor);
      char path[MAX_PATH];
      FormatJobFileName(path, list->slots[i].jobNumber, list, 1);
      MakeDescriptorFileName(path);
      WriteJobDescriptor(path, descriptor);
    }
  }
}

// ---- after a job ----

bool FindCurrentEntry(JobList** list, int* slot) {
  // The Job list is searched first. list and slot are written only when an entry is found.
  for (JobList* candidate : {gJobList, gDoneList})
    for (int i = 0; candidate && i < JOB_LIST_SLOTS; ++i)
      if ((candidate->slots[i].flags & (SLOT_USED | SLOT_CURRENT)) == (SLOT_USED | SLOT_CURRENT)) {
        *list = candidate;
        *slot = i;
        return true;
      }
  return false;
}

static void RewriteColumns(JobList* list, int slot, std::initializer_list<int> columns) {
  if (!list->view) return;
  const JobListSlot& s = list->slots[slot];
  // Same rule as when the entry was placed: neither released nor priority means on hold, and a
  // done entry always counts as held.
  bool onHold = list == gDoneList || !(s.entry.flags & (ENTRY_RELEASED | ENTRY_PRIORITY));
  for (int column : columns) {
    char text[128];
    FormatQueueColumnText(text, column, &s.entry, onHold, list == gDoneList);
    LVITEMA sub = {};
    sub.iSubItem = column;
    sub.pszText = text;
    SendMessageA(list->view, LVM_SETITEMTEXTA, s.entry.position, (LPARAM)&sub);
  }
}

// Carries the outcome of a job back into the entry marked current, then starts whatever was asked
// for next. Without a current entry nothing happens.
void UpdateQueueAfterJob(int failed, uint32_t width, int printNow, int displayNow, int openOther,
                         int displayFinished, int otherSlot, int otherIsDone, int copies) {
  JobList* list = nullptr;
  int slot = -1;
  if (!FindCurrentEntry(&list, &slot)) return;
  JobListSlot& s = list->slots[slot];
  // Cleared first, because FinishQueueEntryAction may mark another entry, and FindCurrentEntry
  // expects one at most.
  s.flags &= ~SLOT_CURRENT;
  if (!failed && !displayFinished) {
    // File Attributes edited the entry's own item: its image takes it back.
    if (gPrintRequest.item && gPrintRequest.item == QueueEntryItem()) {
      PackLayoutItem(gPrintRequest.item, s.entry.item);
      SanitiseItemImage(s.entry.item);
    }
    // Width and copies are taken over only after a success that was not merely a display; a failed
    // job keeps its old values.
    s.entry.copies = (uint16_t)copies;
    s.entry.width = width;
    if (list == gJobList) {
      bool wasTooWide = (s.entry.flags & ENTRY_TOO_WIDE) != 0;
      bool tooWide = IsEntryTooWide(&s.entry, list) != 0;
      if (tooWide)
        s.entry.flags = (s.entry.flags | ENTRY_TOO_WIDE) & ~(ENTRY_PRIORITY | ENTRY_RELEASED);
      else
        s.entry.flags &= ~ENTRY_TOO_WIDE;
      // Put back only if the verdict has changed. A job that now fits follows the hold box; one
      // that has become too wide is held in any case.
      if (tooWide != wasTooWide) RequestReinsertQueueEntry(slot, list, !tooWide);
    }
  }
  if (displayFinished) CopyDisplayedCropBox(&s, failed);
  RewriteColumns(list, slot, {3, 2});
  FinishQueueEntryAction(list, slot, failed, printNow, displayNow, openOther, displayFinished, otherSlot,
                         otherIsDone);
}

void RecheckTooWideJobs() {
  if (!gJobList) return;
  for (int i = 0; i < JOB_LIST_SLOTS; ++i) {
    JobListSlot& s = gJobList->slots[i];
    if (!(s.flags & SLOT_USED)) continue;
    bool tooWide = IsEntryTooWide(&s.entry, gJobList) != 0;
    // A job put back may land in a slot this loop has still to visit. That does no harm, as its
    // flag has been worked out anew and no longer differs.
    if (tooWide != ((s.entry.flags & ENTRY_TOO_WIDE) != 0)) RequestReinsertQueueEntry(i, gJobList, !tooWide);
  }
}

void MarkPrintingEntryCancelled(const uint8_t* descriptor) {
  // The entry is found by the position in the descriptor, not by job number, so the descriptor
  // must be packed from the list as it stands.
  int position = (int32_t)GetStored32(descriptor + JOB_DESCRIPTOR_ENTRY + 20);
  int slot = FindSlotAtPosition(gJobList, position);
  if (slot < 0) return;
  JobListSlot& s = gJobList->slots[slot];
  s.flags &= ~(SLOT_SELECTED | SLOT_PRINTING);
  // Cancelled replaces the other three states, which EntryStatus would otherwise have to choose
  // between.
  s.entry.flags = (s.entry.flags | ENTRY_CANCELLED) & ~(ENTRY_PRIORITY | ENTRY_RELEASED | ENTRY_TOO_WIDE);
  // The refusal is dealt with once: the flag is cleared along with the running mark before the
  // spooler is told of the fatal error.
  if (gJobList->flags & LIST_JOB_REFUSED) {
    gSpoolerThreadRunning = 0;
    gJobList->flags &= ~LIST_JOB_REFUSED;
    TurnRipOffAfterFatalError();
  }
  RequestReinsertQueueEntry(slot, gJobList, 0);
}

// Copies the item of the entry now printing; without one the caller's buffer is left as it was.
void GetPrintingEntryItem(uint8_t item[QUEUE_ITEM_IMAGE_BYTES]) {
  for (int i = 0; gJobList && i < JOB_LIST_SLOTS; ++i) {
    const JobListSlot& s = gJobList->slots[i];
    if ((s.flags & (SLOT_USED | SLOT_PRINTING)) != (SLOT_USED | SLOT_PRINTING)) continue;
    memcpy(item, s.entry.item, QUEUE_ITEM_IMAGE_BYTES);
    // 0 stands for a single copy; from two on the real number is passed.
    gCopiesToPrint = s.entry.copies < 2 ? 0 : s.entry.copies;
    break;
  }
  if (gSpoolQueues && gCurrentSpoolQueue >= 0 && gCurrentSpoolQueue < gSpoolQueueCount) {
    SpoolQueue& queue = gSpoolQueues[gCurrentSpoolQueue];
    // Reset whether or not an entry is printing, so copies and scale left over from the queue do
    // not apply on top of the entry's own.
    queue.copies = 0;
    queue.scaleValue = 0;
    queue.options &= ~(1u << 6);
  }
}

void CopyDisplayedCropBox(JobListSlot* slot, int failed) {
  if (!failed && gCurrentLayout) {
    for (int i = 0; i < gCurrentLayout->itemCount; ++i) {
      const LayoutItem* item = LayoutItemAt(i);
      // The displayed item is matched to the entry by the job number in its path; removed items do
      // not count.
      if ((item->flags & ITEM_REMOVED) || ParseJobNumber(item->path) != slot->jobNumber) continue;
      // Two boxes of 8 bytes each, the entered crop first and the applied one behind it.
      for (int k = 0; k < 2; ++k) {
        const ImageCropBox& box = k ? item->appliedCrop : item->crop;
        uint8_t* p = slot->entry.item + ITEM_IMAGE_CROP + 8 * k;
        PutStored16(p, box.x), PutStored16(p + 2, box.y), PutStored16(p + 4, box.width), PutStored16(p + 6, box.height);
      }
      break;
    }
  }
  // The display layout is cleared after a failure too; only the copying above depends on success.
  RequestClearLayout(1, 1, 1);
}

// Runs at most one follow-up, in the order print, display, open another entry, reopen the
// displayed one. A failed job gets none.
void FinishQueueEntryAction(JobList* list, int slot, int failed, int printNow, int displayNow, int openOther,
                            int displayFinished, int otherSlot, int otherIsDone) {
  if (failed) return;
  if (printNow) {
    if (list == gJobList) ApplyQueueCommand(113);
    else {
      // A done job must go back to the Job list to be printed. RequeueSelectedDoneEntries works on
      // the selection, so the entry is selected and its list marked as the source first.
      list->slots[slot].flags |= SLOT_SELECTED;
      list->flags |= LIST_DRAG_SOURCE;
      RequeueSelectedDoneEntries();
    }
    return;
  }
  if (displayNow) {
    // Marked before opening, so that FindCurrentEntry leads back to this entry when the display is
    // finished.
    list->slots[slot].flags |= SLOT_CURRENT;
    OpenQueueEntry(list->view, nullptr, 1, 1);
  } else if (openOther) {
    JobList* other = otherIsDone ? gDoneList : gJobList;
    // The other entry may have been removed while the job ran, so its slot is checked before use.
    if (otherSlot >= 0 && otherSlot < JOB_LIST_SLOTS && (other->slots[otherSlot].flags & SLOT_USED)) {
      other->slots[otherSlot].flags |= SLOT_CURRENT;
      OpenQueueEntry(other->view, nullptr, 0, 1);
    }
  } else if (displayFinished) {
    list->slots[slot].flags |= SLOT_CURRENT;
    OpenQueueEntry(list->view, nullptr, 0, 1);
  }
}

// Both lists are filled before automatic deletion picks done jobs by age and count. Orphaned
// descriptors go last, which also catches any whose data file has just been deleted.
void RebuildJobLists() {
  if (!gJobList || !gDoneList) return;
  RescanQueueFolder(gJobList);
  RescanQueueFolder(gDoneList);
  ApplyAutoDelete();
  DeleteOrphanDescriptors(gJobList);
  DeleteOrphanDescriptors(gDoneList);
}
