// JPEG job files: the reader of the reader table (probe, resolution from the
// Photoshop, Exif or JFIF data, the embedded ICC profile joined from its APP2
// chunks) and the row decoder of the raster row reader. The marker parsing
// here works on the marker bytes libjpeg kept, every length checked against
// them; the libjpeg calls are in JpegDecoder.cpp.
#include "pipeline/JpegReader.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/ReaderStrings.h"
#include "pipeline/TiffReader.h"
#include "shell/ByteOrder.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>

// ReadJpegFileHeader fills the shared read buffer, has ProbeJpegStream parse the header from it
// and copies the resulting JpegImageInfo into the job header, together with a decode record that
// is still idle. During that probe the decoder layer calls back into the two marker functions
// here, which settle the resolution and join the profile. ReadJpegRows later delivers one row per
// call; its first call finds flag bit 0 clear and starts the decoder on the bytes already in the
// band.
int JpegDecodeCorrupt(JpegDecodeRecord* decode);


// Zero, negative, infinite and NaN values all fail, which lets the caller go on to the next source
// of a resolution.
static int UsableResolution(double value)
{
    return isfinite(value) && value >= 0.01 && value <= 32767.0;
}

// Photoshop resource 1005 (resolution information) of an APP13 marker.
static int PhotoshopResolution(const JpegMarkerData* marker, double* x, double* y)
{
    const uint8_t* data = marker->data;
    uint32_t length = marker->length;
    // 24 bytes is the smallest resource that can hold the values: signature 4, id 2, empty name 2,
    // size 4, data 12.
    for (uint32_t at = 0; at + 24 <= length; at++) {
        if (memcmp(data + at, "8BIM", 4) != 0)
            continue;
        if (GetBe16(data + at + 4) != 1005)
            continue;
        // The name is a length byte plus its characters, padded to an even total: an empty name
        // takes 2 bytes, one of 4 characters takes 6. With an empty name the size stands at offset
        // 8 and the values at 12.
        uint32_t name = 1u + data[at + 6];
        name += name & 1;
        uint64_t sizeAt = (uint64_t)at + 6 + name;
        uint64_t values = sizeAt + 4;
        if (values + 12 > length)
            return 0;
        uint32_t size = GetBe32(data + sizeAt);
        // The subtraction cannot wrap, since values + 12 was found to fit. Both resolutions are
        // 16.16 fixed point, so the words 300 and 32768 give 300.5.
        if (size < 12 || size > length - values)
            return 0;
        *x = GetBe16(data + values) + GetBe16(data + values + 2) / 65536.0;
        *y = GetBe16(data + values + 8) + GetBe16(data + values + 10) / 65536.0;
        return UsableResolution(*x) && UsableResolution(*y);
    }
    return 0;
}

// XResolution, YResolution and ResolutionUnit of the first Exif directory.
static int ExifResolution(const JpegMarkerData* marker, double* x, double* y)
{
    const uint8_t* data = marker->data;
    uint32_t length = marker->length;
    if (length < 4 || memcmp(data, "Exif", 4) != 0)
        return 0;
    // Skips the zero bytes after "Exif" up to the byte order letters; every offset below counts
    // from there.
    uint32_t at = 4;
    while (at < length && !((data[at] >= 'A' && data[at] <= 'Z') || (data[at] >= 'a' && data[at] <= 'z')))
        at++;
    if ((uint64_t)at + 8 > length)
        return 0;
    const uint8_t* tiff = data + at;
    uint32_t size = length - at;
    int swap;
    if (memcmp(tiff, "MM", 2) == 0)
        swap = 1;
    else if (memcmp(tiff, "II", 2) == 0)
        swap = 0;
    else
        return 0;
    if (GetShortInOrder(tiff + 2, swap) != 42)
        return 0;
    uint32_t ifd = GetLongInOrder(tiff + 4, swap);
    if ((uint64_t)ifd + 2 > size)
        return 0;
    uint32_t entries = GetShortInOrder(tiff + ifd, swap);
    int haveX = 0, haveY = 0, haveUnit = 0;
    // Inches apply when the directory has no unit entry.
    uint32_t unit = 2;
    for (uint32_t i = 0; i < entries && !(haveX && haveY && haveUnit); i++) {
        uint64_t e = (uint64_t)ifd + 2 + 12ull * i;
        // A directory cut short ends the search but keeps the values found so far.
        if (e + 12 > size)
            break;
        const uint8_t* entry = tiff + e;
        uint16_t tag = GetShortInOrder(entry, swap), type = GetShortInOrder(entry + 2, swap);
        uint32_t count = GetLongInOrder(entry + 4, swap);
        // A rational does not fit the entry's four value bytes, so the entry holds the offset of a
        // numerator and a denominator: 720000 over 10000 gives 72.
        if ((tag == 282 || tag == 283) && type == 5) {
            uint32_t offset = GetLongInOrder(entry + 8, swap);
            if ((uint64_t)offset + 8 > size)
                continue;
            int32_t numerator = (int32_t)GetLongInOrder(tiff + offset, swap);
            int32_t denominator = (int32_t)GetLongInOrder(tiff + offset + 4, swap);
            if (denominator == 0)
                continue;
            double value = (double)numerator / denominator;
            if (tag == 282) {
                *x = value;
                haveX = 1;
            } else {
                *y = value;
                haveY = 1;
            }
        } else if (tag == 296 && (type == 3 || type == 4) && count == 1) {
            // A short fills only the first two value bytes. In MM order, 00 02 00 00 is 2 as a
            // short but 131072 as a long.
            unit = type == 3 ? GetShortInOrder(entry + 8, swap) : GetLongInOrder(entry + 8, swap);
            haveUnit = 1;
        }
    }
    // Unit 1 (none) makes the values an aspect ratio, as a JFIF density
    // without a unit is: no resolution.
    if (!haveX || !haveY || unit == 1)
        return 0;
    // Unit 3 is per centimetre: 118 becomes 299.72 per inch.
    if (unit == 3) {
        *x *= 2.54;
        *y *= 2.54;
    }
    return UsableResolution(*x) && UsableResolution(*y);
}

// The resolution that the first marker of that kind gives in x and y; false
// when that marker is missing or gives none.
static bool FirstMarkerResolution(const JpegMarkerData* markers, int count, uint8_t kind,
                                  int (*resolution)(const JpegMarkerData*, double*, double*), double* x, double* y)
{
    for (int i = 0; i < count; i++)
        if (markers[i].marker == kind)
            return resolution(&markers[i], x, y) != 0;
    return false;
}

void GetJpegResolutionFromMarkers(const JpegMarkerData* markers, int count, int densityUnit, uint16_t xDensity,
                                  uint16_t yDensity, JpegImageInfo* info)
{
    info->xResolution = info->yResolution = 72.0;
    double x = 0, y = 0;
    // A failed attempt may leave values in x and y; they are used only after a success.
    if (FirstMarkerResolution(markers, count, 0xED, PhotoshopResolution, &x, &y) ||
        FirstMarkerResolution(markers, count, 0xE1, ExifResolution, &x, &y)) {
        info->xResolution = x;
        info->yResolution = y;
        return;
    }
    if (densityUnit != 0) {
        double factor = densityUnit == 2 ? 2.54 : 1.0;
        if (xDensity)
            info->xResolution = xDensity * factor;
        if (yDensity)
            info->yResolution = yDensity * factor;
        if (densityUnit == 2) {
            if (!xDensity)
                info->xResolution *= 2.54;
            if (!yDensity)
                info->yResolution *= 2.54;
        }
    }
}

void CollectJpegIccProfileFromMarkers(const JpegMarkerData* markers, int count, JpegImageInfo* info)
{
    static const char signature[12] = "ICC_PROFILE"; // with its terminating NUL
    int expected = 1, chunks = 0, total = 0;
    uint64_t sum = 0;
    // A chunk's total is a single byte, so at most 255 entries are filled.
    const JpegMarkerData* parts[256];
    for (int i = 0; i < count; i++) {
        const JpegMarkerData* m = &markers[i];
        if (m->marker != 0xE2 || m->length < 14 || memcmp(m->data, signature, 12) != 0)
            continue;
        int sequence = m->data[12], of = m->data[13];
        // Chunks must arrive in order 1, 2, 3 and agree on the total. A gap or repeat stops the
        // collection, and the count test below then drops the whole profile.
        if (sequence != expected || (chunks && of != total) || of == 0)
            break;
        total = of;
        parts[chunks++] = m;
        sum += m->length - 14;
        expected++;
        if (chunks == total || chunks == 255)
            break;
    }
    // 18 bytes are the 14 of the chunk head plus the profile's own size field, read next.
    if (chunks == 0 || chunks != total || parts[0]->length < 18)
        return;
    // The size the profile declares must equal the joined bytes, which also keeps the sum within
    // 32 bits; 128 is the length of an ICC header.
    if (GetBe32(parts[0]->data + 14) != sum || sum < 128)
        return;
    uint8_t* profile = (uint8_t*)malloc((size_t)sum);
    if (!profile)
        return;
    uint64_t at = 0;
    for (int i = 0; i < chunks; i++) {
        memcpy(profile + at, parts[i]->data + 14, parts[i]->length - 14);
        at += parts[i]->length - 14;
    }
    info->profile = profile;
    // The size counts a head that the buffer does not contain; ReadJpegFileHeader subtracts it
    // again before storing the profile.
    info->profileSize = INLINE_PROFILE_HEAD + (uint32_t)sum;
    info->flags |= 2;
}

int ReadJpegFileHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    (void)path;
    (void)pageInfo;
    if (!gJobReadBuffer || gJobReadBufferSize < 16)
        return 0;
    int64_t got = ReadSource(file, gJobReadBuffer, gJobReadBufferSize);
    if (got <= 9 || gJobReadBuffer[0] != 0xFF || gJobReadBuffer[1] != 0xD8)
        return 0;
    JpegImageInfo info;
    if (!ProbeJpegStream(file, gJobReadBuffer, (uint32_t)got, &info))
        return 0;
    record->kind = JOB_JPEG | JOB_RASTER;
    // One block holds the record and, right behind it, the libjpeg objects, where the decoder
    // layer looks for them. Zeroed flags mark the decode as not started.
    JpegDecodeRecord* decode = (JpegDecodeRecord*)calloc(1, sizeof(JpegDecodeRecord) + GetJpegDecoderSize());
    if (!decode) {
        free(info.profile);
        return 0;
    }
    // From here the header holds the record, so the later return does not free it.
    header->jpegDecoder = decode;
    header->pixelWidth = info.width;
    // The whole image counts as one strip.
    header->lines = header->rowsPerStrip = info.height;
    header->xResolution = info.xResolution;
    header->yResolution = info.yResolution;
    header->resolutionUnit = 2;
    header->planes = (int16_t)info.components;
    for (uint32_t i = 0; i < info.components; i++)
        header->bitsPerPlane[i] = 8;
    header->planarConfig = 1;
    header->stripCount = 1;
    if (info.profile) {
        StoreInlineProfile(header, info.profile, info.profileSize - INLINE_PROFILE_HEAD);
        free(info.profile);
    }
    return CompleteRasterJobRecord(header, record) != 0 ? 1 : 0;
}

int ReadJpegRows(JpegDecodeRecord* decode, BandBuffer* band, PlaneRow* row)
{
    if (!decode)
        return 0;
    decode->rowBytes = band->rowBytes;
    // Rows go to the end of the band, because its front holds the stream's first bytes, which
    // libjpeg reads as input.
    decode->row = band->data + band->size - band->rowBytes;
    if (!(decode->flags & 1)) {
        ByteSource* file = band->planes[0] != -1 ? (ByteSource*)band->planes[0] : NULL;
        if (!file || !StartJpegDecode(decode, file, band->data, band->total))
            return 0;
        // The dimensions are known only after the start, so this stands before the first row is
        // written: 4000 pixels of 3 components need 12000 bytes.
        if ((uint64_t)decode->width * decode->components > band->rowBytes)
            return 0;
    }
    int ok = ReadJpegScanlines(decode);
    if (!ok) {
        // Only corrupt data is reported here; other failures just return 0.
        if (JpegDecodeCorrupt(decode))
            ReportJobError(IDS_JPEG_DATA_ERROR, READER_CAPTION_OPENING_FILE, 0, 0);
        return 0;
    }
    if (decode->components == 1 || decode->components == 4) {
        uint8_t* p = decode->row;
        for (uint32_t i = 0; i < decode->rowBytes; i++)
            p[i] = gInvertTable[p[i]];
    }
    // The row is not copied: the next call writes over the same place.
    row->channel[0] = decode->row;
    return 1;
}
