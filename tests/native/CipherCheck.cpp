// The enciphered-profile schedule natively under AddressSanitizer and
// UndefinedBehaviorSanitizer: Ghostscript's profiles enciphered and
// deciphered back through work buffers of 2048 and 32768 bytes, and damaged
// files (cut bodies, a byte short, impossible header sizes) refused without
// reading or writing out of bounds.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "colour/CipherSchedule.h"

namespace {

// Invariant: at never passes size, so size - at cannot wrap below zero.
struct MemoryFile {
  const uint8_t* data;
  size_t size, at;
};

// Copies what is left when less than count remains: with 10 bytes left and 2048 asked, got is 10.
// The end of the data is not an error here, so the return stays 1 and only got shows it.
int ReadMemory(void* context, uint8_t* buffer, uint32_t count, uint32_t* got) {
  MemoryFile* file = (MemoryFile*)context;
  size_t n = file->size - file->at < count ? file->size - file->at : count;
  memcpy(buffer, file->data + file->at, n);
  file->at += n;
  *got = (uint32_t)n;
  return 1;
}

// 1 deciphered equal to expected, 0 refused; -1 deciphered to something else.
int Decipher(const std::vector<uint8_t>& file, uint32_t n, const std::vector<uint8_t>* expected) {
  // Must come first: the size is unsigned, so subtracting the header size from a shorter file
  // would wrap to a huge body length.
  if (file.size() < CIPHER_HEADER_SIZE) return 0;
  uint32_t size = 0;
  if (CheckProfileHeader(file.data(), file.size() - CIPHER_HEADER_SIZE, &size) != PROFILE_HEADER_OK) return 0;
  std::vector<uint8_t> work[3] = {std::vector<uint8_t>(n), std::vector<uint8_t>(n), std::vector<uint8_t>(n)};
  uint8_t* const buffers[3] = {work[0].data(), work[1].data(), work[2].data()};
  std::vector<uint8_t> profile(size);
  MemoryFile memory = {file.data() + CIPHER_HEADER_SIZE, file.size() - CIPHER_HEADER_SIZE, 0};
  if (DecipherProfileBody(file.data(), ReadMemory, &memory, buffers, n, profile.data(), size) != DECIPHER_OK) return 0;
  // A null expected gives -1 for whatever is accepted, so acceptance never passes for a match.
  return expected && profile == *expected ? 1 : -1;
}

std::vector<uint8_t> ReadFile(const char* path) {
  std::vector<uint8_t> data;
  FILE* file = fopen(path, "rb");
  if (!file) return data;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + got);
  fclose(file);
  return data;
}

}  // namespace

int main() {
  int16_t table[CIPHER_RUN_TABLE_SIZE];
  FillCipherRunTable(table);
  // The global borrows this local array, which lives until main returns.
  gCipherRunTable = table;
  int failures = 0, cases = 0;
  auto expect = [&](bool ok, const std::string& what) {
    cases++;
    if (!ok) {
      failures++;
      printf("FAIL: %s\n", what.c_str());
    }
  };
  for (const char* name : {"default_cmyk.icc", "srgb.icc", "ps_cmyk.icc"}) {
    std::vector<uint8_t> plain = ReadFile((std::string("/usr/share/color/icc/ghostscript/") + name).c_str());
    expect(!plain.empty(), std::string(name) + " read");
    // An unreadable profile has already counted as a failure; going on would make plain.size() - 1
    // wrap.
    if (plain.empty()) continue;
    std::vector<uint8_t> good = EncipherProfile(plain.data(), plain.size(), 3);
    for (uint32_t n : {2048u, 32768u}) {
      std::string what = std::string(name) + " with buffers of " + std::to_string(n);
      expect(Decipher(good, n, &plain) == 1, what + ": deciphers");
      // From a header with no body at all up to a file lacking only its last byte.
      for (size_t keep : {(size_t)CIPHER_HEADER_SIZE, good.size() / 3, good.size() / 2, good.size() - 1})
        expect(Decipher(std::vector<uint8_t>(good.begin(), good.begin() + keep), n, &plain) == 0,
               what + ": cut at " + std::to_string(keep));
      // The last two miss the true size by one on either side, so a near match must be refused
      // too.
      for (uint32_t size : {0u, 3u, 0xFFFFFFFFu, (uint32_t)plain.size() + 1, (uint32_t)plain.size() - 1}) {
        std::vector<uint8_t> bad = good;
        // Bytes 36 to 39 hold the size, lowest byte first: 3 is stored as 3, 0, 0, 0.
        for (int i = 0; i < 4; i++) bad[36 + i] = (uint8_t)(size >> (8 * i));
        expect(Decipher(bad, n, &plain) == 0, what + ": header size " + std::to_string(size));
      }
      std::vector<uint8_t> flag = good;
      // Clears only the lowest bit of byte 44 and keeps the other seven.
      flag[44] &= 0xFE;
      expect(Decipher(flag, n, &plain) == 0, what + ": flag clear");
    }
  }
  printf("native cipher check: %d cases, %d failures\n", cases, failures);
  return failures != 0;
}
