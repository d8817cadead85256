// The settings store: the settings key table that binds every persistent
// option (a settings variable) to a key of a Windows profile file, and
// LoadOrSaveSettings, which walks the table to read or write "qmmarlo.ini" or
// an environment file.
#pragma once
#include <windows.h>
#include <stdint.h>

struct SettingsKey;

// converter(ignored, row, mode): mode 0 reads row->text into the variable,
// mode 1 writes the variable's text into row->text. The result is not used.
typedef int32_t (*SettingsConverter)(int32_t ignored, SettingsKey* row, int32_t mode);

enum {
    SETTINGS_SECTION_ROW = 'T',  // rowKind of a section row
    SETTINGS_KEY_ROW = 'E',      // rowKind of a key row
};
enum { VALUE_NONE = 0, VALUE_TEXT = 1, VALUE_NUMBER = 2 };  // valueClass
enum { KEY_NOT_IN_ENVIRONMENT = 0x10 };                     // keyFlags
enum {
    COUNT_MASK = 0x7F,   // count: number of values
    COUNT_32BIT = 0x80,  // count: the values are 32-bit, else signed 16-bit
    COUNT_BASE = 0x100,  // count: base is subtracted on writing, added on reading
};
enum { SETTINGS_STORED_SECTIONS = 9, SETTINGS_TEXT_SIZE = 16384 };

// One row of the settings key table. The stored file format is what is
// fixed; in memory the row is the 32-bit layout widened to pointers, plus the
// load-time default text.
struct SettingsKey {
    uint16_t nameId;              // string id of the key name (section name in a section row)
    uint16_t rowKind;             // SETTINGS_SECTION_ROW or SETTINGS_KEY_ROW
    void* value;                  // bound variable; null when the converter addresses its own data
    char* text;                   // text buffer of the current call, set just before the converter runs
    uint8_t valueClass;           // VALUE_NONE, VALUE_TEXT or VALUE_NUMBER
    uint8_t keyFlags;             // KEY_NOT_IN_ENVIRONMENT
    uint16_t count;               // COUNT_* bits and number of values (keyword rows: list length)
    uint16_t scale;               // divisor of the text form: 1, or 100 for two decimals
    int32_t base;                 // minimum, offset, first code, or a converter's own index
    int32_t limit;                // maximum, list length or id, text capacity, or a converter's own index
    SettingsConverter converter;  // null: plain text copy
    uint32_t unused[4];           // zero; the dialog bindings share this record shape
    const char* defaultText;      // what a missing key reads as; null: the variable's value in its own form
};

// defaultText of a row whose missing key reads as its bound number in decimal.
extern const char SETTINGS_DEFAULT_NUMBER[];

// A keyword list of KEYWORD rows (limit holds its index).
struct SettingsKeywordList {
    const char* const* words;
    int count;
};

extern SettingsKey gSettingsKeyTable[];  // all 21 sections, stored ones first
extern const int gSettingsKeyTableRows;
extern SettingsKey*
    gSettingsSections[SETTINGS_STORED_SECTIONS + 1];  // section rows of the stored sections, null-terminated
extern const uint16_t
    gSettingsSectionRowCounts[SETTINGS_STORED_SECTIONS];  // rows of each, section row included
extern const SettingsKeywordList gSettingsKeywordLists[];

// Mode 0 reads every stored key into its variable, mode 1 writes every
// stored variable. The file is gProgramDir + "qmmarlo.ini", or
// gEnvironmentFile while gEnvironmentFileMode is set (keys flagged
// KEY_NOT_IN_ENVIRONMENT are then skipped). Writing goes to a temporary file
// in the same folder that replaces the file only when every key was written.
// Returns 1 on success; 0 when a write failed (the file is left as it was) or
// an environment file to be read is missing.
int32_t LoadOrSaveSettings(int32_t mode);

// Writes one key of the temporary settings file: WritePrivateProfileStringA,
// replaceable so that tests can make a write fail part way.
typedef BOOL(WINAPI* SettingsProfileWriter)(const char* section, const char* key, const char* text,
                                            const char* path);
extern SettingsProfileWriter gSettingsProfileWriter;

// The row of a stored key, by section name id and key name id; null when absent.
SettingsKey* FindSettingsKey(uint16_t sectionId, uint16_t keyId);
