// Progress of a job. The worker side fills the one request block and sends
// it under one lock, so the RIP and band threads never interleave their
// requests; an answer that misses its 2 s is dropped and the worker goes on.
// The GUI side draws the percentage bar into pane 1 of the processing status
// bar with its "n%" in pane 2, and writes the information lines.
#include "pipeline/Progress.h"
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include "display/Display.h"
#include "layout/LayoutModel.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/Units.h"

// Passes progress and job information from worker threads to the window's thread through one
// shared request block and a blocking message. The receiving functions take such a block, first
// check that its window is still set, and then paint or set texts. The last percentage is
// remembered to avoid repainting, and a mask records which information lines have been shown. The
// dialog procedure uses that mask to fill its lines again on painting, and turns a confirmed
// cancel into a stop flag.
ProgressRequest gProgressRequest;
int32_t gProgressPercent;
uint16_t gJobInfoLinesShown;
int16_t gJobInfoStringId;
char gJobInfoNote[256];

namespace {

enum { kRequestTimeoutMs = 2000 };

// Mask bits of the information lines.
enum {
  // The mask is kept in the 16-bit gJobInfoLinesShown, so bits must stay below 16.
  SHOWN_ACTIVITY = 1 << 0, SHOWN_FILE = 1 << 1, SHOWN_PATH = 1 << 2, SHOWN_NOTE = 1 << 3,
  SHOWN_FILE_TYPE = 1 << 4, SHOWN_DIMENSIONS = 1 << 5, SHOWN_PIXELS = 1 << 6, SHOWN_PIXEL_OFFSET = 1 << 7,
  SHOWN_RESOLUTION = 1 << 8, SHOWN_PAGE = 1 << 9, SHOWN_HINT = 1 << 10
};

CRITICAL_SECTION gRequestLock;
// The constructor runs during static initialisation, so the lock is ready before main starts. No
// other static initialiser may send a request, as the order between source files is not fixed.
struct RequestLockInit {
  RequestLockInit() { InitializeCriticalSection(&gRequestLock); }
} gRequestLockInit;

// Sends the filled request; 1 when answered in time. A request
// that missed its time is marked abandoned (no window), so that a handler
// running late leaves it alone.
int SendProgressRequest(WORD command) {
  DWORD_PTR answer = 0;
  if (!gMainWindow) return 0;
  // The caller must hold gRequestLock: the message carries only the block's address, and the
  // handler reads the fields while this thread waits.
  LRESULT sent = SendMessageTimeoutA(gMainWindow, WM_COMMAND, command, (LPARAM)&gProgressRequest, SMTO_NORMAL,
                                     kRequestTimeoutMs, &answer);
  // Done while the caller still holds the lock, so it cannot hit the window of a newer request.
  if (!sent) gProgressRequest.window = nullptr;
  return sent ? 1 : 0;
}

// Compares with the thread that created the main window; without a main window the answer is
// false.
bool OnGuiThread() {
  return gMainWindow && GetWindowThreadProcessId(gMainWindow, nullptr) == GetCurrentThreadId();
}

// A word of the string table with its first letter upper-cased.
void LoadWord(UINT id, char* text, int size) {
  text[0] = '\0';
  if (LoadStringA(gResourceInstance, id, text, size) > 0) SetFirstLetterCase(text, 1, 0);
}

// Type names by the highest kind bit 0..18: string id of the name and of its
// qualifier (0: none).
const struct {
  UINT name, qualifier;
} kFileTypes[19] = {
    {IDS_TYPE_SCITEX_CT, 0},          {IDS_TYPE_CMYK, IDS_QUALIFIER_TIFF},
    {IDS_TYPE_POSTSCRIPT, 0},         {IDS_TYPE_SSD, 0},
    {IDS_TYPE_RGB, IDS_QUALIFIER_TIFF}, {IDS_TYPE_BINARY, IDS_QUALIFIER_POSTSCRIPT},
    {IDS_TYPE_LAYOUT, 0},             {IDS_TYPE_TITLE_FILE, 0},
    {IDS_TYPE_COLOR_MAPPED, IDS_QUALIFIER_TIFF}, {IDS_TYPE_MONOCHROME, IDS_QUALIFIER_TIFF},
    {IDS_TYPE_TARGA, 0},              {IDS_TYPE_IMAGE_FILE, 0},
    {IDS_TYPE_PRESEPARATED, IDS_QUALIFIER_POSTSCRIPT}, {IDS_TYPE_SCITEX_LINEWORK, 0},
    {IDS_TYPE_LW_CT_MERGE, 0},        {IDS_TYPE_PDF_FILE, 0},
    {IDS_TYPE_PPM_FILE, 0},           {IDS_TYPE_BMP_FILE, 0},
    {IDS_TYPE_RTL_FILE, 0},
};

// "File: NAME" with the name part upper-cased, or "Path: folder" cut at the
// last backslash and lower-cased after its first character.
void FormatNameLine(char* text, int size, UINT wordId, const char* value, bool path) {
  char word[64], copy[256] = "";
  LoadWord(wordId, word, sizeof word);
  if (value) lstrcpynA(copy, value, sizeof copy);
  // Only the part after the folder is upper-cased, in the local copy, so the caller's string stays
  // unchanged.
  if (!path) CharUpperA(GetFileNamePart(copy));
  snprintf(text, size, "%s: %s", word, copy);
  if (path) {
    // With the word "Path", the value C:\Jobs\A.TIF gives "Path: c:\jobs". A value without a
    // backslash is kept whole.
    char* slash = strrchr(text, '\\');
    if (slash) *slash = '\0';
    if (text[0]) CharLowerA(text + 1);
  }
}

void FormatPageOf(char* text, int size, UINT wordId, int number, int count) {
  char word[64], of[32] = "";
  LoadWord(wordId, word, sizeof word);
  LoadStringA(gResourceInstance, IDS_WORD_OF, of, sizeof of);
  snprintf(text, size, "%s: %d %s %d", word, number, of, count);
}

// The text of one information line; its mask bit.
int FormatInfoLine(ProgressRequest* request, int line, char* text, int size, HWND window) {
  char word[64], unit[16] = "";
  const JobRecord* record = request->jobRecord;
  // Cases that lack their record leave the text empty but still return their bit, so the control
  // is blanked rather than left with an old line.
  text[0] = '\0';
  switch (line) {
    case INFO_FILE:
      FormatNameLine(text, size, IDS_WORD_FILE, request->displayName, false);
      FitPathText(text, window, line);
      return SHOWN_FILE;
    case INFO_PATH:
      FormatNameLine(text, size, IDS_WORD_PATH, request->jobPath, true);
      FitPathText(text, window, line);
      return SHOWN_PATH;
    case INFO_NOTE:
      // The sender's pointer is good only during the request, so the note is kept in a global for
      // BarDlgProc to show again later.
      lstrcpynA(gJobInfoNote, request->note ? request->note : "", sizeof gJobInfoNote);
      lstrcpynA(text, gJobInfoNote, size);
      return SHOWN_NOTE;
    case INFO_FILE_TYPE:
      if (record) FormatJobFileType(text, size, record, request->jobHeader);
      return SHOWN_FILE_TYPE;
    case INFO_DIMENSIONS: {
      if (!record) return SHOWN_DIMENSIONS;
      static const UINT kUnits[3] = {IDS_UNIT_IN, IDS_UNIT_MM, IDS_UNIT_PTS};
      LoadWord(IDS_WORD_DIMENSIONS, word, sizeof word);
      // A unit outside the table falls back to inches.
      LoadStringA(gResourceInstance, kUnits[record->widthUnit < 3 ? record->widthUnit : 0], unit, sizeof unit);
      // The origin is in hundredths of the unit: a width of 8.5 with an originX of 50 is shown as
      // 8.00.
      snprintf(text, size, "%s: %.2f%s x %.2f%s", word, record->width - record->originX * 0.01, unit,
               record->height - record->originY * 0.01, unit);
      return SHOWN_DIMENSIONS;
    }
    case INFO_PIXELS:
      LoadWord(IDS_WORD_PIXELS, word, sizeof word);
      if (record) snprintf(text, size, "%s: %ld x %ld", word, (long)record->outputWidth, (long)record->outputLines);
      return SHOWN_PIXELS;
    case INFO_PIXEL_OFFSET:
      LoadStringA(gResourceInstance, IDS_PIXEL_OFFSET, word, sizeof word);
      snprintf(text, size, "%s: %ld x %ld", word, (long)gPageOffsetPx[0], (long)gPageOffsetPx[1]);
      return SHOWN_PIXEL_OFFSET;
    case INFO_RESOLUTION:
      if (!record) return SHOWN_RESOLUTION;
      LoadWord(IDS_WORD_RESOLUTION, word, sizeof word);
      LoadStringA(gResourceInstance, record->widthUnit == JOBUNIT_MM ? IDS_UNIT_PPM : IDS_UNIT_PPI, unit,
                  sizeof unit);
      snprintf(text, size, "%s: %d x %d %s", word, record->xDpi, record->yDpi, unit);
      return SHOWN_RESOLUTION;
    case INFO_PAGE: {
      const JobPageInfo* pages = request->pageInfo;
      bool plates = request->jobHeader && (request->jobHeader->flags & JOBHDR_PLATE_COMMENTS);
      // Pages count from 0 inside and from 1 on screen, so page 0 of 3 is shown as 1 of 3. A
      // single page, or a job with plate comments, blanks the line.
      if (pages && pages->pageCount >= 2 && !plates)
        FormatPageOf(text, size, IDS_WORD_PAGE, (int)pages->currentPage + 1, (int)pages->pageCount);
      return SHOWN_PAGE;
    }
    case INFO_TILE: // the tile count of a tile table comes with tiling; one tile shows nothing
      return SHOWN_PAGE;
    case INFO_HINT:
      LoadStringA(gResourceInstance, IDS_INTERP_PRESS_ESC, text, size);
      return SHOWN_HINT;
  }
  return 0;
}

// DT_CALCRECT measures without drawing, in the font selected into the device context, so the
// control's font must be selected first.
bool TextFits(HDC dc, HWND control, const char* text) {
  RECT client, needed = {0, 0, 0, 0};
  GetClientRect(control, &client);
  DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_SINGLELINE);
  return needed.right - needed.left <= client.right - client.left;
}

// One step of shortening: an inner folder goes, or the end is cut.
bool ShortenPathText(char* text) {
  size_t length = strlen(text);
  // Repeated calls turn c:\a\b\c into c:\a\...\c, then c:\...\c; after that only the end can be
  // cut. The first folder separator and the last name survive longest.
  char* first = strchr(text, '\\');
  char* last = strrchr(text, '\\');
  if (first && last != first) {
    // Drop the folder just before the last backslash ("...\" stands for it).
    char* cut = last - 1;
    while (cut > first && *cut != '\\') --cut;
    char* dropped = cut + 1;
    // Without this test the dots would replace themselves and the text would never get shorter.
    if (strncmp(dropped, "...\\", 4) == 0 && dropped + 3 == last) {
      // "...\" is already there: drop the folder before it too.
      if (cut == first) goto cut_end;
      char* before = cut - 1;
      while (before > first && *before != '\\') --before;
      memmove(before + 1, dropped, strlen(dropped) + 1);
      return true;
    }
    // A folder of fewer than three characters makes the text longer here, so the buffer needs
    // spare room. SetJobInfoTexts formats at most 256 characters into its 512.
    memmove(dropped + 3, last, strlen(last) + 1);
    memcpy(dropped, "...", 3);
    return true;
  }
cut_end:
  bool dotted = length >= 3 && strcmp(text + length - 3, "...") == 0;
  // The first cut puts dots over the last three characters: 20 stay 20. Later cuts take six and
  // put three back, so 20 become 17.
  size_t keep = length >= (dotted ? 6u : 3u) ? length - (dotted ? 6 : 3) : 0;
  // Returning false with the text unchanged is what ends the loop in FitPathText for a control too
  // narrow for anything.
  if (keep == 0) return false; // nothing left to cut
  strcpy(text + keep, "...");
  return true;
}

} // namespace

// ---- worker side ----

int RequestProgressPercent(HWND window, uint32_t done, uint32_t total) {
  if (!window) return 0;
  // The lock is held until the message is answered or times out, so no other worker can change the
  // fields while they are being read.
  EnterCriticalSection(&gRequestLock);
  gProgressRequest.window = window;
  gProgressRequest.done = done;
  gProgressRequest.total = total;
  int result = SendProgressRequest(CMD_PROGRESS_STEP);
  LeaveCriticalSection(&gRequestLock);
  return result;
}

// Only the window is set; done and total still hold what the last percentage request stored.
int RequestProgressReset(HWND window) {
  if (!window) return 0;
  EnterCriticalSection(&gRequestLock);
  gProgressRequest.window = window;
  int result = SendProgressRequest(CMD_PROGRESS_RESET);
  LeaveCriticalSection(&gRequestLock);
  return result;
}

int RequestJobInfoTexts(HWND window, JobHeader* jobHeader, JobRecord* jobRecord, JobPageInfo* pageInfo,
                        const char* jobPath, const char* displayName, int controlId, int targetId, int stringId,
                        const char* note) {
  if (!window) return 0;
  // This thread is the one that answers requests. If it waited for the lock, a worker holding it
  // would get no answer until its time ran out.
  if (OnGuiThread()) {
    // The GUI thread itself (a dialog repainting its lines) fills its own block.
    ProgressRequest request = {window, jobHeader, jobRecord, pageInfo, jobPath, displayName, (int16_t)controlId,
                               (int16_t)targetId, (int16_t)stringId, 0, 0, note};
    return SetJobInfoTexts(&request);
  }
  EnterCriticalSection(&gRequestLock);
  gProgressRequest.window = window;
  // Only pointers are stored, so the records and strings must stay alive until this call returns.
  // A handler that runs too late finds no window and does not follow them.
  gProgressRequest.jobHeader = jobHeader;
  gProgressRequest.jobRecord = jobRecord;
  gProgressRequest.pageInfo = pageInfo;
  gProgressRequest.jobPath = jobPath;
  gProgressRequest.displayName = displayName;
  gProgressRequest.controlId = (int16_t)controlId;
  gProgressRequest.targetId = (int16_t)targetId;
  gProgressRequest.stringId = (int16_t)stringId;
  gProgressRequest.note = note;
  int result = SendProgressRequest(CMD_PROGRESS_JOB_INFO);
  LeaveCriticalSection(&gRequestLock);
  return result;
}

// ---- GUI side ----

int ComputeProgressPercent(ProgressRequest* request) {
  // Both values are divided by 16 in the request itself, so their ratio is kept up to rounding but
  // the caller's block is changed.
  if (request->total > 42949671u) {
    request->total >>= 4;
    request->done >>= 4;
  }
  if (request->total == 0) return 0; // nothing to measure against
  uint64_t scaled = (uint64_t)request->done * 100;
  uint64_t percent = scaled / request->total;
  // Rounds to nearest, with an exact half going down: 2 of 3 leaves remainder 2, above 1, and
  // gives 67, while 1 of 8 leaves 4, not above 4, and gives 12.
  if (scaled % request->total > request->total / 2) ++percent;
  // More done than the total still shows as a full bar.
  return percent > 100 ? 100 : (int)percent;
}

// Returns 0 only for an abandoned request or when no device context is available; having nothing
// new to draw counts as success.
int DrawProgressPercent(ProgressRequest* request) {
  if (!request->window) return 0; // abandoned by its sender
  int percent = ComputeProgressPercent(request);
  // Workers may report far more often than the percentage changes, so an unchanged value costs no
  // painting.
  if (percent < 1 || percent == gProgressPercent) return 1;
  gProgressPercent = percent;
  if (!gStatusBar) return 1;
  RECT pane;
  if (!SendMessageA(gStatusBar, SB_GETRECT, 1, (LPARAM)&pane)) return 1;
  pane.left += 4;
  pane.right -= 4;
  int height = pane.bottom - pane.top;
  int half = height / 2 > 2 ? height / 2 : 2;
  // Centres a bar at least half the pane's height and rounds the inset down to an even number: a
  // height of 22 gives half 11 and inset 5, which becomes 4, leaving 14 rows.
  int inset = ((height - half) / 2) & ~1;
  pane.top += inset;
  pane.bottom -= inset;
  HDC dc = GetDC(gStatusBar);
  if (!dc) return 0;
  // A pane 200 pixels wide at 37 percent gives 740, then 74 pixels. The extra decimal is there for
  // the rounding.
  int fill = DivideRounded((pane.right - pane.left) * percent * 10 / 100, 10);
  int x = pane.left + fill + 1;
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT done = {pane.left, pane.top + 1, x, pane.bottom + 1};
  RECT rest = {x, pane.top + 1, pane.right, pane.bottom + 1};
  if (blue) FillRect(dc, &done, blue);
  // At 100 percent x lies beyond the right edge, so the rest is empty and is not filled.
  if (gBackgroundBrush && rest.right > rest.left) FillRect(dc, &rest, gBackgroundBrush);
  // The blue brush belongs to this call, whereas the background brush is shared and must not be
  // deleted.
  if (blue) DeleteObject(blue);
  ReleaseDC(gStatusBar, dc);
  char text[16];
  // In a status bar text a leading tab centres what follows.
  snprintf(text, sizeof text, "\t%d%%", percent);
  SendMessageA(gStatusBar, SB_SETTEXTA, 2, (LPARAM)text);
  return 1;
}

int ResetProgressPercent(ProgressRequest* request) {
  request->done = 0;
  if (request->total == 0) request->total = 100;
  return DrawProgressPercent(request);
}

int SetJobInfoTexts(ProgressRequest* request) {
  if (!request->window) return 0; // abandoned by its sender
  char text[512];
  // Line numbers double as control ids, so the same value selects the text and the control that
  // receives it.
  int line = request->controlId;
  if (request->stringId) {
    text[0] = '\0';
    LoadStringA(gResourceInstance, (UINT)request->stringId, text, sizeof text);
    line = INFO_ACTIVITY;
    // Remembered so that BarDlgProc can load the same activity text again when it repaints.
    gJobInfoStringId = request->stringId;
    gJobInfoLinesShown |= SHOWN_ACTIVITY;
  } else {
    // The formatter is limited to 256 characters although the buffer holds 512; path shortening
    // can need the room above.
    gJobInfoLinesShown |= (uint16_t)FormatInfoLine(request, line, text, 256, request->window);
  }
  // With a target, the line's usual control is emptied and the text appears in the target instead,
  // so it is not shown twice.
  if (request->targetId) {
    SetDlgItemTextA(request->window, request->controlId, "");
    line = request->targetId;
  }
  return SetDlgItemTextA(request->window, line, text);
}

void FormatJobFileType(char* text, int size, const JobRecord* record, const JobHeader* header) {
  UINT name = 0, qualifier = 0;
  // The highest set bit picks the table entry: a kind with bits 1 and 5 takes entry 5. The table's
  // order is therefore fixed by the bit numbers.
  for (int bit = 18; bit >= 0; --bit)
    if (record->kind & (1u << bit)) {
      name = kFileTypes[bit].name;
      qualifier = kFileTypes[bit].qualifier;
      break;
    }
  // The tests from here on override the table, and each later match replaces an earlier one, so
  // JPEG wins over everything else. Their order matters.
  if (record->kind & JOB_PRESEPARATED_PASS) name = IDS_TYPE_DCS_FILE, qualifier = 0;
  if (record->kind & JOB_TARGA) {
    // 0x100 is bit 8, the colour-mapped entry of the table, so a Targa file is named by whether
    // that bit is set as well.
    name = (record->kind & 0x100) ? IDS_TYPE_COLOR_MAPPED : IDS_TYPE_RGB;
    qualifier = IDS_QUALIFIER_TARGA;
  }
  if ((record->kind & 0x2) && header && (header->flags & JOBHDR_LAB)) name = IDS_TYPE_LAB, qualifier = IDS_QUALIFIER_TIFF;
  if (record->kind & 0x10000000) name = IDS_TYPE_CROP_MARK_FILE, qualifier = 0;
  if (record->kind & JOB_JPEG) name = IDS_TYPE_JPEG_FILE, qualifier = 0;
  char label[64] = "", type[64] = "", extra[32] = "";
  LoadStringA(gResourceInstance, IDS_FILE_TYPE, label, sizeof label);
  if (name) LoadStringA(gResourceInstance, name, type, sizeof type);
  if (qualifier) LoadStringA(gResourceInstance, qualifier, extra, sizeof extra);
  snprintf(text, size, "%s: %s%s%s", label, type, extra[0] ? " " : "", extra);
}

void FitPathText(char* text, HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  HDC dc = control ? GetDC(control) : nullptr;
  // Without the control or its device context nothing can be measured, and the text is emptied.
  if (!dc) {
    text[0] = '\0';
    return;
  }
  // The control's own font is used for measuring, and the previous one is selected back before the
  // device context is released.
  HGDIOBJ font = SelectObject(dc, (HGDIOBJ)SendMessageA(control, WM_GETFONT, 0, 0));
  // Ends when the text fits or when ShortenPathText has nothing left to take.
  while (!TextFits(dc, control, text) && ShortenPathText(text)) {
  }
  SelectObject(dc, font);
  ReleaseDC(control, dc);
}

int ProgressWindowHook(HWND, int, int) { return 0; }

extern "C" INT_PTR CALLBACK BarDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // A new dialog starts with no lines recorded, so its first painting does not bring back
      // those of an earlier job.
      gJobInfoLinesShown = 0;
      char cancel[64];
      if (LoadStringA(gResourceInstance, IDS_BUTTON_CANCEL, cancel, sizeof cancel) > 0)
        SetDlgItemTextA(window, IDCANCEL, cancel);
      return TRUE;
    }
    case WM_PAINT: {
      // The lines shown so far are asked for again for this dialog.
      static const struct {
        int line, bit;
      } kLines[] = {{INFO_ACTIVITY, SHOWN_ACTIVITY}, {INFO_FILE, SHOWN_FILE},   {INFO_PATH, SHOWN_PATH},
                    {INFO_NOTE, SHOWN_NOTE},         {INFO_FILE_TYPE, SHOWN_FILE_TYPE},
                    {INFO_DIMENSIONS, SHOWN_DIMENSIONS}, {INFO_PIXELS, SHOWN_PIXELS},
                    {INFO_PIXEL_OFFSET, SHOWN_PIXEL_OFFSET}, {INFO_RESOLUTION, SHOWN_RESOLUTION}};
      // A copy is tested because the requests in the loop set bits in the global mask.
      uint16_t shown = gJobInfoLinesShown;
      bool single = !(gJobPageInfo.pageCount >= 2);
      for (const auto& entry : kLines) {
        if (!(shown & entry.bit)) continue;
        int line = entry.line, target = 0;
        // A job of a single page has no page line to show, so its file type is put in that
        // control.
        if (line == INFO_FILE_TYPE && single) target = INFO_PAGE;
        // The dialog is painted by its own thread, so on the main window's thread this fills a
        // local block and sets the text directly. The activity line goes by its string id, the
        // other lines by their control id.
        RequestJobInfoTexts(window, &gJobHeader, &gJobRecord, &gJobPageInfo, gJobFilePath, gJobFileTitle,
                            line == INFO_ACTIVITY ? 0 : line, target,
                            line == INFO_ACTIVITY ? gJobInfoStringId : 0,
                            line == INFO_NOTE ? gJobInfoNote : nullptr);
      }
      // FALSE leaves the painting itself to the dialog manager, which also validates the update
      // region.
      return FALSE;
    }
    case WM_COMMAND:
      // Asks first, and any answer but No sets the flag. The dialog is not closed here; the job
      // ends when the code doing the work looks at the flag.
      if (LOWORD(wParam) == IDCANCEL &&
          ShowMessageBox(gResourceInstance, window, IDS_ABORT_PROCESS, IDS_CAPTION_CANCELLING_JOB, nullptr,
                         MB_YESNO) != IDNO)
        gStopRequested = 1;
      return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      SetBkMode((HDC)wParam, TRANSPARENT);
      // For the colour messages a dialog procedure returns the brush itself, not TRUE. The
      // transparent text background lets that brush show through.
      return (INT_PTR)gBackgroundBrush;
    case WM_DESTROY:
      // Clears the mask and the bar handle together, so that nothing still refers to the destroyed
      // window.
      gJobInfoLinesShown = 0;
      gProgressBar = nullptr;
      return FALSE;
  }
  return FALSE;
}
