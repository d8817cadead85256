// The main window's commands: the dispatcher of every WM_COMMAND that reaches
// the main window (user commands and the requests that worker threads send
// so that they run on the user-interface thread), the table of command ids
// with the way and time-out each is sent with, the state the commands keep,
// the job Open command, the menu-state routine and the About box.
#pragma once
#include <windows.h>
#include <stdint.h>

// How a command reaches the main window.
enum {
  CMDSEND_USER = 0,      // user command (accelerator, menu, dialog): posted
  CMDSEND_POST = 1,      // posted by code, nobody waits
  CMDSEND_BLOCKING = 2,  // SendMessageA without time-out: the sender needs the answer
  CMDSEND_TIMEOUT = 3    // SendMessageTimeoutA with the row's flags and time-out
};

// What the dispatcher does with an id.
enum {
  CMDKIND_NOT_IMPLEMENTED = 0, // message 205, as for an id outside the table
  CMDKIND_OWN = 1,             // handled here
  CMDKIND_NOT_YET = 2          // its subsystem is not part of this build: says so
};

typedef LRESULT (*MainCommandHandler)(HWND window, WORD id, LPARAM lParam);

// One row of the command table.
struct MainCommandRow {
  WORD id;                    // command id, 1..85
  const char* name;           // CMD_ name, null for unused ids
  uint8_t kind;               // CMDKIND_
  uint8_t send;               // CMDSEND_
  UINT smtoFlags;             // SMTO_ flags of a CMDSEND_TIMEOUT row
  UINT timeoutMs;             // time-out of a CMDSEND_TIMEOUT row, ms
  MainCommandHandler handler; // null: message 205
};

// The row of id (1..85), or null for an id outside the table.
const MainCommandRow* FindMainCommand(WORD id);

// GUI thread only: runs the command in the low word of wParam. 1 for
// CMD_EXIT (the main window then closes), else 0.
int DispatchMainCommand(HWND window, WPARAM wParam, LPARAM lParam);

// Any thread: sends or posts command id to gMainWindow the way the table
// gives (time-outs included). 1 when the command was handled (or posted),
// 0 when the time ran out or the window is gone; result gets the answer.
int SendMainWindowRequest(WORD id, LPARAM lParam, DWORD_PTR* result);

int OpenJobFiles(HWND window, const char* fileName);
int UpdateJobMenuItems(HWND window, const char* jobFileName, int fromDialog);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Saved state of a contone-printer run, put back when the run ends.
struct JobOutputOverride {
  uint8_t flags;        // bit 0 contone run, 1 writes TIFF, 2 saved LayoutDirect, 3 single-item run
  int16_t outputType;   // saved OutputType
  int16_t saveAndPrint; // saved Save&Print
  int16_t finish;       // saved Finish
};

// The print request that the File Information window and the File
// Attributes dialog work on: the job, its layout item and what the operator
// asked for there. Filled by the commands and by the job-queue window.
struct LayoutItem;
struct JobHeader;
struct JobRecord;
enum : uint32_t {
  PRINTREQ_SHOW = 0x1,       // show the File Information window at once
  PRINTREQ_PLACE = 0x2,      // place it by DialogBoxPosition
  PRINTREQ_DONE_LIST = 0x4,  // the queue entry is in the Done list
  PRINTREQ_PRINT = 0x8,      // Print was pressed
  PRINTREQ_DISPLAY = 0x10,   // Display was pressed
  PRINTREQ_OTHER = 0x20,     // another queue entry was opened meanwhile
  PRINTREQ_OTHER_DONE = 0x40 // that entry is in the Done list
};
struct PrintRequest {
  uint32_t flags;        // PRINTREQ_*
  int32_t otherPosition; // slot of the other entry (PRINTREQ_OTHER)
  int32_t copies;        // copies to print
  int32_t jobNumber = -1; // the queue entry's job number (0000 is the first), -1 for a layout item
  LayoutItem* item;      // the layout item (a queue entry's item image)
  JobHeader* header;
  JobRecord* record;
};
extern PrintRequest gPrintRequest;

// State the commands keep.
extern int gFileInfoReopen;             // FILEINFO is to be reopened when the command is done
extern int gFileInfoReopenAfterDisplay; // FILEINFO is to be reopened after a display run
extern short gSavedOutputType;          // OutputType saved by the convert-to commands; FILEINFO's pending action
extern int gJobRefused;                 // the print or display command refused the job
extern JobOutputOverride gJobOutputOverride;
extern unsigned short gHelpContext;     // help context of the last help command
extern int gHelpUsed;                   // help was shown: shut-down closes the viewer
extern int gSpoolerWanted;              // the spooler state asked for while a job runs
extern int gEscHotKeyRegistered;        // the Esc hot key (id 0) of a run is registered
extern WORD gLastUnavailableCommand;    // last command that said it is not available yet
extern int gLastJobResult;              // result of the last run at CMD_JOB_FINISHED: 1 ok, 0 failed or refused
extern int gJobsFinished;               // runs ended since start-up

// Test seam: when set, CMD_MESSAGE_LINE hands its (copied) line here instead
// of to the messages window.
extern void (*gMessageLineSink)(int flags, const char* text);
