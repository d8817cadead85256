// The spot-colour file: a header line "Spot Color File Version 1", then one
// line per colour: the quoted name and sixteen numbers (eight inks in 1/100 %,
// the suffix switch, R, G, B, L*, a*, b* in hundredths, the L*a*b* switch).
// Files of version 0 hold L*, a* and b* in whole units. Invalid lines are
// skipped. The file is written through a temporary file that replaces it, so
// a failed write leaves the old file as it was.
#include "shell/SpotColourFile.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "colour/SpotColours.h"
#include "pipeline/JobFile.h"  // ReportJobError (write error)
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/ListFiles.h"

static const char kHeader[] = "Spot Color File Version";

// Fields of one colour line after the name.
struct SpotLine {
  int32_t inks[8];
  int32_t suffixes;
  int32_t rgb[3];
  int32_t lab[3];
  int32_t useLab;
};

static bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// 1 with the name and the fields of a valid line; 0 for a line to skip.
static int ParseSpotLine(const char* line, int version, char* name, SpotLine* out) {
  int32_t v[16] = {};
  int got = sscanf(line, " \"%255[^\"]%*1s, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", name,
                   &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                   &v[13], &v[14], &v[15]);
  if (got < 5 || !name[0]) return 0;
  memcpy(out->inks, v, sizeof out->inks);
  out->suffixes = v[8];
  memcpy(out->rgb, v + 9, sizeof out->rgb);
  memcpy(out->lab, v + 12, sizeof out->lab);
  out->useLab = v[15];
  if (version == 0)
    for (int32_t& x : out->lab) x *= 100;
  for (int32_t ink : out->inks)
    if (!InRange(ink, 0, 10000)) return 0;
  for (int32_t c : out->rgb)
    if (!InRange(c, 0, 255)) return 0;
  return InRange(out->suffixes, 0, 1) && InRange(out->lab[0], 0, 10000) && InRange(out->lab[1], -12800, 12700) &&
         InRange(out->lab[2], -12800, 12700) && InRange(out->useLab, 0, 1);
}

// Removes the colour from the list and frees it.
static void RemoveSpotColor(SpotColor* colour) {
  for (SpotColor** link = &gSpotColors; *link; link = &(*link)->next) {
    if (*link != colour) continue;
    *link = colour->next;
    if (colour->nameAtom) ReleaseAtom(colour->nameAtom, 0);
    free(colour);
    return;
  }
}

// 1 to take the line's colour: no colour of that name, or only a pinned one
// (an installed ink's placeholder), which goes.
static int MakeRoomForColor(const char* name) {
  ATOM atom = FindAtomA(name);
  if (!atom) return 1;
  for (SpotColor* colour = gSpotColors; colour; colour = colour->next) {
    if (colour->nameAtom != atom) continue;
    if (!(colour->flags & SPOT_PINNED)) return 0;
    RemoveSpotColor(colour);
    return 1;
  }
  return 1;
}

static int AppendFileColor(const char* name, const SpotLine& line) {
  SpotColorSpec spec = {};
  memcpy(spec.inks, line.inks, sizeof spec.inks);
  memcpy(spec.display, line.rgb, sizeof spec.display);
  memcpy(spec.lab, line.lab, sizeof spec.lab);
  if (!AddSpotColor(&spec, name)) return 0; // reported
  if (gSpotColorCount == 0) gSameSpotForAllSuffixes = line.suffixes, gUseLabForNamedColors = line.useLab;
  ++gSpotColorCount;
  return 1;
}

static int ReadSpotColorFile(const char* path) {
  std::vector<std::string> lines;
  if (!path || !path[0] || ReadListFileLines(path, &lines) != LIST_FILE_READ || lines.empty()) return 0;
  size_t first = 0;
  int version = 0;
  const char* header = strstr(lines[0].c_str(), kHeader);
  if (header) {
    const char* digit = strpbrk(header + sizeof kHeader - 1, "0123456789");
    version = digit && atoi(digit) == 1 ? 1 : 0;
    first = 1;
  }
  for (size_t i = first; i < lines.size(); ++i) {
    char name[256] = "";
    SpotLine line;
    if (!ParseSpotLine(lines[i].c_str(), version, name, &line) || !MakeRoomForColor(name)) continue;
    if (!AppendFileColor(name, line)) return 0;
  }
  return 1;
}

// An emptied list writes the header alone, so deleted colours stay deleted.
static int WriteSpotColorFile(const char* path) {
  std::string text = std::string(kHeader) + " 1\r\n";
  for (SpotColor* colour = gSpotColors; colour; colour = colour->next) {
    char name[256], line[512];
    if ((colour->flags & SPOT_PINNED) || !GetSpotColorName(colour, name, sizeof name)) continue;
    const int16_t* k = colour->inks;
    snprintf(line, sizeof line, "\"%s\", %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d\r\n", name,
             k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], (int)gSameSpotForAllSuffixes, colour->display[0],
             colour->display[1], colour->display[2], (int)colour->lab[0], (int)colour->lab[1], (int)colour->lab[2],
             (int)gUseLabForNamedColors);
    text += line;
  }
  int openFailed = 0;
  if (WriteListFileSafely(path, text, &openFailed)) return 1;
  ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_ERROR, 0, 1);
  return 0;
}

int LoadOrSaveSpotColorFile(const char* path, int mode) {
  return mode == 0 ? ReadSpotColorFile(path) : WriteSpotColorFile(path);
}
