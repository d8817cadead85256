// The colour library qmcms.dll through its own entries: profile loading and
// its size checks, headers and tags, half-transforms and their combination,
// layouts the transform does not fit, and layouts with scattered channels.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>

#include "ColourTest.h"
#include "platform/cms/QmCms.h"

namespace {

// Loads the DLL when constructed and has no destructor that frees it, so entry pointers taken from
// it stay valid for the whole run.
struct Library {
  HMODULE module = LoadLibraryA("qmcms.dll");
  template <class T>
  T Entry(const char* name) {
    // The cast is unchecked: T must match the entry's real signature and calling convention. An
    // entry that does not exist gives a null pointer, and most callers here call the result at
    // once.
    return (T)GetProcAddress(module, name);
  }
};

Library& Cms() {
  // Constructed on the first call and shared by all the tests, so the DLL is loaded once.
  static Library library;
  return library;
}

uint32_t Session() {
  static uint32_t context = 0;
  // The context is made on first use and then kept. While it is still 0, the next call tries
  // again.
  if (!context) Cms().Entry<SpInitializeFn>("SpInitialize")(&context, 0, 0);
  return context;
}

uint32_t LoadProfile(const std::string& path) {
  uint32_t profile = 0;
  // The error code is dropped, so a failed load shows only as the 0 that profile started with. A
  // test that needs the code calls the entry itself. The caller owns the handle and frees it.
  Cms().Entry<SpProfileLoadProfileFn>("SpProfileLoadProfile")(Session(), path.c_str(), 0, &profile);
  return profile;
}

// A transform from one profile to another, both with intent 1.
uint32_t MakeTransform(const std::string& from, const std::string& to) {
  auto get = Cms().Entry<SpXformGetFn>("SpXformGet");
  auto freeProfile = Cms().Entry<SpProfileFreeFn>("SpProfileFree");
  auto freeTransform = Cms().Entry<SpXformFreeFn>("SpXformFree");
  // All handles start at 0, so a step that fails leaves a 0 for the next one, and callers test the
  // final result for it.
  uint32_t a = LoadProfile(from), b = LoadProfile(to), parts[2] = {}, result = 0, extra = 0;
  get(a, 1, SP_DIRECTION_SOURCE, &parts[0]);
  get(b, 1, SP_DIRECTION_DESTINATION, &parts[1]);
  // The half-transforms no longer need their profiles, so these can go before the two parts are
  // combined.
  freeProfile(&a);
  freeProfile(&b);
  // The order counts: the source half comes first, the destination half second.
  Cms().Entry<SpCombineXformsFn>("SpCombineXforms")(2, parts, &result, &extra, 0, 0);
  freeTransform(&parts[0]);  // the parts may go once combined
  freeTransform(&parts[1]);
  return result;
}

// Describes one line of 8-bit pixels whose channels lie side by side. Two pixels of three
// channels, three bytes each, give channel pointers at base, base + 1 and base + 2, a pixel stride
// of 3 and a line stride of 6. The layout only points into base, so the buffer must outlive it.
void Interleaved(PixelLayout* layout, uint32_t count, int channels, uint8_t* base, int pixelBytes) {
  // Leaves the pointers of unused channels null and the fields not set below at 0.
  memset(layout, 0, sizeof *layout);
  layout->sampleFormat = PIXEL_8BIT;
  layout->pixels = count;
  layout->lines = 1;
  layout->pixelStride = pixelBytes;
  layout->lineStride = count * pixelBytes;
  layout->channels = channels;
  for (int k = 0; k < channels; k++) layout->channel[k] = base + k;
}

}  // namespace

TEST_CASE("the library loads profiles only when their header size fits") {
  REQUIRE(Cms().module);
  auto fromBuffer = Cms().Entry<SpProfileLoadFromBufferFn>("SpProfileLoadFromBuffer");
  auto header = Cms().Entry<SpProfileGetHeaderFn>("SpProfileGetHeader");
  auto freeProfile = Cms().Entry<SpProfileFreeFn>("SpProfileFree");
  std::vector<uint8_t> srgb = ReadFileBytes(SystemProfile("srgb.icc"));
  uint32_t profile = 0;
  REQUIRE(fromBuffer(Session(), srgb.data(), &profile) == 0);
  SpProfileHeader values;
  REQUIRE(header(profile, &values) == 0);
  CHECK(values.deviceClass == 0x6D6E7472);      // 'mntr'
  CHECK(values.colorSpace == 0x52474220);       // 'RGB '
  CHECK(values.connectionSpace == 0x58595A20);  // 'XYZ '
  CHECK(values.size == srgb.size());
  CHECK(freeProfile(&profile) == 0);
  // Freeing also zeroes the caller's handle, which is why the second free gets a 0 and must report
  // an error.
  CHECK(profile == 0);
  CHECK(freeProfile(&profile) != 0);  // already gone

  std::vector<uint8_t> small = srgb;
  // The first four bytes of a profile hold its size, high byte first, so these make 64, less than
  // the 128 bytes of an ICC header.
  small[0] = small[1] = small[2] = 0, small[3] = 64;  // header size below a header
  CHECK(fromBuffer(Session(), small.data(), &profile) == SP_ERROR_PROFILE);
  // A refused load must not leave a handle behind.
  CHECK(profile == 0);
  CHECK(LoadProfile(FixturePath("no-such-profile.icc")) == 0);
  uint32_t missing = 0;
  CHECK(Cms().Entry<SpProfileLoadProfileFn>("SpProfileLoadProfile")(Session(), "Z:\\no\\such.icc", 0, &missing) ==
        SP_ERROR_FILE);
}

TEST_CASE("the library reads tags and gives texts for its error codes") {
  uint32_t profile = LoadProfile(SystemProfile("ps_cmyk.icc"));
  REQUIRE(profile);
  // Neither answer is -1, so the call must really write its result.
  int16_t present = -1;
  // The number is the signature 'desc', the profile description.
  REQUIRE(Cms().Entry<SpTagExistsFn>("SpTagExists")(profile, 0x64657363, &present) == 0);
  CHECK(present == 1);
  // 'zzzz' is not in the profile. Asking for an absent tag is still a successful call; only the
  // flag says no.
  REQUIRE(Cms().Entry<SpTagExistsFn>("SpTagExists")(profile, 0x7A7A7A7A, &present) == 0);
  CHECK(present == 0);
  SpTagRecord tag;
  REQUIRE(Cms().Entry<SpTagGetByIdFn>("SpTagGetById")(profile, 0x64657363, &tag) == 0);
  REQUIRE(tag.text);
  CHECK(strlen(tag.text) > 0);
  // The data of an ICC tag starts with a four-byte type and four reserved bytes, so a size above 8
  // means there is content.
  CHECK(tag.size > 8);
  // Releases the text and clears the pointer, so the text must be read before this.
  Cms().Entry<SpTagFreeFn>("SpTagFree")(&tag);
  CHECK(tag.text == nullptr);
  Cms().Entry<SpProfileFreeFn>("SpProfileFree")(&profile);
  char text[512];
  auto errorText = Cms().Entry<SpGetErrorTextFn>("SpGetErrorText");
  errorText(SP_ERROR_NO_TRANSFORM, sizeof text, text);
  CHECK(std::string(text).find("not available") != std::string::npos);
  // A code the library does not know still gets a text, with the number in it.
  errorText(12345, sizeof text, text);
  CHECK(std::string(text).find("12345") != std::string::npos);
  CHECK(Cms().Entry<SpTagGetIdNameFn>("SpTagGetIdName") != nullptr);
}

TEST_CASE("a layout whose channel count differs from the transform's is an error") {
  uint32_t transform = MakeTransform(SystemProfile("srgb.icc"), SystemProfile("default_cmyk.icc"));
  REQUIRE(transform);
  auto evaluate = Cms().Entry<SpEvaluateFn>("SpEvaluate");
  uint8_t in[16] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  // The widest row needs 2 pixels of 6 channels, 12 bytes, so even a layout accepted by mistake
  // stays inside the buffer.
  uint8_t out[16];
  struct Row {
    const char* what;
    int inChannels, outChannels;
    int32_t code;
  };
  const Row rows[] = {
      {"fitting", 3, 4, 0},
      {"four input channels for RGB", 4, 4, SP_ERROR_LAYOUT},
      {"one input channel for RGB", 1, 4, SP_ERROR_LAYOUT},
      {"three output channels for CMYK", 3, 3, SP_ERROR_LAYOUT},
      {"six output channels for CMYK", 3, 6, SP_ERROR_LAYOUT},
  };
  for (const Row& row : rows) {
    CAPTURE(row.what);
    // A fill pattern that shows whether a refused call wrote something.
    memset(out, 0xEE, sizeof out);
    PixelLayout inLayout, outLayout;
    Interleaved(&inLayout, 2, row.inChannels, in, row.inChannels);
    Interleaved(&outLayout, 2, row.outChannels, out, row.outChannels);
    CHECK(evaluate(transform, &inLayout, &outLayout, 0, 0) == row.code);
    // The layouts must be checked before the first pixel is converted: an error leaves the output
    // untouched.
    if (row.code) CHECK(std::vector<uint8_t>(out, out + 16) == std::vector<uint8_t>(16, 0xEE));
  }
  auto freeTransform = Cms().Entry<SpXformFreeFn>("SpXformFree");
  // Freeing zeroes transform, so the old value is kept here to try a handle that is no longer
  // valid.
  uint32_t copy = transform;
  CHECK(freeTransform(&transform) == 0);
  CHECK(transform == 0);
  PixelLayout inLayout, outLayout;
  Interleaved(&inLayout, 2, 3, in, 3);
  Interleaved(&outLayout, 2, 4, out, 4);
  CHECK(evaluate(copy, &inLayout, &outLayout, 0, 0) == SP_ERROR_NO_TRANSFORM);
}

TEST_CASE("channels in any order are read through the channel pointers") {
  uint32_t transform = MakeTransform(SystemProfile("srgb.icc"), SystemProfile("default_cmyk.icc"));
  REQUIRE(transform);
  auto evaluate = Cms().Entry<SpEvaluateFn>("SpEvaluate");
  std::vector<uint8_t> chart = ReadFixture("rgb_chart.raw");
  uint32_t count = (uint32_t)chart.size() / 3;
  std::vector<uint8_t> bgr(chart.size());
  // Reverses the bytes of each pixel: 10, 20, 30 becomes 30, 20, 10.
  for (uint32_t i = 0; i < count; i++)
    for (int k = 0; k < 3; k++) bgr[i * 3 + k] = chart[i * 3 + 2 - k];
  PixelLayout in, out;
  Interleaved(&in, count, 3, bgr.data(), 3);
  std::swap(in.channel[0], in.channel[2]);  // R is the third byte
  std::vector<uint8_t> inks(count * 4), kcmy(count * 4);
  Interleaved(&out, count, 4, inks.data(), 4);
  REQUIRE(evaluate(transform, &in, &out, 0, 0) == 0);
  // Output channels scattered too: K first.
  Interleaved(&out, count, 4, kcmy.data(), 4);
  // Cyan, magenta and yellow go to bytes 1 to 3 and black to byte 0, while the pixel stride stays
  // 4.
  out.channel[0] = kcmy.data() + 1, out.channel[1] = kcmy.data() + 2, out.channel[2] = kcmy.data() + 3;
  out.channel[3] = kcmy.data();
  REQUIRE(evaluate(transform, &in, &out, 0, 0) == 0);
  std::vector<uint8_t> reference = ReadFixture("ref_rgb_cmyk_0.raw");
  int worst = 0, worstScattered = 0;
  for (uint32_t i = 0; i < count; i++)
    for (int k = 0; k < 4; k++) {
      worst = std::max(worst, abs(inks[i * 4 + k] - reference[i * 4 + k]));
      // (k + 1) % 4 finds ink k in the scattered pixel: cyan, 0, is at byte 1 and black, 3, wraps
      // round to byte 0.
      worstScattered = std::max(worstScattered, abs(kcmy[i * 4 + (k + 1) % 4] - reference[i * 4 + k]));
    }
  CHECK(worst <= 1);
  CHECK(worstScattered <= 1);
  Cms().Entry<SpXformFreeFn>("SpXformFree")(&transform);
}
