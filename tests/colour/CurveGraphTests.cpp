// The curve graph control: where its points land for the edge cases of the
// drawing, and dragging a point with the mouse: the messages its parent
// receives, held between the point's neighbours.
#include <windows.h>
#include <catch2/catch.hpp>

#include <vector>

#include "colour/Colour.h"
#include "display/Display.h"
#include "support/TestWindows.h"

namespace {

// Runs the real control procedure in a window and compares what it records and sends with
// worked-out positions. GraphWindow builds a parent and a child graph and puts CurveGraphWndProc
// on the child. Draw fills the global point and frame arrays, which Recorded reads, so a draw has
// to come before a point is looked up or hovered. Post delivers mouse messages, and ParentProc
// appends what the control reports to gParentMessages, which each drag empties first. The
// control's state lives in globals, so only one GraphWindow can exist at a time.
struct ParentMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<ParentMessage> gParentMessages;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The whole wParam is compared, so a WM_COMMAND with anything in its high word is not stored.
  // Stored messages still go on to the default procedure.
  if (message == CURVE_GRAPH_POINT_MOVED || (message == WM_COMMAND && wParam == CURVE_GRAPH_SHOW_POINTS))
    gParentMessages.push_back({message, wParam, lParam});
  return DefWindowProcA(window, message, wParam, lParam);
}

// A graph control in a parent window, drawn as the curve editor draws it.
struct GraphWindow {
  HWND parent, graph;
  GraphWindow(int width, int height) {
    parent = CreateTestWindow("QmCurveParent", ParentProc, WS_OVERLAPPEDWINDOW, width + 40, height + 60);
    // The class starts with the default procedure; the control's own is put on afterwards, which
    // gives it a previous procedure to keep.
    RegisterTestWindowClass("QmCurveGraph", DefWindowProcA);
    graph = CreateWindowExA(0, "QmCurveGraph", "", WS_CHILD | WS_VISIBLE, 10, 10, width, height, parent, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    gCurveGraphPrevProc = (WNDPROC)SetWindowLongPtrA(graph, GWLP_WNDPROC, (LONG_PTR)CurveGraphWndProc);
    // Creating and showing the windows already sent messages through ParentProc, so the list
    // starts empty only from here.
    gParentMessages.clear();
  }
  ~GraphWindow() {
    // The old procedure goes back before its pointer is cleared and before the windows go, so the
    // messages of destruction do not reach CurveGraphWndProc with a null previous procedure.
    // Destroying the parent destroys the graph too.
    SetWindowLongPtrA(graph, GWLP_WNDPROC, (LONG_PTR)gCurveGraphPrevProc);
    gCurveGraphPrevProc = nullptr;
    DestroyWindow(parent);
  }
  void Draw(ColorCurve* curve, int halfScale = 0) {
    HDC dc = GetDC(graph);
    // The curve is not const because the draw may replace a left-out last point in it.
    REQUIRE(DrawCurveGraph(graph, dc, nullptr, CURVE_GRAPH_EDITOR, curve, 100, 0, 0, 1, halfScale) == 1);
    ReleaseDC(graph, dc);
  }
  // Posts the message to the graph and lets the queue deliver it.
  void Post(UINT message, WPARAM wParam, int x, int y) {
    // The loop after this empties the thread's whole queue, not just this message, so anything the
    // control posts in answer is also handled before Post returns.
    PostMessageA(graph, message, wParam, MAKELPARAM(x, y));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
};

// Values run from 0 at point 0 to 10000 at point 20, with 5000 at point 10.
ColorCurve Ramp() {
  ColorCurve curve;
  for (int i = 0; i <= 20; i++) curve.points[i] = MakeCurvePoint(i * 500);
  return curve;
}

// Column 0 is x and column 1 is y. A point that was not drawn has 0xFFFF in x, so the result means
// something only for a drawn point.
POINT Recorded(int index) { return {gCurveGraphPoints[index][0], gCurveGraphPoints[index][1]}; }

}  // namespace

TEST_CASE("the curve graph records its points inside the frame for the edge cases of the drawing") {
  // Catch2 runs the test case again from the top for each section, so each one gets a new window.
  GraphWindow window(220, 180);
  SECTION("a ramp runs corner to corner") {
    ColorCurve curve = Ramp();
    window.Draw(&curve);
    const RECT& frame = gCurveGraphFrames[CURVE_GRAPH_EDITOR];
    CHECK(Recorded(0).x == frame.left);
    // Window y grows downwards, so the value 0 lies on the bottom edge and 10000 on the top.
    CHECK(Recorded(0).y == frame.bottom);
    CHECK(Recorded(20).x == frame.right);
    CHECK(Recorded(20).y == frame.top);
  }
  SECTION("points 1..19 left out: only the end points, joined straight") {
    ColorCurve curve = Ramp();
    for (int i = 1; i < 20; i++) curve.points[i] = MakeCurvePoint(CURVE_POINT_UNSET);
    window.Draw(&curve);
    CHECK(gCurveGraphPoints[0][0] != 0xFFFF);
    CHECK(gCurveGraphPoints[20][0] != 0xFFFF);
    for (int i = 1; i < 20; i++) CHECK(gCurveGraphPoints[i][0] == 0xFFFF);
  }
  SECTION("with halfScale 5000 reaches the top, and a left-out point 20 becomes 0") {
    ColorCurve curve = Ramp();
    curve.points[20] = MakeCurvePoint(CURVE_POINT_UNSET, 1);
    window.Draw(&curve, 1);
    CHECK(Recorded(10).y == gCurveGraphFrames[CURVE_GRAPH_EDITOR].top);
    // Only the value is replaced; the second part of the point, 1, has to survive.
    CHECK(curve.points[20] == MakeCurvePoint(0, 1));
  }
  SECTION("a left-out point 20 becomes 10000 in the caller's curve") {
    ColorCurve curve = Ramp();
    curve.points[20] = MakeCurvePoint(CURVE_POINT_UNSET);
    window.Draw(&curve);
    CHECK(curve.points[20] == MakeCurvePoint(10000));
  }
  SECTION("a null curve draws the power curve and records nothing, also with halfScale") {
    for (int halfScale : {0, 1}) {
      window.Draw(nullptr, halfScale);
      for (int i = 0; i <= 20; i++) CHECK(gCurveGraphPoints[i][0] == 0xFFFF);
    }
  }
  SECTION("rectangles too small for a frame draw nothing and leave the frame alone") {
    // Four different values in the slot make any write to the frame show in the comparison below.
    RECT before = gCurveGraphFrames[3] = {1, 2, 3, 4};
    HDC dc = GetDC(window.graph);
    ColorCurve curve = Ramp();
    // In turn: empty, no width but some height, a real area that is still too small, and right and
    // bottom before left and top.
    for (RECT rect : {RECT{0, 0, 0, 0}, RECT{0, 0, 0, 50}, RECT{0, 0, 8, 8}, RECT{10, 10, 5, 5}}) {
      // Drawing nothing still counts as success, so the result is 1.
      CHECK(DrawCurveGraph(window.graph, dc, &rect, 3, &curve, 100, 0, 0, 1, 0) == 1);
      CHECK(DrawCurveGraph(window.graph, dc, &rect, 3, &curve, 100, 0, 1, 1, 0) == 1);
      CHECK(memcmp(&gCurveGraphFrames[3], &before, sizeof before) == 0);
    }
    ReleaseDC(window.graph, dc);
  }
}

TEST_CASE("dragging a curve point tells the parent while it moves and when it drops, between its neighbours") {
  RegisterPreviewDragRoutines();
  GraphWindow window(220, 180);
  ColorCurve curve = Ramp();
  window.Draw(&curve);
  // Taken after the draw, because the rows below work out their limits from it.
  POINT start = Recorded(10);
  struct Row {
    const char* what;
    int point;       // the point pressed
    int dx, dy;      // the move
    int display;     // the editor's point display is on
    int timer;       // the drag delay passes
    POINT expected;  // where the point ends (relative to its start)
  };
  // The third row pushes point 10 by 60 pixels. In a graph 220 wide, 20 steps are about 11 pixels
  // each at most, so the move passes several points and has to stop at the x of point 11. The end
  // points keep their x and take only the vertical part.
  const Row rows[] = {
      {"a plain drag", 10, 0, -20, 0, 1, {0, -20}},
      {"with the point display on", 10, 3, 15, 1, 1, {3, 15}},
      {"held before the next point", 10, 60, 0, 0, 1, {Recorded(11).x - start.x, 0}},
      {"the first point moves only vertically", 0, 30, -10, 0, 1, {0, -10}},
      {"the last point moves only vertically", 20, -30, 10, 0, 1, {0, 10}},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    // Drawing the unchanged curve again puts the recorded points back, wherever the last drag left
    // them.
    window.Draw(&curve);
    gParentMessages.clear();
    gCurveEditorPointDisplay = row.display;
    POINT at = Recorded(row.point);
    // Hover near the point, inside the graph (the last point is its top right corner).
    POINT hover = row.point == 20 ? POINT{at.x - 2, at.y + 1} : POINT{at.x + 2, at.y - 1};
    window.Post(WM_MOUSEMOVE, 0, hover.x, hover.y);  // hover picks the point
    REQUIRE(gCurveDragPoint == row.point);
    window.Post(WM_LBUTTONDOWN, MK_LBUTTON, hover.x, hover.y);
    CHECK(gDragInProgress == 1);
    // The timer message is posted by hand, so the test does not wait for the drag delay.
    window.Post(WM_TIMER, 3, 0, 0);
    // The move is counted from the point itself, not from the hover position 2 pixels away, so the
    // expected place carries no grab offset.
    window.Post(WM_MOUSEMOVE, MK_LBUTTON, at.x + row.dx, at.y + row.dy);
    window.Post(WM_LBUTTONUP, 0, at.x + row.dx, at.y + row.dy);
    LPARAM moved = MAKELPARAM(at.x + row.expected.x, at.y + row.expected.y);
    std::vector<ParentMessage> expected;
    // Order matters here: the command comes first if the display is on, then the move with wParam
    // 0, then the drop with wParam 1 at the same place.
    if (row.display) expected.push_back({WM_COMMAND, CURVE_GRAPH_SHOW_POINTS, 0});
    expected.push_back({CURVE_GRAPH_POINT_MOVED, 0, moved});
    expected.push_back({CURVE_GRAPH_POINT_MOVED, 1, moved});
    // Stops on a different count, since the loop below indexes both lists.
    REQUIRE(gParentMessages.size() == expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
      CHECK(gParentMessages[i].message == expected[i].message);
      CHECK(gParentMessages[i].wParam == expected[i].wParam);
      CHECK(gParentMessages[i].lParam == expected[i].lParam);
    }
    CHECK(gCurveDragPoint == CURVE_GRAPH_NO_POINT);
    CHECK(gDragInProgress == 0);
  }
  SECTION("a click without the delay passing reports nothing") {
    window.Draw(&curve);
    gParentMessages.clear();
    gCurveEditorPointDisplay = 0;
    window.Post(WM_MOUSEMOVE, 0, start.x, start.y);
    window.Post(WM_LBUTTONDOWN, MK_LBUTTON, start.x, start.y);
    // No timer message came before this move, so the 5 pixels must leave the point where it was.
    window.Post(WM_MOUSEMOVE, MK_LBUTTON, start.x + 5, start.y + 5);
    window.Post(WM_LBUTTONUP, 0, start.x + 5, start.y + 5);
    CHECK(gParentMessages.empty());
    CHECK(Recorded(10).x == start.x);
    CHECK(Recorded(10).y == start.y);
  }
  SECTION("a press away from every point is refused") {
    window.Draw(&curve);
    // The ramp rises to the right, so going right and down leads away from the line and its
    // points.
    window.Post(WM_MOUSEMOVE, 0, start.x + 40, start.y + 40);
    CHECK(gCurveDragPoint == CURVE_GRAPH_NO_POINT);
    window.Post(WM_LBUTTONDOWN, MK_LBUTTON, start.x + 40, start.y + 40);
    CHECK(gDragInProgress == 0);
  }
  gCurveEditorPointDisplay = 0;
}
