// The Marlo model tables and the Marlo Setup page: every model at every
// resolution of its list against the dot-type and microweave lists written
// out by hand from the resolution rules, the values the driver reads, the
// change test, and the page itself run in a sheet and driven as an operator
// would.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/MarloSetupPage.h"
#include "output/Output.h"
#include "resources/plovadlg.h"
#include "shell/EnvironmentFiles.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/DialogDriver.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// These are zero-based indexes into the per-model arrays, such as gMarloSelections.resolution. The
// MARLO_ constants held in MarloModel count from MARLO_FIRST_MODEL, so the two must not be mixed.
// The order has to match the model tables.
enum { K40, K50, K60, TUNDRA, K70, K75, L10, L30, L40, L45, L90 };

// Copies just the first count entries, so whatever lies behind them in the fixed array never
// enters a comparison. Order is kept and therefore checked.
std::vector<int> Items(const MarloList& list) {
    return std::vector<int>(list.items, list.items + list.count);
}

// The resolution is a row of the resolution names, not a dpi value, and the list entries are
// offsets from the first dot-type or microweave string. For example, weave 5 reads "4 Pass" and
// weave 6 "8 Pass".
struct Expected {
    int model, resolution;
    std::vector<int> dots, weaves;
};

// Model, resolution index; the dot-type list, the microweave list.
const Expected kExpected[] = {
    // K40: its capability lists at every resolution
    {K40, 2, {5, 6, 9}, {7}},
    {K40, 3, {5, 6, 9}, {7}},
    {K40, 4, {5, 6, 9}, {7}},
    {K40, 5, {5, 6, 9}, {7}},
    {K40, 6, {5, 6, 9}, {7}},
    {K40, 7, {5, 6, 9}, {7}},
    {K40, 8, {5, 6, 9}, {7}},
    {K40, 10, {5, 6, 9}, {7}},
    // K50: microweave by y alone
    {K50, 0, {0, 1, 2}, {0}},
    {K50, 1, {0, 1, 2}, {0}},
    {K50, 2, {0, 1, 2}, {1}},
    {K50, 3, {0, 1, 2}, {1}},
    {K50, 5, {0, 1, 2}, {1}},
    {K50, 7, {0, 1, 2}, {1}},
    // K60
    {K60, 6, {5, 7}, {3}},
    {K60, 8, {5, 7}, {5, 6}},
    {K60, 10, {8}, {5}},
    // Tundra
    {TUNDRA, 6, {5}, {3}},
    {TUNDRA, 8, {7}, {5, 6}},
    {TUNDRA, 9, {7}, {1}},
    {TUNDRA, 10, {8}, {5}},
    {TUNDRA, 11, {8}, {1}},
    // K70: microweave "Off" only
    {K70, 2, {0, 1, 2}, {0}},
    {K70, 3, {0, 1, 2}, {0}},
    {K70, 5, {0, 1, 2}, {0}},
    {K70, 7, {2, 3}, {0}},
    // K75
    {K75, 2, {0, 1, 2}, {1}},
    {K75, 3, {0, 1, 2}, {1}},
    {K75, 4, {5}, {1}},
    {K75, 5, {0, 1, 2}, {1, 4}},
    {K75, 6, {5}, {1, 4}},
    {K75, 7, {0, 1, 2}, {3, 4, 5}},
    {K75, 8, {5}, {3, 4, 5}},
    // L10/L15/L20/L25
    {L10, 0, {0, 1, 2}, {0}},
    {L10, 1, {0, 1, 2}, {0}},
    {L10, 2, {0, 1, 2}, {1, 3}},
    {L10, 3, {0, 1, 2}, {3, 4}},
    {L10, 5, {0, 1, 2}, {3}},
    {L10, 7, {0, 1, 2}, {5}},
    // L30/L35
    {L30, 2, {0, 1, 2}, {1}},
    {L30, 3, {0, 1, 2}, {3}},
    {L30, 4, {5, 6}, {3}},
    {L30, 5, {0, 1, 2}, {3}},
    {L30, 6, {5, 6}, {3}},
    {L30, 7, {0, 1, 2}, {5, 6}},
    {L30, 8, {5, 6}, {5, 6}},
    {L30, 10, {8}, {5}},
    // L40
    {L40, 2, {0, 1, 2, 4}, {0, 1}},
    {L40, 3, {0, 1, 2, 4}, {0, 1}},
    {L40, 4, {5}, {0, 1}},
    {L40, 5, {0, 2}, {3}},
    {L40, 6, {5}, {3}},
    {L40, 8, {7}, {5, 6}},
    {L40, 9, {7}, {1}},
    {L40, 10, {8}, {5}},
    {L40, 11, {8}, {1}},
    // L45: as the L40
    {L45, 2, {0, 1, 2, 4}, {0, 1}},
    {L45, 3, {0, 1, 2, 4}, {0, 1}},
    {L45, 4, {5}, {0, 1}},
    {L45, 5, {0, 2}, {3}},
    {L45, 6, {5}, {3}},
    {L45, 8, {7}, {5, 6}},
    {L45, 9, {7}, {1}},
    {L45, 10, {8}, {5}},
    {L45, 11, {8}, {1}},
    // L90
    {L90, 2, {0, 1, 2}, {1, 3}},
    {L90, 3, {0, 1, 2}, {3, 4}},
    {L90, 4, {5, 6}, {3, 4}},
    {L90, 5, {0, 1, 2}, {3}},
    {L90, 6, {5, 6}, {3}},
    {L90, 7, {0, 1, 2}, {5}},
    {L90, 8, {5, 6}, {5}},
};

// The strings of one group have consecutive ids, so an index is added to the group's first id. The
// buffer starts empty, so a missing string comes back as "" and fails the comparison.
std::string Name(UINT first, int index) {
    char text[128] = "";
    LoadStringA(GetModuleHandleA(nullptr), first + index, text, sizeof text);
    return text;
}

}  // namespace

// The first loop proves that the hand-written table has exactly the rows the models list, and the
// second compares the two lists of each row. Without the first, a resolution added to a model
// would go unchecked.
TEST_CASE("every Marlo model at every resolution of its list gives the rules' dot-type and microweave lists",
          "[marlo]") {
    for (int model = 0; model < MARLO_MODELS; model++) {
        MarloList resolutions;
        // Only the resolution list is wanted here; null stands in for the other outputs.
        GetMarloCapabilities(model, &resolutions, nullptr, nullptr, nullptr);
        std::vector<int> listed;
        // Rows are collected in table order and compared as a sequence, so the rows of one model
        // must stand in the same order as its resolution list.
        for (const Expected& e : kExpected)
            if (e.model == model) listed.push_back(e.resolution);
        INFO("model " << model);
        CHECK(Items(resolutions) == listed);  // the table covers the model's resolutions exactly
    }
    for (const Expected& e : kExpected) {
        MarloList dots, weaves;
        GetMarloResolutionLists(e.model, e.resolution, &dots, &weaves);
        // Catch prints this only when a check in the same pass of the loop fails, which tells
        // which row was wrong.
        INFO("model " << e.model << " resolution " << e.resolution);
        CHECK(Items(dots) == e.dots);
        CHECK(Items(weaves) == e.weaves);
    }
}

TEST_CASE("the Marlo rule edge cases by their names", "[marlo]") {
    // The weaves come before the dots here, the other way round from Expected.
    struct NamedCase {
        int model, resolution;
        std::vector<std::string> weaves, dots;
    } cases[] = {
        {L40, 8, {"4 Pass", "8 Pass"}, {"Variable dot (ultra small)"}},
        {L40,
         3,
         {"Off", "Simple microweave (MW)"},
         {"Normal dot", "2X Normal dot", "Microdot", "Economy dot"}},
        {L40, 11, {"Simple microweave (MW)"}, {"Ultra microdot"}},
    };
    // These two names tie the bare indexes to real resolutions: 8 is 1440 x 720 variable dot, the
    // values the K60 test below expects from the same index.
    CHECK(Name(IDS_MARLO_RESOLUTION_FIRST, 8) == "1440 x 720 variable dot");
    CHECK(Name(IDS_MARLO_RESOLUTION_FIRST, 3) == "720 x 360 single dot");
    for (const NamedCase& c : cases) {
        MarloList dots, weaves;
        GetMarloResolutionLists(c.model, c.resolution, &dots, &weaves);
        std::vector<std::string> weaveNames, dotNames;
        // The indexes become names in list order, so the check covers the wording and the order an
        // operator sees.
        for (int i : Items(weaves)) weaveNames.push_back(Name(IDS_MARLO_WEAVE_FIRST, i));
        for (int i : Items(dots)) dotNames.push_back(Name(IDS_MARLO_DOT_FIRST, i));
        CHECK(weaveNames == c.weaves);
        CHECK(dotNames == c.dots);
    }
    // The K50 has none of the feed, micro feed and borderless features.
    CHECK_FALSE(MarloHasRollAndSheet(K50));
    CHECK_FALSE(MarloHasMicroFeed(K50));
    CHECK_FALSE(MarloHasBorderless(K50));
    // MarloMediaList gives one value as its result and another through the pointer. For the K50
    // only the result, -1, is checked, so length means nothing after that call.
    int length = 0;
    CHECK(MarloMediaList(L30, &length) == 2);
    CHECK(length == 38);
    CHECK(MarloMediaList(K60, &length) == 0);
    CHECK(length == 31);
    CHECK(MarloMediaList(K50, &length) == -1);
}

// The first half goes through the page's confirming routine and the second through the exchange
// alone. Both end in the dpi values and the flags from MarloModeFlags.
TEST_CASE("confirming the K60 at resolution 8 sets the layout resolution and the variable-dot bit",
          "[marlo]") {
    MarloSelections savedActive = gMarloSelections, savedPending = gMarloSelectionsEdit;
    int32_t savedModel = MarloModel;
    // Active and pending get the same resolution, so the result does not depend on which of the
    // two the load or the confirming reads.
    gMarloSelections.resolution[K60] = gMarloSelectionsEdit.resolution[K60] = 8;
    gMarloSelections.colorCount[K60] = 2;  // 7 colours
    MarloModel = MARLO_K60;
    // The load has to follow the change of MarloModel, so that the working values belong to the
    // K60 before they are confirmed.
    ExchangeMarloSettings(1);
    ApplyMarloPageSelections(nullptr);
    // Index 8 must reach both the working layout resolution and the driver's own dpi pair; a
    // change to one alone would leave them apart.
    CHECK(gLayoutResolutionWork[0] == 1440);
    CHECK(gLayoutResolutionWork[1] == 720);
    CHECK(gMarloDpiX == 1440);
    CHECK(gMarloDpiY == 720);
    CHECK((MarloModeFlags() & 0x200) != 0);
    // The mask 0x70 covers three bits, of which only 0x20 is set with colorCount 2. The check of
    // 0x270 further down takes the same three together with the variable-dot bit 0x200.
    CHECK((MarloModeFlags() & 0x70) == 0x20);
    CHECK((MarloModeFlags() & 0x180) == 0);
    // A single-dot resolution clears the bit again.
    gMarloSelections.resolution[K60] = 10;
    gMarloSelections.colorCount[K60] = 0;
    // Set directly, because this half does not go through ApplyMarloPageSelections.
    gMarloVariableDots = 0;
    ExchangeMarloSettings(0);
    CHECK((MarloModeFlags() & 0x270) == 0);
    CHECK(gMarloDpiX == 2880);
    gMarloSelections = savedActive;
    gMarloSelectionsEdit = savedPending;
    MarloModel = savedModel;
    // The reload comes after all three values are back, so that what is derived from them matches
    // the restored settings for later tests.
    ExchangeMarloSettings(1);
}

TEST_CASE("a changed bidirectional box of one model marks the environment changed on confirming", "[marlo]") {
    MarloSelections savedActive = gMarloSelections, savedPending = gMarloSelectionsEdit;
    // Both sets start equal, so the first confirming has no difference to find and must leave the
    // flag at 0.
    gMarloSelectionsEdit = gMarloSelections;
    ExchangeMarloSettings(1);
    gEnvironmentChanged = 0;
    ApplyMarloPageSelections(nullptr);
    CHECK(gEnvironmentChanged == 0);  // nothing changed
    // MarloModel is left as it was, so the flipped box may belong to a model other than the
    // current one. The change test has to look at the whole set of selections.
    gMarloSelectionsEdit.bidirectional[TUNDRA] = !gMarloSelections.bidirectional[TUNDRA];
    ApplyMarloPageSelections(nullptr);
    CHECK(gEnvironmentChanged == 1);
    gEnvironmentChanged = 0;
    gMarloSelections = savedActive;
    gMarloSelectionsEdit = savedPending;
}

TEST_CASE(
    "the Marlo Setup page: the model's features enable its controls; an impossible microweave is replaced",
    "[marlo]") {
    // The test executable carries the dialog resources, so the page must load them from this
    // module.
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = nullptr;
    MarloSelections savedActive = gMarloSelections, savedPending = gMarloSelectionsEdit;
    int32_t savedModel = MarloModel;
    // The weave is the pending choice before the page opens and weaveAfter the one it holds
    // afterwards. On the L45 the pending 7 is not among 5 and 6, so it becomes 5; on the K60 the 3
    // is offered and stays.
    struct PageCase {
        int32_t model;
        int32_t resolution, weave;
        bool roll, microFeed, borderless;
        std::vector<std::string> weaveItems;
        int32_t weaveAfter;
    } cases[] = {
        {MARLO_K50, 2, 0, false, false, false, {"Simple microweave (MW)"}, 1},  // K50: nothing enabled
        {MARLO_L45, 8, 7, true, true, true, {"4 Pass", "8 Pass"}, 5},           // L45: "Custom" is not offered
        {MARLO_K60, 6, 3, true, true, true, {"2 Pass"}, 3},                     // K60 at 720 x 720 variable
    };
    for (const PageCase& c : cases) {
        MarloModel = c.model;
        // Turns the MARLO_ constant into the zero-based index of the selection arrays.
        int m = c.model - MARLO_FIRST_MODEL;
        gMarloSelectionsEdit.resolution[m] = c.resolution;
        gMarloSelectionsEdit.weave[m] = c.weave;
        gMarloSelectionsEdit.rollFed[m] = 0;
        // Starting from 1 makes the single click on box 918 end at 0, which is checked below.
        gMarloSelectionsEdit.bidirectional[m] = 1;
        // Each starts opposite to the value expected of a model with all features, so a driver
        // step that never ran shows up as a failure.
        bool shownBidirectional = false, cutAfterSheet = true, cutAfterRoll = false;
        ExchangeMarloSettings(1);
        std::vector<std::string> items;
        bool roll = false, microFeed = false, borderless = false;
        const SheetPage page = {IDD_MARLO_SETUP, IDS_MARLO_PAGE_LABEL_FIRST, MarloSetupDlgProc};
        // The steps run in this order while the sheet is open, and the lambdas write to locals by
        // reference. The first step must stay ahead of the clicks, since it records the page as it
        // opened.
        DialogDriver driver({Call([&](HWND p) {
                                 // Both feed buttons must be enabled to count; one alone gives
                                 // false.
                                 roll = IsWindowEnabled(GetDlgItem(p, 934)) &&
                                        IsWindowEnabled(GetDlgItem(p, 935));
                                 microFeed = IsWindowEnabled(GetDlgItem(p, 933));
                                 borderless = IsWindowEnabled(GetDlgItem(p, 931));
                                 // The entries are read from the combo box itself. Should the
                                 // count fail or be zero, the list stays empty and the comparison
                                 // below fails.
                                 int n = (int)SendDlgItemMessageA(p, 927, CB_GETCOUNT, 0, 0);
                                 for (int i = 0; i < n; i++) {
                                     char text[64] = "";
                                     SendDlgItemMessageA(p, 927, CB_GETLBTEXT, i, (LPARAM)text);
                                     items.push_back(text);
                                 }
                                 shownBidirectional = IsDlgButtonChecked(p, 918) == BST_CHECKED;
                             }),
                             Click(918),  // the model's pending entry follows the box
                             Click(935),  // sheet fed media cannot be cut
                             Call([&](HWND p) { cutAfterSheet = IsWindowEnabled(GetDlgItem(p, 923)) != 0; }),
                             Click(934),
                             Call([&](HWND p) { cutAfterRoll = IsWindowEnabled(GetDlgItem(p, 923)) != 0; }),
                             Command(IDCANCEL)},
                            10000);
        CHECK(driver.Run([&] { ShowOptionSheet(&page, 1, IDS_MARLO_PAGE_LABEL_FIRST, nullptr); }));
        INFO("model " << c.model);
        CHECK(roll == c.roll);
        CHECK(microFeed == c.microFeed);
        CHECK(borderless == c.borderless);
        CHECK(items == c.weaveItems);
        // The sheet was left with IDCANCEL, yet the pending selections keep the replaced weave and
        // the clicked box. The page writes them while it runs, not on closing.
        CHECK(gMarloSelectionsEdit.weave[m] == c.weaveAfter);
        CHECK(shownBidirectional);
        CHECK_FALSE(cutAfterSheet);
        // On the K50 the roll button is disabled, so clicking it cannot enable the cut box; on the
        // other two models it does.
        CHECK(cutAfterRoll == c.roll);
        CHECK(gMarloSelectionsEdit.bidirectional[m] == 0);
    }
    gMarloSelections = savedActive;
    gMarloSelectionsEdit = savedPending;
    MarloModel = savedModel;
    ExchangeMarloSettings(1);
}
