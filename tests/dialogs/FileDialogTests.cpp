// The file dialogs: every caller's filter string byte for byte, the trimmer,
// the real common dialog driven by messages (path, name, folder without its
// final backslash, the read-only save target), and the directory chooser.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialogsInternal.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "shell/SettingsVariables.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include <string.h>
#include <string>

namespace {

// Static storage, because gTextPool goes on pointing here after LoadLabels has returned.
char gPool[kTextPoolBytes];

// The module and the pool must be set before LoadTextTable, which fills the labels the filter
// strings are built from; a failed load ends the test at once.
void LoadLabels() {
  gResourceInstance = GetModuleHandleA(nullptr);
  gTextPool = gPool;
  REQUIRE(LoadTextTable() == 1);
}

// The filter string with its zeros shown as "|".
std::string Filter(int flags, std::string* name = nullptr) {
  FileFilterEntry entries[MAX_FILTER_ENTRIES];
  int count = SelectFileFilters(entries, flags);
  char filter[2048], file[256] = "";
  // The returned length counts the zeros inside and at the end, so the string must be built from
  // pointer and length. Each label and each pattern ends with a zero and one more ends the list,
  // hence the "||" at the end of the expected texts.
  int n = BuildFileFilterString(entries, count, filter, sizeof filter, file, sizeof file);
  if (name) *name = file;
  std::string shown(filter, n);
  for (char& c : shown)
    if (!c) c = '|';
  return shown;
}

// This pattern list occurs three times in the expected values: in the label, as the pattern and as
// the initial name.
const char* const kIllustrations =
    "*.ct;*.tif;*.ps;*.eps;*.pdf;*.prn;*.jpg;*.bmp;*.tga;*.ppm;*.rtl";

} // namespace

TEST_CASE("every caller's file-type list, byte for byte", "[filedialogs]") {
  LoadLabels();
  // The list for Convert As depends on the output type, so the type is fixed here and put back at
  // the end.
  int16_t savedType = OutputType;
  OutputType = OUTPUT_TIFF;
  const std::string ill = kIllustrations;
  const std::string icc = "ICC Profiles (*.icc;*.icm;*.ccm;*.pf)|*.icc;*.icm;*.ccm;*.pf|";
  struct {
    const char* caller;
    int flags;
    std::string filter;
    // What the builder leaves in the file name buffer: the pattern the dialog starts with, such as
    // "*.env", or nothing for Convert As and for saving a layout.
    std::string name;
  } cases[] = {
      {"open job files", 0x1601,
       "All Files (*.*)|*.*|Illustrations (" + ill + ")|" + ill +
           "|CT Files (*.ct)|*.ct|TIFF Files (*.tif)|*.tif|PS and PDF Files (*.ps;*.eps;*.pdf;*.prn)|"
           "*.ps;*.eps;*.pdf;*.prn|JPEG Compressed Files (*.jpg)|*.jpg|BMP Files (*.bmp)|*.bmp|Targa Files (*.tga)|"
           "*.tga|PPM Files (*.ppm)|*.ppm|RTL Files (*.rtl)|*.rtl||",
       ill},
      {"Convert As, TIFF output", 0x0101, "All Files (*.*)|*.*|TIFF Files (*.tif)|*.tif||", ""},
      {"save environment", 0x0508, "ENV Files (*.env)|*.env||", "*.env"},
      {"restore environment", 0x0608, "ENV Files (*.env)|*.env||", "*.env"},
      {"layout file save", 0x0504, "All Files (*.*)|*.*||", ""},
      {"directory chooser", 0x0E00, "All Files (*.*)|*.*||", "*.*"},
      {"spot colour import", 0x0280, "All Files (*.*)|*.*||", "*.*"},
      {"spot colour import from PostScript", 0x8200,
       "All Files (*.*)|*.*|PS and PDF Files (*.ps;*.eps;*.pdf)|*.ps;*.eps;*.pdf||", "*.ps;*.eps;*.pdf"},
      {"spot colour files open", 0x0620, "All Files (*.*)|*.*|SPT Files (*.spt)|*.spt||", "*.spt"},
      {"spot colour files save", 0x0520, "All Files (*.*)|*.*|SPT Files (*.spt)|*.spt||", "*.spt"},
      {"ICC profiles", 0x0610, "All Files (*.*)|*.*|" + icc + "|", "*.icc;*.icm;*.ccm;*.pf"},
      {"linearisation files", 0x0640, "All Files (*.*)|*.*|Linearization Files (*.lin)|*.lin||", "*.lin"},
      {"spectral data", 0x2600, "All Files (*.*)|*.*|Spectral Data Files (*.cie)|*.cie||", "*.cie"},
  };
  // The environment lists start with "All Files" too.
  cases[2].filter = "All Files (*.*)|*.*|" + cases[2].filter;
  cases[3].filter = "All Files (*.*)|*.*|" + cases[3].filter;
  for (auto& c : cases) {
    // Names the row in a failure report, as all rows share the same two checks.
    INFO(c.caller);
    std::string name;
    CHECK(Filter(c.flags, &name) == c.filter);
    CHECK(name == c.name);
  }
  OutputType = OUTPUT_CT; // Scitex CT output: Convert As offers CT files only
  CHECK(Filter(0x0101) == "All Files (*.*)|*.*|CT Files (*.ct)|*.ct||");
  OutputType = savedType;
}

TEST_CASE("TrimSpaces", "[filedialogs]") {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"\t\r\n\v\fx\f\v\n\r\t", "x"}, {"ab", "ab"}};
  for (auto& c : cases) {
    char text[32];
    // Copied into a buffer because the trimming works in place and a literal must not be written
    // to. Only the ends are trimmed: "  a b  " keeps its inner space, and a text of spaces alone
    // becomes empty.
    strcpy(text, c.in);
    TrimSpaces(text);
    CHECK(std::string(text) == c.out);
  }
}

namespace {

// The common dialog runs for real; the driver types the name and presses OK.
struct RealDialog {
  std::string folder; // a scratch folder, Windows form, no final backslash
  RealDialog() {
    LoadLabels();
    gMessageBoxRecorder = nullptr;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The temporary path already ends with a backslash. The process id keeps test runs at the same
    // time out of each other's folder.
    folder = std::string(temp) + "qmfiledlg" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    for (const char* name : {"\\a.tif", "\\b.tif", "\\locked.tif"}) {
      HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      CloseHandle(file);
    }
    // Done after the files are created, since a read-only file cannot be opened for writing.
    SetFileAttributesA((folder + "\\locked.tif").c_str(), FILE_ATTRIBUTE_READONLY);
  }
  ~RealDialog() {
    // A read-only file cannot be deleted and a folder must be empty to be removed, so the
    // attribute goes first, then the files, then "sub" and the folder itself.
    SetFileAttributesA((folder + "\\locked.tif").c_str(), FILE_ATTRIBUTE_NORMAL);
    for (const char* name : {"\\a.tif", "\\b.tif", "\\locked.tif"}) DeleteFileA((folder + name).c_str());
    RemoveDirectoryA((folder + "\\sub").c_str());
    RemoveDirectoryA(folder.c_str());
  }
};

// The name field of an explorer-style or old-style dialog.
void TypeFileName(HWND dialog, const std::string& name) {
  // Replaces the whole text of the field in one go. The plain edit field 1152 is tried only if the
  // dialog has no name combo.
  HWND field = GetDlgItem(dialog, 1148); // cmb13, the explorer dialog's name combo
  if (!field) field = GetDlgItem(dialog, 1152);
  SetWindowTextA(field, name.c_str());
}

} // namespace

TEST_CASE_METHOD(RealDialog, "the open dialog hands back path, name and folder", "[filedialogs]") {
  char path[2048] = "", name[256] = "", start[MAX_PATH];
  // The buffer works both ways: it gives the dialog its first folder, against which the bare name
  // is resolved, and receives the chosen one. Paths are compared without regard to case, as
  // Windows treats them.
  lstrcpynA(start, folder.c_str(), sizeof start);
  DialogDriver driver({Call([](HWND d) { TypeFileName(d, "a.tif"); }), Command(IDOK)});
  int result = 0;
  CHECK(driver.Run([&] { result = ShowFileDialog(nullptr, path, name, start, nullptr, 0x0601); }));
  CHECK(result == 1);
  CHECK(lstrcmpiA(path, (folder + "\\a.tif").c_str()) == 0);
  CHECK(std::string(name) == "a.tif");
  CHECK(lstrcmpiA(start, folder.c_str()) == 0); // the folder, without its final backslash
}

TEST_CASE_METHOD(RealDialog, "several files come back as folder and names", "[filedialogs]") {
  char path[2048] = "", start[MAX_PATH];
  lstrcpynA(start, folder.c_str(), sizeof start);
  // Each name stands in its own quotes, the form in which the common dialog takes several files.
  DialogDriver driver({Call([](HWND d) { TypeFileName(d, "\"a.tif\" \"b.tif\""); }), Command(IDOK)});
  int result = 0;
  CHECK(driver.Run([&] { result = ShowFileDialog(nullptr, path, nullptr, start, nullptr, 0x1601); }));
  REQUIRE(result == 1);
  std::string first = path;
  // The buffer holds the folder, "a.tif" and "b.tif", each ended by a zero. The second text starts
  // one past the length of the first, the third two past both lengths, one for each zero skipped.
  std::string second = path + first.size() + 1;
  std::string third = path + first.size() + second.size() + 2;
  CHECK(lstrcmpiA(first.c_str(), folder.c_str()) == 0);
  CHECK(second == "a.tif");
  CHECK(third == "b.tif");
}

TEST_CASE_METHOD(RealDialog, "saving onto a read-only file is refused with 223", "[filedialogs]") {
  char path[2048] = "unchanged", start[MAX_PATH];
  lstrcpynA(start, folder.c_str(), sizeof start);
  // Two kinds of box occur here: the system's question about overwriting is answered by the
  // driver, while the program's own refusal is caught by this recorder.
  MessageBoxRecorder boxes;
  // The save dialog asks before overwriting: the driver says yes.
  DialogDriver driver({Call([](HWND d) { TypeFileName(d, "locked.tif"); }), Command(IDOK), Answer(IDYES)});
  // Starts as success, so the 0 checked below must come from the call.
  int result = 1;
  driver.Run([&] { result = ShowFileDialog(nullptr, path, nullptr, start, nullptr, 0x0504); });
  CHECK(result == 0);
  REQUIRE(boxes.boxes.size() == 1);
  CHECK(boxes.boxes[0].textId == IDS_FILE_READ_ONLY);
  // The message has to name the refused file by its full path, and the caller's buffer keeps its
  // old text.
  CHECK(lstrcmpiA(boxes.boxes[0].extraText.c_str(), (folder + "\\locked.tif").c_str()) == 0);
  CHECK(std::string(path) == "unchanged");
}

TEST_CASE_METHOD(RealDialog, "the directory chooser fills the folder buffer", "[filedialogs]") {
  char start[MAX_PATH];
  // Handed in with a final backslash, so the result without it shows that the folder was written
  // back in its usual form.
  lstrcpynA(start, (folder + "\\sub\\").c_str(), sizeof start);
  std::string title;
  // The title is taken in a step because the window is gone when Run returns. It proves that the
  // chooser opened and not a file dialog; button 1280 accepts the folder.
  DialogDriver driver({Call([&](HWND d) {
                         char text[64] = "";
                         GetWindowTextA(d, text, sizeof text);
                         title = text;
                       }),
                       Click(1280)});
  int result = 0;
  CHECK(driver.Run([&] { result = ShowFileDialog(nullptr, nullptr, nullptr, start, nullptr, 0x0E00); }));
  CHECK(title == "Select a Directory");
  CHECK(result == 1);
  CHECK(lstrcmpiA(start, (folder + "\\sub").c_str()) == 0);
}

TEST_CASE_METHOD(RealDialog, "a cancelled dialog leaves the buffers as they were", "[filedialogs]") {
  // Both buffers start with recognisable texts. The root "c:\" would lose its backslash if the
  // folder were written back, so this also catches a rewrite after Cancel.
  char path[2048] = "old", start[MAX_PATH] = "c:\\";
  DialogDriver driver({Command(IDCANCEL)});
  int result = 1;
  driver.Run([&] { result = ShowFileDialog(nullptr, path, nullptr, start, nullptr, 0x0601); });
  CHECK(result == 0);
  CHECK(std::string(path) == "old");
  CHECK(std::string(start) == "c:\\");
}
