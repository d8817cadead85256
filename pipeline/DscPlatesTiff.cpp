// The companion plates of a 1-bit TIFF plate: files named "job_colour.tif"
// in the same folder, of the same size, resolution and compression, become
// one plate set, each file the plate its colour names.
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include "pipeline/DscPlates.h"
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "pipeline/PlateSets.h"
#include "shell/Files.h"

// A file name's colour part: the text after the first '_' up to the next
// '.'; false for none.
static bool ColourOfFileName(const char* name, char* text, int size) {
  const char* colour = strchr(name, '_');
  if (!colour) return false;
  ++colour;
  const char* dot = strchr(colour, '.');
  int n = (int)(dot ? dot - colour : (int)strlen(colour));
  if (n <= 0 || n >= size) return false;
  memcpy(text, colour, (size_t)n);
  text[n] = 0;
  return true;
}

// The plate a file name's colour names: 1..4 the process inks, else the
// installed ink names of the four ink groups, channel k giving plate k + 1;
// 0 for none.
static int PlateOfFileName(const char* name) {
  char text[64];
  if (!ColourOfFileName(name, text, sizeof text)) return 0;
  static const char* const kProcess[4] = {"cyan", "magenta", "yellow", "black"};
  for (int k = 0; k < 4; ++k)
    if (lstrcmpiA(text, kProcess[k]) == 0) return k + 1;
  for (int group = 0; group < 4; ++group)
    for (int k = 0; k < 8; ++k)
      if (gInkChannelNames[group][k] && lstrcmpiA(text, gInkChannelNames[group][k]) == 0) return k + 1;
  return 0;
}

void MapCompanionPlatesToJobInks() {
  PlateSet& set = gCurrentPlateSet;
  // The plates that move wait in a set of their own first, so that two
  // plates may trade places.
  PlateSet moving = {};
  char colours[8][64] = {};
  for (int slot = 4; slot < 8; ++slot)
    if (set.present[slot] && ColourOfFileName(set.fileNames[slot], colours[slot], sizeof colours[slot]) &&
        PlateOfInkName(colours[slot]) != slot + 1)
      MovePlate(&set, slot, &moving, slot);
  for (int slot = 4; slot < 8; ++slot) {
    if (!moving.present[slot]) continue;
    int plate = PlateOfInkName(colours[slot]);
    // A second plate of one ink, or one past the last slot, is left out.
    int to = plate == 0 ? 8 + set.spotPlateCount : set.present[plate - 1] ? PLATE_SLOTS : plate - 1;
    if (to >= PLATE_SLOTS) {
      free(moving.stripOffsets[slot]), free(moving.stripByteCounts[slot]);
      --set.plateCount;
      continue;
    }
    MovePlate(&moving, slot, &set, to);
    if (plate == 0) {
      set.spotIndex[to] = (int16_t)(FindSpotColor(colours[slot], 1) + 1);
      ++set.spotPlateCount;
    }
  }
}

static uint32_t* CopyStripTable(const uint32_t* table, uint16_t stripCount) {
  if (!table || stripCount < 2) return nullptr;
  uint32_t* copy = (uint32_t*)malloc(sizeof(uint32_t) * (stripCount - 1));
  if (copy) memcpy(copy, table, sizeof(uint32_t) * (stripCount - 1));
  return copy;
}

// Records a plate file of the set with where its data lie.
static void TakePlate(PlateSet* set, int slot, const char* name, const JobHeader* header) {
  ++set->plateCount;
  set->present[slot] = 1;
  lstrcpynA(set->fileNames[slot], name, sizeof set->fileNames[slot]);
  set->dataOffset[slot] = header->dataOffset;
  set->stripSize[slot] = header->stripBytes;
  set->stripCount[slot] = header->stripCount ? header->stripCount : 1;
  set->stripOffsets[slot] = CopyStripTable(header->stripOffsets, header->stripCount);
  set->stripByteCounts[slot] = CopyStripTable(header->stripByteCounts, header->stripCount);
}

static bool IsSiblingPlate(const JobHeader& first, const JobHeader& other) {
  const uint32_t kCompression = JOBHDR_PACKBITS | JOBHDR_LZW | JOBHDR_PALETTE_RUNS;
  return other.planes == 1 && other.bitsPerPlane[0] == 1 && other.pixelWidth == first.pixelWidth &&
         other.lines == first.lines && other.xResolution == first.xResolution &&
         other.yResolution == first.yResolution && other.resolutionUnit == first.resolutionUnit &&
         (other.flags & kCompression) == (first.flags & kCompression);
}

int FindCompanionPlateFiles(const char* path, JobHeader* header, JobRecord*) {
  PlateSet set = {};
  // Uncompressed, PackBits and LZW plates make sets (the row reader gives
  // each plate of a compressed set a decoder of its own).
  if ((header->flags & JOBHDR_PALETTE_RUNS) || gCheckingPlateFiles) return 1;
  const char* name = GetFileNamePart(path);
  int plate = PlateOfFileName(name);
  size_t folderLength = (size_t)(name - path);
  if (!plate || folderLength >= sizeof set.baseFolder) return 1;
  memcpy(set.baseFolder, path, folderLength);
  set.baseFolder[folderLength] = 0;
  lstrcpynA(set.jobFileName, path, sizeof set.jobFileName);
  TakePlate(&set, plate - 1, name, header);

  char pattern[MAX_PATH];
  const char* underscore = strchr(name, '_');
  int prefix = (int)(folderLength + (size_t)(underscore - name) + 1);
  if (prefix + 4 >= (int)sizeof pattern) return 1;
  memcpy(pattern, path, (size_t)prefix);
  strcpy(pattern + prefix, "*.*");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  const DWORD kSkipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_TEMPORARY;
  while (search != INVALID_HANDLE_VALUE) {
    int other = PlateOfFileName(found.cFileName);
    if (!(found.dwFileAttributes & kSkipped) && lstrcmpiA(found.cFileName, name) != 0 && other &&
        !set.present[other - 1]) {
      char sibling[MAX_PATH];
      lstrcpynA(sibling, set.baseFolder, sizeof sibling);
      lstrcpynA(sibling + folderLength, found.cFileName, (int)(sizeof sibling - folderLength));
      JobHeader siblingHeader = {};
      JobRecord siblingRecord = {};
      JobPageInfo pageInfo = {};
      JobPageExtent extent = {};
      if (IdentifyJobFile(sibling, &siblingHeader, &siblingRecord, &pageInfo, &extent, 1) &&
          IsSiblingPlate(*header, siblingHeader))
        TakePlate(&set, other - 1, found.cFileName, &siblingHeader);
      FreeJobHeader(&siblingHeader);
    }
    if (!FindNextFileA(search, &found)) {
      FindClose(search);
      search = INVALID_HANDLE_VALUE;
    }
  }
  if (set.plateCount < 2) {
    for (int slot = 0; slot < PLATE_SLOTS; ++slot) free(set.stripOffsets[slot]), free(set.stripByteCounts[slot]);
    return 1;
  }
  set.flags |= PLATESET_USER_FILES;
  uint16_t dpiX = (uint16_t)(header->xResolution + 0.5), dpiY = (uint16_t)(header->yResolution + 0.5);
  set.plateResolution[0] = set.fullResolution[0] = dpiX;
  set.plateResolution[1] = set.fullResolution[1] = dpiY;
  // The sets of other jobs wait in the list; an older set of this job goes.
  MakePlateSetCurrent(path, 0);
  while (gCurrentPlateSet.plateCount && lstrcmpiA(gCurrentPlateSet.jobFileName, path) == 0) {
    if (gCurrentPlateSet.flags & PLATESET_USER_FILES) DeletePlateFiles();
    else memset(&gCurrentPlateSet, 0, sizeof gCurrentPlateSet);
    MakePlateSetCurrent(path, 0);
  }
  if (gCurrentPlateSet.plateCount) AddPlateSet();
  gCurrentPlateSet = set;
  return set.plateCount;
}
