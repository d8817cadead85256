// The readers of the reader table besides TIFF, PostScript and JPEG:
// printer-ready files, Scitex CT, BMP, Targa, PPM, the 80-byte and 104-byte
// header CMYK rasters and the PDF entry point. Each checks its header against
// the bytes of the file and fills JobHeader and JobRecord; the rows are read
// later by the raster row reader.
#include "pipeline/RasterReaders.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/PdfScanner.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/ReaderStrings.h"
#include "pipeline/TiffReader.h"
#include "shell/ByteOrder.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>

// Each reader expects the file at its start, returns 0 unless signature, ranges and sizes hold,
// and otherwise fills the header and job record and returns 1. BMP, Targa and PPM finish through
// CompleteRasterJobRecord, while the printer-ready and CMYK raster readers set row lengths and
// page sizes themselves. The printer-ready, 80-byte raster and PDF readers use gJobReadBuffer as
// shared working space, so its contents last only until the next use. A refusal after the first
// checks can leave some fields and flags already changed.
PdfInterpreterScan gPdfInterpreterScan;

static double Le64Real(const uint8_t* p) { return GetRealInOrder(p, 8, 0); }

// The upper limit lets a resolution be cast to int16_t, and the lower one keeps divisions by it
// finite. NaN and infinities fail as well.
static int UsableDpi(double value)
{
    return isfinite(value) && value >= 0.01 && value <= 32767.0;
}

// The same resolution into all four doubles of the header.
static void SetAllResolutions(JobHeader* header, double x, double y)
{
    header->xResolution = header->xResolutionCopy = x;
    header->yResolution = header->yResolutionCopy = y;
}

// ---- printer-ready files ----

int ReadPrintReadyHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)path;
    (void)pageInfo;
    // The size test keeps the subtraction below from wrapping and leaves at least 21 bytes to
    // read.
    if (!gJobReadBuffer || gJobReadBufferSize <= 40)
        return 0;
    uint32_t want = gJobReadBufferSize - 20;
    int64_t got = ReadSource(file, gJobReadBuffer, want);
    if (got < 10)
        return 0;
    // Up to 20 zero bytes follow the data read, and the last 20 bytes of the buffer are zero too,
    // so the scanners meet zeros at the end. With a buffer of 1000 and 300 bytes read, 300 to 319
    // and 980 to 999 are cleared.
    memset(gJobReadBuffer + got, 0, gJobReadBufferSize - (uint32_t)got < 20 ? gJobReadBufferSize - (uint32_t)got : 20);
    memset(gJobReadBuffer + gJobReadBufferSize - 20, 0, 20);
    int planes = 4;
    uint32_t width = 0, lines = 0;
    header->xResolution = header->yResolution = 0;
    int escapes = 0;
    int result = ScanPjlFileHeader(file, header, gJobReadBuffer, (uint32_t)got, &planes, &width, &lines);
    if (result != 1) {
        // The first scanner was given both the file and the buffer, so the start is read afresh
        // before the other two formats are tried.
        if (!SeekSource(file, 0) || (got = ReadSource(file, gJobReadBuffer, want)) < 10)
            return 0;
        result = ScanRtlFileHeader(file, header, gJobReadBuffer, (uint32_t)got, &planes, &width, &lines);
        if (result != 1)
            result = ScanMarloFileHeader(file, header, gJobReadBuffer, (uint32_t)got, &planes, &width, &lines);
        // Only a match by one of the two later scanners sets this, and it becomes
        // JOB_ESCAPE_PRINTER_READY in the job's kind. A PJL match leaves it 0.
        escapes = result == 1;
    }
    if (result != 1 || planes < 1 || planes > 8)
        return 0;
    record->kind = JOB_PRINTER_READY | (escapes ? JOB_ESCAPE_PRINTER_READY : 0);
    header->resolutionUnit = 2;
    record->widthUnit = record->heightUnit = JOBUNIT_INCH;
    record->pixelWidth = header->pixelWidth = width;
    record->lines = header->lines = header->rowsPerStrip = lines;
    // A scanner's resolution counts only when a flag says the file states it and both values are
    // usable. Otherwise the output resolution of the run stands in, held to 32767 for the 16-bit
    // fields.
    int states = (header->flags2 & JOBHDR2_STATES_RESOLUTION) || (header->flags & JOBHDR_STATES_RESOLUTION);
    if (states && UsableDpi(header->xResolution) && UsableDpi(header->yResolution)) {
        record->xDpi = (int16_t)header->xResolution;
        record->yDpi = (int16_t)header->yResolution;
        header->xResolutionCopy = header->xResolution;
        header->yResolutionCopy = header->yResolution;
    } else {
        SetAllResolutions(header, gOutputResolution[0], gOutputResolution[1]);
        record->xDpi = (int16_t)(gOutputResolution[0] > 32767 ? 32767 : gOutputResolution[0]);
        record->yDpi = (int16_t)(gOutputResolution[1] > 32767 ? 32767 : gOutputResolution[1]);
    }
    // The cast above can turn a resolution below 1 into 0, so the division is guarded and the size
    // becomes 0 in that case.
    record->width = header->width = record->xDpi > 0 ? (double)width / record->xDpi : 0;
    record->height = header->height = record->yDpi > 0 ? (double)lines / record->yDpi : 0;
    header->dataOffset = record->dataOffset = 0;
    header->planes = (int16_t)planes;
    record->bitsPerPixel = 32;
    header->photometric = 5;
    if (planes == 4)
        for (int i = 0; i < 4; i++)
            header->bitsPerPlane[i] = 8;
    header->stripCount = 1;
    header->planarConfig = 1;
    header->flags |= JOBHDR_MAKE_ON;
    header->bytesPerRow = record->bytesPerRow = width;
    return result;
}

// ---- Scitex CT ----

int ReadCtBlocks(ByteSource* file, JobHeader* header, JobRecord* record, uint8_t* buffer, uint32_t blockSize,
                 uint32_t count)
{
    (void)header;
    (void)record;
    // Every block is read over the one before, so buffer holds just the last of them. That lets
    // the CT reader use this function to skip blocks as well; a count of 0 succeeds without
    // reading.
    for (uint32_t i = 0; i < count; i++)
        if (!ReadSourceExactly(file, buffer, blockSize))
            return 0;
    return 1;
}

// A CT number field: the characters of the field only, never past its end.
static void FieldText(const uint8_t* field, int size, char* out)
{
    memcpy(out, field, (size_t)size);
    out[size] = 0;
}

// Gives the pixels per unit of length, rounded to the nearest whole number with an exact half
// going down: 1203 pixels over 4 units is 300.75 and gives 301, while 601 over 2 is 300.5 and
// gives 300.
static uint32_t CtPixels(double units, uint32_t pixels)
{
    double v = pixels / units;
    uint32_t whole = (uint32_t)v;
    return v - whole > 0.5 ? whole + 1 : whole;
}

// Reads n header blocks, then the block with the image parameters, then n - 1 further blocks,
// after which the rows begin. The same 1024-byte buffer serves them all, so each field must be
// taken before the next read.
int ReadScitexCtHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)path;
    (void)pageInfo;
    uint8_t block[1024];
    char text[16];
    if (!ReadCtBlocks(file, header, record, block, 1024, 1) || memcmp(block + 80, "CT", 2) != 0)
        return 0;
    FieldText(block + 82, 12, text);
    long headerSize = strtol(text, NULL, 10);
    // A size that is not a positive multiple of 1024 counts as one block; 2048 gives n = 2.
    uint64_t n = headerSize > 0 && headerSize % 1024 == 0 ? (uint64_t)headerSize / 1024 : 1;
    if (n > file->size / 1024)
        return 0; // more header blocks than the file holds
    if (n >= 2 && !ReadCtBlocks(file, header, record, block, 1024, (uint32_t)(n - 1)))
        return 0;
    if (!ReadCtBlocks(file, header, record, block, 1024, 1))
        return 0;
    // The number of separations must be four, written either as a binary value or as a digit.
    if (block[1] != 4 && block[1] != '4')
        return 0;
    // Height stands before width in the block, and rows before pixels, so the order here follows
    // the file and not the usual x, y.
    FieldText(block + 4, 14, text);
    double height = strtod(text, NULL);
    FieldText(block + 18, 14, text);
    double width = strtod(text, NULL);
    FieldText(block + 32, 12, text);
    long rows = strtol(text, NULL, 10);
    FieldText(block + 44, 12, text);
    long pixels = strtol(text, NULL, 10);
    // Text that is no number converts to 0 and is refused here with the rest. The limit of
    // 10000000 pixels also keeps four bytes per pixel within 32 bits.
    if (!(isfinite(width) && width > 0 && width < 1e7) || !(isfinite(height) && height > 0 && height < 1e7) ||
        pixels <= 0 || rows <= 0 || pixels > 10000000 || rows > 10000000)
        return 0;
    double xRes = pixels / width, yRes = rows / height;
    if (!UsableDpi(xRes) || !UsableDpi(yRes))
        return 0;
    record->width = header->width = width;
    record->height = header->height = height;
    // The rounded values fit 16 bits because UsableDpi has passed both quotients first.
    record->xDpi = (int16_t)CtPixels(width, (uint32_t)pixels);
    record->yDpi = (int16_t)CtPixels(height, (uint32_t)rows);
    SetAllResolutions(header, xRes, yRes);
    int millimetres = block[0] == 0 || block[0] == '0' || block[0] == 'M';
    header->resolutionUnit = millimetres ? 3 : 2;
    header->resolutionUnitCopy = (int16_t)header->resolutionUnit;
    record->widthUnit = record->heightUnit = millimetres ? JOBUNIT_MM : JOBUNIT_INCH;
    // Rows are stored with an even number of pixels: 2481 becomes 2482, which makes 9928 bytes per
    // row. The resolution above was worked out from the unpadded count.
    uint32_t even = (uint32_t)pixels + ((uint32_t)pixels & 1);
    record->pixelWidth = header->pixelWidth = even;
    record->lines = header->lines = (uint32_t)rows;
    memcpy(header->softwareTag, block + 60, 4);
    SetConversionMarker(header, (const char*)block + 64);
    header->planes = 4;
    for (int i = 0; i < 4; i++)
        header->bitsPerPlane[i] = 8;
    header->rowsPerStrip = (uint32_t)rows;
    header->stripCount = 1;
    header->planarConfig = 1;
    header->bytesPerRow = record->bytesPerRow = 4 * even;
    // The product is formed in 64 bits and held at the 32-bit maximum, so a huge image cannot wrap
    // to a small strip size.
    uint64_t strip = (uint64_t)rows * header->bytesPerRow;
    header->stripBytes = strip > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)strip;
    record->bitsPerPixel = 32;
    // For n = 2 this passes one more block, so the data offset taken from the file position is
    // 4096; for n = 1 it is 2048.
    if (n >= 2 && !ReadCtBlocks(file, header, record, block, 1024, (uint32_t)(n - 1)))
        return 0;
    header->dataOffset = record->dataOffset = (uint32_t)file->position;
    record->kind = JOB_PLANAR_ROWS;
    return 1;
}

// Rewinds the file and leaves it behind the 94 bytes read. Blanks and zero bytes are cut at the
// end of the name, but only blanks at its start. A name too long for title is shortened, and title
// stays untouched when 0 is returned.
int ReadScitexCtName(ByteSource* file, char* title, int titleSize)
{
    uint8_t head[94];
    if (!SeekSource(file, 0) || !ReadSourceExactly(file, head, sizeof head))
        return 0;
    int end = 80, start = 0;
    while (end > 0 && (head[end - 1] == ' ' || head[end - 1] == 0))
        end--;
    while (start < end && head[start] == ' ')
        start++;
    int n = end - start < titleSize - 1 ? end - start : titleSize - 1;
    if (n <= 0)
        return 0;
    memcpy(title, head + start, (size_t)n);
    title[n] = 0;
    return 1;
}

// ---- BMP ----

int ReadBmpHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)path;
    (void)pageInfo;
    uint8_t head[54];
    // The size in the header must equal the real file size, so a shortened or extended BMP is
    // refused. Only the 40-byte information header is accepted.
    if (!ReadSourceExactly(file, head, 54) || memcmp(head, "BM", 2) != 0 || GetLe32(head + 2) != file->size ||
        GetLe32(head + 14) != 40)
        return 0;
    uint32_t bits = GetLe16(head + 28);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return 0;
    if (GetLe32(head + 30) != 0)
        return 0; // run-length and bit-field files are not read
    int32_t width = (int32_t)GetLe32(head + 18), height = (int32_t)GetLe32(head + 22);
    uint32_t offset = GetLe32(head + 10);
    if (width <= 0 || height <= 0 || width > 1000000 || offset < 54 || offset >= file->size)
        return 0; // top-down files (negative height) are not read
    header->dataOffset = offset;
    header->planes = bits == 24 ? 3 : 1;
    header->bitsPerPlane[0] = (int16_t)(bits == 24 ? 8 : bits);
    if (bits == 24)
        header->bitsPerPlane[1] = header->bitsPerPlane[2] = 8;
    // BMP rows end on a 32-bit boundary, and the padding is counted as extra pixels. Ten pixels of
    // 8 bits take 96 bits, so pixelWidth is 12 and padX 2; ten of 1 bit take 32 bits, so padX is
    // 22. WritePsWrapper takes padX off again for a replacement.
    uint64_t paddedBits = ((uint64_t)bits * (uint32_t)width + 31) / 32 * 32;
    header->pixelWidth = (uint32_t)(paddedBits / bits);
    header->padX = (int16_t)(header->pixelWidth - (uint32_t)width);
    header->lines = header->rowsPerStrip = (uint32_t)height;
    header->stripCount = 1;
    header->planarConfig = 1;
    record->kind = JOB_BMP | JOB_RASTER;
    // Values are pixels per metre. Implausibly large ones count as absent, a single missing one is
    // copied from the other axis, and with both missing the resolution is 0.
    uint32_t xPpm = GetLe32(head + 38), yPpm = GetLe32(head + 42);
    if (xPpm > 10000000)
        xPpm = 0;
    if (yPpm > 10000000)
        yPpm = 0;
    if (xPpm && !yPpm)
        yPpm = xPpm;
    if (yPpm && !xPpm)
        xPpm = yPpm;
    // Metres become inches by x 25.4 / 1000: 11811 per metre gives 300 dpi.
    header->xResolution = xPpm ? DivideRounded(InchesToMillimetres((int32_t)xPpm), 1000) : 0;
    header->yResolution = yPpm ? DivideRounded(InchesToMillimetres((int32_t)yPpm), 1000) : 0;
    header->resolutionUnit = 2;
    if (bits <= 8) {
        uint32_t full = 1u << bits;
        uint32_t used = GetLe32(head + 46);
        // A colour count of 0, or one not below the full size, means a full table: 2, 16 or 256
        // entries.
        uint32_t n = used && used < full ? used : full;
        if (54 + 4ull * n > offset)
            return 0; // the colour table must lie before the image data
        // The table is cleared at full size plus one entry, so a file with fewer colours leaves
        // zeros behind them. It is read straight after the 54-byte header, without a seek.
        uint8_t* palette = (uint8_t*)calloc(full + 1, 4);
        if (!palette) {
            ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 1, 0);
            return 0;
        }
        if (!ReadSourceExactly(file, palette, 4 * n)) {
            free(palette);
            return 0;
        }
        // A 1-bit image whose two colours are each pure black or pure white needs no palette:
        // photometric alone records whether index 0 is black (1) or white (0), and the table is
        // freed.
        int grey = n == 2 && bits == 1;
        for (uint32_t i = 0; i < 2 && grey; i++) {
            const uint8_t* e = palette + 4 * i;
            grey = e[0] == e[1] && e[1] == e[2] && (e[0] == 0 || e[0] == 255);
        }
        if (grey) {
            header->photometric = palette[0] == 0 ? 1 : 0;
            free(palette);
        } else if (n > 1) {
            // Indexes beyond a short table read as black entries of a full-size palette.
            for (uint32_t i = 0; i < full; i++)
                palette[4 * i + 3] = 0;
            MarkWhiteAndBlack(palette, full);
            // The header owns the table from here on, so it is not freed in this branch.
            header->palette = palette;
            header->paletteCount = (int16_t)full;
            header->flags |= JOBHDR_PALETTE_FROM_FILE;
        } else {
            free(palette);
        }
    }
    return CompleteRasterJobRecord(header, record) != 0 ? 1 : 0;
}

// ---- Targa ----

int ReadTargaHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)path;
    (void)pageInfo;
    uint8_t head[18];
    if (!ReadSourceExactly(file, head, 18))
        return 0;
    uint32_t idLength = head[0], mapType = head[1], type = head[2];
    uint32_t mapOrigin = GetLe16(head + 3), mapLength = GetLe16(head + 5), mapEntry = head[7];
    uint32_t width = GetLe16(head + 12), height = GetLe16(head + 14), depth = head[16], descriptor = head[17];
    int mapped = type == 1 || type == 9;
    int trueColour = type == 2 || type == 10;
    if (!mapped && !trueColour && type != 130)
        return 0;
    // The colour-map fields must agree with the image type: this is what keeps
    // text files (such as a PPM header) from passing as a Targa.
    if (mapped) {
        if (mapType != 1 || mapLength < 1 || mapLength > 256 || mapEntry != 24 || depth != 8 || mapOrigin != 0)
            return 0;
    } else {
        if (mapType != 0)
            return 0;
        // True-colour images may have 24 or 32 bits per pixel, type 130 only 32.
        if (trueColour ? depth != 24 && depth != 32 : depth != 32)
            return 0;
    }
    // The low four bits give the number of alpha bits, accepted as 0, or as 8 in a 32-bit pixel.
    // Interleaved rows (0xC0) and rows stored from right to left (0x10) are refused.
    uint32_t alphaBits = descriptor & 0x0F;
    if ((descriptor & 0xC0) || (descriptor & 0x10) || (alphaBits != 0 && !(depth == 32 && alphaBits == 8)))
        return 0;
    if (width == 0 || height == 0)
        return 0;
    // The pixels follow the header, the identification text and the colour map: with 10 bytes of
    // text and 256 colours they start at 18 + 10 + 768 = 796.
    uint64_t offset = 18 + idLength + (mapped ? 3ull * mapLength : 0);
    if (offset >= file->size)
        return 0;
    // Types 9 and 10 are the run-length forms of 1 and 2.
    if (type == 9 || type == 10)
        header->flags |= JOBHDR_PACKBITS;
    if (descriptor & 0x20)
        header->flags2 |= JOBHDR2_TARGA_TOP_DOWN;
    if (mapped) {
        header->flags |= JOBHDR_PALETTE_FROM_FILE;
        header->paletteCount = (int16_t)mapLength;
        // 768 bytes suffice because mapLength was limited to 256 entries of three bytes above.
        uint8_t map[768];
        if (!SeekSource(file, 18 + idLength) || !ReadSourceExactly(file, map, 3 * mapLength))
            return 0;
        if (StorePalette(header, map, 3ull * mapLength) != 0)
            return 0;
    }
    header->pixelWidth = width;
    header->lines = header->rowsPerStrip = height;
    header->stripCount = 1;
    header->dataOffset = (uint32_t)offset;
    header->planes = (int16_t)(depth < 8 ? 1 : depth / 8);
    for (int i = 0; i < header->planes; i++)
        header->bitsPerPlane[i] = 8;
    if (depth == 32 && type != 130) {
        // BGRA: the alpha sample is ignored, the pixel is RGB.
        header->bitsPerPlane[3] = 0;
        header->flags |= JOBHDR_RGB;
    }
    record->kind = JOB_RASTER | (type == 130 ? JOB_TARGA_CMYK : JOB_TARGA);
    SetAllResolutions(header, gOutputResolution[0], gOutputResolution[0]);
    header->resolutionUnit = 2;
    header->planarConfig = 1;
    return CompleteRasterJobRecord(header, record) != 0 ? 1 : 0;
}

// ---- PPM ----

int ReadPpmHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)path;
    (void)pageInfo;
    uint8_t head[256];
    int64_t got = ReadSource(file, head, sizeof head);
    if (got <= 8 || head[0] != 'P' || head[1] != '6')
        return 0;
    uint32_t numbers[3];
    int64_t at = 2;
    // Reads width, height and maximum sample value. A '#' comment has no digits and is refused, as
    // is a header whose numbers do not end within the 256 bytes read.
    for (int i = 0; i < 3; i++) {
        while (at < got && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
            at++;
        uint64_t value = 0;
        int digits = 0;
        while (at < got && head[at] >= '0' && head[at] <= '9') {
            value = value * 10 + (uint64_t)(head[at++] - '0');
            // Nine digits at most keep each number within 32 bits.
            if (++digits > 9)
                return 0;
        }
        if (at >= got || !(head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
            return 0;
        if (digits == 0 || value == 0)
            return 0;
        numbers[i] = (uint32_t)value;
    }
    if (numbers[2] > 255)
        return 0; // two-byte samples are not read
    // Exactly one blank separates the last number from the samples. In "P6 640 480 255" and a line
    // feed, that line feed is byte 14, so the data starts at 15.
    header->dataOffset = (uint32_t)at + 1;
    header->pixelWidth = numbers[0];
    header->lines = header->rowsPerStrip = numbers[1];
    header->stripCount = 1;
    header->extentB = (int16_t)numbers[2];
    header->planes = 3;
    header->bitsPerPlane[0] = header->bitsPerPlane[1] = header->bitsPerPlane[2] = 8;
    record->kind = JOB_PPM | JOB_RASTER;
    SetAllResolutions(header, gOutputResolution[0], gOutputResolution[0]);
    header->resolutionUnit = 2;
    header->planarConfig = 1;
    return CompleteRasterJobRecord(header, record) != 0 ? 1 : 0;
}

// ---- the 80-byte and 104-byte header rasters ----

static int IntegerPartOne(double value)
{
    return isfinite(value) && value >= 1.0 && value < 2.0;
}

// Resolution, units and sizes shared by the two binary raster formats.
static int SetBinaryRasterSize(JobHeader* header, JobRecord* record, const uint8_t* head, uint32_t pixels,
                               uint32_t rows)
{
    // The vertical resolution is stored before the horizontal one. The pixel limit of 25000000
    // keeps the four-byte rows below within 32 bits.
    double yRes = Le64Real(head + 28), xRes = Le64Real(head + 36);
    if (!UsableDpi(xRes) || !UsableDpi(yRes) || pixels == 0 || rows == 0 || pixels > 100000000 / 4)
        return 0;
    int perCentimetre = head[12] == 0;
    record->widthUnit = record->heightUnit = perCentimetre ? JOBUNIT_MM : JOBUNIT_INCH;
    header->resolutionUnit = perCentimetre ? 3 : 2;
    header->resolutionUnitCopy = (int16_t)header->resolutionUnit;
    SetAllResolutions(header, xRes, yRes);
    // The record's resolution loses its fraction (300.7 becomes 300), while the header and the
    // sizes below keep using the exact value.
    record->xDpi = (int16_t)xRes;
    record->yDpi = (int16_t)yRes;
    record->bitsPerPixel = 32;
    header->planes = 4;
    for (int i = 0; i < 4; i++)
        header->bitsPerPlane[i] = 8;
    record->pixelWidth = header->pixelWidth = pixels;
    record->lines = header->lines = header->rowsPerStrip = rows;
    header->stripCount = 1;
    header->planarConfig = 1;
    header->bytesPerRow = record->bytesPerRow = pixels * 4;
    uint64_t strip = (uint64_t)rows * header->bytesPerRow;
    header->stripBytes = strip > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)strip;
    record->width = header->width = pixels / xRes;
    record->height = header->height = rows / yRes;
    return 1;
}

// Reads 36-byte records until 256 are held, the file ends or a type outside 1 to 4 appears; what
// was read before that point counts. The result lies in the shared buffer, so the caller must copy
// it before the buffer is used again.
int ReadRaster80ColourTable(ByteSource* file)
{
    if (!gJobReadBuffer || gJobReadBufferSize < 36 + 8 * 257)
        return 0;
    uint8_t record[36];
    int count = 0;
    if (!SeekSource(file, 3080))
        return 0;
    while (count < 256) {
        if (!ReadSourceExactly(file, record, 36))
            break;
        uint8_t type = record[0];
        if (type == 0 || type > 4)
            break;
        uint8_t* entry = gJobReadBuffer + 8 * count;
        memset(entry, 0, 8);
        // Bit 0 marks types 2 and 4, and bits 1 to 4 stand for the four channels. Type 2 sets them
        // all, giving 31; type 4 leaves out channels with a negative value, so a negative third
        // one gives 1 + 2 + 4 + 16 = 23. Types 1 and 3 leave the byte 0.
        if (type == 2 || type == 4) {
            entry[0] = 1;
            for (int c = 0; c < 4; c++)
                if (type == 2 || (int16_t)GetLe16(record + 4 + 2 * c) >= 0)
                    entry[0] |= (uint8_t)(2 << c);
        }
        // Channel values are stored inverted in bytes 4 to 7: 55 becomes 200.
        for (int c = 0; c < 4; c++)
            entry[4 + c] = (uint8_t)(255 - (GetLe16(record + 4 + 2 * c) & 0xFF));
        count++;
    }
    return count;
}

int ReadRaster80Header(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)path;
    (void)pageInfo;
    uint8_t head[80];
    if (file->size <= 80 || !ReadSourceExactly(file, head, 80))
        return 0;
    // The data start is the product of two header fields, formed in 64 bits so that it cannot wrap
    // before it is compared with the file size.
    uint64_t start = (uint64_t)GetLe16(head + 6) * GetLe32(head + 76);
    if (head[2] != 1 || GetLe16(head + 4) != 1 || head[13] != 8 || head[19] != 0 || !IntegerPartOne(Le64Real(head + 44)) ||
        !IntegerPartOne(Le64Real(head + 52)) || start == 0 || start >= file->size)
        return 0;
    if (!SetBinaryRasterSize(header, record, head, GetLe32(head + 24), GetLe32(head + 20)))
        return 0;
    record->kind = JOB_PALETTE_RUNS;
    header->flags |= JOBHDR_PALETTE_RUNS;
    header->dataOffset = record->dataOffset = (uint32_t)start;
    int count = ReadRaster80ColourTable(file);
    if (count <= 0)
        return 0;
    // One zeroed entry follows the last colour and is not counted in paletteCount. The header owns
    // the block.
    header->palette = (uint8_t*)malloc((size_t)count * 8 + 8);
    if (!header->palette) {
        ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 1, 0);
        return 0;
    }
    memcpy(header->palette, gJobReadBuffer, (size_t)count * 8);
    memset(header->palette + count * 8, 0, 8);
    header->paletteCount = (int16_t)count;
    return 1;
}

int ReadRaster104Header(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)path;
    (void)pageInfo;
    uint8_t head[104];
    if (file->size < 104 || !ReadSourceExactly(file, head, 104))
        return 0;
    uint64_t start = (uint64_t)GetLe16(head + 6) * GetLe32(head + 94);
    if (GetLe16(head) != 128 || GetLe16(head + 4) != 2 || head[12] >= 2 || (head[13] != 1 && head[13] != 4) ||
        head[17] != 8 || head[19] != 0 || !IntegerPartOne(Le64Real(head + 44)) ||
        !IntegerPartOne(Le64Real(head + 52)) || start < 104 || start >= file->size)
        return 0;
    uint32_t pixels = GetLe32(head + 74), rows = GetLe32(head + 70);
    // The limit is tested before the width is made even. As 25000000 is even itself, rounding up
    // cannot pass the same limit in SetBinaryRasterSize.
    if (pixels == 0 || rows == 0 || pixels > 25000000)
        return 0;
    pixels += pixels & 1;
    if (!SetBinaryRasterSize(header, record, head, pixels, rows))
        return 0;
    header->dataOffset = record->dataOffset = (uint32_t)start;
    record->kind = JOB_PLANAR_ROWS | JOB_CMYK_RASTER_104;
    return 1;
}

// ---- PDF ----

int ReadPdfHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    uint8_t magic[5];
    if (!ReadSourceExactly(file, magic, 5) || memcmp(magic, "%PDF-", 5) != 0)
        return 0;
    uint32_t pages = 0;
    int32_t box[4];
    double points[4];
    // The built-in scan comes first and gives a whole-number box. Without a read buffer it is
    // skipped, and the interpreter is asked if its hook is set.
    int understood = gJobReadBuffer && ScanPdfStructure(file, gJobReadBuffer, gJobReadBufferSize, &pages, box);
    if (understood) {
        for (int i = 0; i < 4; i++)
            points[i] = box[i];
    } else if (gPdfInterpreterScan) {
        // Structures the scanner does not read (cross-reference streams,
        // damaged tables): the interpreter gives the page count and box.
        understood = gPdfInterpreterScan(file, path, &pages, points) == 1;
    }
    // The 16-bit field is 0 for a single page and for more than 65535. With 70000 pages it is 0,
    // while pageInfo below receives the full number.
    header->pageCount = pages >= 2 && pages <= 65535 ? (uint16_t)pages : 0;
    if (!understood)
        return 0;
    SetPageSizeFromBox(points, header, record, 0, 1, 0);
    if (pages > 1) {
        // Both flags are cleared before one is set again, so a document of several pages cannot
        // keep the plate-comment flag.
        header->flags &= ~(JOBHDR_PLATE_COMMENTS | JOBHDR_PAGED);
        header->flags |= JOBHDR_PAGED;
        pageInfo->pageCount = pages;
    }
    return 1;
}
