// Services of the option dialogs that other subsystems call: the settings copy
// routines and their working copies, the dialog launchers of the main window's
// commands, the file dialog and the text trimmer. The table-driven framework
// the dialogs share is dialogs/DialogFramework.h.
#pragma once
#include <windows.h>
#include <stdint.h>

// The colour adjustment record of the active settings that holds InkDensity;
// the settings reader clears it at every read.
struct ColorAdjustmentBlock {
  int16_t InkDensity[10]; // channel maxima in 1/100 %
};
extern ColorAdjustmentBlock gColorAdjustmentBlock;

extern HWND gScaleRotDialog;           // the File Attributes dialog while it is open, or null
extern HWND gFileInfoWindow;           // the modeless File Information window, or null
extern uint16_t gPendingFileInfoAction; // File Information button (402-414) waiting for the window to close
extern int gLayoutResolutionWork[2];   // working copy of LayoutResolution

// Values the printer settings keep in step with the active settings.
extern int32_t gPageLimit[2];     // CurrImageArea + 225: the too-wide test of the job queue, 1/100 pt
extern int32_t gLightJetOutput;   // the printer type is the LightJet
extern uint16_t gPortCounts[3];   // high-speed ports, TCP/IP entries, Windows printers of the port list

// Settings copy routines: flag 1 loads the working copies from the active
// settings, flag 0 applies them. ExchangePrinterSettings(0) does its work on
// the user-interface thread only, one call at a time: called from another
// thread it hands the apply to the main window.
void ExchangePrinterSettings(int load);
// A printer was made current (SelectPrinterDefinition): the working copies of
// its type, port, model and TCP/IP settings follow, so that a later apply keeps it.
void FollowSelectedPrinter();
void NormalizeCropStyle();
void ExchangeNovaJetSettings(int load);
void ExchangeHpSettings(int load);
void ExchangeMarloSettings(int load);
void ExchangeMimakiSettings(int load);
void ExchangeRolandSettings(int load);
void ExchangeLambdaSettings(int load);
void ExchangeQuorelSettings(int load);
void ExchangeVlnSettings(int load);
void ExchangeCmykTiffSettings(int load);
// The Quorel resolution (dpi) of a QuorelResolution value (0-2; others as 0).
void QuorelResolutionDpi(int resolution, int32_t* x, int32_t* y);
// Applies the page of the current printer family after the sheet's OK.
void ApplyMarloSetupPage(HWND page);
void ExchangeOutOptsSettings(int load);
void ExchangeJawsOptsSettings(int load);
void ExchangeMiscOptsSettings(int load);
void ExchangeFontCancelSetting(int load);
void ExchangeRgbOptsSettings(int load);
// The ICC Profile Options family: the colour-management switches and the 13
// profile slots. Applying from another thread (a job's end) hands the apply
// to the main window's thread, where the slot checks may show their boxes.
void ExchangeIccProfileSettings(int load);
// Marks the slots whose transforms must be rebuilt: toActive 0 the working
// slots (before an apply), 1 the active ones (after an environment restore).
// 1 when a profile, switch or intent or the Lab-to-Lab set-up changed (a
// change of the stand-alone output intent alone marks its slots but gives 0).
int MarkChangedIccProfiles(int toActive);
extern int32_t gIccOffForNextPrint;   // colour correction off for the next print only
extern int32_t gMonitorProfileActive; // the monitor slot has a profile and is on
// The Color Adjustments families: the adjustment block (ink limits, finish,
// screening, InkDensity) and the 19 tone curves with their power forms.
void ExchangeColorAdjustmentSettings(int load);
void ExchangeColorCurves(int load);
// The Linearization Options family: the "Linearize" settings, their value
// blocks and the per-channel tables.
void ExchangeLinearizationSettings(int load);
// Puts this module's routines into their slots of gDeferredExchanges.
void RegisterDialogExchanges();

// Launchers of the main window's commands: modal, each applies its own
// settings when no job and no spooler scan runs; each returns 1.
int ShowOutOptsDialog();
int ShowJawsOptsDialog();
int ShowMiscOptsDialog();
int ShowWinOptsDialog();
int ShowMarloSupportDialog();
int ShowRgbOptsDialog();
// The Change Tiles dialog of the job display's tile editing, on an edit copy
// of the current job's tile table (built first when there is none): 1 when
// the edits were applied (OK); on Cancel the table of before comes back.
int RunChangeTilesDialog();
// The printer set-up sheet of command 39 (add), 40 (edit) or 41 (remove).
void ShowPrinterSetupSheet(int command);
// Command 24: the Printer Settings sheet. 1 when the sheet ran, 0 when the
// common controls could not be used. Posted with lParam
// PRINTER_SETTINGS_APPLY, the command applies the working copies instead.
int ShowPrinterSettingsSheet();
enum { PRINTER_SETTINGS_APPLY = 0x51A9 };
// The apply the end of a run posted: runs unless a new run started (whose end applies).
void ApplyPostedPrinterSettings();
// The port names of the printer set-up sheet's port combo: names (up to
// 2 + gPortCounts[1] + gPortCounts[2] + 1 entries of 256 characters) get the
// high-speed ports, the TCP/IP entries, every Windows printer's whole name and
// "None"; the number of names.
int BuildPortNameList(char (*names)[256]);
// The "Spot Color Definitions, Ink Sets, and Separations" sheet; 1, or 0 when
// the common controls cannot be loaded.
int ShowSpotColorSheet();
void ExchangeSpotColorSettings(int load);
// Re-prepares colour matching for the ink set chosen on the Ink Sets page.
void RefreshSpotTableForInkSet();

// The spot colour list in bulk. ImportSpotColorFile: the page's "Import"
// (859) and "Import from PS" (860); 1 when a file was read or a collection
// started. ScanJobForSpotColors starts the collection of a job's named
// colours (the job runs in collection mode, gSpotScanMode); the end-of-job
// command calls FinishSpotColorScan while that mode is on, which reports and
// undoes the collection's temporary state.
int ImportSpotColorFile(HWND page, int command);
int ScanJobForSpotColors(HWND page, const char* path);
void FinishSpotColorScan();
// The property sheets of the colour options (also opened from the job-queue
// window); 0 when the common controls cannot be loaded.
int ShowIccProfileSheet();
int ShowColorAdjustmentsSheet();
int ShowLinearizationSheet();
// Command 27: the sheet, or (lParam from ExchangeIccProfileSettings) the
// deferred apply of its working copies.
int OnIccProfileCommand(LPARAM parameter);

// ShowFileDialog flags.
enum : uint16_t {
  FILEDLG_CONVERT_AS = 0x0001,    // with FILEDLG_CONVERT_AS_2: title "Convert As"
  FILEDLG_ALL_ONLY = 0x0002,      // only "All Files"; help context 43
  FILEDLG_ALL_SAVE = 0x0004,      // only "All Files"; help context 18 when saving
  FILEDLG_ENVIRONMENT = 0x0008,   // environment files
  FILEDLG_ICC = 0x0010,           // ICC profiles
  FILEDLG_SPT = 0x0020,           // spot colour files
  FILEDLG_LIN = 0x0040,           // linearisation files
  FILEDLG_ALL_IN_NAME = 0x0080,   // "*.*" goes into the name field
  FILEDLG_CONVERT_AS_2 = 0x0100,  // see FILEDLG_CONVERT_AS
  FILEDLG_OPEN = 0x0200,          // open dialog (else save)
  FILEDLG_KEEP_FOLDER = 0x0400,   // the chosen folder goes back into the folder buffer
  FILEDLG_FOLDER = 0x0800,        // directory chooser
  FILEDLG_MULTI = 0x1000,         // several files (open)
  FILEDLG_SPECTRAL = 0x2000,      // spectral data files
  FILEDLG_ICC_2 = 0x4000,         // ICC profiles
  FILEDLG_PS_PDF = 0x8000,        // PostScript and PDF files
};
// The common open or save dialog. path (2048) receives the full path (with
// FILEDLG_MULTI the zero-separated list), name (256) gives a save dialog's
// initial name and receives the chosen name, folder gives the start folder and
// with FILEDLG_KEEP_FOLDER or FILEDLG_FOLDER receives the chosen folder (at
// most 255 characters).
// 1 when something was chosen; 0 when cancelled, failed or a read-only save
// target was refused (message 223).
int ShowFileDialog(HWND owner, char* path, char* name, char* folder, const char* extension, int flags);
// Removes leading and trailing white space in place.
void TrimSpaces(char* text);

// Handlers binding rows of every dialog share (handler(dialog, row, phase)).
struct ControlBinding;
int OptionComboHandler(HWND dialog, ControlBinding* row, int phase);
int UnitsRadioHandler(HWND dialog, ControlBinding* row, int phase);
int OutputTypeRadioHandler(HWND dialog, ControlBinding* row, int phase);
int AntialiasHandler(HWND dialog, ControlBinding* row, int phase);
int OverprintHandler(HWND dialog, ControlBinding* row, int phase);
int SeparationOptionsHandler(HWND dialog, ControlBinding* row, int phase);
int SpotSeparationsHandler(HWND dialog, ControlBinding* row, int phase);
int RotationButtonHandler(HWND dialog, ControlBinding* row, int phase);
int BrowseComboFolderHandler(HWND dialog, ControlBinding* row, int phase);
int BrowseEditFolderHandler(HWND dialog, ControlBinding* row, int phase);
// The action buttons: 114 "Flush" of the spooler set-up.
int HandleSharedActionButton(HWND dialog, ControlBinding* row, int phase);

// The spooler set-up dialog's procedure (template SPOOLER, owner the main window).
INT_PTR CALLBACK SpoolerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Draws rotation button position (0-3) framed, with its edge bar and letter;
// shaded when it is the selected rotation (degrees). dc null: the button's own.
int DrawOrientationButton(HWND button, HDC dc, int position, int selectedRotation);

extern uint16_t gEditedSpoolQueue;     // queue shown in the spooler set-up dialog
extern uint16_t gEditedQueueFlushMode; // its flush mode while edited
extern uint16_t gInkBalanceSetShown;   // 0 the RGB-input set, 1 the CMYK-input set
extern HWND gRotationButtonWindows[4]; // rotation buttons 589-592 of the open dialog
extern HFONT gRotationButtonFont;      // font of the rotation letter, or null

// ---- The layout option dialogs (LayoutDialogs.cpp) ----
// Settings copy routines of Multipage Job Options, Layout Options and Tiling
// Options (flag 1 loads, 0 applies; kept in gDeferredExchanges).
void ExchangeMultipageSettings(int load);
void ExchangeLayoutOptsSettings(int load);
void ExchangeTileOptsSettings(int load);
// The multipage state beside LayoutMultipage: MULTIPAGE_* bits and the page
// ranges typed last.
enum : uint16_t { MULTIPAGE_ALL_PAGES = 0x1, MULTIPAGE_DELETED = 0x2 };
extern uint16_t gMultipageFlags;
extern char gMultipageRanges[257];
// Launchers of commands 22, 23, 33 and 12; each returns 1.
// Command 33 with lParam TILE_OPTIONS_RETILE re-tiles the layout's tile
// tables (RetileLayoutTables) instead: a TileToLayout change applied at the
// end of a run.
enum { TILE_OPTIONS_RETILE = 0x71E5 };
void RetileLayoutTables();
int ShowMultipageDialog();
int ShowLayoutOptsDialog();
int ShowTileOptsDialog();
int ShowChangePositionDialog();
// Step and Repeat Options for the current layout item (the File Information
// window's action 403); 1 for OK.
int ShowStepRepeatDialog();
// Crop Box Size for the display window's item: OK makes the typed box the
// job's crop box (gJobCrop); 1 for OK, 0 for Cancel (the box unchanged).
int ShowCropSizeDialog(HWND display, int item);
// 1 when page lies in a pair of the -1-terminated list (the walk stops at
// the first pair that starts after the page).
struct PageRange;
int IsPageInRangeList(int page, const PageRange* ranges);
// The crop box of typed lengths (width, height, in, down; 1/100 pt) on a
// page of pageLength (across, down): each value in 1/100 % of its axis,
// rounded, at most the whole page. 0 and the box unchanged when a length is 0.
struct ImageCropBox;
int StoreCropBoxSize(const int32_t values[4], const int32_t pageLength[2], ImageCropBox* box);
// The items of the current layout that own a distinct tile table (not
// removed, tiled, not sharing another's), at most most; their number.
int CollectRetileOwners(int* owners, int most);

// ---- File Attributes (SCALEROT) and File Information (FILEINFO) ----
struct PrintRequest;
struct JobHeader;
struct JobRecord;
// Command 19: the modal File Attributes dialog on the request's item; its
// values reach the item on OK (Cancel leaves it) and the job queue is told.
int ShowScaleRotDialog(PrintRequest* request);
// The job-queue window opened another entry while File Attributes is open:
// the request remembers that entry, path (MAX_PATH) gets the item's file;
// 1 when the dialog's values differ from the item's.
int RetargetScaleRotDialog(char* path, int otherPosition, int otherIsDone);
// Converts a scale pair (1/100 %) in place between the stored form (of the
// job's pixels at the output resolution) and the physical form (of the job's
// own size); turned: the job lies turned by an odd number of quarter turns.
// The converted height scale.
int32_t ConvertScalesForResolution(int32_t* width, int32_t* height, int turned, const JobHeader* header,
                                   const JobRecord* record, int toPhysical);
// The scale (1/100 %) that prints jobLength (1/100 pt; of it crop 1/100 %
// when crop is not 0) of a job at resolution dpi as length (1/100 pt) on the
// output axis; with markRoom and cut marks on, a tenth of the mark margin is
// kept free.
int32_t SizeToScalePercent(int32_t length, double resolution, int32_t jobLength, int32_t crop, int markRoom,
                           int horizontal);
// Command 2: opens the File Information window on the request, or repaints it.
void ShowFileInfoWindow(PrintRequest* request);
// Carries out the pending File Information action as a main-window command.
int RunFileInfoCommand(PrintRequest* request);
// Closes the File Information window as its Cancel does.
void CloseFileInfoWindow();
