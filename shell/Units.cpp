// Units and number formatting. The conversions work in doubles on magnitudes
// and round by the rule each one names; FormatLength and ParseLength turn
// lengths into the user's unit text and back. The unit suffixes come from the
// string table and are loaded once.
#include "shell/Units.h"
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"

// Converts lengths between hundredths of a point, mils, hundredths of a millimetre and pixels, and
// turns them into unit text and back. FormatLength goes from points to the scale of the shown unit
// and splits the number by a divisor; ParseLength scans the text, scales the number to the unit it
// names and returns through the inverse routine. Each conversion depends on its own rounding
// helper, so the helpers cannot be exchanged. The suffix table is the only state kept here, filled
// by the first call that needs a suffix.
double gPointsPerInch = 72.0;
double gMillimetresPerPoint = 0.352778;

// trunc(x) + 1 when the fraction is at least one half (x not negative).
static int64_t RoundHalfUp(double x) {
  double whole = trunc(x);
  return (int64_t)whole + (x - whole >= 0.5 ? 1 : 0);
}

// trunc(x) + 1 only when the fraction is more than one half (x not negative).
static int64_t RoundHalfDown(double x) {
  double whole = trunc(x);
  return (int64_t)whole + (x - whole > 0.5 ? 1 : 0);
}

// The conversions round a magnitude and put the sign back here, so x and -x give mirrored results.
// Zero in of counts as positive.
static int32_t WithSign(int32_t of, int64_t magnitude) {
  return (int32_t)(of < 0 ? -magnitude : magnitude);
}

// Widened to 64 bits before the negation, because the smallest 32-bit value has no positive
// counterpart in 32 bits.
static int64_t Magnitude(int32_t value) { return value < 0 ? -(int64_t)value : value; }

uint32_t UnitFlagForSetting(int units) {
  // Units code -> unit flag; the ruler adds LENGTH_DECIMAL_PICAS itself.
  static const struct {
    int units;
    uint32_t flag;
  } kUnitFlags[] = {
      {UNITS_POINTS, LENGTH_POINTS},
      {UNITS_PICAS, LENGTH_PICAS},
      {UNITS_INCHES, LENGTH_INCHES},
      {UNITS_FEET, LENGTH_FEET},
      {UNITS_MILLIMETRES, LENGTH_MILLIMETRES},
      {UNITS_CENTIMETRES, LENGTH_CENTIMETRES},
      {UNITS_METRES, LENGTH_METRES},
      {UNITS_PIXELS, LENGTH_PIXELS},
      {UNITS_INTERP_INCHES, LENGTH_INTERP_INCHES},
      {UNITS_INTERP_MILLIMETRES, LENGTH_INTERP_MILLIMETRES},
  };
  for (const auto& row : kUnitFlags)
    if (row.units == units) return row.flag;
  return LENGTH_POINTS;
}

int32_t DivideRounded(int32_t value, int32_t divisor) {
  int16_t d = (int16_t)divisor;
  if (d == 0) return value;
  // Worked on magnitudes: an exact quotient is never rounded (so a divisor
  // of 1 leaves the value as it is), and a negative divisor flips the sign.
  int64_t m = Magnitude(value), dm = d < 0 ? -(int64_t)d : d;
  int64_t q = m / dm, r = m % dm;
  // The half is itself truncated, so the limit is 5 for a divisor of 10 but 1 for a divisor of 3:
  // 14 / 10 gives 1, 15 / 10 gives 2, and 4 / 3 already gives 2.
  if (r != 0 && r >= (dm >> 1)) q++;
  return (int32_t)((value < 0) != (d < 0) ? -q : q);
}

int32_t RoundToMultiple(int32_t value, int32_t step, bool roundUp) {
  int16_t s = (int16_t)step;
  if (s == 0) return value;
  // Truncates towards zero, so with a positive step the extra one always moves upwards: with step
  // 5, 7 becomes 5 or, with roundUp, 10, while -7 becomes -5 or 0.
  int32_t q = value / s;
  if (roundUp && value % s != 0) q++;
  return q * s;
}

int32_t RescaleByResolution(int32_t value, int32_t fromDpi, int32_t toDpi, bool exact) {
  if (fromDpi <= 0 || toDpi <= 0) return 0;
  // Without exact the product carries one more decimal digit, which DivideRounded uses for the
  // rounding: 5 at 300 dpi is 16 tenths at 96 dpi and gives 2, where exact truncates 1.6 to 1.
  double x = (double)value * toDpi * (exact ? 1 : 10) / fromDpi;
  if (exact) return (int32_t)trunc(x);
  return DivideRounded((int32_t)trunc(x), 10);
}

int32_t NormalizeQuarterTurns(int32_t angle, bool positive) {
  if (angle >= -3 && angle <= 3) return angle;
  // Quotient and remainder both carry the sign of the angle, hence the two mirrored tests. 135 is
  // 1 remainder 45 and becomes 2; 350 becomes 4 and wraps to 0; -90 gives -1, or 3 with positive.
  int32_t q = angle / 90, r = angle % 90;
  if (r >= 45) q++;
  if (r <= -45) q--;
  int32_t turns = q % 4;
  if (positive && turns < 0) turns += 4;
  return turns;
}

char SkipBlanks(const char** cursor) {
  const char* p = *cursor;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') p++;
  *cursor = p;
  return *p;
}

char SkipBlanks(char** cursor) {
  const char* p = *cursor;
  char c = SkipBlanks(&p);
  *cursor = (char*)p;
  return c;
}

// Smallest n (0..32) with 2^n >= value.
static int BitsFor(uint32_t value) {
  int n = 0;
  while (n < 32 && ((uint64_t)1 << n) < value) n++;
  return n;
}

void FormatByteSize(uint32_t count, uint32_t unitSize, char* out) {
  // The sum is an upper bound for the exponent of the product, so the unit is chosen without
  // multiplying. 3000 x 1024 gives 12 + 10 = 22 and is shown in MB.
  int s = BitsFor(count) + BitsFor(unitSize);
  const char* unit = " KB";
  int shift = 10;
  if (s >= 60) unit = " TB", shift = 40;
  else if (s >= 30) unit = " GB", shift = 30;
  else if (s >= 20) unit = " MB", shift = 20;
  // Counts the powers of two already divided out. Trailing zero bits go first because removing
  // them loses nothing: 3000 x 1024 shrinks to 375 x 1 with 13 of the 20 shifts done.
  int done = 0;
  while (count != 0 && (count & 1) == 0 && done < shift) count >>= 1, done++;
  while (unitSize != 0 && (unitSize & 1) == 0 && done < shift) unitSize >>= 1, done++;
  // Low bits are given up only while the product could exceed 31 bits, and from the larger factor,
  // where they weigh least. The loop stops when done reaches shift, so k below is never negative.
  while (s - done > 31 && s - done > s - shift) {
    if (count > unitSize) count >>= 1;
    else unitSize >>= 1;
    done++;
  }
  uint64_t product = (uint64_t)count * unitSize;
  int k = shift - done;
  uint64_t whole = product >> k;
  // The part of a unit left over: 375 with 7 shifts to go is 2 and 119 / 128, which gives 92
  // hundredths, then 9 tenths and "2.9 MB".
  double rest = (double)(product - (whole << k)) / (double)((uint64_t)1 << k);
  int32_t tenths = DivideRounded((int32_t)trunc(rest * 100.0), 10);
  // From 95 hundredths on the rounding gives ten tenths, which must carry into the whole part or
  // the text would read like "2.10 MB".
  if (tenths >= 10) whole++, tenths = 0;
  sprintf(out, "%d.%d%s", (int)whole, (int)tenths, unit);
}

int32_t HundredthPointsToMils(int32_t value) {
  int64_t m = DivideRounded((int32_t)trunc((double)Magnitude(value) * 100.0 / gPointsPerInch), 10);
  return WithSign(value, m);
}

int32_t MilsToHundredthPoints(int32_t value) {
  // Ten mils are 72 hundredths of a point. A round trip through mils is not exact: 100 becomes 14
  // mils, and 14 mils become 101.
  int64_t x = Magnitude(value) * 72;
  return WithSign(value, x / 10 + (x % 10 >= 5 ? 1 : 0));
}

int32_t HundredthPointsToPixels(int32_t value, int32_t dpi) {
  int64_t m = HundredthPointsToMils((int32_t)Magnitude(value));
  return WithSign(value, RoundHalfDown((double)m * dpi * 0.001));
}

int32_t PixelsToPoints(int32_t value, double dpi) {
  if (dpi <= 0) return 0;
  // The input is pixels x 100, so c is in tenths of a mil and the last division takes the extra
  // digit out again: 9600 (96 pixels) at 96 dpi gives 10000, then 72000, then 7200.
  int64_t c = RoundHalfUp((double)Magnitude(value) * 100.0 / dpi);
  int64_t d = MilsToHundredthPoints((int32_t)c);
  return WithSign(value, d / 10 + (d % 10 >= 5 ? 1 : 0));
}

int32_t PointsToMillimetres(int32_t value) {
  return WithSign(value, RoundHalfUp((double)Magnitude(value) * gMillimetresPerPoint));
}

int32_t MillimetresToPoints(int32_t value) {
  return WithSign(value, RoundHalfUp((double)Magnitude(value) / gMillimetresPerPoint));
}

int32_t HundredthPointsToDots(int32_t value, double dotsPerMillimetre) {
  int32_t a = PointsToMillimetres(value);
  return WithSign(a, RoundHalfUp((double)Magnitude(a) * dotsPerMillimetre * 0.01));
}

int32_t InchesToMillimetres(int32_t value) {
  int64_t x = (int64_t)value * 254;
  // The remainder of a negative value is zero or negative and never reaches 5, which is why 2
  // gives 51 but -2 gives -50.
  return (int32_t)(x / 10 + (x % 10 >= 5 ? 1 : 0));
}

int32_t InchesToCentimetres(int32_t value) { return DivideRounded(value * 254, 100); }

int32_t MillimetresToInches(int32_t value) {
  int64_t q = (int64_t)value * 100 / 254;
  return (int32_t)(q / 10 + (q % 10 >= 5 ? 1 : 0));
}

int32_t ConvertToHundredthPoints(double number, double offset, int unit) {
  // The offset comes off after the scaling, so it must be in the scaled unit. One inch gives 1000
  // mils and then 7200; 72 points give 7200 directly.
  double x = number * (unit == 0 ? 1000 : 100) - offset;
  double whole = trunc(x);
  int32_t n = (int32_t)whole + (x - whole >= 0.5 ? 1 : 0);
  if (unit == 2) return n;
  if (unit == 1) return MillimetresToPoints(n);
  return MilsToHundredthPoints(n);
}

// ---- Length texts ----

enum Suffix { SUFFIX_PICAS, SUFFIX_INCHES, SUFFIX_FEET, SUFFIX_MM, SUFFIX_CM, SUFFIX_M, SUFFIX_PIXELS, SUFFIX_COUNT };

// Unit suffix texts, loaded from the string table on first use.
static const char* UnitSuffix(int which) {
  static const UINT kSuffixIds[SUFFIX_COUNT] = {IDS_UNIT_PICAS, IDS_UNIT_INCHES, IDS_UNIT_FEET,  IDS_UNIT_MM,
                                                IDS_UNIT_CM,    IDS_UNIT_M,      IDS_UNIT_PIXELS};
  static char texts[SUFFIX_COUNT][8];
  static volatile LONG loaded = 0;
  // A text that fails to load stays empty and is not tried again, since loaded is set after the
  // loop in either case.
  if (!loaded) {
    for (int i = 0; i < SUFFIX_COUNT; i++)
      if (LoadStringA(gResourceInstance, kSuffixIds[i], texts[i], sizeof texts[i]) <= 0) texts[i][0] = 0;
    loaded = 1;
  }
  return texts[which];
}

// Unit flag -> suffix shown after a non-zero length, in the order they are tested.
static const struct {
  uint32_t flag;
  int suffix;
} kLengthSuffixes[] = {
    {LENGTH_INCHES, SUFFIX_INCHES}, {LENGTH_MILLIMETRES, SUFFIX_MM}, {LENGTH_PIXELS, SUFFIX_PIXELS},
    {LENGTH_FEET, SUFFIX_FEET},     {LENGTH_CENTIMETRES, SUFFIX_CM}, {LENGTH_METRES, SUFFIX_M},
};

void FormatLength(int32_t value, uint16_t divisor, char* out, uint32_t flags) {
  char text[64];
  int n = 0;
  uint32_t marker = 0, count = 0;
  if (flags & LENGTH_PACKED) {
    // The marker is bits 16 to 23, so 0x01 to 0x08 below are the four PACKED_ bits shifted down.
    // Cutting the value to 16 bits also means a packed length never shows a minus sign.
    marker = ((uint32_t)value >> 16) & 0xFF;
    count = ((uint32_t)value >> 24) & 0xFF;
    value &= 0xFFFF;
  }
  int64_t m = Magnitude(value);
  int64_t d = (uint16_t)divisor;
  if (flags & (LENGTH_INCHES | LENGTH_FEET)) {
    m = HundredthPointsToMils((int32_t)m);
    if (flags & LENGTH_FEET) m = RoundHalfDown((double)m / 12.0);
    d = 1000;
  } else if (flags & (LENGTH_MILLIMETRES | LENGTH_CENTIMETRES | LENGTH_METRES)) {
    m = PointsToMillimetres((int32_t)m);
    if (flags & LENGTH_METRES) m = RoundHalfDown((double)m * 0.01);
    d = (flags & LENGTH_MILLIMETRES) ? 100 : 1000;
  } else if (flags & LENGTH_PIXELS) {
    m = HundredthPointsToPixels((int32_t)m, LayoutResolution[0]);
    d = 1;
  } else if (flags & LENGTH_INTERP_MILLIMETRES) {
    m = MillimetresToInches((int32_t)m);
    d = 1;
  }
  if (d == 0) d = 1;
  int64_t whole = m / d, frac = m % d;

  if (flags & LENGTH_COMMA_FIRST) text[n++] = ',';
  else if (marker & 0x01) text[n++] = '<';
  else if (marker & 0x02) text[n++] = '>';
  if (value < 0) text[n++] = '-';

  bool picas = (flags & LENGTH_PICAS) != 0;
  bool complete = false;
  if (picas) {
    // Here whole is in points: 1850 with divisor 100 is 18 points and 50 hundredths, so 1 pica and
    // 6.50 points. Below 12 points the length is written as plain points.
    int64_t picaCount = whole / 12, points = whole % 12;
    if (picaCount == 0) {
      picas = false;
    } else if (flags & LENGTH_DECIMAL_PICAS) {
      int32_t tenths = DivideRounded((int32_t)((d * points + frac) * 10 / 12), 10);
      n += sprintf(text + n, "%d.%d%s", (int)picaCount, (int)tenths, UnitSuffix(SUFFIX_PICAS));
      complete = true;
    } else {
      n += sprintf(text + n, "%d%s", (int)picaCount, UnitSuffix(SUFFIX_PICAS));
      whole = points;
    }
  }
  if (!complete) {
    // Brings thousandths down to two decimals. 1996 mils leave a fraction of 996, which rounds to
    // 100 of 100 and has to carry, so the text shows 2.
    while (frac != 0 && d > 100) {
      frac = DivideRounded((int32_t)frac, 10);
      d /= 10;
      if (frac == d) whole++, frac = 0;
    }
    if (!(picas && whole == 0 && frac == 0)) n += sprintf(text + n, "%lld", (long long)whole);
    if (frac != 0) n += sprintf(text + n, d == 10 ? ".%01d" : ".%02d", (int)frac);
  }
  if (value != 0 && !(flags & LENGTH_NO_SUFFIX)) {
    for (const auto& row : kLengthSuffixes)
      if (flags & row.flag) {
        n += sprintf(text + n, "%s", UnitSuffix(row.suffix));
        break;
      }
  }
  if (flags & LENGTH_COMMA_AFTER) text[n++] = ',';
  if (flags & LENGTH_SPACE_AFTER) text[n++] = ' ';
  if ((marker & 0x0C) && count > 0) n += sprintf(text + n, "%c%d", (marker & 0x04) ? '+' : '-', (int)count);
  // Cuts the text at 39 characters, because the caller provides 40 for it.
  text[n < 39 ? n : 39] = 0;
  if (flags & LENGTH_APPEND) strcat(out, text);
  else strcpy(out, text);
}

// Units a typed length can name.
enum ParsedUnit { PARSED_NONE, PARSED_PICAS, PARSED_INCHES, PARSED_MM, PARSED_METRES, PARSED_FEET, PARSED_CM, PARSED_PIXELS };

// Which unit letters a letter may not follow, as bit masks of ParsedUnit.
#define UNIT_BIT(u) (1u << (u))
// Leaves out the bit of PARSED_NONE, so current in ParseLength stays 0 until a unit has been read.
static const uint32_t kAnyUnit = UNIT_BIT(PARSED_PICAS) | UNIT_BIT(PARSED_INCHES) | UNIT_BIT(PARSED_MM) |
                                 UNIT_BIT(PARSED_METRES) | UNIT_BIT(PARSED_FEET) | UNIT_BIT(PARSED_CM) |
                                 UNIT_BIT(PARSED_PIXELS);

int ParseLength(char* text, int32_t* value, int16_t divisor, uint32_t defaultUnit, bool allowCountMarker,
                bool keepDivisor) {
  for (char* p = text; *p; p++) *p = (char)tolower((unsigned char)*p);
  char digits[64];
  int digitCount = 0, decimals = 0, countDigits = 0;
  int64_t w = 0;
  int unit = PARSED_NONE;
  bool sawDot = false, negative = false, less = false, greater = false;
  bool plusCount = false, minusCount = false, twoLetterWord = false;
  // Rejections after a unit letter, per letter.
  const uint32_t afterM = UNIT_BIT(PARSED_PICAS) | UNIT_BIT(PARSED_INCHES) | UNIT_BIT(PARSED_MM) |
                          UNIT_BIT(PARSED_PIXELS) | UNIT_BIT(PARSED_FEET) | UNIT_BIT(PARSED_CM);
  const uint32_t afterF = (afterM & ~UNIT_BIT(PARSED_FEET)) | UNIT_BIT(PARSED_METRES);
  const uint32_t afterC = (afterM & ~UNIT_BIT(PARSED_CM)) | UNIT_BIT(PARSED_METRES);
  const uint32_t afterX = (afterM & ~UNIT_BIT(PARSED_PIXELS)) | UNIT_BIT(PARSED_METRES);

  // Refuses the 64th character instead of cutting the number short. Digits behind a count marker
  // are counted apart from the decimals, so they can be split off at the end.
  auto append = [&](char c) -> bool {
    if (digitCount >= (int)sizeof digits - 1) return false;
    digits[digitCount++] = c;
    digits[digitCount] = 0;
    if (plusCount || minusCount) {
      if (c >= '0' && c <= '9') countDigits++;
    } else if (sawDot) {
      decimals++;
    }
    return true;
  };
  auto takeDigits = [&]() -> long {
    digits[digitCount] = 0;
    long v = atol(digits);
    digitCount = 0;
    digits[0] = 0;
    return v;
  };
  digits[0] = 0;

  for (const char* p = text; *p; p++) {
    char c = *p;
    uint32_t current = UNIT_BIT(unit) & kAnyUnit;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
    if (c >= '0' && c <= '9') {
      if (!append(c)) return 0;
    } else if (c == 'p') {
      if (current || sawDot) return 0;
      // In 1p6 the 1 becomes 12 points at once and the buffer is emptied; the 6 is added at the
      // end, which gives 18.
      w = (int64_t)takeDigits() * 12;
      unit = PARSED_PICAS;
    } else if (c == 'i') {
      if (current) return 0;
      unit = PARSED_INCHES;
    } else if (c == 'm') {
      if (current & afterM) return 0;
      if (p[1] == 'm') p++, unit = PARSED_MM, twoLetterWord = true;
      else unit = PARSED_METRES;
    } else if (c == 'f') {
      if (current & afterF) return 0;
      unit = PARSED_FEET;
      if (p[1] == 't') p++, twoLetterWord = true;
    } else if (c == 'c') {
      if (current & afterC) return 0;
      unit = PARSED_CM;
      if (p[1] == 'm') p++, twoLetterWord = true;
    } else if (c == 'x') {
      if ((current & afterX) || sawDot) return 0;
      unit = PARSED_PIXELS;
    } else if (c == '<') {
      // Whatever order they come in, ">" wins over "<", so the two markers are never both set.
      if (!greater) less = true;
    } else if (c == '>') {
      greater = true, less = false;
    } else if (c == '.') {
      if (sawDot) return 0;
      w += takeDigits();
      decimals = 0;
      sawDot = true;
    } else if (c == '-' && allowCountMarker && digitCount > 0) {
      minusCount = true;
    } else if (c == '-') {
      negative = true;
    } else if (c == '+' && allowCountMarker && digitCount > 0) {
      plusCount = true;
    } else if (twoLetterWord) {
      if (!append(c)) return 0;
    } else {
      return 0;
    }
  }

  if (unit == PARSED_NONE) {
    static const struct {
      uint32_t flag;
      int unit;
    } kDefaultUnits[] = {{LENGTH_INCHES, PARSED_INCHES}, {LENGTH_MILLIMETRES, PARSED_MM},
                         {LENGTH_PIXELS, PARSED_PIXELS}, {LENGTH_FEET, PARSED_FEET},
                         {LENGTH_CENTIMETRES, PARSED_CM}, {LENGTH_METRES, PARSED_METRES}};
    for (const auto& row : kDefaultUnits)
      if (defaultUnit == row.flag) unit = row.unit;
  }
  int32_t count = 0;
  if (allowCountMarker && (plusCount || minusCount) && countDigits > 0) {
    // The count digits sit behind the length digits in one buffer: 12+3 is held as 123 with one
    // count digit, which gives 3 and leaves 12.
    int from = digitCount - countDigits;
    count = atoi(digits + from);
    digitCount = from;
    digits[from] = 0;
  }
  long fraction = 0;
  if (!sawDot) w += takeDigits();
  else fraction = takeDigits();

  // Picks the scale the conversions below expect: 1.5 inches become 1500 mils and 1.5 mm become
  // 150, while points, picas and pixels are held in hundredths.
  double scale = (unit == PARSED_INCHES || unit == PARSED_FEET || unit == PARSED_CM || unit == PARSED_METRES) ? 1000 : 100;
  if (keepDivisor) scale = divisor;
  double x = scale * ((double)w + (double)fraction / pow(10.0, decimals));
  int64_t g = RoundHalfDown(x);

  bool interp = defaultUnit == LENGTH_INTERP_INCHES || defaultUnit == LENGTH_INTERP_MILLIMETRES;
  if (defaultUnit == LENGTH_INTERP_MILLIMETRES) g = InchesToMillimetres((int32_t)g);
  if (unit == PARSED_INCHES || unit == PARSED_FEET) {
    if (!(interp && unit == PARSED_INCHES)) {
      if (unit == PARSED_FEET) g *= 12;
      g = MilsToHundredthPoints((int32_t)g);
    }
  } else if (unit == PARSED_MM || unit == PARSED_CM || unit == PARSED_METRES) {
    if (!(interp && unit == PARSED_MM)) {
      if (unit == PARSED_METRES) g *= 100;
      g = MillimetresToPoints((int32_t)g);
    }
  } else if (unit == PARSED_PIXELS) {
    g = PixelsToPoints((int32_t)g, LayoutResolution[0]);
  }
  if (!keepDivisor && divisor != 100 && divisor != 0) g = DivideRounded((int32_t)g, 100 / divisor);
  // The sign comes last, so the conversions and roundings above have worked on a magnitude.
  if (negative) g = -g;
  if (less || greater || plusCount || minusCount) {
    // The length keeps 16 bits and the count 8. With divisor 100, 12+3 in points packs 1200, the
    // plus bit and 3 into 0x030404B0.
    uint32_t packed = (uint32_t)g & 0xFFFF;
    if (less) packed |= PACKED_LESS;
    if (greater) packed |= PACKED_GREATER;
    if (plusCount) packed |= PACKED_PLUS_COUNT;
    if (minusCount) packed |= PACKED_MINUS_COUNT;
    packed |= ((uint32_t)count & 0xFF) << 24;
    g = (int32_t)packed;
  }
  *value = (int32_t)g;
  return 1;
}
