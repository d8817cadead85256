// Interim messages window for linking the commands tests; goes when the
// messages window module lands.
#include <windows.h>

HWND gMessageWindow = nullptr;
void ShowMessageLine(int, const char*) {}
void AppendMessagesText(int, const char*) {}
