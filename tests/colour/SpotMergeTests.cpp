// Spot channels and plate rows into output pixels: plate rows combined with
// their spot plates, extended preview rows folded to the process inks, RGB
// rows with named spot channels, and the plate set list.
#include <catch2/catch.hpp>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

#include "ColourTest.h"
#include "support/LineRecorder.h"
#include "colour/BandConversion.h"
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "colour/SpotMerge.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/DscPlates.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlateSets.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"

namespace {

// The page, plate set and spot list of one test, put back afterwards.
struct MergeState {
  // These initialisers copy the globals before the constructor body changes them; the destructor
  // writes the copies back.
  int32_t inks = gPageInkCount, display = gDisplayMode, printer = Printer;
  int16_t hpModel = HPModel;
  SpotChannelMap spots = gJobSpotChannels;
  MergeState() {
    FreeSpotColors(0);
    memset(&gCurrentPlateSet, 0, sizeof gCurrentPlateSet);
    memset(gPlateRows, 0, sizeof gPlateRows);
    gDisplayMode = 0;
  }
  ~MergeState() {
    FreeSpotColors(0);
    FreePlateSetList(0);
    memset(&gCurrentPlateSet, 0, sizeof gCurrentPlateSet);
    // Tests store addresses of their local vectors in gPlateRows. Clearing it keeps a later test
    // from following a pointer to freed memory.
    memset(gPlateRows, 0, sizeof gPlateRows);
    gPageInkCount = inks, gDisplayMode = display, Printer = printer, HPModel = hpModel;
    gJobSpotChannels = spots;
  }
};

// Returns the list position, counted from 0. A plate set stores this plus 1 in spotIndex, where 0
// means no spot colour.
int AddSpot(const char* name, int c, int m, int y, int k) {
  SpotColorSpec spec = {};
  spec.inks[0] = c, spec.inks[1] = m, spec.inks[2] = y, spec.inks[3] = k;
  REQUIRE(AddSpotColor(&spec, name));
  return FindSpotColor(name, 0);
}

// The row points into the caller's vectors, so they must outlive it and keep their size. The pixel
// count comes from the first plane; the others need the same length.
PlaneRow PlanarRow(std::vector<std::vector<uint8_t>>& planes) {
  PlaneRow row = {};
  row.pixelCount = (int32_t)planes[0].size();
  row.step = 1;
  for (size_t c = 0; c < planes.size() && c < 8; ++c) row.channel[c] = planes[c].data();
  return row;
}

uint8_t Sat(int v) { return (uint8_t)std::min(255, v); }

} // namespace

TEST_CASE("Plate rows combine with their spot plates through the tint curves", "[colour][spots][plates]") {
  MergeState state;
  gPageInkCount = 4;
  int violet = AddSpot("Violet", 5000, 10000, 0, 0);
  int red = AddSpot("Red", 0, 10000, 10000, 0);
  std::vector<std::vector<uint8_t>> planes = {
      {0, 10, 200, 255}, {0, 20, 100, 255}, {9, 9, 9, 9}, {0, 0, 50, 255}, // C, M, Y (absent), K
      {0, 255, 128, 255}};                                                 // plate 5: a spot plate
  std::vector<uint8_t> redPlate = {0, 0, 255, 255};
  PlateSet& set = gCurrentPlateSet;
  // Counts the plates present: cyan, magenta, black, slot 4 and slot 8.
  set.plateCount = 5;
  // Slot 2 stays absent although its row holds 9s, which shows that the present flag decides and
  // not the data.
  set.present[0] = set.present[1] = set.present[3] = 1;
  // Slots 0 to 3 are the process inks, 4 to 7 the extra inks and 8 onwards the spot plates. Slot 4
  // is read from the row itself, while slot 8 comes through gPlateRows.
  set.present[4] = 1, set.spotIndex[4] = (int16_t)(violet + 1);
  set.present[8] = 1, set.spotIndex[8] = (int16_t)(red + 1), set.spotPlateCount = 1;
  gPlateRows[8] = redPlate.data(); // the walk reaches slot 8 without the extra inks as well
  PlaneRow row = PlanarRow(planes);
  // The filler 0xEE makes an output byte that was not written stand out.
  std::vector<uint8_t> out(4 * 4, 0xEE);
  CombinePlateRow(&row, out.data(), 1, 0);
  // The call changes the row's step to that of the interleaved output, so a row used again has to
  // get its planar step back first.
  CHECK(row.step == 4);
  const SpotColor* v = GetSpotColorAt(violet);
  const SpotColor* r = GetSpotColorAt(red);
  for (int x = 0; x < 4; ++x) {
    CAPTURE(x);
    uint8_t s = planes[4][x], t = redPlate[x];
    // At pixel 1 Violet is full and Red is 0: cyan is 10 + 128 = 138, magenta 20 + 255 is capped
    // at 255, and yellow stays 0.
    CHECK(out[x * 4 + 0] == Sat(planes[0][x] + v->curves[0][s] + r->curves[0][t]));
    CHECK(out[x * 4 + 1] == Sat(planes[1][x] + v->curves[1][s] + r->curves[1][t]));
    CHECK(out[x * 4 + 2] == Sat(0 + v->curves[2][s] + r->curves[2][t])); // the yellow plate is absent
    CHECK(out[x * 4 + 3] == planes[3][x]);
  }
  CHECK(out[0] == 0); // a spot value of 0 adds nothing
  CHECK(out[5] == 255); // two full spots on magenta saturate

  SECTION("the plate of a contour colour prints no ink") {
    int32_t contours = ContoursOn;
    char name[64];
    memcpy(name, ContourName[0], sizeof name);
    ContoursOn = 1;
    // The case differs from the list's "Red" on purpose: contour names match without regard to
    // case.
    lstrcpyA(ContourName[0], "red");
    std::vector<uint8_t> cut(16);
    // The first call left step 4, but the planes are still one byte per pixel.
    row.step = 1;
    CombinePlateRow(&row, cut.data(), 1, 0);
    ContoursOn = contours;
    memcpy(ContourName[0], name, sizeof name);
    for (int x = 0; x < 4; ++x) {
      CAPTURE(x);
      // Red's share is gone from the sum while Violet still prints, so a contour name silences its
      // own plate and no other.
      CHECK(cut[x * 4 + 1] == Sat(planes[1][x] + v->curves[1][planes[4][x]]));
      CHECK(cut[x * 4 + 2] == v->curves[2][planes[4][x]]);
    }
  }
  SECTION("without plate flags the process rows are taken as they are") {
    std::vector<uint8_t> plain(16);
    row.step = 1;
    CombinePlateRow(&row, plain.data(), 0, 0);
    CHECK(row.step == 1);
    // The yellow row of 9s now comes through and neither spot plate is added: without the flag the
    // plate set is not consulted.
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) CHECK(plain[x * 4 + c] == planes[c][x]);
  }
}

TEST_CASE("Extended plate rows are put in the ink set's channel order", "[colour][spots][plates]") {
  MergeState state;
  int16_t set8 = SpotColor8Set;
  int32_t active = gActiveInkSets[2];
  gActiveInkSets[2] = 0;
  SpotColor8Set = 826;
  gPageInkCount = 8;
  std::vector<std::vector<uint8_t>> planes;
  // Each value carries its channel and pixel, such as 61 and 62 for channel 6, so a misplaced
  // channel cannot pass unnoticed.
  for (int c = 0; c < 8; ++c) planes.push_back({(uint8_t)(10 * c + 1), (uint8_t)(10 * c + 2)});
  PlateSet& set = gCurrentPlateSet;
  set.plateCount = 8;
  // Slot 5 is absent although its row holds 51 and 52; these must not reach the output.
  for (int c = 0; c < 8; ++c) set.present[c] = c != 5;
  PlaneRow row = PlanarRow(planes);
  std::vector<uint8_t> out(2 * 8);
  CombinePlateRow(&row, out.data(), 1, 1);
  // Ink set 826: channels 4, 5, 6, 7 go to positions 6, 7, 4, 5.
  for (int x = 0; x < 2; ++x) {
    // The four process inks keep their places in this order; the extra channels alone move.
    for (int c = 0; c < 4; ++c) CHECK(out[x * 8 + c] == planes[c][x]);
    CHECK(out[x * 8 + 6] == planes[4][x]);
    CHECK(out[x * 8 + 7] == 0); // plate 6 is absent
    CHECK(out[x * 8 + 4] == planes[6][x]);
    CHECK(out[x * 8 + 5] == planes[7][x]);
  }
  SpotColor8Set = set8, gActiveInkSets[2] = active;
}

TEST_CASE("Extended preview rows fold their spot inks into the process inks", "[colour][spots]") {
  MergeState state;
  std::vector<uint8_t> pixels = {1, 2, 3, 4, 200, 100, 5, 6, 7, 8, 0, 255};
  SECTION("outside display runs only the channels beyond the count go") {
    PlaneRow row = {};
    row.pixelCount = 2, row.step = 6;
    for (int c = 0; c < 6; ++c) row.channel[c] = pixels.data() + c;
    MergeSpotChannelsToProcess(&row, 4);
    // The row is closed up in place: pixel 1 moves from offset 6 to offset 4, and the extra values
    // 200 and 100 are dropped rather than added to the inks.
    CHECK(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 8) == std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    CHECK(row.channel[3] == pixels.data() + 3);
    CHECK(row.channel[4] == nullptr);
  }
  SECTION("a display run merges the installed light inks by their names") {
    Printer = PRINTER_HP, HPModel = HP_5000; // six inks
    int32_t ext = 0, sev = 0, eig = 0, alt = 0;
    REQUIRE(QueryInkSetGroup(&ext, &sev, &eig, &alt, 0));
    // The merge by name needs a printer with the six-ink group, so the test stops if the model
    // chosen above does not give one.
    REQUIRE(ext == 1);
    gDisplayMode = 1;
    int16_t set6 = SpotColorSet;
    int32_t active = gActiveInkSets[0];
    SpotColorSet = 822, gActiveInkSets[0] = 0;
    char texts[8][64];
    memcpy(texts, gInkChannelNameText[0], sizeof texts);
    // The default texts come first, then the channel names made from them, then the spot colours
    // that carry the same names. The merge finds its curves through those names.
    SetDefaultInkChannelNames();
    SetInkSetChannelNames(822);
    AddDefaultInkSpotColors();
    SpotColor* lightCyan = GetSpotColorAt(FindSpotColor("Light Cyan", 0));
    SpotColor* lightMagenta = GetSpotColorAt(FindSpotColor("Light Magenta", 0));
    REQUIRE(lightCyan);
    REQUIRE(lightMagenta);
    // The expected values below read the curves before the merge runs, so they have to be built
    // here.
    BuildSpotTintCurves(lightCyan);
    BuildSpotTintCurves(lightMagenta);
    PlaneRow row = {};
    row.pixelCount = 2, row.step = 6;
    for (int c = 0; c < 6; ++c) row.channel[c] = pixels.data() + c;
    // The expected inks from the same pointers in C, M, Y, K, E5, E6 order.
    uint8_t* canonical[8];
    memcpy(canonical, row.channel, sizeof canonical);
    // Brings the pointers into ink order, so entries 4 and 5 are light cyan and light magenta
    // wherever the ink set keeps them in the pixel.
    ReorderPlanesToInkOrder(canonical, 6, 0, 1);
    // Worked out before the merge, which overwrites the pixels that these sums read.
    std::vector<uint8_t> expected;
    for (int x = 0; x < 2; ++x) {
      uint8_t lc = canonical[4][x * 6], lm = canonical[5][x * 6];
      for (int c = 0; c < 4; ++c)
        expected.push_back(Sat(canonical[c][x * 6] + lightCyan->curves[c][lc] + lightMagenta->curves[c][lm]));
    }
    MergeSpotChannelsToProcess(&row, 4);
    CHECK(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 8) == expected);
    CHECK(row.channel[0] == pixels.data());
    SpotColorSet = set6, gActiveInkSets[0] = active;
    memcpy(gInkChannelNameText[0], texts, sizeof texts);
    // Runs after the texts and the set number are back, because the names are built from both.
    SetInkSetChannelNames(SpotColorSet);
  }
}

TEST_CASE("RGB rows lose the colour of their named spot channels", "[colour][spots]") {
  MergeState state;
  AddSpot("Deep Blue", 10000, 7300, 0, 200);
  gJobSpotChannels = SpotChannelMap{};
  // The names belong to the channels after R, G and B in order: name 0 to byte 3 of a pixel and
  // name 1 to byte 4.
  gJobSpotChannels.count = 2;
  gJobSpotChannels.name[0] = "Deep Blue";
  gJobSpotChannels.name[1] = "Nowhere Grey";
  std::vector<uint8_t> pixels = {250, 240, 230, 255, 255, 100, 110, 120, 0, 0};
  PlaneRow row = {};
  row.pixelCount = 2, row.step = 5;
  for (int c = 0; c < 5; ++c) row.channel[c] = pixels.data() + c;
  const SpotColor* blue = GetSpotColorAt(0);
  int r, g, b;
  // The merge has to take away what this colour lacks from white, so the reference gets its RGB
  // value from the same device inks.
  ConvertCmykToRgbSimple(blue->device[0], blue->device[1], blue->device[2], blue->device[3], &r, &g, &b);
  MergeSpotChannelsToRgb(&row, 3);
  // At full tint the spot takes 255 - r from the red value, and the result stops at 0. The unknown
  // second name also stands at 255 here and takes nothing.
  CHECK(pixels[0] == std::max(0, 250 - (255 - r)));
  CHECK(pixels[1] == std::max(0, 240 - (255 - g)));
  CHECK(pixels[2] == std::max(0, 230 - (255 - b)));
  // No spot ink: the RGB values stay; the unknown name changes nothing.
  CHECK(pixels[3] == 100);
  CHECK(pixels[4] == 110);
  CHECK(pixels[5] == 120);
  CHECK(row.channel[2] == pixels.data() + 2);
  CHECK(row.channel[3] == nullptr);
}

TEST_CASE("Plate sets wait in their list until their job and page come", "[pipeline][plates]") {
  MergeState state;
  PlateSet& current = gCurrentPlateSet;
  // Fills the current set and hands it to the list. AddPlateSet clears the plate count and job
  // name of the current set but leaves its resolution, which the checks below pin down.
  auto make = [&](const char* job, int page) {
    strcpy(current.jobFileName, job);
    current.page = page;
    current.plateCount = 1, current.present[0] = 1;
    current.plateResolution[0] = 150, current.fullResolution[0] = 300;
    REQUIRE(AddPlateSet() == 1);
    CHECK(current.plateCount == 0);
    CHECK(current.jobFileName[0] == 0);
    CHECK(current.plateResolution[0] == 150);
  };
  make("C:\\jobs\\a.eps", 0);
  // The same job with another page is an entry of its own: job name and page together are the key.
  make("C:\\jobs\\a.eps", 1);
  make("C:\\jobs\\b.eps", 0);
  // Job paths are compared without regard to case.
  CHECK(FindPlateSet("c:\\JOBS\\A.EPS", 1) != nullptr);
  CHECK(FindPlateSet("C:\\jobs\\a.eps", 2) == nullptr);
  REQUIRE(RemovePlateSet("C:\\jobs\\a.eps", 1) == 1);
  CHECK(current.page == 1);
  // Removing a set makes it the current one, and the search covers the current set too, so the
  // result here is the global itself and not a list entry.
  CHECK(FindPlateSet("C:\\jobs\\a.eps", 1) == &current);
  RenamePlateSetJob("C:\\jobs\\b.eps", "C:\\done\\b.eps");
  CHECK(FindPlateSet("C:\\done\\b.eps", 0) != nullptr);
  // After the rename the old path finds nothing, and 0 is returned.
  CHECK(RemovePlateSet("C:\\jobs\\b.eps", 0) == 0);
  FreePlateSetList(0);
  CHECK(gPlateSetList == nullptr);
  // The current set no longer holds page 1 of a.eps: its contents do not survive these calls, so a
  // caller that needs them has to copy them first.
  CHECK(std::string(current.jobFileName) == "C:\\done\\b.eps");
}

TEST_CASE("Light-ink plates of an extended job move to spot slots", "[pipeline][plates]") {
  MergeState state;
  int32_t group[4];
  memcpy(group, gJobInkGroup, sizeof group);
  ExtraInkChannels extra = gExtraInkChannels[0];
  gJobInkGroup[0] = 1, gJobInkGroup[1] = gJobInkGroup[2] = gJobInkGroup[3] = 0;
  // Entry 0 describes slot 4 and entry 1 slot 5, so the first extra plate is a light ink and the
  // second is not.
  gExtraInkChannels[0].light[0] = 1, gExtraInkChannels[0].light[1] = 0;
  PlateSet& set = gCurrentPlateSet;
  set.present[4] = 1, set.spotIndex[4] = 3, strcpy(set.fileNames[4], "a_lc.tif");
  set.present[5] = 1, strcpy(set.fileNames[5], "a_orange.tif");
  // The next free spot slot is 8 plus this count, so the plate arrives in slot 9 and the count
  // rises to 2.
  set.spotPlateCount = 1;
  MoveLightInkPlatesToSpots();
  CHECK(set.present[4] == 0);
  CHECK(set.fileNames[4][0] == 0);
  CHECK(set.present[9] == 1);
  // The spot colour has to travel with the plate, or the moved plate would have no ink to print
  // with.
  CHECK(set.spotIndex[9] == 3);
  CHECK(std::string(set.fileNames[9]) == "a_lc.tif");
  CHECK(set.present[5] == 1);
  CHECK(set.spotPlateCount == 2);
  memcpy(gJobInkGroup, group, sizeof group);
  gExtraInkChannels[0] = extra;
}

TEST_CASE("Companion plates take the ink their name gives on the job's ink group", "[pipeline][plates]") {
  MergeState state;
  int32_t group[4];
  memcpy(group, gJobInkGroup, sizeof group);
  // This saves pointers and not text; the names they point to stay where they are.
  const char* names[4][8];
  memcpy(names, gInkChannelNames, sizeof names);
  ExtraInkChannels extra[4];
  memcpy(extra, gExtraInkChannels, sizeof extra);
  uint16_t counts[4];
  memcpy(counts, gInstalledInkCounts, sizeof counts);
  // The eight-colour group: orange and green, then two light inks.
  static const char* const kEight[8] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "LC", "LM"};
  for (int c = 0; c < 8; ++c) gInkChannelNames[2][c] = kEight[c];
  for (int c = 0; c < 4; ++c) gExtraInkChannels[2].names[c] = kEight[4 + c], gExtraInkChannels[2].light[c] = c >= 2;
  gInstalledInkCounts[2] = 8;
  gJobInkGroup[0] = 1, gJobInkGroup[1] = 0, gJobInkGroup[2] = 1, gJobInkGroup[3] = 0;
  int lc = AddSpot("LC", 5000, 0, 0, 0);

  // Plates where the names of another group put them: orange and green
  // traded, a light ink and an unknown ink among the extra inks.
  PlateSet& set = gCurrentPlateSet;
  // Marks the plates as the user's own files.
  set.flags = PLATESET_USER_FILES;
  const char* files[4] = {"a_Green.tif", "a_Orange.tif", "a_LC.tif", "a_Violet.tif"};
  for (int slot = 0; slot < 8; ++slot) {
    set.present[slot] = 1;
    strcpy(set.fileNames[slot], slot < 4 ? "a_cyan.tif" : files[slot - 4]);
    // The offsets label the plates: 104 starts with Green in slot 4 and has to turn up wherever
    // Green goes.
    set.dataOffset[slot] = 100 + slot;
    set.stripCount[slot] = 2;
    // Each slot owns its own block. The mapping has to move the pointers and not duplicate them,
    // because the loop at the end frees whatever each slot holds.
    set.stripOffsets[slot] = (uint32_t*)malloc(sizeof(uint32_t));
  }
  set.plateCount = 8;
  uint32_t* greenStrips = set.stripOffsets[4];
  MapCompanionPlatesToJobInks();
  CHECK(std::string(set.fileNames[4]) == "a_Orange.tif");
  CHECK(std::string(set.fileNames[5]) == "a_Green.tif");
  CHECK(set.dataOffset[5] == 104);
  // The strip table follows its plate by pointer, so the exchange of orange and green takes the
  // whole plate record along and not just the file name.
  CHECK(set.stripOffsets[5] == greenStrips);
  CHECK((set.present[6] | set.present[7]) == 0);
  // The light ink prints through its spot colour; the unknown ink has none.
  CHECK(set.spotPlateCount == 2);
  CHECK(std::string(set.fileNames[8]) == "a_LC.tif");
  CHECK(set.spotIndex[8] == lc + 1);
  CHECK(set.dataOffset[8] == 106);
  CHECK(std::string(set.fileNames[9]) == "a_Violet.tif");
  // Violet is not in the spot list, so its plate keeps slot 9 with index 0 instead of being
  // dropped.
  CHECK(set.spotIndex[9] == 0);
  // Moving plates between slots does not change their number: six stay in slots 0 to 5 and two sit
  // in the spot slots.
  CHECK(set.plateCount == 8);
  // A second print finds the set in place.
  MapCompanionPlatesToJobInks();
  // Had the mapping exchanged slots blindly, a second call would undo the first; it goes by names
  // and so changes nothing here.
  CHECK(std::string(set.fileNames[4]) == "a_Orange.tif");
  CHECK(set.spotPlateCount == 2);

  for (int slot = 0; slot < PLATE_SLOTS; ++slot) free(set.stripOffsets[slot]);
  memcpy(gJobInkGroup, group, sizeof group);
  memcpy(gInkChannelNames, names, sizeof names);
  memcpy(gExtraInkChannels, extra, sizeof extra);
  memcpy(gInstalledInkCounts, counts, sizeof counts);
}

TEST_CASE("Plate set chunks of layout files read back in step", "[pipeline][plates]") {
  MergeState state;
  // The plates must exist on disk, because loading blanks the name of a file it cannot find.
  std::string folder = MakeScratchFolder("chunks");
  WriteFileContents(folder + "a_cyan.tif", "c");
  WriteFileContents(folder + "a_black.tif", "k");
  WriteFileContents(folder + "a_orange.tif", "o");
  SpotColorSpec spec = {};
  spec.inks[1] = 5000;
  REQUIRE(AddSpotColor(&spec, "Orange"));
  // The spot index 1 set here means position 0, the "Orange" added just above.
  auto build = [&]() {
    PlateSet set = {};
    strcpy(set.jobFileName, "C:\\jobs\\a.tif");
    strcpy(set.baseFolder, folder.c_str());
    set.plateCount = 4, set.page = 0, set.spotPlateCount = 1;
    set.plateResolution[0] = set.plateResolution[1] = 150;
    set.fullResolution[0] = set.fullResolution[1] = 300;
    set.present[0] = set.present[3] = 1;
    strcpy(set.fileNames[0], "a_cyan.tif"), strcpy(set.fileNames[3], "a_black.tif");
    set.present[8] = 1, set.spotIndex[8] = 1, strcpy(set.fileNames[8], "a_orange.tif");
    return set;
  };
  auto chunkOf = [](const PlateSet& set) {
    // Called without a buffer, the function returns the payload size alone. The buffer needs 8
    // bytes more for the tag and size field, which the returned size leaves out.
    uint32_t payload = FormatPlateSetChunk(&set, nullptr, 0);
    std::vector<uint8_t> bytes(payload + 8);
    CHECK(FormatPlateSetChunk(&set, (char*)bytes.data(), (uint32_t)bytes.size()) == payload);
    return bytes;
  };

  SECTION("a set written in step is the documented bytes and reads back") {
    PlateSet set = build();
    std::vector<uint8_t> chunk = chunkOf(set);
    REQUIRE(chunk.size() % 4 == 0);
    // Four bytes are compared, so the tag includes the zero that ends "sdi".
    CHECK(memcmp(chunk.data(), "sdi", 4) == 0);
    CHECK(chunk[4] + (chunk[5] << 8) == (int)chunk.size() - 8);
    CHECK(chunk[8] == 4);             // plate count
    CHECK(chunk[8 + 12] == 150);      // plate resolution
    // Values are stored low byte first: 44 + (1 << 8) = 300.
    CHECK(chunk[8 + 16] + (chunk[8 + 17] << 8) == 300);
    CHECK(chunk[8 + 20] == 1);        // cyan present
    // The strings begin after the 8 header bytes and a head of 172 bytes.
    std::string strings((const char*)chunk.data() + 180, chunk.size() - 180);
    // The folder comes first, then the spot colour names, then the file names in slot order, each
    // closed by a zero. The reader has to take them in this same order.
    std::string expected = folder + '\0' + "Orange" + '\0' + "a_cyan.tif" + '\0' + "a_black.tif" + '\0' +
                           "a_orange.tif" + '\0';
    CHECK(strings.substr(0, expected.size()) == expected);
    // Whatever follows the last name is zero filling, which brings the chunk to a multiple of four
    // bytes.
    CHECK(strings.find_first_not_of('\0', expected.size()) == std::string::npos);

    REQUIRE(LoadPlateSetFromLayoutFile(chunk.data() + 8, (uint32_t)chunk.size() - 8, "C:\\jobs\\b.tif", 8) == 1);
    PlateSet* loaded = FindPlateSet("C:\\jobs\\b.tif", 0);
    REQUIRE(loaded);
    CHECK(loaded->fullResolution[0] == 300);
    // The chunk stores the spot colour by name, so the index is looked up again in the list of the
    // moment.
    CHECK(loaded->spotIndex[8] == 1);
    CHECK(std::string(loaded->fileNames[8]) == "a_orange.tif");
    strcpy(loaded->jobFileName, set.jobFileName);
    CHECK(chunkOf(*loaded) == chunk); // byte for byte the same chunk again
  }
  SECTION("an extra-ink plate without a spot colour and a missing file keep the reader in step") {
    PlateSet set = build();
    set.present[4] = 1, strcpy(set.fileNames[4], "a_white.tif"); // installed ink, no spot colour, no file
    std::vector<uint8_t> chunk = chunkOf(set);
    REQUIRE(LoadPlateSetFromLayoutFile(chunk.data() + 8, (uint32_t)chunk.size() - 8, "C:\\jobs\\c.tif", 8) == 1);
    PlateSet* loaded = FindPlateSet("C:\\jobs\\c.tif", 0);
    REQUIRE(loaded);
    CHECK(loaded->present[4] == 1);
    CHECK(loaded->spotIndex[4] == 0);
    // The name of the missing file still has to be taken from the chunk before it is blanked, or
    // the names after it would move up one slot.
    CHECK(loaded->fileNames[4][0] == 0); // the missing plate keeps its slot and prints nothing
    CHECK(loaded->spotIndex[8] == 1);
    CHECK(std::string(loaded->fileNames[3]) == "a_black.tif");
    CHECK(std::string(loaded->fileNames[8]) == "a_orange.tif");
  }
  SECTION("an unknown spot colour drops its plate; the file names stay in step") {
    PlateSet set = build();
    std::vector<uint8_t> chunk = chunkOf(set);
    // Emptied between writing and reading, so the name "Orange" in the chunk no longer leads to a
    // colour.
    FreeSpotColors(0);
    REQUIRE(LoadPlateSetFromLayoutFile(chunk.data() + 8, (uint32_t)chunk.size() - 8, "C:\\jobs\\d.tif", 8) == 1);
    PlateSet* loaded = FindPlateSet("C:\\jobs\\d.tif", 0);
    REQUIRE(loaded);
    CHECK(loaded->present[8] == 0);
    CHECK(loaded->spotIndex[8] == 0);
    CHECK(std::string(loaded->fileNames[3]) == "a_black.tif");
  }
  SECTION("version 7 heads have no full resolution") {
    std::vector<uint8_t> payload(172 + 64, 0);
    payload[0] = 1;                        // one plate
    // Two 16-bit values, 200 at offset 12 and 100 at offset 14.
    payload[12] = 200, payload[14] = 100;  // plate resolution
    // Version 8 keeps the full resolution at 16 and starts the flags at 20, so reading this head
    // with the newer layout would take the flag for a resolution.
    payload[16] = 1;                       // the first present flag, where the old head had it
    memcpy(payload.data() + 172, folder.c_str(), folder.size() + 1);
    memcpy(payload.data() + 172 + folder.size() + 1, "a_cyan.tif", 11);
    REQUIRE(LoadPlateSetFromLayoutFile(payload.data(), (uint32_t)payload.size(), "C:\\jobs\\e.tif", 7) == 1);
    PlateSet* loaded = FindPlateSet("C:\\jobs\\e.tif", 0);
    REQUIRE(loaded);
    // Without a full resolution of its own, the set takes over the plate resolution in both
    // directions.
    CHECK(loaded->fullResolution[0] == 200);
    CHECK(loaded->fullResolution[1] == 100);
    CHECK(loaded->present[0] == 1);
    CHECK(std::string(loaded->fileNames[0]) == "a_cyan.tif");
  }
  SECTION("a cut payload is refused") {
    std::vector<uint8_t> chunk = chunkOf(build());
    // 180 bytes hold the 172-byte head but end 8 bytes into the strings, while 100 bytes end
    // inside the head. Both return 0 and add nothing to the list.
    CHECK(LoadPlateSetFromLayoutFile(chunk.data() + 8, 180, "C:\\jobs\\f.tif", 8) == 0);
    CHECK(LoadPlateSetFromLayoutFile(chunk.data() + 8, 100, "C:\\jobs\\f.tif", 8) == 0);
    CHECK(FindPlateSet("C:\\jobs\\f.tif", 0) == nullptr);
  }
  RemoveFolderTree(folder);
}

TEST_CASE("A plate set prints only when every plate file is a one-plane raster", "[pipeline][plates]") {
  MergeState state;
  START_COLOUR_TEST();
  std::string folder = MakeScratchFolder("checkplates");
  std::string bilevel = ReadFileContents(BuildPath("fixtures/readers/tiff_bilevel.tif"));
  REQUIRE(!bilevel.empty());
  WriteFileContents(folder + "p_one.tif", bilevel);
  WriteFileContents(folder + "p_two.tif", bilevel);
  WriteFileContents(folder + "p_text.tif", "not a raster");
  uint32_t page = gJobPageInfo.currentPage;
  // The sets below have page 0, because memset clears that field, so the current page has to be 0
  // for the check to find them.
  gJobPageInfo.currentPage = 0;
  auto listSet = [&](const char* second, int count) {
    PlateSet& set = gCurrentPlateSet;
    memset(&set, 0, sizeof set);
    strcpy(set.jobFileName, "C:\\jobs\\sep.ps");
    strcpy(set.baseFolder, folder.c_str());
    set.plateCount = (int16_t)count;
    set.present[0] = set.present[3] = 1;
    strcpy(set.fileNames[0], "p_one.tif"), strcpy(set.fileNames[3], second);
    set.flags = PLATESET_USER_FILES; // the test's files stay
    // This empties the current set, so the checks that follow have to fetch it from the list.
    REQUIRE(AddPlateSet());
  };
  SECTION("two one-plane plates") {
    listSet("p_two.tif", 2);
    CHECK(CheckPlateFiles("C:\\jobs\\sep.ps") == 1);
    CHECK(gCurrentPlateSet.plateCount == 2);
    CHECK(messages.boxes.boxes.empty());
    CHECK(PlateSetFilesSize(&gCurrentPlateSet) == 2 * bilevel.size());
  }
  struct Case {
    const char* name;
    const char* second;
    int count;
  } refused[] = {{"a plate count that differs from the plates", "p_two.tif", 3},
                 {"a plate that is no raster", "p_text.tif", 2},
                 {"a missing plate", "p_none.tif", 2}};
  // Catch runs the test case again for each section, so every refusal starts from fresh files and
  // an empty list. The names have to differ for the sections to be told apart.
  for (const Case& c : refused) {
    SECTION(c.name) {
      listSet(c.second, c.count);
      CHECK(CheckPlateFiles("C:\\jobs\\sep.ps") == 0);
      CHECK(messages.LastText() == IDS_PRESEPARATED_ERROR);
      // A refused set is cleared from the current set, so nothing after this point can print part
      // of it.
      CHECK(gCurrentPlateSet.plateCount == 0);
      CHECK(PathExists(folder + "p_one.tif"));
    }
  }
  SECTION("no set for the job") {
    CHECK(CheckPlateFiles("C:\\jobs\\other.ps") == 0);
    CHECK(messages.LastText() == IDS_PRESEPARATED_ERROR);
  }
  gJobPageInfo.currentPage = page;
  RemoveFolderTree(folder);
}

TEST_CASE("Plate sets of several TIFF jobs wait in the list, one for each job", "[pipeline][plates]") {
  MergeState state;
  START_COLOUR_TEST();
  std::string folder = MakeScratchFolder("tiffsets");
  std::string bilevel = ReadFileContents(BuildPath("fixtures/readers/tiff_bilevel.tif"));
  REQUIRE(!bilevel.empty());
  for (const char* name : {"a_cyan.tif", "a_black.tif", "b_cyan.tif", "b_yellow.tif", "b_black.tif"})
    WriteFileContents(folder + name, bilevel);
  auto identify = [&](const char* name) {
    std::string path = folder + name;
    char buffer[MAX_PATH];
    // IdentifyJobFile is given a writable buffer, so the path is copied and the string stays as it
    // was for the return value.
    lstrcpynA(buffer, path.c_str(), sizeof buffer);
    JobHeader header = {};
    JobRecord record = {};
    JobPageInfo info = {};
    JobPageExtent extent = {};
    REQUIRE(IdentifyJobFile(buffer, &header, &record, &info, &extent, 0));
    CHECK((record.kind & JOB_PLATE_FILES) != 0);
    FreeJobHeader(&header);
    return path;
  };
  auto listed = [&]() {
    int n = 0;
    for (PlateSet* set = gPlateSetList; set; set = set->next) ++n;
    return n;
  };
  std::string a = identify("a_cyan.tif");
  // Naming one plate is enough: the black file is found beside it through the shared start of the
  // name.
  CHECK(gCurrentPlateSet.plateCount == 2);
  CHECK(std::string(gCurrentPlateSet.fileNames[3]) == "a_black.tif");
  std::string b = identify("b_black.tif");
  CHECK(gCurrentPlateSet.plateCount == 3);
  // This job is opened through its black plate and still gets all three, so the starting plate
  // does not matter.
  CHECK(gCurrentPlateSet.present[2] == 1);
  // The list holds the waiting sets alone. The set of the first job has moved there, and the new
  // one is current and not counted.
  CHECK(listed() == 1);
  identify("a_cyan.tif"); // again: the older set of the job goes
  // The set of the second job went to the list while the old set of the first job left it, so the
  // count stays 1 instead of growing with each opening.
  CHECK(listed() == 1);
  CHECK(lstrcmpiA(gCurrentPlateSet.jobFileName, a.c_str()) == 0);
  REQUIRE(MakePlateSetCurrent(b.c_str(), 0) == 1);
  CHECK(gCurrentPlateSet.plateCount == 3);
  // The two sets changed places: the first job's set now waits and the second job's set is
  // current.
  CHECK(listed() == 1);
  CHECK(FindPlateSet(a.c_str(), 0) != nullptr);
  CHECK(messages.boxes.boxes.empty());
  FreePlateSetList(1); // user files: only their tables go
  for (const char* name : {"a_cyan.tif", "a_black.tif", "b_cyan.tif"}) CHECK(PathExists(folder + name));
  RemoveFolderTree(folder);
}

TEST_CASE("Spot channels of a separated band go into the inks by their names", "[colour][spots]") {
  MergeState state;
  int orange = AddSpot("Quill Orange", 0, 5000, 10000, 0);
  const SpotColor* listed = GetSpotColorAt(orange);
  // the channels come in the interpreter's order, not the job's
  SeparationChannel channels[] = {
      {6, "Quill Unlisted", {65535, 0, 32768, 0}},
      {4, "Quill Orange", {0, 65535, 65535, 0}}, // the list's definition wins over the alternate
      {5, "", {65535, 65535, 65535, 65535}},    // no name: no channel
      {9, "Quill Beyond", {65535, 0, 0, 0}},    // not a spot byte
  };
  SeparationChannelMap map = {};
  int16_t showNames = SpotShowNames;
  SpotShowNames = 1;
  {
    LineRecorder shown;
    REQUIRE(MapSeparationChannels(channels, 4, &map) == 2);
    // the next page meets Quill Orange again and a new name
    SeparationChannel nextPage[] = {{4, "Quill Orange", {0, 0, 0, 0}}, {5, "Quill Later", {0, 0, 0, 65535}}};
    // The next page is mapped on a copy, because the pixel checks below still need the first
    // page's sources and curves.
    SeparationChannelMap later = map;
    REQUIRE(MapSeparationChannels(nextPage, 2, &later) == 2);
    std::vector<std::string> texts;
    for (const RecordedLine& line : shown.lines) texts.push_back(line.text);
    CHECK(texts == std::vector<std::string>{"Spots: Quill Unlisted", "Spots: Quill Orange", "Spots: Quill Later"});
  }
  SpotShowNames = showNames;
  // Accepted channels fill the map without gaps in the order they came, so byte 6 is entry 0 and
  // byte 4 entry 1.
  CHECK(map.source[0] == 6);
  CHECK(map.source[1] == 4);
  REQUIRE(listed);
  CHECK(memcmp(map.curves[1], listed->curves, sizeof map.curves[1]) == 0);

  // C M Y K, orange (4), an unnamed channel (5), unlisted (6), channel 7
  const uint8_t pixels[][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},          {10, 20, 30, 40, 0, 0, 0, 0},   {0, 0, 0, 0, 255, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 255, 0},        {0, 0, 0, 0, 0, 0, 128, 0},     {0, 0, 0, 0, 0, 200, 0, 200},
      {100, 250, 0, 7, 128, 0, 51, 0},   {255, 255, 255, 255, 255, 0, 255, 0},
  };
  const int count = (int)(sizeof pixels / sizeof pixels[0]);
  for (int inkCount : {4, 6}) {
    CAPTURE(inkCount);
    std::vector<uint8_t> inks((size_t)count * inkCount, 0xEE);
    MergeSeparatedPixels(&map, &pixels[0][0], inks.data(), inkCount, count);
    for (int x = 0; x < count; ++x) {
      CAPTURE(x);
      const uint8_t* p = pixels[x];
      // unlisted at tint v: C v, Y v x 32768 / 65535, rounded
      const int unlisted[4] = {p[6], 0, (p[6] * 32768 + 32767) / 65535, 0};
      for (int c = 0; c < inkCount; ++c) {
        // The pixel starting 100, 250, 0, 7 gives cyan 100 + 0 + 51 = 151, magenta 250 + 64 capped
        // at 255, yellow 0 + 128 + 26 = 154 and black 7. Inks beyond the fourth come from the
        // listed colour's curves alone.
        int want = c < 4 ? p[c] + listed->curves[c][p[4]] + unlisted[c] : listed->curves[c][p[4]];
        CHECK((int)inks[(size_t)x * inkCount + c] == std::min(255, want));
      }
    }
  }
  CHECK(listed->curves[1][255] == 128); // 50 % magenta at full tint
  CHECK(listed->curves[2][255] == 255);

  SECTION("a spot scan records each name with its alternate values") {
    SpotScanState saved = gSpotScanState;
    int32_t mode = gSpotScanMode;
    memset(&gSpotScanState, 0, sizeof gSpotScanState);
    gSpotScanMode = 1;
    // 65535 is full ink, and 13107 is a fifth of it, or 2000 in the list's hundredths of a
    // percent.
    SeparationChannel met[] = {{5, "Quill Scanned", {0, 65535, 13107, 0}}};
    CHECK(MapSeparationChannels(met, 1, &map) == 1);
    gSpotScanMode = mode;
    // Taken out before the saved state goes back, since the next line overwrites it.
    int added = gSpotScanState.added;
    gSpotScanState = saved;
    CHECK(added == 1);
    const SpotColor* scanned = GetSpotColorAt(FindSpotColor("Quill Scanned", 0));
    REQUIRE(scanned);
    CHECK(scanned->inks[0] == 0);
    CHECK(scanned->inks[1] == 10000);
    CHECK(abs(scanned->inks[2] - 2000) <= 20);
    CHECK(scanned->inks[3] == 0);
  }
}

TEST_CASE("A contour name draws no ink while contours are on", "[colour][spots]") {
  MergeState state;
  int32_t contours = ContoursOn;
  char names[20][64];
  memcpy(names, ContourName, sizeof names);
  memset(ContourName, 0, sizeof ContourName);
  lstrcpyA(ContourName[3], "CutContour");
  // Code that reads this cell has to stop at 64 characters by itself, or it would run into the
  // next cell.
  memset(ContourName[5], 'Q', sizeof ContourName[5]); // a full cell of 64 characters, no zero
  AddSpot("CutContour", 10000, 0, 0, 0);
  const std::string full(64, 'Q');
  SeparationChannel channels[] = {{4, "cutcontour", {0, 65535, 0, 0}}, {5, full.c_str(), {0, 0, 65535, 0}},
                                  {6, "CutContour2", {65535, 0, 0, 0}}};
  uint8_t curves[4][256];
  for (int on : {1, 0}) {
    CAPTURE(on);
    ContoursOn = on;
    SeparationChannelMap map = {};
    // The contour channels are still mapped and counted when contours are on; they add no ink, but
    // the number of channels does not change.
    REQUIRE(MapSeparationChannels(channels, 3, &map) == 3);
    const uint8_t pixel[8] = {10, 20, 30, 40, 255, 255, 255, 0};
    uint8_t inks[4];
    MergeSeparatedPixels(&map, pixel, inks, 4, 1);
    // on: only CutContour2 (through its alternate, cyan) adds ink; off: the
    // list's CutContour adds cyan and the full name its yellow alternate
    const uint8_t want[2][4] = {{255, 20, 30, 40}, {255, 20, 255, 40}};
    CHECK(memcmp(inks, want[on ? 0 : 1], 4) == 0);
    // The call reports success in both states. With contours on it delivers curves of zeros, so a
    // caller needs no special case.
    REQUIRE(GetSpotProcessCurves("CUTCONTOUR", curves) == 1);
    CHECK(curves[0][255] == (on ? 0 : 255));
    // The answer depends on the switch as well as the name: the same name is no contour once
    // ContoursOn is 0.
    CHECK(IsContourSpotName(full.c_str()) == on);
    // A name of 65 characters must not match a cell of 64 by its beginning alone.
    CHECK(IsContourSpotName((full + "Q").c_str()) == 0);
    CHECK(IsContourSpotName("") == 0);
    // an RGB row's spot channel of the contour name takes nothing from white
    gJobSpotChannels = SpotChannelMap{};
    gJobSpotChannels.count = 1;
    gJobSpotChannels.name[0] = "CUTCONTOUR";
    uint8_t rgb[4] = {250, 240, 230, 255};
    PlaneRow row = {};
    row.pixelCount = 1, row.step = 4;
    for (int c = 0; c < 4; ++c) row.channel[c] = rgb + c;
    MergeSpotChannelsToRgb(&row, 3);
    CHECK((int)rgb[0] == (on ? 250 : 0)); // off: the list's full cyan takes all red
    CHECK((int)rgb[1] == 240);
  }
  ContoursOn = contours;
  memcpy(ContourName, names, sizeof names);
}
