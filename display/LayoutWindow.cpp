// The layout window: the media with the placed jobs, drawn by the layout
// code, each job as its cached preview where one exists. Items are made
// current by a click and moved by a drag (the mouse editing, source 1); the
// window's place is kept in LayoutSize.
#include "display/Display.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>
#include <initializer_list>
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Queue.h"
#include "queue/SpoolLayout.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/SpoolerFile.h"
#include "shell/Units.h"

// Sorts the layout window's messages into painting, sizing, zooming, scrolling, dragging and
// paging through saved layouts. Zoom and scroll offsets live in gLayoutView; a change of zoom or
// size drops the scroll bars and rulers and invalidates the window, after which
// UpdateLayoutScrollBars can build bars for the new sheet size. LayoutSize keeps the place and the
// zooms of the normal and maximized states. SetCurrentLayoutItem copies an item into the job
// globals, and DrawItemThumbnail lends display slot 1 an item's bitmap for one paint. A release
// that moved an item sets the flag below, and mouse input is dropped until a paint clears it.
int gLayoutPaintPending;
// OnLayoutDoubleClick acts on a hit only when this mark is set and names the same item.
LayoutSelectionMark gLayoutSelection = {0, -1};

enum {
  // Both timers are killed by WM_TIMER as they arrive, so each start gives a single tick.
  TIMER_DRAG_DELAY = 3,
  TIMER_HIGHLIGHT = 5,
  SOURCE_LAYOUT_WINDOW = 1,
  HIGHLIGHT_WAIT_MS = 150,
};
// LayoutSize: left, top, width, height, flags, normal zoom, maximized zoom.
enum {
  // The first three are indices into LayoutSize, the rest are bits of its flags element.
  LAYOUTSIZE_FLAGS = 4,
  LAYOUTSIZE_NORMAL_ZOOM = 5,
  LAYOUTSIZE_MAXIMIZED_ZOOM = 6,
  LAYOUTSIZE_MAXIMIZED = 0x1,
  // The fit bit says that the state's zoom is a fit, the kind bits after it which one. The masks
  // used further down cover the three kinds of a state: 0x8 + 0x10 + 0x20 = 0x38 for normal, 0x40
  // + 0x80 + 0x100 = 0x1C0 for maximized.
  LAYOUTSIZE_NORMAL_FIT = 0x2,
  LAYOUTSIZE_MAXIMIZED_FIT = 0x4,
  LAYOUTSIZE_NORMAL_FIT_PAGE = 0x8,   // then 0x10 width, 0x20 height
  LAYOUTSIZE_MAXIMIZED_FIT_PAGE = 0x40, // then 0x80 width, 0x100 height
};

// The item whose rectangle timer 5 inverts once.
static struct {
  int item;
  // Nonzero from a successful SetTimer until the tick, or until the window is destroyed.
  int pending;
} sHighlight = {-1, 0};

// ---- placement ----

// The image area (CurrImageArea, 1/100 pt) in screen pixels.
static SIZE ImageAreaOnScreen(void) {
  // An inch is 7200 hundredths of a point, so a width of 59500 at 96 dpi gives 59500 * 96 / 7200 =
  // 793 pixels. 96 stands in while no screen step is set.
  int dpi = gScreenDpiStep > 0 ? gScreenDpiStep : 96;
  SIZE size{(LONG)((int64_t)CurrImageArea[0] * dpi / 7200), (LONG)((int64_t)CurrImageArea[1] * dpi / 7200)};
  // A tiny or empty image area still gives one pixel, so the fit below works with positive sizes.
  if (size.cx < 1) size.cx = 1;
  if (size.cy < 1) size.cy = 1;
  return size;
}

// The result is not an ordinary rectangle: left and top hold the position, right and bottom hold
// the width and height. A kept size is used when both its sides are positive; otherwise the place
// is computed from the image area and the work area.
RECT PlaceLayoutWindow(void) {
  PreviewFrame frame = GetDisplayFrame();
  SIZE rulers = PreviewRulerSize(1);
  frame.rulerWidth = rulers.cx, frame.rulerHeight = rulers.cy;
  if (LayoutSize[2] > 0 && LayoutSize[3] > 0) {
    // Moved left or up so that it ends inside the screen less the frame.
    int screenW = GetSystemMetrics(SM_CXSCREEN) - frame.frameWidth;
    int screenH = GetSystemMetrics(SM_CYSCREEN) - frame.frameHeight;
    int x = LayoutSize[0], y = LayoutSize[1];
    // With 1900 usable pixels, a window 600 wide kept at x = 1500 moves to 1300.
    if (x + LayoutSize[2] > screenW) x = screenW - LayoutSize[2];
    if (y + LayoutSize[3] > screenH) y = screenH - LayoutSize[3];
    // Comes after the shift to the left, so a window wider than the screen starts at 0 and
    // overhangs on the right instead of losing its left edge.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return RECT{x, y, LayoutSize[2], LayoutSize[3]};
  }
  RECT area{0, 0, 0, 0};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  SIZE image = ImageAreaOnScreen();
  RECT place;
  ComputePreviewRect(&place, image.cx, image.cy, 0, 0, 1, 0, frame, area);
  // Position and size are swapped round here so that this return has the same order as the one for
  // a kept size.
  return RECT{place.right, place.bottom, place.left, place.top};
}

// ---- painting ----

static void InvertItemRect(HWND window, int index) {
  // The index was stored when the timer was started; the layout may have shrunk or gone by the
  // time it fires.
  if (!gCurrentLayout || index < 0 || index >= gCurrentLayout->itemCount) return;
  const int32_t* r = LayoutItemAt(index)->windowRect;
  RECT rect{r[0], r[1], r[2], r[3]};
  HDC dc = GetDC(window);
  if (!dc) return;
  // Inverting twice would restore the pixels, so the mark stays visible until the item is next
  // drawn.
  InvertRect(dc, &rect);
  ReleaseDC(window, dc);
}

// SetTimer with the same window and id replaces a running timer, so a second call before the tick
// moves the highlight to the new item and restarts the delay, given in milliseconds.
void HighlightLayoutItem(int index, UINT delay) {
  if (!gLayoutWindow || !IsWindow(gLayoutWindow)) return;
  sHighlight.item = index;
  sHighlight.pending = SetTimer(gLayoutWindow, TIMER_HIGHLIGHT, delay, nullptr) != 0;
}

// The empty BeginPaint and EndPaint pair validates the update region; without it Windows would go
// on sending WM_PAINT. The drawing itself happens afterwards in RepaintLayoutWindow, outside the
// paint DC.
static LRESULT OnLayoutPaint(HWND window) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  if (window == gLayoutWindow) RepaintLayoutWindow(true);
  ArrangeRebarBands(PreviewRebar(window), 0);
  gLayoutPaintPending = 0;
  return 0;
}

// ---- zoom and scrolling ----

// The layout window's scroll bars (horizontal, vertical).
static HWND sScrollBars[2];

// Clearing the flag matters as much as destroying the windows: UpdateLayoutScrollBars does nothing
// while it is set. The handles are nulled because LayoutScrollArea takes a non-null one to mean
// that the bar occupies space.
static void DropLayoutScrollBars(void) {
  for (HWND& bar : sScrollBars) {
    if (bar && IsWindow(bar)) DestroyWindow(bar);
    bar = nullptr;
  }
  gLayoutView.flags &= ~VIEW_SCROLL_BARS;
}

static void DropLayoutRulers(void) {
  for (int ruler : {RULER_LAYOUT_HORIZONTAL, RULER_LAYOUT_VERTICAL})
    if (gRulerWindows[ruler]) {
      DestroyWindow(gRulerWindows[ruler]);
      gRulerWindows[ruler] = nullptr;
    }
}

// Creates bars for the axes on which the zoomed sheet is larger than area. An unzoomed view gets
// none, and existing bars are left as they are, so a new size takes effect only after
// DropLayoutScrollBars.
void UpdateLayoutScrollBars(const RECT& area) {
  PreviewView& v = gLayoutView;
  if (!gLayoutWindow || !gCurrentLayout || !(v.flags & VIEW_ZOOMED) || (v.flags & VIEW_SCROLL_BARS)) return;
  // sheetView is left, top, width, height. The left margin is counted again on the right: with
  // area.left 20, a sheet 800 wide starting at 30 gives 800 + 2 * 10 = 820.
  const int32_t* view = gCurrentLayout->sheetView;
  // The whole sheet with its margins, in window pixels.
  v.fullWidth = view[2] + 2 * (view[0] - area.left);
  v.fullHeight = view[3] + 2 * (view[1] - area.top);
  int32_t areaW = area.right - area.left, areaH = area.bottom - area.top;
  bool across = v.fullWidth > areaW, down = v.fullHeight > areaH;
  if (!across && !down) return;
  // vThick is the width the vertical bar takes from the right edge, hThick the height the
  // horizontal bar takes from the bottom.
  int vThick = GetSystemMetrics(SM_CYVTHUMB), hThick = GetSystemMetrics(SM_CXHTHUMB);
  // One row per axis, with pointers into the view so that a single loop fills both sets of fields.
  // When both bars show, each is shortened by the other's thickness, which keeps the corner free
  // and reduces the visible length.
  struct Axis {
    bool on;
    int32_t full, visible, thickness;
    int32_t *line, *page, *maximum, *shift, *offset;
    RECT place;
    DWORD style;
  } axes[2] = {
      {across, v.fullWidth, areaW - (down ? vThick : 0), vThick, &v.hLineStep, &v.hPageStep, &v.hMaximum, &v.hShift,
       &v.offsetX, RECT{area.left, area.bottom - hThick, area.right - (down ? vThick : 0), area.bottom}, SBS_HORZ},
      {down, v.fullHeight, areaH - (across ? hThick : 0), hThick, &v.vLineStep, &v.vPageStep, &v.vMaximum, &v.vShift,
       &v.offsetY, RECT{area.right - vThick, area.top, area.right, area.bottom - (across ? hThick : 0)}, SBS_VERT},
  };
  for (int k = 0; k < 2; k++) {
    Axis& a = axes[k];
    // An axis that fits goes back to its origin; an offset left from a larger zoom could not be
    // scrolled away without a bar.
    if (!a.on) {
      *a.offset = 0;
      continue;
    }
    *a.line = a.visible / 4 > 0 ? a.visible / 4 : 1;
    *a.page = ComputeScrollPage(a.visible, a.thickness);
    *a.maximum = ComputeScrollMaximum(a.full, a.thickness, a.visible, a.shift);
    // The bar counts in steps of 1 << shift pixels. With a maximum of 500 and a shift of 1 the
    // furthest offset is 1000 pixels, so 1200 is pulled back to 1000. The 64-bit shift keeps a
    // large range from overflowing.
    int64_t most = (int64_t)*a.maximum << *a.shift;
    if (*a.offset > most) *a.offset = (int32_t)most;
    const RECT& r = a.place;
    sScrollBars[k] = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | a.style, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, gLayoutWindow, nullptr, gInstance, nullptr);
    // The position is shifted down like the maximum, so both are in the bar's own units while the
    // view's offset stays in pixels.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS, 0, *a.maximum, 0, *a.offset >> *a.shift, 0};
    SetScrollInfo(sScrollBars[k], SB_CTL, &info, TRUE);
  }
  v.flags |= VIEW_SCROLL_BARS;
}

// Moves the scroll origin to moved (screen pixels, -1 none); the distance
// the drawing moved on the screen.
static int MoveLayoutView(HWND window, bool horizontal, int64_t moved) {
  // Shared by the scroll bars and ScrollLayoutViewBy, so offset, thumb and rulers change together.
  // The result is old minus new: going from 100 to 140 returns -40, as the drawing moves 40 pixels
  // left or up. It is 0 when nothing moved.
  PreviewView& v = gLayoutView;
  int32_t& offset = horizontal ? v.offsetX : v.offsetY;
  if (moved < 0 || moved == offset) return 0;
  int distance = (int)(offset - moved);
  offset = (int32_t)moved;
  HWND bar = sScrollBars[horizontal ? 0 : 1];
  if (bar) SetScrollPos(bar, SB_CTL, (int)(moved >> (horizontal ? v.hShift : v.vShift)), TRUE);
  // The rulers start at the new origin.
  for (int ruler : {RULER_LAYOUT_HORIZONTAL, RULER_LAYOUT_VERTICAL})
    if (gRulerWindows[ruler]) InvalidateRect(gRulerWindows[ruler], nullptr, TRUE);
  // Marks the window without a background erase; the drawing follows with the next WM_PAINT.
  InvalidateRect(window, nullptr, FALSE);
  return distance;
}

// Without scroll bars the message is ignored, as the step sizes and ranges in the view are filled
// in when the bars are created.
static void ScrollLayoutView(HWND window, bool horizontal, int code, int thumb) {
  PreviewView& v = gLayoutView;
  if (!(v.flags & VIEW_SCROLL_BARS)) return;
  MoveLayoutView(window, horizontal, StepScrollPosition(v, horizontal, horizontal ? v.offsetX : v.offsetY, code, thumb));
}

// The returned distance lets a caller shift what it tracks in window coordinates by as much as the
// drawing moved; 0 means that there was no room or there are no bars.
int ScrollLayoutViewBy(HWND window, int horizontal, int pixels) {
  PreviewView& v = gLayoutView;
  if (!(v.flags & VIEW_SCROLL_BARS)) return 0;
  int64_t moved = ScrollPositionBy(v, horizontal, horizontal ? v.offsetX : v.offsetY, pixels);
  int distance = MoveLayoutView(window, horizontal != 0, moved);
  if (distance) UpdateWindow(window); // drawn at once: the drag's outline goes on top
  return distance;
}

// The layout's drawing area: the client less the rulers.
static RECT LayoutDrawArea(void) {
  // Stays empty when there is no window, which callers see as an area without size.
  RECT area{0, 0, 0, 0};
  if (gLayoutWindow) GetClientRect(gLayoutWindow, &area);
  if (WinLayRulers == 1834) area.left += gRulerSpace[1].cx, area.top += gRulerSpace[1].cy;
  return area;
}

// The drawing area less the strips under the bars: the horizontal bar costs height, the vertical
// one width.
RECT LayoutScrollArea(void) {
  RECT area = LayoutDrawArea();
  if (sScrollBars[0]) area.bottom -= GetSystemMetrics(SM_CXHTHUMB);
  if (sScrollBars[1]) area.right -= GetSystemMetrics(SM_CYVTHUMB);
  return area;
}

// The zoom of the window's state (normal or maximized) kept in LayoutSize,
// as a fit (page) or as the zoom itself.
static void KeepLayoutZoom(HWND window, int32_t zoom, bool fit) {
  // The normal and the maximized state have separate zooms and bits, and only those of the present
  // state are touched. Flags of 0x0A (normal, fitted to the page) become 0x4E when a maximized
  // page fit is added; a plain zoom clears the state's fit and kind bits instead.
  bool maximized = IsZoomed(window) != 0;
  int32_t fitBit = maximized ? LAYOUTSIZE_MAXIMIZED_FIT : LAYOUTSIZE_NORMAL_FIT;
  int32_t kinds = maximized ? 0x1C0 : 0x38, page = maximized ? LAYOUTSIZE_MAXIMIZED_FIT_PAGE : LAYOUTSIZE_NORMAL_FIT_PAGE;
  int32_t flags = LayoutSize[LAYOUTSIZE_FLAGS] & ~(fitBit | kinds);
  if (fit) flags |= fitBit | page;
  LayoutSize[LAYOUTSIZE_FLAGS] = flags;
  LayoutSize[maximized ? LAYOUTSIZE_MAXIMIZED_ZOOM : LAYOUTSIZE_NORMAL_ZOOM] = zoom;
}

// A zoom the user chose, the sheet scrolled to the origin given (screen
// pixels at that zoom; the scroll bars hold it within their range).
static void ZoomLayoutAt(HWND window, int32_t zoom, int64_t originX, int64_t originY) {
  // Negative origins become 0 here; the upper limit is applied later by UpdateLayoutScrollBars,
  // once the sheet's size at the new zoom is known.
  PreviewView& v = gLayoutView;
  v.offsetX = (int32_t)(originX > 0 ? originX : 0);
  v.offsetY = (int32_t)(originY > 0 ? originY : 0);
  SetLayoutZoom(zoom);
  // Read back from the view after SetLayoutZoom, so the view's value is what gets kept. Being
  // nonzero, it becomes the base of the next zoom step.
  v.requestedZoom = v.zoom;
  v.flags = (v.flags & ~VIEW_FIT_BITS) | VIEW_ZOOMED;
  KeepLayoutZoom(window, v.zoom, false);
  // The old bars have the range of the old zoom, and while they exist no new ones are made.
  DropLayoutScrollBars();
  DropLayoutRulers();
  InvalidateRect(window, nullptr, TRUE);
}

// A zoom the user chose: the sheet at that size, scrolled to keep its origin
// at the same place of the sheet.
static void ZoomLayoutTo(HWND window, int32_t zoom) {
  // Zooms are in hundredths of a percent, so 10000 is 100%. Going from 10000 to 15000 turns an
  // offset of 300 into 300 * 15000 / 10000 = 450. A view that was not zoomed has no scroll offset
  // to scale and starts at 0.
  PreviewView& v = gLayoutView;
  int32_t old = (v.flags & VIEW_ZOOMED) && v.zoom > 0 ? v.zoom : 0;
  if (old > 0) ZoomLayoutAt(window, zoom, (int64_t)v.offsetX * zoom / old, (int64_t)v.offsetY * zoom / old);
  else ZoomLayoutAt(window, zoom, 0, 0);
}

// Enlarges the marked part until it fills the drawing area on one axis. The view is left unchanged
// when there is no layout, no screen step, or a size on either axis that is not positive.
void ZoomLayoutToSelection(HWND window, const RECT* marquee) {
  PreviewView& v = gLayoutView;
  if (!gCurrentLayout || gScreenDpiStep <= 0) return;
  const RECT area = LayoutDrawArea();
  const int32_t* view = gCurrentLayout->sheetView;
  const bool zoomed = (v.flags & VIEW_ZOOMED) != 0;
  // Per axis: the zoom the sheet is drawn at now (the whole sheet with its
  // margins against the image area at the screen step), the zoom at which
  // the marquee fills the area, and the marquee's start on the whole sheet.
  struct Axis {
    int32_t areaSize, marqueeSize, start, offset;
  } axes[2] = {{area.right - area.left, marquee->right - marquee->left, marquee->left - area.left, v.offsetX},
               {area.bottom - area.top, marquee->bottom - marquee->top, marquee->top - area.top, v.offsetY}};
  int64_t now[2], wanted[2], start[2];
  for (int k = 0; k < 2; k++) {
    const Axis& a = axes[k];
    int64_t full = view[2 + k] + 2 * (int64_t)(view[k] - (k ? area.top : area.left));
    int64_t sheet = (int64_t)CurrImageArea[k] * gScreenDpiStep / 7200;
    // These sizes are divisors below; a marquee without width or height, such as a click with no
    // drag, ends here.
    if (a.areaSize <= 0 || a.marqueeSize <= 0 || full <= 0 || sheet <= 0) return;
    // Unzoomed, the zoom is worked out from the drawing: a sheet of 400 pixels whose image area
    // would take 800 gives 400 * 10000 / 800 = 5000. A marquee of 200 in an area of 600 then wants
    // 5000 * 600 / 200 = 15000.
    now[k] = zoomed && v.zoom > 0 ? v.zoom : full * 10000 / sheet;
    wanted[k] = now[k] * a.areaSize / a.marqueeSize;
    // The marquee is in window pixels, so the scrolled-off part is added to get its place on the
    // sheet.
    start[k] = a.start + (zoomed ? a.offset : 0);
  }
  // The smaller of the two zooms is taken, so the whole marquee fits on the other axis too.
  int k = wanted[0] <= wanted[1] ? 0 : 1;
  int64_t zoom = wanted[k];
  if (zoom > ZOOM_MAXIMUM) {
    zoom = ZOOM_MAXIMUM;
    ShowMessageBox(gResourceInstance, window, IDS_VALUE_ABOVE_MAXIMUM, IDS_CAPTION_WARNING, nullptr,
                   MB_ICONEXCLAMATION);
  }
  // Rounds down to a tenth of a percent, 15004 to 15000, so the marquee does not outgrow the area.
  // The minimum is applied after the rounding, which could otherwise drop below it.
  zoom = zoom / 10 * 10;
  if (zoom < ZOOM_MINIMUM) zoom = ZOOM_MINIMUM;
  // The marquee's top left comes to the area's top left.
  ZoomLayoutAt(window, (int32_t)zoom, start[0] * zoom / now[0], start[1] * zoom / now[1]);
}

// Returns 0 for text that gives no percentage, or without a window or layout. An entry of 150
// becomes the zoom 15000.
int ApplyTypedLayoutZoom(HWND window, const char* text) {
  int percent = ParseZoomPercent(text);
  if (!percent || !gLayoutWindow || !gCurrentLayout) return 0;
  ZoomLayoutTo(window, (int32_t)percent * 100);
  return 1;
}

// Returns 1 when the command was one of the zoom commands, so that the caller stops looking, and 0
// to pass it on.
int HandleLayoutZoomCommand(HWND window, WORD id) {
  PreviewView& v = gLayoutView;
  switch (id) {
  case CMD_PREVIEW_ZOOM_TO_MARQUEE: SetZoomToMarqueeMode(window, !gZoomToMarqueeMode); return 1;
  case CMD_PREVIEW_ZOOM_UP:
  case CMD_PREVIEW_ZOOM_DOWN: {
    // Steps start from the zoom last chosen, then from the one in the view, then from a computed
    // fit. A fit or a change of size resets requestedZoom to 0, so the next step starts from the
    // fitted zoom.
    int32_t from = v.requestedZoom ? v.requestedZoom : v.zoom > 0 ? v.zoom : ComputeFitZoom(1, 0);
    ZoomLayoutTo(window, StepZoom(from, id == CMD_PREVIEW_ZOOM_UP));
    return 1;
  }
  case CMD_PREVIEW_BEST_FIT: {
    // The fitted sheet is the layout's own unzoomed drawing.
    DropLayoutScrollBars();
    int32_t zoom = ComputeFitZoom(1, 0);
    // Without a usable fit the old zoom stays, but the view is still marked as fitted.
    if (zoom > 0) SetLayoutZoom(zoom);
    v.requestedZoom = 0;
    v.offsetX = v.offsetY = 0;
    v.flags = (v.flags & ~(VIEW_FIT_BITS | VIEW_ZOOMED)) | VIEW_FIT_PAGE;
    KeepLayoutZoom(window, v.zoom, true);
    DropLayoutRulers();
    InvalidateRect(window, nullptr, TRUE);
    return 1;
  }
  }
  return 0;
}

// ---- size and place ----

static void SaveLayoutRect(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // A minimized or maximized window's own rectangle is not the size it returns to, so the normal
  // one is asked for. If that fails, LayoutSize keeps its old values.
  if (IsIconic(window) || IsZoomed(window)) {
    if (!GetWindowPlacement(window, &placement)) return;
  } else {
    GetWindowRect(window, &placement.rcNormalPosition);
  }
  const RECT& r = placement.rcNormalPosition;
  LayoutSize[0] = r.left, LayoutSize[1] = r.top;
  LayoutSize[2] = r.right - r.left, LayoutSize[3] = r.bottom - r.top;
}

// The view takes the new client size and the fit-page zoom of it, kept as
// the zoom of the new state in LayoutSize.
static void OnLayoutSize(HWND window, WPARAM kind, LPARAM size) {
  SaveLayoutRect(window);
  // Minimizing saves the place but leaves the view and the kept zooms alone.
  if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) return;
  if (sHighlight.pending) Sleep(HIGHLIGHT_WAIT_MS);
  PreviewView& v = gLayoutView;
  ArrangeRebarBands(PreviewRebar(window), 0);
  int32_t w = LOWORD(size) - gRulerSpace[1].cx, h = HIWORD(size) - gRulerSpace[1].cy;
  if (w <= 0 || h <= 0) return; // an empty client keeps its view
  v.clientWidth = w, v.clientHeight = h;
  v.requestedZoom = 0;
  // Both kept zooms are dropped and the present state's is then set again; the other stays 0 until
  // the window next enters that state.
  LayoutSize[LAYOUTSIZE_NORMAL_ZOOM] = LayoutSize[LAYOUTSIZE_MAXIMIZED_ZOOM] = 0;
  int zoom = ComputeFitZoom(1, 0);
  bool maximized = kind == SIZE_MAXIMIZED;
  // Maximizing turns flags of 0x0A into 0x4F: the normal bits stay, and the maximized, fit and
  // page bits come in. Restoring takes only the maximized bit away again, giving 0x4E.
  int32_t flags = LayoutSize[LAYOUTSIZE_FLAGS];
  if (maximized) {
    flags = (flags & ~(0x1C0 | LAYOUTSIZE_MAXIMIZED_FIT)) | LAYOUTSIZE_MAXIMIZED_FIT | LAYOUTSIZE_MAXIMIZED_FIT_PAGE |
            LAYOUTSIZE_MAXIMIZED;
    LayoutSize[LAYOUTSIZE_MAXIMIZED_ZOOM] = zoom;
  } else {
    flags = ((flags & ~(0x38 | LAYOUTSIZE_NORMAL_FIT)) | LAYOUTSIZE_NORMAL_FIT | LAYOUTSIZE_NORMAL_FIT_PAGE) &
            ~LAYOUTSIZE_MAXIMIZED;
    LayoutSize[LAYOUTSIZE_NORMAL_ZOOM] = zoom;
  }
  LayoutSize[LAYOUTSIZE_FLAGS] = flags;
  // A fit that could not be computed leaves the view's zoom as it was.
  if (zoom > 0) SetLayoutZoom(zoom);
  // The fitted sheet is the layout's own unzoomed drawing: the view is not
  // marked zoomed, so the sheet keeps the media's aspect.
  v.flags = (v.flags & ~(VIEW_FIT_BITS | VIEW_ZOOMED)) | VIEW_FIT_PAGE | VIEW_RECOMPUTE;
  v.offsetX = v.offsetY = 0;
  ResetPreviewView(0, 0);
  DropLayoutScrollBars();
  DropLayoutRulers();
  InvalidateRect(window, nullptr, TRUE);
}

// The order counts: the items are counted before the clear is requested, a running drag is ended
// and the place is saved while the window handle still works, and the globals are reset last.
// Another window's destruction leaves this state alone.
static LRESULT OnLayoutDestroy(HWND window) {
  if (window != gLayoutWindow) return 0;
  for (int ruler : {RULER_LAYOUT_HORIZONTAL, RULER_LAYOUT_VERTICAL}) gRulerWindows[ruler] = nullptr;
  sScrollBars[0] = sScrollBars[1] = nullptr; // children: they go with the window
  bool layout = gCurrentLayout && CountLayoutItems(nullptr) > 0;
  SpoolQueue* queue = gSpoolerEnabled ? GetCurrentSpoolQueue() : nullptr;
  // The layout files are kept only with the spooler enabled, a current queue that has the option
  // set, and at least one item in the layout.
  int keepFiles = queue && (queue->options & QUEUE_LAYOUT_FILES) && layout;
  RequestClearLayout(2, keepFiles, 0);
  if (gDragInProgress) EndPreviewDrag(window, 0, 0, SOURCE_LAYOUT_WINDOW);
  SaveLayoutRect(window);
  gLayoutWindow = nullptr;
  // The indices refer to the layout that is let go of below; -1 makes the range checks in this
  // code refuse them.
  gDisplayedItem = gCurrentLayoutItem = gPreviousLayoutItem = gLayoutHoverIndex = -1;
  gCurrentLayout = nullptr;
  sHighlight = {-1, 0};
  if (gMessageWindow && IsWindowVisible(gMessageWindow)) InvalidateRect(gMessageWindow, nullptr, TRUE);
  return 0;
}

// ---- the mouse ----

static DisplayCacheRecord* ItemRecord(const LayoutItem* item);

// A display cache file of the item: in the bitmaps folder, never the job.
static bool IsItemCacheFile(const char* path, const LayoutItem* item) {
  // The name must follow the folder directly: no further backslash and no "..". The folder
  // therefore has to end in a backslash itself, since otherwise the separator would be found in
  // the rest and the path refused.
  size_t folder = strlen(gBitmapsFolder);
  if (!path[0] || folder == 0 || strlen(path) <= folder || strstr(path + folder, "\\") || strstr(path, ".."))
    return false;
  char start[MAX_PATH];
  // The count includes the terminating null, so exactly the folder's length is copied and
  // compared, without regard to case.
  lstrcpynA(start, path, (int)folder + 1);
  return lstrcmpiA(start, gBitmapsFolder) == 0 && lstrcmpiA(path, item->path) != 0;
}

// A Ctrl release offers to delete the current item's cached preview: its
// cache file and bitmap go, and every item that showed it is drawn again
// from its frame and label.
static void OfferToDeleteItemPreview(HWND window) {
  int index = gCurrentLayoutItem;
  if (!gCurrentLayout || index < 0 || index >= gCurrentLayout->itemCount) return;
  LayoutItem* item = LayoutItemAt(index);
  DisplayCacheRecord* record = ItemRecord(item);
  if (!record->bitmap) return;
  if (ShowMessageBox(gResourceInstance, window, IDS_DELETE_DISPLAYED_BITMAP, IDS_CAPTION_ARE_YOU_SURE, item->path,
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Held in a local because the loop also clears this item's own record, and the handle is still
  // needed for the comparisons and the deletion.
  HBITMAP bitmap = record->bitmap;
  if (IsItemCacheFile(record->path, item)) DeleteFileA(record->path);
  for (int n = 0; n < gCurrentLayout->itemCount; n++) {
    LayoutItem* other = LayoutItemAt(n);
    // Items showing the same picture share one bitmap handle, so comparing handles finds them.
    if (ItemRecord(other)->bitmap != bitmap) continue;
    memset(ItemRecord(other), 0, sizeof(DisplayCacheRecord));
    const int32_t* r = other->windowRect;
    RECT rect{r[0], r[1], r[2], r[3]};
    InflateRect(&rect, 2, 2);
    InvalidateRect(window, &rect, TRUE);
  }
  // Runs after the records are cleared, as they would otherwise count as users. With -1 no item is
  // skipped, and a saved layout that still holds the bitmap keeps it alive.
  if (!IsThumbnailShared(-1, bitmap)) DeleteObject(bitmap);
  if (gDisplayRecord.bitmap == bitmap || lstrcmpiA(gDisplayRecord.path, record->path) == 0)
    memset(&gDisplayRecord, 0, sizeof gDisplayRecord);
}

// A double click on the item the click before marked opens the File
// Information window on it.
static void OnLayoutDoubleClick(LPARAM position) {
  // The casts to short keep the sign: coordinates can be negative when the pointer is left of or
  // above the client area.
  int x = (short)LOWORD(position), y = (short)HIWORD(position);
  int hit = HitTestPreviewItem(gLayoutWindow, x, y, -1, SOURCE_LAYOUT_WINDOW);
  if (hit < 0 || !gLayoutSelection.marked || gLayoutSelection.item != hit) return;
  // The tests run from left to right, so the current item changes only when no job thread runs and
  // the spooler is off.
  if (gJobThreadRunning || gSpoolerEnabled || !SetCurrentLayoutItem(hit, 1)) {
    MessageBeep(MB_OK);
    return;
  }
  // Posted, not sent, so this mouse handler returns before the command is carried out.
  if (gMainWindow) PostMessageA(gMainWindow, WM_COMMAND, CMD_FILE_INFO, 0);
}

static LRESULT OnLayoutMouse(HWND window, UINT message, WPARAM keys, LPARAM position) {
  if (gLayoutPaintPending) return 0;
  switch (message) {
  case WM_LBUTTONDBLCLK: OnLayoutDoubleClick(position); break;
  case WM_MOUSEMOVE:
    if (gRulerWindows[RULER_LAYOUT_HORIZONTAL])
      MoveRulerMarkers(window, POINT{(short)LOWORD(position), (short)HIWORD(position)}, 1);
    TrackPreviewDrag(window, keys, position, SOURCE_LAYOUT_WINDOW);
    break;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    gRightButtonDrag = message == WM_RBUTTONDOWN;
    // Ctrl with a press cancels a drag delay that is still running.
    if ((keys & MK_CONTROL) && !gDragDelayPassed) KillTimer(window, TIMER_DRAG_DELAY);
    BeginPreviewDrag(window, keys, position, SOURCE_LAYOUT_WINDOW);
    break;
  // The button releases: the remaining messages that LayoutWindowMessage passes on.
  default: {
    // A release that moved the item waits for the repaint before the next press.
    int moving = gDragInProgress ? gLayoutHoverIndex : -1;
    // Index and position are taken before the drag ends, to be compared afterwards. The layout
    // pointer is tested again then, as ending the drag may have changed it.
    bool valid = moving >= 0 && gCurrentLayout && moving < gCurrentLayout->itemCount;
    int32_t x = valid ? LayoutItemAt(moving)->x : 0, y = valid ? LayoutItemAt(moving)->y : 0;
    EndPreviewDrag(window, keys, position, SOURCE_LAYOUT_WINDOW);
    if (valid && gCurrentLayout && (LayoutItemAt(moving)->x != x || LayoutItemAt(moving)->y != y))
      gLayoutPaintPending = 1;
    if (keys & MK_CONTROL) OfferToDeleteItemPreview(window);
    break;
  }
  }
  return 0;
}

// ---- the job's other layouts ----

// Home, End, Page Up and Page Down and the saved-layout buttons page through
// the layouts of the job; not while a job or the spooler works on them.
static bool ShowOtherLayout(HWND window, int key, int number) {
  // Takes either a navigation key, or key 0 with the number of a saved layout. A refusal also
  // returns true: the beep is the answer, and the input goes no further.
  if (gJobThreadRunning || gSpoolerThreadRunning) {
    MessageBeep(MB_OK);
    return true;
  }
  if (key) NavigateSavedLayouts(key);
  else ShowSavedLayoutAt(number);
  InvalidateRect(window, nullptr, TRUE);
  return true;
}

static bool OnLayoutKey(HWND window, WPARAM key) {
  switch (key) {
  case VK_HOME:
  case VK_END:
  case VK_PRIOR:
  case VK_NEXT: return ShowOtherLayout(window, (int)key, 0);
  }
  return false;
}

// The restore commands form a run of ids that maps to numbers from 0: the id two after the first
// one asks for layout 2.
static bool OnLayoutCommand(HWND window, WORD id) {
  if (HandleLayoutZoomCommand(window, id)) return true;
  if (id == CMD_LAYOUT_PREVIOUS_SAVED) return ShowOtherLayout(window, VK_PRIOR, 0);
  if (id == CMD_LAYOUT_NEXT_SAVED) return ShowOtherLayout(window, VK_NEXT, 0);
  if (id >= CMD_LAYOUT_RESTORE_FIRST && id <= CMD_LAYOUT_RESTORE_LAST)
    return ShowOtherLayout(window, 0, id - CMD_LAYOUT_RESTORE_FIRST);
  return false;
}

// Cases that return have dealt with the message; those that break leave it to DefWindowProcA.
LRESULT LayoutWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CREATE:
    // The view starts without zoom, offsets or the scroll bar flag, so nothing carries over from
    // an earlier window.
    memset(&gLayoutView, 0, sizeof gLayoutView);
    gCurrentLayoutItem = gCurrentLayout && gCurrentLayout->itemCount > 0 ? gCurrentLayoutItem : -1;
    gPreviousLayoutItem = gLayoutHoverIndex = -1;
    // Set on creation because the WM_SIZE that follows already subtracts the ruler space from the
    // client size.
    gRulerSpace[1] = PreviewRulerSize(1);
    CreateDisplayRebar(window, ((CREATESTRUCTA*)lParam)->cx, GetDisplayFrame().toolBarHeight, 0);
    return 0;
  case WM_PAINT: return OnLayoutPaint(window);
  // Claims the background as erased, so Windows does not clear the window before a redraw, which
  // would flicker.
  case WM_ERASEBKGND: return 1;
  case WM_MOVE: SaveLayoutRect(window); return 0;
  case WM_SIZE: OnLayoutSize(window, wParam, lParam); return 0;
  case WM_KILLFOCUS:
    // Feeds the tracking a move with no button held, at 32767, the largest signed 16-bit
    // coordinate, so that the hover ends when the focus leaves.
    if (gLayoutHoverIndex != -1) TrackPreviewDrag(window, 0, MAKELPARAM(0x7FFF, 0x7FFF), SOURCE_LAYOUT_WINDOW);
    return 0;
  case WM_TIMER:
    // Windows timers repeat until they are killed; this makes both of them fire once.
    KillTimer(window, wParam);
    if (wParam == TIMER_DRAG_DELAY) gDragDelayPassed = 1;
    if (wParam == TIMER_HIGHLIGHT) {
      InvertItemRect(window, sHighlight.item);
      sHighlight = {-1, 0};
    }
    return 0;
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONUP: return OnLayoutMouse(window, message, wParam, lParam);
  case WM_KEYDOWN:
    if (OnLayoutKey(window, wParam)) return 0;
    break;
  case WM_HSCROLL:
  case WM_VSCROLL: ScrollLayoutView(window, message == WM_HSCROLL, LOWORD(wParam), (short)HIWORD(wParam)); return 0;
  case WM_COMMAND:
    if (HandleRebarCommand(window, wParam)) return 0;
    if (OnLayoutCommand(window, LOWORD(wParam))) return 0;
    break;
  case WM_NOTIFY:
    // The result of a custom draw notification steers the control's further drawing, so it is
    // returned as it comes.
    if (((const NMHDR*)lParam)->code == (UINT)NM_CUSTOMDRAW) return DrawSavedLayoutButton(window, (const NMHDR*)lParam);
    if (HandleRebarNotify(window, (const NMHDR*)lParam)) return 0;
    break;
  case WM_DESTROY: return OnLayoutDestroy(window);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---- the current item ----

int SetCurrentLayoutItem(int index, int quiet) {
  // Makes an item current by copying its data into the job globals that other code works from. An
  // index out of range, or a layout run in progress, changes none of them; the menu is brought up
  // to date and 0 returned.
  if (!gCurrentLayout || index < 0 || index >= gCurrentLayout->itemCount || gLayoutRunState != 0) {
    UpdateJobMenuItems(gMainWindow, gJobFilePath, 0);
    return 0;
  }
  int old = gCurrentLayoutItem;
  // Choosing the same item again keeps the previous one, so previous and current do not become
  // equal this way.
  if (old != index) gPreviousLayoutItem = old;
  gCurrentLayoutItem = index;
  const LayoutItem* item = LayoutItemAt(index);
  gJobRecord = item->jobRecord;
  gJobHeader = item->jobHeader;
  // A plain byte copy, bitmap handle included. The global record therefore shares the item's
  // bitmap and has to be cleared when that bitmap is deleted.
  memcpy(&gDisplayRecord, item->displayRecord, sizeof gDisplayRecord);
  gJobPageSize = item->pageExtent;
  gJobCrop = item->crop;
  gJobPageInfo.pageCount = (uint32_t)(item->pageCount > 0 ? item->pageCount : 1);
  gJobPageInfo.currentPage = (uint32_t)(item->pageIndex > 0 ? item->pageIndex : 0);
  // During tile editing the table being edited stays in place.
  if (!gTileEditMode) gCurrentTileTable = item->tileTable;
  gCurrentTileNumber = item->tileIndex;
  // Emptied first, so an item without tiles does not inherit the tile area of the one before.
  gCurrentTileArea = ImageCropBox{};
  if ((item->flags & ITEM_TILED) && item->tileTable)
    GetTileCropRect(item->tileTable, item->tileIndex, &gCurrentTileArea, item->rotation, 1, 0, 0);
  gJobScaleX = item->scaleX;
  gJobScaleY = item->scaleY;
  gJobRotation = item->rotation;
  lstrcpynA(gJobFilePath, item->path, sizeof gJobFilePath);
  // Without a title of its own the item shows the file name, the part of its path from nameOffset
  // on.
  const char* title = (item->flags & ITEM_HAS_TITLE) && item->title ? item->title : item->path + item->nameOffset;
  lstrcpynA(gJobFileTitle, title, sizeof gJobFileTitle);
  // A quiet call stops after the globals; the menu and the window are left to the caller.
  if (quiet) return 1;
  UpdateJobMenuItems(gMainWindow, gJobFilePath, 0);
  if (old != index && gLayoutWindow) RequestRefreshLayoutWindow();
  return 1;
}

// ---- thumbnails ----

static DisplayCacheRecord* ItemRecord(const LayoutItem* item) {
  // The record is kept as raw bytes inside the item. The const is cast away because drawing a
  // const item still updates its cached bitmap and flags.
  return (DisplayCacheRecord*)const_cast<uint8_t*>(item->displayRecord);
}

// Tells whether anyone besides the item at index still uses the bitmap, which decides whether it
// may be deleted. Pass -1 to leave no item out. Items marked as removed do not count as users.
int IsThumbnailShared(int index, HBITMAP bitmap) {
  if (!bitmap) return 0;
  auto holds = [&](const LayoutItem* items, int count, int skip) {
    for (int n = 0; n < count; n++)
      if (n != skip && !(items[n].flags & ITEM_REMOVED) && ItemRecord(&items[n])->bitmap == bitmap) return true;
    return false;
  };
  if (gCurrentLayout && holds(gCurrentLayout->items, gCurrentLayout->itemCount, index)) return 1;
  // A saved layout that shares the current item array is passed over: it was searched above, and
  // searching it again without the skipped index would make an item find itself.
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    if (node->items != (gCurrentLayout ? gCurrentLayout->items : nullptr) && holds(node->items, node->itemCount, -1))
      return 1;
  return 0;
}

// Gives -1 for an item outside the current array; IsThumbnailShared then skips no one.
static int ItemIndex(const LayoutItem* item) {
  if (!gCurrentLayout || item < gCurrentLayout->items || item >= gCurrentLayout->items + gCurrentLayout->itemCount)
    return -1;
  return (int)(item - gCurrentLayout->items);
}

// Loads the item's cache file into a bitmap of its own at half the largest
// size that can be made; null when it cannot be loaded.
static HBITMAP LoadThumbnail(const LayoutItem* item, DisplayCacheRecord* record) {
  DisplaySlot& slot = gDisplaySlots[1];
  // The offsets 4, 8 and 14 are those of biWidth, biHeight and biBitCount in a BITMAPINFOHEADER.
  int width = (int)DisplayHeaderField(1, DISPLAY_INFO_OFFSET + 4, 4);
  int height = (int)DisplayHeaderField(1, DISPLAY_INFO_OFFSET + 8, 4);
  int bits = (int)DisplayHeaderField(1, DISPLAY_INFO_OFFSET + 14, 2);
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 24)) return nullptr;
  FreeDisplaySlotBitmap(1);
  if (!CreateHalvedSlotBitmap(1, width, height, bits, slot.header + DISPLAY_PALETTE_OFFSET)) return nullptr;
  // A slot bitmap of 1000 by 600 is replaced by one of 500 by 300. A side of one pixel stays one,
  // since half of it would be 0.
  int halfW = slot.width / 2 > 0 ? slot.width / 2 : slot.width;
  int halfH = slot.height / 2 > 0 ? slot.height / 2 : slot.height;
  if ((halfW != slot.width || halfH != slot.height) &&
      !CreateDisplaySlotBitmap(1, halfW, halfH, bits, slot.header + DISPLAY_PALETTE_OFFSET))
    return nullptr;
  // The slot takes the rotation noted for the cache file, reduced to 0 to 3 quarter turns.
  slot.rotation = (int32_t)record->stamp.rotation & 3;
  // Pages are counted from 1 for the loader, so pageIndex 0 of a three-page job gives 1; a job
  // with one page passes 0.
  int page = item->pageCount >= 2 ? item->pageIndex + 1 : 0;
  if (!LoadDisplayFile(record->path, item->path, page, ItemIndex(item), 0) || !slot.bitmap) {
    FreeDisplaySlotBitmap(1);
    return nullptr;
  }
  // The item keeps the bitmap; the slot lends it its context to paint.
  HBITMAP bitmap = slot.bitmap;
  // Deleting the context does not delete the bitmap selected into it. The slot's fields are nulled
  // so that a later FreeDisplaySlotBitmap does not free what now belongs to the item.
  DeleteDC(slot.dc);
  slot.dc = nullptr, slot.bitmap = nullptr, slot.bits = nullptr;
  // From here the stamp tells how the loaded bitmap is turned; DrawItemThumbnail compares it with
  // the item to see when a reload is due.
  record->stamp.rotation = (uint32_t)NormalizeQuarterTurns(item->rotation, true) & 3;
  return bitmap;
}

// Returns 1 when the cached picture was painted and 0 when there is none to show. The bitmap is
// loaded on first use and stays in the item's record for later paints.
int DrawItemThumbnail(HDC dc, const LayoutItem* item, const RECT* frame) {
  DisplaySlot& slot = gDisplaySlots[1];
  DisplayCacheRecord* record = ItemRecord(item);
  if (!dc || !slot.header || !(record->flags & DISPLAY_RECORD_FOUND)) return 0;
  uint32_t rotation = (uint32_t)NormalizeQuarterTurns(item->rotation, true) & 3;
  // The item was turned since its bitmap was loaded. The handle is dropped here and loaded anew
  // below, and deleted only if no other item shows it.
  if (record->bitmap && record->stamp.rotation != rotation) {
    if (!IsThumbnailShared(ItemIndex(item), record->bitmap)) DeleteObject(record->bitmap);
    record->bitmap = nullptr;
  }
  if (!record->bitmap) record->bitmap = LoadThumbnail(item, record);
  if (!record->bitmap) {
    // Clearing the flag keeps later paints from trying the same failing load again.
    record->flags &= ~DISPLAY_RECORD_FOUND;
    return 0;
  }
  BITMAP info{};
  GetObjectA(record->bitmap, sizeof info, &info);
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return 0;
  HGDIOBJ old = SelectObject(memory, record->bitmap);
  // Copied after the load, which changes the slot itself. Until the copy is put back the slot
  // points at a bitmap it does not own, so the slot must not be freed in between.
  DisplaySlot kept = slot;
  slot.dc = memory, slot.bitmap = record->bitmap, slot.bits = (uint8_t*)info.bmBits;
  slot.width = info.bmWidth, slot.height = info.bmHeight, slot.bitCount = info.bmBitsPixel;
  // The item's rotation, crop and tile area stand in for the current job's.
  int16_t rotationKept = gJobRotation;
  ImageCropBox cropKept = gJobCrop, tileKept = gCurrentTileArea;
  gJobRotation = item->rotation;
  gJobCrop = item->crop;
  gCurrentTileArea = ImageCropBox{};
  if ((item->flags & ITEM_TILED) && item->tileTable)
    GetTileCropRect(item->tileTable, item->tileIndex, &gCurrentTileArea, item->rotation, 1, 0, 0);
  // One pixel on each side is left free for the item's frame.
  RECT inside{frame->left + 1, frame->top + 1, frame->right - 1, frame->bottom - 1};
  HDC paintKept = gPreviewPaintDC;
  gPreviewPaintDC = dc;
  int painted = PaintPreview(0, &inside);
  gPreviewPaintDC = paintKept;
  gJobRotation = rotationKept, gJobCrop = cropKept, gCurrentTileArea = tileKept;
  // The bitmap has to leave the context before it can be deleted, which the failure case below may
  // do.
  SelectObject(memory, old);
  DeleteDC(memory);
  slot = kept;
  // A failed paint counts like a failed load: the bitmap goes unless it is shared, and the record
  // is marked as not found.
  if (!painted) {
    if (!IsThumbnailShared(ItemIndex(item), record->bitmap)) DeleteObject(record->bitmap);
    record->bitmap = nullptr;
    record->flags &= ~DISPLAY_RECORD_FOUND;
    return 0;
  }
  return 1;
}
