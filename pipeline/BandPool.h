// The band stage's pool of worker threads: the band stage hands it a batch
// of independent items (rows to convert) and goes on with its own work while
// the workers take the items one by one; it waits for the batch before it
// uses the results. The pool lives only inside the band stage: the job, RIP
// and band threads and their hand-offs stay as they are. Workers start with
// the first batch of a pass and end with the pass (StopBandPool).
#pragma once
#include <stdint.h>
#include <atomic>

// One item of a batch, run on worker `worker` (0 .. BandPoolWorkers() - 1).
typedef void (*BandPoolTask)(void* context, int item, int worker);

// Workers the pool runs: gBandPoolThreads when set, else the processors less
// the three that the RIP, band and screen threads keep busy (at least 1, at
// most 8).
extern int32_t gBandPoolThreads;  // 0: sized to the processors; 1: no pool, the band thread does every row
int BandPoolWorkers(void);
// Starts the workers when they are not running; 0 when none could start
// (the caller then does the work itself).
int StartBandPool(void);
// Hands the pool a batch of `count` items and returns at once; the batch
// before must have been waited for.
void RunBandPoolBatch(BandPoolTask task, void* context, int count);
// Waits until every item of the last batch has run (at once when none runs).
void WaitBandPoolBatch(void);
// Ends the workers (after waiting for the batch in hand).
void StopBandPool(void);
// Items the workers have run since the program started (tests).
extern std::atomic<int32_t> gBandPoolItemsRun;
