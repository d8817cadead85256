// Ink channels and ink sets: the default inks of each ink set with their CMYK
// equivalents, the installed ink names of each channel of the four groups
// (copied from the installed-ink settings of the chosen ink set), and the
// default inks registered as pinned spot colours.
#include "colour/InkChannels.h"
#include <string.h>
#include <initializer_list>
#include "colour/SpotColours.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"       // SetFirstLetterCase
#include "shell/MainWindow.h"  // gResourceInstance
#include "shell/SettingsVariables.h"

// Turns a fixed table of string ids and CMYK values into the ink names of the channels.
// SetDefaultInkChannelNames loads the names from the string table into the installed-ink settings
// and the group texts. SetInkSetChannelNames copies one set's settings over its group's texts and
// is the one place here that fills the name pointers and light flags. Both keep group 0's separate
// settings in step through CopyGroupZeroInkSettings. AddDefaultInkSpotColors walks the same table
// to register spot colours. An ink set id picks table row, settings and group in separate
// functions, so a new id has to be added to each.
int32_t gActiveInkSets[4] = {0, 0, 0, 0}; // 0: the group follows its setting
char gInkChannelNameText[4][8][64];
// As set here, an entry is null or points into gInkChannelNameText. A later change of the text
// shows through the pointer, but emptying the text does not make the pointer null until
// SetInkSetChannelNames runs again.
const char* gInkChannelNames[4][8];
ExtraInkChannels gExtraInkChannels[4];
uint16_t gInstalledInkCounts[4];
char gHexachromeInkNames[8][64];
char gAlternativeInkNames[4][8][64];

// Two-character aliases of the string ids, so that a table row fits on one line.
enum {
  C_ = IDS_INK_CYAN, M_ = IDS_INK_MAGENTA, Y_ = IDS_INK_YELLOW, K_ = IDS_INK_BLACK,
  LC = IDS_INK_LIGHT_CYAN, LM = IDS_INK_LIGHT_MAGENTA, LY = IDS_INK_LIGHT_YELLOW, LK = IDS_INK_LIGHT_BLACK,
  HC = IDS_INK_HEX_CYAN, HM = IDS_INK_HEX_MAGENTA, HY = IDS_INK_HEX_YELLOW, HK = IDS_INK_HEX_BLACK,
  HO = IDS_INK_HEX_ORANGE, HG = IDS_INK_HEX_GREEN, WH = IDS_INK_WHITE, CL = IDS_INK_CLEAR
};
// Expands to four rows of the cmyk array, channels 1-4 at full strength (10000 = 100 %), so the
// extra inks that follow it land on channel 5 onwards.
#define PROCESS {10000, 0, 0, 0}, {0, 10000, 0, 0}, {0, 0, 10000, 0}, {0, 0, 0, 10000}
// A light ink counts as half of its process ink: 5000 = 50 %.
#define LIGHT_CYAN {5000, 0, 0, 0}
#define LIGHT_MAGENTA {0, 5000, 0, 0}
#define LIGHT_YELLOW {0, 0, 5000, 0}
#define LIGHT_BLACK {0, 0, 0, 5000}
#define ORANGE {0, 5000, 8000, 0}
#define GREEN {10000, 0, 10000, 0}

// Name ids of channels 1-8, then each ink's C, M, Y, K in 1/100 %.
const InkSetDefaults gInkSetDefaults[12] = {
    {{C_, M_, Y_, K_}, {PROCESS}},                                                      // 824 other
    {{C_, M_, Y_, K_, LC, LM}, {PROCESS, LIGHT_CYAN, LIGHT_MAGENTA}},                   // 822 light
    {{HC, HM, HY, HK, HO, HG}, {PROCESS, ORANGE, GREEN}},                               // 823 Hexachrome
    {{HC, HM, HY, HK, HO, HG, LC, LM}, {PROCESS, ORANGE, GREEN, LIGHT_CYAN, LIGHT_MAGENTA}}, // 825
    {{C_, M_, Y_, K_, LC, LM, LY, LK},
     {PROCESS, LIGHT_CYAN, LIGHT_MAGENTA, LIGHT_YELLOW, LIGHT_BLACK}},                  // 826 eight lights
    {{C_, M_, Y_, K_, LC, LM, LK}, {PROCESS, LIGHT_CYAN, LIGHT_MAGENTA, LIGHT_BLACK}},  // 827 one spot
    {{C_, M_, Y_, K_, LC, LM}, {PROCESS, LIGHT_CYAN, LIGHT_MAGENTA}},                   // 828 two spots
    {{C_, M_, Y_, K_, LK}, {PROCESS, LIGHT_BLACK}},                                     // 829 three spots
    {{C_, M_, Y_, K_}, {PROCESS}},                                                      // 830 four spots
    {{C_, M_, Y_, K_, LC, LM, LK}, {PROCESS, LIGHT_CYAN, LIGHT_MAGENTA, LIGHT_BLACK}},  // 831 lights
    {{C_, M_, Y_, K_, LK}, {PROCESS, LIGHT_BLACK}},                                     // 832 spots
    {{C_, M_, Y_, K_}, {PROCESS}},                                                      // 833 other
};

// Name ids of the alternative mode's ink sets 834..837.
static const int32_t kAlternativeNameIds[4][8] = {
    {C_, M_, Y_, K_, WH},         // 834
    {C_, M_, Y_, K_, CL},         // 835
    {C_, M_, Y_, K_, WH, CL},     // 836
    {C_, M_, Y_, K_, LC, LM, WH}, // 837
};

// The table starts with 824, so the row is not simply id - 822: 822 gives 1, 823 gives 2, 824
// gives 0, and 825..833 give 3..11. Other ids, 834..837 included, give -1.
int InkSetDefaultsRow(int id) {
  if (id == 822 || id == 823) return 1 + (id - 822);
  if (id == 824) return 0;
  if (id >= 825 && id <= 833) return id - 822;
  return -1;
}

int InkSetGroup(int id) {
  if (id >= 822 && id <= 824) return 0;
  if (id >= 831 && id <= 833) return 1;
  if (id >= 825 && id <= 830) return 2;
  if (id >= 834 && id <= 837) return 3;
  return -1;
}

// The installed-ink settings of an ink set, one text per channel (null past
// the set's channel count); returns the count.
int InkSetSettingTexts(int id, char* texts[8]) {
  // All eight entries are cleared first, so callers can loop over eight channels and test for
  // null. An id without a case, such as 834, leaves them null and returns 0.
  for (int c = 0; c < 8; ++c) texts[c] = nullptr;
  auto take = [&](std::initializer_list<char*> list) {
    int n = 0;
    for (char* text : list) texts[n++] = text;
    return n;
  };
  auto takeArray = [&](char (*array)[64], int n) {
    for (int c = 0; c < n; ++c) texts[c] = array[c];
    return n;
  };
  switch (id) {
  case 822: return take({InstalledLight1, InstalledLight2, InstalledLight3, InstalledLight4, InstalledLight5, InstalledLight6});
  // This set has no settings of its own in the list form. Its names live in gHexachromeInkNames,
  // of whose eight rows the first six are handed out.
  case 823: return takeArray(gHexachromeInkNames, 6);
  case 824: return take({InstalledUser1, InstalledUser2, InstalledUser3, InstalledUser4, InstalledUser5, InstalledUser6});
  case 825:
    return take({InstalledHexLight1, InstalledHexLight2, InstalledHexLight3, InstalledHexLight4, InstalledHexLight5,
                 InstalledHexLight6, InstalledHexLight7, InstalledHexLight8});
  case 826:
    return take({Installed8Light1, Installed8Light2, Installed8Light3, Installed8Light4, Installed8Light5,
                 Installed8Light6, Installed8Light7, Installed8Light8});
  case 827: return takeArray(Installed1Spot, 8);
  case 828:
    return take({Installed2Spots1, Installed2Spots2, Installed2Spots3, Installed2Spots4, Installed2Spots5,
                 Installed2Spots6, Installed2Spots7, Installed2Spots8});
  case 829: return takeArray(Installed3Spot, 8);
  case 830:
    return take({Installed4Spots1, Installed4Spots2, Installed4Spots3, Installed4Spots4, Installed4Spots5,
                 Installed4Spots6, Installed4Spots7, Installed4Spots8});
  case 831: return takeArray(Installed7Light, 7);
  case 832: return takeArray(Installed7Spots, 7);
  case 833: return takeArray(Installed7Other, 7);
  }
  return 0;
}

// Group 0's first six channel texts are also the settings InstalledInkCyan ..
// InstalledInk2.
void CopyGroupZeroInkSettings() {
  // Runs after each change of group 0's texts, otherwise these settings would still hold the
  // former names. Channels 7 and 8 have no counterpart here.
  char* settings[6] = {InstalledInkCyan, InstalledInkMagenta, InstalledInkYellow,
                       InstalledInkBlack, InstalledInk1,      InstalledInk2};
  for (int c = 0; c < 6; ++c) lstrcpynA(settings[c], gInkChannelNameText[0][c], 64);
}

void SetInkSetChannelNames(int id) {
  int group = InkSetGroup(id);
  // Group 3 and unknown ids change nothing. The test also keeps id within 822..833, which the
  // index into LightInkConvert below relies on.
  if (group < 0 || group > 2) return;
  char* sources[8];
  InkSetSettingTexts(id, sources);
  for (int c = 0; c < 8; ++c) {
    char* text = gInkChannelNameText[group][c];
    // A channel past the set's count gets an empty text, so that no name of a formerly chosen,
    // larger set stays behind in the group.
    lstrcpynA(text, sources[c] ? sources[c] : "", 64);
    gInkChannelNames[group][c] = text[0] ? text : nullptr;
  }
  const int32_t* convert = LightInkConvert[id - 822];
  for (int c = 4; c < 8; ++c) {
    gExtraInkChannels[group].names[c - 4] = gInkChannelNames[group][c];
    // A channel is light only when an ink is named there and the set converts it from a process
    // channel; a negative entry in convert means no conversion.
    gExtraInkChannels[group].light[c - 4] = gInkChannelNames[group][c] && convert[c - 4] >= 0;
  }
  if (group == 0) CopyGroupZeroInkSettings();
}

// A default ink name from the string table with every word capitalised; an
// id of 0 empties the text.
static void LoadInkName(int32_t id, char* text, int size) {
  // Emptied before loading, so a string that cannot be loaded also ends as an empty name, which
  // the callers treat as no ink.
  text[0] = 0;
  if (id && LoadStringA(gResourceInstance, (UINT)id, text, size) > 0) SetFirstLetterCase(text, 1, 1);
}

void AddDefaultInkSpotColors() {
  // Besides registering colours, this puts ink set 834 in force for group 3.
  gActiveInkSets[3] = INK_SET_ALTERNATIVE_FIRST;
  for (const InkSetDefaults& row : gInkSetDefaults) {
    for (int c = 0; c < 8; ++c) {
      char name[64];
      LoadInkName(row.nameIds[c], name, sizeof name);
      if (!name[0]) continue;
      // Names are compared as loaded text, ignoring case, so the ids do not matter. An ink found
      // in several rows, such as light cyan, is registered from the first row that has it, and the
      // lookup stops the later ones.
      if (!lstrcmpiA(name, "cyan") || !lstrcmpiA(name, "magenta") || !lstrcmpiA(name, "yellow") ||
          !lstrcmpiA(name, "black") || FindSpotColor(name, 1) >= 0)
        continue;
      SpotColorSpec spec = {};
      for (int i = 0; i < 4; ++i) spec.inks[i] = row.cmyk[c][i];
      spec.flags = SPOT_PINNED;
      AddSpotColor(&spec, name);
    }
  }
}

// Overwrites whatever the installed-ink settings held, so it has to run before any saved settings
// are read into them.
void SetDefaultInkChannelNames() {
  // Rows of gInkSetDefaults: 0 824, 1 822, 2 823, 3..11 825..833.
  static const int kRowSets[12] = {824, 822, 823, 825, 826, 827, 828, 829, 830, 831, 832, 833};
  for (int row = 0; row < 12; ++row) {
    char* targets[8];
    InkSetSettingTexts(kRowSets[row], targets);
    for (int c = 0; c < 8; ++c) {
      char name[64];
      LoadInkName(gInkSetDefaults[row].nameIds[c], name, 63);
      // A set can have more settings than default inks: 827 has eight texts but seven names, so
      // its eighth text is emptied. A null target is a channel the set does not have.
      if (targets[c]) lstrcpynA(targets[c], name, 64);
      // Three rows also become the starting names of a group: 822 for group 0, 831 for group 1 and
      // 825 for group 2. Just the texts are written here, not the pointers in gInkChannelNames.
      int group = row == 1 ? 0 : row == 9 ? 1 : row == 3 ? 2 : -1;
      if (group >= 0) lstrcpynA(gInkChannelNameText[group][c], name, 64);
    }
  }
  // InkSetSettingTexts knows no settings for 834..837, so their names go straight into an array of
  // their own.
  for (int set = 0; set < 4; ++set)
    for (int c = 0; c < 8; ++c) LoadInkName(kAlternativeNameIds[set][c], gAlternativeInkNames[set][c], 63);
  CopyGroupZeroInkSettings();
}
