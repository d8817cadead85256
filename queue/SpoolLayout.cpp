// Gathering spooled jobs on one layout: adding a job, the flush rules and the
// flush (print, or save as a numbered layout file), the deferred, pending and
// processed file lists of the current queue, the queue's scaling of the pages
// it adds, re-pointing items to their rendered outputs and moved job files,
// and the error move of a failed layout job.
//
// The lists hold full paths as atoms of the process's own table. A pending
// layout file is written by this run into the monitored folder; the intake
// renames it to a queue name like any new file, and the list follows the
// rename (RenamePendingLayoutFile), so that the file is recognised by its
// present path when it has been processed and is then deleted, not moved.
#include "queue/SpoolLayout.h"
#include <math.h>
#include <string.h>
#include <utility>
#include "dialogs/Dialogs.h"
#include "layout/CutMarks.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutModel.h"
#include "layout/RenderedPages.h"
#include "pipeline/PlateSets.h"
#include "pipeline/WorkerThreads.h"
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/SpoolerFile.h"
#include "shell/TimeTexts.h"
#include "shell/Units.h"

// SizeToScalePercent: the File Attributes dialog's rule (dialogs/Dialogs.h).

SpoolQueue* GetCurrentSpoolQueue() {
  if (!gSpoolQueues || gCurrentSpoolQueue < 0 || gCurrentSpoolQueue >= gSpoolQueueCount) return nullptr;
  return &gSpoolQueues[gCurrentSpoolQueue];
}

static void LoadText(UINT id, char* out, int size) {
  if (LoadStringA(gResourceInstance, id, out, size) <= 0) out[0] = 0;
}

// The text of a queue atom ("" for none).
static void GetQueueText(const SpoolQueue* queue, int slot, char* out, int size) {
  out[0] = 0;
  if (queue && queue->texts[slot] && !GetAtomNameA(queue->texts[slot], out, size)) out[0] = 0;
}

static bool SamePath(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

// ---- The file lists ----

// The lists are kept packed: entries 0 .. count - 1 are in use.

// Index of path in a list, -1 when it is not there.
static int FindInList(const uint16_t* atoms, int32_t count, const char* path) {
  char name[MAX_PATH];
  for (int i = 0; i < count; ++i)
    if (atoms[i] && GetAtomNameA(atoms[i], name, sizeof name) && SamePath(name, path)) return i;
  return -1;
}

static void ReleaseList(uint16_t* atoms, int slots, int32_t* count) {
  for (int i = 0; i < slots; ++i) {
    if (atoms[i]) DeleteAtom(atoms[i]);
    atoms[i] = 0;
  }
  *count = 0;
}

// Appends path; 1 when added.
static int AddToList(uint16_t* atoms, int slots, int32_t* count, const char* path) {
  if (*count < 0 || *count >= slots) return 0;
  ATOM atom = AddAtomA(path);
  if (!atom) return 0;
  atoms[(*count)++] = atom;
  return 1;
}

static void RemoveFromList(uint16_t* atoms, int slots, int32_t* count, int i) {
  if (i < 0 || i >= *count) return;
  DeleteAtom(atoms[i]);
  memmove(&atoms[i], &atoms[i + 1], sizeof atoms[0] * (size_t)(slots - 1 - i));
  atoms[slots - 1] = 0;
  --*count;
}

int IsDeferredFile(const char* path) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  return queue && path && FindInList(queue->deferredFiles, queue->deferredCount, path) >= 0;
}

void ReleaseDeferredFiles() {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue) return;
  // A deferred job's entry kept its printing mark: it may be handed out again.
  for (int i = 0; gJobList && i < queue->deferredCount && i < QUEUE_DEFERRED_MAX; ++i) {
    char path[MAX_PATH];
    if (!queue->deferredFiles[i] || !GetAtomNameA(queue->deferredFiles[i], path, sizeof path)) continue;
    int slot = FindQueueSlot(ParseJobNumber(GetFileNamePart(path)), gJobList);
    if (slot >= 0) gJobList->slots[slot].flags &= ~SLOT_PRINTING;
  }
  ReleaseList(queue->deferredFiles, QUEUE_DEFERRED_MAX, &queue->deferredCount);
}

int AddPendingLayoutFile(const char* path) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  return queue && path && AddToList(queue->pendingLayoutFiles, QUEUE_PENDING_MAX, &queue->pendingLayoutCount, path);
}

int TakePendingLayoutFile(const char* path, int remove) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue || !path) return 0;
  int i = FindInList(queue->pendingLayoutFiles, queue->pendingLayoutCount, path);
  if (i < 0) return 0;
  if (remove) RemoveFromList(queue->pendingLayoutFiles, QUEUE_PENDING_MAX, &queue->pendingLayoutCount, i);
  return 1;
}

int RenamePendingLayoutFile(const char* oldPath, const char* newPath) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue || !oldPath || !newPath) return 0;
  int i = FindInList(queue->pendingLayoutFiles, queue->pendingLayoutCount, oldPath);
  if (i < 0) return 0;
  ATOM renamed = AddAtomA(newPath);
  if (!renamed) return 0;
  DeleteAtom(queue->pendingLayoutFiles[i]);
  queue->pendingLayoutFiles[i] = renamed;
  return 1;
}

int RecordProcessedLayoutFile(const char* path) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue || !path || FindInList(queue->processedLayoutFiles, queue->processedLayoutCount, path) >= 0) return 0;
  return AddToList(queue->processedLayoutFiles, QUEUE_PROCESSED_MAX, &queue->processedLayoutCount, path);
}

void ReleaseProcessedLayoutFiles(int move) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue) return;
  char errorFolder[MAX_PATH];
  GetQueueText(queue, QUEUE_ERROR_FOLDER, errorFolder, sizeof errorFolder);
  bool toError = move && errorFolder[0] && (queue->options & QUEUE_LAYOUT_FAILED);
  for (int i = 0; i < QUEUE_PROCESSED_MAX; ++i) {
    ATOM atom = queue->processedLayoutFiles[i];
    if (!atom) continue;
    char path[MAX_PATH];
    UINT length = GetAtomNameA(atom, path, sizeof path);
    DeleteAtom(atom);
    queue->processedLayoutFiles[i] = 0;
    if (toError && length && FileExists(path, nullptr, nullptr))
      MoveFileToFolder(path, GetFileNamePart(path), errorFolder);
  }
  queue->processedLayoutCount = 0;
  queue->options &= ~QUEUE_LAYOUT_FAILED;
}

// ---- Deferring ----

// The monitored folder with a trailing backslash ("" for none).
static void GetMonitoredFolder(const SpoolQueue* queue, char* out) {
  GetQueueText(queue, QUEUE_MONITORED_FOLDER, out, MAX_PATH - 1);
  if (out[0]) AddTrailingBackslash(out);
}

int DeferSpooledFile(const char* path, const LayoutItem* item, const LayoutItem* secondItem) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue || !path || queue->deferredCount >= QUEUE_DEFERRED_MAX) return 0;
  if (!item) return AddToList(queue->deferredFiles, QUEUE_DEFERRED_MAX, &queue->deferredCount, path);

  // The item waits in a layout file of its own in the monitored folder. The
  // name is deferred before the file has content, so that no scan takes it
  // in while it is written (an empty file counts as one still being written).
  char folder[MAX_PATH], pending[MAX_PATH];
  GetMonitoredFolder(queue, folder);
  if (!folder[0] || !GetTempFileNameA(folder, "QMS", 0, pending)) return 0;
  if (!AddToList(queue->deferredFiles, QUEUE_DEFERRED_MAX, &queue->deferredCount, pending)) {
    DeleteFileA(pending);
    return 0;
  }
  if (!AddPendingLayoutFile(pending) ||
      !WriteLayoutFile(false, true, pending, GetFileNamePart(pending), item, secondItem)) {
    TakePendingLayoutFile(pending, 1);
    RemoveFromList(queue->deferredFiles, QUEUE_DEFERRED_MAX, &queue->deferredCount,
                   FindInList(queue->deferredFiles, queue->deferredCount, pending));
    DeleteFileA(pending);
    return 0;
  }
  return 1;
}

// ---- The flush rule ----

uint32_t GetLayoutWaitMinutes() { return (uint32_t)(ReadTickCount() - gLayoutWaitStartTick) / 60000u; }

int CheckLayoutFlushRule(int holdOff) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue) return 0;
  gLayoutWaitStartTick = (DWORD)queue->startTick;
  UINT text;
  if ((queue->options & QUEUE_FLUSH_PENDING) || (queue->onEmptyQueue == FLUSH_IMMEDIATELY && !holdOff)) {
    queue->options &= ~QUEUE_FLUSH_PENDING;
    text = IDS_FLUSH_IMMEDIATE;
  } else if (queue->onEmptyQueue == FLUSH_ON_DEPTH && !holdOff && MeasureLayoutDepthPercent() >= queue->depthArea) {
    text = IDS_FLUSH_BY_DEPTH;
  } else if (queue->onEmptyQueue == FLUSH_ON_AREA && !holdOff && MeasureLayoutAreaPercent() >= queue->depthArea) {
    text = IDS_FLUSH_BY_AREA;
  } else if ((int64_t)GetLayoutWaitMinutes() >= queue->timeOut) {
    text = IDS_FLUSH_ON_TIME_OUT;
  } else {
    return 0;
  }
  // The queue is named by its monitored folder, also while a sub-folder is scanned.
  char folder[MAX_PATH], line[MAX_PATH + 64];
  GetQueueText(queue, QUEUE_MONITORED_FOLDER, folder, sizeof folder);
  size_t length = strlen(folder);
  while (length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/')) folder[--length] = 0;
  CharUpperA(folder);
  LoadText(text, line, sizeof line - MAX_PATH);
  lstrcatA(line, folder);
  ShowMessageLine(0, line);
  return 1;
}

// ---- Adding and flushing ----

// Clears the layout as the user-interface thread does (keeping every file).
static void ClearGatheredLayout() {
  if (gMainWindow)
    RequestClearLayout(1, 1, 0);
  else
    ClearLayout(1, true, false);
  FreePlateSetList(0);
}

// Prints the gathered layout, or saves it under a numbered name next to the
// spooler layout file.
static void FlushGatheredLayout(const char* layoutFile) {
  if (gMainWindow && !IsIconic(gMainWindow) && gLayoutWindow && CountLayoutItems(nullptr) > 0)
    RequestRefreshLayoutWindow();
  if (gSpoolerSaveLayoutsOnly) {
    char saved[MAX_PATH], name[MAX_PATH];
    lstrcpynA(saved, layoutFile, sizeof saved);
    if (MakeUniqueFileName(saved, name, 1) && WriteLayoutFile(false, false, saved, name, nullptr, nullptr)) {
      char line[2 * MAX_PATH];
      LoadText(IDS_PRINTING_INHIBITED, line, MAX_PATH);
      CharUpperA(saved);
      lstrcatA(line, ": ");
      lstrcatA(line, saved);
      ShowMessageLine(0, line);
    }
    ClearGatheredLayout();
  } else {
    gLayoutRunState = 0;
    // The print names the job after an item when nothing else is current.
    for (int n = 0; !gJobFilePath[0] && n < gCurrentLayout->itemCount; ++n)
      if (!(LayoutItemAt(n)->flags & ITEM_REMOVED)) lstrcpynA(gJobFilePath, LayoutItemAt(n)->path, sizeof gJobFilePath);
    RequestPrintFromWorker();
    // Printed: the layout starts again empty, without the outputs rendered
    // for it (a layout window stays open).
    if (gMainWindow)
      RequestClearLayout(0, 0, 1);
    else
      ClearLayout(0, false, false);
    FreePlateSetList(0);
  }
}

int FlushSpoolerLayout(const char* path, const char* name, const char* layoutFile, int holdOff,
                       const LayoutItem* item, const LayoutItem* secondItem) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue || !layoutFile) return 0;
  if (!path && (CountLayoutItems(nullptr) == 0 || !CheckLayoutFlushRule(holdOff))) return 0;
  char jobPath[256], jobName[256];
  if (path) {
    lstrcpynA(jobPath, path, sizeof jobPath);
    lstrcpynA(jobName, name ? name : GetFileNamePart(path), sizeof jobName);
    lstrcpynA(gJobFilePath, jobPath, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, jobName, sizeof gJobFileTitle);
  }
  int result = 0;
  for (int round = 0; round < 2; ++round) {
    if (path) {
      bool empty = CountLayoutItems(nullptr) == 0;
      const JobPageInfo* pages = !item && gJobPageInfo.pageCount >= 2 ? &gJobPageInfo : nullptr;
      int n = AddFileToLayout(jobPath, false, false, item, 0, (queue->options & QUEUE_SCALE_ALL) != 0, false, false,
                              true, pages);
      if (n >= 0) return n;
      result = SPOOL_NOT_PLACED;
      if (empty || CountLayoutItems(nullptr) == 0) break; // the file alone does not fit
      if (!CheckLayoutFlushRule(0) && DeferSpooledFile(jobPath, item, secondItem)) return SPOOL_DEFERRED;
    }
    FlushGatheredLayout(layoutFile);
    DeleteFileA(layoutFile);
    ReleaseProcessedLayoutFiles(1);
    ReleaseDeferredFiles();
    if (!path) break;
    // The print identified other files: the job becomes current again.
    char file[256];
    lstrcpynA(file, jobPath, sizeof file);
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    if (!IdentifyJobFile(file, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0)) return SPOOL_NOT_PLACED;
    lstrcpynA(gJobFilePath, jobPath, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, jobName, sizeof gJobFileTitle);
  }
  return result;
}

// ---- Queue scaling ----

void ApplyQueueScaling(int n) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue || !gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return;
  LayoutItem* item = LayoutItemAt(n);
  if (item->jobRecord.kind & JOB_PRINTER_READY) return;
  uint32_t options = queue->options;
  int32_t scale[2];
  if (options & QUEUE_SCALE_PERCENT) {
    const int32_t current[2] = {item->scaleX, item->scaleY};
    for (int axis = 0; axis < 2; ++axis) {
      double factor = current[axis] == 0 || current[axis] == 10000 ? 1.0 : current[axis] / 10000.0;
      double value = trunc(queue->scaleValue * 0.0001 * factor * 100000.0);
      scale[axis] = (int32_t)lround(value / 10.0);
    }
  } else {
    int32_t target = (options & QUEUE_SCALE_AREA_WIDTH)    ? CurrImageArea[0]
                     : (options & QUEUE_SCALE_AREA_HEIGHT) ? CurrImageArea[1]
                     : (options & (QUEUE_SCALE_WIDTH | QUEUE_SCALE_HEIGHT)) ? queue->scaleValue
                                                                             : 0;
    if (target <= 0) return;
    bool horizontal = (options & (QUEUE_SCALE_AREA_WIDTH | QUEUE_SCALE_WIDTH)) != 0;
    int axis = horizontal ? 0 : 1;
    if (NormalizeQuarterTurns(item->rotation, true) & 1) axis = 1 - axis;
    // The job's resolution on that axis in 1/100 dpi.
    const JobRecord* record = &item->jobRecord;
    double resolution;
    if (record->kind & JOB_PAGE_DESCRIPTION)
      resolution = LayoutResolution[axis] * 100.0;
    else if (record->widthUnit == JOBUNIT_MM)
      resolution = InchesToCentimetres((int32_t)(item->jobHeader.xResolution * 1000));
    else
      resolution = record->xDpi * 100.0;
    int32_t extent = (int32_t)(axis ? item->pageExtent.height : item->pageExtent.width);
    int32_t crop = item->crop.width && item->crop.height ? (axis ? item->crop.height : item->crop.width) : 0;
    bool markRoom = (options & (QUEUE_SCALE_AREA_WIDTH | QUEUE_SCALE_AREA_HEIGHT)) != 0;
    scale[0] = scale[1] = SizeToScalePercent(target, resolution / 100.0, extent, crop, markRoom, horizontal);
  }
  item->scaleX = item->scaleXSet = gJobScaleX = scale[0];
  item->scaleY = item->scaleYSet = gJobScaleY = scale[1];
  item->flags |= ITEM_QUEUE_SCALED;
}

// ---- Error move ----

// True when path lies inside the queue's monitored or done folder: only
// such files are the queue's own to move.
static bool IsInQueueFolders(const SpoolQueue* queue, const char* path) {
  for (int slot : {QUEUE_MONITORED_FOLDER, QUEUE_DONE_FOLDER}) {
    char folder[MAX_PATH];
    GetQueueText(queue, slot, folder, MAX_PATH - 1);
    if (!folder[0]) continue;
    AddTrailingBackslash(folder);
    size_t length = strlen(folder);
    if (strlen(path) > length && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, (int)length, folder,
                                                (int)length) == CSTR_EQUAL &&
        !strstr(path + length, "..\\"))
      return true;
  }
  return false;
}

int MoveJobToErrorQueue(int n) {
  SpoolQueue* queue = GetCurrentSpoolQueue();
  if (!queue || !gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return 0;
  if (queue->processedLayoutCount > 0) queue->options |= QUEUE_LAYOUT_FAILED;
  const LayoutItem* item = LayoutItemAt(n);
  char errorFolder[MAX_PATH];
  GetQueueText(queue, QUEUE_ERROR_FOLDER, errorFolder, sizeof errorFolder);
  if (!(item->flags & ITEM_SPOOLED) || !errorFolder[0]) return 0;
  // After its move the job file is the item's title, unless that is a rendered output.
  char job[256];
  bool moved = (item->flags & ITEM_HAS_TITLE) && item->title && !(item->flags & ITEM_TEMPORARY_FILE);
  lstrcpynA(job, moved ? item->title : item->path, sizeof job);
  if (!IsInQueueFolders(queue, job) || !FileExists(job, nullptr, nullptr)) return 0;
  char name[256], folder[256], from[64], to[64], line[1024];
  lstrcpynA(name, GetFileNamePart(job), sizeof name);
  lstrcpynA(folder, job, (int)(GetFileNamePart(job) - job));
  LoadText(IDS_MOVED_FROM, from, sizeof from);
  LoadText(IDS_TO_ERROR_QUEUE, to, sizeof to);
  wsprintfA(line, "\"%s\" %s \"%s\" %s \"%s\"", name, from, folder, to, errorFolder);
  ShowMessageLine(0, line);
  return MoveFileToFolder(job, name, errorFolder);
}

// ---- Re-pointing items ----

// The pixel size item n is expected to have after rendering, per axis.
static void ExpectedRenderedSize(const LayoutItem* item, int temporaryOutput, int32_t expected[2]) {
  int across = NormalizeQuarterTurns(item->setRotation, true) & 1;
  const int32_t scales[2] = {item->scaleXSet, item->scaleYSet};
  const uint32_t sizes[2] = {item->jobRecord.pixelWidth, item->jobRecord.lines};
  for (int axis = 0; axis < 2; ++axis) {
    int32_t size = (int32_t)sizes[axis];
    if (scales[axis]) size = ApplyScalePercent(size, scales[axis]);
    if (CropMarks) size += GetCutMarkMargin(&item->cutMarks, axis == across);
    if (axis == across && temporaryOutput && (gJobRecord.state & JOBSTATE_PACKED_ROWS)) size = (size + 7) & ~7;
    expected[axis] = size;
  }
}

int RepointItemToOutput(int n, int duplicate, int temporaryOutput, const char* outputPath, const char* layoutFile) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount || !outputPath) return SPOOL_NOT_PLACED;
  LayoutItem* item = LayoutItemAt(n);
  if (duplicate && (item->flags & ITEM_DUPLICATE) && item->duplicateOf >= 0 &&
      item->duplicateOf < gCurrentLayout->itemCount) {
    const LayoutItem* owner = LayoutItemAt(item->duplicateOf);
    gJobRecord = owner->jobRecord;
    gJobHeader = owner->jobHeader;
    item->nameOffset = owner->nameOffset;
    item->flags = (item->flags & ~(ITEM_HAS_TITLE | ITEM_TURNED)) | (owner->flags & (ITEM_HAS_TITLE | ITEM_TURNED));
    item->title = owner->title;
  } else if (!SamePath(outputPath, item->path)) {
    char output[256];
    lstrcpynA(output, outputPath, sizeof output);
    SetLayoutItemTitle(output, n, false);
    item->flags = (item->flags & ~ITEM_TEMPORARY_FILE) | (temporaryOutput ? ITEM_TEMPORARY_FILE : 0);
  } else {
    item->flags &= ~(ITEM_HAS_TITLE | ITEM_TEMPORARY_FILE);
    item->title = nullptr;
  }

  int32_t expected[2];
  ExpectedRenderedSize(item, temporaryOutput, expected);
  int across = NormalizeQuarterTurns(item->setRotation, true) & 1;
  bool tooLarge = (int64_t)gJobRecord.pixelWidth > (int64_t)expected[across] + 10 ||
                  (int64_t)gJobRecord.lines > (int64_t)expected[1 - across] + 10;
  if (tooLarge) {
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    ReportJobError(IDS_SIZE_DISCREPANCY, IDS_CAPTION_LAYOUT, 1, 0);
  }
  if (item->flags & ITEM_TURNED) std::swap(gJobRecord.pixelWidth, gJobRecord.lines);
  if (tooLarge || (item->flags & ITEM_QUEUE_SCALED)) {
    // Placed anew at its rendered size: the queue's scaling is in the output already.
    LayoutItem copy = *item;
    copy.flags &= ~(ITEM_POSITIONED | ITEM_QUEUE_SCALED);
    char path[256], name[256], title[256];
    lstrcpynA(path, item->path, sizeof path);
    lstrcpynA(name, item->path + item->nameOffset, sizeof name);
    if ((copy.flags & ITEM_HAS_TITLE) && copy.title) {
      lstrcpynA(title, copy.title, sizeof title);
      copy.title = title;
    }
    DeleteLayoutItem(n, true);
    SpoolQueue* queue = GetCurrentSpoolQueue();
    uint32_t scaling = queue ? queue->options & QUEUE_SCALE_ALL : 0;
    if (queue) queue->options &= ~QUEUE_SCALE_ALL;
    int placed = FlushSpoolerLayout(path, name, layoutFile, 0, &copy, nullptr);
    if (queue) queue->options |= scaling;
    if (placed < 0) return placed;
    n = placed;
    item = LayoutItemAt(n);
  }
  FreeItemAttachments(n);
  item->jobRecord = gJobRecord;
  item->jobHeader = gJobHeader;
  DetachJobHeaderTables(&gJobHeader);
  if (SpoolQueue* queue = GetCurrentSpoolQueue()) queue->startTick = (int32_t)ReadTickCount();
  return n;
}

// Moves a rendered file to a new temporary name in its own folder; 1 with
// path holding the new name.
static int MoveToTemporaryName(char* path) {
  char folder[MAX_PATH], moved[MAX_PATH];
  lstrcpynA(folder, path, (int)(GetFileNamePart(path) - path) + 1);
  if (!folder[0] || !GetTempFileNameA(folder, "QMR", 0, moved)) return 0;
  if (!MoveFileExA(path, moved, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(moved);
    return 0;
  }
  lstrcpynA(path, moved, MAX_PATH);
  return 1;
}

// Sets an item's path (its name offset follows) and, when given, its title.
static void SetItemPath(LayoutItem* item, const char* path, const char* title) {
  lstrcpynA(item->path, path, sizeof item->path);
  item->nameOffset = (uint8_t)(GetFileNamePart(item->path) - item->path);
  if (title) WriteItemTitle(item, title);
}

// Another page of the moved file's multipage job follows it.
static void RepointOtherPage(LayoutItem* other, const LayoutItem* moved, const char* oldPath, const char* newPath) {
  char rendered[MAX_PATH], previous[MAX_PATH];
  bool found = FindRenderedPage(oldPath, rendered, other->pageIndex) != 0;
  lstrcpynA(previous, rendered, sizeof previous);
  found = found && MoveToTemporaryName(rendered);
  if (found) {
    RemoveRenderedPageByFile(previous);
    SetItemPath(other, newPath, rendered);
    other->flags = (other->flags & ~ITEM_TEMPORARY_FILE) | (moved->flags & ITEM_TEMPORARY_FILE) | ITEM_HAS_TITLE;
  } else {
    char title[256] = "";
    if ((other->flags & ITEM_HAS_TITLE) && other->title) lstrcpynA(title, other->title, sizeof title);
    SetItemPath(other, newPath, title[0] ? title : nullptr);
    RenameRenderedPageSource(oldPath, newPath, other->pageIndex);
  }
  if (found || (other->jobRecord.kind & JOB_PLATE_FILES)) {
    other->scaleX = other->scaleXSet = other->scaleY = other->scaleYSet = 0;
    other->rotation = other->setRotation = 0;
    other->crop = ImageCropBox{};
    other->flags &= ~ITEM_CROPPED;
    uint32_t kind = other->jobRecord.kind;
    other->jobRecord = moved->jobRecord;
    other->jobRecord.kind = kind;
    other->jobHeader = moved->jobHeader;
  }
}

void PointItemAtMovedJob(int n, const char* newPath) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount || !newPath || !newPath[0]) return;
  LayoutItem* item = LayoutItemAt(n);
  if ((item->flags & ITEM_HAS_TITLE) && item->title && !SamePath(item->title, item->path)) return; // a rendered output
  item->flags &= ~(ITEM_HAS_TITLE | ITEM_TEMPORARY_FILE);
  item->title = nullptr;
  SetItemPath(item, newPath, nullptr);
}

void RepointItemsToMovedFile(int n, const char* newPath) {
  if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount || !newPath) return;
  LayoutItem* item = LayoutItemAt(n);
  if (!(item->flags & ITEM_TEMPORARY_FILE) || !(item->flags & ITEM_HAS_TITLE) || !item->title) return;
  char oldPath[256], rendered[MAX_PATH];
  lstrcpynA(oldPath, item->path, sizeof oldPath);
  lstrcpynA(rendered, item->title, sizeof rendered);
  bool multipage = (item->flags & ITEM_MULTIPAGE) != 0;
  if (multipage) MoveToTemporaryName(rendered);
  SetItemPath(item, newPath, rendered);
  item->flags |= ITEM_HAS_TITLE;
  if (!multipage) return;
  RenamePlateSetJob(oldPath, newPath);
  auto follow = [&](LayoutItem* other) {
    if (other == item || (other->flags & ITEM_REMOVED) || !(other->flags & ITEM_MULTIPAGE) ||
        other->pageIndex == item->pageIndex || !SamePath(other->path, oldPath))
      return;
    RepointOtherPage(other, item, oldPath, newPath);
  };
  for (int i = 0; i < gCurrentLayout->itemCount; ++i) follow(LayoutItemAt(i));
  for (SavedLayout* node = gSavedLayouts; node; node = node->next)
    for (int i = 0; i < node->itemCount; ++i) follow(&node->items[i]);
}

// ---- Reading layout files handed out by the scan ----

int ReadSpooledLayoutItem(const char* layoutFile, LayoutItem* item, int k, int n) {
  HANDLE file = OpenFileWithWarning(layoutFile, 0, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return -1;
  int result = ReadLayoutFileItem(file, item, k, n, nullptr);
  CloseHandle(file);
  item->x = item->y = 0;
  // A file dropped into the folder names no file as the system's own: its
  // item prints from its own path and nothing of it is deleted or moved.
  item->flags &= ~(ITEM_POSITIONED | ITEM_TEMPORARY_FILE | ITEM_HAS_TITLE | ITEM_RASTER_OPEN | ITEM_RASTER_DONE |
                   ITEM_SPOOLED);
  item->sourceFlags = 0;
  item->title = nullptr;
  item->pageList = nullptr;
  return result;
}

int GetLayoutFileItemCount(const char* layoutFile, int n) {
  HANDLE file = OpenFileWithWarning(layoutFile, 0, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LayoutFileHeader header;
  int found = FindLayoutInFile(file, &header, n);
  CloseHandle(file);
  return found ? header.itemCount : -1;
}
