// The program's entry: everything happens in RunQuillmarch (start-up, the
// message loop and the exit code).
#include <windows.h>
#include "shell/Startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    return RunQuillmarch(instance, commandLine, showCommand);
}
