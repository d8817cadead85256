// Job headers and trailers of each printer family, byte for byte: an output
// job opened and closed without rows gives the family's set-up and end
// texts; the printer alone sees the NovaJet configuration commands; a
// printer type without a command stream is refused with its message.
#include <catch2/catch.hpp>

#include "FamilyTestSupport.h"
#include "output/WriterNeighbours.h"
#include "support/MessageBoxRecorder.h"
#include "resources/plovadlg.h"

namespace {

std::string Esc(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '~' ? '\x1B' : c;
  return out;
}

struct FamilyCase {
  const char* name;
  int printer;
  void (*setUp)();
  std::string header;   // expected stream up to the rows ('~' = ESC)
  std::string trailer;  // expected end of the stream
};

void Hp1000() { HPModel = HP_1000; }
void NovaCmyk() { NovaType = NOVA_CMYK_ONLY; NovaBiDirection = 0; NovaAutoCut = 0; }
void RolandOther() {
  RolandType = ROLAND_OTHER;
  RolandBiDirection = 0, RolandSmallDot = 0, RolandAutoCut = 0, gRolandFlags = 0;
}
void RolandFj740Cut() { RolandType = ROLAND_FJ740; RolandAutoCut = 1; gRolandFlags = 0; }
void ZelkoDefault() {
  gZelkoSeries = 1242;
  gZelkoRowCompression = 0;
  gZelkoExtraChannelOption = 0;
  for (int32_t& code : gZelkoSeriesInkCodes) code = 1256;
}
void ZelkoMutoh() { ZelkoDefault(), gZelkoSeries = 1254; }

} // namespace

TEST_CASE("Each family's job header and trailer are the family's texts", "[output][families]") {
  const std::string rasterStart = "~*r1000S~*r600T~*r-4U~*b0M~*r0A";
  const FamilyCase cases[] = {
      {"HP 1000 Series", PRINTER_HP, Hp1000,
       "~%-12345X@PJL JOB NAME=\"HP job\"\r\n@PJL SET RESOLUTION=300\r\n@PJL SET PRINTAREA=INKEDAREA\r\n"
       "@PJL ENTER LANGUAGE=HPGL2\r\nBP5,1IW;IN;PS3048,~%0A~&a1N~*t300R" + rasterStart,
       "~*rC~%0BPG;~%-12345X@PJL EOJ NAME=\"HP job\"\r\n"},
      // The copy takes the reset, the resolution and its own raster start;
      // the configuration commands go to the printer alone (next test).
      {"NovaJet CMYK", PRINTER_NOVAJET, NovaCmyk, "~E~*t300R~*r1000S~*r600T~*r0A", "~*rC~E"},
      {"Roland other", PRINTER_ROLAND, RolandOther,
       "~E~%-12345X@PJL RESET\r\n@PJL COMMENT PRINTER Roland\r\n@PJL SET RESOLUTION=300\r\n"
       "@PJL SET BIDIRECTION=OFF\r\n@PJL SET DOTSIZE=LARGE\r\n@PJL ENTER LANGUAGE=RTL\r\n~*v1N~&a1N" + rasterStart,
       "~*rC~E"},
      {"Roland FJ-740 with automatic cut", PRINTER_ROLAND, RolandFj740Cut, "",
       "~*rC~%-12345X@PJL DO SHEETCUT\r\n@PJL RESET\r\n@PJL ENTER LANGUAGE=RESET\r\n"},
      {"Zelko default settings", PRINTER_ZELKO, ZelkoDefault,
       "~%-12345X@PJL JOB NAME=\"Zelko job\"\r\n@PJL SET RESOLUTION=300\r\n@PJL SET VERTICAL RESOLUTION=300\r\n"
       "@PJL ZELKO PRINTER=4710\r\n@PJL PRINTER SETUP FILE=\"\"\r\n"
       "@PJL ZELKO INKS=4 \"black\" \"cyan\" \"magenta\" \"yellow\"\r\n@PJL ZELKO PADBITS=24\r\n"
       "@PJL ENTER LANGUAGE=HPGL2\r\n~E~%0BBP5,1PS3048,~%0A~%v1N~&a1N~*t300R~*r1024S~*r600T~*r-4U~*b4M~*r0A"
       "~*b307204W" + std::string("\x00\x04\x00\x00", 4),
       "~*rC~E"},
  };
  for (const FamilyCase& c : cases) {
    SECTION(c.name) {
      RtlFileRun run(c.printer, 1000, 600);
      c.setUp();
      MessageBoxRecorder boxes;
      REQUIRE(OpenOutputJob(0, 0) == 1);
      CloseOutputJob(0, 0);
      std::string stream = AsText(run.Stream());
      std::string header = Esc(c.header), trailer = Esc(c.trailer);
      CHECK(boxes.boxes.empty());
      if (!header.empty()) CHECK(stream.substr(0, header.size()) == header);
      REQUIRE(stream.size() >= trailer.size());
      CHECK(stream.substr(stream.size() - trailer.size()) == trailer);
      CHECK(stream.size() == (header.empty() ? stream.size() : header.size() + trailer.size()));
      if (c.setUp == RolandFj740Cut) {
        // The cut is the job end's, never the header's.
        CHECK(stream.find("SHEETCUT") > stream.size() - trailer.size());
        CHECK(stream.find("ENTER LANGUAGE=RDGL3") != std::string::npos);
      }
    }
  }
}

TEST_CASE("Mutoh mode at 360 x 720 dpi names dot mode 6 and ends without a reset", "[output][families]") {
  RtlFileRun run(PRINTER_ZELKO, 720, 400, 360);
  ZelkoMutoh();
  gOutputResolution[1] = 720;
  REQUIRE(OpenOutputJob(0, 0) == 1);
  CloseOutputJob(0, 0);
  std::string expected = Esc("\x07Mutoh_PM*TM1;*PR6;*IP2;*DN1;*FF;~%0A~&a1N~*r720S~*r400T~*r-4U~*b0M~*r0A~*rC~%0BPG;");
  CHECK(AsText(run.Stream()) == expected);
}

TEST_CASE("The NovaJet printer gets its configuration commands, the copy does not", "[output][families]") {
  SavedOutputSettings saved;
  Printer = PRINTER_NOVAJET;
  NovaType = NOVA_CMYK_ONLY;
  NovaAutoCut = 0;
  gSeparationOutputFlags = 0;
  gRtlFileOnly = 0;
  WriteRTL = 0;
  const std::string expected[] = {
      // 300 dpi without bidirectional printing
      Esc("~E~*t300R~*t5698r0p0V~*t5698r16p0V~*t5698r1p0V~*t5698r28p1V~*r1000S~*r0A"),
      // 600 dpi, bidirectional, automatic cut, 850C with six colours
      Esc("~E~*t600R~*t5698r0p3V~*t5698r16p1V~*t5698r1p2V~*t5698r19p2V~*r1000S~*r0A"),
  };
  for (int i = 0; i < 2; ++i) {
    PortCapture port;
    NovaBiDirection = (int16_t)i;
    NovaAutoCut = (int16_t)i;
    NovaType = i ? NOVA_850C : NOVA_CMYK_ONLY;
    Nova6Color = 1348;
    const int32_t widths[2] = {1000, 1000}, heights[2] = {600, 600};
    REQUIRE(StartNovaJetJob(widths, heights, 0, (int16_t)(i ? 600 : 300)) == 0);
    CHECK(AsText(port.Finish()) == expected[i]);
  }
}

TEST_CASE("A printer without a command stream is refused as an unknown printer", "[output][families]") {
  for (int printer : {PRINTER_LAMBDA, PRINTER_LIGHTJET}) {
    RtlFileRun run(printer, 100, 10);
    MessageBoxRecorder boxes;
    CHECK(OpenOutputJob(0, 0) == 0);
    REQUIRE(boxes.boxes.size() == 1);
    CHECK(boxes.boxes[0].textId == IDS_PRINTER_INIT_ERROR);
    CHECK(boxes.boxes[0].captionId == IDS_CAPTION_PRINTER_ERROR);
    CHECK(boxes.boxes[0].extraText == "\nUnknown printer selected");
    // No header went out; closing the job ends the raster and resets.
    CHECK(AsText(run.Stream()) == "\x1B*rC\x1B" "E");
  }
}

TEST_CASE("A plot length is rounded up to whole inches of 1016 plotter units", "[output][families]") {
  SavedOutputSettings saved;
  Printer = PRINTER_HP;
  HPNoCut = 0;
  gSeparationOutputFlags = 0;
  struct {
    int32_t heightPx;
    int dpi;
    const char* text;
  } cases[] = {
      {3000, 300, "BP5,1IW;IN;PS11176,"}, // 10 inches become 11
      {2990, 300, "BP5,1IW;IN;PS11176,"}, // 9.97 inches: within an eighth of the next inch
      {2900, 300, "BP5,1IW;IN;PS10160,"}, // 9.67 inches
      {600, 300, "BP5,1IW;IN;PS3048,"},
  };
  for (const auto& c : cases) {
    PortCapture port;
    REQUIRE(SendHpglPlotSetup(100, c.heightPx, c.dpi, OUTPUT_TO_PORT) == 0);
    CHECK(AsText(port.Finish()) == c.text);
  }
}

TEST_CASE("The Zelko header defines the spot inks the spot colour list knows", "[output][families]") {
  RtlFileRun run(PRINTER_ZELKO, 1000, 20);
  ZelkoDefault();
  gZelkoSeriesInkCodes[0] = 1258; // eight inks
  SpotColor8Set = 830;            // four spot inks
  const char* saved[8];
  memcpy(saved, gInkChannelNames[2], sizeof saved);
  const char* names[4] = {"Orange", "Green", "Violet", nullptr};
  for (int i = 0; i < 4; ++i) gInkChannelNames[2][4 + i] = names[i];
  // The list holds Orange and Violet, with an empty entry between them.
  SpotColor colours[3] = {};
  colours[0].nameAtom = AddAtomA("Orange");
  colours[0].inks[1] = 5000, colours[0].inks[2] = 10000, colours[0].inks[3] = 1;
  colours[2].nameAtom = AddAtomA("Violet");
  colours[2].inks[0] = 7525, colours[2].inks[1] = 10000;
  colours[0].next = &colours[1], colours[1].next = &colours[2];
  SpotColor* list = gSpotColors;
  gSpotColors = colours;
  REQUIRE(OpenOutputJob(0, 0) == 1);
  CloseOutputJob(0, 0);
  gSpotColors = list;
  memcpy(gInkChannelNames[2], saved, sizeof saved);
  std::string stream = AsText(run.Stream());
  // Green is counted but not defined; the fourth slot has no name.
  const std::string spots = "@PJL SPOT 1=\"Orange\": 0.00% 50.00% 100.00% 0.01%\r\n"
                            "@PJL SPOT 3=\"Violet\": 75.25% 100.00% 0.00% 0.00%\r\n@PJL ZELKO PADBITS=24\r\n";
  size_t inks = stream.find("@PJL ZELKO INKS=8");
  REQUIRE(inks != std::string::npos);
  size_t end = stream.find("\r\n", inks) + 2;
  CHECK(stream.substr(end, spots.size()) == spots);
  CHECK(stream.find("\"Green\"", end) == std::string::npos);
}
