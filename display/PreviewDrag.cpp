// Mouse editing in the preview windows: press, move and release arm a drag
// behind a short delay (so that a click stays a click), draw with the
// inverting mix mode on the window's own context while the mouse is
// captured, and make the change on release. This file holds the curve graph
// control's branch (source 4): its points are picked within 6 pixels and
// dragged between their set neighbours; and the layout window's (source 1):
// an item is made current by a click and moved by a drag; and the job
// display's (source 8): a marquee is drawn, moved and sized by its handles,
// and while tiles are edited a tile's edges are dragged or the tile moved.
#include <windows.h>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "colour/Colour.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "pipeline/WorkerThreads.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"

int gDragInProgress;
int gDragDelayPassed;
POINT gDragPoint;

enum { TIMER_DRAG_DELAY = 3, PICK_DISTANCE = 6, MARKER_RADIUS = 3, LAYOUT_WINDOW_SOURCE = 1, JOB_DISPLAY_SOURCE = 8 };

static HDC gDragDC;          // the window's context while the mouse is captured
static HBRUSH gDragBrush;    // a brush of the window's background colour
static HGDIOBJ gDragOldBrush;
static int gDragTimerArmed;  // TIMER_DRAG_DELAY is set and has not fired
BOOL(WINAPI* gDragPointerPosition)(POINT*) = GetCursorPos;
BOOL(WINAPI* gDragPointerPlace)(int, int) = SetCursorPos;
static int gAutoscrollHeld;  // a far-side autoscroll step was made: outside moves wait for the mouse to come back

enum { TIMER_AUTOSCROLL = 5, AUTOSCROLL_PIXELS = 5, AUTOSCROLL_MILLISECONDS = 10 };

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
  KillTimer(window, TIMER_AUTOSCROLL);
  gAutoscrollHeld = 0;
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
int gHandleCode = -1;
int gOnHandle;
static int gMoveCropMode;   // the crop marquee is moved or sized
static RECT gSavedMarquee;  // the marquee at the press
static void MoveDragOutline(POINT mouse);
static bool AutoscrollDrag(HWND window, POINT mouse, bool farSide);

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
void DrawXorRectangle(HDC dc, const RECT& r) {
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

// Zoom to marquee (the Zoom To Marquee command, or a right-button press):
// a new marquee from the press, its bottom-right corner following the mouse.
static int BeginLayoutZoomDrag(HWND window, POINT mouse) {
  if (!ArmDrag(window, GetDoubleClickTime(), GetSysColor(COLOR_WINDOW))) return 0;
  gLayoutHoverIndex = -1;
  gSavedMarquee = gMarqueeRect;
  gMoveCropMode = 0;
  gHandleCode = 2, gOnHandle = 0;
  gDragPoint = mouse;
  gDragRect = RECT{mouse.x, mouse.y, mouse.x, mouse.y};
  return 1;
}

// After a real drag the marquee fills the window; a click repaints a corner.
static int EndLayoutZoomDrag(HWND window) {
  int dragged = ReleaseDrag(window);
  if (dragged) {
    RECT outline = gDragRect;
    if (outline.right < outline.left) std::swap(outline.left, outline.right);
    if (outline.bottom < outline.top) std::swap(outline.top, outline.bottom);
    ZoomLayoutToSelection(window, &outline);
  } else {
    RECT corner{0, 0, 2, 2};
    InvalidateRect(window, &corner, FALSE);
  }
  gMarqueeRect = gSavedMarquee;
  gHandleCode = -1;
  gLayoutHoverIndex = -1;
  gRightButtonDrag = 0;
  SetZoomToMarqueeMode(window, 0);
  return 1;
}

static int BeginLayoutDrag(HWND window, POINT mouse) {
  gLayoutSelection.marked = 0;
  if (gRightButtonDrag) SetZoomToMarqueeMode(window, 1);
  if (gZoomToMarqueeMode) return BeginLayoutZoomDrag(window, mouse);
  int hit = HitTestPreviewItem(window, mouse.x, mouse.y, -1, LAYOUT_WINDOW_SOURCE);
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
    if (gZoomToMarqueeMode) return 1;
    gLayoutHoverIndex = HitTestPreviewItem(window, mouse.x, mouse.y, -1, LAYOUT_WINDOW_SOURCE);
    return 1;
  }
  if (!gDragDelayPassed) return 1;
  if (gZoomToMarqueeMode) {
    if (AutoscrollDrag(window, mouse, true)) return 1;
    MoveDragOutline(mouse);
    AutoscrollDrag(window, mouse, false);
    return 1;
  }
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
  if (gZoomToMarqueeMode) return EndLayoutZoomDrag(window);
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

// ---- the job display (source 8) ----

int HitTestMarqueeHandles(const RECT* marquee, POINT p) {
  const RECT& m = *marquee;
  if (m.right <= m.left || m.bottom <= m.top) return -1;
  // Corners within 6 pixels both ways: the nearest by the sum, the first of equals.
  const POINT corners[4] = {{m.left, m.top}, {m.left, m.bottom}, {m.right, m.bottom}, {m.right, m.top}};
  int best = -1, bestSum = 0;
  for (int k = 0; k < 4; k++) {
    int dx = abs(p.x - corners[k].x), dy = abs(p.y - corners[k].y);
    if (dx > PICK_DISTANCE || dy > PICK_DISTANCE) continue;
    if (best < 0 || dx + dy < bestSum) best = k, bestSum = dx + dy;
  }
  if (best >= 0) return best;
  // Edges, left, bottom, right, top: within 6 pixels across, strictly inside the span.
  bool acrossY = p.y > m.top && p.y < m.bottom, acrossX = p.x > m.left && p.x < m.right;
  if (acrossY && abs(p.x - m.left) <= PICK_DISTANCE) return 4;
  if (acrossX && abs(p.y - m.bottom) <= PICK_DISTANCE) return 5;
  if (acrossY && abs(p.x - m.right) <= PICK_DISTANCE) return 6;
  if (acrossX && abs(p.y - m.top) <= PICK_DISTANCE) return 7;
  return -1;
}

static void ShowHandleCursor(int code) {
  LPCSTR shape = IDC_ARROW;
  if (code == 0 || code == 2) shape = IDC_SIZENWSE;
  else if (code == 1 || code == 3) shape = IDC_SIZENESW;
  else if (code == 4 || code == 6) shape = IDC_SIZEWE;
  else if (code == 5 || code == 7) shape = IDC_SIZENS;
  SetCursor(LoadCursorA(nullptr, shape));
}

static bool HasMarquee() { return gMarqueeRect.right > gMarqueeRect.left && gMarqueeRect.bottom > gMarqueeRect.top; }

// ---- tiles while they are edited ----
// Tile edge codes: 0 left, 1 bottom, 2 right, 3 top; -1 none (the whole
// tile moves, along x with the left button and along y with the right).

static int gHoverTile = -1;          // the tile under the mouse
static ImageCropBox gSavedDragCrop;  // the crop box at the press

// Where the tiles' preview pixels start on the screen (the drawn image's
// top left, less the visible part's offset when zoomed).
static POINT TileOrigin() {
  const PreviewView& v = gDisplayView;
  bool zoomed = (v.flags & VIEW_ZOOMED) != 0;
  return POINT{v.imageRect.left - (zoomed ? v.offsetX : 0), v.imageRect.top - (zoomed ? v.offsetY : 0)};
}

// A tile's rectangle on the screen (right and bottom outside it); false for
// an empty tile.
static bool TileScreenRect(int tile, RECT* out) {
  int32_t r[4];
  if (!GetTileBounds(tile, gJobRotation, gCurrentTileTable, r)) return false;
  POINT o = TileOrigin();
  *out = RECT{o.x + r[0], o.y + r[1], o.x + r[2] + 1, o.y + r[3] + 1};
  return true;
}

int HitTestTileEdges(POINT p, int* edge) {
  *edge = -1;
  const TileTable* t = gCurrentTileTable;
  if (!t || t->count != (uint32_t)(t->columns * t->rows)) return -1;
  int first = -1;
  for (uint32_t i = 0; i < t->count; i++) {
    RECT r, around;
    if (!TileScreenRect((int)i, &r)) continue;
    around = r;
    InflateRect(&around, 2, 2);
    if (!PtInRect(&around, p)) continue;
    if (first < 0) first = (int)i;
    // Edges on the image's border cannot be grabbed.
    const uint32_t position = t->records[i].position;
    const struct {
      uint32_t border;
      int distance;
    } edges[4] = {{TILE_LEFT_EDGE, abs(p.x - r.left)},
                  {TILE_BOTTOM_EDGE, abs(p.y - (r.bottom - 1))},
                  {TILE_RIGHT_EDGE, abs(p.x - (r.right - 1))},
                  {TILE_TOP_EDGE, abs(p.y - r.top)}};
    int best = -1;
    for (int k = 0; k < 4; k++)
      if (!(position & edges[k].border) && edges[k].distance <= PICK_DISTANCE &&
          (best < 0 || edges[k].distance < edges[best].distance))
        best = k;
    if (best >= 0) {
      *edge = best;
      return (int)i;
    }
  }
  return first;
}

static void ShowTileEdgeCursor(int edge) {
  SetCursor(LoadCursorA(nullptr, edge < 0 ? IDC_ARROW : (edge & 1) ? IDC_SIZENS : IDC_SIZEWE));
}

// Holds a dragged tile outline inside the drawn image; a whole tile lying on
// the image's border at either end of its axis does not move.
static POINT ClampTileEdgeDrag(POINT mouse) {
  const TileTable* t = gCurrentTileTable;
  if (!t || gHoverTile < 0) return gDragPoint;
  POINT o = TileOrigin();
  int32_t w = t->previewSize[0], h = t->previewSize[1];
  const RECT image{o.x, o.y, o.x + w, o.y + h};
  const RECT& r = gDragRect;
  const uint32_t position = t->records[gHoverTile].position;
  if (gHandleCode < 0) {
    bool alongY = gRightButtonDrag != 0;
    uint32_t ends = alongY ? TILE_TOP_EDGE | TILE_BOTTOM_EDGE : TILE_LEFT_EDGE | TILE_RIGHT_EDGE;
    if (position & ends) return gDragPoint;
    // Held on the tile's middle line across its axis, within the image along it.
    if (alongY) {
      mouse.x = gDragPoint.x;
      int dy = mouse.y - gDragPoint.y;
      if (r.top + dy < image.top) dy = image.top - r.top;
      if (r.bottom + dy > image.bottom) dy = image.bottom - r.bottom;
      mouse.y = gDragPoint.y + dy;
    } else {
      mouse.y = gDragPoint.y;
      int dx = mouse.x - gDragPoint.x;
      if (r.left + dx < image.left) dx = image.left - r.left;
      if (r.right + dx > image.right) dx = image.right - r.right;
      mouse.x = gDragPoint.x + dx;
    }
    return mouse;
  }
  if (gHandleCode & 1) {
    mouse.x = gDragPoint.x;
    mouse.y = mouse.y < image.top ? image.top : mouse.y > image.bottom ? image.bottom : mouse.y;
  } else {
    mouse.y = gDragPoint.y;
    mouse.x = mouse.x < image.left ? image.left : mouse.x > image.right ? image.right : mouse.x;
  }
  return mouse;
}

// Tiles whose sizes are tied move together: a bottom or top edge dragged
// while rows are tied (RestrictTileSize all or row) shows the outline across
// the marquee's width (the whole image without one), a left or right edge or
// a whole tile moved with the left button while columns are tied across its
// height. With scroll bars the stretched outline stays inside the image area.
static void StretchTileOutline(RECT* tile) {
  RECT across;
  if (HasMarquee()) {
    across = gMarqueeRect;
  } else {
    across = RECT{0, 0, 0, 0};
    for (uint32_t i = 0; i < gCurrentTileTable->count; i++) {
      RECT r;
      if (TileScreenRect((int)i, &r)) UnionRect(&across, &across, &r);
    }
  }
  const bool all = RestrictTileSize == RESTRICT_ALL;
  const bool rowEdge = gHandleCode == 1 || gHandleCode == 3;
  const bool columnEdge = gHandleCode == 0 || gHandleCode == 2 || (gHandleCode < 0 && !gRightButtonDrag);
  // Only the stretched sides are held: the other axis is the tile's own,
  // which the release reads back.
  const bool scrolled = (gDisplayView.flags & VIEW_SCROLL_BARS) != 0;
  const RECT& area = gDisplayView.imageRect;
  if (rowEdge && (all || RestrictTileSize == RESTRICT_ROW)) {
    tile->left = scrolled ? std::max(across.left, area.left) : across.left;
    tile->right = scrolled ? std::min(across.right, area.right) : across.right;
  }
  if (columnEdge && (all || RestrictTileSize == RESTRICT_COLUMN)) {
    tile->top = scrolled ? std::max(across.top, area.top) : across.top;
    tile->bottom = scrolled ? std::min(across.bottom, area.bottom) : across.bottom;
  }
}

static int BeginTileDrag(HWND window, POINT mouse) {
  if (gHoverTile < 0 || !gCurrentTileTable) {
    MessageBeep(MB_OK);
    return 0;
  }
  RECT tile;
  if (!TileScreenRect(gHoverTile, &tile)) {
    MessageBeep(MB_OK);
    return 0;
  }
  StretchTileOutline(&tile);
  if (!ArmDrag(window, GetDoubleClickTime() / 2, GetSysColor(COLOR_WINDOW))) return 0;
  gMoveCropMode = 1;
  gSavedMarquee = gMarqueeRect;
  gSavedDragCrop = gJobCrop;
  gDragPoint = mouse;
  gDragRect = tile;
  DrawXorRectangle(gDragDC, gDragRect);
  return 1;
}

// The outline's edge (or the whole outline) follows the mouse.
static void MoveTileOutline(POINT mouse) {
  int dx = mouse.x - gDragPoint.x, dy = mouse.y - gDragPoint.y;
  DrawXorRectangle(gDragDC, gDragRect);
  RECT& r = gDragRect;
  switch (gHandleCode) {
  case 0: r.left += dx; break;
  case 1: r.bottom += dy; break;
  case 2: r.right += dx; break;
  case 3: r.top += dy; break;
  default: OffsetRect(&r, dx, dy); break;
  }
  // An edge stops at the tile's other edge.
  if (r.right < r.left + 1) (gHandleCode == 0 ? r.left : r.right) = gHandleCode == 0 ? r.right - 1 : r.left + 1;
  if (r.bottom < r.top + 1) (gHandleCode == 3 ? r.top : r.bottom) = gHandleCode == 3 ? r.bottom - 1 : r.top + 1;
  DrawXorRectangle(gDragDC, r);
  gDragPoint = mouse;
}

// After a real drag the outline resizes or moves the tile; a click changes
// nothing. The marquee and crop box of the press come back.
static int EndTileDrag(HWND window) {
  int tile = gHoverTile;
  int dragged = ReleaseDrag(window);
  if (dragged && tile >= 0 && gCurrentTileTable) {
    POINT o = TileOrigin();
    const RECT& r = gDragRect;
    const int32_t rect[4] = {r.left - o.x, r.top - o.y, r.right - 1 - o.x, r.bottom - 1 - o.y};
    ResizeTile(tile, gHandleCode >= 0 ? gHandleCode : gRightButtonDrag ? -2 : -1, rect, nullptr);
  }
  gMarqueeRect = gSavedMarquee;
  gJobCrop = gSavedDragCrop;
  ShowTileEdgeCursor(-1);
  InvalidateRect(window, nullptr, TRUE);
  gHoverTile = -1;
  gMoveCropMode = 0;
  gOnHandle = 0;
  gHandleCode = -1;
  gRightButtonDrag = 0;
  return 1;
}

static int BeginDisplayDrag(HWND window, POINT mouse) {
  if (gRightButtonDrag && !gTileEditMode) SetZoomToMarqueeMode(window, 1);
  if (gTileEditMode && !gZoomToMarqueeMode) return BeginTileDrag(window, mouse);
  const RECT& area = gDisplayView.imageRect;
  if (!PtInRect(&area, mouse)) {
    MessageBeep(MB_OK);
    return 0;
  }
  gMoveCropMode = 0;
  bool fresh = gZoomToMarqueeMode || !HasMarquee();
  if (!fresh) {
    if (!gOnHandle && !PtInRect(&gMarqueeRect, mouse)) {
      MessageBeep(MB_OK);
      return 0;
    }
    gMoveCropMode = 1;
    if (gDisplayView.flags & VIEW_SCROLL_BARS) gDisplayView.flags |= VIEW_MARQUEE_DRAG;
  }
  UINT delay = gMoveCropMode ? GetDoubleClickTime() : GetDoubleClickTime() / 2;
  if (!ArmDrag(window, delay, GetSysColor(COLOR_WINDOW))) return 0;
  gDragPoint = mouse;
  gSavedMarquee = gMarqueeRect;
  if (fresh) {
    gDragRect = RECT{mouse.x, mouse.y, mouse.x, mouse.y};
    gHandleCode = 2, gOnHandle = 0;
  } else {
    gDragRect = gMarqueeRect;
  }
  return 1;
}

// The outline follows the mouse: as a whole when the marquee is moved by its
// inside, else by the corner or edge the handle code names; a sized outline
// that turns over exchanges its sides and its handle.
static void MoveDragOutline(POINT mouse) {
  int dx = mouse.x - gDragPoint.x, dy = mouse.y - gDragPoint.y;
  DrawXorRectangle(gDragDC, gDragRect);
  RECT& r = gDragRect;
  if (gMoveCropMode && !gOnHandle) {
    OffsetRect(&r, dx, dy);
  } else {
    switch (gHandleCode) {
    case 0: r.left += dx, r.top += dy; break;
    case 1: r.left += dx, r.bottom += dy; break;
    case 2: r.right += dx, r.bottom += dy; break;
    case 3: r.right += dx, r.top += dy; break;
    case 4: r.left += dx; break;
    case 5: r.bottom += dy; break;
    case 6: r.right += dx; break;
    case 7: r.top += dy; break;
    }
    static const int kAcross[8] = {3, 2, 1, 0, 6, 5, 4, 7}, kUpDown[8] = {1, 0, 3, 2, 4, 7, 6, 5};
    if (r.right < r.left) {
      std::swap(r.left, r.right);
      if (gHandleCode >= 0) gHandleCode = kAcross[gHandleCode];
    }
    if (r.bottom < r.top) {
      std::swap(r.top, r.bottom);
      if (gHandleCode >= 0) gHandleCode = kUpDown[gHandleCode];
    }
  }
  DrawXorRectangle(gDragDC, r);
  gDragPoint = mouse;
}

// ---- autoscroll ----
// A drag that reaches an edge of the image area scrolls the view that way
// (with scroll bars, unless the outline moves as a whole). Normally by a few
// bitmap pixels at a time, the outline's side under the mouse staying with
// it and the other side with its image pixels, again every 10 ms while the
// pointer stays outside; when the grabbed side lies on the far side of the
// outline, once by a larger step, the whole outline keeping its image
// pixels and the pointer put on the grabbed side.


// The outline's side the grabbed handle moves along an axis: -1 the left
// (top) side, 1 the right (bottom) side, 0 none.
static int GrabbedSide(int horizontal) {
  int code = gHandleCode;
  if (gTileEditMode && !gZoomToMarqueeMode) {
    // Tile edges: 0 left, 1 bottom, 2 right, 3 top.
    if (horizontal) return code == 0 ? -1 : code == 2 ? 1 : 0;
    return code == 3 ? -1 : code == 1 ? 1 : 0;
  }
  // Marquee handles: corners 0 top left, 1 bottom left, 2 bottom right, 3
  // top right; edges 4 left, 5 bottom, 6 right, 7 top.
  static const int kAcross[8] = {-1, -1, 1, 1, -1, 0, 1, 0}, kUpDown[8] = {-1, 1, 1, -1, 0, 1, 0, -1};
  if (code < 0 || code > 7) return 0;
  return horizontal ? kAcross[code] : kUpDown[code];
}

static bool OutlineMovesWhole() {
  if (gTileEditMode && !gZoomToMarqueeMode) return gHandleCode < 0;
  return gMoveCropMode && !gOnHandle;
}

static bool ButtonReleaseQueued(HWND window) {
  MSG message;
  return PeekMessageA(&message, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) ||
         PeekMessageA(&message, window, WM_RBUTTONUP, WM_RBUTTONUP, PM_NOREMOVE);
}

// The mouse's direction out of the area on an axis: -1, 1, or 0 inside.
static int OutsideDirection(const RECT& area, POINT mouse, int horizontal) {
  int at = horizontal ? mouse.x : mouse.y;
  int low = horizontal ? area.left : area.top, high = horizontal ? area.right : area.bottom;
  return at <= low ? -1 : at >= high - 1 ? 1 : 0;
}

// The view a drag scrolls in its window: the layout window's sheet (in
// screen pixels) or the job display's bitmap.
struct ScrolledView {
  PreviewView* view;
  RECT area; // the image area less the scroll bars
  int (*scrollBy)(HWND window, int horizontal, int pixels);
};

static ScrolledView ScrolledViewOf(HWND window) {
  if (window && window == gLayoutWindow) return {&gLayoutView, LayoutScrollArea(), ScrollLayoutViewBy};
  return {&gDisplayView, DisplayScrollArea(), ScrollDisplayViewBy};
}

static void CALLBACK AutoscrollTick(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  if (!gDragInProgress || ButtonReleaseQueued(window)) return;
  POINT pointer;
  if (!gDragPointerPosition(&pointer) || !ScreenToClient(window, &pointer)) return;
  RECT area = ScrolledViewOf(window).area;
  if (PtInRect(&area, pointer)) return;
  // Held to the area's edge, one pixel outside at the left and top.
  LONG x = pointer.x < area.left - 1 ? area.left - 1 : pointer.x > area.right ? area.right : pointer.x;
  LONG y = pointer.y < area.top - 1 ? area.top - 1 : pointer.y > area.bottom ? area.bottom : pointer.y;
  WPARAM keys = (GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0) | (GetKeyState(VK_RBUTTON) < 0 ? MK_RBUTTON : 0);
  PostMessageA(window, WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
}

// Scrolls the view when the dragging mouse is on or beyond an edge of the
// image area; the outline is erased, the content scrolled and the outline
// drawn at its new place. The pass before the outline follows the mouse
// (farSide) makes the step for a grabbed side on the far side of the
// outline, and is true when the move ends there (the step was made, or the
// mouse is still outside after one); the pass after it makes the others.
static bool AutoscrollDrag(HWND window, POINT mouse, bool farSide) {
  const ScrolledView scrolled = ScrolledViewOf(window);
  const PreviewView& v = *scrolled.view;
  if (!(v.flags & VIEW_SCROLL_BARS) || OutlineMovesWhole()) return false;
  RECT area = scrolled.area;
  if (PtInRect(&area, mouse)) {
    gAutoscrollHeld = 0;
    return false;
  }
  if (gAutoscrollHeld) return true;
  bool moved = false;
  POINT grabbed = mouse;
  for (int horizontal = 1; horizontal >= 0; horizontal--) {
    int direction = OutsideDirection(area, mouse, horizontal);
    if (!direction) continue;
    int side = GrabbedSide(horizontal);
    if ((side == -direction) != farSide) continue;
    int pixels = AUTOSCROLL_PIXELS;
    if (farSide) {
      int line = horizontal ? v.hLineStep : v.vLineStep, page = horizontal ? v.hPageStep : v.vPageStep;
      pixels = 2 * line < page ? 2 * line : page;
    }
    DrawXorRectangle(gDragDC, gDragRect);
    int distance = scrolled.scrollBy(window, horizontal, direction * pixels);
    RECT& r = gDragRect;
    LONG& low = horizontal ? r.left : r.top;
    LONG& high = horizontal ? r.right : r.bottom;
    // The side under the mouse stays; the others keep their image pixels.
    if (farSide || side != -1) low += distance;
    if (farSide || side != 1) high += distance;
    DrawXorRectangle(gDragDC, r);
    if (!distance) continue;
    moved = true;
    if (farSide) (horizontal ? grabbed.x : grabbed.y) = side < 0 ? low : high;
  }
  if (!moved) return false;
  if (farSide) {
    gAutoscrollHeld = 1;
    gDragPoint = grabbed;
    POINT screen = grabbed;
    ClientToScreen(window, &screen);
    gDragPointerPlace(screen.x, screen.y);
  }
  UpdateWindow(window);
  if (!farSide) SetTimer(window, TIMER_AUTOSCROLL, AUTOSCROLL_MILLISECONDS, AutoscrollTick);
  return farSide;
}

void ScrollMarqueeWithView(HWND window, int horizontal, int distance) {
  if (!(gDisplayView.flags & VIEW_SCROLL_BARS) || !distance) return;
  if (DisplayCropSet()) {
    // The crop box's rectangle and highlight are placed again by the paint.
    InvalidateSelection(nullptr, 0, 0, 0);
    if (window) InvalidateRect(window, &gDisplayView.imageRect, FALSE);
    return;
  }
  if (HasMarquee()) OffsetRect(&gMarqueeRect, horizontal ? distance : 0, horizontal ? 0 : distance);
}

static int TrackDisplayDrag(HWND window, POINT mouse) {
  if (gRulerWindows[RULER_DISPLAY_HORIZONTAL]) MoveRulerMarkers(window, mouse, 0);
  bool tiles = gTileEditMode && !gZoomToMarqueeMode;
  if (!gDragInProgress && tiles) {
    gHoverTile = HitTestTileEdges(mouse, &gHandleCode);
    gOnHandle = gHandleCode >= 0;
    ShowTileEdgeCursor(gHandleCode);
    return 1;
  }
  if (!gDragInProgress) {
    if (gZoomToMarqueeMode) return 1;
    gHandleCode = HasMarquee() ? HitTestMarqueeHandles(&gMarqueeRect, mouse) : -1;
    gOnHandle = gHandleCode >= 0;
    ShowHandleCursor(gHandleCode);
    return 1;
  }
  if (!gDragDelayPassed) return 1;
  if (AutoscrollDrag(window, mouse, true)) return 1;
  if (tiles) MoveTileOutline(ClampTileEdgeDrag(mouse));
  else MoveDragOutline(mouse);
  AutoscrollDrag(window, mouse, false);
  return 1;
}

static int EndDisplayDrag(HWND window) {
  if (!gDragInProgress) return 0;
  if (gTileEditMode && !gZoomToMarqueeMode) return EndTileDrag(window);
  int dragged = ReleaseDrag(window);
  bool zoom = gZoomToMarqueeMode != 0;
  if (dragged) {
    RECT outline = gDragRect;
    if (outline.right < outline.left) std::swap(outline.left, outline.right);
    if (outline.bottom < outline.top) std::swap(outline.top, outline.bottom);
    gMarqueeRect = outline;
    if (zoom) {
      ZoomDisplayToSelection(&outline);
      if (!DisplayCropSet()) gMarqueeRect = gSavedMarquee;
      InvalidateRect(window, nullptr, TRUE);
    } else if (DisplayCropSet()) {
      SendMessageA(window, WM_COMMAND, CMD_PREVIEW_CROP, 0);
    }
    InvalidateSelection(nullptr, 0, 0, 0);
  }
  gMoveCropMode = 0;
  gOnHandle = 0;
  gHandleCode = -1;
  gRightButtonDrag = 0;
  if (zoom) SetZoomToMarqueeMode(window, 0);
  gDisplayView.flags &= ~VIEW_MARQUEE_DRAG;
  return 1;
}

int BeginPreviewDrag(HWND window, WPARAM, LPARAM position, int source) {
  if (source == CURVE_GRAPH_SOURCE) return BeginCurveDrag(window);
  if (source == LAYOUT_WINDOW_SOURCE) return BeginLayoutDrag(window, MousePoint(position));
  if (source == JOB_DISPLAY_SOURCE) return BeginDisplayDrag(window, MousePoint(position));
  return 0;
}

int TrackPreviewDrag(HWND window, WPARAM, LPARAM position, int source) {
  if (source == CURVE_GRAPH_SOURCE) return TrackCurveDrag(window, position);
  if (source == LAYOUT_WINDOW_SOURCE) {
    if (window != gLayoutWindow) return ResetLayoutHover(), 0;
    return TrackLayoutDrag(window, MousePoint(position));
  }
  if (source == JOB_DISPLAY_SOURCE) return TrackDisplayDrag(window, MousePoint(position));
  return 0;
}

int EndPreviewDrag(HWND window, WPARAM, LPARAM position, int source) {
  if (source == CURVE_GRAPH_SOURCE) return EndCurveDrag(window);
  if (source == LAYOUT_WINDOW_SOURCE) return EndLayoutDrag(window, MousePoint(position));
  if (source == JOB_DISPLAY_SOURCE) return EndDisplayDrag(window);
  return 0;
}

void RegisterPreviewDragRoutines() {
  gCurveGraphDrag = {BeginPreviewDrag, TrackPreviewDrag, EndPreviewDrag, &gDragInProgress, &gDragDelayPassed};
}
