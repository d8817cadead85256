// Stand-ins for the neighbours of the page start and band rendering whose
// own modules have not landed (the slug rows, the progress window), and the
// recorders of the output job's open and close that the tests install in
// the band path's hooks. They record what the band path asked of them; each
// stand-in goes when the real one lands.
#include "Interim_bandrest.h"
#include <string.h>
#include "pipeline/BandRender.h"
#include "layout/LayoutModel.h"

BandrestInterim gBandrestInterim;

void SetInterimJobCrop(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    gJobCrop.x = x;
    gJobCrop.y = y;
    gJobCrop.width = width;
    gJobCrop.height = height;
}

void ResetBandrestInterim() {
    gBandrestInterim = BandrestInterim();
    SetInterimJobCrop(0, 0, 0, 0);
    gOutputJobOpener = RecordOutputJobOpen;
    gOutputJobCloser = RecordOutputJobClose;
}

int RecordOutputJobOpen(int, int) {
    gBandrestInterim.opens++;
    return gBandrestInterim.openResult;
}

void RecordOutputJobClose(int status, int) {
    gBandrestInterim.closes++;
    gBandrestInterim.lastCloseStatus = status;
}

int RequestProgressPercent(HWND, uint32_t done, uint32_t total) {
    gBandrestInterim.progressCalls++;
    gBandrestInterim.progressDone = done;
    gBandrestInterim.progressTotal = total;
    return 1;
}

uint8_t* AllocSlugItemBuffer(int, int32_t) {
    gBandrestInterim.slugAllocations++;
    return nullptr;
}
