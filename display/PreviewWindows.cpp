// Placement of the preview windows: the size of a window for an image on the
// work area or in the main window, enlarged by whole multiples while it is
// small and shrunk to the area (with a 1 % tolerance) while it is large.
#include "display/Display.h"
#include "pipeline/JobFile.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"

PreviewFrame GetDisplayFrame(void) {
  PreviewFrame f{};
  f.frameWidth = GetSystemMetrics(SM_CXFRAME);
  f.frameHeight = GetSystemMetrics(SM_CYFRAME);
  f.captionHeight = GetSystemMetrics(SM_CYCAPTION);
  if (WinDispRulers == 1827) { // 1827 on, 1826 (or never set) off
    f.rulerWidth = 2 * GetSystemMetrics(SM_CXHTHUMB);
    f.rulerHeight = GetSystemMetrics(SM_CYVTHUMB) * 3 / 2;
  }
  f.toolBarHeight = 2 * GetSystemMetrics(SM_CYVTHUMB); // until the rebar exists
  return f;
}

// The excess of size over available, cut to it; the other side follows the
// scale unless the excess is within 1 % (at least one pixel).
static void ShrinkToFit(int64_t* size, int64_t* other, int64_t available) {
  if (*size <= available || *size <= 0) return;
  int64_t tolerance = *size / 100 > 1 ? *size / 100 : 1;
  if (*size - available > tolerance) *other = *other * available / *size;
  *size = available;
}

void ComputePreviewRect(RECT* rect, int imageWidth, int imageHeight, int availableWidth, int availableHeight,
                        int useWorkArea, int frameless, const PreviewFrame& frame, const RECT& area) {
  bool given = availableWidth > 0 && availableHeight > 0;
  int64_t frameW = 0, frameH = 0, availW = availableWidth, availH = availableHeight;
  int64_t areaW = area.right - area.left, areaH = area.bottom - area.top;
  if (!given) {
    frameW = 2 * frame.frameWidth + (frameless ? 0 : frame.rulerWidth);
    frameH = frame.captionHeight + 2 * frame.frameHeight + (frameless ? 0 : frame.toolBarHeight + frame.rulerHeight);
    availW = areaW - frame.frameWidth - frameW;
    availH = areaH - frame.frameHeight - frameH;
  }
  int64_t w = imageWidth, h = imageHeight;
  if (useWorkArea && w > 0 && h > 0 && w < availW && h < availH) {
    int64_t multiple = 2;
    while (multiple * w < availW && multiple * h < availH) multiple++;
    w *= multiple, h *= multiple;
  }
  ShrinkToFit(&h, &w, availH);
  ShrinkToFit(&w, &h, availW);
  rect->left = (LONG)w, rect->top = (LONG)h, rect->right = 0, rect->bottom = 0;
  if (given || frameless) return;
  w += frameW, h += frameH;
  rect->left = (LONG)w, rect->top = (LONG)h;
  rect->bottom = (LONG)(area.top + (areaH - h) / 2);
  rect->right = useWorkArea ? (LONG)(area.left + (areaW - w) / 2)
                            : (LONG)(area.right - GetSystemMetrics(SM_CXVSCROLL) - w);
}

// The area a preview window is placed on: the work area, or the main
// window's client area in screen coordinates.
static RECT PreviewArea(int useWorkArea) {
  RECT area{0, 0, 0, 0};
  if (useWorkArea || !gMainWindow) {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  } else {
    GetClientRect(gMainWindow, &area);
    MapWindowPoints(gMainWindow, nullptr, (POINT*)&area, 2);
  }
  return area;
}

void ComputeDisplayWindowRect(RECT* rect, int availableWidth, int availableHeight, int useWorkArea, int frameless) {
  ComputePreviewRect(rect, (int)gJobRecord.outputWidth, (int)gJobRecord.outputLines, availableWidth,
                     availableHeight, useWorkArea, frameless, GetDisplayFrame(), PreviewArea(useWorkArea));
}

void FitImageToWorkArea(int width, int height, SIZE* fitted) {
  RECT rect;
  ComputePreviewRect(&rect, width, height, 0, 0, 1, 1, GetDisplayFrame(), PreviewArea(1));
  fitted->cx = rect.left;
  fitted->cy = rect.top;
}

// ---- the job display window ----
// One class, "QMARCH:DISPLAY", serves the job display and the layout window;
// the handle tells the procedure which one a message is for, and the kind
// below tells it during creation.

#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "pipeline/PlateSets.h"
#include "pipeline/WorkerThreads.h"
#include "layout/RenderedPages.h"
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MessagesWindow.h"
#include "shell/Screen.h"
#include "shell/Units.h"
#include <stdio.h>
#include <initializer_list>

int gDisplayedItem = -1;
int gTileEditMode;

enum { CREATING_NONE, CREATING_JOB_DISPLAY, CREATING_LAYOUT, CREATING_SPLASH };
enum { TIMER_DRAG_DELAY = 3, TIMER_SPLASH = 4, SPLASH_MILLISECONDS = 6000 };
static int sCreatingKind;

int CreateHalvedSlotBitmap(int slot, int width, int height, int bitCount, const uint8_t* palette) {
  int w = width, h = height;
  int leastW = GetSystemMetrics(SM_CXSCREEN) / 2, leastH = GetSystemMetrics(SM_CYSCREEN) / 2;
  while (!CreateDisplaySlotBitmap(slot, w, h, bitCount, palette)) {
    w /= 2, h /= 2;
    if (w < 1 || h < 1 || (w < leastW && w < width) || (h < leastH && h < height)) return 0;
  }
  return 1;
}

// The unit names of the layout window's title, by Units code 239..246
// (picas have none).
static const UINT kUnitNames[] = {IDS_UNIT_NAME_POINTS, 0, IDS_UNIT_NAME_INCHES, IDS_UNIT_NAME_FEET,
                                  IDS_UNIT_NAME_MILLIMETERS, IDS_UNIT_NAME_CENTIMETERS, IDS_UNIT_NAME_METERS,
                                  IDS_WORD_PIXELS};

// The image area "width x height unit" in the current Units.
static void FormatLayoutTitle(char* text) {
  uint32_t flags = UnitFlagForSetting(Units);
  uint16_t divisor = (flags & (LENGTH_INCHES | LENGTH_FEET | LENGTH_CENTIMETRES | LENGTH_METRES)) ? 1000 : 100;
  char width[48], height[48], name[32] = "";
  FormatLength(CurrImageArea[0], divisor, width, flags | LENGTH_NO_SUFFIX);
  FormatLength(CurrImageArea[1], divisor, height, flags | LENGTH_NO_SUFFIX);
  int unit = Units >= UNITS_POINTS && Units <= UNITS_PIXELS ? Units - UNITS_POINTS : 0;
  if (kUnitNames[unit]) LoadStringA(gResourceInstance, kUnitNames[unit], name, sizeof name);
  snprintf(text, 200, "%s x %s %s", width, height, name);
}

void FormatDisplayTitle(char* text, int jobDisplay, int withTiles) {
  text[0] = 0;
  if (!jobDisplay) return FormatLayoutTitle(text);
  lstrcpynA(text, gJobFileTitle, 200);
  if (gJobPageInfo.pageCount >= 2) {
    char page[32] = "", of[32] = "";
    LoadStringA(gResourceInstance, IDS_WORD_PAGE, page, sizeof page);
    LoadStringA(gResourceInstance, IDS_WORD_OF, of, sizeof of);
    CharUpperBuffA(page, 1);
    char pages[96];
    snprintf(pages, sizeof pages, " (%s %u %s %u)", page, gJobPageInfo.currentPage + 1, of, gJobPageInfo.pageCount);
    lstrcatA(text, pages);
  }
  if (!withTiles) return;
  // The tiles: columns less the empty ones of the top row, rows less the
  // empty ones of the left column.
  int columns = 1, rows = 1;
  if (const TileTable* table = gCurrentTileTable) {
    columns = table->columns, rows = table->rows;
    for (uint32_t i = 0; i < table->count; i++) {
      const TileRecord& r = table->records[i];
      if ((r.position & TILE_TOP_EDGE) && !r.crop.width) columns--;
      if ((r.position & TILE_LEFT_EDGE) && !r.crop.height) rows--;
    }
  }
  char columnWord[32] = "", rowWord[32] = "", tiles[96];
  LoadStringA(gResourceInstance, IDS_WORD_COLUMNS, columnWord, sizeof columnWord);
  LoadStringA(gResourceInstance, IDS_WORD_ROWS, rowWord, sizeof rowWord);
  snprintf(tiles, sizeof tiles, ": %d %s x %d %s", columns, columnWord, rows, rowWord);
  lstrcatA(text, tiles);
}

// The image area: the client area less the rulers (left and top) and the
// tool bar (bottom).
static RECT DisplayImageRect(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  PreviewFrame frame = GetDisplayFrame();
  RECT area{gRulerSpace[0].cx, gRulerSpace[0].cy, client.right, client.bottom - frame.toolBarHeight};
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

// Sizes the view to the window's image area; with a fit mode the fit zoom
// is worked out again. A minimized window or an empty area keeps its view.
static void RefitDisplayView(HWND window) {
  PreviewView& v = gDisplayView;
  RECT area = DisplayImageRect(window);
  int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (IsIconic(window) || w <= 0 || h <= 0) return;
  int32_t oldW = v.clientWidth, oldH = v.clientHeight;
  v.imageRect = area;
  v.clientWidth = w, v.clientHeight = h;
  v.toolBarHeight = GetDisplayFrame().toolBarHeight;
  for (int i : {0, 2}) {
    if (gRulerWindows[i]) DestroyWindow(gRulerWindows[i]);
    gRulerWindows[i] = nullptr;
  }
  ResetPreviewView(0, 1);
  v.flags |= VIEW_RECOMPUTE;
  if (!(v.flags & VIEW_ZOOMED) && !(v.flags & VIEW_FIT_BITS)) v.flags |= VIEW_FIT_PAGE;
  if ((v.flags & VIEW_ZOOMED) && oldW > 0 && oldH > 0) {
    // The visible part keeps its scale on the screen; an edge that moved on
    // the left (or top) keeps the part's right (or bottom) end in place.
    RECT box;
    GetWindowRect(window, &box);
    bool painted = v.windowRect.right > v.windowRect.left;
    if (w != oldW) {
      int32_t width = (int32_t)((int64_t)v.visibleWidth * w / oldW);
      if (painted && box.left != v.windowRect.left)
        v.visibleX = v.visibleX - (width - v.visibleWidth) > 0 ? v.visibleX - (width - v.visibleWidth) : 0;
      v.visibleWidth = width;
    }
    if (h != oldH) {
      int32_t height = (int32_t)((int64_t)v.visibleHeight * h / oldH);
      if (painted && box.top != v.windowRect.top)
        v.visibleY = v.visibleY - (height - v.visibleHeight) > 0 ? v.visibleY - (height - v.visibleHeight) : 0;
      v.visibleHeight = height;
    }
  }
  if (gDisplaySlots[0].bitmap) v.imageWidth = gDisplaySlots[0].width, v.imageHeight = gDisplaySlots[0].height;
  int mode = PreviewFitMode(0);
  if (mode >= 0) {
    int zoom = ComputeFitZoom(0, mode);
    if (zoom > 0) {
      v.visibleX = v.visibleY = 0;
      SetDisplayZoom(zoom);
    }
  }
  InvalidateRect(window, nullptr, TRUE);
}

// The layout window, shown without taking the focus (maximized when it was).
static int CreateLayoutWindow(void) {
  if (gLayoutWindow && IsWindow(gLayoutWindow)) return 1;
  RECT place = PlaceLayoutWindow();
  char title[200];
  FormatDisplayTitle(title, 0, 0);
  sCreatingKind = CREATING_LAYOUT;
  HWND window = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, "QMARCH:DISPLAY", title,
                                WS_POPUP | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, place.left, place.top, place.right,
                                place.bottom, gMainWindow, nullptr, gInstance, nullptr);
  sCreatingKind = CREATING_NONE;
  if (!window) return 0;
  gLayoutWindow = window;
  ShowWindow(window, (LayoutSize[4] & 1) ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
  return 1;
}

int CreateDisplayWindow(int jobDisplay) {
  if (!jobDisplay) return CreateLayoutWindow();
  DisplaySlot& slot = gDisplaySlots[0];
  bool fromCache = (gDisplayRecord.flags & DISPLAY_RECORD_FOUND) != 0;
  // A further page of a multipage job only starts its cache file.
  if (gDisplayWindow && !fromCache && gJobPageInfo.currentPage > 0 && slot.described)
    return WriteDisplayFileHeader(), 1;
  // The header and the bitmap come first: the band thread waits only a
  // second for this command before it hands in rows, and taking down an old
  // window can take longer (wine waits for the window manager).
  HWND old = gDisplayWindow;
  gDisplayWindow = nullptr; // its destruction leaves the slot to the new display
  if (!fromCache) {
    FreeDisplaySlotBitmap(0);
    slot.described = false;
    gDisplayRowIndex = 0;
    gDisplayFilePath[0] = 0;
  }
  int width = fromCache ? slot.width : (int)gJobRecord.outputWidth;
  int height = fromCache ? slot.height : (int)gJobRecord.outputLines;
  if (!fromCache) {
    WriteDisplayFileHeader();
    // (the header's sides: a turned raster page is shown turned; its bit
    // count, deep samples counted as the bytes they are narrowed to)
    width = (int)DisplayHeaderField(0, DISPLAY_INFO_OFFSET + 4, 4);
    height = (int)DisplayHeaderField(0, DISPLAY_INFO_OFFSET + 8, 4);
    int bits = (int)DisplayHeaderField(0, DISPLAY_INFO_OFFSET + 14, 2);
    if (!CreateHalvedSlotBitmap(0, width, height, bits, slot.header + DISPLAY_PALETTE_OFFSET)) {
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_DISPLAY_BITMAP_ERROR, IDS_CAPTION_ERROR, nullptr,
                     MB_ICONSTOP);
      if (old) DestroyWindow(old);
      return 0;
    }
  }
  if (old) DestroyWindow(old);
  PreviewFrame frame = GetDisplayFrame();
  gRulerSpace[0] = SIZE{frame.rulerWidth, frame.rulerHeight};
  RECT area{0, 0, 0, 0};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT place;
  ComputePreviewRect(&place, width, height, 0, 0, 1, 0, frame, area);
  char title[300];
  FormatDisplayTitle(title, 1, 0);
  sCreatingKind = CREATING_JOB_DISPLAY;
  HWND window = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, "QMARCH:DISPLAY", title,
                                WS_POPUP | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, place.right, place.bottom,
                                place.left, place.top, gMainWindow, nullptr, gInstance, nullptr);
  sCreatingKind = CREATING_NONE;
  if (!window) return 0;
  gDisplayWindow = window;
  RefitDisplayView(window);
  return 1;
}

// ---- the splash ----

HWND gSplashWindow;
static HBITMAP sSplashBitmap;

int ShowSplashWindow(int screenWidth, int screenHeight) {
  sSplashBitmap = (HBITMAP)LoadImageA(gResourceInstance, MAKEINTRESOURCEA(IDB_SPLASH), IMAGE_BITMAP, 0, 0, 0);
  if (!sSplashBitmap) return 0;
  BITMAP info;
  GetObjectA(sSplashBitmap, sizeof info, &info);
  RECT size;
  ComputePreviewRect(&size, info.bmWidth, info.bmHeight, screenWidth, screenHeight, 0, 1, PreviewFrame{},
                     RECT{0, 0, 0, 0});
  int w = size.left + 2 * GetSystemMetrics(SM_CXBORDER), h = size.top + 2 * GetSystemMetrics(SM_CYBORDER);
  sCreatingKind = CREATING_SPLASH;
  gSplashWindow = CreateWindowExA(WS_EX_TOPMOST, "QMARCH:DISPLAY", "", WS_POPUP | WS_BORDER | WS_VISIBLE,
                                  (screenWidth - w) / 2, (screenHeight - h) / 2, w, h, gMainWindow, nullptr,
                                  gInstance, nullptr);
  sCreatingKind = CREATING_NONE;
  if (gSplashWindow && SetTimer(gSplashWindow, TIMER_SPLASH, SPLASH_MILLISECONDS, nullptr)) return 1;
  if (gSplashWindow) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_DRAG_TIMER_ERROR, IDS_CAPTION_ERROR, nullptr, MB_ICONSTOP);
    DestroyWindow(gSplashWindow);
  }
  if (sSplashBitmap) DeleteObject(sSplashBitmap);
  sSplashBitmap = nullptr;
  gSplashWindow = nullptr;
  return 0;
}

void PaintSplashWindow(void) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(gSplashWindow, &paint);
  HDC memory = CreateCompatibleDC(dc);
  if (memory && sSplashBitmap) {
    BITMAP info;
    GetObjectA(sSplashBitmap, sizeof info, &info);
    HGDIOBJ old = SelectObject(memory, sSplashBitmap);
    RECT client;
    GetClientRect(gSplashWindow, &client);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  EndPaint(gSplashWindow, &paint);
}

static LRESULT SplashMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT: PaintSplashWindow(); return 0;
  case WM_TIMER:
    KillTimer(window, wParam);
    if (wParam == TIMER_SPLASH) DestroyWindow(window);
    return 0;
  case WM_DESTROY:
    if (sSplashBitmap) DeleteObject(sSplashBitmap);
    sSplashBitmap = nullptr;
    gSplashWindow = nullptr;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---- the window procedure ----

// Entries of the job display's system menu: id, string and MF_* state
// (separators as 0).
struct SystemMenuEntry {
  UINT id, text, state;
};
// Before Close, in this order.
static const SystemMenuEntry kDisplaySystemMenu[] = {
    {SYSCMD_ZOOM_TO_MARQUEE, SYSCMD_ZOOM_TO_MARQUEE, 0}, {SYSCMD_ZOOM_UP, SYSCMD_ZOOM_UP, 0},
    {SYSCMD_ZOOM_DOWN, SYSCMD_ZOOM_DOWN, 0},             {SYSCMD_BEST_FIT, SYSCMD_BEST_FIT, 0},
    {0, 0, 0},                                           {SYSCMD_CROP, SYSCMD_CROP, MF_CHECKED},
    {0, 0, 0},                                           {SYSCMD_TILE, SYSCMD_TILE, MF_UNCHECKED},
    {SYSCMD_SAVE, SYSCMD_SAVE, MF_GRAYED},               {SYSCMD_CHANGE, SYSCMD_CHANGE, MF_GRAYED},
    {0, 0, 0},                                           {SYSCMD_RESTORE, SYSCMD_RESTORE, 0},
    {0, 0, 0},
};
// A multipage job's, added once its page arrows exist.
static const SystemMenuEntry kPageSystemMenu[] = {
    {SYSCMD_PREVIOUS_PAGE, IDS_PREVIOUS_PAGE, 0}, {SYSCMD_NEXT_PAGE, IDS_NEXT_PAGE, 0}, {0, 0, 0}};

static void InsertBeforeClose(HMENU menu, const SystemMenuEntry* entries, int count) {
  int close = GetMenuItemCount(menu);
  for (int i = 0; i < close; i++)
    if (GetMenuItemID(menu, i) == SC_CLOSE) close = i;
  for (int i = 0; i < count; i++) {
    const SystemMenuEntry& entry = entries[i];
    char text[64] = "";
    if (entry.id) LoadStringA(gResourceInstance, entry.text, text, sizeof text);
    InsertMenuA(menu, (UINT)close++, MF_BYPOSITION | (entry.id ? MF_STRING | entry.state : MF_SEPARATOR), entry.id,
                entry.id ? text : nullptr);
  }
}

// The job display's Close button (Save while tiles are edited).
static HWND CloseButton(HWND window) {
  HWND rebar = PreviewRebar(window);
  return rebar ? GetDlgItem(rebar, REBAR_CLOSE) : nullptr;
}

static void AddDisplaySystemMenu(HWND window) {
  if (HMENU menu = GetSystemMenu(window, FALSE))
    InsertBeforeClose(menu, kDisplaySystemMenu, (int)(sizeof kDisplaySystemMenu / sizeof kDisplaySystemMenu[0]));
}

// A multipage job's page arrows get their system menu entries, once.
static void AddPageSystemMenu(HWND window) {
  HWND rebar = PreviewRebar(window);
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu || !rebar || !GetDlgItem(rebar, REBAR_PREVIOUS_PAGE) ||
      GetMenuState(menu, SYSCMD_PREVIOUS_PAGE, MF_BYCOMMAND) != (UINT)-1)
    return;
  InsertBeforeClose(menu, kPageSystemMenu, (int)(sizeof kPageSystemMenu / sizeof kPageSystemMenu[0]));
}

// Previous Page and Next Page press their arrows (nothing while an arrow is
// disabled).
static int PressPageArrow(HWND window, int arrowId) {
  HWND rebar = PreviewRebar(window);
  HWND arrow = rebar ? GetDlgItem(rebar, arrowId) : nullptr;
  if (arrow && IsWindowEnabled(arrow))
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(arrowId, BN_CLICKED), (LPARAM)arrow);
  return 1;
}

// The system menu's entries (Save and Change wait for tile editing;
// Restore is Cancel while tiles are edited). While tiles are edited the
// zoom and crop entries send their commands with the Close button as
// sender: a press of Save.
static int OnDisplaySystemCommand(HWND window, WPARAM id) {
  static const WORD kSent[] = {CMD_PREVIEW_ZOOM_TO_MARQUEE, CMD_PREVIEW_ZOOM_UP, CMD_PREVIEW_ZOOM_DOWN,
                               CMD_PREVIEW_BEST_FIT, CMD_PREVIEW_CROP};
  if (gTileEditMode && id >= SYSCMD_ZOOM_TO_MARQUEE && id <= SYSCMD_CROP) {
    SendMessageA(window, WM_COMMAND, kSent[id - SYSCMD_ZOOM_TO_MARQUEE], (LPARAM)CloseButton(window));
    return 1;
  }
  switch (id) {
  case SYSCMD_PREVIOUS_PAGE: return PressPageArrow(window, REBAR_PREVIOUS_PAGE);
  case SYSCMD_NEXT_PAGE: return PressPageArrow(window, REBAR_NEXT_PAGE);
  case SYSCMD_ZOOM_TO_MARQUEE: return HandleDisplayCommand(window, CMD_PREVIEW_ZOOM_TO_MARQUEE);
  case SYSCMD_ZOOM_UP: return HandleDisplayCommand(window, CMD_PREVIEW_ZOOM_UP);
  case SYSCMD_ZOOM_DOWN: return HandleDisplayCommand(window, CMD_PREVIEW_ZOOM_DOWN);
  case SYSCMD_BEST_FIT: return HandleDisplayCommand(window, CMD_PREVIEW_BEST_FIT);
  case SYSCMD_CROP: return HandleDisplayCommand(window, CMD_PREVIEW_CROP);
  case SYSCMD_TILE: return HandleDisplayCommand(window, CMD_PREVIEW_TILE);
  case SYSCMD_SAVE: return EndTileEditing(window, 1), 1;
  case SYSCMD_CHANGE: return HandleDisplayCommand(window, CMD_PREVIEW_CHANGE_TILES);
  case SYSCMD_RESTORE: return gTileEditMode ? (EndTileEditing(window, 0), 1) : CropDisplayToMarquee(window, 1);
  }
  return 0;
}

static int OnDisplayCreate(HWND window) {
  AddDisplaySystemMenu(window);
  memset(&gDisplayView, 0, sizeof gDisplayView);
  for (HWND& bar : gDisplayScrollBars) bar = nullptr;
  gDisplayedItem = gCurrentLayoutItem;
  gCropChanged = 0;
  gMarqueeRect = RECT{};
  InvalidateSelection(nullptr, 0, 0, 0);
  if (LayoutItem* item = ShownDisplayItem()) {
    LoadItemCropState(item);
    if ((item->flags & ITEM_MULTIPAGE) && item->pageIndex == 0) gDisplayStartCrop = item->crop;
  }
  RECT client;
  GetClientRect(window, &client);
  CreateDisplayRebar(window, client.right, GetDisplayFrame().toolBarHeight, 1);
  return 0;
}

static LRESULT OnDisplayPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  PreviewView& v = gDisplayView;
  CreateRulers(window, 0);
  v.imageRect = DisplayImageRect(window);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  gPreviewPaintDC = dc;
  PaintPreview(1, nullptr);
  gPreviewPaintDC = nullptr;
  // A marquee without a crop box stands as an inverted outline.
  if (!DisplayCropSet() && !gSelectionRegion && gMarqueeRect.right > gMarqueeRect.left &&
      gMarqueeRect.bottom > gMarqueeRect.top)
    DrawXorRectangle(dc, gMarqueeRect);
  EndPaint(window, &paint);
  AddPageSystemMenu(window);
  ArrangeRebarBands(PreviewRebar(window), 1); // the zoom box and page entries follow what was just drawn
  return 0;
}

static LRESULT OnDisplayDestroy(HWND window) {
  if (window != gDisplayWindow) return 0;
  FreeDisplaySlotBitmap(0);
  gDisplaySlots[0].described = false;
  InvalidateSelection(nullptr, 0, 0, 0);
  FreePlateSetList(0);
  FreeRenderedPageMap();
  if (const LayoutItem* item = ShownDisplayItem())
    gJobPageInfo.currentPage = (uint32_t)(item->pageIndex > 0 ? item->pageIndex : 0);
  gMarqueeRect = RECT{};
  if (gLayoutWindow && IsWindowVisible(gLayoutWindow)) InvalidateRect(gLayoutWindow, nullptr, TRUE);
  // The file information window the main window put away for the display
  // comes back once the display is closed.
  if (gFileInfoReopenAfterDisplay && gMainWindow && gCurrentLayout && CountLayoutItems(nullptr) > 0)
    PostMessageA(gMainWindow, WM_COMMAND, CMD_FILE_INFO, 0);
  DropTileEditing();
  for (int i : {RULER_DISPLAY_HORIZONTAL, RULER_DISPLAY_VERTICAL}) gRulerWindows[i] = nullptr;
  for (HWND& bar : gDisplayScrollBars) bar = nullptr;
  memset(&gDisplayView, 0, sizeof gDisplayView);
  gDisplayedItem = -1;
  gDisplayWindow = nullptr;
  // The queue entry shown takes the crop box back; the spooler goes on.
  UpdateQueueAfterJob(0, 0, 0, 0, 0, 1, -1, 0, 0);
  RequestClearLayout(2, 0, 0);
  ArmSpoolerStartTimer();
  if (gMessageWindow && IsWindowVisible(gMessageWindow)) InvalidateRect(gMessageWindow, nullptr, TRUE);
  return 0;
}

static LRESULT OnDisplayTimer(HWND window, WPARAM id) {
  KillTimer(window, id);
  if (id == TIMER_DRAG_DELAY) gDragDelayPassed = 1;
  return 0;
}

// Presses, moves and releases go to the mouse editing, source 8.
static LRESULT OnDisplayMouse(HWND window, UINT message, WPARAM keys, LPARAM position) {
  enum { SOURCE_JOB_DISPLAY = 8 };
  switch (message) {
  case WM_MOUSEMOVE: TrackPreviewDrag(window, keys, position, SOURCE_JOB_DISPLAY); break;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    gRightButtonDrag = message == WM_RBUTTONDOWN;
    if ((keys & MK_CONTROL) && !gDragDelayPassed) KillTimer(window, TIMER_DRAG_DELAY);
    BeginPreviewDrag(window, keys, position, SOURCE_JOB_DISPLAY);
    break;
  default: EndPreviewDrag(window, keys, position, SOURCE_JOB_DISPLAY); break;
  }
  return 0;
}

LRESULT CALLBACK DisplayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == gSplashWindow || (sCreatingKind == CREATING_SPLASH && !gSplashWindow))
    return SplashMessage(window, message, wParam, lParam);
  if (window == gLayoutWindow || sCreatingKind == CREATING_LAYOUT)
    return LayoutWindowMessage(window, message, wParam, lParam);
  bool jobDisplay = window == gDisplayWindow || (sCreatingKind == CREATING_JOB_DISPLAY && !gDisplayWindow);
  if (!jobDisplay) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
  case WM_CREATE: return OnDisplayCreate(window);
  case WM_PAINT: return OnDisplayPaint(window);
  case WM_ERASEBKGND: return 1;
  case WM_SIZE:
    if (window == gDisplayWindow && wParam != SIZE_MINIMIZED) RefitDisplayView(window);
    ArrangeRebarBands(PreviewRebar(window), 1);
    return 0;
  case WM_NOTIFY:
    if (HandleRebarNotify(window, (const NMHDR*)lParam)) return 0;
    break;
  case WM_HSCROLL:
  case WM_VSCROLL:
    ScrollDisplayView(window, message == WM_HSCROLL, LOWORD(wParam), HIWORD(wParam));
    return 0;
  case WM_TIMER: return OnDisplayTimer(window, wParam);
  case WM_COMMAND:
    // While tiles are edited a command the Close button sends is its press.
    if (gTileEditMode && lParam && (HWND)lParam == CloseButton(window) && LOWORD(wParam) != REBAR_CLOSE)
      wParam = MAKEWPARAM(REBAR_CLOSE, BN_CLICKED);
    if (HandleRebarCommand(window, wParam)) return 0;
    if (HandleDisplayCommand(window, LOWORD(wParam))) return 0;
    break;
  case WM_SYSCOMMAND:
    if (wParam < 0xF000 && OnDisplaySystemCommand(window, wParam)) return 0;
    break;
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONUP: return OnDisplayMouse(window, message, wParam, lParam);
  case WM_LBUTTONDBLCLK: // the class takes double clicks for the layout window: here a press
    return OnDisplayMouse(window, WM_LBUTTONDOWN, wParam, lParam);
  case WM_CLOSE:
    // While tiles are edited Close is Save, and the window stays.
    if (gTileEditMode) return EndTileEditing(window, 1), 0;
    // A drawn marquee without a crop box: saved, dropped, or the window stays.
    if (AskToSaveCropBox(window) == IDCANCEL) return 0;
    AskSameCropForPages(window);
    DestroyWindow(window);
    return 0;
  case WM_DESTROY: return OnDisplayDestroy(window);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
