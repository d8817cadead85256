// Named colour matching: names and their library suffixes, the library text
// search, the cache with an allocation seam, the spot conversion check's
// messages with output profiles missing, and the failures of matching.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>

#include "ColourTest.h"
#include "colour/EncipheredProfiles.h"
#include "colour/NamedColours.h"
#include "colour/SpotColours.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include "shell/Memory.h"
#include "shell/SettingsVariables.h"

namespace {

// Library 1 as the given text, as if it had been loaded.
void UseLibraryText(const char* text) {
  // The flags are 0 after this call, as a later test checks, so library 1 is the one library
  // marked as loaded once the helper returns.
  FreeNamedColorCache();
  size_t n = strlen(text);
  // The copy takes one byte more than the text, for the terminator. The block is handed to
  // gNamedColorLibraries and not freed here, so the caller ends with FreeNamedColorCache.
  char* copy = (char*)HeapAlloc(GetProcessHeap(), 0, n + 1);
  memcpy(copy, text, n + 1);
  gNamedColorLibraries.text[0] = copy;
  // The length leaves out the terminator: a text of 20 characters takes 21 bytes and is recorded
  // as 20.
  gNamedColorLibraries.length[0] = (uint32_t)n;
  // Bit 0 marks library 1, whose text sits at index 0. With the three libraries loaded the flags
  // read 1 + 2 + 4 = 7.
  gNamedColorLibraries.flags |= 1;
}

int gBlocksLeft; // blocks the seam still hands out, -1 without limit
// Stands in for the cache's block allocator. Zero is tested before the countdown, so a limit of 1
// gives one block, drops to 0 and refuses from then on. A negative limit is never counted down.
void* LimitedBlocks(uint32_t bytes) {
  if (gBlocksLeft == 0) return nullptr;
  if (gBlocksLeft > 0) gBlocksLeft--;
  return HeapAlloc(GetProcessHeap(), 0, bytes);
}

}  // namespace

TEST_CASE("a name's suffix picks the library; other trailing words stay in the key") {
  struct Row {
    const char* name;
    const char* key;
    int library;
  };
  // The rows fix these rules: text up to and including the word is dropped in any case, the key
  // comes out in lower case without outer blanks, and a name without a known suffix falls to
  // library 1. A suffix may touch the number, as in 186C. CVX is no known suffix, so it stays in
  // the key.
  const Row rows[] = {
      {"PANTONE 186 CVU", "186", 2},      {"pantone WARM red", "warm red", 1}, {"PANTONE 186 C", "186", 1},
      {"PANTONE 186C", "186", 1},         {"Pantone 104 M", "104", 3},         {"PANTONE 104 U", "104", 2},
      {"PANTONE 347 CVC", "347", 1},      {"PANTONE 347 cvp", "347", 1},       {"PANTONE 347 CV", "347", 1},
      {"PANTONE Cool Gray 5", "cool gray 5", 1}, {"  PANTONE   485   ", "485", 1}, {"x pantone Deep Teal u", "deep teal", 2},
      {"PANTONE 186 CVX", "186 cvx", 1},
  };
  for (const Row& row : rows) {
    INFO(row.name);
    char key[256];
    // No row expects library 0, so a parse that leaves the number unset fails the check below.
    int library = 0;
    ParsePantoneName(row.name, key, &library);
    CHECK(std::string(key) == row.key);
    CHECK(library == row.library);
  }
}

TEST_CASE("the library search compares names without case and stops at a line without numbers") {
  START_COLOUR_TEST();
  // The text mixes a CRLF ending, an empty line and plain line feeds. The empty line is passed
  // over, since Warm Red behind it is found, while the line without numbers ends the search.
  UseLibraryText("186 50.00 60.00 40.00\r\n\nWarm Red 55.5 70.25 50\nBroken line\nAfter 1 2 3\n");
  struct Row {
    const char* key;
    int found;
    float L, a, b;
  };
  // L is scaled by 2.55 and a and b are shifted by 128. For 186 the text gives 50, 60 and 40, so
  // the record must hold 127.5, 60 + 128 = 188 and 40 + 128 = 168.
  const Row rows[] = {
      {"186", 1, 50.0f * 2.55f, 188.0f, 168.0f},
      {"warm red", 1, 55.5f * 2.55f, 198.25f, 178.0f},
      {"WARM RED", 1, 55.5f * 2.55f, 198.25f, 178.0f},
      {"after", 0, 0, 0, 0},   // behind the line without numbers
      {"missing", 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    INFO(row.key);
    LabColorRecord record = {};
    strcpy(record.key, row.key);
    CHECK(FindLibraryColor(&record, 1) == row.found);
    if (!row.found) continue;
    CHECK(record.L == Approx(row.L));
    CHECK(record.a == Approx(row.a));
    CHECK(record.b == Approx(row.b));
  }
  LabColorRecord record = {};
  strcpy(record.key, "186");
  // The key exists in library 1, so these two lookups fail because of the library number: 0 and 4
  // lie outside 1 to 3.
  CHECK(FindLibraryColor(&record, 4) == 0);
  CHECK(FindLibraryColor(&record, 0) == 0);
  FreeNamedColorCache();
  CHECK(gNamedColorLibraries.flags == 0);
}

TEST_CASE("the built-in libraries decipher from the resources, or matching is inhibited with 347") {
  START_COLOUR_TEST();
  AllocateCipherBuffers();
  InitProfileCipherTable();
  // Any text left from before is dropped, so the lookups below have to load the libraries
  // themselves.
  FreeNamedColorCache();
  LabColorRecord record = {};
  strcpy(record.key, "186");
  for (int library : {1, 2, 3}) CHECK(FindLibraryColor(&record, library) == 1);
  CHECK(gNamedColorLibraries.flags == 7);
  CHECK(messages.boxes.boxes.empty());
  // Without this the text of library 2 would still be loaded, and the lookup below could succeed
  // without deciphering anything.
  FreeNamedColorCache();
  const int16_t* table = gCipherRunTable;
  gCipherRunTable = nullptr;  // nothing deciphers
  CHECK(FindLibraryColor(&record, 2) == 0);
  CHECK(messages.LastText() == IDS_COLOR_MATCHING_ERROR);
  CHECK(messages.LastCaption() == IDS_CAPTION_MEMORY);
  gCipherRunTable = table;
  // The block is given back with free and the record cleared after it, so no pointer to released
  // memory stays behind for later tests.
  free(gCipherWorkArea.block);
  gCipherWorkArea = CipherWorkArea();
  gCipherRunTable = nullptr;
}

TEST_CASE("the named colour cache keeps what it stored when a later block cannot be had") {
  START_COLOUR_TEST();
  FreeNamedColorCache();
  // Catch2 runs the test case once for each section, so this setup and the cleanup at the end
  // surround every section. The job state is cleared because a job error already reported would
  // keep the expected message away.
  gJobRecord.state = 0;
  const uint8_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SECTION("a failing second block stops caching; earlier entries stay") {
    // One block can be had: the cache starts normally, fills it, and meets the refusal when it
    // asks for the second.
    gBlocksLeft = 1;
    gNamedColorBlockAllocator = LimitedBlocks;
    int stored = 0;
    char name[64];
    for (int i = 0; i < 400; i++) {
      snprintf(name, sizeof name, "PANTONE %d C", i);
      // The third argument comes back as the entry's flags. It alternates, so entry 0 must hold 0
      // and entry 1 must hold 1 when they are looked up below.
      if (!CacheNamedColor(name, values, i % 2)) break;
      stored++;
    }
    // The lower bound shows that many entries share one block. The upper bound shows that the loop
    // ended through a refusal and not by running out of names.
    CHECK(stored > 50);
    CHECK(stored < 400);
    CHECK(messages.LastText() == IDS_PANTONE_CACHE_PARTIAL);
    CHECK((gNamedColorCache->flags & 1) == 1);
    CHECK(CacheNamedColor("PANTONE later", values, 1) == 0);
    NamedColorEntry* first = FindCachedNamedColor("PANTONE 0 C");
    REQUIRE(first);
    CHECK(first->flags == 0);
    NamedColorEntry* second = FindCachedNamedColor("PANTONE 1 C");
    REQUIRE(second);
    CHECK(second->flags == 1);
    CHECK(memcmp(second->values, values, 8) == 0);
    // Names count from 0, so the last one stored is stored - 1. It was the last to go in before
    // the refusal and must still be found.
    snprintf(name, sizeof name, "PANTONE %d C", stored - 1);
    CHECK(FindCachedNamedColor(name) != nullptr);
    CHECK(FindCachedNamedColor("pantone 1 c") == nullptr);  // case matters
  }
  SECTION("no first block: caching is off") {
    gBlocksLeft = 0;
    gNamedColorBlockAllocator = LimitedBlocks;
    // Failing on the very first block is a different case from failing later: the cache is
    // switched off as a whole and has its own message.
    CHECK(CacheNamedColor("PANTONE 1 C", values, 1) == 0);
    CHECK(gNamedColorCacheOff == 1);
    CHECK(messages.LastText() == IDS_PANTONE_CACHE_OFF);
    CHECK(messages.LastCaption() == IDS_CAPTION_MEMORY);
  }
  SECTION("an entry larger than an empty block is not cached, and caching goes on") {
    // With -1 the seam refuses nothing, so the refusal below comes from the size of the entry and
    // not from missing memory.
    gBlocksLeft = -1;
    gNamedColorBlockAllocator = LimitedBlocks;
    std::string huge(9000, 'x');
    CHECK(CacheNamedColor(huge.c_str(), values, 1) == 0);
    CHECK(CacheNamedColor("PANTONE 2 C", values, 1) == 1);
    CHECK(FindCachedNamedColor("PANTONE 2 C") != nullptr);
  }
  FreeNamedColorCache();
  CHECK(gNamedColorCache == nullptr);
  // The seam is a global, so later tests would go on drawing from LimitedBlocks if it were not put
  // back. A lambda without captures converts to the plain function pointer.
  gNamedColorBlockAllocator = [](uint32_t bytes) -> void* { return HeapAlloc(GetProcessHeap(), 0, bytes); };
}

TEST_CASE("matching that cannot start reports 316; the conversion check's messages with output profiles missing") {
  START_COLOUR_TEST();
  gJobRecord.state = 0;
  SECTION("no output profile: 316 and nothing active") {
    CHECK(StartColorMatching(4, 0, 0) == 0);
    CHECK(messages.LastText() == IDS_COLOR_MATCHING_NOT_ACTIVE);
    CHECK(messages.LastCaption() == IDS_CAPTION_WARNING);
    CHECK(IsColorMatchingActive() == 0);
  }
  SECTION("clearing only reports nothing") {
    CHECK(StartColorMatching(3, 0, 1) == 1);
    CHECK(messages.boxes.boxes.empty());
  }
  struct Row {
    const char* what;
    int colorBlind, cmykProfile, rgbProfile, matchInk, matchRgb, fromSpotPage;
    int result;
    std::vector<UINT> boxes;
    std::vector<std::string> lines;
  };
  // In these rows the result is 1 where nothing can be converted, with colour management off or
  // both profiles missing, and 0 as soon as one output profile is there. A missing profile beside
  // a present one gives a line of text, an inhibited conversion gives a box.
  const Row rows[] = {
      {"colour management off, from the job", 0, 1, 1, 0, 0, 0, 1, {IDS_SPOT_NO_OUTPUT_PROFILES}, {}},
      {"no output profiles, from the spot page", 1, 0, 0, 0, 0, 1, 1, {IDS_LAB_NO_OUTPUT_PROFILES}, {}},
      {"no CMYK profile, RGB matching: the job's line", 1, 0, 1, 0, 1, 0, 0, {},
       {"CMYK spot values cannot be calculated due to missing output profile!"}},
      {"no CMYK profile, RGB matching: the spot page's line", 1, 0, 1, 0, 1, 1, 0, {},
       {"L*a*b* cannot be converted to CMYK due to missing output profile!"}},
      {"profiles but no matching: both boxes", 1, 1, 1, 0, 0, 0, 0, {IDS_CMYK_SPOT_INHIBITED, IDS_RGB_SPOT_INHIBITED}, {}},
      {"no RGB profile, ink matching, spot page", 1, 1, 0, 1, 0, 1, 0, {},
       {"L*a*b* cannot be converted to RGB due to missing output profile!"}},
      {"RGB profile without matching, spot page", 1, 1, 1, 1, 0, 1, 0, {IDS_LAB_TO_RGB_INHIBITED}, {}},
      {"both matched: nothing", 1, 1, 1, 1, 1, 0, 0, {}, {}},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    // Slots, matching flags and messages are globals, so each row starts from a reset state and is
    // independent of the rows before it.
    ResetColourState();
    messages.Clear();
    gJobRecord.state = 0;
    if (row.cmykProfile) SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 4);
    if (row.rgbProfile) SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 4);
    InvalidateColorTransforms();
    FreeNamedColorCache();
    // Entry 1 carries the ink matching and needs MATCH_INK_OUTPUT besides MATCH_VALID. Entry 0
    // carries the RGB matching and needs the valid bit alone.
    if (row.matchInk) gColorMatch[1].flags = MATCH_VALID | MATCH_INK_OUTPUT;
    if (row.matchRgb) gColorMatch[0].flags = MATCH_VALID;
    // The name reads the other way round: 0 switches colour management off and 1 leaves it on.
    ColorBlind = row.colorBlind;
    CHECK(CheckSpotColorConversion(row.fromSpotPage) == row.result);
    std::vector<UINT> boxes;
    for (const auto& box : messages.boxes.boxes) boxes.push_back(box.textId);
    std::vector<std::string> lines;
    for (const auto& line : messages.lines.lines) lines.push_back(line.text);
    // Comparing whole vectors checks the number and the order too: the row with both boxes wants
    // CMYK before RGB.
    CHECK(boxes == row.boxes);
    CHECK(lines == row.lines);
    if (!row.boxes.empty() && !row.result) {
      messages.Clear();
      CheckSpotColorConversion(1);  // reported once: the spot page's second check stays quiet
      CHECK(messages.boxes.boxes.empty());
    }
  }
  FreeNamedColorCache();
}

TEST_CASE("a spot colour's inks and display colour come from its L*a*b*") {
  START_COLOUR_TEST();
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 4);
  SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 4);
  InvalidateColorTransforms();
  FreeNamedColorCache();
  int savedAutoSpot = UseAutoSpot;
  SECTION("paper white through the plain transforms: (almost) no ink, a white display colour") {
    UseAutoSpot = 0;
    SpotColor spot = {};
    // L*a*b* is held in hundredths, so 10000 is L* 100. a* and b* stay 0 from the initialiser,
    // which makes the colour paper white.
    spot.lab[0] = 10000;
    REQUIRE(ComputeSpotColorValues(&spot) == 1);
    for (int c = 0; c < 4; c++) CHECK(spot.device[c] <= 1);
    for (int c = 0; c < 3; c++) CHECK(spot.display[c] >= 254);
    // The hook's channel count is left at 3 after the computation. Whoever wants four inks next
    // has to set it again, as the section below does before its own match.
    CHECK(gHookMatchChannels == 3);
  }
  SECTION("with colour matching: the matched device values, inks in 1/100 % of them") {
    UseAutoSpot = 1;
    REQUIRE(StartColorMatching(4, 0, 0) == 1);
    REQUIRE(PrepareColorMatching(SLOT_OUT_RGB, 0) == 1);
    CHECK(IsColorMatchingActive() == 1);
    SpotColor spot = {};
    spot.lab[0] = 5000, spot.lab[1] = 2000, spot.lab[2] = -3000;
    REQUIRE(ComputeSpotColorValues(&spot) == 1);
    uint8_t expected[4];
    gHookMatchChannels = 4;
    // L* 50, a* 20, b* -30 in the library's 16-bit encoding.
    REQUIRE(MatchLabToDevice(32768, 148 * 257, 98 * 257, 4, &expected[0], &expected[1], &expected[2], &expected[3],
                             nullptr, nullptr, nullptr, nullptr));
    for (int c = 0; c < 4; c++) {
      INFO("ink " << c);
      CHECK(std::abs(spot.device[c] - expected[c]) <= 1);
      // The 127 is half of 255 and rounds to the nearest step: 255 gives 10000, which is 100 %,
      // and 128 gives 1280127 / 255 = 5020.
      CHECK(spot.inks[c] == (spot.device[c] * 10000 + 127) / 255);
    }
    // Rules out a result without any cyan, magenta or yellow, which the comparison alone would
    // accept if both sides were empty.
    CHECK(spot.device[0] + spot.device[1] + spot.device[2] > 0);
  }
  UseAutoSpot = savedAutoSpot;
  FreeNamedColorCache();
}
