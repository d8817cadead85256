// Opening a queue entry: its File Attributes on the entry's own item image,
// which OK writes back (scales and rotation as set), and a second entry
// opened meanwhile, which closes the dialog after asking about the edits.
#include <windows.h>
#include <catch2/catch.hpp>
#include "QueueFixture.h"
#include "dialogs/Dialogs.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "queue/QueueInternal.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestWindows.h"
#include "pipeline/WorkerThreads.h"

// The main window works until done() holds, at most 20 s.
template <typename Done> static bool PumpUntil(Done done) { return PumpUntilDone(done, 20000); }

// A dialog step that reads File Attributes' title line (its file) into title.
static DialogStep ReadTitle(std::string& title) {
  return Call([&title](HWND dialog) {
    char text[256] = "";
    GetDlgItemTextA(dialog, 176, text, sizeof text);
    title = text;
  });
}

TEST_CASE("a queue entry opens in File Attributes and OK writes its item image") {
  QueueFixture queue;
  // The scales are shown and stored at the run's output resolution.
  uint32_t resolution[2] = {gOutputResolution[0], gOutputResolution[1]};
  gOutputResolution[0] = gOutputResolution[1] = 300;
  queue.Drop("a.ps", MinimalPostScript("a", 144, 72));
  int slot = queue.Take("a.ps");
  REQUIRE(slot >= 0);
  JobListSlot& s = gJobList->slots[slot];
  s.flags |= SLOT_CURRENT;
  std::string title;
  DialogDriver driver({ReadTitle(title),
                       TypeText(576, "50"), Focus(577), Click(590), Command(IDOK)},
                      30000);
  bool opened = false;
  CHECK(driver.Run([&] {
    opened = OpenQueueEntry(nullptr, nullptr, 0, 1) != 0;
    PumpUntil([&] { return driver.Done() && !gScaleRotDialog; });
  }));
  CHECK(opened);
  CHECK(title.find("a.ps") != std::string::npos);
  CHECK(GetStored32(s.entry.item + ITEM_IMAGE_SCALE_X + 4) == 5000);
  CHECK(GetStored32(s.entry.item + ITEM_IMAGE_SCALE_Y + 4) == 5000);
  CHECK((int16_t)GetStored16(s.entry.item + ITEM_IMAGE_SET_ROTATION) == 90);
  CHECK((s.flags & SLOT_CURRENT) == 0);
  PumpUntil([] { return gFileInfoWindow != nullptr; }); // File Information opens again on the entry
  CloseFileInfoWindow();
  gOutputResolution[0] = resolution[0], gOutputResolution[1] = resolution[1];
}

TEST_CASE("another entry opened while File Attributes has edits asks before closing it") {
  QueueFixture queue;
  queue.Drop("a.ps", MinimalPostScript("a", 144, 72));
  queue.Drop("b.ps", MinimalPostScript("b", 72, 72));
  int a = queue.Take("a.ps"), b = queue.Take("b.ps");
  REQUIRE(a >= 0);
  REQUIRE(b >= 0);
  gJobList->slots[a].flags |= SLOT_CURRENT;
  int opened = -1;
  MessageBoxRecorder recording;
  recording.answer = IDNO;
  DialogDriver driver({TypeText(576, "70"), Focus(577), Call([&](HWND) {
                         // The other entry, as the list's current one would be after a click.
                         gJobList->slots[a].flags &= ~SLOT_CURRENT;
                         gJobList->slots[b].flags |= SLOT_CURRENT;
                         opened = OpenQueueEntry(nullptr, nullptr, 0, 1);
                         gJobList->slots[b].flags &= ~SLOT_CURRENT;
                         gJobList->slots[a].flags |= SLOT_CURRENT;
                       }),
                       Command(IDCANCEL)}, // the other entry's File Attributes, opened next
                      30000);
  CHECK(driver.Run([&] {
    OpenQueueEntry(nullptr, nullptr, 0, 1);
    PumpUntil([&] { return driver.Done() && !gScaleRotDialog; });
  }));
  CHECK(opened == 0);
  REQUIRE(recording.boxes.size() == 1);
  CHECK(recording.boxes[0].textId == IDS_SAVE_CHANGES);
  CHECK(recording.boxes[0].extraText == "QJB_0001.tmp"); // the entry asked about
  // No: the edits are dropped.
  CHECK(GetStored32(gJobList->slots[a].entry.item + ITEM_IMAGE_SCALE_X + 4) != 7000);
  PumpUntil([] { return gScaleRotDialog == nullptr && gFileInfoWindow != nullptr; });
  CloseFileInfoWindow();
  for (JobListSlot& slot : gJobList->slots) slot.flags &= ~SLOT_CURRENT;
}

TEST_CASE("the first queue entry, QJB_0000, is loaded onto the layout for display like any other") {
  QueueFixture queue;
  queue.Drop("a.ps", MinimalPostScript("a", 144, 72));
  int slot = queue.Take("a.ps");
  REQUIRE(slot >= 0);
  QueueLayout layout; // taken without a layout window, shown with one
  JobListSlot& s = gJobList->slots[slot];
  REQUIRE(s.jobNumber == 0);
  s.flags |= SLOT_CURRENT;
  gJobFilePath[0] = 0;
  CHECK(OpenQueueEntry(nullptr, nullptr, 1, 1) != 0);
  bool displayed = false;
  MSG msg;
  while (PeekMessageA(&msg, gMainWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    displayed |= LOWORD(msg.wParam) == CMD_DISPLAY;
  CHECK(displayed);
  std::string path = gJobFilePath;
  CHECK(path.size() > 12);
  CHECK(path.substr(path.size() - 12) == "QJB_0000.tmp");
  CHECK(CountLayoutItems(nullptr) == 1);
  s.flags &= ~SLOT_CURRENT;
}

TEST_CASE("the job display's close gives the shown item's crop box to its queue entry and reopens the entry") {
  // The Job list's current entry was loaded onto the layout for display and
  // cropped there; the display's close tells the queue (display finished):
  // the entry takes the item's crop and applied crop, the layout is cleared
  // and the same entry is current again with its File Attributes open.
  QueueFixture queue;
  queue.Drop("a.ps", MinimalPostScript("a", 144, 72));
  queue.Drop("b.ps", MinimalPostScript("b", 72, 72));
  int a = queue.Take("a.ps"), b = queue.Take("b.ps");
  REQUIRE(a >= 0);
  REQUIRE(b >= 0);
  QueueLayout layout;
  JobListSlot& s = gJobList->slots[b];
  s.flags |= SLOT_CURRENT;
  gJobFilePath[0] = 0;
  REQUIRE(OpenQueueEntry(nullptr, nullptr, 1, 1) != 0);
  MSG msg;
  while (PeekMessageA(&msg, gMainWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
  }
  REQUIRE(CountLayoutItems(nullptr) == 1);
  LayoutItem* item = LayoutItemAt(FindFirstLayoutItem());
  item->crop = ImageCropBox{1000, 2000, 3000, 4000};
  item->appliedCrop = ImageCropBox{1100, 2200, 3300, 4400};
  item->flags |= ITEM_CROPPED;
  CHECK((s.flags & SLOT_CURRENT) != 0);
  std::string title;
  DialogDriver driver({ReadTitle(title),
                       Command(IDCANCEL)},
                      30000);
  CHECK(driver.Run([&] {
    UpdateQueueAfterJob(0, 0, 0, 0, 0, 1, -1, 0, 0);
    PumpUntil([&] { return driver.Done() && !gScaleRotDialog; });
  }));
  const uint16_t want[8] = {1000, 2000, 3000, 4000, 1100, 2200, 3300, 4400};
  for (int i = 0; i < 8; i++) {
    INFO("crop field " << i);
    CHECK(GetStored16(s.entry.item + ITEM_IMAGE_CROP + 2 * i) == want[i]);
  }
  // The other entry's item image is untouched.
  CHECK(GetStored16(gJobList->slots[a].entry.item + ITEM_IMAGE_CROP + 4) != 3000);
  CHECK(CountLayoutItems(nullptr) == 0);
  CHECK(title.find("b.ps") != std::string::npos); // the same entry's File Attributes
  PumpUntil([] { return gFileInfoWindow != nullptr; });
  CloseFileInfoWindow();
  for (JobListSlot& slot : gJobList->slots) slot.flags &= ~SLOT_CURRENT;
}
