// The crop box: validation, turning with the image and back, and applying it
// to rectangles.
#include <catch2/catch.hpp>
#include "layout/LayoutModel.h"

// Compares the four fields exactly, with no rounding tolerance; the CHECKs on whole boxes below
// rely on it.
static bool operator==(const ImageCropBox& a, const ImageCropBox& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_CASE("validation clears boxes that cut nothing or too little, with the smaller minimum while tiles are edited") {
  struct Row {
    // Box fields are in 1/10000 of the image side, so 10000 is the whole side and 100 is 1 %.
    ImageCropBox in;
    bool tileEditing;
    ImageCropBox out;
    // The minimum side that was applied, 25 with tile editing and 100 without, or 0 when the box
    // was cleared.
    int result;
  };
  const Row rows[] = {
      {{0, 0, 10000, 10000}, false, {0, 0, 0, 0}, 0},
      {{1000, 1000, 99, 5000}, false, {0, 0, 0, 0}, 0},      // 0.99 % wide
      {{1000, 1000, 99, 5000}, true, {1000, 1000, 99, 5000}, 25},
      {{1000, 1000, 24, 5000}, true, {0, 0, 0, 0}, 0},
      {{1000, 1000, 100, 100}, false, {1000, 1000, 100, 100}, 100},
      {{12000, 0, 5000, 5000}, false, {0, 0, 0, 0}, 0},      // x held to 10000: nothing left
      {{0, 0, 20000, 5000}, false, {0, 0, 10000, 5000}, 100}, // width held to 10000
      {{0, 0, 0, 0}, false, {0, 0, 0, 0}, 0},
  };
  for (const Row& row : rows) {
    // ValidateCropBox edits the box in place, so each row works on a copy and row.in stays intact
    // for the message.
    ImageCropBox box = row.in;
    INFO(row.in.x << " " << row.in.y << " " << row.in.width << " " << row.in.height << " tiles " << row.tileEditing);
    CHECK(ValidateCropBox(&box, row.tileEditing) == row.result);
    CHECK(box == row.out);
  }
}

TEST_CASE("a box turns with the image and turning it back gives it again") {
  struct Row {
    ImageCropBox in;
    int turns;
    ImageCropBox out;
  };
  // One turn swaps the sides, takes the old y as x, and measures the new y from the far edge:
  // 10000 - (1000 + 3000) = 6000. Three turns mirror the other axis instead: x = 10000 - (2000 +
  // 4000) = 4000.
  const Row rows[] = {
      {{1000, 2000, 3000, 4000}, 1, {2000, 6000, 4000, 3000}},
      {{1000, 2000, 3000, 4000}, 3, {4000, 1000, 4000, 3000}},
      {{0, 0, 10000, 5000}, 2, {0, 5000, 10000, 5000}},
      {{1000, 2000, 3000, 4000}, 0, {1000, 2000, 3000, 4000}},
      {{1000, 2000, 3000, 4000}, 7, {1000, 2000, 3000, 4000}}, // not a quarter-turn count
      {{8000, 0, 5000, 5000}, 1, {0, 0, 5000, 5000}},          // never below 0
  };
  for (const Row& row : rows) {
    INFO("turns " << row.turns);
    ImageCropBox box = row.in;
    RotateCropBox(&box, row.turns, false);
    CHECK(box == row.out);
    // Only boxes inside the image can make the round trip. For x 8000 and width 5000 the turned y
    // would be -3000 and is held to 0, which loses the original x.
    if (row.turns >= 1 && row.turns <= 3 && row.in.x + row.in.width <= 10000 && row.in.y + row.in.height <= 10000) {
      RotateCropBox(&box, row.turns, true);
      CHECK(box == row.in);
    }
  }
}

TEST_CASE("applying a box scales its fractions to the rectangle and keeps the rest inside it") {
  struct Row {
    ImageCropBox box;
    int rotation;
    bool keepZero;
    int32_t in[4];  // x, y, width, height
    int32_t out[4];
    // Equals the resulting height, or 0 when nothing is cropped; the last row tells it apart from
    // the width (500 against 400).
    int32_t result;
  };
  // A box that overhangs keeps its size and is moved back: 900 + 500 passes 1000, so x becomes
  // 500. For the halves, 1001 * 0.5 = 500.5 gives 501, while 1001 * 0.25 = 250.25 gives 250.
  const Row rows[] = {
      {{2500, 0, 5000, 10000}, 0, false, {0, 0, 2000, 1000}, {500, 0, 1000, 1000}, 1000},
      {{0, 0, 10000, 10000}, 0, false, {7, 8, 2000, 1000}, {7, 8, 2000, 1000}, 0}, // no crop: unchanged
      {{0, 0, 0, 0}, 0, false, {7, 8, 2000, 1000}, {7, 8, 2000, 1000}, 0},
      {{5000, 5000, 2500, 2500}, 0, false, {0, 0, 1001, 1001}, {501, 501, 250, 250}, 250}, // halves round up
      {{9000, 0, 5000, 5000}, 0, false, {0, 0, 1000, 1000}, {500, 0, 500, 500}, 500},    // held inside
      {{0, 0, 5000, 10000}, 1, false, {0, 0, 1000, 2000}, {0, 1000, 1000, 1000}, 1000},  // the left half turned: the lower half
      {{0, 0, 5000, 10000}, 90, false, {0, 0, 1000, 2000}, {0, 1000, 1000, 1000}, 1000}, // degrees
      {{0, 2000, 5000, 4000}, 0, true, {9, 9, 1000, 1000}, {0, 200, 500, 400}, 400},     // keepZero: x 0 gives 0
  };
  for (const Row& row : rows) {
    INFO("box " << row.box.x << " " << row.box.y << " " << row.box.width << " " << row.box.height << " rotation "
                << row.rotation);
    // The rectangle is passed by pointer and overwritten, hence the local copies.
    int32_t x = row.in[0], y = row.in[1], w = row.in[2], h = row.in[3];
    CHECK(ApplyCropBox(&row.box, &x, &y, &w, &h, row.rotation, row.keepZero, false) == row.result);
    CHECK(x == row.out[0]);
    CHECK(y == row.out[1]);
    CHECK(w == row.out[2]);
    CHECK(h == row.out[3]);
  }
}
