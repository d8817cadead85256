// Units and number formatting: the rounding division used everywhere, the
// integer conversions between the length units (1/100 point, mil, 1/100 mm,
// pixels), the text of a length in the user's unit and its parser, and a few
// small numeric helpers (quarter turns, byte sizes, blank skipping).
//
// Lengths are integers in hundredths of a point (7200 per inch). Every
// conversion keeps its exact rounding rule: stored settings and layout
// positions pass through these routines, so their ties are part of the
// contract.
#pragma once
#include <stdint.h>

// Set once when the main window is created and never changed afterwards.
extern double gPointsPerInch;       // 72.0
extern double gMillimetresPerPoint; // 0.352778, six decimals (not 25.4 / 72)

// FormatLength flags: one unit flag at most, plus any of the option flags.
// The same unit flags are the default unit of ParseLength.
enum : uint32_t {
  LENGTH_POINTS = 0x2,              // no conversion, no suffix
  LENGTH_PICAS = 0x4,               // whole points split into picas (12 points) and points
  LENGTH_INCHES = 0x8,              // mils, divisor 1000, suffix "i"
  LENGTH_MILLIMETRES = 0x10,        // 1/100 mm, divisor 100, suffix "mm"
  LENGTH_INTERP_INCHES = 0x20,      // no conversion, no suffix
  LENGTH_INTERP_MILLIMETRES = 0x40, // value / 25.4 as a whole number, no suffix
  LENGTH_PIXELS = 0x80,             // pixels at the horizontal layout resolution, suffix "x"
  LENGTH_FEET = 0x100,              // 1/1000 ft, divisor 1000, suffix "ft"
  LENGTH_CENTIMETRES = 0x200,       // 1/100 mm, divisor 1000, suffix "cm"
  LENGTH_METRES = 0x400,            // mm, divisor 1000, suffix "m"
  LENGTH_NO_SUFFIX = 0x800,         // no unit suffix
  LENGTH_COMMA_FIRST = 0x8000,      // the text starts with ","
  LENGTH_APPEND = 0x10000,          // append to the output instead of replacing it
  LENGTH_COMMA_AFTER = 0x20000,     // "," is appended
  LENGTH_SPACE_AFTER = 0x40000,     // " " is appended
  LENGTH_PACKED = 0x80000,          // the value is a PackedLength
  LENGTH_DECIMAL_PICAS = 0x1000000, // with LENGTH_PICAS: picas with a decimal part (rulers)
};

// PackedLength: a length field carrying markers. Bits 0-15 the length
// (unsigned, in the field's own scale), then these markers, bits 24-31 the
// count that belongs to the "+" or "-" marker.
enum : uint32_t {
  PACKED_LESS = 1u << 16,       // "<"
  PACKED_GREATER = 1u << 17,    // ">"
  PACKED_PLUS_COUNT = 1u << 18, // "+" count
  PACKED_MINUS_COUNT = 1u << 19 // "-" count
};

// Unit codes of the Units setting (.ini keywords "points" .. "pixels", and
// the interpreter options' own two).
enum {
  UNITS_POINTS = 239,
  UNITS_PICAS = 240,
  UNITS_INCHES = 241,
  UNITS_FEET = 242,
  UNITS_MILLIMETRES = 243,
  UNITS_CENTIMETRES = 244,
  UNITS_METRES = 245,
  UNITS_PIXELS = 246,
  UNITS_INTERP_INCHES = 359,
  UNITS_INTERP_MILLIMETRES = 360
};

// The unit flag for a Units code; anything unknown shows points.
uint32_t UnitFlagForSetting(int units);

// value / divisor with the magnitude rounded up from half the divisor and the
// sign kept. Only the low 16 bits of the divisor count (signed); a divisor of
// 0 returns the value unchanged. (7, 5) gives 2: odd divisors round up from
// (divisor - 1) / 2.
int32_t DivideRounded(int32_t value, int32_t divisor);

// step x (value / step truncated, plus 1 when roundUp and a remainder is left).
// Step (16 bits) must not be 0.
int32_t RoundToMultiple(int32_t value, int32_t step, bool roundUp);

// value x toDpi / fromDpi; truncated when exact, rounded to the nearest
// otherwise; 0 when a resolution is not positive.
int32_t RescaleByResolution(int32_t value, int32_t fromDpi, int32_t toDpi, bool exact);

// -3..3 are quarter turns and stay; any other value is degrees, rounded to
// the nearest quarter turn, modulo 4. With positive a negative result gets 4.
int32_t NormalizeQuarterTurns(int32_t angle, bool positive);

// Advances the cursor over white space; returns the character it stops at.
char SkipBlanks(const char** cursor);
char SkipBlanks(char** cursor);

// count x unitSize bytes as "%d.%d KB" (or MB, GB, TB) without overflow;
// out holds at least 16 characters.
void FormatByteSize(uint32_t count, uint32_t unitSize, char* out);

// Length conversions. Each works on the magnitude and gives the result the
// argument's sign unless its comment says otherwise.
int32_t HundredthPointsToMils(int32_t value);
int32_t MilsToHundredthPoints(int32_t value);
int32_t HundredthPointsToPixels(int32_t value, int32_t dpi); // an exact half pixel rounds down
int32_t PixelsToPoints(int32_t value, double dpi);          // pixels x 100 in, 1/100 pt out
int32_t PointsToMillimetres(int32_t value);                 // same scale in and out
int32_t MillimetresToPoints(int32_t value);                 // same scale in and out
int32_t HundredthPointsToDots(int32_t value, double dotsPerMillimetre);
int32_t InchesToMillimetres(int32_t value); // x 25.4; negative values truncate
int32_t InchesToCentimetres(int32_t value); // mil -> 1/100 mm
int32_t MillimetresToInches(int32_t value); // / 25.4
// number in inches (unit 0), millimetres (1) or points (2), less offset in
// the unit's thousandths (inches) or hundredths, as 1/100 point.
int32_t ConvertToHundredthPoints(double number, double offset, int unit);

// Writes value (divisor steps per shown unit; 100 for 1/100 pt) as text of at
// most 39 characters in the unit of flags. out holds 40 characters more than
// it already holds when LENGTH_APPEND is given.
void FormatLength(int32_t value, uint16_t divisor, char* out, uint32_t flags);

// Reads a typed length: lower-cases text in place; 1 with *value set when the
// text is a length, 0 (value untouched) when it is not. The result is 1/100 pt
// scaled to divisor (100: 1/100 pt; 10: 1/10 pt; 1: points), or a plain
// fixed-point number of divisor steps with keepDivisor. defaultUnit is a
// unit flag; allowCountMarker admits the "+n" / "-n" count of packed fields.
int ParseLength(char* text, int32_t* value, int16_t divisor, uint32_t defaultUnit,
                bool allowCountMarker, bool keepDivisor);
