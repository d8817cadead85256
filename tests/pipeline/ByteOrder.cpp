// Byte-order routines of the binary readers and writers.
#include <catch2/catch.hpp>
#include <string.h>
#include "pipeline/JobFile.h"

// Checks that the order argument takes the least significant byte first for 0 and the most
// significant first for 1, reading from one byte into the array so that no alignment can be relied
// on.
TEST_CASE("byte-order routines read unaligned values in either order")
{
    const uint8_t bytes[9] = {0xEE, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0};
    CHECK(GetShortInOrder(bytes + 1, 0) == 0x3412);
    CHECK(GetShortInOrder(bytes + 1, 1) == 0x1234);
    CHECK(GetLongInOrder(bytes + 1, 0) == 0x78563412u);
    CHECK(GetLongInOrder(bytes + 1, 1) == 0x12345678u);
    float f = 1.5f;
    uint8_t be[4];
    // The host must store its low byte first, or this reversed copy would not be big-endian.
    ReverseBytes(&f, be, 4);
    CHECK(GetRealInOrder(be, 4, 1) == 1.5);
    CHECK(GetRealInOrder(&f, 4, 0) == 1.5);
    double d = -2.25;
    CHECK(GetRealInOrder(&d, 8, 0) == -2.25);
}

TEST_CASE("ReverseBytes reverses in place when source and destination are the same")
{
    uint8_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ReverseBytes(v, v, 8);
    const uint8_t want[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    CHECK(memcmp(v, want, 8) == 0);
    uint8_t w[3] = {1, 2, 3};
    ReverseBytes(w, w, 3);
    CHECK((w[0] == 3 && w[1] == 2 && w[2] == 1));
}
