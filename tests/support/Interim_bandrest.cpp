// Stand-ins for the neighbours of the page start and band rendering whose
// own modules have not landed (the job's crop box and its application, the
// cut-mark layout and stamping, the slug rows, the progress window), and the
// recorders of the output job's open and close that the tests install in
// the band path's hooks. They record what the band path asked of them; each
// stand-in goes when the real one lands.
#include "Interim_bandrest.h"
#include <string.h>
#include "pipeline/PlaneRow.h"
#include "pipeline/BandRender.h"

struct ImageCropBox {
    uint16_t x, y, width, height; // 1/100 % of the image
};
struct CutMarkSettings {
    uint32_t flags;
};
CutMarkSettings gCutMarkSettings;

BandrestInterim gBandrestInterim;
ImageCropBox gJobCrop;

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

// The crop rule of the layout: the box turned by the rotation, each value a
// share of the rectangle (10000 and 0 keep the given value), held inside it.
static int32_t Share(int32_t reference, uint16_t value, int32_t given) {
    if (value == 10000 || value == 0) return given;
    return (int32_t)(((int64_t)reference * value + 5000) / 10000);
}

int32_t ApplyCropBox(const ImageCropBox* box, int32_t* x, int32_t* y, int32_t* width, int32_t* height, int rotation,
                     bool, bool) {
    if (!box || box->width == 0 || box->height == 0 || (box->width == 10000 && box->height == 10000)) return 0;
    int turns = rotation >= 0 && rotation <= 3 ? rotation : ((rotation / 90) % 4 + 4) % 4;
    int bx = box->x, by = box->y, bw = box->width, bh = box->height;
    auto clamp = [](int v) { return v < 0 ? 0 : v; };
    if (turns == 1) {
        int nx = by, ny = clamp(10000 - bx - bw);
        bx = nx, by = ny;
        int t = bw;
        bw = bh, bh = t;
    } else if (turns == 3) {
        int nx = clamp(10000 - by - bh), ny = bx;
        bx = nx, by = ny;
        int t = bw;
        bw = bh, bh = t;
    } else if (turns == 2) {
        bx = clamp(10000 - bx - bw);
        by = clamp(10000 - by - bh);
    }
    int32_t rw = *width, rh = *height;
    int32_t nx = Share(rw, (uint16_t)bx, *x), ny = Share(rh, (uint16_t)by, *y);
    int32_t nw = bw == 10000 ? rw : Share(rw, (uint16_t)bw, *width);
    int32_t nh = bh == 10000 ? rh : Share(rh, (uint16_t)bh, *height);
    if (nx + nw > rw) nx = rw - nw > 0 ? rw - nw : 0;
    if (ny + nh > rh) ny = rh - nh > 0 ? rh - nh : 0;
    *x = nx, *y = ny, *width = nw, *height = nh;
    return nh;
}

void ComputeItemCutMarks(CutMarkSettings*, int32_t width, int32_t height, int32_t, int32_t, int, int) {
    gBandrestInterim.markComputations++;
    gBandrestInterim.markedWidth = width;
    gBandrestInterim.markedLines = height;
}

int32_t GetCutMarkMargin(const CutMarkSettings*, int horizontal) {
    return gBandrestInterim.markMargin[horizontal ? 0 : 1];
}

// Places the job row in the middle of the marked row (half the margin on the left).
void StampCutMarksInJobBand(PlaneRow* out, const CutMarkSettings*, const PlaneRow* job, int32_t width,
                            int32_t rowIndex, uint32_t format) {
    gBandrestInterim.stamps++;
    gBandrestInterim.lastStampRow = rowIndex;
    gBandrestInterim.lastStampWidth = width;
    gBandrestInterim.lastStampFormat = format;
    int left = gBandrestInterim.markMargin[0] / 2;
    for (int i = 0; i < job->pixelCount; i++)
        for (int c = 0; c < 4; c++)
            if (out->channel[c] && job->channel[c])
                out->channel[c][(size_t)(left + i) * out->step] = job->channel[c][(size_t)i * job->step];
}
