// A spooler queue on a scratch hot folder with empty Job and Done lists, and
// a main window on the test thread that answers the queue requests.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "queue/JobFiles.h"
#include "queue/JobLists.h"
#include "layout/LayoutModel.h"
#include "queue/Queue.h"
#include "shell/SpoolerFile.h"

struct QueueFixture {
  std::string hot;  // the monitored folder, trailing backslash
  std::string done; // its Done folder, trailing backslash
  std::string error;
  QueueFixture();
  ~QueueFixture();
  // Writes a file into the hot folder; its path.
  std::string Drop(const std::string& name, const std::string& bytes);
  // Takes a file of the hot folder into the Job list: the slot, or -1.
  int Take(const std::string& name);
  // The slot of an entry at a list position, or -1.
  int AtPosition(JobList* list, int position) { return FindSlotAtPosition(list, position); }

 private:
  SpoolQueue* savedQueues;
  short savedCount;
  int savedCurrent;
  JobList* savedLists[2];
  HWND savedMain;
  HWND window;
  SpoolQueue queue[1];
};

// An empty layout in a buffer of its own with a layout window open, on a
// 250 x 1000 pixel roll at 300 dpi with 10-pixel gaps, for one test.
struct QueueLayout {
  QueueLayout();
  ~QueueLayout();
  QueueLayout(const QueueLayout&) = delete;
  QueueLayout& operator=(const QueueLayout&) = delete;

 private:
  unsigned char* savedBuffer[2];
  int savedKB, savedBlocks;
  LayoutState* savedLayout;
  HWND savedLayoutWindow;
  int32_t saved[8];
};

// Small job files the readers identify.
std::string MinimalPostScript(const char* title, int widthPoints = 72, int heightPoints = 72);
std::string MinimalPpm(int width, int height);

// A FILETIME from its 64-bit value, and back.
FILETIME MakeFileTime(ULONGLONG value);
ULONGLONG FileTimeValue(const FILETIME& time);

// File times kept in memory (the seam), keyed by upper-cased full path.
struct FileTimesSeam {
  std::map<std::string, std::pair<FILETIME, FILETIME>> times;
  FileTimesSeam();
  ~FileTimesSeam();
};
