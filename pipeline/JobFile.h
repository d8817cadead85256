// The job records: what identification finds out about a job file and what the
// rest of the pipeline reads for the job in progress. JobRecord says what kind
// of job it is and how large, JobHeader how its data are laid out and coded,
// JobPageInfo its pages and JobPageExtent its size in 1/100 point. Also the
// reader table, the shared job read buffer, the job error report and the
// byte-order routines of the binary readers and writers.
// This header includes no system header: the readers build natively too.
#pragma once
#include <stdint.h>

struct ByteSource;

// ---- JobRecord kind flags ----
enum : uint32_t {
    JOB_PLANAR_ROWS = 0x1,              // each row holds plane after plane (Scitex CT, 104-byte raster)
    JOB_RASTER = 0x2,                   // raster image read without the interpreter
    JOB_PAGE_DESCRIPTION = 0x4,         // PostScript, EPS or PDF; originX/originY apply
    JOB_TIFF_EMBEDDED_RECORD = 0x8,     // TIFF described by an embedded record
    JOB_RGB = 0x10,                     // three colour samples per pixel
    JOB_BINARY_EPS = 0x20,              // EPS with the binary preview header
    JOB_LAYOUT_PAGE = 0x40,             // page composed by the layout engine or a slug page
    JOB_PALETTE = 0x100,                // palette-indexed samples
    JOB_GREY = 0x200,                   // one grey sample per pixel
    JOB_TARGA = 0x400,                  // Targa true-colour, colour-mapped or run-length (BGR, row table)
    JOB_TARGA_CMYK = 0x800,             // Targa image type 130 (32-bit)
    JOB_PLATE_FILES = 0x1000,           // planes are read from separate plate files
    JOB_PALETTE_RUNS = 0x2000,          // 80-byte-header raster with palette run-length rows
    JOB_PDF = 0x8000,                   // PDF
    JOB_PPM = 0x10000,                  // PPM
    JOB_BMP = 0x20000,                  // BMP (BGR samples, rows bottom-up)
    JOB_PRINTER_READY = 0x40000,        // printer-ready file passed through
    JOB_PASS_MARK = 0x80000,            // separated plate pass of a layout item with plate comments
    JOB_FED_BACK = 0x100000,            // processed rows fed back to the interpreter
    JOB_CMYK_RASTER_104 = 0x200000,     // 104-byte-header raster
    JOB_FED_BACK_PAGE = 0x400000,       // set together with JOB_FED_BACK
    JOB_INVERTED_INKS = 0x800000,       // TIFF compression 32895: ink samples stored inverted
    JOB_ESCAPE_PRINTER_READY = 0x1000000, // printer-ready file recognised by its escapes (RTL, Marlo)
    JOB_JPEG = 0x2000000,               // JPEG
    JOB_PRESEPARATED_PASS = 0x8000000,  // pre-separated DCS job, one plate per pass
    JOB_CROP_MARK_PAGE = 0x10000000,    // a page that carries only crop marks
    JOB_GRID_PLACEHOLDER = 0x20000000,  // a layout item that marks a grid cell
};

// JobRecord.state bits
enum : uint32_t {
    JOBSTATE_ERROR_REPORTED = 0x1, // an error was reported for this job; later reports stay silent
    JOBSTATE_PACKED_ROWS = 0x2,    // rows packed 1 bit per pixel: readers take (bytes + 7) / 8
};

// ---- JobHeader.flags ----
enum : uint32_t {
    JOBHDR_RGB = 1u << 6,              // colour samples are RGB (or expanded from a palette)
    JOBHDR_GREY = 1u << 7,             // single grey plane
    JOBHDR_FOUR_BIT_DOTS = 1u << 8,    // printer-ready data with 4-bit dots
    JOBHDR_LAB = 1u << 9,              // CIE L*a*b* samples
    JOBHDR_LAB_OFFSET = 1u << 10,      // a and b already stored with an offset of 128
    JOBHDR_PALETTE_FROM_FILE = 1u << 11, // palette read from a BMP or Targa colour map
    JOBHDR_5_INKS = 1u << 12,          // bits per pixel are 5 x the bits per sample
    JOBHDR_6_INKS = 1u << 13,
    JOBHDR_7_INKS = 1u << 14,
    JOBHDR_8_INKS = 1u << 15,
    JOBHDR_BAD_COMPRESSION = 1u << 16, // unsupported compression: the TIFF is refused
    JOBHDR_PACKBITS = 1u << 17,        // PackBits (or Targa run-length) compression
    JOBHDR_LZW = 1u << 18,             // LZW compression
    JOBHDR_PALETTE_RUNS = 1u << 19,    // run-length rows of palette indices (80-byte raster)
    JOBHDR_JPEG = 1u << 20,            // JPEG-compressed data
    JOBHDR_INKS_CONVERTED = 1u << 21,  // colours already converted to inks ("qmld")
    JOBHDR_BOTH = 1u << 22,            // marker "both": inks and RGB (also sets bit 21)
    JOBHDR_RGB_CONVERTED = 1u << 23,   // marker "crgb": converted to output RGB
    JOBHDR_MAKE_ON = 1u << 24,         // TIFF Make "on", or a printer-ready file
    JOBHDR_PLATE_COMMENTS = 1u << 25,  // the job carries DSC plate comments
    JOBHDR_PAGED = 1u << 26,           // pages can be stepped (PostScript, multi-page PDF)
    JOBHDR_PRINTER_FORMAT_27 = 1u << 27, // printer-ready format bit of the header scanners
    JOBHDR_TWO_BIT_DOTS = 1u << 28,    // printer-ready data with 2-bit dots
    JOBHDR_DCS_PLATE_LIST = 1u << 29,  // dcsPlates holds the plate list of a DCS file
    JOBHDR_PLATES_CONVERTED = 1u << 30, // combined plate rows already converted to inks
    JOBHDR_STATES_RESOLUTION = 1u << 31, // printer-ready file states its resolution
};

// ---- JobHeader.flags2 ----
enum : uint32_t {
    JOBHDR2_PRINTER_FORMAT_MASK = 0xF,   // printer-ready format bits of the header scanners
    JOBHDR2_STATES_RESOLUTION = 1u << 1, // printer-ready file states its resolution
    JOBHDR_PLATE_SET = 1u << 4,          // the TIFF carries a plate set (planes from plate files)
    JOBHDR_HALFTONED = 1u << 5,          // data are already halftoned printer dots
    JOBHDR_CHANNEL_NAMES = 1u << 6,      // extra-channel names are present
    JOBHDR_NAMED_SPOTS = 1u << 7,        // the extra channels are known spot colours
    JOBHDR_DEEP = 1u << 9,               // more than 8 bits per sample
    JOBHDR2_TARGA_TOP_DOWN = 1u << 10,   // Targa rows stored top row first (image descriptor bit 5)
    JOBHDR2_LANDSCAPE = 1u << 11,        // "%%Orientation: Landscape" turned the box: the content takes a quarter turn
    JOBHDR2_SPOT_SEARCHED = 1u << 12,    // a layout item's copy: the separation search found the job not separated
};

// ---- JobHeader.readyFormat: what the printer-ready scanners found ----
// (the two-pixels-per-dot flag is JOBHDR_PRINTER_FORMAT_27, the dot depths
// JOBHDR_TWO_BIT_DOTS and JOBHDR_FOUR_BIT_DOTS)
enum : uint32_t {
    JOBREADY_HP_FILE = 0x1,        // written for an HP printer
    JOBREADY_ROLAND_FILE = 0x2,    // written for a Roland printer
    JOBREADY_ZELKO_FILE = 0x4,     // written for a Zelko printer
    JOBREADY_MARLO_DOTS = 0x8,     // Marlo dot codes
    JOBREADY_MIMAKI_DATA = 0x10,   // Mimaki raster commands
    JOBREADY_UNIT_5 = 0x20,        // Marlo vertical unit 5
    JOBREADY_MODE_SHIFT = 8,       // raster compression mode carried from row to row
    JOBREADY_MODE_MASK = 0x700,
};

// Length units of JobRecord.widthUnit / heightUnit
enum : uint8_t { JOBUNIT_INCH = 0, JOBUNIT_MM = 1, JOBUNIT_POINT = 2 };

struct JobRecord {
    uint32_t kind;         // JOB_* flags; 0 = not recognised
    uint32_t state;        // JOBSTATE_* bits
    double width;          // width in widthUnit
    double height;         // height in heightUnit
    uint32_t pixelWidth;   // pixels per row
    uint32_t lines;        // rows
    uint32_t outputWidth;  // pixels per row to output after cropping (page set-up)
    uint32_t outputLines;  // rows to output after cropping (page set-up)
    uint32_t originX;      // page descriptions: left edge of the box in 1/100 pt when positive
    uint32_t originY;      // bottom edge, as originX
    int16_t xDpi;          // horizontal resolution (per mm when widthUnit is JOBUNIT_MM)
    int16_t yDpi;          // vertical resolution
    int16_t bitsPerPixel;  // bits of one pixel over all planes
    uint8_t widthUnit;     // JOBUNIT_*
    uint8_t heightUnit;    // JOBUNIT_*
    uint32_t bytesPerRow;  // bytes of one stored row
    uint32_t dataOffset;   // file offset of the first image byte
    uint32_t dataLength;   // file size during identification, then size - dataOffset
};

// The data length of rows of a record: sizes past 32 bits are kept at the
// largest the record holds, as a file's size is.
inline uint32_t RowsDataLength(uint64_t bytesPerRow, uint64_t lines) {
    uint64_t bytes = bytesPerRow * lines;
    return lines && bytes / lines != bytesPerRow ? 0xFFFFFFFFu : bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)bytes;
}

// Extra-channel names of a Photoshop resource (up to four).
struct ChannelNameList {
    int32_t count;         // names present
    char* names[4];        // NUL-terminated texts in the block after the list head
};

struct JobHeader {
    int16_t byteOrder;        // 1: multi-byte values are big-endian ("MM")
    int16_t entryType;        // TIFF reader scratch: type of the entry being read, minus 1
    uint32_t entryCount;      // TIFF reader scratch: its value count
    double width;             // inches (millimetres for centimetre resolutions)
    double height;
    uint32_t pixelWidth;      // pixels per row (after padding)
    uint32_t lines;           // rows
    uint32_t rowsPerStrip;    // rows per strip or band
    uint32_t bytesPerRow;     // bytes of one stored row
    uint16_t stripCount;      // strips (1 when the data are one block)
    int16_t offsetsAre32;     // 1 when the strip offsets were 32-bit entries
    int16_t photometric;      // TIFF photometric interpretation
    int16_t planarConfig;     // 1 chunky
    uint32_t dataOffset;      // offset of the first strip; PostScript: start of its section
    uint32_t stripBytes;      // bytes of the first strip; PostScript: end of its section
    int16_t countsAre32;      // 1 when the strip byte counts were 32-bit entries
    int16_t planes;           // samples per pixel
    int16_t bitsPerPlane[8];  // bits of each sample
    int16_t paletteCount;     // palette entries (80-byte raster: colour table entries)
    uint16_t resolutionUnit;  // 1 none, 2 inch, 3 centimetre
    int16_t resolutionUnitCopy;
    double xResolution;       // dots per inch (per millimetre after a centimetre unit)
    double yResolution;
    double xResolutionCopy;
    double yResolutionCopy;
    char softwareTag[4];      // TIFF Software of exactly 4 bytes, or the Scitex CT marker
    int16_t extentA;          // embedded-record value
    int16_t extentB;          // embedded-record value; the PPM maximum value
    int16_t padX;             // pixels added at the right
    int16_t padY;             // pixels added at the bottom
    uint32_t* stripOffsets;   // offsets of strips 2..n
    uint32_t* stripByteCounts; // byte counts of strips 2..n
    uint8_t* palette;         // paletteCount + 1 entries of (blue, green, red, 0); 80-byte raster: 8-byte entries
    void* decoder;            // LZW decoder state or the Targa row table
    void* dcsPlates;          // DcsPlateList of a DCS 2.0 file
    uint8_t* inlineProfile;   // embedded ICC profile block (INLINE_PROFILE_HEAD bytes, then the profile)
    void* jpegDecoder;        // JpegDecodeRecord
    ChannelNameList* channelNames; // extra-channel names
    uint32_t flags;           // JOBHDR_* bits
    uint32_t flags2;          // JOBHDR_* bits of the second word
    uint16_t pageCount;       // pages announced (0 when fewer than 2)
    int16_t predictor;        // TIFF predictor (2 horizontal differencing)
    uint16_t copies;          // copies asked for by the job (0 when fewer than 2)
    int32_t negativeOriginX;  // box left edge x 100 when negative
    int32_t negativeOriginY;  // box bottom edge x 100 when negative
    uint32_t readyFormat;     // JOBREADY_* bits of a printer-ready file
    // Fields that other parts of the pipeline keep here.
    uint32_t pageNumbers[2];  // page numbers of multipage jobs
    uint32_t pageColourState; // output colour state of the page
    uint32_t startupWords[4]; // cleared at start-up
};

struct JobPageInfo {
    uint32_t pageCount;   // page count when above 1, else 0
    uint32_t currentPage; // written by the RIP pass, the job thread and the layout
    uint32_t tileWord;    // used by the tiling and plate code
};

struct JobPageExtent {
    uint32_t width;        // 1/100 point
    uint32_t height;       // 1/100 point
    uint32_t scaledWidth;  // starts equal to width, changed by scaling
    uint32_t scaledHeight;
};

// Embedded ICC profile block: a head (flag byte, profile pointer, profile size,
// a zero word, slot record pointer, next pointer), the profile slot record, then
// the profile bytes. Only the profile part is filled here.
enum : uint32_t { INLINE_PROFILE_HEAD = 556 };
struct InlineProfileHead {
    uint8_t flags;          // bit 0 clear
    uint8_t* profile;       // the profile bytes (after the slot record)
    uint32_t size;          // profile bytes
    uint32_t zero;
    void* slot;             // the slot record that follows the head
    InlineProfileHead* next;
};

// A reader of the reader table: 1 when the file is of its kind and the records
// are filled; anything else means it is not, and the records are left cleared.
typedef int (*JobFileReader)(ByteSource* file, char* path, JobHeader* header, JobRecord* record,
                             JobPageInfo* pageInfo);

enum { JOB_FILE_READER_COUNT = 11 };
extern const JobFileReader gJobFileReaders[JOB_FILE_READER_COUNT];

extern JobRecord gJobRecord;
extern JobHeader gJobHeader;
extern JobPageInfo gJobPageInfo;
extern JobPageExtent gJobPageSize;

// The readers' shared working memory (32768 bytes, less when memory is short).
extern uint8_t* gJobReadBuffer;
extern uint32_t gJobReadBufferSize;

// Identifies the job file at path into the four records; returns the kind (0 =
// not identified, path then emptied). keepBuffer: use the caller's gJobReadBuffer.
uint32_t IdentifyJobFile(char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo,
                         JobPageExtent* extent, int keepBuffer);
// Runs the reader table over an open source (the part of IdentifyJobFile after
// the file is open); the kind, or 0. *readError is set when a rewind failed.
uint32_t IdentifyJobSource(ByteSource* file, char* path, JobHeader* header, JobRecord* record,
                           JobPageInfo* pageInfo, int* readError);
// The part of IdentifyJobFile after the file is open (steps 3 to 10).
uint32_t IdentifyOpenJobFile(ByteSource* file, char* path, JobHeader* header, JobRecord* record,
                             JobPageInfo* pageInfo, JobPageExtent* extent, int keepBuffer);
// Releases what the readers allocated into a JobHeader and clears it.
void FreeJobHeader(JobHeader* header);

// Reports a job error once per job (message box unless spooling or quiet, and a
// messages-window line). Returns the result of the last call it made.
int ReportJobError(uint16_t textId, uint16_t captionId, int force, int quiet);

uint16_t GetShortInOrder(const void* pointer, int swap);
uint32_t GetLongInOrder(const void* pointer, int swap);
double GetRealInOrder(const void* pointer, int size, int swap);
void ReverseBytes(const void* source, void* destination, int n);

// ---- the readers of the table (pipeline/*Reader*.cpp, PsHeader.cpp) ----
int ReadPrintReadyHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadTiffHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadScitexCtHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadJpegFileHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadPostScriptHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadBmpHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadTargaHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadRaster80Header(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadRaster104Header(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadPdfHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);
int ReadPpmHeader(ByteSource* file, char* path, JobHeader* header, JobRecord* record, JobPageInfo* pageInfo);

// The common last step of the raster readers: 1 usable, 0 not (207 reported for
// a bad sample layout), -3 planar configuration other than 1.
int CompleteRasterJobRecord(JobHeader* header, JobRecord* record);

// Sizes a page description from its box (points): kind, units, origin,
// resolution and device pixels.
void SetPageSizeFromBox(const double box[4], JobHeader* header, JobRecord* record, int binaryEps, int pdf,
                        int preseparated);
