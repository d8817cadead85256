// Raster row reading. ReadNextJobChunk fills one data buffer with the next job
// data (sequential, strip by strip, Targa rows through their row table, plate
// files side by side); ReadRasterRows turns those chunks into one row per call,
// decoding PackBits, Targa run-length, LZW (with the horizontal predictor),
// palette runs or JPEG into the row area at the end of the chunk buffer, and
// points the PlaneRow channels at the row. Rows that straddle chunks are
// gathered in the row area, so any buffer of at least one row plus one byte
// serves. Corrupt compressed data stops the job; data that end early give
// blank rows and the early end-of-file message.
#include "pipeline/RowReader.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/JpegReader.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/ReaderStrings.h"
#include <stdlib.h>
#include <string.h>

int gRowDecodeCorrupt;
uint8_t* gPlatePlanePointers[34];
PlateReadState gPlateRead;

// PackBits packet carried from row to row (packets may cross rows in a strip).
struct PackState {
    uint32_t count;    // units of the open packet still to write
    uint8_t repeat;    // 1 repeat packet, 0 literal
    uint8_t value;     // the repeated byte
    uint16_t strip;    // strip the packet belongs to
};
static PackState gPack;
// 1 while a Targa row is read after its first chunk (reads go on sequentially).
static int gTargaRowContinues;

// The plates of a compressed set are decoded each on its own, as each plate
// file's rows take bytes of their own: a plate has its own input, filled from
// its own file strip by strip, and its own PackBits packet or LZW table.
enum { PLATE_INPUT_BYTES = 32768 };
struct PlateDecoder {
    BandBuffer input; // the plate's cursor: its own buffer, strips begun, strip bytes left
    PackState pack;
    LzwDecoder* lzw;
    uint8_t buffer[PLATE_INPUT_BYTES];
};
static PlateDecoder* gPlateDecoders[PLATE_SLOTS];
// The plate whose row is being decoded (its input refills from its file), else -1.
static int gDecodingPlate = -1;

static ByteSource* PlateSource(const BandBuffer* band, int index)
{
    intptr_t value = band->planes[index];
    return value == -1 || value == 0 ? NULL : (ByteSource*)value;
}

static ByteSource* FirstPlate(const BandBuffer* band)
{
    for (int i = 0; i < BAND_MAX_PLANES; i++)
        if (PlateSource(band, i))
            return PlateSource(band, i);
    return NULL;
}

// Reads up to count bytes (several reads when a source gives less): bytes or -1.
static int64_t ReadUpTo(ByteSource* source, uint8_t* out, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        int64_t n = ReadSource(source, out + done, count - done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += (uint32_t)n;
    }
    return done;
}

void InitJobReadCursor(BandBuffer* band, ByteSource* file, uint8_t* buffer, uint32_t size)
{
    memset(band, 0, sizeof *band);
    band->planeCount = 1;
    for (int i = 0; i < BAND_MAX_PLANES; i++)
        band->planes[i] = -1;
    band->planes[0] = (intptr_t)file;
    band->carried = (intptr_t)file;
    band->size = size;
    band->bufferCount = 1;
    band->data = band->cursor = buffer;
}

// Blank value of rows after the end of the data: white for RGB and planar
// (additive) rows, the palette's white entry, else no ink.
static uint8_t BlankValue(const JobHeader* header, const JobRecord* record)
{
    if (record->kind & JOB_PALETTE) {
        if (header->palette && header->paletteCount > 0 && !(record->kind & JOB_PALETTE_RUNS))
            return header->palette[header->paletteCount * 4 + 1];
        return 0;
    }
    if (record->kind & (JOB_PLANAR_ROWS | JOB_RGB))
        return 255;
    return 0;
}

static uint32_t RowSpan(const BandBuffer* band, const JobRecord* record)
{
    uint32_t v = record->bytesPerRow;
    if (record->state & JOBSTATE_PACKED_ROWS)
        v = (v + 7) / 8;
    return band->planeCount > 1 ? v * (uint32_t)band->planeCount : v;
}

int StartRasterRead(BandBuffer* band, ByteSource* file, const JobHeader* header, const JobRecord* record,
                    uint8_t** buffers, int bufferCount, uint32_t size)
{
    InitJobReadCursor(band, file, buffers[0], size);
    band->bufferCount = (uint16_t)(bufferCount < 1 ? 1 : bufferCount);
    band->rowBytes = RowSpan(band, record);
    if (band->rowBytes == 0 || size <= band->rowBytes)
        return 0;
    band->stripBytes = header->stripBytes;
    // A binary EPS header gives its PostScript section's end: the section is
    // fed up to there, never into the preview after it.
    if (record->kind & JOB_BINARY_EPS)
        band->stripBytes = header->stripBytes > header->dataOffset ? header->stripBytes - header->dataOffset : 0;
    uint64_t rest = header->dataOffset <= file->size ? file->size - header->dataOffset : 0;
    if (record->kind & (JOB_TARGA | JOB_PALETTE_RUNS))
        band->stripBytes = rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)rest;
    gRowDecodeCorrupt = 0;
    memset(&gPack, 0, sizeof gPack);
    gTargaRowContinues = 0;
    if (!SeekSource(file, header->dataOffset))
        return 0;
    if ((header->flags & JOBHDR_LZW) && !gJobHeader.decoder && !CreateLzwDecoder(&gJobHeader))
        return 0;
    if (header->flags & JOBHDR_LZW)
        ResetLzwDecoder((LzwDecoder*)gJobHeader.decoder, sizeof(LzwDecoder), 0);
    if ((record->kind & JOB_TARGA) && !gJobHeader.decoder && !BuildStripTable(band, &gJobHeader, buffers))
        return 0;
    return 1;
}

void ResetPlateStrips(void)
{
    memset(&gPlateRead, 0, sizeof gPlateRead);
    for (int plate = 0; plate < PLATE_SLOTS; plate++) {
        if (!gPlateDecoders[plate])
            continue;
        free(gPlateDecoders[plate]->lzw);
        free(gPlateDecoders[plate]);
        gPlateDecoders[plate] = NULL;
    }
}

void SetPlateStrips(int plate, uint64_t dataOffset, uint32_t firstStripBytes, uint32_t stripCount,
                    const uint32_t* offsets, const uint32_t* byteCounts)
{
    if (plate < 0 || plate >= PLATE_SLOTS)
        return;
    if (gPlateRead.stripCount[plate] == 0)
        gPlateRead.platesWithStrips++;
    gPlateRead.dataOffset[plate] = dataOffset;
    gPlateRead.stripSize[plate] = gPlateRead.stripLeft[plate] = firstStripBytes;
    gPlateRead.stripCount[plate] = stripCount ? stripCount : 1;
    gPlateRead.stripOffsets[plate] = offsets;
    gPlateRead.stripByteCounts[plate] = byteCounts;
    gPlateRead.nextStrip[plate] = 1;
}

// Reads count bytes of one plate from its own strips, going on into its next
// strips as each is used up, so that every plate fills its part of the chunk
// with the same rows. The bytes read, or -1 on a read or seek error.
static int64_t ReadPlateStrips(ByteSource* source, int plate, uint8_t* out, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        if (gPlateRead.stripLeft[plate] == 0) {
            uint32_t next = gPlateRead.nextStrip[plate];
            if (next >= gPlateRead.stripCount[plate] || !gPlateRead.stripOffsets[plate] ||
                !gPlateRead.stripByteCounts[plate])
                break; // the plate's data have ended
            if (!SeekSource(source, gPlateRead.stripOffsets[plate][next - 1]))
                return -1;
            gPlateRead.stripSize[plate] = gPlateRead.stripLeft[plate] = gPlateRead.stripByteCounts[plate][next - 1];
            gPlateRead.nextStrip[plate] = next + 1;
            continue;
        }
        uint32_t want = count - done < gPlateRead.stripLeft[plate] ? count - done : gPlateRead.stripLeft[plate];
        int64_t n = ReadUpTo(source, out + done, want);
        if (n < 0)
            return -1;
        gPlateRead.stripLeft[plate] -= (uint32_t)n;
        done += (uint32_t)n;
        if ((uint32_t)n < want)
            break; // the file ends inside its strip
    }
    return done;
}

int32_t ReadPlateData(BandBuffer* band, uint32_t bytes, int perPlateCursors)
{
    if (band->planeCount <= 1) {
        ByteSource* source = FirstPlate(band);
        if (!source)
            return -1;
        int64_t n = ReadUpTo(source, band->data, bytes);
        return (int32_t)n;
    }
    // Several plates share the chunk: plate i reads into its own part.
    uint32_t share = bytes / (uint32_t)band->planeCount;
    gPlateRead.sharedBytes = share;
    int ownStrips = gPlateRead.platesWithStrips > 1;
    int plates = band->planeCount < BAND_MAX_PLANES ? band->planeCount : BAND_MAX_PLANES;
    uint32_t got[BAND_MAX_PLANES] = {};
    uint32_t most = 0;
    for (int i = 0; i < plates; i++) {
        ByteSource* source = PlateSource(band, i);
        if (!source)
            continue;
        uint8_t* part = band->data + (size_t)i * share;
        int64_t n = ownStrips && gPlateRead.stripCount[i] ? ReadPlateStrips(source, i, part, share)
                                                          : ReadUpTo(source, part, share);
        if (n < 0)
            return -1;
        got[i] = (uint32_t)n;
        if (got[i] > most)
            most = got[i];
    }
    // Near the end of the data the plates fill less than their share: their
    // parts close up to the longest one, and a plate that ended earlier is
    // padded with no ink, so that the rows of every plate stay in step. A
    // plate missing from the set keeps its part, without ink.
    int64_t total = 0;
    for (int i = 0; i < plates; i++) {
        if (!PlateSource(band, i)) {
            if (most)
                memset(band->data + (size_t)i * most, 0, most);
            total += most;
            continue;
        }
        uint8_t* part = band->data + (size_t)i * most;
        if (most < share && i > 0)
            memmove(part, band->data + (size_t)i * share, got[i]);
        if (got[i] < most)
            memset(part + got[i], 0, most - got[i]);
        if (perPlateCursors) {
            gPlateRead.bytesRead[i] = got[i];
            gPlateRead.chunkPosition[i] = (uint32_t)((size_t)i * most);
        }
        total += most;
    }
    return (int32_t)total;
}

int ReadNextJobChunk(BandBuffer* band, JobHeader* header, JobRecord* record, uint8_t** buffers, int fillAtEnd)
{
    int several = band->planeCount > 1;
    int ended = (band->flags & BAND_END_OF_DATA) != 0;
    // Outside the strip bookkeeping the chunk still leaves the row area free.
    uint32_t n = band->size > band->rowBytes ? band->size - band->rowBytes : band->size;
    if (!ended && (record->kind & (JOB_RASTER | JOB_BINARY_EPS | JOB_PALETTE_RUNS | JOB_PRESEPARATED_PASS))) {
        if (band->stripLeft == 0) {
            if (band->stripNumber != 0 && !(record->kind & (JOB_BINARY_EPS | JOB_PRESEPARATED_PASS)) && !several) {
                if (band->stripNumber < header->stripCount && header->stripOffsets && header->stripByteCounts) {
                    ByteSource* source = FirstPlate(band);
                    if (!source || !SeekSource(source, header->stripOffsets[band->stripNumber - 1]))
                        return 0;
                    band->stripBytes = header->stripByteCounts[band->stripNumber - 1];
                } else {
                    ended = 1;
                }
            }
            if (!ended) {
                band->stripLeft = band->stripBytes;
                band->stripNumber++;
            }
        }
        if (!ended) {
            n = band->size > band->rowBytes ? band->size - band->rowBytes : 0;
            // Plates with strips of their own keep their strips themselves.
            int ownStrips = several && gPlateRead.platesWithStrips > 1;
            if (n > band->stripLeft && !ownStrips)
                n = band->stripLeft;
            if (several && !(header->flags & JOBHDR_PACKBITS)) {
                uint32_t whole = record->bytesPerRow * (uint32_t)band->planeCount;
                if (whole)
                    n -= n % whole;
            }
            if ((record->kind & JOB_TARGA) && !several) {
                const TargaRowEntry* table = (const TargaRowEntry*)header->decoder;
                int64_t line = (int64_t)band->firstLine + band->lineOffset;
                ByteSource* source = FirstPlate(band);
                if (!table || line < 0 || line >= (int64_t)record->lines || !source)
                    ended = 1;
                else {
                    if (n > table[line].length)
                        n = table[line].length;
                    if (!SeekSource(source, table[line].offset))
                        return 0;
                }
            } else if (!several) {
                band->stripLeft -= n;
            }
        }
    }
    uint8_t* data = buffers[band->flags & BAND_BUFFER_INDEX_MASK];
    band->data = data;
    if (!(record->kind & JOB_LAYOUT_PAGE)) {
        if (!ended) {
            int32_t got = n ? ReadPlateData(band, n, (header->flags & JOBHDR_PACKBITS) != 0) : 0;
            if (got < 0)
                return 0;
            if (got == 0)
                ended = 1;
            if (several && gPlateRead.platesWithStrips <= 1)
                band->stripLeft = (uint32_t)got < band->stripLeft ? band->stripLeft - (uint32_t)got : 0;
            n = (uint32_t)got;
        }
    } else if (!ended) {
        // A layout page: as many whole rows as the chunk holds, composed one by one.
        uint32_t rowBytes = record->bytesPerRow;
        int64_t left = (int64_t)record->lines - band->firstLine;
        int64_t rows = rowBytes ? n / rowBytes : 0;
        if (rows > left)
            rows = left > 0 ? left : 0;
        for (int64_t k = 0; k < rows; k++)
            if (!ComposeLayoutBand(data + (size_t)k * rowBytes, band->firstLine + (int32_t)k))
                return 0;
        n = (uint32_t)(rows * rowBytes);
        if (rows == 0)
            ended = 1;
    }
    if (ended) {
        if (fillAtEnd) {
            uint64_t fill = (uint64_t)record->pixelWidth * 4;
            if (fill < band->rowBytes)
                fill = band->rowBytes;
            if (fill > band->size)
                fill = band->size;
            memset(data, BlankValue(header, record), (size_t)fill);
            n = (uint32_t)fill;
        } else {
            n = 0;
        }
        band->stripLeft = 0;
        band->available = 0;
        band->flags |= BAND_END_OF_DATA;
    }
    if (band->bufferCount >= 2) {
        uint32_t next = ((band->flags & BAND_BUFFER_INDEX_MASK) + 1) % band->bufferCount;
        band->flags = (band->flags & ~BAND_BUFFER_INDEX_MASK) | next;
    }
    band->cursor = data;
    if (!ended)
        band->available = (int32_t)n;
    band->total = n;
    return 1;
}

int ReadJobLineCounted(BandBuffer* readState, JobHeader* header, JobRecord* record, char* line,
                       uint8_t* dataBuffer, int maxLength, uint64_t* consumed)
{
    int limit = maxLength > 0 ? maxLength : 256;
    int length = 0;
    uint8_t* buffers[1] = {dataBuffer};
    for (;;) {
        if (readState->available <= 0) {
            if (!ReadNextJobChunk(readState, header, record, buffers, 0))
                return 255;
            if (readState->available <= 0) {
                line[length] = 0;
                return length ? 0 : 1;
            }
        }
        // The line's bytes up to its end, the chunk's end or the limit at
        // once (binary data between the comments makes long stretches).
        const uint8_t* from = readState->cursor;
        uint32_t room = (uint32_t)readState->available;
        if (room > (uint32_t)(limit - length))
            room = (uint32_t)(limit - length);
        const uint8_t* end = (const uint8_t*)memchr(from, '\n', room);
        uint32_t run = end ? (uint32_t)(end - from) : room;
        end = (const uint8_t*)memchr(from, '\r', run);
        if (end)
            run = (uint32_t)(end - from);
        memcpy(line + length, from, run);
        length += (int)run;
        readState->cursor += run;
        readState->available -= (int32_t)run;
        if (consumed)
            *consumed += run;
        if (length == limit) {
            line[length] = 0;
            return 0;
        }
        if (readState->available <= 0)
            continue;
        // A line end: taken, and the line returned unless it is empty.
        readState->cursor++;
        readState->available--;
        if (consumed)
            ++*consumed;
        if (length == 0)
            continue;
        line[length] = 0;
        return 0;
    }
}

int ReadJobLine(BandBuffer* readState, JobHeader* header, JobRecord* record, char* line, uint8_t* dataBuffer,
                int maxLength)
{
    return ReadJobLineCounted(readState, header, record, line, dataBuffer, maxLength, NULL);
}

// ---- input for the decoders ----

// Refills a plate's own input from its file: the rest of its strip, then
// its next strips in table order. A strip that begins past the file's end is
// the end of the plate's data, as is a file that ends inside a strip.
static int RefillPlateInput(BandBuffer* input, int plate)
{
    ByteSource* source = PlateSource(input, 0);
    if (!source)
        return -1;
    int ownStrips = gPlateRead.stripCount[plate] != 0;
    while (ownStrips && input->stripLeft == 0) {
        uint32_t next = gPlateRead.nextStrip[plate];
        const uint32_t* offsets = gPlateRead.stripOffsets[plate];
        const uint32_t* counts = gPlateRead.stripByteCounts[plate];
        if (next >= gPlateRead.stripCount[plate] || !offsets || !counts ||
            offsets[next - 1] >= source->size) {
            input->flags |= BAND_END_OF_DATA;
            return 0;
        }
        if (!SeekSource(source, offsets[next - 1]))
            return -1;
        input->stripLeft = counts[next - 1];
        gPlateRead.nextStrip[plate] = next + 1;
        input->stripNumber++;
    }
    uint32_t want = input->size;
    if (ownStrips && want > input->stripLeft)
        want = input->stripLeft;
    int64_t n = ReadUpTo(source, input->data, want);
    if (n < 0)
        return -1;
    if (n == 0) {
        input->flags |= BAND_END_OF_DATA;
        return 0;
    }
    if (ownStrips)
        input->stripLeft -= (uint32_t)n;
    input->cursor = input->data;
    input->available = (int32_t)n;
    return 1;
}

// Makes input available: 1 bytes ready, 0 end of the data, -1 read error.
static int RefillInput(BandBuffer* band, uint8_t** buffers)
{
    if (band->available > 0)
        return 1;
    if (band->flags & BAND_END_OF_DATA)
        return 0;
    if (gDecodingPlate >= 0)
        return RefillPlateInput(band, gDecodingPlate);
    uint32_t kind = gJobRecord.kind;
    if (gTargaRowContinues)
        gJobRecord.kind &= ~JOB_TARGA; // the rest of a Targa row follows on
    int ok = ReadNextJobChunk(band, &gJobHeader, &gJobRecord, buffers, 0);
    gJobRecord.kind = kind;
    if (!ok)
        return -1;
    if (kind & JOB_TARGA)
        gTargaRowContinues = 1;
    return band->available > 0 ? 1 : 0;
}

static int NextInputByte(BandBuffer* band, uint8_t** buffers, uint8_t* out)
{
    int r = RefillInput(band, buffers);
    if (r <= 0)
        return r;
    *out = *band->cursor++;
    band->available--;
    return 1;
}

// Copies count bytes of input: the bytes copied (fewer at the end), or -1.
static int64_t TakeInput(BandBuffer* band, uint8_t** buffers, uint8_t* out, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        int r = RefillInput(band, buffers);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        uint32_t k = (uint32_t)band->available < count - done ? (uint32_t)band->available : count - done;
        memcpy(out + done, band->cursor, k);
        band->cursor += k;
        band->available -= (int32_t)k;
        done += k;
    }
    return done;
}

// Decoder results.
enum { ROW_FAILED = 0, ROW_DONE = 1, ROW_ENDED = 2, ROW_CORRUPT = 3, ROW_NO_MEMORY = 4 };

// Rest of a row after the data ended early.
static void FillRowEnd(uint8_t* out, uint32_t done, uint32_t total)
{
    if (done < total)
        memset(out + done, BlankValue(&gJobHeader, &gJobRecord), total - done);
}

static int DecodePackBitsRow(BandBuffer* band, uint8_t** buffers, PackState* pack, uint8_t* out, uint32_t need)
{
    uint32_t done = 0;
    while (done < need) {
        if (pack->count == 0) {
            uint8_t c;
            int r = NextInputByte(band, buffers, &c);
            if (r <= 0) {
                FillRowEnd(out, done, need);
                return r < 0 ? ROW_FAILED : ROW_ENDED;
            }
            if (pack->strip != band->stripNumber) {
                pack->strip = band->stripNumber;
                if (done) // a strip ended inside a row
                    return ROW_CORRUPT;
            }
            if (c == 128)
                continue;
            if (c & 0x80) {
                pack->repeat = 1;
                pack->count = 257u - c;
                r = NextInputByte(band, buffers, &pack->value);
                if (r <= 0) {
                    pack->count = 0;
                    FillRowEnd(out, done, need);
                    return r < 0 ? ROW_FAILED : ROW_ENDED;
                }
            } else {
                pack->repeat = 0;
                pack->count = c + 1u;
            }
        }
        uint32_t k = pack->count < need - done ? pack->count : need - done;
        if (pack->repeat) {
            memset(out + done, pack->value, k);
        } else {
            int64_t got = TakeInput(band, buffers, out + done, k);
            if (got < 0)
                return ROW_FAILED;
            if ((uint32_t)got < k) {
                pack->count = 0;
                FillRowEnd(out, done + (uint32_t)got, need);
                return ROW_ENDED;
            }
        }
        done += k;
        pack->count -= k;
    }
    return ROW_DONE;
}

// One Targa row through its row table: raw rows are copied, run-length rows
// decoded pixel by pixel. Packets that run past the row end are corrupt.
static int DecodeTargaRow(BandBuffer* band, uint8_t** buffers, uint8_t* out, uint32_t need, int packed)
{
    uint32_t unit = gJobHeader.planes > 0 ? (uint32_t)gJobHeader.planes : 1;
    uint32_t pixels = gJobRecord.pixelWidth;
    int result = ROW_DONE;
    band->available = 0;
    gTargaRowContinues = 0;
    if (!packed) {
        int64_t got = TakeInput(band, buffers, out, need);
        if (got < 0)
            result = ROW_FAILED;
        else if ((uint32_t)got < need) {
            FillRowEnd(out, (uint32_t)got, need);
            result = ROW_ENDED;
        }
    } else {
        uint32_t done = 0;
        while (done < pixels && result == ROW_DONE) {
            uint8_t c;
            int r = NextInputByte(band, buffers, &c);
            if (r <= 0) {
                FillRowEnd(out, done * unit, need);
                result = r < 0 ? ROW_FAILED : ROW_ENDED;
                break;
            }
            uint32_t count = (c & 0x7Fu) + 1;
            if (count > pixels - done) {
                result = ROW_CORRUPT;
                break;
            }
            uint8_t value[4];
            int64_t got = TakeInput(band, buffers, c & 0x80 ? value : out + done * unit, c & 0x80 ? unit : count * unit);
            if (got < 0) {
                result = ROW_FAILED;
            } else if ((uint32_t)got < (c & 0x80 ? unit : count * unit)) {
                FillRowEnd(out, c & 0x80 ? done * unit : done * unit + (uint32_t)got, need);
                result = ROW_ENDED;
            } else if (c & 0x80) {
                for (uint32_t i = 0; i < count; i++)
                    memcpy(out + (done + i) * unit, value, unit);
            }
            done += count;
        }
    }
    band->available = 0;
    gTargaRowContinues = 0;
    return result;
}

// ---- LZW ----

int CreateLzwDecoder(JobHeader* header)
{
    LzwDecoder* state = (LzwDecoder*)malloc(sizeof(LzwDecoder));
    if (!state)
        return 0;
    memset(state, 0, sizeof *state);
    ResetLzwDecoder(state, sizeof *state, 0);
    header->decoder = state;
    return 1;
}

void ResetLzwDecoder(LzwDecoder* state, uint32_t size, int keepInput)
{
    if (!keepInput) {
        state->input = NULL;
        state->inputLeft = 0;
        state->bitsLeft = 8;
        state->bitBuffer = 0;
        state->bitCount = 0;
        state->pendingCount = 0;
    }
    state->codeWidth = 9;
    state->codeMask = 511;
    state->nextCode = 258;
    state->stateSize = size;
    state->previousCode = -1;
    state->table = state->entries;
    if (state->entries[255].length != 1) {
        for (int i = 0; i < 256; i++) {
            state->entries[i].prefix = -1;
            state->entries[i].last = (uint8_t)i;
            state->entries[i].first = (uint8_t)i;
            state->entries[i].length = 1;
        }
    }
}

// Writes bytes [from, from + room) of the string of code into out.
static void WriteLzwString(const LzwDecoder* state, int code, uint32_t from, uint32_t room, uint8_t* out)
{
    uint32_t length = state->entries[code].length;
    for (int32_t i = (int32_t)length - 1; i >= 0 && code >= 0; i--) {
        if ((uint32_t)i >= from && (uint32_t)i < from + room)
            out[i - from] = state->entries[code].last;
        code = state->entries[code].prefix;
    }
}

// Outputs the string of code at out[*done]; what does not fit stays pending.
static void OutputLzwString(LzwDecoder* state, int code, uint8_t* out, uint32_t* done, uint32_t need)
{
    uint32_t length = state->entries[code].length;
    uint32_t room = need - *done;
    if (length <= room) {
        // The whole string fits: walk the prefix chain from its last byte.
        uint8_t* p = out + *done + length;
        for (int c = code; c >= 0; c = state->entries[c].prefix)
            *--p = state->entries[c].last;
        *done += length;
        return;
    }
    uint32_t k = length < room ? length : room;
    WriteLzwString(state, code, 0, k, out + *done);
    *done += k;
    if (k < length) {
        state->pendingCode = (uint16_t)code;
        state->pendingCount = (uint16_t)(length - k);
    }
}

// The next table entry: the string of previous followed by last.
static void AddLzwEntry(LzwDecoder* state, int previous, uint8_t last)
{
    LzwEntry* entry = &state->entries[state->nextCode++];
    entry->prefix = (int16_t)previous;
    entry->first = state->entries[previous].first;
    entry->last = last;
    entry->length = (uint16_t)(state->entries[previous].length + 1);
}

static int DecodeLzwRow(BandBuffer* band, uint8_t** buffers, LzwDecoder* state, uint8_t* out, uint32_t need)
{
    uint32_t done = 0;
    if (!state)
        return ROW_FAILED;
    if (state->pendingCount) {
        uint32_t length = state->entries[state->pendingCode].length;
        uint32_t from = length - state->pendingCount;
        uint32_t k = state->pendingCount < need ? state->pendingCount : need;
        WriteLzwString(state, state->pendingCode, from, k, out);
        done = k;
        state->pendingCount = (uint16_t)(state->pendingCount - k);
    }
    while (done < need) {
        while (state->bitCount < state->codeWidth) {
            if (band->available > 0) { // the common case: input in hand
                state->bitBuffer = (state->bitBuffer << 8) | *band->cursor++;
                band->available--;
                state->bitCount = (uint8_t)(state->bitCount + 8);
                continue;
            }
            uint16_t strip = band->stripNumber;
            uint8_t c;
            int r = NextInputByte(band, buffers, &c);
            if (r <= 0) {
                FillRowEnd(out, done, need);
                return r < 0 ? ROW_FAILED : ROW_ENDED;
            }
            if (band->stripNumber != strip) {
                // A new strip began without an end code: each strip codes whole rows afresh.
                if (done)
                    return ROW_CORRUPT;
                ResetLzwDecoder(state, state->stateSize, 0);
            }
            state->bitBuffer = (state->bitBuffer << 8) | c;
            state->bitCount = (uint8_t)(state->bitCount + 8);
        }
        state->bitCount = (uint8_t)(state->bitCount - state->codeWidth);
        int code = (int)((state->bitBuffer >> state->bitCount) & state->codeMask);
        if (code == 256) {
            ResetLzwDecoder(state, state->stateSize, 1);
            continue;
        }
        if (code == 257) {
            // End of the strip: skip its rest; the next strip starts afresh.
            ResetLzwDecoder(state, state->stateSize, 0);
            band->available = 0;
            band->stripLeft = 0;
            if (done)
                return ROW_CORRUPT;
            if (band->flags & BAND_END_OF_DATA) {
                FillRowEnd(out, done, need);
                return ROW_ENDED;
            }
            continue;
        }
        if (state->previousCode < 0) {
            if (code > 255)
                return ROW_CORRUPT;
            out[done++] = (uint8_t)code;
            state->previousCode = code;
            continue;
        }
        if (code > state->nextCode || (code == state->nextCode && state->nextCode >= 4096))
            return ROW_CORRUPT;
        int previous = state->previousCode;
        if (code == state->nextCode) {
            // The code being defined: its string ends with its own first byte.
            AddLzwEntry(state, previous, state->entries[previous].first);
            OutputLzwString(state, code, out, &done, need);
        } else {
            OutputLzwString(state, code, out, &done, need);
            if (state->nextCode < 4096)
                AddLzwEntry(state, previous, state->entries[code].first);
        }
        if (state->nextCode >= state->codeMask && state->codeWidth < 12) {
            state->codeWidth++;
            state->codeMask = (uint16_t)((1u << state->codeWidth) - 1);
        }
        state->previousCode = code;
    }
    return ROW_DONE;
}

// Horizontal differencing: each sample is stored as its difference to the
// same sample of the pixel before (step samples back). 16-bit samples are
// added whole, in the file's byte order (bigEndian for "MM" files).
static void UndoHorizontalPredictor(uint8_t* row, uint32_t bytes, uint32_t step, int bits, int bigEndian)
{
    if (bits != 16) {
        for (uint32_t i = step; i < bytes; i++)
            row[i] = (uint8_t)(row[i] + row[i - step]);
        return;
    }
    int hi = bigEndian ? 0 : 1, lo = 1 - hi;
    for (uint32_t i = 2 * step; i + 1 < bytes; i += 2) {
        const uint8_t* before = row + i - 2 * step;
        unsigned sum = (unsigned)(row[i + hi] << 8 | row[i + lo]) + (unsigned)(before[hi] << 8 | before[lo]);
        row[i + hi] = (uint8_t)(sum >> 8);
        row[i + lo] = (uint8_t)sum;
    }
}

// ---- palette runs (80-byte raster) ----

static int DecodePaletteRunRow(BandBuffer* band, uint8_t** buffers, uint8_t* out, uint32_t need)
{
    uint32_t pixels = gJobRecord.pixelWidth;
    uint32_t budget = pixels + 2;
    uint32_t done = 0;  // pixels written
    uint32_t marks = 0; // end marks met
    int lastWasMark = 0;
    int beep = 0;
    int ended = 0;
    for (;;) {
        if (done + marks >= budget) {
            beep = 1;
            break;
        }
        uint8_t pair[2];
        int r = NextInputByte(band, buffers, &pair[0]);
        if (r > 0)
            r = NextInputByte(band, buffers, &pair[1]);
        if (r < 0)
            return ROW_FAILED;
        if (r == 0) {
            ended = 1;
            break;
        }
        if (pair[0] == 0 && pair[1] == 0) {
            marks++;
            if (lastWasMark || done > 0)
                break;
            lastWasMark = 1;
            continue;
        }
        lastWasMark = 0;
        uint32_t count = pair[0];
        const uint8_t* inks = NULL;
        if (count && (pair[1] == 0 || pair[1] > gJobHeader.paletteCount))
            beep = 1; // index outside the colour table: the run prints without ink
        else if (count)
            inks = gJobHeader.palette + (size_t)(pair[1] - 1) * 8 + 4;
        if (count > pixels - done) {
            count = pixels - done;
            beep = 1;
        }
        for (uint32_t i = 0; i < count; i++) {
            if (inks)
                memcpy(out + (size_t)(done + i) * 4, inks, 4);
            else
                memset(out + (size_t)(done + i) * 4, 0, 4);
        }
        done += count;
    }
    if (done * 4 < need)
        memset(out + done * 4, 0, need - done * 4);
    if (beep)
        SoundJobBeep();
    return ended ? ROW_ENDED : ROW_DONE;
}

// ---- compressed plate sets ----

// The decoder of a present plate, made at its first row: its input begins
// where the plate set put its file (its data, its first strip's bytes).
static PlateDecoder* PlateDecoderOf(const BandBuffer* band, int plate, int lzw)
{
    PlateDecoder* d = gPlateDecoders[plate];
    if (!d) {
        d = (PlateDecoder*)calloc(1, sizeof *d);
        if (!d)
            return NULL;
        if (lzw && !(d->lzw = (LzwDecoder*)calloc(1, sizeof(LzwDecoder)))) {
            free(d);
            return NULL;
        }
        if (d->lzw)
            ResetLzwDecoder(d->lzw, sizeof(LzwDecoder), 0);
        d->input.planeCount = 1;
        for (int i = 0; i < BAND_MAX_PLANES; i++)
            d->input.planes[i] = -1;
        d->input.data = d->input.cursor = d->buffer;
        d->input.size = sizeof d->buffer;
        d->input.bufferCount = 1;
        d->input.stripNumber = 1;
        d->input.stripLeft = gPlateRead.stripLeft[plate];
        gPlateDecoders[plate] = d;
    }
    d->input.planes[0] = band->planes[plate];
    return d;
}

// One row of every plate of a PackBits or LZW set, plate k's v bytes at
// out + k x v; a plate missing from the set gives a row without ink.
static int DecodePlateRows(const BandBuffer* band, uint8_t* out, uint32_t v)
{
    int lzw = (gJobHeader.flags & JOBHDR_PACKBITS) == 0;
    int plates = band->planeCount < PLATE_SLOTS ? band->planeCount : PLATE_SLOTS;
    int result = ROW_DONE;
    for (int k = 0; k < plates; k++) {
        uint8_t* part = out + (size_t)k * v;
        if (!PlateSource(band, k)) {
            memset(part, 0, v);
            continue;
        }
        PlateDecoder* d = PlateDecoderOf(band, k, lzw);
        if (!d)
            return ROW_NO_MEMORY;
        gDecodingPlate = k;
        int r = lzw ? DecodeLzwRow(&d->input, NULL, d->lzw, part, v)
                    : DecodePackBitsRow(&d->input, NULL, &d->pack, part, v);
        gDecodingPlate = -1;
        if (r == ROW_DONE && lzw && gJobHeader.predictor == 2)
            UndoHorizontalPredictor(part, v, 1, gJobHeader.bitsPerPlane[0], gJobHeader.byteOrder);
        if (r != ROW_DONE && r != ROW_ENDED)
            return r;
        if (r == ROW_ENDED)
            result = ROW_ENDED;
    }
    return result;
}

// ---- rows ----

int ReadRasterRows(BandBuffer* band, PlaneRow* row, uint8_t** buffers, void* cutMarks, void* decoder)
{
    JobHeader* header = &gJobHeader;
    JobRecord* record = &gJobRecord;
    // Rows of the cut-mark bands carry no image data: nothing is read, the
    // row counter moves on and the caller stamps the marks into a blank row.
    if (cutMarks && IsCutMarkRow(cutMarks, band->firstLine)) {
        band->firstLine++;
        return 1;
    }
    int filled = 0;
    int decoded = 0;
    uint32_t v = record->bytesPerRow;
    if (record->state & JOBSTATE_PACKED_ROWS)
        v = (v + 7) / 8;
    uint32_t span = band->planeCount > 1 ? v * (uint32_t)band->planeCount : v;
    // The plates of a compressed set read their own files as they decode.
    int plateDecode = (record->kind & JOB_PLATE_FILES) && band->planeCount > 1 &&
                      (header->flags & (JOBHDR_PACKBITS | JOBHDR_LZW)) && !(record->kind & JOB_TARGA);
    if (band->available <= 0 && !plateDecode) {
        if (band->flags & BAND_FROM_INTERPRETER)
            return 0;
        if (!ReadNextJobChunk(band, header, record, buffers, 1))
            return 0;
        if (band->flags & BAND_END_OF_DATA) {
            ReportJobError(IDS_EARLY_END_OF_FILE, READER_CAPTION_OPENING_FILE, 0, 1);
            filled = 1;
        }
    }
    if (record->kind & JOB_PRINTER_READY) {
        int ok = record->kind & JOB_ESCAPE_PRINTER_READY
                     ? ReadMarloFileBand(band, row, gPageLeftSkipPixels, header->planes, buffers)
                     : ReadRtlFileBand(band, row, gPageLeftSkipPixels, header->planes, buffers);
        if (!ok)
            band->available = -1;
        return 1;
    }
    uint8_t* rowStart = band->cursor;
    if (!filled) {
        uint8_t* out = band->data + band->size - band->rowBytes;
        int result = ROW_DONE;
        decoded = 1;
        if (plateDecode) {
            result = DecodePlateRows(band, out, v);
        } else if (header->flags & JOBHDR_PACKBITS) {
            result = record->kind & JOB_TARGA ? DecodeTargaRow(band, buffers, out, v, 1)
                                              : DecodePackBitsRow(band, buffers, &gPack, out, v);
        } else if (header->flags & JOBHDR_LZW) {
            result = DecodeLzwRow(band, buffers, (LzwDecoder*)gJobHeader.decoder, out, v);
            if (result == ROW_DONE && header->predictor == 2)
                UndoHorizontalPredictor(out, v, header->planes > 0 ? (uint32_t)header->planes : 1,
                                        header->bitsPerPlane[0], header->byteOrder);
        } else if (header->flags & JOBHDR_PALETTE_RUNS) {
            result = DecodePaletteRunRow(band, buffers, out, v);
        } else if (header->flags & JOBHDR_JPEG) {
            if (!ReadJpegRows((JpegDecodeRecord*)decoder, band, row))
                return 0;
            out = row->channel[0];
        } else if (record->kind & JOB_TARGA) {
            result = DecodeTargaRow(band, buffers, out, v, 0);
        } else if ((uint32_t)band->available >= span || band->planeCount > 1 ||
                   (band->flags & (BAND_FROM_INTERPRETER | BAND_SEPARATED))) {
            decoded = 0; // the row lies whole in the chunk (interpreter bands always do)
        } else {
            int64_t got = TakeInput(band, buffers, out, v);
            if (got < 0)
                return 0;
            if ((uint32_t)got < v) {
                FillRowEnd(out, (uint32_t)got, v);
                result = ROW_ENDED;
            }
        }
        if (result == ROW_FAILED)
            return 0;
        if (result == ROW_NO_MEMORY) {
            ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 0, 0);
            return 0;
        }
        if (result == ROW_CORRUPT) {
            gRowDecodeCorrupt = 1;
            SoundJobBeep();
            ReportJobError(IDS_CORRUPT_IMAGE_DATA, READER_CAPTION_OPENING_FILE, 0, 0);
            return 0;
        }
        if (result == ROW_ENDED)
            ReportJobError(IDS_EARLY_END_OF_FILE, READER_CAPTION_OPENING_FILE, 0, 1);
        // A plate whose data end early ends the set's data, as a single file's would.
        if (result == ROW_ENDED && plateDecode)
            band->flags |= BAND_END_OF_DATA;
        if (decoded)
            rowStart = out;
    }
    // Channel layout: interleaved channels one sample apart, planar rows a
    // plane apart, separated bands and plate files at their own planes.
    int planes = header->planes > 0 ? header->planes : 1;
    int separated = (band->flags & BAND_SEPARATED) && !(header->flags2 & JOBHDR_HALFTONED);
    int plates = (record->kind & JOB_PLATE_FILES) && band->planeCount > 1;
    if (separated || plates)
        row->step = 1;
    uint32_t distance = row->step == 1 ? v / (uint32_t)planes : 1;
    if (plates)
        distance = (decoded ? band->rowBytes : band->total) / (uint32_t)band->planeCount;
    uint8_t* first = rowStart;
    if (gPageLeftSkipPixels > 0 && !(header->flags2 & JOBHDR_HALFTONED)) {
        uint64_t skip = (uint64_t)(gPageLeftSkipPixels < (int32_t)record->pixelWidth ? gPageLeftSkipPixels
                                                                                      : record->pixelWidth);
        uint64_t advance = skip * (uint64_t)(record->bitsPerPixel > 0 ? record->bitsPerPixel : 0) / 8;
        // Planar rows count the bits of all planes; packed planes of a
        // printer-ready layout page give the bits of one.
        if (row->step == 1 && !((record->kind & JOB_LAYOUT_PAGE) && gLayoutPrinterReady))
            advance /= (uint64_t)planes;
        if (advance < v)
            first += advance;
    }
    row->channel[0] = first;
    if (separated && !filled) {
        // Each channel sits at the same offset in its own plane of the band.
        intptr_t base = band->planes[0];
        for (int k = 1; k < 8; k++)
            row->channel[k] = k < band->planeCount && band->planes[k] != -1
                                  ? first + (band->planes[k] - base)
                                  : NULL;
    } else if (plates) {
        // Plate k at plane k of the band: 0..7 the row's channels (C, M, Y, K
        // always), the spot plates after them.
        for (int k = 0; k < PLATE_SLOTS; k++)
            gPlateRead.row[k] = k < band->planeCount && band->planes[k] != -1 ? first + (size_t)k * distance : NULL;
        for (int k = 1; k < 8; k++)
            row->channel[k] = k < 4 ? first + (size_t)k * distance : gPlateRead.row[k];
    } else {
        for (int k = 1; k < 8; k++)
            row->channel[k] = k < 4 || planes > k ? row->channel[k - 1] + distance : NULL;
    }
    if (filled) {
        band->available = 0;
        band->stripLeft = 0;
    } else if (!decoded) {
        band->cursor += v;
        band->available -= separated ? (int32_t)(v * (uint32_t)band->planeCount) : (int32_t)span;
    }
    band->firstLine++;
    return 1;
}

// A forward window over a source for walking Targa packets without a read per byte.
struct PacketWindow {
    ByteSource* source;
    uint64_t start;    // file offset of bytes[0]
    uint32_t length;   // bytes held
    uint8_t bytes[4096];
};

static int WindowByte(PacketWindow* window, uint64_t at, uint8_t* out)
{
    if (at < window->start || at >= window->start + window->length) {
        if (at >= window->source->size || !SeekSource(window->source, at))
            return 0;
        int64_t n = ReadUpTo(window->source, window->bytes, sizeof window->bytes);
        if (n <= 0)
            return 0;
        window->start = at;
        window->length = (uint32_t)n;
    }
    *out = window->bytes[at - window->start];
    return 1;
}

// Row table of a Targa file: rows are stored bottom-up (top-down when the image
// descriptor says so), each measured by walking its packets. Rows that are not
// all in the file get an empty entry and read as the end of the data.
int BuildStripTable(BandBuffer* band, JobHeader* header, uint8_t** buffers)
{
    (void)buffers;
    uint32_t lines = gJobRecord.lines;
    ByteSource* source = FirstPlate(band);
    if (!source)
        return 0;
    TargaRowEntry* table = (TargaRowEntry*)calloc((size_t)lines + 1, sizeof(TargaRowEntry));
    PacketWindow* window = (PacketWindow*)malloc(sizeof(PacketWindow));
    if (!table || !window) {
        free(table);
        free(window);
        return 0;
    }
    window->source = source;
    window->start = 0;
    window->length = 0;
    int topDown = (header->flags2 & JOBHDR2_TARGA_TOP_DOWN) != 0;
    uint32_t unit = header->planes > 0 ? (uint32_t)header->planes : 1;
    uint64_t position = source->position;
    uint64_t offset = position;
    uint32_t end = (uint32_t)(source->size > 0xFFFFFFFFu ? 0xFFFFFFFFu : source->size);
    for (uint32_t i = 0; i <= lines; i++)
        table[i].offset = end;
    int ok = 1;
    for (uint32_t stored = 0; stored < lines && ok; stored++) {
        uint32_t line = topDown ? stored : lines - 1 - stored;
        uint64_t length = gJobRecord.bytesPerRow;
        if (header->flags & JOBHDR_PACKBITS) {
            uint64_t at = offset;
            uint32_t pixels = 0;
            while (pixels < gJobRecord.pixelWidth) {
                uint8_t c;
                if (!WindowByte(window, at, &c)) {
                    ok = 0;
                    break;
                }
                uint32_t count = (c & 0x7Fu) + 1;
                at += 1 + (c & 0x80 ? unit : (uint64_t)count * unit);
                pixels += count;
            }
            length = at - offset;
        }
        if (!ok || offset + length > source->size || offset + length > 0xFFFFFFFFu)
            break;
        table[line].offset = (uint32_t)offset;
        table[line].length = (uint32_t)length;
        offset += length;
    }
    free(window);
    SeekSource(source, position);
    header->decoder = table;
    return 1;
}
