// Memory byte sources and the small helpers every reader uses over a source.
#include "pipeline/ByteSource.h"
#include <string.h>

// Serves reads and seeks over a memory buffer through the callbacks in ByteSource, whose place as
// the first member makes the casts back to MemoryByteSource valid, and builds exact and positioned
// reads on whichever callbacks a source carries.
static int64_t ReadMemory(ByteSource* source, void* buffer, uint32_t count)
{
    MemoryByteSource* memory = (MemoryByteSource*)source;
    if (source->position >= source->size)
        return 0;
    uint64_t left = source->size - source->position;
    // Cuts the request at the end: size 10, position 8 and count 5 give 2.
    uint64_t n = count < left ? count : left;
    memcpy(buffer, memory->data + source->position, (size_t)n);
    source->position += n;
    return (int64_t)n;
}

static int SeekMemory(ByteSource* source, uint64_t offset)
{
    // The end itself is a valid position; the next read there returns 0.
    if (offset > source->size)
        return 0;
    source->position = offset;
    return 1;
}

void OpenMemoryByteSource(MemoryByteSource* source, const void* data, uint64_t size)
{
    source->base.read = ReadMemory;
    source->base.seek = SeekMemory;
    source->base.position = 0;
    source->base.size = size;
    source->data = (const uint8_t*)data;
}

int64_t ReadSource(ByteSource* source, void* buffer, uint32_t count)
{
    if (count == 0)
        return 0;
    return source->read(source, buffer, count);
}

int ReadSourceExactly(ByteSource* source, void* buffer, uint32_t count)
{
    uint8_t* out = (uint8_t*)buffer;
    uint32_t done = 0;
    while (done < count) {
        // A short read is continued; on failure, bytes already read stay in the buffer and the
        // position stays advanced.
        int64_t n = source->read(source, out + done, count - done);
        if (n <= 0)
            return 0;
        done += (uint32_t)n;
    }
    return 1;
}

int SeekSource(ByteSource* source, uint64_t offset)
{
    return source->seek(source, offset);
}

int ReadSourceAt(ByteSource* source, uint64_t offset, void* buffer, uint32_t count)
{
    uint64_t keep = source->position;
    // Testing count first keeps size - count from wrapping: with size 10 and count 4, offset 6
    // passes and 7 fails.
    int ok = (uint64_t)count <= source->size && offset <= source->size - count && source->seek(source, offset) &&
             ReadSourceExactly(source, buffer, count);
    // Runs after a failed read too, so the caller's sequential reading can go on.
    source->seek(source, keep);
    return ok;
}
