// The interpreter kit's separations layout against Ghostscript's own tiffsep
// separations of the same job: each reported spot colour's channel, found by
// its name, and the process channels equal tiffsep's plates byte for byte;
// the spot channels merged into the inks by name as the spot merge does it.
#include <windows.h>
#include <catch2/catch.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "colour/SpotColours.h"
#include "colour/SpotMerge.h"
#include "platform/interp/Interp.h"
#include "support/TestFiles.h"

namespace {

const int kBandLines = 16; // band height of the kit and of the reference

// Copy of the last page the kit rendered. The first four bytes of a pixel are the process channels
// in kProcessNames order and the last four the spot channels; 0 is no ink and 255 full ink, the
// reverse of a plate.
struct SeparatedPage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // 8 bytes per pixel
    // First line not yet received; it equals height once the bands have covered the page from top
    // to bottom.
    int nextLine = 0;
    // Stays set until RunSeparated starts a fresh page, so a bad band on an early page fails a job
    // of several pages too.
    bool badBand = false;
};

SeparatedPage gSeparated;
void* gKitDevice = nullptr;
std::string gOutput;

void KeepOutput(const char* text, int length) { gOutput.append(text, (size_t)length); }

int OpenPage(void*) { return 0; }
int SetUpPage(void*, InterpBandPage*) { return 0; }
int EndPage(void*, int) { return 0; }

// Called for each step of a page. The first call carries no lines and only sizes the copy; each
// later one copies its band, reports the lines taken and asks for the next band, or for the next
// band or page end once limitLine is reached.
int BandDone(InterpBandLoop* loop) {
    InterpBandPage* page = loop->page;
    // A bandEnd of 0 marks the start of a page. The copy is laid out anew in zeros, so after a job
    // of several pages the last page is the one that remains.
    if (loop->bandEnd == 0) {
        gSeparated.width = page->width;
        gSeparated.height = page->height;
        gSeparated.pixels.assign((size_t)page->width * page->height * 8, 0);
        gSeparated.nextLine = 0;
        // The copy below takes 8 bytes a pixel, so any other depth makes the run fail.
        if (page->bitsPerPixel != 64) gSeparated.badBand = true;
        return InterpRenderNextBand(loop);
    }
    int end = loop->bandEnd < loop->limitLine ? loop->bandEnd : loop->limitLine;
    // Bands must join without gap, repeat or change of order, else a stretch of the copy would
    // hold zeros or lines of the wrong place.
    if (loop->bandStart != gSeparated.nextLine) gSeparated.badBand = true;
    // Source rows lie page->rowBytes apart, which may be more than the pixels need, while the copy
    // is packed at width * 8 bytes a row; hence one memcpy per line.
    for (int line = loop->bandStart; line < end; line++)
        memcpy(&gSeparated.pixels[(size_t)line * page->width * 8],
               loop->data + (size_t)(line - loop->bandStart) * page->rowBytes, (size_t)page->width * 8);
    gSeparated.nextLine = end;
    InterpAdvanceBand(loop, end - loop->bandStart);
    return end == loop->limitLine ? InterpNextBandOrEndPage(loop) : InterpRenderNextBand(loop);
}

const InterpBandCallbacks kCallbacks = {OpenPage, SetUpPage, BandDone, EndPage};
int gDeviceRecord;

// Called by the interpreter through InterpHostProcs to make its device. Returns 1 on success and 0
// when the band memory or the device can't be had.
int CreateDevice(const char*) {
    uint8_t* memory = InterpGrowBandMemory(1 << 20);
    if (!memory) return 0;
    InterpBandOptions options = {};
    // The buffer's size and the required minimum are both the 1048576 bytes asked for above;
    // change the three together, or the options misstate the buffer.
    options.bandMemory = memory;
    options.bandMemorySize = 1 << 20;
    options.minimumBandMemory = 1 << 20;
    options.granularity = 32768;
    gKitDevice = InterpCreateBandDevice(&gDeviceRecord, &kCallbacks, &options, INTERP_LAYOUT_SEPARATIONS);
    return gKitDevice != nullptr;
}

// Plain joining, so it relies on TempFolder() ending in a separator.
std::string TempPath(const char* name) { return TempFolder() + name; }

// Runs a PostScript job through the kit in the separations layout.
bool RunSeparated(const std::string& job, int dpi, bool pdf = false) {
    // Nothing of an earlier run may survive: without this, a job that delivers no page could pass
    // the final test on the previous job's pixels.
    gSeparated = SeparatedPage();
    gOutput.clear();
    gInterpBandLinesLimit = kBandLines;
    InterpHostProcs host = {KeepOutput, CreateDevice, nullptr};
    std::string scratch = TempPath("qm_separations_scratch");
    CreateDirectoryA(scratch.c_str(), nullptr);
    InterpStartConfig config = {};
    config.colorLayout = INTERP_LAYOUT_SEPARATIONS;
    config.scratchFolder = scratch.c_str();
    config.jobFile = job.c_str();
    if (InterpStart(&host, &config) < 0) return false;
    char literal[1024];
    // The path goes between PostScript brackets, so it is turned into an escaped literal first.
    // When that fails no job text is fed and the run reports false.
    bool ok = InterpFilePathLiteral(job.c_str(), literal, sizeof literal) != 0;
    char text[1200];
    // The resolution is set ahead of the job. setpagedevice merges its keys into the current
    // device, so a job that sets just /PageSize keeps this resolution. A PDF file is opened with
    // PDFfile and its first page drawn; a PostScript file is simply run.
    snprintf(text, sizeof text, pdf ? "<< /HWResolution [%d %d] >> setpagedevice (%s) PDFfile 1 PDFpage\n"
                                    : "<< /HWResolution [%d %d] >> setpagedevice (%s) run\n",
             dpi, dpi, literal);
    void* context = ok ? InterpFeedJobData(text, (uint32_t)strlen(text)) : nullptr;
    ok = context && InterpEndJob(context) == 0;
    // The line above ends the job only when there is a context. This call covers the other case,
    // so the job is ended exactly once on either path.
    if (!context) InterpEndJob(nullptr);
    gInterpBandLinesLimit = 0;
    // Removes the folder only when it is empty.
    RemoveDirectoryA(scratch.c_str());
    // A clean end of job is not enough: a page must have arrived, in unbroken bands, down to its
    // last line.
    return ok && !gSeparated.badBand && gSeparated.height > 0 && gSeparated.nextLine == gSeparated.height;
}

// tiffsep's plates of a job, by colorant name (Cyan ... and the spot colours),
// in the plates' sense: 255 = no ink.
struct Plate {
    // A Plate starts as 0 x 0, so one looked up under an absent name can't match a rendered page;
    // ChannelDifference then reports the sizes.
    int width = 0, height = 0;
    std::vector<uint8_t> samples;
};

// Reads a binary PGM with 8-bit samples into a plate. Returns false on another format, another
// maximum value or a file too short for its stated size.
bool ReadPgm(const std::string& bytes, Plate* plate) {
    int maxValue = 0, used = 0;
    // %n stores how far the header was read and is not counted in the result, hence 3. For "P5 144
    // 96 255" used is 13; one white-space byte follows, so the samples begin at offset 14.
    if (sscanf(bytes.c_str(), "P5 %d %d %d%n", &plate->width, &plate->height, &maxValue, &used) != 3 || maxValue != 255)
        return false;
    size_t size = (size_t)plate->width * plate->height;
    if ((size_t)used + 1 + size > bytes.size()) return false;
    plate->samples.assign(bytes.begin() + used + 1, bytes.begin() + used + 1 + (long)size);
    return true;
}

// Returns the plates that could be made and read: an empty map when Ghostscript fails, and no
// entry for a name whose plate is missing. Callers therefore compare the map's size with the
// number of names they asked for.
std::map<std::string, Plate> SeparateWithGs(const std::string& job, int dpi, const std::vector<std::string>& names,
                                            const char* options = "") {
    std::map<std::string, Plate> plates;
    std::string base = UnixPath(TempPath("qm_tiffsep.tif"));
    char command[2048];
    // -dMaxBitmap=0 makes Ghostscript render in bands even when the page would fit in memory, and
    // -dBandHeight gives them the kit's height, so both sides cut the page at the same lines.
    snprintf(command, sizeof command,
             "/usr/bin/gs -q -dSAFER -sDEVICE=tiffsep -r%d -dMaxBitmap=0 -dBandHeight=%d %s -o '%s' '%s' >/dev/null 2>&1",
             dpi, kBandLines, options, base.c_str(), UnixPath(job).c_str());
    if (system(command) != 0) return plates;
    std::string pgm = TempPath("qm_tiffsep.pgm");
    for (const std::string& name : names) {
        // tiffsep puts the colorant in brackets before the extension: qm_tiffsep.tif gives
        // "qm_tiffsep(Quill Red).tif". The single quotes in the command below keep the shell from
        // splitting at the space or reading the brackets.
        std::string plateFile = base.substr(0, base.size() - 4) + "(" + name + ").tif";
        std::string convert = "tifftopnm '" + plateFile + "' > '" + UnixPath(pgm) + "' 2>/dev/null && rm -f '" + plateFile + "'";
        Plate plate;
        if (system(convert.c_str()) == 0 && ReadPgm(ReadFileContents(pgm), &plate)) plates[name] = plate;
    }
    // The star stands outside the quotes so that the shell expands it. This removes the composite
    // file and the plates nobody asked for, which a later job could otherwise read as its own.
    std::string cleanUp = "rm -f '" + base.substr(0, base.size() - 4) + "'*.tif";
    system(cleanUp.c_str());
    return plates;
}

// "" when channel `channel` of the kit's page is tiffsep's plate, else where they differ.
std::string ChannelDifference(int channel, const Plate& plate) {
    char text[160];
    // The sizes are compared first because the loop below uses one index for both buffers.
    if (plate.width != gSeparated.width || plate.height != gSeparated.height) {
        snprintf(text, sizeof text, "size %dx%d, plate %dx%d", gSeparated.width, gSeparated.height, plate.width,
                 plate.height);
        return text;
    }
    size_t differing = 0, first = 0;
    // The plate is inverted to the kit's sense before comparing. differing++ is reached only on a
    // mismatch and is still 0 at the first one, so first keeps that pixel: index 300 on a page 144
    // wide is reported as (12,2).
    for (size_t p = 0; p < plate.samples.size(); p++)
        if (gSeparated.pixels[p * 8 + channel] != 255 - plate.samples[p] && !differing++) first = p;
    if (!differing) return "";
    snprintf(text, sizeof text, "%zu pixels differ; first at (%zu,%zu): %d, plate %d", differing,
             first % plate.width, first / plate.width, gSeparated.pixels[first * 8 + channel],
             255 - plate.samples[first]);
    return text;
}

// The order is that of channels 0 to 3, so an index here is also a channel number.
const char* const kProcessNames[] = {"Cyan", "Magenta", "Yellow", "Black"};
const std::vector<std::string> kTwoSpotPlates = {"Cyan", "Magenta", "Yellow", "Black", "Quill Red", "Quill Green"};

// The kit's last page against tiffsep's plates: the process channels, and
// each reported spot channel against the plate of its name.
void CheckChannelsArePlates(std::map<std::string, Plate>& plates) {
    for (int c = 0; c < 4; c++) {
        INFO(kProcessNames[c]);
        CHECK(ChannelDifference(c, plates[kProcessNames[c]]) == "");
    }
    for (int i = 0; i < InterpSeparationCount(); i++) {
        InterpSeparation separation;
        REQUIRE(InterpGetSeparation(i, &separation));
        INFO(separation.name << " in channel " << separation.channel);
        // Must come before the lookup below, as operator[] would add an empty plate for an unknown
        // name.
        REQUIRE(plates.count(separation.name));
        // Channels 0 to 3 belong to the process inks and a pixel has 8 bytes, which leaves 4 to 7
        // for spots.
        CHECK(separation.channel >= 4);
        CHECK(separation.channel < 8);
        CHECK(ChannelDifference(separation.channel, plates[separation.name]) == "");
    }
}

// Runs a job of the two spot colours below (a PDF one through the start-up's
// PDF procedures) and checks its page against tiffsep's plates.
void CheckTwoSpotPage(const std::string& job, int dpi, bool pdf) {
    // The result is kept and tested after INFO, because INFO takes the text of gOutput at the
    // moment it is reached; placed before the run it would show nothing of this job.
    bool ran = RunSeparated(job, dpi, pdf);
    INFO(gOutput);
    REQUIRE(ran);
    std::map<std::string, Plate> plates = SeparateWithGs(job, dpi, kTwoSpotPlates);
    REQUIRE(plates.size() == kTwoSpotPlates.size());
    // Exactly two: the job's /All, /None and process colorants must not be reported as spot
    // colours of their own.
    REQUIRE(InterpSeparationCount() == 2);
    CheckChannelsArePlates(plates);
}

// Two spot colours as Separation fills at 100, 50 and 30 %, /All, a DeviceN
// fill of both, an image in a Separation space, a process fill, a spot fill
// over another, a Separation of a process colorant, /None (no ink) and a
// DeviceN fill of a process colorant and a spot.
const char* kTwoSpotJob =
    "%!PS\n<< /PageSize [144 96] >> setpagedevice\n"
    "/red [/Separation (Quill Red) /DeviceCMYK { 0 exch dup 0.8 mul 0 }] def\n"
    "/green [/Separation (Quill Green) /DeviceCMYK { dup 0 exch 0.5 mul 0 }] def\n"
    "0.2 0.1 0 0.3 setcmykcolor 0 0 144 12 rectfill\n"
    "red setcolorspace\n"
    "1 setcolor 0 12 24 24 rectfill 0.5 setcolor 24 12 24 24 rectfill 0.3 setcolor 48 12 24 24 rectfill\n"
    "green setcolorspace\n"
    "1 setcolor 72 12 24 24 rectfill 0.5 setcolor 96 12 24 24 rectfill 0.3 setcolor 120 12 24 24 rectfill\n"
    "[/Separation /All /DeviceCMYK { dup dup dup }] setcolorspace 0.4 setcolor 0 36 36 24 rectfill\n"
    "[/DeviceN [(Quill Red) (Quill Green)] /DeviceCMYK\n"
    "  { exch 2 copy 0.8 mul exch 0.5 mul add 0 }] setcolorspace\n"
    "0.7 0.2 setcolor 36 36 36 24 rectfill 0.1 0.9 setcolor 72 36 36 24 rectfill\n"
    "red setcolorspace gsave 108 36 translate 36 24 scale\n"
    "<< /ImageType 1 /Width 8 /Height 2 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [8 0 0 2 0 0]\n"
    "   /DataSource <00204080a0c0e0ff ff806040200a0500> >> image grestore\n"
    "1 setcolor 0 60 72 36 rectfill\n"
    "green setcolorspace 0.6 setcolor 36 66 72 24 rectfill\n"
    "[/Separation /Cyan /DeviceCMYK { 0 0 0 }] setcolorspace 0.8 setcolor 80 60 32 36 rectfill\n"
    "[/Separation /None /DeviceCMYK { pop 1 1 1 1 }] setcolorspace 1 setcolor 0 0 144 96 rectfill\n"
    "[/DeviceN [/Magenta (Quill Green)] /DeviceCMYK { 0.5 mul 0 3 1 roll 0 }] setcolorspace 0.6 0.2 setcolor\n"
    "112 60 32 36 rectfill\n"
    "showpage\n";

// Six spot colours: the band has channels for four of them.
std::string SixSpotJob() {
    std::string job = "%!PS\n<< /PageSize [144 48] >> setpagedevice\n";
    // Each colour fills a stripe 24 points wide, from tint 1.0 for Spot 1 down to 0.5 for Spot 6.
    // The procedure multiplies the tint by three factors and sets black to 0: Spot 5 at tint 0.6
    // has factors 0.4, 0.6 and 0.5 and gives CMYK 0.24 0.36 0.30 0.
    for (int i = 0; i < 6; i++) {
        char text[256];
        snprintf(text, sizeof text,
                 "[/Separation (Spot %d) /DeviceCMYK { dup %.2f mul exch dup %.2f mul exch dup %.2f mul exch 0 mul }]"
                 " setcolorspace %.1f setcolor %d 0 24 48 rectfill\n",
                 i + 1, 0.1 * i, 1 - 0.1 * i, 0.5, 1 - 0.1 * i, 24 * i);
        job += text;
    }
    return job + "showpage\n";
}

} // namespace

TEST_CASE("named colours of a PostScript job reach their spot channels as tiffsep separates them") {
    std::string job = TempPath("qm_two_spots.ps");
    WriteFileContents(job, kTwoSpotJob);
    // At 72 dpi a point is a pixel and the 96 lines fill six bands exactly; at 150 dpi the page is
    // 300 x 200, so the last band holds just 8 lines.
    for (int dpi : {72, 150}) {
        INFO(dpi << " dpi");
        CheckTwoSpotPage(job, dpi, false);
        // Keyed by name, so the test does not depend on which spot colour is reported first.
        std::map<std::string, InterpSeparation> reported;
        for (int i = 0; i < InterpSeparationCount(); i++) {
            InterpSeparation separation;
            REQUIRE(InterpGetSeparation(i, &separation));
            reported[separation.name] = separation;
        }
        REQUIRE(reported.count("Quill Red"));
        REQUIRE(reported.count("Quill Green"));
        CHECK(reported["Quill Red"].channel != reported["Quill Green"].channel);
        // the alternates at full tint: 0 1 0.8 0 and 1 0 0.5 0
        const uint16_t* red = reported["Quill Red"].cmyk;
        const uint16_t* green = reported["Quill Green"].cmyk;
        CHECK(red[0] == 0);
        CHECK(red[1] == 65535);
        // 0.8 of 65535 is 52428. The tolerance of 257 is one step of an 8-bit value on the 16-bit
        // scale, 65535 / 255.
        CHECK(abs(red[2] - 52428) <= 257);
        CHECK(red[3] == 0);
        CHECK(green[0] == 65535);
        CHECK(green[1] == 0);
        CHECK(abs(green[2] - 32768) <= 257);
        CHECK(green[3] == 0);
        InterpSeparation none;
        // With two colours reported, the indices just outside 0 and 1 must be refused.
        CHECK_FALSE(InterpGetSeparation(2, &none));
        CHECK_FALSE(InterpGetSeparation(-1, &none));
    }
}

TEST_CASE("the first four of six spot colours get spot channels equal to tiffsep's plates") {
    std::string job = TempPath("qm_six_spots.ps");
    WriteFileContents(job, SixSpotJob());
    bool ran = RunSeparated(job, 72);
    INFO(gOutput);
    REQUIRE(ran);
    REQUIRE(InterpSeparationCount() == 4);
    std::vector<std::string> names;
    std::vector<InterpSeparation> reported;
    for (int i = 0; i < 4; i++) {
        InterpSeparation separation;
        REQUIRE(InterpGetSeparation(i, &separation));
        reported.push_back(separation);
        names.push_back(separation.name);
    }
    // Only the reported names are asked for, so a name that tiffsep does not know shows up as a
    // missing plate.
    std::map<std::string, Plate> plates = SeparateWithGs(job, 72, names);
    REQUIRE(plates.size() == 4);
    for (const InterpSeparation& separation : reported) {
        INFO(separation.name);
        // rfind from position 0 tests for a prefix.
        CHECK(std::string(separation.name).rfind("Spot ", 0) == 0);
        CHECK(ChannelDifference(separation.channel, plates[separation.name]) == "");
    }
    // the fifth and sixth are rendered through their alternate CMYK: they
    // leave ink in the process channels of their stripes
    size_t row = (size_t)gSeparated.height / 2 * gSeparated.width;
    for (int stripe = 4; stripe < 6; stripe++) {
        // At 72 dpi the page is 144 pixels wide, so stripe 4 starts at pixel 96 and the sample is
        // taken at 100, clear of the stripe's edge, on the middle row.
        const uint8_t* pixel = &gSeparated.pixels[(row + stripe * gSeparated.width / 6 + 4) * 8];
        INFO("stripe " << stripe);
        // Black is left out because the jobs' tint procedures always give 0 for it.
        CHECK((pixel[0] | pixel[1] | pixel[2]) != 0);
        CHECK((pixel[4] | pixel[5] | pixel[6] | pixel[7]) == 0);
    }
}

TEST_CASE("separated bands merge into the inks by the names the interpreter reports") {
    std::string job = TempPath("qm_two_spots_merge.ps");
    WriteFileContents(job, kTwoSpotJob);
    bool ran = RunSeparated(job, 72);
    INFO(gOutput);
    REQUIRE(ran);
    std::map<std::string, Plate> plates = SeparateWithGs(job, 72, kTwoSpotPlates);
    REQUIRE(plates.size() == kTwoSpotPlates.size());

    // Quill Red is defined in the spot list as 100 % magenta and 40 % black;
    // Quill Green is not, and prints through its alternate CMYK
    FreeSpotColors(0);
    // Ink amounts are in hundredths of a percent, so 10000 is full ink; the indices follow the
    // order cyan, magenta, yellow, black.
    SpotColorSpec spec = {};
    spec.inks[1] = 10000, spec.inks[3] = 4000;
    REQUIRE(AddSpotColor(&spec, "Quill Red"));
    SeparationChannel channels[INTERP_SPOT_CHANNELS];
    InterpSeparation reported[INTERP_SPOT_CHANNELS];
    int count = InterpSeparationCount();
    REQUIRE(count == 2);
    const uint16_t* greenAlternate = nullptr;
    // source tells the merge which byte of the 8-byte pixel to read. reported is declared outside
    // the loop because greenAlternate, taken from one of its elements, is used long after it.
    for (int i = 0; i < count; i++) {
        REQUIRE(InterpGetSeparation(i, &reported[i]));
        channels[i].source = reported[i].channel;
        channels[i].name = reported[i].name;
        memcpy(channels[i].alternate, reported[i].cmyk, sizeof channels[i].alternate);
        if (std::string(reported[i].name) == "Quill Green") greenAlternate = reported[i].cmyk;
    }
    REQUIRE(greenAlternate);
    SeparationChannelMap map = {};
    REQUIRE(MapSeparationChannels(channels, count, &map) == 2);
    size_t pixels = (size_t)gSeparated.width * gSeparated.height;
    std::vector<uint8_t> inks(pixels * 4);
    MergeSeparatedPixels(&map, gSeparated.pixels.data(), inks.data(), 4, (int32_t)pixels);
    const SpotColor* red = GetSpotColorAt(FindSpotColor("Quill Red", 0));
    REQUIRE(red);
    size_t differing = 0;
    for (size_t p = 0; p < pixels; p++) {
        int redTint = 255 - plates["Quill Red"].samples[p], greenTint = 255 - plates["Quill Green"].samples[p];
        for (int c = 0; c < 4; c++) {
            // Expected ink is the process ink, plus Quill Red's curve at its tint, plus Quill
            // Green's tint scaled by its alternate and rounded to nearest: tint 153 with an
            // alternate of 32768 adds 77. The sum is cut to 255 only after all three are added.
            int want = 255 - plates[kProcessNames[c]].samples[p] + red->curves[c][redTint] +
                       (int)((greenTint * greenAlternate[c] + 32767) / 65535);
            if (inks[p * 4 + c] != std::min(255, want)) differing++;
        }
    }
    // The list is emptied only now, since red->curves comes from it.
    FreeSpotColors(0);
    CHECK(differing == 0);
    // full Quill Red (upper left): 100 % magenta, 40 % black
    CHECK((int)inks[1] == 255);
    // 40 % of 255 is 102, give or take one for rounding. inks[3] is the black of the very first
    // pixel, inside the full-tint rectangle at the top left.
    CHECK(abs((int)inks[3] - 102) <= 1);
}

TEST_CASE("a spot colour met on a later page gets a channel of its own beside the earlier ones") {
    // page 1 uses Quill Green only, page 2 Quill Red and Quill Green: the
    // kit's bands keep the last page
    std::string job = TempPath("qm_spots_by_page.ps");
    WriteFileContents(job, "%!PS\n<< /PageSize [72 48] >> setpagedevice\n"
                    "/red [/Separation (Quill Red) /DeviceCMYK { 0 exch dup 0.8 mul 0 }] def\n"
                    "/green [/Separation (Quill Green) /DeviceCMYK { dup 0 exch 0.5 mul 0 }] def\n"
                    "green setcolorspace 0.5 setcolor 0 0 72 24 rectfill showpage\n"
                    "red setcolorspace 0.7 setcolor 0 0 48 48 rectfill\n"
                    "green setcolorspace 1 setcolor 24 12 48 24 rectfill showpage\n");
    bool ran = RunSeparated(job, 72);
    INFO(gOutput);
    REQUIRE(ran);
    REQUIRE(InterpSeparationCount() == 2);
    InterpSeparation first, second;
    REQUIRE(InterpGetSeparation(0, &first));
    REQUIRE(InterpGetSeparation(1, &second));
    // Index order follows first use in the job: Quill Green comes first from page 1, although page
    // 2 paints Quill Red before it.
    CHECK(std::string(first.name) == "Quill Green");
    CHECK(std::string(second.name) == "Quill Red");
    CHECK(first.channel != second.channel);
    // tiffsep's plates of the second page
    std::string pageTwo = TempPath("qm_spots_page2.ps");
    std::string text = ReadFileContents(job);
    size_t firstShowpage = text.find("showpage\n");
    // Joins the colour definitions to everything after the first showpage, whose text with its
    // newline is 9 characters long. The result is a one-page job that draws what page 2 draws.
    WriteFileContents(pageTwo, text.substr(0, text.find("green setcolorspace 0.5")) + text.substr(firstShowpage + 9));
    std::map<std::string, Plate> plates = SeparateWithGs(pageTwo, 72, {"Quill Red", "Quill Green"});
    REQUIRE(plates.size() == 2);
    CHECK(ChannelDifference(first.channel, plates["Quill Green"]) == "");
    CHECK(ChannelDifference(second.channel, plates["Quill Red"]) == "");
}

TEST_CASE("overprinted spot and process fills are knocked out as tiffsep knocks them out without overprint") {
    std::string job = TempPath("qm_spot_overprint.ps");
    WriteFileContents(job, "%!PS\n<< /PageSize [96 48] >> setpagedevice\n"
                    "[/Separation (Quill Red) /DeviceCMYK { 0 exch dup 0.8 mul 0 }] setcolorspace 1 setcolor\n"
                    "0 0 64 48 rectfill true setoverprint\n"
                    "[/Separation (Quill Green) /DeviceCMYK { dup 0 exch 0.5 mul 0 }] setcolorspace 0.6 setcolor\n"
                    "16 8 48 24 rectfill 0 0 1 0 setcmykcolor 40 16 56 24 rectfill showpage\n");
    bool ran = RunSeparated(job, 72);
    INFO(gOutput);
    REQUIRE(ran);
    // The kit's page must match a reference in which setoverprint has no effect: the green fill
    // clears the red beneath it, and the yellow process fill clears both spot colours.
    std::map<std::string, Plate> plates = SeparateWithGs(job, 72, kTwoSpotPlates, "-sOverprint=disable");
    REQUIRE(plates.size() == kTwoSpotPlates.size());
    REQUIRE(InterpSeparationCount() == 2);
    // The page as raw bytes, 96 x 48 x 8 = 36864 without a header, written before the checks so
    // that it is there when they fail.
    WriteFileContents(TempPath("qm_dump.raw"), std::string(gSeparated.pixels.begin(), gSeparated.pixels.end()));
    CheckChannelsArePlates(plates);
}

// A PDF job made by Ghostscript's PDF writer from a PostScript job with two
// spot colours (tints of a half or more, which the writer keeps and tiffsep
// does not round down): Separation and DeviceN fills, an image in a
// Separation space and a Separation of a process colorant.
const char* kTwoSpotPdfSource =
    "%!PS\n<< /PageSize [144 96] >> setpagedevice\n"
    "/red [/Separation (Quill Red) /DeviceCMYK { 0 exch dup 0.75 mul 0 }] def\n"
    "/green [/Separation (Quill Green) /DeviceCMYK { dup 0 exch 0.5 mul 0 }] def\n"
    "0.5 0.625 0 0.75 setcmykcolor 0 0 144 12 rectfill\n"
    "red setcolorspace\n"
    "1 setcolor 0 12 24 24 rectfill 0.5 setcolor 24 12 24 24 rectfill 0.875 setcolor 48 12 24 24 rectfill\n"
    "green setcolorspace\n"
    "1 setcolor 72 12 24 24 rectfill 0.5 setcolor 96 12 24 24 rectfill 0.625 setcolor 120 12 24 24 rectfill\n"
    "[/DeviceN [(Quill Red) (Quill Green)] /DeviceCMYK\n"
    "  { exch 2 copy 0.75 mul exch 0.5 mul add 0 }] setcolorspace\n"
    "0.75 0.5 setcolor 0 36 72 24 rectfill 0.625 0.875 setcolor 72 36 36 24 rectfill\n"
    "red setcolorspace gsave 108 36 translate 36 24 scale\n"
    "<< /ImageType 1 /Width 8 /Height 2 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [8 0 0 2 0 0]\n"
    "   /DataSource <00204080a0c0e0ff ff806040200a0500> >> image grestore\n"
    "1 setcolor 0 60 72 36 rectfill\n"
    "green setcolorspace 0.625 setcolor 36 66 72 24 rectfill\n"
    "[/Separation /Cyan /DeviceCMYK { 0 0 0 }] setcolorspace 0.75 setcolor 80 60 32 36 rectfill\n"
    "showpage\n";

// Ghostscript's PDF writer's file of a PostScript job ("" when it failed).
std::string WritePdf(const std::string& source, const char* name) {
    std::string ps = TempPath((std::string(name) + ".ps").c_str()), pdf = TempPath((std::string(name) + ".pdf").c_str());
    WriteFileContents(ps, source);
    std::string command = "/usr/bin/gs -q -dSAFER -sDEVICE=pdfwrite -o '" + UnixPath(pdf) + "' '" + UnixPath(ps) +
                          "' >/dev/null 2>&1";
    // Returns the path in the form TempPath gives, since later steps convert it themselves; an
    // empty string must be tested for before use.
    return system(command.c_str()) == 0 ? pdf : std::string();
}

TEST_CASE("named colours of a PDF job reach their spot channels as tiffsep separates them") {
    std::string job = WritePdf(kTwoSpotPdfSource, "qm_two_spots_pdf");
    REQUIRE(!job.empty());
    for (int dpi : {72, 150}) {
        INFO(dpi << " dpi");
        // The flag changes only how the kit is fed; Ghostscript takes the PDF file by name like
        // any other job.
        CheckTwoSpotPage(job, dpi, true);
    }
}
