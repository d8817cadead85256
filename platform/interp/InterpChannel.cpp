// The kit's side of the wire to its interpreter process (InterpWire.h):
// starts the process for a pass, sends it calls, hands its callbacks to the
// kit, and ends it, at once when a stop request comes while it works. Also
// owns the band memory, a shared memory object both processes map.
//
// A pass that ends in good order gives its instance back and leaves the
// process waiting for the next pass, as the passes shared the program's
// process before (its heap and the library's state stay warm). A pass ended
// by a stop request, or a process that died, leaves none: a fresh process is
// started at once and waits for the next pass.
//
// While a call runs, the kit waits on the channel in short slices and asks
// between slices whether the job is to stop. A job asked to stop gets a
// moment to end by itself (its band requests answer with the interrupt, as
// when the last wanted page is done); one that does not is ended with its
// process. So a stop request ends any job within a fraction of a second.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/interp/Interp.h"
#include "platform/interp/InterpInternal.h"
#include "platform/interp/InterpWire.h"

extern char** environ;

namespace {

enum {
    WAIT_SLICE_MS = 20,  // between two questions about a stop request
    STOP_GRACE_MS = 200, // a job asked to stop may take this long to end by itself
};

struct Channel {
    pid_t pid = -1;               // the interpreter process, -1 when none
    int socket = -1;              // our end of the channel
    int idle = 0;                 // the process waits for a pass (no instance, no call running)
    const InterpChannelHooks* hooks = nullptr;
    int bandMemoryFd = -1;        // the shared band memory object
    uint8_t* bandMemory = nullptr;
    uint32_t bandMemorySize = 0;
};

Channel gChannel;
int64_t gStopSeenMs = -1; // when the running call first saw the stop request, -1 not yet

// 1 when the running call is to be given up: a stop request came and the
// job has not ended by itself within the grace time.
int GiveUp() {
    if (!gChannel.hooks->stopWanted()) return 0;
    int64_t now = InterpMonotonicMs();
    if (gStopSeenMs < 0) gStopSeenMs = now;
    return now - gStopSeenMs >= STOP_GRACE_MS;
}

// The process's program: next to the module that holds the kit (an installed
// program), else where the build wrote it.
std::string ProcessPath() {
    Dl_info info;
    if (dladdr((void*)&ProcessPath, &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            path = path.substr(0, slash + 1) + "qminterp";
            if (access(path.c_str(), X_OK) == 0) return path;
        }
    }
    return QM_INTERP_PROCESS_PATH;
}

// A descriptor at 10 or above, closed on exec (the spawn's dup2 opens it for
// the child only).
int HighDescriptor(int fd) {
    if (fd < 0) return fd;
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

// Both ends of a new pair (socket pair or pipe) moved to high descriptors;
// 0, with both closed, when one cannot be.
int HighDescriptorPair(const int pair[2], int* ours, int* theirs) {
    *ours = HighDescriptor(pair[0]), *theirs = HighDescriptor(pair[1]);
    if (*ours >= 0 && *theirs >= 0) return 1;
    if (*ours >= 0) close(*ours);
    if (*theirs >= 0) close(*theirs);
    return 0;
}

int CreateBandMemoryObject() {
    if (gChannel.bandMemoryFd < 0) gChannel.bandMemoryFd = HighDescriptor(memfd_create("qm-bands", MFD_CLOEXEC));
    return gChannel.bandMemoryFd >= 0;
}

// Ends the process: asked to stop, or lost. Safe to call twice.
void EndProcess() {
    if (gChannel.pid > 0) {
        kill(gChannel.pid, SIGKILL);
        while (waitpid(gChannel.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    gChannel.pid = -1;
    gChannel.idle = 0;
    if (gChannel.socket >= 0) close(gChannel.socket);
    gChannel.socket = -1;
}

// 1 when the waiting process is still there (it ends by itself only when
// something is badly wrong).
int IdleProcessAlive() {
    if (gChannel.pid <= 0 || !gChannel.idle) return 0;
    return waitpid(gChannel.pid, nullptr, WNOHANG) == 0;
}

// send and recv would be Winsock's in a Winelib module: the socket goes
// through the message calls, which only the C library has.
ssize_t SendSome(const void* data, size_t length) {
    struct iovec piece = {(void*)data, length};
    struct msghdr message = {};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    return sendmsg(gChannel.socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

ssize_t ReceiveSome(void* data, size_t length) {
    struct iovec piece = {data, length};
    struct msghdr message = {};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    return recvmsg(gChannel.socket, &message, MSG_DONTWAIT);
}

// Waits until the channel has data (1), the job is to stop (0) or the channel
// broke (-1).
int WaitReadable() {
    for (;;) {
        if (GiveUp()) return 0;
        struct pollfd p = {gChannel.socket, POLLIN, 0};
        int n = poll(&p, 1, WAIT_SLICE_MS);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n > 0) return (p.revents & POLLIN) ? 1 : -1;
    }
}

// 1 when all bytes came; 0 on a stop request, -1 when the channel broke.
int ReceiveAll(void* data, size_t length) {
    char* p = (char*)data;
    while (length > 0) {
        int ready = WaitReadable();
        if (ready <= 0) return ready;
        ssize_t n = ReceiveSome(p, length);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return -1;
        p += n;
        length -= (size_t)n;
    }
    return 1;
}

// The process reads every message whole before it works on it, so a send
// waits only for the socket's buffer; a stop request is still seen.
int SendAll(const void* data, size_t length) {
    const char* p = (const char*)data;
    while (length > 0) {
        if (GiveUp()) return 0;
        struct pollfd w = {gChannel.socket, POLLOUT, 0};
        int n = poll(&w, 1, WAIT_SLICE_MS);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !(w.revents & POLLOUT))) return -1;
        if (n == 0) continue;
        ssize_t sent = SendSome(p, length);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return -1;
        p += sent;
        length -= (size_t)sent;
    }
    return 1;
}

// The header and a small payload go in one send (one wake-up of the
// process); a large payload follows on its own.
int SendMessage(uint32_t kind, const void* payload, uint32_t length) {
    char small[256];
    WireHeader header = {kind, length};
    if (length <= sizeof small - sizeof header) {
        memcpy(small, &header, sizeof header);
        if (length) memcpy(small + sizeof header, payload, length);
        return SendAll(small, sizeof header + length);
    }
    int ok = SendAll(&header, sizeof header);
    if (ok > 0) ok = SendAll(payload, length);
    return ok;
}

} // namespace

namespace {

// Starts the interpreter program with these descriptors and arguments, then
// lets go of the actions and of the child's end of the channel (theirs); the
// process starts with every signal at its default and none blocked, whatever
// the calling thread has set up. Its id, or -1.
pid_t SpawnInterpreterProgram(posix_spawn_file_actions_t* actions, char* const argv[], int theirs) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string path = ProcessPath();
    pid_t pid = -1;
    int code = posix_spawn(&pid, path.c_str(), actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(actions);
    close(theirs);
    return code == 0 ? pid : -1;
}

// Starts a process; 0 = ok.
int SpawnProcess() {
    if (!CreateBandMemoryObject()) return -1;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) < 0) return -1;
    int ours, theirs;
    if (!HighDescriptorPair(pair, &ours, &theirs)) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, WIRE_CHANNEL_FD);
    posix_spawn_file_actions_adddup2(&actions, gChannel.bandMemoryFd, WIRE_BAND_MEMORY_FD);
    char* argv[] = {(char*)"qminterp", nullptr};
    pid_t pid = SpawnInterpreterProgram(&actions, argv, theirs);
    if (pid < 0) {
        close(ours);
        return -1;
    }
    gChannel.pid = pid;
    gChannel.socket = ours;
    gChannel.idle = 1;
    return 0;
}

} // namespace

int64_t InterpMonotonicMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int InterpChannelOpen(const InterpChannelHooks* hooks) {
    gChannel.hooks = hooks;
    if (IdleProcessAlive()) return 0;
    EndProcess();
    return SpawnProcess();
}

int InterpChannelCall(uint32_t kind, const void* payload, uint32_t length, int* result) {
    if (gChannel.pid <= 0) return INTERP_CHANNEL_LOST;
    gChannel.idle = 0;
    gStopSeenMs = -1;
    int ok = SendMessage(kind, payload, length);
    std::vector<char> message;
    std::string answer;
    while (ok > 0) {
        WireHeader header;
        ok = ReceiveAll(&header, sizeof header);
        if (ok <= 0) break;
        if (header.length > WIRE_MAX_PAYLOAD) {
            ok = -1;
            break;
        }
        message.resize(header.length);
        if (header.length && (ok = ReceiveAll(message.data(), header.length)) <= 0) break;
        if (header.kind == WIRE_RESULT) {
            if (header.length != sizeof(int32_t)) {
                ok = -1;
                break;
            }
            int32_t code;
            memcpy(&code, message.data(), sizeof code);
            *result = code;
            return INTERP_CHANNEL_DONE;
        }
        answer.clear();
        int answers = gChannel.hooks->callback(header.kind, message.data(), header.length, &answer);
        if (GiveUp()) ok = 0;
        else if (answers) ok = SendMessage(WIRE_ANSWER, answer.data(), (uint32_t)answer.size());
    }
    EndProcess();
    return ok == 0 ? INTERP_CHANNEL_STOPPED : INTERP_CHANNEL_LOST;
}

void InterpChannelClose(void) {
    if (IdleProcessAlive()) return;
    int code = 0;
    if (gChannel.pid > 0 && InterpChannelCall(WIRE_END_INSTANCE, nullptr, 0, &code) == INTERP_CHANNEL_DONE) {
        gChannel.idle = 1;
        return;
    }
    EndProcess();
    SpawnProcess(); // for the next pass; without it that pass starts one
}

uint8_t* InterpChannelGrowBandMemory(uint32_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes <= gChannel.bandMemorySize && gChannel.bandMemory) return gChannel.bandMemory;
    if (!CreateBandMemoryObject() || ftruncate(gChannel.bandMemoryFd, (off_t)bytes) < 0) return nullptr;
    void* block = gChannel.bandMemory
                      ? mremap(gChannel.bandMemory, gChannel.bandMemorySize, bytes, MREMAP_MAYMOVE)
                      : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, gChannel.bandMemoryFd, 0);
    if (block == MAP_FAILED) {
        // the object keeps the mapped size; the old mapping stays good
        if (gChannel.bandMemory) ftruncate(gChannel.bandMemoryFd, (off_t)gChannel.bandMemorySize);
        return nullptr;
    }
    gChannel.bandMemory = (uint8_t*)block;
    gChannel.bandMemorySize = bytes;
    return gChannel.bandMemory;
}

uint32_t InterpChannelBandMemorySize(void) { return gChannel.bandMemorySize; }

// The object stays (the waiting process holds it), emptied.
void InterpChannelFreeBandMemory(void) {
    if (gChannel.bandMemory) munmap(gChannel.bandMemory, gChannel.bandMemorySize);
    gChannel.bandMemory = nullptr;
    gChannel.bandMemorySize = 0;
    if (gChannel.bandMemoryFd >= 0) ftruncate(gChannel.bandMemoryFd, 0);
}

int InterpCountPages(const char* path, int timeoutMs, int (*stopWanted)(void)) {
    char literal[2048];
    if (!path || !InterpFilePathLiteral(path, literal, sizeof literal)) return -1;
    std::string native = InterpNativePath(path);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) < 0) return -1;
    int ours, theirs;
    if (!HighDescriptorPair(pipeFds, &ours, &theirs)) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {(char*)"qminterp", (char*)"--count-pages", (char*)native.c_str(), literal, nullptr};
    pid_t pid = SpawnInterpreterProgram(&actions, argv, theirs);
    if (pid < 0) {
        close(ours);
        return -1;
    }
    std::string output;
    int64_t deadline = InterpMonotonicMs() + timeoutMs;
    bool ended = false;
    for (;;) {
        int64_t left = deadline - InterpMonotonicMs();
        if (left <= 0 || (stopWanted && stopWanted())) break;
        struct pollfd p = {ours, POLLIN, 0};
        int n = poll(&p, 1, (int)(left < WAIT_SLICE_MS ? left : WAIT_SLICE_MS));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) continue;
        char chunk[256];
        ssize_t got = read(ours, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        if (output.size() < 256) output.append(chunk, (size_t)got);
    }
    close(ours);
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    int pages = -1;
    if (sscanf(output.c_str(), "pages %d", &pages) != 1 || pages < 0) return -1;
    return pages;
}
