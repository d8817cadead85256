// Drag and drop of job files between the job-queue pane, its two lists and
// other programs (queue/DragDrop.cpp).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>

struct JobList;

// Registers (or revokes) the pane's OLE drop target, which hands a drop to
// DropFilesOnQueue as a shell file drop would.
void RegisterPaneDropTarget(HWND pane, int registered);
// LVN_BEGINDRAG of either list view: drags the list's selected entries
// (the item the drag began on when nothing is selected).
void BeginEntryDrag(const NMLISTVIEW* note);
// Runs the OLE drag loop over the list's selected entries, copy allowed; 0
// (after a beep) when nothing can be dragged.
int StartJobFileDrag(JobList* list);
// The drag state of the list's selected entries and the data object that
// offers them (CF_HDROP, "FileNameMap", "FileNameMapW"); null when none is
// selected.
IDataObject* PrepareJobFileDrag(JobList* list);
// WM_DROPFILES of the pane (count -1: as the handle says); releases the handle.
void DropFilesOnQueue(HDROP drop, HWND target, int count);
// Ends a drag of entries at point (screen): place 1 the Job list's header,
// 2 the strip below it, 0 its items; bit 15 gives priority.
int DropEntriesOnList(POINT point, int ontoDone, int place);
// Re-orders the selected Job list entries: at the item under point (0), the top (1) or the end (2).
int MoveEntriesInJobList(POINT point, int place);
