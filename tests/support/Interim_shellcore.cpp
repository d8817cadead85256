// Interim definitions of other helpers' services that start-up and the main
// window call, for linking the tests only (the interim library is weakened,
// so real definitions win); each goes when the real one lands in main.
#include "shell/PendingServices.h"

int32_t WinAutoSetDef;
int32_t WinStatusBar;
int32_t RTLBuffer;
int gEnvironmentChanged;
int32_t gEnvironmentFileMode;
int PromptSaveEnvironment(int) { return 0; }
int ShowHelpTopic(unsigned short) { return 0; }
