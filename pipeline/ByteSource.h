// Byte sources: the one way the job-file readers and decoders take bytes from a
// file. A source has a position, reads forward from it and seeks to absolute
// offsets; it knows the total size. The readers never see a file handle, so the
// same parsing code runs over a Win32 file (JobFileSource.cpp) and over memory
// (tests, fuzzing). This header includes no system header.
#pragma once
#include <stdint.h>

struct ByteSource {
    // Reads up to count bytes at the position and advances it; returns the bytes
    // read (0 at the end), or -1 on a read error.
    int64_t (*read)(ByteSource* source, void* buffer, uint32_t count);
    // Moves the position to offset (0..size); 1, or 0 when it cannot.
    int (*seek)(ByteSource* source, uint64_t offset);
    uint64_t position; // current offset in bytes
    uint64_t size;     // total bytes of the source
};

// A source over bytes in memory; the bytes stay owned by the caller.
struct MemoryByteSource {
    ByteSource base;
    const uint8_t* data;
};

void OpenMemoryByteSource(MemoryByteSource* source, const void* data, uint64_t size);

// Reads exactly count bytes: 1 when all arrived, 0 otherwise.
int ReadSourceExactly(ByteSource* source, void* buffer, uint32_t count);
// Reads up to count bytes; the bytes read or -1.
int64_t ReadSource(ByteSource* source, void* buffer, uint32_t count);
int SeekSource(ByteSource* source, uint64_t offset);
// Reads count bytes at offset and restores the position: 1 when all arrived.
int ReadSourceAt(ByteSource* source, uint64_t offset, void* buffer, uint32_t count);
