// Settings value converters: the text form of every kind of settings key
// (numbers with scale and offset, keywords, printer and unit keywords, name
// choices, curves, lengths, sizes, picture folder atoms, the display font,
// ink name lists, the light ink table, Marlo per-model selections, media
// codes, profile slots and linearisation tables). The store hands each one
// its row; row->text holds the text read (mode 0) or receives the text to
// write (mode 1, a buffer of SETTINGS_TEXT_SIZE characters).
#include "shell/SettingsConverters.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "colour/JobColourTables.h"
#include "colour/ProfileSlots.h"
#include "output/Output.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "dialogs/Dialogs.h"
#include "shell/SettingsNeighbours.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

// Moves each setting between row->text and the variable at row->value, with every converter giving
// its own meaning to the row's base, limit, scale and count. Numeric rows go through
// ReadSettingNumbers and WriteSettingNumbers; coded rows look words up in tables and, on a
// mismatch, take a default or keep the old value. Every Convert...Setting function returns 1
// whatever the text holds, so bad text is absorbed, not reported. Two groups depend on call order:
// picture folders must be read from slot 0 and linearisation tables from data channel 0. When this
// flag is nonzero, writing those two groups also releases the memory or atoms behind them.
int gSettingsWritingMainFile;

// ---- Small text helpers ----

static int IsBlank(char c) {
    // Compares characters directly, so negative char values are fine here, whereas isspace is
    // defined only for unsigned char values and EOF.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Stops at the closing zero, which is not a blank, so the result may point at an empty text but
// does not pass its end.
static const char* SkipTextBlanks(const char* p) {
    while (IsBlank(*p)) p++;
    return p;
}

// Shortens the text in place, so the buffer must be writable. A text of blanks alone becomes
// empty.
static void TrimTrailingBlanks(char* text) {
    size_t n = strlen(text);
    while (n > 0 && IsBlank(text[n - 1])) text[--n] = 0;
}

static char LowerAscii(char c) {
    // Changes A to Z and leaves accented and other bytes as they are, so comparisons do not depend
    // on the locale.
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

// Case-insensitive comparison of ASCII texts: 1 when equal.
static int EqualNoCase(const char* a, const char* b) {
    while (*a && LowerAscii(*a) == LowerAscii(*b)) a++, b++;
    // The loop ends at the first difference or at the end of a; the last comparison then succeeds
    // only if both texts ended together, so "cut" does not equal "cutbox".
    return LowerAscii(*a) == LowerAscii(*b);
}

// 1 when text begins with prefix, without regard to case.
static int BeginsNoCase(const char* text, const char* prefix) {
    while (*prefix && LowerAscii(*text) == LowerAscii(*prefix)) text++, prefix++;
    // Success means the prefix was used up. Whatever follows it in text is ignored, and an empty
    // prefix matches everything.
    return *prefix == 0;
}

// The capacity counts the closing zero and must be at least 1. Since at most capacity - 1
// characters are copied, passing a word's length + 1 as the capacity cuts that word out of a
// longer text; several converters below rely on this.
static void CopyText(char* to, const char* from, size_t capacity) {
    size_t n = strlen(from);
    if (n >= capacity) n = capacity - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

// Appends to the text buffer of a write call, never past its end.
static void AppendText(char* text, const char* more) {
    // The buffer must already hold a terminated text, so callers set text[0] to 0 before the first
    // append. What does not fit is cut off.
    size_t n = strlen(text);
    CopyText(text + n, more, SETTINGS_TEXT_SIZE - n);
}

// Leading whole number of text (after blanks), clamped to 32 bits; 0 with *found 0 when none.
static int32_t LeadingInteger(const char* text, int* found, const char** end) {
    const char* p = SkipTextBlanks(text);
    char* e;
    // strtoll stops at its own limits on overflow, so even a very long digit string arrives here
    // as a value that the clamps below can bring into 32 bits.
    long long v = strtoll(p, &e, 10);
    // strtoll leaves e at p when there are no digits. This is how a caller tells a real 0 from a
    // text without a number.
    if (found) *found = e != p;
    if (end) *end = e;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return (int32_t)v;
}

static int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// ---- Numbers ----

// The value a number text stands for: x * scale truncated toward zero, plus
// one when the discarded part exceeds one half (so negatives only truncate),
// plus offset, clamped to minimum..maximum. Infinite and huge numbers clamp;
// the caller has rejected NaN, so no out-of-range double reaches an integer.
static int32_t ScaleSettingNumber(double x, int scale, int32_t offset, double minimum, double maximum) {
    // With scale 10, 1.26 gives 12.6 and becomes 13, 1.25 gives 12.5 and becomes 12, and -1.26
    // gives -12.6 and becomes -12.
    double y = x * scale;
    double t = trunc(y);
    if (y - t > 0.5) t += 1;
    t += offset;
    // The clamp comes after the offset is added, so the limits apply to the stored value and not
    // to the number as typed. It must also come before the cast, since converting an out-of-range
    // double to an integer is undefined.
    if (t < minimum) t = minimum;
    if (t > maximum) t = maximum;
    return (int32_t)t;
}

// Fills values by position from blank-separated words and returns how many words gave a number.
// Entries whose word is missing or unreadable keep what they held, so callers preset defaults
// where they need them. For example, "10 x 30" with scale 1 sets entries 0 and 2, leaves entry 1
// and returns 2.
int ReadSettingNumbers(const char* text, void* values, int count, int is32, int scale, int32_t offset,
                       double minimum, double maximum) {
    // Narrowing the range to the type first means the casts below cannot wrap, even if a row asks
    // for wider limits.
    if (!is32) {
        if (minimum < INT16_MIN) minimum = INT16_MIN;
        if (maximum > INT16_MAX) maximum = INT16_MAX;
    }
    if (minimum < INT32_MIN) minimum = INT32_MIN;
    if (maximum > INT32_MAX) maximum = INT32_MAX;
    // A scale of zero or less counts as 1, here and in WriteSettingNumbers, which also keeps the
    // division there from dividing by zero.
    if (scale <= 0) scale = 1;
    const char* p = text;
    int index = 0, read = 0;
    while (index < count) {
        p = SkipTextBlanks(p);
        if (!*p) break;
        char* end;
        double x = strtod(p, &end);
        // NaN is turned away here because it would pass both clamps in ScaleSettingNumber: every
        // comparison with it is false.
        if (end != p && !isnan(x)) {
            int32_t v = ScaleSettingNumber(x, scale, offset, minimum, maximum);
            if (is32)
                ((int32_t*)values)[index] = v;
            else
                ((int16_t*)values)[index] = (int16_t)v;
            read++;
        }
        // The position advances even when the word gave no number, so later words stay matched to
        // their own entries. The loop after it drops the rest of the word, so "12abc" reads as 12.
        index++;
        while (*p && !IsBlank(*p)) p++;
    }
    return read;
}

// Reverses the reading: subtracts the offset, divides by the scale and writes up to two decimals,
// cut and not rounded. With scale 100 and offset 0, 1205 becomes "12.05" and 1200 becomes "12".
void WriteSettingNumbers(char* text, const void* values, int count, int is32, int scale, int32_t offset) {
    if (scale <= 0) scale = 1;
    text[0] = 0;
    size_t used = 0;
    // Keeps 32 characters in reserve for each entry, more than a sign, the digits of a 32-bit
    // difference, two decimals and a blank can take. Entries that no longer fit are dropped whole.
    for (int i = 0; i < count && used + 32 < SETTINGS_TEXT_SIZE; i++) {
        long long v = is32 ? ((const int32_t*)values)[i] : ((const int16_t*)values)[i];
        // Calculated in 64 bits, since subtracting the offset or negating the smallest 32-bit
        // value could overflow an int32_t.
        long long d = v - offset;
        long long magnitude = d < 0 ? -d : d;
        long long q = magnitude / scale, r = magnitude % scale;
        // Hundredths of the unit. The value is split by magnitude and the sign printed separately,
        // so the fraction stays positive: -150 with scale 100 gives 1 and 50, written as "-1.50".
        long long f = r ? r * 100 / scale : 0;
        char* out = text + used;
        if (f)
            used += sprintf(out, "%s%lld.%.02lld ", d < 0 ? "-" : "", q, f);
        else
            used += sprintf(out, "%s%lld ", d < 0 ? "-" : "", q);
    }
    // Each entry ends in a blank that separates it from the next; the last one is removed here.
    TrimTrailingBlanks(text);
}

// The range a number row clamps to: base..limit, or the type's range when
// base is an offset.
static void RowRange(const SettingsKey* row, double* minimum, double* maximum) {
    // The count field carries flag bits beside the number of values, so it must be masked with
    // COUNT_MASK before being used as a count.
    int is32 = (row->count & COUNT_32BIT) != 0;
    if (row->count & COUNT_BASE) {
        *minimum = is32 ? INT32_MIN : INT16_MIN;
        *maximum = row->limit ? row->limit : (is32 ? INT32_MAX : INT16_MAX);
    } else {
        *minimum = row->base;
        *maximum = row->limit;
        // A row whose base is not below its limit, such as one with both at 0, sets no range and
        // gets the full range of its type.
        if (*minimum >= *maximum) {
            *minimum = is32 ? INT32_MIN : INT16_MIN;
            *maximum = is32 ? INT32_MAX : INT16_MAX;
        }
    }
}

static int32_t RowOffset(const SettingsKey* row) {
    // Without COUNT_BASE the base is the lower limit, so the offset must be 0. The cast lets a
    // base stored as an unsigned 16-bit pattern act as a negative offset.
    return (row->count & COUNT_BASE) ? (int16_t)row->base : 0;
}

// Reads or writes the row's numbers; returns how many were read.
static int ConvertRowNumbers(SettingsKey* row, int32_t mode) {
    int count = row->count & COUNT_MASK;
    int is32 = (row->count & COUNT_32BIT) != 0;
    if (mode == 1) {
        // The range is not applied on writing: the variable is written out as it stands.
        WriteSettingNumbers(row->text, row->value, count, is32, row->scale, RowOffset(row));
        return 0;
    }
    double minimum, maximum;
    RowRange(row, &minimum, &maximum);
    return ReadSettingNumbers(row->text, row->value, count, is32, row->scale, RowOffset(row), minimum,
                              maximum);
}

// Ignores how many numbers were read, so a short text changes the leading values and leaves the
// others.
int32_t ConvertNumberSetting(int32_t, SettingsKey* row, int32_t mode) {
    ConvertRowNumbers(row, mode);
    return 1;
}

int32_t ConvertResolutionPairSetting(int32_t, SettingsKey* row, int32_t mode) {
    int32_t* v = (int32_t*)row->value;
    // One number stands for both directions: "720" gives 720 and 720 with scale 1 and no offset. A
    // write returns 0 from ConvertRowNumbers, so it does not get here.
    if (ConvertRowNumbers(row, mode) == 1 && mode == 0) v[1] = v[0];
    return 1;
}

int32_t ConvertCropMarkSpaceSetting(int32_t, SettingsKey* row, int32_t mode) {
    int32_t* v = (int32_t*)row->value;
    // Exactly two numbers give the third and fourth value the first one's stored result: "10 20"
    // at scale 1 becomes 10, 20, 10, 10. With one, three or four numbers, the values not given
    // keep what they held.
    if (ConvertRowNumbers(row, mode) == 2 && mode == 0) v[2] = v[3] = v[0];
    return 1;
}

// ---- Codes: keywords, printer types, name choices ----

// A code row's value is 16-bit, or 32-bit when COUNT_32BIT is set.
static int32_t GetCode(const SettingsKey* row) {
    // The width must match the variable the row points to; reading 32 bits from a 16-bit code
    // would take in its neighbour.
    return (row->count & COUNT_32BIT) ? *(int32_t*)row->value : *(int16_t*)row->value;
}

static void SetCode(SettingsKey* row, int32_t code) {
    if (row->count & COUNT_32BIT)
        *(int32_t*)row->value = code;
    else
        *(int16_t*)row->value = (int16_t)code;
}

// ---- Keywords ----

static int FindWord(const char* const* words, int count, const char* text) {
    // Compares whole texts and does not skip blanks, so a caller whose text may begin with blanks
    // must skip them first. The first match wins.
    for (int i = 0; i < count; i++)
        if (EqualNoCase(words[i], text)) return i;
    return -1;
}

// CropCutOrCorner writes the new names and also reads the two old ones.
static const char* const kCutCornerWritten[] = {"newcut", "newcorner", "circle", "cutbox", "cornerbox"};
// Several words may share a code here, which is why reading has its own table. "cut" and "newcut"
// both give 1308, and that code is written back as "newcut".
static const struct {
    const char* word;
    int16_t code;
} kCutCornerRead[] = {
    {"cut", 1308},    {"corner", 1309}, {"newcut", 1308},    {"newcorner", 1309},
    {"circle", 1310}, {"cutbox", 1311}, {"cornerbox", 1312},
};

// Here limit is the index of the keyword list, not a number limit, and base is the code of the
// list's first word. Unknown words and out-of-range codes fall back to the first word.
int32_t ConvertKeywordSetting(int32_t, SettingsKey* row, int32_t mode) {
    const SettingsKeywordList& list = gSettingsKeywordLists[row->limit];
    // The smaller of the row's count and the list's own length is used, so neither can send an
    // index past the list.
    int count = (row->count & COUNT_MASK) < list.count ? (row->count & COUNT_MASK) : list.count;
    // This key uses its own tables with codes from 1308 and ignores the list and the row's base.
    if (row->nameId == IDS_KEY_CropCutOrCorner) {
        if (mode == 1) {
            int index = GetCode(row) - 1308;
            CopyText(row->text, kCutCornerWritten[index >= 0 && index < 5 ? index : 0], SETTINGS_TEXT_SIZE);
            return 1;
        }
        // The code is set before the search, so an empty or unknown word ends as 1308, the same as
        // "newcut".
        int32_t code = 1308;
        for (const auto& entry : kCutCornerRead)
            if (EqualNoCase(entry.word, SkipTextBlanks(row->text))) code = entry.code;
        SetCode(row, code);
        return 1;
    }
    if (mode == 1) {
        int index = GetCode(row) - row->base;
        CopyText(row->text, list.words[index >= 0 && index < count ? index : 0], SETTINGS_TEXT_SIZE);
        return 1;
    }
    const char* text = row->text;
    // A numeric "2" is taken as the word "black" for this key, so it is found in the list like any
    // other word. The comparison is exact: " 2" does not qualify.
    if (row->nameId == IDS_KEY_GreyDataConversion && strcmp(text, "2") == 0) text = "black";
    int index = FindWord(list.words, count, text);
    // The position of the word is added to base, so inserting a word in the middle of a list would
    // shift the codes of all words after it.
    SetCode(row, row->base + (index < 0 ? 0 : index));
    return 1;
}

static const struct {
    const char* word;
    int16_t code;
} kPrinterKeywords[] = {
    {"novajet", 272}, {"hp650c", 274}, {"marlo", 273}, {"mimaki", 276}, {"roland", 275},   {"lightjet", 277},
    {"lambda", 278},  {"zelko", 271},  {"vln", 280},   {"quorel", 279}, {"cmyktiff", 281},
};

// The codes do not follow the table's order, so both directions search the table. A code or word
// not found gives the first entry, novajet with 272.
int32_t ConvertPrinterSetting(int32_t, SettingsKey* row, int32_t mode) {
    if (mode == 1) {
        const char* word = kPrinterKeywords[0].word;
        for (const auto& entry : kPrinterKeywords)
            if (entry.code == GetCode(row)) word = entry.word;
        CopyText(row->text, word, SETTINGS_TEXT_SIZE);
        return 1;
    }
    int32_t code = kPrinterKeywords[0].code;
    for (const auto& entry : kPrinterKeywords)
        if (EqualNoCase(entry.word, row->text)) code = entry.code;
    SetCode(row, code);
    return 1;
}

static const char* const kUnitWords[] = {"points",      "picas",       "inches", "feet",
                                         "millimeters", "centimeters", "meters", "pixels"};

// The word's position plus 239 is the code, so "feet" at position 3 gives 242. Unlike the keyword
// rows, an unknown word leaves the current unit unchanged.
int32_t ConvertUnitSetting(int32_t, SettingsKey* row, int32_t mode) {
    int16_t* code = (int16_t*)row->value;
    if (mode == 1) {
        int index = *code - 239;
        // Codes 359 and 360 lie outside the run that starts at 239 and share the words for inches
        // and millimeters. They are not restored on reading: 359 is written as "inches" and comes
        // back as 241.
        if (*code == 359) index = 2;
        if (*code == 360) index = 4;
        CopyText(row->text, kUnitWords[index >= 0 && index < 8 ? index : 0], SETTINGS_TEXT_SIZE);
        return 1;
    }
    int index = FindWord(kUnitWords, 8, row->text);
    if (index >= 0) *code = (int16_t)(239 + index);
    return 1;
}

// ---- Name choices: Marlo models and ports ----

static const char* const kMarloModelNames[] = {"Marlo K40",
                                               "Marlo K50",
                                               "Marlo K60",
                                               "Marlo Tundra",
                                               "Marlo K70",
                                               "Marlo K75",
                                               "Marlo L10/L15/L20/L25",
                                               "Marlo L30/L35",
                                               "Marlo L40",
                                               "Marlo L45",
                                               "Marlo L90"};
// The position of a name decides its stored code, and Windows printer names continue the numbering
// after these, so the order must stay and FIXED_PORT_NAMES must match the number of entries.
static const char* const kPortNames[] = {"LPT1",          "LPT2",          "LPT3",          "None",
                                         "High Speed #1", "High Speed #2", "TCP/IP printer"};
enum { FIXED_PORT_NAMES = 7 };

// Name of choice index of a row; false when the index names no entry.
static int ChoiceName(const SettingsKey* row, int index, char* name, int capacity) {
    // For choice rows limit is the number of choices the row offers. A row may offer fewer than
    // the table holds.
    if (index < 0 || index >= row->limit) return 0;
    if (row->nameId != IDS_KEY_LPT) {
        if (index >= (int)(sizeof kMarloModelNames / sizeof *kMarloModelNames)) return 0;
        CopyText(name, kMarloModelNames[index], capacity);
        return 1;
    }
    if (index < FIXED_PORT_NAMES) {
        CopyText(name, kPortNames[index], capacity);
        return 1;
    }
    // Choice 7 is the first Windows printer. At most ten of them are considered.
    int printer = index - FIXED_PORT_NAMES;
    if (printer >= gWindowsPrinterAtomCount || printer >= 10) return 0;
    // The atom is taken from the low 16 bits of the entry. GetAtomNameA returns 0 when it fails,
    // which makes the choice count as absent.
    return GetAtomNameA((ATOM)(gWindowsPrinterAtoms[printer] & 0xFFFF), name, capacity) > 0;
}

// Stores the choice as base + 1 + index, so base itself names no choice. With base 100, the third
// choice is 103.
int32_t ConvertChoiceSetting(int32_t, SettingsKey* row, int32_t mode) {
    char name[256];
    if (mode == 1) {
        // A code that names no choice, for example a printer no longer in the list, is written as
        // the first choice.
        if (!ChoiceName(row, GetCode(row) - row->base - 1, name, sizeof name))
            ChoiceName(row, 0, name, sizeof name);
        CopyText(row->text, name, SETTINGS_TEXT_SIZE);
        return 1;
    }
    // Done before the search because port choices past the fixed names come from the printer
    // atoms. Writing uses the atoms as they stand.
    if (row->nameId == IDS_KEY_LPT) ListWindowsPrinters();
    int found = 0;
    for (int i = 0; i < row->limit && !found; i++)
        if (ChoiceName(row, i, name, sizeof name) && EqualNoCase(name, row->text)) {
            SetCode(row, row->base + 1 + i);
            found = 1;
        }
    // An unknown name selects the first choice and does not keep the old one.
    if (!found) SetCode(row, row->base + 1);
    return 1;
}

// ---- Lengths and sizes ----

// FormatLength unit flag of a unit code (points and pixels are written as points).
static uint32_t UnitLengthFlag(int16_t unit) {
    // Covers the same codes as ConvertUnitSetting, including 359 and 360, so an offset is written
    // in the unit that the unit row names, apart from pixels.
    switch (unit) {
        case 240:
            return LENGTH_PICAS;
        case 241:
        case 359:
            return LENGTH_INCHES;
        case 242:
            return LENGTH_FEET;
        case 243:
        case 360:
            return LENGTH_MILLIMETRES;
        case 244:
            return LENGTH_CENTIMETRES;
        case 245:
            return LENGTH_METRES;
        default:
            return LENGTH_POINTS;
    }
}

// PermanentOffset: horizontal and vertical offset (1/100 pt), then the same two in use.
int32_t ConvertOffsetSetting(int32_t, SettingsKey* row, int32_t mode) {
    int32_t* offset = (int32_t*)row->value;
    if (mode == 1) {
        uint32_t unit = UnitLengthFlag(Units);
        // The first length starts from an empty text; the second call passes LENGTH_APPEND so that
        // it adds to the first one.
        row->text[0] = 0;
        FormatLength(offset[0], 100, row->text, unit | LENGTH_SPACE_AFTER);
        FormatLength(offset[1], 100, row->text, unit | LENGTH_APPEND);
        return 1;
    }
    char part[2][256] = {{0}, {0}};
    const char* p = SkipTextBlanks(row->text);
    // The text is split at the first blank, so the first length must be written without a blank
    // between its number and unit. Everything after that blank belongs to the second.
    const char* blank = p;
    while (*blank && !IsBlank(*blank)) blank++;
    CopyText(part[0], p, (size_t)(blank - p) + 1 < sizeof part[0] ? (size_t)(blank - p) + 1 : sizeof part[0]);
    CopyText(part[1], SkipTextBlanks(blank), sizeof part[1]);
    TrimTrailingBlanks(part[1]);
    for (int i = 0; i < 2; i++) {
        int32_t value;
        // Each offset stands alone: a part that is empty or that ParseLength rejects leaves both
        // its stored value and its copy in use as they were.
        if (part[i][0] && ParseLength(part[i], &value, 100, 0, false, false))
            offset[i] = offset[i + 2] = value;
    }
    return 1;
}

// InitialBuffer, FontBufferSize (k) and TotalMemory, VMMemory (m): a number
// and its letter; base is the smallest value taken.
int32_t ConvertSizeSetting(int32_t, SettingsKey* row, int32_t mode) {
    int32_t* size = (int32_t*)row->value;
    if (mode == 1) {
        // The row's limit holds the character code of the unit letter, not a limit.
        snprintf(row->text, SETTINGS_TEXT_SIZE, "%d%c", *size, (char)row->limit);
        return 1;
    }
    *size = LeadingInteger(row->text, nullptr, nullptr);
    // The letter is not looked at when reading. A text without a number reads as 0 and is raised
    // to base if base is above 0; with base 64, both "10k" and "" give 64.
    if (*size < row->base) *size = row->base;
    return 1;
}

// Threshhold, CMYKThreshhold: the percentage and its 0..255 equivalent.
int32_t ConvertThresholdSetting(int32_t, SettingsKey* row, int32_t mode) {
    int16_t* threshold = (int16_t*)row->value;
    if (mode == 1) {
        WriteSettingNumbers(row->text, threshold, 1, 0, 1, 0);
        return 1;
    }
    // A limit of 0 in the row means 100 percent. If the text holds no number the old percentage
    // stays, and its equivalent is worked out again from it.
    ReadSettingNumbers(row->text, threshold, 1, 0, 1, 0, 0, row->limit ? row->limit : 100);
    // Works in tenths so that the next line can round to the nearest whole: 50 gives 1275 and then
    // 128, while 33 gives 841 and then 84.
    int t = threshold[0] * 2550 / 100;
    threshold[1] = (int16_t)(t / 10 + (t % 10 >= 5 ? 1 : 0));
    return 1;
}

// ---- Curves ----

enum { CURVE_POINTS = 21, CURVE_UNSET = 15001, CURVE_MAX_SHIFT = 12 };

// Each point is packed into 32 bits: the value in the low 16, flags in the next 8 and the shift in
// the top 8. Flags 1 and 2 stand for "<" and ">" before the value, 4 and 8 for "+" and "-" before
// the shift. The entry "5,<2500+3" stores 0x030509C4 in point 5 if the row's range admits 2500.
int32_t ConvertCurveSetting(int32_t, SettingsKey* row, int32_t mode) {
    uint32_t* points = (uint32_t*)row->value;
    if (mode == 1) {
        char* text = row->text;
        text[0] = 0;
        for (unsigned i = 0; i < CURVE_POINTS; i++) {
            uint32_t point = points[i];
            uint32_t value = point & 0xFFFF, flags = (point >> 16) & 0xFF, shift = point >> 24;
            if (value >= CURVE_UNSET) {
                // Unset points in between are left out of the text, but both ends are always
                // written: an unset first point as 0 and an unset last point as 10000, without
                // flags or shift.
                if (i != 0 && i != CURVE_POINTS - 1) continue;
                value = i == 0 ? 0 : 10000;
                flags = shift = 0;
            }
            char entry[48];
            int n = sprintf(entry, "%u,%s%u", i, (flags & 2) ? ">" : (flags & 1) ? "<" : "", value);
            if (flags & 0xC) sprintf(entry + n, "%c%u", (flags & 4) ? '+' : '-', shift);
            AppendText(text, entry);
            AppendText(text, " ");
        }
        TrimTrailingBlanks(text);
        return 1;
    }
    // All points are unset first, so the text replaces the whole curve. An empty text leaves it
    // with no points set.
    for (int i = 0; i < CURVE_POINTS; i++) points[i] = CURVE_UNSET;
    const char* p = row->text;
    for (;;) {
        p = SkipTextBlanks(p);
        if (!*p) break;
        char* end;
        long index = strtol(p, &end, 10);
        if (end == p || *end != ',') {  // not an entry: skip to the next blank
            while (*p && !IsBlank(*p)) p++;
            continue;
        }
        p = SkipTextBlanks(end + 1);
        uint32_t flags = 0, shift = 0;
        // A "-" directly before the value is read as ">", so it is never taken as the sign of a
        // negative value. Writing uses ">".
        if (*p == '<')
            flags |= 1, p = SkipTextBlanks(p + 1);
        else if (*p == '>' || *p == '-')
            flags |= 2, p = SkipTextBlanks(p + 1);
        // The text ended after the comma or the mark, so there is no value to store and nothing
        // more to read.
        if (!*p) break;
        char token[64];
        const char* start = p;
        while (*p && !IsBlank(*p)) p++;
        CopyText(token, start,
                 (size_t)(p - start) + 1 < sizeof token ? (size_t)(p - start) + 1 : sizeof token);
        // From here the word is cut at its signs, so that token keeps just the value and the shift
        // is read from what follows.
        char* plus = strchr(token, '+');
        if (plus) {
            *plus = 0;
            // A sign with no characters after it sets neither flag nor shift: "2500+" is the same
            // as "2500".
            if (plus[1]) flags |= 4, shift = (uint32_t)atoi(plus + 1);
        }
        char* minus = strchr(token, '-');
        // The "+" was replaced by a zero, so the first search sees just the part before it. This
        // second search finds a "-" that follows the "+".
        if (!minus && plus) minus = strchr(plus + 1, '-');
        if (minus) {
            *minus = 0;
            // When both signs are present the "-" wins in either order: "2500+3-2" and "2500-2+3"
            // both end with flag 8 and shift 2.
            if (minus[1]) flags = (flags & ~4u) | 8, shift = (uint32_t)atoi(minus + 1);
        }
        char* valueEnd;
        long value = strtol(token, &valueEnd, 10);
        if (valueEnd == token) continue;
        if (shift > CURVE_MAX_SHIFT) shift = CURVE_MAX_SHIFT;
        // An index or value out of range is dropped, not clamped, and the point keeps its earlier
        // state. If an index occurs twice, the last valid entry counts.
        if (index >= 0 && index < CURVE_POINTS && value >= row->base && value <= row->limit)
            points[index] = (uint32_t)value | (flags << 16) | (shift << 24);
    }
    return 1;
}

// ---- Picture folders ----

static int sPictureFolderFill;  // next free slot while APRPath1..8 are read

// The row's limit is the folder's slot, used as such on writing. On reading, slot 0 starts a new
// list and folders fill the slots in order of arrival, so gaps close up: if the first text is
// empty and the next two are not, they land in slots 0 and 1.
int32_t ConvertPictureFolderSetting(int32_t, SettingsKey* row, int32_t mode) {
    ATOM* atoms = (ATOM*)row->value;
    int slot = row->limit;
    if (mode == 1) {
        row->text[0] = 0;
        if (atoms[slot]) {
            GetAtomNameA(atoms[slot], row->text, 256);
            // Writing the main file hands over the folders: each atom is released once its name is
            // in the text, and its slot is cleared so that it cannot be released twice. Other
            // writes leave the atoms in place.
            if (gSettingsWritingMainFile) {
                ReleaseAtom(atoms[slot], 0);
                atoms[slot] = 0;
            }
        }
        return 1;
    }
    // The row for slot 0 must be read before the others, since it drops the old atoms and restarts
    // the fill position. A later read of it would discard folders already taken in.
    if (slot == 0) {
        for (int i = 0; i < 8; i++) {
            if (atoms[i]) ReleaseAtom(atoms[i], 0);
            atoms[i] = 0;
        }
        sPictureFolderFill = 0;
    }
    const char* folder = SkipTextBlanks(row->text);
    if (*folder && sPictureFolderFill < 8) {
        ATOM atom = AddAtomA(folder);
        // AddAtomA returns 0 on failure; the folder is then skipped without using up a slot.
        if (atom) atoms[sPictureFolderFill++] = atom;
    }
    return 1;
}

// ---- First letter: LayoutTop, LayoutOrder, LayoutProcedure ----

int32_t ConvertLayoutOrderSetting(int32_t, SettingsKey* row, int32_t mode) {
    int16_t* code = (int16_t*)row->value;
    // One converter serves two kinds of row: base 478 selects the top or bottom pair, any other
    // base the three orders. Reading stores fixed codes from 480 for the orders, so such a row
    // needs base 480 for writing to find the same words.
    int top = row->base == 478;
    static const char* const kTop[] = {"top", "bottom"};
    static const char* const kOrder[] = {"entered", "largest", "smallest"};
    if (mode == 1) {
        int index = *code - row->base;
        if (top)
            CopyText(row->text, kTop[index == 1 ? 1 : 0], SETTINGS_TEXT_SIZE);
        else
            CopyText(row->text, kOrder[index >= 0 && index < 3 ? index : 0], SETTINGS_TEXT_SIZE);
        return 1;
    }
    // Just the first character decides, with no blanks skipped. "Bottom" gives 479, while an empty
    // or unknown text gives the first choice, 478 or 480.
    char first = LowerAscii(*row->text);
    if (top)
        *code = first == 'b' ? 479 : 478;
    else
        *code = first == 'l' ? 481 : first == 's' ? 482 : 480;
    return 1;
}

// The stored code is the position in this list, and reading looks at the first letter alone, so
// the initials must all differ.
static const char* const kLayoutProcedures[] = {"refit/delete", "fitonly", "delete", "abort", "nothing"};

int32_t ConvertLayoutProcedureSetting(int32_t, SettingsKey* row, int32_t mode) {
    int16_t* code = (int16_t*)row->value;
    if (mode == 1) {
        CopyText(row->text, kLayoutProcedures[*code >= 0 && *code <= 4 ? *code : 0], SETTINGS_TEXT_SIZE);
        return 1;
    }
    // An empty text or an unknown initial leaves the current code unchanged.
    char first = LowerAscii(*row->text);
    for (int i = 0; i < 5; i++)
        if (first && kLayoutProcedures[i][0] == first) {
            *code = (int16_t)i;
            break;
        }
    return 1;
}

// ---- Legacy keys ----

// InhibitICCGrey (bound to GreyDataConversion): an old "1" means black.
int32_t ConvertLegacyGreySetting(int32_t, SettingsKey* row, int32_t mode) {
    // The written "-1" has no effect when read back, so a saved file does not turn the grey
    // setting to black through this key.
    if (mode == 1) {
        CopyText(row->text, "-1", SETTINGS_TEXT_SIZE);
        return 1;
    }
    int found;
    // Any number other than 1 leaves the variable alone, so a value set through another key
    // survives.
    if (LeadingInteger(row->text, &found, nullptr) == 1 && found) *(int16_t*)row->value = 2;
    return 1;
}

int32_t ConvertLegacyCutterSetting(int32_t, SettingsKey* row, int32_t mode) {
    int16_t* code = (int16_t*)row->value;
    if (mode == 1) {
        CopyText(row->text, "new", SETTINGS_TEXT_SIZE);
        return 1;
    }
    const char* text = SkipTextBlanks(row->text);
    // The positions give codes from 1310: "circle" 1310, "manual" 1311 and "auto" 1312. "new"
    // would give 1313 and is turned into 1308 below.
    static const char* const kWords[] = {"circle", "manual", "auto", "new"};
    // This stays in force for an empty or unknown word, which therefore reads as "circle".
    int result = 1310;
    if (*text == '0')
        result = 1311;
    else if (*text == '1')
        result = 1312;
    else {
        int index = FindWord(kWords, 4, text);
        if (index >= 0) result = 1310 + index;
    }
    // Brings the code for "new", which lies past the range, to 1308.
    if (result < 1310 || result > 1312) result = 1308;
    *code = (int16_t)result;
    return 1;
}

// ---- Display font ----

int32_t ConvertDisplayFontSetting(int32_t, SettingsKey* row, int32_t mode) {
    LOGFONTA* font = (LOGFONTA*)row->value;
    if (mode == 1) {
        row->text[0] = 0;
        // A font without a face name or with height 0 counts as not chosen and is written as an
        // empty text, which reads back as a cleared font.
        if (font->lfFaceName[0] && font->lfHeight != 0) {
            char face[LF_FACESIZE];
            CopyText(face, font->lfFaceName, sizeof face);
            snprintf(row->text, SETTINGS_TEXT_SIZE, "\"%s\" %d %d %d %d %d", face, (int)font->lfHeight,
                     (int)font->lfWeight, (int)font->lfItalic, (int)font->lfCharSet,
                     (int)font->lfPitchAndFamily);
        }
        return 1;
    }
    // Cleared before parsing, so a text without a usable quoted name leaves no font at all and not
    // a mix of old and new fields.
    memset(font, 0, sizeof *font);
    const char* open = strchr(row->text, '"');
    if (!open) return 1;
    const char* close = strchr(open + 1, '"');
    if (!close || close == open + 1) return 1;
    size_t length = (size_t)(close - open - 1);
    // Leaves room for the closing zero within LF_FACESIZE; longer names are cut.
    if (length > LF_FACESIZE - 1) length = LF_FACESIZE - 1;
    memcpy(font->lfFaceName, open + 1, length);
    font->lfFaceName[length] = 0;
    const char* rest = SkipTextBlanks(close + 1);
    // A name without numbers keeps the face but has height 0, so the next write produces an empty
    // text.
    if (!*rest) return 1;
    int32_t numbers[5] = {0, 0, 0, 0, 0};
    // Something follows the name but holds no number: the name is dropped too. If some numbers are
    // missing, their fields stay 0.
    if (ReadSettingNumbers(rest, numbers, 5, 1, 1, 0, INT32_MIN, INT32_MAX) == 0) {
        memset(font, 0, sizeof *font);
        return 1;
    }
    font->lfHeight = numbers[0];
    font->lfWeight = ClampInt(numbers[1], 0, 900);
    font->lfItalic = numbers[2] ? 1 : 0;
    int charset = numbers[3];
    // Character sets other than these five become 0.
    font->lfCharSet =
        (BYTE)((charset == 0 || charset == 1 || charset == 2 || charset == 128 || charset == 255) ? charset
                                                                                                  : 0);
    int pitchFamily = numbers[4] & 0xFF;
    // The low two bits hold the pitch, and 3 is not a defined pitch, so it becomes 0. The next
    // line drops a font family above 0x50: 0x63 first becomes 0x60 and then 0.
    if ((pitchFamily & 3) == 3) pitchFamily &= ~3;
    if ((pitchFamily & 0xF0) > 0x50) pitchFamily &= 0x0F;
    font->lfPitchAndFamily = (BYTE)pitchFamily;
    return 1;
}

// ---- Ink name lists ----

enum { NAME_LIST_ENTRIES = 8, NAME_LIST_MINIMUM = 4 };

int32_t ConvertNameListSetting(int32_t, SettingsKey* row, int32_t mode) {
    char* names = (char*)row->value;
    // For name lists base is the size in bytes of one entry, and limit is the largest number of
    // names taken. The variable must hold eight entries of that size.
    int stride = row->base;
    if (mode == 1) {
        row->text[0] = 0;
        for (int i = 0; i < NAME_LIST_ENTRIES; i++) {
            const char* name = names + i * stride;
            // Empty entries are not written, so gaps close up when the list is read again.
            if (!*name) continue;
            AppendText(row->text, "\"");
            AppendText(row->text, name);
            AppendText(row->text, "\" ");
        }
        TrimTrailingBlanks(row->text);
        return 1;
    }
    // The profile reader removed the enclosing pair of quotes: put them back.
    static char quoted[SETTINGS_TEXT_SIZE + 2];
    // A list stored as "Cyan" "Black" arrives as Cyan" "Black; with the outer quotes restored,
    // every name again lies between a pair.
    snprintf(quoted, sizeof quoted, "\"%s\"", row->text);
    // Names are gathered here first, so a list that proves too short does not disturb the stored
    // one.
    char found[NAME_LIST_ENTRIES][64];
    int count = 0;
    const char* p = quoted;
    while (count < row->limit && count < NAME_LIST_ENTRIES) {
        const char* open = strchr(p, '"');
        if (!open) break;
        const char* start = SkipTextBlanks(open + 1);
        const char* close = strchr(start, '"');
        if (!close) break;
        // Empty names and names of blanks alone are passed over and do not count towards the
        // minimum.
        if (close > start) {
            size_t length = (size_t)(close - start);
            if (length > 63) length = 63;
            memcpy(found[count], start, length);
            found[count][length] = 0;
            count++;
        }
        p = close + 1;
    }
    // Fewer than four names keep the whole old list. From four upwards all eight entries are
    // replaced, and those without a name are emptied.
    if (count < NAME_LIST_MINIMUM) return 1;
    for (int i = 0; i < NAME_LIST_ENTRIES; i++) {
        char* entry = names + i * stride;
        if (i < count)
            CopyText(entry, found[i], (size_t)stride);
        else
            entry[0] = 0;
    }
    return 1;
}

// ---- Light ink table ----

// File order of the twelve stored groups: groups 5 and 7 were added last.
static const int kLightInkFileOrder[12] = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 5, 7};

// The text holds 48 numbers, four for each group, in the order of kLightInkFileOrder. Numbers 41
// to 44 therefore belong to group 5 and 45 to 48 to group 7, so a text with just the first 40
// still puts every number in its group.
int32_t ConvertLightInkTableSetting(int32_t, SettingsKey* row, int32_t mode) {
    int32_t(*table)[4] = (int32_t(*)[4])row->value;
    int32_t fileGroups[12][4];
    if (mode == 1) {
        for (int g = 0; g < 12; g++)
            memcpy(fileGroups[g], table[kLightInkFileOrder[g]], sizeof fileGroups[g]);
        WriteSettingNumbers(row->text, fileGroups, 48, 1, 1, 0);
        return 1;
    }
    // An empty text or a single character leaves the table untouched.
    if (strlen(row->text) < 2) return 1;
    // Starts from the defaults, so a number missing from the text takes its default and not the
    // value now in the table.
    for (int g = 0; g < 12; g++)
        memcpy(fileGroups[g], LightInkConvertDefault[kLightInkFileOrder[g]], sizeof fileGroups[g]);
    // Marks the two groups at the end as not yet read. If the text stops before them, the -2
    // survives and the check below restores their defaults.
    fileGroups[10][0] = fileGroups[11][0] = -2;
    ReadSettingNumbers(row->text, fileGroups, 48, 1, 1, 0, INT32_MIN, INT32_MAX);
    for (int g = 0; g < 12; g++) memcpy(table[kLightInkFileOrder[g]], fileGroups[g], sizeof fileGroups[g]);
    // Looks at groups 5 and 7. A first value below -1, whether the mark or a number from the text,
    // replaces all four values of the group with the defaults.
    for (int g = 5; g <= 7; g += 2)
        if (table[g][0] < -1) memcpy(table[g], LightInkConvertDefault[g], sizeof table[g]);
    return 1;
}

// ---- Marlo per-model selections ----

static const char* const kMarloResolutions[] = {
    "180 x 180 single dot",    "360 x 180 single dot",   "360 x 360 single dot",   "720 x 360 single dot",
    "720 x 360 variable dot",  "720 x 720 single dot",   "720 x 720 variable dot", "1440 x 720 single dot",
    "1440 x 720 variable dot", "1440 x 1440 single dot", "2880 x 1440 single dot", "2880 x 2880 single dot"};
// The position is the stored value, and reading takes the first name that the field begins with,
// so no name may begin with an earlier one in its list.
static const char* const kMarloDotSizes[] = {"Normal dot",
                                             "2X Normal dot",
                                             "Microdot",
                                             "Super microdot",
                                             "Economy dot",
                                             "Variable dot (small)",
                                             "Variable dot (large)",
                                             "Variable dot (ultra small)",
                                             "Ultra microdot",
                                             "Multi Shot"};
// The fields of a selection text are split at commas, so names in these lists must not contain
// one.
static const char* const kMarloWeaves[] = {"Off",
                                           "Simple microweave (MW)",
                                           "Enhanced microweave (MW2)",
                                           "2 Pass - full overlap (FOL)",
                                           "2 Pass - 2X full overlap (FOL2)",
                                           "4 Pass",
                                           "8 Pass",
                                           "Custom"};
// What is stored is the position, not the number of colors: "6 colors" is 1.
static const char* const kMarloColorCounts[] = {"4 colors", "6 colors", "7 colors", "8 colors"};

// The nine fields of one model, in text order: a name list (or none for numbers),
// the selection array, and the number range.
struct MarloField {
    // Null marks a numeric field, and the reader chooses between name search and number parsing by
    // it.
    const char* const* names;
    int nameCount;
    // Points to an array inside a MarloSelections with one element per model.
    int32_t* values;
    // Used for numeric fields; for name fields the search itself limits the result.
    int32_t minimum, maximum;
};

// The mode option is skipped on reading for other models, so their stored value stays, though it
// is still written.
static int MarloModelHasModeOption(int model) {
    return model == 2 || model == 3 || model == 8 || model == 9;
}
// Other models have this field written as 0, and reading leaves it at 0.
static int MarloModelHasBorderless(int model) {
    return model == 0 || model == 2 || model == 3 || model == 7 || model == 8 || model == 9;
}

int32_t ConvertModelSelectionsSetting(int32_t, SettingsKey* row, int32_t mode) {
    MarloSelections* s = (MarloSelections*)row->value;
    // For these rows base is the model number, which indexes every selection array. An unknown
    // model is left alone, and on writing the text is not touched.
    int model = row->base;
    if (model < 0 || model >= MARLO_MODEL_COUNT) return 1;
    MarloField fields[9] = {
        {kMarloResolutions, 12, s->resolution, 0, 11},
        {kMarloDotSizes, 10, s->dotSize, 0, 9},
        {kMarloWeaves, 8, s->weave, 0, 7},
        {kMarloColorCounts, 4, s->colorCount, 0, 3},
        {nullptr, 0, s->bidirectional, 0, 1},
        {nullptr, 0, s->modeOption, INT32_MIN, INT32_MAX},
        {nullptr, 0, s->borderless, 0, 1},
        {nullptr, 0, s->paperFeed, -70, 70},
        {nullptr, 0, s->rollFed, 0, 1},
    };
    if (mode == 1) {
        const char* names[4];
        for (int f = 0; f < 4; f++) {
            int index = fields[f].values[model];
            // An index outside its list is written as the first name, so the text always names an
            // existing choice.
            names[f] = fields[f].names[index >= 0 && index < fields[f].nameCount ? index : 0];
        }
        snprintf(row->text, SETTINGS_TEXT_SIZE, "%s,%s,%s,%s,%d,%d,%d,%d,%d", names[0], names[1], names[2],
                 names[3], s->bidirectional[model], s->modeOption[model],
                 MarloModelHasBorderless(model) ? s->borderless[model] : 0, s->paperFeed[model],
                 s->rollFed[model]);
        return 1;
    }
    // Cleared first because the field may be missing or skipped for this model. The other eight
    // fields keep their values in that case.
    s->borderless[model] = 0;
    const char* p = row->text;
    for (int f = 0; f < 9; f++) {
        p = SkipTextBlanks(p);
        const char* comma = strchr(p, ',');
        size_t length = comma ? (size_t)(comma - p) : strlen(p);
        if (length == 0 && !comma) break;
        char field[128];
        CopyText(field, p, length + 1 < sizeof field ? length + 1 : sizeof field);
        p = comma ? comma + 1 : p + length;
        // An empty field keeps the old value but still uses up its position: ",,Off" changes just
        // the weave.
        if (!field[0]) continue;
        if ((f == 5 && !MarloModelHasModeOption(model)) || (f == 6 && !MarloModelHasBorderless(model)))
            continue;
        if (fields[f].names) {
            // Matches by beginning, so blanks or other text after the name do no harm. An unknown
            // name keeps the old value.
            for (int i = 0; i < fields[f].nameCount; i++)
                if (BeginsNoCase(field, fields[f].names[i])) {
                    fields[f].values[model] = i;
                    break;
                }
        } else {
            int found;
            int32_t v = LeadingInteger(field, &found, nullptr);
            // Numbers out of range are clamped, not rejected: a paper feed of 90 becomes 70.
            if (found) fields[f].values[model] = ClampInt(v, fields[f].minimum, fields[f].maximum);
        }
        if (!comma) break;
    }
    MarloSelections* edit = &gMarloSelectionsEdit;
    for (int f = 0; f < 9; f++) {
        int32_t* active = fields[f].values;
        // Finds the same array in the working copy from its byte distance to the start of s, so
        // each values pointer must lie inside that structure. Just this model's elements are
        // copied, which keeps the working copy in step with what was read.
        int32_t* working = (int32_t*)((char*)edit + ((char*)active - (char*)s));
        working[model] = active[model];
    }
    return 1;
}

// ---- Media codes ----

enum { MEDIA_FIRST = 4701, MEDIA_NONE = 4760 };

// The text counts from MEDIA_FIRST: code 4705 is written as "MR+4" and read back as 4705.
// MEDIA_NONE is written as an empty text, and a text without the marker or a number after it gives
// MEDIA_NONE.
int32_t ConvertMediaCodeSetting(int32_t, SettingsKey* row, int32_t mode) {
    int32_t* code = (int32_t*)row->value;
    if (mode == 1) {
        row->text[0] = 0;
        if (*code != MEDIA_NONE) snprintf(row->text, SETTINGS_TEXT_SIZE, "MR+%d", *code - MEDIA_FIRST);
        return 1;
    }
    // The marker may stand anywhere in the text, but its case must match.
    const char* marker = strstr(row->text, "MR+");
    int found = 0;
    int32_t number = marker ? LeadingInteger(marker + 3, &found, nullptr) : 0;
    // The sum is made in 64 bits because a number near the 32-bit limit would overflow before the
    // range check. Numbers from 59 upwards end at MEDIA_NONE.
    int64_t media = (int64_t)number + MEDIA_FIRST;
    *code = !found                ? MEDIA_NONE
            : media < MEDIA_FIRST ? MEDIA_FIRST
            : media > MEDIA_NONE  ? MEDIA_NONE
                                  : (int32_t)media;
    return 1;
}

// ---- Profile slots ----

static void ClearProfileSlot(ProfileSlot* slot) {
    // The deciphered profile cache belongs to the colour module: keep it.
    slot->flags = 0;
    slot->inUse = 0;
    slot->intent = 0;
    slot->path[0] = 0;
    slot->cachedPath[0] = 0;
}

// The text is a quoted path, the intent less the row's base, and the in-use flag. With base 1,
// intent 3 is written as 2.
int32_t ConvertProfileSlotSetting(int32_t, SettingsKey* row, int32_t mode) {
    ProfileSlot* slot = (ProfileSlot*)row->value;
    if (mode == 1) {
        char path[256];
        CopyText(path, slot->path, sizeof path);
        snprintf(row->text, SETTINGS_TEXT_SIZE, "\"%s\" %d %d", path, slot->intent - row->base, slot->inUse);
        return 1;
    }
    const char* text = row->text;
    size_t length = strlen(text);
    const char* open = strchr(text, '"');
    // A text without a quote, or with its first quote at the very end, leaves the slot as it was.
    // The test for a missing quote comes first, so an empty text does not reach the length - 1.
    if (!open || open >= text + length - 1) return 1;
    const char* close = strchr(open + 1, '"');
    // Once a path has begun, a missing closing quote clears the slot; so does a path with nothing
    // after it.
    if (!close) {
        ClearProfileSlot(slot);
        return 1;
    }
    const char* rest = SkipTextBlanks(close + 1);
    if (!*rest) {
        ClearProfileSlot(slot);
        return 1;
    }
    size_t pathLength = (size_t)(close - open - 1);
    if (pathLength > 255) pathLength = 255;
    memcpy(slot->path, open + 1, pathLength);
    slot->path[pathLength] = 0;
    int32_t numbers[2];
    int read = ReadSettingNumbers(rest, numbers, 2, 1, 1, 0, INT32_MIN, INT32_MAX);
    if (read >= 1) {
        // Added in 64 bits to avoid overflow. An intent outside 1 to 4 becomes 1 and is not moved
        // to the nearest limit.
        int64_t intent = (int64_t)numbers[0] + row->base;
        slot->intent = (intent < 1 || intent > 4) ? 1 : (int32_t)intent;
    }
    // A missing second number leaves the in-use flag as it was; any nonzero number sets it to 1.
    if (read >= 2) slot->inUse = numbers[1] ? 1 : 0;
    return 1;
}

// ---- Linearisation tables ----

// One block holds the four families of eight tables: data, chroma and the
// second chroma family (256 words each), then L*a*b* (768 words each). Each
// table is a count followed by its values.
enum {
    // One word is the count, which leaves 255 values, and in the larger tables 255 points of three
    // values each.
    LIN_TABLE_WORDS = 256,
    LIN_LAB_WORDS = 768,
    // 24 tables of 256 words and 8 of 768 make 12288 words, half of them for the L*a*b* family.
    LIN_BLOCK_WORDS = 24 * LIN_TABLE_WORDS + 8 * LIN_LAB_WORDS,
    // The family values are even because the lowest bit of a row's base is a separate flag.
    LIN_FAMILY_DATA = 0,
    LIN_FAMILY_CHROMA = 16,
    LIN_FAMILY_LAB = 32,
};
// These pointers and the three arrays below lead into one shared block and are null while it does
// not exist. They must not be freed on their own.
int32_t* gLinDataTables[8];
int32_t* gLinChromaTables[8];
int32_t* gLinChroma2Tables[8];
int32_t* gLinLabTables[8];
// Owns the memory of all 32 tables.
static int32_t* sLinBlock;
static int sLinBlockFailed;  // the block could not be had: linearisation stays off

// Clears every table pointer along with the block, so none is left pointing at freed memory. May
// be called when nothing is allocated, since free accepts null.
void FreeLinearisationTables() {
    free(sLinBlock);
    sLinBlock = nullptr;
    for (int i = 0; i < 8; i++)
        gLinDataTables[i] = gLinChromaTables[i] = gLinChroma2Tables[i] = gLinLabTables[i] = nullptr;
}

static int AllocateLinearisationTables() {
    // Every table row calls this when read, and the block from the first call is kept for the
    // rest.
    if (sLinBlock) return 1;
    // Zeroed memory means every table starts with a count of 0, that is, empty.
    sLinBlock = (int32_t*)calloc(LIN_BLOCK_WORDS, sizeof(int32_t));
    if (!sLinBlock) {
        // The message appears once, although later rows try the allocation again.
        if (!sLinBlockFailed)
            ShowMessageBox(gResourceInstance, nullptr, IDS_LINEARIZATION_MEMORY, 102, nullptr,
                           MB_ICONWARNING);
        sLinBlockFailed = 1;
        return 0;
    }
    for (int i = 0; i < 8; i++) {
        gLinDataTables[i] = sLinBlock + i * LIN_TABLE_WORDS;
        gLinChromaTables[i] = sLinBlock + (8 + i) * LIN_TABLE_WORDS;
        gLinChroma2Tables[i] = sLinBlock + (16 + i) * LIN_TABLE_WORDS;
        // The larger tables begin after the 24 small ones: channel 2 starts at word 6144 + 1536 =
        // 7680.
        gLinLabTables[i] = sLinBlock + 24 * LIN_TABLE_WORDS + i * LIN_LAB_WORDS;
    }
    return 1;
}

int32_t ConvertLinearisationTableSetting(int32_t, SettingsKey* row, int32_t mode) {
    // The lowest bit of base is a flag for the write below and must be removed before the family
    // is compared.
    int family = row->base & ~1;
    int channel = row->limit & 7;
    int lab = family == LIN_FAMILY_LAB;
    int32_t** tables = family == LIN_FAMILY_DATA     ? gLinDataTables
                       : family == LIN_FAMILY_CHROMA ? gLinChromaTables
                                                     : gLinLabTables;
    int words = lab ? LIN_LAB_WORDS : LIN_TABLE_WORDS;
    int perPoint = lab ? 3 : 1;
    // Gives 255 for both sizes: (256 - 1) / 1 and (768 - 1) / 3.
    int maxPoints = (words - 1) / perPoint;  // the count never runs past the table
    if (mode == 1) {
        int32_t* table = tables[channel];
        // A table without memory counts as empty, and the stored count is clamped so that writing
        // does not run past the table.
        int32_t n = table ? ClampInt(table[0], 0, maxPoints) : 0;
        if (n == 0)
            strcpy(row->text, "0");
        else {
            snprintf(row->text, SETTINGS_TEXT_SIZE, "%d ", n);
            WriteSettingNumbers(row->text + strlen(row->text), table + 1, n * perPoint, 1, 1, 0);
        }
        // The row with the flag bit frees the whole block after a main file write, so it must be
        // the last linearisation row written; any after it would be written as "0".
        if ((row->base & 1) && gSettingsWritingMainFile) FreeLinearisationTables();
        return 1;
    }
    if (!AllocateLinearisationTables()) return 1;
    // The first data table starts a new set and empties all the others, so its row must be read
    // before any other linearisation row.
    if (family == LIN_FAMILY_DATA && channel == 0) memset(sLinBlock, 0, LIN_BLOCK_WORDS * sizeof(int32_t));
    int32_t* table = tables[channel];
    memset(table, 0, (size_t)words * sizeof(int32_t));
    int found;
    const char* rest;
    // rest is left just behind the count, where the values begin.
    int32_t n = LeadingInteger(row->text, &found, &rest);
    n = found ? ClampInt(n, 0, maxPoints) : 0;
    int read = n ? ReadSettingNumbers(rest, table + 1, n * perPoint, 1, 1, 0, INT32_MIN, INT32_MAX) : 0;
    // With three values per point, 10 points announced but 28 numbers read give a count of 9.
    table[0] = read / perPoint;  // a short table counts only the points it holds
    return 1;
}
