// Helpers of the other raster readers (Scitex CT blocks and name, the 80-byte
// raster's colour table). The readers themselves are declared in JobFile.h.
#pragma once
#include <stdint.h>

struct ByteSource;
struct JobHeader;
struct JobRecord;

// Reads count blocks of blockSize bytes from the file position into buffer; 0 on a short read.
int ReadCtBlocks(ByteSource* file, JobHeader* header, JobRecord* record, uint8_t* buffer, uint32_t blockSize,
                 uint32_t count);
// The name field of a Scitex CT file (80 bytes, blanks cut); 1 when not empty.
int ReadScitexCtName(ByteSource* file, char* title, int titleSize);
// Reads the colour table at 3080 into 8-byte entries at the start of gJobReadBuffer; the count.
int ReadRaster80ColourTable(ByteSource* file);
