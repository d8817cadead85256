// The spot colour list: adding, finding by name or pattern, freeing and
// reloading colours, recording the named colours of a scanned job, and the
// tint curves through which a spot tint becomes amounts of the process inks.
//
// Names live in the process's atom table, so names that differ only in case
// share one atom; every colour holds one reference to its atom.
#include "colour/SpotColours.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include "colour/ColourEvaluation.h"   // TransformLabToInks, TransformLabToLab
#include "colour/ColourServices.h"
#include "colour/BandConversion.h"     // gPageInkCount
#include "colour/InkChannels.h"
#include "output/Output.h"             // IsZelkoAltInkMode, GetSpotProfileChannelCount, QueryInkSetGroup
#include "pipeline/HostServices.h"     // gSpoolerEnabled
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/SpotColourFile.h"
#include "shell/Units.h"

// Named colour matching (its own module): the device bytes of an L*a*b*
// colour for the output; 0 when matching is not ready.
int MatchLabToDevice(int L16, int a16, int b16, int channels, uint8_t* out1, uint8_t* out2, uint8_t* out3,
                     uint8_t* out4, uint8_t* out5, uint8_t* out6, uint8_t* out7, uint8_t* out8)
    __attribute__((weak));

// Colours are handed about as positions counted from this head: FindSpotColor returns one and
// GetSpotColorAt walks to it. Appending at the tail keeps the existing positions valid, and
// nameless entries still count, but FreeSpotColors renumbers the pinned colours that stay, so a
// position must not be kept across a reload.
SpotColor* gSpotColors = nullptr;
int32_t gSpotColorCount = 0;
char gJobSpotName[256] = "";
int32_t gSpotScanMode = 0;
SpotScanState gSpotScanState = {};
int32_t gSameSpotForAllSuffixes = 0;
int32_t gUseLabForNamedColors = 0;

// Appends text to out (size bytes), cut to fit.
static void AppendText(char* out, int size, const char* text) {
  // out must already hold a zero-terminated string. lstrcpynA counts the terminator in its size,
  // so a buffer of 320 that holds 20 characters takes at most 299 more, and a full one is left as
  // it is.
  int n = lstrlenA(out);
  if (n < size - 1) lstrcpynA(out + n, text, size - n);
}

// From 1/100 % to a byte: 10000 gives 25500 and then 255, 5020 gives 12801 and then 128.
static uint8_t InkToDevice(int32_t ink) { return (uint8_t)DivideRounded(ink * 255 / 100, 100); }
// The way back carries one extra digit for the rounding: 128 gives 50196 and then 5020, 255 gives
// 100000 and then 10000.
static int32_t DeviceToInk(int v) { return DivideRounded(v * 100000 / 255, 10); }

int GetSpotColorName(const SpotColor* colour, char* name, int size) {
  // The name is emptied before any test, so a caller that ignores a result of 0 still reads a
  // valid string.
  if (size > 0) name[0] = 0;
  if (!colour || !colour->nameAtom || size <= 0) return 0;
  return (int)GetAtomNameA(colour->nameAtom, name, size);
}

// Only the user-interface and RIP threads append, never at once (the dialogs
// that add are disabled while a job runs); the release store publishes the
// finished node to the band thread.
static void AppendSpotColor(SpotColor* colour) {
  // Walking the links instead of the nodes makes the head an ordinary link, so an empty list needs
  // no case of its own.
  SpotColor** link = &gSpotColors;
  while (SpotColor* next = __atomic_load_n(link, __ATOMIC_ACQUIRE)) link = &next->next;
  // A pinned colour that FreeSpotColors appends again still points to its old neighbour, so the
  // link is cleared before the node can be reached.
  colour->next = nullptr;
  __atomic_store_n(link, colour, __ATOMIC_RELEASE);
}

SpotColor* FirstListedSpotColor() {
  for (SpotColor* colour = FirstSpotColor(); colour; colour = NextSpotColor(colour))
    if (colour->nameAtom && !(colour->flags & SPOT_PINNED)) return colour;
  return nullptr;
}

int AddSpotColor(const SpotColorSpec* spec, const char* name) {
  SpotColor* colour = (SpotColor*)calloc(1, sizeof(SpotColor));
  ATOM atom = colour ? AddAtomA(name) : 0;
  // One test covers both failures: without a block no atom is asked for, and free accepts null.
  if (!atom) {
    free(colour);
    ReportJobError(IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY, 0, 0);
    return 0;
  }
  colour->nameAtom = atom;
  for (int i = 0; i < 8; ++i) {
    colour->inks[i] = (int16_t)spec->inks[i];
    colour->device[i] = InkToDevice(colour->inks[i]);
  }
  for (int i = 0; i < 3; ++i) {
    colour->display[i] = (int16_t)spec->display[i];
    colour->lab[i] = spec->lab[i];
  }
  // SPOT_CURVES_BUILT is never taken from the caller: the curves of a new node are all zero and
  // must be built before they are used.
  colour->flags = (uint32_t)spec->flags & (SPOT_PINNED | SPOT_LAB);
  AppendSpotColor(colour);
  return 1;
}

// ---- Look-up by name ----

int MatchSpotNamePattern(const char* name, const char* storedName, int allowWildcards, int appendStar) {
  if (lstrcmpiA(name, storedName) == 0) return 1;
  // This also switches off appendStar, so an exact look-up ignores gSameSpotForAllSuffixes.
  if (!allowWildcards) return 0;
  char pattern[260];
  // At most 255 characters are copied, which leaves room in the 260 for the appended star and the
  // terminator.
  lstrcpynA(pattern, storedName, 256);
  if (appendStar) strcat(pattern, "*");
  if (!strpbrk(pattern, "?*")) return 0;
  const char* p = pattern;
  const char* n = name;
  for (;;) {
    // Each round compares the run of plain characters before the next wildcard and then deals with
    // that wildcard. "Red ?5*" against "red 25 dark" compares "Red ", lets '?' take the 2,
    // compares the 5 and stops at the star with 2.
    size_t literal = strcspn(p, "?*");
    if (literal && (strlen(n) < literal || CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, n,
                                                          (int)literal, p, (int)literal) != CSTR_EQUAL))
      return 0;
    n += literal, p += literal;
    // A star ends the match at once, so whatever the pattern has after its first star is not
    // compared.
    if (*p == '*') return 2;
    if (*p == '\0') return *n == '\0' ? 2 : 0;
    if (*n == '\0') return 0; // a '?' needs one more character
    ++n, ++p;
  }
}

// Literal characters (L), literal and wildcard characters (T) up to and
// including the first '*', and the index of the last literal character (E).
struct PatternWeight {
  int literal, total, lastLiteral;
};
// "A?B*" weighs 2 literals, 4 in total and last literal 2; "AB?*" weighs 2, 4 and 1. A star that
// is only appended for the comparison is not in the stored name and so is not weighed.
static PatternWeight WeighPattern(const char* pattern) {
  PatternWeight w = {0, 0, -1};
  for (int i = 0; pattern[i]; ++i) {
    ++w.total;
    if (pattern[i] == '*') break;
    if (pattern[i] != '?') ++w.literal, w.lastLiteral = i;
  }
  return w;
}

int PickBetterSpotMatch(const char* candidateName, int candidatePosition, const char* bestName, int bestPosition) {
  PatternWeight c = WeighPattern(candidateName), b = WeighPattern(bestName);
  // More literal characters win, then the greater total, then the literal that stands furthest
  // right: "Red 1*" beats "Red*" with 5 literals against 3, and "A?*" beats "A*" with 3 characters
  // against 2. In a full tie the earlier find stays.
  if (c.literal != b.literal) return c.literal > b.literal ? candidatePosition : bestPosition;
  if (c.total != b.total) return c.total > b.total ? candidatePosition : bestPosition;
  return c.lastLiteral > b.lastLiteral ? candidatePosition : bestPosition;
}

int FindSpotColor(const char* name, int allowWildcards) {
  if (!name) return -1;
  int best = -1;
  char bestName[256] = "", stored[256];
  int position = 0;
  // position advances for skipped entries too, because GetSpotColorAt counts them.
  for (SpotColor* colour = FirstSpotColor(); colour; colour = NextSpotColor(colour), ++position) {
    if (!colour->nameAtom || !GetSpotColorName(colour, stored, sizeof stored)) continue;
    int match = MatchSpotNamePattern(name, stored, allowWildcards, gSameSpotForAllSuffixes);
    // An exact name ends the search even when a pattern earlier in the list has already matched.
    if (match == 1) return position;
    if (match != 2) continue;
    // bestName has no meaning until a first pattern has matched, so that one is taken without a
    // comparison.
    int kept = best < 0 ? position : PickBetterSpotMatch(stored, position, bestName, best);
    if (kept == position) best = position, lstrcpynA(bestName, stored, sizeof bestName);
  }
  return best;
}

SpotColor* GetSpotColorAt(int position) {
  if (position < 0) return nullptr;
  SpotColor* colour = FirstSpotColor();
  while (colour && position-- > 0) colour = NextSpotColor(colour);
  // Running off the end and landing on a nameless entry both give null, as does the -1 of a failed
  // FindSpotColor, so the two calls can be nested.
  return colour && colour->nameAtom ? colour : nullptr;
}

// ---- Freeing and loading ----

void FreeSpotColors(int keepPinned) {
  SpotColor* colour = gSpotColors;
  // The list is detached first and the pinned colours are appended one by one to the new, empty
  // list, which keeps their order.
  gSpotColors = nullptr;
  while (colour) {
    // The link is read before the node is dealt with, since AppendSpotColor clears it and free
    // destroys it.
    SpotColor* next = colour->next;
    if (keepPinned && (colour->flags & SPOT_PINNED)) {
      AppendSpotColor(colour);
    } else {
      // Gives back the one reference that AddSpotColor took with AddAtomA.
      if (colour->nameAtom) ReleaseAtom(colour->nameAtom, 0);
      free(colour);
    }
    colour = next;
  }
  if (keepPinned) AddDefaultInkSpotColors();
  gSpotColorCount = 0;
}

int LoadSpotColorFile(const char* path, int inSpotFolder) {
  char full[MAX_PATH];
  lstrcpynA(full, path ? path : "", sizeof full);
  if (inSpotFolder) {
    char name[MAX_PATH];
    lstrcpynA(name, full, sizeof name);
    // Only the file name of the given path counts here; its folder is replaced by SpotPath, or by
    // the program folder when SpotPath does not exist.
    ReduceToFileName(name, 0);
    lstrcpynA(full, FolderExists(SpotPath) ? SpotPath : gProgramDir, sizeof full);
    AddTrailingBackslash(full);
    AppendText(full, sizeof full, GetFileNamePart(name));
  }
  DWORD size = 0;
  // The old list is freed only once a file that is not empty has been found, so a wrong path
  // leaves the colours as they were.
  if (full[0] && FileExists(full, &size, nullptr) && size > 0) {
    FreeSpotColors(1);
    LoadOrSaveSpotColorFile(full, 0);
    return 1;
  }
  if (!gSpoolerEnabled)
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_FILE_NOT_FOUND, IDS_CAPTION_OPEN, full, MB_OK | MB_ICONWARNING);
  char line[320];
  if (LoadStringA(gResourceInstance, IDS_FILE_NOT_FOUND, line, sizeof line) <= 0) line[0] = 0;
  AppendText(line, sizeof line, full);
  ShowMessageLine(0, line);
  return 0;
}

// ---- Colours met in a scanned job ----

int RecordJobSpotColor(const char* name, int isInk, const uint8_t* values) {
  if (gSpotScanState.flags & JOB_SPOT_CANCELLED) return 0;
  lstrcpynA(gSpotScanState.lastName, name ? name : "", sizeof gSpotScanState.lastName);
  uint8_t given[8] = {};
  // For inks eight bytes are read, so values must point to that many even when only the first four
  // matter. Null leaves all of them zero.
  if (values) memcpy(given, values, isInk ? 8 : 3);
  SpotColorSpec spec = {};
  if (isInk)
    for (int i = 0; i < 8; ++i) spec.inks[i] = DeviceToInk(given[i]);
  else
    for (int i = 0; i < 3; ++i) spec.display[i] = 255 - given[i];

  // Patterns are allowed, so a job colour covered by a stored "Red*" is compared with, and may
  // overwrite, that entry instead of being added under its own name.
  SpotColor* colour = GetSpotColorAt(FindSpotColor(name, 1));
  if (!colour) {
    if (AddSpotColor(&spec, name)) ++gSpotScanState.added;
    return 1;
  }
  // An entry whose inks (or display values) are all zero counts as not yet defined and is filled
  // in without a question. The pinned colours from EnsureInstalledInkSpotColors start out that
  // way.
  int defined = 0, differing = 0;
  if (isInk) {
    for (int i = 0; i < 8; ++i) defined |= colour->inks[i] != 0, differing |= colour->inks[i] != spec.inks[i];
  } else {
    for (int i = 0; i < 3; ++i)
      defined |= colour->display[i] != 0, differing |= colour->display[i] != spec.display[i];
  }
  if (defined) {
    if (!(gSpotScanState.flags & JOB_SPOT_DEFINED)) ++gSpotScanState.duplicates;
    gSpotScanState.flags |= JOB_SPOT_DEFINED;
    // Equal values need no question, and an earlier No answers for the rest of the job.
    if (!differing || (gSpotScanState.flags & JOB_SPOT_NO)) return 1;
  }
  int answer = 1;
  // The question is put at most once per job: Yes, No and Cancel each set a flag that later calls
  // test first.
  if (defined && !SpotOverwrite && !(gSpotScanState.flags & JOB_SPOT_YES)) {
    // A spooled run has nobody to answer: the definition stays.
    if (gSpoolerEnabled) return 1;
    answer = ShowMessageBox(gResourceInstance, gMainWindow, IDS_OVERWRITE_SPOT, IDS_CAPTION_INFORMATION, name,
                            MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO) {
      gSpotScanState.flags |= JOB_SPOT_NO;
      return answer;
    }
    if (answer == IDCANCEL) {
      gSpotScanState.flags |= JOB_SPOT_CANCELLED;
      return 0;
    }
    gSpotScanState.flags |= JOB_SPOT_YES;
  }
  if (isInk) {
    // The job's own bytes are stored, which avoids a second rounding through InkToDevice.
    for (int i = 0; i < 8; ++i) colour->inks[i] = (int16_t)spec.inks[i], colour->device[i] = given[i];
  } else {
    for (int i = 0; i < 3; ++i) colour->display[i] = (int16_t)spec.display[i];
  }
  return answer;
}

// ---- Tint curves ----

void BuildSpotTintCurves(SpotColor* colour) {
  // Curve i is the straight line from 0 to ink i at full tint, and an ink of 0 gets an empty
  // curve.
  for (int i = 0; i < 8; ++i) {
    int32_t a = colour->inks[i];
    uint8_t* curve = colour->curves[i];
    if (a == 0) {
      memset(curve, 0, 256);
      continue;
    }
    for (int j = 0; j < 256; ++j) {
      int32_t s = j * a * 10;
      // The quotient is rounded by its first decimal digit. For 5000 (50 %) and tint 255, s is
      // 12750000: 127 with a next digit of 5, so 128. At 10000 the curve returns the tint itself.
      int32_t v = s / 100000 + ((s / 10000) % 10 > 4 ? 1 : 0);
      curve[j] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

// Builds the curves for the current output by lending inks[] to the computed ink values and then
// putting L*, a*, b* back. On failure it returns before the colour is touched, so
// SPOT_CURVES_BUILT stays clear and the next use tries again.
int ResolveLabSpotColor(SpotColor* colour) {
  int n = gPageInkCount;
  int alternative = n == 5 || (n == 6 && IsZelkoAltInkMode());
  int extendedCount = n > 4 ? GetSpotProfileChannelCount(1, n == 7, n == 8, alternative) : 0;
  int extended = extendedCount != 0;

  float L = colour->inks[0];
  uint16_t lab16[3];
  // Scales to the full 16-bit range: L* 100 gives 655350 and then 65535.
  lab16[0] = (uint16_t)DivideRounded((int32_t)(L * 255.0f * 0.01f * 2570.0f), 10);
  // 32896 is 128 x 257, so a* or b* of -128 gives 0, 0 gives 32896 and 127 gives 65535.
  lab16[1] = (uint16_t)(colour->inks[1] * 257 + 32896);
  lab16[2] = (uint16_t)(colour->inks[2] * 257 + 32896);
  if (UseLABtoLABProfile && UseAutoSpot) {
    uint16_t mapped[3];
    if (TransformLabToLab(lab16, mapped, 1)) memcpy(lab16, mapped, sizeof lab16);
  }
  uint8_t device[8] = {};
  // MatchLabToDevice is a weak symbol whose address is null when its module is not linked, so it
  // is tested before the call. Without a match the profile transform below supplies the inks.
  int matched = UseAutoSpot && MatchLabToDevice &&
                MatchLabToDevice(lab16[0], lab16[1], lab16[2], extended ? extendedCount : 4, &device[0],
                                 &device[1], &device[2], &device[3], &device[4], &device[5], &device[6],
                                 &device[7]);
  if (!matched && !TransformLabToInks(lab16, device, 1, extended, 1, 0)) return 0;
  int16_t lab[3] = {colour->inks[0], colour->inks[1], colour->inks[2]};
  // BuildSpotTintCurves reads inks[], so the device values have to stand there while it runs.
  for (int i = 0; i < 8; ++i) colour->inks[i] = (int16_t)DeviceToInk(device[i]);
  BuildSpotTintCurves(colour);
  colour->flags |= SPOT_CURVES_BUILT;
  memset(colour->inks, 0, sizeof colour->inks);
  memcpy(colour->inks, lab, sizeof lab);
  return 1;
}

void ResetLabSpotCurves() {
  for (SpotColor* colour = gSpotColors; colour; colour = colour->next) {
    // Only curves computed from L*a*b* depend on the output; clearing their flag makes the next
    // use compute them again.
    if (!(colour->flags & SPOT_CURVES_BUILT) || !(colour->flags & (SPOT_LAB | SPOT_CURVES_OF_LAB))) continue;
    memset(colour->curves, 0, sizeof colour->curves);
    colour->flags &= ~(SPOT_CURVES_BUILT | SPOT_CURVES_OF_LAB);
  }
}

int IsContourSpotName(const char* name) {
  if (!ContoursOn || !name || !name[0]) return 0;
  for (const char* contour : ContourName) {
    char stored[sizeof ContourName[0] + 1]; // a cell of 64 characters need not end in a zero
    lstrcpynA(stored, contour, sizeof stored);
    if (stored[0] && lstrcmpiA(name, stored) == 0) return 1;
  }
  return 0;
}

// ---- Installed inks and ignored plates ----

static int IsProcessInkName(const char* name) {
  for (const char* process : {"cyan", "magenta", "yellow", "black"})
    if (lstrcmpiA(name, process) == 0) return 1;
  return 0;
}

static void TellUser(UINT textId, UINT captionId, const char* extra, UINT type) {
  if (!gSpoolerEnabled) ShowMessageBox(gResourceInstance, gMainWindow, textId, captionId, extra, type);
  char line[320];
  if (LoadStringA(gResourceInstance, textId, line, sizeof line) <= 0) line[0] = 0;
  if (extra) AppendText(line, sizeof line, extra);
  ShowMessageLine(0, line);
}

void EnsureInstalledInkSpotColors(int group) {
  for (int g = 0; g < 4; ++g) {
    if (group < 4 && g != group) continue;
    char (*texts)[64] = gInkChannelNameText[g];
    for (int c = 0; c < 8; ++c) {
      gInkChannelNames[g][c] = nullptr;
      char* name = texts[c];
      // A stored pattern that covers the ink counts as its colour. Nothing is added for it then,
      // nor for the four process inks.
      if (!name[0] || IsProcessInkName(name) || FindSpotColor(name, 1) >= 0) continue;
      SpotColorSpec spec = {};
      spec.flags = SPOT_PINNED;
      if (AddSpotColor(&spec, name))
        TellUser(IDS_NO_INSTALLED_INK_SPOT, IDS_CAPTION_SPOT_COLORS, name, MB_OK | MB_ICONINFORMATION);
      else
        name[0] = 0;
    }
    int used = 0;
    for (int c = 0; c < 8; ++c) {
      if (!texts[c][0]) continue;
      // Closes the gaps, including those left by names that could not be added: "", "Orange", "",
      // "Green" becomes "Orange", "Green" with a count of 2. The pointers beyond the count stay
      // null.
      if (c != used) {
        memcpy(texts[used], texts[c], 64);
        texts[c][0] = 0;
      }
      gInkChannelNames[g][used] = texts[used];
      ++used;
    }
    gInstalledInkCounts[g] = (uint16_t)used;
    if (g == 0) CopyGroupZeroInkSettings();
  }
}

void WarnSpotColorsIgnored(int plateNumber) {
  int32_t extended = 0, seven = 0, eight = 0, alternative = 0;
  QueryInkSetGroup(&extended, &seven, &eight, &alternative, 0);
  // The groups are tested in this order, so alternative wins over eight, and eight over seven; 0
  // is what remains.
  int group = alternative ? 3 : eight ? 2 : seven ? 1 : 0;
  int printable = gInstalledInkCounts[group] >= plateNumber;
  UINT reason = IgnoreFastSpots ? IDS_FAST_SEPARATION_SPOT_IGNORED : IDS_FAST_SEPARATION_SPOTS;
  char text[256] = "", tail[256] = "";
  if (printable && LoadStringA(gResourceInstance, IDS_CMYK_ONLY_PRINTER, text, sizeof text) <= 0) text[0] = 0;
  if (LoadStringA(gResourceInstance, reason, tail, sizeof tail) <= 0) tail[0] = 0;
  AppendText(text, sizeof text, tail);
  ShowMessageLine(0, text);
  // The message line is written in every case; the box is left out when the user chose to ignore
  // such spots or when nobody is there to close it.
  if (!IgnoreFastSpots && !gSpoolerEnabled)
    ShowMessageBox(gResourceInstance, gMainWindow, printable ? IDS_CMYK_ONLY_PRINTER : reason,
                   IDS_CAPTION_SPOT_COLORS, printable ? tail : nullptr, MB_OK | MB_ICONWARNING);
}
