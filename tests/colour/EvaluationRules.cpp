// The rules around evaluation: paper white (ink outputs only), the media
// tint, hue lock, single colours, extra channels, the paper tint, and two
// threads evaluating and rebuilding one transform at once.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>

#include <atomic>
#include <vector>

#include "ColourTest.h"
#include "colour/ColourEvaluation.h"
#include "colour/ColourServices.h"
#include "pipeline/PlaneRow.h"

// Checks the steps that surround a profile conversion, and that different roads to one colour
// agree. Most cases fill profile slots, fetch a transform by its number and then convert, in that
// order, because a transform is built from the slots as they stand. Expected values come from
// small tables, fixture files or a second conversion of the same colour. Slots, options and
// transforms are global, so a case that switches an option puts it back. The race test shares one
// RaceState between a thread that converts and a thread that keeps rebuilding the transform.
TEST_CASE("hue-lock thresholds round 1/100 % to ink units") {
  const struct {
    int16_t percent;
    uint16_t ink;
  } rows[] = {{1000, 26}, {0, 0}, {3000, 77}, {10000, 255}, {1, 0}, {20, 1}, {9999, 255}};
  for (auto row : rows) {
    HueLockThreshold[0] = row.percent;
    MakeHueLockThresholds();
    CHECK(gHueLockInkThresholds[0] == row.ink);
  }
  HueLockThreshold[0] = 1000;
}

TEST_CASE("hue lock reduces the contaminating inks") {
  START_COLOUR_TEST();
  const int16_t defaults[4] = {1000, 1000, 0, 3000};  // 26, 26, 0, 77
  memcpy(HueLockThreshold, defaults, sizeof defaults);
  // The ink thresholds are worked out from HueLockThreshold only here, so this has to follow every
  // change to it.
  MakeHueLockThresholds();
  struct Row {
    const char* what;
    int pure, rgb, trackRed;
    uint8_t in[4], out[4], expected[4];
  };
  // Each contaminating ink loses its threshold and stops at 0. In the first row M goes from 30 to
  // 30 - 26 = 4, Y keeps 20 because its threshold is 0, and K goes from 10 to 0, as 77 is more
  // than it has. Tracked red loses 26 of C and 77 of K: 40 becomes 14 and 90 becomes 13.
  const Row rows[] = {
      {"every colour without pure lock: CMYK", 0, 0, 0, {200, 0, 0, 0}, {200, 30, 20, 10}, {200, 4, 20, 0}},
      {"every colour without pure lock: RGB", 0, 1, 0, {100, 255, 40, 0}, {150, 30, 200, 90}, {150, 4, 200, 90}},
      {"pure cyan from RGB reduces M, Y and K", 1, 1, 0, {0, 255, 255, 0}, {250, 30, 10, 100}, {250, 4, 10, 23}},
      {"red untracked stays", 1, 1, 0, {255, 0, 0, 0}, {40, 240, 240, 90}, {40, 240, 240, 90}},
      {"red tracked reduces C and K", 1, 1, 1, {255, 0, 0, 0}, {40, 240, 240, 90}, {14, 240, 240, 13}},
      {"a mixed RGB colour stays", 1, 1, 1, {100, 150, 200, 0}, {40, 30, 20, 90}, {40, 30, 20, 90}},
      {"pure magenta from CMYK", 1, 0, 0, {0, 200, 0, 0}, {20, 190, 5, 80}, {0, 190, 5, 3}},
      {"CMYK without C, M and Y stays", 0, 0, 0, {0, 0, 0, 200}, {20, 20, 20, 200}, {20, 20, 20, 200}},
  };
  for (const Row& row : rows) {
    CAPTURE(row.what);
    // With 0 every colour is reduced, with 1 only pure ones, which is why the mixed RGB colour
    // stays.
    PureHueLock = (int16_t)row.pure;
    TrackPureRed = row.trackRed;
    uint8_t out[4];
    // The inks are changed in place, so each row works on a copy.
    memcpy(out, row.out, 4);
    ApplyHueLock(row.in, out, 1, row.rgb ? 3 : 4, 4, row.rgb);
    CHECK(std::vector<uint8_t>(out, out + 4) == std::vector<uint8_t>(row.expected, row.expected + 4));
  }
  PureHueLock = 1;
  TrackPureRed = 0;
}

TEST_CASE("paper white is found on the planar channel step") {
  // Three CMYK pixels, planar; the middle one is white.
  const uint8_t in[12] = {10, 0, 30, /*M*/ 10, 0, 30, /*Y*/ 10, 0, 30, /*K*/ 10, 0, 30};
  uint8_t out[12];
  memset(out, 99, sizeof out);
  // A step of 1 means planar data: the channels of one pixel lie 3 bytes apart, the pixel count.
  // Reading four neighbouring bytes as a pixel would miss the white one.
  ForcePaperWhite(in, out, 0, 0, 3, 4, 1, 4, 1);
  for (int k = 0; k < 4; k++) {
    CHECK(out[k * 3 + 0] == 99);
    CHECK(out[k * 3 + 1] == 0);
    CHECK(out[k * 3 + 2] == 99);
  }
}

TEST_CASE("paper white is found in interleaved pixels of every layout") {
  // {additive input, grey input, channels, stride}: RGB, RGB with a fourth
  // byte, CMYK, grey.
  struct Layout {
    int additive, grey, channels, stride;
  } layouts[] = {{1, 0, 3, 3}, {1, 0, 3, 4}, {0, 0, 4, 4}, {0, 0, 4, 5}, {1, 1, 1, 1}};
  for (const Layout& l : layouts)
    for (int count : {1, 2, 7, 33}) {
      CAPTURE(l.channels, l.stride, count);
      // White is full light for additive input and no ink for the others.
      uint8_t white = l.additive ? 255 : 0;
      std::vector<uint8_t> in((size_t)count * l.stride), out((size_t)count * 4, 77);
      // The seed depends only on the count and the stride, so a failing layout fails the same way
      // again.
      uint32_t seed = (uint32_t)count * 31 + l.stride;
      for (int i = 0; i < count; i++)
        for (int k = 0; k < l.stride; k++) {
          seed = seed * 1664525u + 1013904223u;
          // Every third pixel white, others one channel off white, the first and last white.
          bool isWhite = i % 3 == 0 || i == count - 1;
          // Gives 239 to 254 next to white 255, or 1 to 16 next to white 0, so it is near white
          // but never white.
          uint8_t off = (uint8_t)(white ? 254 - (seed >> 28) : 1 + (seed >> 28));
          // Bytes past the channels get random values, since a fourth byte beside RGB must not
          // affect whether the pixel is white.
          in[(size_t)i * l.stride + k] = k >= l.channels ? (uint8_t)(seed >> 24)
                                          : isWhite || k != (int)(seed >> 30) % l.channels ? white : off;
        }
      ForcePaperWhite(in.data(), out.data(), l.additive, l.grey, (uint32_t)count, l.channels, l.stride, 4, 4);
      for (int i = 0; i < count; i++) {
        // Whiteness is read back from the bytes, not from the plan above: the off channel is drawn
        // anew for each k, so a pixel meant to be off white can still come out white.
        bool isWhite = true;
        for (int k = 0; k < l.channels; k++) isWhite = isWhite && in[(size_t)i * l.stride + k] == white;
        for (int k = 0; k < 4; k++) REQUIRE(out[(size_t)i * 4 + k] == (isWhite ? 0 : 77));
      }
    }
}

TEST_CASE("white input gives no ink unless the media tint is active") {
  START_COLOUR_TEST();
  SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), 4);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 4);
  REQUIRE(GetColorTransform(4));
  const uint8_t white[4] = {0, 0, 0, 0};
  uint8_t out[4];
  // The last arguments leave out the extras; what is tested is that the zero pixel gives zero ink
  // while the tint is off.
  REQUIRE(TransformCmykPixelsToInks(white, out, 1, 4, 0, 0, 0, 0));
  CHECK((out[0] | out[1] | out[2] | out[3]) == 0);
  gMediaTintActive = 1;
  REQUIRE(TransformCmykPixelsToInks(white, out, 1, 4, 0, 0, 0, 0));
  std::vector<uint8_t> reference = ReadFixture("ref_cmyk_cmyk_3.raw");
  // The first pixel of the fixture is this same white converted, so with the tint on the profile's
  // own result must come through.
  CHECK(std::vector<uint8_t>(out, out + 4) == std::vector<uint8_t>(reference.begin(), reference.begin() + 4));
  // Shows that the conversion does give ink for white, so the zeros above came from the paper
  // white rule.
  CHECK(out[0] > 0);
  gMediaTintActive = 0;
}

TEST_CASE("white is forced to no ink after the transform changed from one that gives none") {
  START_COLOUR_TEST();
  // Perceptual gives no ink for white by itself; absolute colorimetric gives
  // some, which the row must still lose, though the rebuilt transform may
  // have the handle of the one before.
  const uint8_t white[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  // Going through the two intents twice tests the change in both directions.
  for (int intent : {1, 4, 1, 4}) {
    CAPTURE(intent);
    SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), intent);
    SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), intent);
    gProfileSlots[SLOT_CMYK_IMAGE].flags |= SLOTF_CHANGED; // as the ICC options mark an edited slot
    InvalidateColorTransforms();
    REQUIRE(GetColorTransform(4));
    uint8_t out[8];
    // The filler is not zero, so output that was never written cannot pass for no ink.
    memset(out, 0xA5, sizeof out);
    REQUIRE(TransformCmykPixelsToInks(white, out, 2, 4, 0, 0, 0, 0));
    CHECK(std::vector<uint8_t>(out, out + 8) == std::vector<uint8_t>(8, 0));
    gMediaTintActive = 1;
    REQUIRE(TransformCmykPixelsToInks(white, out, 2, 4, 0, 0, 0, 0));
    // With the tint on, the unforced result shows: intent 4 leaves ink on white and intent 1 does
    // not, so the rule had work to do only for 4.
    CHECK((out[0] > 0) == (intent == 4));
    gMediaTintActive = 0;
  }
}

TEST_CASE("single white colours give zero in all eight outputs") {
  START_COLOUR_TEST();
  SetExtendedInks(7);
  uint8_t inks[8];
  uint8_t* pointers[8];
  for (int k = 0; k < 8; k++) pointers[k] = &inks[k];
  memset(inks, 7, sizeof inks);
  // Grey comes in as ink, 0 for white, and is turned into its additive value 255 in the caller's
  // variable.
  uint8_t grey = 0;
  CHECK(TransformGreyColorToInks(&grey, pointers, 1));
  CHECK(grey == 255);
  CHECK(std::vector<uint8_t>(inks, inks + 8) == std::vector<uint8_t>(8, 0));
  memset(inks, 7, sizeof inks);
  CHECK(TransformRgbColorToInks(255, 255, 255, pointers, 1));
  CHECK(std::vector<uint8_t>(inks, inks + 8) == std::vector<uint8_t>(8, 0));
  // CMYK zero with extra inks: the extras pass through unconverted.
  uint8_t values[8] = {0, 0, 0, 0, 40, 50, 0, 0};
  // Channels the job does not have are null pointers, and their outputs must become 0 rather than
  // keep the filler 7.
  uint8_t* in[8] = {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5], nullptr, nullptr};
  memset(inks, 7, sizeof inks);
  CHECK(TransformCmykColorToInks(in, pointers, 1, 0, 0, 0, 0));
  const uint8_t expected[8] = {0, 0, 0, 0, 40, 50, 0, 0};
  CHECK(std::vector<uint8_t>(inks, inks + 8) == std::vector<uint8_t>(expected, expected + 8));
  CHECK(messages.boxes.boxes.empty());  // nothing evaluated, nothing to fail
}

TEST_CASE("single colours agree with the row conversions") {
  START_COLOUR_TEST();
  SetSlot(SLOT_RGB_DRAWN, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_CMYK_DRAWN, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1);
  // Transform 8 takes drawn RGB to the inks and transform 0 drawn CMYK; both have to exist before
  // the conversions below.
  REQUIRE(GetColorTransform(8));
  REQUIRE(GetColorTransform(0));
  const uint8_t rgb[3] = {200, 40, 90};
  uint8_t row[4], single[4];
  uint8_t* pointers[8] = {&single[0], &single[1], &single[2], &single[3], nullptr, nullptr, nullptr, nullptr};
  REQUIRE(TransformRgbBandToInks(rgb, row, 3, 1, 1, 0, 0, nullptr));
  REQUIRE(TransformRgbColorToInks(200, 40, 90, pointers, 0));
  CHECK(std::vector<uint8_t>(row, row + 4) == std::vector<uint8_t>(single, single + 4));
  // Four process values followed by two extra inks, 11 and 22.
  uint8_t cmyk[6] = {30, 60, 90, 20, 11, 22};
  uint8_t* in[8] = {&cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3], &cmyk[4], &cmyk[5], nullptr, nullptr};
  uint8_t out[8] = {};
  uint8_t* outPointers[8] = {&out[0], &out[1], &out[2], &out[3], &out[4], &out[5], nullptr, nullptr};
  REQUIRE(TransformCmykColorToInks(in, outPointers, 1, 0, 0, 0, 0));
  uint8_t rowOut[4];
  // The row conversion gives four inks only, so the extras are checked apart, as copies of their
  // input.
  REQUIRE(TransformCmykPixelsToInks(cmyk, rowOut, 1, 4, 0, 0, 1, 0));
  CHECK(std::vector<uint8_t>(out, out + 4) == std::vector<uint8_t>(rowOut, rowOut + 4));
  CHECK(out[4] == 11);
  CHECK(out[5] == 22);
}

TEST_CASE("the job's spot channels go to their ink positions") {
  // Two pixels of five channels: three colour values, then the two extra channels.
  const uint8_t src[2 * 5] = {10, 20, 30, 111, 222, 255, 255, 255, 0, 7};
  uint8_t dst[2 * 6];
  memset(dst, 0xEE, sizeof dst);
  // Positions count from 0: the first extra channel goes to index 5 and the second to index 4, so
  // the two change places on the way.
  SpotChannelMap map = {2, {"Orange", "Green", nullptr, nullptr}, {5, 4, 0, 0}};
  PlaceSpotChannels(src, dst, 2, 5, 4, 6, &map);
  CHECK(dst[0] == 0xEE);  // the converted inks stay
  CHECK(dst[4] == 222);   // Green, extra channel 1, at ink 5 (index 4)
  CHECK(dst[5] == 111);   // Orange, extra channel 0, at ink 6 (index 5)
  // The second pixel starts at dst[6], so its ink 5 is dst[10], which gets the second extra value,
  // 7.
  CHECK(dst[10] == 7);
  CHECK(dst[11] == 0);
  map.name[0] = nullptr;  // an absent channel gives no ink
  PlaceSpotChannels(src, dst, 2, 5, 4, 6, &map);
  // The position is set to 0, not skipped; otherwise the 111 of the first call would still be
  // there.
  CHECK(dst[5] == 0);
}

TEST_CASE("the paper tint of zero ink is additive white") {
  START_COLOUR_TEST();
  SetSlot(SLOT_CMYK_DRAWN, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1);
  ComputePaperTint();
  // All eight entries are checked although the output profile has four inks, so the unused ones
  // must read as white too.
  for (int k = 0; k < 8; k++) CHECK(gPaperTint[k] == 65534u);
}

namespace {

// The chart and the expected inks are filled before the threads start and only read after that, so
// they need no lock. The flag and the counters are shared between running threads and are
// therefore atomic.
struct RaceState {
  std::vector<uint8_t> chart, expected;
  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0}, failures{0}, rounds{0}, rebuilds{0};
};

DWORD WINAPI EvaluateBands(void* parameter) {
  RaceState& state = *(RaceState*)parameter;
  uint32_t count = (uint32_t)state.chart.size() / 3;
  // The output buffer belongs to this thread; only the transform is contested.
  std::vector<uint8_t> out(count * 4);
  while (!state.stop) {
    // The transform is asked for in every round because the other thread may have freed it, and it
    // may be freed again between the two calls. A refused call and wrong inks are counted apart.
    if (!GetColorTransform(12) || !TransformRgbBandToInks(state.chart.data(), out.data(), 3, count, 0, 0, 0, nullptr))
      state.failures++;
    else if (out != state.expected)
      state.mismatches++;
    state.rounds++;
  }
  return 0;
}

DWORD WINAPI RebuildTransforms(void* parameter) {
  RaceState& state = *(RaceState*)parameter;
  uint8_t inks[4];
  uint8_t* pointers[8] = {&inks[0], &inks[1], &inks[2], &inks[3], nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; !state.stop; i++) {
    // Odd passes free the transform outright; even passes mark its source profile as changed and
    // invalidate, so both roads to a rebuild run against the evaluation.
    if (i % 2) {
      FreeColorTransform(12, 1);
    } else {
      gProfileSlots[SLOT_RGB_IMAGE].flags |= SLOTF_CHANGED;
      InvalidateColorTransforms();
    }
    // Also converts a drawn colour through transform 8, so two transforms are in use while one is
    // rebuilt.
    if (!GetColorTransform(12) || !GetColorTransform(8) || !TransformRgbColorToInks(10, 200, 30, pointers, 0))
      state.failures++;
    state.rebuilds++;
    // A short pause leaves the other thread time to evaluate between rebuilds.
    Sleep(1);
  }
  return 0;
}

}  // namespace

TEST_CASE("two threads evaluating and rebuilding one transform agree and do not crash") {
  START_COLOUR_TEST();
  SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_RGB_DRAWN, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
  RaceState state;
  state.chart = ReadFixture("rgb_chart.raw");
  uint32_t count = (uint32_t)state.chart.size() / 3;
  state.expected.resize(count * 4);
  REQUIRE(GetColorTransform(12));
  // The reference is made while no other thread runs, with the same arguments the thread uses
  // later.
  REQUIRE(TransformRgbBandToInks(state.chart.data(), state.expected.data(), 3, count, 0, 0, 0, nullptr));
  HANDLE threads[2] = {CreateThread(nullptr, 0, EvaluateBands, &state, 0, nullptr),
                       CreateThread(nullptr, 0, RebuildTransforms, &state, 0, nullptr)};
  Sleep(3000);
  state.stop = true;
  // The threads hold a pointer to state on this stack, so both must have ended before the function
  // can leave.
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);
  CAPTURE(state.rounds.load(), state.rebuilds.load());
  // Without a least number of rounds, threads that hardly ran would pass with no mismatches.
  CHECK(state.rounds > 10);
  CHECK(state.rebuilds > 10);
  CHECK(state.failures == 0);
  CHECK(state.mismatches == 0);
}

TEST_CASE("grey rows reach RGB through the grey profile or as equal RGB values") {
  START_COLOUR_TEST();
  SetSlot(SLOT_GREY_IMAGE, SystemProfile("default_gray.icc"), 1);
  SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_OUT_RGB, SystemProfile("ps_rgb.icc"), 1);
  REQUIRE(GetColorTransform(21));
  REQUIRE(GetColorTransform(13));
  // Ink values, interleaved with another channel (step 2).
  uint8_t samples[8] = {0, 9, 255, 9, 100, 9, 200, 9};
  // Zeroed first, so the channels not set below are null. Step 2 passes over the 9s that lie
  // between the grey samples.
  PlaneRow row = {};
  row.pixelCount = 4;
  row.step = 2;
  row.channel[0] = samples;
  uint8_t viaGrey[12], viaRgb[12], expectedGrey[12], expectedRgb[12];
  REQUIRE(ConvertGreyRowToRgbThroughCms(&row, viaGrey, 1, 1, 1));
  // The third argument picks the road: 1 goes through the grey profile, 0 sends three equal values
  // through the RGB one.
  REQUIRE(ConvertGreyRowToRgbThroughCms(&row, viaRgb, 0, 1, 1));
  // These are 255 less the ink samples: 0, 255, 100 and 200 become 255, 0, 155 and 55.
  uint8_t additive[4] = {255, 0, 155, 55}, triples[12];
  for (int i = 0; i < 4; i++) triples[3 * i] = triples[3 * i + 1] = triples[3 * i + 2] = additive[i];
  REQUIRE(TransformGreyPixelsToRgb(additive, expectedGrey, 4, 0));
  REQUIRE(TransformRgbPixelsToRgb(triples, expectedRgb, 3, 4, 0));
  CHECK(std::vector<uint8_t>(viaGrey, viaGrey + 12) == std::vector<uint8_t>(expectedGrey, expectedGrey + 12));
  CHECK(std::vector<uint8_t>(viaRgb, viaRgb + 12) == std::vector<uint8_t>(expectedRgb, expectedRgb + 12));
  CHECK(viaGrey[0] > 200);  // no ink is white
  FreeColorRowBuffer(1);
  // The pointer must be cleared along with the buffer, so nothing can reuse freed memory.
  CHECK(gColorRowBuffers[1] == nullptr);
}

TEST_CASE("display runs convert Lab for the monitor when its transform can be had") {
  START_COLOUR_TEST();
  SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);  // stand-alone intent
  const uint16_t lab[3] = {30000, 40000, 20000};
  uint16_t printer[3], monitor[3], fallback[3];
  REQUIRE(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE + 1));
  // Converted before display mode goes on, as the reference for both results below.
  REQUIRE(TransformLabToRgb(lab, printer, 1, 1, 0));
  gDisplayMode = 1;
  REQUIRE(TransformLabToRgb(lab, fallback, 1, 1, 0));  // no monitor profile: the printer's
  CHECK(std::vector<uint16_t>(fallback, fallback + 3) == std::vector<uint16_t>(printer, printer + 3));
  SetSlot(SLOT_OUT_MONITOR, SystemProfile("ps_rgb.icc"), 1);
  CHECK(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE + 3) == 0);  // failed until the options are applied
  // Clears the failure kept from the try without a monitor profile; until then, filling the slot
  // changes nothing.
  InvalidateColorTransforms();
  REQUIRE(TransformLabToRgb(lab, monitor, 1, 1, 0));
  // The two output profiles differ, so equal values would mean the printer's transform was still
  // in use.
  CHECK(std::vector<uint16_t>(monitor, monitor + 3) != std::vector<uint16_t>(printer, printer + 3));
  CHECK(gColorTransforms[XFORM_LAB_TO_OUTPUT_BASE + 3].handle != 0);
  gDisplayMode = 0;
}

TEST_CASE("a single drawn colour converts to RGB as the same pixel does") {
  START_COLOUR_TEST();
  SetSlot(SLOT_GREY_DRAWN, SystemProfile("default_gray.icc"), 1);
  SetSlot(SLOT_RGB_DRAWN, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_CMYK_DRAWN, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_RGB, SystemProfile("ps_rgb.icc"), 1);
  const int kToRgb = 1;  // the RGB output of a device transform
  // Each slot owns four transforms in a row, one for each kind of output, so slot and output
  // together give the number.
  for (int slot : {SLOT_GREY_DRAWN, SLOT_RGB_DRAWN, SLOT_CMYK_DRAWN})
    REQUIRE(GetColorTransform(XFORM_DEVICE_BASE + 4 * slot + kToRgb));
  // Each entry is used three ways: its first value as grey ink, its first three as RGB and all
  // four as CMYK.
  const uint8_t colours[][4] = {{0, 0, 0, 0}, {40, 200, 90, 10}, {255, 128, 3, 255}};
  for (const auto& c : colours) {
    CAPTURE(int(c[0]), int(c[1]), int(c[2]), int(c[3]));
    uint8_t single[3], pixel[3];
    // Grey comes as ink and is turned into its additive value in place.
    uint8_t grey = c[0], additive = (uint8_t)(255 - c[0]);
    REQUIRE(TransformGreyColorToRgb(&grey, &single[0], &single[1], &single[2]));
    // The call overwrites its input: an ink of 40 comes back as 215, the value the pixel
    // conversion is given next.
    CHECK(grey == additive);
    REQUIRE(TransformGreyPixelsToRgb(&additive, pixel, 1, 1));
    CHECK(std::vector<uint8_t>(single, single + 3) == std::vector<uint8_t>(pixel, pixel + 3));

    REQUIRE(TransformRgbColorToRgb(c[0], c[1], c[2], &single[0], &single[1], &single[2]));
    REQUIRE(TransformRgbPixelsToRgb(c, pixel, 3, 1, 1));
    CHECK(std::vector<uint8_t>(single, single + 3) == std::vector<uint8_t>(pixel, pixel + 3));

    REQUIRE(TransformCmykColorToRgb(c[0], c[1], c[2], c[3], &single[0], &single[1], &single[2]));
    REQUIRE(TransformCmykPixelsToRgb(c, pixel, 1, 1, 0));
    CHECK(std::vector<uint8_t>(single, single + 3) == std::vector<uint8_t>(pixel, pixel + 3));
  }
  // A conversion that failed with a message would leave a box here.
  CHECK(messages.boxes.boxes.empty());
}
