// The File Information window (FILEINFO): a small modeless window that
// describes the current job (file, type, page or tile, original and printed
// dimensions, pixels, resolution, file size), with buttons that hand the job
// on to File Attributes or to the job display. The buttons do not act
// themselves: each leaves its action pending and closes the window, and the
// action runs as a main-window command when the window has gone
// (RunFileInfoCommand), so that no dialog is opened from inside another's
// message handling.
//
// FormatItemInfoText, the text handler of the job lines, serves this window
// and the File Attributes dialog alike.
#include <windows.h>
#include <stdio.h>
#include <ctype.h>
#include <string.h>
#include <string>
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "pipeline/JobFile.h"
#include "pipeline/Progress.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/WorkerThreads.h"
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

#define COUNT(table) ((int)(sizeof table / sizeof table[0]))

HWND gFileInfoWindow = nullptr;
uint16_t gPendingFileInfoAction = 0;

void FormatGroupedNumber(uint32_t value, char* out, int size) {
  char digits[16];
  int n = snprintf(digits, sizeof digits, "%u", value);
  char grouped[24];
  int k = 0;
  for (int i = 0; i < n; i++) {
    if (n > 4 && i > 0 && (n - i) % 3 == 0) grouped[k++] = ',';
    grouped[k++] = digits[i];
  }
  grouped[k] = 0;
  lstrcpynA(out, grouped, size);
}

// ---- The job lines ---------------------------------------------------------------

namespace {

std::string Word(UINT id) {
  char text[128] = "";
  LoadStringA(gResourceInstance, id, text, sizeof text);
  return text;
}

// What the lines of one request describe.
struct ItemInfo {
  const PrintRequest* request;
  LayoutItem* item;
  JobHeader* header;
  JobRecord* record;
  JobPageInfo pages;     // the item's page of its file
  ImageCropBox crop;     // the tile's crop box, or the item's
  bool cropped;          // crop has a width and a height and is not the whole image
  bool tile;             // the item prints one of several tiles
  bool printerReady;
  bool compact;          // FILEINFO without a page line: the lines move up by one
  int32_t scale[2];      // the current scales, physical form, 1/100 % (0 unscaled)
  int rotation;          // quarter turns, 0-3
};

bool DescribeItem(HWND dialog, const PrintRequest* request, ItemInfo* info) {
  if (!request || !request->item || !request->record) return false;
  info->request = request;
  info->item = request->item;
  info->header = request->header;
  info->record = request->record;
  const LayoutItem* item = info->item;
  info->pages = {};
  info->pages.pageCount = item->pageCount >= 2 ? (uint32_t)item->pageCount : 0;
  info->pages.currentPage = item->pageIndex > 0 ? (uint32_t)item->pageIndex : 0;
  const TileTable* tiles = item->tileTable;
  info->tile = tiles && tiles->count > 1 && item->tileIndex < tiles->count && tiles->records;
  info->crop = info->tile ? tiles->records[item->tileIndex].crop : item->crop;
  info->cropped = info->crop.width && info->crop.height &&
                  !(info->crop.width == CROP_FULL && info->crop.height == CROP_FULL);
  info->printerReady = (info->record->kind & JOB_PRINTER_READY) != 0;
  bool plates = info->header && (info->header->flags & JOBHDR_PLATE_COMMENTS);
  bool pageLine = info->pages.pageCount >= 2 && !plates;
  info->compact = dialog == gFileInfoWindow && !pageLine && !info->cropped;
  const ScaleRotEdit* edit = CurrentScaleRotEdit(request);
  if (edit) {
    info->scale[0] = edit->scale[0], info->scale[1] = edit->scale[1];
    info->rotation = NormalizeQuarterTurns(edit->rotation, true);
  } else {
    info->rotation = NormalizeQuarterTurns(item->rotation, true);
    info->scale[0] = item->scaleX, info->scale[1] = item->scaleY;
    if (info->scale[0] || info->scale[1])
      ConvertScalesForResolution(&info->scale[0], &info->scale[1], info->rotation & 1, info->header, info->record, 1);
  }
  return true;
}

// Sets the text of control own, or of target (own then cleared).
void PutLine(HWND dialog, int own, int target, const char* text) {
  if (target != own) SetDlgItemTextA(dialog, own, "");
  SetDlgItemTextA(dialog, target, text);
}

// One of the job information lines of the progress window (file, type,
// page, resolution), into target.
void PutJobInfoLine(HWND dialog, const ItemInfo& info, int line, int own, int target) {
  ProgressRequest request = {};
  request.window = dialog;
  request.jobHeader = info.header;
  request.jobRecord = info.record;
  request.pageInfo = const_cast<JobPageInfo*>(&info.pages);
  request.jobPath = info.item->path;
  request.displayName = (info.item->flags & ITEM_HAS_TITLE) && info.item->title
                            ? info.item->title
                            : info.item->path + info.item->nameOffset;
  request.controlId = (int16_t)line;
  uint16_t shown = gJobInfoLinesShown; // the progress window's own record
  if (own != line) SetDlgItemTextA(dialog, own, "");
  request.targetId = target != line ? (int16_t)target : 0;
  SetJobInfoTexts(&request);
  gJobInfoLinesShown = shown;
}

// Original (current false) or printed length of an output axis, 1/100 pt.
int32_t AxisLength(const ItemInfo& info, int axis, bool current) {
  int jobAxis = current && (info.rotation & 1) ? 1 - axis : axis;
  int32_t length = jobAxis ? (int32_t)info.item->pageExtent.height : (int32_t)info.item->pageExtent.width;
  if (!current) return length;
  int32_t scale = info.scale[axis];
  if (scale && scale != 10000) length = ApplyScalePercent(length, scale);
  if (info.cropped) length = (int32_t)((int64_t)length * (jobAxis ? info.crop.height : info.crop.width) / CROP_FULL);
  return length;
}

void AppendLength(char* text, int32_t length, int units, bool blankAfter) {
  FormatLength(length, 100, text, UnitFlagForSetting(units) | LENGTH_APPEND | (blankAfter ? LENGTH_SPACE_AFTER : 0));
}

// "Label: width x height" of 182 and 185.
void FormatDimensions(char* text, int size, const ItemInfo& info, UINT label, bool current) {
  char line[160];
  snprintf(line, sizeof line, "%s ", Word(label).c_str());
  AppendLength(line, AxisLength(info, 0, current), Units, true);
  strcat(line, "x ");
  AppendLength(line, AxisLength(info, 1, current), Units, false);
  lstrcpynA(text, line, size);
}

// Resolution of the job axis on an output axis, dpi.
double JobDpi(const ItemInfo& info, int axis) {
  int jobAxis = info.rotation & 1 ? 1 - axis : axis;
  bool metric = (jobAxis ? info.record->heightUnit : info.record->widthUnit) == JOBUNIT_MM;
  if (metric && info.header) {
    double perUnit = jobAxis ? info.header->yResolution : info.header->xResolution;
    return InchesToCentimetres((int32_t)(perUnit * 1000)) * 0.01;
  }
  return jobAxis ? info.record->yDpi : info.record->xDpi;
}

} // namespace

int FormatItemInfoText(HWND dialog, ControlBinding* row, int phase) {
  ItemInfo info;
  if (phase != 0 || !DescribeItem(dialog, (const PrintRequest*)row->context, &info)) return 0;
  int id = row->controlId;
  char text[256] = "";
  const char* ppi = nullptr;
  std::string ppiWord = Word(IDS_UNIT_PPI);
  ppi = ppiWord.c_str();
  switch (id) {
  case 176: PutJobInfoLine(dialog, info, INFO_FILE, 176, 176); return 1;
  case 178: PutJobInfoLine(dialog, info, INFO_FILE_TYPE, 178, info.compact ? 192 : 178); return 1;
  case 192:
    if (info.cropped) {
      if (info.tile)
        snprintf(text, sizeof text, "%s: %d %s %d", Word(IDS_WORD_TILE).c_str(), info.item->tileIndex + 1,
                 Word(IDS_WORD_OF).c_str(), (int)info.item->tileTable->count);
      if (text[0]) text[0] = (char)toupper((unsigned char)text[0]);
      PutLine(dialog, 192, 192, text);
    } else {
      PutJobInfoLine(dialog, info, INFO_PAGE, 192, 192);
    }
    return 1;
  case 182:
    FormatDimensions(text, sizeof text, info, IDS_WORD_ORIGINAL_DIMENSIONS, false);
    PutLine(dialog, 182, info.compact ? 178 : 182, text);
    return 1;
  case 185:
    FormatDimensions(text, sizeof text, info, IDS_WORD_PRINT_SIZE, true);
    PutLine(dialog, 185, info.compact ? 182 : 185, text);
    return 1;
  case 183: case 184: case 186: case 187: {
    bool current = id >= 186;
    text[0] = 0;
    AppendLength(text, AxisLength(info, (id == 184 || id == 187) ? 1 : 0, current), gDialogUnit, false);
    PutLine(dialog, id, id, text);
    return 1;
  }
  case 188:
    if (!info.printerReady)
      snprintf(text, sizeof text, "%s: %ld x %ld", Word(IDS_WORD_PIXELS).c_str(), (long)info.record->pixelWidth,
               (long)info.record->lines);
    text[0] = (char)toupper((unsigned char)text[0]);
    PutLine(dialog, 188, info.compact ? 185 : 188, text);
    return 1;
  case 189:
    if (info.printerReady) {
      snprintf(text, sizeof text, "%s: %d x %d %s", Word(IDS_WORD_RESOLUTION).c_str(), (int)gOutputResolution[0],
               (int)gOutputResolution[1], ppi);
      PutLine(dialog, 189, 189, text);
    } else if (dialog != gFileInfoWindow) {
      // File Attributes labels the row itself: the numbers only.
      snprintf(text, sizeof text, "%d x %d %s", (int)info.record->xDpi, (int)info.record->yDpi,
               Word(info.record->widthUnit == JOBUNIT_MM ? IDS_UNIT_PPM : IDS_UNIT_PPI).c_str());
      PutLine(dialog, 189, 189, text);
    } else {
      PutJobInfoLine(dialog, info, INFO_RESOLUTION, 189, info.compact ? 188 : 189);
    }
    return 1;
  case 190: {
    double dpi[2];
    for (int axis = 0; axis < 2; axis++) {
      double scale = info.scale[axis] ? info.scale[axis] * 0.0001 : 1.0;
      dpi[axis] = info.printerReady ? gOutputResolution[axis] * scale : JobDpi(info, axis) / scale;
    }
    snprintf(text, sizeof text, "%.02f x %.02f %s", dpi[0], dpi[1], ppi);
    PutLine(dialog, 190, 190, text);
    return 1;
  }
  case 401: {
    char size[24];
    FormatGroupedNumber(info.record->dataOffset + info.record->dataLength, size, sizeof size);
    snprintf(text, sizeof text, "%s %s", Word(IDS_WORD_FILE_SIZE).c_str(), size);
    int target = info.printerReady ? (info.compact ? 185 : 188) : (info.compact ? 189 : 401);
    PutLine(dialog, 401, target, text);
    return 1;
  }
  }
  return 0;
}

// ---- The window ------------------------------------------------------------------

namespace {

// Columns: id, kind, value, working, flags, width, scale, minimum, maximum, handler.
#define ROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, nullptr, 0, nullptr}
#define INFO(id) ROW(id, BIND_KIND_TEXT, nullptr, nullptr, 0, 0, 1, -1, 0, FormatItemInfoText)
// The rows in this order: a line moved up in the compact form goes into a
// control whose own row has already run.
ControlBinding kFileInfoTable[] = {
    INFO(176), INFO(192), INFO(178), INFO(182), INFO(185), INFO(188), INFO(189), INFO(401),
    ROW(404, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, nullptr),
    // One button of the action group 409-414; the pending action is its value.
    ROW(414, BIND_KIND_RADIO, &gPendingFileInfoAction, &gPendingFileInfoAction, 0, 2, 1, 409, 414, nullptr),
};
#undef INFO
#undef ROW
const int kFileInfoRows = COUNT(kFileInfoTable);

const DialogLabel kFileInfoLabels[] = {
    {LABEL_TITLE, 0, 0, IDS_TITLE_FILEINFO},
    {LABEL_CONTROL, 0, 404, IDS_FILEINFO_SCALE_ROT},
    {LABEL_CONTROL, 0, 414, IDS_FILEINFO_DISPLAY},
    {LABEL_CONTROL, 0, IDCANCEL, IDS_FILEINFO_OK},
};

// The framework's current table and unit belong to a modal dialog that may
// be open while this window is refreshed: they are kept.
struct FrameworkState {
  ControlBinding* table = gCurrentBindingTable;
  int count = gCurrentBindingCount;
  int16_t lengths[MAX_LENGTH_ROWS + 1];
  uint16_t unit = gDialogUnit;
  FrameworkState() { memcpy(lengths, gLengthBindingIndexes, sizeof lengths); }
  ~FrameworkState() {
    gCurrentBindingTable = table;
    gCurrentBindingCount = count;
    memcpy(gLengthBindingIndexes, lengths, sizeof lengths);
    gDialogUnit = unit;
  }
};

void InitFileInfoWindow(HWND window, PrintRequest* request) {
  bool first = gFileInfoWindow != window;
  gFileInfoWindow = window;
  if (first) {
    gRestartSettingChanged = 0;
    gHelpContext = 17;
  }
  for (ControlBinding& row : kFileInfoTable)
    if (row.handler == FormatItemInfoText) row.context = request;
  if (request && (request->flags & PRINTREQ_PLACE)) PlaceDialog(window);
  gPendingFileInfoAction = 409;
  FrameworkState kept;
  LoadDialogLabels(window, kFileInfoLabels, COUNT(kFileInfoLabels));
  LoadControlValues(window, kFileInfoTable, kFileInfoRows);
  UpdateJobMenuItems(window, nullptr, 1);
  ShowDialogControls(window, kFileInfoTable, kFileInfoRows);
  SaveComboSelections(kFileInfoTable, kFileInfoRows);
  if (first) SetFocus(GetDlgItem(window, IDCANCEL));
  if (request && (request->flags & PRINTREQ_SHOW)) ShowWindow(window, SW_SHOW);
}

PrintRequest* WindowRequest() {
  for (const ControlBinding& row : kFileInfoTable)
    if (row.context) return (PrintRequest*)row.context;
  return nullptr;
}

INT_PTR OnFileInfoCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  PrintRequest* request = WindowRequest(); // before closing forgets it
  HandleDialogCommand(window, wParam, lParam, kFileInfoTable, kFileInfoRows);
  WORD id = LOWORD(wParam);
  if (id == IDCANCEL && gPendingFileInfoAction == 409) gPendingFileInfoAction = 0; // closing prints nothing
  if (id == IDCANCEL || id == IDC_OPT_OK) {
    gFileInfoWindow = nullptr;
    RunFileInfoCommand(request);
  }
  return TRUE;
}

INT_PTR CALLBACK FileInfoDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: InitFileInfoWindow(window, (PrintRequest*)lParam); return FALSE;
  case WM_COMMAND: return OnFileInfoCommand(window, wParam, lParam);
  case WM_MOUSEMOVE:
    if (gLayoutWindow) ResetLayoutHover();
    return FALSE;
  case WM_WINDOWPOSCHANGING: KeepDialogAbovePreviews(window, (WINDOWPOS*)lParam); return FALSE;
  case WM_CLOSE: return OnFileInfoCommand(window, IDCANCEL, 0);
  case WM_DESTROY:
    if (gFileInfoWindow == window) gFileInfoWindow = nullptr;
    for (ControlBinding& row : kFileInfoTable) row.context = nullptr;
    return FALSE;
  }
  return FALSE;
}

// What each pending action becomes: the main-window command and its parameter.
const struct FileInfoAction {
  uint16_t action;
  WORD command;
  LPARAM parameter; // -1: the request
} kFileInfoActions[] = {
    {402, CMD_OPEN, 0},
    {404, CMD_SCALE_ROTATE, -1},
    {405, CMD_SET_POSITION, 0},
    {406, CMD_RELAYOUT, 0},
    {407, CMD_REMOVE_FROM_LAYOUT, 0},
    {408, CMD_CLEAR_LAYOUT, 0x21}, // refresh, and select again
    {409, CMD_PRINT, 0},
    {410, CMD_CONVERT_TO_TIFF, 0},
    {411, CMD_CONVERT_TO_CT, 0},
    {412, CMD_CONVERT_AS_TIFF, 0},
    {413, CMD_CONVERT_AS_CT, 0},
};

// Display: a queue entry's job is loaded onto the layout first.
int RunDisplayAction(PrintRequest* request) {
  if (gJobThreadRunning || gSpoolerThreadRunning) return 0;
  if (request && request->jobNumber >= 0 && request->item && gJobList && gDoneList) {
    KillTimer(gMainWindow, 2);
    char path[MAX_PATH];
    FormatJobFileName(path, request->jobNumber, (request->flags & PRINTREQ_DONE_LIST) ? gDoneList : gJobList, 1);
    const LayoutItem* item = request->item;
    // The job becomes the current one with records (and tables) of its own.
    if (!IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) return 0;
    JobPageInfo pages = {(uint32_t)(item->pageCount >= 2 ? item->pageCount : 0), (uint32_t)item->pageIndex, 0};
    int n = AddFileToLayout(path, false, false, item, 0, false, false, true, true, &pages);
    if (n < 0) return 0;
    gCurrentLayoutItem = n;
    lstrcpynA(gJobFilePath, path, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, item->path + item->nameOffset, sizeof gJobFileTitle);
  }
  return PostMessageA(gMainWindow, WM_COMMAND, CMD_DISPLAY, 0);
}

} // namespace

void ShowFileInfoWindow(PrintRequest* request) {
  gPendingFileInfoAction = 0;
  if (gFileInfoWindow && IsWindow(gFileInfoWindow)) {
    InvalidateRect(gFileInfoWindow, nullptr, TRUE);
    UpdateWindow(gFileInfoWindow);
    return;
  }
  gFileInfoWindow = CreateDialogParamA(gResourceInstance, "FILEINFO", gMainWindow, FileInfoDlgProc, (LPARAM)request);
}

void CloseFileInfoWindow() {
  HWND window = gFileInfoWindow;
  gFileInfoWindow = nullptr;
  if (window && IsWindow(window)) DestroyWindow(window);
}

int RunFileInfoCommand(PrintRequest* request) {
  uint16_t action = gPendingFileInfoAction;
  gPendingFileInfoAction = 0;
  int result = 0;
  if (action == 414) {
    result = RunDisplayAction(request);
  } else if (action == 403) {
    WORD command = ShowStepRepeatDialog() ? CMD_ADD_TO_LAYOUT : CMD_FILE_INFO;
    result = PostMessageA(gMainWindow, WM_COMMAND, command, 0);
  } else {
    for (const FileInfoAction& row : kFileInfoActions)
      if (row.action == action)
        result = PostMessageA(gMainWindow, WM_COMMAND, row.command, row.parameter == -1 ? (LPARAM)request : row.parameter);
  }
  return result;
}
