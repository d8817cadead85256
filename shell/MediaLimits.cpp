// Media width limit of the selected printer, the start-up check of the
// linearisation target images, and the drop-down menu labels.
#include "shell/MediaLimits.h"
#include "shell/MainWindow.h"
#include "shell/PendingServices.h"
#include "layout/Layout.h"
#include "dialogs/Dialogs.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include <cstring>

int gMaxPrintWidth;

enum {
  kPrinterMarlo = 273,
  kPrinterQuorel = 279,
  kPrinterVln = 280,
  kPrinterCmykTiff = 281,
  kWidestMedia = 320400, // 44.5 in
  kDefaultMediaSize = 43200, // 6 in
};

// Width limits of the Marlo models (1/100 point).
static const struct {
  short model; // MarloModel keyword value
  int width;
} kMarloWidths[] = {
    {909, 126000}, // Marlo K60
    {910, 126000}, // Marlo Tundra
    {915, 176400}, // Marlo L40
    {916, 320400}, // Marlo L45
};

int GetPrinterMaxWidth(int width) {
  int limit = width;
  switch (Printer) {
  case kPrinterVln:
  case kPrinterCmykTiff:
  case kPrinterQuorel:
    return 0;
  case kPrinterMarlo:
    for (const auto& row : kMarloWidths)
      if (row.model == MarloModel) limit = row.width;
    break;
  }
  return limit > width ? width : limit;
}

void ApplyMediaWidthLimit() {
  gMaxPrintWidth = kWidestMedia;
  int limit = GetPrinterMaxWidth(kWidestMedia);
  if (CurrImageArea[0] == 0) CurrImageArea[0] = kDefaultMediaSize;
  if (CurrImageArea[1] == 0) CurrImageArea[1] = kDefaultMediaSize;
  if (limit != 0 && limit < CurrImageArea[0]) CurrImageArea[0] = limit;
  if (LayoutResolution[0] <= 0) {
    LayoutResolution[0] = 300;
    if (LayoutResolution[1] <= 0) LayoutResolution[1] = 300;
    gLayoutResolutionWork[0] = LayoutResolution[0];
    gLayoutResolutionWork[1] = LayoutResolution[1];
  }
  if (gLayoutWindow && gCurrentLayout)
    SetLayoutMediaResolution(gLayoutResolutionWork[0], gLayoutResolutionWork[1], 0);
}

static const char* const kLinearizationTargets[] = {
    "Quillmarch Pulse Lin.tif",
    "Quillmarch DTP70 Lin.tif",
    "Quillmarch Strip Lin.tif",
    "Quillmarch XY Lin.tif",
};

// A target is readable when the job-file readers recognise it; what they
// attach to the private header is released again.
static bool IsReadableTarget(const char* path) {
  char copy[MAX_PATH];
  lstrcpynA(copy, path, sizeof copy);
  JobHeader header;
  JobRecord record;
  JobPageInfo pageInfo;
  JobPageExtent extent;
  memset(&header, 0, sizeof header);
  memset(&record, 0, sizeof record);
  memset(&pageInfo, 0, sizeof pageInfo);
  memset(&extent, 0, sizeof extent);
  uint32_t kind = IdentifyJobFile(copy, &header, &record, &pageInfo, &extent, 0);
  FreeJobHeader(&header);
  return kind != 0;
}

void CheckLinearizationTargets() {
  for (const char* name : kLinearizationTargets) {
    char path[MAX_PATH];
    lstrcpynA(path, gProgramDir, sizeof path);
    AddTrailingBackslash(path);
    strncat(path, "System", sizeof path - strlen(path) - 1);
    AddTrailingBackslash(path);
    strncat(path, name, sizeof path - strlen(path) - 1);
    // An empty file is in error without asking the readers (which would
    // report it themselves): one message per target.
    DWORD size = 0;
    if (FileExists(path, &size, nullptr) && size > 0 && IsReadableTarget(path)) continue;
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_LIN_TARGET_ERROR, IDS_CAPTION_ERROR, path,
                   MB_ICONWARNING);
  }
}

void LoadMenuLabel(UINT stringId, int flags, char* out, int size) {
  out[0] = ' ';
  out[1] = '\0';
  if (size > 3) {
    int length = LoadStringA(gResourceInstance, stringId, out + 1, size - 2);
    if (length < 0) length = 0;
    out[1 + length] = '\0';
  }
  if (flags & (0x100 | 0x200)) SetFirstLetterCase(out, 1, (flags & 0x200) != 0);
  if (flags & 0x1000) strcat(out, " ...");
}
