// Interim definitions for linking the colour tests: the media-tint flag of
// the RIP pass, the printer's channel-count queries, the profile decipherer
// and named-colour matching. Each goes when its owner's lands in main.
#include <windows.h>
#include <stdint.h>
#include <string.h>

#include "InterimColour.h"

int32_t gMediaTintActive;

InterimColourState gInterimColour;

int GetColorOutputChannelCount() { return gInterimColour.outputChannels; }

int GetSpotProfileChannelCount(int extended, int, int, int) {
  return extended ? gInterimColour.extendedInks : 0;
}

int GetIndependentInkCount() { return gInterimColour.independentInks; }

int IsEncipheredProfileFile(const char*) { return 0; }

int DecipherProfileFile(const char*, uint8_t** buffer, uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  return 0;
}

int CheckProfileBufferSize(const uint8_t* buffer, uint32_t size) {
  if (!buffer) return 0;
  uint32_t stated = (uint32_t)buffer[0] << 24 | (uint32_t)buffer[1] << 16 | (uint32_t)buffer[2] << 8 | buffer[3];
  return stated == size;
}

int StartColorMatching(int, int, int) { return 0; }
void FreeNamedColorCache() {}
