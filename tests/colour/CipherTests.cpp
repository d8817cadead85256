// Enciphered containers: PackBits with its 129-copy code against a table and
// against libtiff's own PackBits strips, profile files of every kind of
// damage refused with their messages, and the library stream.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>

#include "ColourTest.h"
#include "colour/EncipheredProfiles.h"
#include "resources/plovadlg.h"
#include "shell/Memory.h"

namespace {

// The cipher work area with buffers of n bytes and the program's run table.
struct CipherArea {
  explicit CipherArea(int n) {
    gWorkBufferAllocator = [](size_t bytes) -> void* { return bytes <= gLimit ? malloc(bytes) : nullptr; };
    gLimit = 512 + 3 * (size_t)n;
    REQUIRE(AllocateCipherBuffers());
    gWorkBufferAllocator = malloc;
    InitProfileCipherTable();
  }
  ~CipherArea() {
    free(gCipherWorkArea.block);
    gCipherWorkArea = CipherWorkArea();
    gCipherRunTable = nullptr;
  }
  static size_t gLimit;
};
size_t CipherArea::gLimit;

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back((uint8_t)v);
  return out;
}

// The raw strips of a TIFF file (offsets and counts of tags 273 and 279).
std::vector<std::vector<uint8_t>> RawStrips(const std::vector<uint8_t>& tiff) {
  bool little = tiff[0] == 'I';
  auto u16 = [&](size_t at) { return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1]; };
  auto u32 = [&](size_t at) {
    return little ? (uint32_t)(u16(at) | u16(at + 2) << 16) : (uint32_t)(u16(at) << 16 | u16(at + 2));
  };
  uint32_t ifd = u32(4);
  std::vector<uint32_t> offsets, counts;
  for (int i = 0, n = u16(ifd); i < n; i++) {
    size_t entry = ifd + 2 + 12 * (size_t)i;
    int tag = u16(entry), type = u16(entry + 2);
    uint32_t count = u32(entry + 4);
    if (tag != 273 && tag != 279) continue;
    size_t size = type == 3 ? 2 : 4;
    size_t at = count * size <= 4 ? entry + 8 : u32(entry + 8);
    auto& list = tag == 273 ? offsets : counts;
    for (uint32_t k = 0; k < count; k++) list.push_back(size == 2 ? u16(at + 2 * k) : u32(at + 4 * k));
  }
  std::vector<std::vector<uint8_t>> strips;
  for (size_t i = 0; i < offsets.size() && i < counts.size(); i++)
    strips.emplace_back(tiff.begin() + offsets[i], tiff.begin() + offsets[i] + counts[i]);
  return strips;
}

std::string WriteBytes(const char* name, const std::vector<uint8_t>& bytes) {
  return WriteTempFile(name, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

TEST_CASE("UnpackPackBits copies literals, repeats, 0x80 as 129 copies, and stops on missing data and on capacity") {
  struct Row {
    const char* what;
    std::vector<uint8_t> in;
    uint32_t capacity;
    int result;
    std::vector<uint8_t> out;
    uint32_t left;  // input bytes not used
  };
  std::vector<uint8_t> copies129(129, 0x42);
  const Row rows[] = {
      {"literal", Bytes({2, 'a', 'b', 'c'}), 16, 1, Bytes({'a', 'b', 'c'}), 0},
      {"repeat", Bytes({0xFE, 7}), 16, 1, Bytes({7, 7, 7}), 0},
      {"longest repeat", Bytes({0x81, 9}), 200, 1, std::vector<uint8_t>(128, 9), 0},
      {"0x80 repeats 129 times", Bytes({0x80, 0x42}), 200, 1, copies129, 0},
      {"literal data missing", Bytes({0, 'x', 3, 'a', 'b'}), 16, 0, Bytes({'x'}), 3},
      {"repeat byte missing", Bytes({0xFF, 5, 0x80}), 16, 0, Bytes({5, 5}), 1},
      {"output would pass capacity", Bytes({1, 'a', 'b', 0xFD, 1}), 5, 0, Bytes({'a', 'b'}), 2},
      {"capacity exactly used", Bytes({1, 'a', 'b', 0xFE, 1}), 5, 1, Bytes({'a', 'b', 1, 1, 1}), 0},
      {"0x80 beyond capacity", Bytes({0x80, 1}), 128, 0, Bytes({}), 2},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    const uint8_t* cursor = row.in.data();
    uint32_t available = (uint32_t)row.in.size(), capacity = row.capacity;
    std::vector<uint8_t> out(row.capacity);
    CHECK(UnpackPackBits(&cursor, out.data(), &available, &capacity) == row.result);
    out.resize(row.capacity - capacity);
    CHECK(out == row.out);
    CHECK(available == row.left);
    CHECK(cursor == row.in.data() + row.in.size() - row.left);
  }
}

TEST_CASE("UnpackPackBits decodes libtiff's PackBits strips as libtiff does, and PackBits packs back") {
  for (const char* name : {"tiff_rgb_packbits_mm", "tiff_grey_packbits"}) {
    INFO(name);
    std::vector<uint8_t> tiff = ReadFileBytes(BuildPath(std::string("fixtures/readers/") + name + ".tif"));
    std::vector<uint8_t> expected = ReadFileBytes(BuildPath(std::string("fixtures/readers/") + name + ".rows"));
    REQUIRE(!tiff.empty());
    std::vector<uint8_t> decoded;
    for (const auto& strip : RawStrips(tiff)) {
      std::vector<uint8_t> out(65536);
      const uint8_t* cursor = strip.data();
      uint32_t available = (uint32_t)strip.size(), capacity = (uint32_t)out.size();
      CHECK(UnpackPackBits(&cursor, out.data(), &available, &capacity) == 1);
      decoded.insert(decoded.end(), out.begin(), out.end() - capacity);
    }
    CHECK(decoded == expected);
    std::vector<uint8_t> packed(PackBitsBound(expected.size()));
    packed.resize(PackBits(expected.data(), expected.size(), packed.data()));
    std::vector<uint8_t> back(expected.size());
    const uint8_t* cursor = packed.data();
    uint32_t available = (uint32_t)packed.size(), capacity = (uint32_t)back.size();
    CHECK(UnpackPackBits(&cursor, back.data(), &available, &capacity) == 1);
    CHECK(capacity == 0);
    CHECK(back == expected);
  }
}

TEST_CASE("an enciphered profile deciphers byte for byte with small and large work buffers") {
  START_COLOUR_TEST();
  for (int n : {32768, 2048}) {
    CipherArea area(n);
    for (const char* name : {"default_cmyk.icc", "srgb.icc", "ps_cmyk.icc"}) {
      INFO(name << " with buffers of " << n);
      std::vector<uint8_t> plain = ReadFileBytes(SystemProfile(name));
      std::vector<uint8_t> file = EncipherProfile(plain.data(), plain.size(), 77);
      std::string path = WriteBytes("qm_enciphered.icc", file);
      REQUIRE(IsEncipheredProfileFile(path.c_str()));
      uint8_t* buffer = nullptr;
      uint32_t size = 0;
      REQUIRE(DecipherProfileFile(path.c_str(), &buffer, &size));
      CHECK(std::vector<uint8_t>(buffer, buffer + size) == plain);
      CHECK(CheckProfileBufferSize(buffer, size));
      HeapFree(GetProcessHeap(), 0, buffer);
    }
  }
  CHECK(messages.boxes.boxes.empty());
}

TEST_CASE("damaged enciphered profiles are refused with their message and never hang") {
  START_COLOUR_TEST();
  CipherArea area(2048);
  std::vector<uint8_t> plain = ReadFileBytes(SystemProfile("srgb.icc"));
  const std::vector<uint8_t> good = EncipherProfile(plain.data(), plain.size(), 5);
  auto withSize = [&](uint32_t size) {
    std::vector<uint8_t> file = good;
    for (int i = 0; i < 4; i++) file[36 + i] = (uint8_t)(size >> (8 * i));
    return file;
  };
  auto cut = [&](size_t keep) { return std::vector<uint8_t>(good.begin(), good.begin() + keep); };
  std::vector<uint8_t> flagClear = good;
  flagClear[44] &= 0xFE;
  struct Row {
    const char* what;
    std::vector<uint8_t> file;
    UINT box;  // 0: refused quietly
  };
  const Row rows[] = {
      {"flag bit 0 clear", flagClear, 0},
      {"body cut after a tenth", cut(128 + (good.size() - 128) / 10), IDS_DECRYPTION_ERROR},
      {"body cut in the middle", cut(good.size() / 2), IDS_DECRYPTION_ERROR},
      {"last byte missing", cut(good.size() - 1), IDS_DECRYPTION_ERROR},
      {"header only", cut(128), IDS_DECRYPTION_ERROR},
      {"one unpacked byte short", withSize((uint32_t)plain.size() + 1), IDS_DECRYPTION_ERROR},
      {"header size 0", withSize(0), IDS_DECRYPTION_ERROR},
      {"header size 3", withSize(3), IDS_DECRYPTION_ERROR},
      {"header size 0xFFFFFFFF", withSize(0xFFFFFFFFu), IDS_DECRYPTION_ERROR},
      {"short header", cut(100), IDS_READ_ERROR},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    messages.Clear();
    std::string path = WriteBytes("qm_damaged.icc", row.file);
    uint8_t* buffer = (uint8_t*)1;
    uint32_t size = 1;
    CHECK(DecipherProfileFile(path.c_str(), &buffer, &size) == 0);
    CHECK(buffer == nullptr);
    CHECK(size == 0);
    CHECK(messages.LastText() == row.box);
    if (row.box == IDS_DECRYPTION_ERROR) {
      CHECK(messages.LastCaption() == IDS_CAPTION_ERROR);
      CHECK(messages.LastExtra() == path);
      REQUIRE(!messages.lines.lines.empty());
      CHECK(messages.lines.lines.back().text == "Decryption error! ");
    }
  }
  SECTION("a profile slot holding a file with the flag clear is marked invalid, without a message") {
    REQUIRE(EnsureColourManagement());
    messages.Clear();
    std::string path = WriteBytes("qm_flagclear.icc", flagClear);
    CHECK(OpenSlotProfile(path.c_str(), SLOT_OUT_CMYK) == 0);
    CHECK((gProfileSlots[SLOT_OUT_CMYK].flags & SLOTF_INVALID) != 0);
    CHECK(messages.boxes.boxes.empty());
  }
}

TEST_CASE("a library resource deciphers to its text; refused options, versions and sizes do not") {
  CipherArea area(2048);
  std::string text;
  for (int i = 0; i < 40; i++) text += std::to_string(100 + i) + " 50.00 10.00 -20.00\n";
  std::vector<uint8_t> resource = EncipherLibrary((const uint8_t*)text.data(), text.size(), 9);
  char* out = nullptr;
  uint32_t length = 0;
  REQUIRE(DecipherLibraryResource(resource.data(), (uint32_t)resource.size(), &out, &length));
  CHECK(std::string(out, length) == text);
  CHECK(out[length] == 0);
  HeapFree(GetProcessHeap(), 0, out);
  // Piece by piece through the stream state gives the same text.
  LibraryCipherState state = {};
  std::string pieces;
  for (size_t at = 0; at < resource.size(); at += 300) {
    std::vector<uint8_t> piece(resource.size());
    size_t count = std::min<size_t>(300, resource.size() - at); // the first piece holds the header
    uint32_t produced = DecipherLibraryChunk(&state, resource.data() + at, piece.data(), (uint32_t)count);
    pieces.append((const char*)piece.data(), produced);
  }
  CHECK(pieces == text);

  struct Row {
    const char* what;
    int offset;
    uint8_t value;
  };
  const Row rows[] = {
      {"version 2", 32, 2}, {"refused option bit, first byte", 36, 0x08}, {"refused option bit, last byte", 39, 0x40},
      {"identification", 0, 'k'},
  };
  for (const Row& row : rows) {
    INFO(row.what);
    std::vector<uint8_t> bad = resource;
    bad[row.offset] |= row.value;
    CHECK(CheckUserLibraryHeader(bad.data()) == 0);
    CHECK(DecipherLibraryResource(bad.data(), (uint32_t)bad.size(), &out, &length) == 0);
  }
  std::vector<uint8_t> cutShort(resource.begin(), resource.begin() + resource.size() / 2);
  CHECK(DecipherLibraryResource(cutShort.data(), (uint32_t)cutShort.size(), &out, &length) == 0);
}
