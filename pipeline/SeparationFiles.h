// Separation files: when a job prints as separations, the printer data of
// each ink channel also goes into an RTL file of its own in the temporary
// folder. After the composite pass the files are loaded back as layout items
// and print one by one as printer-ready jobs; a stopped run deletes them.
#pragma once
#include <windows.h>
#include <stdint.h>

struct StringListNode;

// gSeparationOutputFlags bits (the flags live with the output run values).
enum : int32_t {
  SEPARATION_WRITE_FILES = 0x1,      // write halftone-layer separation files
  SEPARATION_PLATE_FILES = 0x2,      // spot separations of a pre-separated job
  SEPARATION_PRINTING_FILES = 0x4,   // the current layout prints reloaded separation files
  SEPARATION_COMPOSITE = 0x8,        // the current layout prints composite separations
  SEPARATION_FILES_PACKED = 0x10,    // the files have had their compression mode sent
  SEPARATION_SUSPENDED = 0x40,       // writing to the files is suspended
  SEPARATION_ONE_PER_LAYOUT = 0x80,  // the reloaded separations are one image per layout
  SEPARATION_FAILED = 0x100,         // an opening or a write failed
};

enum { SEPARATION_NO_FILE = 64 }; // gSeparationIndex at job start: no file takes writes

extern char gSeparationFolder[256];            // folder of the files, with a trailing '\'
extern StringListNode* gSeparationFileNames;   // names opened in the job, in order
extern HANDLE gSeparationFiles[8];             // open files of the current output, 0 when closed
extern int32_t gSeparationOpenCount;           // openings so far in the job
extern int32_t gSeparationIndex;               // file of the next write; negative all; 8 and up none

// Forms the file name of output channel channel (0-7), named channelName,
// for an opening with number (0: none): the name with blanks trimmed and its
// first letter upper case, characters a file name may not hold replaced by
// '_', then "_N", a blank and "separation" when the name stays within 64
// characters, then the RTL extension. A channel without a name is called by
// its number (1-8).
void FormSeparationFileName(char* out, int size, const char* channelName, int channel, int number);

// Opens one file per ink of the page in the temporary folder; 1 when all
// opened. A failure is quiet: the files opened so far are closed and
// separation output ends for the run (the output job reports it).
int OpenSeparationFiles();
// Writes data to the indexed file, or to every open file for a negative
// index; 1 on success (also when suspended or the index names no file), 0
// when a write fails or is short or the indexed file is not open.
int WriteToSeparationFiles(const void* data, uint32_t length);
// Closes the open separation files.
void CloseSeparationFiles();
// Deletes every listed file that exists in the folder, then empties the list.
void DeleteSeparationTempFiles();
// Loads the separation files back as layout items (one layout each, or
// shared with HTLayoutSeparations); 1 on success. A failure deletes them and
// shows message 375/373. The name list is freed in every case.
int ReloadSeparationFiles();

// Whether an item of the current layout that is not removed asks for
// separation files (option bit 0) or composite separations (bit 1).
int LayoutWantsSeparationFiles();
int LayoutWantsCompositeSeparations();
// Whether printing may go on with the current layout: 0 when separation
// items share a layout with others (message 376 unless quiet); without
// separation items, 0 when quiet, else 1 after message 692 and a beep.
int ValidateSpotSeparationLayout(int quiet);
// The name of a separation page: base, "_N" as the job's openings and pages
// give it, " separation" (or its first three letters) when it fits in size,
// then the RTL extension.
void SeparationTitle(char* out, const char* base, int size);

// The job thread's separation steps. At job start: whether the run writes
// halftone-layer files (halftone finish with HTLayers, not a display run,
// conversion or spot scan) and the job state cleared.
void ResetSeparationJobState();
// Before each layout's pass: the layout prints reloaded separation files or
// composite separations, which write no files of their own.
void BeginSeparationLayout();
// After each layout's pass: a stopped run deletes the files it wrote;
// otherwise the files written are loaded back. 1 when the run repeats to
// print what was loaded.
int EndSeparationLayout();
// Prints the separation layouts loaded back, one layout job each, until a
// layout of other items or none is current; 0 when one failed (the run stops).
int PrintSeparationLayouts();
