// The key rule of the enciphered profile and library containers and both
// directions of their streams. The program deciphers with it; the build-time
// encoder and ripcheck encipher with the same schedule, so what one writes
// the other reads.
#include "colour/CipherSchedule.h"
#include "shell/ByteOrder.h"

#include <string.h>

// The 22 bytes count the terminating zero, which the header checks compare too, so a longer text
// with the same beginning does not match.
const char kProfileContainerId[22] = "KVL Encrypted Profile";
const char kLibraryContainerId[22] = "KVL User Defined File";
const uint32_t kLibraryRefusedOptions = 0x48484848u; // bits 3 and 6 of each option byte

// RunLength reads through this pointer without a check, so it must be set before any run or
// library state is started.
const int16_t* gCipherRunTable;

// Run lengths 1..47 in a fixed order that visits every length.
void FillCipherRunTable(int16_t* table) {
  // 89 and 47 share no factor, so 47 neighbouring entries are all different: entry 0 is 38, entry
  // 1 is 33. Both directions read this table, so a changed constant makes existing containers
  // undecipherable.
  for (int i = 0; i < CIPHER_RUN_TABLE_SIZE; ++i) table[i] = (int16_t)(1 + (i * 89 + 37) % 47);
}

uint32_t CipherSeed(const uint8_t* header) {
  uint32_t seed = 0;
  // The remainder keeps the pick inside the key material whatever the selector holds: a selector
  // of 200 gives 200 % 83 = 34, header byte 79.
  for (int j = 0; j < 4; ++j) seed |= (uint32_t)header[CIPHER_KEY_START + header[40 + j] % CIPHER_KEY_SIZE] << (8 * j);
  return seed;
}

int LibrarySizeOffset(const uint8_t* header) {
  // Taking 4 off the modulus leaves room for the whole number: the offset is 45 to 123, so its
  // last byte is at most header byte 127.
  return CIPHER_KEY_START + (header[40] ^ header[41] ^ header[42] ^ header[43]) % (CIPHER_KEY_SIZE - 4);
}

static uint32_t SeedStep(uint32_t seed) { return ((seed >> 8) & 63) << 1 | 1; } // odd: every index comes round
static uint32_t RunLength(uint32_t index) {
  int16_t length = gCipherRunTable[index & (CIPHER_RUN_TABLE_SIZE - 1)];
  // A run of length 0 would make the countdown in NextCipherByte wrap below zero, hence the
  // minimum of 1.
  return length > 0 ? (uint32_t)length : 1;
}

// With the standard table, seed 0x00020305 gives index 5, step 7 and multiplier 3. The first run
// keeps 3 * 13 = 39 bytes, the next drops 25 (index 12), and the third keeps 4 * 37 = 148 (index
// 19).
void StartCipherRun(CipherRun* run, uint32_t seed) {
  run->index = seed & 127;
  run->step = SeedStep(seed);
  run->multiplier = 1 + ((seed >> 16) & 3);
  run->kept = 1;
  run->length = RunLength(run->index) * run->multiplier;
  run->left = run->length;
}

uint32_t NextCipherByte(CipherRun* run, int* kept) {
  // The schedule moves on only when a byte is asked for, so a run may end exactly at the end of a
  // chunk and the next call carries on correctly.
  if (run->left == 0) {
    run->index = (run->index + run->step) & 127;
    if (run->kept) {
      run->kept = 0;
      run->length = RunLength(run->index);
    } else {
      run->multiplier++;
      run->kept = 1;
      run->length = RunLength(run->index) * run->multiplier;
    }
    run->left = run->length;
  }
  // The counter climbs from length to 2 * length - 1 within a run, 39 to 77 for a run of 39. It
  // must be taken before left is reduced.
  uint32_t counter = run->length + (run->length - run->left);
  run->left--;
  *kept = run->kept;
  return counter;
}

uint32_t DecipherProfileBytes(CipherRun* run, const uint8_t* in, uint32_t count, uint8_t* packed) {
  uint32_t written = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int kept;
    uint32_t counter = NextCipherByte(run, &kept);
    // The subtraction wraps modulo 256, undoing the encoder's addition. Dropped bytes have already
    // advanced the schedule, so skipping them keeps both sides in step.
    if (kept) packed[written++] = (uint8_t)(in[i] - counter);
  }
  return written;
}

int CheckProfileHeader(const uint8_t* header, uint64_t bodySize, uint32_t* size) {
  if (memcmp(header, kProfileContainerId, sizeof kProfileContainerId) != 0 || !(header[44] & 1))
    return PROFILE_NOT_ENCIPHERED;
  *size = GetLe32(header + 36);
  // Two packed bytes give at most 129, which rounds up to the factor 65. The product is 64-bit, so
  // a large body cannot overflow it.
  if (*size < 128 || *size > bodySize * CIPHER_MAX_EXPANSION) return PROFILE_UNDECIPHERABLE;
  return PROFILE_HEADER_OK;
}

// Unpacks what the packed buffer holds into the profile, a buffer at a time,
// until only an incomplete control is left; that tail moves to the front.
static int DrainPackedBuffer(uint8_t* packed, uint32_t* packedLength, uint8_t* unpacked, uint32_t n,
                             uint8_t* profile, uint32_t size, uint32_t* filled) {
  const uint8_t* cursor = packed;
  uint32_t available = *packedLength;
  while (available > 0) {
    uint32_t capacity = n;
    UnpackPackBits(&cursor, unpacked, &available, &capacity);
    uint32_t produced = n - capacity;
    // Nothing produced means the next control lacks data. This relies on n being at least 129, the
    // longest output of one control; the tail is then at most 128 bytes and the next read has
    // room.
    if (produced == 0) break;
    // filled never exceeds size, so this subtraction cannot wrap, whereas adding produced to
    // filled could.
    if (produced > size - *filled) return 0;
    memcpy(profile + *filled, unpacked, produced);
    *filled += produced;
  }
  // The tail may overlap its destination, so memcpy would not do.
  memmove(packed, cursor, available);
  *packedLength = available;
  return 1;
}

int DecipherProfileBody(const uint8_t* header, CipherReader read, void* context, uint8_t* const work[3], uint32_t n,
                        uint8_t* profile, uint32_t size) {
  CipherRun run;
  StartCipherRun(&run, CipherSeed(header));
  uint32_t packedLength = 0, filled = 0;
  for (;;) {
    uint32_t got = 0;
    // Reading only as much as the packed buffer has free guarantees that the deciphered bytes fit
    // behind the tail.
    if (!read(context, work[0], n - packedLength, &got)) return DECIPHER_READ_ERROR;
    if (got == 0) break;
    packedLength += DecipherProfileBytes(&run, work[0], got, work[1] + packedLength);
    if (!DrainPackedBuffer(work[1], &packedLength, work[2], n, profile, size, &filled)) return DECIPHER_BAD;
  }
  if (packedLength != 0 || filled != size) return DECIPHER_BAD; // a truncated run, or the profile falls short
  // The profile's own first four bytes must repeat the size, big-endian, which also catches a
  // wrongly deciphered body. CheckProfileHeader's minimum of 128 makes these bytes present.
  uint32_t stated = GetBe32(profile);
  return stated == size ? DECIPHER_OK : DECIPHER_BAD;
}

// ---- PackBits ----

int UnpackPackBits(const uint8_t** cursor, uint8_t* out, uint32_t* available, uint32_t* capacity) {
  const uint8_t* in = *cursor;
  uint32_t left = *available, room = *capacity;
  while (left > 0) {
    int c = (int8_t)in[0];
    // Control 0x02 takes 4 bytes and yields 3 literals; 0xFE (-2) takes 2 bytes and yields 3
    // copies.
    uint32_t need = c >= 0 ? (uint32_t)c + 2 : 2;          // control byte and its data
    uint32_t produce = c >= 0 ? (uint32_t)c + 1 : c == -128 ? 129 : (uint32_t)(1 - c);
    // Both limits are tested before anything is consumed, so the caller can retry the same control
    // with more input or a fresh output buffer.
    if (left < need || room < produce) break;
    if (c >= 0)
      memcpy(out, in + 1, produce);
    else
      memset(out, in[1], produce);
    out += produce;
    room -= produce;
    in += need;
    left -= need;
  }
  *cursor = in;
  *available = left;
  *capacity = room;
  return left == 0;
}

// A literal costs one control byte per 128 bytes or per repeat that ends it,
// and a repeat (three bytes or more) saves at least one.
size_t PackBitsBound(size_t size) { return size + size / 128 + 2; }

static bool RepeatStarts(const uint8_t* in, size_t i, size_t size) {
  return i + 2 < size && in[i] == in[i + 1] && in[i] == in[i + 2];
}

size_t PackBits(const uint8_t* in, size_t size, uint8_t* out) {
  size_t i = 0, o = 0;
  while (i < size) {
    if (RepeatStarts(in, i, size)) {
      size_t run = 3;
      while (i + run < size && run < 129 && in[i + run] == in[i]) run++;
      // The control is 1 minus the run, so three equal bytes give 0xFE. A A A B C packs to FE A 01
      // B C.
      out[o++] = run == 129 ? 0x80 : (uint8_t)(int8_t)(1 - (int)run);
      out[o++] = in[i];
      i += run;
      continue;
    }
    size_t start = i, length = 0;
    // Pairs stay in the literal, since only three equal bytes end it. The branch above has ruled
    // out a repeat at the start, so length is at least 1 and length - 1 cannot wrap.
    while (i < size && length < 128 && !RepeatStarts(in, i, size)) {
      i++;
      length++;
    }
    out[o++] = (uint8_t)(length - 1);
    memcpy(out + o, in + start, length);
    o += length;
  }
  return o;
}

// ---- Library stream ----

int CheckUserLibraryHeader(const uint8_t* header) {
  if (memcmp(header, kLibraryContainerId, sizeof kLibraryContainerId) != 0) return 0;
  uint32_t version = GetLe32(header + 32);
  uint32_t options = GetLe32(header + 36);
  return version == 1 && (options & kLibraryRefusedOptions) == 0;
}

uint32_t InitLibraryCipherState(LibraryCipherState* state, const uint8_t* header) {
  uint32_t seed = CipherSeed(header);
  state->flags = 1;
  state->seed = seed;
  state->table = gCipherRunTable;
  state->index = (int32_t)(seed & 127);
  state->step = (int32_t)SeedStep(seed);
  state->runLength = (int32_t)RunLength((uint32_t)state->index);
  state->left = state->runLength;
  const uint8_t* size = header + LibrarySizeOffset(header);
  return GetLe32(size);
}

uint32_t DecipherLibraryChunk(LibraryCipherState* state, const uint8_t* data, uint8_t* out, uint32_t count) {
  if (!(state->flags & 1)) {
    // The first chunk must hold the whole header; a shorter one is not remembered and state stays
    // unset.
    if (count < CIPHER_HEADER_SIZE) return 0;
    InitLibraryCipherState(state, data);
    data += CIPHER_HEADER_SIZE;
    count -= CIPHER_HEADER_SIZE;
  }
  uint32_t produced = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // At 0 the current input byte is filler: it only selects the next run and yields no text.
    // Unlike profile runs, these have no multiplier.
    if (state->left == 0) { // the filler between two runs
      state->index = (state->index + state->step) & 127;
      state->runLength = (int32_t)RunLength((uint32_t)state->index);
      state->left = state->runLength;
      continue;
    }
    uint32_t counter = (uint32_t)(2 * state->runLength - state->left);
    state->left--;
    out[produced++] = (uint8_t)(data[i] - counter);
  }
  return produced;
}

// ---- Encoders ----

// The key material and filler come from a small generator, so one input and
// key seed give one file.
static uint32_t NextFiller(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 24;
}

static void FillHeader(uint8_t* header, const char* id, uint32_t* random) {
  memset(header, 0, CIPHER_HEADER_SIZE);
  memcpy(header, id, strlen(id) + 1);
  // Selectors and key material are filled from byte 40 on; bytes 32 to 39 stay zero for the
  // callers to set.
  for (int i = 40; i < CIPHER_HEADER_SIZE; ++i) header[i] = (uint8_t)NextFiller(random);
}

std::vector<uint8_t> EncipherProfile(const uint8_t* profile, size_t size, uint32_t keySeed) {
  uint32_t random = keySeed ^ 0x5EEDu;
  std::vector<uint8_t> out(CIPHER_HEADER_SIZE);
  FillHeader(out.data(), kProfileContainerId, &random);
  PutLe32(&out[36], (uint32_t)size);
  // Byte 44 lies between the selectors and the key material, so setting its flag leaves the seed
  // unchanged.
  out[44] |= 1;
  std::vector<uint8_t> packed(PackBitsBound(size));
  packed.resize(PackBits(profile, size, packed.data()));
  CipherRun run;
  StartCipherRun(&run, CipherSeed(out.data()));
  for (size_t i = 0; i < packed.size();) {
    int kept;
    uint32_t counter = NextCipherByte(&run, &kept);
    // Only kept positions consume packed data; dropped ones receive filler. The loop ends with the
    // last packed byte, so no filler trails it.
    out.push_back(kept ? (uint8_t)(packed[i++] + counter) : (uint8_t)NextFiller(&random));
  }
  return out;
}

std::vector<uint8_t> EncipherLibrary(const uint8_t* text, size_t size, uint32_t keySeed) {
  uint32_t random = keySeed ^ 0x11B5u;
  std::vector<uint8_t> out(CIPHER_HEADER_SIZE);
  uint8_t* header = out.data();
  FillHeader(header, kLibraryContainerId, &random);
  PutLe32(header + 32, 1);
  for (int i = 36; i < 40; ++i) header[i] &= (uint8_t)~(kLibraryRefusedOptions >> (8 * (i - 36)));
  // The size overwrites four bytes of key material, which the seed may pick from, so it must be in
  // place before InitLibraryCipherState runs. The selectors lie outside that range, so the offset
  // stays the same.
  PutLe32(header + LibrarySizeOffset(header), (uint32_t)size);
  LibraryCipherState state;
  InitLibraryCipherState(&state, header);
  for (size_t i = 0; i < size;) {
    if (state.left == 0) {
      out.push_back((uint8_t)NextFiller(&random));
      state.index = (state.index + state.step) & 127;
      state.runLength = (int32_t)RunLength((uint32_t)state.index);
      state.left = state.runLength;
      continue;
    }
    // This is the same counter as in DecipherLibraryChunk, and the filler rule above must match it
    // as well.
    uint32_t counter = (uint32_t)(2 * state.runLength - state.left);
    state.left--;
    out.push_back((uint8_t)(text[i++] + counter));
  }
  return out;
}

std::vector<uint8_t> EncipherInput(int library, const uint8_t* data, size_t size) {
  int16_t table[CIPHER_RUN_TABLE_SIZE];
  const int16_t* saved = gCipherRunTable;
  if (!saved) {
    FillCipherRunTable(table);
    gCipherRunTable = table;
  }
  // The product wraps to 32 bits and depends on the size alone, so inputs of equal size and kind
  // share their key material.
  uint32_t key = (uint32_t)size * 2654435761u;
  std::vector<uint8_t> out = library ? EncipherLibrary(data, size, key) : EncipherProfile(data, size, key);
  // The local table ends with this call, so the pointer has to go back to its earlier value, null
  // included.
  gCipherRunTable = saved;
  return out;
}
