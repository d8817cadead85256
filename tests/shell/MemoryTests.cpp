// Work buffers: sizes from the settings, the cipher area's fall-back to
// smaller buffers, the row pool and a failure reported with message 204.
#include <windows.h>
#include <catch2/catch.hpp>
#include "shell/Memory.h"
#include "shell/MainWindow.h"
#include "shell/PendingServices.h"
#include "output/Output.h"
#include "layout/Layout.h"
#include "display/Display.h"
#include "support/MessageBoxRecorder.h"
#include "resources/plovadlg.h"
#include <cstdlib>

// Swaps gWorkBufferAllocator for one that refuses blocks above a size or refuses the n-th request,
// so that memory shortage can be staged exactly. AllocatorLimit sets these counters and puts
// malloc back when its scope ends. The tests allocate, inspect the global buffers and free them
// again before the next row.
static size_t gLargestBlock = (size_t)-1;
static int gBlocksToFail = -1; // the n-th allocation fails (from 0), -1 none
static int gBlocksMade;
static void* LimitedAllocate(size_t bytes) {
  // Compared before it is counted up, so requests are numbered from 0; refused ones count too.
  if (gBlocksMade++ == gBlocksToFail) return nullptr;
  return bytes > gLargestBlock ? nullptr : malloc(bytes);
}

struct AllocatorLimit {
  AllocatorLimit(size_t largest, int failAt) {
    gLargestBlock = largest;
    gBlocksToFail = failAt;
    gBlocksMade = 0;
    gWorkBufferAllocator = LimitedAllocate;
  }
  ~AllocatorLimit() { gWorkBufferAllocator = malloc; }
};

TEST_CASE("work buffer sizes follow InitialBuffer and RTLBuffer, with their defaults for 0") {
  struct { short initialBuffer; int rtlBuffer; int layoutKB; int outputBytes; } rows[] = {
      {0, 0, 128, 262144},
      {-5, 0, 128, 262144},
      {1024, 65536, 1024, 65536},
  };
  for (const auto& row : rows) {
    INFO("InitialBuffer " << row.initialBuffer << " RTLBuffer " << row.rtlBuffer);
    InitialBuffer = row.initialBuffer;
    RTLBuffer = row.rtlBuffer;
    REQUIRE(AllocateWorkBuffers(nullptr, nullptr) == 1);
    CHECK(gLayoutBufferKB == row.layoutKB);
    CHECK(gLayoutBlocksLeft == row.layoutKB);
    CHECK(gLayoutBufferFill == gLayoutBuffer);
    CHECK(gOutputBufferSize == row.outputBytes);
    CHECK(gSpoolQueueCount == 5);
    CHECK(gCipherWorkArea.bufferSize == 32768);
    CHECK(gCipherWorkArea.buffers[2] == gCipherWorkArea.block + 512 + 2 * 32768);
    CHECK(gRowBufferPool.count == 28);
    CHECK(gRowBufferPool.last == gRowBufferPool.buffers[27]);
    // The row buffers are shared out in sequence: curve table 17 is buffer 17, linearisation table
    // 0 follows at 18 and table 7 at 25.
    CHECK(gCurveTables16[17] == (unsigned short*)gRowBufferPool.buffers[17]);
    CHECK(gLinTables16[0] == (unsigned short*)gRowBufferPool.buffers[18]);
    CHECK(gLinTables16[7] == (unsigned short*)gRowBufferPool.buffers[25]);
    // The spooler block is cleared.
    bool zero = true;
    const unsigned char* block = (const unsigned char*)gSpoolQueues;
    for (int i = 0; i < 5 * 248 + 2 * 144384; ++i) zero = zero && block[i] == 0;
    CHECK(zero);
    FreeWorkBuffers();
    CHECK(gLayoutBuffer == nullptr);
    CHECK(gRowBufferPool.buffers[0] == nullptr);
  }
}

TEST_CASE("the cipher work area shrinks its buffers while memory is short") {
  // A block takes 512 + 3 * n bytes: 512 + 3 * 32768 = 98816. One byte less forces the next step,
  // n = 30720, which is 2048 smaller. With 6655 bytes even n = 2048 (6656) does not fit, and the
  // result is 0.
  struct { size_t largest; int bufferSize; int result; } rows[] = {
      {98816, 32768, 1},
      {98815, 30720, 1},
      {7 * 1024, 2048, 1},  // about 7 KB: n = 2048, a block of 6656 bytes
      {6655, 0, 0},
  };
  for (const auto& row : rows) {
    INFO("largest block " << row.largest);
    AllocatorLimit limit(row.largest, -1);
    CHECK(AllocateCipherBuffers() == row.result);
    CHECK(gCipherWorkArea.bufferSize == row.bufferSize);
    free(gCipherWorkArea.block);
    gCipherWorkArea = CipherWorkArea();
  }
}

TEST_CASE("a work buffer that cannot be had ends with message 204 and frees cleanly") {
  InitialBuffer = 64;
  RTLBuffer = 0;
  // Blocks in order: layout, spooler, output, texts, bitmap headers, cipher
  // area (a failure there retries smaller), then the 28 row buffers.
  for (int failAt : {0, 1, 2, 3, 4, 7, 20, 33}) {
    // Request 5 is the cipher area, so 7 and 20 hit row buffers and 33 is the last of the 28 (6 to
    // 33).
    INFO("allocation " << failAt << " fails");
    MessageBoxRecorder recorder;
    {
      AllocatorLimit limit((size_t)-1, failAt);
      CHECK(AllocateWorkBuffers(nullptr, nullptr) == 0);
    }
    REQUIRE(recorder.boxes.size() == 1);
    CHECK(recorder.boxes[0].textId == IDS_MEMORY_ALLOCATION_ABORT);
    CHECK(recorder.boxes[0].captionId == IDS_CAPTION_MEMORY);
    // Runs after a partial allocation, so it must cope with buffers that were never obtained.
    FreeWorkBuffers();
  }
}

TEST_CASE("common controls load and report their version") {
  REQUIRE(InitCommonControlsLibrary() == 1);
  CHECK(gComctl32Module != nullptr);
  // The extra parentheses are needed because CHECK cannot take apart an expression with ||.
  CHECK((gThemedControls == 0 || gThemedControls == 1));
  FreeLibrary(gComctl32Module);
  gComctl32Module = nullptr;
}
