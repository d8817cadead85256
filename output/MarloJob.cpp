// The Marlo family's raster protocol. Its job start, row queue and job end
// are not built in this version: a Marlo printer is refused at the output
// open with a message, and rows never reach the queue. The model values the
// other stages ask for are those of a four-ink model with the variable-dot
// flag of the selected resolution.
#include "output/Output.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"

uint32_t MarloModeFlags() { return gMarloVariableDots ? 0x200u : 0u; }
uint32_t MarloDotCodes() { return 0; }

// Shared by the families whose command stream this version cannot write.
int RefuseFamilyWithoutDriver() {
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_FAMILY_NOT_AVAILABLE, IDS_CAPTION_PRINTER_ERROR, nullptr,
                 MB_ICONWARNING);
  return 1;
}

int StartMarloJob(const int32_t*, const int32_t*, int32_t, const uint32_t*) { return RefuseFamilyWithoutDriver(); }
int EndMarloJob(int, int) { return 0; }
int QueueMarloRow(const uint8_t*, int32_t, int32_t, int32_t, int32_t, uint32_t, int, int) { return 0; }
