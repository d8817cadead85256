// qminterp: the interpreter process of the interpreter kit. A native Linux
// program, started by the kit: for each RIP pass it makes one Ghostscript
// instance and runs the kit's calls on it (InterpWire.h), handing every
// callback of libgs back to the kit over the channel and rendering bands
// straight into the shared band memory. It ends when the channel closes (the
// kit's process ended) or when the kit ends it on a stop request.
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <string>
#include <vector>

// Never define _Windows before iapi.h: it turns the callbacks into ms_abi.
#include <ghostscript/gdevdsp.h>
#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>

#include "platform/interp/InterpWire.h"

namespace {

void* gGs = nullptr;
uint8_t* gBandMemory = nullptr; // the kit's band memory, mapped
uint32_t gBandMemorySize = 0;

// ---- the channel ----

// The kit is gone or the channel broke: nothing is left to do.
[[noreturn]] void Lost() { _exit(3); }

void SendAll(const void* data, size_t length) {
    const char* p = (const char*)data;
    while (length > 0) {
        ssize_t n = send(WIRE_CHANNEL_FD, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Lost();
        p += n;
        length -= (size_t)n;
    }
}

void ReceiveAll(void* data, size_t length) {
    char* p = (char*)data;
    while (length > 0) {
        ssize_t n = recv(WIRE_CHANNEL_FD, p, length, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Lost();
        p += n;
        length -= (size_t)n;
    }
}

// One message in one send when the socket takes it whole, so that the kit
// wakes once for it.
void Send(uint32_t kind, const void* payload, uint32_t length) {
    WireHeader header = {kind, length};
    struct iovec pieces[2] = {{&header, sizeof header}, {(void*)payload, length}};
    struct msghdr message = {};
    message.msg_iov = pieces;
    message.msg_iovlen = length ? 2 : 1;
    ssize_t n;
    while ((n = sendmsg(WIRE_CHANNEL_FD, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (n < 0) Lost();
    size_t sent = (size_t)n;
    if (sent < sizeof header) {
        SendAll((const char*)&header + sent, sizeof header - sent);
        sent = sizeof header;
    }
    if (sent - sizeof header < length)
        SendAll((const char*)payload + (sent - sizeof header), length - (sent - sizeof header));
}

// Reads one message; its payload replaces *payload.
uint32_t Receive(std::vector<char>* payload) {
    WireHeader header;
    ReceiveAll(&header, sizeof header);
    if (header.length > WIRE_MAX_PAYLOAD) Lost();
    payload->resize(header.length);
    if (header.length) ReceiveAll(payload->data(), header.length);
    return header.kind;
}

// A callback that needs the kit's answer.
std::vector<char> Ask(uint32_t kind, const void* payload, uint32_t length) {
    Send(kind, payload, length);
    std::vector<char> answer;
    if (Receive(&answer) != WIRE_ANSWER) Lost();
    return answer;
}

// ---- standard streams ----

// %stdin holds only what the kit answered to the output's requests; the
// answers come back with the output that asked.
std::string gStdin;

int GSDLLCALL StdinCallback(void*, char* buffer, int length) {
    int n = (int)gStdin.size() < length ? (int)gStdin.size() : length;
    if (n <= 0) return 0;
    memcpy(buffer, gStdin.data(), (size_t)n);
    gStdin.erase(0, (size_t)n);
    return n;
}

int GSDLLCALL StdoutCallback(void*, const char* data, int length) {
    if (length <= 0) return length;
    std::vector<char> answer = Ask(WIRE_STDOUT, data, (uint32_t)length);
    gStdin.append(answer.data(), answer.size());
    return length;
}

int GSDLLCALL StderrCallback(void*, const char* data, int length) {
    if (length > 0) Send(WIRE_STDERR, data, (uint32_t)length);
    return length;
}

// ---- display device: the kit answers size and rectangle requests ----

int DisplayOpen(void*, void*) { return 0; }
int DisplayPreclose(void*, void*) { return 0; }
int DisplayClose(void*, void*) { return 0; }
int DisplayPresize(void*, void*, int width, int height, int raster, unsigned int format) {
    int32_t values[4] = {width, height, raster, (int32_t)format};
    Send(WIRE_PRESIZE, values, sizeof values);
    return 0;
}
int DisplaySize(void*, void*, int, int, int, unsigned int, unsigned char*) { return 0; }
int DisplaySync(void*, void*) { return 0; }
int DisplayPage(void*, void*, int, int) { return 0; }
void* DisplayMemalloc(void*, void*, size_t) { return nullptr; } // always bands
int DisplayMemfree(void*, void*, void*) { return 0; }
// Sent as it comes: the kit reads it before the next rectangle request.
int DisplaySeparation(void*, void*, int component, const char* name, unsigned short c, unsigned short m,
                      unsigned short y, unsigned short k) {
    WireSeparation separation = {component, {c, m, y, k}};
    size_t nameLength = name ? strnlen(name, 1024) : 0;
    std::vector<char> payload(sizeof separation + nameLength);
    memcpy(payload.data(), &separation, sizeof separation);
    if (nameLength) memcpy(payload.data() + sizeof separation, name, nameLength);
    Send(WIRE_SEPARATION, payload.data(), (uint32_t)payload.size());
    return 0;
}

int DisplayAdjustBandHeight(void*, void*, int bandHeight) {
    int32_t value = bandHeight;
    std::vector<char> answer = Ask(WIRE_ADJUST_BAND, &value, sizeof value);
    if (answer.size() != sizeof value) Lost();
    memcpy(&value, answer.data(), sizeof value);
    return value;
}

// The band memory grows only between pages; a new size maps it again.
int MapBandMemory(uint32_t size) {
    if (size == gBandMemorySize && gBandMemory) return 1;
    if (gBandMemory) munmap(gBandMemory, gBandMemorySize);
    gBandMemory = nullptr;
    gBandMemorySize = 0;
    if (size == 0) return 0;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, WIRE_BAND_MEMORY_FD, 0);
    if (block == MAP_FAILED) return 0;
    gBandMemory = (uint8_t*)block;
    gBandMemorySize = size;
    return 1;
}

int DisplayRectangleRequest(void*, void*, void** memory, int* ox, int* oy, int* raster, int* planeRaster, int* x,
                            int* y, int* w, int* h) {
    std::vector<char> answer = Ask(WIRE_RECTANGLE, nullptr, 0);
    WireRectangle r;
    if (answer.size() != sizeof r) Lost();
    memcpy(&r, answer.data(), sizeof r);
    *ox = r.ox;
    *oy = r.oy;
    *raster = r.raster;
    *planeRaster = r.planeRaster;
    *x = r.x;
    *y = r.y;
    *w = r.w;
    *h = r.h;
    *memory = nullptr;
    if (r.bandMemorySize == 0) return r.code < 0 ? r.code : gs_error_VMerror;
    if (!MapBandMemory(r.bandMemorySize) || r.offset > gBandMemorySize ||
        (r.h > 0 && (uint64_t)r.raster * (uint64_t)r.h > gBandMemorySize - r.offset))
        return r.code < 0 ? r.code : gs_error_VMerror;
    *memory = gBandMemory + r.offset;
    return r.code;
}

display_callback gDisplayCallback = {
    sizeof(display_callback), DISPLAY_VERSION_MAJOR, DISPLAY_VERSION_MINOR,
    DisplayOpen, DisplayPreclose, DisplayClose, DisplayPresize, DisplaySize, DisplaySync, DisplayPage,
    nullptr, DisplayMemalloc, DisplayMemfree, DisplaySeparation, DisplayAdjustBandHeight,
    DisplayRectangleRequest,
};

int GSDLLCALL DisplayCallout(void*, void*, const char* deviceName, int id, int size, void* data) {
    if (!deviceName || strcmp(deviceName, "display") != 0) return -1;
    if (id == DISPLAY_CALLOUT_GET_CALLBACK && size >= (int)sizeof(gs_display_get_callback_t)) {
        gs_display_get_callback_t* cb = (gs_display_get_callback_t*)data;
        cb->callback = &gDisplayCallback;
        cb->caller_handle = nullptr;
        return 0;
    }
    return -1;
}

// ---- calls ----

// WIRE_INIT's payload: NUL-ended strings, the argument count first, then the
// arguments, then pairs of control path type and path.
int Init(const std::vector<char>& payload) {
    std::vector<std::string> strings;
    for (size_t at = 0; at < payload.size();) {
        size_t end = at;
        while (end < payload.size() && payload[end]) end++;
        strings.emplace_back(payload.data() + at, end - at);
        at = end + 1;
    }
    if (strings.empty()) return gs_error_rangecheck;
    size_t argc = strtoul(strings[0].c_str(), nullptr, 10);
    if (argc < 1 || argc + 1 > strings.size()) return gs_error_rangecheck;
    std::vector<char*> argv;
    for (size_t i = 1; i <= argc; i++) argv.push_back((char*)strings[i].c_str());
    gStdin.clear();
    if (gsapi_new_instance(&gGs, nullptr) < 0 || !gGs) return gs_error_Fatal;
    gsapi_set_stdio(gGs, StdinCallback, StdoutCallback, StderrCallback);
    gsapi_register_callout(gGs, DisplayCallout, nullptr);
    gsapi_set_arg_encoding(gGs, GS_ARG_ENCODING_UTF8);
    int code = gsapi_init_with_args(gGs, (int)argv.size(), argv.data());
    if (code < 0) return code;
    for (int type = GS_PERMIT_FILE_READING; type <= GS_PERMIT_FILE_CONTROL; type++)
        gsapi_purge_control_paths(gGs, type);
    for (size_t i = argc + 1; i + 1 < strings.size(); i += 2)
        gsapi_add_control_path(gGs, atoi(strings[i].c_str()), strings[i + 1].c_str());
    gsapi_activate_path_control(gGs, 1);
    return 0;
}

// The pass is over: the instance goes, and the band memory, which the kit
// empties between passes.
int EndInstance() {
    if (gGs) {
        gsapi_exit(gGs);
        gsapi_delete_instance(gGs);
    }
    gGs = nullptr;
    MapBandMemory(0);
    return 0;
}

int RunCall(uint32_t kind, std::vector<char>& payload) {
    int exitCode = 0;
    if (kind == WIRE_END_INSTANCE) return EndInstance();
    if (kind == WIRE_INIT) return gGs ? gs_error_Fatal : Init(payload);
    if (!gGs) return gs_error_Fatal;
    switch (kind) {
    case WIRE_RUN_STRING:
        payload.push_back(0);
        return gsapi_run_string(gGs, payload.data(), 0, &exitCode);
    case WIRE_RUN_BEGIN: return gsapi_run_string_begin(gGs, 0, &exitCode);
    case WIRE_RUN_CONTINUE:
        return gsapi_run_string_continue(gGs, payload.data(), (unsigned)payload.size(), 0, &exitCode);
    case WIRE_RUN_END: return gsapi_run_string_end(gGs, 0, &exitCode);
    default: return gs_error_undefined;
    }
}

// The process ends with the kit's process, also in the middle of a job: the
// channel's other end closes when the kit's process ends in any way.
void* WatchChannel(void*) {
    struct pollfd p = {WIRE_CHANNEL_FD, POLLRDHUP, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    _exit(3);
}

// ---- page count ----

// The bounding-box device writes one "%%BoundingBox:" line to the error
// stream for every page the job makes.
int gCountedPages = 0;
std::string gCountLine;

int GSDLLCALL CountStdin(void*, char*, int) { return 0; }
int GSDLLCALL CountStdout(void*, const char*, int len) { return len; }
int GSDLLCALL CountStderr(void*, const char* str, int len) {
    for (int i = 0; i < len; i++) {
        if (str[i] != '\n') {
            if (gCountLine.size() < 64) gCountLine += str[i];
            continue;
        }
        if (gCountLine.compare(0, 14, "%%BoundingBox:") == 0) gCountedPages++;
        gCountLine.clear();
    }
    return len;
}

// qminterp --count-pages FILE: runs the PostScript file on the bounding-box
// device, reading nothing but it and the interpreter's own resources, and
// prints the pages it made ("pages N"); an error in the job ends the count
// there. Exit code 0 when the interpreter ran.
int CountPages(const char* file, const char* literal) {
    void* gs = nullptr;
    if (gsapi_new_instance(&gs, nullptr) < 0 || !gs) return 3;
    gsapi_set_stdio(gs, CountStdin, CountStdout, CountStderr);
    gsapi_set_arg_encoding(gs, GS_ARG_ENCODING_UTF8);
    const char* argv[] = {"qminterp", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-dQUIET", "-sDEVICE=bbox", "-r72"};
    int ok = gsapi_init_with_args(gs, (int)(sizeof argv / sizeof argv[0]), (char**)argv) >= 0;
    if (ok) {
        for (int type = GS_PERMIT_FILE_READING; type <= GS_PERMIT_FILE_CONTROL; type++)
            gsapi_purge_control_paths(gs, type);
        const char* readFolders[] = {"/usr/share/ghostscript/*", "/usr/share/fonts/*", "/var/lib/ghostscript/*",
                                     "/usr/local/share/ghostscript/*", "/etc/ghostscript/*", "/usr/share/color/icc/*"};
        for (const char* folder : readFolders) gsapi_add_control_path(gs, GS_PERMIT_FILE_READING, folder);
        gsapi_add_control_path(gs, GS_PERMIT_FILE_READING, file);
        gsapi_activate_path_control(gs, 1);
        std::string text = std::string("{ (") + literal + ") run } stopped pop\n";
        int exitCode = 0;
        gsapi_run_string(gs, text.c_str(), 0, &exitCode);
    }
    gsapi_exit(gs);
    gsapi_delete_instance(gs);
    if (!ok) return 3;
    printf("pages %d\n", gCountedPages);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The page count of a job: FILE and FILE as a PostScript string literal.
    if (argc == 4 && strcmp(argv[1], "--count-pages") == 0) return CountPages(argv[2], argv[3]);
    // Only the channel and the band memory are ours.
    for (int fd = WIRE_BAND_MEMORY_FD + 1; fd < 1024; fd++) close(fd);
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, WatchChannel, nullptr) != 0) return 3;
    std::vector<char> payload;
    for (;;) {
        uint32_t kind = Receive(&payload);
        int32_t code = RunCall(kind, payload);
        Send(WIRE_RESULT, &code, sizeof code);
    }
}
