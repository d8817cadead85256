// Helpers of the colour tests: fixture and profile paths as Win32 paths, slot
// set-up over the real colour library, and CIEDE2000.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "colour/ProfileSlots.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

// The message boxes and messages-window lines of one test, recorded instead
// of shown.
struct ColourMessages {
  MessageBoxRecorder boxes;
  LineRecorder lines;
  UINT LastText() const { return boxes.boxes.empty() ? 0 : boxes.boxes.back().textId; }
  UINT LastCaption() const { return boxes.boxes.empty() ? 0 : boxes.boxes.back().captionId; }
  std::string LastExtra() const { return boxes.boxes.empty() ? "" : boxes.boxes.back().extraText; }
  void Clear() { boxes.boxes.clear(), lines.lines.clear(); }
};

// Starts a colour test: records its messages and resets the colour state.
#define START_COLOUR_TEST() \
  ColourMessages messages;  \
  ResetColourState()

// The band path's ink-set group flags (extended, seven, eight, alternative).
extern int gJobInkGroup[4];
// Makes the ink set extended with a multi-ink profile of that many inks, 0 none.
void SetExtendedInks(int inks);

// A profile of Ghostscript's ICC folder, or a fixture made at build time.
std::string SystemProfile(const char* name);
std::string FixturePath(const char* name);
std::vector<uint8_t> ReadFixture(const char* name);

// Loads the colour library once for the test executable; 1 when loaded.
int EnsureColourManagement();
// Clears every slot and transform, the embedded profiles and the switches.
void ResetColourState();
// Puts a profile in a slot of both tables, switched on, with an intent.
void SetSlot(int slot, const std::string& path, int intent);

// CIEDE2000 colour difference of two L*a*b* colours.
double DeltaE2000(const double lab1[3], const double lab2[3]);
// L*a*b* from the library's 16-bit encoding.
void DecodeLab16(const uint16_t lab16[3], double lab[3]);
