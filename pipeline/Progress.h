// Progress of a job: worker threads ask the GUI thread, through three
// main-window requests, to draw the percentage into the processing status
// bar, to reset it, and to fill the job information lines of a window (the
// FILEINFO window or the PROGRESS dialog). Workers never touch windows.
#pragma once
#include <windows.h>
#include <stdint.h>

struct JobHeader;
struct JobRecord;
struct JobPageInfo;

// The one request block, filled by a worker just before each request.
struct ProgressRequest {
  HWND window;             // target window; a request without one is not sent
  JobHeader* jobHeader;
  JobRecord* jobRecord;
  JobPageInfo* pageInfo;
  const char* jobPath;     // full path of the job file
  const char* displayName; // name shown for the job
  int16_t controlId;       // information line to fill
  int16_t targetId;        // not 0: the control that receives the text instead
  int16_t stringId;        // not 0: the activity line, from this string id
  uint32_t done, total;    // progress
  const char* note;        // text of the note line, or null
};

// Information lines of the job (control ids of FILEINFO and PROGRESS).
enum {
  INFO_FILE = 176, INFO_PATH = 177, INFO_FILE_TYPE = 178, INFO_BAR = 179, INFO_ACTIVITY = 180,
  INFO_NOTE = 181, INFO_DIMENSIONS = 182, INFO_PIXELS = 188, INFO_RESOLUTION = 189, INFO_PIXEL_OFFSET = 191,
  INFO_PAGE = 192, INFO_TILE = 193, INFO_HINT = 194
};

extern ProgressRequest gProgressRequest;
extern int32_t gProgressPercent;     // the percentage drawn last
extern uint16_t gJobInfoLinesShown;  // bit per information line filled so far
extern int16_t gJobInfoStringId;     // string id of the last activity line
extern char gJobInfoNote[256];       // the last note text

// ---- worker side: each sends its request (2 s) and returns whether it was answered ----
int RequestProgressPercent(HWND window, uint32_t done, uint32_t total);
int RequestProgressReset(HWND window);
int RequestJobInfoTexts(HWND window, JobHeader* jobHeader, JobRecord* jobRecord, JobPageInfo* pageInfo,
                        const char* jobPath, const char* displayName, int controlId, int targetId, int stringId,
                        const char* note);

// ---- GUI side: the handlers of the requests ----
int DrawProgressPercent(ProgressRequest* request);
int ResetProgressPercent(ProgressRequest* request);
int SetJobInfoTexts(ProgressRequest* request);
// The percentage a request draws: 0 for none, at most 100 (done and total are
// shifted right by 4 first when total could overflow done x 100).
int ComputeProgressPercent(ProgressRequest* request);
// Shortens text (256 bytes) until it fits the control: inner folders first,
// then the end; empty without a device context.
void FitPathText(char* text, HWND dialog, int controlId);
int ProgressWindowHook(HWND window, int, int);
// The file type line's text (type name, and its qualifier when it has one).
void FormatJobFileType(char* text, int size, const JobRecord* record, const JobHeader* header);

// The PROGRESS dialog's procedure, exported by the program.
extern "C" INT_PTR CALLBACK BarDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
