// Shorthands the option dialogs' binding and label tables are written in,
// and the message handling every table-driven dialog shares after its
// WM_INITDIALOG.
#pragma once
#include "dialogs/DialogFramework.h"
#include "resources/plovadlg.h"

// A row: control id, kind, value, working copy, flags, width, scale, minimum,
// maximum, handler, section, key.
#define ROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler, section, key) \
  { id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, section, key }
// One radio button of the group first..last.
#define RADIO(id, value, working, width, first, last, handler, section, key) \
  ROW(id, BIND_KIND_RADIO, value, working, 0, width, 1, first, last, handler, section, key)
#define CHECK(id, value, working, width, handler, section, key) \
  ROW(id, BIND_KIND_CHECK, value, working, 0, width, 1, -1, 0, handler, section, key)
#define TEXT_EDIT(id, value, working, flags, section, key) \
  ROW(id, BIND_KIND_EDIT, value, working, BIND_TEXT | (flags), 2, 1, -1, 256, nullptr, section, key)
#define NUMBER_EDIT(id, value, working, flags, width, scale, minimum, maximum, section, key) \
  ROW(id, BIND_KIND_EDIT, value, working, flags, width, scale, minimum, maximum, nullptr, section, key)
#define BUTTON(id, handler) ROW(id, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, handler, nullptr, 0)
#define LABEL(id, text) \
  { LABEL_CONTROL, 0, id, text }
#define TITLE(text) \
  { LABEL_TITLE, 0, 0, text }
#define COUNT(table) ((int)(sizeof table / sizeof table[0]))
// The OK and Cancel buttons of every dialog, and the Help button of most.
#define OK_CANCEL LABEL(IDC_OPT_OK, IDS_LABEL_OK), LABEL(IDCANCEL, IDS_LABEL_CANCEL)
#define STANDARD_BUTTONS OK_CANCEL, LABEL(IDC_OPT_HELP, IDS_LABEL_HELP)

// WM_COMMAND goes to HandleDialogCommand, WM_WINDOWPOSCHANGING keeps the
// dialog above the preview windows, WM_CLOSE is Cancel.
inline INT_PTR CommonDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, ControlBinding* table,
                                   int count) {
  switch (message) {
    case WM_COMMAND:
      return HandleDialogCommand(dialog, wParam, lParam, table, count);
    case WM_WINDOWPOSCHANGING:
      KeepDialogAbovePreviews(dialog, (WINDOWPOS*)lParam);
      return FALSE;
    case WM_CLOSE:
      return HandleDialogCommand(dialog, IDCANCEL, 0, table, count);
  }
  return FALSE;
}
