// Plate sets: for one job file and page, which of up to 38 plates exist,
// which ink or spot colour each one is, where their files are and how far
// each plate has been read. The set being built or printed is the current
// set; the sets of other pages and jobs wait in gPlateSetList.
#pragma once
#include <stdint.h>

#include "pipeline/RowReader.h"  // PLATE_SLOTS: 0..3 C, M, Y, K; 4..7 installed extra inks; 8..37 spot plates

enum { PLATE_SET_HEAD_BYTES = 172 };
enum : uint32_t {
  PLATESET_COLLECTING = 0x1,     // the page's plates are being collected
  PLATESET_FAST_SPOTS = 0x4,     // spot plates met while fast separations are in use
  PLATESET_USER_FILES = 0x20     // the plate files belong to the user: never deleted
};

struct PlateSet {
  // The head (stored byte for byte, little-endian, in layout files).
  int16_t plateCount;
  int16_t spotPlateCount;           // spot plates take slots 9 + counter onward
  int32_t page;                     // page of the job file, from 0
  uint32_t flags;                   // PLATESET_*
  uint16_t plateResolution[2];      // dpi
  uint16_t fullResolution[2];       // dpi
  uint32_t present[PLATE_SLOTS];    // slot i holds plate number i + 1
  // In memory only.
  int16_t spotIndex[PLATE_SLOTS];   // 1 + position of the plate's spot colour, 0 none
  uint32_t bandPlateBytes;          // bytes per plate of the band being read
  uint32_t bandBytesRead[PLATE_SLOTS];
  uint32_t bandPosition[PLATE_SLOTS];
  uint32_t dataOffset[PLATE_SLOTS];
  uint32_t stripSize[PLATE_SLOTS];
  uint32_t* stripOffsets[PLATE_SLOTS];    // offsets of strips 2..n (the set's own copy)
  uint32_t* stripByteCounts[PLATE_SLOTS]; // byte counts of strips 2..n (the set's own copy)
  uint32_t nextStrip[PLATE_SLOTS];
  uint32_t stripCount[PLATE_SLOTS];
  uint32_t stripBytesLeft[PLATE_SLOTS];
  char jobFileName[256];
  char plateLabel[128];             // the colour name of the last plate announced
  char baseFolder[128];
  char fileNames[PLATE_SLOTS][64];  // relative to baseFolder; empty: none
  PlateSet* next;
};

extern PlateSet gCurrentPlateSet;
extern PlateSet* gPlateSetList;
// Row pointers of the band's extra plates 8..37 (plates 0..7 are the row's
// channel pointers); null where a plate has no row.
extern uint8_t* gPlateRows[PLATE_SLOTS];

// Appends a copy of the current set to the list and clears the current set
// except its resolutions; 0 when memory runs out.
int AddPlateSet();
// The current set first, then the list: name ignoring case, page exactly.
PlateSet* FindPlateSet(const char* jobFileName, int page);
// 1 when the set is now current (a listed set is moved over the current one).
int RemovePlateSet(const char* jobFileName, int page);
// As RemovePlateSet, but a current set of another job or page first goes to
// the list instead of being overwritten.
int MakePlateSetCurrent(const char* jobFileName, int page);
void RenamePlateSetJob(const char* oldName, const char* newName);
void FreePlateSetList(int deleteFiles);
void DeletePlateFiles();
// 1 when the set of the job's current page can be printed: it becomes the
// current set, and every plate file is a raster file of one plane. A set that
// cannot is deleted with its files and 281 is reported.
int CheckPlateFiles(const char* jobFileName);
// The sizes of the set's present, named plate files; 0xFFFF when the sum
// does not fit 32 bits.
uint32_t PlateSetFilesSize(const PlateSet* set);
// Set while CheckPlateFiles identifies the plates: they are not sets of their own.
extern int gCheckingPlateFiles;
// Plates of light inks (made from the process inks) move to spot slots.
void MoveLightInkPlatesToSpots();
// The plate a plate's colour name gives on the job's ink group: 1..4 the
// process inks, k + 1 the group's installed ink at channel k (extra inks
// only with an extended group); 0 for a spot plate. A light ink is made from
// its process ink, so its plate is a spot plate too, merged through the spot
// colour of its name.
int PlateOfInkName(const char* name);
// Moves a plate, with where its data lie, from a slot of one set to a free
// slot of another (or the same) set.
void MovePlate(PlateSet* from, int fromSlot, PlateSet* to, int toSlot);

// ---- Plate set chunks of layout files ----
// A chunk: the tag "sdi" and a NUL, the u32 payload length, then the set's
// 172-byte head, the base folder, one string per present slot 4..37 (its spot
// colour's name, empty when it has none) and one per present slot 0..37 (its
// plate file name, empty when the file is missing), padded to 4 bytes.

// Appends the chunk of a set to out; returns the payload length.
uint32_t FormatPlateSetChunk(const PlateSet* set, char* out, uint32_t capacity);
// Writes the chunk of a set (measures only without a file); 1, or 0 after a
// write error. payloadLength receives the payload's length.
int WritePlateSetChunk(void* file, const PlateSet* set, uint32_t* payloadLength);
// Reads a chunk's payload (length bytes) into the current set for the item's
// job file and appends it to the list: the result of AddPlateSet, or 0 for a
// payload that does not hold a whole set.
int LoadPlateSetFromLayoutFile(const uint8_t* payload, uint32_t length, const char* itemFileName, int version);

// ---- Plate sets of layout items ----
struct LayoutItem;
struct SavedLayout;
// Writes the chunks of the items that have a plate set: the given item
// alone, else the layout's items, else the current layout's; removed items
// and grid placeholders are left out. Without a file it only measures: each
// item gets its chunk's index and payload length (0 without a set). 1, or
// 0 after a write error; chunkCount receives the number of chunks.
int WritePlateSetsToLayoutFile(void* file, SavedLayout* layout, LayoutItem* item, int32_t* chunkCount);
// The item's path becomes the first named plate of the set of jobFileName
// (page 0), its name offset the length of the folder part; 1 when it did.
int GetFirstPlateFileName(LayoutItem* item, const char* jobFileName);

// ---- The plates of a raster pass ----
struct BandBuffer;
struct ByteSource;
// Puts the current set's plate files into the band's planes (plate i at plane
// i; the job file, already open, where it is one of them), each positioned at
// its data with its strips registered for the row reader. 0 when a plate
// file cannot be opened or positioned (reported).
int OpenPlateSetSources(BandBuffer* band, ByteSource* jobFile, const char* jobPath);
// Closes the plate files OpenPlateSetSources opened (not the job file); the
// job needs no further plate pass.
void ClosePlateSetSources(BandBuffer* band, ByteSource* jobFile);
