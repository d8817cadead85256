// Settings file: what a first start writes, round trips of every key,
// environment files, and damaged settings files. Files are checked with a
// plain line reader, not with the profile functions the store uses; how odd
// lines read is checked against the profile reader itself.
#include <catch2/catch.hpp>
#include <windows.h>

#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "SettingsKeyTexts.h"
#include "shell/Settings.h"
#include "shell/SettingsNeighbours.h"
#include "shell/SettingsVariables.h"
#include "colour/JobColourTables.h"
#include "colour/ProfileSlots.h"
#include "pipeline/JobFile.h"
#include "shell/MainWindow.h"
#include "shell/SettingsConverters.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

namespace {

struct FileKey {
    std::string section, key, value;
};

// Sections and key lines of a profile file, in file order; every line must end in CR LF.
std::vector<FileKey> ParseProfileText(const std::string& data) {
    // Walks the text line by line, with section holding the last header seen. A key written twice
    // gives two entries, so it shows up as a wrong count.
    std::vector<FileKey> keys;
    std::string section;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find("\r\n", start);
        REQUIRE(end != std::string::npos);
        std::string line = data.substr(start, end - start);
        start = end + 2;
        if (line.empty()) continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        // The first equals sign splits the line, so "Other=x=y" gives key "Other" and value "x=y".
        // A line without one, such as a comment, fails the test.
        size_t equals = line.find('=');
        REQUIRE(equals != std::string::npos);
        keys.push_back({section, line.substr(0, equals), line.substr(equals + 1)});
    }
    return keys;
}

std::vector<std::string> SectionOrder(const std::string& data) {
    std::vector<std::string> sections;
    for (size_t at = 0; at < data.size(); at = data.find("\r\n", at) + 2) {
        if (data[at] == '[') sections.push_back(data.substr(at + 1, data.find(']', at) - at - 1));
        // After a last line without CR LF the loop step would add 2 to npos, which wraps to 1 and
        // starts over near the top of the text; this break ends the walk first.
        if (data.find("\r\n", at) == std::string::npos) break;
    }
    return sections;
}

// A profile file with one text per key, the store's own section order.
std::string ProfileTextOf(const char* ExpectedKeyText::*column, bool skipNotInEnvironment = false) {
    // column is a pointer to member that picks the text, so one function builds both the
    // first-start file and the fixture file. A header goes out when the section name changes,
    // hence the table must keep the rows of a section together.
    std::string text, section;
    for (const auto& expected : kExpectedKeyTexts) {
        if (skipNotInEnvironment && expected.notInEnvironment) continue;
        if (section != expected.section) {
            section = expected.section;
            text += "[" + section + "]\r\n";
        }
        text += std::string(expected.key) + "=" + (expected.*column) + "\r\n";
    }
    return text;
}

// Bytes of the variable a stored row binds (0 for rows without one).
size_t BoundSize(const SettingsKey* row) {
    // The size must match the variable: too large a result would make the snapshot and the reset
    // touch neighbouring memory, too small a one would leave its tail unreset. A converter that
    // binds more than 2 bytes needs its own line here, since unknown ones fall through to 2.
    SettingsConverter c = row->converter;
    // count packs the number of values with a width flag: 10 values with COUNT_32BIT give 10 * 4 =
    // 40 bytes, without it 20.
    int values = row->count & COUNT_MASK, width = (row->count & COUNT_32BIT) ? 4 : 2;
    if (!row->value) return 0;
    if (!c) return (size_t)row->limit;
    if (c == ConvertNumberSetting || c == ConvertResolutionPairSetting || c == ConvertCropMarkSpaceSetting ||
        c == ConvertSizeSetting || c == ConvertMediaCodeSetting)
        return (size_t)(values * width);
    if (c == ConvertThresholdSetting) return 4;
    if (c == ConvertOffsetSetting) return 16;
    if (c == ConvertCurveSetting) return sizeof(ColorCurve);
    if (c == ConvertPictureFolderSetting) return sizeof APRPath;
    if (c == ConvertDisplayFontSetting) return sizeof(LOGFONTA);
    if (c == ConvertNameListSetting) return 8 * 64;
    if (c == ConvertLightInkTableSetting) return sizeof LightInkConvert;
    if (c == ConvertModelSelectionsSetting) return sizeof(MarloSelections);
    if (c == ConvertProfileSlotSetting) return sizeof(ProfileSlot);
    return 2;  // keyword, printer, unit, choice, first letter and legacy codes
}

// The load-time values of every bound variable, taken before any test runs.
std::vector<std::vector<char>> SnapshotSettings() {
    // One entry per table row, section rows included as empty ones, so that entry i belongs to row
    // i when ResetSettingsToLoadTime walks the table.
    std::vector<std::vector<char>> values;
    for (int i = 0; i < gSettingsKeyTableRows; i++) {
        const SettingsKey& row = gSettingsKeyTable[i];
        size_t size = row.rowKind == SETTINGS_KEY_ROW ? BoundSize(&row) : 0;
        values.emplace_back((const char*)row.value, (const char*)row.value + size);
    }
    return values;
}
const std::vector<std::vector<char>> kLoadTimeSettings = SnapshotSettings();

// Puts every settings variable back to its load-time value.
void ResetSettingsToLoadTime(const std::string& folder) {
    // Tests share the settings variables, so those that rely on load-time values call this first;
    // a failed REQUIRE throws past the call at the end of a test. It also leaves the folder
    // without a settings file. folder must end in a backslash, as the file name is simply
    // appended.
    for (int i = 0; i < gSettingsKeyTableRows; i++)
        if (!kLoadTimeSettings[i].empty())
            memcpy(gSettingsKeyTable[i].value, kLoadTimeSettings[i].data(), kLoadTimeSettings[i].size());
    FreeLinearisationTables();
    // A test that ended in environment mode would otherwise send the next load or save to
    // gEnvironmentFile.
    gEnvironmentFileMode = 0;
    lstrcpyA(gProgramDir, folder.c_str());
    DeleteFileA((folder + "qmmarlo.ini").c_str());
}

// LoadOrSaveSettings takes 1 to save and 0 to load, and returns 1 on success. It finds the file
// through gProgramDir, so the folder has to be set before the call.
std::string WriteSettingsIn(const std::string& folder) {
    lstrcpyA(gProgramDir, folder.c_str());
    REQUIRE(LoadOrSaveSettings(1) == 1);
    return ReadFileContents(folder + "qmmarlo.ini");
}

// The save goes over the input file, so lines the store does not own can be seen to stay.
// Comparing the result with the input therefore covers the update of an existing file, not the
// making of a new one.
std::string ReadAndWrite(const std::string& folder, const std::string& input) {
    REQUIRE(WriteFileContents(folder + "qmmarlo.ini", input));
    lstrcpyA(gProgramDir, folder.c_str());
    REQUIRE(LoadOrSaveSettings(0) == 1);
    return WriteSettingsIn(folder);
}

// Reads input as the settings file, then writes the settings into a fresh file.
std::string ReadThenWriteFresh(const std::string& folder, const std::string& input) {
    REQUIRE(WriteFileContents(folder + "qmmarlo.ini", input));
    lstrcpyA(gProgramDir, folder.c_str());
    REQUIRE(LoadOrSaveSettings(0) == 1);
    // Without the old file the output holds only what the save makes from the variables; leftovers
    // of a damaged input could otherwise pass into the result.
    DeleteFileA((folder + "qmmarlo.ini").c_str());
    return WriteSettingsIn(folder);
}

}  // namespace

TEST_CASE("A first start writes every key in catalogue order with its load-time text") {
    std::string folder = MakeScratchFolder("settings_first");
    ResetSettingsToLoadTime(folder);
    lstrcpyA(gProgramDir, folder.c_str());
    REQUIRE(LoadOrSaveSettings(0) == 1);  // no file: every key is missing
    std::string data = WriteSettingsIn(folder);
    std::vector<FileKey> keys = ParseProfileText(data);
    REQUIRE(keys.size() == sizeof kExpectedKeyTexts / sizeof *kExpectedKeyTexts);
    for (size_t i = 0; i < keys.size(); i++) {
        INFO(kExpectedKeyTexts[i].section << " / " << kExpectedKeyTexts[i].key);
        CHECK(keys[i].section == kExpectedKeyTexts[i].section);
        CHECK(keys[i].key == kExpectedKeyTexts[i].key);
        CHECK(keys[i].value == kExpectedKeyTexts[i].firstStart);
    }
    std::vector<std::string> sections = {"Color Controls", "Spooler", "JAWS", "Printer Options", "Misc",
                                         "Linearize",      "Fonts",   "RGB",  "Marlo Printer"};
    CHECK(SectionOrder(data) == sections);
    CHECK(ListFolder(folder).size() == 1u);  // no temporary file is left behind
    // Reading the written file back changes nothing.
    CHECK(ReadAndWrite(folder, data) == data);
}

TEST_CASE("Every key keeps a non-default value through two round trips") {
    std::string folder = MakeScratchFolder("settings_roundtrip");
    ResetSettingsToLoadTime(folder);
    std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);
    std::string first = ReadAndWrite(folder, fixture);
    std::string second = ReadAndWrite(folder, first);
    CHECK(first == second);
    CHECK(first == fixture);
    std::vector<FileKey> keys = ParseProfileText(first);
    REQUIRE(keys.size() == 425);
    for (size_t i = 0; i < keys.size(); i++) {
        INFO(kExpectedKeyTexts[i].key);
        CHECK(keys[i].value == kExpectedKeyTexts[i].fixture);
    }
    // These look at the variables themselves, as a reader and a writer that are wrong in matching
    // ways would still give equal files.
    CHECK(Printer == 273);
    CHECK(std::string(OutputDirectory) == "C:\\Fixture\\OutputDirectory 110");
    // Curve points are packed: 500 in the low 16 bits, 5 shifted by 16 and 2 by 24 give
    // 0x020501F4.
    CHECK(gColorCurves[0].points[3] == (500u | (5u << 16) | (2u << 24)));
    CHECK(gProfileSlots[11].intent == 3);
    CHECK(gProfileSlots[11].inUse == 1);
    CHECK(APRPath[0] == 0);  // writing the main file releases the folder atoms
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("Keys are found whatever the case of their letters, foreign lines survive") {
    std::string folder = MakeScratchFolder("settings_case");
    ResetSettingsToLoadTime(folder);
    std::string data = "[misc]\r\nhelpdir=Manual\r\nNotOurs=kept\r\n[Other Program]\r\nX=1\r\n";
    std::string written = ReadAndWrite(folder, data);
    CHECK(std::string(HelpDir) == "Manual");
    CHECK(written.find("NotOurs=kept\r\n") != std::string::npos);
    CHECK(written.find("[Other Program]\r\nX=1\r\n") != std::string::npos);
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("The printer families' sections are never read from the settings file nor written to it") {
    std::string folder = MakeScratchFolder("settings_family_sections");
    ResetSettingsToLoadTime(folder);
    // Memory and file get different values for all four variables, so a load that took the section
    // would change them, and a save that wrote it would leave HPModel=892 in the file.
    HPModel = 892, HPDoubleWidth = 0, HPNoCut = 0, HPPasses = 4;
    std::string data = "[HP Printer]\r\nHPModel=895\r\nHPDoubleWidth=1\r\nHPNoCut=1\r\nHPPasses=8\r\n";
    std::string written = ReadAndWrite(folder, data);
    CHECK(HPModel == 892);
    CHECK(HPDoubleWidth == 0);
    CHECK(HPNoCut == 0);
    CHECK(HPPasses == 4);
    // The section is left as it stood, as another program's lines are.
    CHECK(written.find(data) != std::string::npos);
    CHECK(written.find("HPModel=892") == std::string::npos);
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("Environment files leave out the flagged keys both ways") {
    std::string folder = MakeScratchFolder("settings_environment");
    ResetSettingsToLoadTime(folder);
    std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);
    std::string environment = folder + "test.env";
    REQUIRE(LoadOrSaveSettings(0) == 1);  // a first start: no settings file

    // Reading: a file that holds every key changes only the keys of environments.
    REQUIRE(WriteFileContents(environment, fixture));
    // Mode 1 sends both load and save to gEnvironmentFile instead of the main settings file.
    gEnvironmentFileMode = 1;
    lstrcpyA(gEnvironmentFile, environment.c_str());
    REQUIRE(LoadOrSaveSettings(0) == 1);

    // Writing: none of the flagged keys, every other one.
    DeleteFileA(environment.c_str());
    REQUIRE(LoadOrSaveSettings(1) == 1);
    gEnvironmentFileMode = 0;
    CHECK(ReadFileContents(environment) == ProfileTextOf(&ExpectedKeyText::fixture, true));

    // A full save of the main file brings out the variables that the environment file leaves
    // alone: flagged keys still have their first-start texts, the others the fixture's.
    std::vector<FileKey> keys = ParseProfileText(WriteSettingsIn(folder));
    REQUIRE(keys.size() == 425);
    for (size_t i = 0; i < keys.size(); i++) {
        INFO(kExpectedKeyTexts[i].key);
        const ExpectedKeyText& expected = kExpectedKeyTexts[i];
        CHECK(keys[i].value == (expected.notInEnvironment ? expected.firstStart : expected.fixture));
    }

    // A missing environment file is reported and changes nothing.
    DeleteFileA(environment.c_str());
    int32_t printer = Printer;
    {
        MessageBoxRecorder boxes;
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
        gEnvironmentFileMode = 1;
        CHECK(LoadOrSaveSettings(0) == 0);
        gEnvironmentFileMode = 0;
        REQUIRE(boxes.boxes.size() == 1);
        CHECK(boxes.boxes[0].textId == 271);
        CHECK(boxes.boxes[0].captionId == 103);
        gJobRecord.state &= ~JOBSTATE_ERROR_REPORTED;
    }
    CHECK(Printer == printer);
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("A damaged settings file gives defaults for what cannot be read") {
    std::string folder = MakeScratchFolder("settings_damaged");
    std::string defaults = ProfileTextOf(&ExpectedKeyText::firstStart);
    std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);

    SECTION("empty and binary files read as a first start") {
        std::string binary;
        // The fixed seed gives the same bytes on every run. The multiplication wraps at 32 bits by
        // the rules of unsigned arithmetic, and bits 16 to 23 are taken because the low bits of
        // such a generator repeat quickly. The first step gives 3554416254, and thus the byte
        // 0xDC.
        unsigned seed = 12345;
        for (int i = 0; i < 20000; i++) {
            seed = seed * 1103515245u + 12345u;
            binary += (char)(seed >> 16);
        }
        // Two bytes of big-endian mark and 4001 others make 4003, an odd number, so the last
        // 16-bit unit is cut in half.
        std::string utf16Garbage = std::string("\xFE\xFF", 2) + binary.substr(0, 4001);
        // The last input needs its length of 14, as a plain C string would end at the first zero
        // byte: 4 zeros, "[Misc", CR LF, "=" and CR LF.
        for (const std::string& input :
             {std::string(), binary, utf16Garbage, std::string("\0\0\0\0[Misc\r\n=\r\n", 14)}) {
            ResetSettingsToLoadTime(folder);
            CHECK(ReadThenWriteFresh(folder, input) == defaults);
        }
    }

    SECTION("a truncated file keeps the keys before the cut, the rest their load-time values") {
        ResetSettingsToLoadTime(folder);
        // Five characters into the name the file ends with "Layou", a line without an equals sign.
        // As the fixture is in catalogue order, the cut splits the keys into those before it and
        // those after it.
        size_t cut = fixture.find("LayoutTop=") + 5;  // inside the LayoutTop line
        std::vector<FileKey> keys = ParseProfileText(ReadThenWriteFresh(folder, fixture.substr(0, cut)));
        REQUIRE(keys.size() == 425);
        bool before = true;
        for (size_t i = 0; i < 425; i++) {
            INFO(kExpectedKeyTexts[i].key);
            if (std::string(kExpectedKeyTexts[i].key) == "LayoutTop") {
                before = false;
                continue;
            }
            CHECK(keys[i].value == (before ? kExpectedKeyTexts[i].fixture : kExpectedKeyTexts[i].firstStart));
        }
    }

    SECTION("a file in another encoding reads each key either way, without harm") {
        ResetSettingsToLoadTime(folder);
        std::string wide = "\xFF\xFE";
        for (char c : fixture) wide += c, wide += '\0';
        std::string latin = fixture;
        // The position skips the equals sign, and "Ink" gives way to three bytes outside 7 bits,
        // so the length and the rest of the line stay as they were.
        latin.replace(latin.find("=Ink ") + 1, 3, "\xE9\xFF\x80");
        for (const std::string& input : {wide, latin, std::string("\xEF\xBB\xBF") + fixture}) {
            ResetSettingsToLoadTime(folder);
            std::vector<FileKey> keys = ParseProfileText(ReadThenWriteFresh(folder, input));
            REQUIRE(keys.size() == 425);
            for (size_t i = 0; i < 425; i++) {
                INFO(kExpectedKeyTexts[i].key);
                // rfind with position 0 matches only at the start, so keys beginning with
                // InstalledInk are passed over and may read as something else than the two texts
                // allowed below.
                if (std::string(kExpectedKeyTexts[i].key).rfind("InstalledInk", 0) == 0) continue;
                // The extra parentheses are needed: Catch cannot split an expression with || and
                // takes it as a single bool.
                CHECK((keys[i].value == kExpectedKeyTexts[i].fixture ||
                       keys[i].value == kExpectedKeyTexts[i].firstStart));
            }
        }
    }
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("A settings write that cannot complete leaves no file and reports 0") {
    std::string scratch = MakeScratchFolder("settings_missing");
    std::string folder = scratch + "no such folder\\";
    lstrcpyA(gProgramDir, folder.c_str());
    CHECK(LoadOrSaveSettings(1) == 0);
    CHECK(GetFileAttributesA((folder + "qmmarlo.ini").c_str()) == INVALID_FILE_ATTRIBUTES);
    ResetSettingsToLoadTime(scratch);
}

namespace {
int gProfileWrites;                  // calls of the writer below
int gWritesBeforeFailure = INT_MAX;  // the calls that succeed
// Takes the place of WritePrivateProfileStringA through gSettingsProfileWriter. Because of the
// post-increment a limit of 200 lets calls 1 to 200 through and fails the 201st and later ones
// without touching the file; failed calls are counted too.
BOOL WINAPI CountingProfileWriter(const char* section, const char* key, const char* text, const char* path) {
    if (gProfileWrites++ >= gWritesBeforeFailure) return FALSE;
    return WritePrivateProfileStringA(section, key, text, path);
}
}  // namespace

TEST_CASE("A write failing part way leaves the old settings file whole") {
    std::string folder = MakeScratchFolder("settings_partial");
    ResetSettingsToLoadTime(folder);
    std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);
    std::string before = ReadAndWrite(folder, fixture);
    // With the variables at load time and the fixture texts in the file, the save has more than
    // 200 differences to write and so fails in the middle. The reset also deletes the file, hence
    // it is put back next.
    ResetSettingsToLoadTime(folder);
    REQUIRE(WriteFileContents(folder + "qmmarlo.ini", before));
    gProfileWrites = 0;
    gWritesBeforeFailure = 200;
    gSettingsProfileWriter = CountingProfileWriter;
    int32_t result = LoadOrSaveSettings(1);
    // The real writer goes back in before the checks, so that later tests do not inherit the
    // failing one.
    gSettingsProfileWriter = WritePrivateProfileStringA;
    gWritesBeforeFailure = INT_MAX;
    CHECK(result == 0);
    CHECK(ReadFileContents(folder + "qmmarlo.ini") == before);
    CHECK(ListFolder(folder).size() == 1u);
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("Only changed keys are written and the file is the one the profile writer leaves") {
    std::string folder = MakeScratchFolder("settings_changed_only");
    ResetSettingsToLoadTime(folder);
    std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);
    REQUIRE(ReadAndWrite(folder, fixture) == fixture);
    struct Case {
        const char* name;
        const char* helpDir; // the new value, nullptr for unchanged
        int writes;
    } cases[] = {{"unchanged", nullptr, 0}, {"one key changed", "Other Manual", 1}, {"leading blanks", "  Other", 1}};
    for (const Case& c : cases) {
        INFO(c.name);
        REQUIRE(WriteFileContents(folder + "qmmarlo.ini", fixture));
        // The load makes variables and file agree, so the only difference at the save is the
        // HelpDir set next.
        REQUIRE(LoadOrSaveSettings(0) == 1);
        if (c.helpDir) lstrcpyA(HelpDir, c.helpDir);
        gProfileWrites = 0;
        gSettingsProfileWriter = CountingProfileWriter;
        std::string written = WriteSettingsIn(folder);
        gSettingsProfileWriter = WritePrivateProfileStringA;
        CHECK(gProfileWrites == c.writes);
        // The file as the profile writer leaves it: the one line changed, without the leading blanks.
        std::string expected = fixture;
        // "\nHelpDir=" has 9 characters, so line is the start of the value and end the CR LF after
        // it. The leading line feed keeps longer names ending in HelpDir from matching.
        size_t line = expected.find("\nHelpDir=") + 9, end = expected.find("\r\n", line);
        if (c.helpDir) expected.replace(line, end - line, c.helpDir + strspn(c.helpDir, " "));
        CHECK(written == expected);
    }
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("Settings sections are written whole where they can be, to the bytes one call per key leaves") {
    std::string folder = MakeScratchFolder("settings_new_sections");
    std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);
    // The fixture without two of its sections, the first and a middle one.
    std::string partial = fixture;
    for (const char* name : {"[Color Controls]", "[Linearize]"}) {
        // to points at the CR LF before the next header; adding 2 removes this line end as well,
        // so the next header moves to where the erased one began. For a last section npos erases
        // up to the end.
        size_t from = partial.find(name), to = partial.find("\r\n[", from + 1);
        partial.erase(from, to == std::string::npos ? std::string::npos : to + 2 - from);
    }
    struct Case {
        const char* name;
        // Only null or not null counts: the contents come from text, and "x" merely says that a
        // file exists. An empty string gives a file that exists but is empty.
        const char* input; // nullptr: no file
        std::string text;
    } cases[] = {
        {"no file (a first start)", nullptr, ""},
        {"an empty file", "", ""},
        {"a few keys of three sections", "x",
         "[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nSharpness=0\r\n"
         "[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\nCurrImageArea=259200 400000\r\n"},
        {"a file with a section of its own and a comment", "x",
         "; kept\r\n[Mine]\r\nKey=1\r\n[misc]\r\nHelpDir=docs\r\n"},
        // Sections the section writer must leave to one call per key.
        {"lines without a value, comments, blank lines", "x",
         "[Misc]\r\nHelpDir=docs\r\n; a note\r\n\r\nLoose line\r\n[JAWS]\r\n\r\nOutputType=printer\r\n"},
        {"names twice, spaces, quotes, a section twice", "x",
         "[ misc ]\r\n  helpdir  =  spaced out  \r\nHELPDIR=second\r\n[JAWS]\r\nOutputType=\"printer\"\r\n"
         "[Misc]\r\nWinX=12\r\n[jaws]\r\nx=y\r\n"},
        {"characters outside 7 bits", "x", "[Misc]\r\nHelpDir=caf\xe9\r\n[Fonts]\r\nA=b\r\n"},
        {"the fixture less two sections", "x", partial},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        ResetSettingsToLoadTime(folder);
        std::string path = folder + "qmmarlo.ini";
        auto putInput = [&] {
            if (c.input) REQUIRE(WriteFileContents(path, c.text));
            else DeleteFileA(path.c_str());
        };
        // Each write follows a read of the file (a write leaves some keys' state spent).
        auto readInput = [&] {
            // The input goes down before the load because the first save has replaced it by the
            // second round, and again after the load so that both saves start from identical
            // bytes.
            putInput();
            REQUIRE(LoadOrSaveSettings(0) == 1);
            putInput();
        };
        readInput();
        gProfileWrites = 0;
        gSettingsProfileWriter = CountingProfileWriter; // one call per key
        std::string byKey = WriteSettingsIn(folder);
        gSettingsProfileWriter = WritePrivateProfileStringA;
        // Proves that the first save went through the counting writer; if it had not, both texts
        // could come from the same route and their equality would mean nothing.
        CHECK(gProfileWrites > 0);
        readInput();
        std::string bySection = WriteSettingsIn(folder);
        CHECK(bySection == byKey);
    }
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("A key reads as the profile reader gives it, whatever the lines around it") {
    std::string folder = MakeScratchFolder("settings_reader_lines");
    ResetSettingsToLoadTime(folder);
    const char* const cases[] = {
        "[Misc]\r\nHelpDir=plain\r\n",
        "[misc]\r\n  helpdir  =  spaced out  \r\n",
        "[Misc]\r\nHelpDir=\"quoted\"\r\n",
        "[Misc]\r\nHelpDir='single'\r\n",
        "[Misc]\r\nHelpDir=\"\r\n",
        "[Misc]\r\nHelpDir=\"\"\r\n",
        "[Misc]\r\nHelpDir=\"half\r\n",
        "[Misc]\r\nHelpDir=\r\n",
        "[Misc]\r\nHelpDir\r\n",
        "[Misc]\r\nHelpDir=first\r\nHELPDIR=second\r\n",
        "[Misc]\r\n;HelpDir=comment\r\n",
        "[Misc]\r\nOther=x=y\r\nHelpDir=a=b\r\n",
        "[Misc]\r\nHelpDir=caf\xe9\r\n",
        "[Misc]\r\nHelpDir=one\r\n[Misc]\r\nHelpDir=two\r\n",
        "[Other]\r\nHelpDir=elsewhere\r\n",
    };
    std::string path = folder + "qmmarlo.ini";
    for (const char* text : cases) {
        INFO(text);
        REQUIRE(WriteFileContents(path, text));
        char reader[256];
        // The expected text comes from the Windows profile reader, so quotes, blanks and
        // duplicates need no rules here. The default starts with byte 1 and occurs in no case,
        // which tells a missing key from an empty value.
        GetPrivateProfileStringA("Misc", "HelpDir", "\x01missing", reader, sizeof reader, path.c_str());
        // A value set before the load shows whether a missing key leaves it alone: for
        // ";HelpDir=comment" the reader gives its default, so "in force" must remain.
        lstrcpyA(HelpDir, "in force");
        lstrcpyA(gProgramDir, folder.c_str());
        REQUIRE(LoadOrSaveSettings(0) == 1);
        CHECK(std::string(HelpDir) == (strcmp(reader, "\x01missing") ? reader : "in force"));
    }
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("A key missing from the file keeps the value in force, never the variable's raw bytes") {
    std::string folder = MakeScratchFolder("settings_missing_keys");
    ResetSettingsToLoadTime(folder);
    // Start-up presets these before it reads the settings.
    InkLimit[0] = 0;
    InkLimit[1] = 400;
    CropMarkSize[0] = CropMarkSize[1] = 259201;
    lstrcpyA(MacPrintName1, "remote downlevel document");
    lstrcpyA(Installed7Light[0], "Light Cyan");
    lstrcpyA(Installed7Light[1], "Light Magenta");
    lstrcpyA(Installed7Light[2], "Light Yellow");
    lstrcpyA(Installed7Light[3], "Light Black");
    MarloModel = 915;
    // Records whose bytes are no text: a zero curve, a slot whose flags read as "A".
    memset(&gColorCurves[3], 0, sizeof gColorCurves[3]);
    gProfileSlots[6].flags = 0x41;
    lstrcpyA(gProfileSlots[6].path, "C:\\out.icc");
    gProfileSlots[6].intent = 2;
    gProfileSlots[6].inUse = 1;
    gMarloSelections.weave[8] = 3;
    std::string written = ReadAndWrite(folder, "[Misc]\r\nHelpDir=docs\r\n");
    CHECK(InkLimit[1] == 400);
    CHECK(CropMarkSize[0] == 259201);
    CHECK(std::string(MacPrintName1) == "remote downlevel document");
    CHECK(std::string(Installed7Light[3]) == "Light Black");
    CHECK(MarloModel == 915);
    CHECK(gColorCurves[3].points[10] == 15001);  // a missing curve has no points, not twenty-one zeros
    CHECK(std::string(gProfileSlots[6].path) == "C:\\out.icc");
    CHECK(gProfileSlots[6].intent == 2);
    CHECK(gProfileSlots[6].inUse == 1);
    CHECK(gMarloSelections.weave[8] == 3);
    // The text is put together from the fields of the slot, with the path in quotes first. The
    // numbers after it are 1 1 although the intent is 2 in memory, so the intent is not written as
    // it stands.
    CHECK(written.find("ICCProfileOut_CMYK=\"C:\\out.icc\" 1 1\r\n") != std::string::npos);
    ResetSettingsToLoadTime(folder);
}

TEST_CASE("Without a settings file of its own the program reads the Windows folder's, and writes its own") {
    std::string folder = MakeScratchFolder("settings_windows_folder");
    ResetSettingsToLoadTime(folder);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string old = std::string(windows) + "\\qmmarlo.ini";
    REQUIRE(WriteFileContents(old, "[Misc]\r\nHelpDir=from windows\r\n"));
    REQUIRE(WriteFileContents(folder + "qmmarlo.ini", ""));  // empty counts as missing
    REQUIRE(LoadOrSaveSettings(0) == 1);
    CHECK(std::string(HelpDir) == "from windows");
    std::string written = WriteSettingsIn(folder);
    CHECK(written.find("HelpDir=from windows\r\n") != std::string::npos);
    CHECK(ReadFileContents(old) == "[Misc]\r\nHelpDir=from windows\r\n");  // the old file is left alone
    // Has to go before other tests run, as a first start without a settings file would read it and
    // no longer get load-time values.
    DeleteFileA(old.c_str());
    ResetSettingsToLoadTime(folder);
}
