// Weak stand-ins for what the option dialogs use of neighbours not built yet:
// the shell's menu item 35 and dialog state, the FILEINFO window, and the
// hot-folder spooler's queue records. Each goes when its owner lands.
#include "dialogs/DialogsInternal.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include <math.h>

#define QM_STAND_IN __attribute__((weak))

// Shell: the main window has no menu bar; the job-queue pane's printer menu
// holds item 35 when it exists.
QM_STAND_IN void EnableSaveEnvironmentMenuItem(int changed) {
  if (gPrinterMenu) EnableMenuItem(gPrinterMenu, CMD_SAVE_ENVIRONMENT, MF_BYCOMMAND | (changed ? MF_ENABLED : MF_GRAYED));
}
QM_STAND_IN int16_t gMeasureSystem = 359;
QM_STAND_IN uint16_t gPendingFileInfoAction = 0;
QM_STAND_IN HWND gFileInfoWindow = nullptr;

// Spooler: no queue records in this build.
QM_STAND_IN ATOM SpoolQueueFolderAtom(int, int) { return 0; }

// Colour management: the curve graph (being built with the colour curves).
// Draws the power curve of gamma (1/100) on a frame, without labels.
QM_STAND_IN int DrawCurveGraph(HWND window, HDC given, const RECT* rect, int, ColorCurve*, int gamma, int, int, int,
                               int) {
  HDC dc = given ? given : GetDC(window);
  if (!dc) return 0;
  RECT box;
  if (rect) box = *rect;
  else GetClientRect(window, &box);
  FrameRect(dc, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
  int w = box.right - box.left - 4, h = box.bottom - box.top - 4;
  double e = (gamma > 0 ? gamma : 100) * 0.01;
  for (int x = 0; x <= w && w > 0; x++) {
    int y = (int)(pow((double)x / w, e) * h + 0.5);
    if (x == 0) MoveToEx(dc, box.left + 2 + x, box.bottom - 2 - y, nullptr);
    else LineTo(dc, box.left + 2 + x, box.bottom - 2 - y);
  }
  if (!given) ReleaseDC(window, dc);
  return 1;
}
