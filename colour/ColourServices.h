// What the colour code uses of the rest of the system: the settings
// variables, the main window's message box, the messages window, file search,
// the job error report and the run state come from their owners' headers;
// the printer's ink-set queries are declared here as their owner will
// declare them; the profile decipherer and named colours have their own.
#pragma once
#include <stdint.h>

#include "pipeline/JobFile.h"          // ReportJobError
#include "pipeline/WorkerThreads.h"    // gDisplayMode
#include "shell/Files.h"               // FindFileInFolderTree
#include "shell/MainWindow.h"          // gMainWindow, gProgramDir, gResourceInstance, ShowMessageBox
#include "shell/MessagesWindow.h"      // ShowMessageLine
#include "shell/SettingsVariables.h"   // ColorBlind, HueLock..., DefaultCMS...Path, CMSSearchPath
#include "layout/Layout.h"             // gCalibrationMode

// Run state.
// gCalibrationMode: layout/Layout.h
extern int32_t gMediaTintActive;  // paper white goes through the profile

// Printer and ink-set queries.
int GetColorOutputChannelCount();
int QueryInkSetGroup(int* extended, int* seven, int* eight, int* alternative, int honourOutputMode);
int GetSpotProfileChannelCount(int extended, int seven, int eight, int alternative);
int GetIndependentInkCount();

#include "colour/EncipheredProfiles.h"
#include "colour/NamedColours.h"
