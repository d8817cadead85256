// The job-queue pane's own operations beyond the door (queue/Queue.h): its
// layout, the list views' columns and selection, the tool-bar commands, the
// printer and environment selectors.
#pragma once
#include <windows.h>

struct JobList;

extern HWND gEnvironmentCombo; // the pane's environment selector (control 108), or null

// Creates the children (create), or moves and sizes them (re-split keeps the
// lists' share of the height); refills both combo boxes.
void LayoutJobQueuePane(HWND pane, int create, int resplit, int keepLists);
// Inserts (insert) or resizes the eight columns from the view's width.
void FillQueueColumns(HWND view, int insert);
void SelectAllEntries(JobList* list);
void ClearListSelection(JobList* list);
// Tool-bar command 115: the selected entries of the Job list (or, without
// a Job list selection, of the Done list) that are not printing, with their files.
void DeleteSelectedEntries();
// 0 measures the item height; 1 one line up, 2 the top, 3 one line down, 4 the bottom.
int ScrollQueueList(HWND view, int mode);
// Buttons 112-116: the picture of their enabled or their disabled look.
void SetToolButtonLook(int button, int enabled);
void ToggleMessagesWindow();
void FillPrinterCombo(int* widest);
void SelectPrinterFromCombo(HWND combo);
void SelectEnvironmentFromCombo(HWND combo);
