// DSC plate files. The scan recognises a DCS 2.0 file by the "%%PlateFile:"
// entries of its comments; the PostScript reader takes it as a pre-separated
// job when ReadDcsPlateList finds its plates, and declines it otherwise. The
// companion plates of 1-bit TIFF plates are found in DscPlatesTiff.cpp
// (Win32: the folder search).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "pipeline/DscPlates.h"

// Looks for a line starting "%%PlateFile:" within limit bytes from the
// source's position; the position is restored.
int ScanDcsPlateComments(ByteSource* file, JobHeader*, JobRecord*, uint64_t limit) {
    static const char kPlateFile[] = "%%PlateFile:";
    const uint32_t keyLength = sizeof kPlateFile - 1;
    uint64_t start = file->position;
    char buffer[4096 + sizeof kPlateFile];
    uint32_t kept = 0; // bytes of the previous block kept for matches across blocks
    int lineStart = start == 0;
    uint64_t scanned = 0;
    int found = 0;
    while (!found && scanned < limit) {
        uint32_t want = (uint32_t)(limit - scanned < 4096 ? limit - scanned : 4096);
        int64_t got = ReadSource(file, buffer + kept, want);
        if (got <= 0) break;
        scanned += (uint64_t)got;
        uint32_t total = kept + (uint32_t)got;
        // Only a '%' can start the key: the block is searched for those.
        for (uint32_t i = 0; i + keyLength <= total; i++) {
            const char* percent = (const char*)memchr(buffer + i, '%', total - keyLength + 1 - i);
            if (!percent) break;
            i = (uint32_t)(percent - buffer);
            int atLineStart = i == 0 ? lineStart : (buffer[i - 1] == '\r' || buffer[i - 1] == '\n');
            if (atLineStart && memcmp(buffer + i, kPlateFile, keyLength) == 0) {
                found = 1;
                break;
            }
        }
        kept = total < keyLength ? total : keyLength;
        lineStart = kept == total ? lineStart : (buffer[total - kept - 1] == '\r' || buffer[total - kept - 1] == '\n');
        memmove(buffer, buffer + total - kept, kept);
    }
    SeekSource(file, start);
    return found;
}

static int SameTextIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? (char)(*a + 32) : *a, y = *b >= 'A' && *b <= 'Z' ? (char)(*b + 32) : *b;
        if (x != y) return 0;
    }
    return *a == *b;
}

// The next blank-separated token of a comment line: a token that begins
// with '(' runs to its matching ')' (returned without the outer brackets).
static const char* NextCommentToken(const char* p, const char* end, char* token, int size) {
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    int n = 0;
    if (p < end && *p == '(') {
        int depth = 1;
        for (p++; p < end; p++) {
            if (*p == '\\' && p + 1 < end) {
                if (n < size - 1) token[n++] = p[1];
                p++;
                continue;
            }
            if (*p == '(') depth++;
            else if (*p == ')' && --depth == 0) {
                p++;
                break;
            }
            if (n < size - 1) token[n++] = *p;
        }
    } else {
        while (p < end && *p != ' ' && *p != '\t') {
            if (n < size - 1) token[n++] = *p;
            p++;
        }
    }
    token[n] = 0;
    return p;
}

// 1/100 % of a fraction 0..1: truncated, raised by one from a half up.
static int16_t CustomPercent(const char* text) {
    double v = strtod(text, nullptr) * 10000.0;
    if (!(v > 0)) return 0;
    if (v > 10000) v = 10000;
    int16_t whole = (int16_t)v;
    return v - whole >= 0.5 ? (int16_t)(whole + 1) : whole;
}

// One comment line; 0 when a plate line is malformed.
static int ReadDcsPlateLine(const char* line, const char* end, DcsPlateList* list) {
    static const char kPlate[] = "%%PlateFile:", kCustom[] = "%%CMYKCustomColor:";
    const size_t length = (size_t)(end - line);
    char token[5][80];
    if (length >= sizeof kPlate - 1 && memcmp(line, kPlate, sizeof kPlate - 1) == 0) {
        const char* p = line + sizeof kPlate - 1;
        for (int i = 0; i < 4; i++) p = NextCommentToken(p, end, token[i], sizeof token[i]);
        if (!SameTextIgnoringCase(token[1], "EPS") || token[2][0] != '#') return 0;
        if (list->plateCount >= DCS_MAX_PLATES) return 1;
        DcsPlateEntry* entry = &list->entries[list->plateCount++];
        memset(entry, 0, sizeof *entry);
        snprintf(entry->name, sizeof entry->name, "%s", token[0]);
        entry->offset = (uint32_t)strtoul(token[2] + 1, nullptr, 10);
        entry->length = (uint32_t)strtoul(token[3], nullptr, 10);
        if (list->plateCount == 1 || entry->offset < list->smallestOffset) list->smallestOffset = entry->offset;
    } else if (length >= sizeof kCustom - 1 && memcmp(line, kCustom, sizeof kCustom - 1) == 0) {
        const char* p = line + sizeof kCustom - 1;
        for (int i = 0; i < 5; i++) p = NextCommentToken(p, end, token[i], sizeof token[i]);
        for (int i = 0; i < list->plateCount; i++) {
            DcsPlateEntry* entry = &list->entries[i];
            if (entry->hasCustom || !SameTextIgnoringCase(entry->name, token[4])) continue;
            for (int c = 0; c < 4; c++) entry->custom[c] = CustomPercent(token[c]);
            entry->hasCustom = 1;
            break;
        }
    }
    return 1;
}

int ReadDcsPlateList(ByteSource* file, uint64_t limit, DcsPlateList* list) {
    memset(list, 0, sizeof *list);
    uint64_t start = file->position;
    // The custom colours may come before or after the plates they name:
    // they are applied once every line is read.
    std::string customLines;
    std::string line;
    char buffer[4096];
    uint64_t scanned = 0;
    int ok = 1, ended = 0;
    while (ok && !ended && scanned < limit) {
        uint32_t want = (uint32_t)(limit - scanned < sizeof buffer ? limit - scanned : sizeof buffer);
        int64_t got = ReadSource(file, buffer, want);
        if (got <= 0) break;
        scanned += (uint64_t)got;
        for (int64_t i = 0; i < got && ok && !ended; i++) {
            char c = buffer[i];
            if (c != '\r' && c != '\n') {
                if (line.size() < 1024) line += c;
                continue;
            }
            if (line.compare(0, 13, "%%EndComments") == 0) ended = 1;
            else if (line.compare(0, 18, "%%CMYKCustomColor:") == 0) customLines += line + '\n';
            else ok = ReadDcsPlateLine(line.data(), line.data() + line.size(), list);
            line.clear();
        }
    }
    if (ok && !ended && !line.empty()) ok = ReadDcsPlateLine(line.data(), line.data() + line.size(), list);
    for (size_t at = 0; ok && at < customLines.size();) {
        size_t next = customLines.find('\n', at);
        ReadDcsPlateLine(customLines.data() + at, customLines.data() + next, list);
        at = next + 1;
    }
    SeekSource(file, start);
    if (!ok) memset(list, 0, sizeof *list);
    return list->plateCount;
}

int HasPlateColorComments(ByteSource* file, uint64_t limit) {
    static const char kKey[] = "%%PlateColor:";
    const uint32_t keep = sizeof kKey - 2; // a key cut by a read's end
    uint64_t start = file->position;
    char buffer[65536];
    uint32_t kept = 0;
    uint64_t done = 0;
    int found = 0;
    while (!found && done < limit) {
        uint32_t want = (uint32_t)(sizeof buffer - kept);
        if (limit - done < want) want = (uint32_t)(limit - done);
        int64_t got = ReadSource(file, buffer + kept, want);
        if (got <= 0) break;
        done += (uint64_t)got;
        uint32_t have = kept + (uint32_t)got;
        for (uint32_t i = 0; i + sizeof kKey - 1 <= have && !found; ++i)
            found = buffer[i] == '%' && memcmp(buffer + i, kKey, sizeof kKey - 1) == 0;
        kept = have < keep ? have : keep;
        memmove(buffer, buffer + have - kept, kept);
    }
    SeekSource(file, start);
    return found;
}
