// Test support for the job-file reader fixtures, shared by the Winelib tests
// and the natively built checks (plain C++, no Win32): the cases.txt lines
// of the fixture generator and the expansion of palette rows for comparing
// them with RGB reference rows.
#pragma once
#include <stdint.h>
#include <map>
#include <string>
#include <vector>

// One fixture case: its key=value pairs.
typedef std::map<std::string, std::string> Case;

// The cases of a cases.txt text: one per non-empty line, pairs separated by
// single blanks; a word without "=" is skipped.
inline std::vector<Case> ParseFixtureCases(const std::string& text)
{
    std::vector<Case> cases;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        Case c;
        for (size_t at = 0; at < line.size();) {
            size_t space = line.find(' ', at);
            if (space == std::string::npos)
                space = line.size();
            std::string pair = line.substr(at, space - at);
            size_t eq = pair.find('=');
            if (eq != std::string::npos)
                c[pair.substr(0, eq)] = pair.substr(eq + 1);
            at = space + 1;
        }
        cases.push_back(c);
    }
    return cases;
}

// The RGB bytes of a row of 1-, 4- or 8-bit palette indexes through palette
// (entries of B, G, R, 0).
inline std::vector<uint8_t> ExpandPaletteRow(const uint8_t* row, uint32_t pixels, int bits, const uint8_t* palette)
{
    std::vector<uint8_t> rgb;
    for (uint32_t x = 0; x < pixels; x++) {
        int index = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x & 1 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
        const uint8_t* entry = palette + 4 * index;
        rgb.push_back(entry[2]);
        rgb.push_back(entry[1]);
        rgb.push_back(entry[0]);
    }
    return rgb;
}
