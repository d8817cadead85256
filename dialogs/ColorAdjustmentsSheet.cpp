// The Color Adjustments sheet and its curve editor: the tone curves and the
// maximum ink of the four process channels and the brightness curve on one
// page ("Adjustments"), the editor "Color Curve Information" for one curve,
// and the exchange of the adjustment block and of the curves with the active
// settings. The colour code compiles and applies the curves.
#include "colour/Colour.h"
#include "colour/InkChannels.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "output/Output.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <initializer_list>
#include <math.h>
#include <stdio.h>
#include <string.h>

// ---- Working copies ------------------------------------------------------------

enum { kScratchInk = 10 }; // the eleventh InkDensity entry: a channel without a name

// The adjustment block as the page edits it.
struct ColorAdjustmentWork {
  int32_t InkLimit[2];      // switch, total limit 50..400 %
  int32_t InkLimitBlack[2]; // switch, black limit 5000..10000
  int32_t Finish;           // 602-606
  int32_t Sharpness;        // 0..50
  int32_t ExtraChannelPolarity;
  int32_t AccurateScreens;
  int32_t HTAdjustRuling;
  int32_t HTRuling;
  int16_t HTDotName;        // 1763..1783
  int32_t Angles[8];        // C, M, Y, K, spots 1-4 in 1/100 degree
  int16_t InkDensity[11];   // channel maxima in 1/100 %, then the scratch entry
  int32_t HTLayers;
  int32_t HTPrintComposite;
  int32_t HTLayoutSeparations;
  int32_t HTSeparationInColor; // 1787, 1788
};
// The middle copy between the active settings and sAdj, which holds what the page shows. A load
// fills it from the settings and LoadControlValues copies it on to sAdj; OK copies sAdj back here,
// and the apply writes it to the settings.
static ColorAdjustmentWork gAdjustmentWork;
// Set by the first load of the adjustment block and of the curves. Until then the working copies
// are zero from static storage, and an apply would write those zeros over the active settings.
static bool sAdjustmentLoaded, sCurvesLoaded;
// The sheet was opened since the last apply: the apply ends the separation
// modes. Other applies (the end of a job or of an idle spooler pass) leave
// them as the settings file or the separation dialog set them.
static bool sSheetOpened;

static int32_t* const kAngles[8] = {&HTCyanAngle,  &HTMagentaAngle, &HTYellowAngle, &HTBlackAngle,
                                    &HTSpot1Angle, &HTSpot2Angle,   &HTSpot3Angle,  &HTSpot4Angle};

// Clears the active modes together with the working ones, so that the next apply does not write an
// old mode back. The mask drops bits 1 and 4 and keeps the other flags.
static void ClearSeparationModes() {
  HTLayers = HTPrintComposite = HTLayoutSeparations = HTSeparationInColor = 0;
  gAdjustmentWork.HTLayers = gAdjustmentWork.HTPrintComposite = gAdjustmentWork.HTLayoutSeparations = 0;
  gAdjustmentWork.HTSeparationInColor = 0;
  gSeparationOutputFlags &= ~(1 | 4);
}

// One routine serves both directions, so a field is listed once and load and apply stay in step.
// Nonzero copies the settings into gAdjustmentWork, zero copies them back. ShowOptionSheet
// receives this function as its exchange step.
void ExchangeColorAdjustmentSettings(int load) {
  if (!load && !sAdjustmentLoaded) return;
  ColorAdjustmentWork& w = gAdjustmentWork;
  if (load) {
    // Another nonzero number in the setting is reduced to 1, the value ReadCheckBoxControl stores
    // for a ticked box. MarkEnvironmentDirty then sees no change when a box is cleared and ticked
    // again.
    w.InkLimit[0] = InkLimit[0] != 0;
    w.InkLimitBlack[0] = InkLimitBlack[0] != 0;
    sAdjustmentLoaded = true;
  } else {
    InkLimit[0] = w.InkLimit[0];
    InkLimitBlack[0] = w.InkLimitBlack[0];
  }
  ExchangeSetting(load, InkLimit[1], w.InkLimit[1]);
  ExchangeSetting(load, InkLimitBlack[1], w.InkLimitBlack[1]);
  ExchangeSetting(load, Finish, w.Finish);
  ExchangeSetting(load, Sharpness, w.Sharpness);
  ExchangeSetting(load, ExtraChannelPolarity, w.ExtraChannelPolarity);
  ExchangeSetting(load, AccurateScreens, w.AccurateScreens);
  ExchangeSetting(load, HTAdjustRuling, w.HTAdjustRuling);
  ExchangeSetting(load, HTRuling, w.HTRuling);
  ExchangeSetting(load, HTDotName, w.HTDotName);
  for (int i = 0; i < 8; i++) ExchangeSetting(load, *kAngles[i], w.Angles[i]);
  for (int i = 0; i < 10; i++) ExchangeSetting(load, InkDensity[i], w.InkDensity[i]);
  // A settings file without InkDensity leaves 0, which the colour code takes
  // as full ink: the page shows it as 100 %, not as a value below its minimum
  // that OK would clamp to 10 %.
  if (load)
    for (int i = 0; i < 10; i++)
      if (w.InkDensity[i] == 0) w.InkDensity[i] = 10000;
  w.InkDensity[kScratchInk] = 10000;
  if (load) {
    // The separation modes start off in the working copies; the active ones
    // stay as the settings file or the separation dialog left them until an
    // apply (or the sheet) ends them.
    w.HTLayers = w.HTPrintComposite = w.HTLayoutSeparations = 0;
    // 1787 is the first button of the radio pair 1787 and 1788, so the group starts with one
    // button chosen.
    w.HTSeparationInColor = 1787;
  } else if (sSheetOpened) {
    sSheetOpened = false;
    ClearSeparationModes();
  }
}

// Curves, their use-curve switches and curve values; curves 10-17 (light and
// dark inks) have no switch and no value.
static ColorCurve gColorCurvesWork[CURVE_CHANNELS];
static int32_t gUseCurveWork[CURVE_CHANNELS];
static int16_t gCurveValueWork[CURVE_CHANNELS];
// The position is the curve number, the index gColorCurves also uses. The nulls keep
// BrightnessUseCurve at index 18: with one taken out, brightness would move to 17 and the last
// entry would become null without a compile error.
static int32_t* const kUseCurve[CURVE_CHANNELS] = {
    &CyanUseCurve, &MagentaUseCurve, &YellowUseCurve, &BlackUseCurve, &Spot1UseCurve, &Spot2UseCurve,
    &Spot1UseCurve8Color, &Spot2UseCurve8Color, &Spot3UseCurve8Color, &Spot4UseCurve8Color,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &BrightnessUseCurve};
static int16_t* const kCurveValue[CURVE_CHANNELS] = {
    &CyanCurveValue, &MagentaCurveValue, &YellowCurveValue, &BlackCurveValue, &Spot1CurveValue, &Spot2CurveValue,
    &Spot1CurveValue8Color, &Spot2CurveValue8Color, &Spot3CurveValue8Color, &Spot4CurveValue8Color,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &BrightnessCurveValue};

// The curves have their own loaded flag, so they do not depend on a load of the adjustment block.
// The points are copied as one block of memory, which needs both arrays to have the same layout
// and length.
void ExchangeColorCurves(int load) {
  if (!load && !sCurvesLoaded) return;
  if (load) {
    memcpy(gColorCurvesWork, gColorCurves, sizeof gColorCurvesWork);
    sCurvesLoaded = true;
  } else {
    memcpy(gColorCurves, gColorCurvesWork, sizeof gColorCurves);
  }
  for (int c = 0; c < CURVE_CHANNELS; c++) {
    if (kUseCurve[c]) ExchangeSetting(load, *kUseCurve[c], gUseCurveWork[c]);
    if (kCurveValue[c]) ExchangeSetting(load, *kCurveValue[c], gCurveValueWork[c]);
  }
}

// ---- Curve points --------------------------------------------------------------

int32_t GeneratedCurvePoint(int i, int curveValue) {
  // The grid runs in steps of 5 %, and the curve value is an exponent in hundredths. Point 10 with
  // value 200 gives 0.5 to the power 2, stored as 2500; with value 100 it gives 5000, on the
  // straight line.
  double v = 10000.0 * pow(i * 0.05, curveValue * 0.01);
  return (int32_t)floor(v + 0.5);
}

// The low 16 bits carry the value and the upper ones may carry a marker, so the marker is masked
// off before the test. Values from 15000 up count as unset, among them the 15001 that a blank
// field stores.
static bool PointSet(CurvePoint point) { return (point & 0xFFFF) < 15000; }

// Moves the held point to the grid position nearest the mouse, changing the array in place, and
// returns its new index, which the caller must keep for the next step. An empty frame or an index
// outside 0 to 20 changes nothing.
int DragCurvePoint(CurvePoint* points, int held, POINT at, const RECT& frame) {
  int width = frame.right - frame.left, height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0 || held < 0 || held > 20) return held;
  auto scaled = [](long part, long whole) {
    // Computed in half units and then halved, so that integer division rounds. In a frame 200
    // wide, 53 pixels from the left give 5300, then 5301 / 2 = 2650. Positions outside the frame
    // end at 0 or 10000.
    long v = (part * 20000 / whole + 1) / 2; // 0..10000, half rounded up
    return (int)(v < 0 ? 0 : v > 10000 ? 10000 : v);
  };
  int x = scaled(at.x - frame.left, width), y = scaled(frame.bottom - at.y, height);
  // Grid positions lie 500 apart. 2650 is position 5 with 150 left over, less than 250, so it
  // stays 5; 2750 would go to 6.
  int index = x / 500 + (x % 500 >= 250 ? 1 : 0);
  if (index > 20) index = 20;
  // A set point at the grid position: back toward the held point until a
  // free position, or the held point's own.
  while (index != held && PointSet(points[index])) index += held > index ? 1 : -1;
  if (index != held) points[held] = CURVE_POINT_UNSET;
  points[index] = (CurvePoint)y;
  return index;
}

// ---- The curve editor ------------------------------------------------------------

struct CurveEditor {
  int curve;        // 0..18
  char name[64];    // the curve's name for the caption text
  bool spotSet;     // the curve belongs to a spot set: no power form
  HWND graph;       // the subclassed graph, or null
};
static CurveEditor sEditor;
static int32_t sUseCurve;
static int16_t sCurveValue;
// The rows bind these as four-byte numbers and access the points of the working curves in the same
// way, so CurvePoint has to stay 32 bits wide.
static int32_t sPoints[21];      // the shown points (CurvePoint, unset 15001)
static int32_t sStoredPoints[21]; // the points as they were before a power form was shown

int CurveModeHandler(HWND dialog, ControlBinding* row, int phase);
int ToggleInterpolatedPoints(HWND dialog, ControlBinding* row, int phase);
int CurvePointEditHandler(HWND dialog, ControlBinding* row, int phase);

#define EROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, nullptr, 0}
// The points use controls 504 to 524. The maximum works together with the blank flag:
// ReadEditControl stores maximum + 1, here 15001, for an empty field, and ShowEditControl shows a
// value above the maximum as empty.
#define POINT_ROW(i) \
  EROW(504 + (i), BIND_KIND_EDIT, &sPoints[i], &gColorCurvesWork[0].points[i], \
       BIND_MARKED_VALUE | BIND_BLANK_ALLOWED, 4, 100, 0, 15000, CurvePointEditHandler)
// Code reaches these rows by position: 1 is the switch, 2 the curve value, 6 to 26 the points.
// Moving a row means changing BindEditorRows and PointRow too; the assertion below checks the
// count, not the order.
static ControlBinding kEditCurveTable[] = {
    EROW(501, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, nullptr),
    EROW(502, BIND_KIND_CHECK, &sUseCurve, &gUseCurveWork[0], 0, 4, 1, -1, 0, CurveModeHandler),
    EROW(503, BIND_KIND_EDIT, &sCurveValue, &gCurveValueWork[0], 0, 2, 100, 30, 400, CurveModeHandler),
    EROW(526, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, CurveModeHandler),
    EROW(527, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, CurveModeHandler),
    EROW(528, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, ToggleInterpolatedPoints),
    POINT_ROW(0),  POINT_ROW(1),  POINT_ROW(2),  POINT_ROW(3),  POINT_ROW(4),  POINT_ROW(5),  POINT_ROW(6),
    POINT_ROW(7),  POINT_ROW(8),  POINT_ROW(9),  POINT_ROW(10), POINT_ROW(11), POINT_ROW(12), POINT_ROW(13),
    POINT_ROW(14), POINT_ROW(15), POINT_ROW(16), POINT_ROW(17), POINT_ROW(18), POINT_ROW(19), POINT_ROW(20),
};
#define COUNT(table) ((int)(sizeof table / sizeof table[0]))
static_assert(COUNT(kEditCurveTable) == 27, "the curve editor binds 27 rows");

static const DialogLabel kEditCurveLabels[] = {
    {LABEL_TITLE, 0, 0, IDS_TITLE_EDIT_CURVE},
    {LABEL_CONTROL, 0, 502, IDS_CURVE_LABEL_FIRST + 0}, {LABEL_CONTROL, 0, 7240, IDS_CURVE_LABEL_FIRST + 1},
    {LABEL_CONTROL, 0, 526, IDS_CURVE_LABEL_FIRST + 2}, {LABEL_CONTROL, 0, 527, IDS_CURVE_LABEL_FIRST + 3},
    {LABEL_CONTROL, 0, 528, IDS_CURVE_LABEL_FIRST + 4}, {LABEL_CONTROL, 0, IDOK + 2, IDS_LABEL_OK},
    {LABEL_CONTROL, 0, IDCANCEL, IDS_LABEL_CANCEL},     {LABEL_CONTROL, 0, IDC_OPT_HELP, IDS_LABEL_HELP},
    {LABEL_CONTROL, 0, 7241, IDS_CURVE_LABEL_FIRST + 5},
};
static_assert(COUNT(kEditCurveLabels) == 10, "the curve editor has 10 labels");

static ControlBinding* PointRow(int i) { return &kEditCurveTable[6 + i]; }

// Shows the 21 points: the power form disabled, or the points with the
// interpolated values of unset points (disabled) in the display mode.
static void ShowCurvePoints(HWND dialog) {
  // A field has four cases: a generated value in the power form, disabled; a set point, enabled;
  // an unset point left blank to fill in; or, in the display mode, its interpolated value,
  // disabled.
  for (int i = 0; i < 21; i++) {
    ControlBinding* row = PointRow(i);
    bool set = PointSet((CurvePoint)sPoints[i]);
    // ApplyDialogControls skips disabled fields, so generated and interpolated values are shown
    // without being saved as points of the curve.
    bool enabled = !sUseCurve && (set || !gCurveEditorPointDisplay);
    if (!sUseCurve && !set && gCurveEditorPointDisplay) {
      CurvePoint points[21];
      for (int k = 0; k < 21; k++) points[k] = (CurvePoint)sPoints[k];
      // The curve is evaluated at i * 5 percent. The result is ten times finer than a point, hence
      // the rounding: 43217 becomes 4322.
      int value = (EvaluateCurve(i * 5, points, 1, 0, 0) + 5) / 10;
      char text[32];
      FormatLength(value, 100, text, 0);
      SetDlgItemTextA(dialog, row->controlId, text);
    } else {
      ShowEditControl(dialog, row);
    }
    EnableWindow(GetDlgItem(dialog, row->controlId), enabled);
  }
  InvalidateRect(GetDlgItem(dialog, 501), nullptr, FALSE);
}

static void GeneratePoints() {
  for (int i = 0; i < 21; i++) sPoints[i] = GeneratedCurvePoint(i, sCurveValue);
}

static void ShowCurveMode(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, 503), sUseCurve && !sEditor.spotSet);
  EnableWindow(GetDlgItem(dialog, 502), !sEditor.spotSet);
  CheckDlgButton(dialog, 502, sUseCurve ? BST_CHECKED : BST_UNCHECKED);
  ShowCurvePoints(dialog);
}

int CurveModeHandler(HWND dialog, ControlBinding* row, int phase) {
  switch (row->controlId) {
  case 502: // Use Curve, when shown (phase 0) or clicked
    // ReadCheckBoxControl has stored the new state before phase 1. Switching the power form on
    // saves the points and shows generated ones; switching it off brings the saved points back.
    // Phase 0 does nothing, as WM_INITDIALOG calls ShowCurveMode itself.
    if (phase == 1) {
      if (sUseCurve) {
        memcpy(sStoredPoints, sPoints, sizeof sPoints);
        GeneratePoints();
      } else {
        memcpy(sPoints, sStoredPoints, sizeof sPoints);
      }
      ShowCurveMode(dialog);
    }
    break;
  case 503: // Curve Value, read back
    if (phase == 1 && sUseCurve) {
      GeneratePoints();
      ShowCurvePoints(dialog);
    }
    break;
  // ReadDialogControl calls a button's handler with phase 0, and ShowRow passes buttons over, so
  // this case and the next run on a click and not when the dialog is shown.
  case 526: // Edit Points
    if (sUseCurve) {
      sUseCurve = 0; // the generated values become ordinary points
      ShowCurveMode(dialog);
    } else if (gCurveEditorPointDisplay) {
      CurvePoint points[21];
      for (int k = 0; k < 21; k++) points[k] = (CurvePoint)sPoints[k];
      // Interpolation reads the copy made above. Reading sPoints would let a value filled in at
      // one position influence the ones evaluated after it.
      for (int i = 0; i < 21; i++)
        if (!PointSet(points[i])) sPoints[i] = (EvaluateCurve(i * 5, points, 1, 0, 0) + 5) / 10;
      gCurveEditorPointDisplay = 0;
      ShowCurvePoints(dialog);
    } else {
      MessageBeep((UINT)-1);
    }
    break;
  case 527: // Reset Curve
    if (sUseCurve) {
      MessageBeep((UINT)-1);
      break;
    }
    gCurveEditorPointDisplay = 0;
    for (int i = 0; i < 21; i++) sPoints[i] = i == 0 ? 0 : i == 20 ? 10000 : CURVE_POINT_UNSET;
    ShowCurvePoints(dialog);
    break;
  }
  return 1;
}

int ToggleInterpolatedPoints(HWND dialog, ControlBinding*, int) {
  if (sUseCurve) {
    MessageBeep((UINT)-1);
    return 1;
  }
  gCurveEditorPointDisplay = !gCurveEditorPointDisplay;
  ShowCurvePoints(dialog);
  return 1;
}

int CurvePointEditHandler(HWND dialog, ControlBinding*, int phase) {
  // A changed point also shifts the interpolated values around it. ShowCurvePoints reaches
  // ShowEditControl, which calls this handler again with phase 0; that phase does nothing, so the
  // calls do not go round in a circle.
  if (phase == 1 && gCurveEditorPointDisplay) ShowCurvePoints(dialog);
  if (phase == 1) InvalidateRect(GetDlgItem(dialog, 501), nullptr, FALSE);
  return 1;
}

static void DrawEditorGraph(const DRAWITEMSTRUCT* item) {
  // The graph is subclassed at its first paint, when the draw item brings its window handle. Doing
  // it twice would store CurveGraphWndProc as its own predecessor, so the handle also marks the
  // step as done.
  if (!sEditor.graph) {
    sEditor.graph = item->hwndItem;
    gCurveGraphPrevProc = (WNDPROC)SetWindowLongPtrA(item->hwndItem, GWLP_WNDPROC, (LONG_PTR)CurveGraphWndProc);
  }
  ColorCurve curve;
  for (int i = 0; i < 21; i++) curve.points[i] = (CurvePoint)sPoints[i];
  DrawCurveGraph(item->hwndItem, item->hDC, &item->rcItem, CURVE_GRAPH_EDITOR, &curve, 0, 0, 0, 1, 0);
}

static void OnPointMoved(HWND dialog, WPARAM final, LPARAM position) {
  if (gCurveDragPoint > 20) return;
  CurvePoint points[21];
  for (int k = 0; k < 21; k++) points[k] = (CurvePoint)sPoints[k];
  // The casts to short keep a position left of or above the window negative, and DragCurvePoint
  // then limits it to the edge. Read as unsigned, it would land at the opposite side.
  POINT at = {(short)LOWORD(position), (short)HIWORD(position)};
  int index = DragCurvePoint(points, gCurveDragPoint, at, gCurveGraphFrames[CURVE_GRAPH_EDITOR]);
  for (int k = 0; k < 21; k++) sPoints[k] = (int32_t)points[k];
  // The point may now sit at another grid position, and the next move has to start from there.
  gCurveDragPoint = (uint16_t)index;
  if (final) {
    ShowCurvePoints(dialog);
    CurvePointEditHandler(dialog, PointRow(index), 1);
  }
}

// Points the shared table at the curve being edited. This must happen before LoadControlValues
// reads the rows; the same pointers then receive the values when the dialog applies.
static void BindEditorRows(int curve) {
  kEditCurveTable[1].working = &gUseCurveWork[curve];
  kEditCurveTable[2].working = &gCurveValueWork[curve];
  for (int i = 0; i < 21; i++) PointRow(i)->working = &gColorCurvesWork[curve].points[i];
}

static INT_PTR CALLBACK EditCurveDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    BeginTableDialog(dialog, 71, kEditCurveLabels, COUNT(kEditCurveLabels), kEditCurveTable, COUNT(kEditCurveTable), 1);
    char word[32] = "", text[128];
    LoadStringA(gResourceInstance, IDS_WORD_CURVE, word, sizeof word);
    snprintf(text, sizeof text, "%s %s", sEditor.name, word);
    SetDlgItemTextA(dialog, 525, text);
    for (int i = 0; i < 21; i++)
      if (LoadStringA(gResourceInstance, IDS_CURVE_POINT_LABEL_FIRST + i, text, sizeof text) > 0)
        SetDlgItemTextA(dialog, 7270 + i, text);
    BindEditorRows(sEditor.curve);
    LoadControlValues(dialog, kEditCurveTable, COUNT(kEditCurveTable));
    // The curve's own points are saved before the power form overwrites the shown ones. In the
    // other order, clearing Use Curve would bring back generated values.
    memcpy(sStoredPoints, sPoints, sizeof sPoints);
    if (sUseCurve) GeneratePoints();
    ShowDialogControls(dialog, kEditCurveTable, COUNT(kEditCurveTable));
    ShowCurveMode(dialog);
    SetFocus(GetDlgItem(dialog, sEditor.spotSet ? 504 : 502));
    return FALSE;
  }
  case WM_DRAWITEM:
    if (wParam == 501) DrawEditorGraph((const DRAWITEMSTRUCT*)lParam);
    return TRUE;
  case CURVE_GRAPH_POINT_MOVED: OnPointMoved(dialog, wParam, lParam); return TRUE;
  case WM_MOVE: InvalidateRect(GetDlgItem(dialog, 501), nullptr, FALSE); return FALSE;
  case WM_WINDOWPOSCHANGING: KeepDialogAbovePreviews(dialog, (WINDOWPOS*)lParam); return FALSE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK) wParam = MAKEWPARAM(3, HIWORD(wParam)); // Enter saves
    return HandleDialogCommand(dialog, wParam, lParam, kEditCurveTable, COUNT(kEditCurveTable));
  case WM_CLOSE: return HandleDialogCommand(dialog, IDCANCEL, 0, kEditCurveTable, COUNT(kEditCurveTable));
  case WM_DESTROY:
    // The graph gets its old procedure back before the handles are cleared, so that the next
    // editor window is subclassed afresh at its first paint.
    if (sEditor.graph && gCurveGraphPrevProc)
      SetWindowLongPtrA(sEditor.graph, GWLP_WNDPROC, (LONG_PTR)gCurveGraphPrevProc);
    sEditor.graph = nullptr;
    gCurveGraphPrevProc = nullptr;
    return FALSE;
  }
  return FALSE;
}

// ---- The Adjustments page ----------------------------------------------------------

static ColorAdjustmentWork sAdj;
static int16_t sCurveSet; // the hidden curve-set combo's choice: always set 0 here
static const char* const kNoItems[] = {nullptr};
// The screen dot names (HTDotName 1763 to 1783), item n naming dot 1763 + n.
enum { kFirstDotName = 1763, kDotNames = 21 };
static const int32_t kDotNameIds[kDotNames + 1] = {
    IDS_DOT_NAME_FIRST + 0,  IDS_DOT_NAME_FIRST + 1,  IDS_DOT_NAME_FIRST + 2,  IDS_DOT_NAME_FIRST + 3,
    IDS_DOT_NAME_FIRST + 4,  IDS_DOT_NAME_FIRST + 5,  IDS_DOT_NAME_FIRST + 6,  IDS_DOT_NAME_FIRST + 7,
    IDS_DOT_NAME_FIRST + 8,  IDS_DOT_NAME_FIRST + 9,  IDS_DOT_NAME_FIRST + 10, IDS_DOT_NAME_FIRST + 11,
    IDS_DOT_NAME_FIRST + 12, IDS_DOT_NAME_FIRST + 13, IDS_DOT_NAME_FIRST + 14, IDS_DOT_NAME_FIRST + 15,
    IDS_DOT_NAME_FIRST + 16, IDS_DOT_NAME_FIRST + 17, IDS_DOT_NAME_FIRST + 18, IDS_DOT_NAME_FIRST + 19,
    IDS_DOT_NAME_FIRST + 20, 0};
static char sDotNameText[256];

int InkLimitSwitchHandler(HWND dialog, ControlBinding* row, int phase);
int HalftoneLayersSwitchHandler(HWND dialog, ControlBinding* row, int phase);
int ShowEditCurveDialog(HWND page, ControlBinding* row, int phase);

// Looked up during static initialisation. It must stand above kAdjustmentsTable, whose rows copy
// the pointer, because variables in one source file are initialised in order.
static SettingsKey* const kColour = SettingsSectionRow(IDS_SECTION_COLOR_CONTROLS);
// Section and key tell MarkEnvironmentDirty whether a changed row counts as an environment change.
// A key flagged KEY_NOT_IN_ENVIRONMENT does not count; a key that the section does not list does.
#define AROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler, key) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, kColour, key}
// A group has one row per button, and its rows share one field. The stored value is the id of the
// chosen button: Finish 604 means button 604.
#define ARADIO(id, field, first, last, key) \
  AROW(id, BIND_KIND_RADIO, &sAdj.field, &gAdjustmentWork.field, 0, 4, 1, first, last, nullptr, key)
#define ANGLE(id, i) \
  AROW(id, BIND_KIND_EDIT, &sAdj.Angles[i], &gAdjustmentWork.Angles[i], 0, 4, 100, 0, 9000, nullptr, 0)
// The limits are 10 % and 125 %. Width 2 matches the int16_t array; width 4 would write over the
// next channel. ShowAdjustmentCurves may later point the row at the scratch entry.
#define MAX_INK(id, i) \
  AROW(id, BIND_KIND_EDIT, &sAdj.InkDensity[i], &gAdjustmentWork.InkDensity[i], 0, 2, 100, 1000, 12500, nullptr, \
       IDS_KEY_InkDensity)
#define EDIT_BUTTON(id) AROW(id, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, ShowEditCurveDialog, 0)

static ControlBinding kAdjustmentsTable[] = {
    AROW(623, BIND_KIND_CHECK, &sAdj.InkLimit[0], &gAdjustmentWork.InkLimit[0], 0, 4, 1, -1, 0, InkLimitSwitchHandler,
         IDS_KEY_InkLimit),
    AROW(624, BIND_KIND_EDIT, &sAdj.InkLimit[1], &gAdjustmentWork.InkLimit[1], 0, 4, 1, 50, 400, nullptr,
         IDS_KEY_InkLimit),
    AROW(625, BIND_KIND_CHECK, &sAdj.InkLimitBlack[0], &gAdjustmentWork.InkLimitBlack[0], 0, 4, 1, -1, 0, nullptr,
         IDS_KEY_InkLimitBlack),
    AROW(626, BIND_KIND_EDIT, &sAdj.InkLimitBlack[1], &gAdjustmentWork.InkLimitBlack[1], 0, 4, 100, 5000, 10000,
         nullptr, IDS_KEY_InkLimitBlack),
    ARADIO(602, Finish, 602, 606, 0), ARADIO(603, Finish, 602, 606, 0), ARADIO(604, Finish, 602, 606, 0),
    ARADIO(605, Finish, 602, 606, 0), ARADIO(606, Finish, 602, 606, 0),
    AROW(622, BIND_KIND_EDIT, &sAdj.Sharpness, &gAdjustmentWork.Sharpness, 0, 4, 1, 0, 50, nullptr, 0),
    AROW(3309, BIND_KIND_CHECK, &sAdj.ExtraChannelPolarity, &gAdjustmentWork.ExtraChannelPolarity, 0, 4, 1, -1, 0,
         nullptr, 0),
    AROW(1751, BIND_KIND_CHECK, &sAdj.AccurateScreens, &gAdjustmentWork.AccurateScreens, 0, 4, 1, -1, 0, nullptr, 0),
    AROW(1752, BIND_KIND_CHECK, &sAdj.HTAdjustRuling, &gAdjustmentWork.HTAdjustRuling, 0, 4, 1, -1, 0, nullptr, 0),
    AROW(1753, BIND_KIND_EDIT, &sAdj.HTRuling, &gAdjustmentWork.HTRuling, 0, 4, 1, -1, 0, nullptr, 0),
    ANGLE(1754, 0), ANGLE(1755, 1), ANGLE(1756, 2), ANGLE(1757, 3),
    ANGLE(1758, 4), ANGLE(1759, 5), ANGLE(1760, 6), ANGLE(1761, 7),
    AROW(1762, BIND_KIND_COMBO, (void*)kDotNameIds, sDotNameText, BIND_STRING_IDS, 0, 1, kFirstDotName, kDotNames,
         OptionComboHandler, IDS_KEY_HTDotName),
    AROW(1784, BIND_KIND_CHECK, &sAdj.HTLayers, &gAdjustmentWork.HTLayers, 0, 4, 1, -1, 0, HalftoneLayersSwitchHandler,
         IDS_KEY_HTLayers),
    AROW(1785, BIND_KIND_CHECK, &sAdj.HTPrintComposite, &gAdjustmentWork.HTPrintComposite, 0, 4, 1, -1, 0, nullptr, 0),
    AROW(1786, BIND_KIND_CHECK, &sAdj.HTLayoutSeparations, &gAdjustmentWork.HTLayoutSeparations, 0, 4, 1, -1, 0,
         nullptr, 0),
    ARADIO(1787, HTSeparationInColor, 1787, 1788, 0), ARADIO(1788, HTSeparationInColor, 1787, 1788, 0),
    MAX_INK(4814, 0), MAX_INK(4815, 1), MAX_INK(4816, 2), MAX_INK(4817, 3),
    EDIT_BUTTON(612), EDIT_BUTTON(613), EDIT_BUTTON(614), EDIT_BUTTON(615), EDIT_BUTTON(616),
    AROW(621, BIND_KIND_COMBO, (void*)kNoItems, nullptr, 0, 0, 1, 0, 1, OptionComboHandler, 0),
};
// The dot-name combo's choice when the table applies (the combo row has no
// control on the page: its index is the one the page started with).
void ApplyDotNameChoice(int16_t dotName) {
  if (dotName >= kFirstDotName && dotName < kFirstDotName + kDotNames) gAdjustmentWork.HTDotName = dotName;
}

static ControlBinding* MaxInkRow(int k) { return FindBindingRow(kAdjustmentsTable, COUNT(kAdjustmentsTable), 4814 + k); }

// Runs when the box is first shown and again after a click, so the field follows the switch both
// times. While the field is disabled the apply skips it, and the total limit keeps its working
// value.
int InkLimitSwitchHandler(HWND dialog, ControlBinding*, int) {
  EnableWindow(GetDlgItem(dialog, 624), sAdj.InkLimit[0] != 0);
  return 1;
}

int HalftoneLayersSwitchHandler(HWND dialog, ControlBinding*, int) {
  for (int id : {1785, 1786, 1787, 1788}) EnableWindow(GetDlgItem(dialog, id), sAdj.HTLayers != 0);
  return 1;
}

// The title of channel box k: the k-th installed ink of the printer's ink
// group, or the process ink's default name when the group names none. 0 when
// the channel has no name.
int AdjustmentChannelTitle(int k, char* title, int size) {
  int32_t extended = 0, seven = 0, eight = 0, alternative = 0;
  title[0] = 0;
  if (QueryInkSetGroup(&extended, &seven, &eight, &alternative, 0) && extended) {
    // More than one flag may be set, so the order gives the precedence: alternative, then eight,
    // then seven.
    int group = alternative ? 3 : eight ? 2 : seven ? 1 : 0;
    // One name is enough for the group to count as named. A channel it leaves blank then returns 0
    // and stays untitled, instead of receiving a default name beside the group's own.
    bool any = false;
    for (int c = 0; c < 8; c++) any = any || gInkChannelNameText[group][c][0];
    if (any) {
      lstrcpynA(title, gInkChannelNameText[group][k], size);
      return title[0] != 0;
    }
  }
  LoadStringA(gResourceInstance, IDS_PROCESS_INK_FIRST + k, title, size);
  return title[0] != 0;
}

static void DrawPageGraph(const DRAWITEMSTRUCT* item) {
  // Graphs 607 to 610 belong to the current set, four curves to a set: in set 0, control 609 shows
  // curve 2. Control 611 stands outside the sets.
  int curve = item->CtlID == 611 ? CURVE_CHANNEL_BRIGHTNESS : sCurveSet * 4 + (int)(item->CtlID - 607);
  if (curve < 0 || curve >= CURVE_CHANNELS) return;
  int use = gUseCurveWork[curve];
  DrawCurveGraph(item->hwndItem, item->hDC, &item->rcItem, (int)(item->CtlID - 607), &gColorCurvesWork[curve],
                 use ? gCurveValueWork[curve] : 0, use, 0, 0, 0);
}

// The four channel boxes of set 0: their titles, graphs and Max. Ink rows.
static void ShowAdjustmentCurves(HWND page, int set) {
  sCurveSet = (int16_t)set;
  for (int k = 0; k < 4; k++) {
    char title[64];
    bool named = AdjustmentChannelTitle(k, title, sizeof title) != 0;
    SetDlgItemTextA(page, 617 + k, title);
    ControlBinding* row = MaxInkRow(k);
    int entry = named ? k : kScratchInk;
    // An unnamed channel's row points at the scratch entry, so the field shows 100 % while the
    // channel's own maximum stays untouched. Both pointers are set for named channels too, which
    // undoes a redirection from an earlier call.
    row->value = &sAdj.InkDensity[entry];
    row->working = &gAdjustmentWork.InkDensity[entry];
    // (no row loads the scratch entry: it shows its fixed 100 %)
    if (!named) sAdj.InkDensity[kScratchInk] = gAdjustmentWork.InkDensity[kScratchInk];
    ShowEditControl(page, row);
    for (int id : {617 + k, 607 + k, 612 + k, 4814 + k}) EnableWindow(GetDlgItem(page, id), named);
    EnableWindow(GetDlgItem(page, 7250 + k), named);
    InvalidateRect(GetDlgItem(page, 607 + k), nullptr, FALSE);
  }
}

int ShowEditCurveDialog(HWND page, ControlBinding* row, int) {
  int button = row->controlId;
  if (button == 616) {
    sEditor.curve = CURVE_CHANNEL_BRIGHTNESS;
    LoadStringA(gResourceInstance, IDS_WORD_BRIGHTNESS, sEditor.name, sizeof sEditor.name);
  } else {
    sEditor.curve = sCurveSet * 4 + (button - 612);
    GetDlgItemTextA(page, 617 + (button - 612), sEditor.name, sizeof sEditor.name);
    for (size_t n = strlen(sEditor.name); n && sEditor.name[n - 1] == ' ';) sEditor.name[--n] = 0;
  }
  sEditor.spotSet = sCurveSet == 3 || sCurveSet == 4;
  gCurveEditorPointDisplay = 0;
  DialogBoxParamA(gResourceInstance, "EDITCURVE", GetParent(page), EditCurveDlgProc, 0);
  gCurveEditorPointDisplay = 0;
  gHelpContext = 12;
  // Saved changes go from the working copies to the active curves at once, without waiting for the
  // sheet to be applied. While processing runs they stay in the working copies, so the curves in
  // use do not change under it.
  if (!ProcessingRuns()) ExchangeColorCurves(0);
  SetActiveWindow(GetParent(page));
  InvalidateRect(GetDlgItem(page, button == 616 ? 611 : 607 + (button - 612)), nullptr, FALSE);
  return 1;
}

static const DialogLabel kAdjustmentsLabels[] = {
    {LABEL_CONTROL, 0, 7230, IDS_ADJUST_LABEL_FIRST + 0}, {LABEL_CONTROL, 0, 7250, IDS_ADJUST_LABEL_FIRST + 1},
    {LABEL_CONTROL, 0, 7251, IDS_ADJUST_LABEL_FIRST + 1}, {LABEL_CONTROL, 0, 7252, IDS_ADJUST_LABEL_FIRST + 1},
    {LABEL_CONTROL, 0, 7253, IDS_ADJUST_LABEL_FIRST + 1}, {LABEL_CONTROL, 0, 612, IDS_ADJUST_LABEL_FIRST + 2},
    {LABEL_CONTROL, 0, 613, IDS_ADJUST_LABEL_FIRST + 2},  {LABEL_CONTROL, 0, 614, IDS_ADJUST_LABEL_FIRST + 2},
    {LABEL_CONTROL, 0, 615, IDS_ADJUST_LABEL_FIRST + 2},  {LABEL_CONTROL, 0, 616, IDS_ADJUST_LABEL_FIRST + 2},
};

static void ActivateAdjustments(HWND page) {
  ShowAdjustmentCurves(page, 0);
  int finish = sAdj.Finish >= 602 && sAdj.Finish <= 606 ? sAdj.Finish : 602;
  if (HWND radio = GetDlgItem(page, finish)) SetFocus(radio);
}

INT_PTR CALLBACK AdjustmentsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG:
    gSeparationOutputFlags &= ~0x20;
    BeginTableDialog(page, 12, kAdjustmentsLabels, COUNT(kAdjustmentsLabels), kAdjustmentsTable,
                     COUNT(kAdjustmentsTable), 0);
    // In a combo row width is the index of the chosen item, not a size in bytes.
    // MarkEnvironmentDirty compares it with savedIndex to find out whether the choice changed.
    FindBindingRow(kAdjustmentsTable, COUNT(kAdjustmentsTable), 621)->width = 0;
    {
      // Turns the dot name into an item index: 1765 gives 2, and a value outside the list gives 0.
      // ShowTableDialog records the index as the starting choice, so it is set before that call.
      int index = gAdjustmentWork.HTDotName - kFirstDotName;
      FindBindingRow(kAdjustmentsTable, COUNT(kAdjustmentsTable), 1762)->width =
          (uint16_t)(index >= 0 && index < kDotNames ? index : 0);
    }
    ShowTableDialog(page, kAdjustmentsTable, COUNT(kAdjustmentsTable));
    return TRUE;
  case WM_DRAWITEM:
    if (wParam >= 607 && wParam <= 611) DrawPageGraph((const DRAWITEMSTRUCT*)lParam);
    return TRUE;
  case WM_NOTIFY:
    return HandleSheetPageNotify(page, (NMHDR*)lParam, kAdjustmentsTable, COUNT(kAdjustmentsTable), true, 12,
                                 ActivateAdjustments);
  case WM_COMMAND: return HandleDialogCommand(page, wParam, lParam, kAdjustmentsTable, COUNT(kAdjustmentsTable));
  }
  return FALSE;
}

int ShowColorAdjustmentsSheet() {
  static const SheetPage pages[] = {{IDD_ADJUSTMENTS, IDS_PAGE_ADJUSTMENTS, AdjustmentsPageProc}};
  // Set before the sheet opens, so that an apply made while it is open already ends the separation
  // modes.
  sSheetOpened = true;
  int shown = ShowOptionSheet(pages, 1, IDS_TITLE_ADJUSTMENTS_SHEET, ExchangeColorAdjustmentSettings);
  // The separation layers are never left on by the sheet, whatever the
  // settings file held.
  HTLayers = gAdjustmentWork.HTLayers = 0;
  gSeparationOutputFlags &= ~(1 | 4);
  return shown;
}
