// Enciphered profile files and named-colour libraries: ICC profiles and
// library texts kept in the program's own enciphered containers, recognised
// by their 128-byte header. The key rule is in CipherSchedule.h.
#pragma once
#include <stdint.h>

#include "colour/CipherSchedule.h"

// 1 when the file's first 128 bytes read completely and begin with the
// container's NUL-terminated identification.
int IsEncipheredProfileFile(const char* path);
// 1 with a new buffer (process heap) holding the profile and its size; 0 on
// any failure, reported where it was found (a file that is not enciphered,
// its flag bit 0 clear, is refused quietly).
int DecipherProfileFile(const char* path, uint8_t** buffer, uint32_t* size);
// 1 when buffer is not null and its ICC size field (big-endian) equals size.
int CheckProfileBufferSize(const uint8_t* buffer, uint32_t size);
// Fills the run table in the cipher work area (main window creation).
void InitProfileCipherTable();
// Deciphers a whole library resource (header and body) into a new buffer
// (process heap) of its text, NUL-terminated; 0 when the header is refused
// or the text size is not one the body can hold.
int DecipherLibraryResource(const uint8_t* data, uint32_t length, char** text, uint32_t* textLength);
