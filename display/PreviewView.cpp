// The preview views: the zoom arithmetic (fit, set, zoom to a marquee), the
// visible part of the bitmap worked out at paint time, the scroll bars and
// their messages, and the painting of the job display from slot 0's bitmap.
// Zooms are hundredths of a percent of the physical size on the screen;
// visible parts are fractions of the bitmap in 1/10000.
#include "display/Display.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include <string.h>
#include <initializer_list>

// The zoom functions write the wanted part here as fractions and set VIEW_RECOMPUTE; PaintPreview
// then turns them into source pixels, drawn sizes and offsets, which the scroll bar functions and
// the rulers read. A change to the fractions without VIEW_RECOMPUTE leaves the source fields as
// they were.
PreviewView gDisplayView;
PreviewView gLayoutView;
SIZE gRulerSpace[2];
// Index 0 is the horizontal bar, 1 the vertical, 2 the corner between them; null where none
// stands, which DisplayScrollArea relies on.
HWND gDisplayScrollBars[3];
int64_t gDisplayBitmapPixelLimit;
// PaintPreview draws to this device context, so it has to be set before the call; while it is null
// nothing is painted and the call still returns 1.
HDC gPreviewPaintDC;

enum { BI_X_PELS = 38 }; // the info header's horizontal pixels per metre

// num / den rounded, halves away from zero; 0 for a zero denominator.
static int64_t RoundedRatio(int64_t num, int64_t den) {
  if (den == 0) return 0;
  // With the sign moved to the numerator, one division serves both signs: 5 / 2 gives 3 and -5 / 2
  // gives -3.
  if (den < 0) num = -num, den = -den;
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// num / den, rounded up only from above one half.
static int64_t RoundedAboveHalf(int64_t num, int64_t den) {
  if (den <= 0) return 0;
  // An exact half stays down: 5 / 2 gives 2, while 8 / 3 (remainder 2, twice that above 3) gives
  // 3.
  int64_t q = num / den, r = num % den;
  return 2 * r > den ? q + 1 : q;
}

// An inch is 0.0254 m, hence 254 / 10000: 3780 pixels per metre are 96.01, so 96 dpi.
static int32_t DpiOfPixelsPerMetre(int32_t pixelsPerMetre) {
  return (int32_t)RoundedRatio((int64_t)pixelsPerMetre * 254, 10000);
}

int32_t DisplayZoomForSize(int32_t bitmapPixels, int32_t screenPixels, int32_t pixelsPerMetre) {
  int64_t dpi = DpiOfPixelsPerMetre(pixelsPerMetre);
  int64_t den = (int64_t)bitmapPixels * gScreenDpiStep;
  if (den <= 0 || dpi <= 0 || screenPixels <= 0) return 0;
  // One more digit than the result needs is worked out, then rounded away. 600 bitmap pixels at
  // 300 dpi are 2 inches; shown on 192 screen pixels at a step of 96 they give 100000 tenths, so
  // 10000, which is 100 %. Unknown sizes or resolution have already returned 0, which callers take
  // as no zoom.
  int64_t tenths = (int64_t)screenPixels * dpi * 100000 / den;
  return (int32_t)RoundedRatio(tenths, 10);
}

static int32_t ClampZoom(int64_t zoom) {
  return zoom < ZOOM_MINIMUM ? ZOOM_MINIMUM : zoom > ZOOM_MAXIMUM ? ZOOM_MAXIMUM : (int32_t)zoom;
}

// Slot 0's horizontal resolution as its header gives it.
static int32_t DisplayPixelsPerMetreNow(void) {
  return gDisplaySlots[0].header ? (int32_t)DisplayHeaderField(0, BI_X_PELS, 4) : 0;
}

// The sheet's width or height (1/100 pt) at the screen step, in screen pixels.
static int32_t LayoutZoomForSize(int32_t screenPixels, int vertical) {
  // 7200 units make an inch, so a sheet 72000 wide at a step of 96 is 960 pixels; 480 screen
  // pixels for it then give 5000, or 50 %.
  int64_t sheet = (int64_t)CurrImageArea[vertical ? 1 : 0] * gScreenDpiStep / 7200;
  return sheet > 0 ? (int32_t)((int64_t)screenPixels * 10000 / sheet) : 0;
}

static int32_t ZoomForAxis(int layoutWindow, int vertical, int32_t screenPixels) {
  if (layoutWindow) return LayoutZoomForSize(screenPixels, vertical);
  const PreviewView& v = gDisplayView;
  // The horizontal resolution serves both axes, so a zoom means the same scale across and down.
  return DisplayZoomForSize(vertical ? v.imageHeight : v.imageWidth, screenPixels, DisplayPixelsPerMetreNow());
}

// Mode 1 takes the width's zoom, 2 the height's, any other value the larger of the two. The result
// is 0 while the client size or a zoom is unknown.
int ComputeFitZoom(int layoutWindow, int mode) {
  const PreviewView& v = layoutWindow ? gLayoutView : gDisplayView;
  if (v.clientWidth <= 0 || v.clientHeight <= 0) return 0;
  int32_t w = ZoomForAxis(layoutWindow, 0, v.clientWidth), h = ZoomForAxis(layoutWindow, 1, v.clientHeight);
  if (w <= 0 || h <= 0) return 0;
  int32_t zoom = mode == 1 ? w : mode == 2 ? h : (w > h ? w : h);
  // Above the width's zoom the image is too wide, so a bar will appear: with w 5000, h 8000, a
  // client height of 400 and a bar of 17, 383 pixels are left and the zoom drops to 7660. It never
  // drops below w, where the bar is no longer needed.
  if (zoom > w) { // a horizontal scroll bar takes room from the height
    int32_t less = ZoomForAxis(layoutWindow, 1, v.clientHeight - GetSystemMetrics(SM_CXHTHUMB));
    zoom = less > w ? less : w;
  }
  if (zoom > h) { // a vertical scroll bar takes room from the width
    int32_t less = ZoomForAxis(layoutWindow, 0, v.clientWidth - GetSystemMetrics(SM_CYVTHUMB));
    zoom = less > h ? less : h;
  }
  // Rounded down to a tenth of a percent (7668 becomes 7660), since rounding up could push the
  // image past the client area again.
  return ClampZoom(zoom / 10 * 10);
}

int PreviewFitMode(int layoutWindow) {
  int flags = (layoutWindow ? gLayoutView : gDisplayView).flags;
  // If several fit flags are set, page wins over width and width over height; -1 means that no fit
  // is active.
  return flags & VIEW_FIT_PAGE ? 0 : flags & VIEW_FIT_WIDTH ? 1 : flags & VIEW_FIT_HEIGHT ? 2 : -1;
}

// The job display's value is the one measured by the last PaintPreview, so it lags behind
// SetDisplayZoom until the next paint; the layout's is stored at once by SetLayoutZoom.
int PreviewZoom(int layoutWindow) { return (layoutWindow ? gLayoutView : gDisplayView).zoom; }

// The job display's rulers go with its scroll bars; painting makes them again.
static void DropDisplayRulers(void) {
  for (int i : {0, 2}) {
    // CreateRulers only makes a ruler where the entry is null and otherwise just invalidates the
    // old window, so the entry has to be emptied along with the window.
    if (gRulerWindows[i]) DestroyWindow(gRulerWindows[i]);
    gRulerWindows[i] = nullptr;
  }
}

// The zoom is not stored as such: it becomes the fraction of the bitmap's width that fills the
// client area, and PaintPreview works out the rest. Without a painted image (imageWidth 0) or a
// resolution the call changes nothing. The corner in visibleX and visibleY stays.
void SetDisplayZoom(int zoom) {
  PreviewView& v = gDisplayView;
  if (zoom <= 0 || v.imageWidth <= 0 || v.clientWidth <= 0) return;
  zoom = ClampZoom(zoom);
  int64_t dpi = DpiOfPixelsPerMetre(DisplayPixelsPerMetreNow());
  if (dpi <= 0 || gScreenDpiStep <= 0) return;
  // Bitmap pixels that fill the client width at this zoom.
  int64_t pixels = (int64_t)v.clientWidth * dpi * 10000 / ((int64_t)zoom * gScreenDpiStep);
  // For 800 client pixels, 300 dpi, 100 % and a step of 96, 2500 bitmap pixels fill the width; of
  // a bitmap 5000 wide that is 5000, one half. Values above 10000 are meant: the bitmap is then
  // narrower than the window.
  int64_t fraction = pixels * 10000 / v.imageWidth;
  v.visibleWidth = (int32_t)(fraction < 1 ? 1 : fraction > 1000000 ? 1000000 : fraction);
  // Zero tells RecomputeVisiblePart to derive the height from the width; an old height left here
  // would be taken as the wanted one.
  v.visibleHeight = 0;
  v.requestedZoom = zoom;
  v.flags |= VIEW_ZOOMED | VIEW_RECOMPUTE;
  // The bars carry ranges of the old zoom. They must go now, because CreatePreviewScrollBars does
  // nothing while VIEW_SCROLL_BARS is set.
  ResetPreviewView(0, 1);
  DropDisplayRulers();
}

void SetLayoutZoom(int zoom) {
  if (zoom <= 0) return;
  // Kept directly, as the layout view has no fraction to derive it from here; VIEW_RECOMPUTE marks
  // that what depends on it is out of date.
  gLayoutView.zoom = ClampZoom(zoom);
  gLayoutView.flags |= VIEW_RECOMPUTE;
  ResetPreviewView(0, 0);
}

void ZoomDisplayToSelection(const RECT* marquee) {
  PreviewView& v = gDisplayView;
  int32_t areaW = v.imageRect.right - v.imageRect.left, areaH = v.imageRect.bottom - v.imageRect.top;
  if (areaW <= 0 || areaH <= 0 || v.imageWidth <= 0 || v.imageHeight <= 0) return;
  // The marquee is in the same coordinates as imageRect and becomes 1/10000 of the image area.
  int64_t fx = (int64_t)(marquee->left - v.imageRect.left) * 10000 / areaW;
  int64_t fy = (int64_t)(marquee->top - v.imageRect.top) * 10000 / areaH;
  int64_t fw = (int64_t)(marquee->right - marquee->left) * 10000 / areaW;
  int64_t fh = (int64_t)(marquee->bottom - marquee->top) * 10000 / areaH;
  // In a zoomed view the area shows only a part, so the fractions are nested in it: with visibleX
  // 2000 and visibleWidth 5000, a marquee at 4000 that is 2000 wide becomes 4000 and 1000 of the
  // whole bitmap.
  if (v.flags & VIEW_ZOOMED) {
    fx = v.visibleX + (int64_t)v.visibleWidth * fx / 10000;
    fy = v.visibleY + (int64_t)v.visibleHeight * fy / 10000;
    fw = (int64_t)v.visibleWidth * fw / 10000;
    fh = (int64_t)v.visibleHeight * fh / 10000;
  }
  int64_t pw = fw * v.imageWidth / 10000, ph = fh * v.imageHeight / 10000;
  int32_t ppm = DisplayPixelsPerMetreNow();
  int32_t zx = DisplayZoomForSize((int32_t)(pw < 1 ? 1 : pw), areaW, ppm);
  int32_t zy = DisplayZoomForSize((int32_t)(ph < 1 ? 1 : ph), areaH, ppm);
  // The smaller zoom is the one at which the whole marquee fits on both axes. It serves only for
  // the check against the maximum; below that the fractions alone define the view.
  int32_t zoom = zx < zy ? zx : zy;
  if (zoom > ZOOM_MAXIMUM) {
    // The marquee's position is not taken over here: the view keeps its old corner and gets the
    // largest zoom allowed.
    SetDisplayZoom(ZOOM_MAXIMUM);
    ShowMessageBox(gResourceInstance, gDisplayWindow, IDS_VALUE_ABOVE_MAXIMUM, IDS_CAPTION_WARNING, nullptr,
                   MB_ICONEXCLAMATION);
  } else {
    v.visibleX = (int32_t)fx, v.visibleY = (int32_t)fy;
    v.visibleWidth = (int32_t)(fw < 1 ? 1 : fw), v.visibleHeight = (int32_t)(fh < 1 ? 1 : fh);
    // No round figure was asked for, so PaintPreview shows the zoom it measures.
    v.requestedZoom = 0;
  }
  v.flags |= VIEW_ZOOMED | VIEW_RECOMPUTE;
  ResetPreviewView(0, 1);
  DropDisplayRulers();
  if (gDisplayWindow) InvalidateRect(gDisplayWindow, nullptr, TRUE);
}

// With clear 0 only the scroll bars go and the zoom survives; with clear 1 the zoom, position and
// scroll ranges go too. For the layout view no window is destroyed, only the flag is dropped.
void ResetPreviewView(int clear, int jobDisplay) {
  PreviewView& v = jobDisplay ? gDisplayView : gLayoutView;
  if (jobDisplay) {
    for (HWND& bar : gDisplayScrollBars) {
      if (bar) DestroyWindow(bar);
      bar = nullptr;
    }
  }
  v.flags &= ~VIEW_SCROLL_BARS;
  if (!clear) return;
  PreviewView kept = v;
  memset(&v, 0, sizeof v);
  // VIEW_ZOOMED is not among what is carried over by name, so the view's state is rebuilt from the
  // fit bits and the sizes below, which no later step of a reset would restore.
  v.flags = kept.flags & VIEW_FIT_BITS;
  v.imageWidth = kept.imageWidth, v.imageHeight = kept.imageHeight;
  v.clientWidth = kept.clientWidth, v.clientHeight = kept.clientHeight;
  v.toolBarHeight = kept.toolBarHeight;
  v.imageRect = kept.imageRect;
}

// ---- scroll bars ----

int32_t ComputeScrollMaximum(int32_t full, int32_t margin, int32_t visible, int32_t* shift) {
  // The margin is the strip a scroll bar covers, so that the last rows can be scrolled clear of
  // it. Scroll messages carry 16 bits of thumb position, hence the halving. Rounding up keeps the
  // end reachable: 131073 becomes 65537, then 32769 with shift 2, which stands for 131076;
  // rounding down would end at 131072.
  int64_t maximum = (int64_t)full + margin - visible;
  if (maximum < 0) maximum = 0;
  *shift = 0;
  while (maximum > 65535) maximum = (maximum + 1) / 2, ++*shift;
  return (int32_t)maximum;
}

// A page keeps some overlap, less of it the smaller the view. With a thickness of 50, 1000 visible
// gives 900, 500 gives 425, 250 gives 188, and 150 gives the full 150.
int32_t ComputeScrollPage(int32_t visible, int32_t thickness) {
  if (visible >= 16 * thickness) return visible - 2 * thickness;
  if (visible >= 8 * thickness) return visible - thickness * 3 / 2;
  if (visible >= 4 * thickness) return visible - thickness * 5 / 4;
  return visible;
}

static HWND MakeScrollBar(HWND window, DWORD style, const RECT& r) {
  return CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, window, nullptr, gInstance, nullptr);
}

static void SetBarRange(HWND bar, int32_t maximum, int32_t position) {
  // No page size is set, so the thumb can reach the maximum itself; with one, Windows would stop
  // it a page earlier.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS, 0, maximum, 0, position, 0};
  SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

// fullWidth and fullHeight are the bitmap's size on an axis that needs a bar, else 0. The source
// fields must already be worked out, so PaintPreview calls this last. It may be called at every
// paint: the flag lets only the first call after a reset make bars.
void CreatePreviewScrollBars(HWND window, int fullWidth, int fullHeight) {
  PreviewView& v = gDisplayView;
  if ((v.flags & VIEW_SCROLL_BARS) || (!fullWidth && !fullHeight)) return;
  int vThick = GetSystemMetrics(SM_CYVTHUMB), hThick = GetSystemMetrics(SM_CXHTHUMB);
  const RECT& a = v.imageRect;
  bool both = fullWidth && fullHeight;
  if (fullWidth) {
    RECT r{a.left, a.bottom - hThick, a.right - (both ? vThick : 0), a.bottom};
    int32_t length = r.right - r.left;
    // The other bar's thickness in bitmap pixels: 17 screen pixels, with 2000 source pixels along
    // a bar of 1000, are 34.
    int32_t margin = (int32_t)RoundedRatio((int64_t)vThick * v.sourceWidth, length > 0 ? length : 1);
    v.hLineStep = v.sourceWidth / 4 > 0 ? v.sourceWidth / 4 : 1;
    v.hPageStep = ComputeScrollPage(v.sourceWidth, margin);
    v.hMaximum = ComputeScrollMaximum(fullWidth, margin, v.sourceWidth, &v.hShift);
    gDisplayScrollBars[0] = MakeScrollBar(window, SBS_HORZ, r);
    // Range and position are shifted alike; StepScrollPosition shifts the thumb back.
    SetBarRange(gDisplayScrollBars[0], v.hMaximum, v.sourceX >> v.hShift);
  }
  if (fullHeight) {
    RECT r{a.right - vThick, a.top, a.right, a.bottom - (both ? hThick : 0)};
    int32_t length = r.bottom - r.top;
    int32_t margin = (int32_t)RoundedRatio((int64_t)hThick * v.sourceHeight, length > 0 ? length : 1);
    v.vLineStep = v.sourceHeight / 4 > 0 ? v.sourceHeight / 4 : 1;
    v.vPageStep = ComputeScrollPage(v.sourceHeight - margin, margin);
    v.vMaximum = ComputeScrollMaximum(fullHeight, margin, v.sourceHeight, &v.vShift);
    gDisplayScrollBars[1] = MakeScrollBar(window, SBS_VERT, r);
    SetBarRange(gDisplayScrollBars[1], v.vMaximum, v.sourceY >> v.vShift);
  }
  if (both) {
    gDisplayScrollBars[2] = MakeScrollBar(window, SBS_SIZEBOX, RECT{a.right - vThick, a.bottom - hThick, a.right, a.bottom});
    // Disabled, the size box only fills the corner and cannot be dragged.
    EnableWindow(gDisplayScrollBars[2], FALSE);
  }
  v.flags |= VIEW_SCROLL_BARS;
}

// Works in bitmap pixels and changes nothing in the view. Codes without a movement, such as
// SB_ENDSCROLL, give -1, which MoveDisplayView ignores.
int64_t StepScrollPosition(const PreviewView& v, int horizontal, int64_t position, int code, int thumb) {
  int32_t shift = horizontal ? v.hShift : v.vShift;
  int64_t maximum = (int64_t)(horizontal ? v.hMaximum : v.vMaximum) << shift;
  int32_t line = horizontal ? v.hLineStep : v.vLineStep, page = horizontal ? v.hPageStep : v.vPageStep;
  int64_t moved = position;
  switch (code) {
  case SB_LINEUP: moved -= line; break;
  case SB_PAGEUP: moved -= page; break;
  case SB_LINEDOWN: moved += line; break;
  case SB_PAGEDOWN: moved += page; break;
  case SB_THUMBTRACK:
  // With shift 2 a thumb at 300 means bitmap pixel 1200, so dragging a large bitmap moves in steps
  // of 4 pixels.
  case SB_THUMBPOSITION: moved = (int64_t)thumb << shift; break;
  default: return -1;
  }
  if (moved < 0) moved = 0;
  if (moved > maximum) moved = maximum;
  return moved;
}

// Moves the visible part to position (bitmap pixels); with onScreen the
// pixels already shown move with it, else the image area is repainted; with
// withMarquee a standing marquee moves too.
static int MoveDisplayView(HWND window, int horizontal, int64_t moved, bool onScreen, bool withMarquee) {
  PreviewView& v = gDisplayView;
  int32_t& position = horizontal ? v.sourceX : v.sourceY;
  int32_t shift = horizontal ? v.hShift : v.vShift;
  if (moved < 0 || moved == position) return 0;
  int32_t image = horizontal ? v.imageWidth : v.imageHeight, full = horizontal ? v.fullWidth : v.fullHeight;
  int32_t oldOffset = horizontal ? v.offsetX : v.offsetY;
  position = (int32_t)moved;
  // Position, fraction and offset have to agree, since the rulers and crop box read the latter
  // two. In a bitmap of 8000 drawn 4000 wide in full, position 2000 gives fraction 2500 and offset
  // 1000.
  int32_t fraction = (int32_t)RoundedRatio(moved * 10000, image);
  int32_t offset = (int32_t)RoundedRatio((int64_t)fraction * full, 10000);
  (horizontal ? v.visibleX : v.visibleY) = fraction;
  (horizontal ? v.offsetX : v.offsetY) = offset;
  HWND bar = gDisplayScrollBars[horizontal ? 0 : 1];
  if (bar) SetScrollPos(bar, SB_CTL, (int)(moved >> shift), TRUE);
  // The picture moves against the view: an offset going from 100 to 140 gives -40, so the pixels
  // shift left or up by 40.
  int distance = oldOffset - offset;
  if (withMarquee) ScrollMarqueeWithView(window, horizontal, distance);
  if (!onScreen) {
    InvalidateRect(window, &v.imageRect, FALSE);
    return distance;
  }
  // Clipped to the area without the bars, or their pixels would be dragged along with the picture.
  RECT clip = DisplayScrollArea();
  ScrollWindowEx(window, horizontal ? distance : 0, horizontal ? 0 : distance, &clip, &clip, nullptr, nullptr,
                 SW_INVALIDATE);
  // Paints the uncovered strip at once, so that the next step does not copy a strip still
  // unpainted.
  UpdateWindow(window);
  return distance;
}

RECT DisplayScrollArea() {
  RECT area = gDisplayView.imageRect;
  if (gDisplayScrollBars[0]) area.bottom -= GetSystemMetrics(SM_CXHTHUMB);
  if (gDisplayScrollBars[1]) area.right -= GetSystemMetrics(SM_CYVTHUMB);
  return area;
}

void ScrollDisplayView(HWND window, int horizontal, int code, int thumb) {
  PreviewView& v = gDisplayView;
  // Without bars the maxima and steps do not belong to the present view.
  if (!(v.flags & VIEW_SCROLL_BARS)) return;
  int64_t moved = StepScrollPosition(v, horizontal, horizontal ? v.sourceX : v.sourceY, code, thumb);
  // Thumb tracking moves the pixels already on the screen.
  MoveDisplayView(window, horizontal, moved, code == SB_THUMBTRACK, true);
}

int64_t ScrollPositionBy(const PreviewView& v, int horizontal, int64_t position, int pixels) {
  int64_t maximum = (int64_t)(horizontal ? v.hMaximum : v.vMaximum) << (horizontal ? v.hShift : v.vShift);
  int64_t moved = position + pixels;
  return moved < 0 ? 0 : moved > maximum ? maximum : moved;
}

// Returns how far the picture moved on the screen, 0 at an end. A standing marquee is left alone,
// so the caller has to allow for that distance.
int ScrollDisplayViewBy(HWND window, int horizontal, int pixels) {
  PreviewView& v = gDisplayView;
  if (!(v.flags & VIEW_SCROLL_BARS)) return 0;
  int64_t moved = ScrollPositionBy(v, horizontal, horizontal ? v.sourceX : v.sourceY, pixels);
  return MoveDisplayView(window, horizontal, moved, true, false);
}

// ---- painting ----

// The size of width x height fitted into the area (whole multiples up, then
// shrunk with the 1 % tolerance).
static SIZE FitSize(int64_t width, int64_t height, int32_t areaWidth, int32_t areaHeight) {
  RECT r;
  PreviewFrame none{};
  ComputePreviewRect(&r, (int)width, (int)height, areaWidth, areaHeight, 1, 1, none, RECT{0, 0, 0, 0});
  // The fitted width and height are read from r.left and r.top, not from differences between
  // edges.
  return SIZE{r.left, r.top};
}

// The visible part at the paint after a zoom: the fractions give the source
// in bitmap pixels, the area's spare room on one axis is given to the source
// at the other axis' scale, and the drawn and full sizes follow. A visible
// part wider or higher than the bitmap is cut to the bitmap: on that axis
// the whole bitmap is seen, drawn at its full size at the zoom.
static void RecomputeVisiblePart(PreviewView& v, int32_t areaW, int32_t areaH) {
  int64_t w = (int64_t)v.visibleWidth * v.imageWidth / 10000, h = (int64_t)v.visibleHeight * v.imageHeight / 10000;
  if (w < 1) w = 1;
  // A visible height of 0, as a zoom leaves it, comes from the width alone.
  if (h < 1 && v.visibleHeight > 0) h = 1;
  SIZE fit = FitSize(w, h, areaW, areaH);
  // Spare screen width is filled with more bitmap at the scale of the height, and below the other
  // way round.
  if (fit.cx < areaW) w += RoundedAboveHalf((int64_t)(areaW - fit.cx) * h, areaH);
  // Has to be noted before the next line gives h a value. If the fit left the whole area height
  // free, a width of 2500 in an area of 800 x 600 gives a height of 1875.
  bool fromWidth = h == 0 && v.visibleHeight == 0;
  if (fit.cy < areaH) h += RoundedAboveHalf((int64_t)(areaH - fit.cy) * w, areaW);
  // A height that comes from the width alone and falls short of the bitmap
  // only by the width's cut pixel fraction (a zoom that fits the bitmap's
  // height) is the whole height: else its last row scrolls.
  if (fromWidth && h < v.imageHeight &&
      RoundedAboveHalf((int64_t)areaH * v.visibleWidth * v.imageWidth, (int64_t)areaW * 10000) >= v.imageHeight)
    h = v.imageHeight;
  if (h < 1) h = 1;
  v.sourceWidth = (int32_t)w, v.sourceHeight = (int32_t)h;
  v.visibleWidth = (int32_t)RoundedRatio(w * 10000, v.imageWidth);
  v.visibleHeight = (int32_t)RoundedRatio(h * 10000, v.imageHeight);
  // The full sizes below are divided by these fractions, so they may not be 0.
  if (v.visibleWidth < 1) v.visibleWidth = 1;
  if (v.visibleHeight < 1) v.visibleHeight = 1;
  v.sourceX = (int32_t)((int64_t)v.visibleX * v.imageWidth / 10000);
  v.sourceY = (int32_t)((int64_t)v.visibleY * v.imageHeight / 10000);
  SIZE drawn = FitSize(w, h, areaW, areaH);
  // The whole bitmap's size at this zoom: 800 pixels drawn for a fraction of 5000 make 1600.
  v.fullWidth = (int32_t)((int64_t)drawn.cx * 10000 / v.visibleWidth);
  v.fullHeight = (int32_t)((int64_t)drawn.cy * 10000 / v.visibleHeight);
  v.offsetX = (int32_t)((int64_t)v.fullWidth * v.visibleX / 10000);
  v.offsetY = (int32_t)((int64_t)v.fullHeight * v.visibleY / 10000);
  // Must follow the full sizes, which need the uncut fraction: 10000 source pixels of a bitmap
  // 5000 wide are a fraction of 20000, so 800 drawn make a full width of 400. Cut first, the
  // fraction would be 10000 and the bitmap would fill the area.
  if (w > v.imageWidth) v.sourceX = v.visibleX = v.offsetX = 0, v.sourceWidth = v.imageWidth, v.visibleWidth = 10000;
  if (h > v.imageHeight) v.sourceY = v.visibleY = v.offsetY = 0, v.sourceHeight = v.imageHeight, v.visibleHeight = 10000;
  // Later paints keep the source fields that scrolling sets; working them out again would round
  // the position to 1/10000 of the bitmap.
  v.flags &= ~VIEW_RECOMPUTE;
}

static void ReportStretchFailure(void) {
  char extra[256] = "";
  LoadStringA(gResourceInstance, IDS_DISPLAY_BITMAP_LOWER, extra, sizeof extra);
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_DISPLAY_BITMAP_ERROR, IDS_CAPTION_ERROR, extra, MB_ICONSTOP);
}

void DrawTileNumbers(HDC dc, const RECT& area, SIZE shown, POINT offset, TileTable* table) {
  if (!table) return;
  // Stored before the loop, which hands the table to GetTileBounds.
  table->previewSize[0] = shown.cx, table->previewSize[1] = shown.cy;
  LOGFONTA font{};
  if (DisplayFont.lfFaceName[0]) {
    font = DisplayFont;
  } else {
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
    if (!font.lfHeight) font.lfHeight = -GetSystemMetrics(SM_CYMENU) * 2 / 3;
  }
  font.lfHeight *= 2;
  font.lfWidth = 0;
  font.lfWeight = FW_EXTRALIGHT;
  font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  font.lfQuality = DRAFT_QUALITY;
  HFONT created = CreateFontIndirectA(&font);
  HGDIOBJ oldFont = created ? SelectObject(dc, created) : nullptr;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  COLORREF oldColour = SetTextColor(dc, RGB(255, 0, 0));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  for (uint32_t i = 0; i < table->count; i++) {
    int32_t r[4];
    if ((table->records[i].position & TILE_NOT_SELECTED) || !GetTileBounds((int32_t)i, gJobRotation, table, r))
      continue;
    // The bounds count from the full image's corner, so the part scrolled away is subtracted. One
    // pixel is added at the right and bottom because a RECT ends just past its last pixel.
    RECT tile{area.left + r[0] - offset.x, area.top + r[1] - offset.y, area.left + r[2] + 1 - offset.x,
              area.top + r[3] + 1 - offset.y};
    RECT seen;
    // Tiles out of view are skipped, but a number depends on the tile's index and not on how many
    // were drawn, so it stays the same while scrolling.
    if (!IntersectRect(&seen, &tile, &area)) continue;
    DrawDashedFrame(dc, &tile, false, false, false);
    InflateRect(&tile, -2, -2);
    char number[16];
    wsprintfA(number, "%d", CountTiles(table, (int32_t)i, true));
    DrawTextA(dc, number, -1, &tile, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  SelectObject(dc, oldPen);
  // A font must be out of the device context before it is deleted.
  if (created) SelectObject(dc, oldFont), DeleteObject(created);
}

// Returns 0 only when StretchBlt fails; having nothing to paint counts as success.
int PaintPreview(int jobDisplay, const RECT* rect) {
  if (jobDisplay && gDisplayWindow && IsIconic(gDisplayWindow)) return 1;
  const DisplaySlot& s = gDisplaySlots[jobDisplay ? 0 : 1];
  HDC target = gPreviewPaintDC;
  if (!s.bitmap || !s.dc || !target) return 1;
  if (gPaletteDevice && gDisplayPalette) {
    SelectPalette(target, gDisplayPalette, FALSE);
    RealizePalette(target);
  }
  PreviewView thumbnail{};
  // A thumbnail writes to a throwaway view, so the job display's zoom and position stay untouched.
  // Without a rect its area is empty and nothing is drawn.
  PreviewView& v = jobDisplay ? gDisplayView : thumbnail;
  RECT area = jobDisplay || !rect ? v.imageRect : *rect;
  int32_t areaW = area.right - area.left, areaH = area.bottom - area.top;
  if (areaW <= 0 || areaH <= 0) return 1;
  // The zoom functions read the bitmap's size from the view, so it is renewed at each paint.
  v.imageWidth = s.width, v.imageHeight = s.height;
  int64_t sx = 0, sy = 0, sw = s.width, sh = s.height;
  if (!jobDisplay) {
    // A thumbnail of a tile or of a cropped item shows only that part.
    const ImageCropBox* box = gCurrentTileArea.width && gCurrentTileArea.height ? &gCurrentTileArea
                              : gJobCrop.width && gJobCrop.height             ? &gJobCrop
                                                                             : nullptr;
    int32_t x = 0, y = 0, w = s.width, h = s.height;
    // A box that leaves no width or height is ignored and the whole bitmap is shown.
    if (box && ApplyCropBox(box, &x, &y, &w, &h, gJobRotation, false, true) && w > 0)
      sx = x, sy = y, sw = w, sh = h;
  }
  SIZE drawn = FitSize(sw, sh, areaW, areaH);
  bool zoomed = jobDisplay && (v.flags & VIEW_ZOOMED);
  if (zoomed) {
    if (v.flags & VIEW_RECOMPUTE) RecomputeVisiblePart(v, areaW, areaH);
    sx = v.sourceX, sy = v.sourceY, sw = v.sourceWidth, sh = v.sourceHeight;
    drawn = FitSize(sw, sh, areaW, areaH);
    // A source cut to the whole bitmap is drawn at the image's full size.
    if (sw == s.width && v.fullWidth > 0 && v.fullWidth < drawn.cx) drawn.cx = v.fullWidth;
    if (sh == s.height && v.fullHeight > 0 && v.fullHeight < drawn.cy) drawn.cy = v.fullHeight;
    // A visible part beyond the bitmap's right or bottom edge is cut.
    int64_t cw = sx + sw > s.width ? s.width - sx : sw, ch = sy + sh > s.height ? s.height - sy : sh;
    // The drawn size shrinks with the cut source, keeping the scale: from 4500 with 1000 wanted of
    // 5000, 500 remain and 800 drawn pixels become 400. It has to be reduced before sw is
    // replaced.
    if (cw < 1) cw = 1;
    if (ch < 1) ch = 1;
    if (cw < sw) drawn.cx = (LONG)(drawn.cx * cw / sw), sw = cw;
    if (ch < sh) drawn.cy = (LONG)(drawn.cy * ch / sh), sh = ch;
  }
  // 0 means that the area is filled; DisplayRulerSpan then takes the size of imageRect.
  v.drawnWidth = drawn.cx < areaW ? drawn.cx : 0;
  v.drawnHeight = drawn.cy < areaH ? drawn.cy : 0;
  // A crop box: its rectangle on the screen becomes the marquee and the
  // highlight, and only the cropped part is painted.
  bool cropped = jobDisplay && DisplayCropSet();
  RECT crop{};
  if (cropped) {
    // The box is applied to the whole image at the present scale and then moved by the scroll
    // offset, so it may lie partly outside the area.
    int32_t x = 0, y = 0, w = zoomed ? v.fullWidth : drawn.cx, h = zoomed ? v.fullHeight : drawn.cy;
    ApplyCropBox(&gJobCrop, &x, &y, &w, &h, gJobRotation, false, true);
    if (zoomed) x -= v.offsetX, y -= v.offsetY;
    crop = RECT{area.left + x, area.top + y, area.left + x + w, area.top + y + h};
    if (!gSelectionRegion) {
      gMarqueeRect = crop;
      InvalidateSelection(&crop, 0, 0, 0);
    }
    // The clipping is undone by RestoreDC before the dashed frame is drawn, so the frame is not
    // cut by it.
    SaveDC(target);
    IntersectClipRect(target, crop.left, crop.top, crop.right, crop.bottom);
  }
  SetStretchBltMode(target, COLORONCOLOR);
  BOOL stretched = StretchBlt(target, area.left, area.top, drawn.cx, drawn.cy, s.dc, (int)sx, (int)sy, (int)sw,
                              (int)sh, SRCCOPY);
  if (cropped) {
    RestoreDC(target, -1);
    HGDIOBJ pen = SelectObject(target, GetStockObject(BLACK_PEN));
    DrawDashedFrame(target, &crop, false, false, false);
    SelectObject(target, pen);
  }
  if (!stretched) {
    ReportStretchFailure();
    return 0;
  }
  if (!jobDisplay) return 1;
  // The tiles while they are edited, or of the tiled item shown.
  const LayoutItem* item = ShownDisplayItem();
  if (gCurrentTileTable && (gTileEditMode || (item && (item->flags & ITEM_TILED)))) {
    SIZE full = zoomed ? SIZE{v.fullWidth, v.fullHeight} : drawn;
    POINT offset = zoomed ? POINT{v.offsetX, v.offsetY} : POINT{0, 0};
    RECT shownArea{area.left, area.top, area.left + drawn.cx, area.top + drawn.cy};
    DrawTileNumbers(target, shownArea, full, offset, gCurrentTileTable);
  }
  if (gDisplayWindow) GetWindowRect(gDisplayWindow, &v.windowRect);
  // Measured from what was really drawn, as fitting and rounding can miss the requested zoom.
  v.zoom = DisplayZoomForSize((int32_t)sw, drawn.cx, DisplayPixelsPerMetreNow());
  int32_t shown = v.zoom;
  if (v.requestedZoom) {
    // Within 5 % of the request, but at least 5 percentage points, the requested figure is shown:
    // for 5000 the tolerance is 500, so a measured 5400 still reads 50 %. Only zoomPercent is
    // adjusted, not zoom.
    int32_t tolerance = v.requestedZoom / 20 > 500 ? v.requestedZoom / 20 : 500;
    int32_t difference = shown > v.requestedZoom ? shown - v.requestedZoom : v.requestedZoom - shown;
    if (difference < tolerance) shown = v.requestedZoom;
  }
  v.zoomPercent = (int32_t)RoundedRatio(shown, 100);
  // An axis gets a bar only if part of the bitmap is out of view there.
  if (zoomed && (v.sourceWidth < s.width || v.sourceHeight < s.height) && gDisplayWindow)
    CreatePreviewScrollBars(gDisplayWindow, v.sourceWidth < s.width ? s.width : 0,
                            v.sourceHeight < s.height ? s.height : 0);
  return 1;
}
