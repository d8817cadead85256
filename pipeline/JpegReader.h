// JPEG job files: the reader of the reader table, the decode record kept in
// JobHeader.jpegDecoder and the row decoder of the raster row reader. The
// libjpeg calls live in JpegDecoder.cpp (libjpeg's and windows' headers do not
// mix). No system header here.
#pragma once
#include <stdint.h>

struct BandBuffer;
struct ByteSource;
struct PlaneRow;

struct JpegImageInfo {
    uint8_t flags;           // bit 1: an ICC profile was assembled
    uint32_t width;          // output width in pixels
    uint32_t height;         // output rows
    uint32_t components;     // 1..4
    uint32_t profileSize;    // size of the inline-profile block (head + profile)
    double xResolution;      // dots per inch
    double yResolution;
    uint8_t* profile;        // the inline-profile block, or null
    void* decompressor;      // libjpeg decompressor during the probe
};

struct JpegDecodeRecord {
    uint32_t flags;          // bit 0: decoding is active
    uint32_t width, height, components;
    uint32_t rowBytes;       // bytes of one decoded row
    uint8_t* row;            // where the next row is written
    uint32_t rowsRead;       // rows decoded so far
    void* decompressor;      // the libjpeg decompressor object (after the record)
    void* errorManager;      // its error manager (in the decompressor's memory)
    void* source;            // its data source
    uint8_t** rowPointers;   // one-entry row pointer table
};

// Size of the libjpeg objects placed after a JpegDecodeRecord.
uint32_t GetJpegDecoderSize(void);
int ProbeJpegStream(ByteSource* file, uint8_t* buffer, uint32_t bytes, JpegImageInfo* info);
int StartJpegDecode(JpegDecodeRecord* decode, ByteSource* file, uint8_t* buffer, uint32_t bytes);
int ReadJpegScanlines(JpegDecodeRecord* decode);
void FinishJpegDecode(JpegDecodeRecord* decode, int aborted);
int ReadJpegRows(JpegDecodeRecord* decode, BandBuffer* band, PlaneRow* row);

// Resolution and profile steps of the probe, over the kept markers.
struct JpegMarkerData {
    uint8_t marker;          // 0xE1, 0xE2, 0xED
    uint32_t length;         // data bytes
    const uint8_t* data;
};
void GetJpegResolutionFromMarkers(const JpegMarkerData* markers, int count, int densityUnit, uint16_t xDensity,
                                  uint16_t yDensity, JpegImageInfo* info);
void CollectJpegIccProfileFromMarkers(const JpegMarkerData* markers, int count, JpegImageInfo* info);
