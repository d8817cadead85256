// The settings store: LoadOrSaveSettings walks the stored sections of the
// settings key table and reads every key of "qmmarlo.ini" (or of an
// environment file) into its variable through the key's converter, or writes
// every variable back. Files are read and written with the Windows profile
// functions; a write goes to a temporary copy in the same folder that
// replaces the file only once every key is in it, so that an interrupted or
// failed shut-down never leaves a half-written settings file.
#include "shell/Settings.h"

#include <string.h>

#include <string>
#include <vector>

#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsConverters.h"
#include "dialogs/Dialogs.h"
#include "shell/SettingsNeighbours.h"
#include "shell/SettingsVariables.h"

static const char kSettingsFileName[] = "qmmarlo.ini";

SettingsProfileWriter gSettingsProfileWriter = WritePrivateProfileStringA;
enum { SECTION_NAME_SIZE = 19, KEY_NAME_SIZE = 39 };

// 1 when path names an existing file that is not a folder and not empty.
static int IsNonEmptyFile(const char* path) {
    DWORD size = 0;
    return FileExists(path, &size, nullptr) && size != 0;
}

static HINSTANCE TextInstance() {
    return gResourceInstance ? gResourceInstance : GetModuleHandleA(nullptr);
}

// Plain text row: the characters, cut to the variable's capacity.
static void CopyRowText(SettingsKey* row, int32_t mode) {
    size_t capacity = row->limit > 0 ? (size_t)row->limit : 256;
    char* variable = (char*)row->value;
    if (mode == 1) {
        size_t n = strnlen(variable, capacity - 1);
        memcpy(row->text, variable, n);
        row->text[n] = 0;
    } else {
        size_t n = strlen(row->text);
        if (n > capacity - 1) n = capacity - 1;
        memcpy(variable, row->text, n);
        variable[n] = 0;
    }
}

static void RunConverter(SettingsKey* row, char* text, int32_t mode) {
    row->text = text;
    if (row->converter)
        row->converter(0, row, mode);
    else if (row->value)
        CopyRowText(row, mode);
}

const char SETTINGS_DEFAULT_NUMBER[] = "#";
static const char kMissingMark[] = "\x01missing\x01";  // no settings file holds this text

// Removes one pair of enclosing double (or single) quotes, as the profile reader does.
static void StripEnclosingQuotes(char* text) {
    size_t n = strlen(text);
    if (n >= 2 && (text[0] == '"' || text[0] == '\'') && text[n - 1] == text[0]) {
        memmove(text, text + 1, n - 2);
        text[n - 2] = 0;
    }
}

// The text a missing key reads as: the variable's current value in the key's
// own form (a fresh install thus reads the load-time values, and values that
// start-up preset survive), the row's fixed text, or its bound number.
static const char* MissingKeyText(SettingsKey* row, char* buffer) {
    if (row->defaultText == SETTINGS_DEFAULT_NUMBER) {
        buffer[0] = 0;
        if (row->value) {
            int32_t v = (row->count & COUNT_32BIT) ? *(int32_t*)row->value : *(int16_t*)row->value;
            if ((row->count & COUNT_BASE) && v >= row->base) v -= row->base;
            wsprintfA(buffer, "%d", v);
        }
        return buffer;
    }
    if (row->defaultText) return row->defaultText;
    buffer[0] = 0;
    RunConverter(row, buffer, 1);
    return buffer;
}

// Calls visit(section name, key name, row) for every stored key row of the
// walk, in file order, with the skips of the walk; stops when visit returns 0.
template <typename Visit>
static int WalkStoredKeys(Visit visit) {
    for (int s = 0; s < SETTINGS_STORED_SECTIONS && gSettingsSections[s]; s++) {
        SettingsKey* section = gSettingsSections[s];
        char sectionName[SECTION_NAME_SIZE];
        if (!LoadStringA(TextInstance(), section->nameId, sectionName, sizeof sectionName)) continue;
        for (int r = 1; r < gSettingsSectionRowCounts[s]; r++) {
            SettingsKey* row = section + r;
            char keyName[KEY_NAME_SIZE];
            if (!LoadStringA(TextInstance(), row->nameId, keyName, sizeof keyName)) continue;
            if (gEnvironmentFileMode && (row->keyFlags & KEY_NOT_IN_ENVIRONMENT)) continue;
            if (!visit(sectionName, keyName, row)) return 0;
        }
    }
    return 1;
}

// The keys one section of a profile file holds, as the profile functions see
// them: the first of each name (names match without regard to case) and its
// value, or no value for a line without "=". Read with one call for the
// section instead of one profile call per key, which opens the file each
// time (that made the read and the write of the settings most of a start-up
// and a shut-down). A section with a key or value outside 7-bit characters,
// or too large for the block, is left to the profile functions.
class StoredSection {
public:
    void Read(const char* section, const char* path) {
        entries_.clear();
        static char block[65536];
        DWORD n = GetPrivateProfileSectionA(section, block, sizeof block, path);
        known_ = n + 2 < sizeof block; // a full block may have left keys out
        for (const char* entry = block; known_ && entry < block + n && *entry; entry += strlen(entry) + 1) {
            const char* equals = strchr(entry, '=');
            if (!IsPlain(entry)) known_ = false;
            std::string name = equals ? std::string(entry, equals) : std::string(entry);
            if (!Find(name.c_str())) entries_.push_back({name, equals ? equals + 1 : "", equals != nullptr});
        }
    }
    // What the profile reader gives for key: 1 with its value in out (one
    // pair of enclosing quotes removed, as the reader does), 0 when the file
    // has no value for it (no key, or a line without "="), -1 when the
    // profile reader must be asked (the section is not known, or the value
    // would be cut to size).
    int Lookup(const char* key, char* out, size_t size) const {
        if (!known_) return -1;
        const Entry* entry = Find(key);
        if (!entry || !entry->hasValue) return 0;
        const std::string& v = entry->value;
        if (v.size() + 1 >= size) return -1;
        size_t from = 0, n = v.size();
        if (n >= 2 && (v[0] == '"' || v[0] == '\'') && v[n - 1] == v[0]) from = 1, n -= 2;
        memcpy(out, v.data() + from, n);
        out[n] = 0;
        return 1;
    }
    // 1 when writing text to key would leave the file as it is: the writer
    // drops the text's leading white space and changes nothing when the
    // stored value is the same. Texts outside 7-bit characters are always
    // written (their stored form may differ from the text the reader gives).
    int Holds(const char* key, const char* text) const {
        const Entry* entry = known_ ? Find(key) : nullptr;
        while (IsProfileSpace(*text)) text++;
        return entry && entry->hasValue && IsPlain(text) && IsPlain(entry->value.c_str()) && entry->value == text;
    }
    bool Known() const { return known_; }
    // The section's keys as the section writer takes them: "name=value" each
    // closed by a 0, and a 0 after the last.
    std::string Block() const {
        std::string block;
        for (const Entry& entry : entries_) block += entry.name + "=" + entry.value + '\0';
        return block + '\0';
    }
    void Wrote(const char* key, const char* text) {
        while (IsProfileSpace(*text)) text++;
        Entry* entry = Find(key);
        if (entry) entry->value = text, entry->hasValue = true;
        else entries_.push_back({key, text, true});
    }

private:
    struct Entry {
        std::string name, value;
        bool hasValue;
    };
    static bool IsProfileSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1a; }
    static bool IsPlain(const char* text) {
        for (; *text; text++)
            if ((unsigned char)*text >= 0x80) return false;
        return true;
    }
    const Entry* Find(const char* name) const { return const_cast<StoredSection*>(this)->Find(name); }
    Entry* Find(const char* name) {
        for (Entry& entry : entries_)
            if (lstrcmpiA(entry.name.c_str(), name) == 0) return &entry;
        return nullptr;
    }
    std::vector<Entry> entries_;
    bool known_ = false;
};

static int32_t ReadSettingsFile(const char* path) {
    static char text[SETTINGS_TEXT_SIZE], missing[SETTINGS_TEXT_SIZE];
    memset(&gColorAdjustmentBlock, 0, sizeof gColorAdjustmentBlock);
    memset(InkDensity, 0, sizeof InkDensity);
    StoredSection stored;
    std::string storedName; // the section stored holds (the walk reuses its name buffer)
    WalkStoredKeys([&](const char* section, const char* key, SettingsKey* row) {
        if (storedName != section) stored.Read(section, path), storedName = section;
        // The missing key's text is formed only when the key is missing, and
        // follows the reader's rule for enclosing quotes like a text read.
        int found = stored.Lookup(key, text, sizeof text);
        if (found < 0) GetPrivateProfileStringA(section, key, kMissingMark, text, sizeof text, path);
        if (found == 0 || (found < 0 && strcmp(text, kMissingMark) == 0)) {
            lstrcpynA(text, MissingKeyText(row, missing), sizeof text);
            StripEnclosingQuotes(text);
        }
        RunConverter(row, text, 0);
        return 1;
    });
    return 1;
}

// Folder part of path with its trailing backslash ("." when there is none).
static void FolderOf(const char* path, char* folder, size_t capacity) {
    const char* slash = strrchr(path, '\\');
    const char* other = strrchr(path, '/');
    if (other > slash) slash = other;
    if (!slash) {
        lstrcpynA(folder, ".", (int)capacity);
        return;
    }
    size_t n = (size_t)(slash - path) + 1;
    if (n >= capacity) n = capacity - 1;
    memcpy(folder, path, n);
    folder[n] = 0;
}

// The sections of a profile file that the section writer may rewrite whole:
// each appears once and holds only "name=value" lines of 7-bit characters
// (the blank lines, comments and other lines that the profile writer keeps
// the section writer would drop). Files in another encoding than 8-bit
// characters have none.
class PlainSections {
public:
    void Read(const char* path) {
        names_.clear();
        HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        std::string text;
        char chunk[65536];
        DWORD n = 0;
        while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n) text.append(chunk, n);
        CloseHandle(file);
        if (text.size() >= 2 && ((uint8_t)text[0] == 0xFF || (uint8_t)text[0] == 0xFE || (uint8_t)text[0] == 0xEF))
            return;
        struct Seen {
            std::string name; // lower case
            bool plain;
            std::vector<std::string> keys; // lower case
        };
        std::vector<Seen> seen;
        int current = -1; // the section the lines belong to
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = Trimmed(text.substr(at, end - at));
            at = end + 1;
            bool plainLine = !line.empty();
            for (char c : line) plainLine = plainLine && (uint8_t)c < 0x80 && c != 0;
            if (!plainLine) {
                if (current >= 0) seen[current].plain = false;
                continue;
            }
            if (line[0] == '[') {
                current = -1;
                size_t close = line.find(']');
                if (close != line.size() - 1) {
                    names_.clear(); // a header the profile reader may take apart otherwise
                    return;
                }
                std::string name = Lower(Trimmed(line.substr(1, close - 1)));
                bool again = false;
                for (Seen& s : seen)
                    if (s.name == name) s.plain = false, again = true;
                if (!again) seen.push_back({name, true, {}}), current = (int)seen.size() - 1;
                continue;
            }
            if (current < 0) continue;
            size_t equals = line.find('=');
            std::string key = equals == std::string::npos ? "" : Lower(Trimmed(line.substr(0, equals)));
            Seen& s = seen[current];
            for (const std::string& k : s.keys) s.plain = s.plain && k != key; // the first of a name counts
            if (key.empty() || key[0] == ';') s.plain = false;
            s.keys.push_back(key);
        }
        for (const Seen& s : seen)
            if (s.plain) names_.push_back(s.name);
    }
    bool Holds(const char* section) const {
        std::string name = Lower(section);
        for (const std::string& s : names_)
            if (s == name) return true;
        return false;
    }

private:
    static std::string Trimmed(const std::string& text) {
        size_t from = 0, to = text.size();
        while (from < to && IsBlank(text[from])) from++;
        while (to > from && IsBlank(text[to - 1])) to--;
        return text.substr(from, to - from);
    }
    static bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1a; }
    static std::string Lower(std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        return text;
    }
    std::vector<std::string> names_;
};

// Whether the profile file at path holds a section of that name (any case).
static bool FileHasSection(const char* section, const char* path) {
    static char names[65536];
    DWORD n = GetPrivateProfileSectionNamesA(names, sizeof names, path);
    if (n + 2 >= sizeof names) return true; // not known: taken as there
    for (const char* name = names; name < names + n && *name; name += strlen(name) + 1)
        if (lstrcmpiA(name, section) == 0) return true;
    return false;
}

// The keys of one section written with one profile call: the profile writer
// opens and rewrites the whole file on every call, which made a shut-down
// after a first start (most keys missing) take half a second. The section
// writer takes the section's keys in the order one call per key would leave
// them (the file's keys with their new values, then the new keys); where the
// file has the section it must be plain (PlainSections). Elsewhere, and with
// a test's own writer (which watches every key), each key is one call.
class SectionWrites {
public:
    void Begin(const char* section, const char* path, const StoredSection& stored, const PlainSections& plain) {
        section_ = section;
        whole_ = gSettingsProfileWriter == WritePrivateProfileStringA && stored.Known() &&
                 (plain.Holds(section) || !FileHasSection(section, path));
        pending_ = false;
    }
    int Write(const char* key, const char* text, const char* path) {
        if (whole_) return pending_ = true;
        return gSettingsProfileWriter(section_.c_str(), key, text, path) ? 1 : 0;
    }
    int End(const StoredSection& stored, const char* path) {
        if (!pending_) return 1;
        pending_ = false;
        std::string block = stored.Block();
        return WritePrivateProfileSectionA(section_.c_str(), block.data(), path) ? 1 : 0;
    }

private:
    std::string section_;
    bool whole_ = false, pending_ = false;
};

static int32_t WriteSettingsFile(const char* path) {
    static char text[SETTINGS_TEXT_SIZE];
    char folder[MAX_PATH], temporary[MAX_PATH];
    FolderOf(path, folder, sizeof folder);
    if (!GetTempFileNameA(folder, "qmi", 0, temporary)) return 0;
    // Start from the current file so that lines the table does not know survive.
    if (IsNonEmptyFile(path) && !CopyFileA(path, temporary, FALSE)) {
        DeleteFileA(temporary);
        return 0;
    }
    gSettingsWritingMainFile = !gEnvironmentFileMode;
    StoredSection stored;
    PlainSections plain;
    plain.Read(temporary);
    SectionWrites writes;
    std::string storedName; // the section stored holds (the walk reuses its name buffer)
    int32_t result = WalkStoredKeys([&](const char* section, const char* key, SettingsKey* row) {
        text[0] = 0;
        RunConverter(row, text, 1);
        if (storedName != section) {
            if (!writes.End(stored, temporary)) return 0;
            stored.Read(section, temporary), storedName = section;
            writes.Begin(section, temporary, stored, plain);
        }
        if (stored.Holds(key, text)) return 1;
        stored.Wrote(key, text);
        return writes.Write(key, text, temporary);
    });
    if (result && !writes.End(stored, temporary)) result = 0;
    gSettingsWritingMainFile = 0;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, temporary);  // flush the profile cache
    if (result && !MoveFileExA(temporary, path,
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        result = 0;
    if (!result) DeleteFileA(temporary);
    return result;
}

int32_t LoadOrSaveSettings(int32_t mode) {
    char path[MAX_PATH];
    if (gEnvironmentFileMode) {
        lstrcpynA(path, gEnvironmentFile, sizeof path);
        if (mode == 0 && !IsNonEmptyFile(path)) {
            ReportJobError(IDS_ENVIRONMENT_NOT_FOUND, 103, 0, 0);
            return 0;
        }
    } else {
        wsprintfA(path, "%s%s", gProgramDir, kSettingsFileName);
        // An older installation may keep its settings in the Windows folder; they
        // are read from there until the program folder has its own file, which
        // the next shut-down writes.
        if (mode == 0 && !IsNonEmptyFile(path)) lstrcpynA(path, kSettingsFileName, sizeof path);
    }
    return mode == 0 ? ReadSettingsFile(path) : WriteSettingsFile(path);
}

SettingsKey* FindSettingsKey(uint16_t sectionId, uint16_t keyId) {
    for (int s = 0; s < SETTINGS_STORED_SECTIONS && gSettingsSections[s]; s++) {
        if (gSettingsSections[s]->nameId != sectionId) continue;
        for (int r = 1; r < gSettingsSectionRowCounts[s]; r++)
            if (gSettingsSections[s][r].nameId == keyId) return &gSettingsSections[s][r];
    }
    return nullptr;
}
