// The spot colour list: named colours with their ink values in the printer's
// process inks, per-ink tint curves for merging a spot plate or channel into
// those inks, a display colour and optionally an L*a*b* definition. Filled
// from the spot-colour file, from the custom colour comments and named
// colours of jobs, from the default light and Hexachrome inks and from the
// names of installed extra inks; looked up by name with "?" and "*" patterns.
//
// The list has no lock: it is changed on the user-interface thread and by the
// RIP thread while a job records or resolves named colours, and read by the
// band thread. A node is only ever appended at the tail, published with a
// release store once it is complete, and walked with acquire loads, so a
// reader never sees a half-built node; a deleted entry keeps its node with
// name 0 until the whole list is freed.
#pragma once
#include <windows.h>
#include <stdint.h>

enum : uint32_t {
  SPOT_CURVES_BUILT = 0x1, // the tint curves of an L*a*b* colour are computed for this job
  SPOT_PINNED = 0x2,       // kept when the list is reloaded (default and installed inks)
  SPOT_LAB = 0x4,          // defined by L*a*b*: L*, a*, b* in whole units in inks[0..2]
  SPOT_CURVES_OF_LAB = 0x8 // the curves are of its L*a*b* values (gUseLabForNamedColors) for this job
};

// One colour of the list (a heap block, singly linked from gSpotColors).
struct SpotColor {
  ATOM nameAtom;            // atom of the name; 0: an empty entry, skipped but counted in positions
  uint32_t flags;           // SPOT_*
  int16_t inks[8];          // C, M, Y, K and inks 5-8 in 1/100 % (0..10000); L*, a*, b* for SPOT_LAB
  uint8_t device[8];        // the same inks as bytes 0..255
  uint8_t curves[8][256];   // curve i: amount of ink i for a spot tint 0..255
  int16_t display[3];       // display colour R, G, B (0..255)
  int32_t lab[3];           // L* 0..10000, a*, b* -12800..12700 in hundredths; all 0 when none
  SpotColor* next;
};

// The values handed to AddSpotColor.
struct SpotColorSpec {
  int32_t inks[8];    // 1/100 %
  int32_t flags;      // SPOT_PINNED, SPOT_LAB
  int32_t display[3]; // R, G, B
  int32_t lab[3];     // hundredths
};

extern SpotColor* gSpotColors;      // the list head
extern int32_t gSpotColorCount;     // definitions the spot pages show
extern char gJobSpotName[256];      // the named colour being converted
extern int32_t gSameSpotForAllSuffixes; // a stored name matches any name it begins
extern int32_t gUseLabForNamedColors;   // named colours go through their L*a*b* definition

enum : uint32_t {
  JOB_SPOT_CANCELLED = 0x1, // Cancel chosen: nothing more is recorded for the job
  JOB_SPOT_DEFINED = 0x2,   // the colour met is already defined
  JOB_SPOT_YES = 0x4,       // Yes chosen: overwrite
  JOB_SPOT_NO = 0x8,        // No chosen: keep
  JOB_SPOT_SAVED_SUFFIXES = 0x10, // gSameSpotForAllSuffixes before the scan
  JOB_SPOT_SAVED_OVERWRITE = 0x20, // SpotOverwrite before the scan
  JOB_SPOT_SAVED_LAB = 0x40        // gUseLabForNamedColors before the scan
};

struct SavedLayout;
// The state of one collection of a job's named colours ("Import from PS"),
// cleared when the collection starts.
struct SpotScanState {
  uint32_t flags;            // JOB_SPOT_*
  HWND page;                 // the Spot Color Definitions page to refresh afterwards, or null
  int32_t savedItem;         // current layout item before the collection
  int32_t added;             // colours the job added to the list
  int32_t duplicates;        // colours the list already defined (counted until the first)
  SavedLayout* savedLayouts; // gSavedLayouts before the collection
  SavedLayout* savedShown;   // gShownSavedLayout before the collection
  char lastName[64];         // the last named colour the job met
};
extern int32_t gSpotScanMode;        // 1 while a job runs only to collect its named colours
extern SpotScanState gSpotScanState;

// The list's chain, read with acquire loads (see above).
inline SpotColor* FirstSpotColor() { return __atomic_load_n(&gSpotColors, __ATOMIC_ACQUIRE); }
inline SpotColor* NextSpotColor(const SpotColor* colour) { return __atomic_load_n(&colour->next, __ATOMIC_ACQUIRE); }
// The first colour offered in the spot name lists (not pinned, not deleted), or null.
SpotColor* FirstListedSpotColor();

// 1, or 0 (text 204 reported, list unchanged) when memory or the atom is short.
// The node is complete before it is linked in at the tail.
int AddSpotColor(const SpotColorSpec* spec, const char* name);
// Position of the best match in the list, or -1: an exact match (ignoring
// case) at once, else the most specific pattern.
int FindSpotColor(const char* name, int allowWildcards);
// 1 exact (ignoring case), 2 the stored name matches as a pattern, 0 none.
int MatchSpotNamePattern(const char* name, const char* storedName, int allowWildcards, int appendStar);
// The position of the more specific of two stored patterns.
int PickBetterSpotMatch(const char* candidateName, int candidatePosition, const char* bestName,
                        int bestPosition);
// 1 when contours are on and name equals (ignoring case) one of the contour
// names: the colour draws the cut contour and prints no ink.
int IsContourSpotName(const char* name);
// The colour at position, or null (past the end, or an entry without a name).
SpotColor* GetSpotColorAt(int position);
// The name of a colour (up to size - 1 characters); 0 when it has none.
int GetSpotColorName(const SpotColor* colour, char* name, int size);
// Frees the list; with keepPinned the pinned colours stay in their order and
// the default inks are registered again.
void FreeSpotColors(int keepPinned);
// 1 loaded, 0 not found (text 200 reported).
int LoadSpotColorFile(const char* path, int inSpotFolder);
// Records a named colour met while a job is scanned for its spot colours.
// isInk: values are ink bytes (4 or 8 of them, null for the rest); else the
// first three are an RGB colour in ink sense. Returns 0 after a Cancel.
int RecordJobSpotColor(const char* name, int isInk, const uint8_t* values);
void BuildSpotTintCurves(SpotColor* colour);
// Non-zero when the curves of an L*a*b* colour were built for the job's output.
int ResolveLabSpotColor(SpotColor* colour);
void ResetLabSpotCurves();
// Group 0..3, or any larger value for all four.
void EnsureInstalledInkSpotColors(int group);
void WarnSpotColorsIgnored(int plateNumber);

