// Raster row reading: the job-data chunk reader (sequential data, strips in
// table order, Targa rows through a row table, plate files), the row reader
// that runs the job's decoder and points the PlaneRow at each row, and the
// PackBits/Targa, LZW and palette-run decoders. No system header here.
#pragma once
#include <stdint.h>

struct BandBuffer;
struct ByteSource;
struct JobHeader;
struct JobRecord;
struct PlaneRow;

// LZW decoder state (kept in JobHeader.decoder).
struct LzwEntry {
    int16_t prefix;  // previous code of the string, -1 for a root
    uint8_t last;    // last byte of the string
    uint8_t first;   // first byte of the string
    uint16_t length; // bytes of the string
};
struct LzwDecoder {
    const uint8_t* input;   // next input byte
    uint32_t inputLeft;     // input bytes available
    uint16_t codeMask;      // (1 << codeWidth) - 1
    uint8_t codeWidth;      // 9..12
    uint8_t bitsLeft;       // unused bits of the current byte
    uint16_t nextCode;      // next free code, starts at 258
    LzwEntry* table;        // the string table (after this head)
    uint32_t stateSize;     // LZW_STATE_SIZE
    uint16_t pendingCode;   // code of a string cut by the row end
    uint16_t pendingCount;  // its bytes still to write
    int32_t previousCode;   // last code decoded, -1 after a reset
    uint32_t bitBuffer;     // bits gathered from the input
    uint8_t bitCount;       // bits in bitBuffer
    uint8_t stripEnded;     // 1 after an End-of-Information code
    uint8_t corrupt;        // 1 after a code beyond the table
    LzwEntry entries[4096];
};

// Targa row table entry (JobHeader.decoder for JOB_TARGA jobs).
struct TargaRowEntry {
    uint32_t offset; // file offset of the stored row
    uint32_t length; // bytes of its packets
};

// Where each plate of a multi-plate set stands while its rows are read: the
// plates of a set may each carry strip tables of their own (every plate a
// TIFF file of its own), and each is then read strip by strip on its own.
// Filled by the plate-set code through SetPlateStrips when it opens the
// plates; one value per plate slot.
enum { PLATE_SLOTS = 38 };
struct PlateReadState {
    uint32_t sharedBytes;                         // bytes per plate of the chunk being read
    uint32_t bytesRead[PLATE_SLOTS];              // bytes read into the chunk
    uint32_t chunkPosition[PLATE_SLOTS];          // offset of the plate's part in the chunk
    uint64_t dataOffset[PLATE_SLOTS];             // offset of the plate's data in its file
    uint32_t stripSize[PLATE_SLOTS];              // bytes of the current strip
    const uint32_t* stripOffsets[PLATE_SLOTS];    // offsets of strips 2..n, or null
    const uint32_t* stripByteCounts[PLATE_SLOTS]; // byte counts of strips 2..n, or null
    uint32_t stripCount[PLATE_SLOTS];             // strips of the plate
    uint32_t nextStrip[PLATE_SLOTS];              // strips begun
    uint32_t stripLeft[PLATE_SLOTS];              // bytes of the current strip not read yet
    int32_t platesWithStrips;                     // plates registered with strips of their own
    uint8_t* row[PLATE_SLOTS];                    // the row just read of each plate, null where none
};
extern PlateReadState gPlateRead;
// Forgets every plate's strips (a new set, or a single file).
void ResetPlateStrips(void);
// Registers the strips of the plate in slot `plate`: its data begin at
// dataOffset with a first strip of firstStripBytes; strips 2..stripCount lie
// at offsets[i] with byteCounts[i] (tables of stripCount - 1 entries, kept by
// the caller). The file is positioned at dataOffset by the caller.
void SetPlateStrips(int plate, uint64_t dataOffset, uint32_t firstStripBytes, uint32_t stripCount,
                    const uint32_t* offsets, const uint32_t* byteCounts);

// Cursor set-up for header scans and the raster road: one file, one buffer.
void InitJobReadCursor(BandBuffer* band, ByteSource* file, uint8_t* buffer, uint32_t size);
// Cursor set-up for the rows of an identified raster job: positions the file at
// the data and takes the first strip; buffers[0..bufferCount-1] are the data buffers
// of size bytes each. 1, or 0 when the data cannot be reached.
int StartRasterRead(BandBuffer* band, ByteSource* file, const JobHeader* header, const JobRecord* record,
                    uint8_t** buffers, int bufferCount, uint32_t size);

int ReadNextJobChunk(BandBuffer* band, JobHeader* header, JobRecord* record, uint8_t** buffers, int fillAtEnd);
int32_t ReadPlateData(BandBuffer* band, uint32_t bytes, int perPlateCursors);
int BuildStripTable(BandBuffer* band, JobHeader* header, uint8_t** buffers);
int CreateLzwDecoder(JobHeader* header);
void ResetLzwDecoder(LzwDecoder* state, uint32_t size, int keepInput);
int ReadRasterRows(BandBuffer* band, PlaneRow* row, uint8_t** buffers, void* cutMarks, void* decoder);

// Reads one text line through the chunk reader: 0 a line, 1 no data, 255 error.
int ReadJobLine(BandBuffer* readState, JobHeader* header, JobRecord* record, char* line, uint8_t* dataBuffer,
                int maxLength);
// As ReadJobLine, and adds the bytes taken (line ends and skipped empty lines too).
int ReadJobLineCounted(BandBuffer* readState, JobHeader* header, JobRecord* record, char* line,
                       uint8_t* dataBuffer, int maxLength, uint64_t* consumed);

// Set when a decoder met corrupt data in the current job (cleared by StartRasterRead).
extern int gRowDecodeCorrupt;
