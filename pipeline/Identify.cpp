// Job file identification over an open byte source: the reader table, the job
// records of the job in progress, the shared read buffer and the byte-order
// routines. The Win32 side (opening the file, the job error report) is in
// JobFileSource.cpp.
#include "pipeline/JobFile.h"
#include "pipeline/ByteSource.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/ReaderStrings.h"
#include "pipeline/JpegReader.h"
#include "shell/ByteOrder.h"
#include <stdlib.h>
#include <string.h>

// Reader order matters: the printer-ready escapes and the TIFF magic are exact,
// the loose raster headers come last, PPM after every other.
const JobFileReader gJobFileReaders[JOB_FILE_READER_COUNT] = {
    ReadPrintReadyHeader, // PJL, RTL or Marlo escapes at the file start
    ReadTiffHeader,       // "II"/"MM", 42
    ReadScitexCtHeader,   // "CT" at 80, four separations
    ReadJpegFileHeader,   // libjpeg reads a header of 1..4 components
    ReadPostScriptHeader, // "%!PS" after an optional binary EPS header / Ctrl-D
    ReadBmpHeader,        // "BM", size = file size, 40-byte info header
    ReadTargaHeader,      // image type 1, 2, 9, 10, 130 with matching depth
    ReadRaster80Header,   // 80-byte header fields
    ReadRaster104Header,  // 104-byte header fields
    ReadPdfHeader,        // "%PDF-" and a readable structure
    ReadPpmHeader,        // "P6" and three numbers
};

JobRecord gJobRecord = {0xFFFFFFFFu}; // -1 in the first word before the first job
JobHeader gJobHeader;
JobPageInfo gJobPageInfo;
JobPageExtent gJobPageSize;
uint8_t* gJobReadBuffer;
uint32_t gJobReadBufferSize;

enum { JOB_READ_BUFFER_SIZE = 32768, JOB_READ_BUFFER_MINIMUM = 4096 };

void FreeJobHeader(JobHeader* header)
{
    free(header->stripOffsets);
    free(header->stripByteCounts);
    free(header->palette);
    free(header->decoder);
    if (header->inlineProfile && header == &gJobHeader)
        SetJobInlineProfile(NULL);
    free(header->inlineProfile);
    FinishJpegDecode((JpegDecodeRecord*)header->jpegDecoder, 1);
    free(header->jpegDecoder);
    free(header->channelNames);
    // dcsPlates belongs to the plate-comment scanner, which releases it.
    memset(header, 0, sizeof *header);
}

static void ClearDeclined(JobHeader* header, JobRecord* record, JobPageInfo* pageInfo)
{
    uint32_t size = record->dataLength;
    FreeJobHeader(header);
    memset(record, 0, sizeof *record);
    memset(pageInfo, 0, sizeof *pageInfo);
    record->dataLength = size;
}

// "Invalid Illustration. Moving to error queue." built from its three texts.
static void ShowNotIdentified(const char* path)
{
    char line[512];
    char part[256];
    ShowMessageLine(MSGLINE_EMPHASISED, path);
    int n = LoadJobText(IDS_INVALID_ILLUSTRATION, line, 256);
    if (n > 0)
        line[n - 1] = '.';
    else
        line[0] = 0;
    const uint16_t parts[2] = {IDS_MOVING, IDS_TO_ERROR_QUEUE};
    for (int i = 0; i < 2; i++) {
        if (LoadJobText(parts[i], part, sizeof part) > 0) {
            strncat(line, " ", sizeof line - strlen(line) - 1);
            strncat(line, part, sizeof line - strlen(line) - 1);
        }
    }
    if (sizeof line - strlen(line) >= 2)
        strcat(line, ".");
    ShowMessageLine(0, line);
    SoundJobBeep();
}

uint32_t IdentifyJobSource(ByteSource* file, char* path, JobHeader* header, JobRecord* record,
                           JobPageInfo* pageInfo, int* readError)
{
    *readError = 0;
    for (int i = 0; i < JOB_FILE_READER_COUNT; i++) {
        SeekSource(file, 0);
        if (gJobFileReaders[i](file, path, header, record, pageInfo) == 1)
            break;
        ClearDeclined(header, record, pageInfo);
        if (!SeekSource(file, 0)) {
            ShowMessageLine(MSGLINE_EMPHASISED, path);
            ReportJobError(IDS_READ_ERROR, READER_CAPTION_OPENING_FILE, 0, 0);
            *readError = 1;
            break;
        }
    }
    return record->kind;
}

// Job sizes must stay within what lengths in 1/100 point can hold (about 7 km).
static int UsableJobSize(double size, uint8_t unit)
{
    double points = unit == JOBUNIT_POINT ? size : unit == JOBUNIT_MM ? size / 25.4 * 72.0 : size * 72.0;
    return points >= 0 && points <= 2.0e7;
}

// Steps of identification after the file is open: buffer, readers, result.
// Returns the kind; path is emptied when the file is not identified.
uint32_t IdentifyOpenJobFile(ByteSource* file, char* path, JobHeader* header, JobRecord* record,
                             JobPageInfo* pageInfo, JobPageExtent* extent, int keepBuffer)
{
    record->dataLength = file->size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)file->size;
    if (!keepBuffer) {
        uint32_t size = JOB_READ_BUFFER_SIZE;
        gJobReadBuffer = NULL;
        while (size >= JOB_READ_BUFFER_MINIMUM && !(gJobReadBuffer = (uint8_t*)malloc(size)))
            size -= 4096;
        if (!gJobReadBuffer) {
            gJobReadBufferSize = 0;
            ReportJobError(READER_MEMORY_ERROR, READER_CAPTION_MEMORY, 0, 0);
            return 0;
        }
        gJobReadBufferSize = size;
    }
    int readError = 0;
    IdentifyJobSource(file, path, header, record, pageInfo, &readError);
    if (record->kind && (!UsableJobSize(record->width, record->widthUnit) || !UsableJobSize(record->height, record->heightUnit)))
        ClearDeclined(header, record, pageInfo); // a size no length of the system can hold
    if (!readError && record->kind == 0)
        ShowNotIdentified(path);
    if (readError || record->kind == 0) {
        ClearDeclined(header, record, pageInfo);
        record->kind = 0;
        path[0] = 0;
    } else {
        int description = (record->kind & JOB_PAGE_DESCRIPTION) != 0;
        extent->width = (uint32_t)ConvertToHundredthPoints(record->width, description ? (double)record->originX : 0.0, record->widthUnit);
        extent->height =
            (uint32_t)ConvertToHundredthPoints(record->height, description ? (double)record->originY : 0.0, record->heightUnit);
        extent->scaledWidth = extent->width;
        extent->scaledHeight = extent->height;
    }
    if (!keepBuffer) {
        free(gJobReadBuffer);
        gJobReadBuffer = NULL;
        gJobReadBufferSize = 0;
    }
    record->dataLength = record->dataOffset <= record->dataLength ? record->dataLength - record->dataOffset : 0;
    return record->kind;
}

void ReverseBytes(const void* source, void* destination, int n)
{
    uint8_t temporary[8];
    if (n > 8)
        n = 8;
    if (n <= 0)
        return;
    memcpy(temporary, source, (size_t)n);
    for (int i = 0; i < n; i++)
        ((uint8_t*)destination)[i] = temporary[n - 1 - i];
}

uint16_t GetShortInOrder(const void* pointer, int swap)
{
    const uint8_t* p = (const uint8_t*)pointer;
    return swap & 1 ? GetBe16(p) : GetLe16(p);
}

uint32_t GetLongInOrder(const void* pointer, int swap)
{
    const uint8_t* p = (const uint8_t*)pointer;
    return swap & 1 ? GetBe32(p) : GetLe32(p);
}

double GetRealInOrder(const void* pointer, int size, int swap)
{
    uint8_t bytes[8];
    if (size != 4 && size != 8)
        return 0.0;
    if (swap & 1)
        ReverseBytes(pointer, bytes, size);
    else
        memcpy(bytes, pointer, (size_t)size);
    if (size == 4) {
        float value;
        memcpy(&value, bytes, 4);
        return value;
    }
    double value;
    memcpy(&value, bytes, 8);
    return value;
}
