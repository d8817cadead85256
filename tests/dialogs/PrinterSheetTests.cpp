// The Printer Settings sheet driven by messages as an operator would: its
// pages, what the General page shows for the printer, the enabling rules of
// the page set-up and the file deletion, what OK and Cancel change, the wait
// for a running job, a port that has gone, and the edits it clamps.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/SettingsWork.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/MediaLimits.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include <commctrl.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The member initializers save the settings before the constructor body overwrites them, and the
// destructor puts them back, also after a failed REQUIRE. TEST_CASE_METHOD builds a new fixture
// for each test.
struct SheetFixture {
  int32_t printer = Printer, area[2] = {CurrImageArea[0], CurrImageArea[1]}, marloModel = MarloModel;
  int16_t units = Units, mirror = MirrorImage, lpt = LPT, autoDelete = AutoDelete, command = DeleteCommand;
  int32_t freeSpace = DeleteFreeSpace, cmyk = CMYK, borderless = gMarloSelections.borderless[2];
  SheetFixture() {
    gResourceInstance = GetModuleHandleA(nullptr);
    Printer = PRINTER_HP;
    Units = 241; // inches
    MirrorImage = 0;
    LPT = 250;
    AutoDelete = 0, DeleteCommand = 0, DeleteFreeSpace = 10;
    // Lengths are in 7200ths of an inch, so 43200 is 6 in and the maximum of 320400 is 44.5 in.
    CurrImageArea[0] = CurrImageArea[1] = 43200;
    gMaxPrintWidth = 320400;
    // Called with 1 after the settings are assigned, this brings the working copy the sheet edits
    // into line with them. A test that changes a setting afterwards has to call it again before
    // opening the sheet.
    ApplyDeferredSettings(1);
  }
  ~SheetFixture() {
    // Cleared first, since a test that stopped halfway may have left the flag at 1, and changes
    // are held back while a job seems to run.
    gJobThreadRunning = 0;
    Printer = printer, MarloModel = marloModel, Units = units, MirrorImage = mirror, LPT = lpt;
    AutoDelete = autoDelete, DeleteCommand = command, DeleteFreeSpace = freeSpace, CMYK = cmyk;
    gMarloSelections.borderless[2] = borderless;
    memcpy(CurrImageArea, area, sizeof area);
    ApplyDeferredSettings(1);
  }
};

std::string Text(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
std::string String(UINT id) {
  char text[256] = "";
  LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
  return text;
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// The Marlo page counts only if its dialog template is among the resources. The deletion page
// comes last, at index 2 with the template and 1 without it, so the tests reach it through
// PageCount() - 1.
int PageCount() {
  bool marlo = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PRINTER_MARLO_SETUP), (LPCSTR)RT_DIALOG);
  return marlo ? 3 : 2;
}

// Runs the sheet with the steps; true when they all ran in time.
bool RunSheet(std::vector<DialogStep> steps, std::vector<std::string>* boxes = nullptr) {
  DialogDriver driver(std::move(steps), 15000);
  // The sheet has to return 1 whether the steps end it with OK or with Cancel, as both go through
  // this check.
  bool ran = driver.Run([] { CHECK(ShowPrinterSettingsSheet() == 1); });
  if (boxes) *boxes = driver.boxes;
  return ran;
}
// A check on the current page.
DialogStep OnPage(std::function<void(HWND page)> check) {
  // The page is looked up when the step runs, not when the list is built, so a check placed after
  // a Page step sees the new page. The closure holds its own copy of check because the step
  // outlives this call.
  return Call([check](HWND window) { check(CurrentSheetPage(window)); });
}

} // namespace

TEST_CASE_METHOD(SheetFixture, "the sheet shows every page, the General page first", "[printer-sheet]") {
  int tabs = 0;
  std::string caption;
  CHECK(RunSheet({Call([&](HWND page) {
                    // Steps get the page, while the caption and the tab control belong to the
                    // sheet, its root window.
                    HWND sheet = GetAncestor(page, GA_ROOT);
                    tabs = (int)SendMessageA(FindWindowExA(sheet, nullptr, WC_TABCONTROLA, nullptr), TCM_GETITEMCOUNT, 0, 0);
                    char text[64] = "";
                    GetWindowTextA(sheet, text, sizeof text);
                    caption = text;
                  }),
                  OnPage([](HWND page) {
                    CHECK(Text(page, 2990) == String(IDS_ENTER_PAGE_DIMENSIONS));
                    CHECK(Text(page, 2994) == "None"); // no printer definition
                  }),
                  Page(PageCount() - 1), OnPage([](HWND page) { CHECK(GetDlgItem(page, 5001) != nullptr); }),
                  Command(IDCANCEL)}));
  CHECK(tabs == PageCount());
  CHECK(caption == "Printer Settings");
}

TEST_CASE_METHOD(SheetFixture, "the General page lowers a page too wide for the Marlo model", "[printer-sheet]") {
  Printer = PRINTER_MARLO, MarloModel = MARLO_K60; // Marlo K60: 17.5 in
  CurrImageArea[0] = 144000;                 // 20 in
  ApplyDeferredSettings(1);
  gPrinterSettingsWork.CurrImageArea[0] = 144000; // as the working copy may hold it
  // 17.5 in is 126000 units against the 144000 put into the working copy. Only the start of the
  // text is compared, so more digits or a unit may follow.
  CHECK(RunSheet({OnPage([](HWND page) { CHECK(Text(page, 266).rfind("17.5", 0) == 0); }), Command(IDCANCEL)}));
}

TEST_CASE_METHOD(SheetFixture, "borderless Marlo printing ignores the page dimensions", "[printer-sheet]") {
  Printer = PRINTER_MARLO, MarloModel = MARLO_K60;
  gMarloSelections.borderless[2] = 1;
  ApplyDeferredSettings(1);
  CHECK(RunSheet({OnPage([](HWND page) {
                    CHECK(Text(page, 2990) == String(IDS_BORDERLESS_IN_EFFECT));
                    CHECK_FALSE(Enabled(page, 286));
                    CHECK_FALSE(Enabled(page, 266));
                  }),
                  Page(PageCount() - 1), Page(0), // back to the General page
                  OnPage([](HWND page) { CHECK(Text(page, 2990) == String(IDS_BORDERLESS_IN_EFFECT)); }),
                  Command(IDCANCEL)}));
  // The second half shows that the controls come back once borderless printing is off; a sheet
  // that kept them disabled for every Marlo printer would pass the first half alone.
  gMarloSelections.borderless[2] = 0;
  ApplyDeferredSettings(1);
  CHECK(RunSheet({OnPage([](HWND page) { CHECK(Enabled(page, 286)); }), Command(IDCANCEL)}));
}

TEST_CASE_METHOD(SheetFixture, "page set-up and deletion controls follow their switches", "[printer-sheet]") {
  bUseStandardSize = 1;
  // 287 stands for centred placing, which has no use for the offset field 233. Clicking 288 leaves
  // that mode and enables the field.
  PositionAtCenter = 287;
  ApplyDeferredSettings(1);
  int last = PageCount() - 1;
  CHECK(RunSheet({OnPage([](HWND page) {
                    CHECK(Enabled(page, 266));
                    CHECK_FALSE(Enabled(page, 233)); // centred: no offset
                  }),
                  Click(288), OnPage([](HWND page) { CHECK(Enabled(page, 233)); }),
                  Click(286), OnPage([](HWND page) {
                    // Switching 286 off overrules the placing: 233 is disabled although 288 was
                    // chosen just before.
                    CHECK_FALSE(Enabled(page, 266));
                    CHECK_FALSE(Enabled(page, 288));
                    CHECK_FALSE(Enabled(page, 233));
                  }),
                  Page(last), OnPage([](HWND page) {
                    // The fixture has AutoDelete at 0, so the page opens with the switch off and
                    // its dependent controls disabled.
                    CHECK_FALSE(Checked(page, 5001));
                    CHECK_FALSE(Enabled(page, 5002));
                    CHECK_FALSE(Enabled(page, 5005));
                    CHECK_FALSE(Enabled(page, 5006));
                  }),
                  Click(5001), OnPage([](HWND page) {
                    CHECK(Enabled(page, 5003));
                    // Each value field follows its own choice: 5003 enables 5005, 5004 enables
                    // 5006, and the immediate choice needs neither.
                    CHECK_FALSE(Enabled(page, 5005)); // "Immediately" is chosen
                  }),
                  Click(5003), OnPage([](HWND page) {
                    CHECK(Enabled(page, 5005));
                    CHECK_FALSE(Enabled(page, 5006));
                  }),
                  Click(5004), OnPage([](HWND page) {
                    CHECK_FALSE(Enabled(page, 5005));
                    CHECK(Enabled(page, 5006));
                  }),
                  Command(IDCANCEL)}));
}

TEST_CASE_METHOD(SheetFixture, "OK changes the edited settings, Cancel nothing", "[printer-sheet]") {
  int last = PageCount() - 1;
  // The steps are the same as in the OK run below except for the last one. Click(248) toggles, so
  // if Cancel left its change in the working copy, the second run would switch mirroring off again
  // and MirrorImage would stay 0.
  CHECK(RunSheet({Click(248), Page(last), Click(5001), Click(5004), TypeText(5006, "25"), Command(IDCANCEL)}));
  CHECK(MirrorImage == 0);
  CHECK(AutoDelete == 0);
  CHECK(DeleteFreeSpace == 10);
  CHECK(RunSheet({Click(248), Page(last), Click(5001), Click(5004), TypeText(5006, "25"), Command(IDOK)}));
  CHECK(MirrorImage == 1);
  CHECK(AutoDelete == 1);
  // The choice is stored as a small number, not as its control id: clicking 5004 gives 2.
  CHECK(DeleteCommand == 2);
  CHECK(DeleteFreeSpace == 25);
  CHECK(Printer == PRINTER_HP); // the type row keeps the type
  CHECK(Units == 241);
}

TEST_CASE_METHOD(SheetFixture, "a change during a run waits for its end", "[printer-sheet]") {
  // The flag alone makes the program believe a job is running; no thread is started. OK then
  // leaves the change in the working copy until ApplyDeferredSettings(0) is called with the flag
  // cleared.
  gJobThreadRunning = 1;
  CHECK(RunSheet({Click(248), Command(IDOK)}));
  CHECK(MirrorImage == 0);
  gJobThreadRunning = 0;
  ApplyDeferredSettings(0);
  CHECK(MirrorImage == 1);
}

TEST_CASE_METHOD(SheetFixture, "a Windows printer port that has gone becomes LPT1", "[printer-sheet]") {
  // Cancel is tried as well, because the vanished port must be replaced even when the operator's
  // edits are dropped.
  for (int button : {IDOK, IDCANCEL}) {
    gPrinterSettingsWork.LPT = 250 + PORT_WINDOWS_FIRST + 9; // the tenth printer of a longer list
    CHECK(RunSheet({Command(button)}));
    CHECK(LPT == 250);
  }
}

TEST_CASE_METHOD(SheetFixture, "a change to or from a photo printer matches the colour output", "[printer-sheet]") {
  // The recorder takes the message boxes here, as the steps contain no Answer for them.
  MessageBoxRecorder boxes;
  CMYK = 354;
  ApplyDeferredSettings(1);
  // The type is changed directly in the working copy after the fixture has filled it, as if the
  // sheet had been left with this choice.
  gPrinterSettingsWork.Printer = PRINTER_LIGHTJET;
  CHECK(RunSheet({Command(IDOK)}));
  CHECK(Printer == PRINTER_LIGHTJET);
  CHECK(CMYK == 355);
  CHECK(boxes.Saw(IDS_POSTSCRIPT_COLOR_CHANGED));
  // Cleared so that the second Saw can only be met by a box from the second run, which starts from
  // the photo printer and the 355 left by the first.
  boxes.boxes.clear();
  gPrinterSettingsWork.Printer = PRINTER_VLN; // a TIFF printer always takes CMYK
  CHECK(RunSheet({Command(IDOK)}));
  CHECK(CMYK == 354);
  CHECK(boxes.Saw(IDS_POSTSCRIPT_COLOR_CHANGED));
}

TEST_CASE_METHOD(SheetFixture, "out-of-range edits are clamped with their messages", "[printer-sheet]") {
  MessageBoxRecorder boxes;
  int last = PageCount() - 1;
  // 100 in would be 720000 units, far above 320400, and 96 is one more than the highest free space
  // allowed.
  CHECK(RunSheet({TypeText(266, "100"), Page(last), Click(5001), Click(5004), TypeText(5006, "96"), Command(IDOK)}));
  CHECK(DeleteFreeSpace == 95);
  CHECK(CurrImageArea[0] == 320400); // the widest the printer takes
  CHECK(boxes.Saw(IDS_VALUE_ABOVE_MAXIMUM));
  boxes.boxes.clear();
  // The first run's OK stored the deletion switch and choice 5004, so field 5006 is enabled now
  // without further clicks. Its range is 1 to 95, and 0 becomes 1.
  CHECK(RunSheet({Page(last), TypeText(5006, "0"), Command(IDOK)}));
  CHECK(DeleteFreeSpace == 1);
  CHECK(boxes.Saw(IDS_VALUE_BELOW_MINIMUM));
}

namespace {
std::vector<LPARAM> gPostedPrinterCommands;
LRESULT CALLBACK RecordingMainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is kept because it tells what the command asks for; the command id is already fixed by
  // the condition.
  if (message == WM_COMMAND && LOWORD(wParam) == CMD_PRINTER_OPTIONS) gPostedPrinterCommands.push_back(lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}
DWORD WINAPI ApplyOnWorker(LPVOID) {
  ExchangePrinterSettings(0);
  return 0;
}
} // namespace

TEST_CASE_METHOD(SheetFixture, "the end of a run hands the printer apply to the user-interface thread",
                 "[printer-sheet]") {
  WNDCLASSA type = {};
  type.lpfnWndProc = RecordingMainWindow;
  type.hInstance = GetModuleHandleA(nullptr);
  type.lpszClassName = "QmTestPrinterMain";
  RegisterClassA(&type);
  HWND saved = gMainWindow;
  // The window is created on the test's thread, so commands posted to it wait in this thread's
  // queue until the loop below fetches them.
  gMainWindow = CreateWindowA("QmTestPrinterMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, type.hInstance, nullptr);
  gPostedPrinterCommands.clear();
  gPrinterSettingsWork.MirrorImage = 1;
  // The job thread's deferred apply.
  HANDLE thread = CreateThread(nullptr, 0, ApplyOnWorker, nullptr, 0, nullptr);
  // This thread dispatches nothing while it waits. The worker therefore has to post its command:
  // one sent with SendMessage would not be answered, and the wait would run its full ten seconds.
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  CHECK(MirrorImage == 0); // nothing changed on the job thread
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  REQUIRE(gPostedPrinterCommands.size() == 1);
  CHECK(gPostedPrinterCommands[0] == PRINTER_SETTINGS_APPLY);
  // A run that started meanwhile applies at its own end.
  gJobThreadRunning = 1;
  // Called directly, since the recording window only notes the command and does not act on it.
  ApplyPostedPrinterSettings();
  CHECK(MirrorImage == 0);
  gJobThreadRunning = 0;
  ApplyPostedPrinterSettings();
  CHECK(MirrorImage == 1);
  // The window has to be destroyed while gMainWindow still holds its handle; the line after puts
  // the saved one back.
  DestroyWindow(gMainWindow);
  gMainWindow = saved;
}
