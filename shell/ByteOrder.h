// Fields of stored files, streams and profiles, read and written a byte at a
// time: a record's bytes never depend on the host's order or on a native
// struct's layout. Little-endian for our own files and the printers'
// streams, big-endian for ICC profiles and the like. Header-only, so that
// the native-library layers under platform/ can use it too.
#pragma once
#include <stdint.h>

inline uint16_t GetLe16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t GetLe24(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16; }
inline uint32_t GetLe32(const uint8_t* p) { return GetLe24(p) | (uint32_t)p[3] << 24; }

inline void PutLe16(uint8_t* p, uint32_t v) { p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8); }
inline void PutLe24(uint8_t* p, uint32_t v) { PutLe16(p, v), p[2] = (uint8_t)(v >> 16); }
inline void PutLe32(uint8_t* p, uint32_t v) { PutLe24(p, v), p[3] = (uint8_t)(v >> 24); }

inline uint16_t GetBe16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
inline uint32_t GetBe32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline void PutBe16(uint8_t* p, uint32_t v) { p[0] = (uint8_t)(v >> 8), p[1] = (uint8_t)v; }
inline void PutBe32(uint8_t* p, uint32_t v) { PutBe16(p, v >> 16), PutBe16(p + 2, v); }
