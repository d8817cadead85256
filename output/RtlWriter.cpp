// The RTL/PCL raster writer: the rows of a screened band become raster
// transfer commands (ESC*b#V / ESC*b#W), plain or PackBits-packed (mode 2),
// plane after plane in the printer's ink order, with the HP 5000 sub-passes,
// the variable-dot codes, the Zelko row padding and the separation files.
// Also the raster set-up commands the family job starts send, and the row
// converters other stages use: PackBits for TIFF strips, expansion of packed
// rows for previews, and separated plane rows.
//
// Everything here runs on the band thread (one band in flight), so the
// staging and packing buffers are plain statics. The band path never calls
// per pixel: packing, doubling, parity splits and dot remapping go through
// tables a byte at a time.
#include "output/Output.h"
#include "output/FamilyInternal.h"
#include "colour/RowLayout.h"
#include "colour/Screening.h"
#include "pipeline/JobFile.h"
#include "pipeline/RipPass.h"
#include "pipeline/SeparationFiles.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>


enum { SEPARATION_IN_BLACK = 1787 };
static const uint32_t kSeparationsOnly = OUTPUT_TO_SEPARATIONS | OUTPUT_NO_RTL_COPY;

// ---- small helpers shared by the writers ----

int SeparationFilesOn(void) {
  return (gSeparationOutputFlags & SEPARATION_WRITE_FILES) && !(gSeparationOutputFlags & SEPARATION_SUSPENDED);
}

static int CopyFileOpen() { return gRtlCopyFile && gRtlCopyFile != INVALID_HANDLE_VALUE; }

int RtlCopyWanted(void) { return (WriteRTL || gRtlCopyWritten || gRtlFileOnly) && CopyFileOpen(); }

static HANDLE HandleFor(uint32_t flags) { return (flags & OUTPUT_TO_PORT) ? gOutputHandle : 0; }

// Writes bytes through the writer; 0 on success, 1 on failure.
static int Send(const void* data, uint32_t length, uint32_t flags) {
  return WriteOutputBytes(HandleFor(flags), data, length, flags);
}

// A formatting result below 1 counts as a failure.
int SendFamilyText(uint32_t flags, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 1 || n >= (int)sizeof text) return 1;
  return Send(text, (uint32_t)n, flags);
}

int SendFamilyBytes(uint32_t flags, const void* data, uint32_t length) {
  int failed = Send(data, length, flags);
  if (!failed && SeparationFilesOn() && !(flags & OUTPUT_NO_RTL_COPY)) failed = Send(data, length, kSeparationsOnly);
  return failed;
}

static int IsHp5000() { return Printer == PRINTER_HP && HPModel == HP_5000; }
static int ZelkoPadsRows() { return Printer == PRINTER_ZELKO && gZelkoSeries != ZELKO_MUTOH_SERIES; }
static int32_t PadTo4(int32_t bytes) { return (4 - (bytes & 3)) & 3; }

// Rows travel as ESC*b#V/W transfers except for the Marlo and Mimaki
// protocols and the Zelko raw block.
static int RowsFramed() {
  if (Printer == PRINTER_MARLO || Printer == PRINTER_MIMAKI) return 0;
  return !(Printer == PRINTER_ZELKO && !(gZelkoFlags & 1));
}

static int IsVariableDotPrinter() {
  return (Printer == PRINTER_ROLAND && (gRolandFlags & ROLAND_VARIABLE_DOTS)) ||
         (Printer == PRINTER_MARLO && (MarloModeFlags() & MARLO_VARIABLE_DOTS)) ||
         (Printer == PRINTER_MIMAKI && (gMimakiFlags & MIMAKI_VARIABLE_DOTS));
}

// Bits of one printed pixel of the output rows.
static int PrintedPixelBits(int slugPending) {
  int bits = gContoneRendering ? 4 : 1;
  if (IsVariableDotPrinter() && Finish == FINISH_NORMAL && (!(gJobRecord.kind & JOB_LAYOUT_PAGE) || slugPending))
    bits = 2;
  return bits;
}

static int32_t PlaneRowBytes(int32_t pixels, int bits) { return (int32_t)(((int64_t)pixels * bits + 7) / 8); }

// A growable work buffer of the band thread.
struct WorkBuffer {
  uint8_t* data = nullptr;
  int32_t size = 0;
};
static uint8_t* Reserve(WorkBuffer& buffer, int32_t size) {
  if (size <= buffer.size) return buffer.data;
  uint8_t* grown = (uint8_t*)realloc(buffer.data, (size_t)size + 64);
  if (!grown) return nullptr;
  buffer.data = grown;
  buffer.size = size;
  return grown;
}
static WorkBuffer sPackBuffer;    // packed row of WriteCompressedRasterRow
static WorkBuffer sBlankBuffer;   // packed blank row of the separation files
static const uint8_t kZeros[256] = {};

// ---- PackBits ----

// Where the packer writes: a fixed capacity, and overflow instead of writing past it.
struct PackSink {
  uint8_t* out;
  int32_t used;
  int32_t capacity;
  bool overflow;
};

static inline void PutRepeat(PackSink& sink, uint8_t value, int32_t count) {
  while (count > 0 && !sink.overflow) {
    int32_t n = count > 128 ? 128 : count;
    if (sink.used + 2 > sink.capacity) {
      sink.overflow = true;
      return;
    }
    sink.out[sink.used++] = (uint8_t)(1 - n);
    sink.out[sink.used++] = value;
    count -= n;
  }
}

static inline void PutLiteral(PackSink& sink, const uint8_t* source, int32_t count, int32_t stride) {
  while (count > 0 && !sink.overflow) {
    int32_t n = count > 128 ? 128 : count;
    if (sink.used + 1 + n > sink.capacity) {
      sink.overflow = true;
      return;
    }
    uint8_t* out = sink.out + sink.used;
    *out++ = (uint8_t)(n - 1);
    if (stride == 1) memcpy(out, source, (size_t)n);
    else
      for (int32_t i = 0; i < n; ++i) out[i] = source[(size_t)i * stride];
    sink.used += 1 + n;
    source += (size_t)n * stride;
    count -= n;
  }
}

// Run detection: a run of three or more equal bytes is a repeat run, shorter
// runs join the pending literal. Returns the source bytes consumed (less than
// count only when the sink overflowed).
static int32_t PackBitsScan(const uint8_t* source, int32_t count, int32_t stride, PackSink& sink) {
  if (count <= 0) return 0;
  int32_t literalStart = 0, literal = 0, runStart = 0, run = 1;
  uint8_t runByte = source[0];
  for (int32_t k = 1; k < count; ++k) {
    uint8_t b = source[(size_t)k * stride];
    if (b == runByte) {
      if (++run == 3 && literal) {
        PutLiteral(sink, source + (size_t)literalStart * stride, literal, stride);
        literal = 0;
        if (sink.overflow) return literalStart;
      }
      continue;
    }
    if (run < 3) {
      if (!literal) literalStart = runStart;
      literal += run;
    } else {
      PutRepeat(sink, runByte, run);
      if (sink.overflow) return runStart;
    }
    runStart = k;
    run = 1;
    runByte = b;
  }
  if (run > 2) {
    PutRepeat(sink, runByte, run);
  } else {
    if (!literal) literalStart = runStart;
    literal += run;
    PutLiteral(sink, source + (size_t)literalStart * stride, literal, stride);
  }
  return sink.overflow ? 0 : count;
}

int EmitPackBitsRun(const uint8_t* data, int32_t count, int repeat, int32_t stride, HANDLE handle, uint32_t flags) {
  OutputPortState& state = gOutputPortState;
  while (count > 0) {
    int32_t n = count > 128 ? 128 : count;
    uint8_t run[129];
    int32_t size;
    if (repeat) {
      run[0] = (uint8_t)(1 - n);
      run[1] = data[0];
      size = 2;
    } else {
      run[0] = (uint8_t)(n - 1);
      for (int32_t i = 0; i < n; ++i) run[1 + i] = data[(size_t)i * stride];
      size = 1 + n;
      data += (size_t)n * stride;
    }
    if (WriteOutputBytes(handle, run, (uint32_t)size, flags)) return 0;
    state.rowByteCount += size;
    count -= n;
  }
  return 1;
}

int PackBitsEncodeRow(const uint8_t* row, PackBitsOutput* out, int32_t stride) {
  if (!out || !out->cursor) return 0;
  // The caller's capacity bounds the output; only an unset capacity means
  // "as long as the row".
  if (out->capacity <= 0) out->capacity = out->rowLength;
  int32_t free = out->capacity - out->used;
  PackSink sink{out->cursor, 0, free > 0 ? free : 0, false};
  int32_t consumed = PackBitsScan(row, out->rowLength, stride < 1 ? 1 : stride, sink);
  if (sink.overflow) return 0;
  out->cursor += sink.used;
  out->used += sink.used;
  if (consumed != out->rowLength) MessageBeep((UINT)-1);
  return 1;
}

// ---- byte tables of the band path ----

struct RowTables {
  uint16_t doubled[256];    // every bit twice, first pixel in the top bit
  uint8_t parity[2][256];   // pixels 0, 2, 4, 6 (parity 0) or 1, 3, 5, 7 as a nibble
  RowTables() {
    for (int b = 0; b < 256; ++b) {
      uint16_t d = 0;
      uint8_t even = 0, odd = 0;
      for (int bit = 0; bit < 8; ++bit) {
        int set = (b >> (7 - bit)) & 1;
        d = (uint16_t)((d << 2) | (set ? 3 : 0));
        if (bit & 1) odd = (uint8_t)((odd << 1) | set);
        else even = (uint8_t)((even << 1) | set);
      }
      doubled[b] = d;
      parity[0][b] = even;
      parity[1][b] = odd;
    }
  }
};
static const RowTables kRowTables;

// Packs 8-bit samples to 1 bit per pixel in place (the top bit of each
// sample, first pixel in the most significant bit), stored at the same stride.
static void PackPlaneInPlace(uint8_t* plane, int32_t pixels, int32_t stride) {
  int32_t whole = pixels / 8, k = 0;
  if (stride == 1) {
    for (; k < whole; ++k) {
      uint64_t x;
      memcpy(&x, plane + (size_t)k * 8, 8);
      plane[k] = (uint8_t)((((x & 0x8080808080808080ULL) >> 7) * 0x8040201008040201ULL) >> 56);
    }
  } else {
    for (; k < whole; ++k) {
      const uint8_t* p = plane + (size_t)k * 8 * stride;
      uint8_t b = 0;
      for (int i = 0; i < 8; ++i) b = (uint8_t)((b << 1) | (p[(size_t)i * stride] >> 7));
      plane[(size_t)k * stride] = b;
    }
  }
  if (pixels % 8) {
    const uint8_t* p = plane + (size_t)whole * 8 * stride;
    uint8_t b = 0;
    for (int i = 0; i < 8; ++i) b = (uint8_t)((b << 1) | (i < pixels % 8 ? p[(size_t)i * stride] >> 7 : 0));
    plane[(size_t)whole * stride] = b;
  }
}

// Every pixel twice (HP 5000 at 300 dpi printed at 600).
static void DoubleRowPixels(const uint8_t* row, int32_t bytes, int32_t stride, uint8_t* out) {
  for (int32_t k = 0; k < bytes; ++k) {
    uint16_t d = kRowTables.doubled[row[(size_t)k * stride]];
    out[2 * k] = (uint8_t)(d >> 8);
    out[2 * k + 1] = (uint8_t)d;
  }
}

// The pixels of one parity (0 even, 1 odd), packed; (bytes + 1) / 2 out.
static void SplitRowParity(const uint8_t* row, int32_t bytes, int32_t stride, int parity, uint8_t* out) {
  const uint8_t* table = kRowTables.parity[parity];
  int32_t k = 0;
  for (; k + 1 < bytes; k += 2)
    out[k / 2] = (uint8_t)((table[row[(size_t)k * stride]] << 4) | table[row[(size_t)(k + 1) * stride]]);
  if (k < bytes) out[k / 2] = (uint8_t)(table[row[(size_t)k * stride]] << 4);
}

// Rewrites each 2-bit field of a row: 0 stays, 3 becomes the large-dot code,
// 1 and 2 the small-dot code.
static void RemapDotCodes(uint8_t* row, int32_t bytes, int32_t stride, int small, int large) {
  static uint8_t table[256];
  static int tableCodes = -1;
  int codes = (small & 3) | ((large & 3) << 2);
  if (codes != tableCodes) {
    for (int b = 0; b < 256; ++b) {
      uint8_t v = 0;
      for (int shift = 6; shift >= 0; shift -= 2) {
        int field = (b >> shift) & 3;
        int code = field == 0 ? 0 : field == 3 ? (large & 3) : (small & 3);
        v = (uint8_t)(v | (code << shift));
      }
      table[b] = v;
    }
    tableCodes = codes;
  }
  for (int32_t k = 0; k < bytes; ++k) row[(size_t)k * stride] = table[row[(size_t)k * stride]];
}

static void PrinterDotCodes(int* small, int* large) {
  *small = *large = 0;
  if (Printer == PRINTER_ROLAND) {
    *small = gRolandFlags & 3;
    *large = (gRolandFlags >> 2) & 3;
  } else if (Printer == PRINTER_MARLO) {
    *small = (int)(MarloDotCodes() & 3);
    *large = (int)((MarloDotCodes() >> 2) & 3);
  } else if (Printer == PRINTER_MIMAKI) {
    *small = MimakiVariableDotSizes[0] & 3;
    *large = MimakiVariableDotSizes[1] & 3;
  }
}

// ---- plain rows ----

// Lead zeros, the data taken every stride, pad zeros: through a 256-byte
// staging buffer; a contiguous row goes out in one piece.
static int SendPlainBytes(const uint8_t* data, int32_t length, int32_t lead, int32_t pad, int32_t stride,
                          uint32_t flags) {
  for (int32_t left = lead; left > 0; left -= 256)
    if (Send(kZeros, (uint32_t)(left > 256 ? 256 : left), flags)) return 1;
  if (length > 0 && data) {
    if (stride == 1) {
      if (Send(data, (uint32_t)length, flags)) return 1;
    } else {
      uint8_t stage[256];
      for (int32_t done = 0; done < length;) {
        int32_t n = length - done > 256 ? 256 : length - done;
        for (int32_t i = 0; i < n; ++i) stage[i] = data[(size_t)(done + i) * stride];
        if (Send(stage, (uint32_t)n, flags)) return 1;
        done += n;
      }
    }
  } else if (length > 0) {
    for (int32_t left = length; left > 0; left -= 256)
      if (Send(kZeros, (uint32_t)(left > 256 ? 256 : left), flags)) return 1;
  }
  if (pad > 0 && Send(kZeros, (uint32_t)pad, flags)) return 1;
  return 0;
}

// The output position of the black plane in the printer's ink order.
static int BlackPlaneIndex() {
  uint8_t* planes[8];
  for (int i = 0; i < 8; ++i) planes[i] = (uint8_t*)(uintptr_t)(i + 1);
  ReorderPlanesToInkOrder(planes, gPlaneCount, gInkOrderGroup, 0);
  for (int i = 0; i < 8; ++i)
    if (planes[i] == (uint8_t*)(uintptr_t)4) return i;
  return 0;
}

static void ReportSeparationFailure() {
  gSeparationOutputFlags |= SEPARATION_FAILED;
  char extra[160];
  if (LoadStringA(gResourceInstance, IDS_SEPARATIONS_INHIBITED, extra, sizeof extra) <= 0) extra[0] = 0;
  ShowMessageBox(gResourceInstance, gMainWindow, IDS_SEPARATION_WRITE_ERROR, IDS_CAPTION_ERROR, extra,
                 MB_ICONWARNING);
}

// A blank plane row of count bytes packed as repeat runs; its packed size.
static const uint8_t* PackedBlankRow(int32_t count, int32_t* packedSize) {
  int32_t runs = (count + 127) / 128;
  uint8_t* out = Reserve(sBlankBuffer, 2 * runs);
  *packedSize = 0;
  if (!out) return nullptr;
  PackSink sink{out, 0, 2 * runs, false};
  PutRepeat(sink, 0, count);
  *packedSize = sink.used;
  return out;
}

static int SendSeparationMode(int mode) { return SendFamilyText(kSeparationsOnly, "%c*b%dM", ESC, mode); }

// Every plane of the output to the separation file of the row's plane: the
// plane that carries the separation gets the data, the others a blank row.
// packed: data holds a packed row of packedLength bytes (plain row: count).
static int WriteSeparationPlanes(const uint8_t* data, int32_t count, int32_t pad, int32_t stride, int plane,
                                 int framing, int packed, int32_t packedLength, int32_t lead) {
  if (Printer == PRINTER_MARLO || Printer == PRINTER_MIMAKI) {
    int32_t length = packed ? packedLength : count;
    int ok = Printer == PRINTER_MARLO ? QueueMarloRow(data, length, count, lead, stride, kSeparationsOnly, plane, packed)
                                      : WriteMimakiRow(data, length, count, lead, stride, kSeparationsOnly, plane, packed);
    if (!ok) ReportSeparationFailure();
    return ok;
  }
  int dataPlane = HTSeparationInColor == SEPARATION_IN_BLACK ? BlackPlaneIndex() : plane;
  int recorded = (gSeparationOutputFlags & SEPARATION_FILES_PACKED) ? 2 : 0;
  int mode = recorded;
  int failed = 0;
  if (packed && framing && mode != 2) {
    // The recorded mode is that of every file: all of them switch, between
    // their rows, not only the file of this row.
    int32_t index = gSeparationIndex;
    gSeparationIndex = -1;
    failed = SendSeparationMode(2);
    gSeparationIndex = index;
    gSeparationOutputFlags |= SEPARATION_FILES_PACKED;
    recorded = mode = 2;
  }
  int32_t plain = count + pad;
  for (int p = 0; p < gPlaneCount && !failed; ++p) {
    char last = p + 1 == gPlaneCount ? 'W' : 'V';
    bool isData = p == dataPlane;
    int wanted = isData && !packed ? 0 : 2;
    if (framing && wanted != mode) {
      failed = SendSeparationMode(wanted);
      mode = wanted;
      if (failed) break;
    }
    if (isData && packed) {
      failed = (framing && SendFamilyText(kSeparationsOnly, "%c*b%ld%c", ESC, (long)packedLength, last)) ||
               Send(data, (uint32_t)packedLength, kSeparationsOnly);
    } else if (isData) {
      failed = (framing && SendFamilyText(kSeparationsOnly, "%c*b%ld%c", ESC, (long)plain, last)) ||
               SendPlainBytes(data, count, 0, pad, stride, kSeparationsOnly);
    } else if (framing) {
      int32_t size;
      const uint8_t* blank = PackedBlankRow(plain, &size);
      failed = !blank || SendFamilyText(kSeparationsOnly, "%c*b%ld%c", ESC, (long)size, last) ||
               Send(blank, (uint32_t)size, kSeparationsOnly);
    } else {
      failed = SendPlainBytes(nullptr, plain, 0, 0, 1, kSeparationsOnly);
    }
  }
  if (!failed && framing && mode != recorded) failed = SendSeparationMode(recorded);
  if (failed) ReportSeparationFailure();
  return !failed;
}

// The transfer command of one plane row.
static int SendTransfer(uint32_t flags, int32_t count, int plane) {
  return SendFamilyText(flags, "%c*b%ld%c", ESC, (long)count, plane + 1 == gPlaneCount ? 'W' : 'V');
}

int WriteRasterRow(const uint8_t* data, int32_t length, int32_t lead, int32_t stride, HANDLE, uint32_t flags,
                   int plane, int copy) {
  OutputPortState& state = gOutputPortState;
  int framing = RowsFramed();
  int32_t rowBytes = length + lead;
  state.rowByteCount = rowBytes;
  int32_t pad = ZelkoPadsRows() ? PadTo4(rowBytes) : 0;
  int32_t count = rowBytes + pad;
  int separations = (flags & OUTPUT_TO_SEPARATIONS) != 0;
  if (separations) {
    gSeparationIndex = plane;
    flags &= ~OUTPUT_TO_SEPARATIONS;
  }
  if (!(flags & OUTPUT_FORCE_RTL_COPY)) {
    int portPacked = (flags & OUTPUT_TO_PORT) && gRasterCompressionOnPort == 1;
    int copyPacked = copy && gRasterCompressionOnCopy == 1;
    if (portPacked || copyPacked) {
      if (framing && SendFamilyText(flags, "%c*b0M", ESC)) return 0;
      if (portPacked) gRasterCompressionOnPort = 0;
      if (copyPacked) gRasterCompressionOnCopy = 0;
    }
    if (framing) {
      if (SendTransfer(flags, count, plane)) return 0;
    } else if (Printer == PRINTER_MARLO || Printer == PRINTER_MIMAKI) {
      int ok = Printer == PRINTER_MARLO ? QueueMarloRow(data, length, length, lead, stride, flags, plane, 0)
                                        : WriteMimakiRow(data, length, length, lead, stride, flags, plane, 0);
      if (!ok) return 0;
      // The row writer sent the row itself: only the separation files remain.
      if (!separations) return 1;
      WriteSeparationPlanes(data, length, pad, stride, plane, framing, 0, 0, lead);
      return (gSeparationOutputFlags & SEPARATION_FAILED) ? 0 : 1;
    }
  }
  if (flags & (OUTPUT_TO_PORT | OUTPUT_TO_RTL_COPY | OUTPUT_FORCE_RTL_COPY | OUTPUT_TO_MEMORY))
    if (SendPlainBytes(data, length, lead, pad, stride, flags)) return 0;
  if (!separations) return 1;
  WriteSeparationPlanes(data, length, pad, stride, plane, framing, 0, 0, lead);
  return (gSeparationOutputFlags & SEPARATION_FAILED) ? 0 : 1;
}

int WriteCompressedRasterRow(const uint8_t* data, int32_t length, int32_t lead, int32_t stride, HANDLE handle,
                             uint32_t flags, int plane, int copy) {
  OutputPortState& state = gOutputPortState;
  int framing = Printer != PRINTER_MARLO && Printer != PRINTER_MIMAKI;
  int separations = (flags & OUTPUT_TO_SEPARATIONS) != 0;
  if (separations) {
    gSeparationIndex = plane;
    flags &= ~OUTPUT_TO_SEPARATIONS;
  }
  int32_t leadBytes = framing ? lead : 0;
  int32_t pad = ZelkoPadsRows() ? PadTo4(length + leadBytes) : 0;
  // The plain row's size: packing must come out shorter to be worth it, and
  // every source byte (lead and pad included) counts as consumed.
  int32_t capacity = leadBytes + length + pad;
  uint8_t* work = Reserve(sPackBuffer, capacity + 2);
  if (!work) {
    if (flags & OUTPUT_PROBE_ONLY) return 0;
    return WriteRasterRow(data, length, lead, stride, handle, flags | (separations ? OUTPUT_TO_SEPARATIONS : 0),
                          plane, copy);
  }
  state.capture = OutputMemoryCapture{work, work, capacity, length, 0};
  state.rowByteCount = 0;
  PackSink sink{work, 0, capacity, false};
  int32_t consumed = 0;
  if (leadBytes > 0) {
    PutRepeat(sink, 0, leadBytes);
    consumed += leadBytes;
  }
  if (!sink.overflow) consumed += PackBitsScan(data, length, stride, sink);
  if (!sink.overflow && pad > 0) {
    PutLiteral(sink, kZeros, pad, 1);
    consumed += pad;
  }
  state.capture.used = sink.used;
  state.capture.write = work + sink.used;
  state.rowByteCount = sink.used;
  if (flags & OUTPUT_PROBE_ONLY) return !sink.overflow && sink.used < capacity;
  if (!sink.overflow && sink.used <= capacity) {
    int portPlain = (flags & OUTPUT_TO_PORT) && !gRasterCompressionOnPort;
    int copyPlain = copy && !gRasterCompressionOnCopy;
    if (portPlain || copyPlain) {
      if (framing && SendFamilyText(flags, "%c*b2M", ESC)) return 0;
      if (flags & OUTPUT_TO_PORT) gRasterCompressionOnPort = 1;
      if (copy) gRasterCompressionOnCopy = 1;
    }
    if (framing) {
      if (SendTransfer(flags, sink.used, plane) || Send(work, (uint32_t)sink.used, flags)) return 0;
    } else {
      int ok = Printer == PRINTER_MARLO ? QueueMarloRow(work, sink.used, length, lead, 1, flags, plane, 1)
                                        : WriteMimakiRow(work, sink.used, length, lead, 1, flags, plane, 1);
      if (!ok) return 0;
    }
    if (separations) {
      WriteSeparationPlanes(work, length + leadBytes, pad, 1, plane, framing, 1, sink.used, framing ? 0 : lead);
      if (gSeparationOutputFlags & SEPARATION_FAILED) return 0;
    }
    if (consumed != capacity) {
      char extra[32];
      snprintf(extra, sizeof extra, " %d", (int)state.rowCounter);
      ShowMessageBox(gResourceInstance, gMainWindow, IDS_COUNT_ERROR_IN_LINE, 0, extra, MB_OK);
    }
    return 1;
  }
  return WriteRasterRow(data, length, lead, stride, handle, flags | (separations ? OUTPUT_TO_SEPARATIONS : 0), plane,
                        copy);
}

// ---- one row of a band ----

int WritePrinterBand(PlaneRow* row, int slug, int printerReady, int packedA, int packedB, int cropLeft,
                     int screened) {
  OutputPortState& state = gOutputPortState;
  ++state.rowCounter;
  if (!row || row->pixelCount <= 0) return 1;
  int bits = PrintedPixelBits(slug);
  uint8_t* planes[8];
  memcpy(planes, row->channel, sizeof planes);
  ReorderPlanesToInkOrder(planes, gPlaneCount, gInkOrderGroup, 0);

  int packedInput = printerReady || packedA || packedB;
  int32_t stride = packedInput ? 1 : (row->step ? row->step : 1);
  int copyWanted = RtlCopyWanted();
  int32_t bytes = PlaneRowBytes(row->pixelCount, bits);
  int hp5000 = IsHp5000();
  int lowMode = hp5000 && gOutputResolution[0] <= 350;
  int subPasses = hp5000 ? 2 : 1;
  int repetitions = lowMode ? 2 : 1;
  int separations = SeparationFilesOn();
  int32_t offset = gOutputLeftOffsetPx;
  int32_t lead = offset > 0 ? (offset + 7) / 8 : 0;
  int shifted = offset > 0 || cropLeft || subPasses == 2 || separations;
  // Crop left: the copy and the separation files start after the border.
  int32_t skip = cropLeft > 0 ? cropLeft / 8 : 0;
  if (skip > bytes) skip = bytes;
  int variableDots = !printerReady && !packedA && Finish != FINISH_NORMAL && !gLayoutPrinterReady &&
                     IsVariableDotPrinter();
  int small = 0, large = 0;
  if (variableDots) PrinterDotCodes(&small, &large);
  int portSilent = state.oddEvenMode && !gOutputHandle;
  int compressed = state.compression;
  int planeCount = gPlaneCount > 8 ? 8 : gPlaneCount;

  for (int repetition = 0; repetition < repetitions; ++repetition) {
    for (int p = 0; p < planeCount; ++p) {
      uint8_t* plane = planes[p];
      if (!plane) continue;
      if (!packedInput && !screened && repetition == 0) PackPlaneInPlace(plane, row->pixelCount, stride);
      for (int pass = 0; pass < subPasses; ++pass) {
        int planeIndex = p;
        const uint8_t* data = plane;
        int32_t dataStride = stride, dataBytes = bytes;
        if (hp5000) {
          if (pass == 0 && p == gPlaneCount - 1) planeIndex = p - 1;
          if (!lowMode && gHpRowBuffer && gHpDoubleWidthActive && (bytes + 1) / 2 <= gHpRowBufferSize) {
            dataBytes = (bytes + 1) / 2;
            SplitRowParity(plane, bytes, stride, pass, gHpRowBuffer);
            data = gHpRowBuffer;
            dataStride = 1;
          } else if (lowMode && gHpRowBuffer && !gHpDoubleWidthActive && bytes * 2 <= gHpRowBufferSize) {
            dataBytes = bytes * 2;
            if (pass == 0) DoubleRowPixels(plane, bytes, stride, gHpRowBuffer);
            data = gHpRowBuffer;
            dataStride = 1;
          }
        }
        if (variableDots) RemapDotCodes((uint8_t*)data, dataBytes, dataStride, small, large);
        uint32_t flags = OUTPUT_TO_PORT;
        int32_t firstLead = 0;
        int copyFlag = copyWanted;
        if (shifted) {
          flags |= OUTPUT_NO_RTL_COPY;
          firstLead = lead;
          copyFlag = 0;
        }
        if (!portSilent) {
          int ok = compressed
                       ? WriteCompressedRasterRow(data, dataBytes, firstLead, dataStride, gOutputHandle, flags,
                                                  planeIndex, copyFlag)
                       : WriteRasterRow(data, dataBytes, firstLead, dataStride, gOutputHandle, flags, planeIndex,
                                        copyFlag);
          if (!ok) return 0;
        }
        if (pass != 0) continue;
        int toCopy = shifted && copyWanted && (!lowMode || repetition == 0);
        if (!separations && !toCopy) continue;
        // The copy and the separation files take the row as rendered, with
        // its own plane index, so that each row still ends with "W".
        uint32_t second = (separations ? OUTPUT_TO_SEPARATIONS : 0) | (toCopy ? OUTPUT_TO_RTL_COPY : 0);
        const uint8_t* start = plane + (size_t)skip * stride;
        int ok = compressed ? WriteCompressedRasterRow(start, bytes - skip, 0, stride, 0, second, p, toCopy)
                            : WriteRasterRow(start, bytes - skip, 0, stride, 0, second, p, toCopy);
        if (!ok) return 0;
      }
    }
  }
  return 1;
}

// ---- raster set-up commands ----

int SendRasterResolution(int dpi) {
  char text[32];
  int n = snprintf(text, sizeof text, "%c*t%dR", ESC, dpi);
  return SendFamilyBytes(OUTPUT_TO_PORT, text, (uint32_t)n);
}

int SendRasterYOffset(int32_t rows) {
  return SendFamilyText(OUTPUT_TO_PORT | OUTPUT_NO_RTL_COPY, "%c*b%ldY", ESC, (long)rows);
}

// Plotter units (1016 per inch) of a pixel length, rounded up to whole
// inches, one more inch when less than an eighth of one is left over.
static long PlotLength(int32_t pixels, int dpi) {
  if (dpi <= 0) dpi = 300;
  long units = DivideRounded((int32_t)((int64_t)pixels * 10 * 1016 / dpi), 10);
  long rounded = (units / 1016 + 1) * 1016;
  if (units % 1016 >= 889) rounded += 1016;
  return rounded;
}

int SendHpglPlotSetup(int32_t widthPx, int32_t heightPx, int dpi, uint32_t flags) {
  long a = PlotLength(widthPx, dpi), b = PlotLength(heightPx, dpi);
  char text[160];
  int n = 0;
  if (Printer == PRINTER_HP || Printer == PRINTER_ROLAND) n += snprintf(text + n, sizeof text - n, "BP5,1");
  else n += snprintf(text + n, sizeof text - n, "%c%%0BBP5,1", ESC);
  if (Printer == PRINTER_HP && HPNoCut) n += snprintf(text + n, sizeof text - n, "EC1");
  if (Printer == PRINTER_HP) n += snprintf(text + n, sizeof text - n, "IW;IN;");
  n += snprintf(text + n, sizeof text - n, "PS%ld,", b);
  if (Printer == PRINTER_ROLAND) n += snprintf(text + n, sizeof text - n, "%ld;", a);
  return SendFamilyBytes(flags, text, (uint32_t)n);
}

// Planes the raster start announces.
static int RasterStartPlanes() {
  if (Printer == PRINTER_QUOREL) return gPlaneCount;
  int zelko = Printer == PRINTER_ZELKO, roland = Printer == PRINTER_ROLAND;
  int n = (zelko && (gZelkoFlags & 0x14)) || IsHp5000() ||
                  (roland && (gRolandFlags & (ROLAND_6_COLOURS | ROLAND_8_COLOURS)))
              ? 6
              : 4;
  if ((zelko && (gZelkoFlags & 0x20)) || (roland && (gRolandFlags & ROLAND_8_COLOURS))) n = 8;
  if (zelko && (gZelkoFlags & 0x02)) n = 5;
  if (zelko && (gZelkoFlags & 0x08)) n = 7;
  return n;
}

int SendRtlRasterStart(int32_t widthPx, int32_t heightRows, int dpi, int32_t yOffset, uint32_t flags) {
  int zelkoPadded = Printer == PRINTER_ZELKO && gZelkoSeries != ZELKO_MUTOH_SERIES;
  int hp5000 = IsHp5000();
  int copyAllowed = !(flags & OUTPUT_NO_RTL_COPY) && RtlCopyWanted();
  uint32_t extra = SeparationFilesOn() && !(flags & OUTPUT_NO_RTL_COPY) ? kSeparationsOnly : 0;
  int32_t width = widthPx;
  if (zelkoPadded) width = (width + 31) / 32 * 32;
  if (Printer == PRINTER_ROLAND && (gRolandFlags & ROLAND_VARIABLE_DOTS) &&
      (Finish != FINISH_NORMAL || (gJobRecord.kind & JOB_LAYOUT_PAGE)))
    width = (width + 1) / 2;

  char text[600];
  int n = 0;
  n += snprintf(text + n, sizeof text - n, Printer == PRINTER_ROLAND ? "%c*v1N" : "%c%%0A", ESC);
  if (zelkoPadded) n += snprintf(text + n, sizeof text - n, "%c%%v1N", ESC);
  n += snprintf(text + n, sizeof text - n, "%c&a1N", ESC);
  if (Printer == PRINTER_HP || zelkoPadded) n += snprintf(text + n, sizeof text - n, "%c*t%dR", ESC, dpi);
  int failed = Send(text, (uint32_t)n, flags);
  if (!failed && extra) failed = Send(text, (uint32_t)n, extra);

  uint32_t widthFlags = flags;
  if (!failed && hp5000 && gHpDoubleWidthActive) {
    n = snprintf(text, sizeof text, "%c*r%ldS", ESC, (long)width);
    if ((flags & OUTPUT_TO_PORT) && copyAllowed) failed = Send(text, (uint32_t)n, OUTPUT_TO_RTL_COPY);
    if (!failed && extra) failed = Send(text, (uint32_t)n, extra);
    width = ((width + 1) / 2 + 7) / 8 * 8;
    widthFlags |= OUTPUT_NO_RTL_COPY;
  }
  if (!failed) failed = SendFamilyText(widthFlags, "%c*r%ldS", ESC, (long)width);
  // The separation files are read back as printer-ready jobs: like the copy
  // they carry the raster size (the double width sent them its own above).
  if (!failed && extra && !(hp5000 && gHpDoubleWidthActive))
    failed = SendFamilyText(extra, "%c*r%ldS", ESC, (long)width);
  if (!failed) {
    if (Printer == PRINTER_ROLAND || (Printer == PRINTER_ZELKO && !zelkoPadded))
      failed = SendFamilyText(flags, "%c*r%ldT", ESC, (long)heightRows);
    else if (copyAllowed)
      failed = SendFamilyText(OUTPUT_TO_RTL_COPY, "%c*r%ldT", ESC, (long)heightRows);
  }
  if (!failed && extra && heightRows > 0)
    failed = SendFamilyText(extra, "%c*r%ldT", ESC, (long)heightRows);
  if (!failed && Printer == PRINTER_ROLAND && yOffset > 0)
    failed = SendFamilyText(flags | OUTPUT_NO_RTL_COPY, "%c*p%ldY", ESC, (long)yOffset);
  if (failed) return 1;

  int planes = RasterStartPlanes();
  int rowsFramed = RowsFramed();
  n = 0;
  if (!hp5000) n += snprintf(text + n, sizeof text - n, "%c*r-%dU", ESC, planes);
  n += snprintf(text + n, sizeof text - n, "%c*b%dM", ESC, zelkoPadded && !rowsFramed ? 4 : 0);
  if (hp5000) {
    n += snprintf(text + n, sizeof text - n, "%c*g%dW", ESC, planes * 8 + 4);
    const uint8_t head[4] = {7, (uint8_t)planes, 1, 0};
    memcpy(text + n, head, 4);
    n += 4;
    for (int i = 0; i < planes; ++i) {
      const uint8_t plane[8] = {2, 88, 2, 88, 0, 4, 1, (uint8_t)(i < 4 ? i : i + 48)};
      memcpy(text + n, plane, 8);
      n += 8;
    }
  }
  n += snprintf(text + n, sizeof text - n, "%c*r0A", ESC);
  failed = Send(text, (uint32_t)n, flags);
  if (!failed && extra) failed = Send(text, (uint32_t)n, extra);
  if (failed || !zelkoPadded || rowsFramed) return failed;

  // The raw rows follow as one block: its declared length is the bytes the
  // row writer sends per plane row (the leading offset bytes and the pad to
  // a multiple of 4 included, also when the offset straddles a byte) times
  // planes and rows, plus the four bytes of the row width.
  int32_t rowBytes = ZelkoRawRowBytes(widthPx, flags);
  double total = (double)rowBytes * planes * heightRows + 4;
  n = snprintf(text, sizeof text, "%c*b%.0fW", ESC, total);
  uint32_t rowWidth = (uint32_t)rowBytes * 8;
  const uint8_t widthBytes[4] = {(uint8_t)rowWidth, (uint8_t)(rowWidth >> 8), (uint8_t)(rowWidth >> 16),
                                 (uint8_t)(rowWidth >> 24)};
  memcpy(text + n, widthBytes, 4);
  n += 4;
  failed = Send(text, (uint32_t)n, flags);
  if (!failed && extra) failed = Send(text, (uint32_t)n, extra);
  return failed;
}

int32_t ZelkoRawRowBytes(int32_t widthPx, uint32_t flags) {
  int bits = PrintedPixelBits(0);
  int32_t lead = 0, pixels = widthPx;
  // The port's rows carry the left offset as leading bytes; the copy's own
  // raster start is for the page alone.
  if ((flags & OUTPUT_TO_PORT) && gOutputLeftOffsetPx > 0 && widthPx >= gOutputLeftOffsetPx) {
    lead = (gOutputLeftOffsetPx + 7) / 8;
    pixels = widthPx - gOutputLeftOffsetPx;
  }
  int32_t bytes = lead + PlaneRowBytes(pixels, bits);
  return bytes + PadTo4(bytes);
}

// ---- row converters ----

// Small and large dot codes of printer-ready data that carry dot codes. The
// job header keeps no dot-code flags yet, so there is nothing to remap.
static void JobDataDotCodes(int* small, int* large) { *small = *large = 0; }

// 8 expanded values per packed byte, bit 7 first.
struct ExpandTable {
  uint64_t values[256];
  ExpandTable() {
    for (int b = 0; b < 256; ++b) {
      uint64_t v = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b & (0x80 >> bit)) v |= (uint64_t)0xFF << (8 * bit);
      values[b] = v;
    }
  }
};
static const ExpandTable kExpand;

uint8_t* ExpandPackedPixels(const uint8_t* packed, uint8_t* out, int32_t byteCount, int outStep, int smooth,
                            int remapDots, int display, int nibbles) {
  if (!out || byteCount <= 0) return out;
  if (outStep < 1) outStep = 1;
  // The band path's case: one byte per pixel, nothing else.
  if (outStep == 1 && !smooth && !remapDots && !nibbles) {
    if (!packed) {
      memset(out, 0, (size_t)byteCount * 8);
    } else {
      for (int32_t k = 0; k < byteCount; ++k) memcpy(out + (size_t)k * 8, &kExpand.values[packed[k]], 8);
    }
    return out + (size_t)byteCount * 8;
  }
  int small = 0, large = 0;
  int remap = remapDots && !gDisplayMode && !display;
  if (remapDots) JobDataDotCodes(&small, &large);
  int smoothing = smooth && (display || gDisplayMode || !remapDots);
  for (int32_t k = 0; k < byteCount; ++k) {
    uint8_t b = packed ? packed[k] : 0;
    if (remap && b) {
      uint8_t r = 0;
      for (int shift = 6; shift >= 0; shift -= 2) {
        int field = (b >> shift) & 3;
        if (field && field == small) field = 1;
        else if (field && field == large) field = 3;
        r = (uint8_t)(r | (field << shift));
      }
      b = r;
    }
    uint8_t values[8];
    int count;
    if (nibbles) {
      values[0] = (uint8_t)(((b >> 4) & 7) * 32);
      values[1] = (uint8_t)((b & 7) * 32);
      count = 2;
    } else {
      for (int bit = 0; bit < 8; ++bit) values[bit] = (b & (0x80 >> bit)) ? 0xFF : 0;
      count = 8;
    }
    if (smoothing) {
      if (display) {
        for (int i = 0; i + 1 < count; i += 2) {
          uint8_t first = values[i], second = values[i + 1];
          values[i / 2] = first == second ? first : second ? 85 : 170;
        }
        count /= 2;
      } else {
        for (int i = 0; i + 1 < count; i += 2)
          if (values[i] != values[i + 1] && values[i + 1] == 0) values[i + 1] = 255;
      }
    }
    for (int i = 0; i < count; ++i) {
      if (outStep == 3) {
        uint8_t v = (uint8_t)(255 - values[i]);
        out[0] = out[1] = out[2] = v;
        out += 3;
      } else {
        *out = values[i];
        out += outStep;
      }
    }
  }
  return out;
}

void ConvertSeparationRow(uint8_t* row, int32_t count, int bitsPerPixel) {
  if (!row || count <= 0) return;
  if (bitsPerPixel == 1) ReverseBitsInBytes(row, count);
  else if (bitsPerPixel == 8)
    for (int32_t i = 0; i < count; ++i) row[i] = gInvertTable[row[i]];
}
