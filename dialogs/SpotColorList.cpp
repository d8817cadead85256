// Filling the spot colour list in bulk from the Spot Color Definitions page:
// importing another program's spot-colour file (the CGATS dialect and the
// four-number dialect), and collecting the named colours of a PostScript job
// by running it in collection mode, then reporting and undoing the
// collection's temporary state when that job ends.
#include "dialogs/Dialogs.h"
#include "dialogs/SpotColorsInternal.h"
#include "colour/SpotColours.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/RowReader.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <math.h>
#include <stdio.h>
#include <string.h>

enum {
  kImportLineMax = 256,    // longer lines arrive in pieces of this length
  kImportBufferBytes = 1024,
  kSpotNameMax = 32,       // longest name an import accepts
};

// ---- Reading one line of an import file ----

enum LineForm { LINE_NONE, LINE_CMYK, LINE_RGB };
struct ImportLine {
  LineForm form;
  int32_t values[4];          // inks in 1/100 %, or R, G, B
  char name[kImportLineMax + 1];
  bool inError;               // the form fits, a value or the name does not
  const char* shownInError;   // what the error message shows (the line, or the name part)
};

// A percentage as an ink amount in 1/100 %, rounded on the third decimal;
// the product is formed in double precision from the 32-bit value read.
static int32_t PercentToInk(float percent) {
  int64_t thousandths = (int64_t)((double)percent * 1000.0);
  return (int32_t)(thousandths / 10 + (thousandths % 10 > 4 ? 1 : 0));
}

static bool InkInRange(int32_t v) { return v >= 0 && v <= 10000; }

// The rest of text from cursor, blanks cut at both ends, into name.
static void TakeRestAsName(const char* cursor, char* name) {
  SkipBlanks(&cursor);
  lstrcpynA(name, cursor, kImportLineMax + 1);
  size_t n = strlen(name);
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) name[--n] = 0;
}

// Four numbers and a name: the name is the rest of the line after the last
// number field (so "1 Blue" after a cyan of 12.5 stays "1 Blue").
static bool ParseCmykForm(const char* line, ImportLine* out) {
  float v[4];
  int end = 0;
  if (sscanf(line, " %f %f %f %f%n", &v[0], &v[1], &v[2], &v[3], &end) != 4 || end <= 0) return false;
  if (line[end] != ' ' && line[end] != '\t') return false;
  TakeRestAsName(line + end, out->name);
  if (!out->name[0]) return false;
  out->form = LINE_CMYK;
  for (int i = 0; i < 4; ++i) {
    out->values[i] = PercentToInk(v[i]);
    if (!InkInRange(out->values[i])) out->inError = true;
  }
  return true;
}

static bool ParseRgbForm(const char* line, ImportLine* out) {
  int v[3], end = 0;
  if (sscanf(line, " %d %d %d%n", &v[0], &v[1], &v[2], &end) != 3 || end <= 0) return false;
  if (line[end] != ' ' && line[end] != '\t') return false;
  TakeRestAsName(line + end, out->name);
  if (!out->name[0]) return false;
  out->form = LINE_RGB;
  for (int i = 0; i < 3; ++i) {
    out->values[i] = v[i];
    if (v[i] < 0 || v[i] > 255) out->inError = true;
  }
  return true;
}

// One data line of the four-number dialect. rgbFile: the first colour line
// was of the RGB form, so a line of four numbers and a name no longer fits.
static void ParseFourNumberLine(const char* line, bool rgbFile, ImportLine* out) {
  ImportLine probe = {};
  if (rgbFile) {
    if (!ParseCmykForm(line, &probe)) ParseRgbForm(line, out);
  } else if (!ParseCmykForm(line, out)) {
    *out = ImportLine{};
    ParseRgbForm(line, out);
  }
  out->shownInError = line;
  if (out->form != LINE_NONE && !out->inError && strlen(out->name) > kSpotNameMax) {
    out->inError = true;
    out->shownInError = out->name;
  }
}

// One data line of the CGATS dialect: a name word ('_' for blanks) and C, M, Y, K.
static void ParseCgatsLine(const char* line, ImportLine* out) {
  char word[kImportLineMax + 1];
  float v[4];
  out->shownInError = line;
  if (sscanf(line, " %256s %f %f %f %f", word, &v[0], &v[1], &v[2], &v[3]) != 5) return;
  out->form = LINE_CMYK;
  for (int i = 0; i < 4; ++i) {
    out->values[i] = PercentToInk(v[i]);
    if (!InkInRange(out->values[i])) out->inError = true;
  }
  for (char* c = word; *c; ++c)
    if (*c == '_') *c = ' ';
  lstrcpynA(out->name, word, sizeof out->name);
  if (!out->inError && strlen(out->name) > kSpotNameMax) {
    out->inError = true;
    out->shownInError = out->name;
  }
}

static bool BeginsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// A CGATS keyword line: the keyword as a whole word, so that
// BEGIN_DATA_FORMAT and END_DATA_FORMAT are not taken for the data's ends.
static bool IsKeywordLine(const char* text, const char* keyword, bool ignoreCase) {
  int n = lstrlenA(keyword);
  if (lstrlenA(text) < n) return false;
  bool same = ignoreCase ? CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text, n, keyword, n) == CSTR_EQUAL
                         : strncmp(text, keyword, n) == 0;
  return same && (text[n] == 0 || text[n] == ' ' || text[n] == '\t');
}

// ---- Storing one colour ----

enum StoreResult { STORE_KEPT, STORE_ADDED, STORE_CHANGED, STORE_SKIPPED, STORE_CANCELLED };

static StoreResult StoreImportedColor(const ImportLine& line, int overwrite, HWND page) {
  SpotColor* colour = GetSpotColorAt(FindSpotColor(line.name, 0));
  if (!colour) {
    SpotColorSpec spec = {};
    for (int i = 0; i < (line.form == LINE_CMYK ? 4 : 3); ++i)
      (line.form == LINE_CMYK ? spec.inks : spec.display)[i] = line.values[i];
    if (!AddSpotColor(&spec, line.name)) return STORE_SKIPPED;
    if (page) SendDlgItemMessageA(page, IDC_SPOT_NAME_COMBO, CB_ADDSTRING, 0, (LPARAM)line.name);
    ++gSpotColorCount;
    return STORE_ADDED;
  }
  bool same = true, empty = true;
  if (line.form == LINE_CMYK) {
    for (int i = 0; i < 8; ++i) {
      same &= colour->inks[i] == (i < 4 ? line.values[i] : 0);
      empty &= colour->inks[i] == 0;
    }
  } else {
    for (int i = 0; i < 3; ++i) same &= colour->display[i] == line.values[i], empty &= colour->display[i] == 0;
  }
  if (same) return STORE_KEPT;
  if (!overwrite && !empty) {
    char quoted[kImportLineMax + 3];
    snprintf(quoted, sizeof quoted, "\"%s\"", line.name);
    int answer = ShowMessageBox(gResourceInstance, page ? page : gMainWindow, IDS_OVERWRITE_SPOT,
                                IDS_CAPTION_INFORMATION, quoted, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO) return STORE_SKIPPED;
    if (answer == IDCANCEL) return STORE_CANCELLED;
  }
  if (line.form == LINE_CMYK) {
    for (int i = 0; i < 4; ++i) {
      colour->inks[i] = (int16_t)line.values[i];
      colour->device[i] = (uint8_t)DivideRounded(line.values[i] * 255 / 100, 100);
    }
    if (colour->flags & SPOT_CURVES_BUILT) BuildSpotTintCurves(colour);
  } else {
    for (int i = 0; i < 3; ++i) colour->display[i] = (int16_t)line.values[i];
  }
  return STORE_CHANGED;
}

static void ReportLineInError(const char* shown, HWND page) {
  ShowMessageBox(gResourceInstance, page ? page : gMainWindow, IDS_SPOT_IN_ERROR, IDS_CAPTION_SPOT_COLORS, shown,
                 MB_OK | MB_ICONWARNING);
}

// A missing or empty file: "Read Error " once, as the readers report it.
static bool ImportFileUsable(const char* path) {
  DWORD size = 0;
  if (path[0] && FileExists(path, &size, nullptr) && size > 0) return true;
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  ReportJobError(IDS_READ_ERROR, IDS_CAPTION_OPEN, 1, 0);
  return false;
}

// ---- The import ----

int ReadSpotImportFile(const char* path, int overwrite, HWND page, SpotImportCounts* counts) {
  SpotImportCounts result = {};
  if (counts) *counts = result;
  if (!path || !ImportFileUsable(path)) return 0;
  HANDLE file = OpenFileWithWarning(path, 0, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  FileByteSource source = {};
  uint8_t buffer[kImportBufferBytes];
  char line[kImportLineMax + 1];
  BandBuffer band;
  JobHeader header = {};
  JobRecord record = {};
  record.kind = 4; // read as text lines
  int read = 1;
  if (OpenFileByteSource(&source, file)) {
    InitJobReadCursor(&band, &source.base, buffer, sizeof buffer);
    read = ReadJobLine(&band, &header, &record, line, buffer, kImportLineMax);
  }
  const char* first = line;
  if (read == 0) SkipBlanks(&first);
  bool fourNumbers = read == 0 && (BeginsWith(first, "CompassLink") || BeginsWith(first, "VectorPro"));
  bool cgats = read == 0 && BeginsWith(first, "#ColorBlind Spot Color File");
  if (!fourNumbers && !cgats) {
    CloseFileHandle(file);
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    ReportJobError(IDS_INVALID_SPOT_FILE, IDS_CAPTION_SPOT_COLORS, 1, 0);
    return 0;
  }

  HCURSOR cursor = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  bool inData = fourNumbers, colourSeen = false, rgbFile = false;
  const char* lastAdded = nullptr;
  char lastAddedName[kImportLineMax + 1] = "";
  for (;;) {
    read = ReadJobLine(&band, &header, &record, line, buffer, kImportLineMax);
    if (read == 1) break;
    if (read != 0) {
      gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
      ReportJobError(IDS_READ_ERROR, IDS_CAPTION_ERROR, 1, 0);
      break;
    }
    const char* text = line;
    SkipBlanks(&text);
    if (!inData) {
      inData = IsKeywordLine(text, "BEGIN_DATA", true);
      continue;
    }
    if (cgats && IsKeywordLine(text, "END_DATA", false)) break;
    ImportLine parsed = {};
    if (cgats) ParseCgatsLine(text, &parsed);
    else ParseFourNumberLine(text, rgbFile, &parsed);
    if (parsed.form == LINE_NONE || parsed.inError) {
      if (colourSeen || parsed.inError) ReportLineInError(parsed.shownInError, page);
      continue;
    }
    if (!colourSeen) rgbFile = parsed.form == LINE_RGB;
    colourSeen = true;
    StoreResult stored = StoreImportedColor(parsed, overwrite, page);
    if (stored == STORE_CANCELLED) break;
    if (stored == STORE_ADDED) ++result.added, lstrcpynA(lastAddedName, parsed.name, sizeof lastAddedName);
    if (stored == STORE_CHANGED) ++result.changed;
  }
  CloseFileHandle(file);
  if (lastAddedName[0]) lastAdded = lastAddedName;
  if (page) RefreshSpotNameCombo(page, lastAdded, false);
  SetCursor(cursor);

  char added[64] = "", changed[64] = "", summary[192];
  LoadStringA(gResourceInstance, IDS_SPOTS_IMPORT_ADDED, added, sizeof added);
  LoadStringA(gResourceInstance, IDS_SPOTS_IMPORT_CHANGED, changed, sizeof changed);
  snprintf(summary, sizeof summary, "%d %s\n%d %s", result.added, added, result.changed, changed);
  ShowMessageBox(gResourceInstance, page ? page : gMainWindow, 0, IDS_CAPTION_SPOT_COLORS, summary, MB_OK);
  if (counts) *counts = result;
  return 1;
}

// The start folder of the import dialog: the folder of SpotDirectory, else the program folder.
static void ImportStartFolder(char* folder) {
  lstrcpynA(folder, SpotDirectory[0] ? SpotDirectory : gProgramDir, 256);
  if (SpotDirectory[0] && !FolderExists(folder) && !ReduceToFolder(folder)) lstrcpynA(folder, gProgramDir, 256);
}

int ImportSpotColorFile(HWND page, int command) {
  char path[2048] = "", name[256] = "", folder[256] = "";
  if (command == IDC_SPOT_IMPORT) {
    int overwrite = page ? IsDlgButtonChecked(page, IDC_SPOT_OVERWRITE) == BST_CHECKED : SpotOverwrite != 0;
    ImportStartFolder(folder);
    if (!ShowFileDialog(page, path, name, folder, nullptr, FILEDLG_ALL_IN_NAME | FILEDLG_OPEN)) return 0;
    return ReadSpotImportFile(path, overwrite, page, nullptr);
  }
  gSpotScanMode = 1;
  lstrcpynA(folder, gProgramDir, sizeof folder);
  if (!ShowFileDialog(page, path, name, folder, nullptr, FILEDLG_OPEN | FILEDLG_PS_PDF) || !ImportFileUsable(path)) {
    gSpotScanMode = 0;
    return 0;
  }
  lstrcpynA(gJobFilePath, path, sizeof gJobFilePath);
  lstrcpynA(gJobFileTitle, GetFileNamePart(path), sizeof gJobFileTitle);
  return ScanJobForSpotColors(page, path);
}

// ---- Collecting the named colours of a job ----

static bool PageChecked(HWND page, int id, int fallback) {
  return page ? IsDlgButtonChecked(page, id) == BST_CHECKED : fallback != 0;
}

enum : uint32_t { kJobKindsCollected = 0x8008004 };

int ScanJobForSpotColors(HWND page, const char* path) {
  gSpotScanState = SpotScanState{};
  gSpotScanState.page = page;
  gSpotScanState.savedItem = gCurrentLayoutItem;
  if (gSameSpotForAllSuffixes) gSpotScanState.flags |= JOB_SPOT_SAVED_SUFFIXES;
  if (SpotOverwrite) gSpotScanState.flags |= JOB_SPOT_SAVED_OVERWRITE;
  if (gUseLabForNamedColors) gSpotScanState.flags |= JOB_SPOT_SAVED_LAB;
  gSameSpotForAllSuffixes = PageChecked(page, IDC_SPOT_SUFFIXES_ALIKE, gSameSpotForAllSuffixes);
  gUseLabForNamedColors = PageChecked(page, IDC_SPOT_NAMED_USE_LAB, gUseLabForNamedColors);
  SpotOverwrite = (int16_t)PageChecked(page, IDC_SPOT_OVERWRITE, SpotOverwrite);

  // The job is identified as the open command does: it becomes the current job.
  char identified[256];
  lstrcpynA(identified, path, sizeof identified);
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  uint32_t kind = IdentifyJobFile(identified, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0);
  if (!(kind & kJobKindsCollected)) {
    gSpotScanMode = 0;
    gSameSpotForAllSuffixes = (gSpotScanState.flags & JOB_SPOT_SAVED_SUFFIXES) != 0;
    gUseLabForNamedColors = (gSpotScanState.flags & JOB_SPOT_SAVED_LAB) != 0;
    SpotOverwrite = (int16_t)((gSpotScanState.flags & JOB_SPOT_SAVED_OVERWRITE) != 0);
    ShowMessageBox(gResourceInstance, page ? page : gMainWindow, IDS_INVALID_ILLUSTRATION, IDS_CAPTION_ERROR, path,
                   MB_OK | MB_ICONWARNING);
    return 0;
  }
  gSpotScanMode = 1;
  if (CountLayoutItems(nullptr) > 0 && (!gShownSavedLayout || !gSavedLayouts)) SaveLayoutToList(true, nullptr);
  gSpotScanState.savedLayouts = gSavedLayouts;
  gSpotScanState.savedShown = gShownSavedLayout;
  gSavedLayouts = nullptr;
  gShownSavedLayout = nullptr;
  ClearLayout(1, true, false);
  JobPageInfo pages = gJobPageInfo;
  if (AddFileToLayout(path, false, false, nullptr, 0, false, false, true, false,
                      pages.pageCount > 1 ? &pages : nullptr) < 0) {
    // The print would never start, and with it the end of the collection.
    FinishSpotColorScan();
    return 0;
  }
  if (gMainWindow) PostMessageA(gMainWindow, WM_COMMAND, CMD_PRINT, 0);
  return 1;
}

static void ShowCountLine(int count, UINT textId) {
  char text[160], line[192];
  if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) text[0] = 0;
  snprintf(line, sizeof line, "%d %s", count, text);
  ShowMessageLine(0, line);
}

void FinishSpotColorScan() {
  ShowCountLine(gSpotScanState.added, IDS_SPOTS_ADDED);
  if (gSpotScanState.duplicates) ShowCountLine(gSpotScanState.duplicates, IDS_SPOTS_DUPLICATE);
  uint32_t flags = gSpotScanState.flags;
  gSameSpotForAllSuffixes = (flags & JOB_SPOT_SAVED_SUFFIXES) != 0;
  SpotOverwrite = (int16_t)((flags & JOB_SPOT_SAVED_OVERWRITE) != 0);
  gUseLabForNamedColors = (flags & JOB_SPOT_SAVED_LAB) != 0;
  gSpotScanMode = 0;

  // The collected job leaves the layout (clearing it frees the saved-layout
  // list, so the kept list comes back after); the layout before it returns.
  ClearLayout(2, true, false);
  gSavedLayouts = gSpotScanState.savedLayouts;
  gShownSavedLayout = gSpotScanState.savedShown;
  gSpotScanState.savedLayouts = gSpotScanState.savedShown = nullptr;
  if (gSavedLayouts) {
    LoadSavedLayout(gShownSavedLayout ? gShownSavedLayout : gSavedLayouts);
    if (!gShownSavedLayout) {
      SavedLayout* copy = gSavedLayouts;
      gSavedLayouts = copy->next;
      copy->next = nullptr;
      FreeSavedLayouts(copy);
    }
  }
  if (gCurrentLayout && gSpotScanState.savedItem < gCurrentLayout->itemCount)
    gCurrentLayoutItem = gSpotScanState.savedItem;

  gSpotColorCount += gSpotScanState.added;
  HWND page = gSpotScanState.page;
  if (page && IsWindow(page)) {
    RefreshSpotNameCombo(page, gSpotScanState.lastName, true);
    InvalidateRect(page, nullptr, TRUE);
    SetFocus(GetDlgItem(page, IDC_SPOT_NAME_COMBO));
  }
}
