// The Mimaki family's raster commands: the job set-up (the "MP" head block,
// units, dot size, page start), then every colour row as a raster of one
// line with its horizontal position; plane 0 first advances the paper one
// row. The job ends with the form feed of the output job's close. Numbers
// are little-endian. Separation files get their rows through the RTL
// writer, which calls the row writer for them with its own flags.
#include "output/Output.h"
#include "output/FamilyInternal.h"
#include "output/WriterNeighbours.h"
#include "shell/SettingsVariables.h"

enum { MIMAKI_UNIT_BASE = 8640, MAX_PLAIN_PIECE = 1024 };

// Colour code and density of each plane in ink order: black, cyan, magenta,
// yellow, light cyan, light magenta.
static const uint8_t kPlaneColours[6][2] = {{0, 0}, {2, 0}, {1, 0}, {4, 0}, {2, 1}, {1, 1}};

// The dot code of the dot-size selection (resolution row 4904..4916).
static uint8_t MimakiDotCode(int selection) {
  switch (selection) {
  case 4904: case 4906: case 4908: return 1;
  case 4905: case 4907: case 4909: return 16;
  case 4910: case 4912: case 4914: return 2;
  default: return 17;
  }
}

static void Put16(uint8_t*& out, uint32_t value) {
  *out++ = (uint8_t)value;
  *out++ = (uint8_t)(value >> 8);
}

static void Put32(uint8_t*& out, uint32_t value) {
  Put16(out, value);
  Put16(out, value >> 16);
}

// A command of ESC, its letters and a 4-byte parameter block holding value.
static int SendLongCommand(const char* letters, uint32_t value, uint32_t flags) {
  uint8_t text[16], *out = text;
  *out++ = ESC;
  for (const char* c = letters; *c; ++c) *out++ = (uint8_t)*c;
  *out++ = 4;
  *out++ = 0;
  Put32(out, value);
  return SendFamilyBytes(flags, text, (uint32_t)(out - text));
}

int StartMimakiJob(const int32_t*, const int32_t* heights, int32_t topOffset, const uint32_t* resolution) {
  uint32_t x = resolution[0] ? resolution[0] : 1, y = resolution[1] ? resolution[1] : 1;
  uint8_t block[64], *out = block;
  const uint8_t reset[] = {ESC, '@', ESC, '@', 'M', 'P'};
  for (uint8_t byte : reset) *out++ = byte;
  *out++ = (uint8_t)gMimakiHeadByte;
  *out++ = gMimakiUnidirectional ? 0 : 1;
  *out++ = 0xFF;
  *out++ = gMimakiSecondSwitch ? 1 : 0;
  for (int i = 0; i < 5; ++i) *out++ = 0xFF;
  const uint8_t units[] = {ESC, '(', 'U', 5, 0};
  for (uint8_t byte : units) *out++ = byte;
  *out++ = (uint8_t)(MIMAKI_UNIT_BASE / y);
  *out++ = (uint8_t)(MIMAKI_UNIT_BASE / y);
  *out++ = (uint8_t)(MIMAKI_UNIT_BASE / x);
  Put16(out, MIMAKI_UNIT_BASE);
  const uint8_t dot[] = {ESC, '(', 'e', 2, 0, 0};
  for (uint8_t byte : dot) *out++ = byte;
  *out++ = MimakiDotCode(gMimakiDotSelection);
  int failed = SendFamilyBytes(OUTPUT_TO_PORT, block, (uint32_t)(out - block));
  if (!failed && RtlCopyWanted()) failed = SendLongCommand("(C", (uint32_t)heights[1], OUTPUT_TO_RTL_COPY);
  if (!failed) failed = SendLongCommand("(V", 0, OUTPUT_TO_PORT);
  if (!failed && topOffset) failed = SendLongCommand("(v", (uint32_t)topOffset, OUTPUT_TO_PORT | OUTPUT_NO_RTL_COPY);
  return failed ? 1 : 0;
}

int WriteMimakiRow(const uint8_t* data, int32_t length, int32_t plainLength, int32_t lead, int32_t stride,
                   uint32_t flags, int plane, int compressed) {
  uint8_t header[32], *out = header;
  if (plane == 0) {
    const uint8_t advance[] = {ESC, '(', 'v', 2, 0, 1, 0};
    for (uint8_t byte : advance) *out++ = byte;
  }
  const uint8_t position[] = {ESC, '(', '$', 4, 0};
  for (uint8_t byte : position) *out++ = byte;
  Put32(out, (uint32_t)(lead > 0 ? lead : 0) * 8);
  const uint8_t* colour = kPlaneColours[plane >= 0 && plane < 6 ? plane : 0];
  *out++ = ESC;
  *out++ = 'i';
  *out++ = (uint8_t)(colour[0] + 16 * colour[1]);
  *out++ = compressed ? 1 : 0;
  *out++ = (gMimakiFlags & MIMAKI_VARIABLE_DOTS) ? 2 : 1;
  Put16(out, (uint32_t)plainLength);
  Put16(out, 1);
  if (WriteOutputBytes((flags & OUTPUT_TO_PORT) ? gOutputHandle : 0, header, (uint32_t)(out - header), flags))
    return 0;
  if (compressed || stride == 1)
    return !WriteOutputBytes((flags & OUTPUT_TO_PORT) ? gOutputHandle : 0, data, (uint32_t)length, flags);
  uint8_t piece[MAX_PLAIN_PIECE];
  for (int32_t done = 0; done < length;) {
    int32_t n = length - done < MAX_PLAIN_PIECE ? length - done : MAX_PLAIN_PIECE;
    for (int32_t i = 0; i < n; ++i) piece[i] = data[(size_t)(done + i) * stride];
    if (WriteOutputBytes((flags & OUTPUT_TO_PORT) ? gOutputHandle : 0, piece, (uint32_t)n, flags)) return 0;
    done += n;
  }
  return 1;
}
