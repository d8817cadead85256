// DSC plate files and pre-separated pages: DCS plate comments of PostScript
// jobs and the companion plate files of 1-bit TIFF plates.
#pragma once
#include <stdint.h>
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"

// How far into a job of size bytes its DCS plate comments are looked for: a
// quarter of the file, at least 4 MB.
inline uint64_t DcsScanLimit(uint64_t size) { return size / 4 > 4194304 ? size / 4 : 4194304; }
// 1 when the file's DSC comments list plate entries (a DCS 2.0 file).
int ScanDcsPlateComments(ByteSource* file, JobHeader* header, JobRecord* record, uint64_t limit);
// The number of plates of the set a 1-bit TIFF plate belongs to (1: the file
// alone); with more the current plate set holds them.
int FindCompanionPlateFiles(const char* path, JobHeader* header, JobRecord* record);
// The current set's extra-ink plates (slots 4..7), by the colour names their
// files carry, on the job's ink group: a plate whose name is another channel
// of the group moves there; one whose name is none (a light ink, an ink of
// another group) becomes a spot plate of the spot colour of its name, not
// printed when the list has none.
void MapCompanionPlatesToJobInks();

// The plates a DCS 2.0 file embeds, from its "%%PlateFile:" comments, with
// the custom colours its "%%CMYKCustomColor:" comments give.
enum { DCS_MAX_PLATES = 38, DCS_SPOT_PLATE = 1 };
struct DcsPlateEntry {
    uint8_t flags;      // DCS_SPOT_PLATE
    int32_t ink;        // 1..8 the installed ink of that channel, 9 and up spot plates in order (set by the caller)
    char name[64];      // the plate's colour name
    int16_t custom[8];  // C, M, Y, K in 1/100 %, then 0 (a spot plate's custom colour)
    int32_t hasCustom;  // a "%%CMYKCustomColor:" line gave the custom colour
    uint32_t offset;    // the plate's data in the file
    uint32_t length;
};
struct DcsPlateList {
    int32_t plateCount;
    int32_t spotPlateCount;
    uint32_t smallestOffset;
    DcsPlateEntry entries[DCS_MAX_PLATES];
};
// Reads the plate list from the source's position: the header's comments up
// to "%%EndComments", within limit bytes; the position is restored. Returns
// the plate count, 0 when there is none or a "%%PlateFile:" line is
// malformed (not "EPS", or no '#' before the offset). Further lines past 38
// plates are ignored. The ink numbers are left 0 for the caller to map.
int ReadDcsPlateList(ByteSource* file, uint64_t limit, DcsPlateList* list);
// 1 when a "%%PlateColor:" comment occurs within limit bytes from the
// source's position (a job whose pages are plates); the position is restored.
int HasPlateColorComments(ByteSource* file, uint64_t limit);
