// The messages window. Lines reach AppendMessagesText on the GUI thread,
// which splits them, draws them below the text drawn so far, scrolls the
// pane when they run past its bottom, stores them as records in the 4 KB
// ring (dropping the oldest in place) and logs them. Repaint and scroll reuse
// the same path with the redraw flag instead of a drawing routine of their own.
#include "shell/MessagesWindow.h"
#include <stdio.h>
#include <string.h>
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/TimeTexts.h"
#include "queue/Queue.h"
#include "shell/MainWindow.h"
#include "shell/Screen.h"
#include "shell/SettingsVariables.h"

#ifndef IDS_CAPTION_WARNING
// Fallback for builds where the included headers leave this id undefined; a definition from them
// takes precedence.
#define IDS_CAPTION_WARNING 105
#endif

static const char kMessageClass[] = "QMARCH:MESSAGE";
// 254 characters keep a text's length within the one-byte length field of a record. The limit of
// 10 must match the size of the lines array in MessagesViewState, because SplitMessageText fills
// that array up to this count.
enum { MESSAGE_TEXT_MAX = 254, MESSAGE_LINES_MAX = 10 };

HWND gMessageWindow = nullptr;
HFONT gMessageFontLight = nullptr;
HFONT gMessageFontHeavy = nullptr;
MessageRingBuffer* gMessageRing = nullptr;
MessagesViewState gMessagesView;
int gMessageScrollEnabled = 0;
int gMessagesFitWindow = 0;
int gMessageRingWrapping = 0;
int gMessageRepaintBusy = 0;
void (*gMessageLineRecorder)(int flags, const char* text) = nullptr;

// Client area of the pane, kept by LayoutMessagesWindow (pixels).
static int gMessageClientWidth, gMessageClientHeight;
static int gMessageVisibleHeight; // client height rounded down to whole lines
static RECT gMessageRepaintRect;  // where RepaintMessages has the next stored line drawn

// A string that cannot be loaded leaves an empty text, so callers can pass the buffer on without
// testing for failure.
static void LoadText(UINT id, char* out, int size) {
  if (LoadStringA(gResourceInstance, id, out, size) <= 0) out[0] = 0;
}

// lineHeight is 0 from the clearing in CreateMessagesWindow until the fonts have been measured.
// The substitute of 1 keeps a WM_SIZE that arrives in between from dividing by zero.
static int LineHeight() { return gMessagesView.lineHeight > 0 ? gMessagesView.lineHeight : 1; }
static int RecordHeight(const uint8_t* record) { return record[0] * LineHeight(); }

// ---- Ring of records ----

void ResetMessageRing(MessageRingBuffer* ring) {
  // With write and oldest both at start the ring is empty. Every walk ends on reaching write, so
  // the record area itself needs no clearing.
  ring->start = ring->area;
  ring->end = ring->area + MESSAGE_RECORD_AREA;
  ring->write = ring->viewTop = ring->viewBottom = ring->oldest = ring->start;
}

// The test against write comes before the height byte is read, since the byte at write is not part
// of a record and may hold anything. The second test covers a wrap mark that leads to a write
// position still at start.
uint8_t* MessageRecordAt(MessageRingBuffer* ring, uint8_t* p) {
  if (!p || p == ring->write) return nullptr;
  if (p[0] == 0) p = ring->start; // the wrap mark
  return p == ring->write ? nullptr : p;
}

uint8_t* NextMessageRecord(MessageRingBuffer* ring, uint8_t* record) {
  return MessageRecordAt(ring, record + 4 + record[1]);
}

// The position after record, wrap marks followed, write itself included.
static uint8_t* PositionAfter(MessageRingBuffer* ring, uint8_t* record) {
  uint8_t* p = record + 4 + record[1];
  if (p != ring->write && p[0] == 0) p = ring->start;
  return p;
}

// Room is made before anything is written: first by wrapping to start if the record would reach
// the end of the area, then by dropping old records in its way. The record takes length + 4 bytes:
// height, length, kind, text and NUL.
void StoreMessageRecord(MessageRingBuffer* ring, int lines, int kind, const char* text, int length) {
  // The height is kept in whole lines, 1..255, so that it can never read as
  // the wrap mark (a pixel height of 256 would).
  if (lines < 1) lines = 1;
  if (lines > 255) lines = 255;
  if (length > 255) length = 255;
  uint8_t* end = ring->write + length + 4;
  // The comparison includes equality so that one byte stays free for a later wrap mark. With 10
  // characters a record takes 14 bytes: at offset 4057 it ends at 4071 and is stored, at offset
  // 4058 it would end at 4072 and goes to start instead.
  if (end >= ring->end) {
    ring->write[0] = 0;
    gMessageRingWrapping = 1;
    gMessagesFitWindow = gMessageScrollEnabled ? 0 : 1;
    // After the wrap the oldest candidate is the record at start, which is also where the new one
    // goes, so the loop below drops records from there until the new one has room.
    ring->oldest = ring->write = ring->start;
    end = ring->start + length + 4;
  }
  // While wrapping, oldest lies ahead of write. Records are dropped until the new end is strictly
  // below oldest; if the two met, write would equal oldest and the ring would read as empty.
  while (gMessageRingWrapping && end >= ring->oldest) {
    uint8_t* dropped = ring->oldest;
    uint8_t* next = dropped[0] == 0 ? ring->start : dropped + 4 + dropped[1];
    // The view top must not stay on a dropped record, whose bytes are about to be overwritten.
    // When all lines fit the window it also keeps following the oldest record.
    bool followTop = gMessagesFitWindow || ring->viewTop == dropped;
    ring->oldest = next;
    if (followTop) ring->viewTop = next;
    if (ring->viewBottom == dropped) ring->viewBottom = next;
    // Dropping the wrap mark brings oldest back to start, behind write. The records then run in
    // one piece from start to write, and nothing lies ahead that could be overwritten.
    if (next == ring->start) gMessageRingWrapping = 0;
    if (next == ring->write) break;
  }
  uint8_t* record = ring->write;
  record[0] = (uint8_t)lines;
  record[1] = (uint8_t)length;
  record[2] = (uint8_t)kind;
  memcpy(record + 3, text, (size_t)length);
  record[3 + length] = 0;
  ring->write = end;
}

// Sum of the heights from first up to (not including) stop (pixels).
static int HeightBetween(MessageRingBuffer* ring, uint8_t* first, uint8_t* stop) {
  int sum = 0;
  for (uint8_t* p = MessageRecordAt(ring, first); p && p != stop; p = NextMessageRecord(ring, p))
    sum += RecordHeight(p);
  return sum;
}

// Moves the view top forward over whole records until their heights reach
// amount (or the newest is reached); returns the height passed.
static int WalkMessageRecordsForward(MessageRingBuffer* ring, int amount) {
  int sum = 0;
  uint8_t* p = MessageRecordAt(ring, ring->viewTop);
  while (p && sum < amount) {
    sum += RecordHeight(p);
    ring->viewTop = PositionAfter(ring, p);
    p = MessageRecordAt(ring, ring->viewTop);
  }
  return sum;
}

// Moves the view top back over whole records until their heights reach
// amount (or the oldest is reached); returns the height passed.
static int WalkMessageRecordsBack(MessageRingBuffer* ring, int amount) {
  int sum = 0;
  while (sum < amount && ring->viewTop != ring->oldest) {
    uint8_t* previous = nullptr;
    // Records hold no link to the one before, so each step back searches from the oldest. If
    // viewTop stands at write, the search runs to its end and previous is the newest record.
    for (uint8_t* p = MessageRecordAt(ring, ring->oldest); p && p != ring->viewTop; p = NextMessageRecord(ring, p))
      previous = p;
    if (!previous) break;
    sum += RecordHeight(previous);
    ring->viewTop = previous;
  }
  return sum;
}

// View bottom: the record after those from the view top that fit the visible height.
static int FitViewBottom(MessageRingBuffer* ring) {
  int sum = 0;
  uint8_t* p = MessageRecordAt(ring, ring->viewTop);
  ring->viewBottom = ring->viewTop;
  while (p && sum + RecordHeight(p) <= gMessageVisibleHeight) {
    sum += RecordHeight(p);
    ring->viewBottom = PositionAfter(ring, p);
    p = MessageRecordAt(ring, ring->viewBottom);
  }
  return sum;
}

// ---- Text ----

static bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The line pointers refer into text, so they last no longer than the caller's buffer. CR LF gives
// an empty piece between the two characters, which is skipped: "a\r\n\r\nb" yields the two lines a
// and b. A piece made up of blanks alone is kept as it is, and text after the tenth line is
// dropped.
int SplitMessageText(char* text, MessagesViewState* state) {
  state->lineCount = 0;
  char* piece = text;
  while (state->lineCount < MESSAGE_LINES_MAX) {
    char* stop = piece;
    while (*stop && *stop != '\r' && *stop != '\n') stop++;
    bool last = *stop == 0;
    *stop = 0;
    if (stop > piece) {
      char* tail = stop;
      while (tail > piece && IsWhite(tail[-1])) tail--;
      if (tail > piece) *tail = 0; // a piece with text loses its trailing blanks
      state->lines[state->lineCount++] = piece;
    }
    if (last) break;
    piece = stop + 1;
  }
  return state->lineCount;
}

HANDLE OpenMessageLogFile() {
  char path[MAX_PATH];
  // The date is written directly after the two letters, then CompleteFilePath adds folder and
  // extension. The name is built anew on each call, and AppendMessagesText opens the file for each
  // text it logs.
  strcpy(path, "qm");
  FormatDateTime(path + 2, DATE_DATE | DATE_COMPACT, 0, nullptr);
  CompleteFilePath(path, LogPath, "log", COMPLETE_EXTENSION | COMPLETE_FOLDER);
  HANDLE file = OpenFileWithWarning(path, 1, 1, 1);
  if (file != INVALID_HANDLE_VALUE) SetFilePointer(file, 0, nullptr, FILE_END);
  return file;
}

static void WriteLogLine(HANDLE log, const char* text) {
  DWORD written;
  WriteFile(log, text, (DWORD)strlen(text), &written, nullptr);
  WriteFile(log, "\r\n", 2, &written, nullptr);
}

// Height of text drawn with the selected font in the pane's text width,
// rounded up to whole lines (at least one).
static int MeasureLines(HDC dc, const char* text, const RECT& frame) {
  RECT box = frame;
  DrawTextA(dc, text, -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // Rounds up: with a line height of 16, a text 33 pixels high gives (33 + 15) / 16 = 3 lines. The
  // minimum of one keeps the height byte from reading as a wrap mark.
  int lines = (box.bottom - box.top + LineHeight() - 1) / LineHeight();
  return lines < 1 ? 1 : lines;
}

// ---- Pane ----

static void UpdateMessagesScrollBar(HWND pane) {
  if (!gMessageRing) return;
  int total = HeightBetween(gMessageRing, gMessageRing->oldest, nullptr);
  // The bar counts in pixels. With 480 pixels of text and 160 visible, the range is 320, and a
  // view top five 16-pixel lines down gives position 80.
  int range = total - gMessageVisibleHeight;
  if (range < 0) range = 0;
  int position = HeightBetween(gMessageRing, gMessageRing->oldest, gMessageRing->viewTop);
  // One call, and none when nothing changed: each one redraws the bar.
  SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_POS};
  GetScrollInfo(pane, SB_VERT, &info);
  // The view top moves by whole records and can pass the range a little, so the position is capped
  // before it is compared and set.
  int wanted = position < range ? position : range;
  if (info.nMin == 0 && info.nMax == range && info.nPos == wanted) return;
  info.fMask = SIF_RANGE | SIF_POS;
  info.nMin = 0;
  info.nMax = range;
  info.nPos = wanted;
  SetScrollInfo(pane, SB_VERT, &info, TRUE);
}

// Moves the view top by whole records, shifts the picture by the same height and repaints at once.
// Amount is the thumb position for the two thumb codes and a pixel distance for code 9; the other
// codes ignore it.
static void ScrollMessages(HWND pane, int code, int amount) {
  MessageRingBuffer* ring = gMessageRing;
  if (!ring) return;
  int line = LineHeight();
  // A page is one line less than the visible height, so a line of the old page stays in view: 160
  // visible pixels with 16-pixel lines give 144.
  int page = gMessageVisibleHeight - line;
  if (page < line) page = line;
  int total = HeightBetween(ring, ring->oldest, nullptr);
  int position = HeightBetween(ring, ring->oldest, ring->viewTop);
  int range = total - gMessageVisibleHeight > 0 ? total - gMessageVisibleHeight : 0;
  int delta = 0;
  switch (code) {
  case SB_LINEUP: delta = -line; break;
  case SB_LINEDOWN: delta = line; break;
  case SB_PAGEUP: delta = -page; break;
  case SB_PAGEDOWN: delta = page; break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK: {
    int target = amount < 0 ? 0 : (amount > range ? range : amount);
    delta = target - position;
    int size = delta < 0 ? -delta : delta;
    // Thumb moves of less than a line are ignored unless they aim at either end, which must stay
    // reachable.
    if (size < line && target != 0 && target != range) return;
    // The walks round up to whole records, so an uneven distance is shortened by a line first.
    // With one-line records of 16 pixels, a delta of 40 becomes 24 and moves 32; unshortened it
    // would move 48.
    if (size > line && size % line != 0) delta += delta < 0 ? line : -line;
    break;
  }
  case SB_BOTTOM: delta = range - position; break;
  // Windows' own scroll codes end at SB_ENDSCROLL (8), so 9 is free for AppendMessagesText. This
  // case returns before UpdateWindow: an immediate repaint would re-enter AppendMessagesText and
  // overwrite the split lines it is still drawing.
  case 9:
    // A new line was added: the caller has moved the view top already.
    ScrollWindow(pane, 0, -amount, nullptr, nullptr);
    return;
  default: return;
  }
  int moved = 0;
  if (delta > 0 && position < range) {
    moved = WalkMessageRecordsForward(ring, delta < range - position ? delta : range - position);
    ScrollWindow(pane, 0, -moved, nullptr, nullptr);
  } else if (delta < 0) {
    moved = WalkMessageRecordsBack(ring, -delta);
    ScrollWindow(pane, 0, moved, nullptr, nullptr);
  }
  if (moved != 0) {
    // The paint handler redraws from viewTop, so the walk has to be finished before this immediate
    // repaint.
    InvalidateRect(pane, nullptr, TRUE);
    UpdateWindow(pane);
  }
  gMessagesView.textBottom = (int16_t)FitViewBottom(ring);
  if (gMessageScrollEnabled) UpdateMessagesScrollBar(pane);
}

// Each stored line goes through AppendMessagesText as a redraw, with gMessageRepaintRect.top as
// its place. The loop runs while that top is inside the client area, so a last line that fits only
// partly is drawn too.
static void RepaintMessages(HWND pane) {
  MessageRingBuffer* ring = gMessageRing;
  if (!ring || !MessageRecordAt(ring, ring->viewTop)) return;
  RECT client;
  GetClientRect(pane, &client);
  gMessageRepaintRect = client;
  for (uint8_t* p = MessageRecordAt(ring, ring->viewTop); p && gMessageRepaintRect.top < client.bottom;
       p = NextMessageRecord(ring, p)) {
    AppendMessagesText((p[2] == MESSAGE_KIND_EMPHASISED ? MESSAGE_EMPHASISED : 0) | MESSAGE_REDRAW, (char*)p + 3);
    gMessageRepaintRect.top += RecordHeight(p);
  }
  // Each redraw has set textBottom to its own lower edge, possibly below the pane. This puts back
  // the end of the last line that fits.
  gMessagesView.textBottom = (int16_t)FitViewBottom(ring);
}

static void LayoutMessagesWindow(HWND pane) {
  RECT client;
  GetClientRect(pane, &client);
  gMessageClientWidth = client.right;
  gMessageClientHeight = client.bottom;
  // A client height of 100 with 16-pixel lines leaves 96 visible pixels.
  gMessageVisibleHeight = client.bottom / LineHeight() * LineHeight();
  MessageRingBuffer* ring = gMessageRing;
  if (!ring || !MessageRecordAt(ring, ring->oldest)) return;
  HDC dc = GetDC(pane);
  if (!dc) return;
  RECT frame = {gMessagesView.leftMargin, 0, client.right - gMessagesView.leftMargin, client.bottom};
  HGDIOBJ oldFont = SelectObject(dc, gMessageFontLight);
  int total = 0;
  // A new width changes the word wrap, so every stored height is measured again with the font of
  // its kind. Only the height byte changes; record lengths and positions stay valid.
  for (uint8_t* p = MessageRecordAt(ring, ring->oldest); p; p = NextMessageRecord(ring, p)) {
    SelectObject(dc, p[2] == MESSAGE_KIND_EMPHASISED ? gMessageFontHeavy : gMessageFontLight);
    int lines = MeasureLines(dc, (char*)p + 3, frame);
    p[0] = (uint8_t)(lines > 255 ? 255 : lines);
    total += RecordHeight(p);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(pane, dc);
  if (gMessagesFitWindow || gMessageScrollEnabled) {
    int wasFit = gMessagesFitWindow;
    gMessagesFitWindow = total < client.bottom;
    // Once the lines no longer all fit, the view restarts at the oldest line, and the next stored
    // line scrolls to the bottom if needed.
    if (wasFit && !gMessagesFitWindow) ring->viewTop = ring->oldest;
    if (gMessagesFitWindow && gMessageScrollEnabled) {
      EnableScrollBar(pane, SB_VERT, ESB_DISABLE_BOTH);
      gMessageScrollEnabled = 0;
      ring->viewTop = ring->oldest;
    }
  }
  gMessagesView.textBottom = (int16_t)FitViewBottom(ring);
  if (gMessageScrollEnabled) UpdateMessagesScrollBar(pane);
}

// Creates the pane on the first line; false when it cannot be had.
static bool CreateMessagesWindow() {
  // The measurements must be ready before CreateWindowExA, which sends WM_CREATE before it
  // returns; OnMessagesCreate takes the font height from cellHeight. Base units of 8 by 16 give a
  // cell of 7 by 14.
  memset(&gMessagesView, 0, sizeof gMessagesView);
  LONG base = GetDialogBaseUnits();
  gMessagesView.cellWidth = (int16_t)(LOWORD(base) * 7 / 8);
  gMessagesView.cellHeight = (int16_t)(HIWORD(base) * 7 / 8);
  char title[64];
  LoadText(IDS_MESSAGES_TITLE, title, sizeof title);
  gMessageWindow = CreateWindowExA(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE, kMessageClass, title,
                                   // WS_SYSMENU: without it the pane has no system menu for its log item.
                                   WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_VSCROLL | WS_THICKFRAME,
                                   MessageSize[0], MessageSize[1], MessageSize[2], MessageSize[3], gMainWindow,
                                   (HMENU)1, gInstance, &gMessagesView);
  if (!gMessageWindow) return false;
  HDC dc = AcquireWindowDC(gMessageWindow, nullptr, 0);
  if (!dc) return false;
  TEXTMETRICA metrics;
  int height = 0;
  // Both fonts exist by now, made during WM_CREATE. The taller one sets the line height, so
  // records of either kind can be counted in the same unit.
  HFONT fonts[2] = {gMessageFontLight, gMessageFontHeavy};
  HGDIOBJ oldFont = SelectObject(dc, fonts[0]);
  for (HFONT font : fonts) {
    SelectObject(dc, font);
    if (GetTextMetricsA(dc, &metrics) && metrics.tmHeight > height) height = metrics.tmHeight;
  }
  SelectObject(dc, oldFont);
  ReleaseDC(gMessageWindow, dc);
  gMessagesView.lineHeight = (int16_t)(height > 0 ? height : 1);
  gMessagesView.leftMargin = (int16_t)(gMessagesView.cellWidth / 4 > 1 ? gMessagesView.cellWidth / 4 : 1);
  gMessagesView.textBottom = 0;
  // Any layout done during creation used the substitute line height of 1, so it is repeated with
  // the measured one.
  LayoutMessagesWindow(gMessageWindow);
  // The pane is created without WS_VISIBLE. With this setting off it stays hidden but still
  // collects lines.
  if (SpoolerMessageWindow) {
    ShowWindow(gMessageWindow, SW_SHOW);
    UpdateWindow(gMessageWindow);
    if (gJobQueueWindow) SetActiveWindow(gJobQueueWindow);
  }
  return true;
}

// A new text is split, and each line is measured, stored, logged and drawn at textBottom; a redraw
// is drawn at gMessageRepaintRect and leaves ring and log alone. Without a ring, new lines are
// still drawn but neither stored nor logged.
void AppendMessagesText(int flags, const char* text) {
  if (!gMessageWindow && !CreateMessagesWindow()) return;
  HWND pane = gMessageWindow;
  bool redraw = (flags & MESSAGE_REDRAW) != 0;
  MessageRingBuffer* ring = gMessageRing;
  bool store = !redraw && ring;
  // Only stored lines are logged, so a redraw leaves the log file alone.
  HANDLE log = store && LogFile ? OpenMessageLogFile() : INVALID_HANDLE_VALUE;
  // New lines are drawn below the newest one, so a pane scrolled up goes to the bottom first. This
  // has to precede the split, because the repaint it triggers uses gMessagesView.lines as well.
  if (store && ring->viewBottom != ring->write) ScrollMessages(pane, SB_BOTTOM, 0);
  HDC dc = AcquireWindowDC(pane, nullptr, 0);
  if (!dc) {
    CloseFileHandle(log);
    return;
  }
  bool emphasised = (flags & MESSAGE_EMPHASISED) != 0;
  HGDIOBJ oldFont = SelectObject(dc, emphasised ? gMessageFontHeavy : gMessageFontLight);
  SetBkMode(dc, TRANSPARENT);

  char work[MESSAGE_TEXT_MAX + 1];
  // A copy is needed because splitting writes into the text, which for a redraw lies inside the
  // ring. Anything beyond 254 characters is cut off.
  lstrcpynA(work, text ? text : "", sizeof work);
  SplitMessageText(work, &gMessagesView);

  RECT client;
  GetClientRect(pane, &client);
  RECT rect = client;
  if (redraw) rect = gMessageRepaintRect;
  else rect.top = gMessagesView.textBottom;
  rect.left = gMessagesView.leftMargin;
  rect.right = client.right - gMessagesView.leftMargin;

  for (int i = 0; i < gMessagesView.lineCount; i++) {
    const char* lineText = gMessagesView.lines[i];
    int lines = MeasureLines(dc, lineText, rect);
    if (lines > 255) lines = 255;
    int height = lines * LineHeight();
    if (store) {
      StoreMessageRecord(ring, lines, emphasised ? MESSAGE_KIND_EMPHASISED : MESSAGE_KIND_NORMAL, lineText,
                         (int)strlen(lineText));
      // Marks the pane as standing at the bottom, so the next text needs no SB_BOTTOM scroll.
      ring->viewBottom = ring->write;
      if (log != INVALID_HANDLE_VALUE) WriteLogLine(log, lineText);
    }
    if (!redraw && rect.top + height > client.bottom) {
      // With a client height of 100, a line of 16 pixels at top 96 overflows by 12. Passing one
      // 16-pixel record scrolls by 16, and the line is drawn from 80 to 96.
      int overflow = rect.top + height - client.bottom;
      int sum = ring ? WalkMessageRecordsForward(ring, overflow) : overflow;
      ScrollMessages(pane, 9, sum);
      rect.top -= sum;
      if (!gMessageScrollEnabled && !gMessagesFitWindow && ring) {
        EnableScrollBar(pane, SB_VERT, ESB_ENABLE_BOTH);
        gMessageScrollEnabled = 1;
      }
    }
    RECT line = rect;
    line.bottom = rect.top + height;
    DrawTextA(dc, lineText, -1, &line, DT_WORDBREAK | DT_NOPREFIX);
    rect.top += height;
  }
  gMessagesView.textBottom = (int16_t)rect.top;
  // The pane's font must leave the DC before release, since a font still selected in a DC cannot
  // be deleted later.
  SelectObject(dc, oldFont);
  ReleaseDC(pane, dc);
  if (gMessageScrollEnabled) UpdateMessagesScrollBar(pane);
  CloseFileHandle(log);
}

// The request stays on this stack while the call waits for the GUI thread. Without a main window
// the line is dropped, and callers get no result in either case.
void ShowMessageLine(int flags, const char* text) {
  if (gMessageLineRecorder) {
    gMessageLineRecorder(flags, text);
    return;
  }
  if (!gMainWindow) return;
  MessageLineRequest request = {flags, text};
  DWORD_PTR result = 0;
  SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_MESSAGE_LINE, (LPARAM)&request, SMTO_BLOCK, 5000, &result);
}

void ToggleMessageLogFile() {
  LogFile = LogFile ? 0 : 1;
  // Without a pane only the setting changes; OnMessagesCreate sets the check mark from LogFile
  // when the pane is made.
  if (gMessageWindow)
    CheckMenuItem(GetSystemMenu(gMessageWindow, FALSE), CMD_TOGGLE_LOG_FILE,
                  MF_BYCOMMAND | (LogFile ? MF_CHECKED : MF_UNCHECKED));
}

// ---- Window procedure ----

static LRESULT OnMessagesCreate(HWND pane) {
  int height = gMessagesView.cellHeight;
  gMessageFontLight = CreateFontA(height, 0, 0, 0, 300, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
  gMessageFontHeavy = CreateFontA(height, 0, 0, 0, 900, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  gMessageRing = (MessageRingBuffer*)HeapAlloc(GetProcessHeap(), 0, sizeof(MessageRingBuffer));
  // The pane also works without the ring, but then it cannot scroll back or repaint its lines.
  if (gMessageRing) ResetMessageRing(gMessageRing);
  else ShowMessageBox(gResourceInstance, gMainWindow, IDS_NO_MESSAGE_BUFFER, IDS_CAPTION_WARNING, nullptr, MB_OK);
  HMENU menu = GetSystemMenu(pane, FALSE);
  if (menu) {
    char label[64];
    LoadText(IDS_WRITE_LOG_FILE, label, sizeof label);
    InsertMenuA(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING | (LogFile ? MF_CHECKED : MF_UNCHECKED),
                CMD_TOGGLE_LOG_FILE, label);
    InsertMenuA(menu, SC_CLOSE, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
  }
  EnableScrollBar(pane, SB_VERT, ESB_DISABLE_BOTH);
  gMessageScrollEnabled = gMessageRingWrapping = 0;
  return 0;
}

static LRESULT OnMessagesMove(HWND pane) {
  RECT rect;
  GetWindowRect(pane, &rect);
  // MessageSize is handed to CreateWindowExA as a child position, so the screen coordinates are
  // converted to the parent's client area.
  MapWindowPoints(nullptr, GetParent(pane), (POINT*)&rect, 2);
  MessageSize[0] = (short)rect.left;
  MessageSize[1] = (short)rect.top;
  MessageSize[2] = (short)(rect.right - rect.left);
  MessageSize[3] = (short)(rect.bottom - rect.top);
  if (!gSuppressPaneLayout) {
    int width = 0, top = 0;
    GetJobQueuePaneSize(gJobQueueWindow, &width, &top, 1);
  }
  InvalidateRect(pane, nullptr, TRUE);
  UpdateWindow(pane);
  return 0;
}

static LRESULT OnMessagesPaint(HWND pane) {
  PAINTSTRUCT paint;
  BeginPaint(pane, &paint);
  RECT client;
  GetClientRect(pane, &client);
  bool empty = paint.rcPaint.right <= paint.rcPaint.left || paint.rcPaint.bottom <= paint.rcPaint.top;
  if (!gMessageRepaintBusy && IsWindowVisible(pane) && !empty) {
    bool partial = paint.rcPaint.left > 0 || paint.rcPaint.top > 0 || paint.rcPaint.right < client.right ||
                   paint.rcPaint.bottom < client.bottom;
    // When only part of a fully fitting text needs painting, the whole pane is invalidated
    // instead; the WM_PAINT that follows covers all of it and takes the other branch.
    if (gMessagesFitWindow && partial) InvalidateRect(pane, nullptr, TRUE);
    else RepaintMessages(pane);
  }
  EndPaint(pane, &paint);
  return 0;
}

static LRESULT OnMessagesDestroy(HWND pane) {
  if (gMessageFontLight) DeleteObject(gMessageFontLight);
  if (gMessageFontHeavy) DeleteObject(gMessageFontHeavy);
  gMessageFontLight = gMessageFontHeavy = nullptr;
  if (gMessageRing) HeapFree(GetProcessHeap(), 0, gMessageRing);
  gMessageRing = nullptr;
  // The last position is kept for the next creation. Clearing gMessageWindow below lets the next
  // line create a new pane, which starts with an empty ring.
  WINDOWPLACEMENT placement = {sizeof placement};
  if (GetWindowPlacement(pane, &placement)) {
    const RECT& r = placement.rcNormalPosition;
    MessageSize[0] = (short)r.left;
    MessageSize[1] = (short)r.top;
    MessageSize[2] = (short)(r.right - r.left);
    MessageSize[3] = (short)(r.bottom - r.top);
  }
  gMessageWindow = nullptr;
  return 0;
}

LRESULT CALLBACK MessagesWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CREATE: return OnMessagesCreate(window);
  case WM_SYSCOMMAND:
    if (wParam == CMD_TOGGLE_LOG_FILE) {
      ToggleMessageLogFile();
      return 0;
    }
    break;
  // The layout comes first because OnMessagesMove repaints at once and needs the record heights
  // for the new width.
  case WM_SIZE: LayoutMessagesWindow(window); return OnMessagesMove(window);
  case WM_MOVE: return OnMessagesMove(window);
  case WM_PAINT: return OnMessagesPaint(window);
  case WM_VSCROLL: ScrollMessages(window, LOWORD(wParam), HIWORD(wParam)); return 0;
  case WM_DESTROY: return OnMessagesDestroy(window);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
