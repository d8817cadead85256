// Shared inside the interpreter kit: the channel to the interpreter process
// (InterpChannel.cpp) and the native path conversion (InterpPaths.cpp).
#pragma once
#include <stdint.h>

#include <string>

std::string InterpNativePath(const char* path);

struct InterpChannelHooks {
    // One callback of the interpreter process (WIRE_STDOUT ...); 1 when it
    // needs the answer put in *answer, 0 when it needs none.
    int (*callback)(uint32_t kind, const char* payload, uint32_t length, std::string* answer);
    // Asked often while the process works: 1 when the job is to stop now.
    int (*stopWanted)(void);
};

enum {
    INTERP_CHANNEL_DONE = 0,    // the call ran; its result is in *result
    INTERP_CHANNEL_STOPPED = 1, // a stop request came: the process was ended
    INTERP_CHANNEL_LOST = 2,    // the process died or the channel broke: it was ended
};

// Starts the interpreter process of a pass (ending one left over); 0 = ok.
int InterpChannelOpen(const InterpChannelHooks* hooks);
// Runs one call (WIRE_INIT ...) in the process, with its callbacks.
int InterpChannelCall(uint32_t kind, const void* payload, uint32_t length, int* result);
// Ends the process, in good order when it is idle.
void InterpChannelClose(void);

// The shared band memory: grows keeping its contents (the address may move).
uint8_t* InterpChannelGrowBandMemory(uint32_t bytes);
uint32_t InterpChannelBandMemorySize(void);
void InterpChannelFreeBandMemory(void);
