// The spooler set-up dialogs on real folders, driven in their modal loops:
// Add creates missing folders when asked (or reports why not), refuses a
// missing printer set-up file and a full queue array, takes the first free
// record; Del closes the gap; a hidden queue is drawn grey; nothing can be
// changed while spooling; the special dialog stores its fields into the
// record on OK only and keeps the outer restart note.
#include <catch2/catch.hpp>
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SpoolerFile.h"
#include "support/DialogDriver.h"
#include "support/TestFiles.h"
#include <algorithm>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The boxes are compared with the whole text, so these tests follow the string table and not a
// fixed wording.
std::string Text(UINT id) {
  char text[512] = "";
  LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
  return text;
}

// Atom 0 marks an unused text and gives an empty string, so an empty record can be compared like
// any other.
std::string AtomName(ATOM atom) {
  char name[256] = "";
  if (atom) GetAtomNameA(atom, name, sizeof name);
  return name;
}

std::string Field(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Queue records of the test's own, a scratch folder for the hot folders.
struct Queues {
  std::vector<SpoolQueue> records;
  // The old pointer and count are saved by the member initializers, before the constructor body
  // points the globals at this object's records.
  SpoolQueue* savedQueues = gSpoolQueues;
  short savedCount = gSpoolQueueCount;
  std::string folder = MakeScratchFolder("spool");

  explicit Queues(int count = 5) : records(count) {
    gResourceInstance = GetModuleHandleA(nullptr);
    gMessageBoxRecorder = nullptr;
    memset(records.data(), 0, records.size() * sizeof(SpoolQueue));
    // The global now points into the vector, so records must not be resized while the fixture
    // lives.
    gSpoolQueues = records.data();
    gSpoolQueueCount = (short)count;
    gEditedSpoolQueue = 0;
    gSpoolerEnabled = 0;
  }
  ~Queues() {
    // The queues have to be cleared while the globals still refer to these records; after the next
    // two lines the calls would reach the saved array.
    for (int i = 0; i < gSpoolQueueCount; i++) ClearSpoolerQueue(i, 0);
    gSpoolQueues = savedQueues;
    gSpoolQueueCount = savedCount;
    gSpoolerEnabled = 0;
    RemoveFolderTree(folder);
  }
  // Queue i watching folder name (created), with the option bits.
  std::string Use(int i, const std::string& name, uint32_t options = 0) {
    std::string path = folder + name;
    CreateDirectoryA(path.c_str(), nullptr);
    // A record holds atoms, not strings, and counts as used once its monitored folder is set; atom
    // 0 there marks it as free. The scratch folder is joined to the name without a separator, so
    // it has to end with one.
    records[i].texts[QUEUE_MONITORED_FOLDER] = AddAtomA(path.c_str());
    records[i].options = options;
    records[i].convertType = 331;
    return path;
  }
  std::string Name(int i) const { return AtomName(records[i].texts[QUEUE_MONITORED_FOLDER]); }
};

struct Result {
  bool finished;
  std::vector<std::string> boxes;
};

// Opens the dialog and plays the steps in its modal loop, so the steps must also close it. In the
// outer dialog 2 is Cancel and 3 is OK.
Result Run(std::vector<DialogStep> steps) {
  DialogDriver driver(std::move(steps), 10000);
  bool finished = driver.Run([] { ShowSpoolerDialog(); });
  return {finished && !driver.timedOut, driver.boxes};
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

} // namespace

TEST_CASE("Add asks to create a missing hot folder and its parents", "[spooler]") {
  struct Case {
    const char* name;
    int answer;
    bool fileInTheWay; // a file where a parent folder should be
    std::vector<std::string> boxes; // the text ids met, in order
    bool added;
  } cases[] = {
      {"yes creates the nested folders", IDYES, false, {"277"}, true},
      {"no creates nothing", IDNO, false, {"277"}, false},
      {"a file in the way gives 283", IDYES, true, {"277", "283"}, false},
  };
  for (const Case& c : cases) {
    SECTION(c.name) {
      Queues q;
      // A plain file named "hot" makes it impossible to create the folder hot\a\b, so the attempt
      // fails although the answer was yes.
      if (c.fileInTheWay) WriteFileContents(q.folder + "hot", "not a folder");
      std::string hot = q.folder + "hot\\a\\b";
      // Answer stands before the click because the question opens inside the handling of Add; the
      // reply has to be ready by then. Command(2) then closes the dialog.
      Result r = Run({TypeText(101, hot), Answer(c.answer), Click(116), Command(2)});
      REQUIRE(r.finished);
      REQUIRE(r.boxes.size() == c.boxes.size());
      for (size_t i = 0; i < c.boxes.size(); i++) {
        UINT id = c.boxes[i] == "277" ? IDS_CREATE_QUEUE_FOLDER : IDS_QUEUE_FOLDER_NOT_CREATED;
        // Each box shows the message text followed directly by the full path, and both together
        // are compared.
        CHECK(r.boxes[i] == Text(id) + hot);
      }
      CHECK((bool)FolderExists(hot.c_str()) == c.added);
      // A queue is stored only if its folder exists in the end, so a refusal or a failure leaves
      // record 0 free.
      CHECK((q.Name(0) == hot) == c.added);
    }
  }
}

TEST_CASE("Add stores every control into the first free record", "[spooler]") {
  Queues q;
  std::string first = q.Use(0, "first");
  std::string third = q.Use(2, "third", 1u << 1); // record 1 is empty, as a queue file can leave it
  std::string output = q.folder + "out";
  CreateDirectoryA(output.c_str(), nullptr);
  std::string hot = q.folder + "second";
  CreateDirectoryA(hot.c_str(), nullptr);
  // The set-up file has to exist, since Add refuses a queue whose file is missing.
  WriteFileContents(q.folder + "press.env", "[Printer]\r\n");
  Result r = Run({TypeText(101, hot), TypeText(102, output), TypeText(107, q.folder + "press.env"),
                  TypeText(106, "*.ps;*.pdf"), Click(120), Click(109), Click(332), Select(111, 2),
                  TypeText(112, "80"), TypeText(113, "10"), Click(116),
                  Call([&](HWND dialog) { CHECK(Field(dialog, 101) == hot); }),
                  // The combo's items are the queues by name, whatever their records.
                  Call([&](HWND dialog) {
                    // A combo position is not a record number, so the item is searched by its full
                    // path; -1 makes the search cover the whole list.
                    int item = (int)SendDlgItemMessageA(dialog, 101, CB_FINDSTRINGEXACT, -1, (LPARAM)third.c_str());
                    REQUIRE(item >= 0);
                    SendDlgItemMessageA(dialog, 101, CB_SETCURSEL, item, 0);
                    // CB_SETCURSEL does not notify the parent, so the selection change is sent by
                    // hand. Without it the dialog would go on showing the previous queue.
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
                    CHECK(IsDlgButtonChecked(dialog, 119) == BST_CHECKED); // the third queue is hidden
                    CHECK(gEditedSpoolQueue == 2);
                  }),
                  Command(2)});
  REQUIRE(r.finished);
  CHECK(r.boxes.empty());
  CHECK(q.Name(0) == first);
  CHECK(q.Name(2) == third);
  // Record 1 is the gap between two used ones. The new queue must fill it and leave its neighbours
  // alone.
  REQUIRE(q.Name(1) == hot);
  const SpoolQueue& added = q.records[1];
  CHECK(AtomName(added.texts[QUEUE_OUTPUT_FOLDER]) == output);
  CHECK(AtomName(added.texts[QUEUE_SETUP_FILE]) == q.folder + "press.env");
  CHECK(AtomName(added.texts[QUEUE_FILE_MASKS]) == "*.ps;*.pdf");
  CHECK(added.texts[QUEUE_DONE_FOLDER] == 0);
  // Bits 4 and 0, together 17, come from the two boxes that were clicked. The hidden bit of the
  // third queue must not slip into the new record.
  CHECK(added.options == ((1u << 4) | (1u << 0)));
  // The convert type is stored as the number of the chosen control, whereas the empty-queue action
  // below is the combo's item index.
  CHECK(added.convertType == 332);
  CHECK(added.onEmptyQueue == 2);
  CHECK(added.depthArea == 80);
  CHECK(added.timeOut == 10);
}

TEST_CASE("Add refuses a missing set-up file and a full queue array", "[spooler]") {
  SECTION("271 for a printer set-up file that does not exist") {
    Queues q;
    std::string hot = q.folder + "hot";
    CreateDirectoryA(hot.c_str(), nullptr);
    Result r = Run({TypeText(101, hot), TypeText(107, q.folder + "missing.env"), Click(116), Command(2)});
    REQUIRE(r.finished);
    CHECK(r.boxes == std::vector<std::string>{Text(IDS_ENVIRONMENT_NOT_FOUND)});
    // A refused Add must leave no half-filled record behind.
    CHECK(q.records[0].texts[0] == 0);
  }
  SECTION("268 when every record is used") {
    // With an array of two and both records used, Add has nowhere to go, although the hot folder
    // itself exists.
    Queues q(2);
    q.Use(0, "one");
    q.Use(1, "two");
    std::string hot = q.folder + "three";
    CreateDirectoryA(hot.c_str(), nullptr);
    Result r = Run({TypeText(101, hot), Click(116), Command(2)});
    REQUIRE(r.finished);
    CHECK(r.boxes == std::vector<std::string>{Text(IDS_TOO_MANY_QUEUES)});
    CHECK(FindSpoolQueueByName(hot.c_str()) == -1);
  }
}

TEST_CASE("deleting the second of three queues moves the third into its place", "[spooler]") {
  Queues q;
  std::string a = q.Use(0, "a"), b = q.Use(1, "b", 1u << 4), c = q.Use(2, "c");
  // Only the deleted queue has a done folder, so the empty combo 103 checked later shows that this
  // entry went with it.
  q.records[1].texts[QUEUE_DONE_FOLDER] = AddAtomA((q.folder + "bdone").c_str());
  Result r = Run({Call([&](HWND dialog) {
                    int item = (int)SendDlgItemMessageA(dialog, 101, CB_FINDSTRINGEXACT, -1, (LPARAM)b.c_str());
                    SendDlgItemMessageA(dialog, 101, CB_SETCURSEL, item, 0);
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
                  }),
                  Click(118),
                  Call([&](HWND dialog) {
                    CHECK(Field(dialog, 101) == a); // the first queue is shown
                    CHECK(SendDlgItemMessageA(dialog, 101, CB_GETCOUNT, 0, 0) == 2);
                    CHECK(SendDlgItemMessageA(dialog, 103, CB_GETCOUNT, 0, 0) == 0); // b's done folder dropped
                  }),
                  Command(2)});
  REQUIRE(r.finished);
  CHECK(r.boxes.empty());
  CHECK(q.Name(0) == a);
  // The third queue moves from record 2 to record 1 and the last record becomes free, so the used
  // records stay without a gap.
  CHECK(q.Name(1) == c);
  CHECK(q.records[2].texts[0] == 0);
  CHECK(gEditedSpoolQueue == 0);
}

TEST_CASE("OK adds a queue under a new name and updates the shown one under its own", "[spooler]") {
  Queues q;
  std::string a = q.Use(0, "a", (1u << 6) | (1u << 10)); // scaled to a width
  q.records[0].scaleValue = 72000;
  q.records[0].rotation = 90;
  std::string b = q.folder + "b";
  CreateDirectoryA(b.c_str(), nullptr);
  // The name is left alone, so OK has to update record 0 in place, and record 1 must still be free
  // afterwards.
  REQUIRE(Run({TypeText(113, "30"), Click(121), Command(3)}).finished);
  CHECK(q.records[0].timeOut == 30);
  // Bit 5 comes from the box clicked here; bits 6 and 10 were there before. The sum is 32 + 64 +
  // 1024 = 1120, so OK must merge its own bits into the options and not replace them.
  CHECK(q.records[0].options == ((1u << 5) | (1u << 6) | (1u << 10))); // the special options stay
  CHECK(q.records[0].scaleValue == 72000);
  CHECK(q.records[0].rotation == 90);
  CHECK(q.records[1].texts[0] == 0);
  // A name that no queue has yet makes OK add one, without a click on Add, in the first free
  // record.
  REQUIRE(Run({TypeText(101, b), Command(3)}).finished);
  CHECK(q.Name(0) == a);
  CHECK(q.Name(1) == b);
}

TEST_CASE("Convert only and Layout queue files exclude each other", "[spooler]") {
  Queues q;
  q.Use(0, "a");
  // The boxes toggle: 109 is clicked a second time to switch it off, because 110 stays disabled
  // while 109 is on.
  Result r = Run({Click(109), Call([](HWND d) {
                    CHECK(IsWindowEnabled(GetDlgItem(d, 331)));
                    CHECK_FALSE(IsWindowEnabled(GetDlgItem(d, 110)));
                  }),
                  Click(109), Click(110), Call([](HWND d) {
                    CHECK_FALSE(IsWindowEnabled(GetDlgItem(d, 109)));
                    CHECK_FALSE(IsWindowEnabled(GetDlgItem(d, 332)));
                  }),
                  Command(2)});
  CHECK(r.finished);
}

TEST_CASE("a hidden queue's name is drawn grey in the queue combo", "[spooler]") {
  Queues q;
  q.Use(0, "shown");
  q.Use(1, "hidden", 1u << 1);
  // The darkest pixel each item leaves in a white memory bitmap.
  std::vector<int> darkest;
  Result r = Run({Call([&](HWND dialog) {
                    HWND combo = GetDlgItem(dialog, 101);
                    for (int i = 0; i < 2; i++) {
                      char name[256];
                      GetAtomNameA(gSpoolQueues[i].texts[0], name, sizeof name);
                      int item = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, -1, (LPARAM)name);
                      BITMAPINFO info = {};
                      // The negative height makes the rows run from top to bottom, and 32 bits per
                      // pixel let each pixel be read as one uint32_t.
                      info.bmiHeader = {sizeof info.bmiHeader, 300, -16, 1, 32, BI_RGB};
                      void* bits = nullptr;
                      HDC dc = CreateCompatibleDC(nullptr);
                      HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
                      HGDIOBJ old = SelectObject(dc, bitmap);
                      SelectObject(dc, (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0));
                      // The item state is 0, neither selected nor focused, so highlight colours do
                      // not enter into the result.
                      DRAWITEMSTRUCT draw = {ODT_COMBOBOX, 101, (UINT)item, ODA_DRAWENTIRE, 0, combo, dc,
                                             {0, 0, 300, 16}, 0};
                      SendMessageA(dialog, WM_DRAWITEM, 101, (LPARAM)&draw);
                      // GDI may batch its drawing, so it has to be flushed before the bitmap's
                      // memory is read directly.
                      GdiFlush();
                      int low = 255;
                      for (int i = 0; i < 300 * 16; i++) {
                        uint32_t p = ((const uint32_t*)bits)[i];
                        // The level of a pixel is its brightest channel: black gives 0, RGB 128,
                        // 128, 128 gives 128 and white 255. The unused top byte is left out.
                        int level = std::max({(int)(p & 0xFF), (int)((p >> 8) & 0xFF), (int)((p >> 16) & 0xFF)});
                        low = std::min(low, level);
                      }
                      darkest.push_back(low);
                      // The bitmap cannot be deleted while it is selected into the device context,
                      // so the old one goes back first.
                      SelectObject(dc, old);
                      DeleteObject(bitmap);
                      DeleteDC(dc);
                    }
                  }),
                  Command(2)});
  REQUIRE(r.finished);
  REQUIRE(darkest.size() == 2);
  CHECK(darkest[0] == 0);   // black
  // A minimum of exactly 128 means that no pixel of the item's area is black or left dark, the
  // background included.
  CHECK(darkest[1] == 128); // RGB 128, 128, 128
}

TEST_CASE("while spooling the queues can be looked at but not changed", "[spooler]") {
  Queues q;
  q.Use(0, "a");
  // Set after the fixture is built, because its constructor switches spooling off.
  gSpoolerEnabled = 1;
  std::vector<bool> enabled;
  Result r = Run({Call([&](HWND d) {
                    for (int id : {116, 117, 118, 3, 2, 114, 129}) enabled.push_back(IsWindowEnabled(GetDlgItem(d, id)));
                  }),
                  Command(2)});
  REQUIRE(r.finished);
  CHECK(r.boxes == std::vector<std::string>{Text(IDS_SPOOLER_RUNNING_NO_CHANGES)});
  // Add, Del and OK are among the four disabled buttons. Cancel, Flush and the special dialog stay
  // available.
  CHECK(enabled == std::vector<bool>{false, false, false, false, true, true, true});
}

TEST_CASE("the special dialog writes the queue's scaling on OK only", "[spooler]") {
  struct Case {
    const char* name;
    int end; // 3 OK, 2 Cancel
  } cases[] = {{"OK", 3}, {"Cancel", 2}};
  for (const Case& c : cases) {
    SECTION(c.name) {
      Queues q;
      // Both bits lie outside what the special dialog edits, so they have to survive in either
      // case.
      q.Use(0, "a", (1u << 1) | (1u << 13)); // hidden, a flush pending (the spooler's bit)
      q.records[0].copies = 1;
      Result r = Run({Click(129), Click(881), Click(884), TypeText(887, "150"), TypeText(890, "3"), Click(591),
                      Command(c.end), Command(2)});
      REQUIRE(r.finished);
      CHECK(r.boxes.empty());
      const SpoolQueue& queue = q.records[0];
      // The number that ends the special dialog decides alone. The outer dialog is closed with
      // Cancel in both cases, so the values must already be in the record when the inner OK
      // returns.
      if (c.end == 3) {
        CHECK(queue.options == ((1u << 1) | (1u << 13) | (1u << 6) | (1u << 7)));
        // The scale is stored in hundredths: 150 typed gives 15000.
        CHECK(queue.scaleValue == 15000);
        CHECK(queue.copies == 3);
        CHECK(queue.rotation == 180);
      } else {
        CHECK(queue.options == ((1u << 1) | (1u << 13)));
        CHECK(queue.scaleValue == 0);
        CHECK(queue.copies == 1);
        CHECK(queue.rotation == 0);
      }
    }
  }
}

TEST_CASE("the special dialog keeps the outer dialog's restart note", "[spooler]") {
  Queues q;
  q.Use(0, "a");
  // The first Command(3) closes the special dialog and the second the outer one. The note caused
  // by field 122 has to outlast the inner dialog and appear exactly once.
  Result r = Run({TypeText(122, "9"), Click(129), Command(3), Command(3)});
  REQUIRE(r.finished);
  CHECK(r.boxes == std::vector<std::string>{Text(IDS_RESTART_TO_APPLY)});
  CHECK(gMaxSpoolQueues == 9);
  // The fixture does not save this setting, so the test puts it back itself.
  gMaxSpoolQueues = 5;
}

TEST_CASE("Flush marks the shown queue only while the spooler gathers a layout", "[spooler]") {
  struct Case {
    const char* name;
    int enabled, layoutMode;
    bool flushed; // the bit is set and the dialog closed by itself
  } cases[] = {
      {"spooling off", 0, 0, false},
      {"spooling without a layout", 1, 0, false},
      {"spooling with a layout", 1, 1, true},
  };
  for (const Case& c : cases) {
    SECTION(c.name) {
      Queues q;
      q.Use(0, "a");
      q.Use(1, "b");
      gSpoolerEnabled = c.enabled;
      gSpoolerLayoutMode = c.layoutMode;
      bool open = true;
      // A flush closes the dialog; otherwise it is still in front after the click.
      std::vector<DialogStep> steps = {Call([](HWND d) {
                                         SendDlgItemMessageA(d, 101, CB_SETCURSEL, 1, 0);
                                         SendMessageA(d, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
                                       }),
                                       Click(114)};
      // After a flush the dialog is gone and further steps would have no window to act on. In the
      // other cases a step confirms that the dialog is still there, and Command(2) closes it.
      if (!c.flushed) {
        open = false;
        steps.push_back(Call([&](HWND d) { open = GetDlgItem(d, 101) != nullptr; }));
        steps.push_back(Command(2));
      }
      Result r = Run(steps);
      // Reset before the checks, since the fixture's destructor clears gSpoolerEnabled but not the
      // layout mode.
      gSpoolerLayoutMode = 0;
      CHECK(r.finished);
      // The edited queue's index remains set after the dialog has closed. It tells which record
      // combo item 1 stood for, whatever the order of the names.
      int shown = gEditedSpoolQueue;
      CHECK((bool)(q.records[shown].options & (1u << 13)) == c.flushed);
      // With two queues at 0 and 1, 1 - shown is the other one, which must never be marked.
      CHECK_FALSE(q.records[1 - shown].options & (1u << 13));
      if (!c.flushed) CHECK(open);
    }
  }
}
