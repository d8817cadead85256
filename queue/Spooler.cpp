// The hot-folder spooler: the RIP on/off switch, the two timers, and the
// passes. A pass runs on its own thread, serves the current queue, takes new
// files into the Job list and hands out at most one job, which it prints
// through the main window and then moves to the done or error folder.
//
// Exactly one pass runs at a time: timer 2 is armed only when no pass runs
// and a queue has a monitored folder, and always on the user-interface
// thread (a timer set from another thread never fires there).
#include "queue/Spooler.h"
#include "queue/JobFiles.h"
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "queue/QueueInternal.h"
#include "queue/SpoolLayout.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>
#include "layout/Layout.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutModel.h"
#include "output/Output.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlateSets.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/SpoolerFile.h"
#include "shell/TimeTexts.h"

int gSpoolerConvertOnly;
int gSpoolerLayoutMode;
int gSpoolerSaveLayoutsOnly;
int gSpoolerLayoutPass;
char gSpoolerTempFolder[256];
unsigned char gPrintingEntryDescriptor[1024];
DWORD gLayoutWaitStartTick;

namespace {

enum : uint32_t {
  OPTION_CONVERT = 1u << 0,
  OPTION_HIDE = 1u << 1,
  OPTION_LAYOUT = 1u << 2,
  OPTION_SAVE_LAYOUTS = 1u << 3,
  OPTION_SUB_FOLDERS = 1u << 4,
  OPTION_MOVE_COPY_ONLY = 1u << 5,
  OPTION_SCALE_ALL = 1u << 6,
  RUN_IN_SUB_FOLDER = 1u << 12,
  RUN_FLUSH_PENDING = 1u << 13,
  RUN_LAYOUT_FAILED = 1u << 14,
};

bool HasQueues() { return gSpoolQueues && gSpoolQueueCount > 0; }

SpoolQueue& CurrentQueue() { return gSpoolQueues[gCurrentSpoolQueue]; }

bool QueueHasFolder(int i) {
  char name[MAX_PATH];
  return gSpoolQueues[i].texts[QUEUE_MONITORED_FOLDER] &&
         GetAtomNameA(gSpoolQueues[i].texts[QUEUE_MONITORED_FOLDER], name, sizeof name) > 0;
}

bool AnyQueueHasFolder() {
  for (int i = 0; HasQueues() && i < gSpoolQueueCount; ++i)
    if (QueueHasFolder(i)) return true;
  return false;
}

DWORD PollMilliseconds() { return (DWORD)(gPollInterval >= 1 && gPollInterval <= 30 ? gPollInterval : 5) * 1000; }

bool LayoutHasItems() { return gCurrentLayout && CountLayoutItems(nullptr) > 0; }

void WriteRipLine(UINT textId) {
  ShowMessageLine(MESSAGE_EMPHASISED, QueueText(textId).c_str());
  char when[128];
  FormatDateTime(when, DATE_WEEKDAY | DATE_DATE | DATE_TIME | DATE_24_HOUR | DATE_DAY_MONTH, 0, nullptr);
  ShowMessageLine(0, when);
}

// ---- the previous scan's view of each file (growing files wait) ----

struct SeenFile {
  DWORD sizeHigh, sizeLow;
  FILETIME lastWrite;
};

std::map<std::string, SeenFile>& SeenFiles() {
  static std::map<std::string, SeenFile> files;
  return files;
}

// True when the file looks the same as at the previous scan; records it.
bool IsSettled(const std::string& path, const WIN32_FIND_DATAA& found) {
  std::string key = path;
  CharUpperA(&key[0]);
  EnterCriticalSection(QueueStateLock());
  auto& files = SeenFiles();
  auto it = files.find(key);
  bool settled = it != files.end() && it->second.sizeHigh == found.nFileSizeHigh &&
                 it->second.sizeLow == found.nFileSizeLow &&
                 CompareFileTime(&it->second.lastWrite, &found.ftLastWriteTime) == 0;
  if (settled)
    files.erase(it);
  else
    files[key] = {found.nFileSizeHigh, found.nFileSizeLow, found.ftLastWriteTime};
  if (files.size() > 4096) files.clear(); // files that vanished unseen
  LeaveCriticalSection(QueueStateLock());
  return settled;
}

// ---- timers, always on the user-interface thread ----

} // namespace

int gSpoolerPassesRun;

void ApplySpoolerTimerRequest(const SpoolerTimerRequest& request) {
  if (!gMainWindow) return;
  if (request.killPoll) KillTimer(gMainWindow, TIMER_QUEUE_POLL);
  if (request.pollMs) SetTimer(gMainWindow, TIMER_QUEUE_POLL, request.pollMs, QueuePollTimerProc);
  if (request.startMs && !gSpoolerThreadRunning && AnyQueueHasFolder())
    SetTimer(gMainWindow, TIMER_SPOOLER_START, request.startMs, SpoolerStartTimerProc);
}

void RequestSpoolerTimers(int killPoll, DWORD pollMs, DWORD startMs) {
  SpoolerTimerRequest request = {killPoll, pollMs, startMs};
  if (!gMainWindow) return;
  if (GetWindowThreadProcessId(gMainWindow, nullptr) == GetCurrentThreadId()) {
    ApplySpoolerTimerRequest(request);
    return;
  }
  SendSpoolerTimerRequest(request);
}

// ---- folders ----

int GetQueueScanFolder(char* folder, int size) {
  folder[0] = 0;
  if (!HasQueues()) return 0;
  SpoolQueue& queue = CurrentQueue();
  if ((queue.options & RUN_IN_SUB_FOLDER) && queue.texts[QUEUE_SUB_FOLDER])
    GetAtomNameA(queue.texts[QUEUE_SUB_FOLDER], folder, size);
  else
    GetQueueFolder(QUEUE_MONITORED_FOLDER, folder, size);
  size_t n = strlen(folder);
  while (n && (folder[n - 1] == '\\' || folder[n - 1] == '/')) folder[--n] = 0;
  return folder[0] != 0;
}

// Depth first, a folder before its own sub-folders, names beginning with
// '.' skipped; the folder after current below root, or "" after the last.
static bool FindNextFolder(const std::string& root, const std::string& current, bool* passed, std::string* next) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool done = false;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.') continue;
    std::string folder = root + "\\" + found.cFileName;
    if (*passed) {
      *next = folder;
      done = true;
      break;
    }
    if (lstrcmpiA(folder.c_str(), current.c_str()) == 0) *passed = true;
    if (FindNextFolder(folder, current, passed, next)) {
      done = true;
      break;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return done;
}

int NextQueueSubFolder() {
  SpoolQueue& queue = CurrentQueue();
  char root[MAX_PATH], current[MAX_PATH] = "";
  GetQueueFolder(QUEUE_MONITORED_FOLDER, root, sizeof root);
  if ((queue.options & RUN_IN_SUB_FOLDER) && queue.texts[QUEUE_SUB_FOLDER])
    GetAtomNameA(queue.texts[QUEUE_SUB_FOLDER], current, sizeof current);
  bool passed = current[0] == 0;
  std::string next;
  bool found = FindNextFolder(root, current, &passed, &next);
  if (queue.texts[QUEUE_SUB_FOLDER]) DeleteAtom(queue.texts[QUEUE_SUB_FOLDER]);
  queue.texts[QUEUE_SUB_FOLDER] = 0;
  if (!found || next.size() > 255) {
    queue.options &= ~RUN_IN_SUB_FOLDER;
    return 0;
  }
  queue.texts[QUEUE_SUB_FOLDER] = AddAtomA(next.c_str());
  queue.options |= RUN_IN_SUB_FOLDER;
  return 1;
}

void NextSpoolQueue() {
  if (!HasQueues()) return;
  for (int step = 1; step <= gSpoolQueueCount; ++step) {
    int i = (gCurrentSpoolQueue + step) % gSpoolQueueCount;
    if (QueueHasFolder(i) && !(gSpoolQueues[i].options & OPTION_HIDE)) {
      gCurrentSpoolQueue = i;
      return;
    }
  }
}

// ---- the scan ----

// Masks of the queue, split at ';' and trimmed; "*.*" when none.
static std::vector<std::string> QueueMasks() {
  std::vector<std::string> masks;
  char text[512] = "";
  SpoolQueue& queue = CurrentQueue();
  if (queue.texts[QUEUE_FILE_MASKS]) GetAtomNameA(queue.texts[QUEUE_FILE_MASKS], text, sizeof text);
  for (char* part = strtok(text, ";"); part; part = strtok(nullptr, ";")) {
    while (*part == ' ') ++part;
    std::string mask(part);
    while (!mask.empty() && mask.back() == ' ') mask.pop_back();
    if (mask.size() > 127) mask.resize(127);
    if (!mask.empty()) masks.push_back(mask);
  }
  if (masks.empty()) masks.push_back("*.*");
  return masks;
}

static bool IsSpoolerLayoutName(const char* name) {
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name, 9, "SPOOLER.q", 9) == CSTR_EQUAL;
}

// A file another program still writes: empty, locked against shared
// reading, or not yet the same as at the previous scan.
static bool StillBeingWritten(const std::string& path, const WIN32_FIND_DATAA& found) {
  if (!found.nFileSizeHigh && !found.nFileSizeLow) return true;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  CloseHandle(file);
  return !IsSettled(path, found);
}

static bool IdentifiesAsLayoutFile(const std::string& path, int* items, int* layouts) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LayoutFileHeader header = {};
  bool layout = FindLayoutInFile(file, &header, 0) != 0;
  CloseHandle(file);
  if (layout) {
    *items = header.itemCount;
    *layouts = header.layoutCount > 0 ? header.layoutCount : 1;
  }
  return layout;
}

// The lowest list position of a released entry that is not being printed:
// a job deferred by the gathered layout keeps its printing mark and lets the
// entries after it go first.
static int FirstWaitingReleasedPosition() {
  int best = -1;
  for (int i = 0; i < JOB_LIST_SLOTS; ++i) {
    const JobListSlot& slot = gJobList->slots[i];
    if ((slot.flags & (SLOT_USED | SLOT_PRINTING)) == SLOT_USED && (slot.entry.flags & ENTRY_RELEASED) &&
        (best < 0 || slot.entry.position < best))
      best = slot.entry.position;
  }
  return best;
}

struct ScanChoice {
  bool chosen = false;
  int slot = -1;
  std::string folder, name;
  int layoutFile = 0, items = 1, layouts = 1;
};

// One candidate file: taken into the Job list when it has settled; chosen
// when it is the head of the released entries (a pending layout file at once).
static bool ScanCandidate(const std::string& folder, WIN32_FIND_DATAA& found, bool pending, int* stillWriting,
                          ScanChoice* choice) {
  if (found.dwFileAttributes &
      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY))
    return false;
  if (IsSpoolerLayoutName(found.cFileName)) return false;
  std::string path = folder + "\\" + found.cFileName;
  if (IsDeferredFile(path.c_str())) return false;
  int number = ParseJobNumber(found.cFileName);
  bool known = number >= 0 && FindQueueSlot(number, gJobList) >= 0;
  if (!known && StillBeingWritten(path, found)) {
    *stillWriting = 1;
    return false;
  }
  bool moveCopyOnly = (CurrentQueue().options & OPTION_MOVE_COPY_ONLY) != 0;
  int items = 1, layouts = 1;
  int layoutFile = !moveCopyOnly && IdentifiesAsLayoutFile(path, &items, &layouts);
  int slot = TakeFileIntoQueue(path.c_str(), &found, nullptr, gJobList);
  if (slot < 0) return false;
  const JobListSlot& s = gJobList->slots[slot];
  if (!(s.entry.flags & ENTRY_RELEASED) || (s.flags & SLOT_PRINTING)) return false;
  if (!pending && s.entry.position != FirstWaitingReleasedPosition()) return false;
  choice->chosen = true;
  choice->slot = slot;
  choice->folder = folder;
  char name[MAX_PATH];
  FormatJobFileName(name, s.jobNumber, gJobList, 0);
  choice->name = name;
  choice->layoutFile = layoutFile;
  choice->items = items;
  choice->layouts = layouts;
  return pending;
}

int ScanQueueFolder(char* folderOut, char* nameOut, int* layoutFlag, int* itemCount, int* layoutCount,
                    int* stillWriting, int receiveOnly) {
  *stillWriting = 0;
  for (;;) {
    char folder[MAX_PATH];
    if (!GetQueueScanFolder(folder, sizeof folder)) return 0;
    ScanChoice choice;
    SpoolQueue& queue = CurrentQueue();
    bool stop = false;
    for (int i = 0; i < queue.pendingLayoutCount && i < 40 && !stop; ++i) {
      char path[MAX_PATH];
      if (!GetAtomNameA(queue.pendingLayoutFiles[i], path, sizeof path)) continue;
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA(path, &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      FindClose(search);
      std::string pendingFolder(path, (size_t)(GetFileNamePart(path) - path));
      while (!pendingFolder.empty() && pendingFolder.back() == '\\') pendingFolder.pop_back();
      stop = ScanCandidate(pendingFolder, found, true, stillWriting, &choice);
    }
    for (const std::string& mask : stop ? std::vector<std::string>() : QueueMasks()) {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA((std::string(folder) + "\\" + mask).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        ScanChoice candidate;
        ScanCandidate(folder, found, false, stillWriting, &candidate);
        if (candidate.chosen) choice = candidate;
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    if (!gSpoolerEnabled || receiveOnly) return 0;
    if (choice.chosen) {
      lstrcpynA(folderOut, choice.folder.c_str(), MAX_PATH);
      lstrcpynA(nameOut, choice.name.c_str(), MAX_PATH);
      *layoutFlag = choice.layoutFile;
      *itemCount = choice.items;
      *layoutCount = choice.layouts;
      JobListSlot& slot = gJobList->slots[choice.slot];
      if (!BuildJobDescriptor(slot.jobNumber, gPrintingEntryDescriptor, gJobList))
        memset(gPrintingEntryDescriptor, 0, sizeof gPrintingEntryDescriptor);
      QueueRequest status = {};
      status.list = REQUEST_JOB_LIST | 0x04; // "Printing"
      status.data = nameOut;
      SendQueueRequest(CMD_QUEUE_SET_STATUS, &status);
      slot.flags |= SLOT_PRINTING;
      return 1;
    }
    if (!(queue.options & OPTION_SUB_FOLDERS) || !NextQueueSubFolder()) return 0;
  }
}

// ---- switching ----

int StartSpooler() {
  if (!AnyQueueHasFolder() || !gMainWindow) return 0;
  if (gLayoutWindow && LayoutHasItems()) {
    RequestClearLayout(1, 0, 1);
    FreePlateSetList(1);
  }
  KillTimer(gMainWindow, TIMER_QUEUE_POLL);
  if (!gSpoolerThreadRunning && !SetTimer(gMainWindow, TIMER_SPOOLER_START, 100, SpoolerStartTimerProc)) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_SPOOLER_NOT_STARTED, IDS_CAPTION_ERROR, nullptr, MB_ICONSTOP);
    return 0;
  }
  gLayoutWaitStartTick = GetTickCount();
  for (int i = 0; i < gSpoolQueueCount; ++i) {
    gSpoolQueues[i].options &= ~RUN_FLUSH_PENDING;
    if (QueueHasFolder(i)) gSpoolQueues[i].startTick = (int32_t)gLayoutWaitStartTick;
  }
  for (int i = 0; i < gSpoolQueueCount; ++i)
    if (QueueHasFolder(i) && !(gSpoolQueues[i].options & OPTION_HIDE)) {
      gCurrentSpoolQueue = i;
      break;
    }
  if (gSpoolerEnabled) WriteRipLine(IDS_RIP_ON);
  return 1;
}

void SwitchRipOff() {
  if (gMainWindow) KillTimer(gMainWindow, TIMER_SPOOLER_START);
  if (gLayoutWindow && LayoutHasItems()) {
    RequestClearLayout(1, 1, 1);
    FreePlateSetList(0);
  }
  WriteRipLine(IDS_RIP_OFF);
  StartSpooler();
}

void CALLBACK SpoolerStartTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
  if (id != TIMER_SPOOLER_START) return;
  KillTimer(window, TIMER_SPOOLER_START);
  if (gSpoolerThreadRunning) return; // the running pass arms the timer at its end
  gSpoolerThreadRunning = 1;
  if (!StartSpoolerThread(nullptr)) {
    gSpoolerThreadRunning = 0;
    SetTimer(window, TIMER_SPOOLER_START, PollMilliseconds(), SpoolerStartTimerProc);
  }
}

void ArmSpoolerStartTimer() {
  if (gMainWindow) SetTimer(gMainWindow, TIMER_SPOOLER_START, PollMilliseconds(), SpoolerStartTimerProc);
}

void CALLBACK QueuePollTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
  if (id != TIMER_QUEUE_POLL) return;
  KillTimer(window, TIMER_QUEUE_POLL);
  if (!HasQueues()) return;
  char folder[MAX_PATH], name[MAX_PATH];
  int layout, items, layouts, stillWriting;
  ScanQueueFolder(folder, name, &layout, &items, &layouts, &stillWriting, 1);
  QueueRequest sync = {};
  sync.list = REQUEST_JOB_LIST;
  SendQueueRequest(CMD_QUEUE_SYNC_SELECTION, &sync);
  ApplyAutoDelete();
  if (gSpoolerThreadRunning) SetTimer(window, TIMER_QUEUE_POLL, PollMilliseconds(), QueuePollTimerProc);
}

// ---- a pass ----

namespace {

struct PassState {
  char done[MAX_PATH], error[MAX_PATH], monitored[MAX_PATH], layoutFile[MAX_PATH];
  int16_t savedTooBigError, savedPromptForName;
  char savedOutputDirectory[256];
  bool outputApplied;
};

void ResolveQueueFolders(PassState* pass) {
  SpoolQueue& queue = CurrentQueue();
  const struct { int slot; char* folder; } folders[] = {{QUEUE_DONE_FOLDER, pass->done},
                                                         {QUEUE_ERROR_FOLDER, pass->error}};
  for (const auto& row : folders) {
    char* folder = row.folder;
    GetQueueFolder(row.slot, folder, MAX_PATH);
    char create[MAX_PATH], monitored[MAX_PATH];
    lstrcpynA(create, folder, sizeof create);
    GetQueueFolder(QUEUE_MONITORED_FOLDER, monitored, sizeof monitored);
    if (folder[0] && FolderExists(monitored)) CreateFolderPath(create); // never for a hot folder that is gone
    if (!queue.texts[row.slot] && folder[0] && strlen(folder) < 255) queue.texts[row.slot] = AddAtomA(folder);
  }
  char temporary[MAX_PATH] = "";
  if (queue.texts[QUEUE_TEMPORARY_FOLDER]) GetAtomNameA(queue.texts[QUEUE_TEMPORARY_FOLDER], temporary, MAX_PATH);
  if (!temporary[0]) {
    lstrcpynA(temporary, TemporaryDirectory[0] ? TemporaryDirectory : OutputDirectory, sizeof temporary);
    if (temporary[0]) queue.texts[QUEUE_TEMPORARY_FOLDER] = AddAtomA(temporary);
  }
  lstrcpynA(gSpoolerTempFolder, temporary, sizeof gSpoolerTempFolder);
  GetQueueFolder(QUEUE_MONITORED_FOLDER, pass->monitored, MAX_PATH);
  snprintf(pass->layoutFile, MAX_PATH, "%s\\SPOOLER.qlf", pass->monitored);
}

// The queue's own output settings hold only while the pass prints (a job,
// or a flushed layout): a pass that finds nothing leaves the operator's
// output folder and choices alone, as a conversion started from the menu
// meanwhile names its file from them.
void ApplyPassOutputSettings(PassState* pass) {
  SpoolQueue& queue = CurrentQueue();
  pass->savedTooBigError = TooBigError;
  pass->savedPromptForName = PromptForName;
  lstrcpynA(pass->savedOutputDirectory, OutputDirectory, sizeof pass->savedOutputDirectory);
  pass->outputApplied = true;
  if (gSpoolerConvertOnly) TooBigError = 0;
  PromptForName = 0;
  char output[MAX_PATH] = "";
  if (queue.texts[QUEUE_OUTPUT_FOLDER] && GetAtomNameA(queue.texts[QUEUE_OUTPUT_FOLDER], output, sizeof output))
    lstrcpynA(OutputDirectory, output, 128);
}

void RestorePassOutputSettings(PassState* pass) {
  if (!pass->outputApplied) return;
  lstrcpynA(OutputDirectory, pass->savedOutputDirectory, sizeof OutputDirectory);
  TooBigError = pass->savedTooBigError;
  PromptForName = pass->savedPromptForName;
  pass->outputApplied = false;
}

enum : int16_t { SAVE_ONLY = 335 };

// The output settings a job of a pass changes, given back when it ends.
struct KeptOutputSettings {
  int16_t outputType = OutputType, saveAndPrint = SaveAndPrint, layoutDirect = LayoutDirect;
  ~KeptOutputSettings() {
    OutputType = outputType;
    SaveAndPrint = saveAndPrint;
    LayoutDirect = layoutDirect;
  }
};

// What became of one job of a pass.
enum JobOutcome { JOB_PRINTED, JOB_FAILED, JOB_STOPPED };

void ReportTooBig(const char* jobPath) {
  ShowMessageLine(MESSAGE_EMPHASISED, jobPath);
  ReportJobError(IDS_IMAGE_TOO_BIG_AREA, IDS_CAPTION_ERROR, 1, 1);
}

bool IdentifySpooledJob(const char* jobPath) {
  char path[256];
  lstrcpynA(path, jobPath, sizeof path);
  gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
  return IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0) != 0;
}

// A direct pass starts from an empty layout.
void ClearLayoutForDirectJob() {
  if (gLayoutWindow && LayoutHasItems()) {
    RequestClearLayout(0, 0, 1);
    FreePlateSetList(1);
  }
}

// Prints the current layout through the main window; a convert pass writes
// it as a file of the queue's convert type instead. The item added, when it
// is given, leaves the layout when the operator stops the job.
JobOutcome PrintPassLayout(int added) {
  KeptOutputSettings kept;
  if (gSpoolerConvertOnly) {
    SaveAndPrint = SAVE_ONLY;
    OutputType = CurrentQueue().convertType == OUTPUT_CT ? OUTPUT_CT : OUTPUT_TIFF;
    LayoutDirect = 0;
    // The file is named by the output template in the output folder.
    int32_t request = gConvertRequest;
    gConvertRequest = 1;
    SendMainWindowRequest(CMD_CONVERT, 0, nullptr);
    gConvertRequest = request;
    if (!gOutputFilePath[0]) return JOB_FAILED;
  }
  gStopRequested = 0;
  gLastJobResult = 0;
  RequestPrintFromWorker();
  bool stopped = gJobList && (gJobList->flags & (LIST_STOP_REQUESTED | LIST_JOB_REFUSED));
  if (gJobList) gJobList->flags &= ~LIST_STOP_REQUESTED;
  if (stopped || gStopRequested) {
    if (added >= 0 && gCurrentLayout && added < gCurrentLayout->itemCount) DeleteLayoutItem(added, false);
    gStopRequested = 0;
    return JOB_STOPPED;
  }
  return gLastJobResult ? JOB_PRINTED : JOB_FAILED;
}

// One plain job file of a direct pass, placed with its entry's item image.
JobOutcome PrintSpooledFile(const char* jobPath) {
  if (!IdentifySpooledJob(jobPath)) return JOB_FAILED;
  uint8_t image[QUEUE_ITEM_IMAGE_BYTES] = {};
  GetPrintingEntryItem(image);
  SanitiseItemImage(image);
  LayoutItem* readd = new (std::nothrow) LayoutItem;
  if (!readd) return JOB_FAILED;
  UnpackLayoutItem(image, LAYOUT_FILE_VERSION, readd);
  lstrcpynA(readd->path, jobPath, sizeof readd->path);
  readd->nameOffset = (uint8_t)(GetFileNamePart(readd->path) - readd->path);
  ClearLayoutForDirectJob();
  JobPageInfo pages = gJobPageInfo;
  bool scaleAll = (CurrentQueue().options & OPTION_SCALE_ALL) != 0;
  int added = AddFileToLayout(jobPath, false, false, readd, readd->rotation, scaleAll, false, true, true,
                              pages.pageCount >= 2 ? &pages : nullptr);
  delete readd;
  if (added < 0) {
    ReportTooBig(jobPath);
    return JOB_FAILED;
  }
  if (CheckLabOutputProfile(LayoutItemAt(added)) != 0) return JOB_FAILED; // L*a*b* without its output profile
  return PrintPassLayout(added);
}

// A layout pass: the job joins the gathered layout, which prints when the
// queue's flush rule fires. The job is not rendered on its own: the print
// of the gathered layout renders every item that needs it in its own pass.
// The item index, SPOOL_DEFERRED (the file waits untouched for the next
// flush) or SPOOL_NOT_PLACED (failed, reported).
int GatherSpooledJob(PassState* pass, const char* jobPath, const LayoutItem* item) {
  if (!IdentifySpooledJob(jobPath)) return SPOOL_NOT_PLACED;
  int16_t multipage = LayoutMultipage[0];
  LayoutMultipage[0] = 0;
  int n = FlushSpoolerLayout(jobPath, GetFileNamePart(jobPath), pass->layoutFile, 0, item, nullptr);
  LayoutMultipage[0] = multipage;
  if (n == SPOOL_DEFERRED) return n;
  if (n < 0) {
    ReportTooBig(jobPath);
    return SPOOL_NOT_PLACED;
  }
  if (CheckLabOutputProfile(LayoutItemAt(n)) != 0) {
    DeleteLayoutItem(n, false);
    return SPOOL_NOT_PLACED;
  }
  if (LayoutItemAt(n)->flags & ITEM_DUPLICATE) RelinkDuplicateImages();
  ShowMessageLine(MESSAGE_EMPHASISED, jobPath);
  ReportJobError(IDS_ADDED_TO_LAYOUT, IDS_CAPTION_LAYOUT, 1, 1);
  CurrentQueue().startTick = (int32_t)ReadTickCount(); // every job added restarts the time-out
  return n;
}

// The gathered layout is kept in the spooler layout file after every job.
void KeepGatheredLayout(PassState* pass) {
  if (LayoutHasItems()) WriteLayoutFile(false, false, pass->layoutFile, nullptr, nullptr, nullptr);
}

// A plain job file of a layout pass: gathered, then moved to the done
// folder, from where its item reads it; deferred, it stays where it is.
void GatherSpooledFile(PassState* pass, char* jobPath, const char* name) {
  int n = GatherSpooledJob(pass, jobPath, nullptr);
  if (n == SPOOL_DEFERRED) {
    // It waits for the next flush: the entry keeps its printing mark (so
    // the scan hands out the entries after it) until the deferred files go.
    return;
  }
  if (n < 0) {
    MoveFileToFolder(jobPath, name, pass->error);
    return;
  }
  LayoutItemAt(n)->flags |= ITEM_SPOOLED;
  if (MoveFileToFolder(jobPath, name, pass->done)) PointItemAtMovedJob(n, jobPath);
  KeepGatheredLayout(pass);
}

// A layout file handed out by the scan: every item of every layout is read
// anew (nothing of it names a file as the system's own) and placed from its
// own path. A direct pass prints each layout as one job; a layout pass
// gathers the items. The items' files are not the queue's: they stay where
// they are. 1 when every item went, 0 when one failed.
bool RunSpooledLayoutFile(PassState* pass, const char* layoutPath, int layouts) {
  bool failed = false;
  LayoutItem* item = new (std::nothrow) LayoutItem;
  if (!item) return false;
  for (int n = 0; n < layouts; ++n) {
    int count = GetLayoutFileItemCount(layoutPath, n);
    if (count < 0) {
      ReportJobError(IDS_READ_ERROR, IDS_CAPTION_ERROR, 1, 1);
      failed = true;
      break;
    }
    // A direct pass lays the file's layout out anew on an empty layout, its
    // items joining one another as on a gathering pass.
    if (!gSpoolerLayoutMode && LayoutHasItems()) {
      RequestClearLayout(0, 0, 1);
      FreePlateSetList(1);
    }
    int keptLayoutPass = gSpoolerLayoutPass;
    gSpoolerLayoutPass = 1;
    std::vector<std::string> deferred; // files of this layout waiting for the next flush
    int placed = 0;
    for (int k = 0; k < count; ++k) {
      *item = LayoutItem();
      int kind = ReadSpooledLayoutItem(layoutPath, item, k, n);
      if (kind < 0) {
        ReportJobError(IDS_READ_ERROR, IDS_CAPTION_ERROR, 1, 1);
        failed = true;
        break;
      }
      // The reader identified the item's title, which is dropped: the item's
      // own file is identified below.
      if (item->flags & ITEM_REMOVED) continue;
      char itemPath[256];
      lstrcpynA(itemPath, item->path, sizeof itemPath);
      if (gSpoolerLayoutMode) {
        bool waits = false;
        for (const std::string& path : deferred) waits = waits || lstrcmpiA(path.c_str(), itemPath) == 0;
        if (waits) continue; // a later page of a file already deferred
        int added = GatherSpooledJob(pass, itemPath, item);
        if (added == SPOOL_DEFERRED)
          deferred.push_back(itemPath);
        else if (added >= 0)
          KeepGatheredLayout(pass);
        else
          failed = true;
        continue;
      }
      if (!IdentifySpooledJob(itemPath)) {
        failed = true;
        continue;
      }
      lstrcpynA(gJobFilePath, itemPath, sizeof gJobFilePath);
      if (AddFileToLayout(itemPath, false, false, item, 0, false, false, false, true, nullptr) < 0) {
        ReportTooBig(itemPath);
        failed = true;
        continue;
      }
      ++placed;
    }
    gSpoolerLayoutPass = keptLayoutPass;
    if (!deferred.empty()) break; // the layouts after this one wait with it
    if (gSpoolerLayoutMode || !placed) continue;
    if (CheckLabOutputProfile(nullptr) != 0 || PrintPassLayout(-1) != JOB_PRINTED) failed = true;
  }
  delete item;
  return !failed;
}

void RunSpooledJob(PassState* pass, const char* folder, const char* name, int layoutFile, int layouts) {
  char jobPath[MAX_PATH];
  snprintf(jobPath, sizeof jobPath, "%s\\%s", folder, name);
  lstrcpynA(gJobFilePath, jobPath, sizeof gJobFilePath);
  lstrcpynA(gJobFileTitle, name, sizeof gJobFileTitle);
  SpoolQueue& queue = CurrentQueue();
  if (queue.options & OPTION_MOVE_COPY_ONLY) {
    ShowMessageLine(MESSAGE_EMPHASISED, jobPath);
    ShowMessageLine(0, QueueText(IDS_MOVE_COPY_ONLY).c_str());
    char copy[MAX_PATH];
    snprintf(copy, sizeof copy, "%s%s%s", OutputDirectory,
             OutputDirectory[0] && OutputDirectory[strlen(OutputDirectory) - 1] != '\\' ? "\\" : "", name);
    MoveOrCopyJobFile(jobPath, copy, 0, 0, 0, 0, 0, 0);
    MoveFileToFolder(jobPath, name, pass->done);
    return;
  }
  if (layoutFile) {
    bool pending = TakePendingLayoutFile(jobPath, 0) != 0;
    // A direct queue that scales all its images lays every item out again as
    // a gathering pass does, and flushes at the end.
    bool relay = !gSpoolerLayoutMode && !gSpoolerConvertOnly && (queue.options & OPTION_SCALE_ALL);
    if (relay) gSpoolerLayoutMode = gSpoolerLayoutPass = 1;
    bool ok = RunSpooledLayoutFile(pass, jobPath, layouts);
    if (relay) {
      queue.options |= RUN_FLUSH_PENDING;
      FlushSpoolerLayout(nullptr, nullptr, pass->layoutFile, 0, nullptr, nullptr);
      queue.options &= ~RUN_FLUSH_PENDING;
    }
    if (gSpoolerLayoutMode && !ok) queue.options |= RUN_LAYOUT_FAILED;
    bool failed = gSpoolerLayoutMode ? (queue.options & RUN_LAYOUT_FAILED) != 0 : !ok;
    if (MoveFileToFolder(jobPath, name, failed ? pass->error : pass->done) && gSpoolerLayoutMode && !relay &&
        !pending)
      RecordProcessedLayoutFile(jobPath);
    if (relay) gSpoolerLayoutMode = gSpoolerLayoutPass = 0;
    return;
  }
  if (gSpoolerLayoutMode) {
    GatherSpooledFile(pass, jobPath, name);
    return;
  }
  JobOutcome outcome = PrintSpooledFile(jobPath);
  if (outcome == JOB_STOPPED) {
    MarkPrintingEntryCancelled(gPrintingEntryDescriptor);
    return;
  }
  MoveFileToFolder(jobPath, name, outcome == JOB_PRINTED ? pass->done : pass->error);
}

} // namespace

DWORD WINAPI SpoolerThread(LPVOID) {
  gSpoolerThreadRunning = 1;
  if (!HasQueues() || !gJobList) {
    gSpoolerThreadRunning = 0;
    gWorkerThreadsAlive--;
    return 0;
  }
  SpoolQueue& queue = CurrentQueue();
  bool layoutOpen = gLayoutWindow && LayoutHasItems();
  gSpoolerConvertOnly = (queue.options & OPTION_CONVERT) && !((queue.options & OPTION_LAYOUT) && layoutOpen);
  gSpoolerLayoutMode = gSpoolerLayoutPass = (queue.options & OPTION_LAYOUT) && !gSpoolerConvertOnly;
  gSpoolerSaveLayoutsOnly = (queue.options & OPTION_SAVE_LAYOUTS) && gSpoolerLayoutMode;
  gSpoolerQueueOption2 = (queue.options & OPTION_LAYOUT) && !(queue.options & OPTION_CONVERT);
  PassState pass = {};
  ResolveQueueFolders(&pass);
  char folder[MAX_PATH], name[MAX_PATH];
  int layoutFile = 0, items = 1, layouts = 1, stillWriting = 0;
  // While another run prints (a job the operator started), files are only
  // received: the print command would refuse the pass's job.
  int receiveOnly = gJobThreadRunning != 0;
  if (ScanQueueFolder(folder, name, &layoutFile, &items, &layouts, &stillWriting, receiveOnly)) {
    RequestSpoolerTimers(0, PollMilliseconds(), 0);
    ApplyPassOutputSettings(&pass);
    RunSpooledJob(&pass, folder, name, layoutFile, layouts);
  } else {
    if (gSpoolerLayoutMode && !(queue.options & OPTION_MOVE_COPY_ONLY)) {
      ApplyPassOutputSettings(&pass);
      FlushSpoolerLayout(nullptr, nullptr, pass.layoutFile, stillWriting, nullptr, nullptr);
    }
    int previous = gCurrentSpoolQueue;
    NextSpoolQueue();
    if (gCurrentSpoolQueue != previous && LayoutHasItems()) {
      RequestClearLayout(1, 1, 1);
      FreePlateSetList(0);
    }
  }
  gSpoolerLayoutPass = 0;
  gSpoolerQueueOption2 = 0;
  RestorePassOutputSettings(&pass);
  memset(gPrintingEntryDescriptor, 0, sizeof gPrintingEntryDescriptor);
  for (uint8_t list : {REQUEST_JOB_LIST, REQUEST_DONE_LIST}) {
    QueueRequest sync = {};
    sync.list = list;
    SendQueueRequest(CMD_QUEUE_SYNC_SELECTION, &sync);
  }
  gSpoolerThreadRunning = 0;
  RequestSpoolerTimers(1, 0, PollMilliseconds());
  // Only what was left for the pass's end: an idle pass changes no setting.
  if (gSettingsDeferred || gSpoolerWanted != gSpoolerEnabled) ApplyDeferredSettings(0);
  InterlockedIncrement((LONG*)&gSpoolerPassesRun);
  gWorkerThreadsAlive--; // counted by StartSpoolerThread
  return 0;
}

// ---- copying files in ----

int CopyFileToQueue(const char* path, int calibration) {
  char source[MAX_PATH], folder[MAX_PATH], destination[MAX_PATH] = "";
  lstrcpynA(source, path, sizeof source);
  bool ok = FileExists(source, nullptr, nullptr) && GetQueueScanFolder(folder, sizeof folder);
  char spelled[MAX_PATH];
  lstrcpynA(spelled, source, sizeof spelled);
  if (ok) ok = ReduceToFileName(spelled, 1) != 0;
  if (ok) {
    snprintf(destination, sizeof destination, "%s\\%s", folder, GetFileNamePart(spelled));
    if (GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES) {
      if (ParseJobNumber(destination) >= 0)
        ok = MakeFreeJobFileName(destination, gJobList) != 0;
      else
        ok = MakeCopyFileName(destination, sizeof destination) != 0;
    }
    if (ok && calibration) {
      if (strlen(destination) + 11 >= 256) ok = false;
      else strcat(destination, ".bCalibrate");
    }
  }
  bool copied = false;
  if (ok && GetFileAttributesA(destination) == INVALID_FILE_ATTRIBUTES)
    copied = MoveOrCopyJobFile(source, destination, 0, 1, 0, 0, 0, 0) == JOB_FILE_COPIED;
  if (!copied) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_QUEUE_COPY_FAILED, IDS_CAPTION_ERROR, source, MB_ICONSTOP);
    return 0;
  }
  NoteCreatedFile(destination);
  return 1;
}

void QueueFilesFromOpenDialog(char* names) {
  const char* first = names + strlen(names) + 1;
  std::vector<std::string> paths;
  if (!*first)
    paths.push_back(names);
  else
    for (const char* p = first; *p; p += strlen(p) + 1) paths.push_back(std::string(names) + "\\" + p);
  std::string last;
  for (const std::string& file : paths) {
    char path[256];
    lstrcpynA(path, file.c_str(), sizeof path);
    lstrcpynA(gJobFilePath, path, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, GetFileNamePart(path), sizeof gJobFileTitle);
    uint32_t kind = IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0);
    if (!kind || (kind & 0x40)) continue;
    if (CopyFileToQueue(file.c_str(), 0)) last = file;
  }
  if (!last.empty()) strcpy(names, last.c_str());
}

void NoteJobEnd(int refused, int stopped) {
  if (!gJobList || !gSpoolerThreadRunning) return;
  if (refused) gJobList->flags |= LIST_JOB_REFUSED;
  if (stopped) gJobList->flags |= LIST_STOP_REQUESTED;
}
