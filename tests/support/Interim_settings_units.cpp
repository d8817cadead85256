// Interim length texts (points, inches and millimetres only), for linking the
// settings tests; goes when the units module lands.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/SettingsNeighbours.h"

// Turns integer lengths into text and parses text back into scaled points. For inches and
// millimetres the value counts 1/7200 inch, so 7200 gives "1i" or "25.40mm"; otherwise divisor
// sets the scale, and 150 with divisor 100 gives "1.50".
void FormatLength(int32_t value, uint16_t divisor, char* text, uint32_t flags) {
  const char* suffix = "";
  long long v = value, d = divisor;
  if (flags & LENGTH_INCHES) v = v * 1000 / 7200, d = 1000, suffix = "i";
  if (flags & LENGTH_MILLIMETRES) v = (v * 2540 + 3600) / 7200, d = 100, suffix = "mm";
  char number[48];
  long long m = v < 0 ? -v : v;
  long long f = (m % d) * 100 / d;
  if (f)
    snprintf(number, sizeof number, "%s%lld.%02lld%s", v < 0 ? "-" : "", m / d, f, v ? suffix : "");
  else
    snprintf(number, sizeof number, "%s%lld%s", v < 0 ? "-" : "", m / d, v ? suffix : "");
  if (flags & LENGTH_SPACE_AFTER) strcat(number, " ");
  if (flags & LENGTH_APPEND)
    strcat(text, number);
  else
    strcpy(text, number);
}

int ParseLength(char* text, int32_t* value, int16_t divisor, uint32_t, bool, bool) {
  char* end;
  double x = strtod(text, &end);
  // Text without a leading number fails and leaves value untouched.
  if (end == text) return 0;
  double points = x;
  // 72 points make an inch: "1i" with divisor 100 stores 7200.
  if (*end == 'i') points = x * 72;
  else if (end[0] == 'm' && end[1] == 'm') points = x * 72 / 25.4;
  else if (*end) return 0;
  *value = (int32_t)(points * divisor + (points < 0 ? -0.5 : 0.5));
  return 1;
}
