// Picture replacement in the chunked feed of a PostScript job: placeholders
// are found by their marker, their three definitions read (also when a
// definition or the end marker straddles two chunks: the straddling bytes are
// given back to the file), and the high-resolution file is fed in the
// placeholder's place inside an image wrapper.
#include "pipeline/PictureReplacement.h"
#include "layout/LayoutModel.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/JobFileSource.h"
#include "pipeline/PlaneRow.h"
#include "pipeline/Progress.h"
#include "pipeline/PsWrapper.h"
#include "pipeline/ReaderServices.h"  // gPreSeparatedJob
#include "pipeline/RowReader.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

AprState gAprState;

namespace {

const char kMarker[] = " Format: PSImage";
enum { MARKER_LENGTH = sizeof kMarker - 1 };
const char* const kKeys[3] = {"/WidthPNT", "/HeightPNT", "/HRFileNameType"};
const uint32_t kKeyFlags[3] = {APR_HAVE_WIDTH, APR_HAVE_HEIGHT, APR_HAVE_NAME};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

void ShowTextLine(UINT id) {
  char text[160];
  if (LoadStringA(gResourceInstance, id, text, sizeof text) <= 0) text[0] = 0;
  ShowMessageLine(0, text);
}

// Gives the chunk's bytes from position on back to the file; false (after
// the read error) when the file cannot move back.
bool GiveBack(PsFeedState* feed, uint32_t position) {
  if (position >= feed->available) return true;
  uint32_t count = feed->available - position;
  LARGE_INTEGER move;
  move.QuadPart = -(LONGLONG)count;
  if (!feed->file || !SetFilePointerEx(feed->file, move, nullptr, FILE_CURRENT)) {
    ReportJobError(IDS_READ_ERROR, IDS_CAPTION_ERROR, 1, 0);
    return false;
  }
  feed->available = position;
  feed->givenBack += count;
  return true;
}

// The offset of text in the chunk from `from` on, or -1 (no give-back).
int FindFrom(const PsFeedState* feed, uint32_t from, const char* text) {
  if (from >= feed->available) return -1;
  const char* found = FindTextInBuffer(feed->chunk + from, text, (int)(feed->available - from));
  return found ? (int)(found - feed->chunk) : -1;
}

// The value after key at offset key (blanks skipped) up to "def": its start
// and end, or false when "def" is not in the chunk.
bool DefinitionValue(const PsFeedState* feed, int key, const char* name, uint32_t* start, uint32_t* end) {
  uint32_t from = (uint32_t)key + (uint32_t)strlen(name);
  while (from < feed->available && IsBlank(feed->chunk[from])) from++;
  int def = FindFrom(feed, from, "def");
  if (def < 0) return false;
  *start = from;
  *end = (uint32_t)def;
  return true;
}

// Reads the definitions not read yet from `from` on into gAprState; the
// scan position after the last value read. A definition whose "def" is
// not in the chunk cuts the chunk before its key; a key cut at the chunk's
// end is given back. -1 when giving back failed.
int ReadDefinitions(PsFeedState* feed, uint32_t from) {
  uint32_t scan = from;
  for (int pass = 0; pass < 2; pass++) {
    for (int k = 0; k < 3; k++) {
      if (gAprState.flags & kKeyFlags[k]) continue;
      int key;
      if (pass == 0) {
        key = FindFrom(feed, from, kKeys[k]);
      } else {
        int status = 0;
        key = FindPsText(feed, from, kKeys[k], &status);
        if (status < 0) return -1;
      }
      if (key < 0) continue;
      uint32_t start, end;
      if (!DefinitionValue(feed, key, kKeys[k], &start, &end)) {
        // The definition goes on in the next chunk: it starts there whole
        // (unless it fills the chunk from its start: it cannot be read).
        if (key == 0) continue;
        return GiveBack(feed, (uint32_t)key) ? (int)scan : -1;
      }
      std::string value(feed->chunk + start, end - start);
      if (k == 2) {
        ExtractHighResName(value.c_str(), gAprState.path, sizeof gAprState.path);
        if (gAprState.path[0]) gAprState.flags |= APR_HAVE_NAME;
      } else {
        int32_t number = ParseScaledNumber(value.c_str(), 100);
        if (number > 0) {
          (k == 0 ? gAprState.width : gAprState.height) = number;
          gAprState.flags |= kKeyFlags[k];
        }
      }
      if (end + 3 > scan) scan = end + 3;
    }
    if ((gAprState.flags & APR_HAVE_ALL) == APR_HAVE_ALL) break;
  }
  return (int)scan;
}

// Feeds the replacement's bytes to the interpreter: its PostScript, or its
// rows read as raster data. 0 when reading failed or the job ended.
int FeedReplacement(const char* path, int32_t width, int32_t height) {
  if (gJobRecord.kind & JOB_PAGE_DESCRIPTION) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER offset;
    offset.QuadPart = (LONGLONG)gJobRecord.dataOffset;
    SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
    uint64_t left = gJobRecord.dataLength ? gJobRecord.dataLength : UINT64_MAX;
    std::vector<char> buffer(65535);
    int ok = 1;
    while (ok && !gStopRequested && left > 0) {
      DWORD want = (DWORD)(left < buffer.size() ? left : buffer.size()), got = 0;
      if (!ReadFile(file, buffer.data(), want, &got, nullptr) || got == 0) break;
      left -= got;
      ok = gPsWrapperFeed(buffer.data(), got);
    }
    CloseHandle(file);
    return ok;
  }
  FileByteSource* file = OpenJobFileSource(path);
  if (!file) return 0;
  int planes = gJobHeader.planes > 0 ? gJobHeader.planes : 1;
  uint32_t size = gJobRecord.bytesPerRow * 4 + 65536;
  std::vector<uint8_t> first(size + 16), second(size + 16);
  uint8_t* buffers[2] = {first.data(), second.data()};
  BandBuffer band;
  int ok = StartRasterRead(&band, &file->base, &gJobHeader, &gJobRecord, buffers, 2, size);
  PlaneRow row;
  memset(&row, 0, sizeof row);
  row.step = (uint16_t)((gJobRecord.kind & JOB_PLANAR_ROWS) ? 1 : planes);
  size_t rowBytes = (gJobRecord.kind & JOB_PLANAR_ROWS) ? (size_t)width * 4 : (size_t)width * planes;
  for (int32_t y = 0; ok && y < height && !gStopRequested; y++)
    ok = ReadRasterRows(&band, &row, buffers, nullptr, nullptr) &&
         gPsWrapperFeed((const char*)row.channel[0], (uint32_t)rowBytes);
  CloseJobFileSource(file);
  return ok;
}

} // namespace

int FindPsText(PsFeedState* feed, uint32_t from, const char* text, int* status) {
  *status = 0;
  int found = FindFrom(feed, from, text);
  if (found >= 0 || !feed->file) return found;
  // A run of non-blanks at the end that begins text: the next chunk starts with it.
  uint32_t run = 0;
  while (run < feed->available - from && !IsBlank(feed->chunk[feed->available - 1 - run])) run++;
  size_t length = strlen(text);
  if (run == 0 || run >= length || run >= feed->available) return -1;
  if (memcmp(feed->chunk + feed->available - run, text, run) != 0) return -1;
  *status = GiveBack(feed, feed->available - run) ? 1 : -1;
  return -1;
}

int32_t ParseScaledNumber(const char* text, int scale) {
  double value = strtod(text, nullptr) * scale;
  if (!std::isfinite(value) || value >= 2147483647.0 || value <= -2147483648.0) return 0;
  return (int32_t)floor(value + 0.5);
}

void ExtractHighResName(const char* value, char* out, int size) {
  out[0] = 0;
  const char* open = strchr(value, '(');
  if (!open) return;
  const char* start = open + 1;
  size_t length = strcspn(start, "!)");
  // Only a plain file name: it must not lead out of its search folder.
  std::string name(start, length);
  if (name.empty() || name.size() >= (size_t)size || name.size() >= 200 ||
      name.find_first_of("\\/:") != std::string::npos || name == "." || name == "..")
    return;
  for (char c : name)
    if ((unsigned char)c < 32) return;
  lstrcpynA(out, name.c_str(), size);
}

int FindAprFile(AprState* state) {
  for (ATOM atom : APRPath) {
    char folder[MAX_PATH];
    if (!atom || GetAtomNameA(atom, folder, sizeof folder) <= 0 || !folder[0]) continue;
    AddTrailingBackslash(folder);
    size_t used = strlen(folder);
    if (used + strlen(state->path) >= sizeof state->path) continue;
    char path[MAX_PATH * 2];
    snprintf(path, sizeof path, "%s%s", folder, state->path);
    DWORD attributes = 0;
    if (!FileExists(path, nullptr, &attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    for (char* c = path; *c; c++) *c = (char)toupper((unsigned char)*c);
    lstrcpynA(state->path, path, sizeof state->path);
    state->nameOffset = (uint32_t)used;
    return 1;
  }
  return 0;
}

int RenderPictureReplacement(AprState* state, PsFeedState* feed) {
  (void)feed;
  JobRecord savedRecord = gJobRecord;
  JobHeader savedHeader = gJobHeader;
  JobPageExtent savedExtent = gJobPageSize;
  JobPageInfo savedPages = gJobPageInfo;
  // The picture's identification clears the job's pre-separated state: a
  // placeholder on a plate page draws into that plate.
  int32_t savedPreSeparated = gPreSeparatedJob;
  char path[256];
  lstrcpynA(path, state->path, sizeof path);
  memset(&gJobHeader, 0, sizeof gJobHeader);
  uint32_t kind = IdentifyJobFile(path, &gJobHeader, &gJobRecord, &gJobPageInfo, &gJobPageSize, 0);
  int ok = 0;
  if (kind & (JOB_PLANAR_ROWS | JOB_RASTER | JOB_PAGE_DESCRIPTION)) {
    char savedPath[256], savedTitle[256];
    lstrcpynA(savedPath, gJobFilePath, sizeof savedPath);
    lstrcpynA(savedTitle, gJobFileTitle, sizeof savedTitle);
    int32_t savedSearch = APRSearch, savedScale[2] = {gJobScaleX, gJobScaleY};
    int16_t savedRotation = gJobRotation;
    ImageCropBox savedCrop = gJobCrop;
    lstrcpynA(gJobFilePath, state->path, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, state->path + state->nameOffset, sizeof gJobFileTitle);
    APRSearch = 0; // never a replacement inside a replacement
    gJobScaleX = gJobScaleY = 0;
    gJobRotation = 0;
    gJobCrop = ImageCropBox();
    gJobRecord.kind |= JOB_FED_BACK;
    // The processing bar counts the replacement's own progress.
    uint16_t savedLines = gJobInfoLinesShown;
    if (gProgressBar) {
      RequestProgressReset(gProgressBar);
      RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle,
                          INFO_ACTIVITY, 0, IDS_INTERP_INSERTING_APR, nullptr);
    }
    int32_t width = state->width, height = state->height;
    ok = WritePsWrapper(&width, &height, 4, 1) && FeedReplacement(path, width, height) && WritePsTrailer();
    lstrcpynA(gJobFilePath, savedPath, sizeof gJobFilePath);
    lstrcpynA(gJobFileTitle, savedTitle, sizeof gJobFileTitle);
    APRSearch = savedSearch ? savedSearch : 1;
    gJobScaleX = savedScale[0];
    gJobScaleY = savedScale[1];
    gJobRotation = savedRotation;
    gJobCrop = savedCrop;
    if (gProgressBar) {
      RequestProgressReset(gProgressBar);
      gJobInfoLinesShown = savedLines;
    }
  }
  FreeJobHeader(&gJobHeader);
  gJobRecord = savedRecord;
  gJobHeader = savedHeader;
  gJobPageSize = savedExtent;
  gJobPageInfo = savedPages;
  gPreSeparatedJob = savedPreSeparated;
  if (gProgressBar)
    RequestJobInfoTexts(gProgressBar, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle,
                        INFO_ACTIVITY, 0, IDS_INTERP_INTERPRETING, nullptr);
  return ok;
}

int InPictureReplacement() { return (gAprState.flags & APR_BEGUN) != 0; }

int ScanForPictureReplacement(PsFeedState* feed, int reset) {
  if (reset) {
    memset(&gAprState, 0, sizeof gAprState);
    return 0;
  }
  if (!(gAprState.flags & APR_BEGUN)) {
    if (feed->available < MARKER_LENGTH) return 0;
    int status = 0;
    int marker = FindPsText(feed, 0, kMarker, &status);
    if (status < 0) return -1;
    if (marker < 0) return 0;
    gAprState.flags |= APR_BEGUN;
    // The chunk is fed up to the marker; the placeholder's body follows.
    return GiveBack(feed, (uint32_t)marker + MARKER_LENGTH) ? 0 : -1;
  }
  // Inside a placeholder: nothing of its body is fed, whatever the chunk's length.
  int scan = ReadDefinitions(feed, 0);
  if (scan < 0) return -1;
  int end = FindFrom(feed, (uint32_t)scan, "%%EndDocument");
  uint32_t endLength = 13;
  int eof = FindFrom(feed, (uint32_t)scan, "%%EOF");
  if (eof >= 0 && (end < 0 || eof < end)) {
    end = eof;
    endLength = 5;
  }
  if (end < 0) {
    // A marker cut at the chunk's end is read whole from the next one.
    int status = 0;
    FindPsText(feed, (uint32_t)scan, "%%EndDocument", &status);
    if (status == 0) FindPsText(feed, (uint32_t)scan, "%%EOF", &status);
    return status < 0 ? -1 : 1;
  }
  bool complete = (gAprState.flags & APR_HAVE_ALL) == APR_HAVE_ALL;
  if (!complete) ShowTextLine(IDS_APR_BAD_CALL);
  char label[64], line[512];
  if (LoadStringA(gResourceInstance, IDS_APR_SEARCH, label, sizeof label) <= 0) label[0] = 0;
  snprintf(line, sizeof line, "%s \"%s\" (%.2fx%.2f)", label, gAprState.path, gAprState.width * 0.01,
           gAprState.height * 0.01);
  ShowMessageLine(0, line);
  bool found = complete && FindAprFile(&gAprState);
  int result = 1;
  if (GiveBack(feed, (uint32_t)end + endLength)) {
    if (complete && !found) {
      ShowTextLine(IDS_APR_NOT_FOUND);
      if (HighResError) result = -1;
    } else if (found) {
      RenderPictureReplacement(&gAprState, feed);
    }
  }
  memset(&gAprState, 0, sizeof gAprState);
  return result;
}
