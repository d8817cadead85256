// Shared inside the interpreter kit: the channel to the interpreter process
// (InterpChannel.cpp) and the native path conversion (InterpPaths.cpp).
#pragma once
#include <stdint.h>

#include <string>

std::string InterpNativePath(const char* path);
// Milliseconds of a clock that only goes forward.
int64_t InterpMonotonicMs(void);

struct InterpChannelHooks {
    // One callback of the interpreter process (WIRE_STDOUT ...); 1 when it
    // needs the answer put in *answer, 0 when it needs none.
    int (*callback)(uint32_t kind, const char* payload, uint32_t length, std::string* answer);
    // Asked often while the process works: 1 when the job is to stop.
    int (*stopWanted)(void);
};

enum {
    INTERP_CHANNEL_DONE = 0,    // the call ran; its result is in *result
    INTERP_CHANNEL_STOPPED = 1, // a stop request came and the job did not end by itself: the process was ended
    INTERP_CHANNEL_LOST = 2,    // the process died or the channel broke: it was ended
};

// Gives the pass its interpreter process: the one waiting, or a new one
// (ending one left over); 0 = ok.
int InterpChannelOpen(const InterpChannelHooks* hooks);
// Runs one call (WIRE_INIT ...) in the process, with its callbacks.
int InterpChannelCall(uint32_t kind, const void* payload, uint32_t length, int* result);
// Ends the pass: its instance ends in good order and the process waits for
// the next pass; a process that cannot (stopped, lost) is ended and a fresh
// one started for the next pass.
void InterpChannelClose(void);

// The shared band memory: grows keeping its contents (the address may move).
uint8_t* InterpChannelGrowBandMemory(uint32_t bytes);
uint32_t InterpChannelBandMemorySize(void);
void InterpChannelFreeBandMemory(void);
