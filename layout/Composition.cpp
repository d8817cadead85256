// Band composition. The composed page's rows are asked for one at a time by
// the pipeline's row reader. An item takes part from its first row on: its
// raster (the rendered file, or its own source file when it needed no pass)
// is opened at its data, given a free slot of the composition buffer, read a
// row at a time through the pipeline's row reader with the item's own records
// made current, converted from its colour kind into the page's ink (or RGB)
// row, placed at its x offset, given its cut marks, and closed after its last
// row. Every item's read state lives in its layout item, so items of the page
// interleave freely; the page's own records are put back after every row.
// With slugs on, an item's first rows are its slug strip, read from the slug
// capture file, and a slug over the whole layout is the slug item's strip at
// the top of the page.
#include "layout/Composition.h"
#include "colour/BandConversion.h"
#include "colour/RowLayout.h"
#include "colour/Screening.h"
#include "layout/CutMarks.h"
#include "layout/LayoutInternal.h"
#include "layout/LayoutModel.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/RowReader.h"
#include "pipeline/HostServices.h"
#include "pipeline/SlugPage.h"
#include "resources/plovadlg.h"
#include "shell/SettingsVariables.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

enum { SLUG_LAYOUTS_JOB = 260 };

// ---- item sizes ----

static int32_t ItemWidth(const LayoutItem* item) {
    if (item->processing[ITEMWORK_WIDTH] > 0) return item->processing[ITEMWORK_WIDTH];
    return (int32_t)item->jobRecord.pixelWidth - item->jobHeader.padX;
}
static int32_t ItemLines(const LayoutItem* item) {
    if (item->processing[ITEMWORK_LINES] > 0) return item->processing[ITEMWORK_LINES];
    return (int32_t)item->jobRecord.lines;
}
static bool HasMarks(const LayoutItem* item) { return (item->cutMarks.flags & CUTMARK_ACTIVE) != 0; }
static int32_t ItemHeightWithMarks(const LayoutItem* item) {
    return ItemLines(item) + (HasMarks(item) ? item->cutMarks.verticalBands : 0);
}
static int32_t ItemWidthWithMarks(const LayoutItem* item) {
    return ItemWidth(item) + (HasMarks(item) ? item->cutMarks.horizontalBands : 0);
}
static uint32_t ItemRowBytes(const LayoutItem* item) {
    uint32_t bytes = item->jobRecord.bytesPerRow;
    if (item->jobRecord.state & JOBSTATE_PACKED_ROWS) bytes = (bytes + 7) / 8;
    return bytes;
}

int32_t ItemSlugSpace(const LayoutItem* item) {
    if (!Slugs || (item->flags & ITEM_SLUG)) return 0;
    if ((item->flags & ITEM_PRINTER_RTL) && !SlugsAboveRTL) return 0;
    return GetSlugReservedHeight ? GetSlugReservedHeight() : 0;
}

// ---- slug rows ----

// The slug capture file, open from the page's first slug row until the
// items are reset, and the row read from it.
static HANDLE gSlugRowsFile = INVALID_HANDLE_VALUE;
static std::vector<uint8_t> gSlugRow;

static void CloseSlugRows() {
    if (gSlugRowsFile != INVALID_HANDLE_VALUE) CloseHandle(gSlugRowsFile);
    gSlugRowsFile = INVALID_HANDLE_VALUE;
}

// Row j of item n's slug strip (width pixels of 4 ink bytes), or null where
// the strip is blank: outside the captured rows or without a capture.
static const uint8_t* ReadSlugRow(int n, int32_t j, int32_t* width) {
    const SlugCaptureRecord* record = (const SlugCaptureRecord*)LayoutItemAt(n)->slugRecord;
    if (record->item != n || record->width < 1 || record->rowBytes != record->width * 4) return nullptr;
    if (j < record->firstLine || j > record->lastLine) return nullptr;
    int64_t at = (int64_t)(j - record->firstLine) * record->rowBytes;
    if (at + record->rowBytes > record->size) return nullptr; // the rows the buffers could not take
    if (gSlugRowsFile == INVALID_HANDLE_VALUE) {
        const LayoutItem* slug = FindSlugLayoutItem();
        if (!slug) return nullptr;
        gSlugRowsFile = CreateFileA(slug->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (gSlugRowsFile == INVALID_HANDLE_VALUE) return nullptr;
    }
    gSlugRow.resize((size_t)record->rowBytes);
    LARGE_INTEGER to;
    to.QuadPart = (int64_t)record->offset + at;
    DWORD read = 0;
    if (!SetFilePointerEx(gSlugRowsFile, to, nullptr, FILE_BEGIN) ||
        !ReadFile(gSlugRowsFile, gSlugRow.data(), (DWORD)record->rowBytes, &read, nullptr) || read != (DWORD)record->rowBytes)
        return nullptr;
    *width = record->width;
    return gSlugRow.data();
}

// Draws row j of item n's slug strip from pixel x of the page row out up to
// pixel right: its inks as they were rendered (no corrections), padded to
// the page's ink bytes, or as RGB for continuous-tone output.
static void DrawSlugRow(int n, int32_t j, uint8_t* out, int32_t x, int32_t right, int channels, bool rgb) {
    int32_t width = 0;
    const uint8_t* inks = ReadSlugRow(n, j, &width);
    if (!inks || x < 0 || x >= right) return;
    int32_t count = width < right - x ? width : right - x;
    uint8_t* dst = out + (size_t)x * channels;
    if (rgb) {
        PlaneRow row{};
        row.pixelCount = count;
        row.step = 4;
        for (int k = 0; k < 4; k++) row.channel[k] = (uint8_t*)inks + k;
        ConvertCmykPlaneRowToRgb(&row, dst, 0, 0, 0);
        return;
    }
    if (channels == 4) {
        memcpy(dst, inks, (size_t)count * 4);
        return;
    }
    for (int32_t p = 0; p < count; p++) {
        memcpy(dst + (size_t)p * channels, inks + (size_t)p * 4, 4);
        memset(dst + (size_t)p * channels + 4, 0, (size_t)channels - 4);
    }
}

// Slug rows that the page's own screening passes by are screened here, as
// the draft finish screens: on a printer-ready layout (packed planes), and
// with the matte and halftone finishes, whose ink rows reach the printer
// unscreened. The dither row runs on across the page's slug rows.
static int gSlugDitherRow = 0;

static bool SlugRowsScreenedHere(bool printerReady, bool contone) {
    if (printerReady) return true;
    // RGB rows are not dithered: white would get the dots of the matrix's
    // highest threshold.
    return !contone && (Finish == FINISH_MATTE || Finish == FINISH_HALFTONE);
}

// Draws row j of item n's slug strip between pixels x and right of the
// page row out, screened when the page's screening passes it by; planeBytes
// and bits describe a printer-ready page's packed planes. Places and widths
// are in pixels of 1 << shift dots each; the strip is widened to the dots.
static void ComposeSlugRow(int n, int32_t j, uint8_t* out, int32_t x, int32_t right, int channels, bool contone,
                           bool printerReady, uint32_t planeBytes, int bits, int shift = 0) {
    if (x < 0 || x >= right) return;
    int32_t count = right - x;
    bool screened = SlugRowsScreenedHere(printerReady, contone);
    static std::vector<uint8_t> inks;
    int stride = printerReady ? 4 : channels;
    // An ink row's strip is drawn from its first dot and widened there.
    uint8_t* at = out + ((size_t)x << shift) * channels;
    if (printerReady) {
        inks.assign((size_t)count * 4 << shift, 0);
        DrawSlugRow(n, j, inks.data(), 0, count, 4, false);
        at = inks.data();
    } else {
        DrawSlugRow(n, j, at - (size_t)x * channels, x, right, channels, contone && !screened);
    }
    PlaneRow row{};
    row.pixelCount = count;
    row.step = (uint16_t)stride;
    for (int k = 0; k < 4; k++) row.channel[k] = at + k;
    if (!printerReady && shift) {
        for (int k = 4; k < channels && k < 8; k++) row.channel[k] = at + k;
        ReplicateRowPixels(&row, shift);
    }
    if (!screened) return;
    if (printerReady && shift) {
        // The strip is widened to the page's dots before it is screened.
        ReplicateRowPixels(&row, shift);
        x <<= shift;
    }
    int pageRow = gDitherRowCounter;
    gDitherRowCounter = gSlugDitherRow;
    if (!printerReady) ScreenRowOrderedDither(&row);
    else if (LAYOUT_RUN_VALUE(gContoneRendering)) PackRowToNibbles(&row);
    else ScreenRowOrderedDitherPacked(&row);
    gDitherRowCounter = pageRow;
    if (!printerReady) return;
    int bitX = x * bits;
    CopyPackedPlaneRows(&row, out + bitX / 8, planeBytes, bits, PreciseLayoutPlacement ? bitX % 8 : 0, 0);
}

// The slug rows a single image's page begins with (the band renderer makes
// the page a layout page while they are produced): row r of the current
// item's strip at the page's left edge.
// A continuous-tone printer's page takes them as RGB rows on white.
static int ComposeSlugPageRow(uint8_t* out, int32_t r) {
    int32_t width = (int32_t)gJobRecord.pixelWidth;
    bool rgb = width > 0 && gJobRecord.bytesPerRow == (uint32_t)width * 3;
    int channels = rgb ? 3 : width > 0 ? (int)(gJobRecord.bytesPerRow / (uint32_t)width) : 4;
    if (channels < 4 && !rgb) channels = 4;
    memset(out, rgb ? 0xFF : 0, (size_t)gJobRecord.bytesPerRow);
    int n = gCurrentLayoutItem;
    if (n >= 0 && n < gCurrentLayout->itemCount) DrawSlugRow(n, r, out, 0, width, channels, rgb);
    return 1;
}

// ---- slots ----

static uint8_t** SlotTable() { return (uint8_t**)gCurrentLayout->compositionBuffer; }
static uint8_t* SlotAt(int i) {
    LayoutState* l = gCurrentLayout;
    return l->compositionBuffer + (size_t)l->overlapDepth * sizeof(uint8_t*) + (size_t)i * l->itemBandBytes;
}

int PlanLayoutBandBuffers(uint8_t* buffer, uint32_t size) {
    LayoutState* l = gCurrentLayout;
    if (!l || !buffer) return 0;
    int depth = 1;
    for (int n = 0; n < l->itemCount; n++) {
        const LayoutItem* a = LayoutItemAt(n);
        if (a->flags & ITEM_REMOVED) continue;
        int count = 1;
        for (int m = 0; m < l->itemCount; m++) {
            const LayoutItem* b = LayoutItemAt(m);
            if (m == n || (b->flags & ITEM_REMOVED)) continue;
            if (b->y <= a->y && a->y <= b->y + ItemSlugSpace(b) + ItemHeightWithMarks(b)) count++;
        }
        if (count > depth) depth = count;
    }
    uint32_t table = (uint32_t)(depth * sizeof(uint8_t*));
    int64_t slot = size > table ? (size - table) / (uint32_t)depth : 0;
    // A slot holds one row being decoded plus at least one row of data.
    int64_t need = 2 * (int64_t)(l->widestRowBytes > 0 ? l->widestRowBytes : 1);
    if (slot < need) {
        if (depth > 1) {
            // One slot for items that share rows would leave the second
            // without room: the page cannot be composed.
            ReportJobError(IDS_LAYOUT_OVERLAP_TOO_WIDE, IDS_CAPTION_LAYOUT, 0, 0);
            return 0;
        }
        slot = size > sizeof(uint8_t*) ? size - sizeof(uint8_t*) : 0;
        if (slot < need) {
            ReportJobError(IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY, 0, 0);
            return 0;
        }
    }
    l->overlapDepth = (int16_t)depth;
    l->itemBandBytes = (int32_t)slot;
    int inkShift = LAYOUT_RUN_VALUE(gLayoutPrinterReady) ? 0 : InkRowWidening(&gJobHeader);
    l->compositionBuffer = buffer;
    memset(buffer, 0, table);
    for (int n = 0; n < l->itemCount; n++) {
        LayoutItem* item = LayoutItemAt(n);
        if (item->flags & ITEM_REMOVED && !(item->flags & ITEM_SLUG)) continue;
        uint32_t rowBytes = ItemRowBytes(item);
        // On a widened page of ink rows a row is read with room to widen it.
        uint64_t widened = (uint64_t)rowBytes << inkShift;
        if ((item->jobRecord.kind & JOB_PRINTER_READY) || rowBytes == 0) item->bandBytes = (int32_t)slot;
        else if (widened <= (uint64_t)slot) item->bandBytes = (int32_t)(slot / widened * widened);
        else item->bandBytes = (int32_t)(slot / rowBytes * rowBytes);
    }
    ResetItemRenderState(0, 1);
    // The slug records, limited to the slots; without them the strips stay
    // blank (the failure is reported).
    if (Slugs && FindSlugLayoutItem()) LoadSlugCapture(1);
    return 1;
}

static void ReleaseSlot(LayoutItem* item) {
    int index = item->processing[ITEMWORK_SLOT] - 1;
    if (index >= 0 && gCurrentLayout->compositionBuffer && index < gCurrentLayout->overlapDepth)
        SlotTable()[index] = nullptr;
    item->processing[ITEMWORK_SLOT] = 0;
}

static void ResetOne(LayoutItem* item) {
    if (item->flags & ITEM_RASTER_OPEN) {
        FileByteSource* file = (FileByteSource*)item->band.planes[0];
        if (file && item->band.planes[0] != -1) CloseJobFileSource(file);
        if (gCurrentLayout->openItems > 0) gCurrentLayout->openItems--;
        ReleaseSlot(item);
        // The decoders belong to the open raster; opening builds them again.
        if (item->jobHeader.flags & (JOBHDR_LZW)) {
            free(item->jobHeader.decoder);
            item->jobHeader.decoder = nullptr;
        }
        if ((item->jobRecord.kind & JOB_TARGA) && item->jobHeader.decoder) {
            free(item->jobHeader.decoder);
            item->jobHeader.decoder = nullptr;
        }
    }
    memset(&item->band, 0, sizeof item->band);
    memset(item->band.planes, 0xFF, sizeof item->band.planes);
    item->flags &= ~(ITEM_RASTER_OPEN | ITEM_RASTER_DONE);
    item->processing[ITEMWORK_SLOT] = 0;
}

void ResetItemRenderState(int n, int all) {
    LayoutState* l = gCurrentLayout;
    if (!l) return;
    if (all) {
        CloseSlugRows();
        for (int i = 0; i < l->itemCount; i++) ResetOne(LayoutItemAt(i));
        l->openItems = 0;
        if (l->compositionBuffer) memset(l->compositionBuffer, 0, (size_t)l->overlapDepth * sizeof(uint8_t*));
    } else if (n >= 0 && n < l->itemCount) {
        ResetOne(LayoutItemAt(n));
    }
}

// ---- row operations ----

void InterleavePlaneRows(const PlaneRow* row, uint8_t* out, int outBytes, int channels, int moveBlack) {
    int step = row->step ? row->step : 1;
    for (int32_t x = 0; x < row->pixelCount; x++) {
        uint8_t* p = out + (size_t)x * outBytes;
        int k = 0;
        for (; k < channels && k < outBytes; k++) p[k] = row->channel[k] ? row->channel[k][(size_t)x * step] : 0;
        for (; k < outBytes; k++) p[k] = 0;
        if (moveBlack && outBytes >= 5) {
            p[4] = p[3];
            p[0] = p[1] = p[2] = p[3] = 0;
        }
    }
}

void ReplicateRowPixels(PlaneRow* row, int shift) {
    int copies = 1 << shift;
    int step = row->step ? row->step : 1;
    for (int k = 0; k < 8; k++) {
        uint8_t* c = row->channel[k];
        if (!c) continue;
        for (int32_t x = row->pixelCount - 1; x >= 0; x--) {
            uint8_t v = c[(size_t)x * step];
            for (int j = copies - 1; j >= 0; j--) c[((size_t)x * copies + j) * step] = v;
        }
    }
    row->pixelCount *= copies;
}

// Puts count bits of src (from its first bit) into dst from bit offset
// (0-7) of its first byte; the bits around them keep their values, so that
// an item's row never reaches into its neighbour or past the page's plane.
static void PutPackedBits(uint8_t* dst, int offset, const uint8_t* src, uint32_t count) {
    uint32_t bytes = (count + 7) / 8;
    for (uint32_t i = 0; i < bytes; i++) {
        uint32_t n = i + 1 < bytes || count % 8 == 0 ? 8 : count % 8;
        uint8_t mask = (uint8_t)(0xFF << (8 - n));
        uint8_t v = (uint8_t)(src[i] & mask);
        uint8_t here = (uint8_t)(mask >> offset);
        dst[i] = (uint8_t)((dst[i] & ~here) | (v >> offset));
        uint8_t spill = (uint8_t)(mask << (8 - offset));
        if (offset && spill) dst[i + 1] = (uint8_t)((dst[i + 1] & ~spill) | (uint8_t)(v << (8 - offset)));
    }
}

void CopyPackedPlaneRows(const PlaneRow* row, uint8_t* out, uint32_t outPlaneBytes, int bits, int bitOffset,
                         int moveBlack) {
    uint32_t count = (uint32_t)((int64_t)row->pixelCount * bits);
    uint32_t bytes = (count + 7) / 8;
    int planes = 0;
    while (planes < 8 && row->channel[planes]) planes++;
    bool interleaved = row->step > 1;
    static std::vector<uint8_t> plane, blank;
    if (moveBlack) {
        blank.assign(bytes, 0);
        for (int k = 0; k < 4 && k < planes; k++) PutPackedBits(out + (size_t)k * outPlaneBytes, bitOffset, blank.data(), count);
    }
    for (int k = 0; k < planes; k++) {
        if (moveBlack && k < 3) continue; // the process planes stay clear
        int to = moveBlack && k == 3 ? 4 : k;
        const uint8_t* src = row->channel[k];
        if (interleaved) {
            plane.resize(bytes);
            for (uint32_t i = 0; i < bytes; i++) plane[i] = row->channel[0][(size_t)i * row->step + k];
            src = plane.data();
        }
        PutPackedBits(out + (size_t)to * outPlaneBytes, bitOffset, src, count);
    }
}

// ---- composition ----

int RowWidening(const JobHeader* header) {
    return ((header->flags & JOBHDR_PRINTER_FORMAT_27) != 0) + ((header->flags & JOBHDR_TWO_BIT_DOTS) != 0);
}

int InkRowWidening(const JobHeader* header) {
    if (LAYOUT_RUN_VALUE(gContonePrinter)) return 0;
    return ((header->flags & JOBHDR_PRINTER_FORMAT_27) != 0) +
           ((header->flags & JOBHDR_TWO_BIT_DOTS) && !LAYOUT_RUN_VALUE(gHostScreeningNormal));
}

// The doublings a printer-ready item's read rows hold: two-bit dots and a
// double-width file's rows come as two dots a pixel.
static int ReadRowWidening(const JobHeader* header) {
    return (header->flags & (JOBHDR_TWO_BIT_DOTS | JOBHDR_PRINTER_FORMAT_27)) ? 1 : 0;
}

// The page's row format.
struct PageRowFormat {
    int32_t width;       // pixels (printed dots of a packed page)
    int shift;           // places and widened items move by this many doublings
    int channels;        // bytes per pixel of an ink or RGB row
    bool contone;        // RGB rows
    bool printerReady;   // packed planes
    uint32_t planeBytes; // bytes of one packed plane
    int bits;            // bits per pixel of a packed plane
};

static PageRowFormat PageFormat(const JobRecord* page, const JobHeader* header) {
    PageRowFormat f{};
    f.width = (int32_t)page->pixelWidth;
    f.contone = LAYOUT_RUN_VALUE(gContonePrinter) != 0;
    f.printerReady = LAYOUT_RUN_VALUE(gLayoutPrinterReady) != 0;
    int planes = header->planes > 0 ? header->planes : 4;
    f.channels = f.contone ? 3 : planes > 4 ? 8 : 4;
    f.bits = LAYOUT_RUN_VALUE(gContoneRendering) ? 4 : 1;
    // Packed planes are printed as they are: a page in a widening mode holds
    // its dots, two (or four) to a pixel.
    // A page of ink rows is set up in dots; its items' pixels are widened.
    if (f.printerReady) {
        f.shift = RowWidening(header);
        f.width <<= f.shift;
    } else {
        f.shift = InkRowWidening(header);
    }
    f.planeBytes = (uint32_t)(((int64_t)f.bits * f.width + 7) / 8);
    return f;
}

static int OpenItem(LayoutItem* item) {
    LayoutState* l = gCurrentLayout;
    item->band.planes[0] = -1;
    const char* path = (item->flags & ITEM_HAS_TITLE) && item->title && item->title[0] ? item->title : item->path;
    FileByteSource* file = OpenJobFileSource(path);
    if (!file) {
        item->flags |= ITEM_RASTER_DONE;
        ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
        ReportJobError(IDS_READ_ERROR, IDS_CAPTION_OPENING_FILE, 0, 0);
        return 0;
    }
    if (l->openItems == 0) memset(SlotTable(), 0, (size_t)l->overlapDepth * sizeof(uint8_t*));
    int slot = -1;
    for (int i = 0; i < l->overlapDepth && slot < 0; i++)
        if (!SlotTable()[i]) slot = i;
    if (slot < 0) {
        CloseJobFileSource(file);
        item->flags |= ITEM_RASTER_DONE;
        ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
        ReportJobError(IDS_LAYOUT_OVERLAP_TOO_WIDE, IDS_CAPTION_LAYOUT, 0, 0);
        return 0;
    }
    SlotTable()[slot] = SlotAt(slot);
    item->processing[ITEMWORK_SLOT] = slot + 1;
    item->flags |= ITEM_RASTER_OPEN;
    l->openItems++;
    uint8_t* buffers[1] = {SlotAt(slot)};
    uint32_t bytes = item->bandBytes > 0 ? (uint32_t)item->bandBytes : (uint32_t)l->itemBandBytes;
    gJobRecord = item->jobRecord;
    gJobHeader = item->jobHeader;
    int ok = StartRasterRead(&item->band, &file->base, &gJobHeader, &gJobRecord, buffers, 1, bytes);
    item->jobHeader = gJobHeader;
    if (!ok) {
        item->band.planes[0] = (intptr_t)file;
        ResetOne(item);
        item->flags |= ITEM_RASTER_DONE;
        ShowMessageLine(MSGLINE_EMPHASISED_LINE, path);
        ReportJobError(IDS_READ_ERROR, IDS_CAPTION_OPENING_FILE, 0, 0);
        return 0;
    }
    if (HasMarks(item)) item->band.lineOffset = -item->cutMarks.imageRows[0];
    return 1;
}

// The item's row (just read) into the page row at dst: 1 when converted.
static bool ConvertItemRow(const LayoutItem* item, PlaneRow* row, uint8_t* dst, const PageRowFormat* f,
                           bool* inksDone) {
    const JobRecord* rec = &item->jobRecord;
    const JobHeader* hdr = &item->jobHeader;
    int count = row->pixelCount;
    int planes = hdr->planes > 0 ? hdr->planes : 1;
    *inksDone = false;
    if (ExtraChannelPolarity && planes > 4) InvertExtraChannels(row, (rec->kind & JOB_GREY) != 0, (rec->kind & JOB_RGB) != 0, planes);
    if ((hdr->flags & JOBHDR_LAB)) {
        if (!(hdr->flags & JOBHDR_LAB_OFFSET)) OffsetLabPlaneRowAb(row);
        return f->contone ? ConvertLabPlaneRowToRgb(row, dst) != 0 : ConvertLabPlaneRowToInks(row, dst, f->channels) != 0;
    }
    bool bgr = (rec->kind & (JOB_TARGA | JOB_BMP)) != 0;
    if ((rec->kind & JOB_PALETTE) || ((rec->kind & JOB_RGB) && hdr->palette && rec->bitsPerPixel <= 8)) {
        if (f->contone) ExpandIndexedPlaneRowToRgb(row, dst);
        else ConvertIndexedPlaneRowToInks(row, dst, ColorBlind != 0, f->channels, 0);
        *inksDone = true;
        return true;
    }
    if ((rec->kind & JOB_RGB) || (hdr->flags & JOBHDR_RGB)) {
        if (bgr) SwapRedBlue(row);
        if (f->contone) {
            int step = row->step ? row->step : 3;
            for (int x = 0; x < count; x++)
                for (int k = 0; k < 3; k++) dst[x * 3 + k] = row->channel[k][(size_t)x * step];
        } else {
            int step = row->step == 1 ? 1 : planes;
            ConvertRgbPlaneRowToInks(row, dst, step, ColorBlind != 0, 0, 0, f->channels, 0);
            *inksDone = ColorBlind != 0;
        }
        return true;
    }
    if ((rec->kind & JOB_GREY) || (hdr->flags & JOBHDR_GREY)) {
        if (f->contone) ConvertGreyPlaneRowToRgb(row, dst, ColorBlind != 0, 0);
        else ConvertGreyPlaneRowToInks(row, dst, f->channels);
        return true;
    }
    if (rec->kind & (JOB_INVERTED_INKS | JOB_PLANAR_ROWS)) {
        uint8_t** c = row->channel;
        InvertInterleaveInkRow(count, row->step ? row->step : 1, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], dst,
                               f->contone, f->contone ? 3 : f->channels);
        return true;
    }
    // Inks.
    if (f->contone) return ConvertCmykPlaneRowToRgb(row, dst, ColorBlind != 0, 0, 0) != 0;
    if (row->step == f->channels && planes <= f->channels && planes == 4) {
        memcpy(dst, row->channel[0], (size_t)count * f->channels);
    } else {
        InterleavePlaneRows(row, dst, f->channels, planes < 8 ? planes : 8, 0);
    }
    return true;
}

int ComposeLayoutBand(uint8_t* out, int32_t r) {
    LayoutState* l = gCurrentLayout;
    if (l && (gSlugFlags & SLUG_PENDING)) return ComposeSlugPageRow(out, r);
    if (!l || !l->compositionBuffer) return 0;
    JobRecord pageRecord = gJobRecord;
    JobHeader pageHeader = gJobHeader;
    int32_t pageSkip = gPageLeftSkipPixels;
    PageRowFormat f = PageFormat(&pageRecord, &pageHeader);
    size_t rowBytes = f.printerReady ? (size_t)f.planeBytes * (pageHeader.planes > 0 ? pageHeader.planes : 4)
                                     : (size_t)f.width * f.channels;
    memset(out, f.contone && !f.printerReady ? 0xFF : 0, rowBytes);
    int result = 1;
    bool layoutSlug = Slugs && SlugLayouts != SLUG_LAYOUTS_JOB && CountLayoutItems(nullptr) > 1;
    if (r == 0) gSlugDitherRow = 0;
    bool slugRow = false;
    for (int n = 0; n < l->itemCount && result; n++) {
        LayoutItem* item = LayoutItemAt(n);
        if (item->flags & ITEM_RASTER_DONE) continue;
        if ((item->flags & ITEM_REMOVED) && !(item->flags & ITEM_SLUG)) continue;
        int32_t top = item->y - gLayoutOriginPx[1];
        if (r < top) continue;
        if (item->flags & ITEM_SLUG) {
            // The slug over the whole layout.
            if (!layoutSlug || r - top >= (int32_t)item->jobRecord.lines) {
                item->flags |= ITEM_RASTER_DONE;
                continue;
            }
            ComposeSlugRow(n, r - top, out, item->x - gLayoutOriginPx[0], f.width >> f.shift, f.channels, f.contone,
                           f.printerReady, f.planeBytes, f.bits, f.shift);
            slugRow = true;
            continue;
        }
        int32_t slugSpace = ItemSlugSpace(item);
        if (r < top + slugSpace) {
            // The strip spans the image (and its marks), cut at the page's edge.
            int32_t x = item->x - gLayoutOriginPx[0];
            int32_t pageWidth = f.width >> f.shift;
            int32_t right = x + ItemWidthWithMarks(item) < pageWidth ? x + ItemWidthWithMarks(item) : pageWidth;
            ComposeSlugRow(n, r - top, out, x, right, f.channels, f.contone, f.printerReady, f.planeBytes, f.bits,
                           f.shift);
            slugRow = true;
            continue;
        }
        top += slugSpace;
        int32_t height = ItemHeightWithMarks(item);
        if (!(item->flags & ITEM_RASTER_OPEN)) {
            if (!OpenItem(item)) {
                result = 0;
                break;
            }
            // The first rows of a crop are read and dropped.
            gJobRecord = item->jobRecord;
            gJobHeader = item->jobHeader;
            gPageLeftSkipPixels = item->processing[ITEMWORK_CROP_X];
            uint8_t* buffers[1] = {SlotAt(item->processing[ITEMWORK_SLOT] - 1)};
            PlaneRow skip{};
            skip.step = (uint16_t)((item->jobRecord.kind & JOB_PLANAR_ROWS) ? 1 : (item->jobHeader.planes > 0 ? item->jobHeader.planes : 1));
            int32_t first = item->band.firstLine;
            for (int32_t k = 0; k < item->processing[ITEMWORK_CROP_Y] && result; k++)
                if (!ReadRasterRows(&item->band, &skip, buffers, nullptr, item->jobHeader.jpegDecoder)) result = 0;
            item->band.firstLine = first;
            item->jobHeader = gJobHeader;
            if (!result) break;
        }
        gJobRecord = item->jobRecord;
        gJobHeader = item->jobHeader;
        gPageLeftSkipPixels = item->processing[ITEMWORK_CROP_X];
        int32_t i = item->band.firstLine; // the item's row, mark bands included
        int32_t x = item->x - gLayoutOriginPx[0];
        bool drawn = x < f.width && x >= 0;
        PlaneRow row{};
        row.step = (uint16_t)((item->jobRecord.kind & JOB_PLANAR_ROWS) ? 1 : (item->jobHeader.planes > 0 ? item->jobHeader.planes : 1));
        uint8_t* buffers[1] = {SlotAt(item->processing[ITEMWORK_SLOT] - 1)};
        CutMarkSettings* marks = HasMarks(item) ? &item->cutMarks : nullptr;
        if (!ReadRasterRows(&item->band, &row, buffers, marks, item->jobHeader.jpegDecoder) || item->band.available < 0) {
            ReportJobError(IDS_READ_ERROR, IDS_CAPTION_OPENING_FILE, 0, 0);
            item->jobHeader = gJobHeader;
            result = 0;
            break;
        }
        item->jobHeader = gJobHeader;
        int32_t leftBand = marks ? marks->leftBand : 0;
        int32_t image = ItemWidth(item);
        int32_t markWidth = ItemWidthWithMarks(item);
        if (f.shift && !f.printerReady) {
            // The item is drawn in its pixels from its first dot and widened
            // after: its image, and its marks, at most the dots left.
            x <<= f.shift;
            drawn = x < f.width && x >= 0;
            int32_t room = drawn ? (f.width - x) >> f.shift : 0;
            if (leftBand + image > room) image = room - leftBand;
            if (markWidth > room) markWidth = room;
        } else if (f.shift) {
            // Places are in pixels, the page's planes in dots; a widened
            // item's row holds its dots too, as far as its reader gives them.
            x <<= f.shift;
            drawn = x < f.width && x >= 0;
            int widened = std::min(f.shift, ReadRowWidening(&item->jobHeader));
            leftBand <<= widened;
            image <<= widened;
        }
        if (drawn && x + leftBand + image > f.width) image = f.width - x - leftBand;
        bool markRow = marks && (marks->flags & CUTMARK_MARK_ROW);
        if (drawn && image > 0 && !markRow && !f.printerReady) {
            uint8_t* dst = out + ((size_t)x + leftBand) * f.channels;
            row.pixelCount = image;
            bool inksDone = false;
            ConvertItemRow(item, &row, dst, &f, &inksDone);
            if (!f.contone && !inksDone && gPagePrinting) {
                // Black generation, ink limits and curves of the item's pixels,
                // as printed rows of a single job get them.
                PlaneRow inks{};
                inks.pixelCount = image;
                inks.step = (uint16_t)f.channels;
                for (int k = 0; k < f.channels && k < 8; k++) inks.channel[k] = dst + k;
                ConvertBandRowsToInks(&inks, 0, 0, 1);
            }
        } else if (drawn && image > 0 && !markRow && f.printerReady) {
            row.pixelCount = image;
            int bitX = (x + leftBand) * f.bits;
            CopyPackedPlaneRows(&row, out + bitX / 8, f.planeBytes, f.bits, PreciseLayoutPlacement ? bitX % 8 : 0, 0);
        }
        if (drawn && marks && !f.printerReady) {
            if (!f.shift && x + markWidth > f.width) markWidth = f.width - x;
            PlaneRow at{};
            at.pixelCount = markWidth;
            at.step = (uint16_t)f.channels;
            at.channel[0] = out + (size_t)x * f.channels;
            StampItemMarkRow(marks, &at, markWidth, i, f.contone ? MARKFMT_RGB : (uint32_t)f.channels, 0);
        }
        if (drawn && f.shift && !f.printerReady) {
            // The row with its mark bands becomes the printer's dots. The
            // registration dot is made in the printer's dots already: a
            // round-dot item widens its image alone, its left band stays as
            // stamped and its right band follows the widened image.
            bool dots = marks && marks->roundDots;
            int32_t from = dots ? leftBand : 0;
            int32_t pixels = dots ? image : marks ? markWidth : image;
            int32_t right = dots ? markWidth - leftBand - image : 0;
            std::vector<uint8_t> rightBand;
            uint8_t* start = out + ((size_t)x + from) * f.channels;
            if (right > 0 && pixels >= 0) rightBand.assign(start + (size_t)pixels * f.channels,
                                                           start + (size_t)(pixels + right) * f.channels);
            if (pixels > 0) {
                PlaneRow wide{};
                wide.pixelCount = pixels;
                wide.step = (uint16_t)f.channels;
                for (int k = 0; k < f.channels && k < 8; k++) wide.channel[k] = start + k;
                ReplicateRowPixels(&wide, f.shift);
            }
            if (!rightBand.empty())
                memcpy(start + ((size_t)std::max(pixels, 0) << f.shift) * f.channels, rightBand.data(), rightBand.size());
        }
        if (item->band.firstLine >= height) {
            ResetOne(item);
            item->flags |= ITEM_RASTER_DONE;
        }
    }
    if (slugRow) gSlugDitherRow = (gSlugDitherRow + 1) & 15;
    gJobRecord = pageRecord;
    gJobHeader = pageHeader;
    gPageLeftSkipPixels = pageSkip;
    return result;
}
