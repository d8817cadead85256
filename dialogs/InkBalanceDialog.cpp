// The "Ink Balance and RGB to CMYK" dialog (RGBOPTS): edits the two black
// generation and ink balance sets (RGB input, CMYK input) one at a time,
// draws the black generation curve, and converts a test colour with the set
// being edited, through tables of its own, so that a running job keeps the
// tables of the active sets.
#include "colour/BandConversion.h"
#include "colour/InkCorrection.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/SettingsWork.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/EnvironmentFiles.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include <stdio.h>
#include <string.h>
#include <string>

// Three layers of the two sets are kept apart: gInkBalanceSets is active, gInkBalanceSetsWork
// waits to be applied, and sCopy with sShown belongs to the open dialog. The table rows point into
// sShown, so changing sets means swapping its contents and showing the rows again.
// ApplyInkBalanceSets moves the dialog's sets to the working copies, and ExchangeRgbOptsSettings
// copies those to the active sets and derives each threshold level. The test fields run RunInkTest
// on sShown and feed the result texts and the swatch.
InkBalanceSet gInkBalanceSetsWork[2];

static InkBalanceSet sCopy[2]; // the dialog's copy of both sets
static InkBalanceSet sShown;   // the set the rows edit
static int16_t sTest[3];       // C/R, M/G, Y/B in %
static char sSetText[256];
static char sExplanation[256];
static HFONT sLightFont;
// Window and rectangle are recorded when the swatch is painted, so that a new test result can be
// drawn at once. The colour is kept for later repaints.
static HWND sSwatchWindow;
static RECT sSwatchRect;
static COLORREF sSwatchColour = RGB(255, 255, 255);

// The threshold level of a set from its percentage, rounded half up.
static int16_t ThresholdLevel(int16_t percent) {
  // v is the level in tenths, so its last digit decides the rounding: 50 % gives 1275, then 127 +
  // 1 = 128, while 100 % gives 2550, then 255.
  int v = percent * 2550 / 100;
  return (int16_t)(v / 10 + (v % 10 >= 5 ? 1 : 0));
}

void ExchangeRgbOptsSettings(int load) {
  static bool loaded = false; // never-loaded copies would clear the active sets
  if (!load && !loaded) return;
  if (load) {
    loaded = true;
    memcpy(gInkBalanceSetsWork, gInkBalanceSets, sizeof gInkBalanceSets);
    return;
  }
  memcpy(gInkBalanceSets, gInkBalanceSetsWork, sizeof gInkBalanceSets);
  // The level is derived again from the percentage, because the working copies may carry a level
  // that is out of step with an edited Threshhold.
  for (InkBalanceSet& set : gInkBalanceSets) set.thresholdLevel = ThresholdLevel(set.Threshhold);
}

static int EnableFollowingEditsHandler(HWND dialog, ControlBinding* row, int phase);
static int TestInkConversion(HWND dialog, ControlBinding* row, int phase);
static int CurveEditHandler(HWND dialog, ControlBinding* row, int phase);

static const int32_t kSetNames[] = {IDS_RGBOPTS_LABEL_FIRST + 0, IDS_RGBOPTS_LABEL_FIRST + 1, 0};

// The shown set's fields are both value and working copy: the dialog keeps
// the sets itself and applies them as a block.
#define FIELD(id, field, width, scale, minimum, maximum, handler) \
  {id, BIND_KIND_EDIT, &sShown.field, &sShown.field, 0, width, scale, minimum, maximum, handler, 0, nullptr, 0}
// A check box row has no range, so its maximum holds how many of the rows below it
// EnableFollowingEditsHandler covers. Inserting or moving rows means adjusting these counts.
#define SWITCH(id, field, following) \
  {id, BIND_KIND_CHECK, &sShown.field, &sShown.field, 0, 4, 1, -1, following, EnableFollowingEditsHandler, 0, nullptr, 0}
static ControlBinding kRgbOptsTable[] = {
    {426, BIND_KIND_COMBO, (void*)kSetNames, sSetText, BIND_STRING_IDS, 0, 1, 0, 2, OptionComboHandler, 0, nullptr, 0},
    SWITCH(427, EnableBlack, 3),
    FIELD(428, Threshhold, 2, 1, 0, 100, nullptr),
    FIELD(429, BlackMax, 2, 1, 0, 100, nullptr),
    FIELD(435, CurveValue, 2, 100, 30, 400, CurveEditHandler),
    SWITCH(437, EnableUCR, 2),
    FIELD(438, UCRMax, 4, 1, 0, 150, nullptr),
    SWITCH(439, EnableBalance, 9),
    FIELD(440, RedBalance[0], 2, 100, 0, 10000, nullptr),
    FIELD(441, RedBalance[1], 2, 100, 0, 10000, nullptr),
    FIELD(442, GreenBalance[0], 2, 100, 0, 10000, nullptr),
    FIELD(443, GreenBalance[1], 2, 100, 0, 10000, nullptr),
    FIELD(444, BlueBalance[0], 2, 100, 0, 10000, nullptr),
    FIELD(445, BlueBalance[1], 2, 100, 0, 10000, nullptr),
    FIELD(446, GreyBalance[0], 2, 100, 0, 10000, nullptr),
    FIELD(447, GreyBalance[1], 2, 100, 0, 10000, nullptr),
    FIELD(448, GreyBalance[2], 2, 100, 0, 10000, nullptr),
    {449, BIND_KIND_EDIT, &sTest[0], &sTest[0], 0, 2, 1, 0, 100, TestInkConversion, 0, nullptr, 0},
    {450, BIND_KIND_EDIT, &sTest[1], &sTest[1], 0, 2, 1, 0, 100, TestInkConversion, 0, nullptr, 0},
    {451, BIND_KIND_EDIT, &sTest[2], &sTest[2], 0, 2, 1, 0, 100, TestInkConversion, 0, nullptr, 0},
    {456, BIND_KIND_TEXT, sExplanation, sExplanation, 0, 2, 1, -1, 0, nullptr, 0, nullptr, 0},
};
static const int kRgbOptsRows = sizeof kRgbOptsTable / sizeof kRgbOptsTable[0];
static_assert(sizeof kRgbOptsTable / sizeof kRgbOptsTable[0] == 21, "RGBOPTS binds 21 rows");

#define LABEL(id, offset) {LABEL_CONTROL, 0, id, IDS_RGBOPTS_LABEL_FIRST + (offset)}
static const DialogLabel kRgbOptsLabels[] = {
    {LABEL_TITLE, 0, 0, IDS_TITLE_RGBOPTS},
    LABEL(427, 2), LABEL(7061, 3), LABEL(7063, 4), LABEL(7065, 5), LABEL(437, 6), LABEL(7067, 7), LABEL(439, 8),
    LABEL(7070, 9), LABEL(7073, 10), LABEL(7076, 11), LABEL(7079, 12), LABEL(7084, 13), LABEL(7085, 14),
    LABEL(7086, 15), LABEL(3, 17), LABEL(7060, 18), LABEL(7066, 19), LABEL(7069, 20), LABEL(7083, 21),
    {LABEL_CONTROL, 0, IDCANCEL, IDS_LABEL_CANCEL}, {LABEL_CONTROL, 0, 4, IDS_LABEL_HELP},
};

// A check box enables or greys the edit fields among the next n rows.
static int EnableFollowingEditsHandler(HWND dialog, ControlBinding* row, int) {
  // The phase is ignored, so the edits follow the box whenever the handler runs. Other kinds of
  // row in the span are passed over: EnableUCR covers 438 and 439, but 439 is a check box and
  // stays usable.
  BOOL on = row->value && BindingNumber(row, row->value) != 0;
  ControlBinding* end = kRgbOptsTable + kRgbOptsRows;
  for (ControlBinding* next = row + 1; next < end && next <= row + row->maximum; next++)
    if (next->kind == BIND_KIND_EDIT) EnableWindow(GetDlgItem(dialog, next->controlId), on);
  return 1;
}

static int CurveEditHandler(HWND dialog, ControlBinding*, int phase) {
  // The curve is no table row; invalidating its control brings a WM_DRAWITEM, and DrawRgbOptsItem
  // then reads the new CurveValue from sShown.
  if (phase == 1) InvalidateRect(GetDlgItem(dialog, 436), nullptr, TRUE);
  return 1;
}

void DrawColorSwatch(HWND window, HDC given, int left, int top, int right, int bottom, int a, int b, int c, int d,
                     int fromCmyk) {
  int red = a, green = b, blue = c;
  if (fromCmyk) ConvertCmykToRgbSimple(a, b, c, d, &red, &green, &blue);
  // A caller that is painting hands in its own DC; otherwise one is acquired here, and only that
  // one is released at the end.
  HDC dc = AcquireWindowDC(window, given, 0);
  if (!dc) return;
  HBRUSH brush = CreateSolidBrush(RGB(red, green, blue));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Ellipse(dc, left, top, right, bottom);
  // The old objects go back in first, since a brush must not be deleted while it is still selected
  // into a DC.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  if (dc != given) ReleaseDC(window, dc);
}

static std::string LoadText(UINT id) {
  // The buffer starts empty, so a string that can't be loaded comes back as an empty text.
  char text[256] = "";
  LoadStringA(gResourceInstance, id, text, sizeof text);
  return text;
}

static int PercentByte(int v) { return (v * 255 + 50) / 100; } // v x 255 / 100, half up
static int BytePercent(int v) { return (v * 100 + 127) / 255; } // v x 100 / 255, half up

InkTestResult RunInkTest(const InkBalanceSet& set, int fromCmyk, const int16_t test[3]) {
  InkTestResult r = {};
  // The caller's set stays untouched: the level is computed in a copy, and it must be there before
  // the tables are built from that copy.
  InkBalanceSet s = set;
  s.thresholdLevel = ThresholdLevel(s.Threshhold);
  InkSetTables tables;
  BuildInkSetTables(s, &tables);
  int g[3];
  for (int i = 0; i < 3; i++) g[i] = PercentByte(test[i]);
  ConvertPixelWithInkSet(s, tables, fromCmyk, g[0], g[1], g[2], r.inks);
  memcpy(r.balanced, r.inks, sizeof r.inks);
  // Only the first three inks are balanced; the fourth, black, keeps the value the conversion gave
  // it.
  BalancePixelWithInkSet(s, tables, &r.balanced[0], &r.balanced[1], &r.balanced[2]);
  // The amount removed is the first ink before conversion minus the same ink after it. RGB input
  // is complemented first: 40 % is level 102, its ink 153, and with 100 left after conversion 53
  // were removed.
  r.ucr = (fromCmyk ? g[0] : 255 - g[0]) - r.inks[0];
  for (int i = 0; i < 3; i++) r.shown[i] = fromCmyk ? 255 - g[i] : g[i];
  r.thresholdLevel = s.thresholdLevel;
  return r;
}

static int TestInkConversion(HWND dialog, ControlBinding*, int phase) {
  if (phase != 1) return 1;
  int fromCmyk = gInkBalanceSetShown == 1;
  InkTestResult r = RunInkTest(sShown, fromCmyk, sTest);
  // The level goes into sShown as a by-product of the test; SameEditedFields leaves it out, so
  // testing alone doesn't count as an edit.
  sShown.thresholdLevel = r.thresholdLevel;
  std::string format = LoadText(IDS_RGBOPTS_LABEL_FIRST + 24), dot = LoadText(IDS_RGBOPTS_LABEL_FIRST + 23);
  char black[32];
  // SetFirstLetterCase gets a buffer of its own to change, as the loaded text is a temporary that
  // ends with this statement.
  lstrcpynA(black, LoadText(IDS_RGBOPTS_LABEL_FIRST + 22).c_str(), sizeof black);
  SetFirstLetterCase(black, 1, 0);
  char text[128];
  // The format comes from the resources and must take a string, a double, a string and an integer
  // in this order. The removal text below uses the same format.
  snprintf(text, sizeof text, format.c_str(), black, r.inks[3] * 100.0 / 255, dot.c_str(), r.inks[3]);
  SetDlgItemTextA(dialog, 453, text);
  snprintf(text, sizeof text, format.c_str(), LoadText(IDS_RGBOPTS_LABEL_FIRST + 19).c_str(), r.ucr * 100.0 / 255,
           dot.c_str(), r.ucr);
  SetDlgItemTextA(dialog, 454, text);
  std::string inks, each = LoadText(IDS_RGBOPTS_LABEL_FIRST + 25);
  for (int v : r.balanced) {
    snprintf(text, sizeof text, each.c_str(), (long)BytePercent(v));
    inks += text;
  }
  SetDlgItemTextA(dialog, 455, inks.c_str());
  sSwatchColour = RGB(r.shown[0], r.shown[1], r.shown[2]);
  // Before the first paint there is no window to draw in; the stored colour is then used when
  // WM_DRAWITEM arrives.
  if (sSwatchWindow)
    DrawColorSwatch(sSwatchWindow, nullptr, sSwatchRect.left, sSwatchRect.top, sSwatchRect.right, sSwatchRect.bottom,
                    r.shown[0], r.shown[1], r.shown[2], 0, 0);
  return 1;
}

// Combo 426: the other set becomes the shown one; the edits of each are kept.
static void ShowInkBalanceSet(HWND dialog, int set) {
  // Choosing the set already shown must stop here, because reloading it from sCopy is only meant
  // for a real change.
  if (set == gInkBalanceSetShown || set < 0 || set > 1) return;
  // The edits are saved under the old index before the index changes; the other way round they
  // would overwrite the set about to be shown.
  sCopy[gInkBalanceSetShown] = sShown;
  gInkBalanceSetShown = (uint16_t)set;
  sShown = sCopy[set];
  // Row 0 is the combo that caused the change, so only the rows after it are shown again. The
  // curve has no row and is invalidated through the handler of row 4, CurveValue.
  ShowDialogControls(dialog, kRgbOptsTable + 1, kRgbOptsRows - 1);
  CurveEditHandler(dialog, &kRgbOptsTable[4], 1);
}

// OK: both sets go to their working copies as a block; the environment is
// changed when either differs from its active set.
static bool SameEditedFields(const InkBalanceSet& a, const InkBalanceSet& b) {
  // thresholdLevel is left out because it follows from Threshhold; a difference there alone is no
  // change by the user.
  return a.EnableBlack == b.EnableBlack && a.Threshhold == b.Threshhold && a.BlackMax == b.BlackMax &&
         a.CurveValue == b.CurveValue && a.EnableUCR == b.EnableUCR && a.UCRMax == b.UCRMax &&
         a.EnableBalance == b.EnableBalance && !memcmp(a.GreyBalance, b.GreyBalance, sizeof a.GreyBalance) &&
         !memcmp(a.RedBalance, b.RedBalance, sizeof a.RedBalance) &&
         !memcmp(a.GreenBalance, b.GreenBalance, sizeof a.GreenBalance) &&
         !memcmp(a.BlueBalance, b.BlueBalance, sizeof a.BlueBalance);
}

static void ApplyInkBalanceSets(HWND) {
  // The shown set lives in sShown while it is edited, so it must be put back before both sets are
  // copied.
  sCopy[gInkBalanceSetShown] = sShown;
  memcpy(gInkBalanceSetsWork, sCopy, sizeof sCopy);
  // The flag is only raised here, never cleared, so changes noted elsewhere survive an OK that
  // alters nothing.
  for (int i = 0; i < 2; i++)
    if (!SameEditedFields(gInkBalanceSetsWork[i], gInkBalanceSets[i])) gEnvironmentChanged = 1;
  EnableSaveEnvironmentMenuItem(gEnvironmentChanged);
}

static int DrawRgbOptsItem(const DRAWITEMSTRUCT* item) {
  SetBkColor(item->hDC, GetSysColor(COLOR_MENU));
  if (item->CtlID == 436) {
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_WINDOW));
    DrawCurveGraph(item->hwndItem, item->hDC, &item->rcItem, 0, nullptr, sShown.CurveValue, 1, 0, 0, 0);
    return 1;
  }
  if (item->CtlID == 452) {
    // TestInkConversion draws straight into this window and rectangle when a test value changes.
    sSwatchWindow = item->hwndItem;
    sSwatchRect = item->rcItem;
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_MENU));
    DrawColorSwatch(item->hwndItem, item->hDC, sSwatchRect.left, sSwatchRect.top, sSwatchRect.right,
                    sSwatchRect.bottom, GetRValue(sSwatchColour), GetGValue(sSwatchColour), GetBValue(sSwatchColour),
                    0, 0);
    return 1;
  }
  return 0;
}

static INT_PTR CALLBACK RgbOptsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    BeginTableDialog(dialog, 14, kRgbOptsLabels, sizeof kRgbOptsLabels / sizeof kRgbOptsLabels[0], kRgbOptsTable,
                     kRgbOptsRows, 0);
    memset(sTest, 0, sizeof sTest);
    memcpy(sCopy, gInkBalanceSetsWork, sizeof sCopy);
    // A curve value outside the range of its row is replaced by 100 in the dialog's copy; the
    // working set changes only when the dialog's sets are applied.
    for (InkBalanceSet& set : sCopy)
      if (set.CurveValue < 30 || set.CurveValue > 400) set.CurveValue = 100;
    gInkBalanceSetShown = 1;
    // sShown must be filled before ShowTableDialog, since the rows read their values from it. The
    // dialog opens with the CMYK set.
    sShown = sCopy[1];
    sSwatchWindow = nullptr;
    sSwatchColour = RGB(255, 255, 255);
    lstrcpynA(sExplanation, LoadText(IDS_RGBOPTS_LABEL_FIRST + 16).c_str(), sizeof sExplanation);
    // The combo reaches ShowInkBalanceSet through this pointer, which is cleared on WM_DESTROY so
    // that it isn't called without a dialog.
    gSwitchInkBalanceSet = ShowInkBalanceSet;
    ShowTableDialog(dialog, kRgbOptsTable, kRgbOptsRows);
    sLightFont = SetLightDialogFont(dialog, 456);
    SetFocus(GetDlgItem(dialog, 428));
    // FALSE keeps Windows from moving the focus that was just set to control 428.
    return FALSE;
  }
  case WM_DRAWITEM: return DrawRgbOptsItem((const DRAWITEMSTRUCT*)lParam);
  case WM_DESTROY:
    gSwitchInkBalanceSet = nullptr;
    if (sLightFont) DeleteObject(sLightFont);
    sLightFont = nullptr;
    return FALSE;
  case WM_COMMAND: return HandleDialogCommand(dialog, wParam, lParam, kRgbOptsTable, kRgbOptsRows);
  case WM_WINDOWPOSCHANGING: KeepDialogAbovePreviews(dialog, (WINDOWPOS*)lParam); return FALSE;
  }
  return FALSE;
}

int ShowRgbOptsDialog() {
  // The registration ties ApplyInkBalanceSets to this table; without it the rows would change
  // sShown, but nothing would carry the sets to the working copies.
  RegisterDialogTable({kRgbOptsTable, DIALOG_KIND_RGBOPTS, nullptr, ApplyInkBalanceSets, nullptr, nullptr});
  RunOptionDialog("RGBOPTS", RgbOptsDlgProc, ExchangeRgbOptsSettings, 0);
  return 1;
}
