// The preview windows' rebars: tool bars of pictures, the zoom box, the job
// display's Close and Restore buttons and the layout window's saved-layout
// buttons. The controls are made children of the preview window first, so
// that their notifications reach it, and then handed to the rebar's bands.
#include "display/Display.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "resources/plovadlg.h"
#include <commctrl.h>
#include <stdio.h>
#include <string.h>

enum { ZOOM_BOX_LINES = 10, RESTORE_BUTTONS_CREATED = 5, RESTORE_BUTTONS_MOST = 100 };

// Zoom box entries after the three fits, in percent.
static const int kZoomBoxPercents[] = {25, 50, 100, 200, 400, 800, 1600};

// Per window: 0 the layout window, 1 the job display.
static struct {
  HWND rebar, zoomBox, savedLayouts;
  int layoutCount;   // saved layouts of the job
  int buttonsShown;  // restore-layout buttons on the tool bar
  int firstShown;    // number of the first layout on them
} sRebars[2];

// The window's slot, -1 when it has no rebar.
static int Slot(HWND window) {
  for (int slot = 0; slot < 2; ++slot)
    if (sRebars[slot].rebar && IsWindow(sRebars[slot].rebar) && GetParent(sRebars[slot].rebar) == window) return slot;
  return -1;
}

HWND PreviewRebar(HWND window) {
  int slot = Slot(window);
  return slot < 0 ? nullptr : sRebars[slot].rebar;
}

static void InsertBand(HWND rebar, HWND child, int width, int height, const char* text) {
  REBARBANDINFOA band{};
  band.cbSize = sizeof band;
  band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_STYLE | RBBIM_ID | (text ? RBBIM_TEXT : 0);
  band.fStyle = RBBS_CHILDEDGE | RBBS_NOGRIPPER;
  band.hwndChild = child;
  band.wID = (UINT)GetDlgCtrlID(child);
  band.cxMinChild = width;
  band.cyMinChild = height;
  band.cx = width;
  band.lpText = (LPSTR)text;
  SendMessageA(rebar, RB_INSERTBANDA, (WPARAM)-1, (LPARAM)&band);
}

static HWND CreateToolBar(HWND window, int id, int buttonSize) {
  HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                             WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE |
                                 CCS_NOPARENTALIGN,
                             0, 0, 0, 0, window, (HMENU)(INT_PTR)id, gInstance, nullptr);
  if (!bar) return nullptr;
  SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(bar, TB_SETPARENT, (WPARAM)window, 0);
  SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELONG(buttonSize, buttonSize));
  return bar;
}

// The pictures of the zoom and crop buttons (5010-5015). A tool bar does not
// own the pictures it is given: each is loaded once and serves the bars of
// every preview window, so none is left behind by a closed one.
static HBITMAP ToolPicture(int picture) {
  static HBITMAP loaded[6];
  if (picture < 5010 || picture > 5015) return nullptr;
  HBITMAP& p = loaded[picture - 5010];
  if (!p) p = LoadToolPicture(picture, COLOR_BTNFACE);
  return p;
}

HWND CreatePreviewToolBar(HWND window, HWND rebar, int cropButtons) {
  static const struct {
    int command, picture;
  } kCrop[] = {{CMD_PREVIEW_CROP, 5014}, {CMD_PREVIEW_CROP_TO_SIZE, 5015}},
    kZoom[] = {{CMD_PREVIEW_ZOOM_TO_MARQUEE, 5010}, {CMD_PREVIEW_ZOOM_UP, 5011}, {CMD_PREVIEW_ZOOM_DOWN, 5012},
               {CMD_PREVIEW_BEST_FIT, 5013}};
  const auto* buttons = cropButtons ? kCrop : kZoom;
  int count = cropButtons ? 2 : 4;
  HBITMAP pictures[4] = {};
  BITMAP size{};
  for (int i = 0; i < count; ++i) {
    pictures[i] = ToolPicture(buttons[i].picture);
    if (!pictures[i]) return nullptr;
  }
  GetObjectA(pictures[0], sizeof size, &size);
  int buttonSize = size.bmWidth * 3 / 2;
  HWND bar = CreateToolBar(window, cropButtons ? TOOLBAR_CROP : TOOLBAR_ZOOM, buttonSize);
  if (!bar) return nullptr;
  SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELONG(size.bmWidth, size.bmHeight));
  for (int i = 0; i < count; ++i) {
    TBADDBITMAP picture = {nullptr, (UINT_PTR)pictures[i]};
    int image = (int)SendMessageA(bar, TB_ADDBITMAP, 1, (LPARAM)&picture);
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = buttons[i].command;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON;
    SendMessageA(bar, TB_ADDBUTTONSA, 1, (LPARAM)&button);
  }
  SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELONG(buttonSize, buttonSize));
  SendMessageA(bar, TB_AUTOSIZE, 0, 0);
  InsertBand(rebar, bar, count * buttonSize, buttonSize * 5 / 4, nullptr);
  return bar;
}

// The restore-layout buttons shown: at least 5 (or the layout count), as many
// as fit beside the other bands, at most the layout count.
static void AddRestoreButtons(HWND bar, int from, int to) {
  for (int n = from; n < to; ++n) {
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = CMD_LAYOUT_RESTORE_FIRST + n;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON;
    button.iString = -1; // the button shows its layout's miniature (DrawSavedLayoutButton)
    SendMessageA(bar, TB_ADDBUTTONSA, 1, (LPARAM)&button);
  }
}

HWND CreateSavedLayoutsToolBar(HWND window, HWND rebar, int layoutCount) {
  int buttonSize = 2 * GetSystemMetrics(SM_CYVTHUMB) - 2;
  HWND bar = CreateToolBar(window, TOOLBAR_SAVED_LAYOUTS, buttonSize);
  if (!bar) return nullptr;
  TBADDBITMAP arrows = {HINST_COMMCTRL, IDB_HIST_SMALL_COLOR};
  int first = (int)SendMessageA(bar, TB_ADDBITMAP, 0, (LPARAM)&arrows);
  TBBUTTON buttons[2] = {};
  buttons[0].iBitmap = first + HIST_BACK, buttons[0].idCommand = CMD_LAYOUT_PREVIOUS_SAVED;
  buttons[1].iBitmap = first + HIST_FORWARD, buttons[1].idCommand = CMD_LAYOUT_NEXT_SAVED;
  for (TBBUTTON& b : buttons) b.fsState = TBSTATE_ENABLED, b.fsStyle = BTNS_BUTTON;
  SendMessageA(bar, TB_ADDBUTTONSA, 2, (LPARAM)buttons);
  int shown = layoutCount < RESTORE_BUTTONS_CREATED ? layoutCount : RESTORE_BUTTONS_CREATED;
  AddRestoreButtons(bar, 0, shown);
  SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELONG(buttonSize, buttonSize));
  SendMessageA(bar, TB_AUTOSIZE, 0, 0);
  auto& state = sRebars[0];
  state.savedLayouts = bar;
  state.layoutCount = layoutCount;
  state.buttonsShown = shown;
  state.firstShown = 0;
  InsertBand(rebar, bar, (shown + 2) * buttonSize, buttonSize * 5 / 4, nullptr);
  return bar;
}

static HWND CreateTextButton(HWND window, HWND rebar, int id, UINT text, int width, int height) {
  char label[32];
  if (LoadStringA(gResourceInstance, text, label, sizeof label) <= 0) label[0] = 0;
  HWND button = CreateWindowExA(0, "BUTTON", label, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, width, height,
                                window, (HMENU)(INT_PTR)id, gInstance, nullptr);
  if (button) InsertBand(rebar, button, width, height, nullptr);
  return button;
}

// The page arrows of a multipage job: buttons with the system's left and
// right arrow pictures. A button does not own its picture: each is loaded
// once and serves every job display, so none is left behind by a closed one.
enum { SYSTEM_LEFT_ARROW = 32750, SYSTEM_RIGHT_ARROW = 32751 }; // OBM_LFARROW, OBM_RGARROW
static HBITMAP ArrowPicture(int picture) {
  static HBITMAP loaded[2];
  HBITMAP& arrow = loaded[picture == SYSTEM_RIGHT_ARROW ? 1 : 0];
  if (!arrow) arrow = LoadBitmapA(nullptr, MAKEINTRESOURCEA(picture));
  return arrow;
}

static HWND CreateArrowButton(HWND window, HWND rebar, int id, int picture, int side) {
  HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP, 0, 0, side, side,
                                window, (HMENU)(INT_PTR)id, gInstance, nullptr);
  if (!button) return nullptr;
  if (HBITMAP arrow = ArrowPicture(picture)) SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)arrow);
  InsertBand(rebar, button, side, side, nullptr);
  return button;
}

static const LayoutItem* MultipageShown(void) {
  const LayoutItem* item = ShownDisplayItem();
  return item && (item->flags & ITEM_MULTIPAGE) && item->pageCount >= 2 ? item : nullptr;
}

static HWND CreateZoomBox(HWND window, HWND rebar, int jobDisplay, int height) {
  int width = 5 * GetSystemMetrics(SM_CXHTHUMB);
  int id = jobDisplay ? ZOOM_BOX_JOB_DISPLAY : ZOOM_BOX_LAYOUT_WINDOW;
  HWND box = CreateWindowExA(0, WC_COMBOBOXEXA, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, width,
                             height * ZOOM_BOX_LINES, window, (HMENU)(INT_PTR)id, gInstance, nullptr);
  if (!box) return nullptr;
  char text[32];
  COMBOBOXEXITEMA item{};
  item.mask = CBEIF_TEXT;
  item.pszText = text;
  for (int i = 0; i < 3; ++i) {
    if (LoadStringA(gResourceInstance, IDS_FIT_BEST + i, text, sizeof text) <= 0) text[0] = 0;
    item.iItem = i;
    SendMessageA(box, CBEM_INSERTITEMA, 0, (LPARAM)&item);
  }
  for (int percent : kZoomBoxPercents) {
    snprintf(text, sizeof text, "%d%%", percent);
    item.iItem = -1;
    SendMessageA(box, CBEM_INSERTITEMA, 0, (LPARAM)&item);
  }
  RECT rect;
  GetWindowRect(box, &rect);
  InsertBand(rebar, box, width, rect.bottom - rect.top, nullptr);
  return box;
}

HWND CreateDisplayRebar(HWND window, int width, int height, int jobDisplay) {
  auto& state = sRebars[jobDisplay ? 1 : 0];
  state = {};
  HWND rebar = CreateWindowExA(WS_EX_TOOLWINDOW, REBARCLASSNAMEA, "",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | RBS_BANDBORDERS |
                                   RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE,
                               0, 0, width, height, window,
                               (HMENU)(INT_PTR)(jobDisplay ? REBAR_JOB_DISPLAY : REBAR_LAYOUT_WINDOW), gInstance,
                               nullptr);
  if (!rebar) return nullptr;
  state.rebar = rebar;
  if (!jobDisplay) {
    int layouts = CountSavedLayouts();
    if (layouts >= 2) CreateSavedLayoutsToolBar(window, rebar, layouts);
    CreatePreviewToolBar(window, rebar, 0);
  } else {
    CreatePreviewToolBar(window, rebar, 1);
    int thumb = GetSystemMetrics(SM_CYVTHUMB) * 5 / 4;
    int side = height < thumb ? height : thumb;
    bool pages = MultipageShown() != nullptr;
    if (pages) CreateArrowButton(window, rebar, REBAR_PREVIOUS_PAGE, SYSTEM_LEFT_ARROW, side);
    CreateTextButton(window, rebar, REBAR_CLOSE, IDS_REBAR_CLOSE, 3 * side, side);
    CreateTextButton(window, rebar, REBAR_RESTORE, IDS_REBAR_RESTORE, 3 * side, side);
    if (pages) CreateArrowButton(window, rebar, REBAR_NEXT_PAGE, SYSTEM_RIGHT_ARROW, side);
    CreatePreviewToolBar(window, rebar, 0);
  }
  state.zoomBox = CreateZoomBox(window, rebar, jobDisplay, height);
  ArrangeRebarBands(rebar, jobDisplay);
  (jobDisplay ? gDisplayView : gLayoutView).toolBarHeight = height;
  return rebar;
}

// The previous arrow goes with a saved layout after the first, the next
// arrow with one before the last.
static void EnableLayoutArrows() {
  auto& state = sRebars[0];
  if (!state.savedLayouts) return;
  int shown = -1, n = 0;
  for (SavedLayout* node = gSavedLayouts; node; node = node->next, ++n)
    if (node == gShownSavedLayout) shown = n;
  SendMessageA(state.savedLayouts, TB_ENABLEBUTTON, CMD_LAYOUT_PREVIOUS_SAVED, MAKELONG(shown > 0, 0));
  SendMessageA(state.savedLayouts, TB_ENABLEBUTTON, CMD_LAYOUT_NEXT_SAVED,
               MAKELONG(shown < state.layoutCount - 1, 0));
}

// The zoom box shows the zoom the window shows: its entry when one names
// it, else the percentage as typed. Text the operator is typing stays.
static void ShowZoomInBox(int slot) {
  HWND box = sRebars[slot].zoomBox;
  if (!box) return;
  HWND edit = (HWND)SendMessageA(box, CBEM_GETEDITCONTROL, 0, 0);
  if (edit && GetFocus() == edit) return;
  const PreviewView& v = slot ? gDisplayView : gLayoutView;
  int percent = slot ? v.zoomPercent : (v.zoom + 50) / 100;
  if (percent <= 0) return;
  char text[16], shown[16] = "";
  snprintf(text, sizeof text, "%d%%", percent);
  if (edit) GetWindowTextA(edit, shown, sizeof shown);
  if (!strcmp(text, shown)) return;
  int entry = -1;
  for (int i = 0; i < (int)(sizeof kZoomBoxPercents / sizeof kZoomBoxPercents[0]); ++i)
    if (kZoomBoxPercents[i] == percent) entry = i + 3;
  SendMessageA(box, CB_SETCURSEL, (WPARAM)entry, 0);
  if (entry < 0 && edit) SetWindowTextA(edit, text);
}

void ArrangeRebarBands(HWND rebar, int jobDisplay) {
  if (!rebar) return;
  ShowZoomInBox(jobDisplay ? 1 : 0);
  HWND window = GetParent(rebar);
  RECT client, place;
  GetClientRect(window, &client);
  GetWindowRect(rebar, &place);
  int height = (jobDisplay ? gDisplayView : gLayoutView).toolBarHeight;
  if (height <= 0) height = place.bottom - place.top;
  MapWindowPoints(nullptr, window, (POINT*)&place, 2);
  if (place.left != 0 || place.bottom != client.bottom || place.right != client.right || place.bottom - place.top != height)
    MoveWindow(rebar, 0, client.bottom - height, client.right - client.left, height, TRUE);
  if (!jobDisplay) EnableLayoutArrows();
  else if (const LayoutItem* item = MultipageShown()) {
    // The previous page above the first, the next before the last; their
    // system menu entries likewise.
    bool previousOn = item->pageIndex > 0, nextOn = item->pageIndex < item->pageCount - 1;
    if (HWND previous = GetDlgItem(rebar, REBAR_PREVIOUS_PAGE)) EnableWindow(previous, previousOn);
    if (HWND next = GetDlgItem(rebar, REBAR_NEXT_PAGE)) EnableWindow(next, nextOn);
    if (HMENU menu = GetSystemMenu(window, FALSE)) {
      EnableMenuItem(menu, SYSCMD_PREVIOUS_PAGE, MF_BYCOMMAND | (previousOn ? MF_ENABLED : MF_GRAYED));
      EnableMenuItem(menu, SYSCMD_NEXT_PAGE, MF_BYCOMMAND | (nextOn ? MF_ENABLED : MF_GRAYED));
    }
  }
}

// A tool-bar button's tip: the fixed buttons' strings, and for a
// restore-layout button "Restore layout 2 of 3". False for other ids.
static bool ToolTipText(HWND window, UINT_PTR id, char* text, int size) {
  static const struct {
    UINT_PTR command;
    UINT text;
  } kTips[] = {{CMD_LAYOUT_PREVIOUS_SAVED, IDS_TIP_PREVIOUS_LAYOUT}, {CMD_LAYOUT_NEXT_SAVED, IDS_TIP_NEXT_LAYOUT},
               {CMD_PREVIEW_ZOOM_TO_MARQUEE, SYSCMD_ZOOM_TO_MARQUEE}, {CMD_PREVIEW_ZOOM_UP, SYSCMD_ZOOM_UP},
               {CMD_PREVIEW_ZOOM_DOWN, SYSCMD_ZOOM_DOWN},           {CMD_PREVIEW_BEST_FIT, SYSCMD_BEST_FIT},
               {CMD_PREVIEW_CROP, SYSCMD_CROP},                     {CMD_PREVIEW_CROP_TO_SIZE, IDS_TIP_CROP_TO_SIZE}};
  for (const auto& tip : kTips)
    if (tip.command == id) {
      if (LoadStringA(gResourceInstance, tip.text, text, size) <= 0) text[0] = 0;
      return true;
    }
  int slot = Slot(window);
  if (slot != 0 || id < CMD_LAYOUT_RESTORE_FIRST || id > CMD_LAYOUT_RESTORE_LAST) return false;
  char restore[64], of[16];
  if (LoadStringA(gResourceInstance, IDS_TIP_RESTORE_LAYOUT, restore, sizeof restore) <= 0) restore[0] = 0;
  if (LoadStringA(gResourceInstance, IDS_WORD_OF, of, sizeof of) <= 0) of[0] = 0;
  const auto& state = sRebars[slot];
  snprintf(text, size, "%s %d %s %d", restore, state.firstShown + (int)(id - CMD_LAYOUT_RESTORE_FIRST) + 1, of,
           state.layoutCount);
  return true;
}

// A tool bar passes its tips' requests on to the window, as ANSI or wide
// notifications; tips of windows (TTF_IDISHWND) are not the buttons'.
static int AnswerToolTip(HWND window, const NMHDR* header) {
  UINT flags = header->code == TTN_GETDISPINFOA ? ((const NMTTDISPINFOA*)header)->uFlags
                                                : ((const NMTTDISPINFOW*)header)->uFlags;
  char text[80];
  if ((flags & TTF_IDISHWND) || !ToolTipText(window, header->idFrom, text, sizeof text)) return 0;
  if (header->code == TTN_GETDISPINFOA) {
    NMTTDISPINFOA* tip = (NMTTDISPINFOA*)header;
    lstrcpynA(tip->szText, text, sizeof tip->szText);
    tip->lpszText = tip->szText;
    tip->hinst = nullptr;
  } else {
    NMTTDISPINFOW* tip = (NMTTDISPINFOW*)header;
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, tip->szText, sizeof tip->szText / sizeof tip->szText[0]))
      tip->szText[0] = 0;
    tip->lpszText = tip->szText;
    tip->hinst = nullptr;
  }
  return 1;
}

// The layout a restore-layout button stands for, as ShowSavedLayoutAt counts
// them: while the working layout is shown it is the first and the list holds
// the others; while a saved one is shown the list holds them all. False for
// none; *node null for the current layout.
static bool LayoutOfButton(UINT_PTR id, SavedLayout** node) {
  if (id < CMD_LAYOUT_RESTORE_FIRST || id > CMD_LAYOUT_RESTORE_LAST) return false;
  int n = sRebars[0].firstShown + (int)(id - CMD_LAYOUT_RESTORE_FIRST);
  if (!gShownSavedLayout && gSavedLayouts && (gSavedLayouts->flags & 1) && n-- == 0) {
    *node = nullptr;
    return gCurrentLayout != nullptr;
  }
  *node = gSavedLayouts;
  while (*node && n-- > 0) *node = (*node)->next;
  return *node != nullptr;
}

LRESULT DrawSavedLayoutButton(HWND window, const NMHDR* header) {
  if (!header || header->code != (UINT)NM_CUSTOMDRAW || header->idFrom != TOOLBAR_SAVED_LAYOUTS || Slot(window) != 0)
    return CDRF_DODEFAULT;
  const NMCUSTOMDRAW& draw = ((const NMTBCUSTOMDRAW*)header)->nmcd;
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYPOSTPAINT;
  SavedLayout* node = nullptr;
  if (draw.dwDrawStage != CDDS_ITEMPOSTPAINT || !LayoutOfButton(draw.dwItemSpec, &node)) return CDRF_DODEFAULT;
  // The miniature fills the button less 4 pixels a side, in the image
  // area's proportions, centred.
  RECT inner = draw.rc;
  InflateRect(&inner, -4, -4);
  int width = inner.right - inner.left, height = inner.bottom - inner.top;
  if (width <= 0 || height <= 0 || CurrImageArea[0] <= 0 || CurrImageArea[1] <= 0) return CDRF_DODEFAULT;
  RECT size;
  ComputePreviewRect(&size, CurrImageArea[0], CurrImageArea[1], width, height, 0, 1, PreviewFrame{}, RECT{});
  RECT sheet;
  sheet.left = inner.left + (width - size.left) / 2;
  sheet.top = inner.top + (height - size.top) / 2;
  sheet.right = sheet.left + size.left;
  sheet.bottom = sheet.top + size.top;
  DrawLayout(draw.hdc, &sheet, false, false, true, node);
  return CDRF_DODEFAULT;
}

int HandleRebarNotify(HWND window, const NMHDR* header) {
  if (header && (header->code == TTN_GETDISPINFOA || header->code == TTN_GETDISPINFOW))
    return AnswerToolTip(window, header);
  if (!header || (header->idFrom != ZOOM_BOX_JOB_DISPLAY && header->idFrom != ZOOM_BOX_LAYOUT_WINDOW)) return 0;
  char text[CBEMAXSTRLEN];
  if (header->code == CBEN_ENDEDITA) {
    const NMCBEENDEDITA* edit = (const NMCBEENDEDITA*)header;
    if (edit->iWhy == CBENF_ESCAPE) return 1;
    lstrcpynA(text, edit->szText, sizeof text);
  } else if (header->code == CBEN_ENDEDITW) {
    const NMCBEENDEDITW* edit = (const NMCBEENDEDITW*)header;
    if (edit->iWhy == CBENF_ESCAPE) return 1;
    WideCharToMultiByte(CP_ACP, 0, edit->szText, -1, text, sizeof text, nullptr, nullptr);
  } else {
    return 0;
  }
  if (header->idFrom == ZOOM_BOX_LAYOUT_WINDOW) ApplyTypedLayoutZoom(window, text);
  else ApplyTypedDisplayZoom(text);
  return 1;
}

int HandleRebarCommand(HWND window, WPARAM wParam) {
  WORD id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == ZOOM_BOX_JOB_DISPLAY || id == ZOOM_BOX_LAYOUT_WINDOW) {
    if (code != CBN_SELCHANGE) return 1;
    int slot = Slot(window);
    HWND box = slot < 0 ? nullptr : sRebars[slot].zoomBox;
    int entry = box ? (int)SendMessageA(box, CB_GETCURSEL, 0, 0) : -1;
    if (entry < 0) return 1;
    if (entry < 3) {
      // The fits: the layout window's sheet fits the page; the job display fits page, width or height.
      if (id == ZOOM_BOX_JOB_DISPLAY) FitDisplayView(entry);
      else SendMessageA(window, WM_COMMAND, CMD_PREVIEW_BEST_FIT, 0);
      return 1;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", kZoomBoxPercents[entry - 3]);
    if (id == ZOOM_BOX_LAYOUT_WINDOW) ApplyTypedLayoutZoom(window, text);
    else ApplyTypedDisplayZoom(text);
    return 1;
  }
  if (window == gDisplayWindow && (id == REBAR_PREVIOUS_PAGE || id == REBAR_NEXT_PAGE) && code == BN_CLICKED) {
    StepDisplayPage(window, id == REBAR_NEXT_PAGE);
    return 1;
  }
  if (window == gDisplayWindow && id == REBAR_CLOSE && code == BN_CLICKED) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 1;
  }
  if (window == gDisplayWindow && id == REBAR_RESTORE && code == BN_CLICKED) {
    SendMessageA(window, WM_SYSCOMMAND, SYSCMD_RESTORE, 0);
    return 1;
  }
  return 0;
}
