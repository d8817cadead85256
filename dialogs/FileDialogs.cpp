// Every file and folder choice: the file-type lists chosen by flag bits, the
// common open and save dialogs, the directory chooser (the old-style dialog
// with the template DIROPEN and its hook), and the text trimmer.
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialogsInternal.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "shell/SettingsVariables.h"
#include <commdlg.h>
#include <initializer_list>
#include <string.h>

// Shared state between ShowFileDialog and DirOpenHookProc. ShowFileDialog points this at its own
// local MAX_PATH buffer just before the dialog runs and sets it back to null right after, so the
// hook must treat null as "no chooser running". Being one global pair with gDirOpenSelected, it
// serves a single chooser at a time.
char* gDirOpenFolder = nullptr;    // the caller's folder buffer while the chooser runs
static int gDirOpenSelected = 0;   // "&Select" ended the chooser with a folder

// Trims in place: "  a b \n" becomes "a b", inner blanks stay, and a text of blanks alone becomes
// empty. Null is accepted.
void TrimSpaces(char* text) {
  if (!text) return;
  // Plain comparisons keep the test independent of the locale and valid for negative char values,
  // which isspace does not accept.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  char* start = text;
  while (*start && blank(*start)) start++;
  size_t n = strlen(start);
  while (n > 0 && blank(start[n - 1])) n--;
  // Source and target overlap whenever leading blanks were skipped, so this has to be memmove; the
  // zero is written afterwards because n excludes it.
  memmove(text, start, n);
  text[n] = 0;
}

// ---- File-type lists ------------------------------------------------------------

static int AddEntry(FileFilterEntry* entries, int n, LabelText text, int flags) {
  // A full table drops the entry and returns the count unchanged, so callers can go on adding
  // without checks of their own.
  if (n >= MAX_FILTER_ENTRIES) return n;
  // The entry keeps the pointer, not a copy, so the label texts must outlive the entries. A
  // missing text becomes "" because BuildFileFilterString reads it without a null test.
  entries[n].text = gLabelText[text] ? gLabelText[text] : "";
  entries[n].flags = flags;
  return n + 1;
}

// A group: its description, then its patterns (the first with firstFlag, the
// others with FILTER_MORE).
static int AddGroup(FileFilterEntry* entries, int n, LabelText label, std::initializer_list<LabelText> patterns,
                    int firstFlag) {
  n = AddEntry(entries, n, label, FILTER_LABEL);
  bool first = true;
  for (LabelText pattern : patterns) {
    n = AddEntry(entries, n, pattern, first ? firstFlag : FILTER_MORE);
    first = false;
  }
  return n;
}

// Fills entries with the groups the flags ask for and returns how many entries were used. The
// order matters: "all files" goes in first, so the group specific to the request lands second,
// where ShowFileDialog's filter index 2 preselects it.
int SelectFileFilters(FileFilterEntry* entries, int flags) {
  const int kNotPlain = 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x800 | 0x2000 | 0x4000 | 0x8000;
  bool plain = (flags & kNotPlain) == 0;
  bool open = (flags & FILEDLG_OPEN) != 0;
  int n = 0;
  n = AddGroup(entries, n, LT_ALL_FILES, {LT_PATTERN_ALL}, (flags & (0x800 | 0x80)) ? FILTER_INTO_NAME : 0);
  if (open && plain)
    n = AddGroup(entries, n, LT_ILLUSTRATIONS,
                 {LT_PATTERN_CT, LT_PATTERN_TIF, LT_PATTERN_PS, LT_PATTERN_EPS, LT_PATTERN_PDF, LT_PATTERN_PRN,
                  LT_PATTERN_JPG, LT_PATTERN_BMP, LT_PATTERN_TGA, LT_PATTERN_PPM, LT_PATTERN_RTL},
                 FILTER_INTO_NAME);
  if (plain) {
    // When saving, exactly one of these two groups is added, chosen by OutputType; when opening,
    // both are.
    if (open || OutputType == OUTPUT_CT) n = AddGroup(entries, n, LT_CT_FILES, {LT_PATTERN_CT}, 0);
    if (open || OutputType != OUTPUT_CT) n = AddGroup(entries, n, LT_TIFF_FILES, {LT_PATTERN_TIF}, 0);
    if (open) {
      n = AddGroup(entries, n, LT_PS_PDF_FILES, {LT_PATTERN_PS, LT_PATTERN_EPS, LT_PATTERN_PDF, LT_PATTERN_PRN}, 0);
      n = AddGroup(entries, n, LT_JPEG_FILES, {LT_PATTERN_JPG}, 0);
      n = AddGroup(entries, n, LT_BMP_FILES, {LT_PATTERN_BMP}, 0);
      n = AddGroup(entries, n, LT_TARGA_FILES, {LT_PATTERN_TGA}, 0);
      n = AddGroup(entries, n, LT_PPM_FILES, {LT_PATTERN_PPM}, 0);
      n = AddGroup(entries, n, LT_RTL_FILES, {LT_PATTERN_RTL}, 0);
    }
  }
  if (flags & FILEDLG_PS_PDF)
    n = AddGroup(entries, n, LT_PS_PDF_FILES, {LT_PATTERN_PS, LT_PATTERN_EPS, LT_PATTERN_PDF}, FILTER_INTO_NAME);
  if (flags & FILEDLG_ENVIRONMENT) n = AddGroup(entries, n, LT_ENV_FILES, {LT_PATTERN_ENV}, FILTER_INTO_NAME);
  if (flags & FILEDLG_SPT) n = AddGroup(entries, n, LT_SPT_FILES, {LT_PATTERN_SPT}, FILTER_INTO_NAME);
  if (flags & FILEDLG_LIN) n = AddGroup(entries, n, LT_LIN_FILES, {LT_PATTERN_LIN}, FILTER_INTO_NAME);
  if (flags & FILEDLG_SPECTRAL) n = AddGroup(entries, n, LT_SPECTRAL_FILES, {LT_PATTERN_CIE}, FILTER_INTO_NAME);
  for (int bit : {FILEDLG_ICC_2, FILEDLG_ICC}) {
    if (flags & bit)
      n = AddGroup(entries, n, LT_ICC_PROFILES, {LT_PATTERN_ICC, LT_PATTERN_ICM, LT_PATTERN_CCM, LT_PATTERN_PF},
                   FILTER_INTO_NAME);
  }
  return n;
}

// Appends text to out (at most size characters in all, counting the zeros).
static void Put(char* out, int size, int* at, const char* text, bool zero) {
  // Text stops two characters short of the end, so that even a cut text leaves room for its own
  // zero and the one that closes the whole list.
  for (const char* p = text; *p && *at < size - 2; p++) out[(*at)++] = *p;
  if (zero && *at < size - 1) out[(*at)++] = 0;
}

// Turns the entries into the list of zero-separated pairs that OPENFILENAME expects. The closing
// parenthesis is added here, so a label has to bring the opening one: "X (" with "*.ps" and
// "*.eps" gives "X (*.ps;*.eps)", 0, "*.ps;*.eps", 0. The result is the length including the
// list's closing zero.
int BuildFileFilterString(const FileFilterEntry* entries, int count, char* filter, int size, char* name,
                          int nameSize) {
  int at = 0;
  for (int i = 0; i < count;) {
    if (entries[i].flags != FILTER_LABEL) {
      i++;
      continue;
    }
    const char* label = entries[i++].text;
    char joined[512] = "";
    // The first pattern's flag decides for the whole group. If several groups carry it, the last
    // one's patterns end up in name, since each copy overwrites the one before.
    bool intoName = i < count && entries[i].flags == FILTER_INTO_NAME;
    for (bool first = true; i < count && entries[i].flags != FILTER_LABEL; i++, first = false) {
      if (!first) strncat(joined, ";", sizeof joined - strlen(joined) - 1);
      strncat(joined, entries[i].text, sizeof joined - strlen(joined) - 1);
    }
    Put(filter, size, &at, label, false);
    Put(filter, size, &at, joined, false);
    Put(filter, size, &at, ")", true);
    Put(filter, size, &at, joined, true);
    if (intoName && name) lstrcpynA(name, joined, nameSize);
  }
  // The last pair already ended with a zero; this one makes the double zero that ends the list.
  // With no entries the filter is just two zeros and the result is 1.
  if (at < size) filter[at++] = 0;
  if (at < size) filter[at] = 0;
  return at;
}

// ---- The directory chooser's hook ------------------------------------------------

enum { kFolderText = 1088, kNameField = 1152, kFileList = 1120, kTypeCombo = 1136, kNetworkButton = 1037,
       kSelectButton = 1280 };

// Hook of the old-style dialog: returning TRUE keeps a message from the dialog's own procedure,
// FALSE lets it through.
UINT_PTR CALLBACK DirOpenHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // A folder is being chosen, so the controls for files, file types and network drives are
    // switched off.
    for (int id : {kFileList, kTypeCombo, kNetworkButton}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    char folder[MAX_PATH], name[MAX_PATH], path[2 * MAX_PATH + 4];
    GetDlgItemTextA(dialog, kFolderText, folder, sizeof folder);
    GetDlgItemTextA(dialog, kNameField, name, sizeof name);
    // The buffer fits the worst case: 259 characters of folder, a separator, 259 of name, another
    // separator and the zero make 521 of 524.
    lstrcpynA(path, folder, MAX_PATH);
    strcat(path, "\\");
    strncat(path, name, MAX_PATH);
    strcat(path, "\\");
    return FolderExists(path) ? FALSE : TRUE; // not a folder: OK is ignored
  }
  if (LOWORD(wParam) == kSelectButton) {
    char folder[256];
    GetDlgItemTextA(dialog, kFolderText, folder, sizeof folder);
    // With no folder shown or no chooser running, the button does nothing and the dialog stays
    // open.
    if (gDirOpenFolder && folder[0]) {
      // The folder and its separator: the folder part of this "path" is the folder.
      lstrcpynA(gDirOpenFolder, folder, MAX_PATH - 1);
      size_t n = strlen(gDirOpenFolder);
      // The copy above is limited to MAX_PATH - 1, which leaves one character for this separator.
      if (n && gDirOpenFolder[n - 1] != '\\') strcat(gDirOpenFolder, "\\");
      gDirOpenSelected = 1;
      // The old-style dialog ends only through its own buttons: Cancel ends
      // it, and ShowFileDialog counts the selection as the result.
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
  }
  return FALSE;
}

// ---- ShowFileDialog ----------------------------------------------------------------

static uint16_t FileDialogHelpContext(int flags) {
  bool open = (flags & FILEDLG_OPEN) != 0;
  // The first match wins, so the order of these tests counts: an environment file gets 3 for
  // saving as well as opening, unless one of the two tests before it applies.
  if (flags & FILEDLG_ALL_ONLY) return 43;
  if (!open && (flags & FILEDLG_ALL_SAVE)) return 18;
  if (flags & FILEDLG_ENVIRONMENT) return 3;
  return open ? 3 : 5;
}

// The folder part of path (before its file name, without the separator),
// into a caller's folder buffer of 256 characters.
static void CopyFolderPart(char* folder, const char* path) {
  // "C:\jobs\a.tif" gives "C:\jobs" and "C:\jobs\" gives the same; a path without a backslash
  // gives an empty folder.
  const char* cut = strrchr(path, '\\');
  int n = cut ? (int)(cut - path) : 0;
  if (n > 255) n = 255;
  memcpy(folder, path, n);
  folder[n] = 0;
  TrimSpaces(folder);
}

// A path whose attributes cannot be read, such as a new file's, counts as not read-only, so saving
// under a new name passes.
static bool IsReadOnlyFile(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

// When set, it runs in place of the two common dialog calls: it gets the filled OPENFILENAMEA and
// must leave its results there, returning nonzero for OK.
FileDialogRunner gFileDialogRunner = nullptr;

// Runs one file or folder choice; 1 when accepted, 0 when cancelled or refused. Cancelling leaves
// path, name and folder as they were. Where given, path must hold 2048 characters, and name and
// folder 256 each.
int ShowFileDialog(HWND owner, char* path, char* name, char* folder, const char* extension, int flags) {
  gHelpContext = FileDialogHelpContext(flags);
  bool open = (flags & FILEDLG_OPEN) != 0;
  bool chooser = (flags & FILEDLG_FOLDER) != 0;
  FileFilterEntry entries[MAX_FILTER_ENTRIES];
  int count = SelectFileFilters(entries, flags);
  char filter[2048];
  char file[2048] = "";
  BuildFileFilterString(entries, count, filter, sizeof filter, file, sizeof file);
  // The file field starts with the patterns from the filter; when saving, except for environment
  // files, the caller's name replaces them.
  if (!open && !(flags & FILEDLG_ENVIRONMENT) && name && name[0]) lstrcpynA(file, name, sizeof file);
  char title[256] = "";
  char caption[64] = "";
  if ((flags & FILEDLG_CONVERT_AS) && (flags & FILEDLG_CONVERT_AS_2))
    LoadStringA(gResourceInstance, IDS_CONVERT_AS_TITLE, caption, sizeof caption);
  else if (chooser) // the old-style dialog replaces a template's caption with its own
    LoadStringA(gResourceInstance, IDS_DIROPEN_TITLE, caption, sizeof caption);
  while (extension && (*extension == ' ' || *extension == '.')) extension++;

  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  // The index counts from 1, and group 1 is "all files".
  dialog.nFilterIndex = 2;
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrFileTitle = title;
  dialog.nMaxFileTitle = sizeof title;
  dialog.lpstrInitialDir = folder;
  dialog.lpstrTitle = caption[0] ? caption : nullptr;
  // Windows wants the extension without its period, hence the skipping above: ".tif" is passed as
  // "tif".
  dialog.lpstrDefExt = extension && *extension ? extension : nullptr;
  if (open) {
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_SHOWHELP | OFN_HIDEREADONLY;
    // OFN_EXPLORER makes the dialog separate the chosen names with zeros, the form the copy into
    // path below relies on.
    if (flags & FILEDLG_MULTI) dialog.Flags |= OFN_ALLOWMULTISELECT | OFN_EXPLORER;
  } else {
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_SHOWHELP | OFN_PATHMUSTEXIST;
  }
  HGLOBAL templateMemory = nullptr;
  if (chooser) {
    HRSRC resource = FindResourceA(gResourceInstance, "DIROPEN", (LPCSTR)RT_DIALOG);
    templateMemory = resource ? LoadResource(gResourceInstance, resource) : nullptr;
    if (templateMemory) {
      // With OFN_ENABLETEMPLATEHANDLE, hInstance carries the template in memory instead of a
      // module. If the template is not found, the dialog runs without it and without the hook.
      dialog.hInstance = (HINSTANCE)LockResource(templateMemory);
      dialog.lpfnHook = DirOpenHookProc;
      dialog.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_NONETWORKBUTTON;
      // The chosen name is a folder, which the file-must-exist check would reject.
      dialog.Flags &= ~OFN_FILEMUSTEXIST;
    }
    gDirOpenSelected = 0;
  }
  char chosenFolder[MAX_PATH] = "";
  if (chooser && folder) lstrcpynA(chosenFolder, folder, sizeof chosenFolder);
  gDirOpenFolder = chooser ? chosenFolder : nullptr;

  BOOL ok;
  if (gFileDialogRunner)
    ok = gFileDialogRunner(&dialog, open);
  else
    ok = open ? GetOpenFileNameA(&dialog) : GetSaveFileNameA(&dialog);
  // "&Select" closes the dialog through Cancel, so the call reports failure although a folder was
  // chosen; the flag turns that into success.
  if (chooser && gDirOpenSelected) ok = TRUE;
  // The buffer is local to this call, so the global must not outlast it.
  gDirOpenFolder = nullptr;
  if (templateMemory) FreeResource(templateMemory);
  if (!ok) {
    CommDlgExtendedError(); // fetched so that it does not linger for the next dialog
    return 0;
  }
  if (chooser) {
    // The chooser returns no path and no name, only the folder.
    if (!gDirOpenSelected) {
      // The separator added below protects the last folder from CopyFolderPart, which cuts at the
      // last backslash: "C:\jobs" would otherwise come back as "C:".
      lstrcpynA(chosenFolder, file, sizeof chosenFolder); // OK on a typed folder: the path is that folder
      size_t n = strlen(chosenFolder);
      if (n && chosenFolder[n - 1] != '\\' && n + 1 < sizeof chosenFolder) strcat(chosenFolder, "\\");
    }
    if (folder) CopyFolderPart(folder, chosenFolder);
    return 1;
  }
  if ((flags & FILEDLG_KEEP_FOLDER) && folder) CopyFolderPart(folder, file);
  if (path) {
    if (flags & FILEDLG_MULTI) {
      // "folder", 0, "name", 0, ..., 0: copied whole.
      int n = 0;
      while (n < (int)sizeof file - 1 && (file[n] || file[n + 1])) n++;
      // n stops at the first of the two closing zeros, so n + 2 includes both: "C:\a", 0, "x", 0,
      // 0 stops at 6 and copies 8 bytes.
      memcpy(path, file, n + 2 <= (int)sizeof file ? n + 2 : sizeof file);
    } else {
      TrimSpaces(file);
      // Refusal leaves path and name untouched, but with FILEDLG_KEEP_FOLDER the folder has
      // already been updated.
      if (!open && IsReadOnlyFile(file)) {
        ShowMessageBox(gResourceInstance, owner, IDS_FILE_READ_ONLY, IDS_CAPTION_ERROR, file, MB_ICONWARNING);
        return 0;
      }
      lstrcpynA(path, file, 2048);
    }
  }
  // Several files have no single title, so a multiple choice leaves name alone.
  if (name && !(flags & FILEDLG_MULTI)) {
    lstrcpynA(name, title, 256);
    TrimSpaces(name);
  }
  return 1;
}
