// Separation files: naming, opening, writing, reloading as layout items and
// deleting the per-channel RTL files of a separated print.
#include "pipeline/SeparationFiles.h"
#include "colour/Screening.h"
#include "layout/LayoutJob.h"
#include "layout/LayoutModel.h"
#include "layout/RenderedPages.h"
#include "pipeline/BandRender.h"
#include "output/Output.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include <cctype>
#include <cstdio>
#include <cstring>

// Set while the spot-colour scan runs; absent until that scan is linked.
extern int32_t gSpotScanMode __attribute__((weak));

char gSeparationFolder[256];
StringListNode* gSeparationFileNames = nullptr;
HANDLE gSeparationFiles[8];
int32_t gSeparationOpenCount = 0;
int32_t gSeparationIndex = SEPARATION_NO_FILE;

namespace {

enum { NAME_LIMIT = 64 };

bool IsOpen(HANDLE file) { return file != 0 && file != INVALID_HANDLE_VALUE; }

bool WriteAll(HANDLE file, const void* data, uint32_t length) {
  DWORD written = 0;
  return WriteFile(file, data, length, &written, nullptr) && written == length;
}

void LoadText(UINT id, char* out, int size) {
  if (LoadStringA(gResourceInstance, id, out, size) <= 0) out[0] = 0;
}

// The extension of separation files: the RTL pattern of the text table from
// its first '.'.
const char* SeparationExtension() {
  const char* pattern = gLabelText[LT_PATTERN_RTL];
  const char* dot = pattern ? strchr(pattern, '.') : nullptr;
  return dot ? dot : ".rtl";
}

// The number the names of an opening carry: 0 for none.
int OpeningNumber() {
  return gSeparationOpenCount > 0 || CountSavedLayouts() > 1 ? gSeparationOpenCount + 1 : 0;
}

// A character a file name cannot hold: it would name a folder or a device,
// or Windows refuses it.
bool IsForbiddenInFileName(unsigned char c) { return c < 32 || c == 127 || strchr("\\/:*?\"<>|", c) != nullptr; }

// Appends " separation" (or its first three letters) and the extension.
void AppendSeparationWord(char* out, int size, bool shortWord) {
  char word[64];
  LoadText(IDS_WORD_SEPARATION, word, sizeof word);
  int used = (int)strlen(out);
  int length = (int)strlen(word);
  const char* extension = SeparationExtension();
  int extensionLength = (int)strlen(extension);
  if (used + 1 + length + extensionLength < size) snprintf(out + used, (size_t)(size - used), " %s", word);
  else if (shortWord && length >= 3 && used + 4 + extensionLength < size)
    snprintf(out + used, (size_t)(size - used), " %.3s", word);
  used = (int)strlen(out);
  lstrcpynA(out + used, extension, size - used);
}

void CloseAll() {
  for (HANDLE& file : gSeparationFiles) {
    if (IsOpen(file)) CloseHandle(file);
    file = 0;
  }
}

void ShowReloadFailure() {
  char extra[160];
  LoadText(IDS_SEPARATIONS_INHIBITED, extra, sizeof extra);
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_SEPARATIONS_NOT_PRINTABLE, IDS_CAPTION_ERROR, extra,
                 MB_ICONWARNING);
}

// Over the items of the current layout that are not removed.
template <typename Visit> void ForEachLiveItem(Visit visit) {
  if (!gCurrentLayout) return;
  for (int n = 0; n < gCurrentLayout->itemCount; n++) {
    LayoutItem* item = LayoutItemAt(n);
    if (!(item->flags & ITEM_REMOVED)) visit(item);
  }
}

int LayoutWantsOption(uint8_t option) {
  int wants = 0;
  ForEachLiveItem([&](LayoutItem* item) { wants |= (item->separationOptions & option) != 0; });
  return wants;
}

} // namespace

void FormSeparationFileName(char* out, int size, const char* channelName, int channel, int number) {
  char name[NAME_LIMIT + 16];
  lstrcpynA(name, channelName ? channelName : "", NAME_LIMIT);
  // Blanks trimmed at both ends.
  char* start = name;
  while (*start == ' ') start++;
  int length = (int)strlen(start);
  while (length > 0 && start[length - 1] == ' ') start[--length] = 0;
  char base[NAME_LIMIT + 32];
  if (length == 0) snprintf(base, sizeof base, "%d", channel + 1);
  else lstrcpynA(base, start, sizeof base);
  for (char* c = base; *c; c++)
    if (IsForbiddenInFileName((unsigned char)*c)) *c = '_';
  base[0] = (char)toupper((unsigned char)base[0]);
  if (number > 0) {
    size_t used = strlen(base);
    snprintf(base + used, sizeof base - used, "_%d", number);
  }
  lstrcpynA(out, base, size);
  char word[64];
  LoadText(IDS_WORD_SEPARATION, word, sizeof word);
  if ((int)(strlen(out) + 1 + strlen(word)) <= NAME_LIMIT) {
    size_t used = strlen(out);
    snprintf(out + used, (size_t)size - used, " %s", word);
  }
  size_t used = strlen(out);
  lstrcpynA(out + used, SeparationExtension(), size - (int)used);
}

int OpenSeparationFiles() {
  gSeparationOutputFlags &= ~(SEPARATION_SUSPENDED | SEPARATION_FAILED);
  if (gSeparationOpenCount == 0 || !gSeparationFolder[0]) {
    // Without a temporary folder of its own the program takes the system's.
    if (TemporaryDirectory[0]) lstrcpynA(gSeparationFolder, TemporaryDirectory, sizeof gSeparationFolder - 1);
    else if (!GetTempPathA(sizeof gSeparationFolder - 1, gSeparationFolder)) gSeparationFolder[0] = 0;
    size_t length = strlen(gSeparationFolder);
    if (length == 0 || gSeparationFolder[length - 1] != '\\') lstrcatA(gSeparationFolder, "\\");
  }
  CloseAll();
  int number = OpeningNumber();
  int channels = gPageInkCount < 1 ? 1 : gPageInkCount > 8 ? 8 : gPageInkCount;
  StringListNode* opened = nullptr; // the names of this opening, for the messages window
  int created = 0;
  for (int channel = 0; channel < channels; channel++) {
    char name[MAX_PATH], path[MAX_PATH * 2];
    char channelName[NAME_LIMIT];
    GetOutputChannelName(channelName, channel, sizeof channelName);
    FormSeparationFileName(name, sizeof name, channelName, channel, number);
    AddStringToList(name, &gSeparationFileNames);
    AddStringToList(name, &opened);
    snprintf(path, sizeof path, "%s%s", gSeparationFolder, name);
    HANDLE file = strlen(path) < MAX_PATH ? OpenFileWithWarning(path, 1, 1, 0) : INVALID_HANDLE_VALUE;
    if (!IsOpen(file)) {
      gSeparationOutputFlags |= SEPARATION_FAILED;
      break;
    }
    gSeparationFiles[channel] = file;
    created++;
  }
  int ok = !(gSeparationOutputFlags & SEPARATION_FAILED);
  if (!ok) {
    // An opening that failed ends separation output for the run; the files
    // it made are deleted, since no list names them any more.
    CloseAll();
    int made = 0;
    for (StringListNode* node = opened; node && made < created; node = node->next, made++) {
      char path[MAX_PATH * 2];
      snprintf(path, sizeof path, "%s%s", gSeparationFolder, node->text);
      DeleteFileA(path);
    }
    gSeparationFolder[0] = 0;
    gSeparationOutputFlags &= ~SEPARATION_WRITE_FILES;
    FreeStringList(&gSeparationFileNames);
  } else {
    char word[64], pathWord[64], line[400];
    LoadText(IDS_WORD_SEPARATION, word, sizeof word);
    LoadText(IDS_WORD_PATH, pathWord, sizeof pathWord);
    word[0] = (char)toupper((unsigned char)word[0]);
    snprintf(line, sizeof line, "%s %s: \"%s\"", word, pathWord, gSeparationFolder);
    ShowMessageLine(0, line);
    for (StringListNode* node = opened; node; node = node->next) ShowMessageLine(0, node->text);
  }
  FreeStringList(&opened);
  gSeparationOpenCount++;
  return ok;
}

int WriteToSeparationFiles(const void* data, uint32_t length) {
  if (gSeparationOutputFlags & SEPARATION_SUSPENDED) return 1;
  if (gSeparationIndex >= 8) return 1;
  if (gSeparationIndex >= 0)
    return IsOpen(gSeparationFiles[gSeparationIndex]) && WriteAll(gSeparationFiles[gSeparationIndex], data, length);
  for (HANDLE file : gSeparationFiles)
    if (IsOpen(file) && !WriteAll(file, data, length)) return 0;
  return 1;
}

void CloseSeparationFiles() { CloseAll(); }

void DeleteSeparationTempFiles() {
  CloseAll();
  if (gSeparationFolder[0]) {
    for (StringListNode* node = gSeparationFileNames; node; node = node->next) {
      char path[MAX_PATH * 2];
      snprintf(path, sizeof path, "%s%s", gSeparationFolder, node->text);
      if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) DeleteFileA(path);
    }
  }
  FreeStringList(&gSeparationFileNames);
}

int ReloadSeparationFiles() {
  if (!gSeparationFolder[0] || !gSeparationFileNames) return 0;
  bool ok = true;
  // Every file is there and the first is printer-ready data.
  for (StringListNode* node = gSeparationFileNames; node && ok; node = node->next) {
    char path[MAX_PATH * 2];
    snprintf(path, sizeof path, "%s%s", gSeparationFolder, node->text);
    ok = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    if (ok && node == gSeparationFileNames) {
      JobHeader header = {};
      JobRecord record = {};
      JobPageInfo pages = {};
      JobPageExtent extent = {};
      uint32_t kind = strlen(path) < 256 ? IdentifyJobFile(path, &header, &record, &pages, &extent, 0) : 0;
      FreeJobHeader(&header);
      ok = (kind & JOB_PRINTER_READY) != 0;
    }
  }
  SavedLayout* setAside = nullptr;
  bool savedCurrent = false;
  if (ok) {
    // The job's other layouts wait until the separations are listed.
    // The layout just printed goes with them, so that it comes back after.
    if (gCurrentLayout && CountLayoutItems(nullptr) > 0) ok = savedCurrent = SaveLayoutToList(true, nullptr) != 0;
    setAside = gSavedLayouts;
    gSavedLayouts = nullptr;
    if (gCurrentLayout) gCurrentLayout->flags &= ~LAYOUT_ONE_IMAGE;
    for (StringListNode* node = gSeparationFileNames; node && ok; node = node->next) {
      char path[256];
      snprintf(path, sizeof path, "%s%s", gSeparationFolder, node->text);
      for (int attempt = 0; attempt < 2; attempt++) {
        int before = gCurrentLayout ? gCurrentLayout->itemCount : 0;
        // The layout takes the job records of the file it adds (the first
        // item added has index 0).
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        if (!IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) {
          ok = false;
          break;
        }
        int added = AddFileToLayout(path, false, false, nullptr, 0, false, false, false, true, nullptr) >= 0 &&
                    gCurrentLayout && gCurrentLayout->itemCount > before;
        if (added) {
          // A separation item prints its file, which is temporary: clearing
          // the layout without keeping files deletes it.
          LayoutItem* item = LayoutItemAt(gCurrentLayout->itemCount - 1);
          item->separationOptions |= 1;
          item->sourceFlags |= 1;
        }
        if (!HTLayoutSeparations || !added) {
          // One separation per layout, or a full layout: a fresh one begins.
          if (gCurrentLayout && CountLayoutItems(nullptr) > 0 && !SaveLayoutToList(false, nullptr)) ok = false;
          if (gCurrentLayout) gCurrentLayout->flags &= ~LAYOUT_ONE_IMAGE;
        }
        if (added || !ok) break;
        if (attempt == 1) ok = false;
      }
    }
    if (ok && gCurrentLayout && CountLayoutItems(nullptr) > 0 && !SaveLayoutToList(false, nullptr)) ok = false;
  }
  if (ok) {
    // The separations print first, the layouts set aside after them.
    if (!HTLayoutSeparations)
      for (SavedLayout* node = gSavedLayouts; node; node = node->next) node->flags |= 2;
    if (gSavedLayouts) LoadNextSavedLayout();
    if (gCurrentLayout && !HTLayoutSeparations) gCurrentLayout->flags |= LAYOUT_ONE_IMAGE;
    bool oneImage = gCurrentLayout && (gCurrentLayout->flags & LAYOUT_ONE_IMAGE);
    gSeparationOutputFlags = oneImage ? gSeparationOutputFlags | SEPARATION_ONE_PER_LAYOUT
                                      : gSeparationOutputFlags & ~SEPARATION_ONE_PER_LAYOUT;
    SavedLayout** tail = &gSavedLayouts;
    while (*tail) tail = &(*tail)->next;
    *tail = setAside;
  } else {
    DeleteSeparationTempFiles();
    if (setAside || savedCurrent) {
      // The job's layouts as they were before the reload.
      FreeSavedLayouts(nullptr);
      ResetLayout();
      gSavedLayouts = setAside;
      if (savedCurrent) LoadNextSavedLayout();
    }
    ShowReloadFailure();
  }
  FreeStringList(&gSeparationFileNames);
  return ok ? 1 : 0;
}

int LayoutWantsSeparationFiles() { return LayoutWantsOption(1); }

int LayoutWantsCompositeSeparations() { return LayoutWantsOption(2); }

int ValidateSpotSeparationLayout(int quiet) {
  int count = 0;
  bool separation = false;
  ForEachLiveItem([&](LayoutItem* item) {
    count++;
    separation = separation || (item->jobRecord.kind & (JOB_PASS_MARK | JOB_PRESEPARATED_PASS));
  });
  if (!separation) {
    if (quiet) return 0;
    char text[256];
    LoadText(IDS_SPOT_SEPARATION_IN_EFFECT, text, sizeof text);
    ShowMessageLine(0, text);
    MessageBeep((UINT)-1);
    return 1;
  }
  bool refused = count > 1;
  for (SavedLayout* node = gSavedLayouts; node && !refused; node = node->next) {
    int live = 0;
    for (int n = 0; n < node->itemCount; n++)
      if (!(node->items[n].flags & ITEM_REMOVED)) live++;
    refused = live > 1;
  }
  if (!refused) return 1;
  if (!quiet) {
    MessageBeep((UINT)-1);
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_SEPARATIONS_ONE_PER_LAYOUT, IDS_CAPTION_ERROR, nullptr,
                   MB_ICONWARNING);
  }
  return 0;
}

void SeparationTitle(char* out, const char* base, int size) {
  if (!out || size <= 0) return;
  int number = gSeparationOpenCount > 0 ? gSeparationOpenCount + 1
               : gPagesBegun > 0        ? gPagesBegun + 1
               : CountSavedLayouts() > 1 ? 1
                                         : 0;
  lstrcpynA(out, base ? base : "", size);
  if (number > 0) {
    size_t used = strlen(out);
    snprintf(out + used, (size_t)size - used, "_%d", number);
  }
  AppendSeparationWord(out, size, true);
}

// ---- the job thread's steps ----

void ResetSeparationJobState() {
  bool spotScan = &gSpotScanMode && gSpotScanMode;
  bool halftoneLayers = Finish == FINISH_HALFTONE && HTLayers && !gDisplayMode && !gConvertRun && !spotScan;
  gSeparationOutputFlags = halftoneLayers ? gSeparationOutputFlags | SEPARATION_WRITE_FILES
                                          : gSeparationOutputFlags & ~SEPARATION_WRITE_FILES;
  gSeparationOutputFlags &= ~(SEPARATION_PRINTING_FILES | SEPARATION_COMPOSITE | SEPARATION_FILES_PACKED);
  gSeparationIndex = SEPARATION_NO_FILE;
  gSeparationOpenCount = 0;
  gSeparationFolder[0] = 0;
  FreeStringList(&gSeparationFileNames);
}

void BeginSeparationLayout() {
  if ((gSeparationOutputFlags & SEPARATION_WRITE_FILES) && LayoutWantsSeparationFiles())
    gSeparationOutputFlags |= SEPARATION_PRINTING_FILES;
  if (!(gSeparationOutputFlags & SEPARATION_PRINTING_FILES) && LayoutWantsCompositeSeparations())
    gSeparationOutputFlags |= SEPARATION_COMPOSITE;
  if (gSeparationOutputFlags & (SEPARATION_PRINTING_FILES | SEPARATION_COMPOSITE)) {
    // Separations already written print as they are: no files of their own.
    gSeparationOutputFlags &= ~SEPARATION_WRITE_FILES;
    if (gCurrentLayout) {
      if (gSeparationOutputFlags & SEPARATION_ONE_PER_LAYOUT) gCurrentLayout->flags |= LAYOUT_ONE_IMAGE;
      else gCurrentLayout->flags &= ~LAYOUT_ONE_IMAGE;
    }
  }
}

int EndSeparationLayout() {
  gSeparationOutputFlags &= ~SEPARATION_COMPOSITE;
  CloseAll();
  if (gStopRequested) {
    if (gSeparationOutputFlags & SEPARATION_WRITE_FILES) DeleteSeparationTempFiles();
    return 0;
  }
  int repeat = 0;
  if ((gSeparationOutputFlags & SEPARATION_WRITE_FILES) && !(gSeparationOutputFlags & SEPARATION_PRINTING_FILES))
    repeat = ReloadSeparationFiles() && !gStopRequested;
  if (gSeparationOutputFlags & SEPARATION_PRINTING_FILES) {
    gSeparationOutputFlags |= SEPARATION_WRITE_FILES;
    gSeparationOutputFlags &= ~(SEPARATION_PRINTING_FILES | SEPARATION_FILES_PACKED);
  }
  return repeat;
}

int PrintSeparationLayouts() {
  int ok = 1;
  while (!gStopRequested && LayoutJobPending() && LayoutWantsSeparationFiles()) {
    BeginSeparationLayout();
    // The layout's pass prints the separation as the job thread prints a layout.
    if (!ProcessLayoutJob() || (!gStopRequested && !RunRipPasses(gConvertRequest))) {
      ok = 0;
      gStopRequested = 1;
    }
    FreeLayoutCompositionBuffer();
    FreeRenderedPageMap();
    EndSeparationLayout();
    if (gStopRequested || !gSavedLayouts) break;
    LoadNextSavedLayout();
  }
  // The layout shown afterwards is the one printed before the separations.
  if (LayoutWantsSeparationFiles()) {
    ResetLayout();
    if (gSavedLayouts) LoadNextSavedLayout();
  }
  return ok;
}
