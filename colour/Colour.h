// What the colour subsystem offers the upper floors (dialogs, display):
// the curve graph control, named colour matching and the linearisation
// measurement files.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "colour/JobColourTables.h"  // ColorCurve, gLinTables8, gLinTables16

// ---- Curve graph control ----

enum {
  CURVE_GRAPH_COUNT = 16,    // graph indices 0..15
  CURVE_GRAPH_EDITOR = 5,    // the curve editor's graph, the one points are dragged in
  CURVE_GRAPH_NO_POINT = 21, // gCurveDragPoint when no point is picked
  CURVE_GRAPH_SOURCE = 4,    // the graph's source number for the preview drag routines
  CURVE_GRAPH_SHOW_POINTS = 528, // the curve editor's "Show/Hide" command
  CURVE_GRAPH_POINT_MOVED = WM_USER + 1 // to the parent: wParam 0 dragging, 1 dropped; lParam x, y
};

extern RECT gCurveGraphFrames[CURVE_GRAPH_COUNT]; // last labelled plot frame per graph index (pixels)
extern uint16_t gCurveGraphPoints[21][2];         // recorded (x, y) per point, 0xFFFF off screen
extern uint16_t gCurveDragPoint;                  // point being dragged, 21 none
extern WNDPROC gCurveGraphPrevProc;               // the subclassed control's previous procedure
extern int gCurveEditorPointDisplay;              // the curve editor shows its point values (the editor sets it)

// The preview windows' mouse-editing routines the graph control calls with
// source 4, and their drag flags; the display registers them at start-up.
struct CurveGraphDragRoutines {
  int (*begin)(HWND window, WPARAM keys, LPARAM position, int source);
  int (*track)(HWND window, WPARAM keys, LPARAM position, int source);
  int (*end)(HWND window, WPARAM keys, LPARAM position, int source);
  int* dragInProgress; // a press has armed a drag
  int* delayPassed;    // the drag delay has passed: the point moves
};
extern CurveGraphDragRoutines gCurveGraphDrag;

// Draws a curve (or the power curve of gamma, in 1/100) into a graph control;
// dc null takes the control's own context, rect null its client rectangle.
// 1, or 0 when no device context can be had.
int DrawCurveGraph(HWND window, HDC dc, const RECT* rect, int graphIndex, ColorCurve* curve, int gamma,
                   int gammaMode, int plain, int recordPoints, int halfScale);
// The procedure a curve editor subclasses its graph control with.
LRESULT CALLBACK CurveGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
