// Enciphered profile files: ICC profiles kept in the program's own
// enciphered container, recognised by their 128-byte header.
#pragma once
#include <stdint.h>

// 1 when the file's first 128 bytes read completely and begin with the
// container's NUL-terminated identification.
int IsEncipheredProfileFile(const char* path);
// 1 with a new buffer (process heap) holding the profile and its size.
int DecipherProfileFile(const char* path, uint8_t** buffer, uint32_t* size);
// 1 when buffer is not null and its ICC size field (big-endian) equals size.
int CheckProfileBufferSize(const uint8_t* buffer, uint32_t size);
