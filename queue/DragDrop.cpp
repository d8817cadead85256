// Drag and drop of job files: entries dragged out of a list are offered to
// other programs as the files themselves (CF_HDROP) with the names they had
// when they arrived ("FileNameMap", "FileNameMapW"); files dropped from
// outside onto the Job list are copied into the monitored folder; entries
// dropped within the pane move between the lists or within the Job list.
// Every drop reaches the pane as WM_DROPFILES.
#include "queue/DragDrop.h"
#include <ole2.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "queue/JobFiles.h"
#include "queue/JobLists.h"
#include "queue/JobQueueWindow.h"
#include "queue/Queue.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SpoolerFile.h"

namespace {

// These values index both formats and blocks in DragState, and FormatEnumerator walks them in this
// order, so a new format goes before FORMAT_COUNT and needs its own branch in BuildBlock.
enum { FORMAT_HDROP, FORMAT_NAME_MAP, FORMAT_NAME_MAP_W, FORMAT_COUNT };

// The drag in progress (one at a time).
struct DragState {
  JobList* list;          // the source list
  int count;              // dragged entries
  std::string folder;     // the source list's folder with a trailing backslash
  std::string queueNames; // "QJB_nnnn.tmp" NUL "QJB_..." NUL
  std::string arrivalNames; // the incoming file names, NUL-separated
  CLIPFORMAT formats[FORMAT_COUNT];
  HGLOBAL blocks[FORMAT_COUNT]; // cached, rebuilt on every request
  // Measured once per drag by PrepareJobFileDrag; QueryContinueDrag compares the cursor with them.
  RECT header, below;     // screen: the Job list's header and the strip below the Job list
  int calls;              // QueryContinueDrag calls
  int startItem;          // the item where the drag began
};
DragState gDrag;

// Must run before OfferedFormat can match the two name maps, whose entries are 0 until then.
// Repeated calls keep the registered numbers.
void RegisterFormats() {
  gDrag.formats[FORMAT_HDROP] = CF_HDROP;
  if (!gDrag.formats[FORMAT_NAME_MAP]) gDrag.formats[FORMAT_NAME_MAP] = (CLIPFORMAT)RegisterClipboardFormatA("FileNameMap");
  if (!gDrag.formats[FORMAT_NAME_MAP_W])
    gDrag.formats[FORMAT_NAME_MAP_W] = (CLIPFORMAT)RegisterClipboardFormatA("FileNameMapW");
}

// Returns the FORMAT_ index of a request, or -1 when it cannot be served. tymed is a set of bits,
// so a caller that lists several media still matches as long as a global memory block is among
// them.
int OfferedFormat(const FORMATETC* format) {
  if (!format || format->dwAspect != DVASPECT_CONTENT || format->lindex != -1 || !(format->tymed & TYMED_HGLOBAL))
    return -1;
  for (int i = 0; i < FORMAT_COUNT; ++i)
    if (gDrag.formats[i] && format->cfFormat == gDrag.formats[i]) return i;
  return -1;
}

// Splits a NUL-separated list into its names.
template <typename Each> void ForEachName(const std::string& names, Each each) {
  // Each name must end in its own NUL, because the step is the name's length plus one. For "a" NUL
  // "bc" NUL, 5 bytes, at goes 0, 2, 5 and the loop ends. An empty list makes no call.
  for (size_t at = 0; at < names.size(); at += strlen(names.c_str() + at) + 1) each(names.c_str() + at);
}

// Builds one format's bytes in a string first, so that the block can be allocated at its final
// size. The caller owns the returned block; null means that memory ran out.
HGLOBAL BuildBlock(int format) {
  std::string bytes;
  if (format == FORMAT_HDROP) {
    // Room for the header, which is filled in once the bytes are in the block. The file paths
    // follow it directly, and an extra NUL ends the list.
    bytes.assign(sizeof(DROPFILES), '\0');
    ForEachName(gDrag.queueNames, [&](const char* name) { bytes += gDrag.folder + name + '\0'; });
    bytes += '\0';
  } else if (format == FORMAT_NAME_MAP) {
    // The last name already ends in NUL, so this second one marks the end of the list.
    bytes = gDrag.arrivalNames + '\0';
  } else {
    ForEachName(gDrag.arrivalNames, [&](const char* name) {
      // The length -1 makes the count include the terminator, so each converted name brings its
      // own NUL: "a.ps" gives 5 characters, 10 bytes.
      int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
      std::vector<WCHAR> wide(n > 0 ? n : 1, 0);
      if (n > 0) MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
      bytes.append((const char*)wide.data(), wide.size() * sizeof(WCHAR));
    });
    bytes.append(sizeof(WCHAR), '\0');
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  if (!block) return nullptr;
  void* data = GlobalLock(block);
  if (!data) {
    GlobalFree(block);
    return nullptr;
  }
  memcpy(data, bytes.data(), bytes.size());
  if (format == FORMAT_HDROP) {
    DROPFILES* head = (DROPFILES*)data;
    // The offset of the first path from the start of the block. fWide is FALSE because the paths
    // are in the ANSI code page, and fNC is TRUE because SetDropPoint stores screen coordinates.
    head->pFiles = sizeof(DROPFILES);
    head->fNC = TRUE;
    head->fWide = FALSE;
  }
  GlobalUnlock(block);
  return block;
}

void SetDropPoint(HGLOBAL block) {
  if (DROPFILES* head = (DROPFILES*)GlobalLock(block)) {
    GetCursorPos(&head->pt);
    GlobalUnlock(block);
  }
}

// Clearing each handle makes the next SetData build a new block and keeps a second call from
// freeing the same one twice. Receivers are not affected, since they hold copies.
void FreeBlocks() {
  for (HGLOBAL& block : gDrag.blocks)
    if (block) GlobalFree(block), block = nullptr;
}

// IUnknown of the drag objects, which are static: the count only says
// whether an object lives.
template <class Interface, const IID* kIid> struct StaticComObject : Interface {
  LONG references = 0;
  STDMETHODIMP QueryInterface(REFIID id, void** out) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, *kIid)) {
      *out = this;
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Nothing is deleted when the count falls to zero, as the objects are static; callers get 0
  // instead of the count.
  STDMETHODIMP_(ULONG) AddRef() override { ++references; return 0; }
  STDMETHODIMP_(ULONG) Release() override { if (references > 0) --references; return 0; }
};
struct FormatEnumerator : StaticComObject<IEnumFORMATETC, &IID_IEnumFORMATETC> {
  ULONG index = 0;
  // Hands out formats from index onward and returns S_FALSE when fewer than count are left: asking
  // for 5 from the start fills 3, and the next call fills none.
  STDMETHODIMP Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
    RegisterFormats();
    ULONG filled = 0;
    for (; filled < count && index < FORMAT_COUNT; ++filled, ++index)
      out[filled] = FORMATETC{gDrag.formats[index], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (fetched) *fetched = filled;
    return filled == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override { index += count; return S_OK; }
  STDMETHODIMP Reset() override { index = 0; return S_OK; }
  STDMETHODIMP Clone(IEnumFORMATETC** out) override { *out = this; AddRef(); return S_OK; }
};
FormatEnumerator gEnumerator;

struct EntryDataObject : StaticComObject<IDataObject, &IID_IDataObject> {
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    int i = OfferedFormat(format);
    if (i < 0) return DV_E_FORMATETC;
    // Drops the cached block so that SetData builds it from the names of the current drag.
    if (gDrag.blocks[i]) GlobalFree(gDrag.blocks[i]), gDrag.blocks[i] = nullptr;
    return SetData(format, medium, FALSE);
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override { return OfferedFormat(format) >= 0 ? S_OK : DV_E_FORMATETC; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  // Also the builder GetData calls: the medium gets the format's block.
  STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL) override {
    // Shell drop targets may store their class id in the data object; it is accepted and not kept.
    if (format && format->cfFormat == (CLIPFORMAT)RegisterClipboardFormatA("TargetCLSID")) return S_OK;
    int i = OfferedFormat(format);
    if (i < 0 || !medium) return DV_E_FORMATETC;
    if (!gDrag.blocks[i] && !(gDrag.blocks[i] = BuildBlock(i))) return E_OUTOFMEMORY;
    // Refreshed even for a cached block, so the copy carries the cursor position of this request.
    if (i == FORMAT_HDROP) SetDropPoint(gDrag.blocks[i]);
    // The receiver owns what it gets: hand it a copy of the cached block.
    SIZE_T size = GlobalSize(gDrag.blocks[i]);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* to = copy ? GlobalLock(copy) : nullptr;
    void* from = GlobalLock(gDrag.blocks[i]);
    // Either lock can fail alone, so each side is undone separately; the cached block stays for a
    // later request.
    if (!to || !from) {
      if (from) GlobalUnlock(gDrag.blocks[i]);
      if (copy) GlobalFree(copy);
      return E_OUTOFMEMORY;
    }
    memcpy(to, from, size);
    GlobalUnlock(gDrag.blocks[i]);
    GlobalUnlock(copy);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    // With no release object, the receiver frees the block itself through ReleaseStgMedium or
    // GlobalFree.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    // There is one static enumerator, so its position must go back to the start for each new
    // caller.
    gEnumerator.index = 0;
    *out = &gEnumerator;
    gEnumerator.AddRef();
    return S_OK;
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};
EntryDataObject gDataObject;

struct EntryDropSource : StaticComObject<IDropSource, &IID_IDropSource> {
  // OLE calls this repeatedly during the drag. Escape cancels, releasing the left button drops,
  // and otherwise the drag goes on.
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    // Scrolls only on every fifth call (5, 10, 15 ...), which slows the scrolling while the cursor
    // rests on the header or the strip. Calls are counted only for drags out of the Job list.
    if (gDrag.list == gJobList && ++gDrag.calls % 5 == 0) {
      POINT at;
      GetCursorPos(&at);
      if (PtInRect(&gDrag.header, at)) ScrollQueueList(nullptr, 1);
      else if (PtInRect(&gDrag.below, at)) ScrollQueueList(nullptr, 3);
    }
    return S_OK;
  }
  STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};
EntryDropSource gDropSource;

// The pane's drop target: Wine's drag loop talks only to registered targets,
// so a drop reaches the same handler as a shell file drop, its point in the
// pane's client coordinates.
struct PaneDropTarget : StaticComObject<IDropTarget, &IID_IDropTarget> {
  // Decided in DragEnter and kept for DragOver, which is not given the data object.
  DWORD effect = DROPEFFECT_NONE;
  // The mask leaves copy only if the data holds files and the source permits copying: copy and
  // move (3) masked with copy (1) gives 1, and data without files gives 0.
  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL, DWORD* allowed) override {
    FORMATETC files = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    effect = data && data->QueryGetData(&files) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    *allowed &= effect;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* allowed) override {
    *allowed &= effect;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL at, DWORD* allowed) override {
    FORMATETC files = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    *allowed = DROPEFFECT_NONE;
    if (!data || data->GetData(&files, &medium) != S_OK || medium.tymed != TYMED_HGLOBAL) return S_OK;
    if (DROPFILES* head = (DROPFILES*)GlobalLock(medium.hGlobal)) {
      // OLE passes screen coordinates, while WM_DROPFILES carries client ones with fNC FALSE.
      // DropFilesOnQueue expects the latter and maps the point back to the screen.
      POINT point = {at.x, at.y};
      ScreenToClient(gJobQueueWindow, &point);
      head->pt = point;
      head->fNC = FALSE;
      GlobalUnlock(medium.hGlobal);
    }
    // For a drag that began in this pane, this runs inside the DoDragDrop of StartJobFileDrag,
    // while LIST_DRAG_SOURCE is still set. The count -1 lets the handler ask the block for its
    // number of files.
    DropFilesOnQueue((HDROP)medium.hGlobal, nullptr, -1); // releases the block
    *allowed = DROPEFFECT_COPY;
    return S_OK;
  }
};
PaneDropTarget gDropTarget;

// The hot cursors the lists had before the drag: index 0 for the Job list, 1 for the Done list.
HCURSOR gKeptCursors[2];

// Can run twice for one drag, from the drop and again from BeginEntryDrag. The second run finds
// the flags cleared and no kept cursors, so it changes nothing.
void EndDragLook() {
  for (JobList* list : {gJobList, gDoneList})
    if (list) list->flags &= ~LIST_DRAG_SOURCE;
  int i = 0;
  for (JobList* list : {gJobList, gDoneList}) {
    if (list && list->view && gKeptCursors[i]) SendMessageA(list->view, LVM_SETHOTCURSOR, 0, (LPARAM)gKeptCursors[i]);
    // Advances for a missing list too, so that the index stays in step with BeginEntryDrag.
    gKeptCursors[i++] = nullptr;
  }
}

// The Job list's header and the strip of its height below the Job list, on the screen.
void GetJobListDropAreas(RECT* header, RECT* below) {
  // Empty rectangles contain no point, so without a Job list view neither area can be hit.
  SetRectEmpty(header);
  SetRectEmpty(below);
  if (!gJobList || !gJobList->view) return;
  HWND head = (HWND)SendMessageA(gJobList->view, LVM_GETHEADER, 0, 0);
  if (head) GetWindowRect(head, header);
  RECT view;
  GetWindowRect(gJobList->view, &view);
  *below = RECT{view.left, view.bottom, view.right, view.bottom + (header->bottom - header->top)};
}

} // namespace

void RegisterPaneDropTarget(HWND pane, int registered) {
  if (registered) {
    // RegisterDragDrop fails on a thread where OLE has not been initialized.
    OleInitialize(nullptr);
    RegisterDragDrop(pane, &gDropTarget);
  } else {
    RevokeDragDrop(pane);
  }
}

// Collects the selected entries in list order into two parallel lists, so that the nth arrival
// name belongs to the nth file. Returns null when nothing is selected; otherwise the static data
// object, which reads gDrag and so stands for the latest preparation only.
IDataObject* PrepareJobFileDrag(JobList* list) {
  if (!list) return nullptr;
  RegisterFormats();
  FreeBlocks();
  gDrag.list = list;
  gDrag.count = 0;
  gDrag.calls = 0;
  char folder[MAX_PATH];
  // One byte is held back for the backslash added next.
  GetListFolder(list, folder, sizeof folder - 1);
  AddTrailingBackslash(folder);
  gDrag.folder = folder;
  gDrag.queueNames.clear();
  gDrag.arrivalNames.clear();
  for (int position = 0; position < list->entryCount; ++position) {
    int slot = FindSlotAtPosition(list, position);
    if (slot < 0 || !(list->slots[slot].flags & SLOT_SELECTED)) continue;
    char name[MAX_PATH];
    FormatJobFileName(name, list->slots[slot].jobNumber, list, 0);
    gDrag.queueNames += std::string(name) + '\0';
    gDrag.arrivalNames += std::string(GetFileNamePart(EntryIncomingPath(&list->slots[slot].entry))) + '\0';
    gDrag.count++;
  }
  GetJobListDropAreas(&gDrag.header, &gDrag.below);
  return gDrag.count ? &gDataObject : nullptr;
}

int StartJobFileDrag(JobList* list) {
  OleInitialize(nullptr);
  IDataObject* data = PrepareJobFileDrag(list);
  if (!data) {
    MessageBeep(MB_OK);
    return 0;
  }
  DWORD effect = 0;
  // Returns only when the drag has ended. Only copying is offered, so other programs are not
  // invited to move files out of the queue; moves between the lists are done by DropEntriesOnList.
  DoDragDrop(data, &gDropSource, DROPEFFECT_COPY, &effect);
  FreeBlocks();
  return 1;
}

void BeginEntryDrag(const NMLISTVIEW* note) {
  // A notification from any window other than the Job list's view is taken as the Done list's.
  JobList* list = gJobList && note->hdr.hwndFrom == gJobList->view ? gJobList : gDoneList;
  if (!list || !list->view) return;
  gDrag.startItem = note->iItem;
  SyncListSelection(list);
  // A drag can begin on an item that is not selected yet. It is selected in the view, then the
  // selection is read again so that the slots' flags agree.
  if (list->selectedCount == 0 && note->iItem >= 0) {
    LVITEMA state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED;
    SendMessageA(list->view, LVM_SETITEMSTATE, note->iItem, (LPARAM)&state);
    SyncListSelection(list);
  }
  if (list->selectedCount == 0) return;
  // DropFilesOnQueue tells a drag of our own from outside files by this flag, so it must be set
  // before the drag loop starts.
  list->flags |= LIST_DRAG_SOURCE;
  HCURSOR drag = LoadCursorA(gInstance, "QUEUECURSOR");
  if (!drag) drag = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  int i = 0;
  for (JobList* each : {gJobList, gDoneList}) {
    if (each && each->view) gKeptCursors[i] = (HCURSOR)SendMessageA(each->view, LVM_SETHOTCURSOR, 0, (LPARAM)drag);
    ++i;
  }
  SetCursor(drag);
  StartJobFileDrag(list);
  // Needed for a cancelled drag or a drop on another program, where no handler of the pane clears
  // the flag.
  EndDragLook();
}

// Moves the selected entries together to one place: the top for place 1, the end for place 2,
// otherwise the item under point, given in screen coordinates. Returns 0 if there is no valid
// target or the drop is on the item where the drag began.
int MoveEntriesInJobList(POINT point, int place) {
  JobList* list = gJobList;
  if (!list || !list->view) return 0;
  int target;
  if (place == 1) {
    target = 0;
  } else if (place == 2) {
    target = list->entryCount;
  } else {
    LVHITTESTINFO hit{};
    hit.pt = point;
    MapWindowPoints(HWND_DESKTOP, list->view, &hit.pt, 1);
    int item = (int)SendMessageA(list->view, LVM_HITTEST, 0, (LPARAM)&hit);
    if (item >= 0) target = item;
    else if (hit.flags & LVHT_BELOW) target = list->entryCount;
    else {
      MessageBeep(MB_OK);
      return 0;
    }
  }
  if (target == gDrag.startItem && place == 0) return 0;
  uint8_t flags = list->flags;
  // Each round moves the first selected entry that is not printing, until none is left. It relies
  // on AddQueueEntry returning the entry unselected; otherwise the same entry would be chosen
  // again.
  for (;;) {
    int chosen = -1;
    for (int position = 0; position < list->entryCount && chosen < 0; ++position) {
      int slot = FindSlotAtPosition(list, position);
      if (slot >= 0 && (list->slots[slot].flags & SLOT_SELECTED) && !(list->slots[slot].flags & SLOT_PRINTING))
        chosen = slot;
    }
    if (chosen < 0) break;
    // A copy, because the slot is given up by RemoveQueueEntry before the entry is added again.
    QueueEntry entry = list->slots[chosen].entry;
    int number = list->slots[chosen].jobNumber;
    // Taking out an entry above the target shifts the target up by one. With A B C D, A and C
    // selected and target 4: A goes to 3, giving B C D A, and target returns to 4; then C, now at
    // 1, goes to 3, giving B D A C. The final increment keeps the moved entries in order.
    if (entry.position < target) --target;
    entry.position = target;
    uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
    PackJobDescriptor(&entry, descriptor);
    char name[MAX_PATH];
    FormatJobFileName(name, number, list, 0);
    if (!RemoveQueueEntry(name, list) || AddQueueEntry(descriptor, number, 0, list) < 0) break;
    ++target;
  }
  list->flags = flags;
  ScrollQueueList(list->view, place == 1 ? 2 : place == 2 ? 4 : 0);
  ClearListSelection(list);
  return 1;
}

int DropEntriesOnList(POINT point, int ontoDone, int place) {
  // Must be read before EndDragLook, which clears the flag that tells the source.
  JobList* source = gJobList && (gJobList->flags & LIST_DRAG_SOURCE) ? gJobList : gDoneList;
  EndDragLook();
  if (!source) return 0;
  if (source == gDoneList && ontoDone) {
    MessageBeep(MB_OK);
    return 0;
  }
  // The mask keeps only the placement; bit 0x8000 matters just for the file move below.
  if (source == gJobList && !ontoDone) return MoveEntriesInJobList(point, place & 3);
  JobList* target = ontoDone ? gDoneList : gJobList;
  char from[MAX_PATH], to[MAX_PATH];
  GetListFolder(source, from, sizeof from);
  GetListFolder(target, to, sizeof to);
  if (!from[0] || !to[0]) return 0;
  CreateDirectoryA(to, nullptr);
  uint8_t flags = source->flags;
  // The job numbers are gathered first, because RemoveQueueEntry changes the slots while the files
  // are being moved. Printing entries are left out.
  int numbers[JOB_LIST_SLOTS], count = 0;
  for (const JobListSlot& slot : source->slots)
    if ((slot.flags & SLOT_USED) && (slot.flags & SLOT_SELECTED) && !(slot.flags & SLOT_PRINTING))
      numbers[count++] = slot.jobNumber;
  for (int i = 0; i < count; ++i) {
    char name[MAX_PATH], sourcePath[MAX_PATH], targetPath[MAX_PATH];
    FormatJobFileName(name, numbers[i], source, 0);
    snprintf(sourcePath, sizeof sourcePath, "%s\\%s", from, name);
    snprintf(targetPath, sizeof targetPath, "%s\\%s", to, name);
    int result = MoveOrCopyJobFile(sourcePath, targetPath, 1, 0, 1, ontoDone, 0, (place & 0x8000) != 0);
    // After a copy the source file still exists, so it is deleted here, but only when
    // IsOwnedQueueFile accepts it.
    if (result == JOB_FILE_COPIED && IsOwnedQueueFile(sourcePath)) DeleteFileA(sourcePath);
    // An entry whose file could not be transferred stays in its list.
    if (result >= 0) RemoveQueueEntry(name, source);
  }
  source->flags = flags & ~LIST_DRAG_SOURCE;
  if (target->view) ScrollQueueList(target->view, 4);
  ClearListSelection(source);
  ClearListSelection(target);
  ApplyAutoDelete();
  return 1;
}

// Copies a dropped file into the monitored folder, never over a file there.
static int CopyDroppedFile(const char* path) {
  char folder[MAX_PATH];
  GetListFolder(gJobList, folder, sizeof folder - 1);
  if (!folder[0]) return 0;
  AddTrailingBackslash(folder);
  char destination[MAX_PATH];
  // Leaves room for the final NUL: with 260 bytes, a folder of 10 characters takes a name of up to
  // 249.
  if (strlen(folder) + strlen(GetFileNamePart(path)) >= sizeof destination) return 0;
  snprintf(destination, sizeof destination, "%s%s", folder, GetFileNamePart(path));
  if (GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES) {
    // A taken name that parses as a job number gets a free job file name, so it remains a queue
    // name; any other gets a copy name.
    bool queueName = ParseJobNumber(destination) >= 0;
    if (!(queueName ? MakeFreeJobFileName(destination, gJobList) : MakeCopyFileName(destination, sizeof destination)))
      return 0;
  }
  return MoveOrCopyJobFile(path, destination, 0, 1, 0, 0, 0, 0) >= 0;
}

void DropFilesOnQueue(HDROP drop, HWND target, int count) {
  (void)target;
  POINT point{};
  DragQueryPoint(drop, &point);
  // The list rectangles come from GetWindowRect, so the point has to be in screen coordinates as
  // well.
  MapWindowPoints(gJobQueueWindow, HWND_DESKTOP, &point, 1);
  RECT job{}, done{}, header, below;
  if (gJobList && gJobList->view) GetWindowRect(gJobList->view, &job);
  if (gDoneList && gDoneList->view) GetWindowRect(gDoneList->view, &done);
  GetJobListDropAreas(&header, &below);
  bool onJob = PtInRect(&job, point), onBelow = PtInRect(&below, point), onDone = PtInRect(&done, point);
  bool internal = (gJobList && (gJobList->flags & LIST_DRAG_SOURCE)) || (gDoneList && (gDoneList->flags & LIST_DRAG_SOURCE));
  if (internal) {
    if (!onJob && !onBelow && !onDone) {
      EndDragLook();
      MessageBeep(MB_OK);
    } else {
      // The header lies inside the Job list's window, so it is tested first; otherwise a drop on
      // it would count as one on an item. onDone is passed separately and takes precedence over
      // the place.
      DropEntriesOnList(point, onDone, PtInRect(&header, point) ? 1 : onBelow ? 2 : 0);
    }
  } else if (!onJob) {
    MessageBeep(MB_OK);
  } else {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    if (count < 0) count = (int)DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (int i = 0; i < count; ++i) {
      char path[MAX_PATH];
      UINT length = DragQueryFileA(drop, (UINT)i, path, sizeof path);
      // The length excludes the NUL. Unreadable names, paths of 256 characters or more and missing
      // files are skipped, and the remaining files are still copied.
      if (length == 0 || length >= 256 || !FileExists(path, nullptr, nullptr)) continue;
      CopyDroppedFile(path);
    }
    ApplyAutoDelete();
  }
  // Reached on every path, since this function owns the block whether it came from the shell or
  // from PaneDropTarget.
  DragFinish(drop);
}
