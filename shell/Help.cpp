// Help topics. Every help request ends here with a context number, mapped to
// a page of <program folder>help\qmarch.chm. The viewer library is loaded on
// the first request that finds the help file and stays loaded; a failed load
// keeps nothing, so the next request tries again. Without the help file the
// viewer is not started (it would only show an error window of its own):
// the messages window names the missing file and the page instead.
#include "shell/Help.h"
#include <cstdio>
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"

namespace {

enum { HH_DISPLAY_TOPIC_COMMAND = 0, HH_INITIALIZE_COMMAND = 28, HH_UNINITIALIZE_COMMAND = 29,
       kHtmlHelpOrdinal = 14 };

// Context number -> page; every other context opens the getting-started page.
const struct {
  unsigned short context;
  const char* page;
} kHelpPages[] = {
    {3, "/html\\open.htm"},        {8, "/html\\genprset.htm"},    {12, "/html\\coloradj.htm"},
    {71, "/html\\cci.htm"},        {80, "/html\\scalerot.htm"},   {120, "/html\\epsetup.htm"},
    {134, "/html\\abouticc.htm"},  {136, "/html\\linopt.htm"},    {139, "/html\\filedelset.htm"},
    {140, "/html\\inprofile.htm"}, {141, "/html\\simprofile.htm"},
};
const char kDefaultHelpPage[] = "/html\\getstarted.htm";

HtmlHelpEntry gHtmlHelp;  // the viewer's entry point, once loaded
HMODULE gHtmlHelpModule;  // its library
DWORD_PTR gHtmlHelpCookie; // from HH_INITIALIZE, handed back at shut-down

HtmlHelpEntry LoadHtmlHelpEntry(const char* library, HMODULE* module) {
  *module = LoadLibraryA(library);
  if (!*module) return nullptr;
  HtmlHelpEntry entry = (HtmlHelpEntry)(void*)GetProcAddress(*module, MAKEINTRESOURCEA(kHtmlHelpOrdinal));
  if (!entry) {
    FreeLibrary(*module);
    *module = nullptr;
  }
  return entry;
}

void BuildHelpFilePath(char* path, int size) {
  lstrcpynA(path, gProgramDir, size);
  AddTrailingBackslash(path);
  int length = lstrlenA(path);
  lstrcpynA(path + length, "help", size - length);
  AddTrailingBackslash(path);
  length = lstrlenA(path);
  lstrcpynA(path + length, "qmarch.chm", size - length);
}

bool LoadHelpViewer() {
  if (gHtmlHelp) return true;
  char library[257];
  if (LoadStringA(gResourceInstance, IDS_HELP_LIBRARY, library, sizeof library) <= 0) return false;
  HMODULE module = nullptr;
  HtmlHelpEntry entry = gHelpEntryLoader(library, &module);
  if (!entry) return false;
  gHtmlHelp = entry;
  gHtmlHelpModule = module;
  gHtmlHelpCookie = 0;
  gHtmlHelp(nullptr, nullptr, HH_INITIALIZE_COMMAND, (DWORD_PTR)&gHtmlHelpCookie);
  return true;
}

} // namespace

HtmlHelpEntry (*gHelpEntryLoader)(const char* library, HMODULE* module) = LoadHtmlHelpEntry;

const char* GetHelpTopicPage(unsigned short context) {
  for (const auto& row : kHelpPages)
    if (row.context == context) return row.page;
  return kDefaultHelpPage;
}

int ShowHelpTopic(unsigned short context) {
  char path[MAX_PATH];
  BuildHelpFilePath(path, sizeof path);
  const char* page = GetHelpTopicPage(context);
  if (!FileExists(path, nullptr, nullptr)) {
    char format[128], line[MAX_PATH + 160];
    if (LoadStringA(gResourceInstance, IDS_HELP_FILE_MISSING, format, sizeof format) > 0) {
      snprintf(line, sizeof line, format, path, page);
      ShowMessageLine(0, line);
    }
    return 0;
  }
  if (!LoadHelpViewer()) return 0;
  gHtmlHelp(gMainWindow, path, HH_DISPLAY_TOPIC_COMMAND, (DWORD_PTR)page);
  return 1;
}

void CloseHelpViewer() {
  if (gHelpUsed && gHtmlHelp) gHtmlHelp(nullptr, nullptr, HH_UNINITIALIZE_COMMAND, gHtmlHelpCookie);
}
