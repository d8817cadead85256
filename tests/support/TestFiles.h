// Test support: the files and folders of the tests, through Win32 - scratch
// folders, whole files in and out, and paths of the build's fixtures.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>

// The temporary folder, with a trailing backslash.
std::string TempFolder();
// A fresh, empty folder under the temporary folder, named after name and
// the process (Windows path with a trailing backslash); every call gives
// another folder.
std::string MakeScratchFolder(const char* name);
// Removes folder (trailing backslash) and everything below it.
void RemoveFolderTree(const std::string& folder);
// Names of the files in folder (no sub-folders).
std::vector<std::string> ListFolder(const std::string& folder);
bool PathExists(const std::string& path);
// A new empty file in the temporary folder, its name opening with prefix
// (up to three letters); its path.
std::string TempFilePath(const char* prefix);

// The whole content of a file, or "" when it cannot be read.
std::string ReadFileContents(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Writes bytes as the whole file (created or replaced); true when all were written.
bool WriteFileContents(const std::string& path, const std::string& bytes);
// Writes lines joined with CR LF, each ended by one.
void WriteTextFile(const std::string& path, const std::vector<std::string>& lines);
// Writes bytes to the file name in the temporary folder; its path.
std::string WriteTempFile(const std::string& name, const std::string& bytes);

// Win32 path (Z:\...) of a Unix path.
std::string WinPath(const std::string& unixPath);
// Unix path of a Win32 path, for the host's tools; "" when it has none.
std::string UnixPath(const std::string& winPath);
// Win32 path of a path below the build folder ("fixtures/readers/", ...);
// a trailing slash stays a trailing backslash.
std::string BuildPath(const std::string& relative);

// A folder below the build folder (Unix path, trailing slash) that the host's
// tools reach as well, created when missing.
std::string HostScratchFolder(const char* name);
// Runs a shell command line of the host; its exit code (its output, standard
// error included, in *output), or -1 when it did not end within two minutes.
int RunHost(const std::string& command, std::string* output = nullptr);
