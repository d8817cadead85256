// The Marlo printers: eleven models that differ in resolutions, dot types,
// microweave modes, ink counts and feeds. Every model keeps its own
// selections in the per-model arrays of gMarloSelections (active, read by
// the driver) and gMarloSelectionsEdit (pending, edited by the page), so that
// switching the model brings back what was last chosen for it. This file
// holds the model tables, the rules that narrow the dot-type and microweave
// lists to what a resolution allows, the "Marlo Setup" page and the copy
// routine that derives the driver's resolution and mode word.
//
// Array fields of MarloSelections as this page uses them: resolution,
// dotSize (dot type), weave (microweave), colorCount (ink count),
// bidirectional, borderless, rollFed (feed: 0 roll fed, 1 sheet fed),
// paperFeed (micro feed adjustment, -70..70), modeOption (black ink: 0 photo,
// 1 matte).
#include "dialogs/MarloSetupPage.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "output/Output.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/EnvironmentFiles.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <commctrl.h>
#include <prsht.h>
#include <initializer_list>
#include <string.h>

// Resolution table: x, y dpi, variable dot. Row 9 is named "1440 x 1400"
// but prints 1440 x 1440.
const MarloResolution kMarloResolutions[MARLO_RESOLUTIONS] = {
    {180, 180, 0}, {360, 180, 0},  {360, 360, 0},  {720, 360, 0},   {720, 360, 1},   {720, 720, 0},
    {720, 720, 1}, {1440, 720, 0}, {1440, 720, 1}, {1440, 1440, 1}, {2880, 1440, 0}, {2880, 2880, 0},
};

// Capability table: resolutions, dot types, microweaves, ink counts (indexes
// into the name tables, in list order, ended by -1).
static const struct MarloModelRow {
    // Each list has one slot more than its name table, for the closing -1. The -1 can't be left
    // out: unused slots are zero, and a zero would be read as the valid index 0.
    int8_t resolutions[MARLO_RESOLUTIONS + 1];
    int8_t dots[MARLO_DOT_TYPES + 1];
    int8_t weaves[MARLO_WEAVES + 1];
    int8_t inks[MARLO_INK_COUNTS + 1];
} kMarloModels[MARLO_MODELS] = {
    // clang-format off
    {{2, 3, 4, 5, 6, 7, 8, 10, -1},       {5, 6, 9, -1},             {7, -1},                {0, 2, -1}},    // K40
    {{0, 1, 2, 3, 5, 7, -1},              {0, 1, 2, -1},             {0, 1, -1},             {0, -1}},       // K50
    {{6, 8, 10, -1},                      {5, 7, -1},                {0, 1, 3, 5, 6, -1},    {2, -1}},       // K60
    {{6, 8, 9, 10, 11, -1},               {5, 8, 7, -1},             {1, 5, 6, -1},          {3, -1}},       // Tundra
    {{2, 3, 5, 7, -1},                    {0, 1, 2, 3, -1},          {0, -1},                {0, 1, -1}},    // K70
    {{2, 3, 4, 5, 6, 7, 8, -1},           {0, 1, 2, 5, -1},          {1, 3, 4, 5, -1},       {0, 1, -1}},    // K75
    {{0, 1, 2, 3, 5, 7, -1},              {0, 1, 2, -1},             {0, 1, 3, 4, 5, -1},    {0, 1, -1}},    // L10/L15/L20/L25
    {{2, 3, 4, 5, 6, 7, 8, 10, -1},       {0, 1, 2, 5, 6, 8, -1},    {1, 2, 3, 4, 5, 6, -1}, {0, 1, 2, -1}}, // L30/L35
    {{2, 3, 4, 5, 6, 8, 9, 10, 11, -1},   {0, 1, 2, 8, 4, 5, 7, -1}, {0, 1, 3, 5, 6, -1},    {0, 2, 3, -1}}, // L40
    {{2, 3, 4, 5, 6, 8, 9, 10, 11, -1},   {0, 1, 2, 8, 4, 5, 7, -1}, {0, 1, 3, 5, 6, -1},    {0, 2, 3, -1}}, // L45
    {{2, 3, 4, 5, 6, 7, 8, -1},           {0, 1, 2, 5, 6, -1},       {1, 3, 4, 5, -1},       {0, 1, -1}},    // L90
    // clang-format on
};

// Row numbers in kMarloModels, in the same order as its rows. A model number becomes such an index
// by subtracting MARLO_FIRST_MODEL. L10 covers the whole L10 to L25 row and L30 covers L30/L35, so
// a new model needs its row and its name here at the same position.
enum { K40, K50, K60, TUNDRA, K70, K75, L10, L30, L40, L45, L90 };

// Copies indexes up to the first negative one. The count limit is that of the longest table, so
// the shorter dot, weave and ink rows depend on their -1 to stop the loop in time.
static MarloList ListOf(const int8_t* items) {
    MarloList list = {};
    while (list.count < MARLO_RESOLUTIONS && items[list.count] >= 0) {
        list.items[list.count] = items[list.count];
        list.count++;
    }
    return list;
}

// Builds a list from literal indexes for the resolution rules. The count isn't checked; the
// longest list passed in this file has four items.
static MarloList ListOf(std::initializer_list<int> items) {
    MarloList list = {};
    for (int item : items) list.items[list.count++] = (int8_t)item;
    return list;
}

// Forces an index into the table: a negative one becomes row 0 and one past the end becomes the
// last row, so the table lookups below can't run outside kMarloModels.
static int ClampModel(int model) {
    return model < 0 ? 0 : model >= MARLO_MODELS ? MARLO_MODELS - 1 : model;
}

// Each output pointer may be null, in which case that list is skipped. GetMarloResolutionLists
// uses this to fetch only dots and weaves.
void GetMarloCapabilities(int model, MarloList* resolutions, MarloList* dots, MarloList* weaves,
                          MarloList* inks) {
    const MarloModelRow& row = kMarloModels[ClampModel(model)];
    if (resolutions) *resolutions = ListOf(row.resolutions);
    if (dots) *dots = ListOf(row.dots);
    if (weaves) *weaves = ListOf(row.weaves);
    if (inks) *inks = ListOf(row.inks);
}

// Starts from the model's full capability lists and then replaces them by rule. Replacing is not
// intersecting: K60 at 2880 x 1440 gets dot type 8, which its capability row doesn't list. Both
// pointers must be valid, since the cases write through them unchecked.
void GetMarloResolutionLists(int model, int resolution, MarloList* dots, MarloList* weaves) {
    model = ClampModel(model);
    GetMarloCapabilities(model, nullptr, dots, weaves, nullptr);
    // An unknown resolution leaves the full capability lists in place, and the check also guards
    // the table lookup below.
    if (resolution < 0 || resolution >= MARLO_RESOLUTIONS) return;
    const int x = kMarloResolutions[resolution].x, y = kMarloResolutions[resolution].y;
    const bool v = kMarloResolutions[resolution].variable != 0;
    // Either axis at 360 dpi or less counts as low, so 720 x 360 is low although its x is 720.
    const bool low = x < 361 || y < 361;
    switch (model) {
        // Only y matters here: 180 x 180 and 360 x 180 give weave 0, and the finer rows give weave
        // 1. The dot types stay as the capability row has them.
        case K50:
            *weaves = y >= 360 ? ListOf({1}) : ListOf({0});
            break;
        // The conditions are tried in order and the first match wins. For 1440 x 720 with variable
        // dots that gives weaves 5 and 6 and dots 5 and 7; 2880 x 1440 gives weave 5 and dot 8.
        case K60:
            *weaves = low                     ? ListOf({0, 1})
                      : x == 720 && y == 720  ? ListOf({3})
                      : x == 1440 && y == 720 ? ListOf({5, 6})
                      : x == 2880             ? ListOf({5})
                                              : ListOf({0});
            *dots = y == 1440 ? ListOf({8}) : v ? ListOf({5, 7}) : ListOf({0, 1, 2, 4});
            break;
        // These three share one rule set. The 2880 test must lead the dot rules, because both 2880
        // rows are fixed dot and would otherwise fall through to the general list. Example: 1440 x
        // 1440 gives weave 1 and dot 7, while 1440 x 720 variable gives weaves 5 and 6 and dot 7.
        case TUNDRA:
        case L40:
        case L45:
            *weaves = low                      ? ListOf({0, 1})
                      : x == 720 && y == 720   ? ListOf({3})
                      : x == 1440 && y == 720  ? ListOf({5, 6})
                      : x == 1440 && y == 1440 ? ListOf({1})
                      : x == 2880 && y == 1440 ? ListOf({5})
                      : x == 2880 && y == 2880 ? ListOf({1})
                                               : ListOf({0});
            *dots = x == 2880                ? ListOf({8})
                    : x == 1440 && y == 1440 ? ListOf({7})
                    : v                      ? (x == 1440 ? ListOf({7}) : ListOf({5}))
                    : x == 720 && y == 720   ? ListOf({0, 2})
                                             : ListOf({0, 1, 2, 4});
            break;
        // The weave list isn't touched, as the capability row has just one entry. Only 1440 x 720
        // among this model's resolutions reaches the second dot list.
        case K70:
            *dots = x < 1440 ? ListOf({0, 1, 2}) : ListOf({2, 3});
            break;
        case K75:
            // There is no final else, so a resolution that matches none of the tests keeps the
            // full weave list.
            if (y < 720)
                *weaves = ListOf({1});
            else if (x == 720 && y == 720)
                *weaves = ListOf({1, 4});
            else if (x == 1440)
                *weaves = ListOf({3, 4, 5});
            *dots = v ? ListOf({5}) : ListOf({0, 1, 2});
            break;
        case L10:
        case L90:
            if (y == 180) {
                // Of the two models here only L10 lists resolutions with y at 180. L90 would keep
                // its full weave list if asked for one.
                if (model == L10) *weaves = ListOf({0});
            } else if (x == 360 && y == 360) {
                *weaves = ListOf({1, 3});
            } else if (x == 720 && y == 360) {
                *weaves = ListOf({3, 4});
            } else if (x == 720 && y == 720) {
                *weaves = ListOf({3});
            } else if (x == 1440) {
                *weaves = ListOf({5});
            }
            *dots = v ? ListOf({5, 6}) : ListOf({0, 1, 2});
            break;
        // The weave depends on x alone, so 720 x 360 and 720 x 720 both give weave 3. For the
        // dots, 2880 is tested before the variable flag because that row is fixed dot and would
        // otherwise get types 0 to 2.
        case L30:
            if (x == 360)
                *weaves = ListOf({1});
            else if (x == 720)
                *weaves = ListOf({3});
            else if (x == 1440)
                *weaves = ListOf({5, 6});
            else if (x == 2880)
                *weaves = ListOf({5});
            *dots = x == 2880 ? ListOf({8}) : v ? ListOf({5, 6}) : ListOf({0, 1, 2});
            break;
        default:
            break;  // K40: the capability lists at every resolution
    }
}

bool MarloHasRollAndSheet(int model) {
    return model != K50 && model != K70;
}
// Not the same set as the borderless models below: L90 has the micro feed but no borderless, and
// K40 has borderless but no micro feed.
bool MarloHasMicroFeed(int model) {
    return model == K60 || model == TUNDRA || model == L30 || model == L40 || model == L45 || model == L90;
}
bool MarloHasBorderless(int model) {
    return model == K40 || model == K60 || model == TUNDRA || model == L30 || model == L40 || model == L45;
}

// Media lists: K60, Tundra, L30/L35 (38 names), L40, L45; 31 names for the
// others. Item i is media code 4701 + i; "None" (4760) ends each list.
enum { MEDIA_SHORT = 31, MEDIA_LONG = 38 };

// Returns the position of the model's list in gMarloWork.media and kMediaSettings, or -1 with a
// length of 0 for a model without one. The length leaves out the closing "None" and may be
// requested as null. L30 has codes 4701 to 4738, the other four 4701 to 4731.
int MarloMediaList(int model, int* length) {
    int list = model == K60      ? 0
               : model == TUNDRA ? 1
               : model == L30    ? 2
               : model == L40    ? 3
               : model == L45    ? 4
                                 : -1;
    if (length) *length = list < 0 ? 0 : model == L30 ? MEDIA_LONG : MEDIA_SHORT;
    return list;
}

// Starting values until ExchangeMarloSettings loads the active settings. The media entries follow
// the list numbers of MarloMediaList.
MarloWork gMarloWork = {MARLO_K60, 0, {MARLO_MEDIA_NONE, MARLO_MEDIA_NONE, MARLO_MEDIA_NONE, MARLO_MEDIA_NONE, MARLO_MEDIA_NONE}, 0};
int32_t gMarloK60Media = MARLO_MEDIA_NONE, gMarloTundraMedia = MARLO_MEDIA_NONE, gMarloL30Media = MARLO_MEDIA_NONE;

// The order must match the numbers MarloMediaList returns, because the same index is used for
// gMarloWork.media and for this table. Swapping two entries would store one model's media under
// another.
static int32_t* const kMediaSettings[MARLO_MEDIA_LISTS] = {&gMarloK60Media, &gMarloTundraMedia,
                                                           &gMarloL30Media, &MarloL40Media, &MarloL45Media};

// ---- ExchangeMarloSettings -------------------------------------------------------

enum : uint32_t { MODE_INK_COUNT = MARLO_6_COLOURS | MARLO_7_COLOURS | MARLO_8_COLOURS, MODE_CLEARED = 0x180 };

// Working copies that were never loaded would overwrite the active settings.
static bool sMarloLoaded;

// A nonzero load copies the active settings into gMarloWork; zero writes them back. Both
// directions also recompute the mode word, the variable dot switch and the dpi pair, and they read
// gMarloSelections, not the pending copy.
void ExchangeMarloSettings(int load) {
    if (!load && !sMarloLoaded) return;
    if (load) {
        sMarloLoaded = true;
        gMarloWork.cut = MarloCut;
        for (int i = 0; i < MARLO_MEDIA_LISTS; i++) gMarloWork.media[i] = *kMediaSettings[i];
        gMarloWork.rotation = MarloK60Rotation;
    }
    // The source of the model depends on the direction: the active setting on load, the working
    // copy on store. The clamped index is turned back into a model number further down, so an
    // out-of-range number in the working copy is corrected there.
    int model = ClampModel((load ? MarloModel : gMarloWork.model) - MARLO_FIRST_MODEL);
    int r = gMarloSelections.resolution[model];
    int c = gMarloSelections.colorCount[model];
    // An invalid stored resolution falls back to row 0, 180 x 180 with fixed dots.
    if (r < 0 || r >= MARLO_RESOLUTIONS) r = 0;
    // Only the bits derived here are cleared first; the rest of the mode word passes through.
    // Without the clearing, an ink count bit from an earlier selection would remain beside the new
    // one.
    uint32_t flags = gMarloModeFlags & ~(MARLO_VARIABLE_DOTS | MODE_INK_COUNT | MODE_CLEARED);
    if (kMarloResolutions[r].variable) flags |= MARLO_VARIABLE_DOTS;
    // Ink counts 1, 2 and 3 set bits 0x10, 0x20 and 0x40. Count 0 sets none, and so does a value
    // outside the range.
    if (c >= 1 && c <= 3) flags |= 0x10u << (c - 1);
    gMarloModeFlags = flags;
    gMarloVariableDots = (flags & MARLO_VARIABLE_DOTS) != 0;
    gMarloDpiX = kMarloResolutions[r].x;
    gMarloDpiY = kMarloResolutions[r].y;
    if (!load) {
        MarloModel = MARLO_FIRST_MODEL + model;
        MarloCut = gMarloWork.cut;
        for (int i = 0; i < MARLO_MEDIA_LISTS; i++) *kMediaSettings[i] = gMarloWork.media[i];
        MarloK60Rotation = gMarloWork.rotation;
    }
    gMarloWork.model = MARLO_FIRST_MODEL + model;
}

// The deferred apply at a job's end finds the routine in its slot.
static const struct MarloExchangeRegistrar {
    // The constructor runs during static initialisation, so the slot is filled without a call from
    // other code.
    MarloExchangeRegistrar() { gDeferredExchanges[EXCHANGE_MARLO] = ExchangeMarloSettings; }
} kMarloExchangeRegistrar;

// ---- The page ------------------------------------------------------------------

// The per-model array a page row edits, or null.
static int32_t* PendingArray(int controlId, MarloSelections& s) {
    // Takes either selection set, so MarkPrinterPageDirty can fetch the pending and the active
    // array for the same control.
    switch (controlId) {
        case 918:
            return s.bidirectional;
        case 925:
            return s.resolution;
        case 926:
            return s.dotSize;
        case 927:
            return s.weave;
        case 928:
            return s.colorCount;
        case 931:
            return s.borderless;
        case 933:
            return s.paperFeed;
        case 934:
            return s.rollFed;
    }
    // Media and black ink have no entry here. PendingValueHandler uses the result without a null
    // test, so give that handler only to rows whose id is listed above.
    return nullptr;
}

// The page's own state while it is open.
static struct MarloPage {
    int model;                                  // model index shown
    MarloList resolutions, dots, weaves, inks;  // the current lists
    // The second index is the table index itself, not a position in the current list. Each table
    // gets MARLO_RESOLUTIONS slots, so no name count may be larger than that.
    char names[4][MARLO_RESOLUTIONS][64];       // name tables: resolutions, dots, weaves, inks
    // Points into names instead of copying the text. BuildWeaveItems rewrites the entries whenever
    // the weave list changes.
    const char* weaveItems[MARLO_WEAVES + 1];   // items of the microweave combo, null-ended
    char weaveText[64];                         // its selected item
    // These are two bytes wide to agree with the width 2 in their binding rows, while cut and
    // microFeed have four bytes and width 4. Change a type and its width together.
    int16_t bidirectional, borderless, rotation;
    int32_t cut;         // 923
    int32_t microFeed;   // 933, -70..70
    int32_t mediaIndex;  // index in the model's media list
    HFONT boldFont;      // model name in 3456
} sMarlo;

static const UINT kNameFirst[4] = {IDS_MARLO_RESOLUTION_FIRST, IDS_MARLO_DOT_FIRST, IDS_MARLO_WEAVE_FIRST,
                                   IDS_MARLO_INKS_FIRST};
static const int kNameCount[4] = {MARLO_RESOLUTIONS, MARLO_DOT_TYPES, MARLO_WEAVES, MARLO_INK_COUNTS};

// String ids run consecutively from the first id of each table, so dot type 5 comes from
// IDS_MARLO_DOT_FIRST + 5. A string that can't be loaded leaves an empty name.
static void LoadNameLists() {
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < kNameCount[t]; i++)
            if (LoadStringA(gResourceInstance, kNameFirst[t] + i, sMarlo.names[t][i], 64) <= 0)
                sMarlo.names[t][i][0] = 0;
}

static bool InList(const MarloList& list, int value) {
    for (int i = 0; i < list.count; i++)
        if (list.items[i] == value) return true;
    return false;
}

// The shown selection of a list: the pending entry when the list holds it,
// else the first item, which then becomes the pending entry.
static void SettleSelection(const MarloList& list, int32_t* pending) {
    // An empty list leaves the entry alone. Example: on K60 a pending weave of 3 is not in the
    // list {5, 6} for 1440 x 720, so it becomes 5.
    if (list.count && !InList(list, *pending)) *pending = list.items[0];
}

static void EnableFeatures(HWND page, int model) {
    bool roll = MarloHasRollAndSheet(model);
    EnableWindow(GetDlgItem(page, 934), roll);
    EnableWindow(GetDlgItem(page, 935), roll);
    // The cut box needs both a model with a feed choice and a pending feed of 0. FeedHandler
    // repeats this test when the user switches the feed.
    EnableWindow(GetDlgItem(page, 923), roll && gMarloSelectionsEdit.rollFed[model] == 0);
    EnableWindow(GetDlgItem(page, 7422), MarloHasMicroFeed(model));
    EnableWindow(GetDlgItem(page, 933), MarloHasMicroFeed(model));
    EnableWindow(GetDlgItem(page, 931), MarloHasBorderless(model));
}

// The microweave combo's items from the current list.
static void BuildWeaveItems() {
    int n = 0;
    for (; n < sMarlo.weaves.count; n++) sMarlo.weaveItems[n] = sMarlo.names[2][sMarlo.weaves.items[n]];
    // The list needs its null end each time, since a shorter list would otherwise show leftovers
    // of the previous one. The array has a spare slot for it.
    sMarlo.weaveItems[n] = nullptr;
}

// Sets up the page state for the working model. It must run before the other handlers, because
// they index the pending arrays with sMarlo.model. In phase 1 it does nothing.
int PrepareMarloModelLists(HWND page, ControlBinding*, int phase) {
    if (phase == 1) return 1;
    int m = sMarlo.model = ClampModel(gMarloWork.model - MARLO_FIRST_MODEL);
    EnableFeatures(page, m);
    GetMarloCapabilities(m, &sMarlo.resolutions, &sMarlo.dots, &sMarlo.weaves, &sMarlo.inks);
    BuildWeaveItems();
    sMarlo.bidirectional = (int16_t)gMarloSelectionsEdit.bidirectional[m];
    sMarlo.borderless = (int16_t)gMarloSelectionsEdit.borderless[m];
    sMarlo.microFeed = gMarloSelectionsEdit.paperFeed[m];
    int length = 0, list = MarloMediaList(m, &length);
    if (list >= 0) {
        int code = gMarloWork.media[list];
        // Turns a media code into a list position. "None" and codes outside this model's list land
        // on length, the position of "None": for L30, 4738 gives 37 and 4760 gives 38, while for
        // K60 4738 gives 31. MediaHandler does the reverse.
        sMarlo.mediaIndex = code >= MARLO_MEDIA_FIRST && code < MARLO_MEDIA_FIRST + length ? code - MARLO_MEDIA_FIRST : length;
    }
    return 1;
}

// Settles the resolution first, because the dot and weave lists follow from it, and then narrows
// both. This overwrites the full lists that PrepareMarloModelLists put in sMarlo, so it has to
// come after that call.
int ApplyMarloResolutionRules(HWND page, ControlBinding*, int phase) {
    int m = sMarlo.model;
    int32_t* pending = &gMarloSelectionsEdit.resolution[m];
    SettleSelection(sMarlo.resolutions, pending);
    GetMarloResolutionLists(m, *pending, &sMarlo.dots, &sMarlo.weaves);
    BuildWeaveItems();
    // The combo is refilled here only after a change on a visible page. When the page is being
    // filled, row 927's own handler empties the combo and settles its selection.
    if (phase == 1 && IsWindowVisible(page)) {
        ControlBinding* weave = FindBindingRow(gMarloPageBindings, gMarloPageBindingCount, 927);
        SendDlgItemMessageA(page, 927, CB_RESETCONTENT, 0, 0);
        FillComboControl(page, weave);
    }
    return 1;
}

// Dot type (926) and ink count (928) have no control: their pending entries
// follow their lists.
static int DotTypeHandler(HWND, ControlBinding*, int) {
    // Runs in either phase and relies on the dot list already being narrowed for the current
    // resolution.
    SettleSelection(sMarlo.dots, &gMarloSelectionsEdit.dotSize[sMarlo.model]);
    return 1;
}
static int InkCountHandler(HWND, ControlBinding*, int) {
    SettleSelection(sMarlo.inks, &gMarloSelectionsEdit.colorCount[sMarlo.model]);
    return 1;
}

// Phase 0 settles the pending weave against the current list and hands its name to the combo
// through weaveText. The other phase reads the user's choice back into the pending entry.
int StoreMarloComboSelection(HWND page, ControlBinding* row, int phase) {
    int32_t* pending = &gMarloSelectionsEdit.weave[sMarlo.model];
    if (phase == 0) {
        SendDlgItemMessageA(page, row->controlId, CB_RESETCONTENT, 0, 0);
        SettleSelection(sMarlo.weaves, pending);
        // The mask keeps the index within 0 to 7 whatever the entry holds, so the name lookup
        // stays inside the table.
        lstrcpynA(sMarlo.weaveText, sMarlo.names[2][*pending & 7], sizeof sMarlo.weaveText);
        return 1;
    }
    // The combo position is not the weave index and must go through the list: position 1 of {5, 6}
    // means weave 6. With nothing selected the message returns -1, and the pending entry stays as
    // it was.
    int index = (int)SendDlgItemMessageA(page, row->controlId, CB_GETCURSEL, 0, 0);
    if (index >= 0 && index < sMarlo.weaves.count) *pending = sMarlo.weaves.items[index];
    return 1;
}

// Check boxes 918, 931 and edit 933: the row's value shows the model's
// pending entry and stores it back after a change.
static int PendingValueHandler(HWND, ControlBinding* row, int phase) {
    // A reference, so the assignment in the store branch writes straight into the pending array of
    // the shown model.
    int32_t& pending = PendingArray(row->controlId, gMarloSelectionsEdit)[sMarlo.model];
    // A check box gets 0 or 1 for any nonzero entry, while the micro feed keeps its signed number.
    if (phase == 0)
        StoreBindingNumber(row, row->value, row->kind == BIND_KIND_CHECK ? pending != 0 : pending);
    else
        pending = BindingNumber(row, row->value);
    return 1;
}

static int BlackInkHandler(HWND page, ControlBinding*, int phase) {
    int32_t& pending = gMarloSelectionsEdit.modeOption[sMarlo.model];
    // Every value but 1 shows as photo black. Both radio rows share this handler, and storing
    // looks only at 930, so it doesn't matter which of them reported the change.
    if (phase == 0)
        CheckRadioButton(page, 929, 930, pending == 1 ? 930 : 929);
    else
        pending = IsDlgButtonChecked(page, 930) == BST_CHECKED;
    return 1;
}

static int FeedHandler(HWND page, ControlBinding* row, int phase) {
    int32_t& pending = gMarloSelectionsEdit.rollFed[sMarlo.model];
    // The row that reports the change gives the value: 935 stores 1 for sheet fed and 934 stores 0
    // for roll fed. The pair is then redrawn from the pending entry in both phases.
    if (phase == 1) pending = row->controlId == 935;
    CheckRadioButton(page, 934, 935, pending ? 935 : 934);
    // Cutting applies to roll fed media only.
    EnableWindow(GetDlgItem(page, 923), IsWindowEnabled(GetDlgItem(page, 934)) && !pending);
    return 1;
}

static int MediaHandler(HWND, ControlBinding*, int phase) {
    int length = 0, list = MarloMediaList(sMarlo.model, &length);
    // A position at or past length is stored as "None". Models without a media list store nothing,
    // since list is -1 for them.
    if (list >= 0 && phase == 1)
        gMarloWork.media[list] = sMarlo.mediaIndex < length ? MARLO_MEDIA_FIRST + sMarlo.mediaIndex : MARLO_MEDIA_NONE;
    return 1;
}

static int ModelHandler(HWND page, ControlBinding* row, int phase) {
    // In phase 1 only the combo handler acts, as PrepareMarloModelLists returns at once. The lists
    // are rebuilt when the page is filled again.
    if (phase == 1) OptionComboHandler(page, row, phase);
    return PrepareMarloModelLists(page, row, phase);
}

// Nothing to do here: row 923 has its own value and working copy in the table, unlike the rows
// whose handlers keep pending entries.
static int CutHandler(HWND, ControlBinding*, int) {
    return 1;
}

// Shorthand for a row without a working copy. Its width is fixed at 2, so it fits the int16_t
// fields only; the four-byte micro feed row is written out in full below.
#define PENDING(id, kind, value, handler) \
    { id, kind, value, nullptr, BIND_APPLY_DISABLED, 2, 1, -1, 0, handler, 0, nullptr, 0 }
// Columns: control, kind, value, working copy, flags, width, scale, minimum,
// maximum, handler. Rows of the per-model arrays have no working copy: their
// handlers keep the pending entries of the shown model.
ControlBinding gMarloPageBindings[] = {
    PENDING(906, BIND_KIND_COMBO, nullptr, ModelHandler),               // model: no control
    PENDING(925, BIND_KIND_COMBO, nullptr, ApplyMarloResolutionRules),  // resolution: no control
    PENDING(926, BIND_KIND_COMBO, nullptr, DotTypeHandler),             // dot type: no control
    {927, BIND_KIND_COMBO, (void*)sMarlo.weaveItems, sMarlo.weaveText, BIND_TEXT, 0, 0, -1, MARLO_WEAVES,
     StoreMarloComboSelection, 0, nullptr, 0},                // microweave
    PENDING(928, BIND_KIND_COMBO, nullptr, InkCountHandler),  // ink count: no control
    PENDING(932, BIND_KIND_COMBO, nullptr, MediaHandler),     // media: no control
    {929, BIND_KIND_RADIO, nullptr, nullptr, BIND_APPLY_DISABLED, 2, 1, 929, 930, BlackInkHandler, 0, nullptr,
     0},
    {933, BIND_KIND_EDIT, &sMarlo.microFeed, nullptr, BIND_APPLY_DISABLED, 4, 1, -70, 70, PendingValueHandler,
     0, nullptr, 0},
    PENDING(918, BIND_KIND_CHECK, &sMarlo.bidirectional, PendingValueHandler),
    PENDING(931, BIND_KIND_CHECK, &sMarlo.borderless, PendingValueHandler),
    {934, BIND_KIND_RADIO, nullptr, nullptr, BIND_APPLY_DISABLED, 2, 1, 934, 935, FeedHandler, 0, nullptr, 0},
    {935, BIND_KIND_RADIO, nullptr, nullptr, 0, 2, 1, 934, 935, FeedHandler, 0, nullptr, 0},
    {589, BIND_KIND_BUTTON, &sMarlo.rotation, &gMarloWork.rotation, BIND_BUTTON_VALUE, 2, 1, 0, 270,
     RotationButtonHandler, 0, nullptr, 0},
    {590, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, 0, 270, RotationButtonHandler, 0, nullptr, 0},
    {591, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, 0, 270, RotationButtonHandler, 0, nullptr, 0},
    {592, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, 0, 270, RotationButtonHandler, 0, nullptr, 0},
    {923, BIND_KIND_CHECK, &sMarlo.cut, &gMarloWork.cut, BIND_APPLY_DISABLED, 4, 1, 0, 1, CutHandler, 0,
     nullptr, 0},
    PENDING(930, BIND_KIND_RADIO, nullptr, BlackInkHandler),
};
const int gMarloPageBindingCount = sizeof gMarloPageBindings / sizeof gMarloPageBindings[0];

// Labels: the page title, then the controls.
static const DialogLabel kMarloPageLabels[] = {
    {LABEL_TITLE, 0, 0, IDS_MARLO_PAGE_LABEL_FIRST},
    {LABEL_CONTROL, 0, 7420, IDS_MARLO_PAGE_LABEL_FIRST + 1},
    {LABEL_CONTROL, 0, 7421, IDS_MARLO_PAGE_LABEL_FIRST + 3},
    {LABEL_CONTROL, 0, 7423, IDS_MARLO_PAGE_LABEL_FIRST + 4},
    {LABEL_CONTROL, 0, 7424, IDS_MARLO_PAGE_LABEL_FIRST + 5},
    {LABEL_CONTROL, 0, 7422, IDS_MARLO_PAGE_LABEL_FIRST + 6},
    {LABEL_CONTROL, 0, 918, IDS_MARLO_PAGE_LABEL_FIRST + 7},
    {LABEL_CONTROL, 0, 931, IDS_MARLO_PAGE_LABEL_FIRST + 8},
    {LABEL_CONTROL, 0, 934, IDS_MARLO_PAGE_LABEL_FIRST + 9},
    {LABEL_CONTROL, 0, 935, IDS_MARLO_PAGE_LABEL_FIRST + 10},
    {LABEL_CONTROL, 0, 923, IDS_MARLO_PAGE_LABEL_FIRST + 11},
};

static void ShowModelName(HWND page) {
    char name[128] = "";
    char current[sizeof QMPName];
    lstrcpynA(current, QMPName, sizeof current);
    // With no printer name the definition stays null and is passed on like that to the name
    // formatter.
    const PrinterDefinition* definition = current[0] ? FindPrinterDefinition(current) : nullptr;
    FormatPrinterModelName(definition, name, 1, sizeof name);
    SetDlgItemTextA(page, 3456, name);
    LOGFONTA font;
    HFONT base = (HFONT)SendMessageA(page, WM_GETFONT, 0, 0);
    // The bold font is made once per page from the page's own font. If the page has no font set or
    // its data can't be read, the label keeps the font it has.
    if (!sMarlo.boldFont && base && GetObjectA(base, sizeof font, &font)) {
        font.lfWeight = FW_BOLD;
        sMarlo.boldFont = CreateFontIndirectA(&font);
    }
    // The control uses the font but doesn't own it, so the handle has to live as long as the page;
    // WM_DESTROY deletes it.
    if (sMarlo.boldFont) SendDlgItemMessageA(page, 3456, WM_SETFONT, (WPARAM)sMarlo.boldFont, FALSE);
}

static void OnMarloPageInit(HWND page) {
    BeginTableDialog(page, 120, kMarloPageLabels, sizeof kMarloPageLabels / sizeof kMarloPageLabels[0],
                     gMarloPageBindings, gMarloPageBindingCount, 1);
    for (HWND& button : gRotationButtonWindows) button = nullptr;
    // The names must be in memory before the table is shown, because StoreMarloComboSelection
    // copies the selected name's text.
    LoadNameLists();
    ShowModelName(page);
    ShowTableDialog(page, gMarloPageBindings, gMarloPageBindingCount);
    SetFocus(GetDlgItem(page, 927));
}

static void OnMarloPageDrawItem(HWND page, DRAWITEMSTRUCT* item) {
    // The four rotation buttons 589 to 592 become positions 0 to 3; other owner-drawn controls are
    // ignored.
    int position = (int)item->CtlID - 589;
    if (position < 0 || position > 3) return;
    // Made at the first draw, when the button height is known, and shared by all four buttons. The
    // font takes seven eighths of the height: 24 pixels give 21.
    if (!gRotationButtonFont) {
        int size = item->rcItem.bottom - item->rcItem.top;
        gRotationButtonFont =
            CreateFontA(size - size / 8, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_ONLY_PRECIS,
                        CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FIXED_PITCH, "Times New Roman");
    }
    gRotationButtonWindows[position] = item->hwndItem;
    DrawOrientationButton(item->hwndItem, item->hDC, position, sMarlo.rotation);
    (void)page;
}

// Reads a micro feed edit that hasn't been taken over yet, then releases the drawing resources. It
// can run repeatedly, because the edit id and the font handle are reset; the next draw makes a new
// font.
static void OnMarloPageLeave(HWND page) {
    if (gChangedEditId == 933) {
        gChangedEditId = 0;
        ReadDialogControl(page, FindBindingRow(gMarloPageBindings, gMarloPageBindingCount, 933));
    }
    if (gRotationButtonFont) DeleteObject(gRotationButtonFont);
    gRotationButtonFont = nullptr;
    for (HWND& button : gRotationButtonWindows) button = nullptr;
}

INT_PTR CALLBACK MarloSetupDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnMarloPageInit(page);
            // FALSE tells the dialog manager to leave the focus where OnMarloPageInit put it, on
            // the microweave combo.
            return FALSE;
        case WM_DRAWITEM:
            OnMarloPageDrawItem(page, (DRAWITEMSTRUCT*)lParam);
            return TRUE;
        case WM_COMMAND:
            HandleDialogCommand(page, wParam, lParam, gMarloPageBindings, gMarloPageBindingCount);
            return TRUE;
        case WM_NOTIFY:
            switch (((NMHDR*)lParam)->code) {
                case PSN_KILLACTIVE:
                    OnMarloPageLeave(page);
                    // A notification's answer goes through DWLP_MSGRESULT, and the TRUE returned
                    // below makes it count. FALSE here lets the page lose activation.
                    SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
                    return TRUE;
                case PSN_HELP:
                    gHelpContext = 120;
                    // Help is sent through the normal command path as command 4, with
                    // PAGE_COMMAND_MARK in the high word where a notification code would be.
                    HandleDialogCommand(page, MAKEWPARAM(4, PAGE_COMMAND_MARK), 0, gMarloPageBindings,
                                        gMarloPageBindingCount);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // The child controls still exist during WM_DESTROY, so a late micro feed edit can
            // still be read.
            OnMarloPageLeave(page);
            if (sMarlo.boldFont) DeleteObject(sMarlo.boldFont);
            sMarlo.boldFont = nullptr;
            return FALSE;
    }
    return FALSE;
}

// ---- Apply and the change test ---------------------------------------------------

bool MarkPrinterPageDirty(const ControlBinding* row) {
    if (!row) return false;
    bool changed = false;
    // Media choices live in gMarloWork by list, not in the per-model arrays, so all the lists are
    // compared with their active settings.
    if (row->controlId == 932) {
        for (int i = 0; i < MARLO_MEDIA_LISTS; i++)
            changed = changed || gMarloWork.media[i] != *kMediaSettings[i];
    } else {
        const int32_t* pending = PendingArray(row->controlId, gMarloSelectionsEdit);
        const int32_t* active = PendingArray(row->controlId, gMarloSelections);
        if (!pending) return false;
        // Compares the entries of all models, so an edit made before switching to another model
        // counts as well.
        changed = memcmp(pending, active, sizeof(int32_t) * MARLO_MODELS) != 0;
    }
    // Only ever sets the changed mark and does so once; equal values don't clear a mark set
    // earlier. The return value says that the row was one that can be compared, not that it
    // differed.
    if (changed && !gEnvironmentChanged) {
        gEnvironmentChanged = 1;
        EnableSaveEnvironmentMenuItem(1);
    }
    return true;
}

// With a null page the dialog steps are skipped and the pending values are applied as they stand.
void ApplyMarloPageSelections(HWND page) {
    if (page) {
        // Takes over an unfinished micro feed edit first, so that the comparison and copying below
        // see the new number.
        if (gChangedEditId == 933) OnMarloPageLeave(page);
        ApplyDialogControls(page, DIALOG_KIND_PRINTER_SETTINGS, gMarloPageBindings, gMarloPageBindingCount);
    }
    // The comparison has to come before the copying and before ExchangeMarloSettings, which make
    // the two sides equal and would hide the change.
    for (int id : {918, 925, 926, 927, 928, 931, 932, 933, 934}) {
        // A bare row is enough, because MarkPrinterPageDirty reads nothing but the control id.
        ControlBinding row = {};
        row.controlId = (uint16_t)id;
        MarkPrinterPageDirty(&row);
    }
    // Only the working model's entries are copied. Edits made for other models stay pending.
    int m = ClampModel(gMarloWork.model - MARLO_FIRST_MODEL);
    MarloSelections& active = gMarloSelections;
    const MarloSelections& pending = gMarloSelectionsEdit;
    active.weave[m] = pending.weave[m];
    active.bidirectional[m] = pending.bidirectional[m];
    active.borderless[m] = pending.borderless[m];
    active.rollFed[m] = pending.rollFed[m];
    active.paperFeed[m] = pending.paperFeed[m];
    active.modeOption[m] = pending.modeOption[m];
    // Must precede the two lines below, since it sets the dpi pair they hand to the layout.
    ExchangeMarloSettings(0);
    gLayoutResolutionWork[0] = gMarloDpiX;
    gLayoutResolutionWork[1] = gMarloDpiY;
}

int MarloPageBorderless() {
    // The index is checked here, not clamped, so a model number outside the Marlo range gives 0
    // instead of the setting of the first or last model.
    int model = MarloModel - MARLO_FIRST_MODEL;
    return model >= 0 && model < MARLO_MODELS && gMarloSelections.borderless[model] != 0;
}
