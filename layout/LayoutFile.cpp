// Layout files: the writer (version 11) and the reader of versions 1 to 11.
// A file is a sequence of layouts, each a header, its item records, the tile
// tables its items use and the plate-set chunks of its separated jobs.
//
// A file comes from outside: the reader trusts none of its pointers, ends
// the path inside the record, refuses counts that the file cannot hold, and
// keeps the marks that let the layout overwrite and delete an item's files
// only for files inside the Temporary folder.
#include "layout/LayoutFile.h"
#include <windows.h>
#include <string.h>
#include <stdlib.h>
#include <algorithm>
#include <vector>
#include "layout/LayoutInternal.h"
#include "layout/Tiling.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlateSets.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/ByteOrder.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

// Turns layouts into fixed little-endian records and back. WriteLayoutFile passes the current
// layout and then each saved layout that has items to WriteOneLayout, which lifts grid fits for
// the time of writing while WriteLayoutRecords puts out the parts. The format has no index, so
// LocateLayout walks from the start of the file and measures each layout to find the next; the
// readers work from the offsets it yields. LoadLayoutFile takes items one by one:
// ReadLayoutFileItem fills the item and leaves the identified job in the global job records, and
// AddFileToLayout must follow before the next item overwrites them.
extern int16_t PrinterType __attribute__((weak));

// Ten characters and the terminator, eleven bytes in all, are written and compared; the version
// follows at byte 12.
static const char kMagic[] = "KVL Layout";

static void PutCrop(uint8_t* p, const ImageCropBox& b) {
  PutLe16(p, b.x), PutLe16(p + 2, b.y), PutLe16(p + 4, b.width), PutLe16(p + 6, b.height);
}
static ImageCropBox GetCrop(const uint8_t* p) {
  return {GetLe16(p), GetLe16(p + 2), GetLe16(p + 4), GetLe16(p + 6)};
}

// ---- Record sizes of each version ----
void GetLayoutFileRecordSizes(int version, int32_t* headerBytes, int32_t* itemBytes) {
  static const int32_t kItemBytes[] = {318, 338, 340, 372, 380}; // versions 1-5; 512 from 6
  if (headerBytes) *headerBytes = version <= 2 ? 24 : version == 3 ? 28 : version <= 6 ? 32 : 48;
  if (itemBytes) *itemBytes = version >= 1 && version <= 5 ? kItemBytes[version - 1] : LAYOUT_FILE_ITEM_BYTES;
}

// From version 9 the header and each record fill a padded block of their own. The count must have
// passed MeasureLayout's limits, because the product is formed in 32 bits.
static int32_t TileTableBytes(int version, uint32_t count) {
  return version >= 9 ? TILE_HEADER_BLOCK + (int32_t)count * TILE_RECORD_BLOCK
                      : TILE_HEADER_BYTES + (int32_t)count * TILE_RECORD_BYTES;
}

// ---- Items ----
static bool TitleFits(const LayoutItem* item, size_t* pathLength) {
  *pathLength = strnlen(item->path, sizeof item->path - 1);
  // Path and title share one field, each with its terminator. With 256 bytes and a path of 200, a
  // title of 54 still fits: 200 + 1 + 54 = 255. The path length is set even when the answer is
  // false, as the packer needs it either way.
  return (item->flags & ITEM_HAS_TITLE) && item->title && !(item->flags & ITEM_SLUG) &&
         *pathLength + 1 + strlen(item->title) < sizeof item->path;
}

void PackLayoutItem(const LayoutItem* item, uint8_t r[LAYOUT_FILE_ITEM_BYTES]) {
  // Gaps between fields and the end of the path rely on these zeros.
  memset(r, 0, LAYOUT_FILE_ITEM_BYTES);
  size_t pathLength;
  bool title = TitleFits(item, &pathLength);
  memcpy(r, item->path, pathLength);
  // The file has three bytes for the flags, so any mark above bit 23 is lost on saving.
  uint32_t flags = item->flags & 0xFFFFFF;
  if (title) {
    strcpy((char*)r + pathLength + 1, item->title);
    PutLe32(r + 256, 1);
  } else {
    // Without its title the temporary mark would refer to no file.
    flags &= ~(ITEM_HAS_TITLE | ITEM_TEMPORARY_FILE);
  }
  r[260] = item->nameOffset;
  PutLe24(r + 261, flags);
  PutLe32(r + 264, (uint32_t)item->duplicateOf);
  PutLe32(r + 268, (uint32_t)item->x);
  PutLe32(r + 272, (uint32_t)item->y);
  PutLe16(r + 276, item->rotation);
  PutLe16(r + 278, item->setRotation);
  PutCrop(r + 280, item->crop);
  PutCrop(r + 288, item->appliedCrop);
  PutLe32(r + 296, (uint32_t)item->scaleX);
  PutLe32(r + 300, (uint32_t)item->scaleXSet);
  PutLe32(r + 304, item->pageExtent.width);
  PutLe32(r + 308, item->pageExtent.height);
  PutLe32(r + 312, item->pageExtent.scaledWidth);
  PutLe32(r + 316, item->pageExtent.scaledHeight);
  bool tiled = (item->flags & ITEM_TILED) && item->tileTable;
  // Only says that a table exists; which one is told by tileTableNumber, which WriteLayoutRecords
  // must have assigned before packing.
  PutLe32(r + 320, tiled ? 1 : 0);
  PutLe32(r + 324, (uint32_t)item->tileTableOwner);
  PutLe16(r + 328, item->tileTableNumber);
  PutLe16(r + 330, item->tileIndex);
  PutLe32(r + 332, (uint32_t)item->reserved[0]);
  PutLe32(r + 336, (uint32_t)item->reserved[1]);
  PutLe32(r + 340, (uint32_t)item->pageCount);
  PutLe32(r + 344, (uint32_t)item->pageIndex);
  PutLe32(r + 352, item->plateChunkIndex);
  PutLe32(r + 356, item->plateChunkSize);
  PutLe32(r + 360, (uint32_t)item->scaleY);
  PutLe32(r + 364, (uint32_t)item->scaleYSet);
  PutLe32(r + 368, (uint32_t)item->slugOffset);
  PutLe32(r + 372, (uint32_t)item->enteredScale[0]);
  PutLe32(r + 376, (uint32_t)item->enteredScale[1]);
  PutLe32(r + 404, item->sourceFlags);
  r[408] = item->countMark;
}

// A compact record of an older version widened to the 512-byte form.
static void WidenRecord(const uint8_t* in, int version, uint8_t out[LAYOUT_FILE_ITEM_BYTES]) {
  // Brings each older form to one set of offsets, so that UnpackLayoutItem has to treat only
  // differences in meaning. Fields that a version lacks come out as zero.
  memset(out, 0, LAYOUT_FILE_ITEM_BYTES);
  if (version >= 6) {
    memcpy(out, in, LAYOUT_FILE_ITEM_BYTES);
    return;
  }
  // Path, title word, name offset and flags lie alike in all versions.
  memcpy(out, in, 264);
  const uint8_t* p = in + 264;
  if (version <= 2) {
    // Widened with its sign, so a stored 0xFFFF stays -1 and does not become 65535.
    PutLe32(out + 264, (uint32_t)(int16_t)GetLe16(p)); // a 16-bit duplicate index
    p += 2;
  } else {
    memcpy(out + 264, p, 4);
    p += 4;
  }
  memcpy(out + 268, p, 20); // x, y, rotations, crop box
  p += 20;
  // Only the version 5 compact record carries the applied crop box; for earlier ones the unpacker
  // copies the crop.
  if (version == 5) {
    memcpy(out + 288, p, 8);
    p += 8;
  }
  // What is left of each record after the parts above. For version 5 the sum is 264 + 4 + 20 + 8 +
  // 84 = 380, and for version 1 it is 264 + 2 + 20 + 32 = 318, matching the sizes in
  // GetLayoutFileRecordSizes.
  static const int kTail[] = {32, 52, 52, 84, 84};
  memcpy(out + 296, p, kTail[version - 1]);
}

// The title is set to point into item->path, not to a separate string. A plain copy of the
// structure therefore still points into the item it was copied from, which must live as long as
// the copy's title is used.
void UnpackLayoutItem(const uint8_t* record, int version, LayoutItem* item) {
  uint8_t r[LAYOUT_FILE_ITEM_BYTES];
  WidenRecord(record, version, r);
  memset(item, 0, sizeof *item);
  memcpy(item->path, r, sizeof item->path - 1); // the path ends at byte 255 at the latest
  item->nameOffset = r[260];
  // An offset at or past the end of the path would make the file name start outside it, so it
  // falls back to the whole path.
  if (item->nameOffset >= strlen(item->path)) item->nameOffset = 0;
  item->flags = GetLe24(r + 261);
  size_t pathLength = strlen(item->path);
  // The title needs the flag, the stored word and at least one character behind the path's
  // terminator. Otherwise the flag is dropped, so ITEM_HAS_TITLE and a non-null title go together.
  if ((item->flags & ITEM_HAS_TITLE) && GetLe32(r + 256) && pathLength + 1 < sizeof item->path - 1 &&
      item->path[pathLength + 1])
    item->title = item->path + pathLength + 1; // inside the record, ended at byte 255
  else
    item->flags &= ~ITEM_HAS_TITLE;
  item->duplicateOf = GetLe32(r + 264);
  item->x = GetLe32(r + 268);
  item->y = GetLe32(r + 272);
  item->rotation = GetLe16(r + 276);
  item->setRotation = GetLe16(r + 278);
  item->crop = GetCrop(r + 280);
  item->appliedCrop = version <= 4 ? item->crop : GetCrop(r + 288);
  item->scaleX = GetLe32(r + 296);
  item->scaleXSet = GetLe32(r + 300);
  item->pageExtent = {GetLe32(r + 304), GetLe32(r + 308), GetLe32(r + 312), GetLe32(r + 316)};
  if (!GetLe32(r + 320)) item->flags &= ~ITEM_TILED; // a tile needs its table
  item->tileTableOwner = GetLe32(r + 324);
  item->tileTableNumber = GetLe16(r + 328);
  item->tileIndex = GetLe16(r + 330);
  // Before version 7 there was one such word, and it belongs to reserved[1]; reserved[0] is then
  // zero.
  item->reserved[0] = version < 7 ? 0 : (int32_t)GetLe32(r + 332);
  item->reserved[1] = version < 7 ? (int32_t)GetLe32(r + 332) : (int32_t)GetLe32(r + 336);
  item->pageCount = GetLe32(r + 340);
  item->pageIndex = GetLe32(r + 344);
  item->plateChunkIndex = GetLe32(r + 352);
  item->plateChunkSize = GetLe32(r + 356);
  item->scaleY = GetLe32(r + 360);
  item->scaleYSet = GetLe32(r + 364);
  // Older files hold one scale for both directions, so the second is copied from the first and the
  // mark for separate scales is removed.
  if (version < 8) {
    item->flags &= ~ITEM_INDEPENDENT_SCALES;
    item->scaleY = item->scaleX;
    item->scaleYSet = item->scaleXSet;
  }
  item->slugOffset = GetLe32(r + 368);
  // Must come after the copy above: for files before version 8 scaleY is valid only from there on.
  item->enteredScale[0] = version < 10 ? item->scaleX : (int32_t)GetLe32(r + 372);
  item->enteredScale[1] = version < 10 ? item->scaleY : (int32_t)GetLe32(r + 376);
  item->sourceFlags = GetLe32(r + 404);
  item->countMark = r[408];
  // The cell is not part of the record; -1 stands for none.
  item->gridCell = -1;
}

// ---- Temporary files ----
bool IsInTemporaryFolder(const char* path) {
  // True for files at any depth below the folder, false for the folder itself, for an empty name
  // and when a path cannot be resolved.
  if (!path || !path[0] || !TemporaryDirectory[0]) return false;
  char folder[MAX_PATH], full[MAX_PATH];
  // Both names are made absolute first, which also resolves dots: C:\Temp\..\a.prn becomes
  // C:\a.prn and so lies outside C:\Temp. When the buffer is too small the call returns the size
  // it needs, hence the tests against the buffer size.
  DWORD folderLength = GetFullPathNameA(TemporaryDirectory, sizeof folder, folder, nullptr);
  DWORD fullLength = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (!folderLength || folderLength >= sizeof folder || !fullLength || fullLength >= sizeof full) return false;
  // The setting may end in a separator; without it the next character of the full path can be
  // tested in a fixed place.
  while (folderLength > 0 && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/'))
    folder[--folderLength] = 0;
  // Asking for a separator right after the prefix keeps C:\Temp2\a.prn from passing as part of
  // C:\Temp.
  if (fullLength <= folderLength || full[folderLength] != '\\') return false;
  full[folderLength] = 0;
  return lstrcmpiA(full, folder) == 0;
}

// ---- Writing ----
namespace {
// A failure sticks: after it Put writes nothing more and keeps returning false, so a caller may
// test once at the end. A write that stores fewer bytes than asked, as on a full disk, counts as a
// failure.
struct Writer {
  HANDLE file;
  bool failed;
  bool Put(const void* data, DWORD bytes) {
    DWORD written = 0;
    if (!failed && (!WriteFile(file, data, bytes, &written, nullptr) || written != bytes)) failed = true;
    return !failed;
  }
};
} // namespace

static int16_t PrinterClass() {
  // PrinterType is a weak symbol. Where no module defines it its address is null, and the class
  // becomes 1.
  int16_t type = &PrinterType ? PrinterType : 0;
  return type == 227 ? 2 : (type == 228 || type == 229) ? 3 : 1;
}

// The header's item count and the loop that writes the items both use this test and have to agree.
static bool IsWrittenItem(const LayoutItem& item) {
  return !(item.flags & ITEM_REMOVED) && !(item.gridFlags & GRID_PLACEHOLDER);
}

static void PackTileTable(const TileTable* t, uint8_t* out) {
  memset(out, 0, TILE_HEADER_BLOCK);
  // The order is the file format. The reader copies these words back into consecutive fields of
  // TileTable, beginning with columns, so a word may not be moved or inserted on one side only.
  const int32_t words[] = {(int32_t)t->count, t->columns, t->rows, (int32_t)t->flags, t->tileSize[0], t->tileSize[1],
                           t->overlap[0], t->overlap[1], t->overlap[2], t->overlap[3], t->trim[0], t->trim[1],
                           t->trim[2], t->trim[3], t->imageSize[0], t->imageSize[1], t->previewSize[0],
                           t->previewSize[1], t->scale[0], t->scale[1], t->rotation, t->pageSize[0], t->pageSize[1]};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) PutLe32(out + 4 * i, (uint32_t)words[i]);
}

// Fills 40 bytes: the position, eight bytes of crop box and seven words. The rest of the block
// stays zero.
static void PackTileRecord(const TileRecord& r, uint8_t* out) {
  memset(out, 0, TILE_RECORD_BLOCK);
  PutLe32(out, r.position);
  PutCrop(out + 4, r.crop);
  const int32_t words[] = {r.x, r.y, r.width, r.height, r.homeX, r.homeY, (int32_t)r.positionBeforeTurn};
  for (size_t i = 0; i < 7; ++i) PutLe32(out + 12 + 4 * i, (uint32_t)words[i]);
}

// Writes one layout: items (count), then its distinct tile tables in item
// order, then its plate-set chunks.
static bool WriteLayoutRecords(Writer& w, LayoutItem* items, int count, SavedLayout* node, bool single,
                               int32_t layoutCount) {
  // Tile tables are numbered by their first owner; an item whose table was
  // already numbered refers to that number.
  TileTable* tables[TILE_SIDE_MAX];
  int tableCount = 0;
  for (int i = 0; i < count; ++i) {
    LayoutItem& item = items[i];
    if (!IsWrittenItem(item) || !(item.flags & ITEM_TILED) || !item.tileTable) continue;
    // Items with tables A, B, A get the numbers 0, 1, 0, and table A is written once.
    int number = 0;
    while (number < tableCount && tables[number] != item.tileTable) ++number;
    if (number == tableCount && tableCount < TILE_SIDE_MAX) tables[tableCount++] = item.tileTable;
    item.tileTableNumber = (int16_t)number;
  }
  int32_t chunks = 0;
  LayoutItem* one = single ? items : nullptr;
  // Called without a file, this pass only finds the number of chunks, which the header needs
  // before anything can be written.
  WritePlateSetsToLayoutFile(nullptr, node, one, &chunks);
  int written = 0;
  // The reader finds the tile tables by multiplying this count with the record size, so one item
  // too many or too few would displace all that follows.
  for (int i = 0; i < count; ++i) written += IsWrittenItem(items[i]);
  uint8_t header[LAYOUT_FILE_HEADER_BYTES] = {};
  memcpy(header, kMagic, sizeof kMagic);
  PutLe16(header + 12, LAYOUT_FILE_VERSION);
  PutLe16(header + 14, PrinterClass());
  PutLe16(header + 16, (int32_t)gOutputResolution[0]);
  PutLe16(header + 18, written);
  PutLe32(header + 20, (uint32_t)layoutCount);
  PutLe32(header + 24, (uint32_t)tableCount);
  PutLe32(header + 28, (uint32_t)chunks);
  PutLe16(header + 32, (int32_t)gOutputResolution[1]);
  // The grid mark describes the layout on screen, so it is left out for saved layouts and for a
  // single item.
  PutLe16(header + 34, LayoutHasGridCells() && !node && !single ? 1 : 0);
  if (!w.Put(header, sizeof header)) return false;
  for (int i = 0; i < count; ++i) {
    LayoutItem& item = items[i];
    if (!IsWrittenItem(item)) continue;
    uint8_t record[LAYOUT_FILE_ITEM_BYTES];
    char path[sizeof item.path];
    uint8_t nameOffset = item.nameOffset;
    memcpy(path, item.path, sizeof path);
    if (item.jobRecord.kind & JOB_PLATE_FILES) GetFirstPlateFileName(&item, path);
    PackLayoutItem(&item, record);
    memcpy(item.path, path, sizeof path);
    item.nameOffset = nameOffset;
    if (!w.Put(record, sizeof record)) return false;
  }
  // Tables go out in the order of their numbers, since the reader finds number t by stepping over
  // t tables.
  for (int t = 0; t < tableCount; ++t) {
    // The buffer also serves for the tile records, so a record block may not be larger than a
    // header block.
    uint8_t block[TILE_HEADER_BLOCK];
    PackTileTable(tables[t], block);
    if (!w.Put(block, TILE_HEADER_BLOCK)) return false;
    for (uint32_t i = 0; i < tables[t]->count; ++i) {
      PackTileRecord(tables[t]->records[i], block);
      if (!w.Put(block, TILE_RECORD_BLOCK)) return false;
    }
  }
  // The chunks go straight to the handle, not through Put, so a failure has to be entered in the
  // writer by hand.
  if (chunks && !WritePlateSetsToLayoutFile(w.file, node, one, &chunks))
    w.failed = true;
  return !w.failed;
}

// An image fitted into its grid cell is written as it was before the fit
// (its crop, its tile's crop, its scales; a layout read back fits it again)
// and keeps its fit.
static bool WriteOneLayout(Writer& w, LayoutItem* items, int count, SavedLayout* node, bool single,
                           int32_t layoutCount) {
  // Holds full copies of the item and its tile record as they were with the fit, next to the
  // addresses they came from.
  struct Fitted {
    LayoutItem* item;
    LayoutItem before;
    TileRecord* tile;
    TileRecord tileBefore;
  };
  std::vector<Fitted> fitted;
  for (int i = 0; i < count; ++i) {
    LayoutItem& item = items[i];
    if (!IsWrittenItem(item) || !(item.gridFlags & (GRID_CROPPED_TO_FIT | GRID_SCALED_TO_FIT))) continue;
    // The copies are taken before RestoreItemFromGridFit, which changes the item and may change
    // the tile's crop.
    Fitted f{&item, item, nullptr, {}};
    if ((item.flags & ITEM_TILED) && item.tileTable && item.tileIndex < item.tileTable->count) {
      f.tile = &item.tileTable->records[item.tileIndex];
      f.tileBefore = *f.tile;
    }
    fitted.push_back(f);
    RestoreItemFromGridFit(&item);
  }
  bool written = WriteLayoutRecords(w, items, count, node, single, layoutCount);
  // Runs backwards because two items can use the same tile record. The first copy holds the fit,
  // while the second was taken after the fit was undone; going backwards the first copy is put
  // back last and wins.
  for (auto f = fitted.rbegin(); f != fitted.rend(); ++f) {
    *f->item = f->before;
    if (f->tile) *f->tile = f->tileBefore;
  }
  return written;
}

// Returns 1 when everything was written and 0 otherwise. With singleItem the given item alone is
// written, else the current layout and all saved layouts that hold items.
int WriteLayoutFile(bool ask, bool singleItem, const char* path, const char* name, const LayoutItem* item,
                    const LayoutItem* secondItem) {
  (void)name;
  (void)secondItem;
  char target[MAX_PATH];
  if (path && path[0]) {
    lstrcpynA(target, path, sizeof target);
  } else {
    // Without a path the name becomes layout.qlf, or auto.qlf when ask is false, in the program
    // folder.
    lstrcpynA(target, ask ? "layout" : "auto", sizeof target);
    CompleteFilePath(target, gProgramDir, "qlf", COMPLETE_EXTENSION | COMPLETE_FOLDER);
  }
  if (singleItem && !item) return 0;
  if (!singleItem && CountLayoutItems(nullptr) == 0) {
    // Nothing to save is signalled only when the user asked for it; an automatic save stays
    // silent.
    if (ask) MessageBeep(MB_OK);
    return 0;
  }
  HANDLE file = OpenFileWithWarning(target, 1, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  Writer w{file, false};
  if (singleItem) {
    // A multipage item becomes one layout per page. Three pages starting at index 0 give three
    // layouts of one item, with page indices 0, 1 and 2 and a layout count of 3 in each header.
    int pages = (item->flags & ITEM_MULTIPAGE) && item->pageCount > 1 ? item->pageCount : 1;
    // Page index and flags are changed on a copy, so the caller's item stays as it is.
    LayoutItem copy = *item;
    for (int page = 0; page < pages && !w.failed; ++page) {
      copy.pageIndex = item->pageIndex + page;
      copy.flags &= ~ITEM_REMOVED;
      WriteOneLayout(w, &copy, 1, nullptr, true, pages);
    }
  } else {
    int32_t layouts = 1;
    // Starts at 1 for the current layout. Empty saved layouts are left out here by the same test
    // as in the writing loop, so the stored number matches what follows.
    for (SavedLayout* node = gSavedLayouts; node; node = node->next) layouts += CountLayoutItems(node) > 0;
    if (WriteOneLayout(w, gCurrentLayout->items, gCurrentLayout->itemCount, nullptr, false, layouts))
      for (SavedLayout* node = gSavedLayouts; node && !w.failed; node = node->next)
        if (CountLayoutItems(node) > 0) WriteOneLayout(w, node->items, node->itemCount, node, false, layouts);
  }
  CloseHandle(file);
  if (w.failed) {
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_LAYOUT, 1, 0);
    return 0;
  }
  return 1;
}

// ---- Reading ----
static bool ReadAt(HANDLE file, int64_t offset, void* data, DWORD bytes) {
  // Sets the position for each read, so callers work with absolute offsets and need not care where
  // the last read ended. Fewer bytes than asked is a failure.
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD got = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, data, bytes, &got, nullptr) &&
         got == bytes;
}

static int64_t FileLength(HANDLE file) {
  LARGE_INTEGER size;
  // A length of 0 on failure makes ReadHeaderAt refuse the file.
  return GetFileSizeEx(file, &size) ? size.QuadPart : 0;
}

// The header at offset, with the defaults of its version; its size, 0 when
// it is no valid header.
static int32_t ReadHeaderAt(HANDLE file, int64_t offset, int64_t length, LayoutFileHeader* h) {
  uint8_t raw[LAYOUT_FILE_HEADER_BYTES] = {};
  // The header's size is known only after its version is read. So up to 48 bytes are taken, at
  // least the 24 of the shortest form, and the real size is checked against the rest of the file
  // below.
  int64_t available = std::min<int64_t>(length - offset, LAYOUT_FILE_HEADER_BYTES);
  if (available < 24 || !ReadAt(file, offset, raw, (DWORD)available)) return 0;
  memset(h, 0, sizeof *h);
  memcpy(h->magic, raw, 12);
  if (memcmp(raw, kMagic, sizeof kMagic) != 0) return 0;
  h->version = GetLe16(raw + 12);
  if (h->version < 1 || h->version > LAYOUT_FILE_VERSION) return 0;
  int32_t size;
  GetLayoutFileRecordSizes(h->version, &size, nullptr);
  if (available < size) return 0;
  h->printerClass = GetLe16(raw + 14);
  h->xResolution = GetLe16(raw + 16);
  h->itemCount = GetLe16(raw + 18);
  // Fields that a version does not have are given values here, so later code can use the header
  // without asking for the version: one layout, no tables, no chunks, and the same resolution both
  // ways.
  h->layoutCount = h->version >= 3 ? (int32_t)GetLe32(raw + 20) : 1;
  h->tileTableCount = h->version >= 3 ? (int32_t)GetLe32(raw + 24) : 0;
  h->chunkCount = h->version >= 7 ? (int32_t)GetLe32(raw + 28) : 0;
  h->yResolution = h->version >= 7 ? (int16_t)GetLe16(raw + 32) : h->xResolution;
  h->hasGridCells = h->version >= 11 ? (int16_t)GetLe16(raw + 34) : 0;
  if (h->version <= 2) h->layoutCount = 1;
  // A layout without items or resolution is refused; the writer's callers do not produce an empty
  // one either.
  if (h->xResolution <= 0 || h->itemCount <= 0 || h->yResolution <= 0) return 0;
  if (h->tileTableCount < 0 || h->chunkCount < 0) return 0;
  return size;
}

// The file offsets of one layout's parts; false when the counts exceed the
// file or a tile table is not columns x rows.
struct LayoutSpan {
  // Absolute file offsets. Each part runs up to the start of the next, and end is where the
  // following layout's header begins.
  int64_t items, tables, chunks, end;
};
static bool MeasureLayout(HANDLE file, int64_t offset, int64_t length, const LayoutFileHeader& h, LayoutSpan* s) {
  int32_t itemBytes;
  GetLayoutFileRecordSizes(h.version, nullptr, &itemBytes);
  s->items = offset;
  // Formed in 64 bits, then compared with the file length, so that a large count cannot wrap round
  // and pass.
  s->tables = offset + (int64_t)h.itemCount * itemBytes;
  if (s->tables > length) return false;
  int64_t at = s->tables;
  for (int32_t t = 0; t < h.tileTableCount; ++t) {
    uint8_t words[12];
    if (at + 12 > length || !ReadAt(file, at, words, sizeof words)) return false;
    uint32_t count = GetLe32(words);
    int32_t columns = GetLe32(words + 4), rows = GetLe32(words + 8);
    // Both sides are limited before they are multiplied. ReadTileTable later allocates and reads
    // by this count without checking it again.
    if (columns < 1 || rows < 1 || columns > TILE_SIDE_MAX || rows > TILE_SIDE_MAX ||
        count != (uint32_t)(columns * rows))
      return false;
    at += TileTableBytes(h.version, count);
    if (at > length) return false;
  }
  s->chunks = at;
  for (int32_t c = 0; c < h.chunkCount; ++c) {
    uint8_t chunk[8];
    if (at + 8 > length || !ReadAt(file, at, chunk, sizeof chunk)) return false;
    uint32_t body = GetLe32(chunk + 4);
    // A chunk is a four-byte tag, a four-byte length and a body filled up to a multiple of four: a
    // body of 10 takes 12, so the step is 20. The length is widened first, because adding 3 to one
    // near the 32-bit limit would wrap to a small number.
    at += 8 + (((int64_t)body + 3) & ~(int64_t)3);
    if (at > length) return false;
  }
  s->end = at;
  return true;
}

// Finds layout n and measures it; 0 when the file has no such layout or it
// is damaged.
static int LocateLayout(HANDLE file, int n, LayoutFileHeader* header, LayoutSpan* span) {
  // Layout n can be found only through all those before it, so damage in an earlier layout hides
  // the later ones too. On success span belongs to layout n.
  int64_t length = FileLength(file), offset = 0;
  for (int layout = 0; layout <= n; ++layout) {
    LayoutFileHeader h;
    int32_t size = ReadHeaderAt(file, offset, length, &h);
    if (!size || !MeasureLayout(file, offset + size, length, h, span)) return 0;
    if (layout == n) {
      if (header) *header = h;
      return 1;
    }
    offset = span->end;
  }
  return 0;
}

// Also leaves the file position at the first item record of layout n. The header may be filled
// even when the seek then fails.
int FindLayoutInFile(HANDLE file, LayoutFileHeader* header, int n) {
  LayoutSpan span;
  if (n < 0 || !LocateLayout(file, n, header, &span)) return 0;
  LARGE_INTEGER at;
  at.QuadPart = span.items;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ? 1 : 0;
}

// Reads table number of the layout into one allocation; null on a read or
// memory failure.
static TileTable* ReadTileTable(HANDLE file, const LayoutFileHeader& h, const LayoutSpan& span, int number) {
  int64_t at = span.tables;
  for (int t = 0; t < h.tileTableCount; ++t) {
    uint8_t head[TILE_HEADER_BYTES];
    if (!ReadAt(file, at, head, sizeof head)) return nullptr;
    uint32_t count = GetLe32(head);
    // Earlier tables are stepped over by their own counts, as their sizes differ.
    if (t < number) {
      at += TileTableBytes(h.version, count);
      continue;
    }
    TileTable* table = AllocTileTable(count);
    if (!table) return nullptr;
    // Treats 22 consecutive 32-bit fields of TileTable as an array. Reordering them or adding one
    // in between would load values into the wrong fields without any error.
    int32_t* words = &table->columns; // the header's words from columns to page height, in order
    for (int i = 1; i < 23; ++i) words[i - 1] = GetLe32(head + 4 * i);
    // The preview size in the file is not used; a loaded table starts with none.
    table->previewSize[0] = table->previewSize[1] = 0;
    // Before version 8 one scale served both directions, and it is taken from byte 76.
    if (h.version < 8) table->scale[0] = table->scale[1] = GetLe32(head + 76);
    int32_t recordBytes = h.version >= 9 ? TILE_RECORD_BLOCK : TILE_RECORD_BYTES;
    int64_t first = at + (h.version >= 9 ? TILE_HEADER_BLOCK : TILE_HEADER_BYTES);
    for (uint32_t i = 0; i < count; ++i) {
      // Only the used bytes are read; recordBytes steps over the padding of newer versions.
      uint8_t r[TILE_RECORD_BYTES];
      if (!ReadAt(file, first + (int64_t)i * recordBytes, r, sizeof r)) {
        free(table);
        return nullptr;
      }
      TileRecord& record = table->records[i];
      // Only the low 26 bits are taken over from the file.
      record.position = GetLe32(r) & 0x03FFFFFF;
      record.crop = GetCrop(r + 4);
      record.x = GetLe32(r + 12), record.y = GetLe32(r + 16);
      record.width = GetLe32(r + 20), record.height = GetLe32(r + 24);
      record.homeX = GetLe32(r + 28), record.homeY = GetLe32(r + 32);
      record.positionBeforeTurn = GetLe32(r + 36);
    }
    return table;
  }
  return nullptr;
}

// The item without its rendered intermediate: its unrendered attributes.
static void DropTitle(LayoutItem* item) {
  item->title = nullptr;
  item->flags &= ~(ITEM_HAS_TITLE | ITEM_TEMPORARY_FILE);
  // The record holds two sets of values, one for the rendered file and one for the source. Once
  // the title is gone the item stands for item->path, so the source's values move into the active
  // fields.
  item->rotation = item->setRotation;
  item->crop = item->appliedCrop;
  item->scaleX = item->scaleXSet;
  item->scaleY = item->scaleYSet;
  item->pageExtent.width = item->pageExtent.scaledWidth;
  item->pageExtent.height = item->pageExtent.scaledHeight;
}

// Keeps the printed size when the file's pixel count has changed. A scale of 5000 for 2000 pixels
// becomes 5000 * 2000 / 1000 = 10000 for 1000 pixels. A scale of 0 counts as 10000, and a missing
// extent leaves the scale alone.
static int32_t CorrectedScale(int32_t scale, uint32_t oldExtent, uint32_t newExtent) {
  if (!newExtent || !oldExtent) return scale;
  // One extra decimal place is carried so that the final division can round, and the value is
  // capped before it is narrowed to 32 bits.
  int64_t tenths = (int64_t)(scale ? scale : 10000) * 10 * oldExtent / newExtent;
  return DivideRounded((int32_t)std::min<int64_t>(tenths, INT32_MAX), 10);
}

// Returns -1 when the item cannot be read or memory runs out, otherwise the kind that
// IdentifyJobFile reports, where 0 means that the file was not recognised. It overwrites the
// global job header, record, page information and page size.
int ReadLayoutFileItem(HANDLE file, LayoutItem* item, int k, int n, uint8_t* readBuffer) {
  LayoutFileHeader h;
  LayoutSpan span;
  if (!LocateLayout(file, n, &h, &span) || k < 0 || k >= h.itemCount) return -1;
  int32_t itemBytes;
  GetLayoutFileRecordSizes(h.version, nullptr, &itemBytes);
  uint8_t record[LAYOUT_FILE_ITEM_BYTES];
  if (!ReadAt(file, span.items + (int64_t)k * itemBytes, record, (DWORD)itemBytes)) return -1;
  UnpackLayoutItem(record, h.version, item);

  // A stored title counts only when it names an existing file; a temporary
  // mark only when that file is one of the Temporary folder's own.
  if ((item->flags & ITEM_HAS_TITLE) && !FileExists(item->title, nullptr, nullptr)) DropTitle(item);
  // Also covers a temporary mark without a title: the null title is not in the folder, so the mark
  // goes.
  if ((item->flags & ITEM_TEMPORARY_FILE) && !IsInTemporaryFolder(item->title)) item->flags &= ~ITEM_TEMPORARY_FILE;
  if (!IsInTemporaryFolder(item->path)) item->sourceFlags &= ~3u;

  char path[256];
  // The rendered intermediate, when it is still there, is identified in place of the source.
  lstrcpynA(path, (item->flags & ITEM_HAS_TITLE) ? item->title : item->path, sizeof path);
  uint8_t* keptBuffer = gJobReadBuffer;
  // The caller's buffer replaces the global one just for the identification; the old pointer is
  // put back right after it.
  if (readBuffer) gJobReadBuffer = readBuffer;
  JobPageExtent extent{};
  uint32_t kind = IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &extent, readBuffer ? 1 : 0);
  gJobReadBuffer = keptBuffer;
  gJobPageSize = extent;
  // The file may have been replaced since the layout was saved. Page descriptions are left out of
  // this correction.
  if (kind && !(kind & JOB_PAGE_DESCRIPTION) && extent.width && extent.height &&
      (extent.width != item->pageExtent.scaledWidth || extent.height != item->pageExtent.scaledHeight)) {
    uint32_t oldExtent[2] = {item->pageExtent.scaledWidth, item->pageExtent.scaledHeight};
    item->scaleX = CorrectedScale(item->scaleX, oldExtent[0], extent.width);
    item->scaleXSet = CorrectedScale(item->scaleXSet, oldExtent[0], extent.width);
    item->enteredScale[0] = CorrectedScale(item->enteredScale[0], oldExtent[0], extent.width);
    item->scaleY = CorrectedScale(item->scaleY, oldExtent[1], extent.height);
    item->scaleYSet = CorrectedScale(item->scaleYSet, oldExtent[1], extent.height);
    item->enteredScale[1] = CorrectedScale(item->enteredScale[1], oldExtent[1], extent.height);
    item->pageExtent = {extent.width, extent.height, extent.width, extent.height};
  }
  if (kind && (item->flags & ITEM_MULTIPAGE)) gJobPageInfo.currentPage = (uint32_t)item->pageIndex;

  if ((item->flags & ITEM_TILED) && h.tileTableCount > 0) {
    // A table already in use for this file is preferred, so the tiles of one image share a single
    // table and the file's copy is read only for the first of them.
    TileTable* table = FindTileTableForFile(item->path);
    if (!table) {
      // A number that the file does not have costs the item its tile marks, but the item itself is
      // still loaded.
      if (item->tileTableNumber < 0 || item->tileTableNumber >= h.tileTableCount) {
        item->flags &= ~(ITEM_TILED | ITEM_SHARES_TILE_TABLE);
      } else if (!(table = ReadTileTable(file, h, span, item->tileTableNumber))) {
        ReportJobError(IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_TILING_ERROR, 0, 0);
        return -1;
      }
    }
    // The index is checked against the table actually used, which may come from memory and have
    // fewer tiles than the one in the file.
    if (table && item->tileIndex >= table->count) table = nullptr, item->flags &= ~ITEM_TILED;
    item->tileTable = table;
    if (table) {
      gCurrentTileTable = table;
      gCurrentTileNumber = item->tileIndex;
    }
  } else {
    item->flags &= ~(ITEM_TILED | ITEM_SHARES_TILE_TABLE);
  }

  if (h.chunkCount > 0 && item->plateChunkSize > 0 && item->plateChunkIndex < (uint32_t)h.chunkCount) {
    int64_t at = span.chunks;
    // Uses the same step as MeasureLayout, which has already checked that each chunk lies within
    // the file. A wrong tag ends the search, and the item is then loaded without its plate set.
    for (uint32_t c = 0; c < (uint32_t)h.chunkCount; ++c) {
      uint8_t chunk[8];
      if (!ReadAt(file, at, chunk, sizeof chunk) || memcmp(chunk, "sdi", 4) != 0) break;
      uint32_t body = GetLe32(chunk + 4);
      if (c == item->plateChunkIndex) {
        // At least one byte is requested, since malloc may return null for size 0 and that would
        // look like a lack of memory.
        uint8_t* payload = (uint8_t*)malloc(body ? body : 1);
        if (!payload) return -1;
        if (ReadAt(file, at + 8, payload, body))
          LoadPlateSetFromLayoutFile(payload, body, item->path, h.version);
        // Freed whether or not the read worked, so nothing may keep a pointer into the payload.
        free(payload);
        break;
      }
      at += 8 + (((int64_t)body + 3) & ~(int64_t)3);
    }
  }
  return (int)kind;
}

// Returns the number of layouts read, 0 when the file cannot be opened or its first layout is
// refused.
int LoadLayoutFile(const char* path) {
  HANDLE file = OpenFileWithWarning(path, 0, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LayoutFileHeader h;
  int layouts = 0;
  if (!FindLayoutInFile(file, &h, 0)) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_LAYOUT_FILE_REFUSED, IDS_CAPTION_LAYOUT, nullptr,
                   MB_OK | MB_ICONWARNING);
  } else {
    int total = std::max(1, (int)h.layoutCount);
    // The stored number is only an upper limit; the loop also ends at the first layout that is
    // missing or damaged, keeping those already loaded.
    for (int n = 0; n < total && FindLayoutInFile(file, &h, n); ++n) {
      // The layout gathered so far moves to the saved list before the next one is read, or their
      // items would mix. If it cannot be saved, loading stops there.
      if (layouts > 0 && CountLayoutItems(nullptr) > 0 && !SaveLayoutToList(false, nullptr)) break;
      for (int k = 0; k < h.itemCount; ++k) {
        LayoutItem item;
        int kind = ReadLayoutFileItem(file, &item, k, n, nullptr);
        // An item whose file is gone or unknown is passed over, and the rest of the layout still
        // loads.
        if (kind <= 0) continue;
        lstrcpynA(gJobFilePath, item.path, sizeof gJobFilePath);
        // When the item is refused no layout item takes over the tables in gJobHeader, so they are
        // freed here.
        if (AddFileToLayout(item.path, false, false, &item, 0, false, false, false, true, nullptr) < 0)
          FreeJobHeader(&gJobHeader);
      }
      ++layouts;
    }
    // With several layouts the last one joins the list as well, and one of the saved layouts is
    // then loaded for display. A single layout simply stays the current one.
    if (layouts > 1 && CountLayoutItems(nullptr) > 0 && SaveLayoutToList(false, nullptr)) LoadNextSavedLayout();
  }
  CloseHandle(file);
  return layouts;
}
