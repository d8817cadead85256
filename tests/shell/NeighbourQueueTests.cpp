// File times that count as the same.
#include <windows.h>
#include <catch2/catch.hpp>
#include "queue/Queue.h"

// Compares pairs of file times around the limits of near equality, with Time splitting a 64-bit
// value into the two halves of a FILETIME.
static FILETIME Time(ULONGLONG value) {
  FILETIME time;
  time.dwLowDateTime = (DWORD)value;
  time.dwHighDateTime = (DWORD)(value >> 32);
  return time;
}

TEST_CASE("file times within about 2.4 s and the same top bits are nearly equal") {
  const ULONGLONG base = 0x01D9000000000000ull + 12345;
  // FILETIME counts 100 ns steps, so 22 units are 2.31 s and 23 are 2.41 s.
  const ULONGLONG unit = 1ull << 20;
  struct { ULONGLONG a, b; int equal; } rows[] = {
      {base, base, 1},
      {base, base + 22 * unit, 1},
      {base + 22 * unit, base, 1},
      {base, base + 23 * unit, 0},
      {0x01CFFFFFFFFFFFF0ull, 0x01D0000000000010ull, 0}, // close, but the top 12 bits differ
  };
  for (const auto& row : rows) {
    FILETIME a = Time(row.a), b = Time(row.b);
    CHECK(FileTimesNearlyEqual(&a, &b) == row.equal);
  }
}
