// Named colour matching: colours given by name ("PANTONE 186 C") or by
// L*a*b* matched to device values of the current output, through the
// absolute-colorimetric transforms between Lab and the output profile, with
// three built-in named-colour libraries and a cache of resolved names.
#pragma once
#include <stdint.h>

struct SpotColor;

// One colour matching set-up per output kind: [0] RGB (printer or monitor), [1] inks.
enum { MATCH_VALID = 1u << 0, MATCH_INK_OUTPUT = 1u << 1, MATCH_FOUR_INKS = 1u << 2 };
struct ColorMatchSetup {
  uint32_t flags;      // MATCH_* bits
  uint16_t black[2];   // AutoSpotBlack, twice
  int32_t totalInk;    // the output's total ink (1/100 %)
  int32_t goal;        // from AutoSpotGoal
};
extern ColorMatchSetup gColorMatch[2];
extern int32_t gHookMatchChannels;       // channels the matching serves: 3, 4 or 5..8
extern int32_t gHookSpotProfileChannels; // slot 8's channels for the ink set, 0 with four inks

// The three libraries (resources "User1".."User3", 5100-5102): coated,
// uncoated, matte. Texts on the process heap, NUL-terminated.
struct NamedColorLibraries {
  uint32_t flags;      // bits 0-2: library 1-3 loaded
  char* text[3];
  uint32_t length[3];
};
extern NamedColorLibraries gNamedColorLibraries;

// The cache of resolved names: a chain of blocks of at most 8192 bytes.
struct NamedColorEntry {
  uint32_t flags;            // bit 0 the device values are valid
  const char* name;          // the name (follows the entry)
  uint8_t values[8];         // device values
  NamedColorEntry* next;     // next entry of the block
};
struct NamedColorCacheBlock {
  uint32_t flags;            // bit 0 on the first block: caching stopped
  uint32_t size;             // bytes of the block, header included
  uint32_t freeBytes;
  uint32_t count;            // entries
  NamedColorEntry* first;
  uint8_t* nextFree;
  NamedColorCacheBlock* next;
};
extern NamedColorCacheBlock* gNamedColorCache;
extern int32_t gNamedColorCacheOff;  // not even a first block could be had
// Test seam: allocates cache blocks (HeapAlloc of the process heap by default).
extern void* (*gNamedColorBlockAllocator)(uint32_t bytes);

// A colour met by the colour hooks.
enum { NAMED_RESOLVED = 1u << 0, NAMED_LIBRARY_NAME = 1u << 1 };
struct NamedColorRecord {
  uint8_t flags;       // NAMED_* bits
  char name[256];
  uint8_t values[8];   // device values: 16-bit values for 3 and 4 channels, else one byte each
};
// A library key and the L*a*b* it resolves to, in 8-bit encoding (L 0..255,
// a and b offset by 128).
struct LabColorRecord {
  char key[256];
  float L, a, b;
};

int StartColorMatching(int channels, int forMonitor, int clearOnly);
int PrepareColorMatching(int outputSlot, int inkOutput);
void FreeNamedColorCache();
void RestartColorMatching();
int IsColorMatchingActive();
int CheckSpotColorConversion(int fromSpotPage);
int MatchPantoneColor(NamedColorRecord* record, int channels);
void ParsePantoneName(const char* name, char* keyOut, int* libraryOut);
int FindLibraryColor(LabColorRecord* keyRecord, int library);
int MatchLabColor(const LabColorRecord* labRecord, int channels, uint8_t* out);
int MatchLabToDevice(int L16, int a16, int b16, int channels, uint8_t* out1, uint8_t* out2, uint8_t* out3,
                     uint8_t* out4, uint8_t* out5, uint8_t* out6, uint8_t* out7, uint8_t* out8);
int ComputeSpotColorValues(SpotColor* spotColor);
NamedColorEntry* FindCachedNamedColor(const char* name);
int CacheNamedColor(const char* name, const uint8_t* values, int valid);
int AllocNamedColorCacheBlock();
