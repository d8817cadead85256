// Picture replacement: a PostScript job may carry low-resolution
// placeholders (" Format: PSImage" ... "%%EndDocument") that name a
// high-resolution file by /HRFileNameType. While the job is fed in chunks,
// a placeholder's own PostScript is swallowed and the named file, found in
// one of the APRPath folders, is fed in its place inside an image wrapper.
#pragma once
#include <windows.h>
#include <stdint.h>

enum : uint32_t {
  APR_BEGUN = 0x1,       // a placeholder has begun
  APR_HAVE_WIDTH = 0x2,
  APR_HAVE_HEIGHT = 0x4,
  APR_HAVE_NAME = 0x8,
  APR_HAVE_ALL = APR_HAVE_WIDTH | APR_HAVE_HEIGHT | APR_HAVE_NAME,
};

struct AprState {
  uint32_t flags;      // APR_* bits
  char path[256];      // the file name; once found, the full path, upper-cased
  uint32_t nameOffset; // length of the folder part of path
  int32_t width;       // /WidthPNT, 1/100 pt
  int32_t height;      // /HeightPNT, 1/100 pt
};
extern AprState gAprState;

// One chunk of the job as it is fed: bytes given back move the file
// position back, so that the next chunk starts with them.
struct PsFeedState {
  char* chunk;         // the chunk's bytes
  uint32_t available;  // bytes of it still to feed
  HANDLE file;         // the job file, positioned after the chunk
  uint64_t givenBack;  // bytes given back so far
};

// 0: feed the chunk as it now stands (perhaps shortened); 1: feed nothing of
// it (a placeholder's body, or a replacement was fed); -1: stop the job. With
// reset the state is cleared and 0 returned.
int ScanForPictureReplacement(PsFeedState* feed, int reset);
// Whether a placeholder's marker was fed and its body is being read.
int InPictureReplacement();

// Where text lies in the chunk (first character exact, the rest in any case),
// or -1. When absent, a run of non-blanks at the chunk's end that begins the
// text is given back (status 1); a failed give-back reports the read error
// (status -1); otherwise status 0.
int FindPsText(PsFeedState* feed, uint32_t from, const char* text, int* status);
// strtod(text) x scale, rounded half up.
int32_t ParseScaledNumber(const char* text, int scale);
// The file name of a /HRFileNameType value: after the first "(" up to the
// first "!" (or ")" or the end). Empty when it is not a plain file name (it
// holds '\', '/', ':', is "." or "..", or does not fit in size).
void ExtractHighResName(const char* value, char* out, int size);
// Looks for the file name of state in APRPath1..APRPath8; the first folder
// holding it wins: path becomes the full path, upper-cased. 1 when found.
int FindAprFile(AprState* state);
// Feeds the found file in the wrapper of the placeholder's size; 1 on success.
int RenderPictureReplacement(AprState* state, PsFeedState* feed);
