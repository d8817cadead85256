// The main window's status bars: the settings bar (linearization, ink
// limiting, ICC correction, the printer summary, the spool drive's free
// space) and, while a job is processed, the processing bar in its place
// (job name, percentage bar, percentage, activity).
#pragma once
#include <windows.h>

struct JobPageInfo;

extern HWND gStatusBar; // the main status bar, or null

// The settings bar (id 300) on the main window, or null.
HWND CreateStatusBar(HWND mainWindow);
// Keeps the bar's height, full width at the bottom of the client area.
void PositionStatusBar(HWND mainWindow);
// Formats pane 0..4 into text (256 bytes) when given; without text the pane
// is also set (pane 3 is resized to its text). Panes above 4 are ignored.
void UpdateStatusPane(HWND statusBar, int pane, char* text);
// Sets a pane's text, with a leading tab (centred) when addTab.
void SetStatusPaneText(HWND statusBar, int pane, const char* text, int addTab);
// "model, n color, XxY " and the variable-dot note (256 bytes).
void FormatPrinterSummary(char* out);

// The processing bar in place of the settings bar (title: the job name, or
// 0); the Job list is told it is busy. The result is the bar now shown.
HWND ShowProcessingStatusBar(HWND mainWindow, LPARAM title);
// The job name with its page and copy counters into text (256 bytes) when
// given; with set also pane 0. Nothing is written without a job name.
void UpdateProgressPane(HWND bar, char* text, const JobPageInfo* pages, int set);
// The settings bar again; the Job list is told it is idle.
HWND RestoreStatusBar(HWND mainWindow);
