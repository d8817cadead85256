// Test support: scratch folders, whole files and build paths (see TestFiles.h).
#include "support/TestFiles.h"
#include "support/TestSupport.h"

std::string TempFolder() {
  char folder[MAX_PATH];
  DWORD length = GetTempPathA(sizeof folder, folder);
  // When the buffer is too small, GetTempPathA returns the size it needs, so a length of sizeof
  // folder or more means folder holds no usable path and is dropped.
  std::string path(folder, length < sizeof folder ? length : 0);
  // Callers append names directly, so the backslash is guaranteed here; an empty path becomes a
  // lone backslash.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

std::string MakeScratchFolder(const char* name) {
  static LONG made = 0;
  // The process id keeps test programs that run side by side apart, and the interlocked counter
  // does so for calls within one process, from several threads too.
  std::string folder = TempFolder() + "qmtest-" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(InterlockedIncrement(&made)) + "\\";
  RemoveFolderTree(folder); // left by an earlier process of the same id
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void RemoveFolderTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      // DeleteFileA refuses read-only files, so the attributes are reset first. The test below
      // still uses those recorded in found, which this call does not change.
      SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolderTree(folder + name + "\\");
      else
        DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(find, &found));
    // The search handle is closed before the folder is removed, as an open one can keep the folder
    // in use.
    FindClose(find);
  }
  // Works only on an empty folder, hence after the loop has emptied it, sub-folders first.
  RemoveDirectoryA(folder.c_str());
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
  // A missing folder gives the same empty list as an empty one.
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string TempFilePath(const char* prefix) {
  char path[MAX_PATH];
  // With 0 as its number the system picks an unused one and creates the file, which reserves the
  // name.
  GetTempFileNameA(TempFolder().c_str(), prefix, 0, path);
  return path;
}

std::string ReadFileContents(const std::string& path) {
  // Sharing for writing lets a file be read while another process still has it open for output.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string data;
  char buffer[65536];
  // ReadFile succeeds with 0 bytes at the end of the file; a read error also ends the loop, and
  // what was read so far is returned.
  DWORD got;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
  CloseHandle(file);
  return data;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::string data = ReadFileContents(path);
  return std::vector<uint8_t>(data.begin(), data.end());
}

bool WriteFileContents(const std::string& path, const std::string& bytes) {
  // Nothing is shared, so opening fails while another handle to the file is open.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool whole = bytes.empty() || (WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr) &&
                                 written == bytes.size());
  CloseHandle(file);
  return whole;
}

void WriteTextFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string data;
  for (const auto& line : lines) data += line + "\r\n";
  WriteFileContents(path, data);
}

std::string WriteTempFile(const std::string& name, const std::string& bytes) {
  std::string path = TempFolder() + name;
  WriteFileContents(path, bytes);
  return path;
}

std::string WinPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string UnixPath(const std::string& winPath) {
  WCHAR wide[MAX_PATH];
  // The call returns 0 when the path with its terminator does not fit in wide.
  if (!MultiByteToWideChar(CP_ACP, 0, winPath.c_str(), -1, wide, MAX_PATH)) return "";
  char* name = wine_get_unix_file_name(wide);
  std::string result = name ? name : "";
  // The name was allocated on the process heap for the caller, so it is released there once
  // copied.
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

std::string BuildPath(const std::string& relative) { return WinPath(BuildDir() + "/" + relative); }

std::string HostScratchFolder(const char* name) {
  const char* build = getenv("QM_BUILD_DIR");
  std::string folder = std::string(build ? build : "/tmp") + "/" + name + "/";
  // Fails without effect when the folder exists; only the last level is created.
  CreateDirectoryA(WinPath(folder).c_str(), nullptr);
  return folder;
}

// The host process reports its end through a file of its own, as its exit
// code does not reach the Win32 side.
int RunHost(const std::string& command, std::string* output) {
  static int serial = 0;
  std::string folder = HostScratchFolder("host_runs");
  std::string base = folder + "run" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
  std::string script = base + ".sh", out = base + ".out", code = base + ".code";
  // A code file left by an earlier process of the same id would end the wait below at once with a
  // stale result.
  DeleteFileA(WinPath(code).c_str());
  // The exit code is written to a .part file and then renamed, so the code file appears only when
  // it is complete and the wait never reads it half written.
  WriteFileContents(WinPath(script), command + " >" + out + " 2>&1\necho $? >" + code + ".part\nmv " + code +
                                         ".part " + code + "\n");
  std::string line = "Z:\\bin\\sh " + script;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // At most 6000 rounds of 20 ms; the time spent on the checks themselves is not counted.
  for (int waited = 0; waited < 120000 && !PathExists(WinPath(code)); waited += 20) Sleep(20);
  // After a time-out there is no code file, so result is empty and the function returns -1.
  std::string result = ReadFileContents(WinPath(code));
  if (output) *output = ReadFileContents(WinPath(out));
  for (const std::string& file : {script, out, code}) DeleteFileA(WinPath(file).c_str());
  return result.empty() ? -1 : atoi(result.c_str());
}
