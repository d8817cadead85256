// Working copies of the general dialogs' settings and the routines that
// exchange them with the active settings; the launcher step every modal
// option dialog shares; the property sheet builder.
//
// A dialog writes only working copies. Its launcher applies them at once when
// neither the job thread nor a spooler scan runs; otherwise they wait until
// the running thread ends and calls ApplyDeferredSettings(0), which runs every
// exchange routine in its fixed order.
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/SettingsWork.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Help.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include <commctrl.h>
#include <prsht.h>
#include <string.h>

OutOptsWork gOutOptsWork;
JawsOptsWork gJawsOptsWork;
MiscOptsWork gMiscOptsWork;
int16_t gFontCancelWork;

static LoadNote sOutOptsLoaded, sJawsOptsLoaded, sMiscOptsLoaded, sFontCancelLoaded;

void ExchangeOutOptsSettings(int load) {
  if (!sOutOptsLoaded.Allows(load)) return;
  OutOptsWork& w = gOutOptsWork;
  ExchangeSetting(load, OutputType, w.OutputType);
  ExchangeSetting(load, SaveAndPrint, w.SaveAndPrint);
  ExchangeSetting(load, TiffByteOrder, w.TiffByteOrder);
  ExchangeSetting(load, UsePSResolution, w.UsePSResolution);
  ExchangeSetting(load, OneStripOnly, w.OneStripOnly);
  ExchangeSetting(load, PromptForName, w.PromptForName);
  ExchangeText(load, OutputDirectory, w.OutputDirectory);
  ExchangeText(load, TemporaryDirectory, w.TemporaryDirectory);
  ExchangeText(load, Template, w.Template);
}

// The memory sizes are edited as 16-bit numbers (megabytes and kilobytes).
static void ExchangeSixteen(int load, int32_t& active, int16_t& working) {
  if (load)
    working = (int16_t)(active > 32767 ? 32767 : active);
  else
    active = working;
}

void ExchangeJawsOptsSettings(int load) {
  if (!sJawsOptsLoaded.Allows(load)) return;
  JawsOptsWork& w = gJawsOptsWork;
  ExchangeSetting(load, Rotation, w.Rotation);
  ExchangeSixteen(load, CMYK, w.CMYK);
  ExchangeSetting(load, Antialias, w.Antialias);
  ExchangeSetting(load, AntialiasSamples, w.AntialiasSamples);
  ExchangeSetting(load, AntialiasFilter, w.AntialiasFilter);
  ExchangeSixteen(load, TotalMemory, w.TotalMemory);
  ExchangeSixteen(load, VMMemory, w.VMMemory);
  ExchangeSixteen(load, InitialBuffer, w.InitialBuffer);
  ExchangeSetting(load, CMYKOverprint, w.CMYKOverprint);
  ExchangeSetting(load, BlackOverprint, w.BlackOverprint);
  ExchangeSetting(load, TextOverprint, w.TextOverprint);
}

void ExchangeMiscOptsSettings(int load) {
  if (!sMiscOptsLoaded.Allows(load)) return;
  ExchangeSetting(load, APRSearch, gMiscOptsWork.APRSearch);
  ExchangeSetting(load, HighResError, gMiscOptsWork.HighResError);
}

void ExchangeFontCancelSetting(int load) {
  if (sFontCancelLoaded.Allows(load)) ExchangeSetting(load, FontCancel, gFontCancelWork);
}

void RegisterDialogExchanges() {
  gDeferredExchanges[EXCHANGE_JAWS_OPTS] = ExchangeJawsOptsSettings;
  gDeferredExchanges[EXCHANGE_OUT_OPTS] = ExchangeOutOptsSettings;
  gDeferredExchanges[EXCHANGE_RGB_OPTS] = ExchangeRgbOptsSettings;
  gDeferredExchanges[EXCHANGE_MISC_OPTS] = ExchangeMiscOptsSettings;
  gDeferredExchanges[EXCHANGE_FONT_CANCEL] = ExchangeFontCancelSetting;
  RegisterPrinterSettingsExchange();
  RegisterFamilyExchanges();
  gDeferredExchanges[EXCHANGE_ICC_PROFILE] = ExchangeIccProfileSettings;
  gDeferredExchanges[EXCHANGE_COLOR_ADJUSTMENT] = ExchangeColorAdjustmentSettings;
  gDeferredExchanges[EXCHANGE_COLOR_CURVES] = ExchangeColorCurves;
  gDeferredExchanges[EXCHANGE_LINEARIZATION] = ExchangeLinearizationSettings;
}

// The routines are in their slots before the main window loads the working copies.
static const struct ExchangeRegistrar {
  ExchangeRegistrar() { RegisterDialogExchanges(); }
} kExchangeRegistrar;

// Asked where a dialog applies its working copies: while a run goes on they
// wait, noted for the run's end.
bool ProcessingRuns() {
  bool runs = gJobThreadRunning || gSpoolerThreadRunning;
  if (runs) gSettingsDeferred = 1;
  return runs;
}

INT_PTR RunOptionDialog(const char* templateName, DLGPROC procedure, void (*exchange)(int), LPARAM parameter) {
  INT_PTR result = DialogBoxParamA(gResourceInstance, templateName, gMainWindow, procedure, parameter);
  if (exchange && !ProcessingRuns()) exchange(0);
  return result;
}

// ---- Property sheets --------------------------------------------------------------

PropertySheetFunction LoadPropertySheet(HMODULE* library) {
  *library = LoadLibraryA("comctl32.dll");
  PropertySheetFunction sheet =
      *library ? (PropertySheetFunction)GetProcAddress(*library, "PropertySheetA") : nullptr;
  if (!sheet) {
    MessageBeep((UINT)-1);
    if (*library) FreeLibrary(*library);
    *library = nullptr;
  }
  return sheet;
}

int ShowOptionSheet(const SheetPage* pages, int pageCount, UINT captionId, void (*exchange)(int)) {
  HMODULE library;
  PropertySheetFunction sheet = LoadPropertySheet(&library);
  if (!sheet) return 0;
  int version = 0;
  struct VersionRecord { // the 20-byte record DllGetVersion fills
    DWORD cbSize, dwMajorVersion, dwMinorVersion, dwBuildNumber, dwPlatformID;
  };
  typedef HRESULT(CALLBACK * VersionFunction)(VersionRecord*);
  VersionFunction getVersion = (VersionFunction)GetProcAddress(library, "DllGetVersion");
  VersionRecord info = {};
  info.cbSize = sizeof info; // 20 bytes
  if (getVersion && SUCCEEDED(getVersion(&info)))
    version = (int)info.dwMajorVersion * 100 + (info.dwMinorVersion > 100 ? 99 : (int)info.dwMinorVersion);

  enum { kMaxPages = 8 };
  char titles[kMaxPages][64];
  char caption[64] = "";
  LoadStringA(gResourceInstance, captionId, caption, sizeof caption);
  // Every record of the array has the size the array steps by: Wine walks the
  // pages by dwSize.
  PROPSHEETPAGEA records[kMaxPages] = {};
  int count = pageCount < kMaxPages ? pageCount : kMaxPages;
  for (int i = 0; i < count; i++) {
    if (LoadStringA(gResourceInstance, pages[i].titleId, titles[i], sizeof titles[i]) <= 0) titles[i][0] = 0;
    records[i].dwSize = sizeof(PROPSHEETPAGEA);
    records[i].dwFlags = PSP_USETITLE | PSP_HASHELP;
    records[i].hInstance = gResourceInstance;
    records[i].pszTemplate = MAKEINTRESOURCEA(pages[i].templateId);
    records[i].pszTitle = titles[i];
    records[i].pfnDlgProc = pages[i].procedure;
  }
  PROPSHEETHEADERA header = {};
  header.dwSize = version > 470 ? sizeof(PROPSHEETHEADERA) : PROPSHEETHEADERA_V1_SIZE;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = gMainWindow;
  header.hInstance = gResourceInstance;
  header.pszCaption = caption;
  header.nPages = count;
  header.nStartPage = 0;
  header.ppsp = records;
  if (sheet(&header) < 0) {
    char text[256];
    if (LoadStringA(gResourceInstance, IDS_PROPERTY_SHEET_ERROR, text, sizeof text) > 0) ShowMessageLine(0, text);
  }
  FreeLibrary(library);
  if (exchange && !ProcessingRuns()) exchange(0);
  return 1;
}

INT_PTR HandleSheetPageNotify(HWND page, const NMHDR* header, ControlBinding* table, int count, bool firstPage,
                              uint16_t helpTopic, void (*activate)(HWND page)) {
  switch (header->code) {
  case PSN_SETACTIVE:
    if (activate) activate(page);
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
    return TRUE;
  case PSN_KILLACTIVE: // an edit with the focus is read back before the page goes
    SendMessageA(page, WM_NEXTDLGCTL, 0, FALSE);
    SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
    return TRUE;
  case PSN_APPLY:
    if (firstPage) HandleDialogCommand(page, MAKEWPARAM(IDOK, PAGE_COMMAND_MARK), 0, table, count);
    SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  case PSN_RESET:
    HandleDialogCommand(page, MAKEWPARAM(IDCANCEL, PAGE_COMMAND_MARK), 0, table, count);
    return TRUE;
  case PSN_HELP:
    gHelpContext = helpTopic;
    ShowHelpTopic(helpTopic);
    gHelpUsed = 1;
    return TRUE;
  }
  return FALSE;
}
