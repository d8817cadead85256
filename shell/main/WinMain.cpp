// The program's entry: everything happens in RunQuillmarch (start-up, the
// message loop and the exit code).
#include <windows.h>
#include "output/Output.h"
#include "shell/Startup.h"

// The printer drivers' entry points on the print road. The page start and
// the band renderer reach them through weak references, which alone do not
// link the drivers into the program; naming them here does.
__attribute__((used)) static void* const kPrintRoadEntries[] = {
    (void*)OpenOutputJob, (void*)CloseOutputJob, (void*)WritePrinterBand};

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    return RunQuillmarch(instance, commandLine, showCommand);
}
