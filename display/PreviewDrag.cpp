// Mouse editing in the preview windows: press, move and release arm a drag
// behind a short delay (so that a click stays a click), draw with the
// inverting mix mode on the window's own context while the mouse is
// captured, and make the change on release. This file holds the curve graph
// control's branch (source 4): its points are picked within 6 pixels and
// dragged between their set neighbours.
#include <windows.h>
#include <cstdlib>

#include "colour/Colour.h"
#include "display/Display.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"

int gDragInProgress;
int gDragDelayPassed;
POINT gDragPoint;

enum { TIMER_DRAG_DELAY = 3, PICK_DISTANCE = 6, MARKER_RADIUS = 3 };

static HDC gDragDC;          // the window's context while the mouse is captured
static HBRUSH gDragBrush;    // a brush of the window's background colour
static HGDIOBJ gDragOldBrush;
static int gDragTimerArmed;  // TIMER_DRAG_DELAY is set and has not fired

static POINT RecordedPoint(int index) {
  return {gCurveGraphPoints[index][0], gCurveGraphPoints[index][1]};
}
static bool CurvePointSet(int index) { return gCurveGraphPoints[index][0] <= 15000; }

// The set neighbours of a point, -1 when there is none on that side.
static void CurveNeighbours(int index, int* before, int* after) {
  *before = *after = -1;
  for (int k = index - 1; k >= 0 && *before < 0; k--)
    if (CurvePointSet(k)) *before = k;
  for (int k = index + 1; k <= 20 && *after < 0; k++)
    if (CurvePointSet(k)) *after = k;
}

// An inverted circle of radius 3 around the point.
static void DrawCurvePointMarker(HDC dc, POINT point) {
  int oldMode = SetROP2(dc, R2_NOT);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, point.x - MARKER_RADIUS, point.y - MARKER_RADIUS, point.x + MARKER_RADIUS + 1, point.y + MARKER_RADIUS + 1);
  SelectObject(dc, oldBrush);
  SetROP2(dc, oldMode);
}

// The two segments from the dragged point to its set neighbours, inverted.
static void DragCurvePointLines(HDC dc, int index, POINT point) {
  int before, after;
  CurveNeighbours(index, &before, &after);
  int oldMode = SetROP2(dc, R2_NOT);
  if (before >= 0) {
    POINT from = RecordedPoint(before);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, point.x, point.y);
  }
  if (after >= 0) {
    POINT to = RecordedPoint(after);
    MoveToEx(dc, point.x, point.y, nullptr);
    LineTo(dc, to.x, to.y);
  }
  SetROP2(dc, oldMode);
}

// Inside the graph (one pixel inside its left and top), the first point on
// the left edge and the last on the right, between its set neighbours.
static POINT ClampCurvePoint(int index, POINT point) {
  const RECT& graph = gCurveGraphFrames[CURVE_GRAPH_EDITOR];
  if (point.x < graph.left + 1) point.x = graph.left + 1;
  if (point.x > graph.right) point.x = graph.right;
  if (point.y < graph.top + 1) point.y = graph.top + 1;
  if (point.y > graph.bottom) point.y = graph.bottom;
  if (index == 0) point.x = graph.left;
  if (index == 20) point.x = graph.right;
  int before, after;
  CurveNeighbours(index, &before, &after);
  if (before >= 0 && point.x < RecordedPoint(before).x) point.x = RecordedPoint(before).x;
  if (after >= 0 && point.x > RecordedPoint(after).x) point.x = RecordedPoint(after).x;
  return point;
}

// The set point nearest the mouse by the sum of the distances, each at most
// 6 pixels; 21 when none.
static int PickCurvePoint(POINT mouse) {
  int best = CURVE_GRAPH_NO_POINT, bestDistance = 0;
  for (int k = 0; k <= 20; k++) {
    if (!CurvePointSet(k)) continue;
    int dx = abs(mouse.x - gCurveGraphPoints[k][0]), dy = abs(mouse.y - gCurveGraphPoints[k][1]);
    if (dx > PICK_DISTANCE || dy > PICK_DISTANCE) continue;
    if (best == CURVE_GRAPH_NO_POINT || dx + dy < bestDistance) best = k, bestDistance = dx + dy;
  }
  return best;
}

static POINT MousePoint(LPARAM position) { return {(short)LOWORD(position), (short)HIWORD(position)}; }

static int BeginCurveDrag(HWND window) {
  if (gCurveDragPoint > 20) {
    MessageBeep(MB_OK);
    return 0;
  }
  gDragTimerArmed = SetTimer(window, TIMER_DRAG_DELAY, GetDoubleClickTime() / 2, nullptr) != 0;
  if (!gDragTimerArmed)
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_DRAG_TIMER_ERROR, IDS_CAPTION_ERROR, nullptr, MB_ICONSTOP);
  gDragDelayPassed = 0;
  gDragDC = AcquireWindowDC(window, nullptr, 0);
  if (!gDragDC) return 0;
  gDragBrush = CreateSolidBrush(GetSysColor(COLOR_MENU));
  gDragOldBrush = SelectObject(gDragDC, gDragBrush);
  SetCapture(window);
  gDragInProgress = 1;
  gDragPoint = RecordedPoint(gCurveDragPoint);
  DrawCurvePointMarker(gDragDC, gDragPoint); // the hover mark goes
  return 1;
}

static int TrackCurveDrag(HWND window, LPARAM position) {
  POINT mouse = MousePoint(position);
  if (!gDragInProgress) {
    int picked = PickCurvePoint(mouse);
    if (picked == gCurveDragPoint) return 1;
    HDC dc = AcquireWindowDC(window, nullptr, 0);
    if (dc) {
      if (gCurveDragPoint <= 20) DrawCurvePointMarker(dc, RecordedPoint(gCurveDragPoint));
      if (picked <= 20) DrawCurvePointMarker(dc, RecordedPoint(picked));
      ReleaseDC(window, dc);
    }
    gCurveDragPoint = (uint16_t)picked;
    return 1;
  }
  if (!gDragDelayPassed || gCurveDragPoint > 20) return 1;
  POINT moved = ClampCurvePoint(gCurveDragPoint, mouse);
  DragCurvePointLines(gDragDC, gCurveDragPoint, gDragPoint);
  DragCurvePointLines(gDragDC, gCurveDragPoint, moved);
  gDragPoint = moved;
  gCurveGraphPoints[gCurveDragPoint][0] = (uint16_t)moved.x;
  gCurveGraphPoints[gCurveDragPoint][1] = (uint16_t)moved.y;
  return 1;
}

static int EndCurveDrag(HWND window) {
  if (!gDragInProgress) return 0;
  if (gDragTimerArmed && !gDragDelayPassed) KillTimer(window, TIMER_DRAG_DELAY);
  gDragTimerArmed = 0;
  ReleaseCapture();
  SelectObject(gDragDC, gDragOldBrush);
  DeleteObject(gDragBrush);
  ReleaseDC(window, gDragDC);
  gDragDC = nullptr;
  gDragBrush = nullptr;
  gDragInProgress = 0;
  int dragged = gDragDelayPassed;
  gDragDelayPassed = 0;
  return dragged;
}

int BeginPreviewDrag(HWND window, WPARAM, LPARAM, int source) {
  return source == CURVE_GRAPH_SOURCE ? BeginCurveDrag(window) : 0;
}

int TrackPreviewDrag(HWND window, WPARAM, LPARAM position, int source) {
  return source == CURVE_GRAPH_SOURCE ? TrackCurveDrag(window, position) : 0;
}

int EndPreviewDrag(HWND window, WPARAM, LPARAM, int source) {
  return source == CURVE_GRAPH_SOURCE ? EndCurveDrag(window) : 0;
}

void RegisterPreviewDragRoutines() {
  gCurveGraphDrag = {BeginPreviewDrag, TrackPreviewDrag, EndPreviewDrag, &gDragInProgress, &gDragDelayPassed};
}
