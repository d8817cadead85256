// Plate sets: the current set and the list of sets waiting to be printed,
// with their list operations and the clean-up of their plate files.
#include "pipeline/PlateSets.h"
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include "colour/InkChannels.h"   // gExtraInkChannels
#include "colour/SpotColours.h"
#include "layout/LayoutModel.h"    // LayoutItem, SavedLayout, gCurrentLayout
#include "pipeline/BandRender.h"  // gJobInkGroup
#include "pipeline/JobFile.h"     // ReportJobError, gJobRecord
#include "pipeline/BandBuffer.h"
#include "pipeline/DscPlates.h"   // MapCompanionPlatesToJobInks
#include "pipeline/JobFileSource.h"
#include "resources/plovadlg.h"
#include "shell/ByteOrder.h"
#include "shell/Files.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "pipeline/WorkerThreads.h"  // gDisplayMode

// Keeps one working plate set in a global and parks the others as heap copies in a singly linked
// list. Lookups match job name and page, and whatever is to be printed, checked or deleted is
// first copied from the list into the working set. Sets are copied as plain structs, so the strip
// tables they point to change hands with the copy. Layout files store the sets as chunks, measured
// first and then written, and loading goes back through the working set into the list. For a
// raster pass the set's files become the band's planes until they are closed again.
PlateSet gCurrentPlateSet;
PlateSet* gPlateSetList = nullptr;
uint8_t* gPlateRows[PLATE_SLOTS];

// Clears the current set, keeping its two resolution pairs.
static void ClearCurrentPlateSet() {
  // The wipe also drops the strip table pointers without freeing them: AddPlateSet has just copied
  // them into the listed set, which now owns them.
  uint16_t plate[2], full[2];
  memcpy(plate, gCurrentPlateSet.plateResolution, sizeof plate);
  memcpy(full, gCurrentPlateSet.fullResolution, sizeof full);
  memset(&gCurrentPlateSet, 0, sizeof gCurrentPlateSet);
  memcpy(gCurrentPlateSet.plateResolution, plate, sizeof plate);
  memcpy(gCurrentPlateSet.fullResolution, full, sizeof full);
}

// Appends at the tail, so the list keeps the order in which sets were added and a search meets the
// oldest match first. When memory runs out the current set is left as it was.
int AddPlateSet() {
  PlateSet* copy = (PlateSet*)malloc(sizeof(PlateSet));
  if (!copy) {
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    ReportJobError(IDS_LAYOUT_MEMORY_ERROR, IDS_CAPTION_MEMORY, 0, 0);
    return 0;
  }
  *copy = gCurrentPlateSet;
  copy->next = nullptr;
  // Walking the address of each link makes the empty list and the tail the same case.
  PlateSet** link = &gPlateSetList;
  while (*link) link = &(*link)->next;
  *link = copy;
  ClearCurrentPlateSet();
  return 1;
}

// A null job name matches no set. The page is compared first, so the string comparison runs only
// for sets of that page.
static bool IsSetOf(const PlateSet* set, const char* jobFileName, int page) {
  return set->page == page && jobFileName && lstrcmpiA(set->jobFileName, jobFileName) == 0;
}

// The result points either at the global or into a list node. A node's address goes stale as soon
// as RemovePlateSet or FreePlateSetList takes that node out.
PlateSet* FindPlateSet(const char* jobFileName, int page) {
  if (IsSetOf(&gCurrentPlateSet, jobFileName, page)) return &gCurrentPlateSet;
  for (PlateSet* set = gPlateSetList; set; set = set->next)
    if (IsSetOf(set, jobFileName, page)) return set;
  return nullptr;
}

// A match in the current set leaves the list untouched. Otherwise the listed set replaces the
// current one, whose contents are not kept; callers that still need them use MakePlateSetCurrent.
int RemovePlateSet(const char* jobFileName, int page) {
  if (IsSetOf(&gCurrentPlateSet, jobFileName, page)) return 1;
  for (PlateSet** link = &gPlateSetList; *link; link = &(*link)->next) {
    PlateSet* set = *link;
    if (!IsSetOf(set, jobFileName, page)) continue;
    *link = set->next;
    // The struct copy takes the strip table pointers along, so only the node itself is freed. The
    // link is cleared because the current set is not part of the list.
    gCurrentPlateSet = *set;
    gCurrentPlateSet.next = nullptr;
    free(set);
    return 1;
  }
  return 0;
}

int MakePlateSetCurrent(const char* jobFileName, int page) {
  if (IsSetOf(&gCurrentPlateSet, jobFileName, page)) return 1;
  bool listed = false;
  // The list is searched before anything is changed, so asking for an unknown set leaves the
  // current one in place.
  for (PlateSet* set = gPlateSetList; set && !listed; set = set->next) listed = IsSetOf(set, jobFileName, page);
  if (!listed) return 0;
  // A current set without plates is not worth parking and is simply overwritten. If parking fails
  // for lack of memory, the current set stays and the wanted one stays listed.
  if (gCurrentPlateSet.plateCount && !AddPlateSet()) return 0;
  return RemovePlateSet(jobFileName, page);
}

// Compares names only, not pages, so the sets of all pages of a job follow the new name.
void RenamePlateSetJob(const char* oldName, const char* newName) {
  auto rename = [&](PlateSet* set) {
    if (lstrcmpiA(set->jobFileName, oldName) == 0) lstrcpynA(set->jobFileName, newName, sizeof set->jobFileName);
  };
  rename(&gCurrentPlateSet);
  for (PlateSet* set = gPlateSetList; set; set = set->next) rename(set);
}

// Works on the current set only, so a listed set must be made current first. Afterwards the set is
// entirely zero, including the resolutions that AddPlateSet would have kept.
void DeletePlateFiles() {
  PlateSet& set = gCurrentPlateSet;
  AddTrailingBackslash(set.baseFolder);
  for (int slot = 0; slot < PLATE_SLOTS; ++slot) {
    // The user's own files stay on disk; just the strip tables held in memory for them are
    // released.
    if (set.flags & PLATESET_USER_FILES) {
      if (!set.present[slot]) continue;
      free(set.stripOffsets[slot]);
      free(set.stripByteCounts[slot]);
      continue;
    }
    // The file name decides here, not the present flag: a loaded plate whose spot colour was
    // unknown has lost its flag but still has a file to delete.
    if (!set.fileNames[slot][0]) continue;
    char path[MAX_PATH];
    lstrcpynA(path, set.baseFolder, sizeof path);
    int used = lstrlenA(path);
    // A folder of at most 127 characters, a backslash and a name of at most 63 stay well within
    // MAX_PATH.
    lstrcpynA(path + used, set.fileNames[slot], (int)sizeof path - used);
    if (FileExists(path, nullptr, nullptr)) DeleteFileA(path);
  }
  memset(&set, 0, sizeof set);
}

// Each list head is brought into the current set because DeletePlateFiles works only there.
// Without deleteFiles the current set ends up holding the last set of the list.
void FreePlateSetList(int deleteFiles) {
  if (deleteFiles && gCurrentPlateSet.plateCount) DeletePlateFiles();
  while (gPlateSetList) {
    PlateSet* set = gPlateSetList;
    // The name passed lies in the node that this call may free. After it, the pointer serves only
    // to test whether the head is still the same node.
    RemovePlateSet(set->jobFileName, set->page);
    // RemovePlateSet answers with the current set when it matches; the list
    // head goes in any case.
    if (gPlateSetList == set) {
      gPlateSetList = set->next;
      gCurrentPlateSet = *set;
      gCurrentPlateSet.next = nullptr;
      free(set);
    }
    if (deleteFiles && gCurrentPlateSet.plateCount) DeletePlateFiles();
  }
}

int gCheckingPlateFiles = 0;

static void PlateFilePath(const PlateSet* set, int slot, char* path);

// Brings the page's set into place, compares its flags with its plate count, then identifies each
// plate file in turn. The first plate that fails ends the loop.
int CheckPlateFiles(const char* jobFileName) {
  PlateSet& set = gCurrentPlateSet;
  int usable = RemovePlateSet(jobFileName, (int)gJobPageInfo.currentPage);
  if (usable) {
    int present = 0;
    // A flag may hold any nonzero value, so flags are counted rather than summed. A set that
    // claims five plates but has four flags fails before a file is opened.
    for (uint32_t flag : set.present) present += flag != 0;
    usable = present == set.plateCount;
  }
  AddTrailingBackslash(set.baseFolder);
  // The job's own values are saved before the plates are identified and put back after the loop,
  // the resolution and size only when gDisplayMode is set.
  JobRecord record = gJobRecord;
  uint32_t kept = gJobHeader.flags & (JOBHDR_PRINTER_FORMAT_27 | JOBHDR_TWO_BIT_DOTS);
  gCheckingPlateFiles = 1;
  for (int slot = 0; usable && slot < PLATE_SLOTS; ++slot) {
    if (!set.present[slot]) continue;
    char path[MAX_PATH];
    PlateFilePath(&set, slot, path);
    // Fresh records for each plate keep one file's values from leaking into the next. The header
    // is freed even when identification fails, since the loop condition is tested only afterwards.
    JobHeader header = {};
    JobRecord plate = {};
    JobPageInfo pageInfo = {};
    JobPageExtent extent = {};
    usable = FileExists(path, nullptr, nullptr) && IdentifyJobFile(path, &header, &plate, &pageInfo, &extent, 1) &&
             (plate.kind & JOB_RASTER) && header.planes == 1;
    FreeJobHeader(&header);
  }
  gCheckingPlateFiles = 0;
  if (gDisplayMode) {
    gJobRecord.xDpi = record.xDpi, gJobRecord.yDpi = record.yDpi;
    gJobRecord.width = record.width, gJobRecord.height = record.height;
  }
  gJobHeader.flags = (gJobHeader.flags & ~(JOBHDR_PRINTER_FORMAT_27 | JOBHDR_TWO_BIT_DOTS)) | kept;
  if (usable && LowResSeparations) {
    for (int axis = 0; axis < 2; ++axis) {
      uint32_t plate = set.plateResolution[axis], full = set.fullResolution[axis];
      // A plate resolution of zero would divide by zero, and equal resolutions need no scaling.
      if (!plate || plate == full) continue;
      // The page size is counted in plate pixels and is scaled up to full resolution, with one
      // extra decimal for rounding. A width of 1000 at plate 360 and full 720 dpi gives 20000,
      // then 2000.
      uint32_t* value = axis == 0 ? &gJobPageSize.width : &gJobPageSize.height;
      *value = (uint32_t)DivideRounded((int32_t)(*value * full * 10 / plate), 10);
    }
  }
  if (!usable) {
    // This also empties the current set, so after a failed check there is nothing left to print.
    DeletePlateFiles();
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
  }
  return usable;
}

// Missing files add nothing. The sum is kept in 64 bits so that the test for an oversized total
// sees the true value.
uint32_t PlateSetFilesSize(const PlateSet* set) {
  uint64_t total = 0;
  for (int slot = 0; slot < PLATE_SLOTS; ++slot) {
    if (!set->present[slot] || !set->fileNames[slot][0]) continue;
    char path[MAX_PATH];
    PlateFilePath(set, slot, path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) continue;
    // The size comes in two halves: a high half of 1 with a low half of 0 adds 4,294,967,296
    // bytes.
    total += (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
  }
  return total > 0xFFFFFFFFu ? 0xFFFFu : (uint32_t)total;
}

// The strip tables are handed over, not duplicated, so one slot owns them at a time. The two slots
// must differ, or the clearing at the end would wipe the plate. Plate counts are left to the
// caller, and reading positions are not moved, so plates must move before reading starts.
void MovePlate(PlateSet* from, int fromSlot, PlateSet* to, int toSlot) {
  to->present[toSlot] = from->present[fromSlot];
  to->spotIndex[toSlot] = from->spotIndex[fromSlot];
  memcpy(to->fileNames[toSlot], from->fileNames[fromSlot], sizeof to->fileNames[toSlot]);
  to->dataOffset[toSlot] = from->dataOffset[fromSlot];
  to->stripSize[toSlot] = from->stripSize[fromSlot];
  to->stripCount[toSlot] = from->stripCount[fromSlot];
  to->stripOffsets[toSlot] = from->stripOffsets[fromSlot];
  to->stripByteCounts[toSlot] = from->stripByteCounts[fromSlot];
  from->present[fromSlot] = 0, from->spotIndex[fromSlot] = 0, from->fileNames[fromSlot][0] = 0;
  from->dataOffset[fromSlot] = from->stripSize[fromSlot] = from->stripCount[fromSlot] = 0;
  from->stripOffsets[fromSlot] = from->stripByteCounts[fromSlot] = nullptr;
}

// The job's ink group: 3 alternative, 2 eight colours, 1 seven, else 0.
static int JobInkGroupIndex() { return gJobInkGroup[3] ? 3 : gJobInkGroup[2] ? 2 : gJobInkGroup[1] ? 1 : 0; }

void MoveLightInkPlatesToSpots() {
  if (!gJobInkGroup[0]) return;
  const ExtraInkChannels& extra = gExtraInkChannels[JobInkGroupIndex()];
  PlateSet& set = gCurrentPlateSet;
  for (int slot = 4; slot < 8; ++slot) {
    // The light table starts with the first extra ink, so slot 4 looks at entry 0.
    if (!set.present[slot] || !extra.light[slot - 4]) continue;
    // Spot plates follow slot 7 without gaps. With two spot plates present, a light ink in slot 5
    // goes to slot 10 and the spot count becomes 3; the total plate count stays the same.
    int to = 8 + set.spotPlateCount;
    // With all spot slots taken, the remaining light plates stay where they are.
    if (to >= PLATE_SLOTS) break;
    MovePlate(&set, slot, &set, to);
    ++set.spotPlateCount;
  }
}

// Entries without a light mark or a name are skipped, so a full-strength extra ink is not taken
// for a light one.
static bool IsLightInkName(int group, const char* name) {
  const ExtraInkChannels& extra = gExtraInkChannels[group];
  for (int c = 0; c < 4; ++c)
    if (extra.light[c] && extra.names[c] && lstrcmpiA(name, extra.names[c]) == 0) return true;
  return false;
}

// The four English process names are tried first and win over the group's own names. The result is
// a plate number, one more than the slot.
int PlateOfInkName(const char* name) {
  static const char* const kProcess[4] = {"cyan", "magenta", "yellow", "black"};
  for (int k = 0; k < 4; ++k)
    if (lstrcmpiA(name, kProcess[k]) == 0) return k + 1;
  int group = JobInkGroupIndex();
  int channels = gJobInkGroup[0] ? 8 : 4;
  // The search stops at the installed inks: with six installed in an extended group, channels 0 to
  // 5 are tried. The first name that matches decides, giving 0 if it is a light ink.
  for (int k = 0; k < channels && k < (int)gInstalledInkCounts[group]; ++k)
    if (gInkChannelNames[group][k] && lstrcmpiA(name, gInkChannelNames[group][k]) == 0)
      return IsLightInkName(group, name) ? 0 : k + 1;
  return 0;
}

// ---- Chunks ----

enum { CHUNK_HEADER_BYTES = 8, CHUNK_MAX_BYTES = 65536 };

// Fields go to fixed offsets, independent of the struct's padding. The 38 flags start at byte 20
// and end at 20 + 4 * 38 = 172, which is PLATE_SET_HEAD_BYTES; any change here must be mirrored in
// ReadHead.
static void WriteHead(const PlateSet* set, uint8_t* head) {
  PutLe16(head, (uint16_t)set->plateCount);
  PutLe16(head + 2, (uint16_t)set->spotPlateCount);
  PutLe32(head + 4, (uint32_t)set->page);
  PutLe32(head + 8, set->flags);
  PutLe16(head + 12, set->plateResolution[0]), PutLe16(head + 14, set->plateResolution[1]);
  PutLe16(head + 16, set->fullResolution[0]), PutLe16(head + 18, set->fullResolution[1]);
  for (int slot = 0; slot < PLATE_SLOTS; ++slot) PutLe32(head + 20 + 4 * slot, set->present[slot]);
}

// Needs the full 172 bytes and fills just the head fields. The casts restore the sign of the two
// 16-bit counts.
static void ReadHead(const uint8_t* head, PlateSet* set) {
  set->plateCount = (int16_t)GetLe16(head);
  set->spotPlateCount = (int16_t)GetLe16(head + 2);
  set->page = (int32_t)GetLe32(head + 4);
  set->flags = GetLe32(head + 8);
  set->plateResolution[0] = (uint16_t)GetLe16(head + 12), set->plateResolution[1] = (uint16_t)GetLe16(head + 14);
  set->fullResolution[0] = (uint16_t)GetLe16(head + 16), set->fullResolution[1] = (uint16_t)GetLe16(head + 18);
  for (int slot = 0; slot < PLATE_SLOTS; ++slot) set->present[slot] = GetLe32(head + 20 + 4 * slot);
}

// The buffer must hold MAX_PATH characters. The backslash is added to the copy, so the set's own
// folder is not altered.
static void PlateFilePath(const PlateSet* set, int slot, char* path) {
  lstrcpynA(path, set->baseFolder, MAX_PATH);
  AddTrailingBackslash(path);
  int used = lstrlenA(path);
  lstrcpynA(path + used, set->fileNames[slot], MAX_PATH - used);
}

// The chunk's strings: base folder, spot names, file names. Every present
// slot has its string, so that the reader stays in step: an empty one stands
// for a slot without a spot colour or a missing file.
static uint32_t FormatStrings(const PlateSet* set, char* out, uint32_t capacity, uint32_t at) {
  // The position advances even when the text does not fit, so a call with no buffer and capacity 0
  // runs the same code and yields the needed length.
  auto put = [&](const char* text) {
    uint32_t n = (uint32_t)lstrlenA(text) + 1;
    if (at + n <= capacity) memcpy(out + at, text, n);
    at += n;
  };
  put(set->baseFolder);
  // Process plates get no name string, because their slot already tells the ink. The loader walks
  // the slots in this same order.
  for (int slot = 4; slot < PLATE_SLOTS; ++slot) {
    if (!set->present[slot]) continue;
    char name[256] = "";
    // Stored positions start at 1 so that 0 can mean no spot colour.
    if (set->spotIndex[slot] > 0) GetSpotColorName(GetSpotColorAt(set->spotIndex[slot] - 1), name, sizeof name);
    put(name);
  }
  for (int slot = 0; slot < PLATE_SLOTS; ++slot) {
    if (!set->present[slot]) continue;
    char path[MAX_PATH];
    PlateFilePath(set, slot, path);
    put(set->fileNames[slot][0] && FileExists(path, nullptr, nullptr) ? set->fileNames[slot] : "");
  }
  return at;
}

// The strings go in first, at byte 180 behind the chunk header and head, because their end gives
// the length to store. The length is returned whether or not anything was written.
uint32_t FormatPlateSetChunk(const PlateSet* set, char* out, uint32_t capacity) {
  uint32_t end = FormatStrings(set, out, capacity, CHUNK_HEADER_BYTES + PLATE_SET_HEAD_BYTES);
  // Rounds up to a multiple of 4: an end of 201 becomes 204, and the payload length is then 196.
  uint32_t padded = (end + 3) & ~3u;
  if (out && padded <= capacity) {
    memcpy(out, "sdi", 4);
    PutLe32((uint8_t*)out + 4, padded - CHUNK_HEADER_BYTES);
    WriteHead(set, (uint8_t*)out + CHUNK_HEADER_BYTES);
    memset(out + end, 0, padded - end);
  }
  return padded - CHUNK_HEADER_BYTES;
}

// Measures, allocates exactly that much and formats again into the buffer. A short write counts as
// a failure, and payloadLength is set even then.
int WritePlateSetChunk(void* file, const PlateSet* set, uint32_t* payloadLength) {
  uint32_t payload = FormatPlateSetChunk(set, nullptr, 0);
  if (payloadLength) *payloadLength = payload;
  if (!file) return 1;
  uint32_t total = payload + CHUNK_HEADER_BYTES;
  char* chunk = (char*)calloc(1, total);
  if (!chunk) return 0;
  FormatPlateSetChunk(set, chunk, total);
  DWORD written = 0;
  int ok = WriteFile((HANDLE)file, chunk, total, &written, nullptr) && written == total;
  free(chunk);
  return ok;
}

int LoadPlateSetFromLayoutFile(const uint8_t* payload, uint32_t length, const char* itemFileName, int version) {
  if (!payload || length < PLATE_SET_HEAD_BYTES) return 0;
  PlateSet set = {};
  uint8_t head[PLATE_SET_HEAD_BYTES];
  // The head is copied because an older one is rearranged below, while the payload is read-only.
  memcpy(head, payload, sizeof head);
  if (version < 8) {
    // Older heads have no full-resolution pair.
    memmove(head + 20, head + 16, 5 * 4);
    // The plate resolution doubles as the full one, so CheckPlateFiles sees equal values and does
    // not scale the page. The flags must be moved out of these four bytes first.
    memcpy(head + 16, head + 12, 4);
  }
  ReadHead(head, &set);
  lstrcpynA(set.jobFileName, itemFileName ? itemFileName : "", sizeof set.jobFileName);
  const char* text = (const char*)payload + PLATE_SET_HEAD_BYTES;
  const char* end = (const char*)payload + length;
  // A string counts only if its NUL lies inside the payload. One too long for its destination is
  // cut, but the cursor still passes all of it, so the following strings stay aligned.
  auto next = [&](char* out, int size) {
    const char* nul = (const char*)memchr(text, 0, (size_t)(end - text));
    if (!nul) return false;
    lstrcpynA(out, text, size);
    text = nul + 1;
    return true;
  };
  // The strings follow the present flags as written, before unknown spot
  // colours clear theirs.
  uint32_t written[PLATE_SLOTS];
  memcpy(written, set.present, sizeof written);
  bool whole = next(set.baseFolder, sizeof set.baseFolder);
  for (int slot = 4; whole && slot < PLATE_SLOTS; ++slot) {
    if (!written[slot]) continue;
    char name[256];
    whole = next(name, sizeof name);
    if (!whole || !name[0]) continue; // a plate without a spot colour
    int position = FindSpotColor(name, 1);
    // A position of 4 is stored as 5, and -1 for an unknown colour becomes 0.
    set.spotIndex[slot] = (int16_t)(position + 1);
    // The plate count keeps its stored value, so the flags now fall short of it and
    // CheckPlateFiles will refuse the set.
    if (position < 0) set.present[slot] = 0;
  }
  for (int slot = 0; whole && slot < PLATE_SLOTS; ++slot) {
    if (!written[slot]) continue;
    whole = next(set.fileNames[slot], sizeof set.fileNames[slot]);
    char path[MAX_PATH];
    PlateFilePath(&set, slot, path);
    // The present flag stays while the name goes; code that opens or measures plates skips slots
    // without a name.
    if (whole && (!set.fileNames[slot][0] || !FileExists(path, nullptr, nullptr))) set.fileNames[slot][0] = 0;
  }
  if (!whole) return 0;
  // No global changes until the payload has been read whole. From here the previous current set is
  // lost, and AddPlateSet leaves the current set empty.
  gCurrentPlateSet = set;
  return AddPlateSet();
}

// ---- The plates of a raster pass ----

int OpenPlateSetSources(BandBuffer* band, ByteSource* jobFile, const char* jobPath) {
  // A reference to the global, so after MakePlateSetCurrent the same name reads the set just
  // brought in.
  const PlateSet& set = gCurrentPlateSet;
  // The current set of the job is the page being printed (a job of several
  // document pages has one set a page); otherwise its first page's set.
  int page = set.plateCount && lstrcmpiA(set.jobFileName, jobPath) == 0 ? (int)set.page : 0;
  if (!MakePlateSetCurrent(jobPath, page)) {
    ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 1, 0);
    return 0;
  }
  if (set.flags & PLATESET_USER_FILES) MapCompanionPlatesToJobInks();
  const char* jobName = GetFileNamePart(jobPath);
  // Drops the strips of an earlier pass before the slots register theirs.
  ResetPlateStrips();
  int last = -1;
  for (int slot = 0; slot < PLATE_SLOTS && slot < BAND_MAX_PLANES; ++slot) {
    band->planes[slot] = -1;
    if (!set.present[slot] || !set.fileNames[slot][0]) continue;
    ByteSource* source = nullptr;
    // A plate that is the job file itself shares the source already open. Only the name part is
    // compared, not the folder.
    if (lstrcmpiA(set.fileNames[slot], jobName) == 0) {
      source = jobFile;
    } else {
      char path[MAX_PATH];
      PlateFilePath(&set, slot, path);
      FileByteSource* file = OpenJobFileSource(path);
      source = file ? &file->base : nullptr;
    }
    if (!source || !SeekSource(source, set.dataOffset[slot])) {
      // A source that opened but could not be positioned is stored so that the clean-up closes it.
      // The job file is left out because it belongs to the caller.
      band->planes[slot] = source && source != jobFile ? (intptr_t)source : -1;
      ClosePlateSetSources(band, jobFile);
      ReportJobError(IDS_READ_ERROR, IDS_CAPTION_OPENING_FILE, 1, 0);
      return 0;
    }
    band->planes[slot] = (intptr_t)source;
    SetPlateStrips(slot, set.dataOffset[slot], set.stripSize[slot], set.stripCount[slot], set.stripOffsets[slot],
                   set.stripByteCounts[slot]);
    last = slot;
  }
  if (last < 0) {
    ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 1, 0);
    return 0;
  }
  // The plates are planes of their own, a cyan plate alone too (the plane
  // after it absent).
  int planes = last + 1 > 2 ? last + 1 : 2;
  // The old row size is first reduced to one plane, so this must come before planeCount changes.
  // With 4000 bytes for 4 planes and slot 5 as the last plate, the row becomes 1000 * 6 = 6000;
  // empty slots in between count too.
  band->rowBytes = band->rowBytes / (uint32_t)(band->planeCount > 0 ? band->planeCount : 1) * (uint32_t)planes;
  band->planeCount = planes;
  return 1;
}

void ClosePlateSetSources(BandBuffer* band, ByteSource* jobFile) {
  for (int slot = 0; slot < BAND_MAX_PLANES; ++slot) {
    intptr_t value = band->planes[slot];
    // Both -1 and 0 mean no source. The stored address is that of the file source's base member,
    // so the cast back relies on base being its first member.
    if (value != -1 && value != 0 && (ByteSource*)value != jobFile)
      CloseJobFileSource((FileByteSource*)(ByteSource*)value);
    // Emptied planes make a second call harmless.
    band->planes[slot] = -1;
  }
  ResetPlateStrips();
  // The set printed in one pass: no further plate pass follows.
  gJobRecord.kind &= ~JOB_PLATE_FILES;
}

// ---- Plate sets of layout items ----

int WritePlateSetsToLayoutFile(void* file, SavedLayout* layout, LayoutItem* item, int32_t* chunkCount) {
  // Meant to run twice: without a file it notes each item's chunk index and size, with one it
  // writes the chunks in that same order. The items must not change between the two calls.
  LayoutItem* items = item;
  int count = item ? 1 : 0;
  if (!item && layout) items = layout->items, count = layout->itemCount;
  else if (!item && gCurrentLayout) items = gCurrentLayout->items, count = gCurrentLayout->itemCount;
  int32_t chunks = 0;
  for (int i = 0; i < count; ++i) {
    LayoutItem& one = items[i];
    // Cleared before the skips, so that items without a chunk do not keep old values. The size
    // tells them apart from the first chunk, whose index is also 0.
    if (!file) one.plateChunkIndex = 0, one.plateChunkSize = 0;
    if ((one.flags & ITEM_REMOVED) || (one.gridFlags & GRID_PLACEHOLDER)) continue;
    const PlateSet* set = FindPlateSet(one.path, one.pageIndex);
    if (!set) continue;
    uint32_t payload = 0;
    if (!WritePlateSetChunk(file, set, &payload)) return 0;
    if (!file) one.plateChunkIndex = (uint32_t)chunks, one.plateChunkSize = payload;
    ++chunks;
  }
  if (chunkCount) *chunkCount = chunks;
  return 1;
}

int GetFirstPlateFileName(LayoutItem* item, const char* jobFileName) {
  const PlateSet* set = FindPlateSet(jobFileName, 0);
  if (!set) return 0;
  for (int slot = 0; slot < PLATE_SLOTS; ++slot) {
    if (!set->present[slot] || !set->fileNames[slot][0]) continue;
    char path[MAX_PATH];
    PlateFilePath(set, slot, path);
    size_t length = strlen(path), nameLength = strlen(set->fileNames[slot]);
    // The name offset is stored in one byte and the path needs room for its NUL. A path that
    // breaks either limit fails with the item unchanged; later plates are not tried.
    if (length >= sizeof item->path || length - nameLength > 255) return 0;
    memcpy(item->path, path, length + 1);
    // For a folder of "C:\Jobs\" the offset is 8, the position where the file name starts.
    item->nameOffset = (uint8_t)(length - nameLength);
    return 1;
  }
  return 0;
}
