// DSC plate files and pre-separated pages: DCS plate comments of PostScript
// jobs and the companion plate files of 1-bit TIFF plates.
#pragma once
#include <stdint.h>
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"

// 1 when the file's DSC comments list plate entries (a DCS 2.0 file).
int ScanDcsPlateComments(ByteSource* file, JobHeader* header, JobRecord* record, uint64_t limit);
// The number of plates of the set a 1-bit TIFF plate belongs to (1: the file
// alone); with more the current plate set holds them.
int FindCompanionPlateFiles(const char* path, JobHeader* header, JobRecord* record);
