// The curve graph control: draws a tone curve (or a power curve) with its
// frame, ticks and labels into a control, records where the points landed,
// and, subclassed in the curve editor, lets the operator drag the points
// through the preview windows' mouse-editing routines.
#include <windows.h>
#include <cmath>
#include <cstdio>

#include "colour/Colour.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"

// Draws a tone curve or a power curve into a window and turns mouse dragging on that drawing into
// messages to the parent window. A draw with recordPoints set fills gCurveGraphPoints, and the
// mouse handlers later read the position of gCurveDragPoint from it, so a recording draw has to
// come before a drag. The drag itself is decided by the routines in gCurveGraphDrag, each of which
// may be null. The window procedure only adds to the control's behaviour, since each message still
// goes on to the previous procedure.
RECT gCurveGraphFrames[CURVE_GRAPH_COUNT];
// One entry per 5 % step, x then y in the coordinates of the DC drawn to; 0xFFFF in both means the
// point has no position.
uint16_t gCurveGraphPoints[21][2];
uint16_t gCurveDragPoint = CURVE_GRAPH_NO_POINT;
WNDPROC gCurveGraphPrevProc;
int gCurveEditorPointDisplay;
CurveGraphDragRoutines gCurveGraphDrag;

enum { TIMER_DRAG_DELAY = 3 };

static int RoundHalfAway(double value) { return (int)(value < 0 ? value - 0.5 : value + 0.5); }
// The low 16 bits hold the value in 1/100 %, with 10000 as full height; the bits above carry flags
// and must be masked off before comparing.
static bool PointLeftOut(CurvePoint point) { return (point & 0xFFFF) >= CURVE_POINT_UNSET; }
// The two rules meet at 192, where 192 / 64 is also 3; an extent of 640 gives 10.
static int TickLength(int extent) { return extent < 192 ? 3 : extent / 64; }

static void RecordPoint(int index, int x, int y) {
  gCurveGraphPoints[index][0] = (uint16_t)x;
  gCurveGraphPoints[index][1] = (uint16_t)y;
}

// Frame, ticks on the bottom and left edges, and in labelled drawing the
// three labels under the frame. frame holds the plot area: its right and
// bottom are the 100 % lines.
static void DrawGraphFrame(HDC dc, const RECT& frame, int halfScale, int labelled) {
  // Rectangle leaves out its right and bottom edge, so the added 1 puts the border exactly on the
  // 100 % lines.
  Rectangle(dc, frame.left, frame.top, frame.right + 1, frame.bottom + 1);
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  for (int k = 1; k <= 3; k++) {
    int length = TickLength(height) * (k == 2 ? 2 : 1);
    int x = frame.left + width * k / 4;
    MoveToEx(dc, x, frame.bottom, nullptr);
    LineTo(dc, x, frame.bottom - length);
    // Half scale keeps just the middle tick on the left edge; the bottom edge has its three ticks
    // in either case.
    if (halfScale && k != 2) continue;
    length = TickLength(width) * (k == 2 ? 2 : 1);
    int y = frame.bottom - height * k / 4;
    MoveToEx(dc, frame.left, y, nullptr);
    LineTo(dc, frame.left + length, y);
  }
  if (!labelled) return;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_TOP);
  for (int k = 0; k <= 2; k++) {
    char label[8];
    if (k == 0)
      snprintf(label, sizeof label, "0");
    else
      snprintf(label, sizeof label, "%d%%", k * 50);
    TextOutA(dc, frame.left + width * k / 2, frame.bottom + 1, label, lstrlenA(label));
  }
  // The DC may belong to the caller, so alignment and background mode are put back.
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
}

// The labelled frame inside rect: square-sided by the text it leaves room
// for, centred above one line of text. false when the rectangle is too small.
static bool PlaceLabelledFrame(HDC dc, const RECT& rect, RECT* frame) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  SIZE text;
  if (w <= 0 || h <= 0 || !GetTextExtentPoint32A(dc, "100%", 4, &text)) return false;
  int side = w - text.cx - 4 < w - text.cy - 4 ? w - text.cx - 4 : w - text.cy - 4;
  if (side <= 0) return false;
  // Gives the frame the proportions of rect, rounded to the nearest pixel. With w 200, h 101 and
  // side 150 the exact height is 75.75, and (30300 + 200) / 400 gives 76. The 64-bit product keeps
  // large rectangles from overflowing.
  int height = (int)(((int64_t)side * h * 2 + w) / ((int64_t)w * 2));
  if (height <= 0) return false;
  frame->left = rect.left + (w - side) / 2;
  frame->top = rect.top + (h - text.cy - height) / 2;
  frame->right = frame->left + side;
  frame->bottom = frame->top + height;
  return true;
}

// Makes a font from the one now selected in the DC, at nine tenths of its height and no heavier
// than FW_EXTRALIGHT. The caller must delete it; on null the labels are drawn in the DC's current
// font.
static HFONT CreateLabelFont(HDC dc) {
  TEXTMETRICA metrics;
  char face[LF_FACESIZE] = "";
  if (!GetTextMetricsA(dc, &metrics)) return nullptr;
  GetTextFaceA(dc, sizeof face, face);
  int weight = metrics.tmWeight < FW_EXTRALIGHT ? metrics.tmWeight : FW_EXTRALIGHT;
  return CreateFontA(metrics.tmHeight * 9 / 10, 0, 0, 0, weight, 0, 0, 0, metrics.tmCharSet, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, metrics.tmPitchAndFamily, face);
}

// The curve (or the power curve of gamma in 1/100) through the frame.
static void DrawGraphCurve(HDC dc, const RECT& frame, ColorCurve* curve, int gamma, int gammaMode, int recordPoints,
                           int halfScale) {
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  int scale = halfScale ? 2 : 1;
  int y0 = 0;
  if (!gammaMode && !PointLeftOut(curve->points[0])) {
    // Half scale doubles heights, so 50 % reaches the top: a value of 2500 in a frame 200 high
    // gives 100 instead of 50.
    y0 = RoundHalfAway((double)(curve->points[0] & 0xFFFF) * height * scale / 10000.0);
    if (y0 > height) y0 = height;
  }
  MoveToEx(dc, frame.left, frame.bottom - y0, nullptr);
  if (recordPoints && !gammaMode) RecordPoint(0, frame.left, frame.bottom - y0);
  // Writes to the caller's curve: an unset last point becomes 100 %, or 0 in half scale, with its
  // flag bits kept, so that the line has an end at the right edge.
  if (!gammaMode && PointLeftOut(curve->points[20]))
    curve->points[20] = (curve->points[20] & 0xFFFF0000u) | (halfScale ? 0 : 10000);
  int steps = gammaMode ? 99 : 20;
  double previousX = 0, previousY = y0;
  for (int k = 1; k <= steps; k++) {
    double x, y;
    unsigned flags = 0;
    if (gammaMode) {
      x = width * k / 100.0;
      y = height * pow(k / 100.0, gamma / 100.0);
    } else {
      // previousX and previousY stay as they are, so the next set point is joined straight to the
      // last one drawn, and the skipped point gets no recorded position.
      if (PointLeftOut(curve->points[k])) continue;
      x = width * k * 5 / 100.0;
      y = (curve->points[k] & 0xFFFF) * (double)height / 10000.0;
      flags = curve->points[k] >> 16 & 0xFF;
    }
    y *= scale;
    if (x > width) x = width;
    // A point above the frame is pulled towards the lower left corner until it meets the top edge.
    // In half scale, with width 200 and height 100, point 16 at 8000 lies at (160, 160) and is
    // drawn at (100, 100).
    if (y > height) {
      x = x * height / y;
      y = height;
    }
    // The flags turn the slope into a step: 2 goes across at the old height and then up or down, 1
    // changes height first and then goes across. When both are set, 2 wins.
    if (flags & 2)
      LineTo(dc, frame.left + RoundHalfAway(x), frame.bottom - RoundHalfAway(previousY));
    else if (flags & 1)
      LineTo(dc, frame.left + RoundHalfAway(previousX), frame.bottom - RoundHalfAway(y));
    LineTo(dc, frame.left + RoundHalfAway(x), frame.bottom - RoundHalfAway(y));
    if (recordPoints && !gammaMode) RecordPoint(k, frame.left + RoundHalfAway(x), frame.bottom - RoundHalfAway(y));
    previousX = x;
    previousY = y;
  }
}

// A null curve draws the power curve, also with halfScale, and is never
// read or written; a rectangle too small for a frame draws nothing.
int DrawCurveGraph(HWND window, HDC dc, const RECT* rect, int graphIndex, ColorCurve* curve, int gamma,
                   int gammaMode, int plain, int recordPoints, int halfScale) {
  HDC target = AcquireWindowDC(window, dc, 0);
  if (!target) return 0;
  // Without a DC from the caller the graph is drawn plain, whatever was asked for.
  if (!dc) plain = 1;
  // A missing curve forces the power curve before half scale is looked at, so half scale can
  // switch back to the table only when there is one to read.
  if (!curve) gammaMode = 1;
  else if (halfScale) gammaMode = 0;
  RECT area;
  if (rect)
    area = *rect;
  else
    GetClientRect(window, &area);
  // Rectangle fills its inside with the selected brush, which therefore has to be the background.
  HGDIOBJ oldBrush = SelectObject(target, gBackgroundBrush ? (HGDIOBJ)gBackgroundBrush : GetStockObject(WHITE_BRUSH));
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  RECT frame;
  bool placed;
  if (plain) {
    // The last pixel column and row are taken as the 100 % lines, because the frame is drawn with
    // its right and bottom edges included.
    frame = {area.left, area.top, area.right - 1, area.bottom - 1};
    placed = frame.right > frame.left && frame.bottom > frame.top;
    if (placed) FillRect(target, &area, gBackgroundBrush ? gBackgroundBrush : (HBRUSH)GetStockObject(WHITE_BRUSH));
  } else {
    font = CreateLabelFont(target);
    if (font) oldFont = SelectObject(target, font);
    placed = PlaceLabelledFrame(target, area, &frame);
    // Only labelled drawing stores its frame; an index out of range still draws but stores
    // nothing.
    if (placed && graphIndex >= 0 && graphIndex < CURVE_GRAPH_COUNT) gCurveGraphFrames[graphIndex] = frame;
  }
  if (placed) {
    DrawGraphFrame(target, frame, halfScale, !plain);
    // Bytes of 0xFF make each coordinate 0xFFFF, clearing positions left from an earlier draw. A
    // power curve records none, so they all stay that way.
    if (recordPoints) memset(gCurveGraphPoints, 0xFF, sizeof gCurveGraphPoints);
    DrawGraphCurve(target, frame, curve, gamma, gammaMode, recordPoints, halfScale);
  }
  // The font must be out of the DC before it is deleted.
  if (oldFont) SelectObject(target, oldFont);
  if (font) DeleteObject(font);
  SelectObject(target, oldBrush);
  if (target != dc) ReleaseDC(window, target);
  return 1;
}

// Packs the held point's recorded position as x and y; with no point held the result is 0, which
// reads the same as position (0, 0).
static LPARAM DragPointPosition() {
  if (gCurveDragPoint > 20) return 0;
  return MAKELPARAM(gCurveGraphPoints[gCurveDragPoint][0], gCurveGraphPoints[gCurveDragPoint][1]);
}

static void OnButtonDown(HWND window, WPARAM keys, LPARAM position) {
  if (!gCurveGraphDrag.begin) return;
  if (gCurveGraphDrag.begin(window, keys, position, CURVE_GRAPH_SOURCE) && gCurveEditorPointDisplay)
    SendMessageA(GetParent(window), WM_COMMAND, CURVE_GRAPH_SHOW_POINTS, 0);
}

// Works once per drag delay: the flag lets OnMouseMove start reporting, and killing the timer
// stops it from firing again.
static void OnDragTimer(HWND window) {
  if (gCurveGraphDrag.delayPassed) *gCurveGraphDrag.delayPassed = 1;
  KillTimer(window, TIMER_DRAG_DELAY);
}

// While the point moves the parent follows it; when the parent moves the
// drag to another point (a column passed over), the position goes with it.
static void OnMouseMove(HWND window, WPARAM keys, LPARAM position) {
  if (!gCurveGraphDrag.track) return;
  gCurveGraphDrag.track(window, keys, position, CURVE_GRAPH_SOURCE);
  bool dragging = gCurveGraphDrag.dragInProgress && *gCurveGraphDrag.dragInProgress && gCurveGraphDrag.delayPassed &&
                  *gCurveGraphDrag.delayPassed;
  if (!dragging || gCurveDragPoint > 20) return;
  // SendMessageA returns only after the parent has handled the move, so a change of
  // gCurveDragPoint made there shows up in the comparison below.
  uint16_t before = gCurveDragPoint;
  SendMessageA(GetParent(window), CURVE_GRAPH_POINT_MOVED, 0, DragPointPosition());
  if (gCurveDragPoint != before && gCurveDragPoint <= 20) {
    gCurveGraphPoints[gCurveDragPoint][0] = gCurveGraphPoints[before][0];
    gCurveGraphPoints[gCurveDragPoint][1] = gCurveGraphPoints[before][1];
    // The old point gives up its position, so that only the point now held has it.
    gCurveGraphPoints[before][0] = gCurveGraphPoints[before][1] = 0xFFFF;
  }
}

static void OnButtonUp(HWND window, WPARAM keys, LPARAM position) {
  if (!gCurveGraphDrag.end) return;
  if (gCurveGraphDrag.end(window, keys, position, CURVE_GRAPH_SOURCE) == 1) {
    // wParam 1 marks the end of the drag, where moves send 0. The message goes out before the
    // reset because DragPointPosition needs the point's index.
    SendMessageA(GetParent(window), CURVE_GRAPH_POINT_MOVED, 1, DragPointPosition());
    gCurveDragPoint = CURVE_GRAPH_NO_POINT;
  }
}

LRESULT CALLBACK CurveGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_LBUTTONDOWN: OnButtonDown(window, wParam, lParam); break;
  case WM_TIMER:
    if (wParam == TIMER_DRAG_DELAY) OnDragTimer(window);
    break;
  case WM_MOUSEMOVE: OnMouseMove(window, wParam, lParam); break;
  case WM_LBUTTONUP: OnButtonUp(window, wParam, lParam); break;
  }
  return gCurveGraphPrevProc ? CallWindowProcA(gCurveGraphPrevProc, window, message, wParam, lParam)
                             : DefWindowProcA(window, message, wParam, lParam);
}
