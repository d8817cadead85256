// The messages window ("Messages"): a child pane of the main window showing a
// running list of text lines. Any thread writes a line with ShowMessageLine,
// which sends CMD_MESSAGE_LINE to the main window; on the GUI thread
// AppendMessagesText splits, draws, stores and logs it. Stored lines live in
// a fixed 4 KB ring of records, so the pane can be scrolled and repainted;
// with the LogFile setting on, every stored line is also appended to the
// day's log file "qmYYMMDD.log" in LogPath.
#pragma once
#include <windows.h>
#include <stdint.h>

// The parameter block of CMD_MESSAGE_LINE, on the sender's stack.
struct MessageLineRequest {
  int flags;        // MESSAGE_EMPHASISED, MESSAGE_REDRAW; other bits ignored
  const char* text; // NUL-terminated, may hold CR/LF
};
enum {
  MESSAGE_EMPHASISED = 0x10, // drawn with the heavy font
  MESSAGE_REDRAW = 0x20      // a stored line drawn again: neither stored nor logged
};

// Record kinds (third byte of a record).
enum { MESSAGE_KIND_NORMAL = 1, MESSAGE_KIND_EMPHASISED = 16 };

// The ring of stored lines: one block, allocated with the window. A record is
// 4 + length bytes: height in whole lines (1..255), text length, kind, text
// and NUL. A height byte of 0 is the wrap mark: the records go on at start.
enum { MESSAGE_RECORD_AREA = 4072 };
struct MessageRingBuffer {
  uint8_t* write;      // where the next record goes
  uint8_t* viewTop;    // first record shown at the top of the pane
  uint8_t* viewBottom; // the record after the last one that fits in the pane
  uint8_t* start;      // start of the record area
  uint8_t* end;        // end of the block
  uint8_t* oldest;     // oldest stored record
  uint8_t area[MESSAGE_RECORD_AREA];
};

// The pane's measurements and the lines of the text being added.
struct MessagesViewState {
  int16_t lineCount;   // lines of the text being added
  char* lines[10];     // those lines, inside the work buffer
  int16_t cellWidth;   // 7/8 of the dialog base unit width (pixels)
  int16_t cellHeight;  // 7/8 of the dialog base unit height (pixels); the font height
  int16_t leftMargin;  // a quarter of the cell width, at least 1 (pixels)
  int16_t textBottom;  // bottom of the text drawn so far (pixels)
  int16_t lineHeight;  // the larger tmHeight of the two fonts (pixels)
};

extern HWND gMessageWindow;             // the pane, null until the first line arrives
extern HFONT gMessageFontLight;         // "Times New Roman" 300: normal lines
extern HFONT gMessageFontHeavy;         // "MS Sans Serif" 900: emphasised lines
extern MessageRingBuffer* gMessageRing; // null when it could not be allocated
extern MessagesViewState gMessagesView;
extern int gMessageScrollEnabled; // the vertical scroll bar has been enabled
extern int gMessagesFitWindow;    // all stored lines fit: the view top stays on the oldest line
extern int gMessageRingWrapping;  // new records are overwriting the oldest ones
extern int gMessageRepaintBusy;   // a scroll is repainting

// Test seam: when set, ShowMessageLine hands each line to it instead of
// sending it to the main window.
extern void (*gMessageLineRecorder)(int flags, const char* text);

// Any thread: writes one line (waits up to 5 s for the GUI thread).
void ShowMessageLine(int flags, const char* text);
// GUI thread only: the CMD_MESSAGE_LINE work (the pane is created on first use).
void AppendMessagesText(int flags, const char* text);
// The procedure of class "QMARCH:MESSAGE".
LRESULT CALLBACK MessagesWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Opens today's log file for appending; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenMessageLogFile();
// CMD_TOGGLE_LOG_FILE and the pane's system-menu item: toggles LogFile and its check mark.
void ToggleMessageLogFile();

// Cuts text (changed in place) into at most 10 lines at CR and LF, skipping
// empty pieces and trailing blanks; returns the count.
int SplitMessageText(char* text, MessagesViewState* state);

// The ring itself, for the window code and its tests.
void ResetMessageRing(MessageRingBuffer* ring);
void StoreMessageRecord(MessageRingBuffer* ring, int lines, int kind, const char* text, int length);
// The record at p, or the one at start when p is the wrap mark; null at write.
uint8_t* MessageRecordAt(MessageRingBuffer* ring, uint8_t* p);
// The record after record (wrap marks followed); null after the newest.
uint8_t* NextMessageRecord(MessageRingBuffer* ring, uint8_t* record);
