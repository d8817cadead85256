// The program's entry, built with the interim definitions of the services
// whose code is not in the tree yet, so that the launcher tests can start,
// watch and close the real start-up and shut-down before the whole program
// links.
#include <windows.h>
#include "shell/Startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
  return RunQuillmarch(instance, commandLine, showCommand);
}
