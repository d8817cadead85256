// What the job-file readers use of the rest of the system, declared as their
// owners define them: settings variables, run values, the messages window, the
// rounding helpers and the plate, profile and printer-ready scanners. The
// readers call nothing else outside pipeline/. No system header here.
#pragma once
#include <stdint.h>

struct ByteSource;
struct JobHeader;
struct JobRecord;
struct BandBuffer;
struct PlaneRow;

// Settings variables and run values.
extern int16_t UseOrientation;           // 1: "%%Orientation:" decides landscape
extern int32_t PSCheckSize;              // PostScript header scan limit in bytes
extern uint32_t gOutputResolution[2];    // output resolution of the run, dpi
extern int32_t gPageLeftSkipPixels;      // pixels cut at the left of the page
extern int32_t gPreSeparatedJob;         // the job is processed one plate per pass
extern int32_t gLayoutPrinterReady;      // a layout page's rows are packed planes of printer-ready items
extern uint8_t gInvertTable[256];        // entry i = 255 - i
extern int32_t gSpoolerThreadRunning;    // 1 while the spooler thread runs

// Messages window: one line from any thread; flag 0x10 emphasised.
enum { MSGLINE_EMPHASISED = 0x10 };
void ShowMessageLine(int flags, const char* text);

// Rounding division: magnitude rounded up at half the divisor, sign kept,
// divisor 0 returns the value.
int32_t DivideRounded(int32_t value, int32_t divisor);
int32_t InchesToMillimetres(int32_t value);
// size in unit (0 inches, 1 millimetres, 2 points) less offset (1/100 pt) in 1/100 pt.
int32_t ConvertToHundredthPoints(double number, double offset, int unit);

#include "pipeline/DscPlates.h"
// Classifies embedded profile number n of the job; 1 usable, -1 not.
int ClassifyInlineProfile(int number);
// Makes block the job's only embedded profile (clears the inline-profile state first).
void SetJobInlineProfile(uint8_t* block);

// Printer-ready header scanners and band readers.
int ScanPjlFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                      uint32_t* width, uint32_t* height);
int ScanRtlFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                      uint32_t* width, uint32_t* height);
int ScanMarloFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                        uint32_t* width, uint32_t* height);
int ReadRtlFileBand(BandBuffer* band, PlaneRow* row, int32_t leftSkipPixels, int planes, uint8_t** buffers);
int ReadMarloFileBand(BandBuffer* band, PlaneRow* row, int32_t leftSkipPixels, int planes, uint8_t** buffers);

// Composes row firstLine of a layout page into data; 0 on failure.
int ComposeLayoutBand(uint8_t* data, int32_t firstLine);
// Cut marks of the job or item being read (a CutMarkSettings record): 1 when
// line lies in a mark band, so that it carries no image data; the record's
// mark-row flag follows. 0 when the marks are off.
int IsCutMarkRow(void* cutMarks, int32_t line);

// The readers' own system calls (JobFileSource.cpp; a native build gives its own).
void SoundJobBeep(void);
// Loads string-table text id into buffer (size bytes); the length, 0 when absent.
int LoadJobText(uint16_t id, char* buffer, int size);
