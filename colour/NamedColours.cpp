// Named colour matching: resolves "pantone" names through the three
// built-in libraries and turns L*a*b* colours into device values through the
// absolute-colorimetric transforms between Lab and the output profile; keeps
// resolved names in a chain of cache blocks for the rest of the job.
#include <windows.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour/NamedColours.h"
#include "colour/ColourEvaluation.h"
#include "colour/ColourLibrary.h"
#include "colour/ColourServices.h"
#include "colour/EncipheredProfiles.h"
#include "colour/ProfileSlots.h"
#include "colour/SpotColours.h"
#include "resources/plovadlg.h"
#include "shell/Units.h"

// Resolves colour names and Lab colours into device values for inks or RGB. MatchPantoneColor
// splits a name into key and library, FindLibraryColor reads the library text for its Lab values,
// and MatchLabColor runs those through the transforms of ProfileSlots. MatchLabToDevice and
// ComputeSpotColorValues enter at the Lab stage instead, and depend on gColorMatch and
// gHookMatchChannels, which StartColorMatching, PrepareColorMatching and RestartColorMatching set
// up. The name cache is separate from matching: CacheNamedColor and FindCachedNamedColor are for
// the caller to use around it, and a new start drops its blocks together with the library texts.
ColorMatchSetup gColorMatch[2];
int32_t gHookMatchChannels;
int32_t gHookSpotProfileChannels;
NamedColorLibraries gNamedColorLibraries;
NamedColorCacheBlock* gNamedColorCache;
int32_t gNamedColorCacheOff;

static void* AllocateFromHeap(uint32_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
// A replacement must also hand out process-heap memory, because FreeCacheBlocks returns the blocks
// with HeapFree.
void* (*gNamedColorBlockAllocator)(uint32_t bytes) = AllocateFromHeap;

enum { CACHE_BLOCK_MAX = 8192, CACHE_BLOCK_MIN = 2048, CACHE_BLOCK_STEP = 2048, LIBRARY_LINE_MAX = 255 };

// Rounded up to a multiple of 8 so that the first entry starts on an 8-byte boundary: 44 bytes
// would become 48.
static uint32_t CacheHeaderBytes() { return (uint32_t)((sizeof(NamedColorCacheBlock) + 7) & ~(size_t)7); }
// An entry's header and NUL-terminated name, kept on 8-byte boundaries.
static uint32_t CacheEntryBytes(const char* name) {
  // With a 32-byte entry header and a 13-character name, 32 + 13 + 1 = 46 is rounded up to 48.
  return (uint32_t)((sizeof(NamedColorEntry) + strlen(name) + 1 + 7) & ~(size_t)7);
}

// Entries and their names live inside the blocks, so this ends the life of every pointer
// FindCachedNamedColor gave out. Clearing gNamedColorCacheOff lets the next job try to allocate
// again.
static void FreeCacheBlocks() {
  for (NamedColorCacheBlock* block = gNamedColorCache; block;) {
    NamedColorCacheBlock* next = block->next;
    HeapFree(GetProcessHeap(), 0, block);
    block = next;
  }
  gNamedColorCache = nullptr;
  gNamedColorCacheOff = 0;
}

// Clearing the flags along with the texts makes the next FindLibraryColor load its library again.
static void FreeLibraries() {
  for (char* text : gNamedColorLibraries.text)
    if (text) HeapFree(GetProcessHeap(), 0, text);
  gNamedColorLibraries = NamedColorLibraries();
}

// Goes beyond the cache: it also clears both set-ups and the hook channel counts, so
// IsColorMatchingActive returns 0 until a new start.
void FreeNamedColorCache() {
  memset(gColorMatch, 0, sizeof gColorMatch);
  FreeCacheBlocks();
  FreeLibraries();
  gHookMatchChannels = 0;
  gHookSpotProfileChannels = 0;
}

// ---- Set-up ----

static bool SlotProfileExists(int slot) {
  char found[MAX_PATH];
  return gProfileSlots[slot].inUse && FindSlotProfileFile(gProfileSlots[slot].path, slot, found, sizeof found);
}

static int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Fills the set-up of one output kind and leaves the other alone. When the slot is out of range,
// not in use or its file is not found it returns 0 before changing anything, so an earlier set-up
// of that kind survives.
int PrepareColorMatching(int outputSlot, int inkOutput) {
  if (outputSlot < 0 || outputSlot >= PROFILE_SLOT_COUNT || !SlotProfileExists(outputSlot)) return 0;
  // The settings themselves are limited here, not copies: an AutoSpotBlack of 80 is 50 from now on
  // for other readers too.
  AutoSpotBlack = Clamp(AutoSpotBlack, 0, 50);
  AutoSpotInks = Clamp(AutoSpotInks, 3, 4);
  AutoSpotGoal = Clamp(AutoSpotGoal, 0, 2000);
  ColorMatchSetup& setup = gColorMatch[inkOutput ? 1 : 0];
  setup = ColorMatchSetup();
  if (inkOutput) setup.flags |= MATCH_INK_OUTPUT;
  if (AutoSpotInks == 3) setup.flags |= MATCH_FOUR_INKS;
  setup.black[0] = setup.black[1] = (uint16_t)AutoSpotBlack;
  setup.goal = AutoSpotGoal;
  setup.flags |= MATCH_VALID;
  return 1;
}

// Drops the cached names first, since they hold values for the previous output. A failed start,
// like clearOnly, ends in FreeNamedColorCache and so clears both set-ups; clearOnly still returns
// 1.
int StartColorMatching(int channels, int forMonitor, int clearOnly) {
  FreeCacheBlocks();
  FreeLibraries();
  int failed = 0;
  if (!clearOnly) {
    // forMonitor counts only below four channels, where it picks the monitor slot over the RGB
    // printer slot.
    int slot = channels > 4 ? SLOT_OUT_SPOT : channels == 4 ? SLOT_OUT_CMYK : forMonitor ? SLOT_OUT_MONITOR : SLOT_OUT_RGB;
    failed = !PrepareColorMatching(slot, channels != 3);
    if (failed) ReportJobError(IDS_COLOR_MATCHING_NOT_ACTIVE, IDS_CAPTION_WARNING, 0, 0);
  }
  if (failed || clearOnly) FreeNamedColorCache();
  return !failed;
}

void RestartColorMatching() {
  FreeNamedColorCache();
  if (!ColorBlind || !UseAutoSpot) return;
  int extended = 0, seven = 0, eight = 0, alternative = 0;
  int inks = QueryInkSetGroup(&extended, &seven, &eight, &alternative, 1);
  // The spot profile is asked for only with more than four inks; a count of 0 makes the matching
  // fall back to 4 channels.
  gHookSpotProfileChannels = inks > 4 ? GetSpotProfileChannelCount(extended, seven, eight, alternative) : 0;
  gHookMatchChannels = gHookSpotProfileChannels ? gHookSpotProfileChannels : 4;
  if (StartColorMatching(gHookMatchChannels, 0, 0)) {
    int channels = gHookMatchChannels;
    gHookMatchChannels = 3;
    // Adds the RGB set-up beside the inks. StartColorMatching would not do here: if the RGB
    // profile were missing, it would report an error and wipe the ink set-up just made.
    PrepareColorMatching(SLOT_OUT_RGB, 0);
    gHookMatchChannels = channels;
  } else {
    // The failed start has reset the count to 0, so it is set again before RGB is tried alone.
    gHookMatchChannels = 3;
    StartColorMatching(3, 0, 0);
  }
}

int IsColorMatchingActive() { return (gColorMatch[0].flags & MATCH_VALID) || (gColorMatch[1].flags & MATCH_VALID); }

// ---- Spot and Lab conversion check ----

int CheckSpotColorConversion(int fromSpotPage) {
  // A job starts with the reported mark cleared and gets its notices; a call from the spot page
  // keeps the mark and stays quiet if notices were already given.
  if (!fromSpotPage) gJobRecord.state &= ~(uint32_t)JOBSTATE_ERROR_REPORTED;
  bool inkValid = gColorMatch[1].flags & MATCH_VALID, rgbValid = gColorMatch[0].flags & MATCH_VALID;
  bool noInk = false, noRgb = false;
  if (!inkValid || !rgbValid) {
    // Offsets from the base follow the output slots: 0 CMYK, 1 RGB, 2 multi-ink. Asking may build
    // the transform.
    noInk = !GetColorTransform(XFORM_LAB_TO_OUTPUT_ABS_BASE + (gHookSpotProfileChannels ? 2 : 0));
    noRgb = !GetColorTransform(XFORM_LAB_TO_OUTPUT_ABS_BASE + 1);
  }
  // This is the one case that returns 1. If just one kind lacks matching, the user gets a notice
  // and the result is 0.
  if (!inkValid && !rgbValid && (!ColorBlind || (noInk && noRgb))) {
    ShowMessageBox(gResourceInstance, gMainWindow, fromSpotPage ? IDS_LAB_NO_OUTPUT_PROFILES : IDS_SPOT_NO_OUTPUT_PROFILES,
                   IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
    return 1;
  }
  // Read before the loop, so that a notice for inks does not suppress the one for RGB in the same
  // call.
  bool reportedAtStart = gJobRecord.state & JOBSTATE_ERROR_REPORTED;
  bool reported = false;
  // Per output kind: the line without a profile, the box without matching.
  struct Notice {
    bool invalid, missing;
    UINT lineText[2], boxText[2];  // [0] from the job, [1] from the spot page
  };
  const Notice notices[2] = {
      {!inkValid, noInk, {IDS_CMYK_SPOT_NO_PROFILE, IDS_LAB_TO_CMYK_NO_PROFILE}, {IDS_CMYK_SPOT_INHIBITED, IDS_LAB_TO_CMYK_INHIBITED}},
      {!rgbValid, noRgb, {IDS_RGB_SPOT_NO_PROFILE, IDS_LAB_TO_RGB_NO_PROFILE}, {IDS_RGB_SPOT_INHIBITED, IDS_LAB_TO_RGB_INHIBITED}},
  };
  for (const Notice& notice : notices) {
    if (!notice.invalid || reportedAtStart) continue;
    if (notice.missing) {
      char text[160];
      LoadStringA(gResourceInstance, notice.lineText[fromSpotPage ? 1 : 0], text, sizeof text);
      ShowMessageLine(0, text);
    } else {
      ShowMessageBox(gResourceInstance, gMainWindow, notice.boxText[fromSpotPage ? 1 : 0], IDS_CAPTION_WARNING, nullptr,
                     MB_ICONINFORMATION);
    }
    reported = true;
  }
  if (reported) gJobRecord.state |= JOBSTATE_ERROR_REPORTED;
  return 0;
}

// ---- Names and libraries ----

static void LowerCase(const char* in, char* out, size_t size) {
  size_t i = 0;
  // Names longer than the buffer are cut. The cast matters because tolower is undefined for
  // negative char values.
  for (; in[i] && i + 1 < size; i++) out[i] = (char)tolower((unsigned char)in[i]);
  out[i] = 0;
}

static void TrimBlanks(char* text) {
  char* start = text;
  while (*start == ' ' || *start == '\t') start++;
  size_t n = strlen(start);
  while (n > 0 && (start[n - 1] == ' ' || start[n - 1] == '\t')) n--;
  // Source and destination overlap, hence memmove.
  memmove(text, start, n);
  text[n] = 0;
}

// The suffix is the trailing letter run only when it is a single letter or
// cv, cvc, cvp, cvu: "Warm Red" keeps its "red".
void ParsePantoneName(const char* name, char* keyOut, int* libraryOut) {
  // "PANTONE 186 C" becomes " 186 c", then "186 c"; the trailing run "c" is one letter, so the key
  // is "186" and the library 1. "186 CVU" gives library 2 and "186 M" library 3. Text before
  // "pantone" is ignored, and a name without that word is used whole.
  char lower[256];
  LowerCase(name, lower, sizeof lower);
  const char* after = strstr(lower, "pantone");
  char rest[256];
  lstrcpynA(rest, after ? after + 7 : lower, sizeof rest);
  TrimBlanks(rest);
  size_t end = strlen(rest), start = end;
  while (start > 0 && isalpha((unsigned char)rest[start - 1])) start--;
  const char* suffix = rest + start;
  size_t length = end - start;
  static const char* const kSuffixes[] = {"cv", "cvc", "cvp", "cvu"};
  // Any single letter counts as a suffix, and letters other than u and m leave the library at 1.
  bool isSuffix = length == 1;
  for (const char* known : kSuffixes) isSuffix = isSuffix || strcmp(suffix, known) == 0;
  int library = 1;
  if (isSuffix) {
    if (strcmp(suffix, "u") == 0 || strcmp(suffix, "cvu") == 0) library = 2;
    else if (strcmp(suffix, "m") == 0) library = 3;
    rest[start] = 0;
    TrimBlanks(rest);
  }
  // The caller's buffer must hold 256 bytes, the size of rest.
  strcpy(keyOut, rest);
  *libraryOut = library;
}

static int LoadNamedColorLibrary(int library) {
  char type[8];
  snprintf(type, sizeof type, "User%d", library);
  HRSRC found = FindResourceA(gResourceInstance, MAKEINTRESOURCEA(IDR_NAMED_COLOR_LIBRARY_1 + library - 1), type);
  HGLOBAL loaded = found ? LoadResource(gResourceInstance, found) : nullptr;
  const uint8_t* data = loaded ? (const uint8_t*)LockResource(loaded) : nullptr;
  char* text = nullptr;
  uint32_t length = 0;
  // SizeofResource is reached only when data is set, so found is valid there. A failure leaves the
  // library's flag clear, and the next lookup tries, and warns, again.
  if (!data || !DecipherLibraryResource(data, SizeofResource(gResourceInstance, found), &text, &length)) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_COLOR_MATCHING_ERROR, IDS_CAPTION_MEMORY, nullptr, MB_ICONWARNING);
    return 0;
  }
  gNamedColorLibraries.text[library - 1] = text;
  gNamedColorLibraries.length[library - 1] = length;
  gNamedColorLibraries.flags |= 1u << (library - 1);
  return 1;
}

// One library line: the name, then L*, a*, b*. 0 when the line does not
// have that form (which ends the search).
static int ParseLibraryLine(char* line, float lab[3]) {
  // Fields are cut off from the right because the name may itself contain blanks: "warm red 58 65
  // 42" gives 42, 65 and 58, and leaves "warm red" in line.
  char* fields[3];
  size_t end = strlen(line);
  for (int f = 2; f >= 0; f--) {
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) line[--end] = 0;
    size_t start = end;
    while (start > 0 && line[start - 1] != ' ' && line[start - 1] != '\t') start--;
    // The first test finds no field at all, the second a field that reaches the start of the line
    // and so leaves no name.
    if (start == end || start == 0) return 0;
    fields[f] = line + start;
    line[start - 1] = 0;
    end = start - 1;
  }
  TrimBlanks(line);
  if (!line[0]) return 0;
  for (int f = 0; f < 3; f++) {
    char* stop;
    lab[f] = strtof(fields[f], &stop);
    // The number must fill its whole field; "58x" is refused.
    if (stop == fields[f] || *stop) return 0;
  }
  return 1;
}

// Loads the library on first use and then scans its lines in order, so the first matching name
// wins. The record's Lab values are written only on a match.
int FindLibraryColor(LabColorRecord* keyRecord, int library) {
  if (library < 1 || library > 3) return 0;
  if (!(gNamedColorLibraries.flags & (1u << (library - 1))) && !LoadNamedColorLibrary(library)) return 0;
  const char* text = gNamedColorLibraries.text[library - 1];
  const char* end = text + gNamedColorLibraries.length[library - 1];
  for (const char* at = text; at < end;) {
    const char* stop = at;
    while (stop < end && *stop != '\n' && *stop != '\r') stop++;
    char line[LIBRARY_LINE_MAX + 1];
    // An overlong line is cut to 255 characters, but the scan still moves on past the full line.
    size_t n = (size_t)(stop - at) < sizeof line - 1 ? (size_t)(stop - at) : sizeof line - 1;
    memcpy(line, at, n);
    line[n] = 0;
    // One line-end character is skipped; with CR LF the LF then yields an empty line, which is
    // passed over.
    at = stop < end ? stop + 1 : end;
    if (n == 0) continue;
    float lab[3];
    if (!ParseLibraryLine(line, lab)) return 0;
    if (lstrcmpiA(line, keyRecord->key) != 0) continue;
    // Turns L* 0..100 into 0..255 and shifts a* and b* by 128: L* 50 becomes 127.5, a* -20 becomes
    // 108.
    keyRecord->L = lab[0] * 255.0f * 0.01f;
    keyRecord->a = lab[1] + 128.0f;
    keyRecord->b = lab[2] + 128.0f;
    return 1;
  }
  return 0;
}

// On failure the flags tell why: NAMED_LIBRARY_NAME alone means the name asked for a library
// colour that could not be found or converted, no flag that it was no library name.
int MatchPantoneColor(NamedColorRecord* record, int channels) {
  record->flags &= (uint8_t) ~(NAMED_RESOLVED | NAMED_LIBRARY_NAME);
  char lower[256];
  LowerCase(record->name, lower, sizeof lower);
  if (!strstr(lower, "pantone")) return 0;
  record->flags |= NAMED_LIBRARY_NAME;
  LabColorRecord key = {};
  int library;
  ParsePantoneName(record->name, key.key, &library);
  if (!FindLibraryColor(&key, library)) return 0;
  if (!MatchLabColor(&key, channels, record->values)) return 0;
  record->flags |= NAMED_RESOLVED;
  return 1;
}

// ---- Lab to device ----

static uint16_t ToLab16(float value) { return (uint16_t)Clamp(DivideRounded((int32_t)(value * 2570.0f), 10), 0, 65535); }
// Rounds to the nearest high byte, 0x7F80 to 0x80; the test on high keeps 0xFFFF from wrapping to
// 0.
static uint8_t ToByte(uint16_t value) {
  uint8_t high = (uint8_t)(value >> 8);
  return (value & 0xFF) >= 128 && high < 255 ? (uint8_t)(high + 1) : high;
}

// Describes one pixel in the caller's array; the layout keeps pointers into base, so base must
// outlive the evaluation.
static void SetInterleaved16(PixelLayout* layout, int channels, uint16_t* base) {
  memset(layout, 0, sizeof *layout);
  layout->sampleFormat = PIXEL_16BIT;
  layout->pixels = layout->lines = 1;
  layout->pixelStride = layout->lineStride = 2 * (uint32_t)channels;
  layout->channels = (uint32_t)channels;
  for (int c = 0; c < channels; c++) layout->channel[c] = (uint8_t*)(base + c);
}

// Lab (16-bit) to 16-bit inks through the absolute transform.
static int TransformLabToInks16(const uint16_t* lab16, uint16_t* inks16, int channels) {
  int index = XFORM_LAB_TO_OUTPUT_ABS_BASE + (channels > 4 ? 2 : 0);
  PixelLayout in, out;
  SetInterleaved16(&in, 3, (uint16_t*)lab16);
  SetInterleaved16(&out, channels, inks16);
  int32_t code = EvaluateColorTransform(index, &in, &out);
  if (code != 0) ShowCmsError(code);
  return code == 0;
}

int MatchLabColor(const LabColorRecord* labRecord, int channels, uint8_t* out) {
  uint16_t lab16[3] = {ToLab16(labRecord->L), ToLab16(labRecord->a), ToLab16(labRecord->b)};
  uint16_t device[8] = {}, back[3];
  if (channels == 3) {
    int forward = XFORM_LAB_TO_OUTPUT_ABS_BASE + 1, backward = XFORM_OUTPUT_TO_LAB_ABS_BASE + 1;
    // In display mode the monitor pair, two places further on, replaces the RGB printer pair if it
    // can be had.
    if (gDisplayMode && GetColorTransform(forward + 2)) forward += 2, backward += 2;
    if (!GetColorTransform(forward) || !GetColorTransform(backward)) return 0;
    if (!TransformLabToRgb(lab16, device, 1, 1, 1) || !TransformRgbOutputToLab(device, back, 1)) return 0;
    memcpy(out, device, 6);
    return 1;
  }
  if (channels < 4 || channels > 8) return 0;
  int extended = channels > 4;
  int inks = extended ? GetExtendedInkCount() : 4;
  if (!GetColorTransform(XFORM_LAB_TO_OUTPUT_ABS_BASE + (extended ? 2 : 0)) ||
      !GetColorTransform(XFORM_OUTPUT_TO_LAB_ABS_BASE + (extended ? 2 : 0)))
    return 0;
  if (!TransformLabToInks16(lab16, device, inks) || !TransformInksToLab(device, back, extended, 1)) return 0;
  // The eight output bytes hold four 16-bit values or eight single ones, so beyond four inks the
  // values are rounded to bytes and the places after the last ink are 0.
  if (channels == 4)
    memcpy(out, device, 8);
  else
    for (int c = 0; c < 8; c++) out[c] = c < inks ? ToByte(device[c]) : 0;
  return 1;
}

int MatchLabToDevice(int L16, int a16, int b16, int channels, uint8_t* out1, uint8_t* out2, uint8_t* out3,
                     uint8_t* out4, uint8_t* out5, uint8_t* out6, uint8_t* out7, uint8_t* out8) {
  // The channel count must equal gHookMatchChannels, so a caller has to set that first, as
  // ComputeSpotColorValues does.
  if (!(gColorMatch[channels >= 4 ? 1 : 0].flags & MATCH_VALID) || channels != gHookMatchChannels) return 0;
  LabColorRecord lab = {};
  // Undoes the scaling of ToLab16: 32896 / 257 = 128.
  lab.L = Clamp(L16, 0, 65535) / 257.0f;
  lab.a = Clamp(a16, 0, 65535) / 257.0f;
  lab.b = Clamp(b16, 0, 65535) / 257.0f;
  uint8_t values[8];
  if (!MatchLabColor(&lab, channels, values)) return 0;
  uint8_t bytes[8] = {};
  if (channels <= 4) {
    for (int c = 0; c < channels; c++) {
      uint16_t v;
      memcpy(&v, values + 2 * c, 2);
      bytes[c] = ToByte(v);
    }
  } else {
    memcpy(bytes, values, 8);
  }
  // Null outputs are skipped, and outputs beyond the channel count keep what they held.
  uint8_t* outs[8] = {out1, out2, out3, out4, out5, out6, out7, out8};
  for (int c = 0; c < 8; c++)
    if (outs[c] && (c < 3 || (c == 3 && channels >= 4) || (c >= 4 && c < channels))) *outs[c] = bytes[c];
  return 1;
}

int ComputeSpotColorValues(SpotColor* spot) {
  LabColorRecord lab = {};
  // L* comes in hundredths, so 5000 becomes 127.5; for a* and b* the 12800 is the offset of 128 in
  // hundredths, so 0 becomes 128.
  lab.L = spot->lab[0] * 255.0f * 0.0001f;
  lab.a = (spot->lab[1] + 12800) * 0.01f;
  lab.b = (spot->lab[2] + 12800) * 0.01f;
  uint16_t lab16[3] = {ToLab16(lab.L), ToLab16(lab.a), ToLab16(lab.b)};
  int slot8 = (int)(gProfileSlots[SLOT_OUT_SPOT].flags & SLOTF_COLOUR_COUNT_MASK) ? GetExtendedInkCount() : 0;
  // Set before matching because MatchLabToDevice compares against it; the spot profile's count
  // goes first, then that of slot 8, then 4.
  gHookMatchChannels = gHookSpotProfileChannels ? gHookSpotProfileChannels : slot8 ? slot8 : 4;
  if (UseLABtoLABProfile && GetColorTransform(XFORM_LABTOLAB_TO_LAB)) TransformLabToLab(lab16, lab16, 1);
  uint8_t device[8] = {};
  int channels = gHookMatchChannels;
  if (UseAutoSpot && (gColorMatch[1].flags & MATCH_VALID)) {
    if (!MatchLabToDevice(lab16[0], lab16[1], lab16[2], channels, &device[0], &device[1], &device[2], &device[3],
                          &device[4], &device[5], &device[6], &device[7]))
      return 0;
  } else {
    int extended = channels > 4;
    if (!GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE + (extended ? 2 : 0))) return 0;
    if (!TransformLabToInks(lab16, device, 1, extended, 1, 0)) return 0;
  }
  for (int c = 0; c < 8; c++) {
    // Scales a byte to hundredths of a percent: 255 gives 10000, and 128 gives 50196 / 10, rounded
    // to 5020.
    spot->inks[c] = (int16_t)DivideRounded(device[c] * 100000 / 255, 10);
    spot->device[c] = device[c];
  }
  // The RGB match below needs the count at 3, and it stays 3 afterwards. If that part fails, the
  // ink values are already in spot while display is unchanged.
  gHookMatchChannels = 3;
  uint8_t rgb[3];
  if (UseAutoSpot && (gColorMatch[0].flags & MATCH_VALID)) {
    if (!MatchLabToDevice(lab16[0], lab16[1], lab16[2], 3, &rgb[0], &rgb[1], &rgb[2], nullptr, nullptr, nullptr,
                          nullptr, nullptr))
      return 0;
  } else {
    uint16_t rgb16[3];
    if (!GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE + 1) || !TransformLabToRgb(lab16, rgb16, 1, 1, 0)) return 0;
    for (int c = 0; c < 3; c++) rgb[c] = ToByte(rgb16[c]);
  }
  for (int c = 0; c < 3; c++) spot->display[c] = rgb[c];
  return 1;
}

// ---- Cache ----

int AllocNamedColorCacheBlock() {
  NamedColorCacheBlock* block = nullptr;
  uint32_t size = CACHE_BLOCK_MAX;
  // Tries 8192, 6144, 4096 and 2048 bytes. The step is taken once more after a success, which is
  // why it is added back below.
  for (; size >= CACHE_BLOCK_MIN && !block; size -= CACHE_BLOCK_STEP)
    block = (NamedColorCacheBlock*)gNamedColorBlockAllocator(size);
  if (!block) {
    // Without a first block caching is switched off; if a later block fails, the existing ones
    // stay searchable.
    if (!gNamedColorCache) gNamedColorCacheOff = 1;
    ReportJobError(gNamedColorCache ? IDS_PANTONE_CACHE_PARTIAL : IDS_PANTONE_CACHE_OFF, IDS_CAPTION_MEMORY, 0, 0);
    return 0;
  }
  size += CACHE_BLOCK_STEP; // the size that was had
  *block = NamedColorCacheBlock();
  block->size = size;
  block->freeBytes = size - CacheHeaderBytes();
  block->nextFree = (uint8_t*)block + CacheHeaderBytes();
  NamedColorCacheBlock** tail = &gNamedColorCache;
  while (*tail) tail = &(*tail)->next;
  *tail = block;
  return 1;
}

// An entry larger than an empty block is not cached, and caching goes on.
int CacheNamedColor(const char* name, const uint8_t* values, int valid) {
  // Does not look for duplicates: a name stored twice gets a second entry, and lookups keep
  // finding the first.
  if (!gNamedColorCache && (gNamedColorCacheOff || !AllocNamedColorCacheBlock())) return 0;
  if (gNamedColorCache->flags & 1) return 0;
  uint32_t bytes = CacheEntryBytes(name);
  if (bytes > CACHE_BLOCK_MAX - CacheHeaderBytes()) return 0;
  // First fit, so a short name can still fill the end of an earlier block.
  NamedColorCacheBlock* block = gNamedColorCache;
  while (block && block->freeBytes < bytes) block = block->next;
  if (!block) {
    if (!AllocNamedColorCacheBlock()) {
      gNamedColorCache->flags |= 1;
      return 0;
    }
    for (block = gNamedColorCache; block->next;) block = block->next;
    // The new block may be smaller than 8192 bytes, so the room is checked again.
    if (block->freeBytes < bytes) return 0;
  }
  NamedColorEntry* entry = (NamedColorEntry*)block->nextFree;
  *entry = NamedColorEntry();
  char* text = (char*)(entry + 1);
  strcpy(text, name);
  entry->name = text;
  // A name that could not be resolved is stored too, with zero values and flag 0, so the caller
  // need not repeat the search.
  if (valid) {
    entry->flags = 1;
    memcpy(entry->values, values, 8);
  }
  NamedColorEntry** tail = &block->first;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  block->freeBytes -= bytes;
  block->count++;
  block->nextFree += bytes;
  return 1;
}

// The comparison is exact, including case. A hit may be an entry without valid values, so flags
// must be checked; the pointer lasts until the cache is freed.
NamedColorEntry* FindCachedNamedColor(const char* name) {
  for (NamedColorCacheBlock* block = gNamedColorCache; block; block = block->next)
    for (NamedColorEntry* entry = block->first; entry; entry = entry->next)
      if (strcmp(entry->name, name) == 0) return entry;
  return nullptr;
}
