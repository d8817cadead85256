// The ink-set and printer capability queries as tables: which group each
// printer's settings select, planes and channels of the output, light and
// spot inks of each set, dot depths and doubled widths, and the ink order
// the planes are sent in (and back).
#include <catch2/catch.hpp>

#include "FamilyTestSupport.h"
#include "colour/ProfileSlots.h"
#include "resources/plovadlg.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"

namespace {

// One printer set-up of the query tables.
struct PrinterSetup {
  const char* name;
  int printer;
  int model;   // HPModel, NovaType, RolandType or Zelko series; 0 none
  int option;  // Nova6Color, gRolandFlags, gMimakiFlags, QuorelColors or the Zelko ink code
};

// Puts the printer globals into a known state before setting those of one printer, so options of
// an earlier row cannot leak into the next. The spot colour set globals are not touched, nor are
// the model globals of other printers, so a test that depends on a set must assign it itself.
void Apply(const PrinterSetup& s) {
  Printer = s.printer;
  gDisplayMode = gConvertRun = gContonePrinter = 0;
  CMYK = 354;
  gRolandFlags = gMimakiFlags = 0;
  QuorelColors = 0;
  gZelkoExtraChannelOption = 0;
  // The array gets the four-ink code throughout, then the chosen series alone gets the code of the
  // row. A wrong index in the query would therefore read 1256 and show up as four inks.
  for (int32_t& code : gZelkoSeriesInkCodes) code = 1256;
  switch (s.printer) {
  case PRINTER_HP: HPModel = (int16_t)s.model; break;
  case PRINTER_NOVAJET: NovaType = (int16_t)s.model, Nova6Color = s.option; break;
  case PRINTER_ROLAND: RolandType = s.model, gRolandFlags = s.option; break;
  case PRINTER_MIMAKI: gMimakiFlags = s.option; break;
  case PRINTER_QUOREL: QuorelColors = (int16_t)s.option; break;
  case PRINTER_ZELKO:
    gZelkoSeries = s.model;
    // The series number is turned into an array index: 1242 gives 0 and 1252 gives 10. A series
    // below 1242 would index before the array.
    gZelkoSeriesInkCodes[s.model - 1242] = s.option;
    break;
  }
}

} // namespace

TEST_CASE("Each printer's settings select its ink-set group and output planes", "[output][inksets]") {
  SavedOutputSettings saved;
  // The first set of each group is made active here because Apply leaves these three globals
  // alone.
  SpotColorSet = 822, SpotColor7Set = 831, SpotColor8Set = 825;
  struct Row {
    PrinterSetup setup;
    // The expected flags are not exclusive: seven and eight colour printers report extended as
    // well. The planes follow from them: 4 without extended, 6 with extended alone, 7 or 8 with
    // the matching flag.
    int extended, seven, eight, alternative, planes;
  } rows[] = {
      {{"HP 1000 Series", PRINTER_HP, HP_1000, 0}, 0, 0, 0, 0, 4},
      {{"HP 5000 Series", PRINTER_HP, HP_5000, 0}, 1, 0, 0, 0, 6},
      {{"NovaJet CMYK", PRINTER_NOVAJET, NOVA_CMYK_ONLY, 1349}, 0, 0, 0, 0, 4},
      {{"NovaJet 850C four colours", PRINTER_NOVAJET, NOVA_850C, 1347}, 0, 0, 0, 0, 4},
      {{"NovaJet 850C six colours", PRINTER_NOVAJET, NOVA_850C, 1348}, 1, 0, 0, 0, 6},
      {{"NovaJet 850C eight colours", PRINTER_NOVAJET, NOVA_850C, 1349}, 1, 0, 1, 0, 8},
      {{"Roland six colours", PRINTER_ROLAND, ROLAND_FJ500, 0x10}, 1, 0, 0, 0, 6},
      {{"Roland eight colours", PRINTER_ROLAND, ROLAND_FJ740, 0x20}, 1, 0, 1, 0, 8},
      {{"Roland variable dots only", PRINTER_ROLAND, ROLAND_FJ740, 0x40}, 0, 0, 0, 0, 4},
      {{"Mimaki six colours", PRINTER_MIMAKI, 0, 1}, 1, 0, 0, 0, 6},
      {{"Quorel seven colours", PRINTER_QUOREL, 0, 2}, 1, 1, 0, 0, 7},
      {{"Quorel eight colours", PRINTER_QUOREL, 0, 3}, 1, 0, 1, 0, 8},
      {{"Zelko 4710 four inks", PRINTER_ZELKO, 1242, 1256}, 0, 0, 0, 0, 4},
      {{"Zelko 4710 six inks", PRINTER_ZELKO, 1242, 1257}, 1, 0, 0, 0, 6},
      {{"Zelko 4710 eight inks", PRINTER_ZELKO, 1242, 1258}, 1, 0, 1, 0, 8},
      {{"Zelko K750 never extended", PRINTER_ZELKO, 1244, 1258}, 0, 0, 0, 0, 4},
      {{"Zelko Glidejet 110 eight-ink code gives six", PRINTER_ZELKO, 1252, 1258}, 1, 0, 0, 0, 6},
      {{"LightJet", PRINTER_LIGHTJET, 0, 0}, 0, 0, 0, 0, 4},
  };
  for (const Row& r : rows) {
    INFO(r.setup.name);
    Apply(r.setup);
    // Starting from -1, which no row expects, shows that the query wrote each output, zeros
    // included.
    int32_t e = -1, s = -1, g = -1, a = -1;
    CHECK(QueryInkSetGroup(&e, &s, &g, &a, 1) == r.extended);
    CHECK(e == r.extended);
    CHECK(s == r.seven);
    CHECK(g == r.eight);
    CHECK(a == r.alternative);
    CHECK(GetOutputPlaneCount() == r.planes);
  }
  // Catch2 runs the test case from the top once per section, so the table above is repeated and
  // each section then calls Apply for its own state.
  SECTION("display runs and contone printers count as four inks, RGB out") {
    Apply({"HP 5000", PRINTER_HP, HP_5000, 0});
    gDisplayMode = 1;
    int32_t e = -1;
    // The last argument decides whether the display mode counts. The same HP 5000 gives 0 with 1
    // and its own extended flag with 0. The outputs that are not wanted may be null.
    CHECK(QueryInkSetGroup(&e, nullptr, nullptr, nullptr, 1) == 0);
    CHECK(QueryInkSetGroup(&e, nullptr, nullptr, nullptr, 0) == 1);
    CHECK(GetOutputPlaneCount() == 3);
    CHECK(GetColorOutputChannelCount() == 0);
    CHECK(GetIndependentInkCount() == 3);
  }
  SECTION("the Zelko alternative mode") {
    Apply({"Stampjet UV 330", PRINTER_ZELKO, 1248, 1256});
    CHECK(IsZelkoAltInkMode() == 0);
    // The ink code stays at 1256, four inks, so the option alone turns the alternative mode on.
    // That mode sets extended too, yet gives 5 planes and not 6.
    gZelkoExtraChannelOption = 1;
    int32_t e, s, g, a;
    CHECK(IsZelkoAltInkMode() == 1);
    CHECK(QueryInkSetGroup(&e, &s, &g, &a, 1) == 1);
    CHECK(a == 1);
    CHECK(GetOutputPlaneCount() == 5);
  }
}

TEST_CASE("Light and spot inks, independent inks and profile channels of each ink set", "[output][inksets]") {
  SavedOutputSettings saved;
  Apply({"HP 5000", PRINTER_HP, HP_5000, 0});
  // The slot flags are kept by hand and put back at the end of the test. With the flags for five
  // to eight colours set together, one slot serves the rows that expect 5, 6, 7 or 8 profile
  // channels.
  uint32_t slotFlags = gProfileSlots[SLOT_OUT_SPOT].flags;
  gProfileSlots[SLOT_OUT_SPOT].flags = SLOTF_5_COLOURS | SLOTF_6_COLOURS | SLOTF_7_COLOURS | SLOTF_8_COLOURS;
  struct Row {
    int set;      // active set of its group
    // The first number of this line is what HasLightInks returns, the others its outputs. Two
    // light inks have no output of their own: set 822 gives light 1 and zeros for one, three and
    // four.
    int light, one, three, four;
    int spots, spotOne, spotTwo, spotThree, spotFour;
    // Independent inks are the four base inks plus spots or the two extra hexachrome inks; lights
    // do not count. Set 827 has three lights and one spot, so 8 planes but 4 + 1 = 5 independent
    // inks. The profile channels equal that number, except that they are 0 where it is just 4.
    int hexachrome, independent, profileChannels;
  } rows[] = {
      {822, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0},
      {823, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 6, 6},
      {824, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 6, 6},
      {831, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0},
      {832, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 6, 6},
      {833, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 7, 7},
      {825, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 6, 6},
      {826, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4, 0},
      {827, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 5, 5},
      {828, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 6, 6},
      {829, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 7, 7},
      {830, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 8},
  };
  for (const Row& r : rows) {
    INFO("ink set " << r.set);
    // The set numbers do not follow the group order: 822 to 824 are the six-colour group, 831 to
    // 833 the seven and 825 to 830 the eight, so 831 and up must be tested before the rest falls
    // to group 2.
    int group = r.set <= 824 ? 0 : r.set >= 831 ? 1 : 2;
    // The two groups that are not under test get their first set, so a query that looks at the
    // wrong group gives the answer of another row.
    SpotColorSet = group == 0 ? (int16_t)r.set : 822;
    SpotColor7Set = group == 1 ? (int16_t)r.set : 831;
    SpotColor8Set = group == 2 ? (int16_t)r.set : 825;
    // The printer of the group: HP 5000 (six), Quorel seven or eight.
    if (group == 0) Apply({"HP 5000", PRINTER_HP, HP_5000, 0});
    else Apply({"Quorel", PRINTER_QUOREL, 0, group == 1 ? 2 : 3});
    // The queries that take these flags are told the group directly. GetIndependentInkCount takes
    // no arguments and has to find it from the printer, which is why Apply above must agree with
    // the flags.
    int six = group == 0, seven = group == 1, eight = group == 2;
    int one = -1, three = -1, four = -1;
    CHECK(HasLightInks(six, seven, eight, 0, &one, &three, &four) == r.light);
    CHECK(one == r.one);
    CHECK(three == r.three);
    CHECK(four == r.four);
    int s1 = -1, s2 = -1, s3 = -1, s4 = -1;
    CHECK(HasSpotInks(0, six, seven, eight, 0, &s1, &s2, &s3, &s4) == r.spots);
    CHECK(s1 == r.spotOne);
    CHECK(s2 == r.spotTwo);
    CHECK(s3 == r.spotThree);
    CHECK(s4 == r.spotFour);
    CHECK(IsHexachromeInkSet(six, seven, eight, 0) == r.hexachrome);
    CHECK(GetIndependentInkCount() == r.independent);
    CHECK(GetSpotProfileChannelCount(six, seven, eight, 0) == r.profileChannels);
  }
  gProfileSlots[SLOT_OUT_SPOT].flags = slotFlags;
}

TEST_CASE("Dot depths and doubled widths follow the printer's modes", "[output][inksets]") {
  SavedOutputSettings saved;
  struct Row {
    PrinterSetup setup;
    int hpDoubleSetting;
    // The last two columns are the same function called with 0 and with 1: the doubling by the HP
    // setting, and the one that comes with variable dots.
    int dotBits, widthDoubled, variableDotWidth;
  } rows[] = {
      {{"HP 1000", PRINTER_HP, HP_1000, 0}, 1, 1, 0, 0},
      {{"HP 5000 double width", PRINTER_HP, HP_5000, 0}, 1, 1, 1, 0},
      {{"HP 5000 single width", PRINTER_HP, HP_5000, 0}, 0, 1, 0, 0},
      {{"Roland variable dots", PRINTER_ROLAND, ROLAND_FJ500, 0x40}, 0, 2, 0, 1},
      {{"Mimaki variable dots", PRINTER_MIMAKI, 0, 2}, 0, 2, 0, 1},
      {{"Mimaki six colours", PRINTER_MIMAKI, 0, 1}, 0, 1, 0, 0},
      {{"NovaJet", PRINTER_NOVAJET, NOVA_CMYK_ONLY, 0}, 0, 1, 0, 0},
  };
  for (const Row& r : rows) {
    INFO(r.setup.name);
    Apply(r.setup);
    // This is set after Apply, which does not reset it. The HP 1000 row has the setting on and
    // still expects 0, so the setting counts only together with a model that supports it.
    HPDoubleWidth = (int16_t)r.hpDoubleSetting;
    TIFFCorrection = 0;
    CHECK(GetDotSizeBits(0) == r.dotBits);
    CHECK(IsRasterWidthDoubled(0) == r.widthDoubled);
    CHECK(IsRasterWidthDoubled(1) == r.variableDotWidth);
    // A display run switches both kinds of doubling off, whatever the row has set. Apply clears
    // the mode again for the next row.
    gDisplayMode = 1;
    CHECK(IsRasterWidthDoubled(0) == 0);
    CHECK(IsRasterWidthDoubled(1) == 0);
  }
  // With argument 1 the depth comes from the job header and not from the printer, so the printer
  // left by the last row does not matter.
  gJobHeader.flags = JOBHDR_TWO_BIT_DOTS;
  CHECK(GetDotSizeBits(1) == 2);
  // When both depth flags are set the larger one wins.
  gJobHeader.flags = JOBHDR_TWO_BIT_DOTS | JOBHDR_FOUR_BIT_DOTS;
  CHECK(GetDotSizeBits(1) == 4);
  CHECK(GetDotSizeBits(2) == 0);
}

TEST_CASE("Planes go out in the printer's ink order and come back", "[output][inksets]") {
  SavedOutputSettings saved;
  int32_t savedOrder[9];
  // The installed order is a global that the section below overwrites, so it is kept here and
  // copied back at the end.
  memcpy(savedOrder, Installed8LightOrder, sizeof savedOrder);
  // The planes are told apart by address alone, so the cells need no contents.
  uint8_t cells[8];
  auto canonical = [&](uint8_t** planes) {
    for (int i = 0; i < 8; ++i) planes[i] = &cells[i];
  };
  // Turns each pointer back into the number of the plane it was at the start, with -1 for a null
  // pointer.
  auto order = [&](uint8_t** planes) {
    std::vector<int> out;
    for (int i = 0; i < 8; ++i) out.push_back(planes[i] ? (int)(planes[i] - cells) : -1);
    return out;
  };
  struct Row {
    const char* name;
    int printer, count, group, set;
    // Entry i is the canonical number of the plane sent at place i. The leading 3, 0, 1, 2 sends
    // black first, then cyan, magenta and yellow. The test passes eight pointers even for smaller
    // counts, so the entries past the count show that those planes stay where they are.
    std::vector<int> expected;
  } rows[] = {
      {"four planes: black, cyan, magenta, yellow", PRINTER_HP, 4, 0, 822, {3, 0, 1, 2, 4, 5, 6, 7}},
      {"six planes of the light set", PRINTER_HP, 6, 0, 822, {3, 0, 1, 2, 4, 5, 6, 7}},
      {"hexachrome with lights", PRINTER_QUOREL, 8, 2, 825, {3, 0, 1, 2, 6, 7, 4, 5}},
      {"eight lights", PRINTER_QUOREL, 8, 2, 826, {3, 0, 1, 2, 6, 7, 4, 5}},
      {"one spot", PRINTER_QUOREL, 8, 2, 827, {3, 0, 1, 2, 5, 6, 7, 4}},
      {"three spots", PRINTER_QUOREL, 8, 2, 829, {3, 0, 1, 2, 7, 4, 5, 6}},
      {"seven-colour spots", PRINTER_QUOREL, 7, 1, 832, {3, 0, 1, 2, 4, 5, 6, 7}},
      {"Roland eight lights", PRINTER_ROLAND, 8, 2, 826, {3, 0, 1, 2, 4, 5, 6, 7}},
      {"Roland four spots", PRINTER_ROLAND, 8, 2, 830, {3, 0, 1, 2, 4, 5, 6, 7}},
  };
  for (const Row& r : rows) {
    INFO(r.name);
    Printer = r.printer;
    SpotColorSet = r.group == 0 ? (int16_t)r.set : 822;
    SpotColor7Set = r.group == 1 ? (int16_t)r.set : 831;
    // Sets 827 and 829 show the rule for places 4 to 7 on the Quorel: lights go before spots. Set
    // 829 has its spots in planes 4 to 6 and its light in 7, so 7 is sent first. The Roland keeps
    // the canonical order there.
    SpotColor8Set = r.group == 2 ? (int16_t)r.set : 825;
    uint8_t* planes[8];
    canonical(planes);
    ReorderPlanesToInkOrder(planes, r.count, r.group, 0);
    CHECK(order(planes) == r.expected);
    // The last argument 1 undoes the reordering. It needs the same count, group and active set as
    // the first call, as the order is worked out again from them.
    ReorderPlanesToInkOrder(planes, r.count, r.group, 1);
    CHECK(order(planes) == std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7});
  }
  SECTION("an installed order replaces the default one, and is undone") {
    Printer = PRINTER_QUOREL;
    SpotColor8Set = 826;
    // The numbers 4 to 7 of an installed order count in the default sending order 6, 7, 4, 5, not
    // in canonical planes. So 7, 6, 5, 4 become planes 5, 4, 7, 6, as checked below, while 0 to 3
    // are taken as they stand.
    const int32_t installed[9] = {0, 1, 2, 3, 7, 6, 5, 4, 1};
    memcpy(Installed8LightOrder, installed, sizeof installed);
    uint8_t* planes[8];
    canonical(planes);
    ReorderPlanesToInkOrder(planes, 8, 2, 0);
    CHECK(order(planes) == std::vector<int>{0, 1, 2, 3, 5, 4, 7, 6});
    ReorderPlanesToInkOrder(planes, 8, 2, 1);
    CHECK(order(planes) == std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7});
    // An order that names a channel twice is not used.
    const int32_t broken[9] = {0, 0, 2, 3, 4, 5, 6, 7, 1};
    memcpy(Installed8LightOrder, broken, sizeof broken);
    canonical(planes);
    ReorderPlanesToInkOrder(planes, 8, 2, 0);
    CHECK(order(planes) == std::vector<int>{3, 0, 1, 2, 6, 7, 4, 5});
  }
  memcpy(Installed8LightOrder, savedOrder, sizeof savedOrder);
}

TEST_CASE("Output channel names of a four-ink printer come from the string table", "[output][inksets]") {
  SavedOutputSettings saved;
  Apply({"HP 1000", PRINTER_HP, HP_1000, 0});
  const char* expected[4] = {"black", "cyan", "magenta", "yellow"};
  // The channels are numbered in sending order, so 0 is black, unlike the canonical planes where
  // black is 3.
  for (int channel = 0; channel < 4; ++channel) {
    char name[64] = "?";
    GetOutputChannelName(name, channel, sizeof name);
    CHECK(std::string(name) == expected[channel]);
  }
  char name[64] = "?";
  // A channel past the last ink gives an empty name, and the buffer is written even then: the "?"
  // must be gone.
  GetOutputChannelName(name, 4, sizeof name);
  CHECK(std::string(name).empty());
}

TEST_CASE("A job in L*a*b* colours without the transform to its output is aborted, naming the profile", "[output][inksets]") {
  SavedOutputSettings saved;
  Apply({"HP 1000", PRINTER_HP, HP_1000, 0});
  struct {
    const char* name;
    int display;
    // The leading space belongs to the text, as it is appended directly to the message and to the
    // "Missing profile:" line.
    const char* kind;
  } cases[] = {{"display run", 1, " RGB"}, {"CMYK printer", 0, " CMYK"}};
  for (const auto& c : cases) {
    INFO(c.name);
    gDisplayMode = c.display;
    gJobHeader.flags = 0;
    CHECK(CheckLabOutputProfile(nullptr) == 0); // no L*a*b* colours: nothing to check
    gJobHeader.flags = JOBHDR_LAB;
    // The recorders are made after the call that must stay silent and anew for each case, so the
    // count of one box belongs to the failing call alone.
    MessageBoxRecorder boxes;
    LineRecorder lines;
    CHECK(CheckLabOutputProfile(nullptr) == 1);
    REQUIRE(boxes.boxes.size() == 1);
    CHECK(boxes.boxes[0].textId == IDS_LAB_NEEDS_PROFILE);
    CHECK(boxes.boxes[0].captionId == IDS_CAPTION_ERROR);
    CHECK(boxes.boxes[0].extraText == c.kind);
    bool lineSeen = false;
    for (const RecordedLine& line : lines.lines)
      lineSeen = lineSeen || line.text.find(std::string("Missing profile:") + c.kind) != std::string::npos;
    CHECK(lineSeen);
  }
}

TEST_CASE("Light-ink sources are packed to the front with their shares", "[output][inksets]") {
  SavedOutputSettings saved;
  int32_t savedConvert[16][4];
  memcpy(savedConvert, LightInkConvert, sizeof savedConvert);
  Apply({"Quorel eight", PRINTER_QUOREL, 0, 3});
  SpotColor8Set = 826;
  struct {
    // Entry i of a row is the source of light ink i, and -1 stands for none.
    int32_t row[4];
    int sources[4];
    // A share is 1 where a packed source equals the one after it: 3, 3, 0 gives 1, 0, 0. Equal
    // entries of -1 do not count as shared.
    int shares[3];
  } cases[] = {
      {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 0, 0}},
      {{-1, 1, -1, 1}, {1, 1, -1, -1}, {1, 0, 0}},
      {{3, -1, 3, 0}, {3, 3, 0, -1}, {1, 0, 0}},
      {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The rows of the table start at set 822, so the active set 826 uses row 4.
    memcpy(LightInkConvert[826 - 822], c.row, sizeof c.row);
    int s[4], share[3];
    GetLightInkConversions(0, 0, 1, 0, &s[0], &s[1], &s[2], &s[3], &share[0], &share[1], &share[2]);
    for (int i = 0; i < 4; ++i) CHECK(s[i] == c.sources[i]);
    for (int i = 0; i < 3; ++i) CHECK(share[i] == c.shares[i]);
    // This query goes by the original slot and not the packed one. For the row 3, -1, 3, 0 slot 1
    // has no source, although the second packed source is 3.
    for (int slot = 0; slot < 4; ++slot) CHECK(HasLightInkSource(slot) == (c.row[slot] >= 0));
  }
  memcpy(LightInkConvert, savedConvert, sizeof savedConvert);
}
