// The colour layer against lcms2 called directly (references made at build
// time by the native helper) and against Ghostscript's own conversion.
#include <catch2/catch.hpp>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ColourTest.h"
#include "colour/ColourEvaluation.h"
#include "colour/ColourServices.h"

namespace {

// Largest difference of two byte arrays, skipping the pixels `skip` marks.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int pixelBytes,
                  const std::vector<bool>* skip = nullptr) {
  // Bytes are compared over the common length of the two arrays, and two empty arrays give 0.
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) {
    // The marks are kept per pixel, so dividing the byte index finds the right one: with 4 bytes
    // per pixel, bytes 4 to 7 belong to mark 1. pixelBytes is the size of the compared output
    // pixel, so marks made from 3-byte RGB input also serve 4-byte ink output.
    if (skip && (*skip)[i / pixelBytes]) continue;
    worst = std::max(worst, abs((int)a[i] - (int)b[i]));
  }
  return worst;
}

// Pixels whose every channel equals white: the paper-white rule owns them.
std::vector<bool> WhitePixels(const std::vector<uint8_t>& input, int pixelBytes, uint8_t white) {
  // The integer division leaves a trailing partial pixel without a mark.
  std::vector<bool> marks(input.size() / pixelBytes);
  for (size_t p = 0; p < marks.size(); p++) {
    bool all = true;
    for (int k = 0; k < pixelBytes; k++) all = all && input[p * pixelBytes + k] == white;
    marks[p] = all;
  }
  return marks;
}

}  // namespace

// Each round frees the transforms, fills both slots with the new intent, asks for the transform
// and only then converts. Without the freeing, a transform built for the previous intent could be
// used again, since one that is already there is not rebuilt.
TEST_CASE("RGB chart through srgb to default_cmyk agrees with lcms2 for each intent") {
  START_COLOUR_TEST();
  std::vector<uint8_t> chart = ReadFixture("rgb_chart.raw");
  REQUIRE(chart.size() == (729 + 256) * 3);
  uint32_t count = (uint32_t)chart.size() / 3;
  // White pixels are left out of the comparison with lcms2, because the colour layer forces them
  // to zero ink whatever the profile gives. They get their own exact check at the end of the
  // round.
  std::vector<bool> white = WhitePixels(chart, 3, 255);
  for (int intent = 1; intent <= 4; intent++) {
    CAPTURE(intent);
    FreeAllColorTransforms();
    SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), intent);
    SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), intent);
    char name[64];
    // The reference files number the intents from 0 while the slots number them from 1, so intent
    // 1 is compared with ref_rgb_cmyk_0.raw.
    snprintf(name, sizeof name, "ref_rgb_cmyk_%d.raw", intent - 1);
    std::vector<uint8_t> reference = ReadFixture(name);
    REQUIRE(reference.size() == count * 4);
    // Transform indices come in groups of four per source slot; the last term picks the output
    // within the group, and 0 goes with the CMYK output slot.
    REQUIRE(GetColorTransform(XFORM_DEVICE_BASE + 4 * SLOT_RGB_IMAGE + 0));
    std::vector<uint8_t> inks(count * 4);
    REQUIRE(TransformRgbBandToInks(chart.data(), inks.data(), 3, count, 0, 0, 0, nullptr));
    CHECK(MaxDifference(inks, reference, 4, &white) <= 1);
    // The bytes are promoted to int before they are added, so the sum cannot wrap round to 0: it
    // is 0 only when all four inks are.
    for (size_t p = 0; p < count; p++)
      if (white[p]) CHECK(inks[p * 4] + inks[p * 4 + 1] + inks[p * 4 + 2] + inks[p * 4 + 3] == 0);
  }
  // A build that reported a problem in a message box fails here even if its colours agree.
  CHECK(messages.boxes.boxes.empty());
}

TEST_CASE("CMYK chart through default_cmyk to ps_cmyk agrees with lcms2 for each intent") {
  START_COLOUR_TEST();
  std::vector<uint8_t> chart = ReadFixture("cmyk_chart.raw");
  REQUIRE(chart.size() == 1296 * 4);
  uint32_t count = 1296;
  // For ink input white means no ink, so the marks look for 0 where the RGB chart looks for 255.
  std::vector<bool> white = WhitePixels(chart, 4, 0);
  for (int intent = 1; intent <= 4; intent++) {
    CAPTURE(intent);
    FreeAllColorTransforms();
    SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), intent);
    SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), intent);
    char name[64];
    snprintf(name, sizeof name, "ref_cmyk_cmyk_%d.raw", intent - 1);
    std::vector<uint8_t> reference = ReadFixture(name);
    REQUIRE(GetColorTransform(XFORM_DEVICE_BASE + 4 * SLOT_CMYK_IMAGE + 0));
    std::vector<uint8_t> inks(count * 4);
    REQUIRE(TransformCmykPixelsToInks(chart.data(), inks.data(), count, 4, 0, 0, 0, 0));
    CHECK(MaxDifference(inks, reference, 4, &white) <= 1);
    CHECK((inks[0] | inks[1] | inks[2] | inks[3]) == 0);  // the chart starts with paper white
  }
}

// The same transform is made twice per intent, once on request and once by the background build.
// The inks must match byte for byte, with no tolerance, because both come from the same profiles
// and settings.
TEST_CASE("a transform built ahead on its own thread converts as one built when asked for") {
  START_COLOUR_TEST();
  std::vector<uint8_t> chart = ReadFixture("cmyk_chart.raw");
  uint32_t count = (uint32_t)chart.size() / 4;
  const int index = XFORM_DEVICE_BASE + 4 * SLOT_CMYK_IMAGE + 0;
  std::vector<uint8_t> asked(count * 4), ahead(count * 4);
  for (int intent = 1; intent <= 4; intent++) {
    CAPTURE(intent);
    FreeAllColorTransforms();
    SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), intent);
    SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), intent);
    REQUIRE(GetColorTransform(index));
    REQUIRE(TransformCmykPixelsToInks(chart.data(), asked.data(), count, 4, 0, 0, 0, 0));
    // The transform just used has to go first, or the prebuild would find it present and have
    // nothing to build.
    FreeAllColorTransforms();
    // Asked for at once: the caller waits for the build in hand.
    PrebuildColorTransform(index);
    REQUIRE(GetColorTransform(index));
    REQUIRE(TransformCmykPixelsToInks(chart.data(), ahead.data(), count, 4, 0, 0, 0, 0));
    CHECK(ahead == asked);
    // Waiting here makes sure that the next prebuild call meets a finished transform and not a
    // build still running.
    WaitColorTransformBuild();
    // A transform that is there already is not built again.
    PrebuildColorTransform(index);
    WaitColorTransformBuild();
    REQUIRE(TransformCmykPixelsToInks(chart.data(), ahead.data(), count, 4, 0, 0, 0, 0));
    CHECK(ahead == asked);
  }
  // A slot without a profile: the build fails as the asked-for one does, without a word.
  FreeAllColorTransforms();
  SetSlot(SLOT_CMYK_IMAGE, "", 1);
  PrebuildColorTransform(index);
  WaitColorTransformBuild();
  // Asking again after the failed background build must also give 0, so the failure leaves no
  // half-made transform behind.
  CHECK(GetColorTransform(index) == 0);
  CHECK(messages.boxes.boxes.empty());
}

TEST_CASE("planar and interleaved CMYK rows give identical inks") {
  START_COLOUR_TEST();
  SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1);
  std::vector<uint8_t> chart = ReadFixture("cmyk_chart.raw");
  uint32_t count = (uint32_t)chart.size() / 4;
  REQUIRE(GetColorTransform(4));
  std::vector<uint8_t> planar(chart.size());
  // A planar buffer holds the whole of one channel before the next, so channel k of pixel i is at
  // k * count + i. With 1296 pixels, channel 2 of pixel 5 is at 2 * 1296 + 5 = 2597.
  for (uint32_t i = 0; i < count; i++)
    for (int k = 0; k < 4; k++) planar[k * count + i] = chart[i * 4 + k];
  struct Case {
    int planarIn, planarOut;
  };
  // All four pairings of input and output layout are tried. The first repeats the call that made
  // the expected inks, which shows that a second run gives the same result.
  const Case cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  std::vector<uint8_t> expected(chart.size());
  REQUIRE(TransformCmykPixelsToInks(chart.data(), expected.data(), count, 4, 0, 0, 0, 0));
  for (const Case& c : cases) {
    CAPTURE(c.planarIn, c.planarOut);
    std::vector<uint8_t> out(chart.size());
    REQUIRE(TransformCmykPixelsToInks(c.planarIn ? planar.data() : chart.data(), out.data(), count, 4, c.planarIn,
                                      c.planarOut, 0, 0));
    // Planar output is put back into interleaved order, so one expected array serves all the
    // cases.
    if (c.planarOut) {
      std::vector<uint8_t> interleaved(out.size());
      for (uint32_t i = 0; i < count; i++)
        for (int k = 0; k < 4; k++) interleaved[i * 4 + k] = out[k * count + i];
      out = interleaved;
    }
    CHECK(out == expected);
  }
}

TEST_CASE("extra input channels are skipped by the transform and copied after the inks") {
  START_COLOUR_TEST();
  SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1);
  std::vector<uint8_t> chart = ReadFixture("cmyk_chart.raw");
  uint32_t count = (uint32_t)chart.size() / 4;
  std::vector<uint8_t> reference = ReadFixture("ref_cmyk_cmyk_0.raw");
  std::vector<uint8_t> six(count * 6);
  for (uint32_t i = 0; i < count; i++) {
    memcpy(&six[i * 6], &chart[i * 4], 4);
    // The two extra bytes run in opposite directions, so a swapped or shifted copy shows up. They
    // wrap at 256: pixel 300 carries 44 and 211.
    six[i * 6 + 4] = (uint8_t)i, six[i * 6 + 5] = (uint8_t)(255 - i);
  }
  REQUIRE(GetColorTransform(4));
  std::vector<uint8_t> out(count * 6);
  // The fourth argument is the pixel size in bytes, 6 here for both input and output, though only
  // the first four bytes are inks to convert.
  REQUIRE(TransformCmykPixelsToInks(six.data(), out.data(), count, 6, 0, 0, 0, 0));
  int worst = 0;
  // Pixel 0 is the chart's paper white, where the inks are forced to zero and the lcms2 reference
  // may differ, so the comparison starts at 1.
  for (uint32_t i = 1; i < count; i++) {
    for (int k = 0; k < 4; k++) worst = std::max(worst, abs(out[i * 6 + k] - reference[i * 4 + k]));
    CHECK(out[i * 6 + 4] == (uint8_t)i);
    CHECK(out[i * 6 + 5] == (uint8_t)(255 - i));
  }
  CHECK(worst <= 1);
}

// Catch2 runs the body from the top again for each section, so the setup and the chart reading
// above the sections are repeated before each one.
TEST_CASE("RGB grey six-colour and Lab conversions agree with lcms2") {
  START_COLOUR_TEST();
  std::vector<uint8_t> rgb = ReadFixture("rgb_chart.raw");
  uint32_t count = (uint32_t)rgb.size() / 3;
  std::vector<bool> white = WhitePixels(rgb, 3, 255);

  SECTION("RGB to an RGB printer keeps white as the profile gives it") {
    SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
    SetSlot(SLOT_OUT_RGB, SystemProfile("ps_rgb.icc"), 1);
    // 13 is one above the RGB to CMYK index 12, the same source group with the RGB output chosen.
    REQUIRE(GetColorTransform(13));
    std::vector<uint8_t> out(count * 3);
    REQUIRE(TransformRgbPixelsToRgb(rgb.data(), out.data(), 3, count, 0));
    std::vector<uint8_t> reference = ReadFixture("ref_rgb_rgb.raw");
    CHECK(MaxDifference(out, reference, 3) <= 1);  // white included: no paper-white rule for RGB
    size_t last = 728;                             // 255,255,255 of the chart
    CHECK(out[last * 3] == reference[last * 3]);
    CHECK(out[last * 3] > 200);
  }
  SECTION("grey to CMYK") {
    SetSlot(SLOT_GREY_IMAGE, SystemProfile("default_gray.icc"), 1);
    SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
    REQUIRE(GetColorTransform(20));
    std::vector<uint8_t> grey = ReadFixture("grey_chart.raw");
    std::vector<uint8_t> out(256 * 4);
    REQUIRE(TransformGreyPixelsToInks(grey.data(), out.data(), 256, 0, 0));
    std::vector<uint8_t> reference = ReadFixture("ref_grey_cmyk.raw");
    // The marks are made from one-byte grey pixels but applied to four-byte ink pixels, which
    // works because there is one mark per pixel.
    std::vector<bool> whiteGrey = WhitePixels(grey, 1, 255);
    CHECK(MaxDifference(out, reference, 4, &whiteGrey) <= 1);
    CHECK((out[255 * 4] | out[255 * 4 + 1] | out[255 * 4 + 2] | out[255 * 4 + 3]) == 0);
  }
  SECTION("RGB to the six-colour printer profile of the multi-ink slot") {
    SetExtendedInks(6);
    SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
    SetSlot(SLOT_OUT_SPOT, FixturePath("test6clr.icc"), 1);
    // The slot's flags must report six colours before the transform is asked for, so a profile
    // with another channel count is caught here and not as a colour difference.
    CHECK((gProfileSlots[SLOT_OUT_SPOT].flags & SLOTF_COLOUR_COUNT_MASK) == SLOTF_6_COLOURS);
    REQUIRE(GetColorTransform(14));
    std::vector<uint8_t> out(count * 6);
    REQUIRE(TransformRgbBandToInks(rgb.data(), out.data(), 3, count, 0, 1, 0, nullptr));
    CHECK(MaxDifference(out, ReadFixture("ref_rgb_6clr.raw"), 6, &white) <= 1);
  }
  SECTION("CMYK to RGB") {
    SetSlot(SLOT_CMYK_IMAGE, SystemProfile("default_cmyk.icc"), 1);
    SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 1);
    REQUIRE(GetColorTransform(5));
    std::vector<uint8_t> cmyk = ReadFixture("cmyk_chart.raw");
    std::vector<uint8_t> out(cmyk.size() / 4 * 3);
    REQUIRE(TransformCmykPixelsToRgb(cmyk.data(), out.data(), (uint32_t)cmyk.size() / 4, 0, 0));
    // No pixels are skipped, as the paper-white rule concerns inks and this output is RGB.
    CHECK(MaxDifference(out, ReadFixture("ref_cmyk_rgb.raw"), 3) <= 1);
  }
  SECTION("16-bit Lab to CMYK uses the stand-alone intent of the CMYK output slot") {
    SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
    REQUIRE(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE));
    std::vector<uint8_t> lab = ReadFixture("lab_chart.raw");
    // A Lab pixel is three 16-bit values, 6 bytes in all.
    uint32_t pixels = (uint32_t)lab.size() / 6;
    std::vector<uint8_t> out(pixels * 4);
    REQUIRE(TransformLabToInks(lab.data(), out.data(), pixels, 0, 1, 0));
    CHECK(MaxDifference(out, ReadFixture("ref_lab_cmyk.raw"), 4) <= 1);
  }
  SECTION("16-bit inks to Lab, absolute") {
    SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
    std::vector<uint8_t> cmyk = ReadFixture("cmyk_chart.raw");
    std::vector<uint8_t> reference = ReadFixture("ref_cmyk_lab.raw");
    int worst = 0;
    for (size_t p = 0; p < cmyk.size() / 4; p++) {
      uint16_t inks[4], lab[3];
      // Multiplying by 257 stretches 8 bits over the full 16-bit range: 255 becomes 65535, where a
      // shift by 8 would stop at 65280.
      for (int k = 0; k < 4; k++) inks[k] = (uint16_t)(cmyk[p * 4 + k] * 257);
      REQUIRE(TransformInksToLab(inks, lab, 0, 1));
      uint16_t expected[3];
      // The reference is a plain byte buffer, so the three 16-bit values are copied out and not
      // read through a cast pointer. They are taken in the machine's own byte order.
      memcpy(expected, &reference[p * 6], 6);
      for (int k = 0; k < 3; k++) worst = std::max(worst, abs((int)lab[k] - (int)expected[k]));
    }
    CHECK(worst <= 257);  // one 8-bit code value
  }
}

// The simulation slot gets intent 4 and the other two slots intent 1, so the check on the stored
// intent can tell which one the chain kept.
TEST_CASE("a simulation chain equals the four-profile lcms2 transform") {
  START_COLOUR_TEST();
  SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_SIMULATION, SystemProfile("ps_cmyk.icc"), 4);
  // The switch is set before the transform is asked for, because the chain is put together when
  // the transform is built.
  UseSimulationProfile = 1;
  REQUIRE(GetColorTransform(12));
  CHECK(gColorTransforms[12].intent == 1);  // the source intent is kept
  std::vector<uint8_t> rgb = ReadFixture("rgb_chart.raw");
  uint32_t count = (uint32_t)rgb.size() / 3;
  std::vector<uint8_t> out(count * 4);
  REQUIRE(TransformRgbBandToInks(rgb.data(), out.data(), 3, count, 0, 0, 0, nullptr));
  std::vector<bool> white = WhitePixels(rgb, 3, 255);
  CHECK(MaxDifference(out, ReadFixture("ref_rgb_sim_cmyk.raw"), 4, &white) <= 1);
  CHECK(MaxDifference(out, ReadFixture("ref_rgb_cmyk_0.raw"), 4, &white) > 1);  // the simulation does act

  SECTION("an unreadable simulation profile still builds the two-part transform") {
    // Transform 12 already exists with the working simulation profile, so it must be freed for the
    // missing file to matter.
    FreeAllColorTransforms();
    SetSlot(SLOT_SIMULATION, FixturePath("no-such-profile.icc"), 4);
    // Set after SetSlot() so that the build meets a slot marked as in use whose file cannot be
    // read. The result must then equal the plain RGB to CMYK reference.
    gProfileSlots[SLOT_SIMULATION].inUse = 1;
    REQUIRE(GetColorTransform(12));
    REQUIRE(TransformRgbBandToInks(rgb.data(), out.data(), 3, count, 0, 0, 0, nullptr));
    CHECK(MaxDifference(out, ReadFixture("ref_rgb_cmyk_0.raw"), 4, &white) <= 1);
  }
  UseSimulationProfile = 0;
}

TEST_CASE("the RGB chart agrees with Ghostscript's own conversion within dE2000 0.5 mean, 2 max") {
  START_COLOUR_TEST();
  std::vector<uint8_t> chart = ReadFixture("rgb_chart.raw");
  uint32_t count = (uint32_t)chart.size() / 3;
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 2);  // relative: inks to Lab for measuring
  for (int intent = 1; intent <= 4; intent++) {
    CAPTURE(intent);
    FreeAllColorTransforms();
    SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), intent);
    // The conversion to inks needs the round's own intent in the output slot. It is put back to 2
    // after the conversion, so both sets of inks are measured the same way in each round.
    gProfileSlots[SLOT_OUT_CMYK].intent = intent;
    REQUIRE(GetColorTransform(12));
    std::vector<uint8_t> inks(count * 4);
    REQUIRE(TransformRgbBandToInks(chart.data(), inks.data(), 3, count, 0, 0, 0, nullptr));
    gProfileSlots[SLOT_OUT_CMYK].intent = 2;
    // Any inks to Lab transform held from another intent is dropped, so the measuring below builds
    // one with intent 2.
    FreeColorTransform(XFORM_TO_LAB_BASE + SLOT_OUT_CMYK, 1);

    char name[64];
    snprintf(name, sizeof name, "gs_rgb_cmyk_%d.pam", intent - 1);
    std::vector<uint8_t> pam = ReadFixture(name);
    const char* marker = "ENDHDR\n";
    // A PAM file starts with a text header that ends in ENDHDR and a newline, 7 characters, and
    // the pixel bytes follow directly.
    auto at = std::search(pam.begin(), pam.end(), marker, marker + 7);
    REQUIRE(at != pam.end());
    const uint8_t* pixels = &*(at + 7);
    // Each colour is a block of 4 by 4 pixels with 4 ink bytes per pixel, and the blocks stand
    // side by side in one row: 985 colours need 985 * 64 = 63040 bytes.
    REQUIRE(pam.end() - (at + 7) == (ptrdiff_t)count * 4 * 4 * 4);
    double sum = 0, worst = 0;
    for (uint32_t p = 0; p < count; p++) {
      // Row 2, column p * 4 + 2 lies inside the block, away from its left and top edges. For
      // colour 10 in a row of 3940 pixels that is pixel 2 * 3940 + 42 = 7922, at byte 31688.
      const uint8_t* gs = pixels + ((size_t)2 * count * 4 + p * 4 + 2) * 4;  // middle of the colour's block
      uint16_t ours16[4], theirs16[4], labOurs[3], labTheirs[3];
      for (int k = 0; k < 4; k++) ours16[k] = (uint16_t)(inks[p * 4 + k] * 257), theirs16[k] = (uint16_t)(gs[k] * 257);
      REQUIRE(TransformInksToLab(ours16, labOurs, 0, 0));
      REQUIRE(TransformInksToLab(theirs16, labTheirs, 0, 0));
      double a[3], b[3];
      DecodeLab16(labOurs, a);
      DecodeLab16(labTheirs, b);
      double d = DeltaE2000(a, b);
      sum += d;
      worst = std::max(worst, d);
    }
    double mean = sum / count;
    CAPTURE(mean, worst);
    printf("Ghostscript agreement, intent %d: mean dE2000 %.3f, max %.3f\n", intent, mean, worst);
    // The mean catches a small shift over the whole chart, and the maximum catches a single colour
    // that is far off.
    CHECK(mean <= 0.5);
    CHECK(worst <= 2.0);
  }
}

TEST_CASE("the Lab slot falls back to the library's own Lab profile when none is installed") {
  START_COLOUR_TEST();
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
  std::vector<uint8_t> lab = ReadFixture("lab_chart.raw");
  uint32_t pixels = (uint32_t)lab.size() / 6;
  std::vector<uint8_t> fromFile(pixels * 4), builtIn(pixels * 4);
  // This first transform uses the Lab slot as the test setup leaves it; its inks are what the
  // fallback has to reproduce exactly.
  REQUIRE(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE));
  REQUIRE(TransformLabToInks(lab.data(), fromFile.data(), pixels, 0, 1, 0));
  FreeAllColorTransforms();
  SetSlot(SLOT_LAB, "pslabpcs.icm", 4);  // not in the folder, not below the search path
  CHECK(messages.boxes.boxes.empty());
  REQUIRE(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE));
  REQUIRE(TransformLabToInks(lab.data(), builtIn.data(), pixels, 0, 1, 0));
  CHECK(builtIn == fromFile);
  // Another missing profile in the Lab slot is still missing.
  FreeAllColorTransforms();
  // The fallback depends on the profile name: pslabpcs.icm gets the built-in Lab profile, while
  // this name gives no transform.
  SetSlot(SLOT_LAB, "no-such-lab.icm", 4);
  CHECK(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE) == 0);
}
