// The window options' after-steps on real windows: switching a preview
// window's rulers drops its two ruler windows and gives or takes back their
// room; a change of the layout's images alone drops the layout rulers and
// keeps the size; nothing changed, nothing happens.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "display/Display.h"
#include "layout/Layout.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/DialogDriver.h"
#include <vector>

namespace {

// Plain popup windows take the place of the two previews in the program's globals, each with two
// child windows as rulers. A scripted driver then works the options dialog, and the tests compare
// window sizes and ruler handles from before and after. The settings and handles are shared
// globals, so the fixture must exist before Run is called and outlive the checks.
struct Previews {
  HWND display, layout;
  Previews() {
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = nullptr;
    display = CreateWindowExA(0, "STATIC", "display", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    layout = CreateWindowExA(0, "STATIC", "layout", WS_POPUP | WS_VISIBLE, 420, 10, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    gDisplayWindow = display;
    gLayoutWindow = layout;
    // Even indexes belong to the display window and odd ones to the layout window; the checks rely
    // on the same parity.
    for (int i = 0; i < 4; i++)
      gRulerWindows[i] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, i % 2 ? layout : display,
                                         nullptr, nullptr, nullptr);
    WinDispRulers = 1826;
    WinLayRulers = 1833;
    WinInhibitLayImages = 0;
  }
  // Clears the globals first so that they never name destroyed windows; DestroyWindow then takes
  // the remaining child rulers along with their parents.
  ~Previews() {
    gDisplayWindow = gLayoutWindow = nullptr;
    for (HWND& ruler : gRulerWindows) ruler = nullptr;
    DestroyWindow(display);
    DestroyWindow(layout);
  }
  static SIZE Size(HWND window) {
    RECT box;
    GetWindowRect(window, &box);
    return {box.right - box.left, box.bottom - box.top};
  }
};

// True only if the driver's run succeeds and its list of boxes stays empty.
bool Run(std::vector<DialogStep> steps) {
  DialogDriver driver(std::move(steps), 8000);
  return driver.Run([] { ShowWinOptsDialog(); }) && driver.boxes.empty();
}

} // namespace

TEST_CASE("switching a preview window's rulers drops its rulers and resizes it", "[winopts]") {
  // Multiplying before dividing matters for odd sizes: a thumb height of 17 gives 17 * 3 / 2 = 25,
  // not 17.
  const int rulerWidth = 2 * GetSystemMetrics(SM_CXHTHUMB), rulerHeight = GetSystemMetrics(SM_CYVTHUMB) * 3 / 2;
  struct Case {
    const char* name;
    std::vector<int> clicks;
    bool displayRulersGone, layoutRulersGone;
    int displayGrowth, layoutGrowth; // in ruler sizes: -1 smaller, 0 the same, 1 larger
  } cases[] = {
      {"nothing changed", {}, false, false, 0, 0},
      {"display rulers on", {1827}, true, false, -1, 0},
      {"layout rulers on", {1834}, false, true, 0, -1},
      {"layout images off only", {1835}, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    SECTION(c.name) {
      Previews p;
      HWND rulers[4];
      // Copied because the globals become null when rulers are dropped, while IsWindow needs the
      // old handles.
      for (int i = 0; i < 4; i++) rulers[i] = gRulerWindows[i];
      SIZE display = Previews::Size(p.display), layout = Previews::Size(p.layout);
      std::vector<DialogStep> steps;
      for (int id : c.clicks) steps.push_back(Click(id));
      steps.push_back(Command(3));
      REQUIRE(Run(steps));
      for (int i = 0; i < 4; i++) {
        bool gone = i % 2 ? c.layoutRulersGone : c.displayRulersGone;
        CHECK((gRulerWindows[i] == nullptr) == gone);
        CHECK((bool)IsWindow(rulers[i]) == !gone);
      }
      SIZE displayAfter = Previews::Size(p.display), layoutAfter = Previews::Size(p.layout);
      // With a thumb width of 17, a growth of -1 takes the width from 400 to 366.
      CHECK(displayAfter.cx == display.cx + c.displayGrowth * rulerWidth);
      CHECK(displayAfter.cy == display.cy + c.displayGrowth * rulerHeight);
      CHECK(layoutAfter.cx == layout.cx + c.layoutGrowth * rulerWidth);
      CHECK(layoutAfter.cy == layout.cy + c.layoutGrowth * rulerHeight);
    }
  }
}

TEST_CASE("switching the display rulers off again gives the room back", "[winopts]") {
  Previews p;
  SIZE before = Previews::Size(p.display);
  REQUIRE(Run({Click(1827), Command(3)}));
  // Builds on the first run's result, so both runs must share one fixture: a new one would reset
  // the setting and the size.
  REQUIRE(Run({Click(1826), Command(3)}));
  SIZE after = Previews::Size(p.display);
  CHECK(after.cx == before.cx);
  CHECK(after.cy == before.cy);
  CHECK(WinDispRulers == 1826);
}
