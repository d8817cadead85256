// What the worker threads and the interpreter host use of the rest of the
// system: the settings variables, the messages window, the main window and
// its message box, the time texts, the command ids, and the spooler's state
// (declared here as its owner will until the queue module lands).
#pragma once
#include <windows.h>
#include <stdint.h>
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/TimeTexts.h"

enum { MSGLINE_EMPHASISED_LINE = MESSAGE_EMPHASISED };

// ---- spooler ----
extern int gSpoolerWanted;   // the spooler should run (commands)
extern int gSpoolerEnabled;  // the spooler runs
DWORD WINAPI SpoolerThread(LPVOID parameter);
