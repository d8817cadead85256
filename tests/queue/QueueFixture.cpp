/*
 * Points the program's global queue, job list, layout and main window variables at storage owned
 * by a test, and puts the saved values back when the test ends. QueueFixture serves tests that
 * work through the Job list: a file is first written into the hot folder by Drop, then taken from
 * there by Take. QueueLayout does the same for the layout buffer and can be combined with it, as
 * each saves a different set of globals. FileTimesSeam answers file time requests from a map
 * through a hook, reached by way of one static pointer.
 */
#include "QueueFixture.h"
#include <cstdlib>
#include <cstring>
#include "layout/LayoutModel.h"
#include "pipeline/WorkerThreads.h"
#include "shell/SettingsVariables.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "support/TestFiles.h"
#include "support/TestWindows.h"

static LRESULT CALLBACK FixtureMainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) return DispatchMainCommand(window, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

static JobList gFixtureLists[2];

QueueFixture::QueueFixture() {
  // The window is created by the first fixture and shared by later ones; the destructor restores
  // gMainWindow but leaves this window open for the next test.
  static HWND shared = nullptr;
  if (!shared) shared = CreateTestWindow("QMTEST:QUEUE", FixtureMainWndProc, WS_OVERLAPPEDWINDOW, 200, 100);
  window = shared;
  savedQueues = gSpoolQueues;
  savedCount = gSpoolQueueCount;
  savedCurrent = gCurrentSpoolQueue;
  savedLists[0] = gJobList;
  savedLists[1] = gDoneList;
  savedMain = gMainWindow;
  gMainWindow = window;
  if (!gResourceInstance) gResourceInstance = GetModuleHandleA(nullptr);
  hot = MakeScratchFolder("hot");
  done = hot + "Done\\";
  error = hot + "Error\\";
  CreateDirectoryA(done.c_str(), nullptr);
  CreateDirectoryA(error.c_str(), nullptr);
  memset(queue, 0, sizeof queue);
  // The atom holds the folder without its trailing backslash, while hot keeps it so that file
  // names can be appended directly.
  std::string folder = hot.substr(0, hot.size() - 1);
  queue[0].texts[QUEUE_MONITORED_FOLDER] = AddAtomA(folder.c_str());
  gSpoolQueues = queue;
  gSpoolQueueCount = 1;
  gCurrentSpoolQueue = 0;
  // The lists are static and outlive each fixture, so entries left by an earlier test are wiped
  // here. Two fixtures alive at once would share them.
  memset(gFixtureLists, 0, sizeof gFixtureLists);
  gJobList = &gFixtureLists[0];
  gDoneList = &gFixtureLists[1];
}

QueueFixture::~QueueFixture() {
  if (queue[0].texts[QUEUE_MONITORED_FOLDER]) DeleteAtom(queue[0].texts[QUEUE_MONITORED_FOLDER]);
  gSpoolQueues = savedQueues;
  gSpoolQueueCount = savedCount;
  gCurrentSpoolQueue = savedCurrent;
  gJobList = savedLists[0];
  gDoneList = savedLists[1];
  gMainWindow = savedMain;
  RemoveFolderTree(hot);
}

std::string QueueFixture::Drop(const std::string& name, const std::string& bytes) {
  std::string path = hot + name;
  WriteFileContents(path, bytes);
  return path;
}

// The find data of the file is passed on with its path, so a file that does not exist ends here
// with -1 and never reaches the queue.
int QueueFixture::Take(const std::string& name) {
  WIN32_FIND_DATAA found;
  std::string path = hot + name;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  FindClose(search);
  return TakeFileIntoQueue(path.c_str(), &found, nullptr, gJobList);
}

QueueLayout::QueueLayout() {
  savedBuffer[0] = gLayoutBuffer, savedBuffer[1] = gLayoutBufferFill;
  savedKB = gLayoutBufferKB, savedBlocks = gLayoutBlocksLeft, savedLayout = gCurrentLayout;
  // The size in KB must match the allocation, 256 x 1024 bytes, and the buffer has to be in place
  // before ResetLayout builds the empty layout.
  gLayoutBuffer = (unsigned char*)calloc(1, 256 * 1024);
  gLayoutBufferKB = gLayoutBlocksLeft = 256;
  gLayoutBufferFill = gLayoutBuffer;
  gCurrentLayout = nullptr;
  ResetLayout();
  savedLayoutWindow = gLayoutWindow;
  gLayoutWindow = CreateWindowA("STATIC", "layout", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

  saved[0] = LayoutMargin[0], saved[1] = CurrImageArea[0], saved[2] = CurrImageArea[1], saved[3] = Slugs;
  saved[4] = TooBigError, saved[5] = Rotation, saved[6] = CropMarks, saved[7] = LayoutMultipage[0];
  gOutputResolution[0] = gOutputResolution[1] = 300;
  // Layout lengths are 1/7200 inch: at 300 dpi a pixel is 7200 / 300 = 24 units, so 10 pixels are
  // 240.
  LayoutMargin[0] = LayoutMargin[1] = 240; // 10 pixels
  PermanentOffset[0] = PermanentOffset[1] = 0;
  CurrImageArea[0] = 6000;  // 250 pixels
  CurrImageArea[1] = 24000; // 1000 pixels
  Slugs = 0, TooBigError = 0, Rotation = 0, CropMarks = 0, LayoutMultipage[0] = 1;
}

QueueLayout::~QueueLayout() {
  // The layouts are released while the globals still point at the test's buffer; only then is it
  // freed and the earlier one put back.
  FreeSavedLayouts(nullptr);
  ResetLayout();
  free(gLayoutBuffer);
  gLayoutBuffer = savedBuffer[0], gLayoutBufferFill = savedBuffer[1];
  gLayoutBufferKB = savedKB, gLayoutBlocksLeft = savedBlocks, gCurrentLayout = savedLayout;
  gCurrentLayoutItem = -1;
  DestroyWindow(gLayoutWindow);
  gLayoutWindow = savedLayoutWindow;
  LayoutMargin[0] = LayoutMargin[1] = saved[0], CurrImageArea[0] = saved[1], CurrImageArea[1] = saved[2];
  Slugs = (int16_t)saved[3], TooBigError = (int16_t)saved[4], Rotation = (int16_t)saved[5];
  CropMarks = (int16_t)saved[6], LayoutMultipage[0] = (int16_t)saved[7];
}

std::string MinimalPostScript(const char* title, int widthPoints, int heightPoints) {
  std::string text = "%!PS-Adobe-3.0\n";
  if (title) text += std::string("%%Title: ") + title + "\n";
  text += "%%BoundingBox: 0 0 " + std::to_string(widthPoints) + " " + std::to_string(heightPoints) + "\n";
  text += "%%Pages: 1\n%%EndComments\n";
  text += "<< /PageSize [" + std::to_string(widthPoints) + " " + std::to_string(heightPoints) +
          "] >> setpagedevice\n0 0 moveto 10 10 lineto stroke showpage\n%%EOF\n";
  return text;
}

// Three bytes follow the header for each pixel, so a 2 x 2 image has 12 bytes of data.
std::string MinimalPpm(int width, int height) {
  std::string text = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  text.append((size_t)width * height * 3, '\x80');
  return text;
}

FILETIME MakeFileTime(ULONGLONG value) {
  FILETIME time;
  time.dwLowDateTime = (DWORD)value;
  time.dwHighDateTime = (DWORD)(value >> 32);
  return time;
}

ULONGLONG FileTimeValue(const FILETIME& time) {
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  return ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

static FileTimesSeam* gSeam;

static std::string SeamKey(const char* path) {
  char full[MAX_PATH];
  if (!GetFullPathNameA(path, MAX_PATH, full, nullptr)) lstrcpynA(full, path, MAX_PATH);
  CharUpperA(full);
  return full;
}

// The first request for a path seeds its entry with the times on disk; later reads come from the
// map. A missing file gives 0, and either time pointer may be null.
static int SeamTimes(const char* path, FILETIME* creation, FILETIME* lastWrite, int set) {
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 0;
  std::string key = SeamKey(path);
  if (!gSeam->times.count(key)) {
    FILETIME c = {}, w = {};
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      GetFileTime(file, &c, nullptr, &w);
      CloseHandle(file);
    }
    gSeam->times[key] = {c, w};
  }
  auto& entry = gSeam->times[key];
  if (set) {
    if (creation) entry.first = *creation;
    if (lastWrite) entry.second = *lastWrite;
    // The disk keeps the last-write time as well (the rebuild reads it).
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      SetFileTime(file, nullptr, nullptr, &entry.second);
      CloseHandle(file);
    }
  } else {
    if (creation) *creation = entry.first;
    if (lastWrite) *lastWrite = entry.second;
  }
  return 1;
}

// SeamTimes uses gSeam unchecked, so it is set before the hook and cleared after it. One seam can
// be active at a time.
FileTimesSeam::FileTimesSeam() {
  gSeam = this;
  gFileTimesHook = SeamTimes;
}

FileTimesSeam::~FileTimesSeam() {
  gFileTimesHook = nullptr;
  gSeam = nullptr;
}
