// Picture replacement in the chunked feed: placeholders of generated jobs
// fed in small chunks, with definitions and markers straddling two chunks,
// the search folders, names that would leave them, a missing file with and
// without HighResError, and a placeholder without an end.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string>
#include <vector>
#include "pipeline/JobFile.h"
#include "pipeline/PictureReplacement.h"
#include "pipeline/PsWrapper.h"
#include "pipeline/WorkerThreads.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "support/LineRecorder.h"
#include "support/TestFiles.h"

namespace {

std::string gWrapped; // what the replacement fed through the wrapper
int KeepWrapped(const char* text, uint32_t length) {
  gWrapped.append(text, length);
  return 1;
}

// Feeds a job file as the RIP pass does, in chunks of chunkBytes, through
// the scan; what would reach the interpreter, and the last scan result.
struct ScannedFeed {
  std::string fed;
  int stopped = 0;
};

ScannedFeed FeedThroughScan(const std::string& path, uint32_t chunkBytes) {
  ScannedFeed out;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  REQUIRE(file != INVALID_HANDLE_VALUE);
  std::vector<char> buffer(chunkBytes);
  PsFeedState feed = {buffer.data(), 0, file, 0};
  ScanForPictureReplacement(&feed, 1);
  for (int rounds = 0; rounds < 10000; rounds++) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), chunkBytes, &got, nullptr) || got == 0) break;
    feed.available = got;
    int scan = ScanForPictureReplacement(&feed, 0);
    if (scan < 0) {
      out.stopped = 1;
      break;
    }
    if (scan == 0) out.fed.append(buffer.data(), feed.available);
  }
  CloseHandle(file);
  return out;
}

std::string Placeholder(const std::string& nameValue, const std::string& end = "%%EndDocument\n") {
  return "%%BeginDocument: low.eps\n% Format: PSImage\n%%Title: the low resolution placeholder\n/WidthPNT 144.5 def /HeightPNT 72 def\n"
         "/HRFileNameType " + nameValue + " def\nlow resolution picture data 0123456789\n" + end;
}

struct ReplacementSetup {
  std::string folder = MakeScratchFolder("apr");
  std::string empty = MakeScratchFolder("aprempty");
  ATOM savedPaths[8];
  int32_t savedSearch = APRSearch, savedError = HighResError;
  int (*savedFeed)(const char*, uint32_t) = gPsWrapperFeed;
  ReplacementSetup() {
    gResourceInstance = GetModuleHandleA(nullptr);
    memcpy(savedPaths, APRPath, sizeof savedPaths);
    memset(APRPath, 0, sizeof APRPath);
    APRPath[0] = AddAtomA(empty.c_str());
    APRPath[1] = AddAtomA(folder.c_str());
    APRSearch = 1;
    HighResError = 0;
    gWrapped.clear();
    gPsWrapperFeed = KeepWrapped;
    gStopRequested = 0;
  }
  ~ReplacementSetup() {
    DeleteAtom(APRPath[0]);
    DeleteAtom(APRPath[1]);
    memcpy(APRPath, savedPaths, sizeof savedPaths);
    APRSearch = savedSearch;
    HighResError = savedError;
    gPsWrapperFeed = savedFeed;
    RemoveFolderTree(folder);
    RemoveFolderTree(empty);
  }
};

const char kReplacementEps[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 72\n0 0 0 1 setcmykcolor 0 0 144 72 rectfill\nshowpage\n";

} // namespace

TEST_CASE("the high-resolution file name is a plain name inside its folder", "[replacement]") {
  const std::string tooLong = "(" + std::string(240, 'a') + ".tif)";
  struct Case {
    std::string value, name;
  } cases[] = {
      {"(PHOTO.TIF!TIFF)", "PHOTO.TIF"},
      {"(picture.eps)", "picture.eps"},
      {"  (x y.tif!)", "x y.tif"},
      {"(..\\x.ps)", ""},
      {"(C:\\x.ps)", ""},
      {"(sub/x.ps)", ""},
      {"(c:x.ps)", ""},
      {"(..)", ""},
      {"(.)", ""},
      {"()", ""},
      {"PHOTO.TIF", ""},
      {tooLong, ""},
  };
  for (const Case& c : cases) {
    CAPTURE(c.value);
    char out[256];
    ExtractHighResName(c.value.c_str(), out, sizeof out);
    CHECK(std::string(out) == c.name);
  }
  struct Number {
    const char* text;
    int32_t value;
  } numbers[] = {{"144.5", 14450}, {" 72 ", 7200}, {"0.005", 1}, {"0.004", 0}, {"-3", -300}, {"abc", 0},
                 {"1e300", 0}};
  for (const Number& n : numbers) {
    CAPTURE(n.text);
    CHECK(ParseScaledNumber(n.text, 100) == n.value);
  }
}

TEST_CASE("a placeholder is swallowed and its file from the second folder fed in its place", "[replacement]") {
  ReplacementSetup setup;
  REQUIRE(WriteFileContents(setup.folder + "Repl.eps", kReplacementEps));
  const std::string before = "%!PS-Adobe-3.0\n0 0 1 0 setcmykcolor 0 0 10 10 rectfill\n";
  const std::string after = "\n1 0 0 0 setcmykcolor 20 20 10 10 rectfill showpage\n";
  const std::string text = before + Placeholder("(Repl.eps!EPSF)") + after;
  std::string job = WriteTempFile("qm_apr_job.ps", text);
  const size_t marker = text.find(" Format: PSImage"), width = text.find("/WidthPNT");
  const size_t widthEnd = text.find("def", width) + 3;
  // Every chunk size that keeps the marker in one chunk (a marker cut in two
  // is not recognised): the definitions and the end marker are cut at every
  // place, and the width definition itself by sizes 49 to 59. Chunks of the
  // placeholder's body hold at least the longest definition (35 bytes).
  bool widthCut = false;
  for (uint32_t chunk = 40; chunk <= 140 || chunk == 4096; chunk = chunk == 140 ? 4096 : chunk + 1) {
    if (marker / chunk != (marker + 15) / chunk) continue;
    size_t next = marker + 16; // the first chunk of the placeholder's body
    widthCut = widthCut || (next + chunk > width && next + chunk < widthEnd);
    CAPTURE(chunk);
    gWrapped.clear();
    LineRecorder lines;
    ScannedFeed feed = FeedThroughScan(job, chunk);
    CHECK(feed.stopped == 0);
    // Up to the marker, then what follows the end marker; nothing between.
    CHECK(feed.fed == before + "%%BeginDocument: low.eps\n% Format: PSImage\n" + after);
    REQUIRE(lines.lines.size() == 1);
    CHECK(lines.lines[0].text == "APR Search: \"Repl.eps\" (144.50x72.00)");
    // The replacement went through the wrapper, its page kept inside it.
    CHECK(gWrapped.find("rectfill\nshowpage") != std::string::npos);
    CHECK(gWrapped.size() > sizeof kReplacementEps);
    if (chunk == 4096) break;
  }
  CHECK(widthCut);
}

TEST_CASE("placeholders that cannot be replaced", "[replacement]") {
  ReplacementSetup setup;
  const std::string before = "%!PS\n";
  struct Case {
    const char* name;
    std::string placeholder;
    int highResError;
    const char* lastLine; // the messages-window line after "APR Search:", or null
    bool stops;
    std::string fedAfter; // what is fed after the marker
  } cases[] = {
      {"a missing file", Placeholder("(missing.tif)"), 0, "APR replacement not found!", false, "\ntail\n"},
      {"a missing file with HighResError", Placeholder("(missing.tif)"), 1, "APR replacement not found!", true, ""},
      {"a name that leaves its folder", Placeholder("(..\\x.ps)"), 0, nullptr, false, "\ntail\n"},
      {"an absolute name", Placeholder("(C:\\x.ps)"), 0, nullptr, false, "\ntail\n"},
      {"no end marker: the rest is swallowed", Placeholder("(missing.tif)", "no end here\n"), 0, nullptr, false, ""},
      {"the end of file ends it as well", Placeholder("(missing.tif)", "%%EOF\n"), 0, "APR replacement not found!",
       false, "\ntail\n"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    for (uint32_t chunk : {61u, 4096u}) {
      CAPTURE(chunk);
      HighResError = c.highResError;
      LineRecorder lines;
      std::string job = WriteTempFile("qm_apr_bad.ps", before + c.placeholder + "tail\n");
      ScannedFeed feed = FeedThroughScan(job, chunk);
      CHECK(feed.stopped == (c.stops ? 1 : 0));
      if (!c.stops) CHECK(feed.fed == before + "%%BeginDocument: low.eps\n% Format: PSImage" + c.fedAfter);
      if (c.stops) CHECK(gStopRequested == 0); // the feed stops the job, not the scan
      CHECK(gWrapped.empty());
      bool badName = c.placeholder.find("\\") != std::string::npos;
      if (c.lastLine) {
        REQUIRE(lines.lines.size() == 2);
        CHECK(lines.lines[1].text == c.lastLine);
      } else if (badName) {
        REQUIRE(lines.lines.size() == 2);
        CHECK(lines.lines[0].text == "Bad APR call!");
        CHECK(lines.lines[1].text == "APR Search: \"\" (144.50x72.00)");
      } else {
        CHECK(lines.lines.empty());
      }
    }
  }
}

TEST_CASE("a job without placeholders is fed unchanged, also with a marker cut in two", "[replacement]") {
  ReplacementSetup setup;
  std::string text = "%!PS\n% Format: PSImage is only a comment when cut\n";
  text += std::string(200, 'x') + "\nshowpage\n";
  std::string job = WriteTempFile("qm_apr_plain.ps", "%!PS\n0 0 10 10 rectfill\nshowpage\n");
  CHECK(FeedThroughScan(job, 7).fed == "%!PS\n0 0 10 10 rectfill\nshowpage\n");
  // The marker straddles the first two chunks: the tail check stops at its
  // leading blank, so it is not recognised and everything is fed.
  std::string cut = WriteTempFile("qm_apr_cut.ps", "%!PS\n%  Format: PSImage\nshowpage\n");
  std::string whole = "%!PS\n%  Format: PSImage\nshowpage\n";
  ScannedFeed feed = FeedThroughScan(cut, 10);
  CHECK(feed.fed == whole);
  CHECK(gWrapped.empty());
}
