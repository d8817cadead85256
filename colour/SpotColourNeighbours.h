// The spot colour list's record as its owner declares it, for the named
// colour code that computes a colour's values. A stand-in: it goes when the
// spot colour list lands with its own door.
#pragma once
#include <stdint.h>

struct SpotColor {
  uint16_t nameAtom;       // atom of the colour's name, 0 = an empty entry
  uint32_t flags;          // bit 0 tint curves built, bit 1 pinned, bit 2 defined by L*a*b*
  int16_t inks[8];         // 1/100 % of C, M, Y, K and inks 5-8
  uint8_t device[8];       // 0..255 of the same inks
  uint8_t tintCurves[8][256];
  int16_t display[3];      // R, G, B, additive 0..255
  int32_t lab[3];          // L* 0..10000, a*, b* -12800..12700, in hundredths
  SpotColor* next;
};
