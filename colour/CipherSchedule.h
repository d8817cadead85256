// The key rule of the enciphered containers, shared by the program and the
// build-time encoder: the run table, the seed taken from a header's key
// material, the run schedule, PackBits and the profile and library streams in
// both directions. Nothing here touches files or windows, so the natively
// built encoder and checks compile it as it stands.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

enum {
  CIPHER_HEADER_SIZE = 128,
  CIPHER_RUN_TABLE_SIZE = 128,
  CIPHER_KEY_START = 45,         // key material: header bytes 45..127
  CIPHER_KEY_SIZE = CIPHER_HEADER_SIZE - CIPHER_KEY_START,
  CIPHER_MAX_EXPANSION = 65      // PackBits never unpacks more than 65 x its input
};

extern const char kProfileContainerId[22]; // "KVL Encrypted Profile"
extern const char kLibraryContainerId[22]; // "KVL User Defined File"
// Option bits that refuse a library: two in each of the four option bytes.
extern const uint32_t kLibraryRefusedOptions;

// Fills table with the 128 run lengths (each 1 or more).
void FillCipherRunTable(int16_t* table);
// The run table the schedules read: the program points it into its cipher
// work area at start-up; the encoder fills its own.
extern const int16_t* gCipherRunTable;

// The 32-bit seed of a header: each selector (bytes 40..43) picks one byte of
// the key material, lowest seed byte first.
uint32_t CipherSeed(const uint8_t* header);
// The header position of a library's 32-bit text size (little-endian).
int LibrarySizeOffset(const uint8_t* header);

// The profile body's run schedule: kept and dropped runs alternate, a kept
// run being the run length times a multiplier that grows after every dropped
// run. (Libraries keep every run, one filler byte between two.)
struct CipherRun {
  uint32_t index;      // table index 0..127
  uint32_t step;       // index step, odd
  uint32_t multiplier; // profile kept-run factor
  int kept;            // the current run keeps its bytes
  uint32_t length;     // length of the current run
  uint32_t left;       // bytes left in the current run
};
void StartCipherRun(CipherRun* run, uint32_t seed);
// The counter of the run's next byte, then advances past that byte.
uint32_t NextCipherByte(CipherRun* run, int* kept);

// PackBits with 0x80 repeating the next byte 129 times. Stops before a control
// byte whose data is incomplete or whose output does not fit: *cursor is left
// at it, *available and *capacity shrink by what was used and produced.
// 1 when every available byte was used.
int UnpackPackBits(const uint8_t** cursor, uint8_t* out, uint32_t* available, uint32_t* capacity);
// Packs size bytes; out must hold PackBitsBound(size). Returns the packed length.
size_t PackBits(const uint8_t* in, size_t size, uint8_t* out);
size_t PackBitsBound(size_t size);

// Deciphers one piece of a profile body: kept bytes, decoded, go to packed
// (which has room for them), dropped ones are skipped. Returns the bytes written.
uint32_t DecipherProfileBytes(CipherRun* run, const uint8_t* in, uint32_t count, uint8_t* packed);

// A profile file's header: PROFILE_HEADER_OK with the profile's size,
// PROFILE_NOT_ENCIPHERED (identification or flag bit 0 wrong: refused
// quietly) or PROFILE_UNDECIPHERABLE (a size no body of bodySize bytes can
// unpack to).
enum { PROFILE_HEADER_OK = 1, PROFILE_NOT_ENCIPHERED = 0, PROFILE_UNDECIPHERABLE = -1 };
int CheckProfileHeader(const uint8_t* header, uint64_t bodySize, uint32_t* size);

// Reads up to count bytes; 1 with *got (0 at the end), 0 on a read error.
typedef int (*CipherReader)(void* context, uint8_t* buffer, uint32_t count, uint32_t* got);
enum { DECIPHER_OK = 0, DECIPHER_BAD = 1, DECIPHER_READ_ERROR = 2 };
// Deciphers the body that follows header into profile (size bytes, as the
// header states) through three work buffers of n bytes each (file, packed,
// unpacked).
int DecipherProfileBody(const uint8_t* header, CipherReader read, void* context, uint8_t* const work[3], uint32_t n,
                        uint8_t* profile, uint32_t size);

// Library text stream state, as stored with a library being deciphered.
struct LibraryCipherState {
  uint32_t flags;          // bit 0 set up
  uint32_t seed;
  const int16_t* table;    // the run table
  int32_t index;           // table index
  int32_t runLength;       // current run length
  int32_t step;            // index step
  int32_t left;            // bytes left in the run; 0 = one filler byte next
};
int CheckUserLibraryHeader(const uint8_t* header);
// Sets up state from a library header; returns the text size it states.
uint32_t InitLibraryCipherState(LibraryCipherState* state, const uint8_t* header);
// Deciphers count bytes of a library resource (the header first when state
// is not set up yet) into out; returns the text bytes produced.
uint32_t DecipherLibraryChunk(LibraryCipherState* state, const uint8_t* data, uint8_t* out, uint32_t count);

// Encoders (build time and ripcheck): the whole container. keySeed makes
// the key material and filler; one input and keySeed give one file.
std::vector<uint8_t> EncipherProfile(const uint8_t* profile, size_t size, uint32_t keySeed);
std::vector<uint8_t> EncipherLibrary(const uint8_t* text, size_t size, uint32_t keySeed);
// The build's encoding of a whole profile (library 0) or library text
// (library 1), with the key seed taken from its size and the program's run
// table (filled here when none is set up).
std::vector<uint8_t> EncipherInput(int library, const uint8_t* data, size_t size);
