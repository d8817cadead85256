// The ICC Profile Options family's exchange: which slots an apply marks, that
// every mark (the stand-alone output intent's alone too) rebuilds the
// transforms it touches, and that the rebuilt Lab-source transform converts
// as lcms2 does with the new intent.
#include <windows.h>
#include <catch2/catch.hpp>
#include <functional>
#include <stdlib.h>

#include "ColourTest.h"
#include "colour/ColourEvaluation.h"
#include "colour/ColourServices.h"
#include "dialogs/Dialogs.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"

namespace {

// The three bits an apply can leave on a slot. They are cleared together before a row is measured,
// and none may remain once an apply is complete.
const uint32_t kMarks = SLOTF_CHANGED | SLOTF_LAB_CHANGED | SLOTF_INTENT_CHANGED;

// The slots of one set of marks: bit n = slot n.
uint32_t MarkedSlots(uint32_t mark) {
  // Reads the working table, not the active one. One matching bit is enough, so passing kMarks
  // finds slots with at least one of the three marks. Marks on slots 6 to 9 give 0x3C0.
  uint32_t slots = 0;
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++)
    if (gProfileSlotsEdit[slot].flags & mark) slots |= 1u << slot;
  return slots;
}

// Buffers of unequal size give 256, more than two bytes can differ, so a short result fails every
// "at most 1" check instead of passing on its common part.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) worst = std::max(worst, abs((int)a[i] - (int)b[i]));
  return worst;
}

}  // namespace

TEST_CASE("an ICC apply marks the slots whose transforms change") {
  const uint32_t outputs = 0xFu << SLOT_OUT_CMYK;  // slots 6-9
  // One bit for each slot. The shift needs PROFILE_SLOT_COUNT to stay below 32.
  const uint32_t all = (1u << PROFILE_SLOT_COUNT) - 1;
  struct Row {
    const char* name;
    std::function<void()> change; // on the working slots (or the active switches)
    // What MarkChangedIccProfiles returns. 0 does not mean that no slot was marked: the
    // stand-alone intent row returns 0 and still marks slots 6 to 9.
    int result;
    uint32_t changed, labChanged, intentChanged; // slots marked with each bit
  } rows[] = {
      {"nothing", [] {}, 0, 0, 0, 0},
      {"a path in other letter case", [] { CharUpperA(gProfileSlotsEdit[3].path); }, 0, 0, 0, 0},
      {"a path", [] { lstrcpyA(gProfileSlotsEdit[3].path, "other.icc"); }, 1, 1u << 3, 0, 0},
      {"a switch", [] { gProfileSlotsEdit[3].inUse = 0; }, 1, 1u << 3, 0, 0},
      {"an input intent", [] { gProfileSlotsEdit[1].intent = 3; }, 1, 1u << 1, 0, 0},
      {"the stand-alone intent alone", [] { gProfileSlotsEdit[SLOT_OUT_CMYK].intent = 4; }, 0, 0, 0, outputs},
      {"the Lab-to-Lab profile", [] { lstrcpyA(gProfileSlotsEdit[SLOT_LAB_TO_LAB].path, "lab.icc"); }, 1,
       1u << SLOT_LAB_TO_LAB, outputs | 1u << SLOT_LAB_TO_LAB, 0},
      {"colour management switched", [] { ColorBlind = !ColorBlind; }, 1, all, 0, 0},
      {"the simulation intent while simulation is off", [] { gProfileSlotsEdit[SLOT_SIMULATION].intent = 2; }, 1,
       1u << SLOT_SIMULATION, 0, 0},
  };
  for (const Row& row : rows) {
    CAPTURE(row.name);
    START_COLOUR_TEST();
    SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
    // With 1 the exchange loads the working slots from the active ones; with 0 it applies the
    // working slots. The requirement after it proves that the load took place, so a row starts
    // from two matching tables.
    ExchangeIccProfileSettings(1);
    REQUIRE(gProfileSlotsEdit[SLOT_RGB_IMAGE].inUse == 1);
    // Marks left by the setup would be counted as the row's own, so both tables are cleared before
    // the change.
    for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit})
      for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) table[slot].flags &= ~kMarks;
    // Touches the working slots or ColorBlind only. The active table keeps the old state, which is
    // what the change is measured against.
    row.change();
    CHECK(MarkChangedIccProfiles(0) == row.result);
    CHECK(MarkedSlots(SLOTF_CHANGED) == row.changed);
    CHECK(MarkedSlots(SLOTF_LAB_CHANGED) == row.labChanged);
    CHECK(MarkedSlots(SLOTF_INTENT_CHANGED) == row.intentChanged);
  }
}

TEST_CASE("changing only the stand-alone intent rebuilds the Lab-source transforms with it") {
  START_COLOUR_TEST();
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
  ExchangeIccProfileSettings(1);
  std::vector<uint8_t> lab = ReadFixture("lab_chart.raw");
  // Six bytes a pixel on the Lab side, a 16-bit value for each of L, a and b; the ink buffers take
  // four bytes a pixel.
  uint32_t pixels = (uint32_t)lab.size() / 6;
  std::vector<uint8_t> before(pixels * 4), after(pixels * 4);
  // The transform must exist before the apply. Otherwise the zero handle checked further down
  // would prove nothing.
  REQUIRE(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE));
  REQUIRE(TransformLabToInks(lab.data(), before.data(), pixels, 0, 1, 0));
  CHECK(LargestDifference(before, ReadFixture("ref_lab_cmyk.raw")) <= 1);

  gProfileSlotsEdit[SLOT_OUT_CMYK].intent = INTENT_ABSOLUTE_COLORIMETRIC;
  // This is the case in which marking returns 0, so the apply must act on the intent marks and not
  // on that result alone.
  ExchangeIccProfileSettings(0);
  CHECK(gProfileSlots[SLOT_OUT_CMYK].intent == INTENT_ABSOLUTE_COLORIMETRIC);
  // The apply only drops the old transform. The next GetColorTransform builds it again with the
  // new intent.
  CHECK(gColorTransforms[XFORM_LAB_TO_OUTPUT_BASE].handle == 0);
  CHECK(MarkedSlots(kMarks) == 0);
  REQUIRE(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE));
  CHECK(gColorTransforms[XFORM_LAB_TO_OUTPUT_BASE].intent == INTENT_ABSOLUTE_COLORIMETRIC);
  REQUIRE(TransformLabToInks(lab.data(), after.data(), pixels, 0, 1, 0));
  CHECK(LargestDifference(after, ReadFixture("ref_lab_cmyk_3.raw")) <= 1);
  // Shows that the intent really alters the inks, so a transform left at the old intent could not
  // pass unnoticed.
  CHECK(LargestDifference(after, before) > 1);
  CHECK(messages.boxes.boxes.empty());
}

TEST_CASE("an ICC apply keeps the slots' profiles and switches off those that do not fit") {
  START_COLOUR_TEST();
  ExchangeIccProfileSettings(1);
  lstrcpyA(gProfileSlotsEdit[SLOT_RGB_IMAGE].path, SystemProfile("srgb.icc").c_str());
  gProfileSlotsEdit[SLOT_RGB_IMAGE].inUse = 1;
  gProfileSlotsEdit[SLOT_RGB_IMAGE].intent = 2;
  // An RGB profile in the CMYK slot is the misfit: the apply must refuse it while it accepts the
  // same file in the RGB slot.
  lstrcpyA(gProfileSlotsEdit[SLOT_CMYK_IMAGE].path, SystemProfile("srgb.icc").c_str());
  gProfileSlotsEdit[SLOT_CMYK_IMAGE].inUse = 1;
  ExchangeIccProfileSettings(0);
  CHECK(std::string(gProfileSlots[SLOT_RGB_IMAGE].path) == SystemProfile("srgb.icc"));
  CHECK(gProfileSlots[SLOT_RGB_IMAGE].inUse == 1);
  CHECK(gProfileSlots[SLOT_RGB_IMAGE].intent == 2);
  CHECK(gProfileSlots[SLOT_CMYK_IMAGE].inUse == 0);
  // The switch-off reaches the working table too, so both tables agree after the apply.
  CHECK(gProfileSlotsEdit[SLOT_CMYK_IMAGE].inUse == 0);
  CHECK(messages.LastText() == IDS_PROFILE_WRONG_SPACE);
  CHECK(messages.LastExtra() == SystemProfile("srgb.icc"));
}

namespace {
DWORD gBoxThread; // the thread that raised the last box
int RecordBoxThread(UINT, UINT, const char*, UINT) {
  // Runs on the thread that raises the box, so the id tells where the profile check ran.
  gBoxThread = GetCurrentThreadId();
  return IDOK;
}
LRESULT CALLBACK MainWindowStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Stands in for the main window's handling of this one command: lParam is passed on untouched,
  // and 0 reports the message as handled.
  if (message == WM_COMMAND && LOWORD(wParam) == CMD_ICC_PROFILE_OPTIONS) return OnIccProfileCommand(lParam), 0;
  return DefWindowProcA(window, message, wParam, lParam);
}
DWORD WINAPI ApplyFromWorker(LPVOID) {
  ExchangeIccProfileSettings(0); // as a job's end applies the deferred copies
  return 0;
}
}  // namespace

TEST_CASE("an ICC apply from the job thread runs its profile checks on the main window's thread") {
  START_COLOUR_TEST();
  ExchangeIccProfileSettings(1);
  lstrcpyA(gProfileSlotsEdit[SLOT_CMYK_IMAGE].path, SystemProfile("srgb.icc").c_str()); // does not fit: a box
  gProfileSlotsEdit[SLOT_CMYK_IMAGE].inUse = 1;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = MainWindowStandIn;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "QmIccApplyTest";
  RegisterClassA(&windowClass);
  // Windows runs a window procedure on the thread that created the window, so commands sent to
  // this one run on the test's thread.
  HWND window = CreateWindowA("QmIccApplyTest", "", 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
  REQUIRE(window);
  HWND savedMain = gMainWindow;
  auto savedRecorder = gMessageBoxRecorder;
  gMainWindow = window;
  gMessageBoxRecorder = RecordBoxThread;
  gBoxThread = 0;
  // Started only after the window and the recorder are in place, since the worker may use both at
  // once.
  HANDLE worker = CreateThread(nullptr, 0, ApplyFromWorker, nullptr, 0, nullptr);
  // A message sent from another thread is delivered only while this thread looks at its queue, so
  // a plain wait would leave both threads waiting for each other. The result WAIT_OBJECT_0 + 1
  // means messages, WAIT_OBJECT_0 means the worker has ended, and ten seconds without either also
  // ends the loop.
  while (MsgWaitForMultipleObjects(1, &worker, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  CloseHandle(worker);
  // Put back before the window is destroyed, so gMainWindow does not name a dead window.
  gMainWindow = savedMain;
  gMessageBoxRecorder = savedRecorder;
  DestroyWindow(window);
  // The variable started at 0, which is no thread's id, so this also proves that a box was raised.
  CHECK(gBoxThread == GetCurrentThreadId());
  CHECK(gProfileSlots[SLOT_CMYK_IMAGE].inUse == 0);
}
