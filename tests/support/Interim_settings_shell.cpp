// Interim shell state and message box, for linking the settings tests; goes
// when the main window's module lands. The message box only records its last call.
#include "shell/SettingsNeighbours.h"
#include "Interim_settings.h"

char gProgramDir[256];
HINSTANCE gResourceInstance;
InterimCall gInterimLastMessageBox;

int ShowMessageBox(HINSTANCE, HWND, UINT textId, UINT captionId, const char*, UINT type) {
  gInterimLastMessageBox = {textId, captionId, type, gInterimLastMessageBox.calls + 1};
  return IDOK;
}
