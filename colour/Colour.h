// What the colour subsystem offers the upper floors (dialogs, display):
// the curve graph control, named colour matching and the linearisation
// measurement files.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "colour/JobColourTables.h"  // ColorCurve, gLinTables8, gLinTables16

// ---- Curve graph control ----

enum { CURVE_GRAPH_COUNT = 16, CURVE_GRAPH_NO_POINT = 21 };

extern RECT gCurveGraphFrames[CURVE_GRAPH_COUNT]; // last labelled plot frame per graph index
extern uint16_t gCurveGraphPoints[21][2];         // recorded (x, y) per point, 0xFFFF off screen
extern uint16_t gCurveDragPoint;                  // point being dragged, 21 none

// Draws a curve (or the power curve of gamma, in 1/100) into a graph control;
// dc null takes the control's own context, rect null its client rectangle.
// 1, or 0 when no device context can be had.
int DrawCurveGraph(HWND window, HDC dc, const RECT* rect, int graphIndex, ColorCurve* curve, int gamma,
                   int gammaMode, int plain, int recordPoints, int halfScale);
// The procedure a curve editor subclasses its graph control with.
LRESULT CALLBACK CurveGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
