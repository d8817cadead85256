// The one mover of job files, the placing of processed files, entry deletion
// and automatic deletion of done jobs, and file times.
//
// Nothing is lost when a move fails: existing files are never replaced, a
// failed copy removes only its own partial destination and keeps the
// source, and files are deleted only when this run placed them in the
// queue's folders or created them.
#include "queue/JobFiles.h"
#include "queue/SpoolLayout.h"
#include "queue/JobLists.h"
#include "queue/QueueInternal.h"
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include "display/Display.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/SpoolerFile.h"
#include "queue/Queue.h"

// Moves, copies and deletes job files so that the data file, the descriptor beside it and the
// entry in the Job or Done list stay in step. A processed file enters through MoveFileToFolder,
// which builds the destination and hands over to MoveOrCopy; that renames or copies, writes the
// new descriptor, then sends a remove request for the old list and an add request for the new one.
// After a copy the source data file is still there, and the caller deletes it. Entry deletion goes
// the other way round: list entry first, files after. The set of created files is shared under
// QueueStateLock.
int (*gFileTimesHook)(const char* path, FILETIME* creation, FILETIME* lastWrite, int set);

// ---- file times ----

int GetFileTimes(const char* path, FILETIME* creation, FILETIME* lastWrite) {
  // The times are read into locals, so either output pointer may be null and the hook still gets
  // two valid ones.
  FILETIME c = {}, w = {};
  int ok;
  if (gFileTimesHook) {
    ok = gFileTimesHook(path, &c, &w, 0);
  } else {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ok = file != INVALID_HANDLE_VALUE && GetFileTime(file, &c, nullptr, &w);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // A failure gives zero times rather than half-read ones. RescanQueueFolder ignores the result
  // and compares the time directly, so the zero matters there.
  if (!ok) c = w = FILETIME();
  if (creation) *creation = c;
  if (lastWrite) *lastWrite = w;
  return ok ? 1 : 0;
}

// A null pointer leaves that time of the file as it is; MoveOrCopy uses this to give back the
// creation time alone.
int SetFileTimes(const char* path, FILETIME* creation, FILETIME* lastWrite) {
  int ok;
  if (gFileTimesHook) {
    ok = gFileTimesHook(path, creation, lastWrite, 1);
  } else {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ok = file != INVALID_HANDLE_VALUE && SetFileTime(file, creation, nullptr, lastWrite);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // On failure the caller's own structures are zeroed, so the arguments are outputs as well. A
  // caller that still needs its values must pass copies, as StampJobFileArrival does.
  if (!ok) {
    if (creation) *creation = FILETIME();
    if (lastWrite) *lastWrite = FILETIME();
  }
  return ok ? 1 : 0;
}

// Makes the last-write time of a queue file its arrival time, the value RescanQueueFolder later
// compares with the descriptor. A name that is not a queue name returns 0 before now is filled in.
int StampJobFileArrival(const char* path, FILETIME* now, const FILETIME* creation) {
  if (ParseJobNumber(path) < 0) return 0;
  CurrentQueueTime(now);
  // Copies, because SetFileTimes clears what it is given when it fails; now keeps the arrival time
  // even then.
  FILETIME keep = creation ? *creation : FILETIME();
  FILETIME stamp = *now;
  return SetFileTimes(path, creation ? &keep : nullptr, &stamp);
}

// ---- what the program may delete ----

static void FullPath(const char* path, char* full) {
  if (!GetFullPathNameA(path, MAX_PATH, full, nullptr)) lstrcpynA(full, path, MAX_PATH);
  // Trailing separators go so that two spellings of a folder compare equal, but the first three
  // characters stay: "C:\Jobs\" becomes "C:\Jobs" while "C:\" is left alone.
  size_t n = strlen(full);
  while (n > 3 && (full[n - 1] == '\\' || full[n - 1] == '/')) full[--n] = 0;
}

// The result is empty when no queue is current or the folder has no text, so callers test the
// first character before they build a path from it.
void GetQueueFolder(int slot, char* folder, int size) {
  folder[0] = 0;
  if (!gSpoolQueues || gCurrentSpoolQueue < 0 || gCurrentSpoolQueue >= gSpoolQueueCount) return;
  const SpoolQueue& queue = gSpoolQueues[gCurrentSpoolQueue];
  char monitored[MAX_PATH] = "", text[MAX_PATH] = "";
  if (queue.texts[QUEUE_MONITORED_FOLDER]) GetAtomNameA(queue.texts[QUEUE_MONITORED_FOLDER], monitored, MAX_PATH);
  if (queue.texts[slot]) GetAtomNameA(queue.texts[slot], text, MAX_PATH);
  // Only the done and error folders have a default, below the monitored folder: with "D:\In\"
  // monitored and no done folder set, the result is "D:\In\Done".
  if (!text[0] && monitored[0] && (slot == QUEUE_DONE_FOLDER || slot == QUEUE_ERROR_FOLDER)) {
    size_t n = strlen(monitored);
    while (n && (monitored[n - 1] == '\\' || monitored[n - 1] == '/')) monitored[--n] = 0;
    snprintf(text, sizeof text, "%s\\%s", monitored, slot == QUEUE_DONE_FOLDER ? "Done" : "Error");
  }
  // The result carries no trailing separator, because callers put their own "\" between folder and
  // name.
  size_t n = strlen(text);
  while (n && (text[n - 1] == '\\' || text[n - 1] == '/')) text[--n] = 0;
  lstrcpynA(folder, text, size);
}

// The lock is set up on first use. The thread that changes ready from 0 to 1 initialises it and
// then stores 2; a thread arriving in between sees 1 and yields until the 2 appears, so none
// enters a half-made critical section.
CRITICAL_SECTION* QueueStateLock() {
  static CRITICAL_SECTION lock;
  static LONG ready = 0;
  if (InterlockedCompareExchange(&ready, 1, 0) == 0) {
    InitializeCriticalSection(&lock);
    InterlockedExchange(&ready, 2);
  }
  while (ready != 2) Sleep(0);
  return &lock;
}

// Lives as long as the process and is not written to disk: after a restart a file counts as owned
// only through its queue name and folder. Use it with QueueStateLock held.
static std::set<std::string>& CreatedFiles() {
  static std::set<std::string> files;
  return files;
}

// The key form of the set: full path in lower case, so a relative or differently cased spelling
// finds the same file.
static std::string FoldedFullPath(const char* path) {
  char full[MAX_PATH];
  FullPath(path, full);
  CharLowerA(full);
  return full;
}

void NoteCreatedFile(const char* path) {
  EnterCriticalSection(QueueStateLock());
  CreatedFiles().insert(FoldedFullPath(path));
  LeaveCriticalSection(QueueStateLock());
}

// Two ways to qualify: the path was noted by NoteCreatedFile, or it has a queue name and lies
// directly in the monitored, done or error folder of the current queue. A queue name in a
// subfolder of these does not count.
int IsOwnedQueueFile(const char* path) {
  if (!path || !path[0]) return 0;
  EnterCriticalSection(QueueStateLock());
  bool created = CreatedFiles().count(FoldedFullPath(path)) != 0;
  LeaveCriticalSection(QueueStateLock());
  if (created) return 1;
  if (ParseJobNumber(path) < 0) return 0;
  char full[MAX_PATH];
  FullPath(path, full);
  // Cuts the name off, leaving the folder in full for the comparison below.
  char* name = GetFileNamePart(full);
  if (name > full) name[-1] = 0;
  for (int slot : {QUEUE_MONITORED_FOLDER, QUEUE_DONE_FOLDER, QUEUE_ERROR_FOLDER}) {
    char folder[MAX_PATH], fullFolder[MAX_PATH];
    GetQueueFolder(slot, folder, sizeof folder);
    if (!folder[0]) continue;
    FullPath(folder, fullFolder);
    if (lstrcmpiA(fullFolder, full) == 0) return 1;
  }
  return 0;
}

// ---- copying ----

int64_t CopyFileContents(HANDLE source, HANDLE destination, uint8_t* buffer, uint32_t bufferSize) {
  // Returns the bytes copied, or -1 after the user has seen a message. An empty source gives 0,
  // which is a success.
  int64_t total = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(source, buffer, bufferSize, &read, nullptr)) {
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_READ_ERROR, IDS_CAPTION_OPEN, nullptr, MB_ICONSTOP);
      return -1;
    }
    // A successful read of no bytes is the end of the file.
    if (read == 0) return total;
    DWORD written = 0;
    // A short write, as on a full disk, counts as a failure even when the call itself succeeds.
    if (!WriteFile(destination, buffer, read, &written, nullptr) || written != read) {
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_WRITE_ERROR, IDS_CAPTION_OPEN, nullptr, MB_ICONSTOP);
      return -1;
    }
    total += read;
  }
}

// Copies source into a new destination (never over an existing file); a
// partial destination is removed again. 1 copied, 0 failed.
static int CopyIntoNewFile(const char* source, const char* destination) {
  // Takes the largest buffer to be had, from 32768 bytes down in steps of 4096. The last size
  // tried is 4096; the next step gives 0 and ends the loop with no buffer.
  uint32_t size = 32768;
  uint8_t* buffer = nullptr;
  while (size >= 2048 && !(buffer = (uint8_t*)HeapAlloc(GetProcessHeap(), 0, size))) size -= 4096;
  if (!buffer) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_OPEN, nullptr,
                   MB_ICONSTOP);
    return 0;
  }
  HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // CREATE_NEW refuses an existing destination, so the file deleted after a failed copy is one
  // this call has made itself.
  HANDLE out = in == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE
                                          : CreateFileA(destination, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  int64_t copied = -1;
  if (out != INVALID_HANDLE_VALUE) {
    copied = CopyFileContents(in, out, buffer, size);
    // The handle was opened without sharing, so it must be closed before the partial file can be
    // deleted.
    CloseHandle(out);
    if (copied < 0) DeleteFileA(destination);
  }
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  HeapFree(GetProcessHeap(), 0, buffer);
  return copied >= 0;
}

// "D:\In\QJB_0001.tmp" gives "D:\In", without the separator; a bare name gives an empty folder.
static void FolderOf(const char* path, char* folder) {
  lstrcpynA(folder, path, MAX_PATH);
  char* name = GetFileNamePart(folder);
  if (name > folder) name[-1] = 0;
  else *name = 0;
}

static void ShowMoveLine(UINT verb, const char* text) {
  std::string line = QueueText(verb) + " " + text;
  ShowMessageLine(0, line.c_str());
}

// MoveOrCopyJobFile with the destination written back (a queue job gets the
// destination list's lowest free queue name).
static int MoveOrCopy(const char* source, char* destination, int tryMove, int quiet, int queueJob, int toDoneList,
                      int keepFileCopies, int priority) {
  FILETIME creation = {}, lastWrite = {};
  // Read before the move, since the source path may be gone afterwards.
  bool haveTimes = GetFileTimes(source, &creation, &lastWrite) != 0;
  JobList* from = toDoneList ? gJobList : gDoneList;
  JobList* to = toDoneList ? gDoneList : gJobList;
  int number = ParseJobNumber(source);
  // Without a slot in the list the job comes from, the file is treated as a plain one: no new
  // name, no descriptor and no list requests.
  int slot = queueJob && number >= 0 && from ? FindQueueSlot(number, from) : -1;
  bool isQueueJob = slot >= 0;
  uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
  QueueEntry entry;
  if (isQueueJob) {
    // The entry is taken from the list in memory, not from the descriptor on disk, and it must be
    // taken now: the remove request below clears the slot.
    BuildJobDescriptor(number, descriptor, from);
    UnpackJobDescriptor(descriptor, &entry);
    // Only the folder of the destination counts for a queue job; the name is replaced by a free
    // queue name. Nothing has been touched yet, so a failure leaves file and entry as they were.
    if (!MakeFreeJobFileName(destination, to)) return JOB_FILE_FAILED;
  }
  char text[4 * MAX_PATH];
  if (!quiet) {
    char files[64], fromWord[32], toWord[32];
    lstrcpynA(files, QueueText(IDS_QUEUE_WORD_FILES).c_str(), sizeof files);
    lstrcpynA(fromWord, QueueText(IDS_WORD_FROM).c_str(), sizeof fromWord);
    lstrcpynA(toWord, QueueText(IDS_WORD_TO).c_str(), sizeof toWord);
    SetFirstLetterCase(fromWord, 1, 0);
    SetFirstLetterCase(toWord, 1, 0);
    std::string shownFrom = source, shownTo = destination;
    // The message shows the name the file came in with, as the queue name would mean nothing to
    // the user.
    if (isQueueJob) {
      char folder[MAX_PATH];
      FolderOf(source, folder);
      shownFrom = std::string(folder) + "\\" + EntryFileName(&entry);
      FolderOf(destination, folder);
      shownTo = std::string(folder) + "\\" + EntryFileName(&entry);
    }
    snprintf(text, sizeof text, "%s:\n%s: %s\n%s: %s", files, fromWord, shownFrom.c_str(), toWord, shownTo.c_str());
  }
  int result = JOB_FILE_FAILED;
  // A plain rename: across drives the mover copies itself, keeping the times.
  if (tryMove && MoveFileExA(source, destination, 0)) {
    result = JOB_FILE_MOVED;
    if (!quiet && gSpoolQueues && (gSpoolQueues[gCurrentSpoolQueue].options & (1u << 5))) ShowMoveLine(IDS_MOVING, text);
    // A rename keeps the times on Windows; here it does not keep the
    // creation time, so it is given back.
    if (haveTimes) SetFileTimes(destination, &creation, isQueueJob ? &lastWrite : nullptr);
    if (!isQueueJob) return JOB_FILE_MOVED;
  } else {
    if (!quiet) ShowMoveLine(IDS_QUEUE_COPYING, text);
    if (!CopyIntoNewFile(source, destination)) return JOB_FILE_FAILED;
    result = JOB_FILE_COPIED;
    // The last-write time is set for queue jobs only, because their descriptor holds the same
    // value as arrival time.
    if (haveTimes) SetFileTimes(destination, &creation, isQueueJob ? &lastWrite : nullptr);
  }
  if (isQueueJob) {
    char path[MAX_PATH];
    lstrcpynA(path, source, sizeof path);
    // path turns from the .tmp data file into its .hsf descriptor, which is removed here even
    // after a copy; the source data file is left to the caller.
    MakeDescriptorFileName(path);
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
    // Descriptor and file must carry the same time, or the next rescan skips the job.
    entry.arrivalTime = lastWrite;
    if (!haveTimes) GetFileTimes(destination, nullptr, &entry.arrivalTime);
    // No stored position, priority or release: the entry is placed anew as an ordinary one when
    // the add request is handled.
    entry.position = -1;
    entry.flags &= ~(ENTRY_PRIORITY | ENTRY_RELEASED);
    if (toDoneList && keepFileCopies) entry.copies = entry.fileCopies;
    // On the way back to the Job list the job starts again from its set rotation.
    if (!toDoneList)
      PutStored16(entry.item + ITEM_IMAGE_ROTATION, GetStored16(entry.item + ITEM_IMAGE_SET_ROTATION));
    PackJobDescriptor(&entry, descriptor);
    lstrcpynA(path, destination, sizeof path);
    MakeDescriptorFileName(path);
    WriteJobDescriptor(path, descriptor);
    char name[MAX_PATH];
    lstrcpynA(name, GetFileNamePart(source), sizeof name);
    // The old entry goes before the new one is added. Both requests point at buffers on this
    // stack, so they have to be handled before the call returns.
    QueueRequest remove = {};
    remove.list = toDoneList ? REQUEST_JOB_LIST : REQUEST_DONE_LIST;
    remove.data = name;
    SendQueueRequest(CMD_QUEUE_REMOVE_JOB, &remove);
    // Only a file in the list's own folder joins the list: an entry whose
    // file lies elsewhere (the error folder) would not survive a restart, and
    // deleting it would remove another job's file of the same name.
    char listFolder[MAX_PATH], destinationFolder[MAX_PATH];
    GetListFolder(to, listFolder, sizeof listFolder);
    FolderOf(destination, destinationFolder);
    char fullList[MAX_PATH], fullDestination[MAX_PATH];
    FullPath(listFolder, fullList);
    FullPath(destinationFolder, fullDestination);
    if (listFolder[0] && lstrcmpiA(fullList, fullDestination) == 0) {
      QueueRequest add = {};
      add.list = (uint8_t)((toDoneList ? REQUEST_DONE_LIST : REQUEST_JOB_LIST) | (priority ? REQUEST_PRIORITY : 0));
      add.options = toDoneList ? 0 : REQUEST_USE_HOLD_BOX;
      add.data = descriptor;
      add.jobNumber = ParseJobNumber(destination);
      SendQueueRequest(CMD_QUEUE_ADD_JOB, &add);
    }
  }
  return result;
}

int MoveOrCopyJobFile(const char* source, const char* destination, int tryMove, int quiet, int queueJob,
                      int toDoneList, int keepFileCopies, int priority) {
  char path[MAX_PATH];
  // MoveOrCopy writes the chosen queue name into its destination, so it works on a copy; callers
  // of this function do not learn that name.
  lstrcpynA(path, destination, sizeof path);
  return MoveOrCopy(source, path, tryMove, quiet, queueJob, toDoneList, keepFileCopies, priority);
}

static void ReportCannotDelete(const char* path) {
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_FILE_READ_ONLY, IDS_CAPTION_ERROR, path, MB_ICONSTOP);
}

// A queue job whose move failed stays in the Job list, cancelled and held.
static void HoldEntryAfterFailedMove(const char* path) {
  std::string line = QueueText(IDS_QUEUE_MOVE_FAILED) + " " + path;
  ShowMessageLine(MESSAGE_EMPHASISED, line.c_str());
  // A path without a queue name parses to -1 and finds no slot, so for a plain file only the
  // message appears.
  int slot = gJobList ? FindQueueSlot(ParseJobNumber(path), gJobList) : -1;
  if (slot < 0) return;
  uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
  PackJobDescriptor(&gJobList->slots[slot].entry, descriptor);
  MarkPrintingEntryCancelled(descriptor);
}

// Decides between three ends for a processed file: moved into the folder, deleted because no
// folder is given or it is a pending layout file, or kept with its entry held after a failed move.
// Automatic deletion runs in each case.
int MoveFileToFolder(char* path, const char* fileName, const char* folder) {
  int left = 1;
  char destination[MAX_PATH] = "";
  bool pending = TakePendingLayoutFile(path, 1) != 0;
  int result = JOB_FILE_MOVED;
  if (folder && folder[0] && !pending) {
    snprintf(destination, sizeof destination, "%s%s%s", folder, folder[strlen(folder) - 1] == '\\' ? "" : "\\",
             fileName);
    bool queueJob = gJobList && FindQueueSlot(ParseJobNumber(path), gJobList) >= 0;
    // A taken name matters only for plain files, which get a copy name; for a queue job MoveOrCopy
    // picks a free number anyway.
    if (!queueJob && GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES &&
        !MakeCopyFileName(destination, sizeof destination))
      result = JOB_FILE_FAILED;
    else
      result = MoveOrCopy(path, destination, 1, 0, 1, 1, 1, 0);
  }
  if (result == JOB_FILE_FAILED) {
    HoldEntryAfterFailedMove(path);
    left = 0;
  } else if (result == JOB_FILE_COPIED || pending || !folder || !folder[0]) {
    // Only what this run placed in the queue's folders, or created, goes.
    if (result == JOB_FILE_COPIED || IsOwnedQueueFile(path) || pending) {
      SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
      // A failed delete is reported only if the file still exists; one that has already gone is no
      // error.
      if (!DeleteFileA(path) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) ReportCannotDelete(path);
    }
  }
  if (folder && folder[0] && destination[0] && result != JOB_FILE_FAILED) lstrcpynA(path, destination, MAX_PATH);
  ApplyAutoDelete();
  return left;
}

// Puts a file that could not be identified into the error folder, which is created if need be,
// else into the done folder. With neither to hand, or no free copy name, it stays where it is.
void RefuseUnidentifiedFile(const char* folder, const char* name) {
  char source[MAX_PATH], target[MAX_PATH], destination[MAX_PATH];
  snprintf(source, sizeof source, "%s%s%s", folder, folder[0] && folder[strlen(folder) - 1] != '\\' ? "\\" : "",
           name);
  GetQueueFolder(QUEUE_ERROR_FOLDER, target, sizeof target);
  if (target[0] && !FolderExists(target)) {
    char create[MAX_PATH];
    lstrcpynA(create, target, sizeof create);
    CreateFolderPath(create);
  }
  if (!target[0] || !FolderExists(target)) GetQueueFolder(QUEUE_DONE_FOLDER, target, sizeof target);
  if (!target[0]) return;
  snprintf(destination, sizeof destination, "%s\\%s", target, name);
  if (GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES && !MakeCopyFileName(destination, sizeof destination))
    return;
  // Moved as a plain file: it keeps its name and gets neither descriptor nor list entry.
  int result = MoveOrCopy(source, destination, 1, 0, 0, 0, 0, 0);
  // The file leaves the monitored folder only once a whole copy exists.
  if (result == JOB_FILE_COPIED) {
    SetFileAttributesA(source, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(source);
  }
}

// ---- deleting entries ----

void DeleteEntryDisplayFiles(int slot, JobList* list) {
  const QueueEntry& entry = list->slots[slot].entry;
  char jobPath[MAX_PATH];
  FormatJobFileName(jobPath, list->slots[slot].jobNumber, list, 1);
  // Previews are named after the incoming path, so two entries can share them. Same file name,
  // creation time and size count as the same picture.
  FileStamp stamp = {};
  bool haveStamp = GetFileStamp(jobPath, &stamp) != 0;
  for (JobList* other : {gJobList, gDoneList}) {
    for (int i = 0; other && i < JOB_LIST_SLOTS; ++i) {
      if (!(other->slots[i].flags & SLOT_USED) || (other == list && i == slot)) continue;
      if (lstrcmpiA(EntryFileName(&other->slots[i].entry), EntryFileName(&entry)) != 0) continue;
      char otherPath[MAX_PATH];
      FormatJobFileName(otherPath, other->slots[i].jobNumber, other, 1);
      FileStamp otherStamp = {};
      if (haveStamp && GetFileStamp(otherPath, &otherStamp) && otherStamp.creationLow == stamp.creationLow &&
          otherStamp.creationHigh == stamp.creationHigh && otherStamp.sizeLow == stamp.sizeLow &&
          otherStamp.sizeHigh == stamp.sizeHigh)
        return; // the other entry still shows this preview
    }
  }
  int pages = (int)GetStored32(entry.item + ITEM_IMAGE_PAGE_COUNT);
  if (pages < 1) pages = 1;
  for (int page = 0; page < pages; ++page) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      char cache[MAX_PATH];
      // A single page uses number 0, several pages count from 1. An entry of three pages therefore
      // has up to 3 x 4 = 12 preview files, one for each page and quarter turn.
      MakeDisplayFileName(cache, EntryIncomingPath(&entry), pages > 1 ? page + 1 : 0, rotation);
      if (cache[0] && GetFileAttributesA(cache) != INVALID_FILE_ATTRIBUTES) DeleteFileA(cache);
    }
  }
}

// The order matters: the previews need the entry, and the path needs the job number, which
// RemoveQueueEntry clears. If the list view refuses the removal, data file and descriptor stay, so
// the entry keeps its files.
void DeleteQueueEntryFiles(int slot, JobList* list) {
  if (slot < 0 || slot >= JOB_LIST_SLOTS || !(list->slots[slot].flags & SLOT_USED)) return;
  DeleteEntryDisplayFiles(slot, list);
  char path[MAX_PATH];
  FormatJobFileName(path, list->slots[slot].jobNumber, list, 1);
  if (!RemoveQueueEntry(GetFileNamePart(path), list)) return;
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) DeleteFileA(path);
  MakeDescriptorFileName(path);
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
  }
}

static int OldestDoneSlot() {
  int oldest = -1;
  for (int i = 0; gDoneList && i < JOB_LIST_SLOTS; ++i) {
    if (!(gDoneList->slots[i].flags & SLOT_USED)) continue;
    // Strictly earlier wins, so of two equal arrival times the lower slot is taken.
    if (oldest < 0 ||
        CompareFileTime(&gDoneList->slots[i].entry.arrivalTime, &gDoneList->slots[oldest].entry.arrivalTime) < 0)
      oldest = i;
  }
  return oldest;
}

void DeleteOldestDoneEntries(int count) {
  for (int i = 0; i < count; ++i) {
    // Searched afresh in each round, because the deletion before has emptied a slot.
    int slot = OldestDoneSlot();
    if (slot < 0) return;
    DeleteQueueEntryFiles(slot, gDoneList);
    if (gDoneList->slots[slot].flags & SLOT_USED) return; // the view refused: stop rather than loop
  }
}

// Switching the setting off keeps the same message from coming back after every job.
static void SwitchAutoDeleteOff() {
  AutoDelete = 0;
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_AUTODELETE_ERROR, IDS_CAPTION_FILE_DELETION, nullptr,
                 MB_ICONSTOP);
}

void DeleteDoneUntilFreeSpace() {
  char folder[MAX_PATH];
  GetQueueFolder(QUEUE_MONITORED_FOLDER, folder, sizeof folder);
  // Free space is asked for by drive letter, so a network path such as "\\server\in" turns
  // automatic deletion off.
  if (!IsCharAlphaA(folder[0]) || folder[1] != ':') {
    SwitchAutoDeleteOff();
    return;
  }
  char root[4] = {folder[0], ':', '\\', 0};
  for (;;) {
    DWORD sectors, bytes, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &totalClusters) || !totalClusters) {
      SwitchAutoDeleteOff();
      return;
    }
    // Whole percent, rounded down: 149 free of 1000 clusters is 14, so a limit of 15 deletes one
    // more entry and measures again. The product needs 64 bits, as 50,000,000 free clusters times
    // 100 no longer fits in 32.
    if ((uint64_t)freeClusters * 100 / totalClusters >= (uint64_t)DeleteFreeSpace) return;
    int slot = OldestDoneSlot();
    if (slot < 0) return;
    DeleteQueueEntryFiles(slot, gDoneList);
    if (gDoneList->slots[slot].flags & SLOT_USED) return;
  }
}

// DeleteCommand 0 empties the Done list, 1 keeps the newest DeleteCount entries (12 entries with a
// count of 10 lose the 2 oldest), 2 deletes until enough of the disk is free. The status pane is
// refreshed even when nothing is deleted.
void ApplyAutoDelete() {
  if (AutoDelete && gDoneList) {
    switch (DeleteCommand) {
      case 0: DeleteOldestDoneEntries(gDoneList->entryCount); break;
      case 1:
        if (gDoneList->entryCount > DeleteCount) DeleteOldestDoneEntries(gDoneList->entryCount - DeleteCount);
        break;
      case 2: DeleteDoneUntilFreeSpace(); break;
    }
  }
  if (gStatusBar) UpdateStatusPane(gStatusBar, 4, nullptr);
}
