// Stand-ins for the neighbours an environment restore calls (see
// shell/EnvironmentNeighbours.h): each definition is weak, so the owner's
// own definition replaces it at link time without a clash.
#include "shell/EnvironmentNeighbours.h"
#include "shell/SettingsVariables.h"

#define QM_STAND_IN __attribute__((weak))

// No file dialog yet: every request counts as cancelled.
QM_STAND_IN int ShowFileDialog(HWND, char*, char*, char*, const char*, int) { return 0; }

// Centred in the work area (the default corner).
QM_STAND_IN void PlaceDialog(HWND dialog) {
  RECT work, box;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(dialog, &box)) return;
  int width = box.right - box.left, height = box.bottom - box.top;
  SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// No working copies of the profile slots yet: nothing can differ.
QM_STAND_IN int MarkChangedIccProfiles(int) { return 0; }

// No slug page yet: slugs take no rows.
QM_STAND_IN int32_t ComputeSlugHeight() { return 0; }
