// Importing other programs' spot-colour files: the CGATS and four-number
// dialects read from small files, the values and names they give, the lines
// in error, the overwrite question and the summary.
#include <catch2/catch.hpp>
#include "colour/SpotColours.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialogsInternal.h"
#include "dialogs/SpotColorsInternal.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include <stdio.h>
#include <string>
#include <vector>

namespace {

// One message box the importer tried to show. The tests compare the resource ids and the inserted
// text, not the finished wording.
struct Box {
  UINT text;
  UINT caption;
  std::string extra;
};
// Boxes in the order they were raised. The list is global because the recorder hook takes a plain
// function, which cannot carry state of its own.
std::vector<Box> gBoxes;
// The answer given to every box, the overwrite question included, until a test sets another one.
int gAnswer = IDOK;

// Stands in for the real message box, so an import runs without waiting for a user. A null insert
// is stored as an empty string, because a std::string cannot be built from null.
int RecordBox(UINT text, UINT caption, const char* extra, UINT) {
  gBoxes.push_back({text, caption, extra ? extra : ""});
  return gAnswer;
}

// Gives each test an empty colour list, an empty box record and the recorder hook. The destructor
// also runs when a REQUIRE throws, so a failed test leaves neither the hook nor its colours to the
// next one.
struct ImportFixture {
  char folder[MAX_PATH];
  ImportFixture() {
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = RecordBox;
    gBoxes.clear();
    gAnswer = IDOK;
    FreeSpotColors(0);
    // The path returned by Windows ends in a backslash, so file names are appended directly.
    GetTempPathA(sizeof folder, folder);
  }
  ~ImportFixture() {
    gMessageBoxRecorder = nullptr;
    FreeSpotColors(0);
  }
  // Writes the bytes unchanged, so each test chooses its own line ends. CREATE_ALWAYS empties a
  // file left by an earlier run, and the handle, opened without sharing, must be closed before the
  // importer can open the path.
  std::string Write(const char* name, const std::string& text) {
    std::string path = std::string(folder) + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
    return path;
  }
  SpotImportCounts Import(const std::string& path, int overwrite = 0, int expected = 1) {
    // Starting at -1 lets a test tell a count of zero set by the importer from a count it never
    // filled in.
    SpotImportCounts counts = {-1, -1};
    gJobRecord.state = 0;
    CHECK(ReadSpotImportFile(path.c_str(), overwrite, nullptr, &counts) == expected);
    return counts;
  }
};

// Gives null for an unknown name, which the tests use to show that a line was not stored.
SpotColor* Find(const char* name) { return GetSpotColorAt(FindSpotColor(name, 0)); }

// Picks the line-in-error boxes out of the record and keeps their order, so a comparison also
// fixes the order of the reports.
std::vector<std::string> LinesInError() {
  std::vector<std::string> lines;
  for (const Box& box : gBoxes)
    if (box.text == IDS_SPOT_IN_ERROR) lines.push_back(box.extra);
  return lines;
}

// Relies on the summary being the last box of an import. A box raised after it would be returned
// instead.
std::string Summary() { return gBoxes.empty() ? "" : gBoxes.back().extra; }

// The longest name that is accepted, and below it the same name one character longer, which is
// refused.
const std::string k32 = "N2345678901234567890123456789012";  // 32 characters
const std::string k33 = k32 + "3";

} // namespace

// The file mixes the cases the reader must accept: a header after blanks, a lower-case begin_data
// and underscores that become blanks in names. The three colours added are PANTONE 185 C, Warm
// Grey and the 32-character name.
TEST_CASE("CGATS import reads names with blanks and rounded inks between the data keywords", "[spotimport]") {
  ImportFixture f;
  std::string path = f.Write("qm_cgats.txt", "  #ColorBlind Spot Color File\r\n"
                                             "NUMBER_OF_FIELDS 5\r\n"
                                             "BEGIN_DATA_FORMAT\r\n"
                                             "SAMPLE_NAME CMYK_C CMYK_M CMYK_Y CMYK_K\r\n"
                                             "END_DATA_FORMAT\r\n"
                                             "begin_data\r\n"
                                             "PANTONE_185_C 0 91 76 0\r\n"
                                             "  Warm_Grey 12.5 10.004 10.005 100\r\n" +
                                                 k32 + " 1 2 3 4\r\n" + k33 + " 1 2 3 4\r\n" +
                                                 "Over 100.01 0 0 0\r\nEND_DATA\r\nAfter 1 1 1 1\r\n");
  SpotImportCounts counts = f.Import(path);
  CHECK(counts.added == 3);
  CHECK(counts.changed == 0);
  SpotColor* pantone = Find("PANTONE 185 C");
  REQUIRE(pantone);
  CHECK(pantone->inks[0] == 0);
  CHECK(pantone->inks[1] == 9100);
  CHECK(pantone->inks[2] == 7600);
  CHECK(pantone->inks[3] == 0);
  CHECK(pantone->device[1] == 232); // 9100 * 255 / 100 = 23205, rounded / 100
  SpotColor* grey = Find("Warm Grey");
  REQUIRE(grey);
  // Inks are stored in hundredths of a percent, so 12.5 gives 1250. The third decimal is rounded:
  // 10.004 gives 1000 and 10.005 gives 1001.
  CHECK(grey->inks[0] == 1250);
  CHECK(grey->inks[1] == 1000);
  CHECK(grey->inks[2] == 1001);
  CHECK(grey->inks[3] == 10000);
  CHECK(Find(k32.c_str()));
  CHECK_FALSE(Find(k33.c_str()));
  CHECK_FALSE(Find("After"));
  // A name that is too long is reported alone, a value out of range with its whole line. The line
  // after END_DATA is neither stored nor reported.
  CHECK(LinesInError() == std::vector<std::string>{k33, "Over 100.01 0 0 0"});
  CHECK(Summary() == "3 spot color(s) added\n0 spot color(s) changed");
  CHECK(gBoxes.back().caption == IDS_CAPTION_SPOT_COLORS);

  // Reading the same file again meets identical definitions, which count as neither added nor
  // changed.
  gBoxes.clear();
  counts = f.Import(path);
  CHECK(counts.added == 0);
  CHECK(counts.changed == 0);
  CHECK(Summary() == "0 spot color(s) added\n0 spot color(s) changed");
}

// Only the first four numbers are inks, so in "12.5 0 0 0 1 Blue" the 1 belongs to the name.
// Blanks around a name are dropped.
TEST_CASE("Four-number import: the name starts where the number fields end", "[spotimport]") {
  ImportFixture f;
  std::string path = f.Write("qm_four.txt", "CompassLink spot colours\n"
                                            "some heading text\n"
                                            "12.5 0 0 0 1 Blue\n"
                                            "100 0 0 0 Full Cyan\n"
                                            "100.01 0 0 0 Too Much\n"
                                            "0 0 0 10 " +
                                                k32 + "\n0 0 0 10 " + k33 + "\n" + "not a colour line\n" +
                                                "0 50 0 0   Trailing Blanks   \n");
  SpotImportCounts counts = f.Import(path);
  CHECK(counts.added == 4);
  struct Row {
    const char* name;
    int16_t cyan, magenta, black;
  };
  const Row rows[] = {{"1 Blue", 1250, 0, 0}, {"Full Cyan", 10000, 0, 0}, {"Trailing Blanks", 0, 5000, 0}};
  for (const Row& row : rows) {
    INFO(row.name);
    SpotColor* c = Find(row.name);
    REQUIRE(c);
    CHECK(c->inks[0] == row.cyan);
    CHECK(c->inks[1] == row.magenta);
    CHECK(c->inks[3] == row.black);
  }
  // Full ink gives 255. Half ink gives 5000 * 255 / 100 = 12750, which divided by 100 and rounded
  // is 128.
  CHECK(Find("Full Cyan")->device[0] == 255);
  CHECK(Find("Trailing Blanks")->device[1] == 128);
  CHECK(Find(k32.c_str()));
  // The heading before the first colour is passed over without a report, while a similar line
  // among the colours is an error.
  CHECK(LinesInError() == std::vector<std::string>{"100.01 0 0 0 Too Much", k33, "not a colour line"});
}

// The first colour settles the form for the whole file. The later line with four numbers is
// therefore an error, and is not stored as an RGB colour named "0 Later Cmyk". The value 300 is
// refused as above 255.
TEST_CASE("A four-number file whose first colour is RGB is read in the RGB form", "[spotimport]") {
  ImportFixture f;
  std::string path = f.Write("qm_rgb.txt", "VectorPro\n255 0 0 Signal Red\n0 91 76 0 Later Cmyk\n12 300 0 Too Green\n"
                                           "0 0 255 Deep Blue\n");
  SpotImportCounts counts = f.Import(path);
  CHECK(counts.added == 2);
  SpotColor* red = Find("Signal Red");
  REQUIRE(red);
  CHECK(red->display[0] == 255);
  CHECK(red->display[1] == 0);
  CHECK(red->inks[0] == 0);
  CHECK(Find("Deep Blue"));
  CHECK_FALSE(Find("Later Cmyk"));
  CHECK_FALSE(Find("0 Later Cmyk"));
  CHECK(LinesInError() == std::vector<std::string>{"0 91 76 0 Later Cmyk", "12 300 0 Too Green"});
}

// The two files differ only in cyan, 10 against 11, so the stored value 1000 or 1100 shows which
// definition won. Import expects a result of 1 in every row, even after Cancel.
TEST_CASE("A changed definition asks before it is overwritten, unless overwriting is allowed", "[spotimport]") {
  ImportFixture f;
  std::string first = f.Write("qm_first.txt", "CompassLink\n10 20 30 40 Brand Blue\n");
  std::string second = f.Write("qm_second.txt", "CompassLink\n11 20 30 40 Brand Blue\n");
  f.Import(first);
  struct Case {
    int overwrite, answer;
    int changed;
    int16_t cyan;
    bool asked;
  };
  const Case cases[] = {
      {0, IDNO, 0, 1000, true},     // No keeps the old definition
      {0, IDCANCEL, 0, 1000, true}, // Cancel ends the import
      {0, IDYES, 1, 1100, true},
      {1, IDOK, 1, 1100, false},    // overwriting allowed: no question
  };
  for (const Case& c : cases) {
    SpotColor* blue = Find("Brand Blue");
    REQUIRE(blue);
    // Puts back the old cyan, since a row that overwrote it would otherwise leave the next one
    // nothing to change.
    blue->inks[0] = 1000;
    gBoxes.clear();
    gAnswer = c.answer;
    SpotImportCounts counts = f.Import(second, c.overwrite);
    CHECK(counts.added == 0);
    CHECK(counts.changed == c.changed);
    // Reads through the pointer taken before the import, so this also needs the entry to be
    // changed in place and not replaced by a new one.
    CHECK(blue->inks[0] == c.cyan);
    // The question must be the first box, ahead of the summary.
    bool asked = !gBoxes.empty() && gBoxes.front().text == IDS_OVERWRITE_SPOT;
    CHECK(asked == c.asked);
    if (asked) CHECK(gBoxes.front().extra == "\"Brand Blue\"");
  }
}

// An empty file counts as a read error, like a missing one, while a file with only blank lines is
// read and then refused as unknown. A header that does not start its line is not recognised.
TEST_CASE("Import refuses missing, empty and unknown files with their messages", "[spotimport]") {
  ImportFixture f;
  struct Case {
    const char* name;
    const char* text; // null: the file is not written
    UINT message, caption;
  };
  const Case cases[] = {
      {"qm_empty.txt", "", IDS_READ_ERROR, IDS_CAPTION_OPEN},
      {"qm_missing_import.txt", nullptr, IDS_READ_ERROR, IDS_CAPTION_OPEN},
      {"qm_late_header.txt", "junk #ColorBlind Spot Color File\n", IDS_INVALID_SPOT_FILE, IDS_CAPTION_SPOT_COLORS},
      {"qm_blank.txt", "\n\n  \n", IDS_INVALID_SPOT_FILE, IDS_CAPTION_SPOT_COLORS},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    std::string path = std::string(f.folder) + c.name;
    // Removes what an earlier run left behind, or the missing file might exist.
    DeleteFileA(path.c_str());
    if (c.text) f.Write(c.name, c.text);
    gBoxes.clear();
    f.Import(path, 0, 0);
    // Exactly one box means that a refused file gets no summary either.
    REQUIRE(gBoxes.size() == 1);
    CHECK(gBoxes[0].text == c.message);
    CHECK(gBoxes[0].caption == c.caption);
    CHECK(gSpotColors == nullptr);
    // Windows will not delete a file held open without delete sharing, so success shows that the
    // importer released its handle.
    if (c.text) CHECK(DeleteFileA(path.c_str())); // closed again
  }
}

// An overlong line must not upset the reading of the next one, so each file ends with a good
// colour that has to arrive. The CGATS file also shows that the data format block may be left out.
TEST_CASE("Names of 300 characters are lines in error in both dialects", "[spotimport]") {
  ImportFixture f;
  std::string longName(300, 'Q');
  std::string cgats = f.Write("qm_long_cgats.txt", "#ColorBlind Spot Color File\nBEGIN_DATA\n" + longName +
                                                       " 1 2 3 4\nShort 1 2 3 4\nEND_DATA\n");
  SpotImportCounts counts = f.Import(cgats);
  CHECK(counts.added == 1);
  CHECK(Find("Short"));
  CHECK_FALSE(LinesInError().empty());
  std::string four = f.Write("qm_long_four.txt", "CompassLink\n1 2 3 4 " + longName + "\n1 2 3 4 Fine\n");
  gBoxes.clear();
  counts = f.Import(four);
  CHECK(counts.added == 1);
  CHECK(Find("Fine"));
  for (const std::string& line : LinesInError()) CHECK(line.size() <= 256);
}

TEST_CASE("The Import button reads the file chosen in the file dialog", "[spotimport]") {
  ImportFixture f;
  // Static, so that the lambda below can use it without a capture. A lambda with captures would
  // not convert to a plain function pointer.
  static std::string chosen;
  chosen = f.Write("qm_chosen.txt", "CompassLink\n0 100 100 0 Chosen Red\n");
  gFileDialogRunner = [](OPENFILENAMEA* dialog, bool open) -> BOOL {
    CHECK(open);
    // Copies at most nMaxFile characters, the terminating zero included, as the real dialog would
    // fill the caller's buffer.
    lstrcpynA(dialog->lpstrFile, chosen.c_str(), dialog->nMaxFile);
    return TRUE;
  };
  gJobRecord.state = 0;
  CHECK(ImportSpotColorFile(nullptr, IDC_SPOT_IMPORT) == 1);
  // The fixture does not reset this hook, so the test has to do it.
  gFileDialogRunner = nullptr;
  CHECK(Find("Chosen Red"));
}
