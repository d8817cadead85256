#include <windows.h>
#include "pipeline/JobSpotNames.h"
#include <string.h>
#include <algorithm>
#include <iterator>
#include "colour/SpotColours.h"
#include "colour/SpotMerge.h"
#include "platform/interp/Interp.h"

namespace {

const char kSeparation[] = "/Separation";
const char kDeviceN[] = "/DeviceN";

size_t SkipSpaces(const char* text, size_t length, size_t at) {
    while (at < length && strchr(" \t\r\n\f", text[at])) at++;
    return at;
}

// The colorant name after "/Separation" at text[0..length): a string
// "(...)" with its escapes, or a name "/...", and in *used the bytes up to
// its end. False when it is neither or does not end within the text.
bool ReadColorantName(const char* text, size_t length, std::string* name, size_t* used = nullptr) {
    size_t at = SkipSpaces(text, length, 0);
    if (at >= length) return false;
    name->clear();
    if (text[at] == '/') {
        for (at++; at < length && !strchr(" \t\r\n\f/()[]{}<>%", text[at]); at++) name->push_back(text[at]);
        if (used) *used = at;
        return at < length && !name->empty();
    }
    if (text[at] != '(') return false;
    int depth = 1;
    for (at++; at < length; at++) {
        char c = text[at];
        if (c == '\\') {
            if (++at >= length) return false;
            c = text[at];
            if (c >= '0' && c <= '7') {
                int value = 0;
                for (int digits = 0; digits < 3 && at < length && text[at] >= '0' && text[at] <= '7'; digits++, at++)
                    value = value * 8 + (text[at] - '0');
                at--;
                name->push_back((char)value);
                continue;
            }
            static const char kEscapes[] = "n\nr\rt\tb\bf\f";
            const char* escape = strchr(kEscapes, c);
            name->push_back(escape && (escape - kEscapes) % 2 == 0 ? escape[1] : c);
        } else if (c == '(') {
            depth++;
            name->push_back(c);
        } else if (c == ')') {
            if (--depth == 0) {
                if (used) *used = at + 1;
                return !name->empty();
            }
            name->push_back(c);
        } else {
            name->push_back(c);
        }
    }
    return false;
}

// The colorant names of the array after "/DeviceN" ("[(A) /B]"), added to
// names once each; process names are not spot names.
void ReadDeviceNNames(const char* text, size_t length, std::vector<std::string>* names) {
    size_t at = SkipSpaces(text, length, 0);
    if (at >= length || text[at] != '[') return;
    std::string name;
    size_t used = 0;
    for (at++; ReadColorantName(text + at, length - at, &name, &used); at += used) {
        static const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black", "None"};
        if (std::find(std::begin(kProcess), std::end(kProcess), name) != std::end(kProcess)) continue;
        if (names->size() < kMaxJobSpotNames && std::find(names->begin(), names->end(), name) == names->end())
            names->push_back(name);
    }
}

} // namespace

bool ScanJobNamedColours(const char* path, std::vector<std::string>* names) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // A piece keeps the end of the one before it, and its last KEEP - 16
    // bytes are searched again with the next piece: a space name across two
    // pieces is found in full, and the colorant name after it (up to 240
    // bytes) is read whole.
    enum { PIECE = 65536, KEEP = 272 };
    std::vector<char> buffer(PIECE + KEEP);
    size_t kept = 0;
    bool found = false, ended = false;
    DWORD got = 0;
    while (!(found && !names) && !ended) {
        if (!ReadFile(file, buffer.data() + kept, PIECE, &got, nullptr)) got = 0;
        ended = got == 0;
        size_t size = kept + got;
        const char* start = buffer.data();
        const char* end = start + size;
        // the kept bytes were searched in the piece before, up to where a
        // name could still go on
        const char* from = start + (kept > KEEP - 16 ? kept - (KEEP - 16) : 0);
        for (const char* p = from; p < end && (p = (const char*)memchr(p, '/', end - p)); p++) {
            size_t left = end - p;
            bool deviceN = left >= sizeof kDeviceN - 1 && memcmp(p, kDeviceN, sizeof kDeviceN - 1) == 0;
            if (!deviceN && (left < sizeof kSeparation - 1 || memcmp(p, kSeparation, sizeof kSeparation - 1) != 0))
                continue;
            found = true;
            if (!names) break;
            // one this near the piece's end is read in the next piece
            if (!ended && left < KEEP - 16) break;
            if (deviceN) {
                const char* after = p + sizeof kDeviceN - 1;
                ReadDeviceNNames(after, end - after, names);
                continue;
            }
            std::string name;
            const char* after = p + sizeof kSeparation - 1;
            if (ReadColorantName(after, end - after, &name) && names->size() < kMaxJobSpotNames &&
                std::find(names->begin(), names->end(), name) == names->end())
                names->push_back(name);
        }
        kept = size < KEEP ? size : KEEP;
        memmove(buffer.data(), end - kept, kept);
    }
    CloseHandle(file);
    return found;
}

// The R, G and B amounts a spot colour of the list takes away from white
// at each tint, from its display colour (none for a contour name): 0 when
// it has none.
static int GetSpotRgbCurves(const char* name, uint8_t curves[3][256]) {
    if (IsContourSpotName(name)) {
        memset(curves, 0, 3 * 256);
        return 1;
    }
    const SpotColor* colour = GetSpotColorAt(FindSpotColor(name, 1));
    if (!colour || !(colour->display[0] | colour->display[1] | colour->display[2])) return 0;
    for (int c = 0; c < 3; c++) {
        int amount = 255 - (colour->display[c] < 0 ? 0 : colour->display[c] > 255 ? 255 : colour->display[c]);
        for (int v = 0; v < 256; v++) curves[c][v] = (uint8_t)((v * amount + 127) / 255);
    }
    return 1;
}

// The amounts behind curves that are linear, ink i at tint v being
// (v x amounts[i] + round) / divisor: false when a curve is not.
static bool LinearAmounts(const uint8_t curves[][256], int channels, int divisor, int round, int amounts[4]) {
    for (int c = 0; c < channels; c++) {
        // the amounts that give the curve's full value, the least first
        int least = curves[c][255] ? (curves[c][255] * divisor - round + 254) / 255 : 0;
        bool same = false;
        for (int amount = least; !same && (255 * amount + round) / divisor == curves[c][255]; amount++) {
            same = true;
            for (int v = 0; same && v < 256; v++) same = curves[c][v] == (v * amount + round) / divisor;
            amounts[c] = amount;
        }
        if (!same) return false;
    }
    return true;
}

std::string FormatSpotAlternatesText(const std::vector<std::string>& names, bool rgb) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    const int channels = rgb ? 3 : 4;
    // the spot list's whole percentages in hundredths, or the RGB amounts
    const int divisor = rgb ? 255 : 10000, round = rgb ? 127 : 5000;
    for (const std::string& name : names) {
        uint8_t curves[4][256];
        char literal[INTERP_SEPARATION_NAME * 4 + 4];
        bool found = rgb ? GetSpotRgbCurves(name.c_str(), curves) : GetSpotProcessCurves(name.c_str(), curves);
        if (!found || !InterpEscapeString(name.c_str(), literal, sizeof literal)) continue;
        text += "qmSpotInks (" + std::string(literal) + ") [";
        for (int c = 0; c < channels; c++) {
            text += "\n<";
            for (int v = 0; v < 256; v++) text += kHex[curves[c][v] >> 4], text += kHex[curves[c][v] & 15];
            text += ">";
        }
        text += "] put\n";
        int amounts[4];
        if (!LinearAmounts(curves, channels, divisor, round, amounts)) continue;
        text += "qmSpotAmounts (" + std::string(literal) + ") [" + std::to_string(divisor) + " " + std::to_string(round);
        for (int c = 0; c < channels; c++) text += " " + std::to_string(amounts[c]);
        text += "] put\n";
    }
    if (rgb && !text.empty()) text = "qmSpotInks 0 true put\n" + text;
    return text;
}
