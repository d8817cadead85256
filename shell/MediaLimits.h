// Three small start-up and settings services: the media width limit of the
// selected printer, the check of the linearisation target images, and the
// labels of the job-queue pane's drop-down menus.
#pragma once
#include <windows.h>

extern int gMaxPrintWidth; // widest printable page, 1/100 point

// The width the selected printer allows for the given width (1/100 point):
// 0 for printers without a limit.
int GetPrinterMaxWidth(int width);
// The widest page a Marlo model takes (1/100 point), 0 for the models
// without a limit of their own.
int MarloModelMaxWidth(int model);
// Keeps the media size and the layout resolution inside what the printer prints.
void ApplyMediaWidthLimit();
// Warns (message 350 with the path) for each linearisation target in
// "System" below the program folder that is missing or unreadable.
void CheckLinearizationTargets();
// out = a blank and the text of stringId (at most size - 3 characters), then
// the flags' changes: 0x100 first letter upper-case, 0x200 every word's,
// 0x1000 " ..." appended (the caller's buffer then holds four more).
void LoadMenuLabel(UINT stringId, int flags, char* out, int size);
