// Enciphered profile files: reads the container through the cipher work area
// a buffer at a time and hands the deciphered profile back in one buffer;
// also deciphers the named-colour library resources. Failures are reported
// here: the messages line and a box.
#include <windows.h>
#include <cstdio>
#include <cstring>

#include "colour/EncipheredProfiles.h"
#include "colour/ColourServices.h"
#include "resources/plovadlg.h"
#include "shell/ByteOrder.h"
#include "shell/Memory.h"

// Recognises enciphered containers and turns them into plain buffers on the process heap, from a
// file or from a resource already in memory. Both routes need the run table, so
// InitProfileCipherTable has to run first, once the work area has its table. A file has its header
// checked, which gives the profile size, and its body is then read through a callback; a resource
// is deciphered piece by piece with one running state. The outputs are cleared at the start and
// set only on full success.
int IsEncipheredProfileFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char header[CIPHER_HEADER_SIZE];
  DWORD got = 0;
  BOOL read = ReadFile(file, header, sizeof header, &got, nullptr);
  CloseHandle(file);
  return read && got == sizeof header && memcmp(header, kProfileContainerId, sizeof kProfileContainerId) == 0;
}

int CheckProfileBufferSize(const uint8_t* buffer, uint32_t size) {
  if (!buffer) return 0;
  // Reads the first four bytes before any comparison, so the buffer must hold at least that many
  // even when size is smaller.
  uint32_t stated = GetBe32(buffer);
  return stated == size;
}

void InitProfileCipherTable() {
  if (!gCipherWorkArea.table) return;
  FillCipherRunTable((int16_t*)gCipherWorkArea.table);
  gCipherRunTable = (const int16_t*)gCipherWorkArea.table;
}

// Read callback for DecipherProfileBody, with the file handle as context. Reaching the end of the
// file is no failure: it returns 1 with a smaller count, which the caller must compare.
static int ReadFromFile(void* context, uint8_t* buffer, uint32_t count, uint32_t* got) {
  DWORD read = 0;
  if (!ReadFile((HANDLE)context, buffer, count, &read, nullptr)) return 0;
  *got = read;
  return 1;
}

static void ReportReadError(const char* path) {
  // Taken first, because the calls below can replace the thread's last error; for the same reason
  // callers report before they close the file.
  DWORD error = GetLastError();
  char text[128], code[64], line[160];
  LoadStringA(gResourceInstance, IDS_READ_ERROR, text, sizeof text);
  ShowMessageLine(0, text);
  LoadStringA(gResourceInstance, IDS_ERROR_CODE, code, sizeof code);
  snprintf(line, sizeof line, "%s %d (0x%02x)", code, (int)error, (unsigned)error);
  ShowMessageLine(0, line);
  (void)path;
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_READ_ERROR, IDS_CAPTION_ERROR, line, MB_ICONSTOP);
}

static void ReportUndecipherable(const char* path) {
  char text[128];
  LoadStringA(gResourceInstance, IDS_DECRYPTION_ERROR, text, sizeof text);
  ShowMessageLine(0, text);
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_DECRYPTION_ERROR, IDS_CAPTION_ERROR, path, MB_ICONWARNING);
}

int DecipherProfileFile(const char* path, uint8_t** buffer, uint32_t* size) {
  *buffer = nullptr;
  *size = 0;
  if (!gCipherRunTable || !gCipherWorkArea.block) return 0;
  HANDLE file = OpenFileWithWarning(path, 0, 1, 0);
  if (file == INVALID_HANDLE_VALUE) return 0;
  uint8_t header[CIPHER_HEADER_SIZE];
  uint32_t got = 0;
  uint8_t* profile = nullptr;
  uint32_t profileSize = 0;
  // Stays in force when the header is refused for another reason than not being enciphered, so
  // that case ends in the undecipherable message.
  int result = DECIPHER_BAD;
  LARGE_INTEGER fileSize;
  if (!ReadFromFile(file, header, sizeof header, &got) || got != sizeof header || !GetFileSizeEx(file, &fileSize)) {
    ReportReadError(path);
    CloseHandle(file);
    return 0;
  }
  // The complete header read above proves the file is at least that long, so the subtraction
  // cannot wrap. The file position now stands at the body.
  int headerState = CheckProfileHeader(header, (uint64_t)fileSize.QuadPart - CIPHER_HEADER_SIZE, &profileSize);
  if (headerState == PROFILE_NOT_ENCIPHERED) {
    CloseHandle(file);
    return 0;
  }
  if (headerState == PROFILE_HEADER_OK) {
    profile = (uint8_t*)HeapAlloc(GetProcessHeap(), 0, profileSize);
    if (!profile) {
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_MEMORY_ALLOCATION_ABORT, IDS_CAPTION_MEMORY, nullptr,
                     MB_ICONWARNING);
      CloseHandle(file);
      return 0;
    }
    result = DecipherProfileBody(header, ReadFromFile, file, gCipherWorkArea.buffers, (uint32_t)gCipherWorkArea.bufferSize,
                                 profile, profileSize);
  }
  if (result == DECIPHER_READ_ERROR) ReportReadError(path);
  CloseHandle(file);
  if (result != DECIPHER_OK) {
    if (result == DECIPHER_BAD) ReportUndecipherable(path);
    // A partly deciphered profile is dropped here, and the caller's pointer is still null.
    if (profile) HeapFree(GetProcessHeap(), 0, profile);
    return 0;
  }
  *buffer = profile;
  *size = profileSize;
  return 1;
}

int DecipherLibraryResource(const uint8_t* data, uint32_t length, char** text, uint32_t* textLength) {
  *text = nullptr;
  *textLength = 0;
  if (!gCipherRunTable || length < CIPHER_HEADER_SIZE || !CheckUserLibraryHeader(data)) return 0;
  LibraryCipherState state = {};
  uint32_t size = InitLibraryCipherState(&state, data);
  // The stated text size comes from the data, so it is held to the body's length before it sizes
  // the allocation; length was checked above, so the subtraction cannot wrap.
  if (size < 128 || size > length - CIPHER_HEADER_SIZE) return 0;
  char* buffer = (char*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size + 1);
  if (!buffer) return 0;
  // The body deciphers a work buffer at a time; the text is never longer
  // than the body, so the last piece is cut at the stated size.
  uint8_t* piece = gCipherWorkArea.buffers[2];
  // With a work buffer of 4096 bytes and a body of 10000, the pieces are 4096, 4096 and 1808. They
  // must go in order, since state carries over from one to the next.
  uint32_t n = (uint32_t)gCipherWorkArea.bufferSize, filled = 0;
  for (uint32_t offset = CIPHER_HEADER_SIZE; offset < length && filled < size; offset += n) {
    uint32_t count = length - offset < n ? length - offset : n;
    uint32_t produced = DecipherLibraryChunk(&state, data + offset, piece, count);
    if (produced > size - filled) produced = size - filled;
    memcpy(buffer + filled, piece, produced);
    filled += produced;
  }
  // A body that yields less text than stated counts as a failure, and no message is shown for it
  // here.
  if (filled != size) {
    HeapFree(GetProcessHeap(), 0, buffer);
    return 0;
  }
  buffer[size] = 0;
  *text = buffer;
  *textLength = size;
  return 1;
}
