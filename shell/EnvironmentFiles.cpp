// Environment files. Saving and restoring environments is not built yet:
// nothing marks the environment changed, so there is never anything to save.
#include "shell/EnvironmentFiles.h"

int gEnvironmentChanged;
int32_t gEnvironmentFileMode;
char gEnvironmentFile[256];

// Not built yet: there is no environment to save, so nothing is asked.
int PromptSaveEnvironment(int) { return 0; }
