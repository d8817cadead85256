// The printer set-up sheet of commands 39-41, run as the commands run it and
// driven from a thread timer as an operator would: names typed, combo items
// chosen, the action button and OK pressed, the real message boxes read and
// answered; then the definition list is checked.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "output/Output.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "support/DialogDriver.h"
#include "support/RawPrinters.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// The struct starts zeroed, so its next link and every field not set here are null or zero.
// lstrcpynA cuts an overlong name or port name to the size of its field and still terminates it.
PrinterDefinition Definition(const char* name, int type, int model, int portIndex, const char* portName) {
    PrinterDefinition d = {};
    lstrcpynA(d.name, name, sizeof d.name);
    lstrcpynA(d.portName, portName, sizeof d.portName);
    d.type = type;
    d.model = model;
    d.portIndex = portIndex;
    return d;
}

// Copies the names in list order, so comparing the result with an expected vector checks order and
// number as well as spelling. The copies stay valid after the list is freed.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next) names.push_back(node->name);
    return names;
}

// The match is exact and case-sensitive, unlike the sheet's own duplicate check, and the first hit
// wins. The result points into the live list, so it must not be used after FreePrinterDefinitions;
// a missing name gives null.
PrinterDefinition* Find(const std::string& name) {
    for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next)
        if (name == node->name) return node;
    return nullptr;
}

// The first line of a string-table message, as its box starts.
std::string MessageStart(UINT id) {
    char text[512] = "";
    LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    std::string s = text;
    // Without a line break find returns npos, and substr then gives back the whole text.
    // "Question\nDetails" would give "Question".
    return s.substr(0, s.find('\n'));
}

// A stand-in main window that keeps the commands posted to it.
std::vector<WORD> gPostedCommands;
// Keeps the command id from the low word of wParam and drops the notification code. Posted
// commands get here only when the thread dispatches its messages, so the queue must be pumped
// before gPostedCommands is read.
LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) gPostedCommands.push_back(LOWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}
HWND RecorderWindow() {
    // The static initializer registers the class and creates the window once per process; a second
    // registration of the same class name would fail. The window is never made visible, and all
    // the runs share it.
    static HWND window = [] {
        WNDCLASSA c = {};
        c.lpfnWndProc = RecorderProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "QMSetupTestMain";
        RegisterClassA(&c);
        return CreateWindowA("QMSetupTestMain", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    }();
    return window;
}

struct SheetRun {
    std::vector<std::string> boxes;
    bool finished;
};

SheetRun RunSheet(int command, std::vector<DialogStep> steps) {
    gResourceInstance = GetModuleHandleA(nullptr);
    // With no recorder installed the sheet raises real message boxes, which the driver has to read
    // and answer.
    gMessageBoxRecorder = nullptr;
    gMainWindow = RecorderWindow();
    gPostedCommands.clear();
    DialogDriver driver(std::move(steps), 15000);
    // ShowPrinterSetupSheet blocks in its own modal loop, so the steps have to be played from
    // within Run while that call is still open.
    bool finished = driver.Run([&] { ShowPrinterSetupSheet(command); });
    // A command posted by the sheet may still be queued when it returns. The loop must run while
    // gMainWindow is set: with a null window the filter would let through the messages of every
    // window of the thread, and the recorder is to get its commands before the run is judged.
    MSG message;
    while (PeekMessageA(&message, gMainWindow, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    gMainWindow = nullptr;
    return {driver.boxes, finished};
}

// A negative index, as Selected returns when nothing is chosen, gives an empty string instead of a
// request to the combo. CB_GETLBTEXT takes no buffer size, so an item must fit in 300 bytes with
// its terminator.
std::string ComboItem(HWND page, int id, int index) {
    char text[300] = "";
    if (index >= 0) SendDlgItemMessageA(page, id, CB_GETLBTEXT, index, (LPARAM)text);
    return text;
}
// Returns CB_ERR, which is -1, when no item is selected; the tests below use that to recognise a
// value the combo does not offer.
int Selected(HWND page, int id) {
    return (int)SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
}

// ---- two raw Windows printers in the test prefix, their ports piped into files ----

const char* const kRawPrinters[2] = {"QM Setup Raw A", "QM Setup Raw B"};

// Owns the two test printers for the length of a test. The && skips the second one if the first
// cannot be added, while the destructor asks for both to be removed either way. It also runs when
// a REQUIRE ends the test early, and it lists the Windows printers again once the two are gone.
struct RawPrinters {
    bool ok;
    RawPrinters() {
        const char* build = getenv("QM_BUILD_DIR");
        // The base is a file name prefix, not a folder: with QM_BUILD_DIR unset the first printer
        // writes to /tmp/setup-sheet-a.prn.
        std::string base = std::string(build ? build : "/tmp") + "/setup-sheet-";
        ok = AddRawTestPrinter(kRawPrinters[0], "LPR:qmsetupa", base + "a.prn") &&
             AddRawTestPrinter(kRawPrinters[1], "LPR:qmsetupb", base + "b.prn");
    }
    ~RawPrinters() {
        for (const char* name : kRawPrinters) RemoveRawTestPrinter(name);
        ListWindowsPrinters();
    }
};

}  // namespace

TEST_CASE("the printer set-up sheet: its edge cases", "[setup]") {
    // The expected texts are read from the string table, so a reworded message does not break the
    // cases. The numbers in these names are the ones the case titles use.
    const std::string b521 = MessageStart(IDS_ONE_PRINTER_REQUIRED),
                      b517 = MessageStart(IDS_PRINTER_NAME_MISSING),
                      b363 = MessageStart(IDS_PRINTER_NAME_EXISTS),
                      b519 = MessageStart(IDS_ADD_PRINTER_QUESTION),
                      b520 = MessageStart(IDS_CHANGE_PRINTER_QUESTION),
                      b216 = MessageStart(IDS_VALUE_ABOVE_MAXIMUM);
    const std::string longName(300, 'n');
    // One row is a complete run: the list to start from, the command, the operator's steps, then
    // the boxes and names expected. The steps of every row end with an IDOK or IDCANCEL command,
    // because the sheet is modal and the run lasts until it closes. An Answer stands before the
    // step that raises its box.
    struct Case {
        const char* what;
        std::vector<PrinterDefinition> before;
        int command;
        std::vector<DialogStep> steps;
        std::vector<std::string> boxes;       // the boxes' first lines, in order
        std::vector<std::string> namesAfter;  // the list afterwards
    } cases[] = {
        {"the last printer removed: 521, then the add sheet is asked for",
         {Definition("Solo", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none")},
         CMD_REMOVE_PRINTER,
         {Click(IDC_PRINTER_ACTION), Command(IDOK)},
         {b521},
         {}},
        {"add with an empty name: 517, nothing added",
         {Definition("Alpha", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none")},
         CMD_ADD_PRINTER,
         {Click(IDC_PRINTER_ACTION), Command(IDCANCEL)},
         {b517},
         {"Alpha"}},
        {"add a name differing only in case: 363 on leaving the field and on Add",
         {Definition("Proofer", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none")},
         CMD_ADD_PRINTER,
         {TypeText(IDC_PRINTER_NAME, "PROOFER"), Click(IDC_PRINTER_ACTION), Command(IDCANCEL)},
         {b363, b363},
         {"Proofer"}},
        {"a typed name and OK without Add: 519, Yes adds it",
         {Definition("Alpha", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none")},
         CMD_ADD_PRINTER,
         {TypeText(IDC_PRINTER_NAME, "Beta"), Answer(IDYES), Command(IDOK)},
         {b519},
         {"Alpha", "Beta"}},
        {"a typed name and OK, No: nothing added",
         {Definition("Alpha", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none")},
         CMD_ADD_PRINTER,
         {TypeText(IDC_PRINTER_NAME, "Beta"), Answer(IDNO), Command(IDOK)},
         {b519},
         {"Alpha"}},
        {"a name of 300 characters: 216, cut to 127",
         {Definition("Alpha", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none")},
         CMD_ADD_PRINTER,
         {TypeText(IDC_PRINTER_NAME, longName), Click(IDC_PRINTER_ACTION), Command(IDOK)},
         {b216},
         {"Alpha", std::string(127, 'n')}},
        {"a name of exactly 127 characters: no warning",
         {Definition("Alpha", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none")},
         CMD_ADD_PRINTER,
         {TypeText(IDC_PRINTER_NAME, std::string(127, 'm')), Click(IDC_PRINTER_ACTION), Command(IDOK)},
         {},
         {"Alpha", std::string(127, 'm')}},
        {"an HP printer on LPT2 edited, OK untouched: no question, no change",
         {Definition("Plotter", PRINTER_HP, HP_2000, 1, "LPT2")},
         CMD_EDIT_PRINTER,
         {Command(IDOK)},
         {},
         {"Plotter"}},
        {"an HP printer on LPT2 edited, Edit pressed untouched: no change",
         {Definition("Plotter", PRINTER_HP, HP_2000, 1, "LPT2")},
         CMD_EDIT_PRINTER,
         {Click(IDC_PRINTER_ACTION), Command(IDOK)},
         {},
         {"Plotter"}},
        {"an edited model and OK without Edit: 520, Yes changes it",
         {Definition("Proof", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none")},
         CMD_EDIT_PRINTER,
         {Select(IDC_PRINTER_MODEL, 1), Answer(IDYES), Command(IDOK)},
         {b520},
         {"Proof"}},
    };
    // Catch runs the test body again for each section, so the table is rebuilt each time and no
    // row sees what another one changed.
    for (Case& c : cases) {
        SECTION(c.what) {
            FreePrinterDefinitions();
            for (const PrinterDefinition& d : c.before) AddPrinterDefinition(&d);
            std::vector<PrinterDefinition> before(c.before);
            SheetRun run = RunSheet(c.command, c.steps);
            CHECK(run.finished);
            // The count has to be a REQUIRE, since the loop below indexes run.boxes by the number
            // of expected boxes.
            REQUIRE(run.boxes.size() == c.boxes.size());
            // rfind with position 0 can match only at the very start, so this is a "begins with"
            // test. The rest of the box, such as further lines, is not compared.
            for (size_t i = 0; i < c.boxes.size(); i++) CHECK(run.boxes[i].rfind(c.boxes[i], 0) == 0);
            CHECK(Names() == c.namesAfter);
            // Comparing the whole vector demands exactly one posted command. The sheet does not
            // open the add sheet itself but leaves that to the main window.
            if (c.command == CMD_REMOVE_PRINTER) CHECK(gPostedCommands == std::vector<WORD>{CMD_ADD_PRINTER});
            // These checks are switched on by the words "HP printer" in the case title, so a
            // retitled row must keep them. Port index 1 belongs to "LPT2": the index counts from
            // 0.
            if (std::string(c.what).find("HP printer") != std::string::npos) {
                PrinterDefinition* d = Find("Plotter");
                REQUIRE(d);
                CHECK(d->type == PRINTER_HP);
                CHECK(d->model == HP_2000);
                CHECK(d->portIndex == 1);
                CHECK(std::string(d->portName) == "LPT2");
            }
            // Chosen by title as well. The row starts with MARLO_L40 and selects combo item 1,
            // which has to end up as MARLO_L45 in the definition.
            if (std::string(c.what).find("edited model") != std::string::npos)
                CHECK(Find("Proof")->model == MARLO_L45);
        }
    }
    FreePrinterDefinitions();
}

TEST_CASE("the set-up sheet lists two raw Windows printers before None; the second stores port 8",
          "[setup]") {
    RawPrinters printers;
    REQUIRE(printers.ok);
    FreePrinterDefinitions();
    PrinterDefinition alpha = Definition("Alpha", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none");
    AddPrinterDefinition(&alpha);
    std::vector<std::string> items;
    // The ports are read while the page still exists and are checked after the sheet has closed;
    // items is captured by reference and outlives the run. Port item 1 is then chosen for the new
    // printer.
    SheetRun run = RunSheet(CMD_ADD_PRINTER, {Call([&](HWND page) {
                                                  int n = (int)SendDlgItemMessageA(page, IDC_PRINTER_PORT,
                                                                                   CB_GETCOUNT, 0, 0);
                                                  for (int i = 0; i < n; i++)
                                                      items.push_back(ComboItem(page, IDC_PRINTER_PORT, i));
                                              }),
                                              TypeText(IDC_PRINTER_NAME, "Raw"), Select(IDC_PRINTER_PORT, 1),
                                              Click(IDC_PRINTER_ACTION), Command(IDOK)});
    CHECK(run.finished);
    CHECK(run.boxes.empty());
    // One entry per Windows printer plus the closing "None". A REQUIRE, because back() below needs
    // a list that is not empty.
    REQUIRE(items.size() == (size_t)gWindowsPrinterAtomCount + 1);
    CHECK(items.back() == "None");
    // The two test printers are among the Windows printers, in enumeration order.
    int found = 0;
    // The bound i + 1 leaves out the closing "None". Each match adds 1, and other printers
    // installed on the machine may stand between or around the two.
    for (size_t i = 0; i + 1 < items.size(); i++)
        for (const char* name : kRawPrinters) found += items[i] == name;
    CHECK(found == 2);
    PrinterDefinition* raw = Find("Raw");
    REQUIRE(raw);
    // Combo item 1 is stored as port index 8, so the position in the combo must not be taken for
    // the stored index.
    CHECK(raw->portIndex == 8);
    CHECK(std::string(raw->portName) == items[1]);
    CHECK(raw->type == PRINTER_MARLO);

    // An HP definition on LPT2 given a raw printer's port keeps its maker and model.
    PrinterDefinition plotter = Definition("Plotter", PRINTER_HP, HP_3000, 1, "LPT2");
    AddPrinterDefinition(&plotter);
    // QMPName holds the name of the current printer. Setting it makes the edit sheet open on
    // "Plotter", which the first step confirms before anything is changed.
    lstrcpynA(QMPName, "Plotter", sizeof QMPName);
    run =
        RunSheet(CMD_EDIT_PRINTER,
                 {Call([&](HWND page) {
                      CHECK(ComboItem(page, IDC_PRINTER_NAME, Selected(page, IDC_PRINTER_NAME)) == "Plotter");
                      CHECK(Selected(page, IDC_PRINTER_MAKER) == -1);  // the maker list has no "HP"
                      CHECK(Selected(page, IDC_PRINTER_PORT) == -1);   // nor LPT2
                  }),
                  Select(IDC_PRINTER_PORT, 1), Click(IDC_PRINTER_ACTION), Command(IDOK)});
    CHECK(run.finished);
    CHECK(run.boxes.empty());
    PrinterDefinition* edited = Find("Plotter");
    REQUIRE(edited);
    // The maker combo had no selection when Edit was pressed. An empty selection must therefore
    // leave type and model as they were, while the port chosen in the same sheet is taken over.
    CHECK(edited->type == PRINTER_HP);
    CHECK(edited->model == HP_3000);
    CHECK(edited->portIndex == 8);
    CHECK(std::string(edited->portName) == items[1]);
    // The current printer's definition was selected again: the jobs use the new port.
    CHECK(Printer == PRINTER_HP);
    // LPT holds the port index plus 250, so port 8 gives 258; the definition's old LPT2 would give
    // 251.
    CHECK(LPT == 250 + 8);
    CHECK(HPModel == HP_3000);
    QMPName[0] = 0;
    FreePrinterDefinitions();
}

TEST_CASE("editing the current printer's definition makes the jobs use it at once", "[setup]") {
    FreePrinterDefinitions();
    PrinterDefinition current = Definition("Current", PRINTER_MARLO, MARLO_L40, PORT_NONE, "none");
    AddPrinterDefinition(&current);
    lstrcpynA(QMPName, "Current", sizeof QMPName);
    // Makes MARLO_L40 the model in use before the sheet opens, so that the MARLO_L45 seen at the
    // end can only come from the edit.
    REQUIRE(SelectPrinterDefinition(QMPName, 0));
    REQUIRE(MarloModel == MARLO_L40);
    std::string shownModel;
    SheetRun run =
        RunSheet(CMD_EDIT_PRINTER,
                 {Call([&](HWND page) {
                      CHECK(ComboItem(page, IDC_PRINTER_NAME, Selected(page, IDC_PRINTER_NAME)) == "Current");
                      shownModel = ComboItem(page, IDC_PRINTER_MODEL, Selected(page, IDC_PRINTER_MODEL));
                  }),
                  Select(IDC_PRINTER_MODEL, 1), Click(IDC_PRINTER_ACTION), Command(IDOK)});
    CHECK(run.finished);
    CHECK(run.boxes.empty());
    char name[128];
    GetModelDisplayName(PRINTER_MARLO, MARLO_L40, name, sizeof name);
    // The sheet must open on the model stored in the definition, not simply on the first item of
    // the combo.
    CHECK(shownModel == name);
    CHECK(Find("Current")->model == MARLO_L45);
    // The test does not select the definition again after the edit, so the sheet itself has to
    // bring the job setting up to date.
    CHECK(MarloModel == MARLO_L45);
    CHECK(Printer == PRINTER_MARLO);
    QMPName[0] = 0;
    FreePrinterDefinitions();
}

TEST_CASE("the first printer added becomes the current one", "[setup]") {
    FreePrinterDefinitions();
    // An empty name means no current printer, the state in which an added printer has to become
    // the current one.
    QMPName[0] = 0;
    SheetRun run =
        RunSheet(CMD_ADD_PRINTER, {TypeText(IDC_PRINTER_NAME, "First"), Select(IDC_PRINTER_MODEL, 1),
                                   Click(IDC_PRINTER_ACTION), Command(IDOK)});
    CHECK(run.finished);
    CHECK(run.boxes.empty());
    CHECK(Names() == std::vector<std::string>{"First"});
    CHECK(std::string(QMPName) == "First");
    // Besides the name, the new definition's values must be in force: model item 1 is MARLO_L45.
    CHECK(MarloModel == MARLO_L45);
    QMPName[0] = 0;
    FreePrinterDefinitions();
}
