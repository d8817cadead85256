// The job-queue pane under Xvfb, found by its class and control ids: the
// columns and the cell texts, the tool-bar commands reordering entries, the
// Done selection greying the Job list's buttons, Delete keeping printing
// entries, the combo boxes' items.
#include <catch2/catch.hpp>
#include <windows.h>
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "queue/DragDrop.h"
#include "queue/JobLists.h"
#include "queue/JobQueueWindow.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/EnvironmentFiles.h"
#include "shell/EnvironmentIndex.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/SpoolerFile.h"
#include "pipeline/WorkerThreads.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {
// A main window, the spooler block with one queue (scratch folders), two
// printer definitions and one environment, and the pane made by
// CreateJobQueueWindow.
struct Pane {
  HWND main = nullptr, pane = nullptr, jobView = nullptr, doneView = nullptr;
  std::string folder;
  // The spooler globals point straight at this array, so a Pane has to stay where it was built and
  // outlive everything that uses the queue.
  SpoolQueue queues[1]{};
  // The globals that the constructor overwrites are kept here and put back by the destructor, so
  // that test cases do not see each other's queues, lists or main window.
  SpoolQueue* savedQueues;
  short savedCount;
  JobList *savedJob, *savedDone;
  HWND savedMain;
  MessageBoxRecorder boxes;
  // Job numbers start at 1 in each Pane. The tests rely on it: the first Add writes QJB_0001.tmp,
  // the second QJB_0002.tmp.
  int nextNumber = 1;

  Pane() {
    savedQueues = gSpoolQueues, savedCount = gSpoolQueueCount, savedJob = gJobList, savedDone = gDoneList;
    savedMain = gMainWindow;
    if (!gResourceInstance) gResourceInstance = GetModuleHandleA(nullptr);
    folder = MakeScratchFolder("pane");
    CreateDirectoryA((folder + "Done").c_str(), nullptr);
    // The queue holds its folder names as atoms. Both texts end in a backslash, so a file name can
    // be appended directly.
    queues[0].texts[QUEUE_MONITORED_FOLDER] = AddAtomA(folder.c_str());
    queues[0].texts[QUEUE_DONE_FOLDER] = AddAtomA((folder + "Done\\").c_str());
    gSpoolQueues = queues, gSpoolQueueCount = 1, gCurrentSpoolQueue = 0;
    // Zeroed with calloc, so both lists start with no entries, no selection and no flags; the
    // destructor releases them with free.
    gJobList = (JobList*)calloc(1, sizeof(JobList));
    gDoneList = (JobList*)calloc(1, sizeof(JobList));
    // The class stays registered for the life of the process. For every Pane after the first this
    // call fails because the class exists, and the earlier registration serves.
    WNDCLASSA type{};
    type.lpfnWndProc = JobQueueWndProc;
    // A system colour used as a class brush has to be passed as its index plus one.
    type.hbrBackground = (HBRUSH)(COLOR_MENU + 1);
    type.lpszClassName = "QMARCH:JOBQ";
    RegisterClassA(&type);
    // A plain STATIC window stands in for the main window. It is created hidden; the tests that
    // need it on the screen show it themselves.
    main = CreateWindowA("STATIC", "main", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1000, 700, nullptr, nullptr,
                         nullptr, nullptr);
    gMainWindow = main;
    // Added in this order on purpose: the combo box test expects "Banner" before "Proofer", so it
    // would notice a list that is merely in order of insertion.
    for (const char* name : {"Proofer", "Banner"}) {
      PrinterDefinition d{};
      lstrcpynA(d.name, name, sizeof d.name);
      d.type = PRINTER_HP;
      AddPrinterDefinition(&d);
    }
    lstrcpynA(QMPName, "Proofer", sizeof QMPName);
    EnvironmentIndexFields fields{};
    // The environment is filed under the current printer's type. A printer of another type
    // therefore has none, which the test of the refused printer uses.
    fields.type = Printer;
    AddEnvironmentIndexEntry(&fields, "proofing", nullptr);
    REQUIRE(CreateJobQueueWindow() == 1);
    pane = FindWindowExA(main, nullptr, "QMARCH:JOBQ", nullptr);
    REQUIRE(pane == gJobQueueWindow);
    jobView = GetDlgItem(pane, IDC_QUEUE_JOB_LIST);
    doneView = GetDlgItem(pane, IDC_QUEUE_DONE_LIST);
    REQUIRE(jobView);
    REQUIRE(doneView);
  }
  ~Pane() {
    // Destroying the main window destroys the pane with it. This comes first because window
    // procedures still receive messages while they go down, and the lists must exist until then.
    DestroyWindow(main);
    gJobQueueWindow = nullptr;
    free(gJobList);
    free(gDoneList);
    gJobList = savedJob, gDoneList = savedDone;
    gMainWindow = savedMain;
    // The queue is given by number only, so this has to run before gSpoolQueues is set back to the
    // saved array.
    ClearSpoolerQueue(0, 0);
    gSpoolQueues = savedQueues, gSpoolQueueCount = savedCount;
    FreePrinterDefinitions();
    FreeEnvironmentIndex();
    QMPName[0] = 0;
    RemoveFolderTree(folder);
  }

  // An entry for a job file NAME, released or on hold, added as the intake does.
  int Add(const char* name, bool released, JobList* list = nullptr) {
    // Without a list the entry goes to the Job list.
    list = list ? list : gJobList;
    QueueEntry entry{};
    entry.flags = released ? ENTRY_RELEASED : 0;
    entry.position = -1;
    entry.kindFlags = 0x4; // PostScript
    entry.sizeLow = 2048;
    std::string path = "C:\\incoming\\" + std::string(name);
    // The added 1 copies the terminating zero too.
    memcpy(entry.item, path.c_str(), path.size() + 1);
    // The offset of the file name within the path, here 12. It lets the first column show
    // "held.ps" for "C:\incoming\held.ps".
    entry.item[ITEM_IMAGE_NAME_OFFSET] = (uint8_t)strlen("C:\\incoming\\");
    uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
    PackJobDescriptor(&entry, descriptor);
    int number = nextNumber++;
    // The name has four digits only while the number has one, so a Pane takes at most nine
    // entries. The file is written before the entry is added, into the folder that belongs to the
    // list.
    WriteFileContents(folder + (list == gDoneList ? "Done\\" : "") + "QJB_000" + std::to_string(number) + ".tmp",
                      "%!PS\n");
    return AddQueueEntry(descriptor, number, 0, list);
  }
  static std::string Cell(HWND view, int row, int column) {
    char text[260] = "";
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(view, LVM_GETITEMTEXTA, row, (LPARAM)&item);
    return text;
  }
  // Joins the first two columns, as in "held.ps On hold", so that one comparison covers the order
  // of the rows, their names and their status.
  std::vector<std::string> Names(HWND view) const {
    std::vector<std::string> names;
    int count = (int)SendMessageA(view, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) names.push_back(Cell(view, i, 0) + " " + Cell(view, i, 1));
    return names;
  }
  // Selects the rows and tells the pane as a click does.
  void Select(HWND view, std::vector<int> rows) {
    // An index of -1 addresses all rows: with the mask set and the state zero, the old selection
    // is cleared before the new rows are marked.
    LVITEMA none{};
    none.stateMask = LVIS_SELECTED;
    SendMessageA(view, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
    for (int row : rows) {
      LVITEMA state{};
      state.stateMask = state.state = LVIS_SELECTED;
      SendMessageA(view, LVM_SETITEMSTATE, row, (LPARAM)&state);
    }
    // The notification is sent by hand after the rows are marked, so the pane finds the final
    // selection in the view. With no rows the item is -1, as for a click beside the entries.
    NMITEMACTIVATE note{};
    note.hdr.hwndFrom = view;
    note.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(view);
    note.hdr.code = LVN_ITEMACTIVATE;
    note.iItem = rows.empty() ? -1 : rows[0];
    SendMessageA(pane, WM_NOTIFY, note.hdr.idFrom, (LPARAM)&note);
  }
  // SendMessage returns only after the pane has handled the command, so the tests can check the
  // result on the next line.
  void Command(int id) { SendMessageA(pane, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Takes the button's command id and returns its picture index, counted from IDB_QUEUE_ACTIVATE.
  // A greyed button shows the picture after its own: Activate gives 0 when usable and 1 when
  // greyed.
  int Picture(int button) const {
    return (int)SendMessageA(GetDlgItem(pane, IDC_QUEUE_TOOL_BAR), TB_GETBITMAP, button, 0);
  }
};
} // namespace

TEST_CASE("The pane holds its controls and the eight columns", "[pane]") {
  Pane p;
  for (int id : {IDC_QUEUE_MENU_BAR, IDC_QUEUE_TOOL_BAR, IDC_QUEUE_PRINTER_COMBO, IDC_QUEUE_ENVIRONMENT_COMBO,
                 IDC_QUEUE_RIP_ON, IDC_QUEUE_RIP_OFF, IDC_QUEUE_RECEIVE_ON_HOLD, IDC_QUEUE_JOB_CAPTION,
                 IDC_QUEUE_DONE_CAPTION, IDC_QUEUE_SEPARATOR})
    CHECK(GetDlgItem(p.pane, id) != nullptr);
  CHECK(SendMessageA(GetDlgItem(p.pane, IDC_QUEUE_RIP_OFF), BM_GETCHECK, 0, 0) == BST_CHECKED);
  char text[64];
  GetWindowTextA(GetDlgItem(p.pane, IDC_QUEUE_RIP_ON), text, sizeof text);
  CHECK(std::string(text) == "RIP On");
  GetWindowTextA(GetDlgItem(p.pane, IDC_QUEUE_RECEIVE_ON_HOLD), text, sizeof text);
  CHECK(std::string(text) == "Receive on hold");
  const char* headers[8] = {"File name", "Status", "Copies", "Dimensions", "File type", "File size",
                            "Date and time", "Pages"};
  for (HWND view : {p.jobView, p.doneView}) {
    RECT client;
    GetClientRect(view, &client);
    for (int c = 0; c < 8; ++c) {
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = text;
      column.cchTextMax = sizeof text;
      REQUIRE(SendMessageA(view, LVM_GETCOLUMNA, c, (LPARAM)&column));
      CHECK(std::string(text) == headers[c]);
      // The first column takes a quarter of the view's client width, rounded down: 201 pixels give
      // 50.
      if (c == 0) CHECK(column.cx == client.right / 4);
    }
  }
  // The tool bar's buttons, its pictures from 5030 on.
  HWND bar = GetDlgItem(p.pane, IDC_QUEUE_TOOL_BAR);
  CHECK(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0) == 18);
  CHECK(p.Picture(IDC_QUEUE_OPEN) == IDB_QUEUE_OPEN - IDB_QUEUE_ACTIVATE);
  CHECK(p.Picture(IDC_QUEUE_PRINT_NOW) == IDB_QUEUE_PRINT_NOW + 1 - IDB_QUEUE_ACTIVATE); // nothing selected
  CHECK(SendMessageA(GetDlgItem(p.pane, IDC_QUEUE_MENU_BAR), TB_BUTTONCOUNT, 0, 0) == 5);
}

TEST_CASE("The cells show the entries' texts; tool-bar commands reorder the Job list", "[pane]") {
  Pane p;
  REQUIRE(p.Add("held.ps", false) >= 0);
  REQUIRE(p.Add("first.ps", true) >= 0);
  REQUIRE(p.Add("second.ps", true) >= 0);
  CHECK(p.Names(p.jobView) == std::vector<std::string>{"held.ps On hold", "first.ps Ready", "second.ps Ready"});
  // The columns count from 0 in the order of the headers: 2 is Copies, 4 File type, 7 Pages. Add
  // sets neither copies nor pages, yet both cells show 1.
  CHECK(Pane::Cell(p.jobView, 0, 2) == "1");
  CHECK(Pane::Cell(p.jobView, 0, 4) == "PostScript");
  CHECK(Pane::Cell(p.jobView, 0, 7) == "1");

  p.Select(p.jobView, {0});
  CHECK(gJobList->selectedCount == 1);
  CHECK(p.Picture(IDC_QUEUE_ACTIVATE) == IDB_QUEUE_ACTIVATE - IDB_QUEUE_ACTIVATE);
  // Activate releases the held entry and moves it from the first row to the end, behind those that
  // were already ready.
  p.Command(IDC_QUEUE_ACTIVATE);
  CHECK(p.Names(p.jobView) == std::vector<std::string>{"first.ps Ready", "second.ps Ready", "held.ps Ready"});

  // Rows are counted in the order left by the previous command: row 1 is now second.ps. Print Now
  // takes it to the front and marks it as priority.
  p.Select(p.jobView, {1});
  p.Command(IDC_QUEUE_PRINT_NOW);
  CHECK(p.Names(p.jobView) ==
        std::vector<std::string>{"second.ps Ready - Priority", "first.ps Ready", "held.ps Ready"});

  // Row 1 is now first.ps. Hold takes it behind the last entry, so held.ps moves up.
  p.Select(p.jobView, {1});
  p.Command(IDC_QUEUE_HOLD);
  CHECK(p.Names(p.jobView) ==
        std::vector<std::string>{"second.ps Ready - Priority", "held.ps Ready", "first.ps On hold"});

  // The only section, so the test case runs once and this follows the steps above. An empty
  // recorder means that Cancel brought up no message box.
  SECTION("Cancel does nothing while no job is processed") {
    p.Command(IDC_QUEUE_CANCEL);
    CHECK(p.boxes.boxes.empty());
  }
}

TEST_CASE("A Done selection clears the Job list's and greys Print Now, Activate and Hold", "[pane]") {
  Pane p;
  p.Add("waiting.ps", true);
  p.Add("printed.ps", true, gDoneList);
  // The Job list gets a selection first, so that there is one for the Done list to clear and
  // usable buttons to grey.
  p.Select(p.jobView, {0});
  CHECK(p.Picture(IDC_QUEUE_HOLD) == IDB_QUEUE_HOLD - IDB_QUEUE_ACTIVATE);
  p.Select(p.doneView, {0});
  CHECK(gDoneList->selectedCount == 1);
  // The selection is kept twice, as a count in the list and as a state in the view. Both are
  // checked, since either could be left behind.
  CHECK(gJobList->selectedCount == 0);
  CHECK(!(SendMessageA(p.jobView, LVM_GETITEMSTATE, 0, LVIS_SELECTED) & LVIS_SELECTED));
  CHECK(p.Picture(IDC_QUEUE_PRINT_NOW) == IDB_QUEUE_PRINT_NOW + 1 - IDB_QUEUE_ACTIVATE);
  CHECK(p.Picture(IDC_QUEUE_ACTIVATE) == IDB_QUEUE_ACTIVATE + 1 - IDB_QUEUE_ACTIVATE);
  CHECK(p.Picture(IDC_QUEUE_HOLD) == IDB_QUEUE_HOLD + 1 - IDB_QUEUE_ACTIVATE);
  // Delete stays usable, because it works on Done entries as well.
  CHECK(p.Picture(IDC_QUEUE_DELETE) == IDB_QUEUE_DELETE - IDB_QUEUE_ACTIVATE);
}

TEST_CASE("Delete removes the selected entries with their files but keeps a printing one", "[pane]") {
  Pane p;
  p.Add("one.ps", true);
  p.Add("two.ps", true);
  p.Add("three.ps", true);
  // Positions count from 0, so this is two.ps. A slot's index need not be its position, hence the
  // lookup.
  gJobList->slots[FindSlotAtPosition(gJobList, 1)].flags |= SLOT_PRINTING;
  NMHDR click{p.jobView, IDC_QUEUE_JOB_LIST, (UINT)NM_RCLICK}; // a right click selects the whole list
  SendMessageA(p.pane, WM_NOTIFY, IDC_QUEUE_JOB_LIST, (LPARAM)&click);
  CHECK(gJobList->selectedCount == 3);
  p.Command(IDC_QUEUE_DELETE);
  // All three were selected; one.ps and three.ps go, and the printing two.ps stays.
  CHECK(gJobList->entryCount == 1);
  REQUIRE(SendMessageA(p.jobView, LVM_GETITEMCOUNT, 0, 0) == 1);
  CHECK(Pane::Cell(p.jobView, 0, 0) == "two.ps");
  // The job numbers follow the order of the Add calls, so 0001 is the file of one.ps and 0002 that
  // of two.ps.
  CHECK(!PathExists(p.folder + "QJB_0001.tmp"));
  CHECK(PathExists(p.folder + "QJB_0002.tmp"));
  // The count drops to zero although two.ps, which was selected too, is still in the list.
  CHECK(gJobList->selectedCount == 0);
}

TEST_CASE("The combo boxes list the printers and the printer's environments, then \"Reload menu\"", "[pane]") {
  Pane p;
  auto items = [](HWND combo) {
    std::vector<std::string> texts;
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      char text[260];
      SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
      texts.push_back(text);
    }
    return texts;
  };
  HWND printers = GetDlgItem(p.pane, IDC_QUEUE_PRINTER_COMBO);
  HWND environments = GetDlgItem(p.pane, IDC_QUEUE_ENVIRONMENT_COMBO);
  CHECK(items(printers) == std::vector<std::string>{"Banner", "Proofer", "Reload menu"});
  // Index 1 is "Proofer", the name the constructor put in QMPName.
  CHECK(SendMessageA(printers, CB_GETCURSEL, 0, 0) == 1);
  CHECK(items(environments) == std::vector<std::string>{"proofing", "Reload menu"});
  // "Reload menu" refills both and keeps the current printer.
  SendMessageA(printers, CB_SETCURSEL, 2, 0);
  // CB_SETCURSEL does not notify the parent, unlike a choice made by the user, so the test sends
  // CBN_SELCHANGE itself.
  SendMessageA(p.pane, WM_COMMAND, MAKEWPARAM(IDC_QUEUE_PRINTER_COMBO, CBN_SELCHANGE), (LPARAM)printers);
  CHECK(items(printers) == std::vector<std::string>{"Banner", "Proofer", "Reload menu"});
  CHECK(SendMessageA(printers, CB_GETCURSEL, 0, 0) == 1);
  CHECK(std::string(QMPName) == "Proofer");

  // Their tips name them and their current choice.
  HWND tips = (HWND)SendMessageA(GetDlgItem(p.pane, IDC_QUEUE_TOOL_BAR), TB_GETTOOLTIPS, 0, 0);
  REQUIRE(tips);
  const struct {
    HWND combo;
    const char* text;
  } cases[] = {{printers, "Print definitions\n\"Proofer\""}, {environments, "Environment\n\"proofing\""}};
  for (const auto& c : cases) {
    TTTOOLINFOA tool{};
    // The size without the members added later, which older versions of the common controls accept
    // as well.
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.hwnd = p.pane;
    // A tool is looked up by its owner window and its id together; here the id is the combo box's
    // window handle.
    tool.uId = (UINT_PTR)c.combo;
    CHECK(SendMessageA(tips, TTM_GETTOOLINFOA, 0, (LPARAM)&tool));
    NMTTDISPINFOA ask{};
    ask.hdr.hwndFrom = tips;
    ask.hdr.idFrom = (UINT_PTR)c.combo;
    ask.hdr.code = TTN_NEEDTEXTA;
    // Says that idFrom is a window handle and not a control number.
    ask.uFlags = TTF_IDISHWND;
    SendMessageA(p.pane, WM_NOTIFY, 0, (LPARAM)&ask);
    REQUIRE(ask.lpszText);
    CHECK(std::string(ask.lpszText) == c.text);
    // A tooltip breaks its text at a newline only when a maximum width is set, and without one
    // this message returns -1. Both tips have two lines.
    CHECK(SendMessageA(tips, TTM_GETMAXTIPWIDTH, 0, 0) > 0);
  }
}

TEST_CASE("Choosing an environment loads it, but not while a job prints; a printer without one is refused",
          "[pane]") {
  Pane p;
  // The Pane does not restore these two globals, so the test keeps copies and puts them back at
  // its end.
  char keptFolder[sizeof EnvironmentPath], keptLast[sizeof LastEnvFile];
  lstrcpynA(keptFolder, EnvironmentPath, sizeof keptFolder);
  lstrcpynA(keptLast, LastEnvFile, sizeof keptLast);
  // Loading an environment derives the run's values again (the output
  // resolution among them): the later tests get theirs back.
  uint32_t keptResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
  lstrcpynA(EnvironmentPath, p.folder.c_str(), sizeof EnvironmentPath);
  // Emptied so that the checks below can tell whether an environment was loaded.
  LastEnvFile[0] = 0;
  // The file has the name of the index entry, "proofing", and lies in EnvironmentPath, where the
  // choice looks for it.
  std::string file = p.folder + "proofing.env";
  REQUIRE(SaveEnvironment(file.c_str(), 0) == 1);
  // Cleared after saving, so that the current settings do not count as changed when another
  // environment is chosen.
  gEnvironmentChanged = 0;
  HWND environments = GetDlgItem(p.pane, IDC_QUEUE_ENVIRONMENT_COMBO);
  // The control id has to belong to the combo box passed with it; the index counts from 0.
  auto choose = [&](HWND combo, int id, int index) {
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    SendMessageA(p.pane, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
  };

  // While a Job list entry prints nothing is loaded.
  REQUIRE(p.Add("a.ps", true) >= 0);
  int slot = FindQueueSlot(1, gJobList); // the first entry's job number
  REQUIRE(slot >= 0);
  // Marked as printing by hand, so no real print job has to run.
  gJobList->slots[slot].flags |= SLOT_PRINTING;
  choose(environments, IDC_QUEUE_ENVIRONMENT_COMBO, 0);
  CHECK(p.boxes.Saw(IDS_PANE_ENV_WHILE_PRINTING));
  CHECK(LastEnvFile[0] == 0);
  gJobList->slots[slot].flags &= ~SLOT_PRINTING;

  // Loaded and remembered; the printer stays.
  int32_t type = Printer;
  choose(environments, IDC_QUEUE_ENVIRONMENT_COMBO, 0);
  // Compared without regard to case, as Windows treats paths.
  CHECK(lstrcmpiA(LastEnvFile, file.c_str()) == 0);
  CHECK(Printer == type);

  // A printer of a type no environment serves: refused, the current one stays.
  PrinterDefinition marlo{};
  lstrcpynA(marlo.name, "Wide", sizeof marlo.name);
  marlo.type = PRINTER_MARLO;
  AddPrinterDefinition(&marlo);
  // Lays the pane out again so that the printer added just now is in the combo box before it is
  // searched for.
  LayoutJobQueuePane(p.pane, 0, 0, 1);
  HWND printers = GetDlgItem(p.pane, IDC_QUEUE_PRINTER_COMBO);
  // Looked up by its text, since its row depends on how the combo box orders the names.
  choose(printers, IDC_QUEUE_PRINTER_COMBO,
         (int)SendMessageA(printers, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Wide"));
  CHECK(p.boxes.Saw(IDS_PANE_NO_ENVIRONMENTS));
  CHECK(std::string(QMPName) == "Proofer");
  CHECK(Printer == type);
  char shown[64] = "";
  // The combo box had moved to "Wide" before the refusal, so it too has to go back, not just
  // QMPName.
  SendMessageA(printers, CB_GETLBTEXT, SendMessageA(printers, CB_GETCURSEL, 0, 0), (LPARAM)shown);
  CHECK(std::string(shown) == "Proofer");

  lstrcpynA(EnvironmentPath, keptFolder, sizeof EnvironmentPath);
  lstrcpynA(LastEnvFile, keptLast, sizeof LastEnvFile);
  gOutputResolution[0] = keptResolution[0], gOutputResolution[1] = keptResolution[1];
}

TEST_CASE("Dragging a list view's frame moves the border between the views, each keeping its minimum", "[pane]") {
  Pane p;
  auto height = [](HWND view) {
    RECT box;
    GetWindowRect(view, &box);
    return (int)(box.bottom - box.top);
  };
  auto width = [](HWND view) {
    RECT box;
    GetWindowRect(view, &box);
    return (int)(box.right - box.left);
  };
  // The sum of both heights is what has to stay the same while the border moves.
  int job = height(p.jobView), done = height(p.doneView), total = job + done;
  REQUIRE(job > 60);
  // The Job list's bottom frame drawn 40 pixels down, as a drag of it resizes it.
  SetWindowPos(p.jobView, nullptr, 0, 0, width(p.jobView), job + 40, SWP_NOMOVE | SWP_NOZORDER);
  CHECK(height(p.jobView) == job + 40);
  CHECK(height(p.doneView) == done - 40);
  // The Done list's top frame drawn to nearly nothing: it keeps its minimum.
  SetWindowPos(p.doneView, nullptr, 0, 0, width(p.doneView), 2, SWP_NOMOVE | SWP_NOZORDER);
  CHECK(height(p.doneView) >= 40);
  CHECK(height(p.jobView) + height(p.doneView) == total);
  // The pane keeps the share when it is resized.
  int share = height(p.jobView);
  RECT pane;
  GetClientRect(p.pane, &pane);
  // The pane grows by 100 pixels. The Job list has to get part of them, measured against its
  // height after the two drags and not the first one.
  SetWindowPos(p.pane, nullptr, 0, 0, pane.right, pane.bottom + 100, SWP_NOMOVE | SWP_NOZORDER);
  CHECK(height(p.jobView) > share);
  CHECK(height(p.jobView) + height(p.doneView) > total);
}

namespace {
// Walks the menu tool bar's menus from inside their loop: each tick notes the
// open menu and presses Right, then Left, then closes it.
struct MenuWalk {
  std::vector<HMENU> seen;
  int ticks = 0;
};
// A timer procedure has no parameter for its own data, so the test passes its MenuWalk through
// this pointer. It must be set before the timer starts.
MenuWalk* sWalk;
void CALLBACK WalkMenus(HWND, UINT, UINT_PTR, DWORD) {
  // "#32768" is the system's window class for pop-up menus; MN_GETHMENU asks such a window which
  // menu it shows.
  HWND popup = FindWindowA("#32768", nullptr);
  HMENU open = popup && IsWindowVisible(popup) ? (HMENU)SendMessageA(popup, MN_GETHMENU, 0, 0) : nullptr;
  // At 50 ms a tick this is about five seconds. Closing the menu lets the test's SendMessage
  // return, and the comparison at the end then fails.
  if (++sWalk->ticks > 100) { // it does not move: give up
    EndMenu();
    return;
  }
  // Skips ticks with no menu, or with the one noted last, whose key has not taken effect yet. Only
  // the last is compared, because the first menu is expected to come back as the third.
  if (!open || (!sWalk->seen.empty() && sWalk->seen.back() == open)) return;
  sWalk->seen.push_back(open);
  // The first menu gets Right, the second Left, and the third ends the walk.
  if (sWalk->seen.size() < 3)
    PostMessageA(popup, WM_KEYDOWN, sWalk->seen.size() == 1 ? VK_RIGHT : VK_LEFT, 0);
  else
    EndMenu();
}
} // namespace

TEST_CASE("Right and Left move from the open menu of the menu tool bar to its neighbours", "[pane]") {
  Pane p;
  ShowWindow(p.main, SW_SHOW);
  HWND bar = GetDlgItem(p.pane, IDC_QUEUE_MENU_BAR);
  TBBUTTON printer{};
  // Buttons count from 0, so this is the second one. Its command id is needed for the drop-down
  // notification below.
  REQUIRE(SendMessageA(bar, TB_GETBUTTON, 1, (LPARAM)&printer));
  MenuWalk walk;
  sWalk = &walk;
  SetMenuFilterHook(1); // as the main window does on entering the menu loop
  // The timer has to run before the menu opens: its ticks are delivered by the menu's own message
  // loop.
  UINT_PTR timer = SetTimer(p.main, 77, 50, WalkMenus);
  NMTOOLBARA drop{};
  drop.hdr.hwndFrom = bar;
  drop.hdr.idFrom = IDC_QUEUE_MENU_BAR;
  drop.hdr.code = TBN_DROPDOWN;
  drop.iItem = printer.idCommand;
  // Does not return until the menus are closed, so WalkMenus makes all its moves during this call.
  SendMessageA(p.pane, WM_NOTIFY, IDC_QUEUE_MENU_BAR, (LPARAM)&drop);
  KillTimer(p.main, timer);
  SetMenuFilterHook(0);
  CHECK(walk.seen == std::vector<HMENU>{gPrinterMenu, gEnvironmentMenu, gPrinterMenu});
}

// ---- Drops ----
namespace {
// A real HDROP of paths dropped at point (pane client coordinates).
HDROP MakeDrop(POINT point, const std::vector<std::string>& paths) {
  // Each path ends in a zero and one more zero closes the list: "a" and "b" give a, 0, b, 0, 0.
  std::string list;
  for (const std::string& path : paths) list += path + '\0';
  list += '\0';
  // The zeroed header also means paths in the ANSI code page and a point in client coordinates.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
  DROPFILES* head = (DROPFILES*)GlobalLock(block);
  // The offset from the start of the block to the first path, which follows the header directly.
  head->pFiles = sizeof(DROPFILES);
  head->pt = point;
  memcpy((char*)head + sizeof(DROPFILES), list.data(), list.size());
  GlobalUnlock(block);
  // The tests do not free the block. By the convention of WM_DROPFILES that is left to the window
  // that receives it.
  return (HDROP)block;
}
// The centre of a control in pane client coordinates.
POINT CentreIn(HWND pane, HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  // The rectangle is converted as two points, its top left and bottom right corners, hence the
  // count of 2.
  MapWindowPoints(HWND_DESKTOP, pane, (POINT*)&box, 2);
  return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}
// Reads names that each end in a zero, up to the empty one that closes the list.
std::vector<std::string> Names(const char* text) {
  std::vector<std::string> names;
  for (; *text; text += strlen(text) + 1) names.push_back(text);
  return names;
}
} // namespace

TEST_CASE("Files dropped on the Job list are copied into the hot folder, never over a file", "[drop]") {
  Pane p;
  std::string outside = MakeScratchFolder("from");
  WriteFileContents(outside + "new.ps", "new");
  WriteFileContents(outside + "same.ps", "dropped");
  WriteFileContents(outside + "QJB_0007.tmp", "queue name");
  WriteFileContents(p.folder + "same.ps", "kept");
  WriteFileContents(p.folder + "QJB_0007.tmp", "queued");
  // Four cases: a free name, a name already taken, a taken queue file name, and a file that does
  // not exist.
  std::vector<std::string> paths = {outside + "new.ps", outside + "same.ps", outside + "QJB_0007.tmp",
                                    outside + "missing.ps"};
  HDROP drop = MakeDrop(CentreIn(p.pane, p.jobView), paths);
  // Checks the drop that MakeDrop built before the pane gets it; the index 0xFFFFFFFF asks for the
  // number of files.
  REQUIRE(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) == 4);
  char first[MAX_PATH];
  DragQueryFileA(drop, 0, first, sizeof first);
  CHECK(std::string(first) == paths[0]);
  SendMessageA(p.pane, WM_DROPFILES, (WPARAM)drop, 0);
  CHECK(ReadFileContents(p.folder + "new.ps") == "new");
  CHECK(ReadFileContents(p.folder + "same.ps") == "kept");
  // A taken ordinary name gets "Copy of " in front, and the file already there keeps its contents.
  CHECK(ReadFileContents(p.folder + "Copy of same.ps") == "dropped");
  CHECK(ReadFileContents(p.folder + "QJB_0007.tmp") == "queued");
  // A queue file name is given another number instead: 0007 is taken, and 0000 is free because
  // this test adds no entries.
  CHECK(ReadFileContents(p.folder + "QJB_0000.tmp") == "queue name");
  CHECK(ReadFileContents(outside + "same.ps") == "dropped"); // copied, not moved

  SECTION("on the Done list a drop only beeps") {
    WriteFileContents(outside + "other.ps", "other");
    SendMessageA(p.pane, WM_DROPFILES, (WPARAM)MakeDrop(CentreIn(p.pane, p.doneView), {outside + "other.ps"}), 0);
    CHECK(!PathExists(p.folder + "other.ps"));
    CHECK(!PathExists(p.folder + "Done\\other.ps"));
  }
  RemoveFolderTree(outside);
}

TEST_CASE("The dragged entries' data object offers the files and their arrival names", "[drop]") {
  Pane p;
  p.Add("plain.ps", true);
  // The escape ends at the "t", which is no hexadecimal digit. The byte is beyond ASCII, so the
  // wide names need a real conversion.
  p.Add("Bl\xe4tter.ps", true);
  p.Add("left.ps", true);
  // left.ps stays unselected, so the counts below also show that only selected entries are
  // offered.
  p.Select(p.jobView, {0, 1});
  IDataObject* data = PrepareJobFileDrag(gJobList);
  REQUIRE(data);
  IEnumFORMATETC* formats = nullptr;
  REQUIRE(data->EnumFormatEtc(DATADIR_GET, &formats) == S_OK);
  FORMATETC offered[4];
  ULONG got = 0;
  // There are three formats for the four places asked for, hence S_FALSE and not S_OK.
  CHECK(formats->Next(4, offered, &got) == S_FALSE);
  REQUIRE(got == 3);
  CHECK(offered[0].cfFormat == CF_HDROP);
  CHECK(offered[1].cfFormat == RegisterClipboardFormatA("FileNameMap"));
  CHECK(offered[2].cfFormat == RegisterClipboardFormatA("FileNameMapW"));

  STGMEDIUM medium{};
  REQUIRE(data->GetData(&offered[0], &medium) == S_OK);
  HDROP drop = (HDROP)medium.hGlobal;
  REQUIRE(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) == 2);
  char path[MAX_PATH];
  DragQueryFileA(drop, 0, path, sizeof path);
  CHECK(std::string(path) == p.folder + "QJB_0001.tmp");
  DragQueryFileA(drop, 1, path, sizeof path);
  CHECK(std::string(path) == p.folder + "QJB_0002.tmp");
  ReleaseStgMedium(&medium);

  REQUIRE(data->GetData(&offered[1], &medium) == S_OK);
  // The names are in the order of the paths in CF_HDROP, so a target can pair them by index:
  // QJB_0001.tmp arrives as plain.ps.
  CHECK(Names((const char*)GlobalLock(medium.hGlobal)) == std::vector<std::string>{"plain.ps", "Bl\xe4tter.ps"});
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);

  REQUIRE(data->GetData(&offered[2], &medium) == S_OK);
  const WCHAR* wide = (const WCHAR*)GlobalLock(medium.hGlobal);
  WCHAR expected[32];
  // Converted with the system's code page, so that the expected name is right whatever that page
  // is. The fixed spelling is compared only under 1252.
  MultiByteToWideChar(CP_ACP, 0, "Bl\xe4tter.ps", -1, expected, 32);
  static const WCHAR plain[] = {'p', 'l', 'a', 'i', 'n', '.', 'p', 's', 0};
  static const WCHAR umlaut[] = {'B', 'l', 0xE4, 't', 't', 'e', 'r', '.', 'p', 's', 0};
  CHECK(lstrcmpW(wide, plain) == 0);
  // The second name starts at 9: the eight characters of "plain.ps" and its zero.
  CHECK(lstrcmpW(wide + 9, expected) == 0);
  if (GetACP() == 1252) CHECK(lstrcmpW(wide + 9, umlaut) == 0);
  // Past the second name's own zero comes the one that closes the list; with ten characters in
  // that name it is at index 20.
  CHECK(wide[9 + lstrlenW(expected) + 1] == 0);
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);

  FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  CHECK(data->QueryGetData(&text) == DV_E_FORMATETC);
  CHECK(data->QueryGetData(&offered[1]) == S_OK);
}

TEST_CASE("Job list entries dropped on the Done list move their files to the done folder", "[drop]") {
  Pane p;
  p.Add("one.ps", true);
  p.Add("two.ps", true);
  p.Select(p.jobView, {1});
  // Set by hand, as no real drag runs here. It makes the pane treat the drop as its own entries;
  // without it, a drop on the Done list copies nothing.
  gJobList->flags |= LIST_DRAG_SOURCE;
  SendMessageA(p.pane, WM_DROPFILES, (WPARAM)MakeDrop(CentreIn(p.pane, p.doneView), {p.folder + "QJB_0002.tmp"}), 0);
  CHECK(!(gJobList->flags & LIST_DRAG_SOURCE));
  CHECK(p.Names(p.jobView) == std::vector<std::string>{"one.ps Ready"});
  // The done folder numbers its own entries.
  std::vector<std::string> moved;
  // Picks out queue files: "QJB_", four characters and ".tmp" make 12. The size is tested first,
  // so substr(8) cannot go past the end. The new number is left open.
  for (const std::string& name : ListFolder(p.folder + "Done\\"))
    if (name.size() == 12 && name.rfind("QJB_", 0) == 0 && name.substr(8) == ".tmp") moved.push_back(name);
  REQUIRE(moved.size() == 1);
  // The same contents under the new name, with the old file gone, show a move and not a newly made
  // file.
  CHECK(ReadFileContents(p.folder + "Done\\" + moved[0]) == "%!PS\n");
  CHECK(!PathExists(p.folder + "QJB_0002.tmp"));
  REQUIRE(SendMessageA(p.doneView, LVM_GETITEMCOUNT, 0, 0) == 1);
  CHECK(Pane::Cell(p.doneView, 0, 1) == "Done");
}

namespace {
// Both points are in screen coordinates. The test owns the structure, so it has to outlive the
// thread that reads it.
struct DragPath {
  POINT from, to;
};
void MouseTo(POINT at, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute mouse input runs from 0 to 65535 across the screen: x = 500 on a screen 1001 pixels
  // wide gives 500 * 65535 / 1000 = 32767.
  input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
  SendInput(1, &input, sizeof input);
}
// Presses the left button at from, moves to `to` in steps and lets go, as a hand does.
DWORD WINAPI DragByHand(LPVOID parameter) {
  // Runs in its own thread, because the drag's modal loop holds the test's thread until the button
  // is released.
  const DragPath* path = (const DragPath*)parameter;
  MouseTo(path->from, 0);
  Sleep(200);
  MouseTo(path->from, MOUSEEVENTF_LEFTDOWN);
  Sleep(150);
  for (int step = 1; step <= 25; ++step) {
    // Multiplied before dividing, so that short distances are not rounded to nothing: from 100 to
    // 350, step 1 is at 110 and step 25 exactly at 350.
    POINT at = {path->from.x + (path->to.x - path->from.x) * step / 25, path->from.y + (path->to.y - path->from.y) * step / 25};
    MouseTo(at, 0);
    Sleep(40);
  }
  Sleep(200);
  MouseTo(path->to, MOUSEEVENTF_LEFTUP);
  // A drag loop that missed the release is ended with Esc, so that the test fails instead of hanging.
  for (int wait = 0; wait < 60 && gJobList && (gJobList->flags & LIST_DRAG_SOURCE); ++wait) Sleep(50);
  if (gJobList && (gJobList->flags & LIST_DRAG_SOURCE)) {
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = VK_ESCAPE;
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof key[0]);
    // Releases the button once more, so that it does not stay pressed for the rest of the session.
    MouseTo(path->to, MOUSEEVENTF_LEFTUP);
  }
  Sleep(300);
  return 0;
}
} // namespace

// Moves the real mouse: hidden from the default run, run alone by CTest queue_real_drag.
TEST_CASE("A real drag of a Job list entry onto the Done list moves its file to Done", "[.][drag]") {
  Pane p;
  // Real mouse input goes to whatever is visible at that point, so here the window has to be on
  // the screen and in front.
  ShowWindow(p.main, SW_SHOWNORMAL);
  SetForegroundWindow(p.main);
  UpdateWindow(p.main);
  p.Add("dragged.ps", true);
  p.Add("stays.ps", true);
  RECT item{};
  // For this message the left member is also an input: it says which part of the item is wanted,
  // here its label.
  item.left = LVIR_LABEL;
  REQUIRE(SendMessageA(p.jobView, LVM_GETITEMRECT, 0, (LPARAM)&item));
  MapWindowPoints(p.jobView, HWND_DESKTOP, (POINT*)&item, 2);
  RECT done;
  GetWindowRect(p.doneView, &done);
  // Starts 20 pixels into the first entry's label, so the press lands on the entry, and ends in
  // the middle of the Done list.
  DragPath path = {{item.left + 20, (item.top + item.bottom) / 2}, {(done.left + done.right) / 2, (done.top + done.bottom) / 2}};
  HANDLE hand = CreateThread(nullptr, 0, DragByHand, &path, 0, nullptr);
  DWORD start = GetTickCount();
  // The test has to dispatch messages while the other thread moves the mouse, as the drag starts
  // from them. Fifteen seconds is the limit.
  while (GetTickCount() - start < 15000) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // Waits up to 10 ms each round, so the loop does not spin. It ends only when the thread is
    // done and the entry has arrived.
    if (WaitForSingleObject(hand, 10) == WAIT_OBJECT_0 && gDoneList->entryCount > 0) break;
  }
  // The thread reads path from this stack frame, so it is given time to finish before the test
  // goes on.
  WaitForSingleObject(hand, 5000);
  CloseHandle(hand);
  CHECK(gDoneList->entryCount == 1);
  CHECK(p.Names(p.jobView) == std::vector<std::string>{"stays.ps Ready"});
  CHECK(!PathExists(p.folder + "QJB_0001.tmp"));
  CHECK(!(gJobList->flags & LIST_DRAG_SOURCE));
}
