// Rounding division, unit conversions, length texts and their parser.
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

// Pins down the integer arithmetic behind lengths: rounding, conversion between units, and the
// texts written and read for them. Lengths are mostly integers in hundredths of a point, so 7200
// is one inch; the divisor given to FormatLength and ParseLength sets another scale. Pixel lengths
// also depend on the global LayoutResolution[0], which has to be set before they are formatted or
// parsed. The last case joins both directions, feeding formatted text back to the parser through
// the helpers Format and Parse.
TEST_CASE("DivideRounded rounds the magnitude from half the divisor and keeps the sign") {
  struct {
    // The remainder is compared with half the divisor cut to a whole number, so odd divisors round
    // up early: 7 / 5 leaves 2, which reaches 5 / 2 = 2, and gives 2. A divisor of 1 has a half of
    // 0 and must still return the value unchanged. Only the low 16 bits of the divisor count:
    // 65546 acts as 10, and 65536 acts as 0, which returns the value itself. The extreme values
    // show that neither rounding nor taking the magnitude may overflow.
    int value, divisor, expected;
  } cases[] = {
      {15, 10, 2},       {14, 10, 1},      {-15, 10, -2},  {-14, 10, -1},   {7, 5, 2},     {6, 5, 1},
      {5, 0, 5},         {-5, 0, -5},      {5, 65536, 5},  {25, 65546, 3},  {0, 7, 0},     {1, 2, 1},
      {-1, 2, -1},       {1, 3, 1},        {2, 3, 1},      {45, 10, 5},     {44, 10, 4},   {2147483647, 2, 1073741824},
      {-2147483647 - 1, 10, -214748365},   {100, 1, 100},  {-100, 1, -100}, {-7, 5, -2},  {15, -10, -2},   {-15, -10, 2},
  };
  for (const auto& c : cases) {
    INFO(c.value << " / " << c.divisor);
    CHECK(DivideRounded(c.value, c.divisor) == c.expected);
  }
}

TEST_CASE("RoundToMultiple, RescaleByResolution and NormalizeQuarterTurns follow their rules") {
  // The flag asks for the next multiple up, but an exact multiple stays put. Without it the value
  // is cut towards zero, so -17 gives -16 and not -24.
  CHECK(RoundToMultiple(17, 8, false) == 16);
  CHECK(RoundToMultiple(17, 8, true) == 24);
  CHECK(RoundToMultiple(16, 8, true) == 16);
  CHECK(RoundToMultiple(-17, 8, false) == -16);
  CHECK(RescaleByResolution(100, 300, 600, true) == 200);
  CHECK(RescaleByResolution(101, 200, 300, true) == 151);  // 151.5 truncated
  CHECK(RescaleByResolution(101, 200, 300, false) == 152); // 151.5 rounded
  // A resolution of zero or below gives 0 instead of a division.
  CHECK(RescaleByResolution(100, 0, 300, false) == 0);
  CHECK(RescaleByResolution(100, 300, -1, true) == 0);
  struct {
    // Values from -3 to 3 are taken as quarter turns already; larger ones are degrees, rounded to
    // the nearest 90 with halves away from zero. So 134 gives 1, 135 gives 2, and 450 is five
    // turns, which leaves 1.
    int angle;
    // Asks for a result from 0 to 3, so that -90 becomes 3 instead of -1.
    bool positive;
    int expected;
  } turns[] = {{90, false, 1},  {134, false, 1}, {135, false, 2}, {360, false, 0}, {-90, true, 3},
               {-90, false, -1}, {3, false, 3},  {4, false, 0},   {-3, false, -3}, {270, false, 3},
               {-135, false, -2}, {-134, false, -1}, {450, false, 1}};
  for (const auto& c : turns) {
    INFO(c.angle << (c.positive ? " positive" : ""));
    CHECK(NormalizeQuarterTurns(c.angle, c.positive) == c.expected);
  }
}

TEST_CASE("SkipBlanks stops at the first character that is not white space") {
  const char* text = " \t\r\n\v\fx y";
  // Moves the caller's pointer as well as returning the character found there. At the end of the
  // text it returns the terminator, 0.
  CHECK(SkipBlanks(&text) == 'x');
  CHECK(*text == 'x');
  const char* empty = "   ";
  CHECK(SkipBlanks(&empty) == 0);
}

TEST_CASE("FormatByteSize gives one decimal in the largest fitting unit without overflow") {
  struct {
    // The size is count times unitSize, and the product can pass 32 bits: 65536 x 65536 is
    // 4294967296, which would wrap to 0. KB is the smallest unit, so 512 bytes read as 0.5 KB, and
    // GB is the largest, so big sizes keep growing in front of it.
    uint32_t count, unitSize;
    const char* expected;
  } cases[] = {
      {512, 1, "0.5 KB"},
      {3, 1024, "3.0 KB"},
      {1023, 1, "1.0 KB"}, // 0.999 rounds to ten tenths and carries
      {1, 1048576, "1.0 MB"},
      {1536, 1024, "1.5 MB"},
      {4000000000u, 1024, "3814.7 GB"},
      {65536, 65536, "4.0 GB"},
      {0, 0, "0.0 KB"},
  };
  for (const auto& c : cases) {
    char text[32];
    FormatByteSize(c.count, c.unitSize, text);
    INFO(c.count << " x " << c.unitSize);
    CHECK(std::string(text) == c.expected);
  }
}

TEST_CASE("Length conversions round by their own rules") {
  LayoutResolution[0] = 300;
  CHECK(HundredthPointsToMils(7200) == 1000);
  CHECK(HundredthPointsToMils(7199) == 1000);
  CHECK(HundredthPointsToMils(-7200) == -1000);
  CHECK(MilsToHundredthPoints(1000) == 7200);
  CHECK(MilsToHundredthPoints(1) == 7);   // 7.2
  CHECK(MilsToHundredthPoints(3) == 22);  // 21.6 rounds up
  CHECK(MilsToHundredthPoints(-3) == -22);
  // Goes through whole mils first: 7200 is 1000 mils, and at 300 dpi that is 300 pixels. The
  // rounding to mils comes before the rounding to pixels.
  CHECK(HundredthPointsToPixels(7200, 300) == 300);
  CHECK(HundredthPointsToPixels(-7200, 300) == -300);
  CHECK(HundredthPointsToPixels(36, 100) == 0);  // 5 mils at 100 dpi: exactly half a pixel rounds down
  CHECK(HundredthPointsToPixels(43, 100) == 1);  // 6 mils: 0.6 pixel
  CHECK(PixelsToPoints(1000, 300) == 240);       // 10 pixels at 300 dpi = 2.40 pt
  CHECK(PointsToMillimetres(2835) == 1000);
  CHECK(MillimetresToPoints(1000) == 2835);
  CHECK(PointsToMillimetres(-2835) == -1000);
  CHECK(InchesToMillimetres(1000) == 25400);
  CHECK(InchesToMillimetres(3) == 76);   // 76.2
  CHECK(InchesToMillimetres(-3) == -76); // negative values truncate
  CHECK(InchesToMillimetres(-2) == -50); // -50.8 truncates too
  CHECK(InchesToCentimetres(1000) == 2540);
  CHECK(MillimetresToInches(254) == 10);
  CHECK(MillimetresToInches(2540) == 100);
  CHECK(HundredthPointsToDots(7200, 11.811) == 300); // 25.4 mm at 11.811 dots/mm
  // The last argument selects the unit of the first: 0 inches, 1 millimetres, 2 points. A middle
  // argument of 0 leaves the length unscaled, while 500 halves it.
  CHECK(ConvertToHundredthPoints(1.0, 0, 0) == 7200);
  CHECK(ConvertToHundredthPoints(10.0, 0, 1) == 2835);
  CHECK(ConvertToHundredthPoints(12.346, 0, 2) == 1235);
  CHECK(ConvertToHundredthPoints(1.0, 500, 0) == 3600);
}

TEST_CASE("UnitFlagForSetting maps the Units codes") {
  CHECK(UnitFlagForSetting(239) == LENGTH_POINTS);
  CHECK(UnitFlagForSetting(240) == LENGTH_PICAS);
  CHECK(UnitFlagForSetting(241) == LENGTH_INCHES);
  CHECK(UnitFlagForSetting(242) == LENGTH_FEET);
  CHECK(UnitFlagForSetting(243) == LENGTH_MILLIMETRES);
  CHECK(UnitFlagForSetting(244) == LENGTH_CENTIMETRES);
  CHECK(UnitFlagForSetting(245) == LENGTH_METRES);
  CHECK(UnitFlagForSetting(246) == LENGTH_PIXELS);
  CHECK(UnitFlagForSetting(359) == LENGTH_INTERP_INCHES);
  CHECK(UnitFlagForSetting(360) == LENGTH_INTERP_MILLIMETRES);
  // A code outside the list falls back to points.
  CHECK(UnitFlagForSetting(0) == LENGTH_POINTS);
}

static std::string Format(int32_t value, uint32_t divisor, uint32_t flags) {
  char text[64] = "";
  FormatLength(value, divisor, text, flags);
  return text;
}

TEST_CASE("FormatLength writes lengths in every unit") {
  // FormatLength takes no resolution argument, so 7200 becomes "300x" only because of this value.
  LayoutResolution[0] = 300;
  struct {
    int32_t value;
    // value / divisor is the length in points: 1250 with 10 is 125 points. Picas hold 12 points,
    // so 3650 with 100 is 36.5 points, or 3 picas and 0.50; below one pica the "p" is left out. A
    // packed value keeps the length in its low bits, a count in the top byte and the sign flags
    // between them, so 500 with count 3 reads "5+3".
    uint32_t divisor, flags;
    const char* expected;
  } cases[] = {
      {7200, 100, LENGTH_INCHES, "1i"},
      {7199, 100, LENGTH_INCHES, "1i"},
      {14393, 100, LENGTH_INCHES, "2i"}, // 1999 mils: the fraction carries
      {10800, 100, LENGTH_INCHES, "1.50i"},
      {-150, 100, LENGTH_POINTS, "-1.50"},
      {0, 100, LENGTH_MILLIMETRES, "0"},
      {2835, 100, LENGTH_MILLIMETRES, "10mm"},
      {3650, 100, LENGTH_PICAS, "3p0.50"},
      {3600, 100, LENGTH_PICAS, "3p"},
      {600, 100, LENGTH_PICAS, "6"},
      {4200, 100, LENGTH_PICAS | LENGTH_DECIMAL_PICAS, "3.50p"},
      {86400, 100, LENGTH_FEET, "1ft"},
      {28346, 100, LENGTH_CENTIMETRES, "10cm"},
      {283465, 100, LENGTH_METRES, "1m"},
      {7200, 100, LENGTH_PIXELS, "300x"},
      {7200, 100, LENGTH_INCHES | LENGTH_NO_SUFFIX, "1"},
      {7200, 100, LENGTH_INCHES | LENGTH_COMMA_FIRST | LENGTH_COMMA_AFTER, ",1i,"},
      {7200, 100, LENGTH_INCHES | LENGTH_SPACE_AFTER, "1i "},
      {1250, 10, LENGTH_POINTS, "125"},
      {1255, 10, LENGTH_POINTS, "125.5"},
      {254, 1, LENGTH_INTERP_MILLIMETRES, "10"},
      {(int32_t)(500 | PACKED_PLUS_COUNT | (3u << 24)), 100, LENGTH_PACKED | LENGTH_POINTS, "5+3"},
      {(int32_t)(500 | PACKED_LESS), 100, LENGTH_PACKED | LENGTH_POINTS, "<5"},
      {(int32_t)(500 | PACKED_GREATER | PACKED_MINUS_COUNT | (2u << 24)), 100, LENGTH_PACKED | LENGTH_POINTS,
       ">5-2"},
  };
  for (const auto& c : cases) {
    INFO(c.value << " flags " << std::hex << c.flags);
    CHECK(Format(c.value, c.divisor, c.flags) == c.expected);
  }
  char text[64] = "a=";
  // With LENGTH_APPEND the text already in the buffer stays in front, so the buffer must hold a
  // terminated string.
  FormatLength(7200, 100, text, LENGTH_INCHES | LENGTH_APPEND);
  CHECK(std::string(text) == "a=1i");
}

static bool Parse(const char* input, int32_t* value, int32_t divisor = 100, uint32_t unit = LENGTH_POINTS,
                  bool count = false, bool keep = false) {
  // A writable copy is needed because ParseLength turns its text to lower case in place. Inputs
  // must fit in 64 bytes with their terminator.
  char text[64];
  strcpy(text, input);
  return ParseLength(text, value, divisor, unit, count, keep) == 1;
}

TEST_CASE("ParseLength reads typed lengths and rejects malformed ones") {
  LayoutResolution[0] = 300;
  struct {
    const char* text;
    uint32_t unit;
    // Allows a count after the length, as in "5+3" or "5-12".
    bool count;
    bool accepted;
    // "2p6" is 2 x 12 + 6 = 30 points, so 3000. The unit column applies only to a number without a
    // suffix: "10" in pixels is 10 / 300 inch, or 240. Picas and pixels take no decimals in front
    // of their suffix, and nothing may follow a complete suffix. In "<>5" the later sign replaces
    // the earlier one.
    int32_t expected;
  } cases[] = {
      {"2p6", LENGTH_POINTS, false, true, 3000},
      {"12.5", LENGTH_POINTS, false, true, 1250},
      {"1i", LENGTH_POINTS, false, true, 7200},
      {"1ft", LENGTH_POINTS, false, true, 86400},
      {"10 MM", LENGTH_POINTS, false, true, 2835},
      {"10", LENGTH_PIXELS, false, true, 240},
      {"10", LENGTH_INCHES, false, true, 72000},
      {"1cm", LENGTH_POINTS, false, true, 2835},
      {"1m", LENGTH_POINTS, false, true, 283464},
      {"-1.5i", LENGTH_POINTS, false, true, -10800},
      {"", LENGTH_POINTS, false, true, 0},
      {"1.5p", LENGTH_POINTS, false, false, 0},
      {"1.5x", LENGTH_POINTS, false, false, 0},
      {"10in", LENGTH_POINTS, false, false, 0},
      {"+5", LENGTH_POINTS, false, false, 0},
      {"1..5", LENGTH_POINTS, false, false, 0},
      {"1ii", LENGTH_POINTS, false, false, 0},
      {"1mmi", LENGTH_POINTS, false, false, 0},
      {"abc", LENGTH_POINTS, false, false, 0},
      {"1ftm", LENGTH_POINTS, false, false, 0},
      {"1cmf", LENGTH_POINTS, false, false, 0},
      {"1mx", LENGTH_POINTS, false, false, 0},
      {"30x", LENGTH_POINTS, false, true, 720},
      {"5+3", LENGTH_POINTS, true, true, (int32_t)(500 | PACKED_PLUS_COUNT | (3u << 24))},
      {"5-12", LENGTH_POINTS, true, true, (int32_t)(500 | PACKED_MINUS_COUNT | (12u << 24))},
      {"<5", LENGTH_POINTS, false, true, (int32_t)(500 | PACKED_LESS)},
      {"<>5", LENGTH_POINTS, false, true, (int32_t)(500 | PACKED_GREATER)},
  };
  for (const auto& c : cases) {
    INFO("'" << c.text << "'");
    // A marker no row expects: after a rejected text it must still be there, which shows that the
    // caller's value is left alone.
    int32_t value = 12345;
    CHECK(Parse(c.text, &value, 100, c.unit, c.count) == c.accepted);
    CHECK(value == (c.accepted ? c.expected : 12345));
  }
  int32_t value = 0;
  CHECK(Parse("12.5", &value, 10));
  CHECK(value == 125);
  CHECK(Parse("12.5", &value, 1000, LENGTH_POINTS, false, true));
  CHECK(value == 12500);
  CHECK(Parse("10", &value, 1, LENGTH_INTERP_MILLIMETRES, false, true));
  // This unit scales by 25.4: 10 becomes 254 at divisor 1, the reverse of the row in the
  // formatting table.
  CHECK(value == 254);
  char lowered[16] = "10 MM";
  ParseLength(lowered, &value, 100, LENGTH_POINTS, false, false);
  CHECK(std::string(lowered) == "10 mm");
}

TEST_CASE("FormatLength and ParseLength round-trip in every unit") {
  LayoutResolution[0] = 300;
  const uint32_t units[] = {LENGTH_POINTS, LENGTH_PICAS, LENGTH_INCHES,      LENGTH_FEET,
                            LENGTH_MILLIMETRES, LENGTH_CENTIMETRES, LENGTH_METRES, LENGTH_PIXELS};
  // Whole-unit values come back exactly; any value's text is stable: the
  // parsed value formats to the same text again.
  struct {
    uint32_t unit;
    // Chosen to survive the text unchanged: 320400 is 44.5 inches. For metres it is 283464, the
    // value that "1m" parses to, although 283465 also formats as "1m".
    int32_t exact;
  } exacts[] = {{LENGTH_POINTS, 1250},   {LENGTH_PICAS, 3650},     {LENGTH_INCHES, 320400},
                {LENGTH_FEET, 86400},    {LENGTH_MILLIMETRES, 2835}, {LENGTH_CENTIMETRES, 28346},
                {LENGTH_METRES, 283464}, {LENGTH_PIXELS, 7200}};
  for (const auto& c : exacts) {
    std::string text = Format(c.exact, 100, c.unit);
    int32_t back = 0;
    INFO(text);
    REQUIRE(Parse(text.c_str(), &back, 100, c.unit));
    CHECK(back == c.exact);
  }
  for (uint32_t unit : units)
    for (int32_t value = -250000; value <= 250000; value += 997) {
      // Texts are compared and not values, because formatting drops digits. The step of 997 passes
      // from -750 to 247, so zero itself is not among the values.
      std::string text = Format(value, 100, unit);
      int32_t back = 0;
      INFO("unit " << unit << " value " << value << " text " << text);
      REQUIRE(Parse(text.c_str(), &back, 100, unit));
      // An exact zero formats as a bare "0", so it could not match a text that still carries a
      // suffix.
      if (back == 0) continue; // a length too small to show reads "0" with its suffix
      CHECK(Format(back, 100, unit) == text);
    }
}
