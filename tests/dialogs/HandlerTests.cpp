// The shared handlers on a test dialog driven in its modal loop: the unit
// combo redraws the length fields, the overprint pair, output-type greying;
// the rotation buttons drawn into a memory bitmap.
#include <catch2/catch.hpp>
#include "dialogs/DialogFramework.h"
#include "dialogs/Dialogs.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "support/DialogDriver.h"
#include "support/DialogTemplate.h"
#include <string.h>
#include <string>

namespace {

// A small dialog wires the shared handlers into its own binding table and lets them act on real
// controls. Each test seeds the working variables, RunHandlerDialog plays the steps in the modal
// loop, and checks made between clicks see what a handler did to the other controls. After OK the
// working variables show what was stored. The rotation button test needs no dialog: it draws into
// a bitmap and reads the pixels back.
enum { ID_WIDTH = 600, ID_HEIGHT = 601, ID_UNITS = 239 };

int16_t gLengths[2], gLengthsWork[2];
char gUnitText[256];
// The position in this list is the unit number: UNITS_INCHES opens on item 2, and item 4 must set
// UNITS_MILLIMETRES. Reordering the names would select the wrong unit. The row's count of 8 leaves
// out the nullptr.
const char* const kUnitNames[] = {"points", "picas", "inches", "feet", "millimeters", "centimeters", "meters", "pixels",
                                  nullptr};
// The rows below give a size of 2 bytes for these variables, so their type and that column have to
// change together.
int16_t gType, gTypeWork, gSave, gSaveWork, gBlack, gBlackWork, gText, gTextWork;

// All buttons of a group share one variable and the same first and last id. The variable receives
// the id of the chosen button.
#define RADIO(id, value, work, first, last, handler) \
  {id, BIND_KIND_RADIO, &value, &work, 0, 2, 1, first, last, handler, 0, nullptr, 0}
ControlBinding gTable[] = {
    {ID_WIDTH, BIND_KIND_EDIT, &gLengths[0], &gLengthsWork[0], BIND_LENGTH, 2, 100, 0, 0, nullptr, 0, nullptr, 0},
    {ID_HEIGHT, BIND_KIND_EDIT, &gLengths[1], &gLengthsWork[1], BIND_LENGTH, 2, 100, 0, 0, nullptr, 0, nullptr, 0},
    {ID_UNITS, BIND_KIND_COMBO, (void*)kUnitNames, gUnitText, 0, 0, 1, 239, 8, OptionComboHandler, 0, nullptr, 0},
    RADIO(331, gType, gTypeWork, 331, 334, OutputTypeRadioHandler),
    RADIO(332, gType, gTypeWork, 331, 334, OutputTypeRadioHandler),
    RADIO(333, gType, gTypeWork, 331, 334, OutputTypeRadioHandler),
    RADIO(334, gType, gTypeWork, 331, 334, OutputTypeRadioHandler),
    RADIO(335, gSave, gSaveWork, 335, 337, nullptr),
    RADIO(336, gSave, gSaveWork, 335, 337, nullptr),
    RADIO(337, gSave, gSaveWork, 335, 337, nullptr),
    {367, BIND_KIND_CHECK, &gBlack, &gBlackWork, 0, 2, 1, -1, 0, OverprintHandler, 0, nullptr, 0},
    {368, BIND_KIND_CHECK, &gText, &gTextWork, 0, 2, 1, -1, 0, OverprintHandler, 0, nullptr, 0},
};
const int kRows = sizeof gTable / sizeof gTable[0];

INT_PTR CALLBACK HandlerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    BeginTableDialog(dialog, 1, nullptr, 0, gTable, kRows, 0);
    ShowTableDialog(dialog, gTable, kRows);
    // Unlike a procedure that places the focus itself, this one returns TRUE and leaves the choice
    // to the dialog manager.
    return TRUE;
  }
  if (message == WM_COMMAND) return HandleDialogCommand(dialog, wParam, lParam, gTable, kRows);
  return FALSE;
}

std::vector<uint8_t> HandlerTemplate() {
  DialogTemplate t("Handlers", 240, 160);
  t.Edit(ID_WIDTH, 4, 4, 80, 12);
  t.Edit(ID_HEIGHT, 4, 20, 80, 12);
  t.ComboBox(ID_UNITS, 100, 4, 100, 80);
  // The ids must run on without a gap, 331 to 334 here and 335 to 337 below, because the rows
  // describe each group by its two ends.
  for (int i = 0; i < 4; i++) t.Radio(331 + i, "type", 4, 40 + 12 * i, 60, 10);
  for (int i = 0; i < 3; i++) t.Radio(335 + i, "save", 80, 40 + 12 * i, 60, 10);
  t.CheckBox(367, "black", 4, 100, 60, 10);
  t.CheckBox(368, "text", 80, 100, 60, 10);
  t.Button(3, "OK", 140, 140, 40, 14);
  t.Button(2, "Cancel", 190, 140, 40, 14);
  return t.Bytes();
}

std::string Text(HWND dialog, int id) {
  char text[64] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// The driver can be local because the only thing asked of it afterwards is that no message box
// came up. With no recorder set, a box would be a real one that the driver meets and lists.
void RunHandlerDialog(std::vector<DialogStep> steps) {
  static std::vector<uint8_t> bytes = HandlerTemplate();
  gResourceInstance = GetModuleHandleA(nullptr);
  gMessageBoxRecorder = nullptr;
  DialogDriver driver(std::move(steps), 8000);
  bool finished = driver.Run([&] {
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr), (LPCDLGTEMPLATEA)bytes.data(), nullptr, HandlerDlgProc, 0);
  });
  CHECK(finished);
  CHECK(driver.boxes.empty());
}

} // namespace

TEST_CASE("the unit combo redraws every length field, the same unit none", "[handlers]") {
  Units = UNITS_INCHES;
  gLengthsWork[0] = 7200; // 1 in
  // Half an inch is 3600 hundredths of a point and shows as "0.50i", while the whole inch shows
  // without decimals. In millimetres the pair reads 25.40 and 12.70.
  gLengthsWork[1] = 3600;
  RunHandlerDialog({Call([](HWND d) {
                      CHECK(Text(d, ID_WIDTH) == "1i");
                      CHECK(Text(d, ID_HEIGHT) == "0.50i");
                      CHECK(SendDlgItemMessageA(d, ID_UNITS, CB_GETCURSEL, 0, 0) == 2);
                    }),
                    Select(ID_UNITS, 4), // millimetres
                    Call([](HWND d) {
                      CHECK(Text(d, ID_WIDTH) == "25.40mm");
                      CHECK(Text(d, ID_HEIGHT) == "12.70mm");
                      CHECK(gDialogUnit == UNITS_MILLIMETRES);
                      // The marker stands in for the length text: any redraw would overwrite it,
                      // so finding it later shows that choosing the same unit again did nothing.
                      SetDlgItemTextA(d, ID_WIDTH, "marker"); // not redrawn by the same unit
                      // Setting a text by program raises the same change notice as typing.
                      // Clearing the id forgets that edit, so the marker is not read back as a
                      // typed length when the next step moves on.
                      gChangedEditId = 0;
                    }),
                    Select(ID_UNITS, 4),
                    Call([](HWND d) { CHECK(Text(d, ID_WIDTH) == "marker"); }), Command(2)});
}

TEST_CASE("output directly to the printer greys the save and print choices", "[handlers]") {
  // The test starts on a type other than 334, so the three save choices must be enabled when the
  // dialog opens.
  gTypeWork = OUTPUT_TIFF;
  gSaveWork = 336;
  RunHandlerDialog({Call([](HWND d) {
                      for (int id : {335, 336, 337}) CHECK(IsWindowEnabled(GetDlgItem(d, id)));
                    }),
                    Click(334), Call([](HWND d) {
                      for (int id : {335, 336, 337}) CHECK_FALSE(IsWindowEnabled(GetDlgItem(d, id)));
                      CHECK(IsDlgButtonChecked(d, 334) == BST_CHECKED);
                      CHECK(IsDlgButtonChecked(d, 331) == BST_UNCHECKED);
                    }),
                    Click(332), Call([](HWND d) {
                      // Leaving the printer output has to enable the choices again, not only grey
                      // them on the way in.
                      for (int id : {335, 336, 337}) CHECK(IsWindowEnabled(GetDlgItem(d, id)));
                    }),
                    Command(3)});
  // The click on 332 was the last one before OK, and its id is what OUTPUT_CT stands for.
  CHECK(gTypeWork == OUTPUT_CT);
}

TEST_CASE("at most one of the two black overprint boxes is on", "[handlers]") {
  gBlackWork = gTextWork = 0;
  // The clicks go on, over to the other box, and back, so each box is seen switching its partner
  // off. At OK gTextWork has to be 0 although its box was on for a while.
  RunHandlerDialog({Click(367), Click(368), Call([](HWND d) {
                      CHECK(IsDlgButtonChecked(d, 367) == BST_UNCHECKED);
                      CHECK(IsDlgButtonChecked(d, 368) == BST_CHECKED);
                    }),
                    Click(367), Call([](HWND d) { CHECK(IsDlgButtonChecked(d, 368) == BST_UNCHECKED); }),
                    Command(3)});
  CHECK(gBlackWork == 1);
  CHECK(gTextWork == 0);
}

TEST_CASE("a rotation button: the bar on the letter's top edge, shadow only when selected", "[handlers]") {
  const int size = 40;
  HWND button = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, size, size, nullptr, nullptr, nullptr, nullptr);
  REQUIRE(button);
  BITMAPINFO info = {};
  // The negative height makes the bitmap top-down, so row 0 of the bits is the top edge and y *
  // size + x addresses a point directly.
  info.bmiHeader = {sizeof info.bmiHeader, size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto pixel = [&](int x, int y) {
    uint32_t p = ((const uint32_t*)bits)[y * size + x];
    // A 32-bit bitmap pixel keeps red in bits 16 to 23, while a COLORREF keeps it in the lowest
    // byte. The components are rebuilt so that they compare with GetSysColor.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  };
  const COLORREF black = RGB(0, 0, 0);
  // The order follows the positions 0 to 3: top, left, bottom, right. A position belongs to the
  // angle position * 90, so 1 is drawn on the left and counts as selected at 90.
  struct {
    int x, y; // a point of the bar, 1 pixel in from the edge
  } bars[] = {{20, 1}, {1, 20}, {20, size - 2}, {size - 2, 20}};
  for (int position = 0; position < 4; position++) {
    for (int selected = 0; selected < 4; selected++) {
      INFO("position " << position << " selected " << selected);
      REQUIRE(DrawOrientationButton(button, dc, position, selected * 90) == 1);
      // GDI may still hold drawing calls in a batch, and reading the bits before they are flushed
      // could show an unfinished picture.
      GdiFlush();
      // This point near the corner lies inside the edge bars and is taken as the background.
      COLORREF fill = pixel(6, 6);
      CHECK(fill == (position == selected ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_MENU)));
      for (int other = 0; other < 4; other++)
        CHECK((pixel(bars[other].x, bars[other].y) == black) == (other == position));
    }
  }
  // The old bitmap goes back first, because a bitmap still selected into a device context cannot
  // be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyWindow(button);
}
