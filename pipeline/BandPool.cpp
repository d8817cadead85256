// The band stage's worker pool: a fixed set of threads, each woken by its own
// auto-reset event for a batch; items are taken from one shared counter, and
// the last worker to finish sets the batch's done event. A batch costs one
// wake-up per worker, so the band stage hands over many rows at a time.
#include "pipeline/BandPool.h"
#include <windows.h>
#include <atomic>

int32_t gBandPoolThreads = 0;
std::atomic<int32_t> gBandPoolItemsRun{0};

enum { MAX_POOL_WORKERS = 32 };

static struct {
    int workers;                    // running workers (0: none)
    HANDLE thread[MAX_POOL_WORKERS];
    HANDLE wake[MAX_POOL_WORKERS];  // auto-reset: a batch or the end is waiting
    HANDLE done;                    // auto-reset: the last woken worker finished
    BandPoolTask task;
    void* context;
    int count;                      // items of the batch
    std::atomic<int> next;          // next item to take
    std::atomic<int> running;       // woken workers not finished yet
    std::atomic<int> quit;
    bool inFlight;                  // a batch was handed over and not waited for
} sPool;

int BandPoolWorkers(void) {
    int n = gBandPoolThreads;
    if (n <= 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        // The RIP, band and screen threads keep three busy; past eight
        // workers the conversions only take memory bandwidth from the screen.
        n = (int)info.dwNumberOfProcessors - 3;
        if (n > 8) n = 8;
    }
    if (n < 1) n = 1;
    if (n > MAX_POOL_WORKERS) n = MAX_POOL_WORKERS;
    return n;
}

static DWORD WINAPI PoolWorker(LPVOID parameter) {
    int worker = (int)(intptr_t)parameter;
    for (;;) {
        WaitForSingleObject(sPool.wake[worker], INFINITE);
        if (sPool.quit.load()) return 0;
        for (int item = sPool.next.fetch_add(1); item < sPool.count; item = sPool.next.fetch_add(1)) {
            sPool.task(sPool.context, item, worker);
            gBandPoolItemsRun++;
        }
        if (sPool.running.fetch_sub(1) == 1) SetEvent(sPool.done);
    }
}

int StartBandPool(void) {
    if (sPool.workers) return 1;
    int want = BandPoolWorkers();
    sPool.quit = 0;
    sPool.inFlight = false;
    sPool.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!sPool.done) return 0;
    for (int w = 0; w < want; w++) {
        sPool.wake[w] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        sPool.thread[w] = sPool.wake[w] ? CreateThread(nullptr, 0, PoolWorker, (LPVOID)(intptr_t)w, 0, nullptr)
                                        : nullptr;
        if (!sPool.thread[w]) {
            if (sPool.wake[w]) CloseHandle(sPool.wake[w]);
            break;
        }
        sPool.workers = w + 1;
    }
    if (!sPool.workers) {
        CloseHandle(sPool.done);
        sPool.done = nullptr;
        return 0;
    }
    return 1;
}

void RunBandPoolBatch(BandPoolTask task, void* context, int count) {
    if (count <= 0) return;
    sPool.task = task;
    sPool.context = context;
    sPool.count = count;
    sPool.next = 0;
    int woken = count < sPool.workers ? count : sPool.workers;
    sPool.running = woken;
    sPool.inFlight = true;
    for (int w = 0; w < woken; w++) SetEvent(sPool.wake[w]);
}

void WaitBandPoolBatch(void) {
    if (!sPool.inFlight) return;
    WaitForSingleObject(sPool.done, INFINITE);
    sPool.inFlight = false;
}

void StopBandPool(void) {
    if (!sPool.workers) return;
    WaitBandPoolBatch();
    sPool.quit = 1;
    for (int w = 0; w < sPool.workers; w++) SetEvent(sPool.wake[w]);
    WaitForMultipleObjects((DWORD)sPool.workers, sPool.thread, TRUE, INFINITE);
    for (int w = 0; w < sPool.workers; w++) {
        CloseHandle(sPool.thread[w]);
        CloseHandle(sPool.wake[w]);
    }
    CloseHandle(sPool.done);
    sPool.done = nullptr;
    sPool.workers = 0;
}
