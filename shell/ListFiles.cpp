// Reading and safe writing of the program's text list files (.qmp, .qmx).
// Reading takes the whole file at once (the lists are small); writing goes
// to a temporary file in the same folder that replaces the list in one move.
// The header check and the save report their failures in message boxes.
#include "shell/ListFiles.h"
#include "shell/MainWindow.h"
#include "resources/plovadlg.h"
#include <windows.h>
#include <stdlib.h>
#include <string.h>

// Clears the list before anything can fail, so every result but LIST_FILE_READ leaves it empty. A
// missing file or folder is kept apart from other failures because ReadListFileWithHeader passes
// over it without a message. An empty file counts as read, with no lines.
int ReadListFileLines(const char* path, std::vector<std::string>* lines) {
  lines->clear();
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return LIST_FILE_MISSING;
    return LIST_FILE_FAILED;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return LIST_FILE_FAILED;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LIST_FILE_FAILED;
  int result = LIST_FILE_FAILED;
  std::string data;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) && size.QuadPart <= LIST_FILE_MAX_BYTES) {
    data.resize((size_t)size.QuadPart);
    DWORD got = 0;
    // A file of no bytes skips ReadFile; a short read counts as a failure, so a partial list is
    // not returned.
    if (data.empty() || (ReadFile(file, &data[0], (DWORD)data.size(), &got, nullptr) && got == data.size()))
      result = LIST_FILE_READ;
  }
  CloseHandle(file);
  if (result != LIST_FILE_READ) return result;

  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find_first_of("\r\n", start);
    if (end == std::string::npos) end = data.size();
    // The gap inside CR LF and blank lines are empty stretches and are dropped: "a\r\n\r\nb" gives
    // "a" and "b".
    if (end > start) {
      size_t length = end - start;
      // The excess of an overlong line is lost, not carried into the next entry, since start moves
      // on from end.
      if (length > LIST_LINE_MAX) length = LIST_LINE_MAX;
      lines->push_back(data.substr(start, length));
    }
    start = end + 1;
  }
  return LIST_FILE_READ;
}

// The folder part of path (up to and with its last separator), or "." + '\'.
static std::string FolderOfPath(const char* path) {
  const char* last = nullptr;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') last = p;
  if (!last) return ".\\";
  return std::string(path, last + 1 - path);
}

// Until the final move only the temporary file is touched, so a failed write leaves the old list
// as it was. openFailed may be null; it becomes 1 only when the temporary file cannot be created
// or opened.
int WriteListFileSafely(const char* path, const std::string& text, int* openFailed) {
  if (openFailed) *openFailed = 0;
  std::string folder = FolderOfPath(path);
  char temporary[MAX_PATH];
  // GetTempFileNameA refuses folders longer than MAX_PATH - 14. With 0 as its number it also
  // creates the file, so each later failure has to delete it.
  if (folder.size() >= MAX_PATH - 14 || !GetTempFileNameA(folder.c_str(), "qml", 0, temporary)) {
    if (openFailed) *openFailed = 1;
    return 0;
  }
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(temporary);
    if (openFailed) *openFailed = 1;
    return 0;
  }
  int ok = 1;
  size_t done = 0;
  while (ok && done < text.size()) {
    // 150000 bytes go out as 65536, 65536 and 18928.
    DWORD chunk = (DWORD)(text.size() - done > 65536 ? 65536 : text.size() - done);
    DWORD written = 0;
    if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written != chunk) ok = 0;
    done += written;
  }
  if (ok && !FlushFileBuffers(file)) ok = 0;
  // The handle shares nothing, so the move would fail while it is open.
  CloseHandle(file);
  if (ok && !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) ok = 0;
  if (!ok) DeleteFileA(temporary);
  return ok;
}

static HINSTANCE TextInstance() {
  return gResourceInstance ? gResourceInstance : GetModuleHandleA(nullptr);
}

int SaveListFile(const char* path, const std::string& text) {
  int openFailed = 0;
  if (WriteListFileSafely(path, text, &openFailed)) return LIST_SAVED;
  ShowMessageBox(TextInstance(), gMainWindow, IDS_WRITE_ERROR, openFailed ? IDS_CAPTION_OPEN : IDS_CAPTION_ERROR, path,
                 MB_ICONWARNING);
  return openFailed ? LIST_SAVE_OPEN_FAILED : LIST_SAVE_FAILED;
}

// Returns 0 without a message for a missing file and with one for other failures. On success the
// header stays in lines[0], so records begin at index 1.
int ReadListFileWithHeader(const char* path, const char* header, int revision, UINT invalidTextId,
                           std::vector<std::string>* lines) {
  int read = ReadListFileLines(path, lines);
  if (read == LIST_FILE_MISSING) return 0;
  if (read == LIST_FILE_FAILED || lines->empty()) {
    ShowMessageBox(TextInstance(), gMainWindow, IDS_READ_ERROR, IDS_CAPTION_OPEN, path, MB_ICONWARNING);
    return 0;
  }
  int found = ParseListHeader((*lines)[0], header);
  // With revision 3, headers numbered 0 to 3 pass and 4 is refused.
  if (found < 0 || found > revision) {
    ShowMessageBox(TextInstance(), gMainWindow, invalidTextId, IDS_CAPTION_ERROR, path, MB_ICONWARNING);
    return 0;
  }
  return 1;
}

// Expects the keys in order, one line each. The line that fails to match is consumed too, and
// values from the returned count on keep their old contents. truncated is only ever set, so the
// caller must clear it first.
int ReadListRecord(const std::vector<std::string>& lines, size_t* next, const char* const* keys, int count,
                   std::string* values, bool* truncated) {
  int got = 0;
  for (; got < count; got++) {
    if (*next >= lines.size()) {
      *truncated = true;
      break;
    }
    const std::string& line = lines[(*next)++];
    size_t keyLength = strlen(keys[got]);
    if (line.compare(0, keyLength, keys[got]) != 0) {
      // The file's last line cut inside its key is a truncated file too.
      if (*next == lines.size() && line.size() < keyLength && std::string(keys[got]).compare(0, line.size(), line) == 0)
        *truncated = true;
      break;
    }
    values[got] = line.substr(keyLength);
    TrimBlanks(&values[got]);
  }
  // Two of four keys found returns 2 and marks the record truncated.
  if (got > 0 && got < count) *truncated = true;
  return got;
}

void TrimBlanks(std::string* text) {
  size_t first = text->find_first_not_of(" \t");
  if (first == std::string::npos) {
    text->clear();
    return;
  }
  size_t last = text->find_last_not_of(" \t");
  *text = text->substr(first, last - first + 1);
}

// Returns -1 when the line does not begin with header. atoi stops at the first non-digit and gives
// 0 without digits, so a header with no number counts as revision 0.
int ParseListHeader(const std::string& line, const char* header) {
  size_t length = strlen(header);
  if (line.compare(0, length, header) != 0) return -1;
  size_t at = length;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) at++;
  return atoi(line.c_str() + at);
}
