// Settings value converters, driven through the real rows of the key table:
// for each case the text read, the value it gives, and the text written back.
#include <catch2/catch.hpp>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "resources/plovadlg.h"
#include "shell/Settings.h"
#include "shell/SettingsConverters.h"
#include "shell/SettingsNeighbours.h"
#include "shell/SettingsVariables.h"
#include "colour/JobColourTables.h"
#include "colour/ProfileSlots.h"
#include "output/Output.h"

namespace {

// Runs settings converters through the rows of the key table and checks both directions. A text
// goes in with mode 0 and changes the program's own variables, then mode 1 turns those variables
// back into text. Tests compare the variables and the written text with literal cases. Because the
// variables are global, values survive from one case to the next, and several tables rely on that
// order to show that a bad or missing field keeps what was there.
SettingsKey* Row(uint16_t section, uint16_t key) {
    SettingsKey* row = FindSettingsKey(section, key);
    REQUIRE(row != nullptr);
    return row;
}

// Mode 0 makes the converter parse the text and mode 1 makes it write into the same buffer, so the
// buffer must be writable and large enough for the result. The row keeps the pointer after the
// call. A row without a converter leaves the text as it is.
void Convert(SettingsKey* row, char* text, int mode) {
    row->text = text;
    if (row->converter) row->converter(0, row, mode);
}

// Returns what the converter writes back, not the input. The text is emptied between the two
// passes, so a converter that writes nothing gives an empty string instead of echoing the input.
// The buffer is static because the row still points to it after the return; input longer than the
// buffer is cut.
std::string Read(SettingsKey* row, const char* input) {
    static char text[SETTINGS_TEXT_SIZE];
    lstrcpynA(text, input, sizeof text);
    Convert(row, text, 0);
    text[0] = 0;
    Convert(row, text, 1);
    return text;
}

// Does the writing half alone, for tests that set the variables directly or want to look at a
// value again without parsing anything.
std::string Write(SettingsKey* row) {
    static char text[SETTINGS_TEXT_SIZE];
    text[0] = 0;
    Convert(row, text, 1);
    return text;
}

// The COUNT_32BIT flag shares a field with the number of values and decides the element width.
// Index i counts elements, not bytes, so the wrong width would read parts of neighbouring values.
// The wide result holds both kinds, including INT32_MIN, without loss.
int64_t ValueAt(const SettingsKey* row, int i) {
    return (row->count & COUNT_32BIT) ? ((int32_t*)row->value)[i] : ((int16_t*)row->value)[i];
}

// Uses the same width rule as ValueAt. The cast narrows without a check, so a starting value has
// to fit the row's width.
void SetValueAt(SettingsKey* row, int i, int64_t v) {
    if (row->count & COUNT_32BIT)
        ((int32_t*)row->value)[i] = (int32_t)v;
    else
        ((int16_t*)row->value)[i] = (int16_t)v;
}

}  // namespace

TEST_CASE("Number, keyword and choice keys convert text to values and back") {
    struct Case {
        uint16_t section, key;
        std::vector<int64_t> before;  // the values held before the text is read
        const char* text;
        std::vector<int64_t> values;
        // The normal form, which may differ from the input: "MATTE" comes back as "matte", and
        // "12.5" as "12.50", while a whole number such as 12 gets no decimals.
        const char* written;
    };
    // Values are the stored forms, so some need working out. LinTarget has a base of 1708: "2"
    // gives 1710 and "-5" gives 1703. A threshold of 50 also stores 50 * 255 / 100 = 127.5,
    // rounded to 128, and 1 stores 2.55, rounded to 3. "96.4" for DeleteFreeSpace ends at its
    // upper limit of 95.
    const Case cases[] = {
        // Hundredths, both signs; a discarded fraction above one half rounds up, negatives truncate.
        {IDS_SECTION_MISC, IDS_KEY_LayoutMargin, {0, 0}, "12.5 -1.5", {1250, -150}, "12.50 -1.50"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutMargin, {0, 0}, "0.004 0.006", {0, 1}, "0 0.01"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutMargin, {0, 0}, "1.006 -1.006", {101, -100}, "1.01 -1"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutMargin, {0, 0}, "12 0.05", {1200, 5}, "12 0.05"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutMargin, {0, 0}, "-0.5 0.5", {-50, 50}, "-0.50 0.50"},
        // Huge, infinite and undefined numbers never reach an integer conversion.
        {IDS_SECTION_MISC,
         IDS_KEY_LayoutMargin,
         {0, 0},
         "1e30 -inf",
         {INT32_MAX, INT32_MIN},
         "21474836.47 -21474836.48"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutMargin, {77, 88}, "nan 7", {77, 700}, "0.77 7"},
        // Values with no number left keep their contents; only count values are read.
        {IDS_SECTION_MISC, IDS_KEY_LayoutMargin, {77, 88}, "  3  ", {300, 88}, "3 0.88"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutMargin, {77, 88}, "1 2 3", {100, 200}, "1 2"},
        // 16-bit values clamp to their width, declared ranges clamp too.
        {IDS_SECTION_MISC,
         IDS_KEY_WindowSize,
         {0, 0, 0, 0, 0},
         "40000 -40000 1 2 3",
         {32767, -32768, 1, 2, 3},
         "32767 -32768 1 2 3"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_DeleteCount, {50}, "0", {1}, "1"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_DeleteCount, {50}, "inf", {256}, "256"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_DeleteFreeSpace, {25}, "96.4", {95}, "95"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropMeasuredThickness, {0}, "72.004", {7200}, "72"},
        // A base is added on reading and taken off on writing.
        {IDS_SECTION_LINEARIZE, IDS_KEY_LinTarget, {0}, "2", {1710}, "2"},
        {IDS_SECTION_LINEARIZE, IDS_KEY_LinTarget, {0}, "-5", {1703}, "-5"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_PositionAtCenter, {0}, "1", {288}, "1"},
        // Keywords: any case; unknown gives the first; two keys read old words.
        {IDS_SECTION_COLOR_CONTROLS, IDS_KEY_Finish, {0}, "MATTE", {605}, "matte"},
        {IDS_SECTION_COLOR_CONTROLS, IDS_KEY_Finish, {606}, "bogus", {602}, "normal"},
        {IDS_SECTION_COLOR_CONTROLS, IDS_KEY_Finish, {999}, "", {602}, "normal"},
        {IDS_SECTION_COLOR_CONTROLS, IDS_KEY_HTDotName, {0}, "square", {1783}, "Square"},
        {IDS_SECTION_COLOR_CONTROLS, IDS_KEY_GreyDataConversion, {669}, "2", {671}, "black"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropCutOrCorner, {0}, "corner", {1309}, "newcorner"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropCutOrCorner, {0}, "cornerbox", {1312}, "cornerbox"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropCutOrCorner, {1310}, "600x360", {1308}, "newcut"},
        {IDS_SECTION_LINEARIZE, IDS_KEY_LinChromaMethod, {0}, "Method2", {1}, "method2"},
        // Printer and unit keywords.
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_Printer, {0}, "MARLO", {273}, "marlo"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_Printer, {0}, "marlo", {273}, "marlo"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_Printer, {281}, "printer", {272}, "novajet"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_Printer, {226}, "cmyktiff", {281}, "cmyktiff"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_Units, {239}, "Millimeters", {243}, "millimeters"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_Units, {244}, "furlongs", {244}, "centimeters"},
        {IDS_SECTION_MISC, IDS_KEY_ScalingUnits, {359}, "", {359}, "inches"},
        {IDS_SECTION_MISC, IDS_KEY_ScalingUnits, {360}, "", {360}, "millimeters"},
        // Name choices: models and ports.
        {IDS_SECTION_MARLO_PRINTER, IDS_KEY_MarloModel, {909}, "marlo l45", {916}, "Marlo L45"},
        {IDS_SECTION_MARLO_PRINTER, IDS_KEY_MarloModel, {909}, "Marlo K99", {907}, "Marlo K40"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_LPT, {0}, "tcp/ip printer", {256}, "TCP/IP printer"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_LPT, {0}, "LPT9", {250}, "LPT1"},
        // Sizes: the letter is ignored on reading, the minimum applies.
        {IDS_SECTION_MISC, IDS_KEY_InitialBuffer, {1024}, "16k", {32}, "32k"},
        {IDS_SECTION_MISC, IDS_KEY_InitialBuffer, {1024}, "2048k", {2048}, "2048k"},
        {IDS_SECTION_JAWS, IDS_KEY_TotalMemory, {0}, "0m", {2}, "2m"},
        {IDS_SECTION_FONTS, IDS_KEY_FontBufferSize, {0}, "abc", {8}, "8k"},
        // Threshold: the percentage and its 0..255 equivalent.
        {IDS_SECTION_RGB, IDS_KEY_Threshhold, {0, 0}, "50", {50, 128}, "50"},
        {IDS_SECTION_RGB, IDS_KEY_Threshhold, {0, 0}, "100", {100, 255}, "100"},
        {IDS_SECTION_RGB, IDS_KEY_CMYKThreshhold, {0, 0}, "150", {100, 255}, "100"},
        {IDS_SECTION_RGB, IDS_KEY_CMYKThreshhold, {0, 0}, "1", {1, 3}, "1"},
        // First letters.
        {IDS_SECTION_MISC, IDS_KEY_LayoutTop, {478}, "Bottom", {479}, "bottom"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutTop, {479}, "", {478}, "top"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutOrder, {480}, "Largest", {481}, "largest"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutOrder, {481}, "smallest", {482}, "smallest"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutProcedure, {0}, "delete", {2}, "delete"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutProcedure, {3}, "xyz", {3}, "abort"},
        {IDS_SECTION_MISC, IDS_KEY_LayoutProcedure, {9}, "", {9}, "refit/delete"},
        // Media codes.
        {IDS_SECTION_MARLO_PRINTER, IDS_KEY_MarloL40Media, {0}, "MR+12", {4713}, "MR+12"},
        {IDS_SECTION_MARLO_PRINTER, IDS_KEY_MarloL40Media, {4713}, "", {4760}, ""},
        {IDS_SECTION_MARLO_PRINTER, IDS_KEY_MarloL45Media, {0}, "MR+999", {4760}, ""},
        // Resolution pair and crop mark spaces fill in the values left out.
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_LayoutResolution, {1, 1}, "600", {600, 600}, "600 600"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_LayoutResolution, {1, 1}, "720 360", {720, 360}, "720 360"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropMarkSpace, {9, 9, 9, 9}, "1 2", {1, 2, 1, 1}, "1 2 1 1"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropMarkSpace, {9, 9, 9, 9}, "1 2 3", {1, 2, 3, 9}, "1 2 3 9"},
        // The legacy cutter key keeps only the codes it knew.
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropAutoCutter, {0}, "0", {1311}, "new"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropAutoCutter, {0}, "1", {1312}, "new"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropAutoCutter, {0}, "Circle", {1310}, "new"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropAutoCutter, {0}, "manual", {1311}, "new"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropAutoCutter, {0}, "new", {1308}, "new"},
        {IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_CropAutoCutter, {0}, "other", {1310}, "new"},
    };
    for (const Case& c : cases) {
        SettingsKey* row = Row(c.section, c.key);
        INFO("key " << c.key << " text \"" << c.text << "\"");
        // The starting values go in before the read so that a kept value can be told from a parsed
        // one. With {77, 88} and the text "  3  ", the first becomes 300 and the 88 must survive.
        for (size_t i = 0; i < c.before.size(); i++) SetValueAt(row, (int)i, c.before[i]);
        std::string written = Read(row, c.text);
        // These checks come after the write-back, so they also show that writing leaves the values
        // unchanged.
        for (size_t i = 0; i < c.values.size(); i++) CHECK(ValueAt(row, (int)i) == c.values[i]);
        CHECK(written == c.written);
    }
}

TEST_CASE("Curve texts give their points and flags and are written back in order") {
    struct Case {
        const char* text;
        std::vector<std::pair<int, uint32_t>> points;  // set points (index, packed point)
        // End points missing from the curve are supplied in the text only: an empty text leaves
        // all 21 points unset, yet "0,0 20,10000" is written. A given end point such as "20,9000"
        // is written as it stands.
        const char* written;
    };
    // Packs a point as the converter stores it: value in the low 16 bits, flags from bit 16, shift
    // from bit 24. The flags are 1 for "<", 2 for ">", 4 for "+" and 8 for "-" after the value. So
    // "<500+2" is value 500, flags 1 + 4 = 5 and shift 2.
    auto P = [](uint32_t value, uint32_t flags = 0, uint32_t shift = 0) {
        return value | (flags << 16) | (shift << 24);
    };
    // The third case gathers the limits: a minus before the value is read like ">", the shift 20
    // is held to 12, index 25 lies outside the curve, 15001 leaves point 4 unset, and "6," has no
    // value. In the fourth, "+2-3" ends as the minus shift alone, and the stray word is skipped
    // without losing the point after it.
    const Case cases[] = {
        {"3,<500+2 20,9000", {{3, P(500, 5, 2)}, {20, P(9000)}}, "0,0 3,<500+2 20,9000"},
        {"0,0 5,>600 20,10000-3", {{0, P(0)}, {5, P(600, 2)}, {20, P(10000, 8, 3)}}, "0,0 5,>600 20,10000-3"},
        {"1,-300 2, 50+20 25,100 4,15001 6,",
         {{1, P(300, 2)}, {2, P(50, 4, 12)}},
         "0,0 1,>300 2,50+12 20,10000"},
        {"7,100+2-3 junk 8,200", {{7, P(100, 8, 3)}, {8, P(200)}}, "0,0 7,100-3 8,200 20,10000"},
        {"", {}, "0,0 20,10000"},
        {"no comma here", {}, "0,0 20,10000"},
    };
    SettingsKey* row = Row(IDS_SECTION_COLOR_CONTROLS, IDS_KEY_CyanCurve);
    for (const Case& c : cases) {
        INFO("text \"" << c.text << "\"");
        std::string written = Read(row, c.text);
        for (int i = 0; i < 21; i++) {
            // 15001 marks a point that is not set. All 21 points are compared, so a point left
            // over from the previous case would fail here.
            uint32_t expected = 15001;
            for (auto& point : c.points)
                if (point.first == i) expected = point.second;
            CHECK(gColorCurves[0].points[i] == expected);
        }
        CHECK(written == c.written);
    }
}

TEST_CASE("Profile slot texts set, keep or clear the slot") {
    SettingsKey* row = Row(IDS_SECTION_COLOR_CONTROLS, IDS_KEY_ICCProfileOut_CMYK);
    // This key fills slot 6. The reference lets the checks below see the slot itself after each
    // read.
    ProfileSlot& slot = gProfileSlots[6];
    struct Case {
        const char* text;
        const char* path;
        int intent, inUse;
        const char* written;
    };
    // The order of these cases matters, since each starts from the slot the previous one left. The
    // second has no switch and keeps the 1 set by the first; the fourth has no quote and keeps
    // everything from the third. The stored intent is one more than the number in the text, so "3"
    // is held as 4, and a cleared slot, holding 0, is written as -1.
    const Case cases[] = {
        {"\"C:\\p.icc\" 0 1", "C:\\p.icc", 1, 1, "\"C:\\p.icc\" 0 1"},
        {"\"C:\\q.icc\" 3", "C:\\q.icc", 4, 1, "\"C:\\q.icc\" 3 1"},    // switch absent: unchanged
        {"\"C:\\q.icc\" 9 0", "C:\\q.icc", 1, 0, "\"C:\\q.icc\" 0 0"},  // intent out of range
        {"no quote at all", "C:\\q.icc", 1, 0, "\"C:\\q.icc\" 0 0"},    // left unchanged
        {"\"C:\\p.icc\"", "", 0, 0, "\"\" -1 0"},                       // nothing after the path: cleared
        {"\"C:\\p.icc\" 2 1", "C:\\p.icc", 3, 1, "\"C:\\p.icc\" 2 1"},
        {"\"unterminated 1 1", "", 0, 0, "\"\" -1 0"},  // no closing quote: cleared
        {"\"\" 0 0", "", 1, 0, "\"\" 0 0"},
    };
    for (const Case& c : cases) {
        INFO("text " << c.text);
        std::string written = Read(row, c.text);
        CHECK(std::string(slot.path) == c.path);
        CHECK(slot.intent == c.intent);
        CHECK(slot.inUse == c.inUse);
        CHECK(written == c.written);
    }
    std::string longPath = "\"" + std::string(300, 'x') + "\" 1 1";
    Read(row, longPath.c_str());
    // A path of 300 characters is cut to 255 plus the terminating zero, and the rest is not
    // stored.
    CHECK(strlen(slot.path) == 255);
}

TEST_CASE("Display font texts are checked field by field") {
    SettingsKey* row = Row(IDS_SECTION_FONTS, IDS_KEY_DisplayFont);
    struct Case {
        const char* text;
        const char* face;
        int height, weight, italic, charset, pitchFamily;
        const char* written;
    };
    // A bad field is corrected by itself: weight 1200 drops to 900 and charset 77 becomes 0, while
    // 255 is kept. Pitch and family are judged separately. 35 is 0x23, whose pitch 3 is dropped
    // and family 0x20 kept, giving 32; 97 is 0x61, whose family 0x60 is dropped, giving 1. Without
    // a quoted, non-empty face, or with a word where the height belongs, the whole font is
    // cleared. The long face stops at 31 characters, the limit of LOGFONT.
    const Case cases[] = {
        {"\"Arial\" -12 700 1 0 34", "Arial", -12, 700, 1, 0, 34, "\"Arial\" -12 700 1 0 34"},
        {"\"Arial\" -12 1200 0 77 35", "Arial", -12, 900, 0, 0, 32, "\"Arial\" -12 900 0 0 32"},
        {"\"Courier\" 10 400 0 255 97", "Courier", 10, 400, 0, 255, 1, "\"Courier\" 10 400 0 255 1"},
        {"\"Arial\"", "Arial", 0, 0, 0, 0, 0, ""},  // a face without a height is not written
        {"\"Arial\" junk", "", 0, 0, 0, 0, 0, ""},
        {"\"\" 10 400", "", 0, 0, 0, 0, 0, ""},
        {"Arial 10", "", 0, 0, 0, 0, 0, ""},
        {"\"A very long face name that runs past the limit\" 10", "A very long face name that runs", 10, 0, 0,
         0, 0, "\"A very long face name that runs\" 10 0 0 0 0"},
    };
    for (const Case& c : cases) {
        INFO("text " << c.text);
        std::string written = Read(row, c.text);
        CHECK(std::string(DisplayFont.lfFaceName) == c.face);
        CHECK(DisplayFont.lfHeight == c.height);
        CHECK(DisplayFont.lfWeight == c.weight);
        CHECK(DisplayFont.lfItalic == c.italic);
        CHECK(DisplayFont.lfCharSet == c.charset);
        CHECK(DisplayFont.lfPitchAndFamily == c.pitchFamily);
        CHECK(written == c.written);
    }
}

TEST_CASE("Name lists replace the names only with four or more") {
    // The tests below build on each other: the four names stored first are the ones that the text
    // with only three must leave in place.
    SettingsKey* row = Row(IDS_SECTION_MISC, IDS_KEY_Installed7Light);
    // The profile reader has already removed the outer pair of quotes.
    CHECK(Read(row, "A\" \"B\" \"C\" \"D") == "\"A\" \"B\" \"C\" \"D\"");
    CHECK(std::string(Installed7Light[3]) == "D");
    CHECK(Read(row, "X\" \"Y\" \"Z") == "\"A\" \"B\" \"C\" \"D\"");  // three names: kept
    CHECK(Read(row, "  one\" \"\" \"two\" \"three\" \"four\" \"five\" \"six\" \"seven\" \"eight") ==
          "\"one\" \"two\" \"three\" \"four\" \"five\" \"six\" \"seven\"");  // seven at most, empty names
                                                                             // skipped
    CHECK(Installed7Light[7][0] == 0);
    std::string longName = std::string(100, 'n') + "\" \"b\" \"c\" \"d";
    Read(row, longName.c_str());
    // A name is cut to 63 characters plus its terminating zero.
    CHECK(strlen(Installed7Light[0]) == 63);
    // This key takes eight names where the one above takes seven, so only the ninth is dropped.
    SettingsKey* eight = Row(IDS_SECTION_MISC, IDS_KEY_Installed1Spot);
    CHECK(Read(eight, "1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\" \"9") ==
          "\"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\"");
}

TEST_CASE("The light ink table keeps the 48-number file order and fills an old short table") {
    SettingsKey* row = Row(IDS_SECTION_MISC, IDS_KEY_LightInkConvert);
    std::string numbers;
    // Each number equals its own position in the file, so a value found in the table tells which
    // file place it came from.
    for (int i = 0; i < 48; i++) numbers += std::to_string(i) + (i < 47 ? " " : "");
    CHECK(Read(row, numbers.c_str()) == numbers);
    // File groups 0..9 are table groups 0-4, 6, 8-11; file groups 10 and 11 are table groups 5 and 7.
    CHECK(LightInkConvert[5][0] == 40);
    // File group 11, number 3 is position 11 * 4 + 3 = 47. In the same way, table group 6 is file
    // group 5 and starts at 20, and table group 11 is file group 9 and ends at 39.
    CHECK(LightInkConvert[7][3] == 47);
    CHECK(LightInkConvert[6][0] == 20);
    CHECK(LightInkConvert[11][3] == 39);
    // An older program wrote 40 numbers: groups 5 and 7 take their defaults.
    std::string forty;
    // The 7s replace the previous numbers, so a group that was not refilled from the defaults
    // would still show its old 40s.
    for (int i = 0; i < 40; i++) forty += "7 ";
    Read(row, forty.c_str());
    for (int j = 0; j < 4; j++) {
        CHECK(LightInkConvert[5][j] == LightInkConvertDefault[5][j]);
        CHECK(LightInkConvert[7][j] == LightInkConvertDefault[7][j]);
        CHECK(LightInkConvert[11][j] == 7);
    }
    // A text shorter than two characters changes nothing.
    Read(row, "5");
    // Still the 7 from the forty-number text, so the 5 was not taken.
    CHECK(LightInkConvert[0][0] == 7);
}

TEST_CASE("Marlo model selections read their fields by name and number") {
    SettingsKey* l40 = Row(IDS_SECTION_MARLO_PRINTER, IDS_KEY_MarloL40Selections);
    // Starts from zeros, so what entry 8 holds afterwards came from the text below.
    memset(&gMarloSelections, 0, sizeof gMarloSelections);
    // Fields are separated by commas: names first, then plain numbers. Names match in any case and
    // are written in their listed spelling, so "variable dot (small)" returns with a capital V.
    // The paper feed of -99 is held at its lower limit of -70.
    CHECK(Read(l40, "1440 x 720 variable dot,variable dot (small),4 Pass,6 colors,1,1,1,-99,1") ==
          "1440 x 720 variable dot,Variable dot (small),4 Pass,6 colors,1,1,1,-70,1");
    // This model's choices sit at index 8 of each array. Resolution, dot size and weave hold
    // numbers for the chosen names, not the texts.
    CHECK(gMarloSelections.resolution[8] == 8);
    CHECK(gMarloSelections.dotSize[8] == 5);
    CHECK(gMarloSelections.weave[8] == 5);
    CHECK(gMarloSelections.paperFeed[8] == -70);
    CHECK(gMarloSelectionsEdit.paperFeed[8] == -70);  // working copy follows
    CHECK(gMarloSelectionsEdit.resolution[8] == 8);
    // Unknown names and empty fields keep their values; the text may end early.
    CHECK(Read(l40, "bogus,,Custom,,0") ==
          "1440 x 720 variable dot,Variable dot (small),Custom,6 colors,0,1,0,-70,1");
}

TEST_CASE("Linearisation tables clamp their count to the table and keep their points") {
    // Element 0 of a table is the number of points and the points follow it. This kind has one
    // number for each point, while the LAB kind below has three.
    SettingsKey* first = Row(IDS_SECTION_LINEARIZE, IDS_KEY_LinDataCyan);
    SettingsKey* lab = Row(IDS_SECTION_LINEARIZE, IDS_KEY_LinLABMagenta);
    CHECK(Read(first, "3 100 -200 300") == "3 100 -200 300");
    REQUIRE(gLinDataTables[0] != nullptr);
    CHECK(gLinDataTables[0][0] == 3);
    CHECK(Read(lab, "2 9000 -1200 3400 8000 100 -2500") == "2 9000 -1200 3400 8000 100 -2500");
    // With three numbers for each point, elements 4 to 6 are the second point, and -2500 is its
    // last number.
    CHECK(gLinLabTables[1][6] == -2500);
    // A count beyond the table reads only what fits.
    std::string big = "100000";
    for (int i = 0; i < 300; i++) big += " " + std::to_string(i);
    std::string written = Read(first, big.c_str());
    CHECK(gLinDataTables[0][0] == 255);
    // The numbers after the count start at 0, so element 1 holds 0 and the last element, 255,
    // holds 254. The remaining 45 numbers are not stored.
    CHECK(gLinDataTables[0][255] == 254);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text.
    CHECK(written.rfind("255 0 1 2", 0) == 0);
    std::string bigLab = "1000";
    for (int i = 0; i < 800; i++) bigLab += " 1";
    Read(lab, bigLab.c_str());
    // 800 numbers would make 266 complete points, so the 255 here is the limit of the table and
    // not of the input.
    CHECK(gLinLabTables[1][0] == 255);
    // A count above the numbers given counts only the points there; no count gives 0.
    Read(lab, "5 1 2 3 4 5 6 7");
    // Seven numbers make two complete points, and the single number left over is not counted.
    CHECK(gLinLabTables[1][0] == 2);
    CHECK(Read(lab, "") == "0");
    // A negative count is treated like a missing one and gives an empty table.
    CHECK(Read(lab, "-4 1 2 3") == "0");
}

TEST_CASE("Picture folders are packed into the first slots") {
    SettingsKey* rows[8];
    const uint16_t keys[8] = {IDS_KEY_APRPath1, IDS_KEY_APRPath2, IDS_KEY_APRPath3, IDS_KEY_APRPath4,
                              IDS_KEY_APRPath5, IDS_KEY_APRPath6, IDS_KEY_APRPath7, IDS_KEY_APRPath8};
    const char* texts[8] = {"", "  C:\\One", "", "C:\\Two", "", "", "", "C:\\Three"};
    // Only the read half runs in this loop, so all eight keys are taken in before anything is
    // written. A folder goes to the first free slot and not to the one its key names: keys 2, 4
    // and 8 fill slots 0, 1 and 2. Leading blanks are dropped.
    for (int i = 0; i < 8; i++) {
        rows[i] = Row(IDS_SECTION_MISC, keys[i]);
        char text[64];
        lstrcpyA(text, texts[i]);
        rows[i]->text = text;
        rows[i]->converter(0, rows[i], 0);
    }
    CHECK(Write(rows[0]) == "C:\\One");
    CHECK(Write(rows[1]) == "C:\\Two");
    CHECK(Write(rows[2]) == "C:\\Three");
    CHECK(Write(rows[3]) == "");
    // Slots hold atoms of the folder names, and 0 marks an empty slot.
    CHECK(APRPath[3] == 0);
    // Environment files leave the atoms; the main settings file releases them.
    gSettingsWritingMainFile = 1;
    CHECK(Write(rows[0]) == "C:\\One");
    // The flag must be off again before the next write, or that write would release its atom as
    // well. Slot 0 is then empty, while slot 1 still gives its folder.
    gSettingsWritingMainFile = 0;
    CHECK(APRPath[0] == 0);
    CHECK(Write(rows[1]) == "C:\\Two");
}

TEST_CASE("The offset pair is written in the current unit and read in any") {
    SettingsKey* row = Row(IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_PermanentOffset);
    // The unit is a global that other code reads too, so it is saved here and put back at the end
    // of the test.
    int16_t units = Units;
    Units = 241;  // inches
    CHECK(Read(row, "  1i   0.50i ") == "1i 0.50i");
    // Offsets are kept in hundredths of a point: one inch is 72 points, hence 7200, and half an
    // inch is 3600.
    CHECK(PermanentOffset[0] == 7200);
    CHECK(PermanentOffset[1] == 3600);
    CHECK(PermanentOffset[2] == 7200);  // the copy in use
    CHECK(PermanentOffset[3] == 3600);
    // A number without a letter is taken as points even though the current unit is inches: 36
    // points are 0.50i. The vertical part keeps its 3600 from the read above.
    CHECK(Read(row, "36") == "0.50i 0.50i");  // no second part: vertical kept
    // Each part is judged by itself: "bad" keeps the horizontal 3600, and 72 points become 1i.
    CHECK(Read(row, "bad 72") == "0.50i 1i");
    Units = 239;  // points
    // Only the unit has changed, so the same stored 3600 and 7200 now appear as points without a
    // letter.
    CHECK(Write(row) == "36 72");
    Units = units;
}

TEST_CASE("Port choices include the local Windows printers by name") {
    SettingsKey* row = Row(IDS_SECTION_PRINTER_OPTIONS, IDS_KEY_LPT);
    // Two made-up printers stand in the list. The names are held as atoms, and the count tells how
    // many entries are valid.
    gWindowsPrinterAtoms[0] = AddAtomA("Office Laser");
    gWindowsPrinterAtoms[1] = AddAtomA("Proof Printer");
    gWindowsPrinterAtomCount = 2;
    LPT = 258;  // port index 8: the second Windows printer
    // Ports count from 250, so 258 is index 8. The first Windows printer has index 7, which makes
    // this entry 1 of the atom list.
    CHECK(Write(row) == "Proof Printer");
    LPT = 259;  // a printer that is not listed
    // 259 would be entry 2 of a list of two, so the first port is written instead.
    CHECK(Write(row) == "LPT1");
    // Reading rebuilds the list from the printers the system has (none here).
    CHECK(Read(row, "proof printer") == "LPT1");
    // The made-up names are gone once the list has been rebuilt, so the text matches nothing and
    // the first port is stored.
    CHECK(LPT == 250);
    CHECK(Read(row, "None") == "None");
    // Fixed ports do not depend on the printer list: "None" is index 3, 250 + 3 = 253.
    CHECK(LPT == 253);
}
