// Services of the printer drivers and output that the other subsystems call:
// the output writer and its ports (OutputWriter.h), the TCP/IP port settings,
// the printer family state, the ink-set queries and the printer-ready files.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "output/OutputWriter.h"

// IPv4 address as dotted text (toBinary 0; "0.0.0.0" for none) or dotted
// text into the four address bytes (toBinary 1; all 0 when invalid).
void ConvertIpAddressText(char* text, uint8_t* address, int toBinary);
// Spreads the four address bytes into four 16-bit cells; 0 when the last
// byte is 0 or 255 (no host address).
int SplitIpAddressOctets(unsigned short* cells, const uint8_t* address);
// Non-zero when a connection to the printer's port succeeded.
int TestTcpIpPort(const char* addressText, int useOwnPort, int port, int recordIndex);

// ---- Printer family state and ink-set queries ----

extern int gMarloDpiX, gMarloDpiY; // resolution of the Marlo model
extern int gMarloVariableDots;     // the Marlo model prints variable dot sizes
extern int gRolandFlags;           // 0x40: variable dots
extern int gRolandDpiY;
extern int gMimakiFlags;           // bit 1: variable dots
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

// Copies the TCP/IP settings into the TCP/IP port record; 0 when the address
// is not a valid host address.
int LoadTcpIpPortSettings(int apply);
