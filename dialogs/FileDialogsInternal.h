// The file dialogs' pieces that tests reach: the file-type list and its
// filter string, the chooser's hook and the seam that runs the common dialog.
#pragma once
#include <windows.h>
#include <commdlg.h>

enum { MAX_FILTER_ENTRIES = 40 };
enum {
  FILTER_LABEL = -1,    // a group's description text (ends in " (")
  FILTER_MORE = 1,      // a further pattern of the group
  FILTER_INTO_NAME = 2, // the group's first pattern; its patterns fill the name field
};
// One entry of a file-type list: a description or a pattern (0 for a plain
// first pattern).
struct FileFilterEntry {
  const char* text;
  int flags;
};

int SelectFileFilters(FileFilterEntry* entries, int flags);
// The common dialog's filter string (zero-separated, double-zero ended) into
// filter; a group whose first pattern is FILTER_INTO_NAME also fills name.
// Returns the characters written.
int BuildFileFilterString(const FileFilterEntry* entries, int count, char* filter, int size, char* name,
                          int nameSize);
UINT_PTR CALLBACK DirOpenHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern char* gDirOpenFolder; // the chooser's folder while it runs

// Test seam: runs the common dialog in place of GetOpenFileNameA/GetSaveFileNameA.
typedef BOOL (*FileDialogRunner)(OPENFILENAMEA* dialog, bool open);
extern FileDialogRunner gFileDialogRunner;
