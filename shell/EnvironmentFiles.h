// Environment files: saved copies of the job settings (the settings file's
// keys less those flagged as not part of an environment), restored by the
// operator or at start-up.
#pragma once
#include <stdint.h>

extern int gEnvironmentChanged;      // the environment was edited since it was saved
extern int32_t gEnvironmentFileMode; // 1 while an environment file is read or written
extern char gEnvironmentFile[256];   // the environment file being read or written

// Asks whether to save the changed environment (Save / Save As / No, and Cancel
// unless noCancel); returns the button chosen, 0 when nothing was asked.
int PromptSaveEnvironment(int noCancel);
