// Environment files: saved copies of the job settings (the settings file's
// keys less those flagged as not part of an environment), restored by the
// operator or at start-up; the "Save Changes?" prompt, the menu item that
// saves, and the reset of job values after every settings read.
#pragma once
#include <windows.h>
#include <stdint.h>

extern int gEnvironmentChanged;      // the environment was edited since it was saved
extern int32_t gEnvironmentFileMode; // 1 while an environment file is read or written
extern char gEnvironmentFile[256];   // the environment file being read or written

// Button results of the prompt.
enum { ENV_PROMPT_SAVE = 1, ENV_PROMPT_CANCEL = 2, ENV_PROMPT_SAVE_AS = 6, ENV_PROMPT_NO = 7 };

// Value of a linearisation key number that no environment file set.
enum { LIN_VALUE_UNSET = 3000001 };

// Asks whether to save the changed environment (Save / Save As / No, and
// Cancel unless noCancel, when it is greyed); saves as chosen and asks again
// when the save failed. Returns the button: ENV_PROMPT_*.
int PromptSaveEnvironment(int noCancel);

// Enables (changed non-zero) or greys the environment menu's Save item.
void EnableSaveEnvironmentMenuItem(int changed);

// Writes the environment to path, or to a file the Save dialog asks for when
// path is null or empty. With report the messages window names the file and
// the environment index and selector are refreshed. 1 saved, 0 not.
int SaveEnvironment(const char* path, int report);

// Saves to the current environment file (LastEnvFile completed to its full
// path in place), or asks for a file when there is none.
int SaveCurrentEnvironment(int report);

// Reads the environment from path (or a file the Open dialog asks for) and
// re-applies it to the working copies, panes and ink sets; unless
// keepInkSetup the installed inks are made spot colours again. A missing or
// empty file (message 271) changes nothing. 1 read, 0 not.
int RestoreEnvironment(const char* path, int keepInkSetup);

// Clears the run-time values derived from the settings and the last layout;
// after every settings read.
void ResetJobSettings();

// Dialog procedure of SAVEENVIRONMENT; lParam is the parameter list: a
// count, then (control id, string id) pairs; bit 15 of a control id greys it.
INT_PTR CALLBACK SaveEnvironmentDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The twelve ink order settings of ink sets 822..833, in that order.
extern int32_t* const kInkOrders[12];
