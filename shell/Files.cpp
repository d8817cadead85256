// Paths, files and buffered I/O over Win32: path splitting and completion,
// existence tests, folder walks, unique and copy names, the warning open, the
// line reader that keeps PostScript escapes whole across refills, the
// buffered writer, string lists and the bounded case-blind text search.
#include "shell/Files.h"
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"

#ifndef IDS_CAPTION_OPEN
#define IDS_CAPTION_OPEN 100
#endif
#ifndef IDS_CAPTION_MEMORY
#define IDS_CAPTION_MEMORY 102
#endif
#ifndef IDS_WORD_OF
#define IDS_WORD_OF 2201
#endif
#ifndef IDS_PATTERN_ALL
#define IDS_PATTERN_ALL 2330
#endif

// Wraps Win32 paths, files and string lists in small calls, many of which edit the caller's buffer
// in place and answer 1 or 0. Where parts of a path are replaced it goes through SplitPath and
// JoinPath; where the disk must be asked, through FileExists, FolderExists or FindEntry. The line
// reader and the buffered writer keep their position in a struct the caller passes to every call.
// The writer needs a last call with flush, or the bytes still in its buffer never reach the file.
FILETIME (*gFileCreationTimeSource)(const char* path, const WIN32_FIND_DATAA* found) = nullptr;

static bool IsSeparator(char c) { return c == '\\' || c == '/'; }
static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Equal without regard to case in the first n characters (ASCII folding).
static bool SameTextN(const char* a, const char* b, size_t n) {
  // Stops with true where both texts end together, so a large n such as MAX_PATH compares whole
  // strings, while a smaller n compares a prefix.
  for (size_t i = 0; i < n; i++) {
    if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

static void LoadText(UINT id, char* out, int size) {
  // A missing text gives an empty string, so callers can test the first character and need no
  // result.
  if (LoadStringA(gResourceInstance, id, out, size) <= 0) out[0] = 0;
}

static void TurnSlashes(char* path) {
  for (; *path; path++)
    if (*path == '/') *path = '\\';
}

// Copies at most size - 1 characters; 0 when the text did not fit.
static int CopyBounded(char* out, const char* text, size_t size) {
  size_t n = strlen(text);
  // A text that does not fit leaves out untouched instead of cut, since a shortened path could
  // name a different file.
  if (n >= size) return 0;
  memcpy(out, text, n + 1);
  return 1;
}

// ---- Paths ----

void AddTrailingBackslash(char* folder) {
  // Trims blanks at both ends in place and turns every slash into a backslash. " C:/jobs " becomes
  // "C:\jobs\". The buffer needs room for one more character when nothing is trimmed, and a blank
  // text becomes empty, without a backslash.
  char* start = folder;
  while (IsBlank(*start)) start++;
  size_t n = strlen(start);
  while (n > 0 && IsBlank(start[n - 1])) n--;
  memmove(folder, start, n);
  folder[n] = 0;
  if (n == 0) return;
  if (!IsSeparator(folder[n - 1])) folder[n++] = '\\', folder[n] = 0;
  TurnSlashes(folder);
}

// The four parts of a path, as the C library's splitpath gives them.
struct PathParts {
  char drive[3];
  char folder[MAX_PATH];
  char name[MAX_PATH];
  char extension[MAX_PATH];
};

static void SplitPath(const char* path, PathParts* parts) {
  memset(parts, 0, sizeof *parts);
  // The parts keep their punctuation: "C:\jobs\a.ps" gives "C:", "\jobs\", "a" and ".ps", so
  // JoinPath only has to string them together. The last dot counts, and only behind the last
  // separator, so a dot in a folder name is not taken for an extension.
  if (path[0] && path[1] == ':') {
    parts->drive[0] = path[0], parts->drive[1] = ':';
    path += 2;
  }
  const char* nameStart = path;
  for (const char* p = path; *p; p++)
    if (IsSeparator(*p)) nameStart = p + 1;
  size_t folderLength = (size_t)(nameStart - path);
  if (folderLength >= MAX_PATH) folderLength = MAX_PATH - 1;
  memcpy(parts->folder, path, folderLength);
  const char* dot = strrchr(nameStart, '.');
  size_t nameLength = dot ? (size_t)(dot - nameStart) : strlen(nameStart);
  // The count given to lstrcpynA includes the closing zero, hence the name length plus 1.
  lstrcpynA(parts->name, nameStart, (int)(nameLength + 1 < MAX_PATH ? nameLength + 1 : MAX_PATH));
  if (dot) lstrcpynA(parts->extension, dot, MAX_PATH);
}

// Rebuilds a path of at most MAX_PATH - 1 characters; 0 when it does not fit.
static int JoinPath(char* out, const PathParts* parts) {
  char text[4 * MAX_PATH];
  snprintf(text, sizeof text, "%s%s%s%s", parts->drive, parts->folder, parts->name, parts->extension);
  // On failure the caller's path stays as it was, because CopyBounded copies nothing.
  if (!CopyBounded(out, text, MAX_PATH)) return 0;
  TurnSlashes(out);
  return 1;
}

void CompleteFilePath(char* path, const char* defaultPath, const char* extension, int flags) {
  PathParts parts;
  SplitPath(path, &parts);
  if (defaultPath) {
    PathParts defaults;
    SplitPath(defaultPath, &defaults);
    // A name part of the default path is its last folder.
    if (defaults.name[0] || defaults.extension[0]) {
      char folder[3 * MAX_PATH];
      // Without this a default of "C:\work\jobs" would count as folder "\work\" with a file
      // "jobs", and the last folder would be lost. Here it becomes "\work\jobs\". A default ending
      // in a backslash has no name part and skips this step.
      snprintf(folder, sizeof folder, "%s%s%s\\", defaults.folder, defaults.name, defaults.extension);
      lstrcpynA(defaults.folder, folder, MAX_PATH);
    }
    // Missing parts are filled from the default; COMPLETE_FOLDER replaces those present as well.
    // Drive and folder are judged separately, so "D:a.ps" keeps its drive but takes the default
    // folder.
    if ((flags & COMPLETE_FOLDER) || !parts.drive[0]) memcpy(parts.drive, defaults.drive, sizeof parts.drive);
    if ((flags & COMPLETE_FOLDER) || !parts.folder[0]) memcpy(parts.folder, defaults.folder, sizeof parts.folder);
  }
  if (extension && extension[0]) {
    // The extension is passed without its dot. For "a.ps" and "prn", both flags together give
    // "a.ps.prn", COMPLETE_EXTENSION alone gives "a.prn", and without it "a.ps" stays, as only a
    // missing extension is filled in.
    if ((flags & COMPLETE_EXTENSION) && (flags & COMPLETE_ADD_EXTENSION) && parts.extension[0]) {
      char longer[2 * MAX_PATH];
      snprintf(longer, sizeof longer, "%s.%s", parts.extension, extension);
      lstrcpynA(parts.extension, longer, MAX_PATH);
    } else if ((flags & COMPLETE_EXTENSION) || !parts.extension[0]) {
      snprintf(parts.extension, MAX_PATH, ".%s", extension);
    }
  }
  JoinPath(path, &parts);
}

const char* GetFileNamePart(const char* path) {
  const char* name = path;
  // A separator in the very first position does not count, so "\a" is returned whole, while
  // "C:\jobs\" gives the empty text behind its last separator.
  for (const char* p = path; *p; p++)
    if (p != path && (IsSeparator(*p) || *p == ':')) name = p + 1;
  return name;
}

char* GetFileNamePart(char* path) { return (char*)GetFileNamePart((const char*)path); }

int FileExists(const char* path, DWORD* size, DWORD* attributes) {
  char copy[MAX_PATH];
  if (!CopyBounded(copy, path, sizeof copy)) return 0;
  size_t n = strlen(copy);
  while (n > 0 && (copy[n - 1] == '\\' || IsBlank(copy[n - 1]))) copy[--n] = 0;
  if (n == 0) return 0;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(copy, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  // Set before the folder test, so a caller that gets 0 for a folder still receives its
  // attributes. The size is the low 32 bits only.
  if (attributes) *attributes = found.dwFileAttributes;
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  if (size) *size = found.nFileSizeLow;
  return 1;
}

int FolderExists(const char* path) {
  char copy[MAX_PATH];
  // Two characters are held back for the "\*" that may be appended below.
  if (!CopyBounded(copy, path, sizeof copy - 2)) return 0;
  size_t n = strlen(copy);
  while (n > 0 && (copy[n - 1] == ' ' || copy[n - 1] == '\\')) copy[--n] = 0;
  if (n == 0) return 0;
  // A bare "C:" would mean the current folder of that drive, so the root is searched instead.
  // "C:\" arrives here too, since its backslash was stripped above.
  if (n == 2 && copy[1] == ':') {
    strcat(copy, "\\*");
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(copy, &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FindClose(find);
    return 1;
  }
  DWORD attributes = GetFileAttributesA(copy);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CreateFolderPath(char* folder) {
  // The folder text itself is normalised, and both loops below depend on its closing backslash.
  AddTrailingBackslash(folder);
  size_t n = strlen(folder);
  if (n == 0) return 0;
  if (FolderExists(folder)) return 1;
  // Walk up to the deepest existing folder: cut behind each separator.
  char level[MAX_PATH];
  if (!CopyBounded(level, folder, sizeof level)) return 0;
  size_t existing = 0;
  // Tests ever shorter prefixes that end in a backslash. For "C:\a\b\" that is "C:\a\", then
  // "C:\"; if the first exists, existing is 5 and only "C:\a\b" remains to be created.
  for (size_t end = n - 1; end > 0; end--) {
    if (level[end - 1] != '\\') continue;
    char keep = level[end];
    level[end] = 0;
    int found = FolderExists(level);
    level[end] = keep;
    if (found) {
      existing = end;
      break;
    }
  }
  if (existing == 0) {
    // A relative path needs an existing first folder; a rooted one starts at its root.
    bool rooted = folder[0] == '\\' || (folder[1] == ':' && folder[2] == '\\');
    if (!rooted) return 0;
    // FolderExists strips a lone "\" to nothing and answers 0, so a path such as "\jobs\" gets
    // here although its root is there. Creation starts behind the root, at 1 or at 3 for "C:\".
    existing = folder[0] == '\\' ? 1 : 3;
  }
  for (size_t end = existing; end < n; end++) {
    if (folder[end] != '\\') continue;
    level[end] = 0;
    // Each level is cut at its backslash, created when missing, and rejoined for the next one.
    // Levels made before a failure are not removed.
    if (!FolderExists(level) && !CreateDirectoryA(level, nullptr)) return 0;
    level[end] = '\\';
  }
  return FolderExists(folder);
}

// FindFirstFileA of path: the entry as found on disk; 0 when nothing is there.
static int FindEntry(const char* path, WIN32_FIND_DATAA* found) {
  HANDLE find = FindFirstFileA(path, found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return 1;
}

int ReduceToFolder(char* path) {
  size_t n = strlen(path);
  while (n > 0 && IsSeparator(path[n - 1])) path[--n] = 0;
  if (n == 0) return 0;
  // A folder is already the answer, now without trailing separators. A file path such as
  // "C:\jobs\a.ps" is cut to "C:\jobs\" and keeps its backslash.
  if (FolderExists(path)) return 1;
  WIN32_FIND_DATAA found;
  if (!FindEntry(path, &found)) return 0;
  // Cut where the on-disk name begins, searched from the end, exact case.
  size_t nameLength = strlen(found.cFileName);
  char* cut = GetFileNamePart(path);
  // The search starts at the last place where the name could fit, n - nameLength, and moves left.
  // When the case differs from the disk, or the given name is shorter than the one found, cut
  // keeps the plain file name position set above.
  for (size_t start = n >= nameLength ? n - nameLength + 1 : 0; start-- > 0;)
    if (memcmp(path + start, found.cFileName, nameLength) == 0) {
      cut = path + start;
      break;
    }
  *cut = 0;
  return 1;
}

int ReduceToFileName(char* path, int mustExist) {
  WIN32_FIND_DATAA found;
  if (FolderExists(path)) return 0;
  if (FileExists(path, nullptr, nullptr) && FindEntry(path, &found)) {
    // Takes the name as the disk spells it, so the case may change. Only a path that leads to no
    // file is reduced by its text alone, and only if mustExist is 0.
    lstrcpynA(path, found.cFileName, MAX_PATH);
    return 1;
  }
  if (mustExist) return 0;
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (IsSeparator(*p) || *p == ':') name = p + 1;
  memmove(path, name, strlen(name) + 1);
  return 1;
}

int FindNthFile(char* pattern, int n) {
  if (FolderExists(pattern)) return 0;
  char wild[MAX_PATH + 1];
  char* name = GetFileNamePart(pattern);
  size_t folderLength = (size_t)(name - pattern);
  const char* dot = strrchr(name, '.');
  size_t stemLength = dot ? (size_t)(dot - name) : strlen(name);
  if (strlen(pattern) + 1 >= sizeof wild) return 0;
  // Puts a star behind the stem: "C:\out\job.ps" searches for "C:\out\job*.ps", which finds job.ps
  // as well as job2.ps.
  memcpy(wild, pattern, folderLength + stemLength);
  wild[folderLength + stemLength] = '*';
  strcpy(wild + folderLength + stemLength + 1, name + stemLength);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(wild, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int index = 0, result = 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // n counts from 0 and folders are not counted. The order is the one the file system delivers,
    // not a sorted one. In this do loop continue goes on to FindNextFileA, so skipping an entry
    // still advances the search.
    if (index++ < n) continue;
    if (folderLength + strlen(found.cFileName) < MAX_PATH) {
      strcpy(pattern + folderLength, found.cFileName);
      result = 1;
    }
    break;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return result;
}

// One open folder of the tree walk.
struct FolderLevel {
  HANDLE find;              // its find handle
  WIN32_FIND_DATAA entry;   // its current entry
  size_t pathLength;        // length of the walk path up to and with this folder's '\'
  FolderLevel* parent;      // the folder it lies in; null for the top
};

// Depth-first search with an explicit stack of open find handles. On success fileName receives the
// full path, so it must hold MAX_PATH characters; the first match ends the search.
int FindFileInFolderTree(char* folder, char* fileName, int anyFolder) {
  AddTrailingBackslash(folder);
  const char* wanted = fileName;
  for (const char* p = fileName; *p; p++)
    if (IsSeparator(*p) || *p == ':') wanted = p + 1;
  // A fileName that carries a folder must lie under the folder being searched, compared without
  // regard to case, unless anyFolder is set. Only its last part is then looked for.
  if (wanted != fileName && !anyFolder) {
    size_t folderLength = strlen(folder);
    if (folderLength > 0 && folder[folderLength - 1] == '\\') folderLength--;
    if (!SameTextN(fileName, folder, folderLength)) return 0;
  }
  char pattern[MAX_PATH];
  LoadText(IDS_PATTERN_ALL, pattern, sizeof pattern);
  if (!pattern[0]) strcpy(pattern, "*.*");
  char walk[MAX_PATH + 8];
  if (!CopyBounded(walk, folder, MAX_PATH)) return 0;

  FolderLevel* level = nullptr;
  int result = 0;
  // Opens the folder whose path (with '\') is walk[0..length).
  auto open = [&](size_t length) -> bool {
    if (length + strlen(pattern) >= MAX_PATH) return false;
    FolderLevel* next = (FolderLevel*)HeapAlloc(GetProcessHeap(), 0, sizeof(FolderLevel));
    if (!next) return false;
    strcpy(walk + length, pattern);
    next->find = FindFirstFileA(walk, &next->entry);
    // Takes the pattern off again, so walk holds just the folder path, ready for an entry name to
    // be appended.
    walk[length] = 0;
    if (next->find == INVALID_HANDLE_VALUE) {
      HeapFree(GetProcessHeap(), 0, next);
      return false;
    }
    next->pathLength = length;
    next->parent = level;
    level = next;
    return true;
  };
  auto close = [&]() {
    FolderLevel* parent = level->parent;
    FindClose(level->find);
    HeapFree(GetProcessHeap(), 0, level);
    level = parent;
  };

  bool fresh = open(strlen(walk));
  while (level && !result) {
    // FindFirstFileA has already delivered an entry when a level is opened; fresh keeps
    // FindNextFileA from skipping it. After a level is closed, fresh is false and the parent moves
    // on to its next entry.
    if (!fresh && !FindNextFileA(level->find, &level->entry)) {
      close();
      fresh = false;
      continue;
    }
    fresh = false;
    const WIN32_FIND_DATAA& entry = level->entry;
    size_t nameLength = strlen(entry.cFileName);
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && entry.cFileName[0] != '.') {
      size_t length = level->pathLength;
      if (length + nameLength + 1 < MAX_PATH) {
        memcpy(walk + length, entry.cFileName, nameLength);
        walk[length + nameLength] = '\\';
        walk[length + nameLength + 1] = 0;
        fresh = open(length + nameLength + 1);
        // The folder could not be opened, so its name is taken off the path and the walk goes on
        // in the current level.
        if (!fresh) walk[length] = 0;
      }
    } else if (SameTextN(entry.cFileName, wanted, MAX_PATH) && level->pathLength + nameLength < MAX_PATH) {
      memcpy(walk + level->pathLength, entry.cFileName, nameLength + 1);
      strcpy(fileName, walk);
      result = 1;
    }
  }
  while (level) close();
  return result;
}

// Whether anything (file or folder) has this path.
static bool PathTaken(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

int MakeUniqueFileName(char* path, char* bareName, int forceNumber) {
  char original[MAX_PATH];
  if (!CopyBounded(original, path, sizeof original)) return 0;
  PathParts parts;
  SplitPath(path, &parts);
  // The number replaces the extension after its first letter.
  size_t keep = parts.extension[0] && parts.extension[1] ? 2 : 1;
  char current[MAX_PATH];
  strcpy(current, path);
  int taken = PathTaken(current);
  // With forceNumber the first pass runs even if the name is free, so the result always carries a
  // number; later passes run only while the name tried is in use.
  for (int i = 0; (taken && i < 100) || (forceNumber && i == 0); i++) {
    snprintf(parts.extension + keep, MAX_PATH - keep, "%02d", i);
    if (keep == 1) parts.extension[0] = '.';
    if (!JoinPath(current, &parts)) return 0;
    taken = PathTaken(current);
  }
  if (taken) return 0; // every number is in use: report it instead of handing back a used name
  strcpy(path, current);
  if (bareName) lstrcpynA(bareName, GetFileNamePart(path), MAX_PATH);
  return 1;
}

int MakeCopyFileName(char* path, int size) {
  if (size <= 0) return 0;
  char* namePart = GetFileNamePart(path);
  size_t folderLength = (size_t)(namePart - path);
  char savedName[MAX_PATH], copyWord[64], ofWord[64];
  if (!CopyBounded(savedName, namePart, sizeof savedName)) return 0;
  LoadText(IDS_WORD_COPY, copyWord, sizeof copyWord);
  SetFirstLetterCase(copyWord, 1, 0);
  LoadText(IDS_WORD_OF, ofWord, sizeof ofWord);
  char candidate[3 * MAX_PATH];
  for (int i = 0; i < 10000; i++) {
    // For "a.ps", with English words in the string table, the names tried are "Copy of a.ps",
    // "Copy 1 of a.ps", "Copy 2 of a.ps" and so on. The folder part is put in front unchanged.
    int n = i == 0 ? snprintf(candidate, sizeof candidate, "%.*s%s %s %s", (int)folderLength, path, copyWord, ofWord, savedName)
                   : snprintf(candidate, sizeof candidate, "%.*s%s %d %s %s", (int)folderLength, path, copyWord, i, ofWord, savedName);
    // size is the full size of the caller's buffer, so a length equal to it is refused too, as the
    // closing zero would not fit. The path is left as it was.
    if (n < 0 || n >= size || n >= (int)sizeof candidate) return 0; // the caller's buffer cannot hold it
    if (!PathTaken(candidate)) {
      memcpy(path, candidate, (size_t)n + 1);
      return 1;
    }
  }
  return 0;
}

int GetFileStamp(const char* path, FileStamp* stamp) {
  if (!FileExists(path, nullptr, nullptr)) return 0;
  char copy[MAX_PATH];
  // Cannot fail here, since FileExists has accepted the same text under the same limit. The
  // trimming is repeated because FindEntry passes its path on as it is.
  CopyBounded(copy, path, sizeof copy);
  size_t n = strlen(copy);
  while (n > 0 && (copy[n - 1] == '\\' || IsBlank(copy[n - 1]))) copy[--n] = 0;
  WIN32_FIND_DATAA found;
  if (!FindEntry(copy, &found)) return 0;
  // A source that has been set replaces the creation time from the disk entry; the size still
  // comes from the entry.
  FILETIME created = gFileCreationTimeSource ? gFileCreationTimeSource(path, &found) : found.ftCreationTime;
  stamp->valid = 1;
  stamp->creationLow = created.dwLowDateTime;
  stamp->creationHigh = created.dwHighDateTime;
  stamp->sizeHigh = found.nFileSizeHigh;
  stamp->sizeLow = found.nFileSizeLow;
  return 1;
}

int SetFirstLetterCase(char* text, int upper, int everyWord) {
  int changed = 0;
  char* p = text;
  for (;;) {
    while (*p && !isalnum((unsigned char)*p)) p++;
    if (!*p) break;
    *p = (char)(upper ? toupper((unsigned char)*p) : tolower((unsigned char)*p));
    // The result is the code of the last character visited, or 0 when the text has no letter or
    // digit.
    changed = (unsigned char)*p;
    if (!everyWord) break;
    while (*p && !IsBlank(*p)) p++;
  }
  return changed;
}

int ReleaseAtom(ATOM atom, int all) {
  char name[256];
  // DeleteAtom returns 0 on success and lowers the reference count by one. With all, it is
  // repeated until the name can no longer be read, which means the atom is gone.
  if (DeleteAtom(atom) == 0 && all)
    while (GetAtomNameA(atom, name, sizeof name) > 0 && DeleteAtom(atom) == 0) {
    }
  // Not a success flag: 0 means the atom no longer exists, anything else is the length of its
  // name.
  return (int)GetAtomNameA(atom, name, sizeof name);
}

// ---- Files ----

HANDLE OpenFileWithWarning(const char* path, int forWrite, int quiet, int openAlways) {
  // Writing shares the file with nobody. CREATE_ALWAYS empties an existing file, while openAlways
  // keeps its contents, with the position at the start.
  HANDLE file = forWrite ? CreateFileA(path, GENERIC_WRITE, 0, nullptr, openAlways ? OPEN_ALWAYS : CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr)
                         : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return file;
  // Fetched at once and set again before returning, because loading texts and showing the message
  // box can overwrite it.
  DWORD error = GetLastError();
  if (!quiet) {
    char code[64], text[MAX_PATH + 96];
    LoadText(IDS_ERROR_CODE, code, sizeof code);
    snprintf(text, sizeof text, "%s (%s %x)", path, code, (unsigned)error);
    ShowMessageBox(gResourceInstance, gMainWindow, forWrite ? IDS_WRITE_ERROR : IDS_FILE_NOT_FOUND, IDS_CAPTION_OPEN,
                   text, MB_ICONWARNING);
  }
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

void CloseFileHandle(HANDLE file) {
  if (file != 0 && file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

void RewindSplitBufferEnd(LineReader* reader) {
  const char* data = reader->buffer;
  int n = reader->left;
  int k = 0;
  // Looks for a backslash among the last three characters, the farthest first, because an octal
  // escape has up to three digits behind it. A buffer ending in "\01" from "\012" gives k = 3; a
  // complete "\012" has its backslash four from the end and stays.
  for (int distance = 3; distance >= 1 && k == 0; distance--)
    if (n >= distance && data[n - distance] == '\\') k = distance;
  // Takes in the whole run of backslashes before it, so that an escaped backslash is not torn into
  // two halves.
  if (k > 0)
    while (n - k - 1 >= 0 && data[n - k - 1] == '\\') k++;
  // A single angle bracket at the end may be half of "<<" or ">>", so it is given back; a pair
  // already complete stays.
  if (n >= 2 && (data[n - 1] == '<' || data[n - 1] == '>') && data[n - 2] != data[n - 1] && k < 1) k = 1;
  // A token as long as the whole buffer cannot be kept whole: giving it all
  // back would look like the end of the file.
  if (k <= 0 || k >= n) return;
  // The characters are dropped from the buffer and the file position moves back by as many, so the
  // next ReadFile delivers them again along with what follows. The file must therefore be
  // seekable.
  reader->left -= k;
  SetFilePointer(reader->file, -k, nullptr, FILE_CURRENT);
}

int ReadTextLine(LineReader* reader, char* out, int max) {
  reader->consumed = 0;
  reader->flags &= (uint8_t)~(LINE_ENDED | LINE_REFILLED);
  int length = 0;
  if (max <= 0) return 0;
  // A line longer than max - 1 comes back in pieces. With max 5, "abcdefg" gives "abcd" without
  // LINE_ENDED, then "efg" with it. The result 0 means the end of the file and -1 a failed read,
  // in which case out is not terminated.
  while (length < max - 1) {
    if (reader->left <= 0) {
      DWORD got = 0;
      if (!ReadFile(reader->file, reader->buffer, (DWORD)reader->bufferSize, &got, nullptr)) return -1;
      reader->left = (int32_t)got;
      reader->flags |= LINE_REFILLED;
      reader->next = reader->buffer;
      // Short reads of ten bytes or fewer, such as the rest given back at the end of the file, are
      // taken as they come.
      if (got > 10) RewindSplitBufferEnd(reader);
      if (reader->left == 0) break; // end of the file: a gathered last line is still returned
    }
    char c = *reader->next++;
    reader->left--;
    reader->consumed++;
    if (c == '\r' || c == '\n') {
      // Line ends before any text are skipped, so blank lines are never returned, and the "\n" of
      // a "\r\n" pair is swallowed by the following call. They still count in consumed.
      if (length > 0) {
        reader->flags |= LINE_ENDED;
        break;
      }
      continue;
    }
    out[length++] = c;
  }
  out[length] = 0;
  return length;
}

int WriteBuffered(BufferedWriter* writer, const void* data, int length, int flush) {
  auto writeAll = [&](const void* bytes, int count) -> bool {
    if (count <= 0) return true;
    DWORD written = 0;
    return WriteFile(writer->file, bytes, (DWORD)count, &written, nullptr) && written == (DWORD)count;
  };
  // The buffered bytes go out first, which keeps the file in the order of the calls. With 100
  // bytes of buffer and 30 free, a block of 30 already writes the 70 waiting bytes and then starts
  // the empty buffer.
  if (flush || length >= writer->space) {
    bool ok = writeAll(writer->buffer, writer->bufferSize - writer->space);
    // The buffer is reset even when the write failed, so those bytes are lost and the new data is
    // not taken either; the caller learns of it only through the 0.
    writer->next = writer->buffer;
    writer->space = writer->bufferSize;
    if (!ok) return 0;
  }
  // Data that comes with a flush, or does not fit an empty buffer, goes out directly.
  if (flush || length > writer->space) return writeAll(data, length) ? 1 : 0;
  if (length > 0) {
    memcpy(writer->next, data, (size_t)length);
    writer->next += length;
    writer->space -= length;
  }
  return 1;
}

// ---- Lists and search ----

void AddStringToList(const char* text, StringListNode** list) {
  size_t n = strlen(text);
  StringListNode* node =
      (StringListNode*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(StringListNode) + n + 1);
  if (!node) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_LIST_MEMORY, IDS_CAPTION_MEMORY, nullptr, MB_ICONWARNING);
    return;
  }
  node->text = (char*)(node + 1);
  memcpy(node->text, text, n + 1);
  // Appends at the end by walking the whole list. ListSubfolders depends on this order, as it
  // reads the list while adding to it.
  StringListNode** end = list;
  while (*end) end = &(*end)->next;
  *end = node;
}

void RemoveStringFromList(const char* text, StringListNode** list) {
  for (StringListNode** link = list; *link; link = &(*link)->next)
    if (strcmp((*link)->text, text) == 0) {
      StringListNode* node = *link;
      *link = node->next;
      HeapFree(GetProcessHeap(), 0, node);
      return;
    }
}

void FreeStringList(StringListNode** list) {
  // Moves the head on before each node is freed and so leaves the caller's pointer null, ready for
  // reuse.
  while (*list) {
    StringListNode* node = *list;
    *list = node->next;
    HeapFree(GetProcessHeap(), 0, node);
  }
}

const char* FindTextInBuffer(const char* buffer, const char* text, int length) {
  int n = (int)strlen(text);
  // An empty text is never found. The buffer needs no closing zero, as length alone limits the
  // search.
  if (n == 0 || length < n) return nullptr;
  for (int at = 0; at <= length - n; at++) {
    // The first character must match exactly, and only the rest is compared without regard to
    // case: "Page" finds "PAGE" but not "page".
    if (buffer[at] != text[0]) continue;
    int i = 1;
    while (i < n && tolower((unsigned char)buffer[at + i]) == tolower((unsigned char)text[i])) i++;
    if (i == n) return buffer + at;
  }
  return nullptr;
}

char* FindTextInBuffer(char* buffer, const char* text, int length) {
  return (char*)FindTextInBuffer((const char*)buffer, text, length);
}
