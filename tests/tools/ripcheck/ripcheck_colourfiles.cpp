// ripcheck's colour-file sub-commands: each runs the program's own code on
// files named on the command line.
//   ripcheck encipher profile|library IN OUT   enciphers as the build does
//   ripcheck decipher [--buffer N] IN OUT      deciphers a profile file (work
//       buffers of N bytes, 2048..32768) or a library resource; exit 0 only
//       when it deciphers, the messages on stderr otherwise
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/EncipheredProfiles.h"
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "shell/MessagesWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ripcheck/ripcheck_colourfiles.h"

static void PrintLine(int, const char* text) { fprintf(stderr, "%s\n", text ? text : ""); }
static int PrintBox(UINT textId, UINT captionId, const char* extraText, UINT) {
  char text[512];
  if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) snprintf(text, sizeof text, "message %u", textId);
  fprintf(stderr, "box %u (caption %u): %s%s\n", textId, captionId, text, extraText ? extraText : "");
  return IDOK;
}

void StartColourFileCommand() {
  gResourceInstance = GetModuleHandleA(nullptr);
  gMessageBoxRecorder = PrintBox;
  gMessageLineRecorder = PrintLine;
}

static bool ReadBytes(const char* path, std::vector<uint8_t>* bytes) {
  HANDLE file = CreateFileA(WinPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= (1LL << 30);
  if (ok) {
    bytes->resize((size_t)size.QuadPart);
    DWORD got = 0;
    ok = bytes->empty() || (ReadFile(file, bytes->data(), (DWORD)bytes->size(), &got, nullptr) && got == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

static bool WriteBytes(const char* path, const uint8_t* data, size_t size) {
  HANDLE file = CreateFileA(WinPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, data, (DWORD)size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok != 0;
}

int RunEncipher(int argc, char** argv) {
  if (argc != 5 || (strcmp(argv[2], "profile") != 0 && strcmp(argv[2], "library") != 0)) {
    fprintf(stderr, "usage: ripcheck encipher profile|library IN OUT\n");
    return 2;
  }
  StartColourFileCommand();
  int16_t table[CIPHER_RUN_TABLE_SIZE];
  FillCipherRunTable(table);
  gCipherRunTable = table;
  std::vector<uint8_t> in;
  if (!ReadBytes(argv[3], &in)) {
    fprintf(stderr, "ripcheck encipher: cannot read %s\n", argv[3]);
    return 1;
  }
  // The build's key seed, so that both give the same file.
  uint32_t key = (uint32_t)in.size() * 2654435761u;
  std::vector<uint8_t> out = strcmp(argv[2], "profile") == 0 ? EncipherProfile(in.data(), in.size(), key)
                                                             : EncipherLibrary(in.data(), in.size(), key);
  gCipherRunTable = nullptr;
  if (!WriteBytes(argv[4], out.data(), out.size())) {
    fprintf(stderr, "ripcheck encipher: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}

// The work area's allocator refuses blocks above the size asked for, as a
// machine short of memory would.
static size_t gLargestBlock;
static void* LimitedAllocator(size_t bytes) { return bytes <= gLargestBlock ? malloc(bytes) : nullptr; }

int SetUpCipherWorkArea(int bufferSize) {
  gLargestBlock = 512 + 3 * (size_t)bufferSize;
  gWorkBufferAllocator = LimitedAllocator;
  int ok = AllocateCipherBuffers();
  gWorkBufferAllocator = malloc;
  if (ok) InitProfileCipherTable();
  return ok;
}

int RunDecipher(int argc, char** argv) {
  int bufferSize = 32768;
  std::vector<const char*> files;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--buffer") == 0 && i + 1 < argc) bufferSize = atoi(argv[++i]);
    else files.push_back(argv[i]);
  }
  if (files.size() != 2 || bufferSize < 2048 || bufferSize > 32768) {
    fprintf(stderr, "usage: ripcheck decipher [--buffer 2048..32768] IN OUT\n");
    return 2;
  }
  StartColourFileCommand();
  if (!SetUpCipherWorkArea(bufferSize)) {
    fprintf(stderr, "ripcheck decipher: no work area of %d bytes\n", bufferSize);
    return 1;
  }
  std::vector<uint8_t> in;
  if (!ReadBytes(files[0], &in)) {
    fprintf(stderr, "ripcheck decipher: cannot read %s\n", files[0]);
    return 1;
  }
  uint8_t* data = nullptr;
  uint32_t size = 0;
  int ok;
  if (in.size() >= CIPHER_HEADER_SIZE && memcmp(in.data(), kLibraryContainerId, sizeof kLibraryContainerId) == 0) {
    char* text = nullptr;
    ok = DecipherLibraryResource(in.data(), (uint32_t)in.size(), &text, &size);
    data = (uint8_t*)text;
  } else {
    ok = IsEncipheredProfileFile(WinPath(files[0]).c_str()) &&
         DecipherProfileFile(WinPath(files[0]).c_str(), &data, &size);
  }
  if (!ok) {
    fprintf(stderr, "ripcheck decipher: %s does not decipher\n", files[0]);
    return 1;
  }
  bool written = WriteBytes(files[1], data, size);
  HeapFree(GetProcessHeap(), 0, data);
  if (!written) {
    fprintf(stderr, "ripcheck decipher: cannot write %s\n", files[1]);
    return 1;
  }
  return 0;
}
