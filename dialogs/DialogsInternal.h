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
#include "dialogs/SettingsWork.h"
#include "display/PreviewView.h"
#include "display/PreviewWindows.h"

// Copies one setting either way: load (1) active -> working, apply (0)
// working -> active, converting between their widths.
template <typename A, typename W> inline void ExchangeSetting(int load, A& active, W& working) {
  if (load)
    working = (W)active;
  else
    active = (A)working;
}

// Texts: ExchangeText (dialogs/SettingsWork.h).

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
// gPendingFileInfoAction, gFileInfoWindow: dialogs/Dialogs.h

// ---- File Attributes and File Information ----
struct PrintRequest;
// The File Attributes dialog's edited scales (physical form, 1/100 %) and
// rotation while it is open on request; null otherwise.
struct ScaleRotEdit {
  int32_t scale[2];
  int32_t rotation;
};
const ScaleRotEdit* CurrentScaleRotEdit(const PrintRequest* request);
// The text handler of the job lines of both (the row's context is the request).
int FormatItemInfoText(HWND dialog, ControlBinding* row, int phase);
// 12345678 as "12,345,678"; numbers of up to four digits without commas.
void FormatGroupedNumber(uint32_t value, char* out, int size);

// ---- Spooler queues: SpoolQueueFolderAtom (shell/SpoolerFile.h) ----
extern uint16_t gMaxSpoolQueues;          // queue records to allocate at the next start
extern SpoolQueue gSpecialQueueSettings;  // scaling, copies, rotation and scale value being edited
// The used queue whose monitored folder is name (first match), or -1.
int FindSpoolQueueByName(const char* name);
// The queue that item index of the spooler dialog's combo 101 names, or -1.
int SpoolQueueOfComboItem(HWND dialog, int index);
void ShowQueueInSpoolerDialog(HWND dialog, int queue);
void StoreQueueFromDialog(HWND dialog, int queue, ControlBinding* depthRow, ControlBinding* timeOutRow);
// 1 when every folder typed for the queue exists; else 0 with the first missing one.
int CheckQueueFolders(HWND dialog, char* missing);
void PruneQueueCombos(HWND dialog);
void StoreSpoolerOkAction(HWND dialog);
int ShowSpoolSpecialDialog(HWND dialog, ControlBinding* row, int phase);
int SpoolScaleOptionsHandler(HWND dialog, ControlBinding* row, int phase);

// ---- Rotation buttons (owner-drawn 589-592) ----
int DrawRotationButtonItem(const DRAWITEMSTRUCT* item, const ControlBinding* valueRow);
void RedrawRotationButtons(HWND dialog, const ControlBinding* valueRow);

// ---- Launching ----
// True while the job thread or a spooler pass runs: edits wait for its end
// (noted in gSettingsDeferred); otherwise they take effect at once.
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
// PropertySheetA of comctl32, loaded by name (library receives the module to
// free after the sheet); null after a beep when either is missing.
typedef INT_PTR(WINAPI* PropertySheetFunction)(const struct _PROPSHEETHEADERA*);
PropertySheetFunction LoadPropertySheet(HMODULE* library);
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

// ---- Display preview: the views (display/PreviewView.h) ----

// ---- Colour management: the curve graphs ----
// DrawCurveGraph: colour/Colour.h

// ---- Printer set-up sheet (dialogs/PrinterSetupSheet.cpp) ----
struct PrinterDefinition;
extern int32_t gEditPrinterType;  // the working printer type
extern int32_t gEditPrinterModel; // the current model of that type
extern int32_t gEditPrinterPort;  // the working port's position in the full port list, plus 250
INT_PTR CALLBACK AddPrinterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
int PrinterNameHandler(HWND page, ControlBinding* row, int phase);
int PrinterActionHandler(HWND page, ControlBinding* row, int phase);
int FillPrinterModelCombo(HWND page, ControlBinding* row, int phase);
int OwnPortCheckHandler(HWND page, ControlBinding* row, int phase);
int TestIpAddressHandler(HWND page, ControlBinding* row, int phase);
int CheckNewPrinterName(HWND page, ControlBinding* row, int phase);
// Run after OK: asks about a typed name not yet added (519) or a definition
// changed but not yet edited (520).
void ConfirmPendingPrinterChange(HWND page);
// The three actions: 1 when the list changed, 0 when refused.
int AddPrinterFromPage(HWND page);
int EditPrinterDefinition(HWND page);
int RemoveSelectedPrinter(HWND page);
void LoadPageTcpIpFields(const PrinterDefinition* definition);
void StorePageTcpIpFields(PrinterDefinition* definition);

// ---- The Marlo Setup page (dialogs/MarloSetupPage.h) ----
// The page's "Borderless printing" (931) for the current Marlo model.
int MarloPageBorderless();

// ---- Layout grid and job queue services the printer settings call: layout/LayoutModel.h, queue/Queue.h ----
// Families' copy routines into their slots of gDeferredExchanges.
void RegisterFamilyExchanges();
void RegisterPrinterSettingsExchange();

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

// ---- Layout option dialogs ----
// Refit of Layout Options (button 483): every layout placed again in the
// dialog's direction and order, the settings left as they were.
int RefitWithDialogOrder(HWND dialog);
int PageChoiceHandler(HWND dialog, ControlBinding* row, int phase);
int RangeTextHandler(HWND dialog, ControlBinding* row, int phase);
int DeleteAllPagesHandler(HWND dialog, ControlBinding* row, int phase);
int StepRepeatRadioHandler(HWND dialog, ControlBinding* row, int phase);
int CenterInGridHandler(HWND dialog, ControlBinding* row, int phase);
