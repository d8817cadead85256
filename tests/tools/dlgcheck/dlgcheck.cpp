// dlgcheck: opens the program's option dialogs by their real commands, with
// the real program (start-up, main window, shut-down) running in a program
// folder, and drives them from a thread timer in the dialogs' modal loop.
//
//   dlgcheck shot --folder DIR --out SHOTDIR [--job FILE] [TEMPLATE...]
// (--job FILE: with either command the job is first placed in the layout as
// the open command places it) opens each dialog, checks its layout (every visible control inside the
// client area, no two overlapping but group boxes, every text fitting its
// control in the dialog font, a caption strip of more than one colour),
// writes SHOTDIR/TEMPLATE.bmp from the screen, prints "TEMPLATE ok" or each
// fault, and cancels. Exit 0 only when every dialog opened without fault.
//
//   dlgcheck set --folder DIR [--job FILE] [--command N|--startup] [--line TEXT] STEP... [ok|cancel] [command:N STEP...] [print:JOB]
// opens the dialog of command N (or takes the one the start-up opens) and takes the steps ("text:ID=VALUE",
// "click:ID", "select:ID=INDEX", "answer:yes|no|ok" for the next box,
// "focus:ID", "page:N" for page N of a property sheet, "idle" (waits until no
// print runs or waits to start, a collection of named colours included), "file:PATH" (put before
// the step that opens the file dialog; alone after a command that asks for a file itself), "drag:ID=X,Y>X,Y", "ok" and "cancel" for
// the dialog or sheet in front, "states" to read the controls there rather than
// before the last step, "closes" after a step that closes the dialog itself),
// prints each message box as "box ID: text"
// and the final state of every control (of a sheet: of its current page) as
// "control ID: text [checked] [disabled]", ends the dialog with the last step
// (Cancel when that is not ok or cancel). A "command:N" first or after the
// step that ended a dialog opens the dialog of main-window command N next, in
// the same run; "print:JOB" opens JOB as the open command does, prints it and
// waits for the run to end ("print:" alone prints the layout as it stands); "start:JOB" starts that print without waiting
// (the dialogs after it open during the run, whose end is awaited before the
// program closes); "render:JOB=OUT.pam" prints JOB with the settings the
// dialogs left, but the printer driver keeps the inks after the colour stage
// and the ink corrections (as ripcheck render --stage inks) and writes them
// to OUT.pam, printing "render: W x H, N inks". Prints "job: PATH" when a job file was opened, writes TEXT
// to the messages window when given, and closes the program, which writes
// qmmarlo.ini. --items prints each layout item's record kind and header
// flags after the actions ("item N: kind K, flags F, flags2 G"). With --print JOB the job is opened and printed first, and the
// dialogs open while its run goes on (the run is then stopped as the stop
// command does).
//
// Dialogs that no main-window command opens (CHANGETILES) are opened by a
// call of their own: shot names them like any template, set takes
// "--open TEMPLATE" in place of "--command N" (and prints "opened TEMPLATE:
// ..." with what the call left). "--job FILE" (shot and set) first places FILE
// as the open command places it and tiles it with the folder's tile settings
// as the job display's Tile command does.
//
//   dlgcheck rawprinter add NAME PORT FILE | rawprinter remove NAME
// adds to the wine prefix (or takes out) a raw Windows printer whose port
// (a name of its own such as "QMRAW:"; wine drops "LPR:" printers that its
// printcap lacks when the next process starts) wine's spooler pipes into the
// Unix file FILE.
//
// The pages of a property sheet are dialogs of shot by their page names
// (PRINTER_GENERAL, PRINTER_FILE_DELETION): the page's controls are
// checked, the whole sheet is photographed.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include "queue/Queue.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "shell/Commands.h"
#include "shell/EnvironmentFiles.h"
#include "resources/plovadlg.h"
#include "pipeline/WorkerThreads.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/PrinterList.h"
#include "shell/Startup.h"
#include "shell/Commands.h"
#include "dialogs/Dialogs.h"
#include "support/DialogDriver.h"
#include "support/TestFiles.h"
#include "dialogs/Dialogs.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "support/InkRows.h"
#include "support/RawPrinters.h"
#include "colour/Colour.h"
#include "colour/Screening.h"
#include "colour/SpotColours.h"
#include "pipeline/BandRender.h"
#include "shell/SettingsVariables.h"

// A Unix path as the program sees it; a Windows path stays.
static std::string Win32Path(const char* path) { return path[0] == '/' ? WinPath(path) : path; }

// ---- Message boxes ---------------------------------------------------------------

static bool gDialogsOpen = false;   // boxes are shown (and answered by the driver) from now on
static std::vector<std::string> gBoxLines;

static int DefaultAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
  case MB_YESNO:
  case MB_YESNOCANCEL: return IDYES;
  case MB_RETRYCANCEL: return IDCANCEL;
  default: return IDOK;
  }
}

// Start-up's boxes are only logged; once the dialogs are open every box is a
// real one, which the driver reads and answers, and its id is kept.
static int RecordBox(UINT textId, UINT captionId, const char* extraText, UINT type) {
  char text[1024] = "", caption[256] = "";
  LoadStringA(gResourceInstance, textId, text, sizeof text);
  if (extraText) strncat(text, extraText, sizeof text - strlen(text) - 1);
  if (captionId) LoadStringA(gResourceInstance, captionId, caption, sizeof caption);
  if (!gDialogsOpen) return DefaultAnswer(type);
  std::string line = "box " + std::to_string(textId) + ": " + text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  gBoxLines.push_back(line);
  // A box of a worker thread (a print's) is answered with its default: the
  // driver answers the boxes of the user-interface thread only.
  if (!gMainWindow || GetWindowThreadProcessId(gMainWindow, nullptr) != GetCurrentThreadId()) return DefaultAnswer(type);
  HWND owner = DialogDriver::FrontDialog();
  return MessageBoxA(owner, text, caption, type);
}

// ---- Layout checks ---------------------------------------------------------------

struct Control {
  HWND window;
  int id;
  RECT box; // client coordinates of the dialog
  std::string className;
  LONG style;
};

static std::vector<Control> VisibleControls(HWND dialog) {
  std::vector<Control> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    Control c{child, GetDlgCtrlID(child), {}, "", GetWindowLongA(child, GWL_STYLE)};
    GetWindowRect(child, &c.box);
    MapWindowPoints(nullptr, dialog, (POINT*)&c.box, 2);
    char name[64] = "";
    GetClassNameA(child, name, sizeof name);
    c.className = name;
    controls.push_back(c);
  }
  return controls;
}

static bool IsButtonClass(const Control& c) { return lstrcmpiA(c.className.c_str(), "Button") == 0; }
static bool IsGroupBox(const Control& c) { return IsButtonClass(c) && (c.style & BS_TYPEMASK) == BS_GROUPBOX; }

static std::string Describe(const Control& c) {
  char text[128] = "";
  GetWindowTextA(c.window, text, sizeof text);
  char line[256];
  snprintf(line, sizeof line, "control %d (%s \"%s\" at %d,%d-%d,%d)", c.id, c.className.c_str(), text,
           (int)c.box.left, (int)c.box.top, (int)c.box.right, (int)c.box.bottom);
  return line;
}

// The room a control's text has, or false when its text is not checked.
static bool TextRoom(const Control& c, int* width, int* height, UINT* format) {
  int w = c.box.right - c.box.left, h = c.box.bottom - c.box.top;
  *format = DT_CALCRECT | DT_SINGLELINE;
  if (lstrcmpiA(c.className.c_str(), "Static") == 0) {
    if ((c.style & SS_TYPEMASK) > SS_RIGHT) return false; // icons, frames, owner-drawn
    if (c.style & SS_ELLIPSISMASK) return false;          // shortened to fit when drawn
    *format = DT_CALCRECT | DT_WORDBREAK;
  } else if (IsButtonClass(c)) {
    LONG type = c.style & BS_TYPEMASK;
    if (type == BS_OWNERDRAW) return false;
    if (type == BS_GROUPBOX) {
      w -= 16;
    } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
      w -= 6;
    } else {
      w -= GetSystemMetrics(SM_CXMENUCHECK) + 4; // the box or the circle
    }
    if (c.style & BS_MULTILINE) *format = DT_CALCRECT | DT_WORDBREAK;
  } else {
    return false;
  }
  *width = w;
  *height = h;
  return true;
}

static void CheckTextFits(HWND dialog, const Control& c, std::vector<std::string>* faults) {
  int width, height;
  UINT format;
  if (!TextRoom(c, &width, &height, &format)) return;
  char text[512] = "";
  if (GetWindowTextA(c.window, text, sizeof text) <= 0) return;
  HDC dc = GetDC(c.window);
  HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0));
  RECT need = {0, 0, width, 0};
  DrawTextA(dc, text, -1, &need, format);
  SelectObject(dc, old);
  ReleaseDC(c.window, dc);
  bool wraps = (format & DT_WORDBREAK) != 0;
  if (need.right > width || (wraps && need.bottom > height))
    faults->push_back(Describe(c) + " text needs " + std::to_string(need.right) + "x" + std::to_string(need.bottom));
}

// The caption strip of the dialog on the screen, and the whole dialog as a
// 24-bit BMP. False when the strip is one colour.
static bool CaptureDialog(HWND dialog, const std::string& path, std::vector<std::string>* faults) {
  RECT box;
  GetWindowRect(dialog, &box);
  int w = box.right - box.left, h = box.bottom - box.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, box.left, box.top, SRCCOPY);
  GdiFlush();
  const uint32_t* pixels = (const uint32_t*)bits;
  // The caption: from below the frame down the caption height.
  int top = GetSystemMetrics(SM_CYDLGFRAME) + 1, bottom = top + GetSystemMetrics(SM_CYCAPTION) - 2;
  bool varied = false;
  for (int y = top; y < bottom && y < h && !varied; y++)
    for (int x = 4; x < w - 4 && !varied; x++) varied = (pixels[y * w + x] & 0xFFFFFF) != (pixels[top * w + 4] & 0xFFFFFF);
  if (!varied) faults->push_back("the caption strip is one colour");

  std::vector<uint8_t> file;
  int rowBytes = (w * 3 + 3) & ~3;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) file.push_back((v >> (8 * i)) & 0xFF); };
  auto put16 = [&](uint16_t v) { file.push_back(v & 0xFF), file.push_back(v >> 8); };
  file.push_back('B'), file.push_back('M');
  put32(54 + rowBytes * h), put32(0), put32(54);
  put32(40), put32(w), put32(h), put16(1), put16(24), put32(0), put32(rowBytes * h), put32(2835), put32(2835),
      put32(0), put32(0);
  for (int y = h - 1; y >= 0; y--) {
    for (int x = 0; x < w; x++) {
      uint32_t p = pixels[y * w + x];
      file.push_back(p & 0xFF), file.push_back((p >> 8) & 0xFF), file.push_back((p >> 16) & 0xFF);
    }
    for (int pad = w * 3; pad < rowBytes; pad++) file.push_back(0);
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  bool ok = out != INVALID_HANDLE_VALUE && WriteFile(out, file.data(), (DWORD)file.size(), &written, nullptr) &&
            written == file.size();
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (!ok) faults->push_back("the picture could not be written to " + path);
  return varied;
}

// dialog: the dialog or page whose controls are checked; window: what is
// photographed (the dialog, or the property sheet around the page).
static std::vector<std::string> CheckLayout(HWND dialog, HWND window, const std::string& picture) {
  std::vector<std::string> faults;
  RECT client;
  GetClientRect(dialog, &client);
  std::vector<Control> controls = VisibleControls(dialog);
  for (const Control& c : controls) {
    if (c.box.left < 0 || c.box.top < 0 || c.box.right > client.right || c.box.bottom > client.bottom)
      faults.push_back(Describe(c) + " lies outside the client area");
    CheckTextFits(dialog, c, &faults);
  }
  for (size_t i = 0; i < controls.size(); i++) {
    for (size_t j = i + 1; j < controls.size(); j++) {
      if (IsGroupBox(controls[i]) || IsGroupBox(controls[j])) continue;
      RECT both;
      if (IntersectRect(&both, &controls[i].box, &controls[j].box))
        faults.push_back(Describe(controls[i]) + " overlaps " + Describe(controls[j]));
    }
  }
  // Let the dialog finish painting before it is photographed.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  CaptureDialog(window, picture, &faults);
  return faults;
}

// ---- What opens each dialog --------------------------------------------------------

struct DialogOpening {
  const char* name;
  WORD command;              // the main-window command
  std::vector<int> clicks;   // buttons clicked on the way (nested dialogs)
  UINT titleId;              // string id of its title, 0: the template's own
  const char* title;         // the template's own title
  int page = -1;             // page of a property sheet (-2 its last), -1 none
  int pageCount = 0;         // property sheets checked page by page: the pages the sheet must have
};
static const DialogOpening kDialogs[] = {
    {"OUTOPTS", CMD_OUTPUT_OPTIONS, {}, IDS_TITLE_OUTOPTS, nullptr},
    {"JAWSOPTS", CMD_POSTSCRIPT_OPTIONS, {}, IDS_TITLE_JAWSOPTS, nullptr},
    {"JAWSADVOPTS", CMD_POSTSCRIPT_OPTIONS, {370}, IDS_TITLE_JAWSADVOPTS, nullptr},
    {"MISCOPTS", CMD_MISCELLANEOUS, {}, IDS_TITLE_MISCOPTS, nullptr},
    {"WINOPTS", CMD_WINDOW_OPTIONS, {}, IDS_TITLE_WINOPTS, nullptr},
    {"RGBOPTS", CMD_INK_BALANCE, {}, IDS_TITLE_RGBOPTS, nullptr},
    {"MARLOSUPPORT", CMD_PRINTER_SUPPORT, {}, 0, "Marlo Technical Support"},
    {"SPOOLER", CMD_SETUP_SPOOLER, {}, IDS_TITLE_SPOOLER, nullptr},
    {"SPOOLSPECIAL", CMD_SETUP_SPOOLER, {129}, IDS_TITLE_SPOOLSPECIAL, nullptr},
    {"DIROPEN", CMD_OUTPUT_OPTIONS, {346}, 0, "Select a Directory"},
    {"ADDPRINTER", CMD_ADD_PRINTER, {}, 0, "Add Printer"},
    {"EDITPRINTER", CMD_EDIT_PRINTER, {}, 0, "Edit Printer"},
    {"PRINTER_GENERAL", CMD_PRINTER_OPTIONS, {}, IDS_TITLE_PRINTER_SETTINGS, nullptr, 0},
    {"PRINTER_FILE_DELETION", CMD_PRINTER_OPTIONS, {}, IDS_TITLE_PRINTER_SETTINGS, nullptr, -2},
    {"2456", CMD_SPOT_COLOR_DEFINITIONS, {}, IDS_TITLE_SPOT_SHEET, nullptr, 0, 4},
    {"2457", CMD_SPOT_COLOR_DEFINITIONS, {}, IDS_TITLE_SPOT_SHEET, nullptr, 1, 4},
    {"2458", CMD_SPOT_COLOR_DEFINITIONS, {}, IDS_TITLE_SPOT_SHEET, nullptr, 2, 4},
    {"2459", CMD_SPOT_COLOR_DEFINITIONS, {}, IDS_TITLE_SPOT_SHEET, nullptr, 3, 4},
    {"2462", CMD_ICC_PROFILE_OPTIONS, {}, IDS_TITLE_ICC_SHEET, nullptr, 0, 2},
    {"2464", CMD_ICC_PROFILE_OPTIONS, {}, IDS_TITLE_ICC_SHEET, nullptr, 1, 2},
    {"2472", CMD_COLOR_ADJUSTMENTS, {}, IDS_TITLE_ADJUSTMENTS_SHEET, nullptr, 0, 1},
    {"EDITCURVE", CMD_COLOR_ADJUSTMENTS, {612}, IDS_TITLE_EDIT_CURVE, nullptr},
    {"2486", CMD_LINEARIZATION_OPTIONS, {}, IDS_TITLE_LIN_SHEET, nullptr, 0, 2},
    {"2488", CMD_LINEARIZATION_OPTIONS, {}, IDS_TITLE_LIN_SHEET, nullptr, 1, 2},
    {"MULTIPAGE", CMD_MULTIPAGE_OPTIONS, {}, IDS_TITLE_MULTIPAGE, nullptr},
    {"LAYOUTOPTS", CMD_LAYOUT_OPTIONS, {}, IDS_TITLE_LAYOUTOPTS, nullptr},
    {"TILEOPTS", CMD_TILING_OPTIONS, {}, IDS_TITLE_TILEOPTS, nullptr},
    {"CHANGEPOSITION", CMD_SET_POSITION, {}, IDS_TITLE_CHANGEPOSITION, nullptr},
    {"SCALEROT", CMD_SCALE_ROTATE, {}, IDS_TITLE_SCALEROT, nullptr},
    {"FILEINFO", CMD_FILE_INFO, {}, IDS_TITLE_FILEINFO, nullptr},
};

// Sends the main-window command that opens a dialog; the modeless File
// Information window is then served here (as the main loop does) until it
// closes or limitMs passed.
static void OpenByCommand(WORD command, DWORD limitMs) {
  SendMessageA(gMainWindow, WM_COMMAND, command, 0);
  if (command != CMD_FILE_INFO) return;
  DWORD start = GetTickCount();
  while (gFileInfoWindow && GetTickCount() - start < limitMs) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (gFileInfoWindow && IsDialogMessageA(gFileInfoWindow, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Makes page (-2: the last) of the sheet in front current.
static void ShowSheetPage(HWND window, int page) {
  HWND sheet = GetAncestor(window, GA_ROOT);
  int pages = (int)SendMessageA(FindWindowExA(sheet, nullptr, WC_TABCONTROLA, nullptr), TCM_GETITEMCOUNT, 0, 0);
  SendMessageA(sheet, PSM_SETCURSEL, page == -2 ? pages - 1 : page, 0);
}

// The page of a property sheet, selected; null (and a fault) when the sheet
// has not the pages it should.
static HWND SelectSheetPage(HWND sheet, const DialogOpening& d, std::vector<std::string>* faults) {
  HWND tabs = (HWND)SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0);
  int pages = tabs ? (int)SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0) : 0;
  if (pages != d.pageCount) {
    faults->push_back("the sheet has " + std::to_string(pages) + " pages, not " + std::to_string(d.pageCount));
    return nullptr;
  }
  SendMessageA(sheet, PSM_SETCURSEL, (WPARAM)d.page, 0);
  HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
  if (!page) faults->push_back("page " + std::to_string(d.page) + " did not open");
  return page;
}

static std::string ExpectedTitle(const DialogOpening& d) {
  char text[256] = "";
  if (d.titleId) LoadStringA(gResourceInstance, d.titleId, text, sizeof text);
  return d.titleId ? text : d.title;
}

static const DialogOpening* FindOpening(const std::string& name) {
  for (const auto& d : kDialogs)
    if (name == d.name) return &d;
  return nullptr;
}

// ---- Dialogs without a main-window command ---------------------------------------

// The tiling the Change Tiles dialog left: its result and the current table.
static std::string OpenChangeTiles() {
  int applied = RunChangeTilesDialog();
  const TileTable* t = gCurrentTileTable;
  char line[160];
  snprintf(line, sizeof line, "result %d, %d x %d, %u tiles", applied, t ? t->columns : 0, t ? t->rows : 0,
           t ? t->count : 0u);
  return line;
}

// Step and Repeat Options for the current item (as the File Information
// window's action opens it) and Crop Box Size for it without a display.
static std::string OpenStepRepeat() { return "result " + std::to_string(ShowStepRepeatDialog()); }
static std::string OpenCropSize() {
  int applied = ShowCropSizeDialog(nullptr, gCurrentLayoutItem);
  char line[160];
  snprintf(line, sizeof line, "result %d, crop %d %d %d %d", applied, gJobCrop.x, gJobCrop.y, gJobCrop.width,
           gJobCrop.height);
  return line;
}
static std::vector<DialogStep> NoShotSteps() { return {}; }

// CHANGETILES as shot shows it: the first tile widened by a quarter (the
// fields of the tiles that changed with it in red).
static std::vector<DialogStep> ChangeTilesShotSteps() {
  return {Call([](HWND dialog) {
            // The width in the dialog's unit: the tile's own plus a quarter.
            char text[64] = "";
            GetDlgItemTextA(dialog, IDC_CT_FIELD_FIRST, text, sizeof text);
            double width = atof(text);
            char unit[16] = "";
            sscanf(text, "%*[-0-9.,]%15s", unit);
            snprintf(text, sizeof text, "%.2f%s", width * 1.25, unit);
            SetFocus(GetDlgItem(dialog, IDC_CT_FIELD_FIRST));
            SetDlgItemTextA(dialog, IDC_CT_FIELD_FIRST, text);
            SetFocus(GetDlgItem(dialog, IDC_CT_SELECTION));
          })};
}

// A dialog opened by a call: its template name, the title it shows, the
// call (which returns what it left, for set), and the steps that bring it to
// the state its picture shows.
struct DialogOpener {
  const char* name;
  UINT titleId;
  std::string (*open)();
  std::vector<DialogStep> (*shotSteps)();
};
static const DialogOpener kOpeners[] = {
    {"CHANGETILES", IDS_TITLE_CHANGETILES, OpenChangeTiles, ChangeTilesShotSteps},
    {"STEPREPEAT", IDS_TITLE_STEPREPEAT, OpenStepRepeat, NoShotSteps},
    {"CROPSIZE", IDS_TITLE_CROPSIZE, OpenCropSize, NoShotSteps},
};

static const DialogOpener* FindOpener(const std::string& name) {
  for (const auto& d : kOpeners)
    if (name == d.name) return &d;
  return nullptr;
}

// --job: the file placed as the open command places it, then tiled from the
// tile settings as the job display's Tile command tiles it (the item takes
// the table; a single tile leaves it untiled). False after its reason on
// stderr.
static bool PlaceJob(const std::string& job) {
  if (!OpenJobFiles(gMainWindow, job.c_str()) || !gCurrentLayout || gCurrentLayout->itemCount < 1) {
    fprintf(stderr, "dlgcheck: the job could not be placed: %s\n", job.c_str());
    return false;
  }
  int n = gCurrentLayout->itemCount - 1;
  LayoutItem* item = LayoutItemAt(n);
  gJobScaleX = item->scaleX, gJobScaleY = item->scaleY, gJobRotation = item->rotation;
  gJobCrop = (item->flags & ITEM_CROPPED) ? item->crop : ImageCropBox{};
  gCurrentTileTable = nullptr;
  if (!BuildTileTable(false, false, nullptr, nullptr)) return false;
  if (gCurrentTileTable->count < 2) {
    FreeTileTable(gCurrentTileTable);
    gCurrentTileTable = nullptr;
    return true;
  }
  item->flags |= ITEM_TILED;
  item->tileTable = gCurrentTileTable;
  item->tileIndex = (uint16_t)NextPrintableTile(-1);
  return true;
}

// Places the job of --job (when given) with a driver that answers its boxes.
static bool PlaceJobAnswered(const std::string& job) {
  if (job.empty()) return true;
  bool placed = false;
  DialogDriver boxes({}, 60000);
  boxes.Run([&] { placed = PlaceJob(job); });
  return placed;
}

// ---- The run ------------------------------------------------------------------------

struct Run {
  std::function<void()> script; // runs inside the main window's message loop
  bool done = false;
};
static Run* gRun;

// A line on standard error as the run goes on, with the seconds since the
// start: a run stopped from outside shows how far it came.
static void Progress(const char* format, ...) {
  static DWORD start = GetTickCount();
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  fprintf(stderr, "dlgcheck %.1fs: %s\n", (GetTickCount() - start) / 1000.0, line);
}

static void CALLBACK StartScript(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!gRun || gRun->done || !gMainWindow || !IsWindowVisible(gMainWindow)) return;
  KillTimer(nullptr, timer);
  gRun->done = true;
  gDialogsOpen = true;
  Progress("the main window is up");
  if (!gPrinterDefinitions)
    Progress("the folder has no printer definitions: the start-up's Add Printer sheet opens beside the steps");
  gRun->script();
  gDialogsOpen = false;
  Progress("the steps are done; the program closes");
  // The changed environment is not offered for saving: the run checks what
  // the settings file keeps, and closing would wait for the prompt.
  gEnvironmentChanged = 0;
  PostMessageA(gMainWindow, WM_CLOSE, 0, 0);
}

static int RunProgram(const char* folder, Run* run) {
  std::string programFolder = Win32Path(folder);
  if (!SetCurrentDirectoryA(programFolder.c_str())) {
    fprintf(stderr, "dlgcheck: no program folder %s\n", folder);
    return 2;
  }
  gMessageBoxRecorder = RecordBox;
  gRun = run;
  SetTimer(nullptr, 0, 100, StartScript);
  Progress("the program starts in %s", programFolder.c_str());
  int code = RunQuillmarch(GetModuleHandleA(nullptr), (LPSTR) "", SW_SHOWNORMAL);
  Progress("the program ended with %d", code);
  gRun = nullptr;
  if (!run->done) {
    fprintf(stderr, "dlgcheck: the program ended before the dialogs opened (exit code %d)\n", code);
    return 1;
  }
  return code;
}

static std::string ControlState(HWND control) {
  char text[300] = "";
  GetWindowTextA(control, text, sizeof text);
  std::string line = "control " + std::to_string(GetDlgCtrlID(control)) + ": " + text;
  char name[32] = "";
  GetClassNameA(control, name, sizeof name);
  LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  bool checkable = lstrcmpiA(name, "Button") == 0 && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON &&
                   type != BS_GROUPBOX && type != BS_OWNERDRAW;
  if (checkable && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) line += " [checked]";
  if (!IsWindowEnabled(control)) line += " [disabled]";
  return line;
}

// PANE: the job-queue pane in the main window: every child inside the pane,
// no two overlapping, the main window's picture.
static std::vector<std::string> CheckPane(const std::string& picture) {
  std::vector<std::string> faults;
  HWND pane = gJobQueueWindow;
  if (!pane || !IsWindowVisible(pane)) return {"no job-queue pane"};
  RECT client;
  GetClientRect(pane, &client);
  std::vector<std::pair<int, RECT>> boxes;
  for (HWND child = GetWindow(pane, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT box;
    GetWindowRect(child, &box);
    MapWindowPoints(HWND_DESKTOP, pane, (POINT*)&box, 2);
    int id = GetDlgCtrlID(child);
    if (box.left < 0 || box.top < 0 || box.right > client.right || box.bottom > client.bottom)
      faults.push_back("control " + std::to_string(id) + " lies outside the pane");
    for (const auto& other : boxes) {
      RECT both;
      if (IntersectRect(&both, &box, &other.second))
        faults.push_back("controls " + std::to_string(other.first) + " and " + std::to_string(id) + " overlap");
    }
    boxes.push_back({id, box});
  }
  if (boxes.size() < 12) faults.push_back("the pane shows " + std::to_string(boxes.size()) + " controls");
  CaptureDialog(gMainWindow, picture, &faults);
  return faults;
}

static int Shot(int argc, char** argv) {
  const char* folder = nullptr;
  const char* out = nullptr;
  std::vector<std::string> names;
  std::string job;
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--folder" && i + 1 < argc) folder = argv[++i];
    else if (arg == "--out" && i + 1 < argc) out = argv[++i];
    else if (arg == "--job" && i + 1 < argc) job = Win32Path(argv[++i]);
    else if (arg == "--open" && i + 1 < argc) names.push_back(argv[++i]);
    else names.push_back(arg);
  }
  if (!folder || !out) {
    fprintf(stderr, "usage: dlgcheck shot --folder DIR --out SHOTDIR [--job FILE] [TEMPLATE...]\n");
    return 2;
  }
  if (names.empty())
    for (const auto& d : kDialogs) names.push_back(d.name);
  std::string shots = Win32Path(out);
  CreateDirectoryA(shots.c_str(), nullptr);
  int failed = 0;
  Run run;
  run.script = [&] {
    if (!PlaceJobAnswered(job)) {
      printf("job: not placed\n");
      failed++;
    }
    for (const std::string& name : names) {
      if (name == "PANE") {
        RedrawWindow(gMainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Sleep(500); // the pane paints
        std::vector<std::string> faults = CheckPane(shots + "\\PANE.bmp");
        if (faults.empty()) printf("PANE ok\n");
        for (const std::string& fault : faults) printf("PANE: %s\n", fault.c_str());
        failed += !faults.empty();
        fflush(stdout);
        continue;
      }
      const DialogOpening* opening = FindOpening(name);
      const DialogOpener* opener = opening ? nullptr : FindOpener(name);
      DialogOpening called = {name.c_str(), 0, {}, opener ? opener->titleId : 0, nullptr};
      if (opener) opening = &called;
      if (!opening) {
        printf("%s: no such dialog\n", name.c_str());
        failed++;
        continue;
      }
      std::vector<std::string> faults;
      bool looked = false;
      std::vector<DialogStep> steps;
      for (int id : opening->clicks) steps.push_back(Click(id));
      if (opening->page != -1 && !opening->pageCount) steps.push_back(Call([&](HWND sheet) { ShowSheetPage(sheet, opening->page); }));
      if (opener)
        for (DialogStep& step : opener->shotSteps()) steps.push_back(step);
      steps.push_back(Call([&](HWND dialog) {
        char title[256] = "";
        HWND window = GetAncestor(dialog, GA_ROOT); // a sheet's page: the sheet
        GetWindowTextA(window, title, sizeof title);
        looked = ExpectedTitle(*opening) == title;
        if (looked && opening->pageCount > 0) {
          if (HWND page = SelectSheetPage(window, *opening, &faults))
            for (const std::string& fault : CheckLayout(page, window, shots + "\\" + name + ".bmp"))
              faults.push_back(fault);
        } else if (looked) {
          faults = CheckLayout(dialog, window, shots + "\\" + name + ".bmp");
        } else {
          faults.push_back(std::string("the dialog in front is \"") + title + "\"");
        }
      }));
      for (size_t i = 0; i <= opening->clicks.size(); i++) steps.push_back(Command(IDCANCEL));
      DialogDriver driver(steps, 20000);
      bool finished = driver.Run([&] {
        if (opener)
          opener->open();
        else
          OpenByCommand(opening->command, 20000);
      });
      if (!looked) faults.push_back("the dialog did not open");
      if (!finished || driver.timedOut) faults.push_back("the dialog did not close in time");
      for (const std::string& box : driver.boxes) faults.push_back("unexpected box: " + box);
      if (faults.empty()) {
        printf("%s ok\n", name.c_str());
      } else {
        failed++;
        for (const std::string& fault : faults) printf("%s: %s\n", name.c_str(), fault.c_str());
      }
      fflush(stdout);
    }
  };
  int code = RunProgram(folder, &run);
  return code != 0 || failed ? 1 : 0;
}

// One action of a set run: a dialog opened by a main-window command and its
// steps, or a print of a job file.
enum { kStartupDialog = -1 }; // SetAction::command of the dialog the start-up opens
enum { kOpenedDialog = -2 };  // SetAction::command of a dialog --open opens

struct SetAction {
  int command = 0;               // the dialog's command; 0 for a print, kStartupDialog
  std::vector<DialogStep> steps; // the dialog's steps
  std::string job;               // the job a print opens
  std::string renderOut;         // render: the PAM file the job's inks go to (the job is not printed)
  bool wait = true;              // the print waits for its run's end
  bool recorded = false;         // a "states" step reads the controls
  bool closes = false;           // the last step closes the dialog: no Cancel after it
  const DialogOpener* opener = nullptr; // kOpenedDialog: what opens it
};

// The controls of the dialog in front (of a property sheet: of the page it
// shows) as state lines.
static void RecordStates(HWND dialog, std::vector<std::string>* states) {
  HWND page = CurrentSheetPage(dialog);
  HWND controls = page ? page : dialog;
  for (HWND child = GetWindow(controls, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) > 0) states->push_back(ControlState(child));
  // The curve editor's graph (501): where it drew each set point (client
  // coordinates of the graph), for drag steps aimed at them.
  if (!page && GetDlgItem(dialog, 501))
    for (int k = 0; k <= 20; k++)
      if (gCurveGraphPoints[k][0] != 0xFFFF)
        states->push_back("graph point " + std::to_string(k) + ": " + std::to_string(gCurveGraphPoints[k][0]) + "," +
                          std::to_string(gCurveGraphPoints[k][1]));
}

// --items: each layout item not removed as "item N: kind K, flags F, flags2 G"
// (its record's kind and its header's two flag words, in hex).
static void LayoutItemStates(std::vector<std::string>* states) {
  for (int n = 0; n < gCurrentLayout->itemCount; n++) {
    const LayoutItem* item = LayoutItemAt(n);
    if (item->flags & ITEM_REMOVED) continue;
    char line[160];
    snprintf(line, sizeof line, "item %d: kind %#x, flags %#x, flags2 %#x", n, item->jobRecord.kind,
             item->jobHeader.flags, item->jobHeader.flags2);
    states->push_back(line);
  }
}

static bool EndsDialog(const SetAction& action) {
  return action.closes || (!action.steps.empty() && action.steps.back().kind == DialogStep::COMMAND &&
         (action.steps.back().id == IDOK || action.steps.back().id == 3 || action.steps.back().id == IDCANCEL));
}

// Lets the main window work until done() holds or limitMs passed; false on the limit.
static bool PumpUntil(const std::function<bool()>& done, DWORD limitMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limitMs) return false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(5);
  }
  return true;
}

static bool RunEnded() { return !gJobThreadRunning && gWorkerThreadsAlive <= 0; }

// Opens the job as the open command does and prints it; with wait until
// its run has ended, else until it runs.
static bool PrintJob(const SetAction& action, std::vector<std::string>* states) {
  if (!PumpUntil(RunEnded, 600000)) return false;
  int finished = gJobsFinished;
  // "print:" without a job prints the layout as it stands.
  if (!action.job.empty() && !OpenJobFiles(gMainWindow, action.job.c_str())) {
    states->push_back("print: the job could not be opened: " + action.job);
    return false;
  }
  PostMessageA(gMainWindow, WM_COMMAND, CMD_PRINT, 0);
  if (!action.wait) return PumpUntil([&] { return gJobThreadRunning || gJobsFinished != finished; }, 60000);
  bool ended = PumpUntil([&] { return gJobsFinished != finished && RunEnded(); }, 600000);
  states->push_back(std::string("print: ") + (ended ? "ended" : "did not end"));
  return ended;
}

// ---- render: a job's inks on the live settings ----

static std::vector<std::vector<uint8_t>> gInkRows;
static int gInkMaxval = 255;

static void KeepInkRow(const PlaneRow* row) { AppendInkRow(row, gPageInkCount, &gInkRows, &gInkMaxval); }

// The printer driver of a render: rows that reach it unscreened are the inks;
// screened ones were kept before their screens.
static int KeepDriverRow(PlaneRow* row, int, int printerReady, int, int, int, int screened) {
  if (printerReady) return 0;
  if (!screened) KeepInkRow(row);
  return 1;
}
static int OpenNoOutputJob(int, int) { return 1; }
static void CloseNoOutputJob(int, int) {}

// Prints the job as the print command does with the settings the dialogs
// left, but the printer driver keeps the rows' inks (as ripcheck render
// --stage inks writes them) instead of sending them; the output type and
// the hooks are restored after the run, so the settings file keeps what
// the dialogs set.
static bool RenderJob(const SetAction& action, std::vector<std::string>* states) {
  if (!PumpUntil(RunEnded, 600000)) return false;
  ScreenRowObserver observer = gScreenRowObserver;
  PrinterBandWriter writer = gPrinterBandWriter;
  OutputJobOpener opener = gOutputJobOpener;
  OutputJobCloser closer = gOutputJobCloser;
  int16_t outputType = OutputType;
  gInkRows.clear();
  gScreenRowObserver = KeepInkRow;
  gPrinterBandWriter = KeepDriverRow;
  gOutputJobOpener = OpenNoOutputJob;
  gOutputJobCloser = CloseNoOutputJob;
  OutputType = OUTPUT_PRINTER; // the page goes to the printer
  SetAction print = action;
  print.wait = true;
  bool ended = PrintJob(print, states);
  gScreenRowObserver = observer;
  gPrinterBandWriter = writer;
  gOutputJobOpener = opener;
  gOutputJobCloser = closer;
  OutputType = outputType;
  if (!ended) return false;
  if (gInkRows.empty() || gInkRows[0].empty()) {
    states->push_back("render: no rows reached the printer");
    return false;
  }
  int sampleBytes = gInkMaxval > 255 ? 2 : 1;
  int width = (int)(gInkRows[0].size() / ((size_t)gPageInkCount * sampleBytes));
  std::vector<uint8_t> pixels;
  for (const std::vector<uint8_t>& row : gInkRows) {
    if (row.size() != gInkRows[0].size()) {
      states->push_back("render: rows of different widths");
      return false;
    }
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  if (!WritePamFile(action.renderOut, width, (int)gInkRows.size(), gPageInkCount, pixels, gInkMaxval,
                    gPageInkCount == 4 ? "CMYK" : "DEVICEN")) {
    states->push_back("render: cannot write " + action.renderOut);
    return false;
  }
  states->push_back("render: " + std::to_string(width) + " x " + std::to_string(gInkRows.size()) + ", " +
                    std::to_string(gPageInkCount) + " inks");
  return true;
}

static int Set(int argc, char** argv) {
  const char* folder = nullptr;
  const char* line = nullptr;
  std::string job; // --job: placed before the actions
  std::vector<SetAction> actions;
  std::vector<std::string> states;
  bool stopRun = false; // --print: the run is stopped after the dialogs
  bool items = false;    // --items: the layout items' records after the actions
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    bool opens = actions.empty() || actions.back().command == 0 || EndsDialog(actions.back());
    if (arg == "--folder" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--command" && i + 1 < argc) {
      actions.push_back(SetAction{atoi(argv[++i])});
    } else if (arg == "--open" && i + 1 < argc) {
      SetAction open{kOpenedDialog};
      open.opener = FindOpener(argv[++i]);
      if (!open.opener) {
        fprintf(stderr, "dlgcheck set: no dialog opened by a call of its own: %s\n", argv[i]);
        return 2;
      }
      actions.push_back(open);
    } else if (arg == "--job" && i + 1 < argc) {
      job = Win32Path(argv[++i]);
    } else if (arg == "--startup") {
      // The dialog the start-up opens (the add sheet of a folder without printers).
      actions.push_back(SetAction{kStartupDialog});
    } else if (arg == "--print" && i + 1 < argc) {
      // Printed first; the dialogs open while its run goes on, then it is stopped.
      SetAction print;
      print.job = Win32Path(argv[++i]);
      print.wait = false;
      actions.insert(actions.begin(), print);
      stopRun = true;
    } else if (arg == "--items") {
      items = true;
    } else if (arg == "--line" && i + 1 < argc) {
      line = argv[++i];
    } else if (arg.rfind("render:", 0) == 0 && arg.find('=') != std::string::npos) {
      SetAction render;
      size_t equals = arg.rfind('=');
      render.job = Win32Path(arg.substr(7, equals - 7).c_str());
      render.renderOut = Win32Path(arg.substr(equals + 1).c_str());
      actions.push_back(render);
    } else if (arg.rfind("print:", 0) == 0 || arg.rfind("start:", 0) == 0) {
      SetAction print;
      print.job = arg.size() > 6 ? Win32Path(arg.substr(6).c_str()) : "";
      print.wait = arg[0] == 'p';
      actions.push_back(print);
    } else if (arg.rfind("command:", 0) == 0 && opens) {
      actions.push_back(SetAction{atoi(arg.c_str() + 8)});
    } else if (arg == "closes" && !actions.empty() && actions.back().command) {
      actions.back().closes = true; // the step before closes the dialog itself
    } else if (arg == "idle" && !actions.empty() && actions.back().command) {
      // Until no print runs or waits to start (a collection of named colours included).
      actions.back().steps.push_back(Wait([] { return !gSpotScanMode && RunEnded(); }));
    } else if (arg == "states" && !actions.empty() && actions.back().command) {
      actions.back().steps.push_back(Call([&states](HWND dialog) { RecordStates(dialog, &states); }));
      actions.back().recorded = true;
    } else {
      DialogStep step;
      if (!ParseDialogStep(arg, &step) || actions.empty() || actions.back().command == 0) {
        fprintf(stderr, "dlgcheck set: not a step of a dialog: %s\n", arg.c_str());
        return 2;
      }
      actions.back().steps.push_back(step);
    }
  }
  if (!folder || actions.empty()) {
    fprintf(stderr, "usage: dlgcheck set --folder DIR [--job FILE] [--command N|--open TEMPLATE|--startup] [--line TEXT] "
                    "STEP... [ok|cancel] [command:N STEP...] [print:JOB] [start:JOB] [render:JOB=OUT.pam]\n");
    return 2;
  }
  for (SetAction& action : actions) {
    if (!action.command) continue;
    // The last step ends the dialog (Cancel when it is not ok or cancel);
    // the controls are read just before it.
    // A command given only file steps asks for a file and opens no dialog.
    bool onlyFiles = !action.steps.empty();
    for (const DialogStep& step : action.steps) onlyFiles = onlyFiles && step.kind == DialogStep::FILE;
    if (onlyFiles) continue;
    if (!EndsDialog(action) && !action.closes) action.steps.push_back(Command(IDCANCEL));
    if (!action.recorded && !action.steps.empty())
      action.steps.insert(action.steps.end() - 1, Call([&states](HWND dialog) { RecordStates(dialog, &states); }));
  }
  bool finished = true;
  Run run;
  run.script = [&] {
    finished = PlaceJobAnswered(job);
    for (const SetAction& action : actions) {
      if (!action.command) {
        Progress("print %s", action.job.c_str());
        // A driver without steps answers the boxes of the run.
        DialogDriver boxes({}, 600000);
        bool printed = false;
        boxes.Run([&] { printed = action.renderOut.empty() ? PrintJob(action, &states) : RenderJob(action, &states); });
        finished = printed && finished;
        continue;
      }
      Progress("command %d with %d steps", action.command, (int)action.steps.size());
      DialogDriver driver(action.steps, 90000);
      bool ran = driver.Run([&] {
        if (action.opener) {
          states.push_back(std::string("opened ") + action.opener->name + ": " + action.opener->open());
          return;
        }
        if (action.command != kStartupDialog) {
          OpenByCommand((WORD)action.command, 90000);
          return;
        }
        // This runs inside the start-up dialog's modal loop (or before its
        // posted command): pump until every step was taken and the last one
        // has settled, then let that loop end the dialog.
        DWORD deadline = GetTickCount() + 30000, idleSince = 0;
        MSG message;
        while ((LONG)(GetTickCount() - deadline) < 0 && !driver.timedOut) {
          if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            idleSince = 0;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
          }
          if (driver.Done()) {
            if (!idleSince) idleSince = GetTickCount();
            else if (GetTickCount() - idleSince > 300) break;
          }
          MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
      });
      Progress("command %d: %s", action.command, ran && !driver.timedOut ? "done" : "not finished");
      finished = ran && !driver.timedOut && finished;
      if (!RunEnded()) states.push_back("run: still running after the dialog of command " + std::to_string(action.command));
    }
    if (stopRun) gStopRequested = 1; // as the stop command does
    // A print that runs on ends first, and what its end posted is done.
    finished = PumpUntil(RunEnded, 600000) && finished;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) break;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (gJobFilePath[0]) states.push_back(std::string("job: ") + gJobFilePath); // what an Open opened
    if (items && gCurrentLayout) LayoutItemStates(&states);
    if (line) ShowMessageLine(0, line); // a line for the messages window (and its log file)
  };
  int code = RunProgram(folder, &run);
  for (const std::string& box : gBoxLines) printf("%s\n", box.c_str());
  for (const std::string& state : states) printf("%s\n", state.c_str());
  if (!finished) {
    fprintf(stderr, "dlgcheck set: the steps did not finish in time\n");
    return 1;
  }
  return code;
}

// rawprinter add NAME PORT FILE | rawprinter remove NAME: a raw Windows
// printer of the prefix whose port wine pipes into the Unix file FILE.
static int RawPrinter(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[2], "add") == 0) {
    if (AddRawTestPrinter(argv[3], argv[4], argv[5])) return 0;
    fprintf(stderr, "dlgcheck rawprinter: %s could not be added\n", argv[3]);
    return 1;
  }
  if (argc == 4 && strcmp(argv[2], "remove") == 0) return RemoveRawTestPrinter(argv[3]), 0;
  fprintf(stderr, "usage: dlgcheck rawprinter add NAME PORT FILE | dlgcheck rawprinter remove NAME\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "shot") == 0) return Shot(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "set") == 0) return Set(argc, argv);
  if (argc >= 2 && strcmp(argv[1], "rawprinter") == 0) return RawPrinter(argc, argv);
  fprintf(stderr, "usage: dlgcheck shot --folder DIR --out SHOTDIR [--job FILE] [TEMPLATE...]\n"
                  "       dlgcheck set --folder DIR [--job FILE] [--command N|--open TEMPLATE] STEP... [ok|cancel] "
                  "[command:N STEP...] [print:JOB]\n");
  return 2;
}
