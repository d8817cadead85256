// The Spot Color Definitions page of the spot colour sheet, driven in its
// modal loop: names typed and kept on OK, the refused list operations, a
// pinned definition replaced, deleting, and the list changers disabled while
// a job runs.
#include <catch2/catch.hpp>
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "dialogs/Dialogs.h"
#include "dialogs/SpotColorsInternal.h"
#include "shell/Units.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include <string.h>
#include "support/DialogDriver.h"
#include <commctrl.h>
#include <prsht.h>
#include <string>
#include <initializer_list>
#include <vector>

namespace {

// Clears the list and its count before and after each use. The job flag is reset in the
// destructor, so a test that sets it cannot leave the page locked for later tests, even when a
// REQUIRE throws.
struct SheetFixture {
  SheetFixture() {
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = nullptr;
    FreeSpotColors(0);
    gSpotColorCount = 0;
  }
  ~SheetFixture() {
    FreeSpotColors(0);
    gSpotColorCount = 0;
    gJobThreadRunning = 0;
  }
  // Adds a colour directly, without the sheet. The count is raised here by hand and leaves out
  // pinned entries, matching what the tests expect of gSpotColorCount.
  void Define(const char* name, int16_t cyan, int32_t flags = 0) {
    SpotColorSpec spec = {};
    spec.inks[0] = cyan;
    spec.flags = flags;
    REQUIRE(AddSpotColor(&spec, name));
    if (!(flags & SPOT_PINNED)) ++gSpotColorCount;
  }
  // The sheet is modal and ShowSpotColorSheet returns only when it closes, so all steps are handed
  // over beforehand and the last one must close it.
  bool Run(std::vector<DialogStep> steps) {
    DialogDriver driver(std::move(steps), 15000);
    return driver.Run([] { ShowSpotColorSheet(); });
  }
};

SpotColor* Find(const char* name) { return GetSpotColorAt(FindSpotColor(name, 0)); }

// Names of the listed (not pinned, not deleted) entries, in list order.
std::vector<std::string> Listed() {
  std::vector<std::string> names;
  char name[256];
  // Follows the list's own order, so the expected names in the tests also fix where a new or
  // replaced entry lands.
  for (SpotColor* c = FirstSpotColor(); c; c = NextSpotColor(c))
    if (!(c->flags & SPOT_PINNED) && GetSpotColorName(c, name, sizeof name)) names.push_back(name);
  return names;
}

} // namespace

// Most cases close the sheet with Cancel and still expect their change, because Add, Edit, Del and
// Clear all act on the list at once. Control 794 takes cyan in percent: "12.50" is stored as 1250.
TEST_CASE("Spot page edits: typed names kept on OK, refused operations, pinned and deleted entries", "[spotsheet]") {
  struct Case {
    const char* what;
    std::vector<DialogStep> steps;
    std::vector<std::string> listed;
    int16_t firstCyan; // cyan of the first listed entry afterwards
    int32_t count;     // gSpotColorCount afterwards
  };
  // Each case starts with Alpha and Beta listed and a count of 2. Alpha is already selected when
  // the sheet opens, which is why Del without a selection step removes it and Edit with a new name
  // renames it.
  const std::vector<Case> cases = {
      {"a typed name and values are added by OK",
       {TypeText(IDC_SPOT_NAME_COMBO, "New Teal"), TypeText(794, "40.00"), Command(3)},
       {"Alpha", "Beta", "New Teal"}, 1000, 3},
      {"Edit with the name of another colour beeps",
       {TypeText(IDC_SPOT_NAME_COMBO, "Beta"), TypeText(794, "55.00"), Click(IDC_SPOT_EDIT), Command(IDCANCEL)},
       {"Alpha", "Beta"}, 1000, 2},
      {"Add with a known name beeps",
       {TypeText(IDC_SPOT_NAME_COMBO, "Alpha"), TypeText(794, "55.00"), Click(IDC_SPOT_ADD), Command(IDCANCEL)},
       {"Alpha", "Beta"}, 1000, 2},
      {"Edit renames the selected colour",
       {TypeText(IDC_SPOT_NAME_COMBO, "Alpha Two"), TypeText(794, "12.50"), Click(IDC_SPOT_EDIT), Command(IDCANCEL)},
       {"Alpha Two", "Beta"}, 1250, 2},
      {"Del with a new name beeps",
       {TypeText(IDC_SPOT_NAME_COMBO, "Nobody"), Click(IDC_SPOT_DELETE), Command(IDCANCEL)}, {"Alpha", "Beta"}, 1000, 2},
      {"Del removes the selected colour",
       {Click(IDC_SPOT_DELETE), Command(IDCANCEL)}, {"Beta"}, 2000, 1},
      {"Add with the name of a pinned ink replaces it",
       {TypeText(IDC_SPOT_NAME_COMBO, "Light Ink"), TypeText(794, "30.00"), Click(IDC_SPOT_ADD), Command(IDCANCEL)},
       {"Alpha", "Beta", "Light Ink"}, 1000, 3},
      {"Clear all spot colors keeps only the pinned inks",
       {Click(IDC_SPOT_CLEAR_ALL), Command(IDCANCEL)}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    // A new fixture for each case empties the list, so no case sees the edits of the one before.
    SheetFixture f;
    // Pinned, so it is neither listed nor counted. Once a case replaces it with an ordinary
    // colour, it shows up after Beta and the count goes from 2 to 3.
    f.Define("Light Ink", 0, SPOT_PINNED);
    f.Define("Alpha", 1000);
    f.Define("Beta", 2000);
    REQUIRE(f.Run(c.steps));
    CHECK(Listed() == c.listed);
    CHECK(gSpotColorCount == c.count);
    // The first listed entry is absent after Clear all, so its cyan is checked only when names are
    // expected.
    if (!c.listed.empty()) CHECK(Find(c.listed[0].c_str())->inks[0] == c.firstCyan);
  }
  // The same replacement made by closing with OK and not with the Add button: the entry loses its
  // pinned flag and takes 30.00 as 3000.
  SheetFixture f;
  f.Define("Light Ink", 0, SPOT_PINNED);
  REQUIRE(f.Run({TypeText(IDC_SPOT_NAME_COMBO, "Light Ink"), TypeText(794, "30.00"), Command(3)}));
  SpotColor* replaced = Find("Light Ink");
  REQUIRE(replaced);
  CHECK_FALSE(replaced->flags & SPOT_PINNED);
  CHECK(replaced->inks[0] == 3000);
}

TEST_CASE("While a job runs the list changers of the spot page are disabled", "[spotsheet]") {
  SheetFixture f;
  f.Define("Alpha", 1000);
  // Controls that change the list, or choose a file for it. Those in the second array must stay
  // usable in both states, since saving and looking at colours does not alter the list.
  const int locked[] = {IDC_SPOT_ADD,       IDC_SPOT_EDIT,      IDC_SPOT_DELETE,      IDC_SPOT_OVERWRITE,
                        IDC_SPOT_CLEAR_ALL, IDC_SPOT_IMPORT,    IDC_SPOT_IMPORT_PS,   IDC_SPOT_SELECT_FILE};
  const int free[] = {IDC_SPOT_NAME_COMBO, IDC_SPOT_SAVE_FILE, 794};
  for (int running : {0, 1}) {
    INFO("job runs: " << running);
    gJobThreadRunning = running;
    std::vector<int> disabled;
    // The check runs as a step inside the modal loop, while the page's windows exist. Capturing by
    // reference works because Run returns before the locals go away.
    REQUIRE(f.Run({Call([&](HWND window) {
                     // The controls are children of the page, not of the sheet's frame, so
                     // GetDlgItem needs the page window.
                     HWND page = CurrentSheetPage(window);
                     for (int id : locked)
                       if (!IsWindowEnabled(GetDlgItem(page, id))) disabled.push_back(id);
                     for (int id : free) CHECK(IsWindowEnabled(GetDlgItem(page, id)));
                   }),
                   Command(IDCANCEL)}));
    // Only locked controls are collected, so the size alone tells that all eight are disabled
    // during a job and none otherwise.
    CHECK(disabled.size() == (running ? sizeof locked / sizeof locked[0] : 0));
  }
}

namespace {

// Global for the same reason as any hook state here: the recorder is a plain function.
std::vector<UINT> gInkBoxes;
// The Ink Sets page's own messages (colour matching may add its own).
int RecordInkBox(UINT text, UINT, const char*, UINT) {
  if (text == IDS_TOO_MANY_INKS || text == IDS_INVALID_INK_ORDER) gInkBoxes.push_back(text);
  return IDOK;
}

// Pages count from 0. The ink tests open page 1, and go back to page 0 to make the sheet leave it.
DialogStep ShowPage(int page) {
  return Page(page);
}

// A channel without a name becomes an empty string, because a std::string cannot be built from a
// null pointer.
std::vector<std::string> GroupInks(int group) {
  std::vector<std::string> names;
  for (int c = 0; c < gInstalledInkCounts[group]; ++c)
    names.push_back(gInkChannelNames[group][c] ? gInkChannelNames[group][c] : "");
  return names;
}

} // namespace

// Refusals come in two kinds: deleting cyan from set 822 raises no message box, while a seventh
// ink and a repeated position each raise one. In every case the first order entry must still be 3
// afterwards.
TEST_CASE("Ink Sets page: protected inks, the installed-ink limit, a repeated ink position", "[spotsheet]") {
  struct Case {
    const char* what;
    std::vector<DialogStep> steps;
    int inkSet;            // the set whose inks are checked afterwards
    int inks;              // installed inks of the 6-colour group afterwards
    std::vector<UINT> boxes;
    int32_t firstPosition; // ink set 822's order entry of the 1st channel afterwards
  };
  const std::vector<Case> cases = {
      {"Delete on cyan of ink set 822 beeps",
       {ShowPage(1), TypeText(815, "Cyan"), Click(817), Command(IDCANCEL)}, 822, 6, {}, 3},
      {"Delete of any ink of ink set 824 removes it (four default inks, three left)",
       {ShowPage(1), Select(IDC_INK_SET_COMBO, 2), TypeText(815, "Cyan"), Click(817), Command(IDCANCEL)}, 824, 3, {},
       3},
      {"a seventh installed ink of the 6-colour group is refused",
       {ShowPage(1), Select(875, 0), Click(814), Command(IDCANCEL)}, 822, 6, {IDS_TOO_MANY_INKS}, 3},
      {"one ink in two positions is reported and the order reloaded when the page is left",
       {ShowPage(1), Click(840), Select(841, 1), Select(842, 1), ShowPage(0), Command(3)}, 822, 6,
       {IDS_INVALID_INK_ORDER}, 3},
  };
  // Copied over the global order before each case, so a case that disturbs the order cannot affect
  // the next. Its first entry, 3, is the value the checks look for.
  const int32_t kDefaultOrder[9] = {3, 0, 1, 2, 4, 5, 6, 7, 0};
  for (const Case& c : cases) {
    INFO(c.what);
    SheetFixture f;
    SetDefaultInkChannelNames();
    memcpy(InstalledLightOrder, kDefaultOrder, sizeof kDefaultOrder);
    SpotSearch = 0;
    ExchangeSpotColorSettings(1);
    f.Define("Extra Ink", 500);
    // Must follow the fixture, whose constructor clears the hook.
    gMessageBoxRecorder = RecordInkBox;
    EnsureInstalledInkSpotColors(4);
    // Emptied after the preparation, so that only boxes raised while the sheet is open are
    // compared.
    gInkBoxes.clear();
    REQUIRE(f.Run(c.steps));
    // Loads the names of the set the case is about, since the counts and names checked below are
    // those of the current set.
    SetInkSetChannelNames(c.inkSet);
    EnsureInstalledInkSpotColors(0);
    gMessageBoxRecorder = nullptr;
    CHECK(gInstalledInkCounts[0] == c.inks);
    CHECK(gInkBoxes == c.boxes);
    // Set 824 starts with four inks. With cyan gone the others close up and keep their order.
    if (c.inkSet == 824) CHECK(GroupInks(0) == std::vector<std::string>{"Magenta", "Yellow", "Black"});
    CHECK(InstalledLightOrder[0] == c.firstPosition);
  }
  SetInkSetChannelNames(822);
}

// The colour and the fifth user ink share the name Brand Orange, which is what links them.
// Deleting the colour must empty the ink's name and raise exactly one message carrying that name.
TEST_CASE("Deleting a spot colour that is an installed ink removes the ink and says so", "[spotsheet]") {
  SheetFixture f;
  SetDefaultInkChannelNames();
  int16_t savedSet = SpotColorSet;
  SpotColorSet = 824;
  lstrcpynA(InstalledUser5, "Brand Orange", sizeof InstalledUser5);
  // Called after the set and the ink name are assigned. The clean-up at the end keeps the same
  // order, restoring the set before this call.
  ExchangeSpotColorSettings(1);
  f.Define("Brand Orange", 0);
  std::vector<std::string> boxes;
  // A static pointer lets the hook below reach the local vector without a capture. It is valid
  // only while this test runs, so the hook is removed before the vector goes away.
  static std::vector<std::string>* seen;
  seen = &boxes;
  gMessageBoxRecorder = [](UINT text, UINT, const char* extra, UINT) {
    if (text == IDS_DELETING_INSTALLED_INK) seen->push_back(extra ? extra : "");
    return IDOK;
  };
  REQUIRE(f.Run({Select(IDC_SPOT_NAME_COMBO, 0), Click(IDC_SPOT_DELETE), Command(IDCANCEL)}));
  gMessageBoxRecorder = nullptr;
  CHECK(boxes == std::vector<std::string>{"Brand Orange"});
  CHECK(InstalledUser5[0] == 0);
  CHECK(Listed().empty());
  SpotColorSet = savedSet;
  ExchangeSpotColorSettings(1);
  SetDefaultInkChannelNames();
}

// The expected swatch is worked out here in a second way and compared with the function's result,
// then a few figures are checked as plain numbers.
TEST_CASE("The CMYK swatch folds extra inks that are spot colours into the process inks", "[spotsheet]") {
  SheetFixture fixture;
  // Inks not given stay 0. Unlike the fixture's Define, this leaves gSpotColorCount alone, as no
  // sheet is opened here.
  auto define = [](const char* name, std::initializer_list<int32_t> inks) {
    SpotColorSpec spec = {};
    int i = 0;
    for (int32_t v : inks) spec.inks[i++] = v;
    REQUIRE(AddSpotColor(&spec, name));
  };
  define("Warm Red", {0, 10000, 10000, 0});
  define("Deep Cyan", {10000, 2000, 0, 0});
  define("Plain Process", {2000, 0, 0, 3000});
  define("Red Recipe", {2000, 0, 0, 0, 5000});           // process cyan and half the 5th ink
  define("Two Inks", {10000, 0, 0, 0, 10000, 10000});    // 5th and 6th ink at full
  define("Past Count", {0, 0, 0, 0, 0, 0, 10000});        // only the 7th ink, which is not named
  char names[8][64] = {"Cyan", "Magenta", "Yellow", "Black", "Warm Red", "Deep Cyan", "Unknown Ink", ""};
  struct Case {
    const char* colour;
    int count; // named channels
  } cases[] = {{"Plain Process", 6}, {"Red Recipe", 6}, {"Red Recipe", 4}, {"Two Inks", 6}, {"Past Count", 6}};
  for (const Case& c : cases) {
    CAPTURE(c.colour, c.count);
    const SpotColor* colour = Find(c.colour);
    REQUIRE(colour);
    // Each process channel starts from the colour's own device value. Every named extra ink that
    // is a spot colour adds its device value scaled by the amount used, and the sum stops at 255.
    uint8_t want[4];
    for (int k = 0; k < 4; k++) {
      int sum = colour->device[k];
      // Channels 0 to 3 are the process inks. With a count of 4 the loop does not run, and with 6
      // it stops before the 7th ink, so Past Count keeps only its own zeros.
      for (int channel = 4; channel < c.count; channel++) {
        const SpotColor* ink = Find(names[channel]);
        // For half of Warm Red in magenta this is 255 * 5000 / 100 = 12750, and divided by 100
        // with rounding 128.
        if (ink && colour->inks[channel] > 0) sum += DivideRounded(ink->device[k] * colour->inks[channel] / 100, 100);
      }
      want[k] = (uint8_t)(sum > 255 ? 255 : sum);
    }
    uint8_t got[4];
    FoldExtraInksIntoSwatch(colour, names, c.count, got);
    // Turned into int vectors so that the contents are compared, not the array addresses, and a
    // failure prints numbers instead of characters.
    CHECK(std::vector<int>(got, got + 4) == std::vector<int>(want, want + 4));
  }
  // The figures themselves: half of a full magenta and yellow; two full inks saturate cyan.
  uint8_t got[4];
  FoldExtraInksIntoSwatch(Find("Red Recipe"), names, 6, got);
  CHECK(got[1] == 128);
  CHECK(got[2] == 128);
  // Warm Red holds no cyan, so the recipe's own cyan comes through unchanged.
  CHECK(got[0] == Find("Red Recipe")->device[0]);
  // Cyan adds up to 255 of its own and 255 from Deep Cyan. The sum of 510 is cut to 255 and must
  // not wrap round in a byte.
  FoldExtraInksIntoSwatch(Find("Two Inks"), names, 6, got);
  CHECK(got[0] == 255);
  // With four named channels the 5th ink is left out, so the magenta of 128 seen above falls to 0.
  FoldExtraInksIntoSwatch(Find("Red Recipe"), names, 4, got);
  CHECK(got[1] == 0);
}
