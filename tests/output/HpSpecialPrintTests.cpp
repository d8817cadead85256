// HP special print: the print-mode record of each model byte for byte, the
// 5000 Series tagged records with lengths and checksums that agree with
// their payloads (the checksum against coreutils' cksum), pass masks that
// print every column once, set-ups the printer cannot take refused with
// their message and no record, and mask files used only when valid.
#include <catch2/catch.hpp>

#include <cstdlib>
#include <string>

#include "FamilyTestSupport.h"
#include "resources/plovadlg.h"
#include "shell/MainWindow.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"

namespace {

// The result is 32 bits wide and unsigned, so Big32 can shift the upper half by 16 without
// reaching a sign bit.
uint32_t Big16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }

// The HP settings a case changes, put back afterwards.
struct SavedHpSettings {
  // As a member this is destroyed after the destructor body below has run, so the general output
  // settings, with the whole job record, are put back last.
  SavedOutputSettings output;
  int16_t bi = HPBiDirectional, uv = HPUVInks;
  int32_t passes = HPPasses, micro = HPMicroUnits, speed = MaxCarriageSpeed;
  uint32_t state = gJobRecord.state;
  char programDir[256];
  SavedHpSettings() { memcpy(programDir, gProgramDir, sizeof programDir); }
  ~SavedHpSettings() {
    HPBiDirectional = bi, HPUVInks = uv, HPPasses = passes, HPMicroUnits = micro, MaxCarriageSpeed = speed;
    gJobRecord.state = state;
    memcpy(gProgramDir, programDir, sizeof programDir);
  }
};

// The record SendHpPrintMode builds for the current settings.
Bytes BuildRecord(int passes, int* length, HpMaskHeader* mask) {
  // One megabyte is ample: the largest record built here, 5000 Series with 6 passes, has 32 * 512
  // * 6 = 98304 mask bytes and little else. The mask header starts as 32 x 512 for each pass with
  // no file open, so the pattern is generated rather than read.
  Bytes buffer(1 << 20);
  *mask = {32, 512, passes, (int64_t)32 * 512 * passes, INVALID_HANDLE_VALUE, 0, 0, 0};
  *length = SendHpPrintMode(buffer.data(), mask);
  // A length of zero or less leaves an empty buffer, so that a caller's length check fails before
  // any byte is looked at.
  buffer.resize(*length > 0 ? (size_t)*length : 0);
  return buffer;
}

// The pass masks of one record: every one of the 16 columns in exactly one pass.
void CheckMasksCoverEveryColumnOnce(const std::vector<uint32_t>& masks) {
  // The union catches both errors: a column already in it is printed twice, and one missing at the
  // end is never printed. The four masks 0x1111, 0x2222, 0x4444 and 0x8888 would pass.
  uint32_t all = 0;
  for (uint32_t mask : masks) {
    CHECK((all & mask) == 0);
    all |= mask;
  }
  CHECK(all == 0xFFFF);
}

// The payload is held without its checksum. A record of length zero carries no checksum, so that
// field is set only when there is a payload.
struct TaggedRecord {
  std::string tag;
  Bytes payload;
  uint32_t checksum;
};

// Walks the 5000 Series stream after its PJL line; false when a record's
// length runs past the end.
bool SplitTaggedRecords(const Bytes& stream, size_t at, std::vector<TaggedRecord>* records) {
  // Each record starts with eight bytes, a four-letter tag and a big-endian length. The length
  // counts the checksum too: a payload of 24 bytes is declared as 28.
  while (at + 8 <= stream.size()) {
    TaggedRecord record;
    record.tag.assign(stream.begin() + at, stream.begin() + at + 4);
    uint32_t length = Big32(&stream[at + 4]);
    at += 8;
    if (length) {
      // Both limits are tested before the checksum is read, so a wrong length cannot lead past the
      // end of the stream.
      if (length < 4 || at + length > stream.size()) return false;
      record.checksum = Big32(&stream[at]);
      record.payload.assign(stream.begin() + at + 4, stream.begin() + at + length);
      at += length;
    }
    records->push_back(record);
  }
  // One to seven bytes left over are too few for a record head and make the split fail.
  return at == stream.size();
}

} // namespace

TEST_CASE("The print-mode record of the 1000-3000 Series holds each model's values", "[output][hpspecial]") {
  struct Case {
    // The high word of maxSpeed is a speed and its lowest bit switches it on: (1500 << 16) | 1
    // gives 1500, while 1500 << 16 leaves the speed derived from the passes.
    int model, passes, dpi, micro, bi, uv, maxSpeed;
    // The size adds the 28-byte identification, the parameters (14 bytes for the 1000 Series, else
    // 10), 22 bytes per pass, the mask tables and a 4-byte end mark. The 2000 Series with 5 passes
    // gives 28 + 10 + 110 + 110 + 4 = 262.
    int size, speed, advance, shift, direction, blockSize;
  } cases[] = {
      // 1000 Series, 8 passes: advance 512 / 8 = 64; speed min(32000 / 2, 4000), converted
      {HP_1000, 8, 600, 0, 1, 0, 0, 28 + 14 + 22 * 8 + 1036 * 8 + 4, 4000, 64, 0, 4, 42},
      // 1000 Series, one pass at 300 dpi: 32000 / 16; advance 512 halved; micro units shift back
      {HP_1000, 1, 300, 25, 0, 0, 0, 28 + 14 + 22 + 1036 + 4, 2000, 256, -25, 2, 42},
      // 2000 Series, 5 passes of 240 rows: 20000 / 4 capped at 2833; 30 micro units: k 2
      {HP_2000, 5, 600, 30, 1, 0, 0, 28 + 10 + 22 * 5 + 22 * 5 + 4, 2833, 46, 10, 1, 38},
      // 3000 Series with UV inks at 300 dpi, negative micro units, own speed
      {HP_3000, 4, 300, -7, 0, 1, (1500 << 16) | 1, 28 + 10 + 22 * 4 + 20 * 4 + 4, 1500, 30, 7, 0, 38},
      // 3000 Series, UV inks, no own speed: 10672 / 4
      {HP_3000, 4, 600, 0, 0, 1, 1500 << 16, 28 + 10 + 22 * 4 + 20 * 4 + 4, 2668, 60, 0, 0, 38},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, this puts the settings back after each case, also when a REQUIRE
    // throws.
    SavedHpSettings saved;
    HPModel = (int16_t)c.model, HPPasses = c.passes, HPMicroUnits = c.micro, HPBiDirectional = (int16_t)c.bi;
    HPUVInks = (int16_t)c.uv, MaxCarriageSpeed = c.maxSpeed;
    gOutputResolution[0] = gOutputResolution[1] = (uint32_t)c.dpi;
    INFO("model " << c.model << ", " << c.passes << " passes at " << c.dpi << " dpi");
    int length = 0;
    HpMaskHeader mask;
    Bytes bytes = BuildRecord(c.passes, &length, &mask);
    std::string line = "@PJL PRINTMODE FORMAT:BINARY SIZE=" + std::to_string(c.size) + "\r\n";
    // SIZE counts the binary part alone, whereas the returned length includes the PJL line in
    // front of it.
    REQUIRE(length == (int)(line.size() + c.size));
    REQUIRE(AsText(bytes).substr(0, line.size()) == line);
    const uint8_t* id = &bytes[line.size()];
    // The block size covers identification and parameters together, 28 + 14 = 42 or 28 + 10 = 38,
    // and so leads to the first pass entry.
    CHECK(Big16(id) == (uint32_t)c.blockSize);
    CHECK((id[2] == 0 && id[3] == 6 && id[10] == 1 && id[11] == 10 && id[24] == 2 && id[25] == 1 && id[27] == 1));
    int series = c.model == HP_1000 ? 1000 : c.model == HP_2000 ? 2000 : 3000;
    CHECK(std::string((const char*)id + 4, 6) == "QM" + std::to_string(series));
    // The content of this ten-byte field is left open; only capital letters may stand in it.
    CHECK(std::string((const char*)id + 12, 10).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos);
    CHECK(id[26] == (c.dpi == 300 ? 1 : 2));
    const uint8_t* parameters = id + 28;
    if (c.model == HP_1000)
      CHECK(Bytes(parameters, parameters + 14) == Bytes{0, 0, 0, 0, 0, 10, 0, 10, 0, 10, 0, 10, (uint8_t)c.passes, (uint8_t)c.passes});
    else
      CHECK(Bytes(parameters, parameters + 10) == Bytes{1, 1, 1, 1, 0, 0, 0, 0, (uint8_t)c.passes, (uint8_t)c.passes});
    const uint8_t* pass = id + c.blockSize;
    for (int p = 0; p < c.passes; ++p, pass += 22) {
      CHECK((pass[0] == p && pass[1] == 1 && Big16(pass + 2) == 22));
      CHECK(Big16(pass + 4) == (uint32_t)c.speed);
      CHECK(pass[6] == c.direction);
      // The shift is signed and stored as two's complement: -25 is 0xFFFFFFE7.
      CHECK((int32_t)Big32(pass + 12) == c.shift);
      CHECK(Big16(pass + 16) == (uint32_t)c.advance);
      // The pass number fills all four bytes: pass 3 gives 0x03030303.
      CHECK(Big32(pass + 18) == (p ? 0x01010101u * p : 0));
    }
    std::vector<uint32_t> masks;
    // The mask tables follow the last pass entry directly, which is where the loop above left the
    // pointer.
    const uint8_t* table = pass;
    for (int p = 0; p < c.passes; ++p) {
      CHECK(Big16(table) == (uint32_t)p);
      // A 1000 Series table has 512 words of 16 columns, and the other models have one word per
      // pass. This count also sets the step to the next table.
      int words = c.model == HP_1000 ? 512 : c.passes;
      if (c.model == HP_1000) {
        // Bytes 4 and 5 are the table length, 0x040C = 1036 = 12 + 2 * 512, and bytes 10 and 11
        // the 512 words.
        CHECK(Bytes(table, table + 12) == Bytes{0, (uint8_t)p, 0, 0, 0x04, 0x0C, 0, 0, 0, 16, 0x02, 0});
      } else {
        CHECK(Big16(table + 2) == (uint32_t)(12 + 2 * c.passes));
        CHECK((table[4] == 1 && table[5] == 0 && Big16(table + 6) == (uint32_t)c.advance));
        CHECK((Big16(table + 8) == (uint32_t)c.passes && table[10] == 16 && table[11] == 0));
      }
      // All words of a table must be equal, so the first one can stand for the whole pass in the
      // coverage check.
      masks.push_back(Big16(table + 12));
      for (int w = 1; w < words; ++w) CHECK(Big16(table + 12 + 2 * w) == masks.back());
      table += 12 + 2 * words;
    }
    CheckMasksCoverEveryColumnOnce(masks);
    // The end must agree exactly before the last four bytes are read, since a wrong table step
    // would place the pointer elsewhere.
    REQUIRE(table + 4 == bytes.data() + bytes.size());
    CHECK(Bytes(table, table + 4) == Bytes{0xFF, 0xFF, 0, 0});
  }
}

TEST_CASE("The checksum of the 5000 Series records is POSIX cksum", "[output][hpspecial]") {
  std::string folder = HostScratchFolder("hpspecial_tests");
  // The fixed seed gives the same payloads on every run, so a failure can be repeated.
  srand(19);
  // POSIX cksum also feeds the length into the sum, using only as many bytes as it needs. The
  // lengths therefore include zero, both sides of the step from one byte to two (255 and 256), and
  // values that take three.
  for (uint32_t length : {0u, 1u, 255u, 256u, 4097u, 65536u, 70001u}) {
    Bytes payload(length);
    for (uint8_t& byte : payload) byte = (uint8_t)(rand() >> 4);
    std::string path = folder + "payload" + std::to_string(length);
    REQUIRE(WriteFileContents(WinPath(path), AsText(payload)));
    std::string output;
    REQUIRE(RunHost("cksum " + path, &output) == 0);
    INFO(length << " bytes");
    // cksum prints the sum, the size and the name; strtoul stops at the first blank and so takes
    // the sum alone.
    CHECK(ComputeCksum(payload.data(), length) == strtoul(output.c_str(), nullptr, 10));
    DeleteFileA(WinPath(path).c_str());
  }
}

TEST_CASE("The 5000 Series stream declares the lengths and checksums of its payloads", "[output][hpspecial]") {
  struct Case {
    int passes, micro, bi, uv;
    // The advance is 512 divided by the passes and rounded down, and the shift is the micro units
    // with the sign turned: 15 becomes -15.
    int speed, advance, shift;
  } cases[] = {
      {4, 0, 1, 0, 4000, 128, 0},  // 512 rows in 4 passes
      {6, 15, 0, 1, 4000, 85, -15}, // 6 does not divide 512: 510 rows
      {1, 0, 0, 0, 2000, 512, 0},   // one pass: 32000 / 16
  };
  for (const Case& c : cases) {
    SavedHpSettings saved;
    HPModel = HP_5000, HPPasses = c.passes, HPMicroUnits = c.micro, HPBiDirectional = (int16_t)c.bi;
    HPUVInks = (int16_t)c.uv, MaxCarriageSpeed = 0;
    gOutputResolution[0] = gOutputResolution[1] = 600;
    INFO(c.passes << " passes");
    int length = 0;
    HpMaskHeader mask;
    Bytes bytes = BuildRecord(c.passes, &length, &mask);
    const std::string line = "@PJL ENTER LANGUAGE=HPVarwarePlus\r\n";
    REQUIRE(AsText(bytes).substr(0, line.size()) == line);
    std::vector<TaggedRecord> records;
    REQUIRE(SplitTaggedRecords(bytes, line.size(), &records));
    const char* tags[] = {"rscb", "rghd", "rshd", "rgph", "rsph", "rsmd", "recb"};
    // The first and last records only mark the start and end and are empty. The mask record has a
    // 16-byte head and one byte per position, 16 + 32 * 512 * 4 = 65552 for 4 passes.
    const size_t sizes[] = {0, 24, 16, 20, 4, 16 + 32 * 512 * (size_t)c.passes, 0};
    REQUIRE(records.size() == 7);
    for (int i = 0; i < 7; ++i) {
      CHECK(records[i].tag == tags[i]);
      CHECK(records[i].payload.size() == sizes[i]);
      if (sizes[i]) CHECK(records[i].checksum == ComputeCksum(records[i].payload.data(), (uint32_t)sizes[i]));
    }
    const Bytes& identification = records[1].payload;
    CHECK((identification[1] == 6 && identification[10] == 10 && identification[22] == 1));
    CHECK(std::string(identification.begin() + 2, identification.begin() + 8) == "QM5000");
    const Bytes& shade = records[2].payload;
    CHECK(shade[0] == (c.uv ? 2 : 1));
    for (int i = 0; i < 6; ++i) CHECK(Big16(&shade[4 + 2 * i]) == 5000);
    const Bytes& graphics = records[3].payload;
    CHECK(Big32(&graphics[0]) == 1);
    CHECK(Big16(&graphics[4]) == (uint32_t)c.speed);
    CHECK(Big16(&graphics[6]) == (c.bi ? 4u : 2u));
    CHECK(Big32(&graphics[8]) == (uint32_t)c.advance);
    CHECK((int32_t)Big32(&graphics[12]) == c.shift);
    const Bytes& masks = records[5].payload;
    CHECK(Big32(&masks[0]) == (uint32_t)c.passes);
    // This is the number of rows in use, not the number stored: with 6 passes it says 85 * 6 =
    // 510, although each pass still carries 512 rows.
    CHECK(Big32(&masks[4]) == (uint32_t)(c.advance * c.passes));
    CHECK(Big32(&masks[8]) == 32);
    // The last of these bytes changes from 1 to 2 at four passes.
    CHECK(Bytes(masks.begin() + 12, masks.begin() + 16) == Bytes{0, 1, 1, (uint8_t)(c.passes < 4 ? 1 : 2)});
    // Column x of every row of pass i prints with pass ((i + x mod P) mod P) + 1.
    bool pattern = true;
    // The results are gathered in one flag, which saves a CHECK for each of up to 98304 bytes.
    // With 6 passes, column 31 of pass 2 must hold (2 + 31 % 6) % 6 + 1 = 4. At any one position
    // the passes hold the numbers 1 to P once each.
    for (size_t at = 16; at < masks.size(); ++at) {
      size_t index = at - 16, pass = index / (32 * 512), x = index % 32;
      pattern = pattern && masks[at] == (pass + x % c.passes) % c.passes + 1;
    }
    CHECK(pattern);
  }
}

TEST_CASE("A special-print set-up the printer cannot take is refused and the header goes on", "[output][hpspecial]") {
  struct Case {
    int model, passes;
  } cases[] = {{HP_2000, 0}, {HP_2000, 7}, {HP_2000, 16}, {HP_1000, 0},
               {HP_1000, 7}, {HP_5000, 0}, {HP_5000, 16}, {HP_3000, -3}};
  for (const Case& c : cases) {
    SavedHpSettings saved;
    Printer = PRINTER_HP, HPModel = (int16_t)c.model, HPSpecialPrint = 1, HPPasses = c.passes;
    gSeparationOutputFlags = 0, gRtlFileOnly = 0, WriteRTL = 0;
    gOutputResolution[0] = gOutputResolution[1] = 600;
    gJobRecord.state = JOBSTATE_ERROR_REPORTED; // an earlier report of this job does not hide this one
    INFO("model " << c.model << ", " << c.passes << " passes");
    MessageBoxRecorder boxes;
    LineRecorder lines;
    PortCapture port;
    const int32_t widths[2] = {1200, 1200}, heights[2] = {600, 600};
    // The job start still returns 0, because a refused special-print set-up costs only its record
    // and not the job.
    REQUIRE(StartPjlJob(widths, heights, 0, gOutputResolution) == 0);
    std::string stream = AsText(port.Finish());
    CHECK(boxes.boxes.empty());
    // The refusal appears as a single message line, with no message box to stop the run.
    REQUIRE(lines.lines.size() == 1);
    CHECK(lines.lines[0].text == "Invalid setup for special HP printing");
    CHECK(stream.find("PRINTMODE") == std::string::npos);
    CHECK(stream.find("HPVarwarePlus") == std::string::npos);
    // This line comes after the place of the record, so finding it shows that the header was
    // carried on.
    CHECK(stream.find("@PJL ENTER LANGUAGE=HPGL2\r\n") != std::string::npos);
  }
}

TEST_CASE("The HP job header carries the special-print record before HP-GL/2", "[output][hpspecial]") {
  for (int model : {HP_2000, HP_5000}) {
    SavedHpSettings saved;
    Printer = PRINTER_HP, HPModel = (int16_t)model, HPSpecialPrint = 1, HPPasses = 4;
    gSeparationOutputFlags = 0, gRtlFileOnly = 0, WriteRTL = 0;
    gOutputResolution[0] = gOutputResolution[1] = 600;
    // The program folder is moved to a scratch folder without mask files. The job then generates
    // its pattern, as BuildRecord does with its closed file handle, and the two can be compared.
    lstrcpynA(gProgramDir, MakeScratchFolder("hpnomask").c_str(), sizeof gProgramDir);
    PortCapture port;
    const int32_t widths[2] = {1200, 1200}, heights[2] = {600, 600};
    REQUIRE(StartPjlJob(widths, heights, 0, gOutputResolution) == 0);
    std::string stream = AsText(port.Finish());
    int length = 0;
    HpMaskHeader mask;
    // The expected text comes from the same builder under the same settings. This case thus tests
    // where the record stands and what follows it; its contents are tested in the cases above.
    std::string record = AsText(BuildRecord(4, &length, &mask)) + "\x1B%-12345X" + "@PJL ENTER LANGUAGE=HPGL2\r\n";
    INFO("model " << model);
    // The 5000 Series record opens with its own language command, the others with the PRINTMODE
    // line.
    size_t at = stream.find(model == HP_5000 ? "@PJL ENTER LANGUAGE=HPVarwarePlus" : "@PJL PRINTMODE");
    REQUIRE(at != std::string::npos);
    CHECK(stream.substr(at, record.size()) == record);
    RemoveFolderTree(gProgramDir);
  }
}

TEST_CASE("An installed mask file is sent only when its header and size are valid", "[output][hpspecial]") {
  auto little = [](uint32_t value) { return std::string{(char)value, (char)(value >> 8), (char)(value >> 16), (char)(value >> 24)}; };
  // The header has 52 bytes: 17 for the signature with its terminating zero, 7 of padding, four
  // little-endian numbers and 12 more zeros. The declared size and the real number of data bytes
  // are separate arguments so that a case can make them disagree.
  auto maskFile = [&](const char* signature, uint32_t w, uint32_t h, uint32_t passes, uint32_t size, size_t data) {
    std::string header = std::string(signature, 17) + std::string(7, '\0') + little(w) + little(h) + little(passes) +
                         little(size) + std::string(12, '\0');
    std::string bytes(data, '\0');
    // The bytes run from 0xA0 to 0xA6. A generated pattern for 3 passes holds only 1 to 3, so the
    // two sources cannot be confused.
    for (size_t i = 0; i < data; ++i) bytes[i] = (char)(0xA0 + i % 7);
    return header + bytes;
  };
  const char good[] = "VarWarePlus Mask";
  struct Case {
    const char* name;
    // A valid file has W x H x P bytes, 4 * 12 * 3 = 144, and may be longer. In the overflow case
    // 0x10000 * 0x10000 * 3 is 0 in 32 bits and would match the declared 0; in the negative case
    // -1 * -12 * 3 gives a plausible 36.
    std::string file;
    const char* folder;
    bool used;
  } cases[] = {
      {"valid, program folder", maskFile(good, 4, 12, 3, 144, 144), "", true},
      {"valid, system folder", maskFile(good, 4, 12, 3, 144, 150), "system\\", true},
      {"data size not W x H x P", maskFile(good, 4, 12, 3, 140, 144), "", false},
      {"pass count not the setting's", maskFile(good, 4, 16, 4, 256, 256), "", false},
      {"file shorter than its data", maskFile(good, 4, 12, 3, 144, 100), "", false},
      {"zero width", maskFile(good, 0, 12, 3, 0, 0), "", false},
      {"sizes that overflow 32 bits", maskFile(good, 0x10000, 0x10000, 3, 0, 16), "", false},
      {"negative height", maskFile(good, 0xFFFFFFFFu, 0xFFFFFFF4u, 3, 36, 36), "", false},
      {"wrong signature", maskFile("VarWarePlus Mast", 4, 12, 3, 144, 144), "", false},
      {"header cut short", maskFile(good, 4, 12, 3, 144, 144).substr(0, 30), "", false},
  };
  for (const Case& c : cases) {
    SECTION(c.name) {
      SavedHpSettings saved;
      Printer = PRINTER_HP, HPModel = HP_5000, HPSpecialPrint = 1, HPPasses = 3, MaxCarriageSpeed = 0;
      gOutputResolution[0] = gOutputResolution[1] = 600;
      std::string folder = MakeScratchFolder("hpmask");
      CreateDirectoryA((folder + "system").c_str(), nullptr);
      lstrcpynA(gProgramDir, folder.c_str(), sizeof gProgramDir);
      // The 3 in the file name is the pass count and has to agree with HPPasses above.
      REQUIRE(WriteFileContents(folder + c.folder + "hpmask3.msk", c.file));
      LineRecorder lines;
      PortCapture port;
      // The result is 1 in every case, as a rejected file is replaced by the generated pattern.
      REQUIRE(LoadHpDitherMasks(1) == 1);
      Bytes stream = port.Finish();
      std::vector<TaggedRecord> records;
      const size_t lineLength = strlen("@PJL ENTER LANGUAGE=HPVarwarePlus\r\n"), exitLength = 9;
      REQUIRE(stream.size() > lineLength + exitLength);
      REQUIRE(AsText(stream).substr(stream.size() - exitLength) == "\x1B%-12345X");
      // The nine-byte exit sequence has to come off first, because the splitter accepts only a
      // stream that ends with its last record.
      stream.resize(stream.size() - exitLength);
      REQUIRE(SplitTaggedRecords(stream, lineLength, &records));
      REQUIRE(records.size() == 7);
      const Bytes& masks = records[5].payload;
      CHECK(records[5].checksum == ComputeCksum(masks.data(), (uint32_t)masks.size()));
      if (c.used) {
        REQUIRE(masks.size() == 16 + 144);
        CHECK(Big32(&masks[8]) == 4);
        CHECK(Big32(&masks[4]) == 12); // 12 rows: advance 4 in 3 passes
        CHECK(masks[16] == 0xA0);
        // The last data byte proves that the whole mask was copied: 143 % 7 is 3, so it is 0xA3.
        CHECK(masks[16 + 143] == 0xA0 + 143 % 7);
        REQUIRE(lines.lines.size() == 1);
        CHECK(lines.lines[0].text == "Special printing mask file in use");
      } else {
        // The fallback has the generated 32 x 512 size for each of the 3 passes, and no message
        // line tells that a file was passed over.
        CHECK(masks.size() == 16 + 32 * 512 * 3);
        CHECK(Big32(&masks[8]) == 32);
        CHECK(lines.lines.empty());
      }
      RemoveFolderTree(folder);
    }
  }
}
