// The launch-and-apply protocol: a dialog's OK reaches the active settings at
// once when nothing runs, waits in the working copies while the job thread
// runs (reopening shows the new value), and the waiting edits are applied
// together, in the fixed order, when the run ends.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/SettingsWork.h"
#include "pipeline/WorkerThreads.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/DialogDriver.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

struct Fixture {
  Fixture() {
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = nullptr;
    strcpy(OutputDirectory, "c:\\before\\");
    TotalMemory = 2;
    ApplyDeferredSettings(1);
  }
  ~Fixture() { gJobThreadRunning = 0; }
};

std::string Field(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

bool Run(std::vector<DialogStep> steps, int (*launcher)()) {
  DialogDriver driver(std::move(steps), 8000);
  return driver.Run([&] { launcher(); }) && driver.boxes.empty();
}

std::vector<std::string> gOrder;

} // namespace

TEST_CASE_METHOD(Fixture, "OK applies at once when nothing runs", "[exchange]") {
  CHECK(Run({TypeText(338, "c:\\after\\"), Command(3)}, ShowOutOptsDialog));
  CHECK(std::string(OutputDirectory) == "c:\\after\\");
}

TEST_CASE_METHOD(Fixture, "Cancel applies the unchanged working copies", "[exchange]") {
  CHECK(Run({TypeText(338, "c:\\after\\"), Command(2)}, ShowOutOptsDialog));
  CHECK(std::string(OutputDirectory) == "c:\\before\\");
}

TEST_CASE_METHOD(Fixture, "edits during a run wait for its end and are applied in the fixed order", "[exchange]") {
  gJobThreadRunning = 1;
  CHECK(Run({TypeText(338, "c:\\after\\"), Command(3)}, ShowOutOptsDialog));
  CHECK(std::string(OutputDirectory) == "c:\\before\\"); // the job still sees the old folder
  CHECK(Run({Call([](HWND d) { CHECK(Field(d, 338) == "c:\\after\\"); }), Command(2)}, ShowOutOptsDialog));
  CHECK(Run({TypeText(351, "16"), Command(3)}, ShowJawsOptsDialog));
  CHECK(TotalMemory == 2);
  // The run ends: both dialogs' edits arrive, the interpreter's before the output's.
  SettingsExchange jaws = gDeferredExchanges[EXCHANGE_JAWS_OPTS], out = gDeferredExchanges[EXCHANGE_OUT_OPTS];
  static SettingsExchange sJaws, sOut;
  sJaws = jaws, sOut = out;
  gOrder.clear();
  gDeferredExchanges[EXCHANGE_JAWS_OPTS] = [](int flag) { gOrder.push_back("jaws"), sJaws(flag); };
  gDeferredExchanges[EXCHANGE_OUT_OPTS] = [](int flag) { gOrder.push_back("out"), sOut(flag); };
  gJobThreadRunning = 0;
  ApplyDeferredSettings(0);
  gDeferredExchanges[EXCHANGE_JAWS_OPTS] = jaws;
  gDeferredExchanges[EXCHANGE_OUT_OPTS] = out;
  CHECK(gOrder == std::vector<std::string>{"jaws", "out"});
  CHECK(std::string(OutputDirectory) == "c:\\after\\");
  CHECK(TotalMemory == 16);
}

TEST_CASE_METHOD(Fixture, "the general exchange routines fill their slots", "[exchange]") {
  CHECK(gDeferredExchanges[EXCHANGE_OUT_OPTS] == ExchangeOutOptsSettings);
  CHECK(gDeferredExchanges[EXCHANGE_JAWS_OPTS] == ExchangeJawsOptsSettings);
  CHECK(gDeferredExchanges[EXCHANGE_MISC_OPTS] == ExchangeMiscOptsSettings);
  CHECK(gDeferredExchanges[EXCHANGE_FONT_CANCEL] == ExchangeFontCancelSetting);
}
