// Interim settings variables, environment files and help for linking the
// commands tests; go when the settings store, environment files and help land.
#include <windows.h>

short Printer = 272, LPT = 250, NovaType = 1342, MarloModel = 909, HPModel = 892, RolandType = 1222;
short IPNo91001 = 0;
int IPPort1 = 0;
unsigned char IPAddress1[4] = {};
char EnvironmentPath[256] = "";
char LastEnvFile[256] = "";
short LogFile = 0, WinStatusBar = 0, WinAutoSetDef = 0, InhibitChangesPrompt = 0;
short OutputType = 334;
int gEnvironmentChanged = 0;

int SaveEnvironment(char*, int) { return 1; }
int RestoreEnvironment(char*, int) { return 1; }
int PromptSaveEnvironment(int) { return 7; }
int ShowHelpTopic(unsigned short) { return 1; }
