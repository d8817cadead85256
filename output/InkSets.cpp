// Ink sets and what the selected printer prints: the ink-set group and its
// active set, light and spot inks, the output plane and channel counts, the
// bits per dot, doubled widths, channel names, and the ink order the planes
// are sent in. These queries only read settings, so any thread may ask.
//
// Ink sets 822..837 fall into four groups: 0 six inks (822-824), 1 seven
// (831-833), 2 eight (825-830), 3 the Zelko alternative mode (834-837).
#include "output/Output.h"
#include "colour/ProfileSlots.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "colour/InkChannels.h" // gActiveInkSets, gInkChannelNames
#include "colour/SpotMerge.h"   // gPlateChannelOrder

// Turns the printer settings and run mode into ink facts that the rest of the program asks for.
// QueryInkSetGroup reads the selected printer's model and mode flags and yields four flags,
// GroupOf reduces them to a group from -1 to 3, and ActiveInkSet picks the set number within that
// group. Plane counts, channel names, light and spot inks and profile checks are then looked up by
// that set. ChannelOrder supplies the sending order, which ReorderPlanesToInkOrder applies to the
// plane pointers and GetOutputChannelName uses for names. Nothing is cached between calls, so an
// answer follows the settings as they stand at that moment.
enum { CMYK_RGB = 355 };

// Channel order per ink set (row = set - 822): output position i takes
// canonical channel order[i] (0 C, 1 M, 2 Y, 3 K, 4..7 the extra inks).
static const int8_t kDefaultInkOrders[16][8] = {
    {3, 0, 1, 2, 4, 5, 6, 7}, // 822 light
    {3, 0, 1, 2, 4, 5, 6, 7}, // 823 hexachrome
    {3, 0, 1, 2, 4, 5, 6, 7}, // 824 other
    {3, 0, 1, 2, 6, 7, 4, 5}, // 825 hexachrome + lights
    {3, 0, 1, 2, 4, 5, 6, 7}, // 826 eight lights
    {3, 0, 1, 2, 4, 5, 6, 7}, // 827 one spot
    {3, 0, 1, 2, 4, 5, 6, 7}, // 828 two spots
    {3, 0, 1, 2, 4, 5, 6, 7}, // 829 three spots
    {3, 0, 1, 2, 4, 5, 6, 7}, // 830 four spots
    {3, 0, 1, 2, 4, 5, 6, 7}, // 831 lights
    {3, 0, 1, 2, 5, 6, 4, 7}, // 832 spots
    {3, 0, 1, 2, 4, 5, 6, 7}, // 833 other
    {3, 0, 1, 2, 4, 5, 6, 7}, // 834 alternative
    {3, 0, 1, 2, 4, 5, 6, 7}, // 835
    {3, 0, 1, 2, 4, 5, 6, 7}, // 836
    {3, 0, 1, 2, 4, 5, 6, 7}, // 837
};

// Extra channels are rearranged before the channel order when more than
// four planes are sent: the plate channel order of the ink set
// (gPlateChannelOrder, row = set - 822).

// Roland eight-ink printers take the extra inks in pairs swapped.
static const int8_t kRolandEightOrder[8] = {0, 1, 2, 3, 6, 7, 4, 5};

// The operator's channel order of a set (the Installed...Order settings;
// the ninth number marks the row as set); null for sets without one.
static const int32_t* InstalledOrder(int set) {
  switch (set) {
  case 822: return InstalledLightOrder;
  case 823: return InstalledHexOrder;
  case 824: return InstalledOtherOrder;
  case 825: return InstalledHexLightOrder;
  case 826: return Installed8LightOrder;
  case 827: return Installed1SpotOrder;
  case 828: return Installed2SpotsOrder;
  case 829: return Installed3SpotOrder;
  case 830: return Installed4SpotsOrder;
  case 831: return Installed7LightOrder;
  case 832: return Installed7SpotsOrder;
  case 833: return Installed7OtherOrder;
  default: return nullptr;
  }
}

// A number outside the known sets falls back to row 0, so the result can index a sixteen-row table
// without a further check.
static int SetRow(int set) { return set >= INK_SET_FIRST && set <= INK_SET_LAST ? set - INK_SET_FIRST : 0; }

// The channel order of a set: its installed order when that is marked as set
// and names each of the eight channels once, else the default row.
static void ChannelOrder(int set, int useInstalled, int8_t order[8]) {
  // The default row is copied first, so every early return below leaves a complete, valid order in
  // place.
  memcpy(order, kDefaultInkOrders[SetRow(set)], 8);
  const int32_t* installed = useInstalled ? InstalledOrder(set) : nullptr;
  if (!installed || !installed[8]) return;
  // One bit for each channel already named. Eight values within 0..7 and no repeat make a full
  // permutation, which the reordering needs: a repeated channel would send one plane twice and
  // drop another.
  unsigned seen = 0;
  for (int i = 0; i < 8; ++i) {
    if (installed[i] < 0 || installed[i] > 7 || (seen & (1u << installed[i]))) return;
    seen |= 1u << installed[i];
  }
  for (int i = 0; i < 8; ++i) order[i] = (int8_t)installed[i];
}

void GetInkSetChannelOrder(int set, int useInstalled, int8_t order[8]) { ChannelOrder(set, useInstalled, order); }

// Callers test for group -1 themselves before asking, because a group out of range gives 822 here
// and would look like a six-ink set.
int ActiveInkSet(int group) {
  static const int32_t kFirst[4] = {822, 831, 825, 834}, kLast[4] = {824, 833, 830, 837};
  if (group < 0 || group > 3) return 822;
  int set;
  // A nonzero entry in gActiveInkSets overrides the stored setting of that group. The alternative
  // group has no setting to fall back on and starts at 834.
  if (gActiveInkSets[group]) set = gActiveInkSets[group];
  else if (group == 0) set = SpotColorSet;
  else if (group == 1) set = SpotColor7Set;
  else if (group == 2) set = SpotColor8Set;
  else set = 834;
  // A number that belongs to another group is replaced by the group's first set: 831 stored for
  // group 0 gives 822. Callers can therefore rely on the set matching its group.
  return set >= kFirst[group] && set <= kLast[group] ? set : kFirst[group];
}

// The group the four flags name: -1 when none is set (four inks).
static int GroupOf(int extended, int seven, int eight, int alternative) {
  // The most specific flag must be tested first, because QueryInkSetGroup leaves the extended flag
  // set together with the others. Extended and eight both set must give 2, not 0.
  if (alternative) return 3;
  if (eight) return 2;
  if (seven) return 1;
  return extended ? 0 : -1;
}

static int ZelkoSeriesInkCode() {
  int index = gZelkoSeries - ZELKO_FIRST_SERIES;
  // A series outside the 13 table entries counts as a four-ink printer, so no extra inks are
  // claimed for it.
  return index >= 0 && index < 13 ? gZelkoSeriesInkCodes[index] : ZELKO_INK_CODE_4;
}

// Runs whose output is RGB: the display, continuous-tone printers and the
// "rgb" colour setting.
static int RgbOutputRun() { return gDisplayMode || gContonePrinter || CMYK == CMYK_RGB; }

static bool IsIn(int value, std::initializer_list<int> values) {
  for (int v : values)
    if (v == value) return true;
  return false;
}

int IsZelkoAltInkMode() {
  return Printer == PRINTER_ZELKO && gZelkoSeries == ZELKO_STAMPJET_UV_330_SERIES && gZelkoExtraChannelOption;
}

// Works out the extended flag first; the other three can only be set along with it. Any of the
// output pointers may be null. The return value repeats the extended flag, so a caller can test it
// directly.
int QueryInkSetGroup(int32_t* extended, int32_t* seven, int32_t* eight, int32_t* alternative,
                     int honourOutputMode) {
  uint32_t marlo = MarloModeFlags();
  int ext = 0, sev = 0, eig = 0;
  switch (Printer) {
  case PRINTER_NOVAJET:
    ext = NovaType == NOVA_850C && Nova6Color > INK_COUNT_4;
    // This does not check the model; the masking with ext at the end clears it for anything but
    // the 850C.
    eig = Nova6Color == INK_COUNT_8;
    break;
  case PRINTER_MARLO:
    ext = MarloModel != MARLO_K50 && (marlo & (MARLO_6_COLOURS | MARLO_7_COLOURS | MARLO_8_COLOURS));
    sev = IsIn(MarloModel, {MARLO_K40, MARLO_K60, MARLO_TUNDRA, MARLO_L30, MARLO_L40, MARLO_L45}) &&
          (marlo & MARLO_7_COLOURS);
    eig = IsIn(MarloModel, {MARLO_TUNDRA, MARLO_L40, MARLO_L45}) && (marlo & MARLO_8_COLOURS);
    break;
  case PRINTER_HP: ext = HPModel == HP_5000; break;
  case PRINTER_MIMAKI: ext = (gMimakiFlags & MIMAKI_6_COLOURS) != 0; break;
  case PRINTER_ZELKO:
    // The alternative mode counts as extended even when the series' ink code says four, since
    // otherwise its flag would be masked out below.
    ext = gZelkoSeries != ZELKO_K750_SERIES && gZelkoSeries != ZELKO_STAMPJET_UV_440_SERIES &&
          (ZelkoSeriesInkCode() > ZELKO_INK_CODE_4 || IsZelkoAltInkMode());
    eig = !IsIn(gZelkoSeries, {ZELKO_K750_SERIES, ZELKO_STAMPJET_UV_330_SERIES, ZELKO_GLIDEJET_110_SERIES,
                             ZELKO_MUTOH_SERIES}) && ZelkoSeriesInkCode() == ZELKO_INK_CODE_8;
    break;
  case PRINTER_ROLAND:
    ext = (gRolandFlags & (ROLAND_6_COLOURS | ROLAND_8_COLOURS)) != 0;
    eig = (gRolandFlags & ROLAND_8_COLOURS) != 0;
    break;
  case PRINTER_QUOREL:
    ext = QuorelColors != 0;
    sev = QuorelColors == 2;
    eig = QuorelColors == 3;
    break;
  }
  // Display, conversion and continuous-tone runs do not use the printer's extra inks. Clearing ext
  // here clears all four results, so GroupOf gives -1.
  if (honourOutputMode && (gDisplayMode || gConvertRun || gContonePrinter)) ext = 0;
  int alt = ext && IsZelkoAltInkMode();
  if (extended) *extended = ext;
  if (seven) *seven = ext && sev;
  if (eight) *eight = ext && eig;
  if (alternative) *alternative = alt;
  return ext;
}

// The group of the selected printer, -1 for four inks.
static int PrinterInkGroup(int honourOutputMode) {
  int32_t ext, sev, eig, alt;
  QueryInkSetGroup(&ext, &sev, &eig, &alt, honourOutputMode);
  return GroupOf(ext, sev, eig, alt);
}

// Permutes the plane pointers in place, not the pixels. The array must hold eight entries whatever
// count says, because all eight are read and written. The inverse call restores the earlier
// arrangement only with the same count, group and settings.
void ReorderPlanesToInkOrder(uint8_t** planes, int count, int group, int inverse) {
  // Up to four planes use the default row of 822 and ignore the operator's installed order.
  int set = count > 4 ? ActiveInkSet(group) : INK_SET_FIRST;
  const int8_t* extended = gPlateChannelOrder[count > 4 ? SetRow(set) : 0];
  int8_t order[8];
  ChannelOrder(set, count > 4, order);
  int roland = Printer == PRINTER_ROLAND && count == 8 && set != 830;
  // Output position i takes canonical channel map[i].
  int8_t map[8];
  // Three lookups are chained: the Roland pair swap picks a position, the set's order turns it
  // into a channel, and the plate order translates that. For Roland with the default row of 825,
  // position 4 reads order[6], which is 4, so it takes extended[4].
  for (int i = 0; i < 8; ++i) map[i] = extended[order[roland ? kRolandEightOrder[i] : i]];
  uint8_t* from[8];
  // The pointers are copied first because the loop overwrites entries it still has to read.
  memcpy(from, planes, sizeof from);
  for (int i = 0; i < 8; ++i) {
    if (inverse) planes[map[i]] = from[i];
    else planes[i] = from[map[i]];
  }
}

// Selector 0 asks about the selected printer and 1 about the current job's header; any other value
// gives 0. Selector 1 does not test the job's kind, unlike JobHasTwoBitDots and JobHasFourBitDots.
int GetDotSizeBits(int which) {
  if (which == 0) {
    if (Printer == PRINTER_ROLAND && (gRolandFlags & ROLAND_VARIABLE_DOTS)) return 2;
    if (Printer == PRINTER_MARLO && (MarloModeFlags() & MARLO_VARIABLE_DOTS)) return 2;
    if (Printer == PRINTER_MIMAKI && (gMimakiFlags & MIMAKI_VARIABLE_DOTS)) return 2;
    return 1;
  }
  if (which == 1) {
    // The job header records the dot depth of printer-ready data, not the
    // family that wrote it; the deeper flag wins.
    int bits = 1;
    if (gJobHeader.flags & JOBHDR_TWO_BIT_DOTS) bits = 2;
    if (gJobHeader.flags & JOBHDR_FOUR_BIT_DOTS) bits = 4;
    return bits;
  }
  return 0;
}

// Printer-ready jobs only; the layout's items carry their own headers, which
// the layout code asks itself.
int JobHasTwoBitDots() {
  return (gJobRecord.kind & JOB_PRINTER_READY) && (gJobHeader.flags & JOBHDR_TWO_BIT_DOTS);
}

int JobHasFourBitDots() {
  return (gJobRecord.kind & JOB_PRINTER_READY) && (gJobHeader.flags & JOBHDR_FOUR_BIT_DOTS);
}

// Selector 0 is the HP 5000 double-width setting, 1 the variable-dot modes of the other families.
// Each gives 0 for printers the other one covers.
int IsRasterWidthDoubled(int which) {
  if (which == 0)
    return Printer == PRINTER_HP && HPModel == HP_5000 && HPDoubleWidth && !gDisplayMode && !gConvertRun &&
           !gContonePrinter && !TIFFCorrection;
  if (which == 1) {
    if (gDisplayMode || gConvertRun) return 0;
    if (Printer == PRINTER_MARLO) return gMarloVariableDots != 0;
    if (Printer == PRINTER_MIMAKI) return (gMimakiFlags & MIMAKI_VARIABLE_DOTS) != 0;
    if (Printer == PRINTER_ROLAND) return (gRolandFlags & ROLAND_VARIABLE_DOTS) != 0;
  }
  return 0;
}

int IsHexachromeInkSet(int six, int seven, int eight, int alternative) {
  int group = GroupOf(six, seven, eight, alternative);
  return (group == 0 && ActiveInkSet(0) == 823) || (group == 2 && ActiveInkSet(2) == 825);
}

// Counts the channels a spot output profile must have, and returns them only when the loaded
// profile's flags agree; 0 tells the caller to work with four. Light inks are left out: set 825
// prints eight planes but needs a six-colour profile.
int GetSpotProfileChannelCount(int extended, int seven, int eight, int alternative) {
  int group = GroupOf(extended, seven, eight, alternative);
  if (group < 0 || group == 3) return 0;
  int set = ActiveInkSet(group);
  uint32_t flags = gProfileSlots[SLOT_OUT_SPOT].flags;
  if ((set == 833 || set == 829) && (flags & SLOTF_7_COLOURS)) return 7;
  if (IsIn(set, {823, 824, 832, 825, 828}) && (flags & SLOTF_6_COLOURS)) return 6;
  if (set == 827 && (flags & SLOTF_5_COLOURS)) return 5;
  if (set == 830 && (flags & SLOTF_8_COLOURS)) return 8;
  return 0;
}

// Counts physical planes, light inks included, so set 822 gives 6 here while
// GetIndependentInkCount gives 4.
int GetOutputPlaneCount() {
  int group = PrinterInkGroup(1);
  switch (group) {
  case 0: return 6;
  case 1: return 7;
  case 2: return 8;
  case 3: {
    int set = ActiveInkSet(3);
    return set == 837 ? 7 : set == 836 ? 6 : 5;
  }
  default: return RgbOutputRun() ? 3 : 4;
  }
}

int GetColorOutputChannelCount() {
  int32_t ext, sev, eig, alt;
  // An extended ink set without a matching spot profile is still fed from four colour channels.
  if (QueryInkSetGroup(&ext, &sev, &eig, &alt, 1)) {
    int spot = GetSpotProfileChannelCount(ext, sev, eig, alt);
    return spot ? spot : 4;
  }
  if (gDisplayMode) return 0;
  if ((gConvertRun || gContonePrinter) && !TIFFCorrection) return 0;
  if (RgbOutputRun()) return 3;
  if (gTiffPrinterJob && !TIFFCorrection) return 0;
  return 4;
}

int GetIndependentInkCount() {
  // Tested before the ink group, so an RGB run gives 3 whatever inks the printer has.
  if (RgbOutputRun()) return 3;
  int group = PrinterInkGroup(1);
  if (group < 0) return 4;
  int set = ActiveInkSet(group);
  if (set == 837) return ActiveInkSet(0) == 822 ? 5 : 6;
  if (IsIn(set, {822, 826, 831})) return 4;
  if (IsIn(set, {827, 834, 835})) return 5;
  if (IsIn(set, {829, 833})) return 7;
  if (set == 830) return 8;
  // Reached by 823, 824, 825, 828, 832 and 836.
  return 6;
}

// A null pointer means the caller does not want that result. T is deduced from both arguments, so
// comparisons are cast to int before they are passed for an int pointer.
template <typename T> static void Put(T* out, T value) {
  if (out) *out = value;
}

// The three outputs give the number of light inks. Two light inks have no output of their own: for
// 822, 825 and 828 the function returns 1 and leaves all three at 0.
int HasLightInks(int six, int seven, int eight, int alternative, int* one, int* three, int* four) {
  int group = GroupOf(six, seven, eight, alternative);
  int set = group < 0 ? 0 : ActiveInkSet(group);
  Put(one, (int)(set == 832 || set == 829));
  Put(three, (int)(set == 831 || set == 827));
  Put(four, (int)(set == 826));
  return (group == 0 && set == 822) || set == 831 || set == 832 || (set >= 825 && set <= 829);
}

// Packs the usable sources of the set's row to the front, so a result's position no longer tells
// its slot. A share flag says that a source repeats an earlier one. A row of 0, 1, -1, 0 gives
// sources 0, 1, 0, -1, sets share3 alone and returns 3.
int GetLightInkConversions(int six, int seven, int eight, int alternative, int* src1, int* src2, int* src3,
                           int* src4, int* share2, int* share3, int* share4) {
  int group = GroupOf(six, seven, eight, alternative);
  int sources[4] = {-1, -1, -1, -1}, n = 0;
  if (group >= 0) {
    const int32_t* row = LightInkConvert[SetRow(ActiveInkSet(group))];
    for (int i = 0; i < 4; ++i)
      if (row[i] >= 0 && row[i] <= 3) sources[n++] = row[i];
  }
  Put(src1, sources[0]);
  Put(src2, sources[1]);
  Put(src3, sources[2]);
  Put(src4, sources[3]);
  Put(share2, (int)(sources[1] >= 0 && sources[1] == sources[0]));
  Put(share3, (int)(sources[2] >= 0 && (sources[2] == sources[0] || sources[2] == sources[1])));
  Put(share4, (int)(sources[3] >= 0 &&
                    (sources[3] == sources[0] || sources[3] == sources[1] || sources[3] == sources[2])));
  return n;
}

int HasLightInkSource(int slot) {
  // Passing 0 ignores the output mode, so a display or conversion run still gets the answer for
  // the printer's own inks.
  int group = PrinterInkGroup(0);
  if (group < 0 || slot < 0 || slot > 3) return 0;
  return LightInkConvert[SetRow(ActiveInkSet(group))][slot] >= 0;
}

// The kind argument matters only for set 837, which reports one spot for kind 1 and three for kind
// 3. The return value is 1 for the whole alternative group in either case.
int HasSpotInks(int kind, int six, int seven, int eight, int alternative, int* one, int* two, int* three,
                int* four) {
  int group = GroupOf(six, seven, eight, alternative);
  int set = group < 0 ? 0 : ActiveInkSet(group);
  Put(one, (int)(set == 827 || set == 834 || set == 835 || (set == 837 && kind == 1)));
  Put(two, (int)((group == 0 && set == 824) || set == 832 || set == 828 || set == 836));
  Put(three, (int)(set == 833 || set == 829 || (set == 837 && kind == 3)));
  Put(four, (int)(set == 830));
  return (group == 0 && set == 824) || set == 832 || set == 833 || (set >= 827 && set <= 830) || group == 3;
}

// Returns the length of the name, or 0 with an empty buffer when the channel has none.
int GetOutputChannelName(char* buffer, int channel, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (channel < 0 || channel > 7) return 0;
  int group = PrinterInkGroup(1);
  if (group < 0) {
    int canonical = kDefaultInkOrders[0][channel];
    if (canonical > 3) return 0;
    // Needs the four process ink strings to have consecutive ids in the order C, M, Y, K. Channel
    // 0 maps to canonical 3 and so loads IDS_INK_CYAN + 3.
    return LoadStringA(gResourceInstance, IDS_INK_CYAN + canonical, buffer, size);
  }
  int set = ActiveInkSet(group);
  int8_t order[8];
  ChannelOrder(set, 1, order);
  // Uses the same pair swap as ReorderPlanesToInkOrder, with the same exception for 830; the two
  // must change together.
  int position = Printer == PRINTER_ROLAND && group == 2 && set != 830 ? kRolandEightOrder[channel] : channel;
  int canonical = order[position];
  const char* name = gInkChannelNames[group][canonical];
  if (name) {
    lstrcpynA(buffer, name, size);
    return lstrlenA(buffer);
  }
  if (canonical <= 3) return LoadStringA(gResourceInstance, IDS_INK_CYAN + canonical, buffer, size);
  return 0;
}

void LogSpotMessage(const char* text) {
  if (!SpotShowNames || !text) return;
  char label[64], line[320];
  if (LoadStringA(gResourceInstance, IDS_SPOTS, label, sizeof label) <= 0) label[0] = 0;
  snprintf(line, sizeof line, "%s: %s", label, text);
  ShowMessageLine(0, line);
}

// Compares the caller's spot names, ignoring case, with the inks in channels 4 to 7 of the active
// set. Matches are stored as pointers to the caller's strings, so those must outlive the list's
// use.
int MatchSpotNamesToInkSet(SpotNameMatch* list) {
  if (!list) return 0;
  list->matched = 0;
  for (int i = 0; i < 4; ++i) list->matchedNames[i] = nullptr, list->channels[i] = -1;
  int group = PrinterInkGroup(1);
  if (group < 0) return 0;
  int set = ActiveInkSet(group);
  int spots = group == 0 ? 2 : group == 1 ? 3 : group == 2 ? 4 : set == 837 ? 3 : set == 836 ? 2 : 1;
  const int32_t* convert = LightInkConvert[SetRow(set)];
  int count = list->count < 0 ? 0 : list->count > 4 ? 4 : list->count;
  for (int channel = 4; channel < 8 && spots > 0; ++channel) {
    if (convert[channel - 4] >= 0) continue; // a light ink made from a process ink
    // A spot channel uses up its place even when it has no name or finds no match. With group 0
    // and no light inks, channels 4 and 5 are tried and the loop then ends.
    --spots;
    const char* inkName = gInkChannelNames[group][channel];
    if (!inkName) continue;
    for (int i = 0; i < count && list->matched < 4; ++i) {
      if (!list->names[i] || lstrcmpiA(list->names[i], inkName) != 0) continue;
      list->matchedNames[list->matched] = list->names[i];
      list->channels[list->matched] = channel;
      ++list->matched;
      break;
    }
  }
  return list->matched > 0;
}

// Returns 1 when the run may go on, 0 when the output profile it needs is not loaded, and -1 when
// a link profile among the inputs was not made for this output. Ordinary printing passes at once.
int CheckOutputProfileInkSupport() {
  int rgb = RgbOutputRun();
  if (!gDisplayMode && !gConvertRun && !gContonePrinter) return 1;
  if (rgb && !TIFFCorrection) return 1;
  int32_t ext, sev, eig, alt;
  QueryInkSetGroup(&ext, &sev, &eig, &alt, 1);
  int spot = ext ? GetSpotProfileChannelCount(ext, sev, eig, alt) : 0;
  int slot = spot ? SLOT_OUT_SPOT : rgb ? SLOT_OUT_RGB : SLOT_OUT_CMYK;
  const ProfileSlot& output = gProfileSlots[slot];
  if (!output.inUse || !output.path[0]) return 0;
  uint32_t linkBit = spot ? (SLOTF_LINK_5_COLOURS << (spot - 5)) : rgb ? SLOTF_LINK_RGB : SLOTF_LINK_CMYK;
  for (int input = SLOT_CMYK_DRAWN; input <= SLOT_GREY_IMAGE; ++input) {
    const ProfileSlot& s = gProfileSlots[input];
    if (s.inUse && (s.flags & SLOTF_LINK) && !(s.flags & linkBit)) return -1;
  }
  return 1;
}

// Layout items keep their own headers; until the layout asks through its
// items, the current job's header decides.
int CheckLabOutputProfile(LayoutItem*) {
  if (!(gJobHeader.flags & JOBHDR_LAB)) return 0;
  // Narrower than RgbOutputRun: the RGB colour setting counts here only in a conversion run.
  int rgbRun = gDisplayMode || gContonePrinter || (gConvertRun && CMYK == CMYK_RGB);
  UINT kind;
  bool ready;
  if (!rgbRun) {
    int32_t ext, sev, eig, alt;
    QueryInkSetGroup(&ext, &sev, &eig, &alt, 1);
    int spot = GetSpotProfileChannelCount(ext, sev, eig, alt);
    kind = spot ? IDS_PROFILE_KIND_SPOT : IDS_CMYK;
    ready = GetColorTransform(spot ? XFORM_LAB_TO_OUTPUT_BASE + 2 : XFORM_LAB_TO_OUTPUT_BASE) != 0;
  } else {
    kind = IDS_PROFILE_KIND_RGB;
    // The display needs two transforms, other RGB output just one.
    ready = gDisplayMode ? GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE + 3) &&
                               GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE + 1)
                         : GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE + 1) != 0;
  }
  if (ready) return 0;
  if (gJobFileTitle[0]) ShowMessageLine(16, gJobFileTitle);
  char kindText[64], extra[80];
  if (LoadStringA(gResourceInstance, kind, kindText, sizeof kindText) <= 0) kindText[0] = 0;
  snprintf(extra, sizeof extra, " %s", kindText);
  // While the spooler thread runs no box is shown; the message line below is written either way.
  if (!gSpoolerThreadRunning)
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_LAB_NEEDS_PROFILE, IDS_CAPTION_ERROR, extra,
                   MB_ICONWARNING);
  char text[400];
  // Holding back 80 bytes leaves room for the profile kind: at most 319 characters here plus 79
  // from extra make 398, which fits the 400-byte buffer with its terminator.
  if (LoadStringA(gResourceInstance, IDS_LAB_NEEDS_PROFILE, text, sizeof text - 80) <= 0) text[0] = 0;
  strncat(text, extra, sizeof text - strlen(text) - 1);
  ShowMessageLine(0, text);
  return 1;
}
