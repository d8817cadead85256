// Jobs through the real job, RIP and band threads and the interpreter kit:
// error jobs, file access outside the scratch folder, stop requests, event
// and thread failures, inline bands, deferred settings, repeated runs and the
// pass's fast-separation switches.
#include <windows.h>
#include <catch2/catch.hpp>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>
#include "pipeline/HostServices.h"
#include "shell/MainWindow.h"
#include "pipeline/InterpreterHost.h"
#include "pipeline/JobFile.h"
#include "pipeline/PageOutput.h"
#include "pipeline/BandRender.h"
#include "colour/InkChannels.h"
#include "colour/SpotColours.h"
#include "pipeline/RipPass.h"
#include "pipeline/SeparationFiles.h"
#include "pipeline/WorkerThreads.h"
#include "platform/interp/Interp.h"
#include "colour/Screening.h"
#include "output/Output.h"
#include "shell/SettingsVariables.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "support/TestFiles.h"
#include "support/JobRuns.h"
#include "support/TestWindows.h"
#include "output/Output.h"
#include "resources/plovadlg.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"

namespace {

// Atomic because the band thread changes the counters while the test's own thread reads them after
// the run.
std::atomic<int> gBands{0};          // bands the band thread received
std::atomic<int> gStopAtBand{0};     // the renderer requests a stop at this band (1-based)
std::atomic<int> gBandsAfterStop{0}; // bands rendered after the stop request
std::atomic<int> gRenderedOnRipThread{0};

struct BandSeen {
    int firstLine;
    DWORD thread;
};
// A plain vector without a lock: a page's bands render one after another, and the tests read it
// once the run has ended. RunJob empties it, so a test that starts its job another way must clear
// it itself.
std::vector<BandSeen> gBandsSeen; // every band's first line and the thread that rendered it

// Stands in for the real band renderer through gBandRenderer. It draws nothing and reports success
// for the band that requests the stop too, so a job that then fails does so because of the stop
// request and not because of a failed band.
int CountBand(BandBuffer* band, BandBuffer**) {
    gBandsSeen.push_back({band->firstLine, GetCurrentThreadId()});
    // Tested before the stop is set below, so the band that makes the request is not counted as
    // one rendered after it.
    if (gStopRequested) gBandsAfterStop++;
    // The increment's own result is kept, so the first band is 1 and gStopAtBand = 5 stops at the
    // fifth band.
    int n = ++gBands;
    if (GetCurrentThreadId() == gRipThreadId) gRenderedOnRipThread++;
    if (gStopAtBand && n == gStopAtBand) gStopRequested = 1;
    return 1;
}

// Runs one job to its end, counting its bands; true when it succeeded.
bool RunJob(const std::string& path, int page = 1) {
    // The counters start again with each run, but gStopAtBand is left alone so that a test can set
    // it before calling. The counts stay readable after the return, until the next run.
    gBands = 0;
    gBandsAfterStop = 0;
    gRenderedOnRipThread = 0;
    gBandsSeen.clear();
    gBandRenderer = CountBand;
    bool ok = RunJobThread(path, page);
    // Checked after each run, failed and stopped ones included: no event may stay open and both
    // event handles must be back to zero.
    CHECK(gOpenEventCount == 0);
    CHECK(gRipPassDoneEvent == 0);
    CHECK(gBandDoneEvent == 0);
    return ok;
}

// Builds a job of identical pages. At the 72 dpi that JobSettings sets, a point of height is one
// output line, so a height of 100 gives 100 lines: six bands of 16 and a last one of 4, seven in
// all.
std::string PageJob(int pages, int width, int height) {
    char head[200];
    // Only this header passes through snprintf, so its percent signs are doubled here; the page
    // text below is appended as it stands.
    snprintf(head, sizeof head, "%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 %d %d\n%%%%Pages: %d\n<< /PageSize [%d %d] >> setpagedevice\n",
             width, height, pages, width, height);
    std::string job = head;
    for (int i = 0; i < pages; i++)
        job += "0.5 0 0 0 setcmykcolor 10 10 moveto 200 300 lineto 300 40 lineto fill 0 setgray "
               "/Helvetica findfont 30 scalefont setfont 40 100 moveto (Page) show showpage\n";
    return job;
}

// Points into the JobSettings object of the running test and is null between tests, so
// AnyLineStartsWith may be called only while such an object lives.
LineRecorder* gLines;

// Declared first in a test so that the recorders are in place before a job starts. The constructor
// gives the run fixed values whatever the test before left, and the destructor zeroes the fault,
// stop, band-limit and inline switches.
struct JobSettings { // the settings a run reads, put back after each test
    LineRecorder lines;       // the messages window
    MessageBoxRecorder boxes; // message boxes
    JobSettings() {
        gLines = &lines;
        gResourceInstance = GetModuleHandleA(nullptr);
        TotalMemory = 64;
        VMMemory = 16;
        gStopRequested = 0;
        gAbortRequested = 0;
        gStopAtBand = 0;
        gWorkerFaultInjection = 0;
        // Small bands make the counts predictable: the tests work out the expected number as the
        // page height divided by 16, rounded up.
        gInterpBandLinesLimit = 16;
        gOutputResolution[0] = gOutputResolution[1] = 72;
        CMYK = 354;
    }
    ~JobSettings() {
        gLines = nullptr;
        gWorkerFaultInjection = 0;
        gStopAtBand = 0;
        gInterpBandLinesLimit = 0;
        gBandsInline = 0;
    }
};

// Compares beginnings only: a line shorter than the text does not match, while "Quill Spot 7
// layer" also finds "Quill Spot 7 layer - Ignored".
bool AnyLineStartsWith(const char* text) {
    for (const RecordedLine& line : gLines->lines)
        if (line.text.compare(0, strlen(text), text) == 0) return true;
    return false;
}

} // namespace

TEST_CASE("a job with a PostScript error fails with its error line; the next job renders") {
    JobSettings settings;
    std::string bad = WriteTempFile("qm_bad.ps", "%!PS\n%%BoundingBox: 0 0 100 100\n1 0 0 0 setcmykcolor nosuchoperator\nshowpage\n");
    CHECK_FALSE(RunJob(bad));
    // An ordinary string and not a format, so both percent signs are part of the text looked for.
    CHECK(AnyLineStartsWith("%%[ Error: undefined"));
    CHECK(gStopRequested == 0); // cleared at the end of the run
    std::string good = WriteTempFile("qm_good.ps", PageJob(1, 100, 100));
    // Without this the first job's error line would still be recorded and the last check would
    // fail.
    settings.lines.lines.clear();
    CHECK(RunJob(good));
    CHECK(gBands == 7); // 100 lines in bands of 16
    CHECK_FALSE(AnyLineStartsWith("%%[ Error"));
}

TEST_CASE("a job cannot write, rename or delete files outside its scratch folder") {
    JobSettings settings;
    // The names are this process's own: other test runs on the machine use /tmp too.
    std::string unixTemp = "/tmp/qm" + std::to_string(GetCurrentProcessId()) + "_";
    // The same prefix as Wine's usual Z: drive for the root directory spells it: the job names the
    // files by the slash path, the test's Windows calls by this one.
    std::string winTemp = "Z:\\tmp\\qm" + std::to_string(GetCurrentProcessId()) + "_";
    std::string victim = winTemp + "victim.txt";
    WriteTempFile("qm_unused.txt", "x");
    // The file must exist so that deletefile and renamefile have a real target. It is closed
    // before the jobs run because it is opened without sharing, and an open handle could make the
    // delete or rename fail for a reason other than the access rule.
    HANDLE file = CreateFileA(victim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // Format strings for the action. Each takes none, one or two prefixes; snprintf ignores
    // arguments left over, so one call serves them all. The last row shows that reading outside
    // the folder is refused as well.
    struct { const char* action; } rows[] = {
        {"(%swritten.txt) (w) file dup (owned) writestring closefile"},
        {"(%svictim.txt) deletefile"},
        {"(%svictim.txt) (%srenamed.txt) renamefile"},
        {"(/etc/passwd) (r) file pop"},
    };
    for (auto& row : rows) {
        char action[300];
        snprintf(action, sizeof action, row.action, unixTemp.c_str(), unixTemp.c_str());
        std::string job = std::string("%!PS\n%%BoundingBox: 0 0 50 50\n") + action + "\nshowpage\n";
        settings.lines.lines.clear();
        CHECK_FALSE(RunJob(WriteTempFile("qm_access.ps", job)));
        // A failed run alone could have another cause, so the interpreter's error line is required
        // too.
        CHECK(AnyLineStartsWith("%%[ Error: "));
    }
    // The files themselves are looked at last: an action could have taken effect before its error
    // was reported.
    CHECK(PathExists(victim));
    CHECK_FALSE(PathExists(winTemp + "written.txt"));
    CHECK_FALSE(PathExists(winTemp + "renamed.txt"));
    DeleteFileA(victim.c_str());
}

TEST_CASE("a job cannot read the token of the kit's requests") {
    JobSettings settings;
    // The token would let a job forge device or page set-up requests.
    std::string job = "%!PS\n%%BoundingBox: 0 0 50 50\n"
                      "userdict /qmTok known { (token visible) } { (token hidden) } ifelse = flush\n"
                      "{ /qmCreateDevice load 0 get } stopped { (procedure closed) } { (procedure open) } ifelse = flush\n"
                      "showpage\n";
    CHECK(RunJob(WriteTempFile("qm_token.ps", job)));
    CHECK(AnyLineStartsWith("token hidden"));
    CHECK(AnyLineStartsWith("procedure closed"));
}

TEST_CASE("a stop request during a long multi-page job ends it within one band") {
    JobSettings settings;
    // A page of 500 lines makes 32 bands, so a stop at band 5 falls well inside the wanted page
    // and cannot be mistaken for its normal end.
    std::string path = WriteTempFile("qm_long.ps", PageJob(40, 400, 500));
    gStopAtBand = 5;
    DWORD start = GetTickCount();
    CHECK_FALSE(RunJob(path, 1));
    CHECK(gBands == 5);
    CHECK(gBandsAfterStop == 0);
    // The unsigned subtraction gives the right time even if the tick counter wraps during the run.
    CHECK(GetTickCount() - start < 20000);
}

TEST_CASE("an output device the kit cannot make fails the job") {
    JobSettings settings;
    // The job unlocks the page device and asks for a device that does not exist.
    std::string job = "%!PS\nuserdict /setpagedeviceenable true put\n<< /OutputDevice (fileband;colors=4) >> setpagedevice\n" +
                      PageJob(1, 60, 60);
    CHECK_FALSE(RunJob(WriteTempFile("qm_nodevice.ps", job)));
    CHECK(AnyLineStartsWith("%%[ Error: configurationerror"));
    CHECK(gBands == 0);
}

TEST_CASE("a page's bands render one after another on the page's one band thread") {
    JobSettings settings;
    std::string path = WriteTempFile("qm_bandthread.ps", PageJob(1, 100, 100));
    for (int run = 0; run < 2; run++) { // the thread of the first run ended with its page
        CAPTURE(run);
        REQUIRE(RunJob(path)); // no thread or event is left (RunJob checks)
        // Required rather than checked, because the loop and the comparison with gBandsSeen[0]
        // need the bands to be there.
        REQUIRE(gBandsSeen.size() == 7); // 100 lines in bands of 16
        for (size_t i = 0; i < gBandsSeen.size(); i++) {
            CAPTURE(i);
            // The first lines run 0, 16, 32 up to 96, which also shows that no band was skipped,
            // repeated or out of order.
            CHECK(gBandsSeen[i].firstLine == (int)i * 16);
            CHECK(gBandsSeen[i].thread != gRipThreadId);
            // Compared within one run only: Windows may give the second run's thread the same id
            // as the first's, so ids of different runs prove nothing.
            CHECK(gBandsSeen[i].thread == gBandsSeen[0].thread);
        }
        // CountBand compared the ids while the band was rendering; the check in the loop compares
        // them after the run.
        CHECK(gRenderedOnRipThread == 0);
    }
}

TEST_CASE("the last wanted page stops the interpreter and the pass succeeds") {
    JobSettings settings;
    std::string path = WriteTempFile("qm_pages.ps", PageJob(3, 100, 64));
    CHECK(RunJob(path, 2));
    // 64 is an exact multiple of 16, so there is no short last band. Had page 1 or page 3 been
    // rendered as well, the count would be 8, and 12 for all three.
    CHECK(gBands == 4); // only page 2: 64 lines in bands of 16
    CHECK_FALSE(AnyLineStartsWith("%%[ Error"));
}

TEST_CASE("an error inside a PDF page fails the job") {
    JobSettings settings;
    // Twenty bytes with the newline, which is the /Length written below. Everything around this
    // stream is built to be well formed, so that the failure comes from the operator and not from
    // a damaged file.
    std::string content = "0 0 1 rg 10 10 re f\n"; // re lacks two operands
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); i++) {
        // The cross-reference table needs the byte at which each object starts, so it is noted
        // before the object is appended. The header line is 9 bytes long, so object 1 starts at 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // Object 0 is the head of the free list and needs an entry of its own, so four objects give a
    // table of five.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // An entry must be exactly 20 bytes, since readers find them by position: ten digits, a
        // space, five digits, a space, the letter, a space and the newline.
        snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    CHECK_FALSE(RunJob(WriteTempFile("qm_broken.pdf", pdf)));
}

TEST_CASE("a failure to create an event or a thread ends the job with a message") {
    JobSettings settings;
    std::string path = WriteTempFile("qm_small.ps", PageJob(1, 60, 60));
    // Each fault is tried by itself, with the recorded lines cleared first, so that the message of
    // one cannot satisfy the check for the other.
    for (int fault : {WORKER_FAIL_EVENTS, WORKER_FAIL_THREADS}) {
        settings.lines.lines.clear();
        gWorkerFaultInjection = fault;
        CHECK_FALSE(RunJob(path));
        CHECK(gJobThreadRunning == 0);
        CHECK_FALSE(settings.lines.lines.empty());
    }
    gWorkerFaultInjection = 0;
    // The same file that failed twice now renders, so the faults left nothing behind that blocks a
    // later job.
    CHECK(RunJob(path));
    // a print request that nobody can answer does not wait for ever
    gWorkerFaultInjection = WORKER_FAIL_EVENTS;
    CHECK(RequestPrintFromWorker() == 0);
    gWorkerFaultInjection = 0;
    CHECK(RequestPrintFromWorker() == 0); // no main window
    CHECK(gPrintRequestDoneEvent == 0);
    gStopRequested = 0;
}

// Calls the hand-off directly instead of running a job, so the test sets up by hand what a RIP
// thread would have: its id, the block and the counters.
TEST_CASE("inline bands render on the calling thread without a band thread or event") {
    JobSettings settings;
    gBandRenderer = CountBand;
    gBands = 0;
    gRenderedOnRipThread = 0;
    // The test's thread plays the RIP thread, so CountBand counts a band rendered here in
    // gRenderedOnRipThread.
    gRipThreadId = GetCurrentThreadId();
    memset(&gBandThreadBlock, 0, sizeof gBandThreadBlock);
    // The block carries the last band's result, and a zero there refuses further bands, as the end
    // of this test shows. The cleared block must therefore be set to success first.
    gBandThreadBlock.result = 1;
    gBandThreadBlock.runInline = 1;
    uint8_t rows[64] = {};
    BandBuffer band = {};
    band.data = band.cursor = rows;
    band.size = sizeof rows;
    int before = gOpenEventCount;
    CHECK(DispatchBandToThread(&band) == 1);
    CHECK(DispatchBandToThread(&band) == 1);
    CHECK(gBands == 2);
    CHECK(gRenderedOnRipThread == 2);
    CHECK(gBandDoneEvent == 0);
    CHECK(gOpenEventCount == before);
    // A null band succeeds and is not rendered: the count is still 2 when it is checked again
    // below.
    CHECK(DispatchBandToThread(nullptr) == 1);
    // a failed band stops the hand-off of the next one
    gBandThreadBlock.result = 0;
    CHECK(DispatchBandToThread(&band) == 0);
    CHECK(gBands == 2);
    // The block and the id are global; left as they are, they would make later jobs start from
    // this test's inline state.
    memset(&gBandThreadBlock, 0, sizeof gBandThreadBlock);
    gRipThreadId = 0;
}

// The flags passed to the deferred exchanges, in call order; the length of the list tells how many
// were called.
static std::vector<int> gExchangeCalls;
static void RecordExchange(int flag) { gExchangeCalls.push_back(flag); }

TEST_CASE("settings edited during a job apply at its end unless the spooler runs") {
    JobSettings settings;
    std::string path = WriteTempFile("qm_small.ps", PageJob(1, 60, 60));
    // Two slots are filled, so a run that applies them gives two calls, both with flag 0. They are
    // set back to null at the end so that later tests' runs do not call the recorder.
    gDeferredExchanges[0] = RecordExchange;
    gDeferredExchanges[22] = RecordExchange;
    gExchangeCalls.clear();
    CHECK(RunJob(path));
    CHECK(gExchangeCalls == std::vector<int>{0, 0});
    // Only the flag is set; no spooler thread is started. The slots stay filled, so an empty list
    // means that the job's end skipped them.
    gSpoolerThreadRunning = 1;
    gExchangeCalls.clear();
    CHECK(RunJob(path));
    CHECK(gExchangeCalls.empty());
    gSpoolerThreadRunning = 0;
    gDeferredExchanges[0] = gDeferredExchanges[22] = nullptr;
}

TEST_CASE("fifty runs through the threads end every thread and close every handle") {
    JobSettings settings;
    std::string path = WriteTempFile("qm_repeat.ps", PageJob(2, 80, 90));
    for (int run = 0; run < 50; run++) {
        // Every fifth run stops at band 3. As the page alternates with each run, the stops fall on
        // both pages: run 4 on page 1, run 9 on page 2.
        gStopAtBand = run % 5 == 4 ? 3 : 0;
        bool ok = RunJob(path, 1 + run % 2);
        if (gStopAtBand) {
            CHECK_FALSE(ok);
            CHECK(gBands == 3);
        } else {
            CHECK(ok);
            // 90 lines make five full bands and one of 10 lines, on either page.
            CHECK(gBands == 6);
        }
    }
}

TEST_CASE("an interpreter temporary file that cannot be made fails the job with its message") {
    JobSettings settings;
    char kept[256];
    lstrcpynA(kept, TempFile, sizeof kept);
    // The folder does not exist, so no file can be created under this name. The global is put back
    // below, since later jobs use it.
    lstrcpynA(TempFile, "Z:\\no\\such\\folder\\jaws", sizeof TempFile);
    CHECK_FALSE(RunJob(WriteTempFile("qm_small.ps", PageJob(1, 60, 60))));
    CHECK(settings.boxes.Saw(IDS_INTERP_TEMP_FILE));
    CHECK(gBands == 0);
    lstrcpynA(TempFile, kept, sizeof TempFile);
}

namespace {

// Starts at -1 in each row, which is neither of the two results expected, so a message that never
// arrived is told from one carrying 0.
LPARAM gFinishedResult = -1; // the result the run's CMD_JOB_FINISHED carried
int gFailCopy = 0;           // the band renderer fails while this many copies are left, 0 never

LRESULT CALLBACK FinishRecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == CMD_JOB_FINISHED) gFinishedResult = lParam;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Records the band before deciding, so a failing pass still shows its first band in gBandsSeen and
// is counted. The copies left identify the pass: with three copies, the first renders at 3, the
// second at 2 and the last at 1.
int FailOneCopy(BandBuffer* band, BandBuffer** buffers) {
    CountBand(band, buffers);
    return gFailCopy == 0 || gCopiesToPrint != gFailCopy;
}

} // namespace

// Each copy is a whole pass over the page, so the passes are counted by their first bands. If the
// copy at 2 fails, the print ends after two passes with result 0; if the copy at 1 fails, all
// three have started but the result is still 0.
TEST_CASE("every copy prints from its own pass, and a copy whose pass fails ends the print as failed") {
    JobSettings settings;
    HWND window = CreateTestWindow("QMTEST:COPIES", FinishRecorderProc, WS_OVERLAPPEDWINDOW, 100, 100);
    REQUIRE(window);
    HWND savedMain = gMainWindow;
    short savedOutput = OutputType;
    int16_t savedPort = LPT, savedPrinter = Printer;
    std::string path = WriteTempFile("qm_copies.ps", PageJob(1, 60, 60));
    struct Row {
        int failCopy;  // copies left when the renderer fails, 0 none
        LPARAM result; // CMD_JOB_FINISHED's result
        int passes;    // passes that rendered their first band
    } rows[] = {{0, 1, 3}, {2, 0, 2}, {1, 0, 3}};
    for (const Row& row : rows) {
        INFO("failing copy " << row.failCopy);
        // Set again for each row, because the globals are put back as soon as the row's job has
        // ended.
        gMainWindow = window;
        OutputType = OUTPUT_PRINTER; // printed, so that the copies follow
        LPT = 253;        // to the port "None"
        Printer = PRINTER_HP;
        gCopiesTotal = gCopiesToPrint = 3;
        gFailCopy = row.failCopy;
        gFinishedResult = -1;
        gBandsSeen.clear();
        gBandRenderer = FailOneCopy;
        REQUIRE(StartJobRun(path));
        // The test's thread must pump messages while it waits, as the finish message goes to a
        // window it owns. Both conditions are needed: the job may be marked as ended while worker
        // threads are still closing.
        bool ended = PumpUntilDone([] { return !gJobThreadRunning && gWorkerThreadsAlive <= 0; }, 60000);
        // Put back before the REQUIRE, which leaves the test by an exception when it fails and
        // would leave later tests with this window and port.
        gMainWindow = savedMain;
        OutputType = savedOutput;
        LPT = savedPort, Printer = savedPrinter;
        REQUIRE(ended);
        CHECK(gFinishedResult == row.result);
        int passes = 0;
        for (const BandSeen& band : gBandsSeen) passes += band.firstLine == 0;
        CHECK(passes == row.passes);
        // No copies may remain after a failure either, or they would carry over to the next print.
        CHECK(gCopiesToPrint == 0);
    }
    gFailCopy = 0;
    gCopiesTotal = 0;
    gStopRequested = 0;
    DestroyWindow(window);
}

namespace {

struct PassSwitches {
    int fast, inhibited, hostScreening;
};
std::vector<PassSwitches> gSwitchesSeen; // the pass's switches at each band

// Takes the values while a band renders, because the run's end clears them and the test could not
// read them afterwards.
int RecordPassSwitches(BandBuffer*, BandBuffer**) {
    gSwitchesSeen.push_back({gFastSeparationsOn, gFastSeparationsInhibited, gHostScreening});
    return 1;
}
} // namespace

TEST_CASE("the pass takes its fast-separation switches from the settings and the run ends without them") {
    struct Case {
        const char* name;
        int16_t fastSeparations;
        int32_t convert;
        bool separationPass; // spot separations of a pre-separated job
        PassSwitches want;   // during the pass
    };
    // The setting decides only for a print. A conversion leaves fast separations off even when it
    // is on, and a separation pass has them on and inhibited whichever way it is set, with host
    // screening off.
    const Case cases[] = {{"print, off", 0, 0, false, {0, 0, 1}},
                          {"print, on", 1, 0, false, {1, 0, 1}},
                          {"conversion, on", 1, 1, false, {0, 0, 0}},
                          {"separation pass, off", 0, 0, true, {1, 1, 0}},
                          {"separation pass, on", 1, 0, true, {1, 1, 0}}};
    JobSettings settings;
    std::string path = WriteTempFile("qm_fastsep.ps", PageJob(1, 60, 60));
    int16_t savedFast = FastSeparations;
    int32_t savedFinish = Finish, savedFlags = gSeparationOutputFlags;
    for (const Case& c : cases) {
        // Catch runs the test case again for each section, so each case gets a new JobSettings,
        // and the display check after the loop runs each time too.
        DYNAMIC_SECTION(c.name) {
            Finish = FINISH_NORMAL; // host screening on for a print
            FastSeparations = c.fastSeparations;
            gConvertRun = c.convert;
            if (c.separationPass) gSeparationOutputFlags |= SEPARATION_PLATE_FILES;
            // The opposite of the setting, so a pass that did not set the switch would show the
            // wrong value: "print, on" starts from 0 and wants 1.
            gFastSeparationsOn = !c.fastSeparations; // what an earlier pass left must not count
            gFastSeparationsInhibited = 1;
            gSwitchesSeen.clear();
            gBandRenderer = RecordPassSwitches;
            // Called directly because RunJob would install CountBand in place of the recorder.
            bool ok = RunJobThread(path);
            gBandRenderer = nullptr;
            gConvertRun = 0;
            gSeparationOutputFlags = savedFlags;
            FastSeparations = savedFast;
            Finish = savedFinish;
            CHECK(ok);
            // With no band seen, the loop below would check nothing and pass.
            REQUIRE(!gSwitchesSeen.empty());
            for (const PassSwitches& seen : gSwitchesSeen) {
                CHECK(seen.fast == c.want.fast);
                CHECK(seen.inhibited == c.want.inhibited);
                CHECK(seen.hostScreening == c.want.hostScreening);
            }
            // The run's end leaves nothing for the next band work.
            CHECK(gFastSeparationsOn == 0);
            CHECK(gFastSeparationsInhibited == 0);
            CHECK(gHostScreening == 0);
            CHECK(gHostScreeningNormal == 0);
        }
    }
    // A display pass never takes them.
    int32_t savedDisplay = gDisplayMode;
    FastSeparations = 1;
    gDisplayMode = 1;
    // Called without a job. The setting is on, so only the display mode can keep the switch at
    // zero.
    StartPassFastSeparations();
    CHECK(gFastSeparationsOn == 0);
    CHECK(gFastSeparationsInhibited == 0);
    gDisplayMode = savedDisplay;
    FastSeparations = savedFast;
}

namespace {
// A DCS 2.0 job: a composite, then a black plate and a spot plate with its
// custom colour, each a small EPS.
std::string DcsJob() {
    const std::string plate = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 60 60\n0 setgray 10 10 20 20 rectfill showpage\n";
    const std::string composite = "0 0 0 1 setcmykcolor 10 10 20 20 rectfill showpage\n";
    // The header holds the offsets of plates that come after it, so its own length must be known
    // first. Padding the offsets to ten digits keeps that length the same for any value: header(0)
    // is as long as the final header.
    auto header = [&](size_t first) {
        char lines[600];
        snprintf(lines, sizeof lines,
                 "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 60 60\n"
                 "%%%%PlateFile: (Black) EPS #%010zu %zu\n%%%%PlateFile: (Quill Spot 7) EPS #%010zu %zu\n"
                 "%%%%CMYKCustomColor: 0 0.91 0.76 0 (Quill Spot 7)\n%%%%EndComments\n",
                 first, plate.size(), first + plate.size(), plate.size());
        return std::string(lines);
    };
    // The black plate starts after header and composite, counted from the start of the file; the
    // spot plate follows one plate length later.
    size_t first = header(0).size() + composite.size();
    return header(first) + composite + plate + plate;
}
} // namespace

TEST_CASE("fast separations of a pre-separated pass: off with colour management or light inks, spot plates left out") {
    JobSettings settings;
    char inhibited[256];
    LoadStringA(gResourceInstance, IDS_FAST_SEPARATIONS_INHIBITED, inhibited, sizeof inhibited);
    // An empty text would be the beginning of any recorded line and make the checks below
    // meaningless.
    REQUIRE(inhibited[0]);
    int16_t savedFast = FastSeparations, savedIgnore = IgnoreFastSpots;
    int32_t savedColorBlind = ColorBlind, savedSet = gActiveInkSets[0];
    int32_t savedGroup[4];
    memcpy(savedGroup, gJobInkGroup, sizeof savedGroup);
    JobRecord savedRecord = gJobRecord;

    struct Case {
        const char* name;
        uint32_t kind;
        int32_t colorBlind, extended, inkSet;
        int fast; // after the pass's start
    };
    const Case cases[] = {
        {"a composite job keeps them", JOB_PAGE_DESCRIPTION, 1, 0, 0, 1},
        {"a pre-separated pass, no colour management", JOB_PRESEPARATED_PASS, 0, 0, 0, 1},
        {"a pre-separated pass with colour management", JOB_PRESEPARATED_PASS, 1, 0, 0, 0},
        {"a separated plate pass with colour management", JOB_PASS_MARK, 1, 0, 0, 0},
        {"a pre-separated pass, light inks", JOB_PRESEPARATED_PASS, 0, 1, 822, 0},
        {"a pre-separated pass, six inks without light ones", JOB_PRESEPARATED_PASS, 0, 1, 823, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        settings.lines.lines.clear();
        FastSeparations = 1;
        ColorBlind = c.colorBlind;
        gJobInkGroup[0] = c.extended;
        gJobInkGroup[1] = gJobInkGroup[2] = gJobInkGroup[3] = 0;
        gActiveInkSets[0] = c.inkSet;
        gJobRecord.kind = c.kind;
        // The order matters: the first call takes the switch from the setting, the second may then
        // turn it off for this kind of pass. The message is expected exactly when it was turned
        // off.
        StartPassFastSeparations();
        InhibitFastSeparationsForPass();
        CHECK(gFastSeparationsOn == c.fast);
        CHECK(AnyLineStartsWith(inhibited) == !c.fast);
    }
    gJobRecord = savedRecord;
    gActiveInkSets[0] = savedSet;
    memcpy(gJobInkGroup, savedGroup, sizeof savedGroup);
    // These direct calls have no end of run to clear the switches.
    gFastSeparationsOn = gFastSeparationsInhibited = 0;

    // A DCS job printed with fast separations: its spot plate is left out and
    // warned about; it stops the job unless IgnoreFastSpots. With colour
    // management fast separations are off and the spot plate prints.
    std::string path = WriteTempFile("qm_dcs_fast.eps", DcsJob());
    struct Run {
        const char* name;
        int32_t colorBlind;
        int16_t ignore;
        bool ok, ignored;
    };
    const Run runs[] = {{"the spot stops the job", 0, 0, false, true},
                        {"IgnoreFastSpots: the job prints without it", 0, 1, true, true},
                        {"colour management: fast separations off, the spot prints", 1, 0, true, false}};
    for (const Run& r : runs) {
        CAPTURE(r.name);
        settings.lines.lines.clear();
        settings.boxes.boxes.clear();
        FastSeparations = 1;
        ColorBlind = r.colorBlind;
        IgnoreFastSpots = r.ignore;
        CHECK(RunJob(path) == r.ok);
        CHECK(AnyLineStartsWith("Black layer"));
        CHECK(AnyLineStartsWith("Quill Spot 7 layer - Ignored") == r.ignored);
        // Matches the ignored form as well, so the spot plate must be reported in each run,
        // whether or not it prints.
        CHECK(AnyLineStartsWith("Quill Spot 7 layer"));
        // The two messages exclude each other here: either fast separations are on and the spot is
        // ignored, or colour management turned them off and the spot prints.
        CHECK(AnyLineStartsWith(inhibited) == !r.ignored);
        // The box belongs to the stopped job only; with IgnoreFastSpots the line in the messages
        // window is the whole warning.
        CHECK(settings.boxes.Saw(IDS_FAST_SEPARATION_SPOTS) == (r.ignored && !r.ignore));
        if (r.ok) CHECK(gBands > 0); // the plate job's bands
    }

    // A PostScript job whose pages are plates: its spot page (the spot colour
    // the DCS job's custom colour added) likewise, found as the job is fed.
    REQUIRE(FindSpotColor("Quill Spot 7", 0) >= 0);
    std::string pages = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 60 60\n%%Pages: 2\n%%EndComments\n";
    for (const char* name : {"Black", "Quill Spot 7"})
        pages += std::string("%%Page: 1 1\n%%PlateColor: ") + name + "\n0 setgray 10 10 20 20 rectfill showpage\n";
    path = WriteTempFile("qm_pages_fast.ps", pages);
    const Run pageRuns[] = {{"a plate page: the spot stops the job", 0, 0, false, true},
                            {"a plate page: IgnoreFastSpots prints without it", 0, 1, true, true},
                            {"a plate page: without fast separations the spot prints", 0, 0, true, false}};
    for (const Run& r : pageRuns) {
        CAPTURE(r.name);
        settings.lines.lines.clear();
        settings.boxes.boxes.clear();
        // Off only for the row that succeeds without ignoring the spot, the third. The first two
        // rows keep fast separations on and differ in IgnoreFastSpots alone.
        FastSeparations = r.ok && !r.ignored ? 0 : 1;
        ColorBlind = r.colorBlind;
        IgnoreFastSpots = r.ignore;
        CHECK(RunJob(path) == r.ok);
        CHECK(AnyLineStartsWith("Pre-separated file"));
        CHECK(AnyLineStartsWith("Black layer"));
        CHECK(AnyLineStartsWith("Quill Spot 7 layer - Ignored") == r.ignored);
        CHECK(AnyLineStartsWith("Quill Spot 7 layer"));
        CHECK(settings.boxes.Saw(IDS_FAST_SEPARATION_SPOTS) == (r.ignored && !r.ignore));
        if (r.ok) CHECK(gBands > 0);
    }
    FastSeparations = savedFast;
    IgnoreFastSpots = savedIgnore;
    ColorBlind = savedColorBlind;
}
