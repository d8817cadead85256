// The TIFF reader's helpers that other readers share: value blocks, palettes,
// conversion markers, Photoshop channel names and embedded profiles.
#pragma once
#include <stdint.h>

struct ByteSource;
struct JobHeader;

// Reads size bytes at offset into gJobReadBuffer + 8 (enlarging it); 0, or -1.
int ReadTiffValueBlock(ByteSource* file, uint32_t size, uint64_t offset);
// Builds JobHeader.palette from a TIFF colour map or (JOBHDR_PALETTE_FROM_FILE) a
// Targa BGR map of mapBytes bytes; 0, or negative when the map does not fit.
int StorePalette(JobHeader* header, const uint8_t* map, uint64_t mapBytes);
// The extra entry after a palette of n entries: the indexes of white and black.
void MarkWhiteAndBlack(uint8_t* palette, uint32_t n);
// Sets the conversion flags of a "qmld", "both" or "crgb" marker.
void SetConversionMarker(JobHeader* header, const char marker[4]);
int ReadPhotoshopChannelNames(JobHeader* header, const uint8_t* block, uint64_t size);
// Copies an ICC profile into an inline-profile block and makes it the job's profile.
int StoreInlineProfile(JobHeader* header, const uint8_t* profile, uint64_t size);
