// Media width limit of the selected printer, the start-up check of the
// linearisation target images, and the drop-down menu labels.
#include "shell/MediaLimits.h"
#include "shell/MainWindow.h"
#include "shell/PendingServices.h"
#include "layout/Layout.h"
#include "dialogs/Dialogs.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include "shell/PrinterList.h"
#include <cstring>

int gMaxPrintWidth;

enum {
  kWidestMedia = 320400, // 44.5 in
  kDefaultMediaSize = 43200, // 6 in
};

// Width limits of the Marlo models that have one (1/100 point).
static const struct {
  short model; // MarloModel keyword value
  int width;
} kMarloWidths[] = {
    {MARLO_K60, 126000},    // 17.5 in
    {MARLO_TUNDRA, 126000}, // 17.5 in
    {MARLO_L40, 176400},    // 24.5 in
    {MARLO_L45, 320400},    // 44.5 in
};

int MarloModelMaxWidth(int model) {
  for (const auto& row : kMarloWidths)
    if (row.model == model) return row.width;
  return 0;
}

int GetPrinterMaxWidth(int width) {
  int limit = width;
  switch (Printer) {
  case PRINTER_VLN:
  case PRINTER_CMYKTIFF:
  case PRINTER_QUOREL:
    return 0;
  case PRINTER_MARLO:
    if (int marloLimit = MarloModelMaxWidth(MarloModel)) limit = marloLimit;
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
