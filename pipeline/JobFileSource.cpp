// The Win32 side of job-file identification: byte sources over file handles,
// opening the job file, the once-per-job error report, texts and the beep.
// Everything that parses bytes lives in the windows-free reader files.
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/PsHeader.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/RasterReaders.h"
#include "pipeline/RowReader.h"
#include "shell/Files.h"
#include "pipeline/ReaderServices.h"
#include "pipeline/ReaderStrings.h"

// Job files are read through byte sources built on Win32 handles, so the parsing routines get only
// the ByteSource base with its read and seek pointers filled in. Identification, the title readers
// and the plate opening all take a source from OpenJobFileSource and give it back through
// CloseJobFileSource; only OpenPlateFiles leaves one open, until ClosePlateFiles. They share
// gJobRecord: its dataOffset must be filled before OpenPlateFiles runs, and one of its state bits
// silences repeated error reports.
extern HWND gMainWindow;
extern HINSTANCE gResourceInstance;
int ShowMessageBox(HINSTANCE instance, HWND owner, UINT textId, UINT captionId, const char* extraText, UINT type);

// The cast holds because base is the first member of FileByteSource. A failed read gives -1 and
// the end of the file 0; position moves by the bytes really read, so it stays in step with the
// handle after a short read.
static int64_t ReadFileSource(ByteSource* source, void* buffer, uint32_t count)
{
    FileByteSource* file = (FileByteSource*)source;
    DWORD got = 0;
    if (!ReadFile(file->handle, buffer, count, &got, NULL))
        return -1;
    source->position += got;
    return got;
}

static int SeekFileSource(ByteSource* source, uint64_t offset)
{
    FileByteSource* file = (FileByteSource*)source;
    LARGE_INTEGER to;
    // Windows would accept a position past the end, so the limit is kept here: with a size of 100,
    // offset 100 is allowed and 101 refused, leaving handle and position as they were.
    if (offset > source->size)
        return 0;
    to.QuadPart = (LONGLONG)offset;
    if (!SetFilePointerEx(file->handle, to, NULL, FILE_BEGIN))
        return 0;
    source->position = offset;
    return 1;
}

int OpenFileByteSource(FileByteSource* source, void* handle)
{
    LARGE_INTEGER size, zero, here;
    zero.QuadPart = 0;
    // Moving by zero from the current position only asks where the handle stands. On failure the
    // source is not filled and the handle still belongs to the caller.
    if (!GetFileSizeEx((HANDLE)handle, &size) || !SetFilePointerEx((HANDLE)handle, zero, &here, FILE_CURRENT))
        return 0;
    source->base.read = ReadFileSource;
    source->base.seek = SeekFileSource;
    source->base.size = (uint64_t)size.QuadPart;
    source->base.position = (uint64_t)here.QuadPart;
    source->handle = handle;
    return 1;
}

FileByteSource* OpenJobFileSource(const char* path)
{
    HANDLE handle = OpenFileWithWarning(path, 0, 1, 0); // quiet: the callers report
    if (handle == INVALID_HANDLE_VALUE)
        return NULL;
    FileByteSource* source = (FileByteSource*)calloc(1, sizeof *source);
    // Until the source is complete nobody else owns the handle, so both are released here; free
    // accepts the null of a failed calloc.
    if (!source || !OpenFileByteSource(source, handle)) {
        free(source);
        CloseHandle(handle);
        return NULL;
    }
    return source;
}

void CloseJobFileSource(FileByteSource* source)
{
    if (!source)
        return;
    CloseFileHandle((HANDLE)source->handle);
    free(source);
}

uint32_t IdentifyJobFile(char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo,
                         JobPageExtent* extent, int keepBuffer)
{
    // The global records own what the last identification allocated; records
    // of other callers are cleared as they are (their owner frees them).
    memset(record, 0, sizeof *record);
    if (header == &gJobHeader)
        FreeJobHeader(header);
    // This must follow FreeJobHeader, which needs the header's pointers to release their blocks.
    memset(header, 0, sizeof *header);
    memset(pageInfo, 0, sizeof *pageInfo);
    FileByteSource* file = OpenJobFileSource(path);
    // An empty file is reported as not found, like one that cannot be opened. On this path extent
    // is not written.
    if (!file || file->base.size == 0) {
        if (gSpoolerThreadRunning) {
            char line[512];
            int n = LoadJobText(IDS_FILE_NOT_FOUND, line, 256);
            // The path overwrites the text's terminator: a text of 20 characters leaves 492 bytes
            // for path and NUL, and a longer path is cut.
            lstrcpynA(line + n, path, (int)sizeof line - n);
            ShowMessageLine(MSGLINE_EMPHASISED, line);
        } else {
            ShowMessageBox(gResourceInstance, gMainWindow, IDS_FILE_NOT_FOUND, READER_CAPTION_OPEN, path,
                           MB_OK | MB_ICONWARNING);
        }
        CloseJobFileSource(file);
        path[0] = 0;
        return 0;
    }
    uint32_t kind = IdentifyOpenJobFile(&file->base, path, header, record, pageInfo, extent, keepBuffer);
    CloseJobFileSource(file);
    return kind;
}

// quiet outranks force but suppresses only the message box; the messages window still gets its
// line. A line shown replaces the box's answer with 1.
int ReportJobError(uint16_t textId, uint16_t captionId, int force, int quiet)
{
    int result = 0;
    if (gJobRecord.state & JOBSTATE_ERROR_REPORTED)
        return 0;
    if ((!gSpoolerThreadRunning || force) && !quiet)
        result = ShowMessageBox(gResourceInstance, gMainWindow, textId, captionId, NULL, MB_OK | MB_ICONWARNING);
    char line[257];
    if (LoadJobText(textId, line, sizeof line) > 0) {
        ShowMessageLine(0, line);
        result = 1;
    }
    gJobRecord.state |= JOBSTATE_ERROR_REPORTED;
    return result;
}

int LoadJobText(uint16_t id, char* buffer, int size)
{
    buffer[0] = 0;
    HINSTANCE instance = gResourceInstance ? gResourceInstance : GetModuleHandleA(NULL);
    return LoadStringA(instance, id, buffer, size);
}

void SoundJobBeep(void)
{
    MessageBeep(MB_OK);
}

int ReadPostScriptTitle(const char* path, char* title)
{
    FileByteSource* file = OpenJobFileSource(path);
    if (!file)
        return 0;
    // The result says only that the file has bytes, not that a title was found.
    int ok = file->base.size > 0;
    if (ok)
        ScanPostScriptTitle(&file->base, title, 256);
    CloseJobFileSource(file);
    return ok;
}

int ReadScitexCtTitle(const char* path, char* title)
{
    FileByteSource* file = OpenJobFileSource(path);
    if (!file)
        return 0;
    int found = ReadScitexCtName(&file->base, title, 81);
    CloseJobFileSource(file);
    return found;
}

// Plate and job files of a raster pass. Entry 0 is the job file itself; the
// plate files of a plate set are opened by the plate-set code into the
// further entries. Each open entry holds a FileByteSource pointer.
int OpenPlateFiles(intptr_t* handles, const char* path)
{
    // Every entry is set before the open, so ClosePlateFiles can run after a failure too.
    for (int i = 0; i < BAND_MAX_PLANES; i++)
        handles[i] = -1;
    FileByteSource* file = OpenJobFileSource(path);
    if (!file)
        return 0;
    if (!SeekSource(&file->base, gJobRecord.dataOffset)) {
        CloseJobFileSource(file);
        ReportJobError(IDS_READ_ERROR, READER_CAPTION_OPENING_FILE, 1, 0);
        return 0;
    }
    handles[0] = (intptr_t)file;
    return 1;
}

void ClosePlateFiles(intptr_t* handles)
{
    for (int i = 0; i < BAND_MAX_PLANES; i++) {
        // Zero counts as unopened as well, so a cleared array is accepted; resetting to -1 keeps a
        // second call from closing a source twice.
        if (handles[i] != -1 && handles[i] != 0)
            CloseJobFileSource((FileByteSource*)handles[i]);
        handles[i] = -1;
    }
    ResetPlateStrips();
    gJobRecord.kind &= ~JOB_PLATE_FILES;
}
