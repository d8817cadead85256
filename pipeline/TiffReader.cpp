// The TIFF reader: the first image file directory into JobHeader and
// JobRecord, with its strip tables, colour map, Photoshop channel names and
// embedded ICC profile, and the embedded-record form. Also the completion step
// that every raster reader ends with. Every count, offset and size taken from
// the file is checked against the bytes there before it is used.
#include "pipeline/TiffReader.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/ReaderStrings.h"
#include "shell/ByteOrder.h"
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

// Works in one pass: ReadTiffHeader walks the directory, looks each tag up in gTiffTags and hands
// the entry to StorePlain or to the tag's routine, where a negative result ends the read. Values
// longer than four bytes pass through the shared gJobReadBuffer, so whatever must last is copied
// into the header or into a block it owns. If the walk yields no usable strips or width, the
// header is wiped and ReadEmbeddedRecord tries the private record. CompleteRasterJobRecord runs
// last, because it derives row size, units and colour flags from the fields gathered before.
// File-level statics carry a few facts between these steps.
enum { TIFF_READ_ERROR = -1, TIFF_REFUSED = -3 };

// Bytes of one value by entry type (index = type; 0 invalid).
static const uint8_t gTiffTypeSizes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 0};

// How a directory entry is kept.
enum TiffStore : uint8_t {
    STORE_U32,      // first value into a u32 field
    STORE_I16,      // first value into an i16 field
    STORE_U16,      // first value into a u16 field
    STORE_REAL,     // first value into a double field (resolutions)
    STORE_ROUTINE,  // the entry's routine
};

// One directory entry, already decoded except for its values, which stay in the file's byte order.
// The values pointer leads into a local buffer or into gJobReadBuffer, so it holds only for the
// duration of one store call.
struct TiffEntry {
    const uint8_t* values; // value bytes (value field or value block)
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint64_t bytes;        // count x type size
};

// A routine returns 0 to let the directory walk go on, also when it ignored the entry, and a
// negative code to end the whole read with that code.
typedef int (*TiffTagRoutine)(ByteSource* file, JobHeader* header, JobRecord* record, const TiffEntry* entry);

// The store kind and the field must agree: StorePlain copies 2, 4 or 8 bytes to the offset without
// knowing the field's declared type, so a wrong pairing would overwrite the neighbouring field.
struct TiffTag {
    uint16_t tag;           // TIFF tag number
    TiffStore store;        // how the value is kept
    size_t field;           // offset of the JobHeader field (plain stores)
    TiffTagRoutine routine; // STORE_ROUTINE entries
};

// Declared ahead because gTiffTags takes the addresses of these routines before their definitions.
static int StoreBitsPerSample(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StoreCompression(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StoreMake(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StoreModel(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StoreStripOffsets(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StoreStripByteCounts(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StoreSoftware(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StoreColorMap(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StorePhotoshopResources(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);
static int StoreIccProfile(ByteSource*, JobHeader*, JobRecord*, const TiffEntry*);

#define FIELD(name) offsetof(JobHeader, name)
// The tags the reader keeps; any other tag is skipped.
static const TiffTag gTiffTags[20] = {
    {256, STORE_U32, FIELD(pixelWidth), NULL},          // ImageWidth
    {257, STORE_U32, FIELD(lines), NULL},               // ImageLength
    {258, STORE_ROUTINE, 0, StoreBitsPerSample},        // BitsPerSample, one per sample
    {259, STORE_ROUTINE, 0, StoreCompression},          // Compression
    {262, STORE_I16, FIELD(photometric), NULL},         // PhotometricInterpretation
    {271, STORE_ROUTINE, 0, StoreMake},                 // Make "on"
    {272, STORE_ROUTINE, 0, StoreModel},                // Model "qmld", "both", "crgb"
    {273, STORE_ROUTINE, 0, StoreStripOffsets},         // StripOffsets
    {277, STORE_I16, FIELD(planes), NULL},              // SamplesPerPixel
    {278, STORE_U32, FIELD(rowsPerStrip), NULL},        // RowsPerStrip
    {279, STORE_ROUTINE, 0, StoreStripByteCounts},      // StripByteCounts
    {282, STORE_REAL, FIELD(xResolution), NULL},        // XResolution
    {283, STORE_REAL, FIELD(yResolution), NULL},        // YResolution
    {284, STORE_I16, FIELD(planarConfig), NULL},        // PlanarConfiguration
    {296, STORE_U16, FIELD(resolutionUnit), NULL},      // ResolutionUnit
    {305, STORE_ROUTINE, 0, StoreSoftware},             // Software, 4 bytes
    {317, STORE_I16, FIELD(predictor), NULL},           // Predictor
    {320, STORE_ROUTINE, 0, StoreColorMap},             // ColorMap
    {34377, STORE_ROUTINE, 0, StorePhotoshopResources}, // Photoshop image resources
    {34675, STORE_ROUTINE, 0, StoreIccProfile},         // ICC profile
};
#undef FIELD

// Compression 32895 seen: the completion step marks the job JOB_INVERTED_INKS.
static int gInvertedInksPending;
// FindCompanionPlateFiles identifies the other plates with this reader.
static int gFindingPlates;

// Loads size bytes from offset to position 8 of gJobReadBuffer, which is why callers read the
// values at gJobReadBuffer + 8. Each call overwrites the values of the one before. Returns 0, or
// -1 when memory or the read fails.
int ReadTiffValueBlock(ByteSource* file, uint32_t size, uint64_t offset)
{
    // The buffer only grows here. The sum is formed in 64 bits so that a size near the 32-bit
    // limit cannot wrap and pass as small.
    if ((uint64_t)size + 8 > gJobReadBufferSize) {
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // allocated; the global buffer and its recorded size then still match.
        uint8_t* bigger = (uint8_t*)realloc(gJobReadBuffer, (size_t)size + 8);
        if (!bigger) {
            ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 1, 0);
            return -1;
        }
        gJobReadBuffer = bigger;
        gJobReadBufferSize = size + 8;
    }
    if (!ReadSourceAt(file, offset, gJobReadBuffer + 8, size))
        return -1;
    return 0;
}

// The first value of an entry as a number (rationals as their quotient).
static double FirstValue(const TiffEntry* entry, int swap)
{
    const uint8_t* p = entry->values;
    // An entry with no values has nothing to read, and 0 is also what the integer stores use for
    // an unusable value.
    if (entry->count == 0)
        return 0;
    // The number is the TIFF field type. Signed types are cast before widening so that negative
    // values survive, and types without a numeric reading give 0.
    switch (entry->type) {
    case 1: case 2: case 7: return p[0];
    case 6: return (int8_t)p[0];
    case 3: return GetShortInOrder(p, swap);
    case 8: return (int16_t)GetShortInOrder(p, swap);
    case 4: return GetLongInOrder(p, swap);
    case 9: return (int32_t)GetLongInOrder(p, swap);
    case 5: {
        double d = GetLongInOrder(p + 4, swap);
        // A zero denominator gives NaN instead of a division result. WholeValue and the resolution
        // store both turn NaN into 0, so such a rational ends up as absent.
        return d == 0 ? NAN : GetLongInOrder(p, swap) / d;
    }
    case 10: {
        double d = (int32_t)GetLongInOrder(p + 4, swap);
        return d == 0 ? NAN : (int32_t)GetLongInOrder(p, swap) / d;
    }
    case 11: return GetRealInOrder(p, 4, swap);
    case 12: return GetRealInOrder(p, 8, swap);
    default: return 0;
    }
}

// Integer fields take whole values in their range; anything else is 0.
static int64_t WholeValue(double value, int64_t low, int64_t high)
{
    // The test is written as a negated range so that NaN, which fails both comparisons, is also
    // rejected. For example, 70000 for a 16-bit field becomes 0 and is not cut to 4464.
    if (!(value >= (double)low && value <= (double)high))
        return 0;
    return (int64_t)value;
}

// Converts the first value once and stores it at the field's offset in the width the table row
// names. It never refuses an entry: an unusable value becomes 0 and the later checks decide.
static int StorePlain(const TiffTag* tag, JobHeader* header, const TiffEntry* entry)
{
    double value = FirstValue(entry, header->byteOrder);
    uint8_t* field = (uint8_t*)header + tag->field;
    switch (tag->store) {
    case STORE_U32: {
        uint32_t v = (uint32_t)WholeValue(value, 0, 0xFFFFFFFFll);
        memcpy(field, &v, 4);
        break;
    }
    case STORE_I16: {
        int16_t v = (int16_t)WholeValue(value, -32768, 32767);
        memcpy(field, &v, 2);
        break;
    }
    case STORE_U16: {
        uint16_t v = (uint16_t)WholeValue(value, 0, 65535);
        memcpy(field, &v, 2);
        break;
    }
    case STORE_REAL: {
        // Resolutions that are not usable numbers count as absent.
        double v = isfinite(value) && value >= 0.01 && value <= 32767.0 ? value : 0.0;
        memcpy(field, &v, 8);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Takes up to eight depths, the size of bitsPerPlane, and ignores further ones. Planes the entry
// does not cover keep their earlier value, and CompleteRasterJobRecord evens them out.
static int StoreBitsPerSample(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    if (entry->type != 3 && entry->type != 4 && entry->type != 1)
        return TIFF_REFUSED;
    uint32_t size = gTiffTypeSizes[entry->type];
    for (uint32_t i = 0; i < entry->count && i < 8; i++) {
        double value;
        if (size == 1)
            value = entry->values[i];
        else if (size == 2)
            value = GetShortInOrder(entry->values + 2 * i, header->byteOrder);
        else
            value = GetLongInOrder(entry->values + 4 * i, header->byteOrder);
        // A depth above 32 is stored as 0. In the first plane this makes CompleteRasterJobRecord
        // report bad bits per pixel.
        header->bitsPerPlane[i] = (int16_t)WholeValue(value, 0, 32);
    }
    return 0;
}

// An unknown scheme is only flagged, not refused on the spot, so the directory walk can finish. If
// the embedded record is tried afterwards, the wiped header has lost the flag and the scheme no
// longer counts.
static int StoreCompression(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    switch ((int64_t)WholeValue(FirstValue(entry, header->byteOrder), 0, 65535)) {
    case 1: break;
    case 5: header->flags |= JOBHDR_LZW; break;
    case 32773: header->flags |= JOBHDR_PACKBITS; break;
    case 32895: gInvertedInksPending = 1; break;
    default: header->flags |= JOBHDR_BAD_COMPRESSION; break;
    }
    return 0;
}

static int StoreMake(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    // Only a value of exactly four bytes is judged; any other length leaves the flag as it was.
    if (entry->bytes == 4) {
        header->flags &= ~JOBHDR_MAKE_ON;
        // Comparing three bytes includes the terminating zero, so "on" matches but a longer word
        // such as "one" does not. The fourth byte is not looked at.
        if (memcmp(entry->values, "on", 3) == 0)
            header->flags |= JOBHDR_MAKE_ON;
    }
    return 0;
}

// Conversion markers of the Model tag and of the Scitex CT marker.
void SetConversionMarker(JobHeader* header, const char marker[4])
{
    // The three flags are cleared first so that a later marker replaces an earlier one, and an
    // unknown marker leaves none of them set.
    header->flags &= ~(JOBHDR_INKS_CONVERTED | JOBHDR_BOTH | JOBHDR_RGB_CONVERTED);
    if (memcmp(marker, "qmld", 4) == 0)
        header->flags |= JOBHDR_INKS_CONVERTED;
    else if (memcmp(marker, "both", 4) == 0)
        header->flags |= JOBHDR_BOTH | JOBHDR_INKS_CONVERTED;
    else if (memcmp(marker, "crgb", 4) == 0)
        header->flags |= JOBHDR_RGB_CONVERTED;
}

static int StoreModel(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    if (entry->bytes == 4)
        SetConversionMarker(header, (const char*)entry->values);
    return 0;
}

static int StoreSoftware(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    if (entry->bytes == 4)
        memcpy(header->softwareTag, entry->values, 4);
    return 0;
}

// Strip offsets or byte counts: the first into first, the rest into a table.
static int StoreStripTable(JobHeader* header, const TiffEntry* entry, uint32_t* first, int16_t* wide,
                           uint32_t** table)
{
    if (entry->type != 3 && entry->type != 4)
        return TIFF_REFUSED;
    // The upper limit lets the count fit the 16-bit stripCount.
    if (entry->count == 0 || entry->count > 65535)
        return TIFF_REFUSED;
    int size = entry->type == 4 ? 4 : 2;
    *first = size == 4 ? GetLongInOrder(entry->values, header->byteOrder)
                       : GetShortInOrder(entry->values, header->byteOrder);
    // A repeated tag replaces the earlier table. The pointer is cleared at once so that a
    // one-strip entry or a failed allocation below does not leave it pointing at freed memory.
    free(*table);
    *table = NULL;
    if (entry->count == 1)
        return 0;
    *wide = size == 4;
    *table = (uint32_t*)malloc((size_t)(entry->count - 1) * 4);
    // Returns 0 although the table is missing, and the null pointer carries the failure onward.
    // StoreStripOffsets then sets stripCount to 0, and for the byte counts CompleteRasterJobRecord
    // turns down a job of several strips.
    if (!*table) {
        ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 1, 0);
        return 0;
    }
    // Strip i sits at index i - 1, because the first value is kept in the header. With three
    // strips the table has two elements. Short values are widened, so the table in memory always
    // holds 32-bit numbers.
    for (uint32_t i = 1; i < entry->count; i++)
        (*table)[i - 1] = size == 4 ? GetLongInOrder(entry->values + 4 * i, header->byteOrder)
                                    : GetShortInOrder(entry->values + 2 * i, header->byteOrder);
    return 0;
}

// Strip-table lengths, kept to check that both tables match.
static uint32_t gStripOffsetCount, gStripCountCount;

static int StoreStripOffsets(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    int result = StoreStripTable(header, entry, &header->dataOffset, &header->offsetsAre32, &header->stripOffsets);
    // stripCount is set only when every strip has an offset at hand: either there is one strip,
    // kept in dataOffset, or the table exists. A count of 0 sends ReadTiffHeader to the embedded
    // record.
    header->stripCount = result == 0 && (entry->count == 1 || header->stripOffsets) ? (uint16_t)entry->count : 0;
    gStripOffsetCount = entry->count;
    return result;
}

static int StoreStripByteCounts(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    // Recorded apart from stripCount, which follows the offsets alone. ReadTiffHeader compares the
    // two lengths once both tags have been seen, so their order does not matter.
    gStripCountCount = entry->count;
    return StoreStripTable(header, entry, &header->stripBytes, &header->countsAre32, &header->stripByteCounts);
}

// Fills the extra entry after a palette of n entries (4 bytes each, B G R 0):
// the index of white in byte 1 and of black in byte 2 (the lightest and the
// darkest entry when there is no pure one).
void MarkWhiteAndBlack(uint8_t* palette, uint32_t n)
{
    // The starting sums lie outside the possible range of 0 to 765, so the first entry always
    // becomes both lightest and darkest until a better one is found.
    int white = -1, black = -1, lightest = 0, darkest = 0, lightSum = -1, darkSum = 1000;
    for (uint32_t i = 0; i < n; i++) {
        int sum = palette[4 * i] + palette[4 * i + 1] + palette[4 * i + 2];
        // The three parts add up to at most 765, so near-whites such as 255, 255, 251 (761) count
        // as white too. The first match wins.
        if (white < 0 && sum > 760)
            white = (int)i;
        if (black < 0 && sum == 0)
            black = (int)i;
        if (sum > lightSum) {
            lightSum = sum;
            lightest = (int)i;
        }
        if (sum < darkSum) {
            darkSum = sum;
            darkest = (int)i;
        }
    }
    // Writes one entry past the n colours, so the caller must have allocated 4 * (n + 1) bytes.
    // With n at most 256 an index fits into one byte.
    palette[4 * n] = 0;
    palette[4 * n + 1] = (uint8_t)(white >= 0 ? white : lightest);
    palette[4 * n + 2] = (uint8_t)(black >= 0 ? black : darkest);
    palette[4 * n + 3] = 0;
}

// Builds the palette block: entries of (blue, green, red, 0) and one extra
// entry holding the indexes of white (byte 1) and black (byte 2). TIFF maps
// are three arrays of 16-bit values; Targa maps are 3-byte BGR entries.
int StorePalette(JobHeader* header, const uint8_t* map, uint64_t mapBytes)
{
    // With the flag set, paletteCount must already hold the number of entries. Otherwise it is
    // derived from the bit depth, for example 16 entries for 4 bits.
    int targa = (header->flags & JOBHDR_PALETTE_FROM_FILE) != 0;
    if (!targa) {
        if (header->bitsPerPlane[0] < 1 || header->bitsPerPlane[0] > 8)
            return TIFF_REFUSED;
        header->paletteCount = (int16_t)(1 << header->bitsPerPlane[0]);
    }
    uint32_t n = (uint32_t)header->paletteCount;
    // A negative paletteCount turns into a huge unsigned number and is refused here as well. The
    // length test covers the reads below: a 256-entry TIFF map needs 1536 bytes.
    if (n == 0 || n > 256 || mapBytes < (uint64_t)n * (targa ? 3 : 6))
        return TIFF_REFUSED;
    uint8_t* palette = (uint8_t*)malloc((size_t)n * 4 + 4);
    if (!palette) {
        ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 1, 0);
        return TIFF_REFUSED;
    }
    // TIFF maps normally span the full 16-bit range, but some hold plain 8-bit values. One value
    // above 256 marks the whole map as 16-bit, and then the high byte is used: 65535 becomes 255.
    // Without such a value the numbers are taken as they are.
    int high = 0;
    if (!targa)
        for (uint32_t i = 0; i < 3 * n; i++)
            if (GetShortInOrder(map + 2 * i, header->byteOrder) > 256)
                high = 1;
    for (uint32_t i = 0; i < n; i++) {
        uint8_t red, green, blue;
        if (targa) {
            blue = map[3 * i];
            green = map[3 * i + 1];
            red = map[3 * i + 2];
        } else {
            // The map holds all reds, then all greens, then all blues, so the three parts of one
            // colour lie n values apart. With n = 256, entry 5 takes values 5, 261 and 517.
            uint16_t r = GetShortInOrder(map + 2 * i, header->byteOrder);
            uint16_t g = GetShortInOrder(map + 2 * (n + i), header->byteOrder);
            uint16_t b = GetShortInOrder(map + 2 * (2 * n + i), header->byteOrder);
            red = (uint8_t)(high ? r >> 8 : r);
            green = (uint8_t)(high ? g >> 8 : g);
            blue = (uint8_t)(high ? b >> 8 : b);
        }
        palette[4 * i] = blue;
        palette[4 * i + 1] = green;
        palette[4 * i + 2] = red;
        palette[4 * i + 3] = 0;
    }
    MarkWhiteAndBlack(palette, n);
    // The old palette is released only after the new one is complete, so an earlier refusal leaves
    // the previous palette in place.
    free(header->palette);
    header->palette = palette;
    return 0;
}

static int StoreColorMap(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    if (entry->type != 3)
        return TIFF_REFUSED;
    // Depends on the bit depth being stored already. TIFF directories are sorted by tag, so 258
    // comes before 320; without it the default depth of 1 applies. At 8 bits the map must have 768
    // values.
    int bits = header->bitsPerPlane[0];
    if (bits < 1 || bits > 8 || entry->count != 3u << bits)
        return TIFF_REFUSED; // the map must match the bit depth
    return StorePalette(header, entry->values, entry->bytes);
}

// Walks the "8BIM" resource blocks and keeps up to four names from the first block with id 1006
// that yields any. Damaged data ends the walk without an error, and the function always returns 0,
// so missing names never stop a job.
int ReadPhotoshopChannelNames(JobHeader* header, const uint8_t* block, uint64_t size)
{
    uint64_t start = 0;
    // Skips leading bytes up to the first signature. If there is none, too few bytes remain for
    // the loop below to start.
    while (start + 4 <= size && memcmp(block + start, "8BIM", 4) != 0)
        start++;
    uint64_t at = start;
    while (at + 12 <= size && size - at >= 16 && memcmp(block + at, "8BIM", 4) == 0) {
        uint32_t id = (uint32_t)block[at + 4] << 8 | block[at + 5];
        // Pascal name: a length byte and its characters, padded to an even total.
        uint64_t nameBytes = (uint64_t)block[at + 6] + 1;
        // The length byte counts towards the even total: an empty name takes 2 bytes, a name of
        // four letters takes 6.
        nameBytes += nameBytes & 1;
        uint64_t sizeAt = at + 6 + nameBytes;
        if (sizeAt + 4 > size)
            break;
        uint64_t length = GetBe32(block + sizeAt);
        uint64_t data = sizeAt + 4;
        // Compared by subtraction, which cannot underflow because the test above proved that data
        // lies within size. Adding length to data first would need its own range check.
        if (length > size - data)
            break;
        if (id == 1006 && !header->channelNames) {
            // One allocation holds the list and its strings, so freeing the list frees the names.
            // The space is enough because each name trades its length byte for a terminating zero
            // and so needs no more room than in the block.
            ChannelNameList* list = (ChannelNameList*)calloc(1, sizeof(ChannelNameList) + (size_t)length + 8);
            if (!list) {
                ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 1, 0);
                return 0;
            }
            char* names = (char*)(list + 1);
            uint64_t p = data, end = data + length;
            while (p < end && list->count < 4) {
                uint32_t n = block[p];
                // An empty name or one that runs past the resource ends the list; the names read
                // so far are kept.
                if (n == 0 || p + 1 + n > end)
                    break;
                list->names[list->count++] = names;
                memcpy(names, block + p + 1, n);
                names[n] = 0;
                names += n + 1;
                p += 1 + n;
            }
            if (list->count > 0) {
                header->channelNames = list;
                header->flags2 |= JOBHDR_CHANNEL_NAMES;
            } else {
                free(list);
            }
        }
        // Resource data is padded to an even length that the stated length leaves out, so a length
        // of 7 advances by 8.
        at = data + length + (length & 1);
    }
    return 0;
}

static int StorePhotoshopResources(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    return ReadPhotoshopChannelNames(header, entry->values, entry->bytes);
}

// Copies the profile into a block owned by the header and registers it for the job. It returns 0
// in every case: a bad profile is reported and dropped, and the image is still read without it.
int StoreInlineProfile(JobHeader* header, const uint8_t* profile, uint64_t size)
{
    // An ICC profile states its own size in its first four bytes; a block
    // that is too short, or shorter than that size, is not a profile.
    uint32_t stated = size >= 4 ? GetLongInOrder(profile, 1) : 0;
    // 128 bytes is the fixed header of an ICC profile. The stated size may be smaller than the
    // block, in which case the bytes after it are not copied.
    if (size < 128 || stated < 128 || stated > size || size > 0x7FFFFFF0u) {
        ReportJobError(IDS_INLINE_PROFILE_ERROR, READER_CAPTION_ICC_PROFILE, 0, 0);
        return 0;
    }
    // The block starts with the head structure and has the profile at INLINE_PROFILE_HEAD. The
    // head stores pointers into this same block, so the block must not be moved or copied
    // elsewhere.
    uint8_t* block = (uint8_t*)calloc(1, INLINE_PROFILE_HEAD + (size_t)stated);
    if (!block) {
        ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 1, 0);
        return 0;
    }
    InlineProfileHead head;
    memset(&head, 0, sizeof head);
    head.profile = block + INLINE_PROFILE_HEAD;
    head.size = stated;
    head.slot = block + sizeof head;
    memcpy(block, &head, sizeof head);
    memcpy(block + INLINE_PROFILE_HEAD, profile, stated);
    free(header->inlineProfile);
    header->inlineProfile = block;
    SetJobInlineProfile(block);
    // The classification is handed no profile, so the block has to be registered before the call.
    // On failure the registration is withdrawn before the block is freed, so the job does not keep
    // a dangling pointer.
    if (ClassifyInlineProfile(0) != 1) {
        ReportJobError(IDS_INLINE_PROFILE_ERROR, READER_CAPTION_ICC_PROFILE, 0, 0);
        SetJobInlineProfile(NULL);
        free(header->inlineProfile);
        header->inlineProfile = NULL;
    }
    return 0;
}

static int StoreIccProfile(ByteSource*, JobHeader* header, JobRecord*, const TiffEntry* entry)
{
    return StoreInlineProfile(header, entry->values, entry->bytes);
}

static float RecordFloat(const uint8_t* record, int at, int swap)
{
    return (float)GetRealInOrder(record + at, 4, swap);
}

// A float of the embedded record as a count: whole, finite, within limit.
static uint32_t RecordCount(const uint8_t* record, int at, int swap, double limit)
{
    double v = RecordFloat(record, at, swap);
    // NaN, negative and too large values all become 0, which the caller treats as missing; a
    // fraction is cut off.
    return isfinite(v) && v >= 0 && v <= limit ? (uint32_t)v : 0;
}

// The embedded record: a TIFF that describes its image in a private record in
// its first 1024 bytes. 1 when found and filled.
static int ReadEmbeddedRecord(ByteSource* file, JobHeader* header, JobRecord* record)
{
    // Everything this function examines must lie in these 1024 bytes. The buffer is zeroed and
    // have limits each access, so a short file fails a test and leaves no undefined bytes to be
    // read.
    uint8_t head[1024];
    int swap = header->byteOrder;
    memset(head, 0, sizeof head);
    uint32_t have = file->size < sizeof head ? (uint32_t)file->size : (uint32_t)sizeof head;
    if (!ReadSourceAt(file, 0, head, have) || have < 22)
        return 0;
    uint32_t entries = GetShortInOrder(head + 8, swap);
    uint32_t b = 0;
    // Assumes the directory starts at byte 8, so entries begin at byte 10. The value field of the
    // first entry that is not a strip table (273 or 279) gives the position from which the record
    // is located.
    for (uint32_t i = 0; i < entries && 10 + 12 * i + 12 <= have; i++) {
        const uint8_t* entry = head + 10 + 12 * i;
        uint16_t tag = GetShortInOrder(entry, swap);
        if (tag != 273 && tag != 279) {
            b = GetLongInOrder(entry + 8, swap);
            break;
        }
    }
    // The four bytes at b + 22 must have been read, hence b + 26. The record test below works the
    // same way: its last field is at 344 and ends at 348.
    if (b < 1 || b > 1024 || (uint64_t)b + 26 > have)
        return 0;
    uint32_t r = GetLongInOrder(head + b + 22, swap);
    if (r < 1 || (uint64_t)r + 348 > have)
        return 0;
    const uint8_t* rec = head + r;
    if (GetLongInOrder(rec + 80, swap) != 0xC3C9C6B1u)
        return 0;
    double left = RecordFloat(rec, 168, swap), top = RecordFloat(rec, 172, swap);
    double width = RecordFloat(rec, 176, swap), height = RecordFloat(rec, 180, swap);
    double xRes = RecordFloat(rec, 184, swap), yRes = RecordFloat(rec, 188, swap);
    uint32_t pixels = RecordCount(rec, 192, swap, 1e7), rows = RecordCount(rec, 196, swap, 1e7);
    // The header is filled only after the checks on size and depth have passed, so a refused
    // record leaves it untouched.
    if (!isfinite(width) || !isfinite(height) || width <= 0 || height <= 0 || pixels == 0 || rows == 0)
        return 0;
    // One bad resolution discards both, so the image never gets a mix of a stated and an assumed
    // value.
    if (!(isfinite(xRes) && xRes >= 0.01 && xRes <= 32767) || !(isfinite(yRes) && yRes >= 0.01 && yRes <= 32767))
        xRes = yRes = 0;
    uint32_t bits = GetLongInOrder(rec + 200, swap);
    uint32_t samples = GetLongInOrder(rec + 208, swap);
    // The depth is stored for the whole pixel and must divide evenly: 24 bits in 3 samples gives 8
    // per plane, while 32 bits in 3 samples is refused.
    if (samples < 1 || samples > 8 || bits < 1 || bits > 64 || bits % samples)
        return 0;
    header->width = width;
    header->height = height;
    header->xResolution = header->xResolutionCopy = xRes;
    header->yResolution = header->yResolutionCopy = yRes;
    header->pixelWidth = pixels;
    header->lines = header->rowsPerStrip = rows;
    header->planes = (int16_t)samples;
    for (uint32_t i = 0; i < 8; i++)
        header->bitsPerPlane[i] = (int16_t)(bits / samples);
    int32_t a = (int32_t)GetLongInOrder(rec + 240, swap), eb = (int32_t)GetLongInOrder(rec + 244, swap);
    if (a > 0 && a <= 32767)
        header->extentA = (int16_t)a;
    if (eb < 255 && eb >= -32768)
        header->extentB = (int16_t)eb;
    header->stripBytes = GetLongInOrder(rec + 344, swap);
    // The difference is kept only when it is positive and fits 16 bits; otherwise the pad keeps
    // its earlier value. For example, 1000 pixels and a value of 990 give 10.
    if (isfinite(left) && pixels - left > 0 && pixels - left <= 32767)
        header->padX = (int16_t)(pixels - left);
    if (isfinite(top) && rows - top > 0 && rows - top <= 32767)
        header->padY = (int16_t)(rows - top);
    header->resolutionUnit = 3;
    header->resolutionUnitCopy = 3;
    if (bits == 32 && samples == 4 && memcmp(rec + 212, "CMYK", 4) == 0) {
        header->photometric = 5;
        for (int i = 0; i < 8; i++)
            header->bitsPerPlane[i] = 8;
    }
    header->stripCount = 1;
    header->planarConfig = 1;
    // In this form the image data starts right after the 1024 bytes searched for the record.
    header->dataOffset = 1024;
    // Also a raster job, so that the chunk reader reads it as one.
    record->kind = JOB_TIFF_EMBEDDED_RECORD | JOB_RASTER;
    return 1;
}

static const TiffTag* FindTiffTag(uint16_t tag)
{
    for (const TiffTag& row : gTiffTags)
        if (row.tag == tag)
            return &row;
    return NULL;
}

// Returns 1 on success, TIFF_READ_ERROR for a damaged or foreign file and TIFF_REFUSED for a TIFF
// of a kind that is not handled. The header must come in zeroed, since tags that are absent leave
// their fields alone.
int ReadTiffHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)pageInfo;
    uint8_t head[8];
    if (!ReadSourceExactly(file, head, 8))
        return TIFF_READ_ERROR;
    // Only big-endian files set byteOrder; for "II" the 0 already in the header is relied on.
    if (memcmp(head, "MM", 2) == 0)
        header->byteOrder = 1;
    else if (memcmp(head, "II", 2) != 0)
        return TIFF_READ_ERROR;
    int swap = header->byteOrder;
    if (GetShortInOrder(head + 2, swap) != 42)
        return TIFF_READ_ERROR;
    uint32_t ifd = GetLongInOrder(head + 4, swap);
    // Values for tags the file may omit. They must be in place before the walk, which overwrites
    // them with what it finds.
    header->planarConfig = 1;
    header->planes = 1;
    header->bitsPerPlane[0] = 1;
    header->resolutionUnit = header->resolutionUnitCopy = 2;
    header->xResolution = header->yResolution = header->xResolutionCopy = header->yResolutionCopy = 72.0;
    // These statics outlive a call, so leftovers from the previous file would otherwise mix into
    // this one.
    gInvertedInksPending = 0;
    gStripOffsetCount = gStripCountCount = 0;
    uint8_t countBytes[2];
    if (!SeekSource(file, ifd) || !ReadSourceExactly(file, countBytes, 2))
        return TIFF_READ_ERROR;
    uint32_t entries = GetShortInOrder(countBytes, swap);
    header->dataOffset = 0;
    for (uint32_t i = 0; i < entries; i++) {
        uint8_t raw[12];
        // Each entry is read at its own absolute position, because loading a value block in
        // between moves around in the file. Entry 2 of a directory at 8 is at 8 + 2 + 24 = 34.
        if (!ReadSourceAt(file, (uint64_t)ifd + 2 + 12ull * i, raw, 12))
            return TIFF_READ_ERROR;
        TiffEntry entry;
        entry.tag = GetShortInOrder(raw, swap);
        entry.type = GetShortInOrder(raw + 2, swap);
        entry.count = GetLongInOrder(raw + 4, swap);
        const TiffTag* tag = FindTiffTag(entry.tag);
        // Unknown tags are passed over before their type is checked, so a private tag with an
        // unusual type does not spoil the file.
        if (!tag)
            continue;
        if (entry.type < 1 || entry.type > 13)
            return TIFF_READ_ERROR;
        entry.bytes = (uint64_t)gTiffTypeSizes[entry.type] * entry.count;
        header->entryType = (int16_t)(entry.type - 1);
        header->entryCount = entry.count;
        // TIFF keeps values of up to four bytes in the entry itself, starting at its first byte,
        // in place of an offset.
        if (entry.bytes <= 4) {
            entry.values = raw + 8;
        } else {
            uint64_t offset = GetLongInOrder(raw + 8, swap);
            // The length is compared with the file size first, so the subtraction that follows
            // cannot go below zero. The fixed limit also keeps the value within the 32-bit size
            // that ReadTiffValueBlock takes.
            if (entry.bytes > 0x7FFFFFF0u || entry.bytes > file->size || offset > file->size - entry.bytes)
                return TIFF_READ_ERROR; // the values are not in the file
            if (ReadTiffValueBlock(file, (uint32_t)entry.bytes, offset) < 0)
                return TIFF_READ_ERROR;
            entry.values = gJobReadBuffer + 8;
        }
        int result = tag->store == STORE_ROUTINE ? tag->routine(file, header, record, &entry)
                                                 : StorePlain(tag, header, &entry);
        if (result < 0)
            return result;
    }
    if (header->dataOffset == 0 || header->stripCount == 0 || header->pixelWidth == 0) {
        // The blocks are freed before the header is cleared, since the clearing wipes the pointers
        // to them. Byte order and planar configuration are set again because the embedded-record
        // path needs them and does not set the byte order itself.
        FreeJobHeader(header);
        memset(header, 0, sizeof *header);
        header->byteOrder = (int16_t)swap;
        header->planarConfig = 1;
        if (!ReadEmbeddedRecord(file, header, record))
            return TIFF_REFUSED;
    }
    if (header->flags & JOBHDR_BAD_COMPRESSION)
        return TIFF_REFUSED;
    // A length of 0 means that no byte-count tag was seen. With several strips that case is caught
    // in CompleteRasterJobRecord, which needs both tables.
    if (header->stripCount > 1 && gStripCountCount != 0 && gStripCountCount != gStripOffsetCount)
        return TIFF_REFUSED; // strip tables of different lengths
    if (header->lines == 0)
        return TIFF_REFUSED;
    if (header->predictor > 1 && (header->predictor != 2 || !(header->flags & JOBHDR_LZW) ||
                                  (header->bitsPerPlane[0] != 8 && header->bitsPerPlane[0] != 16)))
        return TIFF_REFUSED; // only horizontal differencing of 8- and 16-bit samples is undone
    // Three-plane RGB needs no mark here because CompleteRasterJobRecord recognises it by its
    // plane count. With a fourth plane, only the photometric value tells RGB from four inks.
    if (header->planes > 3 && header->photometric == 2)
        header->flags |= JOBHDR_RGB;
    // Must be set before the completion step, which would otherwise take any three-plane image for
    // RGB.
    if (header->planes == 3 && header->photometric == 8)
        header->flags |= JOBHDR_LAB;
    // A one-bit, one-plane image may be one plate of a set. The search calls this reader for the
    // other files, and the flag stops those inner calls from searching again without end.
    if (header->planes == 1 && header->bitsPerPlane[0] == 1 && !gFindingPlates) {
        gFindingPlates = 1;
        int plates = FindCompanionPlateFiles(path, header, record);
        gFindingPlates = 0;
        // The plates keep the sense their photometric value gives them:
        // black (min-is-black 0, min-is-white 1) is ink, as in a single plate.
        if (plates > 1)
            header->flags2 |= JOBHDR_PLATE_SET;
    }
    return CompleteRasterJobRecord(header, record) != 0 ? 1 : TIFF_REFUSED;
}

// Resolutions that are usable numbers; anything else counts as absent (0).
static double UsableResolution(double value)
{
    return isfinite(value) && value >= 0.01 && value <= 32767.0 ? value : 0.0;
}

// Expects the header filled by a reader and record->kind holding its format bits, if any. The
// steps build on each other: row size first, then resolution and dimensions, then plane depths and
// colour flags. It returns 1 when the record is complete.
int CompleteRasterJobRecord(JobHeader* header, JobRecord* record)
{
    if (header->planarConfig != 1)
        return -3;
    int bits = header->bitsPerPlane[0];
    int planes = header->planes;
    if (planes < 1 || planes > 8 || bits < 1 || bits > 16) {
        ReportJobError(IDS_BAD_BITS_PER_PIXEL, READER_CAPTION_OPENING_FILE, 0, 0);
        return 0;
    }
    if (header->paletteCount != 0) {
        // A palette needs a single plane, and outside BMP its length must match the depth exactly:
        // 256 entries for 8 bits. BMP files may have shorter palettes.
        if (planes > 1 || (!(record->kind & JOB_BMP) && (bits > 8 || header->paletteCount != 1 << bits)))
            return 0;
        if (!header->palette)
            return 0;
    }
    // Multiplied in 64 bits, since the product can exceed 32 bits. Rows end on whole bytes, so 10
    // one-bit pixels take 2. BMP rows are padded to four bytes, so 10 pixels of 24 bits take 32
    // and not 30.
    uint64_t rowBits = (uint64_t)header->pixelWidth * (uint64_t)planes * (uint64_t)bits;
    uint64_t rowBytes = (rowBits + 7) / 8;
    if (record->kind & JOB_BMP)
        rowBytes = (rowBytes + 3) & ~3ull;
    if (header->pixelWidth == 0 || header->lines == 0 || rowBytes > 0x7FFFFFF0u)
        return 0;
    header->bytesPerRow = record->bytesPerRow = (uint32_t)rowBytes;
    if (header->stripBytes == 0) {
        uint64_t rows = header->rowsPerStrip;
        // Without rows per strip the lines are shared out rounding up: 100 lines in 3 strips give
        // 34. With no strip count either, the image is one strip.
        if (rows == 0)
            rows = header->stripCount ? (header->lines + header->stripCount - 1u) / header->stripCount : header->lines;
        uint64_t bytes = rows * rowBytes;
        // A file may state a huge number of rows per strip to mean a single strip, so the size is
        // capped where it would exceed 32 bits.
        header->stripBytes = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)bytes;
    }
    header->xResolution = UsableResolution(header->xResolution);
    header->yResolution = UsableResolution(header->yResolution);
    // The copy keeps the unit as the reader stored it, even when the fallback below changes
    // resolutionUnit to inches.
    header->resolutionUnitCopy = (int16_t)header->resolutionUnit;
    header->xResolutionCopy = header->xResolution;
    header->yResolutionCopy = header->yResolution;
    uint16_t unit = header->resolutionUnit;
    // Without both resolutions the unit means nothing, so the image is treated as having no
    // absolute unit and gets 300 per inch.
    if (header->xResolution == 0 || header->yResolution == 0)
        unit = 1;
    record->widthUnit = record->heightUnit = unit == 3 ? JOBUNIT_MM : JOBUNIT_INCH;
    int embedded = (record->kind & JOB_TIFF_EMBEDDED_RECORD) != 0;
    if (unit == 1 || (unit != 2 && unit != 3)) {
        header->xResolution = header->yResolution = header->xResolutionCopy = header->yResolutionCopy = 300.0;
        header->resolutionUnit = 2;
        record->widthUnit = record->heightUnit = JOBUNIT_INCH;
    } else if (unit == 3 && !embedded) {
        // Turns pixels per centimetre into pixels per millimetre, to match the unit set above: 120
        // becomes 12, and 1200 pixels then measure 100 mm. The embedded record is left out, since
        // it brings its own dimensions.
        header->xResolution *= 0.1;
        header->yResolution *= 0.1;
        header->xResolutionCopy = header->xResolution;
        header->yResolutionCopy = header->yResolution;
    }
    if (!embedded) {
        header->width = header->pixelWidth / header->xResolution;
        header->height = header->lines / header->yResolution;
    }
    int sum = 0;
    for (int i = 0; i < planes; i++)
        sum += header->bitsPerPlane[i];
    if (bits > 8)
        header->flags2 |= JOBHDR_DEEP;
    // Files often give one depth for all planes. Three planes with depths 8, 0, 0 add up to 8 and
    // not 24, so the first depth is copied to each plane.
    if (planes * bits != sum && !(record->kind & JOB_PAGE_DESCRIPTION)) {
        for (int i = 0; i < planes; i++)
            header->bitsPerPlane[i] = (int16_t)bits;
        sum = planes * bits;
    }
    // The fourth plane of an RGB image does not count as colour, so its depth becomes 0 and 32
    // bits become 24. The row size was computed earlier and still includes it, as it must to step
    // through the data. This has to follow the evening-out above, which would undo it.
    if ((header->flags & JOBHDR_RGB) && planes == 4) {
        header->bitsPerPlane[3] = 0;
        sum -= bits;
    }
    if (sum != 1 && sum != 4) {
        int samples = sum / bits;
        // Allows one sample or three to eight. Two planes of 8 bits add up to 16, which gives 2
        // samples, and are reported as unsupported.
        if (sum % bits != 0 || !(samples == 1 || (samples >= 3 && samples <= 8))) {
            ReportJobError(IDS_BAD_BITS_PER_PIXEL, READER_CAPTION_OPENING_FILE, 0, 0);
            return 0;
        }
    }
    // One strip is described by the header fields alone; from two on, both tables are needed to
    // find the rest.
    if (header->stripCount >= 2 && (!header->stripOffsets || !header->stripByteCounts))
        return 0;
    // Kinds not listed here are replaced by plain JOB_RASTER. This comes before the colour bits
    // are added below, which would otherwise be lost.
    if (!(record->kind & (JOB_TIFF_EMBEDDED_RECORD | JOB_TARGA | JOB_TARGA_CMYK | JOB_PPM | JOB_BMP | JOB_JPEG)))
        record->kind = JOB_RASTER;
    record->width = header->width;
    record->height = header->height;
    record->pixelWidth = header->pixelWidth;
    record->lines = header->lines;
    record->dataOffset = header->dataOffset;
    int bitsPerPixel = bits * planes;
    record->bitsPerPixel = (int16_t)bitsPerPixel;
    // Equal values mean a single plane. With a palette it counts as a colour image, because the
    // indexes stand for RGB entries; without one it is grey.
    if (bits == bitsPerPixel) {
        if (header->paletteCount) {
            record->kind |= JOB_PALETTE;
            header->flags |= JOBHDR_RGB;
        } else {
            record->kind |= JOB_GREY;
            header->flags |= JOBHDR_GREY;
            if (record->kind & JOB_PALETTE)
                header->flags |= JOBHDR_RGB;
        }
    }
    if (!(header->flags & JOBHDR_LAB)) {
        if ((header->flags & JOBHDR_RGB) || bitsPerPixel == 3 * bits ||
            ((record->kind & JOB_PAGE_DESCRIPTION) && bitsPerPixel == 4 * bits)) {
            record->kind |= JOB_RGB;
            header->flags |= JOBHDR_RGB;
        }
    }
    int samples = bitsPerPixel / bits;
    // Relies on the flags for five to eight inks being neighbouring bits in rising order: 5
    // samples shift by 0, 8 samples by 3.
    if (samples >= 5 && samples <= 8)
        header->flags |= JOBHDR_5_INKS << (samples - 5);
    if (header->flags2 & JOBHDR_PLATE_SET)
        record->kind |= JOB_PLATE_FILES;
    // Rounds to the nearest whole number. The upper limit of 32767 in UsableResolution makes the
    // result fit 16 bits.
    record->xDpi = (int16_t)floor(header->xResolution + 0.5);
    record->yDpi = (int16_t)floor(header->yResolution + 0.5);
    // The mark is used up here, so the next raster file, which may come from another reader that
    // never resets it, does not inherit it.
    if (gInvertedInksPending) {
        record->kind |= JOB_INVERTED_INKS;
        gInvertedInksPending = 0;
    }
    if (record->kind & JOB_JPEG)
        header->flags |= JOBHDR_JPEG;
    return 1;
}
