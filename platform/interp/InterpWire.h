// The wire between the interpreter kit and its interpreter process
// (qminterp). The kit runs Ghostscript in a process of its own so that a stop
// request can end any job at once, whatever the job does: the kit ends the
// process and starts a fresh one for the next pass.
//
// One Unix stream socket joins the two. Every message is a header and its
// payload. The kit sends calls (the gsapi operations of a pass); while a call
// runs, the interpreter process sends the callbacks of libgs (standard
// streams, the display device's size and rectangle requests), answered by the
// kit where the callback needs an answer, and last the call's result. A
// process serves passes one after the other until the kit ends it. Bands
// are not sent: the band memory is a shared memory object the kit makes,
// inherited by the process as descriptor WIRE_BAND_MEMORY_FD and mapped by
// both sides.
//
// Shared by both sides; includes only standard headers.
#pragma once
#include <stdint.h>

enum {
    WIRE_CHANNEL_FD = 3,     // the socket, in the interpreter process
    WIRE_BAND_MEMORY_FD = 4, // the band memory object, in the interpreter process
};

enum WireKind : uint32_t {
    // kit -> interpreter: calls, each answered by WIRE_RESULT
    WIRE_INIT = 1,        // strings: argument count, arguments, then (type, path) pairs of control paths
    WIRE_RUN_STRING,      // text to run whole
    WIRE_RUN_BEGIN,       // no payload
    WIRE_RUN_CONTINUE,    // bytes (at most 65,535)
    WIRE_RUN_END,         // no payload
    WIRE_END_INSTANCE,    // gsapi_exit and gsapi_delete_instance; the process waits for the next pass
    // interpreter -> kit
    WIRE_RESULT = 100,    // int32 code of the call
    WIRE_STDOUT,          // bytes; answered by WIRE_ANSWER with the bytes for %stdin their requests made
    WIRE_STDERR,          // bytes; no answer
    WIRE_PRESIZE,         // int32 width, height, raster, format; no answer
    WIRE_ADJUST_BAND,     // int32 band height; answered by WIRE_ANSWER with an int32
    WIRE_RECTANGLE,       // no payload; answered by WIRE_ANSWER with a WireRectangle
    WIRE_SEPARATION,      // a WireSeparation, then the colorant's name; no answer
    // kit -> interpreter: answer to a callback
    WIRE_ANSWER = 200,
};

struct WireHeader {
    uint32_t kind;   // WireKind
    uint32_t length; // payload bytes
};

// The answer to a rectangle request.
struct WireRectangle {
    int32_t code;            // the request's result
    uint32_t bandMemorySize; // bytes of the band memory object (the process maps it again when it changed)
    uint64_t offset;         // of the rectangle's memory in the band memory
    int32_t ox, oy, raster, planeRaster, x, y, w, h;
};

// A separation the display device reports (its component and alternate CMYK).
struct WireSeparation {
    int32_t component;       // the pixel's byte: 0..3 process, 4.. spots
    uint16_t cmyk[4];        // 65535 = 1.0
};

enum { WIRE_MAX_PAYLOAD = 1 << 20 };
