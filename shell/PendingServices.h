// Services of other shell, pipeline and colour files that start-up, shut-down
// and the main window call: their own headers where they have landed, and
// declarations (as their owners declare them) for the rest, each of which
// moves to its owner's header as that arrives.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <atomic>
#include "shell/Files.h"
#include "shell/Units.h"
#include "shell/TimeTexts.h"
#include "shell/Settings.h"
#include "shell/SettingsVariables.h"
#include "shell/PrinterList.h"
#include "shell/EnvironmentIndex.h"
#include "shell/Commands.h"
#include "shell/MessagesWindow.h"
#include "colour/ProfileSlots.h"
#include "pipeline/WorkerThreads.h"

// Settings of the "Windows" section.
extern int32_t WinAutoSetDef; // lay the panes out afresh at start
extern int32_t WinStatusBar;  // show the status bar
extern int32_t RTLBuffer;     // bytes of each output buffer, 0 for 262144

#include "shell/EnvironmentFiles.h"
#include "shell/Help.h"

// Colour tables in the row buffer pool.
extern uint16_t* gCurveTables16[18];
extern uint16_t* gLinTables16[8];
