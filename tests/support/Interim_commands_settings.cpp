// Interim settings variables and help topics for linking the commands
// tests; they go when the settings store and the help topics land.
#include <windows.h>

short Printer = 272, LPT = 250, NovaType = 1342, MarloModel = 909, HPModel = 892, RolandType = 1222;
short IPNo91001 = 0;
int IPPort1 = 0;
unsigned char IPAddress1[4] = {};
char EnvironmentPath[256] = "";
char LastEnvFile[256] = "";
short LogFile = 0, WinStatusBar = 0, WinAutoSetDef = 0;
short OutputType = 334;
int ShowHelpTopic(unsigned short) { return 1; }
