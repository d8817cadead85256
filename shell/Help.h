// Help topics: the compiled help file of the program folder shown by the
// system's HTML Help viewer, one page per help context.
#pragma once
#include <windows.h>

// The viewer's entry point (HtmlHelpA, found by ordinal in its library).
typedef HWND(WINAPI* HtmlHelpEntry)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// Test seam: finds the viewer's entry point in the named library and gives
// the loaded module; null (and nothing kept loaded) when it cannot be had.
extern HtmlHelpEntry (*gHelpEntryLoader)(const char* library, HMODULE* module);

// The page of the help file that a help context maps to.
const char* GetHelpTopicPage(unsigned short context);

// Shows the page of a context; 1 when the viewer was asked to show it, 0 when
// the help file is missing (a messages-window line names it) or the viewer's
// library or entry point could not be had.
int ShowHelpTopic(unsigned short context);

// At shut-down: ends the viewer's session when help was used.
void CloseHelpViewer();
