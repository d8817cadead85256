// The job lists and their hidden descriptors on a real scratch hot folder.
#include <windows.h>
#include <catch2/catch.hpp>
#include <cstring>
#include "QueueFixture.h"
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "queue/QueueInternal.h"
#include "shell/MediaLimits.h"
#include "shell/SettingsVariables.h"
#include "support/TestFiles.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"

// Builds the name with four padded digits, so job 0 reads QJB_0000.hsf. It looks in the hot
// folder, which makes it unsuitable for Done list descriptors.
static std::vector<uint8_t> DescriptorOf(const QueueFixture& queue, int jobNumber) {
  char name[32];
  snprintf(name, sizeof name, "QJB_%04d.hsf", jobNumber);
  return ReadFileBytes(queue.hot + name);
}

// There is no bounds check here, so callers must first make sure that the image is long enough for
// offset + 4.
static uint32_t At32(const std::vector<uint8_t>& d, size_t offset) { return GetStored32(d.data() + offset); }

TEST_CASE("a taken file gets a queue name and a hidden 1024-byte descriptor with its fields at their offsets") {
  QueueFixture queue;
  // The page is 144 by 72 points. At 7200 units per inch that is 144 / 72 * 7200 = 14400 wide and
  // 7200 high, the values expected in the table below.
  std::string job = MinimalPostScript("Poster", 144, 72);
  queue.Drop("poster.ps", job);
  int slot = queue.Take("poster.ps");
  REQUIRE(slot >= 0);
  CHECK(PathExists(queue.hot + "QJB_0000.tmp"));
  CHECK_FALSE(PathExists(queue.hot + "poster.ps"));
  DWORD attributes = GetFileAttributesA((queue.hot + "QJB_0000.hsf").c_str());
  REQUIRE(attributes != INVALID_FILE_ATTRIBUTES);
  CHECK((attributes & FILE_ATTRIBUTE_HIDDEN) != 0);
  std::vector<uint8_t> d = DescriptorOf(queue, 0);
  // A REQUIRE, because the reads below index straight into the vector and would run past the end
  // of a shorter one.
  REQUIRE(d.size() == 1024);
  CHECK(std::string((const char*)d.data()) == "KVL job queue descriptor");
  CHECK(At32(d, 32) == 1);
  WIN32_FILE_ATTRIBUTE_DATA info;
  // The times are read from the renamed data file. A rename keeps the last write time, so this is
  // also the time the file had on arrival.
  REQUIRE(GetFileAttributesExA((queue.hot + "QJB_0000.tmp").c_str(), GetFileExInfoStandard, &info));
  // Offsets are bytes from the start of the file. The position 0xFFFFFFFF is -1, meaning that no
  // place in the list has been stored yet.
  struct { size_t offset; uint32_t expected; const char* field; } rows[] = {
      {36, 0, "entry flags"},
      {40, info.ftLastWriteTime.dwLowDateTime, "arrival time low"},
      {44, info.ftLastWriteTime.dwHighDateTime, "arrival time high"},
      {48, 0, "size high"},
      {52, (uint32_t)job.size(), "size low"},
      {56, 0xFFFFFFFFu, "list position"},
      {376, 14400, "page width"},
      {380, 7200, "page height"},
      {384, 14400, "shown width"},
      {388, 7200, "shown height"},
  };
  for (const auto& row : rows) {
    INFO(row.field);
    CHECK(At32(d, row.offset) == row.expected);
  }
  // Tested as a bit and not as a whole value, since other kind flags may be set beside it.
  CHECK((At32(d, 60) & JOB_PAGE_DESCRIPTION) != 0);
  // The arrival path starts at offset 72 and ends at its first zero byte.
  std::string incoming = (const char*)d.data() + 72;
  CHECK(incoming == queue.hot + "poster.ps");
  // This byte is the index of the file name within the path. For C:\hot\poster.ps it would be 16 -
  // 9 = 7.
  CHECK(d[332] == incoming.size() - strlen("poster.ps"));
  // REQUIRE stops at the first byte that is not zero instead of reporting up to 440 separate
  // failures.
  for (size_t i = 584; i < 1024; ++i) REQUIRE(d[i] == 0);
  // The Job list shows it with the arrival name.
  const JobListSlot& entry = gJobList->slots[slot];
  CHECK(entry.jobNumber == 0);
  CHECK(std::string(EntryFileName(&entry.entry)) == "poster.ps");
  CHECK(gJobList->entryCount == 1);
}

// Packs an entry, checks the stored offsets, unpacks it and compares. Ordinary fields must
// survive, while the state that belongs to a running program must come back cleared, because a
// descriptor file could carry anything in those places.
TEST_CASE("a descriptor image round-trips field by field and loses what disk input may not carry") {
  QueueEntry entry = {};
  entry.flags = ENTRY_PRIORITY | ENTRY_RELEASED;
  entry.arrivalTime = MakeFileTime(0x01DA123456789ABCull);
  entry.sizeLow = 1234;
  entry.position = 7;
  entry.kindFlags = 0x2;
  entry.copies = 3;
  entry.fileCopies = 2;
  entry.width = 320400;
  strcpy((char*)entry.item, "C:\\hot\\a.tif");
  // The file name a.tif begins at index 7 of the path, after C:\hot\.
  entry.item[ITEM_IMAGE_NAME_OFFSET] = 7;
  // A planted title naming an outside file, with the temporary flag.
  strcpy((char*)entry.item + 13, "C:\\outside.tif");
  // The path takes 12 characters plus its terminator at index 12, so the title planted above
  // starts at index 13. This flag marks it as present.
  PutStored32(entry.item + ITEM_IMAGE_TITLE_FLAG, 1);
  // Of these five flags just ITEM_CROPPED may come back. The others describe a temporary file, a
  // title or finished processing, which a file from disk may not claim.
  SetEntryItemFlags(&entry, ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE | ITEM_RASTER_DONE | ITEM_TILED | ITEM_CROPPED);
  PutStored32(entry.item + ITEM_IMAGE_TILED, 1);
  PutStored32(entry.item + ITEM_IMAGE_PAGE_LIST, 0x12345678);
  PutStored32(entry.item + ITEM_IMAGE_SOURCE_FLAGS, 3);
  uint8_t d[JOB_DESCRIPTOR_BYTES];
  PackJobDescriptor(&entry, d);
  CHECK(GetStored32(d + 56) == 7);
  CHECK(GetStored16(d + 64) == 3);
  CHECK(GetStored16(d + 66) == 2);
  CHECK(GetStored32(d + 68) == 320400);
  // The entry starts at 36 and its item 36 bytes further on, so item fields sit at 72 plus their
  // own offset. The page list value is already zero in the packed image, before any unpacking.
  CHECK(GetStored32(d + 36 + 36 + ITEM_IMAGE_PAGE_LIST) == 0);
  // Left uninitialised on purpose of the checks below: what they read has to be filled in by
  // UnpackJobDescriptor.
  QueueEntry back;
  REQUIRE(UnpackJobDescriptor(d, &back));
  CHECK(back.flags == entry.flags);
  CHECK(FileTimeValue(back.arrivalTime) == FileTimeValue(entry.arrivalTime));
  CHECK(back.copies == 3);
  CHECK(std::string(EntryIncomingPath(&back)) == "C:\\hot\\a.tif");
  // An exact comparison, so a flag that slips through fails the test just as a lost ITEM_CROPPED
  // would.
  CHECK(EntryItemFlags(&back) == ITEM_CROPPED);
  // Index 13 held the first character of the planted title, so zero here means that the text is
  // gone as well as its flag.
  CHECK(back.item[13] == 0);
  CHECK(GetStored32(back.item + ITEM_IMAGE_TITLE_FLAG) == 0);
  CHECK(GetStored32(back.item + ITEM_IMAGE_TILED) == 0);
  CHECK(GetStored32(back.item + ITEM_IMAGE_SOURCE_FLAGS) == 0);
}

TEST_CASE("queue names are QJB_, four digits and .tmp or .hsf after the last separator") {
  // Backslash, slash and colon all end the folder part. The number must have exactly four digits
  // and the name must match from its first to its last character; anything else gives -1.
  struct { const char* path; int number; } rows[] = {
      {"QJB_0042.tmp", 42},       {"C:\\hot\\QJB_9999.hsf", 9999}, {"a/b:QJB_0001.tmp", 1},
      {"QJB_042.tmp", -1},        {"QJB_00042.tmp", -1},          {"QJB_0042.tmpx", -1},
      {"QJB_00a2.tmp", -1},       {"XQJB_0042.tmp", -1},          {"QJB_0042.txt", -1},
  };
  for (const auto& row : rows) {
    INFO(row.path);
    CHECK(ParseJobNumber(row.path) == row.number);
  }
  char path[MAX_PATH] = "C:\\hot\\QJB_0003.tmp";
  // The name is changed in place. Both suffixes have the same length, so the path never grows, and
  // the two calls undo each other.
  CHECK(MakeDescriptorFileName(path));
  CHECK(std::string(path) == "C:\\hot\\QJB_0003.hsf");
  CHECK(MakeJobDataFileName(path));
  CHECK(std::string(path) == "C:\\hot\\QJB_0003.tmp");
  char plain[MAX_PATH] = "C:\\hot\\job.tmp";
  // A name without a queue number is refused, even though its suffix is .tmp.
  CHECK_FALSE(MakeDescriptorFileName(plain));
}

TEST_CASE("a free queue name is free in the list and on disk, for data and descriptor") {
  QueueFixture queue;
  queue.Drop("a.ppm", MinimalPpm(4, 4));
  REQUIRE(queue.Take("a.ppm") >= 0); // QJB_0000
  // A descriptor without data is enough to block a number. 0 is in the list and 1 is blocked by
  // this file, which leaves 2.
  WriteFileContents(queue.hot + "QJB_0001.hsf", "stray");
  std::string path = queue.hot + "anything.ppm";
  char buffer[MAX_PATH];
  lstrcpynA(buffer, path.c_str(), MAX_PATH);
  // The buffer goes in with an ordinary name in the hot folder and comes out with the queue name
  // in its place.
  REQUIRE(MakeFreeJobFileName(buffer, gJobList));
  CHECK(std::string(GetFileNamePart(buffer)) == "QJB_0002.tmp");
}

// Writes a queue file pair by hand: data, and a descriptor of the given size
// and attributes whose arrival time is the data file's time plus skew.
static void PlantPair(const QueueFixture& queue, int number, int position, LONGLONG skew100ns, size_t size = 1024,
                      bool hidden = true, uint32_t flags = ENTRY_RELEASED) {
  char name[32];
  snprintf(name, sizeof name, "QJB_%04d.tmp", number);
  std::string data = queue.hot + name;
  WriteFileContents(data, MinimalPpm(2, 2));
  // The time is read back after writing, so the skew is measured from what the file system really
  // stored.
  WIN32_FILE_ATTRIBUTE_DATA info;
  GetFileAttributesExA(data.c_str(), GetFileExInfoStandard, &info);
  QueueEntry entry = {};
  entry.flags = flags;
  entry.arrivalTime = MakeFileTime(FileTimeValue(info.ftLastWriteTime) + skew100ns);
  entry.sizeLow = info.nFileSizeLow;
  // A position of -1 stands for an entry without a stored place.
  entry.position = position;
  entry.kindFlags = 0x2;
  snprintf((char*)entry.item, 256, "%sjob%d.ppm", queue.hot.c_str(), number);
  uint8_t d[JOB_DESCRIPTOR_BYTES];
  PackJobDescriptor(&entry, d);
  // A size below 1024 cuts the image short and a larger one is padded with zero bytes, so 1025
  // gives a complete image plus one byte.
  std::string bytes((const char*)d, size < 1024 ? size : 1024);
  if (size > 1024) bytes.append(size - 1024, '\0');
  snprintf(name, sizeof name, "QJB_%04d.hsf", number);
  std::string descriptor = queue.hot + name;
  WriteFileContents(descriptor, bytes);
  // The attribute comes last, after the contents are written, because an ordinary new file is not
  // hidden.
  SetFileAttributesA(descriptor.c_str(), hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL);
}

TEST_CASE("the rebuild keeps only descriptors that match their data file") {
  // File times count in units of 100 ns, so one second is 10,000,000.
  const LONGLONG second = 10000000;
  // Each row after the first changes one property of a valid pair. A difference of exactly 2 s is
  // still accepted, while 2.5 s, or 25,000,000 units, is refused.
  struct { const char* what; LONGLONG skew; size_t size; bool hidden; bool kept; } rows[] = {
      {"identical", 0, 1024, true, true},
      {"2 s skew", 2 * second, 1024, true, true},
      {"2.5 s skew", 25 * second / 10, 1024, true, false},
      {"1023 bytes", 0, 1023, true, false},
      {"1025 bytes", 0, 1025, true, false},
      {"not hidden", 0, 1024, false, false},
  };
  for (const auto& row : rows) {
    INFO(row.what);
    // A fresh fixture for each row, so that a pair left by one row cannot be counted in the next.
    QueueFixture queue;
    PlantPair(queue, 5, 0, row.skew, row.size, row.hidden);
    RescanQueueFolder(gJobList);
    CHECK(gJobList->entryCount == (row.kept ? 1 : 0));
    // Nothing is deleted either way.
    CHECK(PathExists(queue.hot + "QJB_0005.tmp"));
    // A rejected descriptor stays on disk too, as long as its data file exists. Orphans are
    // handled in the next test.
    CHECK(PathExists(queue.hot + "QJB_0005.hsf"));
    // An accepted skew is repaired by writing the descriptor's time to the data file, so the two
    // must now be equal to the last unit and not just close.
    if (row.kept && row.skew) {
      std::vector<uint8_t> d = ReadFileBytes(queue.hot + "QJB_0005.hsf");
      WIN32_FILE_ATTRIBUTE_DATA info;
      GetFileAttributesExA((queue.hot + "QJB_0005.tmp").c_str(), GetFileExInfoStandard, &info);
      CHECK(info.ftLastWriteTime.dwLowDateTime == GetStored32(d.data() + 40)); // set back to the stored time
      CHECK(info.ftLastWriteTime.dwHighDateTime == GetStored32(d.data() + 44));
    }
  }
}

TEST_CASE("the rebuild restores positions, releases held-back entries correctly and deletes orphans") {
  QueueFixture queue;
  // The planted positions are 2, 0, 1 and -1 for jobs 1 to 4. Sorted by position that gives 2, 3,
  // 1, and job 4 without a position follows at the end.
  PlantPair(queue, 1, 2, 0, 1024, true, ENTRY_RELEASED);
  PlantPair(queue, 2, 0, 0, 1024, true, 0);             // on hold
  PlantPair(queue, 3, 1, 0, 1024, true, ENTRY_PRIORITY); // comes back released
  PlantPair(queue, 4, -1, 0, 1024, true, ENTRY_RELEASED);
  // A descriptor with no data file beside it, which the rebuild must delete.
  WriteFileContents(queue.hot + "QJB_0009.hsf", std::string(1024, '\0'));
  SetFileAttributesA((queue.hot + "QJB_0009.hsf").c_str(), FILE_ATTRIBUTE_HIDDEN);
  RebuildJobLists();
  REQUIRE(gJobList->entryCount == 4);
  int expectedOrder[] = {2, 3, 1, 4};
  for (int position = 0; position < 4; ++position) {
    int slot = FindSlotAtPosition(gJobList, position);
    REQUIRE(slot >= 0);
    CHECK(gJobList->slots[slot].jobNumber == expectedOrder[position]);
  }
  CHECK(EntryStatus(&gJobList->slots[FindQueueSlot(2, gJobList)], 0) == STATUS_ON_HOLD);
  // Job 3 was stored with the priority flag alone. The rebuild adds the released flag, otherwise
  // it would not show as ready.
  CHECK((gJobList->slots[FindQueueSlot(3, gJobList)].entry.flags & ENTRY_RELEASED) != 0);
  CHECK(EntryStatus(&gJobList->slots[FindQueueSlot(3, gJobList)], 0) == STATUS_READY_PRIORITY);
  CHECK_FALSE(PathExists(queue.hot + "QJB_0009.hsf"));
  // Shut-down writes the positions of the moment, and a second start reads them.
  SaveQueueDescriptors();
  // The lists are built again from disk, so the same order has to come out of the descriptors just
  // saved.
  RebuildJobLists();
  for (int position = 0; position < 4; ++position)
    CHECK(gJobList->slots[FindSlotAtPosition(gJobList, position)].jobNumber == expectedOrder[position]);
}

// An entry for AddQueueEntry with the given flags.
static int AddEntry(int number, uint32_t flags, int position = -1) {
  // The entry goes through a packed descriptor because AddQueueEntry takes the image and not the
  // structure. The default position of -1 leaves the place to the list's own rules.
  QueueEntry entry = {};
  entry.flags = flags;
  entry.position = position;
  snprintf((char*)entry.item, 256, "C:\\hot\\job%d.ps", number);
  uint8_t d[JOB_DESCRIPTOR_BYTES];
  PackJobDescriptor(&entry, d);
  // Returns the slot index, or -1 when the list refuses the entry.
  return AddQueueEntry(d, number, 0, gJobList);
}

// Lists the job numbers from the front of the list to the back. It uses each slot without checking
// it, so the positions from 0 to entryCount - 1 must all be occupied, with no gaps.
static std::vector<int> JobOrder() {
  std::vector<int> order;
  for (int position = 0; position < gJobList->entryCount; ++position)
    order.push_back(gJobList->slots[FindSlotAtPosition(gJobList, position)].jobNumber);
  return order;
}

TEST_CASE("priority entries go in front of waiting ordinary ones, releases to the end, stored positions back") {
  QueueFixture queue;
  int32_t savedWidth = gMaxPrintWidth;
  gMaxPrintWidth = 320400;
  AddEntry(1, ENTRY_RELEASED);
  AddEntry(2, ENTRY_RELEASED);
  AddEntry(3, ENTRY_PRIORITY);
  // Jobs 1 and 2 are ordinary and waiting, so priority job 3 goes ahead of both.
  CHECK(JobOrder() == std::vector<int>{3, 1, 2});
  AddEntry(4, ENTRY_PRIORITY);
  // Among priority entries the earlier one stays in front: job 4 lands behind 3 but still ahead of
  // 1.
  CHECK(JobOrder() == std::vector<int>{3, 4, 1, 2});
  // A printing entry is passed over: a new priority entry goes behind it.
  gJobList->slots[FindQueueSlot(3, gJobList)].flags |= SLOT_PRINTING;
  // Job 4 becomes an ordinary waiting entry without being moved, so the next priority entry should
  // go directly before it.
  gJobList->slots[FindQueueSlot(4, gJobList)].entry.flags &= ~ENTRY_PRIORITY;
  AddEntry(5, ENTRY_PRIORITY);
  // Job 5 passes the printing job 3 and stops before job 4, the first ordinary waiting entry.
  CHECK(JobOrder() == std::vector<int>{3, 5, 4, 1, 2});
  // Releasing an ordinary entry: removed and added again without a position.
  RemoveQueueEntry("QJB_0004.tmp", gJobList);
  // No position is given, so job 4 does not return to its old place but goes behind job 2.
  AddEntry(4, ENTRY_RELEASED);
  CHECK(JobOrder() == std::vector<int>{3, 5, 1, 2, 4});
  // An entry with a stored position goes back to its place in its class.
  RemoveQueueEntry("QJB_0001.tmp", gJobList);
  // With job 1 gone the order is 3, 5, 2, 4. Position 2 is the place before job 2, so the earlier
  // order is restored.
  AddEntry(1, ENTRY_RELEASED, 2);
  CHECK(JobOrder() == std::vector<int>{3, 5, 1, 2, 4});
  CHECK(FindFirstReleasedPosition(gJobList) == 0); // the printing priority entry is released too
  // Cancelled entries are held.
  int slot = AddEntry(6, ENTRY_PRIORITY | ENTRY_CANCELLED | ENTRY_RELEASED);
  CHECK(EntryStatus(&gJobList->slots[slot], 0) == STATUS_CANCELLED);
  // Cancelling wins over the other two flags. If they survived, a cancelled job could count as
  // released or move ahead of waiting ones.
  CHECK((gJobList->slots[slot].entry.flags & (ENTRY_PRIORITY | ENTRY_RELEASED)) == 0);
  gMaxPrintWidth = savedWidth;
}

TEST_CASE("a full list refuses the 257th entry") {
  QueueFixture queue;
  int32_t savedWidth = gMaxPrintWidth;
  gMaxPrintWidth = 320400;
  // Fills the list with job numbers 0 to 255, each of which must be accepted.
  for (int i = 0; i < 256; ++i) REQUIRE(AddEntry(i, ENTRY_RELEASED) >= 0);
  // Number 300 is not in use yet, so the refusal comes from the full list and not from a duplicate
  // number.
  CHECK(AddEntry(300, ENTRY_RELEASED) == -1);
  CHECK(gJobList->entryCount == 256);
  gMaxPrintWidth = savedWidth;
}

TEST_CASE("column texts: file size, copies, pages, status and type") {
  QueueEntry entry = {};
  // Sizes are shown in KB with a minimum of 1, even for an empty file. The steps to MB and GB come
  // at 1000 and 1,000,000 KB, so 12345 KB reads 12.3 MB.
  struct { uint64_t bytes; const char* text; } sizes[] = {
      {10, "1 KB"},          {999 * 1024, "999 KB"},       {1000 * 1024, "1.0 MB"},
      {10000 * 1024, "10.0 MB"}, {12345 * 1024, "12.3 MB"}, {1000000ull * 1024, "1.0 GB"},
      {0, "1 KB"},
  };
  char text[128];
  for (const auto& row : sizes) {
    // The entry stores the size as two 32-bit halves, so the 64-bit value is split here.
    entry.sizeHigh = (uint32_t)(row.bytes >> 32);
    entry.sizeLow = (uint32_t)row.bytes;
    FormatQueueColumnText(text, 5, &entry, 0, 0);
    CHECK(std::string(text) == row.text);
  }
  // The entry was zeroed and has no copy or page count, yet columns 2 and 7 show 1 and not 0.
  FormatQueueColumnText(text, 2, &entry, 0, 0);
  CHECK(std::string(text) == "1");
  FormatQueueColumnText(text, 7, &entry, 0, 0);
  CHECK(std::string(text) == "1");
  // The rows fix which text wins: cancelled and too wide hide the hold state, and done hides it as
  // well, even when both arguments are 1.
  struct { uint32_t flags; int onHold; int done; const char* text; } statuses[] = {
      {0, 1, 0, "On hold"},
      {ENTRY_RELEASED, 0, 0, "Ready"},
      {ENTRY_PRIORITY | ENTRY_RELEASED, 0, 0, "Ready - Priority"},
      {ENTRY_CANCELLED, 1, 0, "Cancelled"},
      {ENTRY_TOO_WIDE, 1, 0, "Image too wide"},
      {ENTRY_RELEASED, 1, 1, "Done"},
  };
  for (const auto& row : statuses) {
    entry.flags = row.flags;
    FormatQueueColumnText(text, 1, &entry, row.onHold, row.done);
    CHECK(std::string(text) == row.text);
  }
  // Some types are a base flag plus a modifier: 0x4 alone is PostScript and with 0x8000 it is PDF,
  // 0x2 alone is TIFF and with bit 25 it is JPEG. No flag at all gives an empty text.
  struct { uint32_t kind; const char* text; } types[] = {
      {0x4, "PostScript"}, {0x4 | 0x8000, "PDF"}, {0x2, "TIFF"}, {0x2000, "Linework"},
      {0x2 | (1u << 25), "JPEG"}, {0x1 << 17, "BMP"}, {0, ""},
  };
  for (const auto& row : types) {
    entry.kindFlags = row.kind;
    FormatQueueColumnText(text, 4, &entry, 0, 0);
    CHECK(std::string(text) == row.text);
  }
}

TEST_CASE("AutoRotate turns a job a quarter turn when its longer side fits across") {
  int16_t savedAuto = AutoRotate, savedStandard = bUseStandardSize;
  int32_t savedWidth = gMaxPrintWidth;
  AutoRotate = 1;
  bUseStandardSize = 0;
  gMaxPrintWidth = 320400; // 44.5 inches
  JobHeader header = {};
  JobRecord record = {};
  record.kind = JOB_PAGE_DESCRIPTION;
  // Sizes are inches times 7200, against a limit of 44.5 inches. A 20 by 30 inch page turns
  // because 30 fits across, while 60 by 50 stays because neither side does.
  struct { int32_t width, height; uint32_t expectedWidth; int rotation; } rows[] = {
      {60 * 7200, 30 * 7200, 30 * 7200, 90}, // too wide: the short side goes across
      {20 * 7200, 30 * 7200, 30 * 7200, 90}, // the longer side fits: it goes across
      {30 * 7200, 20 * 7200, 30 * 7200, 0},  // already the longer side across
      {60 * 7200, 50 * 7200, 60 * 7200, 0},  // neither fits: stays, too wide
  };
  for (const auto& row : rows) {
    QueueEntry entry = {};
    // The item holds two width and height pairs, 8 bytes apart. Both get the same size, so the
    // result does not depend on which one is read.
    for (int i = 0; i < 2; ++i) {
      PutStored32(entry.item + ITEM_IMAGE_PAGE_EXTENT + 8 * i, (uint32_t)row.width);
      PutStored32(entry.item + ITEM_IMAGE_PAGE_EXTENT + 8 * i + 4, (uint32_t)row.height);
    }
    ApplyAutoRotateWidth(&entry, &header, &record);
    // The entry's width is the side that lies across the paper after the turn, not the width of
    // the page as drawn.
    CHECK(entry.width == row.expectedWidth);
    CHECK(GetStored16(entry.item + ITEM_IMAGE_ROTATION) == row.rotation);
    // The rotation is stored in two fields, which must agree.
    CHECK(GetStored16(entry.item + ITEM_IMAGE_SET_ROTATION) == row.rotation);
  }
  AutoRotate = savedAuto;
  bUseStandardSize = savedStandard;
  gMaxPrintWidth = savedWidth;
}

TEST_CASE("a %%Title rename gives a plain name inside the hot folder and never replaces a file") {
  char saved[256];
  lstrcpynA(saved, MacPrintName1, sizeof saved);
  // The dropped file is called untitled-1.ps, which begins with this text apart from the case of
  // the first letter.
  lstrcpynA(MacPrintName1, "Untitled", sizeof MacPrintName1);
  // Separators and the colon become underscores, so a title cannot lead out of the folder. LPT2 is
  // a Windows device name and gets an underscore in front.
  struct { const char* title; const char* incoming; } rows[] = {
      {"..\\..\\outside.ps", ".._.._outside.ps"},
      {"C:\\x.ps", "C__x.ps"},
      {"..", "untitled-1.ps"},            // nothing usable: the name stays
      {"LPT2", "_LPT2"},
      {"keep.ps", "untitled-1.ps"},       // a file of that name exists: no rename
  };
  for (const auto& row : rows) {
    INFO(row.title);
    QueueFixture queue;
    WriteFileContents(queue.hot + "keep.ps", "mine");
    queue.Drop("untitled-1.ps", MinimalPostScript(row.title));
    int slot = queue.Take("untitled-1.ps");
    REQUIRE(slot >= 0);
    std::string incoming = EntryIncomingPath(&gJobList->slots[slot].entry);
    // The whole path is compared, which shows that the new name still lies directly in the hot
    // folder.
    CHECK(incoming == queue.hot + row.incoming);
    CHECK(ReadFileContents(queue.hot + "keep.ps") == "mine");
    // The rename affects the arrival name in the entry. The data itself is stored under its queue
    // name in each row.
    CHECK(PathExists(queue.hot + "QJB_0000.tmp"));
  }
  lstrcpynA(MacPrintName1, saved, sizeof MacPrintName1);
}

TEST_CASE("a calibration file loses its suffix and its entry is a calibration job") {
  QueueFixture queue;
  queue.Drop("target.ppm.bCalibrate", MinimalPpm(4, 4));
  int slot = queue.Take("target.ppm.bCalibrate");
  REQUIRE(slot >= 0);
  const QueueEntry& entry = gJobList->slots[slot].entry;
  // The suffix .bCalibrate is removed from the shown name, and from here on the flag checked below
  // carries that information.
  CHECK(std::string(EntryFileName(&entry)) == "target.ppm");
  CHECK((EntryItemFlags(&entry) & ITEM_COLOR_OPTION) != 0);
}

TEST_CASE("an unidentifiable file goes to the error folder whole, under a free name") {
  QueueFixture queue;
  // A file of the same name is already there, so the move has to find a free name and leave this
  // one as it is.
  WriteFileContents(queue.error + "junk.bin", "older");
  queue.Drop("junk.bin", std::string(5000, 'z'));
  CHECK(queue.Take("junk.bin") == -1);
  CHECK_FALSE(PathExists(queue.hot + "junk.bin"));
  CHECK(ReadFileContents(queue.error + "junk.bin") == "older");
  // Comparing all 5000 bytes shows that the file was moved whole, not cut off after the part read
  // to identify it.
  CHECK(ReadFileContents(queue.error + "Copy of junk.bin") == std::string(5000, 'z'));
  CHECK(gJobList->entryCount == 0);
}

TEST_CASE("requests 65-69 through the main window change the lists") {
  QueueFixture queue;
  int32_t savedWidth = gMaxPrintWidth;
  gMaxPrintWidth = 320400;
  QueueEntry entry = {};
  strcpy((char*)entry.item, "C:\\hot\\r.ps");
  uint8_t d[JOB_DESCRIPTOR_BYTES];
  PackJobDescriptor(&entry, d);
  QueueRequest add = {};
  // The entry itself has no flags set. The priority comes from the request, and the added job must
  // show as both ready and priority.
  add.list = REQUEST_JOB_LIST | REQUEST_PRIORITY;
  add.data = d;
  add.jobNumber = 12;
  // The return value tells whether the request was delivered; the slot index or -1 comes back in
  // the result field.
  REQUIRE(SendQueueRequest(CMD_QUEUE_ADD_JOB, &add) == 0);
  REQUIRE(add.result >= 0);
  CHECK(EntryStatus(&gJobList->slots[add.result], 0) == STATUS_READY_PRIORITY);
  // The copy starts with the valid result of the first request, so a -1 afterwards must have been
  // written while this one was handled.
  QueueRequest both = add;
  both.list = REQUEST_JOB_LIST | REQUEST_DONE_LIST;
  SendQueueRequest(CMD_QUEUE_ADD_JOB, &both);
  CHECK(both.result == -1);
  QueueRequest busy = {};
  busy.list = REQUEST_JOB_LIST;
  busy.options = REQUEST_BUSY;
  SendQueueRequest(CMD_QUEUE_SET_BUSY, &busy);
  CHECK((gJobList->flags & LIST_BUSY) != 0);
  busy.options = REQUEST_IDLE;
  SendQueueRequest(CMD_QUEUE_SET_BUSY, &busy);
  CHECK((gJobList->flags & LIST_BUSY) == 0);
  QueueRequest remove = {};
  remove.list = REQUEST_JOB_LIST;
  // Removal goes by file name. Job number 12 corresponds to QJB_0012.tmp.
  remove.data = "QJB_0012.tmp";
  SendQueueRequest(CMD_QUEUE_REMOVE_JOB, &remove);
  CHECK(gJobList->entryCount == 0);
  gMaxPrintWidth = savedWidth;
}

// Runs in a second thread, because a request sent from the window's own thread would be handled
// directly and could not time out.
static DWORD WINAPI SendFromWorker(LPVOID parameter) {
  QueueRequest* request = (QueueRequest*)parameter;
  SendQueueRequest(CMD_QUEUE_ADD_JOB, request);
  return 0;
}

TEST_CASE("a request that times out is a failure, and the late handler writes nowhere") {
  QueueFixture queue;
  int32_t savedWidth = gMaxPrintWidth;
  gMaxPrintWidth = 320400;
  QueueEntry entry = {};
  strcpy((char*)entry.item, "C:\\hot\\late.ps");
  uint8_t d[JOB_DESCRIPTOR_BYTES];
  PackJobDescriptor(&entry, d);
  // On the heap, so that the test can end the request's life before the late handler runs.
  QueueRequest* add = new QueueRequest();
  add->list = REQUEST_JOB_LIST;
  add->data = d;
  add->jobNumber = 3;
  // A value that is neither a failure nor a likely slot, so the -1 checked below must have been
  // written by the sender.
  add->result = 77;
  // The main window's thread (this one) does not pump for 2.5 s.
  HANDLE worker = CreateThread(nullptr, 0, SendFromWorker, add, 0, nullptr);
  Sleep(2500);
  // The wait does not handle messages either, so the worker can finish only through its own time
  // limit. The REQUIRE keeps the request from being freed while the worker still uses it.
  REQUIRE(WaitForSingleObject(worker, 5000) == WAIT_OBJECT_0);
  CloseHandle(worker);
  CHECK(add->result == -1);
  // Overwriting the request first means that a handler still reading it would find useless values
  // instead of the old, plausible ones.
  memset(add, 0xAB, sizeof *add);
  delete add; // the sender is gone before the handler runs
  // PeekMessageA also delivers messages sent by other threads, so the loop below gives the late
  // handler its chance to run after the request is gone.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  gMaxPrintWidth = savedWidth;
}
