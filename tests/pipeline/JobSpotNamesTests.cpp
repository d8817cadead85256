// The scan of a job file for its named colours: whether it names a
// Separation or DeviceN space, and the colorant names of its Separation
// spaces, wherever the file's pieces end.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string>
#include <vector>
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
