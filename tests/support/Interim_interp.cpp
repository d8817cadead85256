// Interim definitions for linking the pipeline tests and ripcheck: each goes
// when its owner's real definition lands in main (the spooler thread).
#include <windows.h>

// Goes when the spooler lands.
DWORD WINAPI SpoolerThread(LPVOID) { return 0; }

