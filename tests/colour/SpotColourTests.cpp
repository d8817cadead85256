// The spot colour list, the spot-colour file and the ink sets: name patterns,
// look-ups, tint curves, the colours recorded from a scanned job, L*a*b*
// colours through the colour library, and the installed ink names.
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include <vector>

#include "ColourTest.h"
#include "colour/BandConversion.h"
#include "colour/ColourEvaluation.h"
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "resources/plovadlg.h"
#include "shell/SettingsVariables.h"
#include "shell/SpotColourFile.h"

namespace {

// An empty list and the switches off, for one test.
struct SpotListState {
  // These initialisers run before the constructor body, so they hold the settings as the test
  // found them.
  int16_t overwrite = SpotOverwrite, ignoreFast = IgnoreFastSpots;
  SpotListState() { Reset(); }
  ~SpotListState() {
    // The list is emptied again rather than restored, so a test that needs entries has to add them
    // itself.
    Reset();
    SpotOverwrite = overwrite, IgnoreFastSpots = ignoreFast;
  }
  static void Reset() {
    // With 0 the pinned colours go too; with 1 they would stay and shift the positions that the
    // tests expect.
    FreeSpotColors(0);
    gSameSpotForAllSuffixes = 0, gUseLabForNamedColors = 0;
    gSpotScanState = SpotScanState{};
  }
};

// Ink amounts are in hundredths of a percent, so 10000 is full ink. The other fields stay 0.
SpotColorSpec Inks(int c, int m, int y, int k, int flags = 0) {
  SpotColorSpec spec = {};
  spec.inks[0] = c, spec.inks[1] = m, spec.inks[2] = y, spec.inks[3] = k;
  spec.flags = flags;
  return spec;
}

void AddNamed(const char* name, int c = 0, int m = 0, int y = 0, int k = 0) {
  SpotColorSpec spec = Inks(c, m, y, k);
  // A failed addition stops the test here, because the later checks depend on list positions.
  REQUIRE(AddSpotColor(&spec, name) == 1);
}

// Returns the names in list order, which is the order of addition, so a comparison with the result
// checks order as well as content.
std::vector<std::string> ListNames() {
  std::vector<std::string> names;
  for (SpotColor* colour = gSpotColors; colour; colour = colour->next) {
    char name[256];
    GetSpotColorName(colour, name, sizeof name);
    names.push_back(name);
  }
  return names;
}

int CountNamed(const char* wanted) {
  int n = 0;
  // Case is ignored, so two entries that differ in case alone count as 2 and show up as a
  // duplicate.
  for (const std::string& name : ListNames()) n += lstrcmpiA(name.c_str(), wanted) == 0;
  return n;
}

} // namespace

TEST_CASE("Stored spot names match as patterns", "[colour][spots]") {
  struct Case {
    const char* name;
    const char* stored;
    // The expected result is 0 for no match, 1 for the same name apart from case, and 2 for a
    // match through a wildcard. appendStar treats the stored name as if it ended in a star.
    int wildcards, appendStar, expected;
  } cases[] = {
      {"pantone 123 c", "PANTONE 1*", 1, 0, 2},
      {"Pantone 123", "PANTONE 12?", 1, 0, 2},
      {"Pantone 1234", "PANTONE 12?", 1, 0, 0},
      {"P", "P?", 1, 0, 0},
      {"Reflex Blue", "reflex blue", 0, 0, 1},
      {"Reflex Blue CV", "Reflex Blue", 1, 1, 2},
      {"Reflex Blue CV", "Reflex Blue", 1, 0, 0},
      {"Reflex Blue CV", "Reflex*", 0, 0, 0},
      {"ABC", "A?C", 1, 0, 2},
      {"ABD", "A?C", 1, 0, 0},
      {"AB", "A?C", 1, 0, 0},
      {"Anything", "*", 1, 0, 2},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name, c.stored, c.wildcards, c.appendStar);
    // A question mark stands for exactly one character: "PANTONE 12?" takes "Pantone 123" but not
    // "Pantone 1234", and "P?" does not take "P". With wildcards off the star in "Reflex*" is an
    // ordinary character.
    CHECK(MatchSpotNamePattern(c.name, c.stored, c.wildcards, c.appendStar) == c.expected);
  }
}

TEST_CASE("Look-ups prefer an exact name, then the most specific pattern", "[colour][spots]") {
  SpotListState state;
  // The order of these four calls fixes the positions 0 to 3 that the look-ups return.
  AddNamed("PANTONE *");
  AddNamed("PANTONE 1*");
  AddNamed("Warm Red");
  AddNamed("PANTONE 123 C");
  CHECK(FindSpotColor("PANTONE 456 C", 1) == 0);
  CHECK(FindSpotColor("PANTONE 123 C", 1) == 3); // the later exact match wins
  CHECK(FindSpotColor("pantone 199 c", 1) == 1); // more literal characters
  // With patterns switched off, "PANTONE 1*" no longer counts and -1 reports that nothing was
  // found.
  CHECK(FindSpotColor("PANTONE 199 C", 0) == -1);
  CHECK(FindSpotColor("warm red", 0) == 2);
  CHECK(FindSpotColor("Warm Red 2", 1) == -1);
  gSameSpotForAllSuffixes = 1;
  // The switch lets a stored name match with anything after it, so the look-up that gave -1 above
  // now finds "Warm Red" at 2.
  CHECK(FindSpotColor("Warm Red 2", 1) == 2);
  // The arguments are two patterns with their list positions, and the position of the better one
  // comes back. "PANTONE 12?" has ten literal characters against nine in "PANTONE 1*".
  CHECK(PickBetterSpotMatch("PANTONE 12?", 5, "PANTONE 1*", 2) == 5);
  CHECK(PickBetterSpotMatch("A??", 5, "A*", 2) == 5); // same literals, more characters
  CHECK(PickBetterSpotMatch("A?", 5, "A*", 2) == 2);  // a tie keeps the earlier one
  CHECK(PickBetterSpotMatch("?A", 5, "A?", 2) == 5);  // the literal lies later
  CHECK(PickBetterSpotMatch("A?", 5, "?A", 2) == 2);

  SECTION("positions count entries without a name") {
    SpotColor* second = GetSpotColorAt(1);
    REQUIRE(second);
    DeleteAtom(second->nameAtom);
    // Clearing the field as well keeps the entry from referring to an atom that has just been
    // released.
    second->nameAtom = 0;
    // A null result does not mean the end of the list. The nameless entry still holds position 1,
    // so "Warm Red" stays at 2 and position 3 can still be read.
    CHECK(GetSpotColorAt(1) == nullptr);
    CHECK(FindSpotColor("Warm Red", 0) == 2);
    CHECK(GetSpotColorAt(3) != nullptr);
    CHECK(GetSpotColorAt(4) == nullptr);
    CHECK(GetSpotColorAt(-1) == nullptr);
  }
}

TEST_CASE("Tint curves scale each ink with rounding at the first decimal", "[colour][spots]") {
  SpotListState state;
  AddNamed("Half", 5000, 10000, 0, 2500);
  SpotColor* colour = GetSpotColorAt(0);
  REQUIRE(colour);
  // The byte value is the ink share of 255, rounded: 5000 gives 127.5 and so 128, 2500 gives 63.75
  // and so 64.
  CHECK(colour->device[0] == 128);
  CHECK(colour->device[1] == 255);
  CHECK(colour->device[3] == 64);
  // The device values are there once the colour is added; the curves are built by this separate
  // call before they are read.
  BuildSpotTintCurves(colour);
  const uint8_t* half = colour->curves[0];
  CHECK(half[0] == 0);
  // Halves round up: tint 1 gives 0.5 and so 1, tint 2 gives 1, tint 3 gives 1.5 and so 2.
  CHECK(half[1] == 1);
  CHECK(half[2] == 1);
  CHECK(half[3] == 2);
  CHECK(half[255] == 128);
  for (int j = 0; j < 256; ++j) {
    CAPTURE(j);
    CHECK(colour->curves[1][j] == j);
    CHECK(colour->curves[2][j] == 0);
    // Adding 5000 before the integer division rounds to nearest. Tint 2 at 25 % is (5000 + 5000) /
    // 10000 = 1.
    CHECK(colour->curves[3][j] == (j * 2500 + 5000) / 10000);
  }
}

TEST_CASE("Named colours of a scanned job are recorded once and overwritten only when allowed",
          "[colour][spots]") {
  SpotListState state;
  START_COLOUR_TEST();
  SpotOverwrite = 0;
  const uint8_t first[8] = {255, 128, 0, 0};
  const uint8_t other[8] = {0, 0, 255, 0};
  REQUIRE(RecordJobSpotColor("Job Blue", 1, first) == 1);
  CHECK(gSpotScanState.added == 1);
  SpotColor* colour = GetSpotColorAt(FindSpotColor("Job Blue", 0));
  REQUIRE(colour);
  CHECK(colour->inks[0] == 10000);
  // The byte 128 becomes 128 x 10000 / 255 = 5019.6, rounded to 5020, and converting that back
  // gives 128 again.
  CHECK(colour->inks[1] == 5020);
  CHECK(colour->device[1] == 128);

  SECTION("the same values again are kept without a question") {
    gSpotScanState.flags &= ~0xEu;
    RecordJobSpotColor("Job Blue", 1, first);
    CHECK(messages.boxes.boxes.empty());
    CHECK(gSpotScanState.duplicates == 1);
  }
  SECTION("No keeps the definition; Cancel ends all questions and recordings of the job") {
    messages.boxes.answer = IDNO;
    gSpotScanState.flags &= ~0xEu;
    // The answer itself is returned, so a non-zero result does not prove that the new values were
    // stored. Cancel gives 0.
    CHECK(RecordJobSpotColor("Job Blue", 1, other) == IDNO);
    REQUIRE(messages.boxes.boxes.size() == 1);
    CHECK(messages.LastText() == IDS_OVERWRITE_SPOT);
    CHECK(messages.LastCaption() == IDS_CAPTION_INFORMATION);
    CHECK(messages.LastExtra() == "Job Blue");
    CHECK(colour->inks[0] == 10000);
    messages.boxes.answer = IDCANCEL;
    gSpotScanState.flags &= ~0xEu;
    CHECK(RecordJobSpotColor("Job Blue", 1, other) == 0);
    // "Job Green" is new and would need no question, yet it is refused: the Cancel given for "Job
    // Blue" still holds for later names.
    CHECK(RecordJobSpotColor("Job Green", 1, other) == 0);
    CHECK(FindSpotColor("Job Green", 0) == -1);
    CHECK(messages.boxes.boxes.size() == 2);
  }
  SECTION("Yes overwrites the inks and their device values") {
    messages.boxes.answer = IDYES;
    gSpotScanState.flags &= ~0xEu;
    RecordJobSpotColor("Job Blue", 1, other);
    // The entry is changed in place, so the pointer fetched before the call still reaches it.
    CHECK(colour->inks[0] == 0);
    CHECK(colour->inks[2] == 10000);
    CHECK(colour->device[2] == 255);
  }
  SECTION("with SpotOverwrite on nothing is asked") {
    SpotOverwrite = 1;
    gSpotScanState.flags &= ~0xEu;
    RecordJobSpotColor("Job Blue", 1, other);
    CHECK(messages.boxes.boxes.empty());
    CHECK(colour->inks[2] == 10000);
  }
  SECTION("RGB colours arrive in ink sense and keep the display colour") {
    const uint8_t rgb[3] = {0, 55, 255};
    RecordJobSpotColor("Screen Orange", 0, rgb);
    SpotColor* orange = GetSpotColorAt(FindSpotColor("Screen Orange", 0));
    REQUIRE(orange);
    // The bytes count ink rather than light, so the display colour is 255 minus each: 0, 55, 255
    // become 255, 200, 0.
    CHECK(orange->display[0] == 255);
    CHECK(orange->display[1] == 200);
    CHECK(orange->display[2] == 0);
    CHECK(orange->inks[0] == 0);
  }
}

TEST_CASE("Freeing the list keeps pinned colours and registers the default inks once", "[colour][spots]") {
  SpotListState state;
  AddDefaultInkSpotColors();
  std::vector<std::string> defaults = ListNames();
  const std::vector<std::string> expected = {
      "Light Cyan",        "Light Magenta",    "Hexachrome Cyan",   "Hexachrome Magenta", "Hexachrome Yellow",
      "Hexachrome Black",  "Hexachrome Orange", "Hexachrome Green", "Light Yellow",       "Light Black"};
  CHECK(defaults == expected);
  // A second registration must find the ten names already there and add no duplicates.
  AddDefaultInkSpotColors();
  CHECK(ListNames() == expected);
  SpotColor* orange = GetSpotColorAt(FindSpotColor("hexachrome orange", 0));
  REQUIRE(orange);
  CHECK((orange->flags & SPOT_PINNED) != 0);
  CHECK(orange->inks[1] == 5000);
  CHECK(orange->inks[2] == 8000);
  CHECK(gActiveInkSets[3] == 834);

  AddNamed("Own Colour", 100);
  // A known non-zero count, so that the 0 checked below has to come from FreeSpotColors.
  gSpotColorCount = 1;
  FreeSpotColors(1);
  CHECK(ListNames() == expected);
  CHECK(gSpotColorCount == 0);
  FreeSpotColors(0);
  CHECK(gSpotColors == nullptr);
  // Windows counts the references to an atom. Had the second registration taken one without adding
  // a list entry, the name would still be found here.
  CHECK(FindAtomA("Hexachrome Orange") == 0); // every atom reference went with its colour
}

TEST_CASE("Ink set channel names follow the installed-ink settings", "[colour][spots][inksets]") {
  SpotListState state;
  START_COLOUR_TEST();
  char saved[8][64];
  memcpy(saved, Installed1Spot, sizeof saved);
  int32_t convert[4];
  // The table starts with ink set 822, so set 827 has row 5.
  memcpy(convert, LightInkConvert[827 - 822], sizeof convert);

  SECTION("an ink set without extra-channel texts has no extra inks") {
    memset(Installed1Spot, 0, sizeof Installed1Spot);
    strcpy(Installed1Spot[0], "Cyan");
    SetInkSetChannelNames(827);
    CHECK(std::string(gInkChannelNames[2][0]) == "Cyan");
    // A channel without a text gets a null pointer, so code that reads these names has to test for
    // null first.
    for (int c = 1; c < 8; ++c) CHECK(gInkChannelNames[2][c] == nullptr);
    for (int c = 0; c < 4; ++c) {
      CHECK(gExtraInkChannels[2].names[c] == nullptr);
      CHECK(gExtraInkChannels[2].light[c] == 0);
    }
  }
  SECTION("light flags follow the light-ink table") {
    const char* names[8] = {"Cyan", "Magenta", "Yellow", "Black", "Light Cyan", "Light Magenta", "Light Black",
                            "Orange"};
    for (int c = 0; c < 8; ++c) strcpy(Installed1Spot[c], names[c]);
    // One entry for each extra channel: the process ink that the light ink belongs to, counted
    // from cyan = 0, or -1 for a spot ink. Light Cyan gives 0, Light Magenta 1, Light Black 3 and
    // Orange -1.
    const int32_t table[4] = {0, 1, 3, -1};
    memcpy(LightInkConvert[827 - 822], table, sizeof table);
    SetInkSetChannelNames(827);
    CHECK(gExtraInkChannels[2].light[0] == 1);
    CHECK(gExtraInkChannels[2].light[2] == 1);
    CHECK(gExtraInkChannels[2].light[3] == 0); // a spot ink
    CHECK(std::string(gExtraInkChannels[2].names[3]) == "Orange");

    // An installed ink without a definition gets a pinned empty one, and the user is told.
    AddDefaultInkSpotColors();
    // The default inks were added first, so the light inks already have definitions and Orange
    // alone causes a message.
    EnsureInstalledInkSpotColors(2);
    SpotColor* orange = GetSpotColorAt(FindSpotColor("Orange", 0));
    REQUIRE(orange);
    CHECK((orange->flags & SPOT_PINNED) != 0);
    CHECK(orange->inks[0] == 0);
    CHECK(messages.LastText() == IDS_NO_INSTALLED_INK_SPOT);
    CHECK(messages.LastCaption() == IDS_CAPTION_SPOT_COLORS);
    CHECK(messages.LastExtra() == "Orange");
    CHECK(messages.boxes.boxes.size() == 1);
    CHECK(gInstalledInkCounts[2] == 8);
  }
  SECTION("installed names are packed to the front of the group") {
    memset(Installed1Spot, 0, sizeof Installed1Spot);
    strcpy(Installed1Spot[0], "Cyan"), strcpy(Installed1Spot[2], "Yellow"), strcpy(Installed1Spot[5], "Black");
    SetInkSetChannelNames(827);
    // Channels 0, 2 and 5 close up to positions 0, 1 and 2. The spot list is empty here, yet no
    // message appears: process inks need no spot definition.
    EnsureInstalledInkSpotColors(2);
    CHECK(gInstalledInkCounts[2] == 3);
    CHECK(std::string(gInkChannelNames[2][1]) == "Yellow");
    CHECK(std::string(gInkChannelNames[2][2]) == "Black");
    CHECK(gInkChannelNames[2][3] == nullptr);
    CHECK(messages.boxes.boxes.empty());
  }
  memcpy(Installed1Spot, saved, sizeof saved);
  memcpy(LightInkConvert[827 - 822], convert, sizeof convert);
  // This has to follow the two copies above, since the names are built again from the restored
  // texts and light-ink table.
  SetInkSetChannelNames(SpotColor8Set);
}

TEST_CASE("Start-up names every channel of the default ink sets", "[colour][spots][inksets]") {
  SpotListState state;
  char light[6][64];
  char* settings[6] = {InstalledLight1, InstalledLight2, InstalledLight3, InstalledLight4, InstalledLight5,
                       InstalledLight6};
  // SetDefaultInkChannelNames overwrites these setting texts, so they are kept for the end of the
  // test.
  for (int c = 0; c < 6; ++c) memcpy(light[c], settings[c], 64);
  SetDefaultInkChannelNames();
  CHECK(std::string(InstalledLight5) == "Light Cyan");
  CHECK(std::string(InstalledInk2) == "Light Magenta");
  CHECK(std::string(InstalledUser1) == "Cyan");
  CHECK(std::string(InstalledUser5).empty());
  CHECK(std::string(InstalledHexLight5) == "Hexachrome Orange");
  CHECK(std::string(Installed7Light[6]) == "Light Black");
  CHECK(std::string(Installed3Spot[4]) == "Light Black");
  CHECK(std::string(gHexachromeInkNames[5]) == "Hexachrome Green");
  CHECK(std::string(gAlternativeInkNames[2][5]) == "Clear_ink");
  CHECK(std::string(gInkChannelNameText[1][4]) == "Light Cyan");
  // Set 823 fills group 0, as set 827 filled group 2 in the test above, and it also changes the
  // setting text InstalledInkCyan.
  SetInkSetChannelNames(823);
  CHECK(std::string(gInkChannelNames[0][0]) == "Hexachrome Cyan");
  CHECK(std::string(InstalledInkCyan) == "Hexachrome Cyan");
  for (int c = 0; c < 6; ++c) memcpy(settings[c], light[c], 64);
  SetInkSetChannelNames(SpotColorSet);
}

TEST_CASE("An L*a*b* spot colour gets its curves from the output profile for the job", "[colour][spots]") {
  SpotListState state;
  START_COLOUR_TEST();
  REQUIRE(EnsureColourManagement());
  int32_t inks = gPageInkCount, autoSpot = UseAutoSpot;
  gPageInkCount = 4;
  UseAutoSpot = 0;
  SpotColorSpec spec = {};
  // With SPOT_LAB set, the first three ink fields hold L*, a* and b* in whole units instead of ink
  // amounts.
  spec.inks[0] = 50, spec.inks[1] = 20, spec.inks[2] = -30;
  spec.flags = SPOT_LAB;
  REQUIRE(AddSpotColor(&spec, "Lab Violet"));
  SpotColor* colour = GetSpotColorAt(0);

  SECTION("without a transform the colour stays without curves") {
    CHECK(ResolveLabSpotColor(colour) == 0);
    // The flag stays clear after a failure, so the colour still counts as unresolved when a
    // profile becomes available.
    CHECK((colour->flags & SPOT_CURVES_BUILT) == 0);
  }
  SECTION("through the CMYK output profile") {
    SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
    REQUIRE(ResolveLabSpotColor(colour) == 1);
    CHECK((colour->flags & SPOT_CURVES_BUILT) != 0);
    // Resolving writes the curves and leaves the L*a*b* values alone, so the colour can be worked
    // out again for another profile.
    CHECK(colour->inks[0] == 50);
    CHECK(colour->inks[1] == 20);
    CHECK(colour->inks[2] == -30);
    CHECK(colour->inks[3] == 0);
    // The 16-bit form scales L* 0..100 to 0..65535, so 50 becomes 32768. It stores a* and b* as
    // (value + 128) x 257: 20 gives 38036 and -30 gives 25186.
    const uint16_t lab16[3] = {32768, 20 * 257 + 32896, (uint16_t)(-30 * 257 + 32896)};
    uint8_t device[4];
    REQUIRE(TransformLabToInks(lab16, device, 1, 0, 1, 0));
    // Rules out a blank result, against which empty curves would pass the comparison below.
    CHECK((device[0] | device[1] | device[2]) != 0);
    for (int i = 0; i < 4; ++i) {
      CAPTURE(i);
      CHECK(abs(colour->curves[i][255] - device[i]) <= 1);
      CHECK(colour->curves[i][0] == 0);
    }
    ResetLabSpotCurves();
    CHECK((colour->flags & SPOT_CURVES_BUILT) == 0);
    CHECK(colour->curves[0][255] == 0);
  }
  gPageInkCount = inks, UseAutoSpot = autoSpot;
}

TEST_CASE("The spot-colour file reads its versions and skips invalid lines", "[colour][spots][file]") {
  SpotListState state;
  START_COLOUR_TEST();
  std::string path = TempFilePath("spt");
  SECTION("version 1, with the first line's switches") {
    // A full line holds the name, eight inks, a switch, three display values, three L*a*b* values
    // in hundredths and a second switch.
    WriteTextFile(path, {"Spot Color File Version 1",
                         "\"Deep Blue\", 10000, 7300, 0, 200, 0, 0, 0, 0, 1, 16, 24, 140, 2150, 1830, -5960, 1",
                         "\"BLUE\", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
                         "\"Blue\", 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
                         "\"Too Much\", 10001, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
                         "\"Three\", 1, 2, 3",
                         "\"Four\", 1, 2, 3, 4",
                         "\"\", 1, 2, 3, 4",
                         "\"Bad Lab\", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10001, 0, 0, 0"});
    REQUIRE(LoadOrSaveSpotColorFile(path.c_str(), 0) == 1);
    // "Blue" repeats "BLUE" apart from case, and the earlier line wins. "Too Much" and "Bad Lab"
    // each hold 10001, one over the limit, and "Three" has too few inks. Four inks are enough; the
    // remaining fields become 0.
    CHECK(ListNames() == std::vector<std::string>{"Deep Blue", "BLUE", "Four"});
    CHECK(gSpotColorCount == 3);
    CHECK(gSameSpotForAllSuffixes == 1);
    CHECK(gUseLabForNamedColors == 1);
    SpotColor* blue = GetSpotColorAt(0);
    CHECK(blue->inks[1] == 7300);
    CHECK(blue->device[1] == 186);
    CHECK(blue->display[2] == 140);
    CHECK(blue->lab[2] == -5960);
    CHECK(GetSpotColorAt(1)->inks[0] == 1);
    CHECK(GetSpotColorAt(2)->inks[3] == 4);
    CHECK(GetSpotColorAt(2)->inks[4] == 0);
  }
  SECTION("version 0 holds L*a*b* in whole units; an unknown version counts as 0") {
    for (const char* header : {"", "Spot Color File Version 2"}) {
      CAPTURE(header);
      // The second pass needs an empty list, or position 0 would still hold the entry of the
      // first.
      SpotListState::Reset();
      std::vector<std::string> lines;
      if (header[0]) lines.push_back(header);
      lines.push_back("\"Old\", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 54, -12, 7, 0");
      WriteTextFile(path, lines);
      REQUIRE(LoadOrSaveSpotColorFile(path.c_str(), 0) == 1);
      REQUIRE(GetSpotColorAt(0));
      // Whole units are multiplied by 100 on reading, so 54 becomes 5400 and matches what version
      // 1 stores.
      CHECK(GetSpotColorAt(0)->lab[0] == 5400);
      CHECK(GetSpotColorAt(0)->lab[1] == -1200);
    }
  }
  SECTION("a colour of the file replaces the pinned definition of an installed ink") {
    AddDefaultInkSpotColors();
    WriteTextFile(path, {"Spot Color File Version 1",
                         "\"light cyan\", 4000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"});
    REQUIRE(LoadOrSaveSpotColorFile(path.c_str(), 0) == 1);
    CHECK(CountNamed("Light Cyan") == 1);
    SpotColor* light = GetSpotColorAt(FindSpotColor("Light Cyan", 0));
    REQUIRE(light);
    CHECK(light->inks[0] == 4000);
    // Writing skips pinned colours, so the user's definition has to lose the pin or it would be
    // missing from the next saved file.
    CHECK((light->flags & SPOT_PINNED) == 0);
  }
  SECTION("writing skips pinned colours and reads back byte for byte") {
    AddDefaultInkSpotColors();
    SpotColorSpec spec = Inks(10000, 7300, 0, 200);
    spec.display[0] = 16, spec.display[1] = 24, spec.display[2] = 140;
    spec.lab[0] = 2150, spec.lab[1] = 1830, spec.lab[2] = -5960;
    REQUIRE(AddSpotColor(&spec, "Deep Blue"));
    REQUIRE(LoadOrSaveSpotColorFile(path.c_str(), 1) == 1);
    const std::string text = "Spot Color File Version 1\r\n"
                             "\"Deep Blue\", 10000, 7300, 0, 200, 0, 0, 0, 0, 0, 16, 24, 140, 2150, 1830, -5960, 0\r\n";
    CHECK(ReadFileContents(path) == text);
    // The list is emptied so that the second file can get its content from the first file alone.
    SpotListState::Reset();
    REQUIRE(LoadOrSaveSpotColorFile(path.c_str(), 0) == 1);
    std::string again = TempFilePath("spt");
    REQUIRE(LoadOrSaveSpotColorFile(again.c_str(), 1) == 1);
    CHECK(ReadFileContents(again) == text);
    DeleteFileA(again.c_str());
  }
  SECTION("an emptied list writes the header alone, so deleted colours stay deleted") {
    WriteTextFile(path, {"Spot Color File Version 1", "\"Old\", 1, 2, 3, 4"});
    SpotListState::Reset();
    REQUIRE(LoadOrSaveSpotColorFile(path.c_str(), 1) == 1);
    CHECK(ReadFileContents(path) == "Spot Color File Version 1\r\n");
  }
  SECTION("a 255-character line is read, and a longer one does not overflow") {
    std::string name(255 - 14, 'n'), longer(400, 'x'); // 14: the quotes and ", 1, 2, 3, 4"
    WriteTextFile(path, {"Spot Color File Version 1", "\"" + name + "\", 1, 2, 3, 4",
                         "\"" + longer + "\", 1, 2, 3, 4"});
    REQUIRE(LoadOrSaveSpotColorFile(path.c_str(), 0) == 1);
    CHECK(FindSpotColor(name.c_str(), 0) >= 0);
  }
  SECTION("a missing or empty file leaves the list and says so") {
    AddNamed("Kept");
    WriteTextFile(path, {});
    CHECK(LoadSpotColorFile(path.c_str(), 0) == 0);
    CHECK(messages.LastText() == IDS_FILE_NOT_FOUND);
    CHECK(messages.LastCaption() == IDS_CAPTION_OPEN);
    CHECK(messages.LastExtra() == path);
    REQUIRE(!messages.lines.lines.empty());
    CHECK(messages.lines.lines.back().text == "File Not Found: " + path);
    // The old entries survive, so the file has to prove readable before the list is cleared.
    CHECK(ListNames() == std::vector<std::string>{"Kept"});
    CHECK(LoadOrSaveSpotColorFile("", 0) == 0);
  }
  SECTION("loading a file replaces the unpinned colours") {
    AddNamed("Dropped");
    WriteTextFile(path, {"\"New\", 1, 2, 3, 4"});
    REQUIRE(LoadSpotColorFile(path.c_str(), 0) == 1);
    CHECK(FindSpotColor("Dropped", 0) == -1);
    CHECK(FindSpotColor("New", 0) >= 0);
    // Nothing in this section added the default inks: LoadSpotColorFile registers them itself,
    // unlike LoadOrSaveSpotColorFile.
    CHECK(FindSpotColor("Light Black", 0) >= 0);
  }
  DeleteFileA(path.c_str());
}

TEST_CASE("An ignored plate of a fast separation says why", "[colour][spots]") {
  SpotListState state;
  START_COLOUR_TEST();
  uint16_t counts[4];
  memcpy(counts, gInstalledInkCounts, sizeof counts);
  gInstalledInkCounts[0] = 6;
  IgnoreFastSpots = 0;
  WarnSpotColorsIgnored(5);
  REQUIRE(messages.lines.lines.size() == 1);
  CHECK(messages.lines.lines[0].text ==
        "Printer can only print in CMYK. Spot colors cannot be used with fast separations");
  CHECK(messages.LastText() == IDS_CMYK_ONLY_PRINTER);
  CHECK(messages.LastCaption() == IDS_CAPTION_SPOT_COLORS);
  // Clears the recorded messages so that the count of 1 below belongs to the second warning alone.
  messages.Clear();
  IgnoreFastSpots = 1;
  WarnSpotColorsIgnored(9);
  REQUIRE(messages.lines.lines.size() == 1);
  CHECK(messages.lines.lines[0].text == "Spot color is ignored because fast separations are in use");
  // With IgnoreFastSpots on, the reason goes to the message lines but no box interrupts the user.
  CHECK(messages.boxes.boxes.empty());
  memcpy(gInstalledInkCounts, counts, sizeof counts);
}
