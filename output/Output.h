// Services of the printer drivers and output that the other subsystems call:
// the output writer and its ports (OutputWriter.h), the TCP/IP port settings,
// the printer family state, the ink-set queries and the printer-ready files.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "output/OutputWriter.h"
#include "shell/PrinterList.h" // printer type and model codes

// IPv4 address as dotted text (toBinary 0; "0.0.0.0" for none) or dotted
// text into the four address bytes (toBinary 1; all 0 when invalid).
void ConvertIpAddressText(char* text, uint8_t* address, int toBinary);
// Spreads the four address bytes into four 16-bit cells; 0 when the last
// byte is 0 or 255 (no host address).
int SplitIpAddressOctets(unsigned short* cells, const uint8_t* address);
// Non-zero when a connection to the printer's port succeeded (fills record
// recordIndex + 4 with the address and port; bit 3 tells the result).
int TestTcpIpPort(const char* addressText, int useOwnPort, int port, int recordIndex);
// True when the socket of TCP/IP handle is connected and takes data within
// milliseconds.
int WaitTcpIpWritable(int handle, int milliseconds);
// Longest wait for a TCP/IP printer to answer a connect, ms (10 s).
extern int gTcpIpConnectTimeoutMs;

// ---- Printer family state and ink-set queries ----

extern int gMarloDpiX, gMarloDpiY; // resolution of the Marlo model
extern int gMarloVariableDots;     // the Marlo model prints variable dot sizes
// Marlo mode flag word (ExchangeMarloSettings): bit 9 variable dots, bits 4-6
// ink count 6, 7 or 8 colours; read through MarloModeFlags.
extern uint32_t gMarloModeFlags;
enum : uint32_t {
  MARLO_6_COLOURS = 0x10,
  MARLO_7_COLOURS = 0x20,
  MARLO_8_COLOURS = 0x40,
  MARLO_VARIABLE_DOTS = 0x200,
  MARLO_BORDERLESS_INHIBITED = 0x800, // the page's layout may not print borderless
};
// Marlo dot-code word: the 2-bit codes of a variable-dot model's small dot
// (bits 0-1) and large dot (bits 2-3); read through MarloDotCodes.
extern uint32_t gMarloDotCodes;
extern int gRolandFlags;           // ROLAND_* bits; the low nibble the model's code
enum {
  ROLAND_6_COLOURS = 0x10,
  ROLAND_8_COLOURS = 0x20,
  ROLAND_VARIABLE_DOTS = 0x40,
  ROLAND_MODE_BIT = 0x80, // with ROLAND_VARIABLE_DOTS: rows two dots a pixel (double width)
};
extern int gRolandDpiY;
extern int gMimakiFlags;           // MIMAKI_* bits
enum { MIMAKI_6_COLOURS = 0x1, MIMAKI_VARIABLE_DOTS = 0x2 };
extern int32_t gMimakiDpiX, gMimakiDpiY; // resolution of the Mimaki model's media
// The Mimaki media values of the current model that the printer settings
// exchange fills: dot-size selection (resolution row 4904..4916), head byte
// (passes), unidirectional and second (cut) switches.
extern int32_t gMimakiDotSelection;
extern int32_t gMimakiHeadByte;
extern int32_t gMimakiUnidirectional;
extern int32_t gMimakiSecondSwitch;
// Values of the selected Roland mode: scan and feed resolution (gRolandDpiY
// above), dot type, dot-size index ("S", "M", "L", "off"), scan speed, passes.
extern int32_t gRolandDpiX, gRolandDotType, gRolandDotSizeIndex, gRolandScanSpeed, gRolandPassesPerLine;
extern int32_t gQuorelDpiX, gQuorelDpiY; // resolution of QuorelResolution
extern int32_t gQuorelFlags;             // low four bits: 0 four inks, 1 six, 2 seven, 4 eight
extern int gZelkoExtraChannels;    // Zelko extra-channel keyword: 1264, 1263 or other

// Non-zero when the printer prints more than four inks; the four flags give
// the ink-set group (extended, seven, eight, alternative).
int QueryInkSetGroup(int32_t* extended, int32_t* seven, int32_t* eight, int32_t* alternative,
                     int honourOutputMode);
int IsZelkoAltInkMode();
int HasSpotInks(int kind, int six, int seven, int eight, int alternative, int* one, int* two, int* three,
                int* four);
int HasLightInks(int six, int seven, int eight, int alternative, int* one, int* three, int* four);
int IsHexachromeInkSet(int six, int seven, int eight, int alternative);
int GetLightInkConversions(int six, int seven, int eight, int alternative, int* src1, int* src2, int* src3,
                           int* src4, int* share2, int* share3, int* share4);
int IsRasterWidthDoubled(int which);
int GetColorOutputChannelCount();
int GetSpotProfileChannelCount(int extended, int seven, int eight, int alternative);
int GetIndependentInkCount();

// ---- Printer-ready files ----

struct ByteSource;
struct JobHeader;
struct BandBuffer;
struct PlaneRow;
// Recognise a printer-ready file from its first bytes; non-zero when recognised.
int ScanPjlFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                      uint32_t* width, uint32_t* height);
int ScanRtlFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                      uint32_t* width, uint32_t* height);
int ScanMarloFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                        uint32_t* width, uint32_t* height);
// Read the next band of a printer-ready file; 0 on failure.
int ReadRtlFileBand(BandBuffer* band, PlaneRow* row, int32_t leftSkipPixels, int planes, uint8_t** buffers);
int ReadMarloFileBand(BandBuffer* band, PlaneRow* row, int32_t leftSkipPixels, int planes, uint8_t** buffers);
// The next ESC from buffer (remaining reduced by the bytes passed), or null.
const uint8_t* FindNextEscape(const uint8_t* buffer, int32_t* remaining);
// Walks the groups of a command (after ESC, its character and group letter)
// for the wanted letter (V also takes W in a data command): 1 when found,
// with the number and the letter; the position and the bytes left advance
// past it (past the whole command when not found; the data of V and W
// groups passed over unless raw).
int ParseRtlNumber(const uint8_t** position, int wanted, int32_t* number, int32_t* left, int dataCommand, int raw,
                   int* letterFound);
// Decodes one raster row in mode 0, 1 or PackBits (2 and up) into size bytes:
// the RTL form from the escape on with count source bytes, or the counted
// form with count output bytes from *remaining source bytes. 1, 0 when the
// counted source ran out, -1 when an RTL row has no data letter.
int DecodeRasterRow(const uint8_t* source, uint8_t* output, int mode, int32_t count, int32_t size,
                    int32_t* remaining, int counted);
// The plane of a Marlo colour code (density 1 adds 0x10).
int MarloColourToPlane(int code);
// Puts the channels of a read row back from the file's ink order.
void RestoreReadPlaneOrder(PlaneRow* row, int planes);

// Copies the TCP/IP settings into the TCP/IP port record; 0 when the address
// is not a valid host address.
int LoadTcpIpPortSettings(int apply);

// ---- Output jobs, the RTL/PCL raster writer and the ink order ----
// (output/OutputJob.cpp, output/RtlWriter.cpp, output/InkSets.cpp and one
// file per printer family.)
#include "output/OutputWriter.h"
#include "pipeline/PlaneRow.h"

// Values of the output run that the page start and the conversion commands
// set and the drivers read.
extern int32_t gSeparationOutputFlags; // bit 0 separation files, 2-3 force the RTL copy, 4 files in mode 2,
                                       // 6 files opened later, 8 a separation write failed
extern int32_t gSeparationIndex;       // separation file of the next write, -1 all
extern int32_t gRtlFileOnly;           // the run writes an RTL file only (OutputType "rtl")
extern int32_t gRtlCopyWritten;        // the writer keeps an RTL copy of this output
extern char gRtlFilePath[256];
extern char gRtlFileTitle[256];
extern int32_t gQuorelFileOutput;      // the Quorel printer writes files, no port
extern int32_t gOutputLeftOffsetPx;    // left offset of the page on the media, pixels
extern int32_t gOutputTopOffsetPx;     // top offset, rows
extern int16_t gPlaneCount;            // planes of the output rows
extern int32_t gInkOrderGroup;         // ink-set group of the output's ink order
extern int32_t gContoneRendering;      // the run renders 4-bit contone dots
extern int32_t gContonePrinter;        // continuous-tone photo printer (LightJet, Lambda)
extern int16_t gLayoutRunState;        // 0 idle, 1 items being processed, 2 layout page ready
extern uint16_t gCopiesToPrint;        // copies still to print, the one printing among them
extern int32_t gCopiesTotal;           // copies of the print (the printer settings' count)
extern char gAlternateJobPath[256];    // job path that names the output instead of the job file

// Printer family state set at output open.
extern int32_t gZelkoFlags;            // bit 0 row framing; bits 1-5 ink count (5, 6, 7, 6, 8 planes)
extern int32_t gHpDoubleWidthActive;   // HP 5000: two pixels per printed dot this page
extern uint8_t* gHpRowBuffer;          // HP 5000 sub-pass row buffer, null when none
extern int32_t gHpRowBufferSize;       // its bytes

// Zelko family settings (output/ZelkoJob.cpp).
extern int32_t gZelkoSeries;           // printer series 1242-1254
// Zelko series the code tells apart (gZelkoSeries values).
enum {
  ZELKO_FIRST_SERIES = 1242, // the 4710; a series' index in gZelkoSeriesInkCodes is its code less this
  ZELKO_K750_SERIES = 1244,
  ZELKO_STAMPJET_UV_330_SERIES = 1248,
  ZELKO_STAMPJET_UV_440_SERIES = 1249,
  ZELKO_GLIDEJET_110_SERIES = 1252,
  ZELKO_MUTOH_SERIES = 1254, // the series with the Mutoh-mode job start
};
extern int32_t gZelkoRowCompression;   // option: rows framed and packed
extern int32_t gZelkoExtraChannelOption; // option: the extra channels of series 1248
extern int32_t gZelkoSeriesInkCodes[13]; // ink code of series 1242..1254: 1256 four, 1257 six, 1258 eight inks
enum { ZELKO_INK_CODE_4 = 1256, ZELKO_INK_CODE_6 = 1257, ZELKO_INK_CODE_8 = 1258 };
extern int32_t gZelkoMutohDotOption;
extern int32_t gZelkoMutohInkOption;   // 1269, 1270 or 1271
// Recomputes gZelkoFlags from the Zelko settings (bits 6 and 7 kept); rows
// are never framed in the odd/even pixel mode.
void ComputeZelkoFlags(int oddEvenMode);
// Bytes of one raw Zelko plane row as the row writer sends it: the leading
// offset bytes of a port row, the data and the pad to a multiple of 4.
int32_t ZelkoRawRowBytes(int32_t widthPx, uint32_t flags);

// Marlo model values (output/MarloJob.cpp): the mode flag word (bit 9
// variable dots, bits 4-6 six, seven or eight inks) and the dot-code word
// (small dot bits 0-1, large dot bits 2-3).
uint32_t MarloModeFlags();
uint32_t MarloDotCodes();

// Page widths {with left offset, without} and heights {lines, lines less the
// height reduction} handed to the family job starts.
struct OutputPageSize {
  int32_t widths[2];
  int32_t heights[2];
};

// Opens the destination and sends the family header: 1 when the output is
// open, 0 on failure (after its message; the job is closed again).
int OpenOutputJob(int heightReduction, int reduceByMarks);
// Waits for the last band, sends the family trailer, flushes and closes.
// status 1: the page failed; stop: the job was stopped.
void CloseOutputJob(int status, int stop);

// Family job starts and ends: 0 on success, 1 on failure.
int StartPjlJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, const uint32_t* resolution);
int StartNovaJetJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, int16_t dpi);
int StartRolandJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, int16_t dpi);
int StartMutohModeJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, const uint32_t* resolution);
int StartMarloJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, const uint32_t* resolution);
int EndMarloJob(int status, int stop);
// The layout job's borderless decision for the Marlo printer: with the
// model's borderless choice on, borderless printing is inhibited (bit 11 of
// the mode flag word) unless the job prints one image per layout; in effect,
// every image of the job's layouts is scaled to run past the paper's edges.
void PrepareMarloBorderless(void);
int StartMimakiJob(const int32_t* widths, const int32_t* heights, int32_t topOffset, const uint32_t* resolution);
// HP special print: the print-mode record after the PJL header. 1 when the
// record was written (the header goes on whatever it returns).
int LoadHpDitherMasks(int model5000);
// The pass mask of the HP 5000 and the working values computed for it.
struct HpMaskHeader {
  int32_t width;       // mask width W (bytes of a mask row)
  int32_t height;      // mask rows H per pass
  int32_t passes;      // pass count P
  int64_t dataSize;    // mask bytes W x H x P
  HANDLE file;         // mask file positioned at its data, or INVALID_HANDLE_VALUE (generated mask)
  int32_t speed;       // carriage speed
  int32_t advance;     // paper advance per pass (nozzle rows)
  int32_t microShift;  // advance correction in micro units
};
// Builds the PJL print-mode line and record in buffer: its length, or 0 on
// a set-up error (reported with 289, the job goes on without the record).
int SendHpPrintMode(uint8_t* buffer, HpMaskHeader* mask);
// The HP 5000 tagged record stream in buffer: its length.
int SendHpVarwareHeader(uint8_t* buffer, HpMaskHeader* mask);
// The POSIX cksum value of data.
uint32_t ComputeCksum(const uint8_t* data, uint32_t length);
// Row writers of the Marlo and Mimaki families: 1 on success, 0 on failure.
// length: bytes of data (packed when compressed); plainLength: bytes of the
// unpacked row; lead: blank bytes before it, sent as a horizontal position.
int QueueMarloRow(const uint8_t* data, int32_t length, int32_t plainLength, int32_t lead, int32_t stride,
                  uint32_t flags, int plane, int compressed);
int WriteMimakiRow(const uint8_t* data, int32_t length, int32_t plainLength, int32_t lead, int32_t stride,
                   uint32_t flags, int plane, int compressed);
// Marlo run packers: count zero bytes as repeat runs (header 1 - m, byte 0);
// length bytes taken every stride as literal runs of at most 128, each after
// the header m - 1 when headers are wanted. Both return the bytes written.
int PackZeroRuns(uint8_t* out, int32_t count);
int PackLiteralRuns(const uint8_t* source, uint8_t* destination, int32_t length, int32_t stride, int headers);
// The pixels of sub-position t of every group of k of a plain row of b
// bytes (2-bit pixels with variable dots) packed into bytes, as a pass of
// the Marlo software interleave prints them: the bytes written.
int32_t SelectMarloSubPosition(const uint8_t* row, uint32_t b, int k, int t, int variableDots, uint8_t* out);

// One row of a band to the printer: reorders the planes into ink order,
// packs and sends each plane row. 1 on success, 0 when a write failed.
int WritePrinterBand(PlaneRow* row, int slug, int printerReady, int packedA, int packedB, int cropLeft,
                     int screened);
// One plane row, plain or PackBits-packed (mode 2): 1 on success, 0 on failure.
// With OUTPUT_PROBE_ONLY the packed writer only tells whether packing pays.
int WriteRasterRow(const uint8_t* data, int32_t length, int32_t lead, int32_t stride, HANDLE handle,
                   uint32_t flags, int plane, int copy);
int WriteCompressedRasterRow(const uint8_t* data, int32_t length, int32_t lead, int32_t stride, HANDLE handle,
                             uint32_t flags, int plane, int copy);
// One PackBits run of at most 128 bytes per header: 1 on success, 0 on failure.
int EmitPackBitsRun(const uint8_t* data, int32_t count, int repeat, int32_t stride, HANDLE handle, uint32_t flags);

// Raster set-up commands of the job starts: 0 on success, 1 on failure.
int SendRasterResolution(int dpi);
int SendRasterYOffset(int32_t rows);
int SendHpglPlotSetup(int32_t widthPx, int32_t heightPx, int dpi, uint32_t flags);
int SendRtlRasterStart(int32_t widthPx, int32_t heightRows, int dpi, int32_t yOffset, uint32_t flags);

// Expands a packed row (1 bit, or 4-bit nibbles) to one value per pixel at
// outStep bytes apart; returns the end of the output.
uint8_t* ExpandPackedPixels(const uint8_t* packed, uint8_t* out, int32_t byteCount, int outStep, int smooth,
                            int remapDots, int display, int nibbles);

// PackBits output of PackBitsEncodeRow.
struct PackBitsOutput {
  uint8_t* buffer;    // start of the output
  uint8_t* cursor;    // next byte to write
  int32_t rowLength;  // source bytes of the row
  int32_t capacity;   // bytes the output may take
  int32_t used;       // bytes written
};
// Packs one row: 1, or 0 when the output would overflow its capacity.
int PackBitsEncodeRow(const uint8_t* row, PackBitsOutput* out, int32_t stride);
// A separated plane row for output: 1 bit reverses each byte's bits, 8 bits inverts.
void ConvertSeparationRow(uint8_t* row, int32_t count, int bitsPerPixel);

// ---- Ink sets and printer capability queries (output/InkSets.cpp) ----
enum { INK_SET_FIRST = 822, INK_SET_LAST = 837 };
// Eight channel pointers from C, M, Y, K, E5..E8 into the printer's ink order
// of the group, or back with inverse.
void ReorderPlanesToInkOrder(uint8_t** planes, int count, int group, int inverse);
int GetDotSizeBits(int which);
int JobHasTwoBitDots();
int JobHasFourBitDots();
int GetOutputPlaneCount();
int HasLightInkSource(int slot);
int GetOutputChannelName(char* buffer, int channel, int size);
void LogSpotMessage(const char* text);
// Spot names of a job against the spot channels of the active ink set.
struct SpotNameMatch {
  int32_t count;              // names given (up to four)
  const char* names[4];
  int32_t matched;            // out: names matched
  const char* matchedNames[4];
  int32_t channels[4];        // out: output channel of each match, -1 none
};
int MatchSpotNamesToInkSet(SpotNameMatch* list);
int CheckOutputProfileInkSupport();
struct LayoutItem;
int CheckLabOutputProfile(LayoutItem* item);
// The active ink set of a group (0..3) and a set's channel order (output
// position i takes canonical channel order[i]; the operator's installed
// order when asked for and set).
int ActiveInkSet(int group);
void GetInkSetChannelOrder(int set, int useInstalled, int8_t order[8]);

// ---- Raster output files (output/RasterFiles.cpp) ----

// Sample format of a raster output file, decided at its first row.
enum RasterFormat {
  RASTER_AS_JOB = 0, // the job's own samples
  RASTER_SIX,        // 6 (or 7, 8) ink channels of 8 bits
  RASTER_CMYK,       // 4 channels of 8 bits
  RASTER_RGB,        // 3 channels of 8 bits
  RASTER_GREY,       // 1 channel of 8 bits (PackBits)
  RASTER_ONE_BIT,    // 1 bit per pixel (PackBits)
};

// The raster output file of the current pass.
struct RasterOutputFile {
  HANDLE file;               // the open file, INVALID_HANDLE_VALUE when none
  int32_t open;              // the file was created for this pass
  int32_t failed;            // a write failed: the file is removed when closed
  int32_t format;            // RasterFormat
  int32_t samples;           // samples per pixel
  int32_t bitsPerSample;     // 8, or 1
  int32_t compressed;        // rows are PackBits strips
  int32_t compressionOff;    // compression turned off for this file
  int32_t ct;                // Scitex CT file
  int32_t ppm;               // PPM file
  int32_t bigEndian;         // TIFF "MM"
  int32_t correctionApplied; // the data came already corrected for the output
  int32_t makeOn;            // TIFF Make "on": marks are in the raster
  int32_t width;             // pixels per row
  uint32_t lines;            // rows of the file
  uint32_t rowBytes;         // bytes of one stored row (before packing)
  uint32_t rowsPerStrip;
  uint32_t stripCount;
  uint32_t* stripOffsets;    // file offset of each strip
  uint32_t* stripByteCounts; // bytes of each strip
  uint8_t directory[214 + 4096]; // TIFF header, directory and value area
  uint32_t directoryBytes;   // bytes of directory in use
  uint32_t dataOffset;       // file offset of the first row
  uint32_t position;         // file offset of the next row
  uint32_t rowsWritten;
  char fileId[4];            // the Software tag / CT file id
  char path[256];
  uint8_t* rowBuffer;        // one row in file order, then its packed form
  uint8_t* screenRows;       // one-bit files of 8-bit rows: eight plane rows to screen (in rowBuffer's block)
};
extern RasterOutputFile gRasterOutputFile;
extern int32_t gLambdaPpmOutput;     // the Lambda printer writes PPM files
extern int32_t gRasterFileConverted; // the file's colours were converted by the writer's caller

// Creates the file of gRasterOutputFile's format and writes its header;
// INVALID_HANDLE_VALUE after message 202 (caption 101) when it fails.
HANDLE CreateRasterOutputFile(const char* path);
// Headers of the three kinds: 1 written, 0 failed.
int WriteTiffHeader(HANDLE file);
int WriteScitexCtHeader(HANDLE file);
int WritePpmHeader(HANDLE file);
// The head of a little-endian TIFF of one strip of width x lines 8-bit samples,
// 0 white, at the resolution given (dpi), the strip following it; it uses no
// state of the run's output file. The strip's offset, 0 when it failed.
uint32_t WritePlainStripTiffHead(HANDLE file, uint32_t width, uint32_t lines, uint32_t xDpi, uint32_t yDpi);
// Appends one row to the pass's raster file, creating it at the first row; 0 on a write error.
int WriteRasterFileBand(BandBuffer* band, PlaneRow* row);
// Ends the pass's raster file: the TIFF directory is written again with the
// rows that arrived; after a failure (or a stop) the file is removed.
// 1 when a complete file stays.
int CloseRasterOutputFile(int failed);
// Four characters '#'..'z' from the seed (a tick count when 0).
void MakeFileIdText(uint32_t* seed, char* text);
