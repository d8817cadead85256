// The rulers of the job display and of the layout window (class
// "QMARCH:RULER"): the visible part's length (the sheet's, in the layout
// window) in the Units setting, labels spaced at least 25 screen pixels apart (more
// on finer screens), minor ticks between them, and in the horizontal ruler's
// corner the unit's abbreviation.
#include "display/Display.h"
#include "layout/LayoutModel.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <initializer_list>

// The rulers' units: the Units code, FormatLength's flags and divisor, the
// subdivisions of one unit, the corner's abbreviation, and the next smaller
// unit for a ruler too short to count one (0: none).
static const struct RulerUnit {
  int16_t units;
  uint32_t flags;
  uint16_t divisor;
  int subdivisions;
  const char* abbreviation;
  int16_t smaller;
} kRulerUnits[] = {
    {UNITS_POINTS, LENGTH_POINTS, 100, 10, "PP", 0},
    {UNITS_PICAS, LENGTH_PICAS | LENGTH_DECIMAL_PICAS, 100, 12, "PI", UNITS_POINTS},
    {UNITS_INCHES, LENGTH_INCHES, 1000, 8, "IN", 0},
    {UNITS_FEET, LENGTH_FEET, 1000, 12, "FT", UNITS_INCHES},
    {UNITS_MILLIMETRES, LENGTH_MILLIMETRES, 100, 10, "MM", 0},
    {UNITS_CENTIMETRES, LENGTH_CENTIMETRES, 1000, 10, "CM", UNITS_MILLIMETRES},
    {UNITS_METRES, LENGTH_METRES, 1000, 10, "M", UNITS_CENTIMETRES},
    {UNITS_PIXELS, LENGTH_PIXELS, 100, 10, "X", 0},
};

static const RulerUnit& FindRulerUnit(int units) {
  for (const RulerUnit& u : kRulerUnits)
    if (u.units == units) return u;
  return kRulerUnits[2]; // inches
}

// A length of 1/100 pt in a unit, as FormatLength writes it.
static double LengthInUnit(int32_t length, const RulerUnit& unit) {
  char text[80] = "";
  FormatLength(length, unit.divisor, text, unit.flags | LENGTH_NO_SUFFIX);
  return atof(text);
}

RulerScale ComputeRulerScale(int32_t pixels, double units, int minimumSpacing, int subdivisions) {
  RulerScale r{};
  if (pixels <= 0 || units <= 0) return r;
  r.pixelsPerUnit = pixels / units;
  r.step = 1;
  r.subdivisions = subdivisions;
  if (lround(r.pixelsPerUnit) < minimumSpacing) {
    int n = 2;
    while (lround(n * r.pixelsPerUnit) < 2 * minimumSpacing && n < 1000000) n++;
    r.step = n <= 6 ? 5 : n <= 10 ? 10 : n <= 25 ? 25 : n <= 50 ? 50 : n <= 100 ? 100 : (n + 99) / 100 * 100;
    r.subdivisions = r.step % 2 ? 5 : 10;
  }
  double interval = r.step * r.pixelsPerUnit;
  if (interval < 9) r.minorTicks = -1;
  else if (interval / r.subdivisions >= 8) r.minorTicks = r.subdivisions - 1;
  else if (r.subdivisions / 2 > 0 && interval / (r.subdivisions / 2) >= 8) r.minorTicks = r.subdivisions / 2 - 1;
  else if (interval >= 16) r.minorTicks = 1;
  else r.minorTicks = 0;
  return r;
}

int RulerTickLength(int tick, int minorTicks, int thickness) {
  if (tick == 0) return thickness / 2; // a label tick
  int t = minorTicks;
  if (t % 2 == 1 && tick == (t + 1) / 2) return thickness * 3 / 8;
  if (t >= 7 && (t / 2) % 2 == 1 && (tick == (t + 1) / 4 || tick == 3 * (t + 1) / 4)) return thickness * 5 / 16;
  return thickness / 4;
}

// The minimum label spacing for the screen's resolution.
static int MinimumLabelSpacing(void) {
  int spacing = gScreenDpiX >= 101 ? 50 : 25;
  if (gScreenDpiX >= 201) spacing *= 2;
  if (gScreenDpiX >= 401) spacing *= 2;
  return spacing;
}

int32_t ComputeDisplayAxisScale(int vertical, int32_t* length, int32_t* offset) {
  const PreviewView& v = gDisplayView;
  const DisplaySlot& s = gDisplaySlots[0];
  *length = *offset = 0;
  int32_t ppm = s.header ? (int32_t)DisplayHeaderField(0, vertical ? 42 : 38, 4) : 0;
  int32_t pixels = vertical ? s.height : s.width;
  if (ppm <= 0 || pixels <= 0) return 0; // no resolution: a ruler without ticks
  // pixels / (ppm x 0.0254) inches, in 1/100 pt.
  *length = (int32_t)llround((double)pixels * 7200.0 * 10000.0 / ((double)ppm * 254.0));
  if (!(v.flags & VIEW_ZOOMED)) return *length;
  int32_t fraction = vertical ? v.visibleHeight : v.visibleWidth, position = vertical ? v.visibleY : v.visibleX;
  if (fraction > 10000) fraction = 10000;
  *offset = (int32_t)(((int64_t)*length * position + 5000) / 10000);
  return (int32_t)(((int64_t)*length * fraction + 5000) / 10000);
}

SIZE PreviewRulerSize(int layoutWindow) {
  bool on = layoutWindow ? WinLayRulers == 1834 : WinDispRulers == 1827;
  if (!on) return SIZE{0, 0};
  return SIZE{2 * GetSystemMetrics(SM_CXHTHUMB), GetSystemMetrics(SM_CYVTHUMB) * 3 / 2};
}

int32_t ComputeLayoutAxisScale(int vertical, int32_t* length, int32_t* offset) {
  *length = CurrImageArea[vertical ? 1 : 0] > 0 ? CurrImageArea[vertical ? 1 : 0] : 0;
  *offset = 0;
  const PreviewView& v = gLayoutView;
  int32_t origin = (v.flags & VIEW_ZOOMED) ? (vertical ? v.offsetY : v.offsetX) : 0;
  // The sheet's margin from the drawing's start (after the rulers).
  int32_t margin = gCurrentLayout ? gCurrentLayout->sheetView[vertical ? 1 : 0] - (vertical ? gRulerSpace[1].cy : gRulerSpace[1].cx) : 0;
  int32_t full = gCurrentLayout ? gCurrentLayout->sheetView[vertical ? 3 : 2] : 0;
  if (origin > margin && full > 0) *offset = (int32_t)((int64_t)(origin - margin) * *length / full);
  return *length;
}

void CreateRulers(HWND window, int layoutWindow) {
  SIZE size = PreviewRulerSize(layoutWindow);
  int slot = layoutWindow ? 1 : 0;
  gRulerSpace[slot] = size;
  if (!size.cx || !size.cy) return;
  RECT client;
  GetClientRect(window, &client);
  // The layout window has no tool bar below its drawing.
  int bottom = client.bottom - (layoutWindow ? 0 : GetDisplayFrame().toolBarHeight);
  int rulers[2] = {layoutWindow ? RULER_LAYOUT_HORIZONTAL : RULER_DISPLAY_HORIZONTAL,
                   layoutWindow ? RULER_LAYOUT_VERTICAL : RULER_DISPLAY_VERTICAL};
  for (int i : rulers) {
    if (gRulerWindows[i]) {
      InvalidateRect(gRulerWindows[i], nullptr, TRUE);
      continue;
    }
    bool horizontal = i == rulers[0];
    gRulerWindows[i] = CreateWindowExA(
        0, "QMARCH:RULER", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, horizontal ? 0 : size.cy,
        horizontal ? client.right : size.cx, horizontal ? size.cy : bottom - size.cy, window, nullptr, gInstance,
        nullptr);
  }
}

// What one ruler shows: the length it counts (1/100 pt) from offset, over
// drawn screen pixels that begin at start on the ruler's own axis.
struct RulerSpan {
  int32_t visible, offset;
  int drawn, start;
  int end; // no ticks past it (the sheet's end), -1 the ruler's end
};

static RulerSpan DisplayRulerSpan(bool horizontal) {
  RulerSpan span{};
  int32_t length = 0;
  span.visible = ComputeDisplayAxisScale(!horizontal, &length, &span.offset);
  const PreviewView& v = gDisplayView;
  span.drawn = horizontal ? (v.drawnWidth ? v.drawnWidth : v.imageRect.right - v.imageRect.left)
                          : (v.drawnHeight ? v.drawnHeight : v.imageRect.bottom - v.imageRect.top);
  span.start = horizontal ? gRulerSpace[0].cx : 0;
  span.end = -1;
  return span;
}

// The layout window's rulers count the sheet from its edge (in window
// pixels less the scroll origin); the vertical ruler begins below the
// horizontal one.
static RulerSpan LayoutRulerSpan(HWND ruler, bool horizontal) {
  RulerSpan span{};
  int32_t length = 0;
  span.visible = ComputeLayoutAxisScale(!horizontal, &length, &span.offset);
  if (!gCurrentLayout) return RulerSpan{};
  const int32_t* view = gCurrentLayout->sheetView;
  const PreviewView& v = gLayoutView;
  bool zoomed = (v.flags & VIEW_ZOOMED) != 0;
  POINT edge{view[0] - (zoomed ? v.offsetX : 0), view[1] - (zoomed ? v.offsetY : 0)};
  POINT area{gRulerSpace[1].cx, gRulerSpace[1].cy}; // where the drawing starts
  MapWindowPoints(GetParent(ruler), ruler, &edge, 1);
  MapWindowPoints(GetParent(ruler), ruler, &area, 1);
  span.drawn = horizontal ? view[2] : view[3];
  span.start = horizontal ? edge.x : edge.y;
  span.end = span.start + span.drawn;
  // Scrolled past the sheet's edge: the ruler counts from the drawing's start.
  if (span.offset > 0) span.start = horizontal ? area.x : area.y;
  return span;
}

// Ticks and labels along one ruler, up to pixels along its own axis,
// thickness across.
static void DrawRulerScale(HDC dc, bool horizontal, const RulerSpan& span, int pixels, int thickness) {
  const RulerUnit* unit = &FindRulerUnit(Units);
  double units = span.visible > 0 ? LengthInUnit(span.visible, *unit) : 0;
  while (units <= 0 && span.visible > 0 && unit->smaller) {
    unit = &FindRulerUnit(unit->smaller);
    units = LengthInUnit(span.visible, *unit);
  }
  RulerScale scale = ComputeRulerScale(span.drawn, units, MinimumLabelSpacing(), unit->subdivisions);
  if (scale.pixelsPerUnit <= 0 || scale.minorTicks < 0) return;
  double first = span.offset > 0 ? LengthInUnit(span.offset, *unit) : 0;
  int end = span.end >= 0 && span.end < pixels ? span.end : pixels;
  int divisions = scale.minorTicks + 1;
  double tickUnits = (double)scale.step / divisions;
  // From the label at or before the start, in the labels' phase.
  long label = (long)floor(first / scale.step) * scale.step;
  SetBkMode(dc, TRANSPARENT);
  for (long k = 0;; k++) {
    double value = label + k * tickUnits;
    double at = (value - first) * scale.pixelsPerUnit;
    int p = span.start + (int)lround(at);
    if (p > end) break;
    if (at < 0 || p < 0) continue;
    int tick = (int)(k % divisions);
    int tickLength = RulerTickLength(tick, scale.minorTicks, thickness);
    if (horizontal) {
      MoveToEx(dc, p, thickness, nullptr);
      LineTo(dc, p, thickness - tickLength);
    } else {
      MoveToEx(dc, thickness, p, nullptr);
      LineTo(dc, thickness - tickLength, p);
    }
    if (tick != 0 || value <= first) continue;
    char text[24];
    wsprintfA(text, "%ld", (long)lround(value));
    SIZE size;
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    if (horizontal && p + size.cx / 2 <= end) TextOutA(dc, p - size.cx / 2, 1, text, lstrlenA(text));
    if (!horizontal && p + size.cy / 2 <= end) TextOutA(dc, 1, p - size.cy / 2, text, lstrlenA(text));
  }
}

// The sheet's edge, while in view, carries a half-length tick labelled 0.
static void DrawSheetEdge(HDC dc, bool horizontal, const RulerSpan& span, int corner, int thickness) {
  if (span.visible <= 0 || span.offset > 0 || span.start < corner) return;
  int p = span.start;
  if (horizontal) {
    MoveToEx(dc, p, thickness, nullptr);
    LineTo(dc, p, thickness - thickness / 2);
  } else {
    MoveToEx(dc, thickness, p, nullptr);
    LineTo(dc, thickness - thickness / 2, p);
  }
  SIZE size;
  GetTextExtentPoint32A(dc, "0", 1, &size);
  if (horizontal)
    TextOutA(dc, p - size.cx / 2 >= corner ? p - size.cx / 2 : corner, 1, "0", 1);
  else
    TextOutA(dc, 1, p - size.cy / 2 >= 0 ? p - size.cy / 2 : 0, "0", 1);
}

static LRESULT PaintRuler(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  // The variable-pitch system font at its smallest readable size (wine
  // scales its fonts down to a pixel, so the size follows the ruler).
  int thickness = client.bottom < client.right ? client.bottom : client.right;
  HFONT font = CreateFontA(-(thickness / 2 > 8 ? thickness / 2 : 8), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(ANSI_VAR_FONT));
  bool layout = window == gRulerWindows[RULER_LAYOUT_HORIZONTAL] || window == gRulerWindows[RULER_LAYOUT_VERTICAL];
  bool horizontal = window == gRulerWindows[RULER_DISPLAY_HORIZONTAL] || window == gRulerWindows[RULER_LAYOUT_HORIZONTAL];
  RulerSpan span = layout ? LayoutRulerSpan(window, horizontal) : DisplayRulerSpan(horizontal);
  if (horizontal) {
    // The corner above the vertical ruler: a two-line divider and the unit.
    int corner = gRulerSpace[layout ? 1 : 0].cx;
    MoveToEx(dc, corner - 3, 0, nullptr);
    LineTo(dc, corner - 3, client.bottom);
    MoveToEx(dc, corner - 1, 0, nullptr);
    LineTo(dc, corner - 1, client.bottom);
    const char* abbreviation = FindRulerUnit(Units).abbreviation;
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 2, 1, abbreviation, lstrlenA(abbreviation));
    if (span.start < corner) span.start = corner;
    DrawRulerScale(dc, true, span, client.right, client.bottom);
    if (layout) DrawSheetEdge(dc, true, span, corner, client.bottom);
  } else {
    DrawRulerScale(dc, false, span, client.bottom, client.right);
    if (layout) DrawSheetEdge(dc, false, span, 0, client.right);
  }
  SelectObject(dc, oldFont);
  if (font) DeleteObject(font);
  EndPaint(window, &paint);
  return 0;
}

// ---- markers ----
// The marker last inverted in each ruler (its position on the ruler's own
// axis), -1 none; a ruler made again starts without one.
static int sMarker[4] = {-1, -1, -1, -1};
static HWND sMarkerRuler[4];

LRESULT CALLBACK RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT:
    // Painting clears the marker.
    for (int i = 0; i < 4; i++)
      if (sMarkerRuler[i] == window) sMarker[i] = -1;
    return PaintRuler(window);
  case WM_DESTROY:
    for (HWND& ruler : gRulerWindows)
      if (ruler == window) ruler = nullptr;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}


// The marker is one line across the ruler, inverted (drawing it again puts
// the ruler back).
static void InvertMarker(HWND ruler, bool horizontal, int at) {
  RECT client;
  GetClientRect(ruler, &client);
  HDC dc = GetDC(ruler);
  if (!dc) return;
  if (horizontal)
    PatBlt(dc, at, 0, 1, client.bottom, DSTINVERT);
  else
    PatBlt(dc, 0, at, client.right, 1, DSTINVERT);
  ReleaseDC(ruler, dc);
}

void MoveRulerMarkers(HWND window, POINT point, int layoutWindow) {
  int rulers[2] = {layoutWindow ? RULER_LAYOUT_HORIZONTAL : RULER_DISPLAY_HORIZONTAL,
                   layoutWindow ? RULER_LAYOUT_VERTICAL : RULER_DISPLAY_VERTICAL};
  for (int k = 0; k < 2; k++) {
    int i = rulers[k];
    HWND ruler = gRulerWindows[i];
    if (!ruler || !IsWindow(ruler)) continue;
    POINT p = point;
    MapWindowPoints(window, ruler, &p, 1);
    int at = k == 0 ? p.x : p.y;
    if (sMarkerRuler[i] != ruler) sMarker[i] = -1, sMarkerRuler[i] = ruler;
    if (at == sMarker[i]) continue;
    if (sMarker[i] >= 0) InvertMarker(ruler, k == 0, sMarker[i]);
    InvertMarker(ruler, k == 0, at);
    sMarker[i] = at;
  }
}
