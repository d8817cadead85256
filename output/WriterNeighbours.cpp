// Stand-ins for the pipeline state that the output writer reads
// until their owners define them: each definition is weak, so the owner's
// own definition replaces it at link time without a clash. The separation
// file writer is a least form: it writes to the open separation files.
#include "output/WriterNeighbours.h"
#include "shell/Files.h"
#include <cstdio>
#include <cstring>

#define QM_STAND_IN __attribute__((weak))

QM_STAND_IN HANDLE gSeparationFiles[8];

static bool IsOpen(HANDLE file) { return file != 0 && file != INVALID_HANDLE_VALUE; }

static bool WriteAll(HANDLE file, const void* data, uint32_t length) {
  DWORD written = 0;
  return WriteFile(file, data, length, &written, nullptr) && written == length;
}

QM_STAND_IN int WriteToSeparationFiles(const void* data, uint32_t length) {
  if (gSeparationOutputFlags & 0x40) return 1; // writing suspended until the files open
  if (gSeparationIndex >= 8) return 1;         // no file takes these bytes
  if (gSeparationIndex >= 0) return IsOpen(gSeparationFiles[gSeparationIndex]) &&
                                    WriteAll(gSeparationFiles[gSeparationIndex], data, length);
  for (HANDLE file : gSeparationFiles)
    if (IsOpen(file) && !WriteAll(file, data, length)) return 0;
  return 1;
}

// The Mimaki media values a first start has.
QM_STAND_IN int32_t gMimakiDotSelection = 4904;
QM_STAND_IN int32_t gMimakiHeadByte = 2;
QM_STAND_IN int32_t gMimakiUnidirectional = 0;
QM_STAND_IN int32_t gMimakiSecondSwitch = 0;

