// The dialog framework on a test template with a row of every kind and flag,
// run modally and driven from a thread timer as an operator would: texts
// typed and the focus moved on, buttons clicked, combo items chosen, the real
// message boxes read and dismissed.
#include <catch2/catch.hpp>
#include "dialogs/DialogFramework.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "pipeline/InterpreterHost.h"
#include "resources/plovadlg.h"
#include "shell/EnvironmentFiles.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "support/DialogDriver.h"
#include "support/DialogTemplate.h"
#include <string.h>
#include <string>

namespace {

// The rows of gTable join the controls built by TestTemplate to fields of gValues and gWork.
// Fixture refills gWork, RunTestDialog opens the template with TestDlgProc, and the dialog edits
// gValues while the scripted steps play. OK carries the edits into gWork; Cancel drops them. Steps
// that must look at a control run inside the modal loop, because the controls are gone once the
// dialog call returns, while results are checked on gWork afterwards. The table and both copies
// are shared by the tests, so a test that alters a row has to put it back.
enum {
  ID_TEXT = 100, ID_CHECK = 101, ID_MIN32 = 102, ID_BLANK = 103, ID_SHORTTEXT = 104, ID_SIXTEEN = 105,
  ID_LENGTH = 106, ID_COMBO = 111, ID_RADIO_A = 108, ID_RADIO_B = 109, ID_DISABLED = 110, ID_DISABLED_KEEP = 112,
  ID_RESTART = 113, ID_BUTTON_VALUE = 114, ID_NOT_KEPT = 115, ID_KEPT = 116, ID_FIRST_FIELD = 117,
};

// The dialog's values and the working copies its rows point at.
struct Copies {
  char text[256];
  int16_t check;
  int16_t min32;
  int16_t blank;
  // The int16_t after this array starts right behind its eight bytes, so a write past the end
  // would land in sixteen. The 300-character case relies on that order when it checks that sixteen
  // is still 10.
  char shortText[8];
  int16_t sixteen;
  int16_t length; // 1/100 pt
  char comboText[256];
  int16_t radio;
  int16_t disabled;
  int16_t disabledKeep;
  int32_t restart;
  int16_t buttonValue;
  char notKept[256];
  char kept[256];
  int16_t first;
};
// gValues holds what the open dialog shows and edits, gWork what it starts from and what OK leaves
// behind. ResetCopies fills only gWork, so a value seen on a control must have come across when
// the dialog opened.
Copies gValues, gWork;

// The combo row passes this list in place of a value pointer. Its count of 4 leaves out the
// closing nullptr, and the index of an item is the number its setting stores: choosing item 1
// gives gEditedQueueFlushMode 1.
const char* const kComboItems[] = {"first", "second", "third", "fourth", nullptr};

SettingsKey* Jaws() { return SettingsSectionRow(IDS_SECTION_JAWS); }

// One use expands to two initializers, the value pointer and the working pointer, so a row written
// with it looks one column short. The text rows name their arrays directly instead.
#define V(field) &gValues.field, &gWork.field
// After the two pointers come the flags, the value's size in bytes, a scale, then minimum and
// maximum. The last two change meaning with the kind: first and last id of the group for a radio
// button, item count for a combo, buffer size with its closing zero for BIND_TEXT. ID_SIXTEEN has
// a maximum of 0, which means none, so 32767 is its ceiling. A blank in ID_BLANK is stored as 99 +
// 1 = 100, a number no valid entry can take. The combo must stay at index 7, where one test
// reaches it.
ControlBinding gTable[] = {
    {ID_TEXT, BIND_KIND_TEXT, gValues.text, gWork.text, 0, 2, 1, -1, 0, nullptr, 0, nullptr, 0},
    {ID_CHECK, BIND_KIND_CHECK, V(check), 0, 2, 1, -1, 0, nullptr, 0, nullptr, 0},
    {ID_MIN32, BIND_KIND_EDIT, V(min32), 0, 2, 1, 32, 1000, nullptr, 0, nullptr, 0},
    {ID_BLANK, BIND_KIND_EDIT, V(blank), BIND_BLANK_ALLOWED, 2, 1, 0, 99, nullptr, 0, nullptr, 0},
    {ID_SHORTTEXT, BIND_KIND_EDIT, gValues.shortText, gWork.shortText, BIND_TEXT, 2, 1, -1, 8, nullptr, 0, nullptr, 0},
    {ID_SIXTEEN, BIND_KIND_EDIT, V(sixteen), 0, 2, 1, 1, 0, nullptr, 0, nullptr, 0},
    {ID_LENGTH, BIND_KIND_EDIT, V(length), BIND_LENGTH, 2, 100, 0, 0, nullptr, 0, nullptr, 0},
    {ID_COMBO, BIND_KIND_COMBO, (void*)kComboItems, gWork.comboText, 0, 0, 1, 0, 4, OptionComboHandler, 0, nullptr, 0},
    {ID_RADIO_A, BIND_KIND_RADIO, V(radio), 0, 2, 1, ID_RADIO_A, ID_RADIO_B, nullptr, 0, nullptr, 0},
    {ID_RADIO_B, BIND_KIND_RADIO, V(radio), 0, 2, 1, ID_RADIO_A, ID_RADIO_B, nullptr, 0, nullptr, 0},
    {ID_DISABLED, BIND_KIND_CHECK, V(disabled), 0, 2, 1, -1, 0, nullptr, 0, nullptr, 0},
    {ID_DISABLED_KEEP, BIND_KIND_CHECK, V(disabledKeep), BIND_APPLY_DISABLED, 2, 1, -1, 0, nullptr, 0, nullptr, 0},
    {ID_RESTART, BIND_KIND_EDIT, V(restart), BIND_NEEDS_RESTART, 4, 1, 1, 0, nullptr, 0, nullptr, 0},
    {ID_BUTTON_VALUE, BIND_KIND_BUTTON, V(buttonValue), BIND_BUTTON_VALUE, 2, 1, -1, 0, nullptr, 0, nullptr, 0},
    {ID_NOT_KEPT, BIND_KIND_EDIT, gValues.notKept, gWork.notKept, BIND_TEXT, 2, 1, -1, 256, nullptr, 0, Jaws(),
     IDS_KEY_OutputDirectory},
    {ID_KEPT, BIND_KIND_EDIT, gValues.kept, gWork.kept, BIND_TEXT, 2, 1, -1, 256, nullptr, 0, Jaws(), IDS_KEY_Template},
    {ID_FIRST_FIELD, BIND_KIND_EDIT, V(first), 0, 2, 1, -1, 0, nullptr, 0, nullptr, 0},
};
#undef V
const int kRows = sizeof gTable / sizeof gTable[0];

// The controls are stacked by a running y that ends at 206, so the 14-unit value button just
// reaches the dialog height of 220. Another row needs a taller template. Buttons 3 and 2 are the
// OK and Cancel that the steps send as commands.
std::vector<uint8_t> TestTemplate() {
  DialogTemplate t("Framework test", 300, 220);
  int y = 4;
  auto edit = [&](int id) { t.Edit(id, 120, y, 100, 12), y += 14; };
  t.Static(ID_TEXT, "", 4, y, 100, 10), y += 12;
  t.CheckBox(ID_CHECK, "check", 4, y, 100, 10), y += 12;
  for (int id : {ID_MIN32, ID_BLANK, ID_SHORTTEXT, ID_SIXTEEN, ID_LENGTH}) edit(id);
  // The height of 60 includes the dropped list, which is why y moves on by only 16 for the closed
  // box.
  t.ComboBox(ID_COMBO, 120, y, 100, 60), y += 16;
  t.Radio(ID_RADIO_A, "a", 4, y, 40, 10), t.Radio(ID_RADIO_B, "b", 50, y, 40, 10), y += 12;
  t.CheckBox(ID_DISABLED, "disabled", 4, y, 100, 10), y += 12;
  t.CheckBox(ID_DISABLED_KEEP, "disabled kept", 4, y, 100, 10), y += 12;
  for (int id : {ID_RESTART, ID_NOT_KEPT, ID_KEPT, ID_FIRST_FIELD}) edit(id);
  t.Button(ID_BUTTON_VALUE, "value", 4, y, 40, 14);
  t.Button(3, "OK", 150, 200, 40, 14);
  t.Button(2, "Cancel", 200, 200, 40, 14);
  return t.Bytes();
}

INT_PTR CALLBACK TestDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // These two calls bring gWork into gValues and put the values on the controls. They run before
    // any step, so a step sees a filled dialog.
    BeginTableDialog(dialog, 1, nullptr, 0, gTable, kRows, 0);
    ShowTableDialog(dialog, gTable, kRows);
    // The focus starts on a field that no case checks. Typing into another field and moving on
    // then gives that field a real loss of focus, which is when its text is read back.
    SetFocus(GetDlgItem(dialog, ID_FIRST_FIELD));
    // FALSE tells the dialog manager that the focus is already set. With TRUE it would move the
    // focus to its own default control and undo the line above.
    return FALSE;
  }
  if (message == WM_COMMAND) return HandleDialogCommand(dialog, wParam, lParam, gTable, kRows);
  return FALSE;
}

// Clearing both structures first also zeroes their padding bytes, which the Cancel test includes
// when it compares a whole Copies with memcmp.
void ResetCopies() {
  memset(&gValues, 0, sizeof gValues);
  memset(&gWork, 0, sizeof gWork);
  strcpy(gWork.text, "label");
  gWork.min32 = 100;
  gWork.blank = 5;
  strcpy(gWork.shortText, "abc");
  gWork.sixteen = 10;
  // 1200 hundredths of a point are 12 pt, exactly one pica, so the display test can expect a plain
  // "1p".
  gWork.length = 1200;
  strcpy(gWork.comboText, "third");
  gWork.radio = ID_RADIO_A;
  gWork.restart = 64;
  gWork.buttonValue = 7;
  strcpy(gWork.notKept, "c:\\out");
  strcpy(gWork.kept, "%f.%x");
  gWork.first = 1;
}

std::string Text(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Runs the test dialog with the steps; the dialog result.
INT_PTR RunTestDialog(std::vector<DialogStep> steps, DialogDriver** driverOut = nullptr) {
  // The template is built once and kept, since the dialog call reads these bytes.
  static std::vector<uint8_t> bytes = TestTemplate();
  // The driver outlives the call so that driverOut can be read after the dialog has closed. The
  // next call deletes it, so a pointer from an earlier run must not be kept across a second one.
  static DialogDriver* last = nullptr;
  delete last;
  last = new DialogDriver(std::move(steps), 8000);
  // OK ends the dialog with 1 and Cancel with 0. The start value of -1 matches neither, so a
  // dialog that never ran cannot pass as one or the other.
  INT_PTR result = -1;
  bool finished = last->Run([&] {
    result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), (LPCDLGTEMPLATEA)bytes.data(), nullptr, TestDlgProc,
                                     0);
  });
  CHECK(finished);
  CHECK_FALSE(last->timedOut);
  if (driverOut) *driverOut = last;
  return result;
}

struct Fixture {
  // Catch builds a new fixture for every section it enters, so each section starts from these
  // globals and freshly reset copies. gInterpreterStarted is not set here; the restart test sets
  // it and puts it back itself.
  Fixture() {
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = nullptr; // the real boxes
    gEnvironmentChanged = 0;
    gRestartSettingChanged = gRestartAlwaysNeeded = 0;
    Units = UNITS_POINTS;
    gEditedQueueFlushMode = 2; // the combo's value: "third"
    ResetCopies();
  }
};

} // namespace

// Each entry scripts one dialog run, then lists the boxes it must raise, in order, and the state
// it must leave. The limits apply to the number as typed, before it is narrowed: 65536 cut to 16
// bits would be 0 and would pass as small, whereas the case expects 32767 and the box for a value
// too large.
TEST_CASE_METHOD(Fixture, "edge cases of reading back and applying rows", "[framework]") {
  const std::string above = "Value exceeds maximum, using maximum";
  const std::string below = "Value too small, using minimum";
  struct Case {
    const char* name;
    std::vector<DialogStep> steps;
    std::vector<std::string> boxes;
    std::function<void(HWND)> lastLook; // on the dialog before OK (may be empty)
    std::function<void()> after;        // on the working copies after OK
  };
  HWND focusAfterClamp = nullptr;
  bool dialogActive = true; // another program on the shared display may hold the focus
  Case cases[] = {
      {"5 at minimum 32 gives 217, stores 32, shows 32, focus back",
       {TypeText(ID_MIN32, "5"),
        Call([&](HWND d) {
          // Only a focus that is back on the clamped field is recorded; anything else leaves null.
          // The look has to happen here, in the step after the typing, because the later OK closes
          // the dialog.
          focusAfterClamp = GetFocus() == GetDlgItem(d, ID_MIN32) ? GetFocus() : nullptr;
          dialogActive = GetActiveWindow() == d;
        })},
       {below},
       [](HWND d) { CHECK(Text(d, ID_MIN32) == "32"); },
       [&] {
         CHECK(gWork.min32 == 32);
         // The focus goes back to the field (when the dialog is the active
         // window: not while another program of the display holds the focus).
         if (dialogActive) CHECK(focusAfterClamp != nullptr);
       }},
      {"above the maximum gives 216 and the maximum", {TypeText(ID_MIN32, "5000")}, {above}, nullptr,
       [] { CHECK(gWork.min32 == 1000); }},
      {"a blank allowed field stores maximum + 1 and shows empty", {TypeText(ID_BLANK, "  ")}, {},
       [](HWND d) { CHECK(Text(d, ID_BLANK) == ""); }, [] { CHECK(gWork.blank == 100); }},
      {"a field focused and left without an edit is not read back",
       {Call([](HWND d) {
          // Writing gValues directly puts an illegal 5 on the screen without an edit. Had passing
          // through the field read it back, 5 would have become 32 and raised a box, so a final 5
          // without a box shows that an unedited field is left alone.
          gValues.min32 = 5; // below its minimum, shown as it is
          ShowEditControlById(d, ID_MIN32, gTable, kRows, 0);
        }),
        Focus(ID_MIN32), Focus(ID_FIRST_FIELD)},
       {},
       nullptr,
       [] { CHECK(gWork.min32 == 5); }},
      {"OK while a field is being edited reads it back first",
       {Focus(ID_MIN32), Call([](HWND d) { SetDlgItemTextA(d, ID_MIN32, "7"); })},
       {below},
       nullptr,
       [] { CHECK(gWork.min32 == 32); }},
      {"a disabled box keeps its old working value without BIND_APPLY_DISABLED",
       {Click(ID_DISABLED), Click(ID_DISABLED_KEEP), Call([](HWND d) {
          // Both boxes are clicked on before they are disabled, so they hold the same state at OK
          // and only the flag on their rows decides which one is stored.
          EnableWindow(GetDlgItem(d, ID_DISABLED), FALSE);
          EnableWindow(GetDlgItem(d, ID_DISABLED_KEEP), FALSE);
        })},
       {},
       nullptr,
       [] {
         CHECK(gWork.disabled == 0);
         CHECK(gWork.disabledKeep == 1);
       }},
      {"unparsable text keeps the old value", {TypeText(ID_MIN32, "abc")}, {}, nullptr,
       [] { CHECK(gWork.min32 == 100); }},
      {"65536 in a 16-bit row without a maximum is clamped to 32767", {TypeText(ID_SIXTEEN, "65536")}, {above},
       nullptr, [] { CHECK(gWork.sixteen == 32767); }},
      {"a 300-character text fills no more than the buffer",
       {TypeText(ID_SHORTTEXT, std::string(300, 'x'))},
       {},
       nullptr,
       [] {
         // The row's limit of 8 counts the closing zero, which leaves room for seven characters.
         CHECK(std::string(gWork.shortText) == std::string(7, 'x'));
         CHECK(gWork.sixteen == 10); // the next field is untouched
       }},
      {"a combo choice, a radio and a check box", {Select(ID_COMBO, 1), Click(ID_RADIO_B), Click(ID_CHECK)}, {},
       nullptr,
       [] {
         // A radio group stores the id of the chosen button, here 109, and not its place in the
         // group.
         CHECK(gWork.radio == ID_RADIO_B);
         CHECK(gWork.check == 1);
         CHECK(gEditedQueueFlushMode == 1); // the combo's choice, stored by its id
       }},
  };
  for (Case& c : cases) {
    // The case names serve as section names. Catch runs the test case again for each section, so
    // no case sees the values left by another, and the names have to differ.
    SECTION(c.name) {
      std::vector<DialogStep> steps = c.steps;
      // The last look goes in before OK, while the controls still exist.
      if (c.lastLook) steps.push_back(Call(c.lastLook));
      steps.push_back(Command(3));
      DialogDriver* driver = nullptr;
      CHECK(RunTestDialog(steps, &driver) == 1);
      CHECK(driver->boxes == c.boxes);
      if (c.after) c.after();
    }
  }
}

TEST_CASE_METHOD(Fixture, "showing rows: labels, combos, radios and lengths", "[framework]") {
  Units = UNITS_PICAS;
  RunTestDialog({Call([](HWND d) {
                   CHECK(Text(d, ID_TEXT) == "label");
                   CHECK(Text(d, ID_LENGTH) == "1p");
                   // The index 2 comes from gEditedQueueFlushMode, which the fixture sets to 2.
                   CHECK(SendDlgItemMessageA(d, ID_COMBO, CB_GETCURSEL, 0, 0) == 2);
                   CHECK(SendDlgItemMessageA(d, ID_COMBO, CB_GETCOUNT, 0, 0) == 4);
                   CHECK(IsDlgButtonChecked(d, ID_RADIO_A) == BST_CHECKED);
                   CHECK(Text(d, ID_BLANK) == "5");
                 }),
                 TypeText(ID_LENGTH, "12"), Call([](HWND d) { CHECK(Text(d, ID_LENGTH) == "1p"); }), Command(3)});
  // The bare "12" typed under picas must end as 12 points. Taken as 12 picas it would have stored
  // 14400.
  CHECK(gWork.length == 1200);
}

TEST_CASE_METHOD(Fixture, "a combo whose working text matches no item selects item 0", "[framework]") {
  strcpy(gWork.comboText, "none of them");
  // With its handler in place the row would take its text from the setting and find "third".
  // Without it the unknown text reaches the lookup, which falls back to item 0. The handler is put
  // back below because later tests use the same table.
  gTable[7].handler = nullptr; // the text stays as it is
  RunTestDialog({Call([](HWND d) { CHECK(SendDlgItemMessageA(d, ID_COMBO, CB_GETCURSEL, 0, 0) == 0); }), Command(2)});
  gTable[7].handler = OptionComboHandler;
}

TEST_CASE_METHOD(Fixture, "Cancel leaves the working copies as they were", "[framework]") {
  Copies before = gWork;
  CHECK(RunTestDialog({TypeText(ID_MIN32, "500"), Click(ID_CHECK), TypeText(ID_KEPT, "x"), Command(2)}) == 0);
  // The typed 500, the click and the "x" reached gValues at most, so the working copy must match
  // byte for byte.
  CHECK(memcmp(&before, &gWork, sizeof before) == 0);
  CHECK(gEnvironmentChanged == 0);
}

// The two text rows differ only in the settings key they name, so the key alone decides whether
// gEnvironmentChanged is raised.
TEST_CASE_METHOD(Fixture, "only a changed setting of a kept key marks the environment", "[framework]") {
  SECTION("a key not kept in environments") {
    RunTestDialog({TypeText(ID_NOT_KEPT, "c:\\elsewhere"), Command(3)});
    CHECK(std::string(gWork.notKept) == "c:\\elsewhere");
    CHECK(gEnvironmentChanged == 0);
  }
  SECTION("the same text in another case is no change") {
    RunTestDialog({TypeText(ID_KEPT, "%F.%X"), Command(3)});
    CHECK(gEnvironmentChanged == 0);
  }
  SECTION("a kept key") {
    RunTestDialog({TypeText(ID_KEPT, "%f%p.%x"), Command(3)});
    CHECK(gEnvironmentChanged == 1);
  }
}

TEST_CASE_METHOD(Fixture, "a restart row shows 228 once the interpreter ran", "[framework]") {
  const std::string restart = "Restart Quillmarch to have changes take effect";
  // Both passes share one fixture, so the second opens with restart already at 128 and types 128
  // again. The box is still expected then: it follows the edit and the started interpreter, not a
  // difference in the number.
  for (int started : {0, 1}) {
    gInterpreterStarted = started;
    DialogDriver* driver = nullptr;
    RunTestDialog({TypeText(ID_RESTART, "128"), Command(3)}, &driver);
    CHECK(driver->boxes == (started ? std::vector<std::string>{restart} : std::vector<std::string>{}));
    CHECK(gWork.restart == 128);
    CHECK(gRestartSettingChanged == 0);
  }
  // The fixture does not reset this flag, so later tests would otherwise inherit a started
  // interpreter.
  gInterpreterStarted = 0;
}

TEST_CASE("dialog placement by DialogBoxPosition", "[framework]") {
  gResourceInstance = GetModuleHandleA(nullptr);
  // A plain popup keeps exactly 200 by 100 pixels, and its start at 50, 60 is away from the
  // corners, so matching one takes a real move.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 50, 60, 200, 100, nullptr, nullptr, nullptr, nullptr);
  int w = GetSystemMetrics(SM_CXFULLSCREEN), h = GetSystemMetrics(SM_CYFULLSCREEN);
  struct {
    int32_t position;
    // Expected left and top: centred, then top left, bottom left, top right and bottom right. The
    // last entry shows that 0 is treated like 1836 and centres.
    int x, y;
  } cases[] = {{1836, (w - 200) >> 1, (h - 100) >> 1},
               {1837, 0, 0},
               {1838, 0, h - 100},
               {1839, w - 200, 0},
               {1840, w - 200, h - 100},
               {0, (w - 200) >> 1, (h - 100) >> 1}};
  int32_t saved = DialogBoxPosition;
  for (auto& c : cases) {
    INFO(c.position);
    DialogBoxPosition = c.position;
    PlaceDialog(window);
    RECT box;
    GetWindowRect(window, &box);
    CHECK(box.left == c.x);
    CHECK(box.top == c.y);
    CHECK(box.right - box.left == 200);
  }
  DialogBoxPosition = saved;
  DestroyWindow(window);
}
