// What the option dialogs' files share behind their door: the framework's
// hooks into dialogs of other files, the combo atoms, and the services of
// neighbours this build does not have yet (declared as their owners will).
#pragma once
#include "colour/Colour.h"
#include "shell/EnvironmentFiles.h"
#include "shell/SpoolerFile.h"
#include <windows.h>
#include <stdint.h>
#include "dialogs/DialogFramework.h"

// Copies one setting either way: load (1) active -> working, apply (0)
// working -> active, converting between their widths.
template <typename A, typename W> inline void ExchangeSetting(int load, A& active, W& working) {
  if (load)
    working = (W)active;
  else
    active = (A)working;
}

// The same for a text setting.
template <size_t N> inline void ExchangeText(int load, char (&active)[N], char (&working)[N]) {
  if (load)
    lstrcpynA(working, active, N);
  else
    lstrcpynA(active, working, N);
}

// The File Attributes dialog's size texts, redrawn after a unit change (set
// by that dialog while it is open; null otherwise).
extern void (*gRefreshFileAttributeSizes)(HWND dialog);

// The atom of item i of a BIND_QUEUE_ATOMS combo row, by its control id; 0
// when that item has none.
ATOM ComboItemAtom(const ControlBinding* row, int i);

// Steps of the spooler and ink balance dialogs that combos 101 and 426 take
// on a new choice (set while those dialogs are open).
extern void (*gSwitchSpoolerQueue)(HWND dialog, int queue);
extern void (*gSwitchInkBalanceSet)(HWND dialog, int set);

// True for the display and layout windows (the dialogs stay above them).
bool IsPreviewWindow(HWND window);

// ---- Shell services (menu item 35, dialog state the shell keeps) ----
extern int16_t gMeasureSystem;           // 359 inches, 360 metric
extern uint16_t gPendingFileInfoAction;  // FILEINFO button waiting for the window to close
extern HWND gFileInfoWindow;             // the modeless FILEINFO window, or null

// ---- Spooler queues: SpoolQueueFolderAtom (shell/SpoolerFile.h) ----
// Copies a file into the current spool queue's monitored folder, as a
// calibration job when calibration is set. 1 copied, 0 not.
int CopyFileToQueue(const char* path, int calibration);

// ---- Launching ----
// Neither the job thread nor a spooler scan runs: edits take effect at once.
bool ProcessingRuns();
// Runs a modal option dialog owned by the main window, then applies its
// family's working copies when nothing runs. The dialog's result.
INT_PTR RunOptionDialog(const char* templateName, DLGPROC procedure, void (*exchange)(int), LPARAM parameter);
// One page of a property sheet.
struct SheetPage {
  UINT templateId; // page template by number
  UINT titleId;    // string id of its title
  DLGPROC procedure;
};
// Shows a modal sheet of the pages (comctl32 loaded by name; a missing
// library beeps and returns 0), then applies exchange when nothing runs.
int ShowOptionSheet(const SheetPage* pages, int pageCount, UINT captionId, void (*exchange)(int));
// The notifications of a page whose sheet shares one binding table over its
// pages: activation shows the rows (activate), help shows helpTopic, and only
// the first page applies the table on OK (PSN_APPLY), so the table is applied
// once whatever pages were visited. The page procedure's result.
INT_PTR HandleSheetPageNotify(HWND page, const NMHDR* header, ControlBinding* table, int count, bool firstPage,
                              uint16_t helpTopic, void (*activate)(HWND page));
// The section row of a settings section (any section of the key table), by
// its name's string id; null when absent.
struct SettingsKey* SettingsSectionRow(uint16_t sectionId);

// ---- Ink balance test colour ----
struct InkBalanceSet;
// One test colour through a set as RGBOPTS converts it: the percentages made
// bytes, converted with the set's own tables.
struct InkTestResult {
  int inks[4];        // C, M, Y, K before the ink balance
  int balanced[4];    // the same after it
  int ucr;            // under-colour removal, 0..255
  int shown[3];       // the displayed colour, R, G, B
  int thresholdLevel; // the set's threshold level, recomputed
};
InkTestResult RunInkTest(const InkBalanceSet& set, int fromCmyk, const int16_t test[3]);
void DrawColorSwatch(HWND window, HDC dc, int left, int top, int right, int bottom, int a, int b, int c, int d,
                     int fromCmyk);

// ---- Colour management: the curve graphs ----
// DrawCurveGraph: colour/Colour.h

// ---- The curve editor ----
// Point i (0..20) of the power form of a curve value (exponent in 1/100), in
// 1/100 %: round(10000 x (i x 0.05)^(value / 100)).
int32_t GeneratedCurvePoint(int i, int curveValue);
// Moves the held point (index held) of points to the dragged position at
// (pixels of the graph whose plot frame is frame): to the grid position under
// it when that is free, else to the nearest free position back toward the
// held point (or the held point's own). The point's new index.
int DragCurvePoint(uint32_t* points, int held, POINT at, const RECT& frame);
// The title of the Color Adjustments page's channel box k (0..3); 0 when the
// printer's ink group names no ink there.
int AdjustmentChannelTitle(int k, char* title, int size);
