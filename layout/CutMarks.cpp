// Cut marks and registration dots. ComputeItemCutMarks lays out the marks of
// one image: bands round the image that hold a short bar at each end of the
// top and bottom cut lines (or a registration dot), optional vertical lines
// along the sides and an optional dashed box between the bars. The colour of
// the marks comes from the interpreter: once per job a tiny page with the
// mark shapes is rendered through the "fileband" device at the current colour
// set-up, and StoreCutMarkRows captures its rows into bitmaps whose pixels the
// stamping copies into raster rows. Where a bitmap is missing the marks are
// stamped in solid full ink, so that a cut line is never lost.
#include "layout/CutMarks.h"
#include "resources/plovadlg.h"
#include "layout/LayoutInternal.h"
#include "colour/Screening.h"
#include "output/Output.h"
#include "pipeline/HostServices.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "shell/Units.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns crop settings into pixel geometry and stamps the marks from a bitmap cache shared by
// building, layout and stamping. Settings are loaded first, then ComputeItemCutMarks works out
// rows and columns, and the stamping functions follow those figures one raster row at a time.
// Round dots need their bitmap before the geometry, because their size is read from the cache.
// During a build, StoreCutMarkRows gathers rendered rows and derives the bitmaps again from
// everything held so far. On output, IsCutMarkRow classifies a row and leaves a flag that
// StampCutMarksInJobBand relies on.
CutMarkBitmapCache gCutMarkBitmapCache;
CutMarkSettings gCutMarkSettings;

enum { MODE_RGB = 355 };

static int32_t Max0(int32_t v) { return v > 0 ? v : 0; }
static int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// ---- settings and geometry ----

void LoadCutMarkSettings(CutMarkSettings* s) {
    // Takes a snapshot of the crop globals. The spaces and box dashes are not part of it:
    // GetCutMarkMargin and ComputeItemCutMarks read CropMarkSpace and CropBoxDash directly, so a
    // change to those takes effect without a reload.
    s->cropMarks = CropMarks;
    s->cropBox = CropBox;
    s->useMeasure = CropUseMeasure;
    s->autoCutter = CropAutoCutter;
    s->roundDots = CropCutOrCorner == CUT_STYLE_CIRCLES;
    s->thickness = (int16_t)CropMarkThickness;
    s->cutOrCorner = CropCutOrCorner;
    s->measuredThickness = CropMeasuredThickness;
    s->markSize[0] = CropMarkSize[0];
    s->markSize[1] = CropMarkSize[1];
    s->diameter = CropDiameter;
    // Only the corner bit is touched here; the other bits in flags survive a reload.
    if (CropCutOrCorner == CUT_STYLE_CORNER || CropCutOrCorner == CUT_STYLE_CORNER_ALT) s->flags |= CUTMARK_CORNER_STYLE;
    else s->flags &= ~CUTMARK_CORNER_STYLE;
}

// Axis 0 is x and axis 1 is y. A resolution of zero falls back to 300, so lengths do not collapse
// to nothing before the output is set up.
static int32_t Resolution(int axis) { return (int32_t)(gOutputResolution[axis] ? gOutputResolution[axis] : 300); }

// A length on x is kept to whole bytes of 1-bit rows: the nearest multiple of 8.
static int32_t RoundToEight(int32_t v) { return (v + 4) / 8 * 8; }

// Round dots take precedence over the corner style, and their size here comes from the diameter
// setting rather than from the bitmap. In the corner style without measuring, the thickness is
// already in pixels and is not converted. Rounding applies to x alone: 11 pixels become 8 and 12
// become 16.
static int32_t MarkSizeOf(const CutMarkSettings* s, int axis, bool corner) {
    int32_t v;
    if (s->roundDots) v = HundredthPointsToPixels(s->diameter, Resolution(axis));
    else if (!corner) v = HundredthPointsToPixels(s->markSize[axis], Resolution(axis));
    else v = s->useMeasure ? HundredthPointsToPixels(s->measuredThickness, Resolution(axis)) : s->thickness;
    return axis == 0 ? RoundToEight(v) : v;
}

int32_t GetCutMarkSize(const CutMarkSettings* s, int axis) {
    return MarkSizeOf(s, axis, (s->flags & CUTMARK_CORNER_STYLE) != 0);
}

// Gives the total for both sides of one axis, two marks plus both spaces. Entries axis and axis +
// 2 of CropMarkSpace are the two sides, so x uses 0 and 2, and y uses 1 and 3. Negative spaces can
// outweigh the marks, in which case the margin is 0 rather than negative.
int32_t GetCutMarkMargin(const CutMarkSettings* s, int horizontal) {
    int axis = horizontal ? 0 : 1;
    int32_t res = Resolution(axis);
    int32_t spaces = HundredthPointsToPixels(CropMarkSpace[axis], res) + HundredthPointsToPixels(CropMarkSpace[axis + 2], res);
    return Max0(2 * GetCutMarkSize(s, axis) + spaces);
}

// The first and end of the marks before the image on one axis (top or left),
// the image starting at q: in their band, from start, reaching the image at
// least; without a band (a negative space) inside the image.
static void NearMarkSpan(int32_t span[2], int32_t band, int32_t start, int32_t q, int32_t size, int32_t space,
                         int32_t length) {
    // With start 0, size 40 and q 50 the span is 0 to 50, because the end is pulled out to the
    // image.
    if (band > 0) {
        span[0] = start;
        span[1] = start + size > q ? start + size : q;
    } else {
        // With q 0, space -30 and length 20 the span starts at 10, so a mark of size 20 ends 30
        // pixels inside the image edge.
        span[0] = Abs(space) + q - length;
        span[1] = span[0] + size;
    }
}

// The same after the image (bottom or right), the image ending at e.
static void FarMarkSpan(int32_t span[2], int32_t band, int32_t e, int32_t size, int32_t space, int32_t thinShift) {
    if (band > 0) {
        // With e 1050, band 50 and size 40 the span is 1060 to 1100. A mark longer than its band
        // starts at e instead, so the span still touches the image.
        span[0] = e + band - size < e ? e + band - size : e;
        span[1] = e + band;
    } else {
        // thinShift is thickness minus size for thin marks, which mirrors the near side. With e
        // 100, space -30, size 20 and thickness 2 the span is 52 to 72, that is 28 to 48 pixels in
        // from the edge, matching the near span for a length of 2.
        span[0] = e - Abs(space) + thinShift;
        span[1] = span[0] + size;
    }
}

void ComputeItemCutMarks(CutMarkSettings* s, int32_t width, int32_t height, int32_t top, int32_t slug, int doubleX,
                         int doubleAgain) {
    // Dots rule out both the corner style and the box, so each later choice between thin and full
    // marks can assume that no dots are in play.
    bool dots = s->roundDots != 0;
    bool thin = (s->flags & CUTMARK_CORNER_STYLE) && !dots;
    bool box = s->cropBox && !dots;
    if (box) s->flags |= CUTMARK_BOX;
    else s->flags &= ~CUTMARK_BOX;

    // Thickness and mark size.
    int32_t thickX, thickY;
    if (dots) {
        // The dot's size is that of the cached bitmap, so the bitmap has to exist by now; with an
        // empty cache both thicknesses come out as 0.
        thickX = gCutMarkBitmapCache.widths[MARK_DOT];
        thickY = gCutMarkBitmapCache.rows[MARK_DOT];
    } else if (s->useMeasure) {
        thickX = HundredthPointsToPixels(s->measuredThickness, Resolution(0));
        thickY = HundredthPointsToPixels(s->measuredThickness, Resolution(1));
    } else {
        thickX = thickY = s->thickness;
    }
    int32_t sizeX = dots ? thickX : MarkSizeOf(s, 0, false);
    int32_t sizeY = dots ? thickY : MarkSizeOf(s, 1, false);
    // Doubling applies to x lengths alone and reaches 4 when both arguments are set. Dots are left
    // out because DotResolution has already doubled the resolution at which their bitmap is
    // rendered.
    int widen = 1;
    if (doubleX && !dots) widen *= 2;
    if (doubleX && doubleAgain && !dots) widen *= 2;
    sizeX *= widen;
    thickX *= widen;

    // Tile allowances: only a tile of a tiled job has them; tiles reach here
    // with their marks already rendered in their own pass.
    int32_t allowLeft = 0, allowTop = 0, allowRight = 0, allowBottom = 0;
    bool tileOffLeft = false, tileOffTop = false, tileOffRight = false, tileOffBottom = false;

    // Spaces between marks and image.
    s->spacePx[0] = HundredthPointsToPixels(CropMarkSpace[0], Resolution(0)) * widen;
    s->spacePx[1] = HundredthPointsToPixels(CropMarkSpace[1], Resolution(1));
    s->spacePx[2] = HundredthPointsToPixels(CropMarkSpace[2], Resolution(0)) * widen;
    s->spacePx[3] = HundredthPointsToPixels(CropMarkSpace[3], Resolution(1));
    int32_t spaceL = s->spacePx[0], spaceT = s->spacePx[1], spaceR = s->spacePx[2], spaceB = s->spacePx[3];

    s->thicknessPx[0] = (int16_t)thickX;
    s->thicknessPx[1] = (int16_t)thickY;
    s->markSizePx[0] = sizeX;
    s->markSizePx[1] = sizeY;

    // Bands.
    int32_t lenX = thin ? thickX : sizeX, lenY = thin ? thickY : sizeY;
    // A space of 10 and a mark of 40 give a band of 50. A space of -60 gives a band of 0, and the
    // span helpers then place the mark inside the image.
    s->leftBand = Max0(spaceL + lenX);
    s->rightBand = Max0(spaceR + lenX);
    s->horizontalBands = s->leftBand + s->rightBand;
    s->topBand = Max0(spaceT + lenY);
    s->bottomBand = Max0(spaceB + lenY);
    s->verticalBands = s->topBand + s->bottomBand;
    int channels = GetColorOutputChannelCount();
    // An unset channel count is taken as 8, the same number of channels at which PutMarkPixel
    // stops.
    if (channels <= 0) channels = 8;
    s->patternWidth = sizeX * channels;
    s->thinPatternWidth = thin ? thickX * channels : s->patternWidth;

    // Rows.
    int32_t q = top + s->topBand + slug, e = top + s->topBand + height;
    s->imageRows[0] = q;
    s->imageRows[1] = e;
    NearMarkSpan(s->topMarkRows, s->topBand, top + slug, q, sizeY, spaceT, lenY);
    FarMarkSpan(s->bottomMarkRows, s->bottomBand, e, sizeY, spaceB, thin ? thickY - sizeY : 0);
    // This is the last row of the top cut line, next to the space. With q 50, spaceT 10 and a
    // thickness of 4 it is 39, and StampItemMarkRow draws rows 36 to 39.
    s->topTileRow = q + allowTop - 1 - (tileOffTop ? 0 : spaceT);
    // This is one more than the first row of the bottom cut line, which begins at e + spaceB;
    // StampItemMarkRow takes the 1 off again. Change both places together.
    s->bottomTileRow = e - allowBottom + 1 + (tileOffBottom ? 0 : spaceB);

    // Columns.
    int32_t qx = s->leftBand, ex = s->leftBand + width;
    NearMarkSpan(s->leftMarkColumns, s->leftBand, 0, qx, sizeX, spaceL, lenX);
    FarMarkSpan(s->rightMarkColumns, s->rightBand, ex, sizeX, spaceR, thin ? thickX - sizeX : 0);
    // The left column is the last one of its vertical line and the right column is the first one
    // of its line. StampCutMarksInRows grows each line outwards from there.
    s->leftTileColumn = s->leftBand + allowLeft - 1 - (tileOffLeft ? 0 : spaceL);
    s->rightTileColumn = s->leftBand + width - allowRight + (tileOffRight ? 0 : spaceR);
    s->channelLeftSpace = channels * spaceL;

    // Box.
    s->boxDashPx = HundredthPointsToPixels(CropBoxDash[0], Resolution(0)) * widen;
    s->boxGapPx = HundredthPointsToPixels(CropBoxDash[1], Resolution(0)) * widen;
    s->boxPeriodPx = s->boxDashPx + s->boxGapPx;

    if (dots) s->flags |= CUTMARK_DOT_BITS;
    else s->flags &= ~CUTMARK_DOT_BITS;
    // Skip bits left from an earlier item are dropped, so a caller that wants corners left out has
    // to set them after this call.
    s->flags &= ~CUTMARK_SKIP_BITS;
}

// ---- the bitmap cache ----

void FreeCutMarkBitmaps(int bars, int dot) {
    // With bars zero and dot nonzero the dot alone goes, with both zero the bars alone go, and a
    // nonzero bars argument releases both.
    CutMarkBitmapCache* c = &gCutMarkBitmapCache;
    if (bars || !dot) {
        // Both bars of a colour form share one allocation: entry 0 owns it and entry 1 points into
        // it, so entry 0 alone is freed.
        free(c->barsCmyk[0]);
        free(c->barsRgb[0]);
        c->barsCmyk[0] = c->barsCmyk[1] = c->barsRgb[0] = c->barsRgb[1] = nullptr;
        for (int i = MARK_HBAR_CMYK; i <= MARK_VBAR_RGB; i++) c->widths[i] = c->rows[i] = 0;
        c->flags &= ~(MARKCACHE_BARS_CMYK | MARKCACHE_BARS_RGB | MARKCACHE_BARS_BLACK);
    }
    if (bars || dot) {
        free(c->dot);
        c->dot = nullptr;
        c->widths[MARK_DOT] = c->rows[MARK_DOT] = c->widths[MARK_DOT2] = c->rows[MARK_DOT2] = 0;
        c->resolution[0] = c->resolution[1] = c->diameter = 0;
        c->flags &= ~(MARKCACHE_DOT_RGB | MARKCACHE_DOT_SCREENED | MARKCACHE_DOT_BLACK);
    }
}

void FreeCutMarkBitmapCache() {
    FreeCutMarkBitmaps(1, 1);
    gCutMarkBitmapCache = CutMarkBitmapCache();
}

// CMYK holds a mode number here, not a truth value.
static bool RgbOutput() { return CMYK == MODE_RGB || LAYOUT_RUN_VALUE(gContonePrinter); }

static bool BlackOnlyBuild() {
    return IsZelkoAltInkMode() && gZelkoExtraChannels != 0;
}

// The dot's resolution as the printer lays it down (x doubled where it doubles the width).
static void DotResolution(int32_t out[2]) {
    // The y resolution stays as it is. When both calls report doubling, a resolution of 300 on x
    // becomes 1200.
    out[0] = Resolution(0);
    out[1] = Resolution(1);
    if (IsRasterWidthDoubled(0)) out[0] *= 2;
    if (IsRasterWidthDoubled(1)) out[0] *= 2;
}

int CheckCutMarkCache(void) {
    CutMarkBitmapCache* c = &gCutMarkBitmapCache;
    int32_t res[2];
    DotResolution(res);
    // The dot is reused when colour form, diameter, black build and resolution all match what it
    // was rendered with. Otherwise it is freed at once, so after a 0 there is no stale dot left
    // for stamping to pick up.
    bool keep = c->dot && ((c->flags & MARKCACHE_DOT_RGB) != 0) == RgbOutput() && c->diameter == CropDiameter &&
                ((c->flags & MARKCACHE_DOT_BLACK) != 0) == BlackOnlyBuild() && c->resolution[0] == res[0] &&
                c->resolution[1] == res[1];
    if (keep) return 1;
    FreeCutMarkBitmaps(0, 1);
    return 0;
}

// Rows of the mark page as they arrive, gathered until the page is complete.
struct MarkPage {
    uint8_t* rows;       // row after row, rowBytes each
    int32_t count;       // rows held
    int32_t rowBytes;
    int32_t pixels;      // useful pixels per row
    int32_t pixelBytes;  // bytes per pixel as delivered
    int32_t roundDots;   // the page is the dot
};
// Survives between StoreCutMarkRows calls, because the page may arrive in several pieces.
// FreeMarkPage also clears roundDots, so that field has to be set after it.
static MarkPage gMarkPage;

static void FreeMarkPage() {
    free(gMarkPage.rows);
    gMarkPage = MarkPage();
}

static bool PixelMarked(const uint8_t* p, int pixelBytes, bool cmyk) {
    // Blank paper is 0 in every byte of a CMYK pixel but 255 in each byte of an RGB pixel, hence
    // the two tests.
    if (cmyk) {
        for (int k = 0; k < pixelBytes; k++)
            if (p[k]) return true;
        return false;
    }
    return p[0] != 255 || p[1] != 255 || p[2] != 255;
}

// One pixel of the page into a bitmap pixel of the build's form.
static void CopyMarkPixel(uint8_t* to, const uint8_t* from, int pixelBytes, bool cmyk, bool black) {
    if (!cmyk) {
        // RGB is stored inverted, so in every bitmap form 0 means no ink and 255 means full ink.
        // Black (0, 0, 0) becomes (255, 255, 255).
        for (int k = 0; k < 3; k++) to[k] = (uint8_t)(255 - from[k]);
    } else if (black) {
        // The black build keeps the four CMYK bytes at 0 and puts the black sample in a fifth one,
        // which PutMarkPixel sends to channel 4.
        memset(to, 0, 4);
        to[4] = pixelBytes >= 4 ? from[3] : from[0];
    } else {
        for (int k = 0; k < 4; k++) to[k] = k < pixelBytes ? from[k] : 0;
    }
}

// Derives the bitmaps from the rows gathered so far; 1 when they exist.
static int DeriveMarkBitmaps(bool cmyk) {
    // Starts from scratch on each call and replaces what an earlier, shorter set of rows produced,
    // so the last call leaves the result for the whole page.
    CutMarkBitmapCache* c = &gCutMarkBitmapCache;
    MarkPage* p = &gMarkPage;
    bool black = (c->flags & MARKCACHE_BLACK_BUILD) != 0;
    int outBytes = !cmyk ? 3 : black ? 5 : 4;
    if (p->roundDots) {
        free(c->dot);
        c->dot = nullptr;
        // The width is rounded up to whole bytes of 1-bit rows and the dot is centred in it. 21
        // pixels give a width of 24 with 1 blank column on the left and 2 on the right.
        int32_t width = (p->pixels + 7) / 8 * 8;
        if (width <= 0 || p->count <= 0) return 0;
        // The zero fill matters, because unmarked pixels and the padding are not written below and
        // have to read as no ink.
        c->dot = (uint8_t*)calloc((size_t)width * p->count, outBytes);
        if (!c->dot) {
            ReportJobError(IDS_CROP_MARKS_INHIBITED, IDS_CAPTION_MEMORY, 0, 0);
            return 0;
        }
        int32_t left = (width - p->pixels) / 2;
        for (int32_t r = 0; r < p->count; r++) {
            const uint8_t* from = p->rows + (size_t)r * p->rowBytes;
            uint8_t* to = c->dot + ((size_t)r * width + left) * outBytes;
            for (int32_t x = 0; x < p->pixels; x++)
                if (PixelMarked(from + x * p->pixelBytes, p->pixelBytes, cmyk))
                    CopyMarkPixel(to + x * outBytes, from + x * p->pixelBytes, p->pixelBytes, cmyk, black);
        }
        c->widths[MARK_DOT] = width;
        c->rows[MARK_DOT] = p->count;
        c->flags &= ~(MARKCACHE_DOT_SCREENED | MARKCACHE_DOT_BLACK);
        if (black) c->flags |= MARKCACHE_DOT_BLACK;
        return 1;
    }
    // Bars: the first run of marked rows is the horizontal bar, the second the vertical one.
    int32_t runFirst[2] = {-1, -1}, runRows[2] = {0, 0}, runWidth[2] = {0, 0};
    // Becomes 0 at the first run and 1 at the second; a third run ends the scan. inRun keeps
    // adjacent marked rows in one run until a blank row closes it.
    int run = -1;
    bool inRun = false;
    for (int32_t r = 0; r < p->count; r++) {
        const uint8_t* from = p->rows + (size_t)r * p->rowBytes;
        int32_t widest = 0;
        // Finds the column after the last marked pixel. The widest row of a run sets the width of
        // its bar, so narrower rows keep their blank tail.
        for (int32_t x = 0; x < p->pixels; x++)
            if (PixelMarked(from + x * p->pixelBytes, p->pixelBytes, cmyk)) widest = x + 1;
        if (widest && !inRun) {
            if (++run > 1) break;
            runFirst[run] = r;
            inRun = true;
        } else if (!widest) {
            inRun = false;
        }
        if (widest && run <= 1) {
            runRows[run]++;
            if (widest > runWidth[run]) runWidth[run] = widest;
        }
    }
    int base = cmyk ? MARK_HBAR_CMYK : MARK_HBAR_RGB;
    uint8_t** bars = cmyk ? c->barsCmyk : c->barsRgb;
    free(bars[0]);
    bars[0] = bars[1] = nullptr;
    c->widths[base] = c->rows[base] = c->widths[base + 1] = c->rows[base + 1] = 0;
    if (run < 0) return 0;
    size_t sizes[2];
    for (int b = 0; b < 2; b++) sizes[b] = (size_t)runWidth[b] * runRows[b] * outBytes;
    // The extra byte keeps the request above zero bytes. If the second run has not arrived yet its
    // size is 0, and PickBitmap then treats the vertical bar as missing.
    uint8_t* block = (uint8_t*)calloc(1, sizes[0] + sizes[1] + 1);
    if (!block) {
        ReportJobError(IDS_CROP_MARKS_INHIBITED, IDS_CAPTION_MEMORY, 0, 0);
        return 0;
    }
    bars[0] = block;
    bars[1] = block + sizes[0];
    for (int b = 0; b < 2; b++) {
        for (int32_t r = 0; r < runRows[b]; r++) {
            const uint8_t* from = p->rows + (size_t)(runFirst[b] + r) * p->rowBytes;
            uint8_t* to = bars[b] + (size_t)r * runWidth[b] * outBytes;
            for (int32_t x = 0; x < runWidth[b]; x++)
                CopyMarkPixel(to + x * outBytes, from + x * p->pixelBytes, p->pixelBytes, cmyk, black);
        }
        c->widths[base + b] = runWidth[b];
        c->rows[base + b] = runRows[b];
    }
    c->flags |= cmyk ? MARKCACHE_BARS_CMYK : MARKCACHE_BARS_RGB;
    if (black) c->flags |= MARKCACHE_BARS_BLACK;
    return 1;
}

int StoreCutMarkRows(int lastLine, int firstLine, const uint8_t* data, uint32_t bytes, int cmyk) {
    MarkPage* p = &gMarkPage;
    int32_t rowBytes = (int32_t)gJobHeader.bytesPerRow;
    int32_t bits = gJobRecord.bitsPerPixel > 0 ? gJobRecord.bitsPerPixel : 32;
    // The order of the two line numbers does not matter, and their difference is the number of
    // rows. If bytes covers fewer whole rows, the count is cut down so that the copy stays within
    // data.
    int32_t rows = lastLine > firstLine ? lastLine - firstLine : firstLine - lastLine;
    if (rowBytes <= 0 || !data) return 0;
    if ((int64_t)rows * rowBytes > bytes) rows = (int32_t)(bytes / (uint32_t)rowBytes);
    // A first piece, or one with another row length, starts a new page, since rows of different
    // lengths cannot share one buffer. roundDots is carried across because FreeMarkPage would
    // clear it.
    if (p->count == 0 || p->rowBytes != rowBytes) {
        int32_t dots = p->roundDots;
        FreeMarkPage();
        p->rowBytes = rowBytes;
        p->roundDots = dots;
    }
    p->pixelBytes = bits / 8 > 0 ? bits / 8 : 1;
    // Padding at the end of the row is left out of the useful pixels, and the next test limits
    // them to what the row can hold.
    p->pixels = (int32_t)gJobHeader.pixelWidth - gJobHeader.padX;
    if (p->pixels * p->pixelBytes > rowBytes) p->pixels = rowBytes / p->pixelBytes;
    // Outside a build the rows are read as bars, whatever roundDots said before.
    if (!(gCutMarkBitmapCache.flags & MARKCACHE_BUILDING)) p->roundDots = 0;
    uint8_t* grown = (uint8_t*)realloc(p->rows, (size_t)(p->count + rows) * rowBytes + 1);
    if (!grown) {
        ReportJobError(IDS_CROP_MARKS_INHIBITED, IDS_CAPTION_MEMORY, 0, 0);
        return 0;
    }
    // The old buffer is replaced only once realloc has succeeded; on failure the rows gathered so
    // far stay with gMarkPage.
    p->rows = grown;
    memcpy(p->rows + (size_t)p->count * rowBytes, data, (size_t)rows * rowBytes);
    p->count += rows;
    return DeriveMarkBitmaps(cmyk != 0);
}

// The dot for rows of 1 bit per pixel: each sample becomes full ink or none.
void ScreenCutMarkRows(void) {
    CutMarkBitmapCache* c = &gCutMarkBitmapCache;
    if (!c->dot || (c->flags & MARKCACHE_DOT_SCREENED)) return;
    // The pixel size has to match the one PickBitmap works out from the same flags.
    int bytes = (c->flags & MARKCACHE_DOT_RGB) ? 3 : (c->flags & MARKCACHE_DOT_BLACK) ? 5 : 4;
    size_t n = (size_t)c->widths[MARK_DOT] * c->rows[MARK_DOT] * bytes;
    // Works in place on the cached dot: 127 becomes 0 and 128 becomes 255. The intermediate levels
    // are gone until the dot is derived again, which also clears the screened flag.
    for (size_t i = 0; i < n; i++) c->dot[i] = c->dot[i] >= 128 ? 255 : 0;
    c->flags |= MARKCACHE_DOT_SCREENED;
}

// ---- the mark page ----

static void SendTextLine(UINT id) {
    char text[256];
    if (LoadStringA(gResourceInstance, id, text, sizeof text) > 0) ShowMessageLine(0, text);
}

static int Append(char* out, size_t size, size_t* used, const char* format, double a = 0, double b = 0, double c = 0) {
    // Arguments the format does not use are ignored by snprintf. A result that does not fit counts
    // as failure and leaves used alone, so a truncated piece is not taken as part of the text.
    int n = snprintf(out + *used, size - *used, format, a, b, c);
    if (n < 0 || (size_t)n >= size - *used) return 0;
    *used += (size_t)n;
    return 1;
}

int BuildCutMarkBitmaps(int cmyk, int roundDots) {
    CutMarkBitmapCache* c = &gCutMarkBitmapCache;
    // Bars are reused without a resolution check, because they are rendered at a fixed 300 and
    // repeated to the length a stamp needs. The dot has a real size, so CheckCutMarkCache compares
    // its resolution and diameter.
    if (!roundDots && (c->flags & (cmyk ? MARKCACHE_BARS_CMYK : MARKCACHE_BARS_RGB))) return 1;
    if (roundDots && CheckCutMarkCache()) return 1;
    if (roundDots) FreeCutMarkBitmaps(0, 1);
    else {
        int base = cmyk ? MARK_HBAR_CMYK : MARK_HBAR_RGB;
        c->widths[base] = c->rows[base] = c->widths[base + 1] = c->rows[base + 1] = 0;
    }
    // The running rows used by NextBitmapRow start again at 0 with the new bitmaps.
    memset(c->counters, 0, sizeof c->counters);
    DWORD start = GetTickCount();
    bool black = cmyk && BlackOnlyBuild();

    // The page.
    char page[512];
    size_t used = 0;
    int ok = Append(page, sizeof page, &used, "%%!PS-Adobe-2.0\r");
    ok = ok && Append(page, sizeof page, &used,
                      black  ? "/DeviceCMYK setcolorspace 0 0 0 1 setcolor\r"
                      : cmyk ? "/DeviceCMYK setcolorspace 1 1 1 1 setcolor\r"
                             : "/DeviceRGB setcolorspace 0 0 0 setcolor\r");
    // The diameter is in hundredths of a point, so this is both the radius and the centre. A
    // diameter of 600 gives a radius of 3 on a page of 6 by 6 points.
    double half = CropDiameter * 0.005;
    if (roundDots)
        ok = ok && Append(page, sizeof page, &used, "newpath %.2f %.2f %.2f 0 360 arc fill\r", half, half, half);
    else
        ok = ok && Append(page, sizeof page, &used,
                          "0 5 translate newpath 0 0 moveto 5 0 rlineto 0 2 rlineto -5 0 rlineto fill\r"
                          "0 -1 translate 0 0 moveto 1 0 rlineto 0 -5 rlineto -1 0 rlineto fill\r");
    ok = ok && Append(page, sizeof page, &used, "showpage\r");
    if (!ok) {
        ReportJobError(IDS_CUT_MARK_FILE_NOT_CREATED, IDS_CAPTION_ERROR, 0, 0);
        return 0;
    }

    // The run state the build borrows.
    JobRecord savedRecord = gJobRecord;
    JobHeader savedHeader = gJobHeader;
    int32_t savedFinish = Finish;
    int16_t savedLeaveSolid = LeaveSolid;
    uint32_t savedResolution[2] = {gOutputResolution[0], gOutputResolution[1]};
    int32_t savedLayout = gPassColorLayout;
    char savedJobFile[sizeof gPassJobFile];
    memcpy(savedJobFile, gPassJobFile, sizeof savedJobFile);

    int32_t res[2];
    DotResolution(res);
    if (!roundDots) {
        gOutputResolution[0] = gOutputResolution[1] = 300;
        res[0] = res[1] = 300;
    }
    gPassColorLayout = cmyk ? INTERP_LAYOUT_CMYK : INTERP_LAYOUT_RGB;
    gPassJobFile[0] = 0;
    gJobRecord.kind = JOB_CROP_MARK_PAGE;
    // The order matters: clearing the page also clears roundDots, which is set straight
    // afterwards.
    FreeMarkPage();
    gMarkPage.roundDots = roundDots;

    DWORD_PTR answer = 0;
    bool ownBar = false;
    if (gMainWindow && !gProgressBar) {
        SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_SHOW_PROGRESS_BAR, (LPARAM) "", SMTO_BLOCK, 2000, &answer);
        // Remembers that the bar was requested here, so a progress bar already on show is not
        // hidden at the end.
        ownBar = true;
    }
    SendTextLine(IDS_BUILDING_CROP_MARK_FILE);
    // Tells StoreCutMarkRows to honour roundDots for the rows that follow.
    c->flags |= MARKCACHE_BUILDING;
    Finish = FINISH_NORMAL;
    if (black) {
        LeaveSolid = 1;
        // DeriveMarkBitmaps reads this flag to choose five bytes per pixel over four.
        c->flags |= MARKCACHE_BLACK_BUILD;
    }

    int built = 0;
    bool started = gInterpreterStarted || HostInitInterpreter();
    if (!started) {
        ReportJobError(IDS_INTERP_INIT_ERROR, IDS_CAPTION_ERROR, 1, 0);
    } else {
        char setup[512];
        used = 0;
        ok = Append(setup, sizeof setup, &used, "<</PageSize ");
        ok = ok && (roundDots ? Append(setup, sizeof setup, &used, "[%.2f %.2f]\r", CropDiameter * 0.01, CropDiameter * 0.01)
                              : Append(setup, sizeof setup, &used, "[4 6]\r"));
        if (!cmyk) ok = ok && Append(setup, sizeof setup, &used, "/OutputDevice (fileband;bits=24)\r");
        ok = ok && Append(setup, sizeof setup, &used, "/Orientation 0\r");
        // The resolution is printed with %.0f because Append passes its arguments on as doubles.
        ok = ok && Append(setup, sizeof setup, &used, "/HWResolution [%.0f %.0f]\r", res[0], res[1]);
        ok = ok && Append(setup, sizeof setup, &used, ">> setpagedevice\r");
        if (ok) {
            HostFeed(setup, (uint32_t)strlen(setup));
            HostFeed(page, (uint32_t)strlen(page));
        }
        HostEndInterpreter(gInterpJobContext);
        // Success is judged by what reached the cache, not by an answer from the interpreter.
        built = ok && (roundDots ? c->dot != nullptr : (c->flags & (cmyk ? MARKCACHE_BARS_CMYK : MARKCACHE_BARS_RGB)) != 0);
        if (!built) ReportJobError(IDS_CUT_MARK_FILE_NOT_CREATED, IDS_CAPTION_ERROR, 0, 0);
    }
    if (roundDots && built) {
        // The resolution kept is the one from DotResolution, with doubling included, since
        // CheckCutMarkCache compares against the same figure.
        c->resolution[0] = res[0];
        c->resolution[1] = res[1];
        c->diameter = CropDiameter;
        if (!cmyk) c->flags |= MARKCACHE_DOT_RGB;
    }
    // The bitmaps are separate copies, so the gathered rows can go now.
    FreeMarkPage();

    gOutputResolution[0] = savedResolution[0];
    gOutputResolution[1] = savedResolution[1];
    gJobRecord = savedRecord;
    gJobHeader = savedHeader;
    Finish = savedFinish;
    LeaveSolid = savedLeaveSolid;
    gPassColorLayout = savedLayout;
    memcpy(gPassJobFile, savedJobFile, sizeof savedJobFile);
    c->flags &= ~(MARKCACHE_BUILDING | MARKCACHE_BLACK_BUILD);
    if (ownBar && gMainWindow)
        SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_HIDE_PROGRESS_BAR, 0, SMTO_BLOCK, 2000, &answer);
    char elapsed[64];
    FormatElapsedTime(elapsed, start, 1, sizeof elapsed);
    ShowMessageLine(0, elapsed);
    gPageColorManaged = 0;
    return 0;
}

// ---- stamping ----

// The bitmap a stamp takes its pixels from, with its pixel size.
struct MarkBitmap {
    const uint8_t* pixels; // null: solid full ink
    int32_t width, rows;
    int bytes;             // per pixel
};

static MarkBitmap PickBitmap(uint32_t format, bool dot, int vertical) {
    const CutMarkBitmapCache* c = &gCutMarkBitmapCache;
    MarkBitmap b{};
    if (dot) {
        b.pixels = c->dot;
        b.width = c->widths[MARK_DOT];
        b.rows = c->rows[MARK_DOT];
        // A dot's pixel form comes from the cache flags and not from the row format, so
        // PutMarkPixel has to convert when the two differ.
        b.bytes = (c->flags & MARKCACHE_DOT_RGB) ? 3 : (c->flags & MARKCACHE_DOT_BLACK) ? 5 : 4;
    } else if (format & MARKFMT_RGB) {
        b.pixels = c->barsRgb[vertical];
        b.width = c->widths[MARK_HBAR_RGB + vertical];
        b.rows = c->rows[MARK_HBAR_RGB + vertical];
        b.bytes = 3;
    } else {
        b.pixels = c->barsCmyk[vertical];
        b.width = c->widths[MARK_HBAR_CMYK + vertical];
        b.rows = c->rows[MARK_HBAR_CMYK + vertical];
        b.bytes = (c->flags & MARKCACHE_BARS_BLACK) ? 5 : 4;
    }
    // A bitmap without pixels or without a size is reset completely, which makes pixels null and
    // selects solid ink. It also keeps a zero width or row count out of the remainders taken
    // later.
    if (!b.pixels || b.width <= 0 || b.rows <= 0) b = MarkBitmap{};
    return b;
}

// StampRun passes it as a 4-byte CMYK pixel, so the fifth byte is not used.
static const uint8_t kFullInk[5] = {255, 255, 255, 255, 0};

// The source pixel of column x of the mark that starts at column `from`.
static const uint8_t* MarkPixel(const MarkBitmap* b, int32_t bitmapRow, int32_t x, int32_t from) {
    if (!b->pixels) return kFullInk;
    // The bitmap repeats along the mark. With a width of 16, a column 20 pixels from the start
    // reads bitmap column 4.
    int32_t column = (x - from) % b->width;
    if (column < 0) column += b->width;
    return b->pixels + ((size_t)bitmapRow * b->width + column) * b->bytes;
}

// Writes one mark pixel (bitmap form: 3 inverted RGB, 4 CMYK or 5 black-only bytes).
static void PutMarkPixel(PlaneRow* row, uint32_t format, int32_t x, const uint8_t* px, int bytes, bool sixteen,
                         bool inkOn) {
    int n = (int)(format & MARKFMT_CHANNELS_MASK);
    if (format & MARKFMT_RGB) {
        uint8_t* p = row->channel[0] + (size_t)x * 3;
        // RGB rows hold light, not ink, so the stored value is inverted back. A pixel with more
        // than three bytes gives its black sample to all three, and solid full ink comes out as 0,
        // 0, 0.
        for (int k = 0; k < 3; k++) p[k] = (uint8_t)(255 - (bytes == 3 ? px[k] : px[3]));
        return;
    }
    if (n <= 0) n = 4;
    for (int k = 0; k < n && k < 8; k++) {
        // An RGB bitmap on ink rows fills the first three channels with its inverted values.
        // Channels beyond the bitmap's bytes get 0.
        uint8_t v = bytes == 3 ? (uint8_t)(k < 3 ? px[k] : 0) : k < bytes ? px[k] : 0;
        if (format & MARKFMT_1BIT) {
            // On 1-bit rows a mark pixel without ink leaves the row as it was, whereas the 8-bit
            // and 16-bit branches below overwrite it with 0.
            if (!row->channel[k] || !v) continue;
            // The leftmost pixel is the highest bit: x = 10 gives 0x20 in byte 1. With inkOn false
            // the bit is cleared, which cuts the mark out of the ink already there.
            uint8_t bit = (uint8_t)(0x80 >> (x & 7));
            if (inkOn) row->channel[k][x >> 3] |= bit;
            else row->channel[k][x >> 3] &= (uint8_t)~bit;
        } else if (format & MARKFMT_PLANAR) {
            if (!row->channel[k]) continue;
            // Widens 8 bits to 12 so that both ends are reached: 0 stays 0, 128 becomes 2056 and
            // 255 becomes 4095.
            if (sixteen) ((uint16_t*)row->channel[k])[x] = (uint16_t)(v * 16 + v / 16);
            else row->channel[k][x] = v;
        } else {
            row->channel[0][(size_t)x * n + k] = v;
        }
    }
}

// A negative given row means the next one in sequence. The counter moves on in either case, and as
// it lives in the shared cache, a sequence is continuous only if rows are stamped in order.
// Without a bitmap it stays put.
static int32_t NextBitmapRow(int32_t given, const MarkBitmap* b, int counter) {
    if (!b->pixels) return 0;
    int32_t* next = &gCutMarkBitmapCache.counters[counter];
    int32_t r = given >= 0 ? given : *next;
    // Wraps given rows as well: for a bitmap of 4 rows, row 5 reads row 1 and leaves the counter
    // at 2.
    r %= b->rows;
    *next = (r + 1) % b->rows;
    return r;
}

static void StampRun(PlaneRow* row, int32_t width, int32_t from, int32_t to, const MarkBitmap* b, int32_t bitmapRow,
                     int32_t origin, uint32_t format, bool sixteen, bool inkOn) {
    // Clipping moves from but not origin, so a mark cut off at the left edge keeps its pattern in
    // place.
    if (from < 0) from = 0;
    if (to > width) to = width;
    for (int32_t x = from; x < to; x++)
        PutMarkPixel(row, format, x, MarkPixel(b, bitmapRow, x, origin), b->pixels ? b->bytes : 4, sixteen, inkOn);
}

void StampCutMarksInRows(PlaneRow* row, int32_t width, int32_t leftColumn, int32_t rightColumn, int32_t thickness,
                         int32_t bitmapRow, uint32_t format, int dotBitmap, int inkOn, int skipLeft, int skipRight,
                         int sixteenBit) {
    if (thickness <= 0) return;
    MarkBitmap b = PickBitmap(format, dotBitmap != 0, 1);
    int32_t r = NextBitmapRow(bitmapRow, &b, MARK_COUNTER_VERTICAL);
    // leftColumn itself belongs to the line: with leftColumn 39 and a thickness of 4, columns 36
    // to 39 are written. The right line runs from rightColumn onwards.
    int32_t leftFrom = leftColumn - thickness + 1;
    if (!skipLeft) StampRun(row, width, leftFrom, leftColumn + 1, &b, r, leftFrom, format, sixteenBit, inkOn);
    if (!skipRight)
        StampRun(row, width, rightColumn, rightColumn + thickness, &b, r, rightColumn, format, sixteenBit, inkOn);
}

void StampCutMarksInBand(PlaneRow* row, int32_t width, int32_t span, int32_t start, int32_t markLength,
                         int32_t bitmapRow, uint32_t format, int box, int roundDots, int skipLeft, int skipRight,
                         int sixteenBit, int32_t dash, int32_t gap) {
    // Has to come before any pixel is taken, as 1-bit rows treat every nonzero sample as ink and a
    // soft dot edge would grow.
    if ((format & MARKFMT_1BIT) && roundDots) ScreenCutMarkRows();
    MarkBitmap b = PickBitmap(format, roundDots != 0, 0);
    int32_t r = NextBitmapRow(bitmapRow, &b, MARK_COUNTER_HORIZONTAL);
    int32_t end = start + span;
    if (!skipLeft) StampRun(row, width, start, start + markLength, &b, r, start, format, sixteenBit, true);
    if (!skipRight) StampRun(row, width, end - markLength, end, &b, r, end - markLength, format, sixteenBit, true);
    if (!box || roundDots) return;
    int32_t from = start + markLength, to = end - markLength;
    if (to <= from) return;
    // Falls back to a solid line when the dash pattern is unusable or a single dash would not fit.
    // This also keeps the loop below advancing, as its step is at least 2.
    if (gap <= 0 || dash <= 0 || dash > to - from) {
        StampRun(row, width, from, to, &b, r, start, format, sixteenBit, true);
        return;
    }
    // Between columns 40 and 100, a dash of 20 and a gap of 10 give 40 to 60 and 70 to 90. A last
    // dash that would run into the right mark is cut short.
    for (int32_t x = from; x < to; x += dash + gap)
        StampRun(row, width, x, x + dash < to ? x + dash : to, &b, r, start, format, sixteenBit, true);
}

void StampItemMarkRow(const CutMarkSettings* s, PlaneRow* row, int32_t width, int32_t r, uint32_t format,
                      int sixteenBit) {
    bool dots = s->roundDots != 0;
    int32_t thickY = s->thicknessPx[1];
    // The vertical lines are stamped first, so cut lines that a negative space puts inside the
    // image rows land on top of them. The row -1 asks for the running counter, as these lines are
    // longer than their bitmap.
    if ((s->flags & CUTMARK_VERTICAL_LINES) && !dots && r >= s->imageRows[0] && r < s->imageRows[1])
        StampCutMarksInRows(row, width, s->leftTileColumn, s->rightTileColumn, s->thicknessPx[0], -1, format,
                            (s->flags & CUTMARK_VERTICAL_DOTS) != 0, 1, 0, 0, sixteenBit);
    int32_t bitmapRow = -1;
    int skipLeft = 0, skipRight = 0;
    if (r > s->topTileRow - thickY && r <= s->topTileRow) {
        // Counts from 0 at the top of the cut line: for topTileRow 39 and a thickness of 4, rows
        // 36 to 39 give 0 to 3.
        bitmapRow = r + thickY - s->topTileRow - 1;
        skipLeft = (s->flags & CUTMARK_SKIP_TOP_LEFT) != 0;
        skipRight = (s->flags & CUTMARK_SKIP_TOP_RIGHT) != 0;
    } else if (r >= s->bottomTileRow - 1 && r < s->bottomTileRow - 1 + thickY) {
        bitmapRow = r - s->bottomTileRow + 1;
        skipLeft = (s->flags & CUTMARK_SKIP_BOTTOM_LEFT) != 0;
        skipRight = (s->flags & CUTMARK_SKIP_BOTTOM_RIGHT) != 0;
    }
    if (bitmapRow < 0) return;
    bool thin = (s->flags & CUTMARK_CORNER_STYLE) && !dots;
    int32_t length = thin ? s->thicknessPx[0] : s->markSizePx[0];
    // The span runs from the outer edge of the left mark to the outer edge of the right one, so
    // both marks and the box between them come from a single call.
    StampCutMarksInBand(row, width, s->rightMarkColumns[1] - s->leftMarkColumns[0], s->leftMarkColumns[0], length,
                        bitmapRow, format, (s->flags & CUTMARK_BOX) != 0, dots, skipLeft, skipRight, sixteenBit,
                        s->boxDashPx, s->boxGapPx);
}

void StampCutMarksInJobBand(PlaneRow* out, const CutMarkSettings* s, const PlaneRow* job, int32_t width,
                            int32_t rowIndex, uint32_t format, int sixteenBit) {
    // width covers the whole output row with its side bands; what remains is the number of pixels
    // taken from the job row.
    int32_t image = width - s->horizontalBands;
    // Depends on IsCutMarkRow having been called for this same row, because it sets the flag
    // tested here. On a mark row no job pixels are copied.
    if (!(s->flags & CUTMARK_MARK_ROW) && job && image > 0) {
        int n = (int)(format & MARKFMT_CHANNELS_MASK);
        if (format & MARKFMT_RGB) {
            memcpy(out->channel[0] + (size_t)s->leftBand * 3, job->channel[0], (size_t)image * 3);
        } else if (format & MARKFMT_1BIT) {
            // whole bytes: the left band is a multiple of 8 pixels
            for (int k = 0; k < n && k < 8; k++)
                if (out->channel[k] && job->channel[k])
                    memcpy(out->channel[k] + s->leftBand / 8, job->channel[k], ((size_t)image + 7) / 8);
        } else if (format & MARKFMT_PLANAR) {
            size_t bytes = sixteenBit ? 2 : 1;
            for (int k = 0; k < n && k < 8; k++)
                if (out->channel[k] && job->channel[k])
                    memcpy(out->channel[k] + (size_t)s->leftBand * bytes, job->channel[k], (size_t)image * bytes);
        } else {
            memcpy(out->channel[0] + (size_t)s->leftBand * n, job->channel[0], (size_t)image * n);
        }
    }
    // Stamping follows the copy, so marks that lie inside the image are not overwritten by it.
    StampItemMarkRow(s, out, width, rowIndex, format, sixteenBit);
}

int IsCutMarkRow(void* cutMarks, int32_t line) {
    CutMarkSettings* s = (CutMarkSettings*)cutMarks;
    if (!s || !(s->flags & CUTMARK_ACTIVE)) return 0;
    if (line < s->imageRows[0] || line >= s->imageRows[1]) {
        s->flags |= CUTMARK_MARK_ROW;
        return 1;
    }
    s->flags &= ~CUTMARK_MARK_ROW;
    return 0;
}
