// Ink channels and ink sets: the built-in default inks of the twelve ink sets
// with their CMYK equivalents, the names of the inks installed in each
// channel of the four ink-set groups, and the registration of the default
// inks as spot colours. The conversions read the channel names to merge spot
// channels and the light-ink flags to split light inks; the spot-colour pages
// and the printer drivers read the same names.
//
// Groups: 0 six inks (ink sets 822-824), 1 seven (831-833), 2 eight
// (825-830), 3 the alternative mode of one printer family (834-837).
#pragma once
#include <stdint.h>

enum { INK_SET_ALTERNATIVE_FIRST = 834 };

// One row of gInkSetDefaults.
struct InkSetDefaults {
  int32_t nameIds[8];       // string ids of the ink names of channels 1-8 (0: no default ink)
  uint16_t cmyk[8][4];      // CMYK equivalent of each ink in 1/100 %
};
// Rows: 824, 822, 823, then 825..833 (row of an ink set: InkSetDefaultsRow).
extern const InkSetDefaults gInkSetDefaults[12];
int InkSetDefaultsRow(int inkSetId);

// Names of the extra channels 5-8 of a group and whether each holds a light
// ink made from a process channel.
struct ExtraInkChannels {
  const char* names[4];
  int32_t light[4];
};

extern int32_t gActiveInkSets[4];            // the ink set in force per group (0: its setting)
extern char gInkChannelNameText[4][8][64];   // the installed ink names per group and channel
extern const char* gInkChannelNames[4][8];   // a channel's name, null: no ink there
extern ExtraInkChannels gExtraInkChannels[4];
extern uint16_t gInstalledInkCounts[4];      // named channels per group
// The names of ink sets 823 and 834..837, filled at start-up.
extern char gHexachromeInkNames[8][64];
extern char gAlternativeInkNames[4][8][64];

// The installed-ink settings of an ink set, one text (64 bytes) per channel,
// null past the set's channel count; returns the count.
int InkSetSettingTexts(int inkSetId, char* texts[8]);
// Fills the channel names of the group of ink set inkSetId (822..833) from
// its installed-ink settings.
void SetInkSetChannelNames(int inkSetId);
// Registers the default inks as pinned spot colours (each name once).
void AddDefaultInkSpotColors();
// Start-up: the default ink names of every ink set into the channel names of
// groups 0-2 and into the installed-ink settings.
void SetDefaultInkChannelNames();
// Copies group 0's first six channel texts into the settings InstalledInkCyan
// .. InstalledInk2, which hold them.
void CopyGroupZeroInkSettings();
// The group an ink set id belongs to (0..3), -1 for none.
int InkSetGroup(int inkSetId);
