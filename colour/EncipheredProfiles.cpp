// Enciphered profile files. Recognising the container and checking a
// deciphered buffer work; deciphering itself is not built yet, so an
// enciphered profile is refused like a profile that cannot be opened.
#include <windows.h>
#include <cstring>
#include "colour/EncipheredProfiles.h"

static const char kContainerId[] = "KVL Encrypted Profile";

int IsEncipheredProfileFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    char header[128];
    DWORD got = 0;
    BOOL read = ReadFile(file, header, sizeof header, &got, nullptr);
    CloseHandle(file);
    return read && got == sizeof header && memcmp(header, kContainerId, sizeof kContainerId) == 0;
}

// Not built yet: no profile is deciphered.
int DecipherProfileFile(const char*, uint8_t** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    return 0;
}

int CheckProfileBufferSize(const uint8_t* buffer, uint32_t size) {
    if (!buffer) return 0;
    uint32_t stated = (uint32_t)buffer[0] << 24 | (uint32_t)buffer[1] << 16 | (uint32_t)buffer[2] << 8 | buffer[3];
    return stated == size;
}
