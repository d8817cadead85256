// HP special print: after the PJL header an HP job takes over the printer's
// pass pattern with a binary print-mode record (passes, paper advance,
// carriage speed and pass masks). The 1000-3000 Series get one record after
// a PJL PRINTMODE line; the 5000 Series gets a stream of tagged, checksummed
// records with a pass mask, read from an installed mask file or generated.
// Every number in the records is big-endian.
#include "output/Output.h"
#include "output/OutputWriter.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/ByteOrder.h"
#include "shell/MainWindow.h"
#include "shell/MessagesWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The identification each model sends: model, product number (6 characters),
// product code (10 letters).
static const struct {
  int model;
  char number[7];
  char code[11];
} kHpProducts[] = {
    {HP_1000, "QM1000", "QMARCHJETA"}, // 1000 Series
    {HP_2000, "QM2000", "QMARCHJETB"}, // 2000 Series
    {HP_3000, "QM3000", "QMARCHJETC"}, // 3000 Series
    {HP_5000, "QM5000", "QMARCHVARW"}, // 5000 Series (tagged records)
};

static const char kMaskSignature[17] = "VarWarePlus Mask";
enum { MASK_HEADER_SIZE = 52, GENERATED_MASK_WIDTH = 32, GENERATED_MASK_HEIGHT = 512 };

static void CopyProduct(uint8_t* out, int model, int numberAt, int codeAt) {
  for (const auto& row : kHpProducts)
    if (row.model == model) {
      memcpy(out + numberAt, row.number, 6);
      memcpy(out + codeAt, row.code, 10);
    }
}

uint32_t ComputeCksum(const uint8_t* data, uint32_t length) {
  static uint32_t table[256];
  if (!table[1])
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i << 24;
      for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
      table[i] = crc;
    }
  uint32_t crc = 0;
  for (uint32_t i = 0; i < length; ++i) crc = crc << 8 ^ table[(crc >> 24 ^ data[i]) & 0xFF];
  for (uint32_t rest = length; rest; rest >>= 8) crc = crc << 8 ^ table[(crc >> 24 ^ rest) & 0xFF];
  return ~crc;
}

// The 16-bit mask of pass p of P: one bit per sixteenth column it prints.
static uint32_t PassMask(int p, int passes) {
  uint32_t mask = 0;
  for (int b = p; b < 16; b += passes) mask |= 1u << (15 - b);
  return mask;
}

// One tagged record: tag, length (checksum and payload), checksum, payload
// (already at out + 12). The start and end records carry four zero bytes.
static int PutTaggedRecord(uint8_t* out, const char* tag, uint32_t payloadLength) {
  memcpy(out, tag, 4);
  if (!payloadLength) {
    memset(out + 4, 0, 4);
    return 8;
  }
  PutBe32(out + 4, payloadLength + 4);
  PutBe32(out + 8, ComputeCksum(out + 12, payloadLength));
  return 12 + (int)payloadLength;
}

int SendHpVarwareHeader(uint8_t* buffer, HpMaskHeader* mask) {
  static const char kLanguage[] = "@PJL ENTER LANGUAGE=HPVarwarePlus\r\n";
  int length = (int)sizeof kLanguage - 1;
  memcpy(buffer, kLanguage, (size_t)length);
  uint8_t* out = buffer + length;
  int P = mask->passes;
  out += PutTaggedRecord(out, "rscb", 0);

  uint8_t* payload = out + 12;
  memset(payload, 0, 24);
  payload[1] = 6;
  payload[10] = 10;
  payload[22] = 1;
  CopyProduct(payload, HP_5000, 2, 11);
  out += PutTaggedRecord(out, "rghd", 24);

  payload = out + 12;
  memset(payload, 0, 16);
  payload[0] = HPUVInks ? 2 : 1;
  for (int i = 0; i < 6; ++i) PutBe16(payload + 4 + 2 * i, 5000);
  out += PutTaggedRecord(out, "rshd", 16);

  payload = out + 12;
  memset(payload, 0, 20);
  PutBe32(payload, 1);
  PutBe16(payload + 4, (uint32_t)mask->speed);
  PutBe16(payload + 6, HPBiDirectional ? 4 : 2);
  PutBe32(payload + 8, (uint32_t)mask->advance);
  PutBe32(payload + 12, (uint32_t)mask->microShift);
  out += PutTaggedRecord(out, "rgph", 20);

  memset(out + 12, 0, 4);
  out += PutTaggedRecord(out, "rsph", 4);

  payload = out + 12;
  memset(payload, 0, 16);
  PutBe32(payload, (uint32_t)P);
  PutBe32(payload + 4, (uint32_t)(mask->advance * P));
  PutBe32(payload + 8, (uint32_t)mask->width);
  payload[13] = 1;
  payload[14] = 1;
  payload[15] = P < 4 ? 1 : 2;
  uint8_t* data = payload + 16;
  DWORD read = 0;
  if (mask->file != INVALID_HANDLE_VALUE && ReadFile(mask->file, data, (DWORD)mask->dataSize, &read, nullptr) &&
      read == (DWORD)mask->dataSize) {
    char text[128];
    if (LoadStringA(gResourceInstance, IDS_SPECIAL_PRINT_MASK_IN_USE, text, sizeof text) > 0) ShowMessageLine(0, text);
  } else {
    // Every row of pass i: byte x belongs to pass ((i + x mod P) mod P) + 1.
    // All H declared rows are sent, so the length the record declares is the
    // length it has even when P does not divide the mask height.
    for (int i = 0; i < P; ++i)
      for (int row = 0; row < mask->height; ++row, data += mask->width)
        for (int x = 0; x < mask->width; ++x) data[x] = (uint8_t)((i + x % P) % P + 1);
  }
  out += PutTaggedRecord(out, "rsmd", 16 + (uint32_t)mask->dataSize);
  out += PutTaggedRecord(out, "recb", 0);
  return (int)(out - buffer);
}

// The 1000-3000 Series record after its PJL line.
static int SendHpPrintModeRecord(uint8_t* buffer, const HpMaskHeader* mask) {
  int P = mask->passes, hp1000 = HPModel == HP_1000;
  int parameters = hp1000 ? 14 : 10;
  int passTable = hp1000 ? 1036 : 12 + 2 * P;
  int size = 28 + parameters + 22 * P + passTable * P + 4;
  int length = sprintf((char*)buffer, "@PJL PRINTMODE FORMAT:BINARY SIZE=%d\r\n", size);
  uint8_t* out = buffer + length;
  memset(out, 0, (size_t)size);

  PutBe16(out, (uint32_t)(28 + parameters));
  out[3] = 6;
  out[10] = 1;
  out[11] = 10;
  CopyProduct(out, HPModel, 4, 12);
  out[24] = 2;
  out[25] = 1;
  out[26] = gOutputResolution[0] == 300 ? 1 : 2;
  out[27] = 1;
  out += 28;

  if (hp1000) {
    for (int i = 0; i < 4; ++i) PutBe16(out + 4 + 2 * i, 10);
    out[12] = out[13] = (uint8_t)P;
  } else {
    memset(out, 1, 4);
    out[8] = out[9] = (uint8_t)P;
  }
  out += parameters;

  uint8_t direction = hp1000 ? (HPBiDirectional == 1 ? 4 : 2) : (HPBiDirectional == 1 ? 1 : 0);
  for (int p = 0; p < P; ++p, out += 22) {
    out[0] = (uint8_t)p;
    out[1] = 1;
    PutBe16(out + 2, 22);
    PutBe16(out + 4, (uint32_t)mask->speed);
    out[6] = direction;
    PutBe32(out + 12, (uint32_t)mask->microShift);
    PutBe16(out + 16, (uint32_t)mask->advance);
    if (p) memset(out + 18, p, 4);
  }

  for (int p = 0; p < P; ++p, out += passTable) {
    uint32_t passMask = PassMask(p, P);
    PutBe16(out, (uint32_t)p);
    if (hp1000) {
      PutBe16(out + 4, 1036);
      PutBe16(out + 8, 16);
      PutBe16(out + 10, 512);
      for (int i = 0; i < 512; ++i) PutBe16(out + 12 + 2 * i, passMask);
    } else {
      PutBe16(out + 2, (uint32_t)passTable);
      out[4] = 1;
      PutBe16(out + 6, (uint32_t)mask->advance);
      PutBe16(out + 8, (uint32_t)P);
      out[10] = 16;
      for (int i = 0; i < P; ++i) PutBe16(out + 12 + 2 * i, passMask);
    }
  }
  out[0] = out[1] = 0xFF;
  return length + size;
}

int SendHpPrintMode(uint8_t* buffer, HpMaskHeader* mask) {
  int model = HPModel, hp5000 = model == HP_5000;
  int P = mask->passes;
  int N = model == HP_1000 ? 512 : hp5000 ? mask->height : 240;
  if (hp5000 && P > 0) N -= N % P;
  // No passes (the setting's start value) would divide by zero below.
  if (P < 1 || P > 12 || N < 1 || (!hp5000 && N % P)) {
    gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    ReportJobError(IDS_SPECIAL_PRINT_INVALID, IDS_CAPTION_ERROR, 0, 1);
    return 0;
  }
  int fast = model == HP_1000 || hp5000;
  int speed = fast ? 32000 : HPUVInks ? 10672 : 20000;
  speed /= (16 + P - 1) / P;
  speed = speed < (fast ? 4000 : 2833) ? speed : (fast ? 4000 : 2833);
  int speedSwitch = (int16_t)(MaxCarriageSpeed & 0xFFFF), maxSpeed = (int16_t)(MaxCarriageSpeed >> 16);
  if (speedSwitch && maxSpeed) speed = maxSpeed;
  if (fast) {
    int32_t s = DivideRounded(speed * 6 / 10, 100) * 10000;
    speed = s / 60 + (s / 6 % 10 >= 5);
  }
  int advance = N / P;
  if (model == HP_1000) advance = advance / 64 * 64 > 64 ? advance / 64 * 64 : 64;
  if (gOutputResolution[0] == 300 && !hp5000) advance /= 2;
  int m = HPMicroUnits, shift = 0;
  if (m > 0 && fast) {
    shift = -m;
  } else if (m > 0) {
    int k = (m + 19) / 20;
    shift = 20 * k - m;
    advance -= k;
  } else if (m < 0) {
    shift = -m;
  }
  mask->speed = speed;
  mask->advance = advance;
  mask->microShift = shift;
  return hp5000 ? SendHpVarwareHeader(buffer, mask) : SendHpPrintModeRecord(buffer, mask);
}

// Opens hpmask<P>.msk of the program folder, else of its "system" folder,
// and keeps it when its header is valid and the file holds the data it
// declares (all sizes checked in 64 bits).
static HANDLE OpenHpMaskFile(HpMaskHeader* mask) {
  char path[300];
  for (const char* folder : {"", "system\\"}) {
    snprintf(path, sizeof path, "%s%shpmask%d.msk", gProgramDir, folder, (int)HPPasses);
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
    path[0] = 0;
  }
  if (!path[0]) return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  uint8_t header[MASK_HEADER_SIZE];
  DWORD read = 0, high = 0;
  DWORD low = GetFileSize(file, &high);
  int64_t fileSize = (int64_t)high << 32 | low;
  bool valid = ReadFile(file, header, sizeof header, &read, nullptr) && read == sizeof header &&
               memcmp(header, kMaskSignature, 17) == 0;
  int64_t width = valid ? (int32_t)GetLe32(header + 24) : 0, height = valid ? (int32_t)GetLe32(header + 28) : 0;
  int64_t passes = valid ? (int32_t)GetLe32(header + 32) : 0, size = valid ? GetLe32(header + 36) : 0;
  valid = valid && width > 0 && height > 0 && passes == HPPasses && size == width * height * passes &&
          size <= fileSize - MASK_HEADER_SIZE;
  if (!valid) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  mask->width = (int32_t)width;
  mask->height = (int32_t)height;
  mask->dataSize = size;
  return file;
}

int LoadHpDitherMasks(int model5000) {
  int P = (int)HPPasses;
  HpMaskHeader mask = {GENERATED_MASK_WIDTH, GENERATED_MASK_HEIGHT, P, 0, INVALID_HANDLE_VALUE, 0, 0, 0};
  if (model5000) mask.file = OpenHpMaskFile(&mask);
  if (mask.file == INVALID_HANDLE_VALUE) mask.dataSize = (int64_t)GENERATED_MASK_WIDTH * GENERATED_MASK_HEIGHT * (P > 0 ? P : 0);
  int64_t size = (int64_t)(P > 0 ? P : 0) * 48 + 192 + 16;
  if (!model5000) size -= 8 + 12;
  if (HPModel == HP_1000) size += (int64_t)(P > 0 ? P : 0) * 1036;
  size += model5000 ? mask.dataSize + 28 : 1024;
  uint8_t* buffer = size < 0x7FFFFFFF ? (uint8_t*)malloc((size_t)size) : nullptr;
  int written = 0;
  if (!buffer) {
    ReportJobError(IDS_SPECIAL_PRINT_NO_MEMORY, IDS_CAPTION_MEMORY, 0, 0);
  } else {
    int length = SendHpPrintMode(buffer, &mask);
    static const char kUniversalExit[] = "\x1B%-12345X";
    if (length > 0 && !WriteOutputBytes(gOutputHandle, buffer, (uint32_t)length, 0x202) &&
        !WriteOutputBytes(gOutputHandle, kUniversalExit, sizeof kUniversalExit - 1, 0x202))
      written = 1;
  }
  if (mask.file != INVALID_HANDLE_VALUE) CloseHandle(mask.file);
  free(buffer);
  return written;
}
