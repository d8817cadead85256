// Help topics: contexts mapped to pages, the viewer's calls through a
// recording stand-in (initialised once, one page per request, ended at
// shut-down), a failed load retried later, and a missing help file named in
// the messages window instead of starting the viewer.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string>
#include <vector>
#include "ListTestFolder.h"
#include "support/LineRecorder.h"
#include "shell/Commands.h"
#include "shell/Help.h"
#include "shell/MainWindow.h"

namespace {

struct ViewerCall {
  HWND caller;
  std::string file;
  UINT command;
  std::string page; // HH_DISPLAY_TOPIC's page
  DWORD_PTR data;
};
std::vector<ViewerCall> gViewerCalls;
int gLoads;
bool gLoadFails;
std::string gLoadedLibrary;

HWND WINAPI RecordViewerCall(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
  ViewerCall call{caller, file ? file : "", command, "", data};
  if (command == 0) call.page = (const char*)data;
  if (command == 28) *(DWORD_PTR*)data = 0x5EED; // the cookie
  gViewerCalls.push_back(call);
  return nullptr;
}

HtmlHelpEntry LoadRecordingViewer(const char* library, HMODULE* module) {
  ++gLoads;
  gLoadedLibrary = library;
  if (gLoadFails) return nullptr;
  *module = GetModuleHandleA(nullptr);
  return RecordViewerCall;
}

// A program folder with (or without) help\qmarch.chm and the recording viewer.
struct HelpFolder {
  explicit HelpFolder(bool withFile) {
    folder = MakeProgramFolder("help");
    if (withFile) {
      CreateDirectoryA((folder + "help").c_str(), nullptr);
      WriteFileContents(folder + "help\\qmarch.chm", "ITSF");
    }
    savedLoader = gHelpEntryLoader;
    gHelpEntryLoader = LoadRecordingViewer;
    gViewerCalls.clear();
    gLoads = 0;
    gLoadFails = false;
  }
  ~HelpFolder() { gHelpEntryLoader = savedLoader; }
  std::string folder;
  HtmlHelpEntry (*savedLoader)(const char*, HMODULE*);
};

} // namespace

TEST_CASE("help contexts map to their pages") {
  struct {
    unsigned short context;
    const char* page;
  } cases[] = {
      {0, "/html\\getstarted.htm"},     {9, "/html\\getstarted.htm"},    {65535, "/html\\getstarted.htm"},
      {3, "/html\\open.htm"},           {8, "/html\\genprset.htm"},      {12, "/html\\coloradj.htm"},
      {71, "/html\\cci.htm"},           {80, "/html\\scalerot.htm"},     {120, "/html\\epsetup.htm"},
      {134, "/html\\abouticc.htm"},     {136, "/html\\linopt.htm"},      {139, "/html\\filedelset.htm"},
      {140, "/html\\inprofile.htm"},    {141, "/html\\simprofile.htm"},
  };
  for (const auto& c : cases) {
    INFO("context " << c.context);
    CHECK(std::string(GetHelpTopicPage(c.context)) == c.page);
  }
}

// The viewer, once loaded, stays loaded for the rest of the test program, so
// the failing load comes first.
TEST_CASE("the help viewer is loaded once, shows each page and is ended at shut-down") {
  HelpFolder help(true);
  std::string file = help.folder + "help\\qmarch.chm";

  gLoadFails = true;
  CHECK(ShowHelpTopic(3) == 0);
  CHECK(gLoads == 1);
  CHECK(gLoadedLibrary == "hhctrl.ocx");
  CHECK(gViewerCalls.empty());

  gLoadFails = false;
  CHECK(ShowHelpTopic(3) == 1);
  CHECK(ShowHelpTopic(0) == 1);
  CHECK(gLoads == 2); // the failed load kept nothing; the good one is kept
  REQUIRE(gViewerCalls.size() == 3);
  CHECK(gViewerCalls[0].command == 28); // HH_INITIALIZE
  CHECK(gViewerCalls[0].caller == nullptr);
  CHECK(gViewerCalls[1].command == 0);  // HH_DISPLAY_TOPIC
  CHECK(gViewerCalls[1].caller == gMainWindow);
  CHECK(gViewerCalls[1].file == file);
  CHECK(gViewerCalls[1].page == "/html\\open.htm");
  CHECK(gViewerCalls[2].page == "/html\\getstarted.htm");

  gHelpUsed = 1;
  CloseHelpViewer();
  REQUIRE(gViewerCalls.size() == 4);
  CHECK(gViewerCalls[3].command == 29); // HH_UNINITIALIZE
  CHECK(gViewerCalls[3].data == 0x5EED);
  gHelpUsed = 0;
}

TEST_CASE("without the help file the viewer is not started and the file is named") {
  HelpFolder help(false);
  LineRecorder lines;
  CHECK(ShowHelpTopic(136) == 0);
  CHECK(gLoads == 0);
  CHECK(gViewerCalls.empty());
  REQUIRE(lines.lines.size() == 1);
  CHECK(lines.lines[0].text == "Help file not found: " + help.folder + "help\\qmarch.chm (page /html\\linopt.htm)");
}
