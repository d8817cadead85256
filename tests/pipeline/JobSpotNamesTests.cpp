// The scan of a job file for its named colours: whether it names a
// Separation or DeviceN space, and the colorant names of its Separation
// spaces, wherever the file's pieces end.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string>
#include <vector>
#include "colour/SpotColours.h"
#include "pipeline/JobSpotNames.h"
#include "support/TestFiles.h"

namespace {

std::vector<std::string> ScanText(const std::string& text, bool* found) {
    std::string path = TempFolder() + "qm_spot_names.ps";
    REQUIRE(WriteFileContents(path, text));
    std::vector<std::string> names;
    *found = ScanJobNamedColours(path.c_str(), &names);
    bool alone = ScanJobNamedColours(path.c_str(), nullptr);
    CHECK(alone == *found);
    DeleteFileA(path.c_str());
    return names;
}

} // namespace

TEST_CASE("a job's Separation names are read as strings and names, each once") {
    struct {
        const char* text;
        bool found;
        std::vector<std::string> names;
    } rows[] = {
        {"%!PS\n[/Separation (Quill Red) /DeviceCMYK {}] setcolorspace\n", true, {"Quill Red"}},
        {"[/Separation/Spot1 /DeviceCMYK {}] [/Separation\n  (Spot 2)] [/Separation /Spot1]", true, {"Spot1", "Spot 2"}},
        {"[/Separation (A\\)B \\(c\\) \\101\\\\) /DeviceCMYK]", true, {"A)B (c) A\\"}},
        {"[/Separation (nested (parts) kept)]", true, {"nested (parts) kept"}},
        {"[/DeviceN [(Quill Red)] /DeviceCMYK {}] setcolorspace", true, {"Quill Red"}},
        {"[/DeviceN[/Cyan(Spot 2) /Black /None/Spot3 (Quill Red)]] [/Separation (Quill Red)]", true,
         {"Spot 2", "Spot3", "Quill Red"}},
        {"[/DeviceN /NotAnArray] [/DeviceN [(unended", true, {}},
        {"/Separations are not named here: /SeparationX", true, {}},
        {"[/Separation (unended", true, {}},
        {"%!PS\n0 0 1 0 setcmykcolor\n", false, {}},
        {"", false, {}},
    };
    for (auto& row : rows) {
        INFO(row.text);
        bool found = false;
        std::vector<std::string> names = ScanText(row.text, &found);
        CHECK(found == row.found);
        CHECK(names == row.names);
    }
}

TEST_CASE("a Separation name across the scan's pieces is read whole") {
    // the scan reads 64 KB pieces: the space name or its colorant name cut
    // by a piece's end, at every place around it
    for (int before : {65536 - 30, 65536 - 11, 65536 - 5, 65536, 65536 + 3, 2 * 65536 - 20}) {
        INFO(before << " bytes before");
        std::string text(before, ' ');
        text += "/Separation (Quill Red) /DeviceCMYK";
        text += std::string(100, ' ') + "/Separation (Quill Green)";
        bool found = false;
        std::vector<std::string> names = ScanText(text, &found);
        CHECK(found);
        CHECK(names == std::vector<std::string>{"Quill Red", "Quill Green"});
    }
    // a name of more than a piece's kept bytes is not cut into a wrong one
    bool found = false;
    std::string text(65536 - 20, ' ');
    std::vector<std::string> names = ScanText(text + "/Separation (" + std::string(300, 'x') + ")", &found);
    CHECK(found);
    for (const std::string& name : names) CHECK(name == std::string(300, 'x'));
}

TEST_CASE("the spot list hands the interpreter its curves, and the amounts of linear ones") {
    FreeSpotColors(0);
    struct {
        const char* name;
        int inks[4];
        int display[3];
    } colours[] = {{"Quill Red", {10000, 0, 0, 10000}, {200, 30, 40}}, {"Quill Thirds", {3333, 6667, 0, 1}, {}}};
    for (auto& colour : colours) {
        SpotColorSpec spec = {};
        for (int i = 0; i < 4; i++) spec.inks[i] = colour.inks[i];
        for (int i = 0; i < 3; i++) spec.display[i] = colour.display[i];
        REQUIRE(AddSpotColor(&spec, colour.name));
    }
    const std::vector<std::string> names = {"Quill Red", "Quill Thirds", "Quill Unlisted"};
    std::string text = FormatSpotAlternatesText(names);
    CHECK(text.find("qmSpotInks (Quill Red) [\n<00") == 0);
    // amounts that give each curve back (the list's own or another that does)
    for (auto& colour : colours) {
        INFO(colour.name);
        std::string head = "qmSpotAmounts (" + std::string(colour.name) + ") [10000 5000 ";
        size_t at = text.find(head);
        REQUIRE(at != std::string::npos);
        int amounts[4] = {};
        REQUIRE(sscanf(text.c_str() + at + head.size(), "%d %d %d %d", &amounts[0], &amounts[1], &amounts[2],
                       &amounts[3]) == 4);
        for (int c = 0; c < 4; c++)
            for (int v = 0; v < 256; v++) {
                INFO(c << " " << v);
                REQUIRE((v * amounts[c] + 5000) / 10000 == (v * colour.inks[c] + 5000) / 10000);
            }
    }
    CHECK(text.find("Unlisted") == std::string::npos);
    // an RGB run: only a colour with a display colour, what it takes from white
    text = FormatSpotAlternatesText(names, true);
    CHECK(text.find("qmSpotInks 0 true put\nqmSpotInks (Quill Red) [") == 0);
    CHECK(text.find("qmSpotAmounts (Quill Red) [255 127 55 225 215] put\n") != std::string::npos);
    CHECK(text.find("Thirds") == std::string::npos);
    FreeSpotColors(0);
}
