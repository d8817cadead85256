// The passes of a pre-separated DCS 2.0 job (see DcsPlatePass.h). A plate's
// page comes from the interpreter as grey bands; it is written as an
// uncompressed 8-bit TIFF whose samples are the ink (0 none, 255 full), in
// the temporary folder, and becomes the plate of its ink in the current set.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "pipeline/DcsPlatePass.h"
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "pipeline/BandRender.h"
#include "pipeline/ByteSource.h"
#include "pipeline/DscPlates.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/NameTemplates.h"
#include "pipeline/PlateSets.h"
#include "pipeline/ReaderServices.h"
#include "resources/plovadlg.h"
#include "shell/ByteOrder.h"
#include "shell/SettingsVariables.h"

namespace {

enum { TIFF_ENTRIES = 12, TIFF_RATIONALS = 2 + TIFF_ENTRIES * 12 + 4 + 8, TIFF_DATA = TIFF_RATIONALS + 16 };

struct DcsPass {
    DcsPlateList plates;
    int next;                 // the plate the next pass interprets
    int slot;                 // the plate set slot of the plate in hand
    bool failed;              // a plate could not be stored
    bool plateJobPending;     // the set prints next, with the job's records replaced
    JobRecord record;         // the job's own records, put back after the plates
    JobHeader header;
    char path[MAX_PATH];      // the job file
    HANDLE file;
    uint32_t width, lines, rowsWritten;
    std::vector<uint8_t> row; // a plate row as ink
};
DcsPass gDcs = {};

// Each entry's ink number, and its slot's spot colour for spot plates (a
// custom colour the list lacks is added, pinned, with the file's values).
void MapPlates(DcsPlateList* list, PlateSet* set) {
    list->spotPlateCount = 0;
    for (int i = 0; i < list->plateCount; ++i) {
        DcsPlateEntry* entry = &list->entries[i];
        entry->ink = PlateOfInkName(entry->name);
        if (entry->ink) continue;
        entry->flags |= DCS_SPOT_PLATE;
        entry->ink = 9 + list->spotPlateCount++;
        if (entry->ink > PLATE_SLOTS) continue;
        int position = FindSpotColor(entry->name, 1);
        if (position < 0 && entry->hasCustom) {
            SpotColorSpec spec = {};
            for (int c = 0; c < 4; ++c) spec.inks[c] = entry->custom[c];
            spec.flags = SPOT_PINNED;
            if (AddSpotColor(&spec, entry->name)) position = FindSpotColor(entry->name, 0);
        }
        set->spotIndex[entry->ink - 1] = (int16_t)(position + 1);
    }
}

// A plate that gets a pass: one within the set's slots, a spot plate only
// with a spot colour.
bool PlatePrints(const DcsPlateEntry& entry, const PlateSet& set) {
    return entry.ink <= PLATE_SLOTS && (!(entry.flags & DCS_SPOT_PLATE) || set.spotIndex[entry.ink - 1] > 0);
}

void ClearCurrentSet() {
    PlateSet& set = gCurrentPlateSet;
    uint16_t plateResolution[2] = {set.plateResolution[0], set.plateResolution[1]};
    uint16_t fullResolution[2] = {set.fullResolution[0], set.fullResolution[1]};
    memset(&set, 0, sizeof set);
    memcpy(set.plateResolution, plateResolution, sizeof plateResolution);
    memcpy(set.fullResolution, fullResolution, sizeof fullResolution);
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// The TIFF head of a plate of width x lines: one strip at TIFF_DATA.
bool WritePlateHead(HANDLE file, uint32_t width, uint32_t lines, uint32_t xDpi, uint32_t yDpi) {
    uint8_t head[TIFF_DATA] = {'I', 'I', 42, 0};
    PutLe32(head + 4, 8);
    PutLe16(head + 8, TIFF_ENTRIES);
    static const uint16_t kTags[TIFF_ENTRIES][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3}, {273, 4},
                                                    {277, 3}, {278, 4}, {279, 4}, {282, 5}, {283, 5}, {296, 3}};
    const uint32_t values[TIFF_ENTRIES] = {width, lines, 8, 1, 0, TIFF_DATA, 1, lines, width * lines,
                                           TIFF_RATIONALS, TIFF_RATIONALS + 8, 2};
    for (int i = 0; i < TIFF_ENTRIES; ++i) {
        uint8_t* entry = head + 10 + i * 12;
        PutLe16(entry, kTags[i][0]);
        PutLe16(entry + 2, kTags[i][1]);
        PutLe32(entry + 4, 1);
        if (kTags[i][1] == 3) PutLe16(entry + 8, values[i]);
        else PutLe32(entry + 8, values[i]);
    }
    PutLe32(head + TIFF_RATIONALS, xDpi), PutLe32(head + TIFF_RATIONALS + 4, 1);
    PutLe32(head + TIFF_RATIONALS + 8, yDpi), PutLe32(head + TIFF_RATIONALS + 12, 1);
    return WriteAll(file, head, sizeof head);
}

void ClosePlateFile() {
    if (gDcs.file && gDcs.file != INVALID_HANDLE_VALUE) CloseHandle(gDcs.file);
    gDcs.file = nullptr;
}

// The job's records as they were before its plates were read.
void PutJobBack() {
    gJobRecord.dataOffset = gDcs.record.dataOffset;
    gJobRecord.dataLength = gDcs.record.dataLength;
    gJobRecord.kind &= ~JOB_PRESEPARATED_PASS;
    gPreSeparatedJob = 0;
    gPlateOfPage = 0;
    gDcs.next = 0;
}

} // namespace

int BeginDcsPlatePass(const char* path) {
    PlateSet& set = gCurrentPlateSet;
    if (gDcs.next == 0) {
        gDcs.record = gJobRecord;
        gDcs.header = gJobHeader;
        gDcs.failed = false;
        lstrcpynA(gDcs.path, path, sizeof gDcs.path);
        FileByteSource* file = OpenJobFileSource(path);
        int count = 0;
        if (file) {
            if (SeekSource(&file->base, gJobRecord.dataOffset))
                count = ReadDcsPlateList(&file->base, DcsScanLimit(file->base.size), &gDcs.plates);
            CloseJobFileSource(file);
        }
        if (!count) {
            ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
            gJobRecord.kind &= ~JOB_PRESEPARATED_PASS;
            return 0;
        }
        ClearCurrentSet();
        lstrcpynA(set.jobFileName, path, sizeof set.jobFileName);
        set.page = 0;
        char folder[MAX_PATH];
        lstrcpynA(folder, TemporaryDirectory, sizeof folder);
        if (!folder[0]) GetTempPathA(sizeof folder, folder);
        lstrcpynA(set.baseFolder, folder, sizeof set.baseFolder);
        MapPlates(&gDcs.plates, &set);
    }
    // Plates that get no pass are skipped.
    while (gDcs.next < gDcs.plates.plateCount && !PlatePrints(gDcs.plates.entries[gDcs.next], set)) ++gDcs.next;
    if (gDcs.next >= gDcs.plates.plateCount) {
        PutJobBack();
        ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
        return 0;
    }
    const DcsPlateEntry& entry = gDcs.plates.entries[gDcs.next];
    gDcs.slot = entry.ink - 1;
    gPlateOfPage = entry.ink;
    gPreSeparatedJob = 1;
    gJobRecord.kind |= JOB_PRESEPARATED_PASS;
    gJobRecord.dataOffset = entry.offset;
    gJobRecord.dataLength = entry.length;
    lstrcpynA(set.plateLabel, entry.name, sizeof set.plateLabel);
    ++gDcs.next;
    return 1;
}

int StoreDcsPlateBand(int endLine, int startLine, const uint8_t* data, uint32_t bytes) {
    if (gDcs.failed) return 0;
    PlateSet& set = gCurrentPlateSet;
    if (!gDcs.file) {
        char name[64];
        snprintf(name, sizeof name, "~qmdcs%lu_%d.tif", (unsigned long)GetCurrentProcessId(), gDcs.slot + 1);
        lstrcpynA(set.fileNames[gDcs.slot], name, sizeof set.fileNames[gDcs.slot]);
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s%s%s", set.baseFolder,
                 set.baseFolder[0] && set.baseFolder[lstrlenA(set.baseFolder) - 1] != '\\' ? "\\" : "", name);
        gDcs.width = gJobHeader.pixelWidth - (uint32_t)(gJobHeader.padX > 0 ? gJobHeader.padX : 0);
        gDcs.lines = gJobRecord.lines;
        gDcs.rowsWritten = 0;
        gDcs.file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (gDcs.file == INVALID_HANDLE_VALUE ||
            !WritePlateHead(gDcs.file, gDcs.width, gDcs.lines, (uint32_t)gJobRecord.xDpi, (uint32_t)gJobRecord.yDpi)) {
            ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_ERROR, 1, 0);
            gDcs.failed = true;
            return 0;
        }
    }
    uint32_t rows = (uint32_t)(startLine > endLine ? startLine - endLine : endLine - startLine);
    uint32_t stride = gJobHeader.bytesPerRow;
    if (stride && bytes / stride < rows) rows = bytes / stride;
    gDcs.row.resize(gDcs.width);
    for (uint32_t y = 0; y < rows && gDcs.rowsWritten < gDcs.lines; ++y, ++gDcs.rowsWritten) {
        const uint8_t* light = data + (size_t)y * stride;
        for (uint32_t x = 0; x < gDcs.width; ++x) gDcs.row[x] = (uint8_t)(255 - light[x]);
        if (!WriteAll(gDcs.file, gDcs.row.data(), gDcs.width)) {
            ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_ERROR, 1, 0);
            gDcs.failed = true;
            return 0;
        }
    }
    return 1;
}

int EndDcsPlatePass(const char* path, int ok) {
    PlateSet& set = gCurrentPlateSet;
    bool stored = gDcs.file && !gDcs.failed && gDcs.rowsWritten == gDcs.lines;
    ClosePlateFile();
    if (ok && stored) {
        set.present[gDcs.slot] = 1;
        ++set.plateCount;
        if (gDcs.slot >= 8) ++set.spotPlateCount;
        set.dataOffset[gDcs.slot] = TIFF_DATA;
        set.stripSize[gDcs.slot] = gDcs.width * gDcs.lines;
        set.stripCount[gDcs.slot] = 1;
    } else if (ok) {
        ok = 0; // the plate's page did not come out whole
        if (!gDcs.failed) ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
    }
    bool more = false;
    for (int i = gDcs.next; ok && i < gDcs.plates.plateCount && !more; ++i) more = PlatePrints(gDcs.plates.entries[i], set);
    if (ok && more) return 1; // the next plate's pass follows
    PutJobBack();
    if (!ok || !CheckPlateFiles(path)) {
        DeletePlateFiles();
        return 0;
    }
    // The set prints as a raster job of its plates.
    char first[MAX_PATH] = "";
    for (int slot = 0; slot < PLATE_SLOTS && !first[0]; ++slot)
        if (set.present[slot])
            snprintf(first, sizeof first, "%s%s", set.baseFolder, set.fileNames[slot]);
    JobHeader header = {};
    JobRecord record = {};
    JobPageInfo pageInfo = {};
    JobPageExtent extent = {};
    gCheckingPlateFiles = 1;
    uint32_t kind = IdentifyJobFile(first, &header, &record, &pageInfo, &extent, 1);
    gCheckingPlateFiles = 0;
    if (!(kind & JOB_RASTER)) {
        FreeJobHeader(&header);
        DeletePlateFiles();
        ReportJobError(IDS_PRESEPARATED_ERROR, IDS_CAPTION_ERROR, 0, 0);
        return 0;
    }
    record.state = gJobRecord.state;
    record.kind |= JOB_PLATE_FILES;
    gJobRecord = record;
    gJobHeader = header;
    gDcs.plateJobPending = true;
    return 1;
}

void EndDcsPlateJob() {
    if (!gDcs.plateJobPending) return;
    gDcs.plateJobPending = false;
    if (lstrcmpiA(gCurrentPlateSet.jobFileName, gDcs.path) == 0) DeletePlateFiles();
    FreeJobHeader(&gJobHeader);
    uint32_t state = gJobRecord.state;
    // The job's passes are done; its next print reads the plates again.
    gJobRecord = gDcs.record;
    gJobRecord.kind &= ~JOB_PRESEPARATED_PASS;
    gJobRecord.state = state;
    gJobHeader = gDcs.header;
}
