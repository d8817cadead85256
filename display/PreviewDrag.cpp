// Mouse editing in the preview windows: press, move and release arm a drag
// behind a short delay (so that a click stays a click), draw with the
// inverting mix mode on the window's own context while the mouse is
// captured, and make the change on release. This file holds the curve graph
// control's branch (source 4): its points are picked within 6 pixels and
// dragged between their set neighbours; and the layout window's (source 1):
// an item is made current by a click and moved by a drag.
#include <windows.h>
#include <cstdlib>

#include "colour/Colour.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"

int gDragInProgress;
int gDragDelayPassed;
POINT gDragPoint;

enum { TIMER_DRAG_DELAY = 3, PICK_DISTANCE = 6, MARKER_RADIUS = 3, LAYOUT_WINDOW_SOURCE = 1 };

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

// Captures the mouse for a drag behind the delay: the window's context with
// a brush of its background colour. 0 without a context.
static int ArmDrag(HWND window, UINT delay, COLORREF background) {
  gDragTimerArmed = SetTimer(window, TIMER_DRAG_DELAY, delay, nullptr) != 0;
  if (!gDragTimerArmed)
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_DRAG_TIMER_ERROR, IDS_CAPTION_ERROR, nullptr, MB_ICONSTOP);
  gDragDelayPassed = 0;
  gDragDC = AcquireWindowDC(window, nullptr, 0);
  if (!gDragDC) return 0;
  gDragBrush = CreateSolidBrush(background);
  gDragOldBrush = SelectObject(gDragDC, gDragBrush);
  SetCapture(window);
  gDragInProgress = 1;
  return 1;
}

// Ends the capture; 1 when the delay had passed (a real drag).
static int ReleaseDrag(HWND window) {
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

static int BeginCurveDrag(HWND window) {
  if (gCurveDragPoint > 20) {
    MessageBeep(MB_OK);
    return 0;
  }
  if (!ArmDrag(window, GetDoubleClickTime() / 2, GetSysColor(COLOR_MENU))) return 0;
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
  return ReleaseDrag(window);
}

// ---- the layout window (source 1) ----

int gRightButtonDrag;
static RECT gDragRect; // the inverted outline

int HitTestPreviewItem(HWND, int x, int y, int index, int source) {
  if (source != LAYOUT_WINDOW_SOURCE || !gCurrentLayout) return -1;
  int count = gCurrentLayout->itemCount;
  if (index != -1) return index >= 0 && index < count ? index : -1;
  for (int n = 0; n < count; n++) {
    const LayoutItem* item = LayoutItemAt(n);
    if ((item->flags & ITEM_REMOVED) || (item->gridFlags & GRID_PLACEHOLDER)) continue;
    const int32_t* r = item->windowRect;
    if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return n;
  }
  return -1;
}

void ResetLayoutHover() {
  HitTestPreviewItem(gLayoutWindow, -1, -1, -1, LAYOUT_WINDOW_SOURCE);
  gLayoutHoverIndex = -1;
}

// A hollow inverted rectangle, its left and top not below 0.
static void DrawXorRectangle(HDC dc, const RECT& r) {
  int mode = SetROP2(dc, R2_NOT);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left > 0 ? r.left : 0, r.top > 0 ? r.top : 0, r.right, r.bottom);
  SelectObject(dc, brush);
  SetROP2(dc, mode);
}

static RECT ItemRect(int n) {
  const int32_t* r = LayoutItemAt(n)->windowRect;
  return RECT{r[0], r[1], r[2], r[3]};
}

static int BeginLayoutDrag(HWND window, POINT mouse) {
  gLayoutSelection.marked = 0;
  int hit = gRightButtonDrag ? -1 : HitTestPreviewItem(window, mouse.x, mouse.y, -1, LAYOUT_WINDOW_SOURCE);
  if (hit < 0) {
    MessageBeep(MB_OK);
    return 0;
  }
  if (!ArmDrag(window, GetDoubleClickTime(), GetSysColor(COLOR_WINDOW))) return 0;
  gLayoutHoverIndex = hit;
  gDragPoint = mouse;
  gDragRect = ItemRect(hit);
  RECT erase = gDragRect;
  InflateRect(&erase, 2, 2);
  FillRect(gDragDC, &erase, gDragBrush);
  DrawXorRectangle(gDragDC, gDragRect);
  return 1;
}

static int TrackLayoutDrag(HWND window, POINT mouse) {
  if (!gDragInProgress) {
    gLayoutHoverIndex = HitTestPreviewItem(window, mouse.x, mouse.y, -1, LAYOUT_WINDOW_SOURCE);
    return 1;
  }
  if (!gDragDelayPassed) return 1;
  DrawXorRectangle(gDragDC, gDragRect);
  OffsetRect(&gDragRect, mouse.x - gDragPoint.x, mouse.y - gDragPoint.y);
  DrawXorRectangle(gDragDC, gDragRect);
  gDragPoint = mouse;
  return 1;
}

// A click makes the item current and marks it; a drag of more than 3 pixels
// moves it, unless a job runs or the spooler is on.
static int EndLayoutDrag(HWND window, POINT mouse) {
  if (!gDragInProgress) return 0;
  int n = gLayoutHoverIndex;
  RECT outline = gDragRect;
  int dragged = ReleaseDrag(window);
  bool busy = gJobThreadRunning != 0 || gSpoolerEnabled;
  if (gCurrentLayout && n >= 0 && n < gCurrentLayout->itemCount) {
    RECT before = ItemRect(n);
    InflateRect(&before, 2, 2);
    InvalidateRect(window, &before, TRUE);
    if (!dragged) {
      if (busy) MessageBeep(MB_OK);
      else SetCurrentLayoutItem(n, 0);
      gLayoutSelection = {1, n};
    } else {
      InflateRect(&outline, 2, 2);
      InvalidateRect(window, &outline, TRUE);
      InflateRect(&outline, -2, -2);
      RECT r = ItemRect(n);
      if (!busy && (abs(outline.left - r.left) > 3 || abs(outline.top - r.top) > 3)) {
        int32_t* w = LayoutItemAt(n)->windowRect;
        w[0] = outline.left, w[1] = outline.top, w[2] = outline.right, w[3] = outline.bottom;
        MoveLayoutItemTo(n, mouse.x, mouse.y);
      }
    }
  }
  gLayoutHoverIndex = -1;
  gRightButtonDrag = 0;
  return 1;
}

int BeginPreviewDrag(HWND window, WPARAM, LPARAM position, int source) {
  if (source == CURVE_GRAPH_SOURCE) return BeginCurveDrag(window);
  if (source == LAYOUT_WINDOW_SOURCE) return BeginLayoutDrag(window, MousePoint(position));
  return 0;
}

int TrackPreviewDrag(HWND window, WPARAM, LPARAM position, int source) {
  if (source == CURVE_GRAPH_SOURCE) return TrackCurveDrag(window, position);
  if (source == LAYOUT_WINDOW_SOURCE) {
    if (window != gLayoutWindow) return ResetLayoutHover(), 0;
    return TrackLayoutDrag(window, MousePoint(position));
  }
  return 0;
}

int EndPreviewDrag(HWND window, WPARAM, LPARAM position, int source) {
  if (source == CURVE_GRAPH_SOURCE) return EndCurveDrag(window);
  if (source == LAYOUT_WINDOW_SOURCE) return EndLayoutDrag(window, MousePoint(position));
  return 0;
}

void RegisterPreviewDragRoutines() {
  gCurveGraphDrag = {BeginPreviewDrag, TrackPreviewDrag, EndPreviewDrag, &gDragInProgress, &gDragDelayPassed};
}
