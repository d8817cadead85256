// The PDF structure scanner. From the tail of the file it finds the last
// "%%EOF" and its "startxref" offset, reads the classic cross-reference
// sections (newest first, older ones through /Prev, each section and its
// trailer located by arithmetic from the 20-byte entries), then the catalog,
// the page tree root and the page tree down to the first page with a positive
// /MediaBox, and hands back the page count and that page's box after /CropBox
// and /Rotate. Everything is read through the caller's buffer; the file is
// never loaded whole. Cross-reference streams are not read (the PDF reader
// then asks the interpreter). Sizes, offsets, /Prev chains and nesting taken
// from the file are all bounded before use.
#include "pipeline/PdfScanner.h"
#include "pipeline/ByteSource.h"
#include "pipeline/ReaderServices.h"
#include <math.h>
#include <stdlib.h>
#include <string.h>

enum {
    // The 256 bytes include the closing null, so 255 characters of a token are kept.
    PDF_TOKEN = 256,         // longest token kept (longer ones are cut)
    PDF_MAX_DEPTH = 32,      // nesting of arrays and dictionaries read
    PDF_MAX_SECTIONS = 64,   // cross-reference sections followed through /Prev
    PDF_MAX_KIDS = 100,      // kid list capacity
    // A reference such as "12 0 R" takes three items, so 320 items hold 106 references, enough to
    // fill the list of 100 kids.
    PDF_MAX_ITEMS = 320,     // plain items kept of one array
    PDF_MAX_OBJECTS = 8388607, // largest object count a PDF can have
    PDF_MAX_WALK = 1000,     // page tree nodes visited
};

// The buffered reader: buffer holds file bytes [base, base + length).
struct PdfReader {
    ByteSource* file;
    uint8_t* buffer;
    uint32_t capacity;
    // base + position is the file offset of the next byte. position counts from the start of the
    // buffer, not of the file.
    uint64_t base;
    uint32_t length;
    uint32_t position;
    char pushed[2][PDF_TOKEN]; // tokens given back, last on top
    int pushedCount;
};

// Digit tokens are told apart from other numbers because only a digits, digits, R sequence is a
// reference: "12" is ITEM_DIGITS, "12.0" and "-3" are ITEM_NUMBER.
enum ItemKind : uint8_t { ITEM_DIGITS, ITEM_NUMBER, ITEM_R, ITEM_OTHER };
struct PdfArray {
    int count;
    uint8_t kind[PDF_MAX_ITEMS];
    // Set only for ITEM_DIGITS and ITEM_NUMBER. For the other kinds the slot keeps whatever was
    // there, so check kind first.
    double value[PDF_MAX_ITEMS];
};

// What a dictionary value turned out to be.
enum ValueKind { VALUE_PLAIN, VALUE_NAME, VALUE_REFERENCE, VALUE_ARRAY, VALUE_OTHER };
struct PdfValue {
    ValueKind kind;
    char text[PDF_TOKEN];  // plain token or name
    int32_t reference;     // object number of a reference
    // Points to the one array the whole scan shares. The next array value overwrites it, so its
    // items must be used before another value is read.
    PdfArray* array;       // items of an array value
};

// PdfDocInfo.flags
enum {
    DOC_CATALOG = 0x1, DOC_PAGES = 0x2, DOC_PAGE = 0x4, DOC_MEDIA_BOX = 0x8, DOC_CROP_BOX = 0x10,
    DOC_KID_IS_PAGES = 0x20, DOC_WALK_BEGUN = 0x40,
};

struct PdfDocInfo {
    int32_t flags;
    int32_t size;          // entries of the offsets table
    int32_t kidCount;
    // Object numbers, -1 until one has been read.
    int32_t root, pages, kid;
    // File offset of the next older section. 0 ends the chain.
    uint32_t prev;
    uint32_t pageCount;
    int32_t mediaBox[4];
    int32_t cropBox[4];
    uint32_t rotate;
    // File offset by object number, 0 where no offset is known. Allocated when a trailer is read
    // and freed at the end of the scan.
    uint32_t* offsets;
    // Null until a second kid reference turns up. With a single kid only the kid field is set.
    int32_t* kids;
};

// Moves the buffer to a file offset. Tokens given back are dropped, since they belong to the old
// place. On failure length stays 0, which PeekByte takes as the end of the data.
static int Fill(PdfReader* reader, uint64_t offset)
{
    reader->pushedCount = 0;
    reader->length = 0;
    reader->position = 0;
    reader->base = offset;
    if (offset >= reader->file->size || !SeekSource(reader->file, offset))
        return 0;
    // A short read is fine: length records what arrived, and PeekByte carries on from base +
    // length.
    int64_t n = ReadSource(reader->file, reader->buffer, reader->capacity);
    if (n <= 0)
        return 0;
    reader->length = (uint32_t)n;
    return 1;
}

static int PeekByte(PdfReader* reader)
{
    // A used-up buffer is refilled from the byte after it, so tokens may straddle two buffers. A
    // length of 0 means the last fill failed, and it is not tried again.
    if (reader->position >= reader->length) {
        uint64_t next = reader->base + reader->length;
        if (reader->length == 0 || !Fill(reader, next))
            return -1;
    }
    return reader->buffer[reader->position];
}

static int GetByte(PdfReader* reader)
{
    int c = PeekByte(reader);
    if (c >= 0)
        reader->position++;
    return c;
}

static uint64_t Tell(const PdfReader* reader)
{
    return reader->base + reader->position;
}

static int IsWhite(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

static int IsDelimiter(int c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// A sign, a point or an empty token makes this 0, so "-90" does not count as digits.
static int IsDigits(const char* text)
{
    if (!*text)
        return 0;
    for (; *text; text++)
        if (*text < '0' || *text > '9')
            return 0;
    return 1;
}

// A digit token as a number that fits an object number or offset; -1 otherwise.
static int64_t DigitsValue(const char* text, int64_t limit)
{
    // Twelve digits cannot overflow strtoll, and they leave room for the 10-digit offsets of
    // cross-reference entries. Base 10 keeps leading zeros harmless: "0000000017" gives 17.
    if (!IsDigits(text) || strlen(text) > 12)
        return -1;
    int64_t v = strtoll(text, NULL, 10);
    return v <= limit ? v : -1;
}

// Next token into out; 0 at the end of the data.
static int NextToken(PdfReader* reader, char* out)
{
    // Tokens given back come before the bytes of the buffer. Code that reads bytes directly must
    // therefore run only when none is waiting.
    if (reader->pushedCount > 0) {
        strcpy(out, reader->pushed[--reader->pushedCount]);
        return 1;
    }
    int c;
    for (;;) {
        c = GetByte(reader);
        if (c < 0)
            return 0;
        // A comment runs to the end of its line and counts as white space. The loop then looks for
        // the token's first byte again.
        if (c == '%') {
            while ((c = GetByte(reader)) >= 0 && c != '\r' && c != '\n') {
            }
            continue;
        }
        if (!IsWhite(c))
            break;
    }
    int n = 0;
    out[n++] = (char)c;
    // "<<" and ">>" are one token each, while a single "<" opens a hex string. One byte of
    // lookahead tells them apart.
    if (c == '<' || c == '>') {
        if (PeekByte(reader) == c)
            out[n++] = (char)GetByte(reader);
    } else if (c == '/' || !IsDelimiter(c)) {
        // The byte that ends the token is only peeked at, so it starts the next one: "/Kids[12 0
        // R]" splits into "/Kids", "[", "12", "0", "R", "]".
        while ((c = PeekByte(reader)) >= 0 && !IsWhite(c) && !IsDelimiter(c)) {
            GetByte(reader);
            // Bytes past the limit are still consumed. Otherwise the tail of a long token would
            // come back as a token of its own.
            if (n < PDF_TOKEN - 1)
                out[n++] = (char)c;
        }
    }
    out[n] = 0;
    return 1;
}

// Two slots cover the longest lookahead, the two tokens after a number. Give tokens back in
// reverse order, the later one first, because NextToken takes the last one pushed.
static void UnreadToken(PdfReader* reader, const char* token)
{
    if (reader->pushedCount < 2)
        strcpy(reader->pushed[reader->pushedCount++], token);
}

// Skips a literal string after its "(": balanced parentheses, escapes.
static int SkipString(PdfReader* reader)
{
    int depth = 1, c;
    while ((c = GetByte(reader)) >= 0) {
        // The byte after a backslash is swallowed unseen, so an escaped parenthesis does not
        // change the depth.
        if (c == '\\')
            GetByte(reader);
        else if (c == '(')
            depth++;
        else if (c == ')' && --depth == 0)
            return 1;
    }
    return 0;
}

static int SkipHexString(PdfReader* reader)
{
    int c;
    while ((c = GetByte(reader)) >= 0)
        if (c == '>')
            return 1;
    return 0;
}

// Skips the rest of a composite value whose opening token was read; plain
// items of the outermost array go into array when given.
static int SkipComposite(PdfReader* reader, const char* open, int depth, PdfArray* array)
{
    // Each level of recursion has its own 256-byte token, so the depth limit also bounds the stack
    // that nested input can use.
    char token[PDF_TOKEN];
    const char* close = strcmp(open, "[") == 0 ? "]" : ">>";
    if (depth > PDF_MAX_DEPTH)
        return 0;
    while (NextToken(reader, token)) {
        if (strcmp(token, close) == 0)
            return 1;
        if (strcmp(token, "]") == 0 || strcmp(token, ">>") == 0 || strcmp(token, ")") == 0 ||
            strcmp(token, ">") == 0)
            return 0; // a bracket closed wrongly
        if (strcmp(token, "[") == 0 || strcmp(token, "<<") == 0) {
            // The inner value is read without the array, so its items do not mix with the outer
            // ones. It leaves a single ITEM_OTHER behind, which keeps the positions right and
            // stops a box or a reference from matching across it.
            if (!SkipComposite(reader, token, depth + 1, NULL))
                return 0;
            if (array && array->count < PDF_MAX_ITEMS)
                array->kind[array->count++] = ITEM_OTHER;
            continue;
        }
        // The body of a string must be skipped byte by byte before the next token is read, since
        // it may hold brackets. The opening token itself then goes into the array as ITEM_OTHER.
        if (strcmp(token, "(") == 0 ? !SkipString(reader) : strcmp(token, "<") == 0 ? !SkipHexString(reader) : 0)
            return 0;
        // When the array is full the reading goes on, because the closing bracket still has to be
        // found.
        if (!array || array->count >= PDF_MAX_ITEMS || strcmp(token, "{") == 0 || strcmp(token, "}") == 0)
            continue;
        int i = array->count++;
        char* end;
        double v = strtod(token, &end);
        if (IsDigits(token)) {
            array->kind[i] = ITEM_DIGITS;
            array->value[i] = v;
        } else if (strcmp(token, "R") == 0) {
            array->kind[i] = ITEM_R;
        } else if (*end == 0 && end != token && isfinite(v)) {
            array->kind[i] = ITEM_NUMBER;
            array->value[i] = v;
        } else {
            array->kind[i] = ITEM_OTHER;
        }
    }
    return 0;
}

// The value of a dictionary key: 0 when it cannot be read.
static int ReadPdfValue(PdfReader* reader, PdfValue* value, PdfArray* array)
{
    char token[PDF_TOKEN];
    // VALUE_OTHER stays for strings and nested dictionaries. Their content is skipped, so keys
    // inside them are not mistaken for keys of the outer dictionary.
    value->kind = VALUE_OTHER;
    value->array = NULL;
    if (!NextToken(reader, token))
        return 0;
    if (strcmp(token, "[") == 0) {
        array->count = 0;
        value->kind = VALUE_ARRAY;
        value->array = array;
        return SkipComposite(reader, token, 1, array);
    }
    if (strcmp(token, "<<") == 0)
        return SkipComposite(reader, token, 1, NULL);
    if (strcmp(token, "(") == 0)
        return SkipString(reader);
    if (strcmp(token, "<") == 0)
        return SkipHexString(reader);
    // A key without a value: the closing token is given back and the read fails.
    if (strcmp(token, ">>") == 0 || strcmp(token, "]") == 0) {
        UnreadToken(reader, token);
        return 0;
    }
    strcpy(value->text, token);
    if (token[0] == '/') {
        value->kind = VALUE_NAME;
        return 1;
    }
    value->kind = VALUE_PLAIN;
    // A number may be the start of a reference, which shows only two tokens later. "12 0 R"
    // becomes a reference to object 12. In "/Count 5 /Kids" the token after 5 is no number, so it
    // is given back and 5 stays a plain value.
    if (IsDigits(token)) {
        char generation[PDF_TOKEN], r[PDF_TOKEN];
        if (NextToken(reader, generation)) {
            if (IsDigits(generation) && NextToken(reader, r)) {
                if (strcmp(r, "R") == 0) {
                    int64_t n = DigitsValue(token, PDF_MAX_OBJECTS);
                    value->kind = VALUE_REFERENCE;
                    value->reference = (int32_t)n;
                    return n >= 0;
                }
                // r goes back before generation, so that generation comes out first again.
                UnreadToken(reader, r);
            }
            UnreadToken(reader, generation);
        }
    }
    return 1;
}

// A box array: four numbers in whole points (tenths, halves away from zero).
static int ParseBox(const PdfArray* array, int32_t box[4])
{
    if (array->count < 4)
        return 0;
    for (int i = 0; i < 4; i++) {
        if (array->kind[i] != ITEM_DIGITS && array->kind[i] != ITEM_NUMBER)
            return 0;
        double v = array->value[i];
        // Written as a negation so that a NaN would fail too. The bound keeps ten times the value,
        // at most 100000000, within 32 bits.
        if (!(fabs(v) <= 1e7))
            return 0;
        // Digits past the tenths are cut before rounding: 595.28 becomes 5952 tenths and 595
        // points, 841.89 becomes 8418 tenths and 842 points.
        box[i] = DivideRounded((int32_t)trunc(v * 10.0), 10);
    }
    return 1;
}

// /Kids references: the first is the result; a second creates the kid list.
static int ParseKids(PdfDocInfo* doc, const PdfArray* array)
{
    int found = 0;
    for (int i = 0; i + 2 < array->count; i++) {
        if (array->kind[i] != ITEM_DIGITS || array->kind[i + 1] != ITEM_DIGITS || array->kind[i + 2] != ITEM_R)
            continue;
        double number = array->value[i];
        // Together with the loop's own step this passes the whole "12 0 R". Without it the scan
        // would look for a reference inside the one just taken.
        i += 2;
        if (!(number >= 0 && number <= INT32_MAX))
            continue; // no object number
        int32_t object = (int32_t)number;
        if (!found) {
            found = 1;
            doc->kid = object;
            if (doc->kids && doc->kidCount < PDF_MAX_KIDS)
                doc->kids[doc->kidCount++] = object;
            continue;
        }
        // The first reference was so far kept only in doc->kid, so it is copied to the head of the
        // new list. Kids past the list's capacity are ignored.
        if (!doc->kids) {
            doc->kids = (int32_t*)malloc(PDF_MAX_KIDS * sizeof(int32_t));
            if (!doc->kids)
                return 0;
            doc->kids[0] = doc->kid;
            doc->kidCount = 1;
        }
        if (doc->kidCount < PDF_MAX_KIDS)
            doc->kids[doc->kidCount++] = object;
    }
    return found;
}

enum DictKind { DICT_TRAILER, DICT_CATALOG, DICT_PAGES, DICT_PAGE };
// READ_IS_PAGES says that an object read as a page is a page tree node. The caller then reads the
// same object again as DICT_PAGES.
enum { READ_FAILED = 0, READ_DONE = 1, READ_IS_PAGES = 2 };

// Reads the dictionary of one object (or the trailer) by its kind.
static int ReadPdfDictionary(PdfReader* reader, PdfDocInfo* doc, DictKind kind, int32_t object, PdfArray* array)
{
    char token[PDF_TOKEN];
    PdfValue value;
    // The trailer is read from where the reader stands. The other kinds are found through the
    // offsets table, so the cross-reference sections must have been read first.
    if (kind == DICT_TRAILER) {
        if (!NextToken(reader, token) || strcmp(token, "trailer") != 0)
            return READ_FAILED;
    } else {
        // Object numbers come from the file, so the range is checked before the table is indexed.
        // An offset of 0 means that no entry is known.
        if (object < 0 || object >= doc->size || doc->offsets[object] == 0 || !Fill(reader, doc->offsets[object]))
            return READ_FAILED;
        char generation[PDF_TOKEN];
        // The object must open with its own number, as in "12 0 obj". An offset that leads
        // elsewhere in the file fails here instead of yielding a wrong dictionary.
        if (!NextToken(reader, token) || DigitsValue(token, PDF_MAX_OBJECTS) != object ||
            !NextToken(reader, generation) || !IsDigits(generation) || !NextToken(reader, token) ||
            strcmp(token, "obj") != 0)
            return READ_FAILED;
    }
    if (!NextToken(reader, token) || strcmp(token, "<<") != 0)
        return READ_FAILED;
    int sizeSeen = 0, typeOk = 0, count = -1, kidFound = 0;
    int32_t trailerRoot = -1;
    uint32_t trailerPrev = 0;
    int64_t trailerSize = 0;
    // Set once the page tree root has been read. Nodes read after that need no /Type of /Pages,
    // and their /Count is passed over, so the root's total stays in pageCount.
    int walk = (doc->flags & DOC_WALK_BEGUN) != 0;
    for (;;) {
        if (!NextToken(reader, token))
            return READ_FAILED;
        if (strcmp(token, ">>") == 0)
            break;
        if (token[0] != '/')
            return READ_FAILED;
        char key[PDF_TOKEN];
        strcpy(key, token);
        if (!ReadPdfValue(reader, &value, array))
            return READ_FAILED;
        switch (kind) {
        case DICT_TRAILER:
            if (strcmp(key, "/Size") == 0) {
                trailerSize = value.kind == VALUE_PLAIN ? DigitsValue(value.text, 0x7FFFFFFF) : -1;
                if (trailerSize < 0)
                    return READ_FAILED;
                sizeSeen = 1;
            } else if (strcmp(key, "/Root") == 0) {
                if (value.kind != VALUE_REFERENCE)
                    return READ_FAILED;
                trailerRoot = value.reference;
            } else if (strcmp(key, "/Prev") == 0) {
                int64_t prev = value.kind == VALUE_PLAIN ? DigitsValue(value.text, 0xFFFFFFFFll) : -1;
                if (prev < 0)
                    return READ_FAILED;
                trailerPrev = (uint32_t)prev;
            }
            break;
        case DICT_CATALOG:
            if (strcmp(key, "/Type") == 0) {
                if (value.kind != VALUE_NAME || strcmp(value.text, "/Catalog") != 0)
                    return READ_FAILED;
                doc->flags |= DOC_CATALOG;
            } else if (strcmp(key, "/Pages") == 0) {
                if (value.kind != VALUE_REFERENCE)
                    return READ_FAILED;
                doc->pages = value.reference;
            }
            break;
        case DICT_PAGES:
        case DICT_PAGE:
            if (strcmp(key, "/Kids") == 0 && kind == DICT_PAGES) {
                if (value.kind != VALUE_ARRAY || !ParseKids(doc, value.array))
                    return READ_FAILED;
                kidFound = 1;
            } else if (strcmp(key, "/MediaBox") == 0 || strcmp(key, "/CropBox") == 0) {
                int media = key[1] == 'M';
                int32_t box[4];
                if (value.kind != VALUE_ARRAY || !ParseBox(value.array, box))
                    return READ_FAILED;
                if (kind == DICT_PAGES && !walk && (box[2] == 0 || box[3] == 0))
                    return READ_FAILED;
                // The box stays in doc from one node to the next, so a page without its own box
                // takes the one read before it. This is how a /MediaBox of the page tree root
                // reaches its pages.
                memcpy(media ? doc->mediaBox : doc->cropBox, box, sizeof box);
                doc->flags |= media ? DOC_MEDIA_BOX : DOC_CROP_BOX;
            } else if (strcmp(key, "/Rotate") == 0) {
                if (value.kind == VALUE_PLAIN && IsDigits(value.text)) {
                    int64_t r = DigitsValue(value.text, 100000);
                    // Anything but the three quarter turns counts as no rotation: 360 and 45 both
                    // give 0.
                    doc->rotate = r == 90 || r == 180 || r == 270 ? (uint32_t)r : 0;
                }
            } else if (strcmp(key, "/Type") == 0) {
                if (value.kind != VALUE_NAME)
                    return READ_FAILED;
                if (kind == DICT_PAGE) {
                    if (strcmp(value.text, "/Page") == 0) {
                        doc->flags |= DOC_PAGE;
                    } else if (strcmp(value.text, "/Pages") == 0) {
                        doc->flags |= DOC_KID_IS_PAGES;
                        // The rest of the dictionary is left unread. The second read begins at the
                        // object's offset again, so nothing is lost.
                        return READ_IS_PAGES;
                    } else {
                        return READ_FAILED;
                    }
                } else if (strcmp(value.text, "/Pages") == 0) {
                    doc->flags |= DOC_PAGES;
                    typeOk = 1;
                } else if (!walk) {
                    return READ_FAILED;
                }
            } else if (strcmp(key, "/Count") == 0 && kind == DICT_PAGES && !walk) {
                int64_t n = value.kind == VALUE_PLAIN ? DigitsValue(value.text, 0xFFFFFFFFll) : -1;
                if (n < 0)
                    return READ_FAILED;
                // count serves only the test for 0 below, so clamping it does no harm. pageCount
                // keeps the full 32-bit number.
                count = (int)(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
                doc->pageCount = (uint32_t)n;
            }
            break;
        }
    }
    switch (kind) {
    case DICT_TRAILER:
        if (!sizeSeen || trailerSize == 0 || trailerRoot < 0)
            return READ_FAILED;
        // Sections are read newest first, so the first root found stays and older trailers do not
        // replace it.
        if (doc->root < 0)
            doc->root = trailerRoot; // the newest trailer's root
        doc->prev = trailerPrev;
        // A /Size can never exceed the objects the file could hold.
        if (trailerSize > PDF_MAX_OBJECTS || (uint64_t)trailerSize > reader->file->size)
            return READ_FAILED;
        // The table only grows. calloc leaves the new entries at 0, meaning unknown, and the old
        // table is freed only after its offsets have been copied.
        if (trailerSize > doc->size) {
            uint32_t* grown = (uint32_t*)calloc((size_t)trailerSize, sizeof(uint32_t));
            if (!grown)
                return READ_FAILED;
            if (doc->offsets)
                memcpy(grown, doc->offsets, (size_t)doc->size * sizeof(uint32_t));
            free(doc->offsets);
            doc->offsets = grown;
            doc->size = (int32_t)trailerSize;
        }
        return READ_DONE;
    case DICT_CATALOG:
        return (doc->flags & DOC_CATALOG) && doc->pages >= 0 ? READ_DONE : READ_FAILED;
    case DICT_PAGES:
        if (walk)
            return READ_DONE;
        // The root needs /Kids and a /Type of /Pages, and a /Count of 0 fails. Nodes of the walk
        // have already returned above.
        return kidFound && typeOk && count != 0 ? READ_DONE : READ_FAILED;
    case DICT_PAGE:
        // The box may be inherited from a node read earlier. Only a right or top edge of 0 fails
        // here. A negative one passes, and the walk then moves on to the next candidate.
        return doc->mediaBox[2] != 0 && doc->mediaBox[3] != 0 ? READ_DONE : READ_FAILED;
    }
    return READ_FAILED;
}

// Two digit tokens (a subsection header); 0 when the next tokens are not.
static int ReadTwoNumbers(PdfReader* reader, int64_t* first, int64_t* count)
{
    char a[PDF_TOKEN], b[PDF_TOKEN];
    if (!NextToken(reader, a))
        return 0;
    // What is not a number pair goes back to the reader. After the last subsection this is the
    // word "trailer", which ReadPdfDictionary expects as its first token.
    if (!IsDigits(a) || !NextToken(reader, b)) {
        UnreadToken(reader, a);
        return 0;
    }
    if (!IsDigits(b)) {
        UnreadToken(reader, b);
        UnreadToken(reader, a);
        return 0;
    }
    *first = DigitsValue(a, PDF_MAX_OBJECTS);
    *count = DigitsValue(b, PDF_MAX_OBJECTS);
    return *first >= 0 && *count >= 0;
}

// Skips white space after a token; the file offset of the next byte.
static uint64_t SkipWhite(PdfReader* reader)
{
    // Works on raw bytes, so no token may be waiting. After a successful ReadTwoNumbers none is.
    int c;
    while ((c = PeekByte(reader)) >= 0 && IsWhite(c))
        GetByte(reader);
    return Tell(reader);
}

// A run of entries for consecutive objects: first 3 and count 2 stand for objects 3 and 4.
struct Subsection {
    int64_t first, count;
    uint64_t entries; // file offset of the first entry
};

// Works in two passes. The first notes where each subsection's entries lie and jumps over them to
// the trailer, whose /Size sets the length of the offsets table. The second goes back and stores
// the entries, for which the table must already exist.
static int ReadXrefSection(PdfReader* reader, PdfDocInfo* doc, uint64_t offset, PdfArray* array)
{
    char token[PDF_TOKEN];
    enum { MAX_SUBSECTIONS = 256 };
    Subsection* parts = (Subsection*)malloc(MAX_SUBSECTIONS * sizeof(Subsection));
    int partCount = 0, ok = 0;
    if (!parts)
        return 0;
    if (!Fill(reader, offset) || !NextToken(reader, token) || strncmp(token, "xref", 4) != 0)
        goto done; // also a cross-reference stream: only classic tables are read
    for (;;) {
        Subsection part;
        if (!ReadTwoNumbers(reader, &part.first, &part.count)) {
            if (partCount == 0)
                goto done;
            break;
        }
        part.entries = SkipWhite(reader);
        if (partCount >= MAX_SUBSECTIONS)
            goto done;
        parts[partCount++] = part;
        // Entries are 20 bytes long: 6 of them starting at offset 25 end at 145, where the next
        // header or the trailer is read. count is at most PDF_MAX_OBJECTS, so the sum cannot
        // overflow.
        uint64_t next = part.entries + (uint64_t)part.count * 20;
        if (next >= reader->file->size || !Fill(reader, next))
            goto done;
    }
    // The word "trailer" is still among the tokens given back. A Fill before this call would drop
    // it and the trailer would not be recognised.
    if (ReadPdfDictionary(reader, doc, DICT_TRAILER, -1, array) != READ_DONE)
        goto done;
    for (int p = 0; p < partCount; p++) {
        if (!Fill(reader, parts[p].entries))
            goto done;
        for (int64_t i = 0; i < parts[p].count; i++) {
            char at[PDF_TOKEN], generation[PDF_TOKEN], use[PDF_TOKEN];
            if (!NextToken(reader, at) || !NextToken(reader, generation) || !NextToken(reader, use))
                goto done;
            int64_t where = DigitsValue(at, 0xFFFFFFFFll);
            if (where < 0 || !IsDigits(generation) || (strcmp(use, "n") != 0 && strcmp(use, "f") != 0))
                goto done;
            int64_t object = parts[p].first + i;
            // An offset already stored came from a newer section and wins over this older one.
            // Object numbers beyond the table are ignored.
            if (use[0] == 'n' && object < doc->size && doc->offsets[object] == 0)
                doc->offsets[object] = (uint32_t)where;
        }
    }
    ok = 1;
done:
    free(parts);
    return ok;
}

// The last "%%EOF" of the tail and the "startxref" offset before it.
static int FindStartXref(uint8_t* tail, uint32_t length, uint64_t* offset)
{
    // Lines from the end: [start, end) of each, walking backward.
    char lines[3][256];
    int found = 0; // lines gathered after %%EOF
    int64_t end = length;
    int seenEof = 0;
    while (end > 0) {
        int64_t stop = end;
        // First the line ends are stepped over, then the line itself, so blank lines and CR LF
        // pairs vanish without special handling.
        while (stop > 0 && (tail[stop - 1] == '\r' || tail[stop - 1] == '\n'))
            stop--;
        int64_t start = stop;
        while (start > 0 && tail[start - 1] != '\r' && tail[start - 1] != '\n')
            start--;
        // Happens only when nothing but line ends was left in front. end becomes 0 and the loop
        // finishes.
        if (stop == start) {
            end = start;
            continue;
        }
        // The first line in the buffer may have lost its beginning, so the search for "%%EOF"
        // gives up there.
        if (start == 0 && !seenEof)
            return 0; // reached the buffer start
        int64_t n = stop - start < 255 ? stop - start : 255;
        char line[256];
        memcpy(line, tail + start, (size_t)n);
        line[n] = 0;
        if (!seenEof) {
            if (strncmp(line, "%%EOF", 5) == 0)
                seenEof = 1;
        } else {
            // Lines are gathered from the bottom up: lines[0] is the one with the offset, lines[1]
            // the "startxref" above it.
            strcpy(lines[found++], line);
            if (found == 2)
                break;
        }
        end = start;
    }
    if (found < 2 || strncmp(lines[1], "startxref", 9) != 0)
        return 0;
    const char* digits = lines[0];
    while (*digits == ' ' || *digits == '\t')
        digits++;
    char* stop;
    long long v = strtoll(digits, &stop, 10);
    // Text after the digits is tolerated, but a line without digits, a 0 or a negative offset is
    // refused.
    if (stop == digits || v <= 0)
        return 0;
    *offset = (uint64_t)v;
    return 1;
}

// The caller's buffer holds the file's tail first and then serves the reader, which overwrites it.
// pageCount and box are written only on success, so on a result of 0 the caller finds them
// unchanged.
int ScanPdfStructure(ByteSource* file, uint8_t* buffer, uint32_t bufferSize, uint32_t* pageCount, int32_t box[4])
{
    if (!buffer || bufferSize < 64)
        return 0;
    PdfReader* reader = (PdfReader*)calloc(1, sizeof(PdfReader));
    PdfArray* array = (PdfArray*)malloc(sizeof(PdfArray));
    PdfDocInfo doc;
    memset(&doc, 0, sizeof doc);
    // 0 would pass as an object number, so -1 stands for not found.
    doc.root = doc.pages = doc.kid = -1;
    int ok = 0;
    uint64_t sections[PDF_MAX_SECTIONS];
    int sectionCount = 0;
    uint64_t xref = 0;
    if (!reader || !array)
        goto done;
    reader->file = file;
    reader->buffer = buffer;
    reader->capacity = bufferSize;
    {
        // One byte of the buffer stays free for the line end added after the data: a 64-byte
        // buffer takes the last 63 bytes of the file.
        uint64_t tailSize = bufferSize - 1;
        uint64_t start = file->size > tailSize ? file->size - tailSize : 0;
        if (!SeekSource(file, start))
            goto done;
        int64_t n = ReadSource(file, buffer, (uint32_t)tailSize);
        if (n <= 0)
            goto done;
        buffer[n] = '\n';
        if (!FindStartXref(buffer, (uint32_t)n + 1, &xref))
            goto done;
    }
    for (uint64_t at = xref;;) {
        // A /Prev chain that comes back to a section already read ends here.
        for (int i = 0; i < sectionCount; i++)
            if (sections[i] == at)
                goto sectionsRead;
        // At the limit the chain is cut without failing, and the scan goes on with the entries
        // gathered so far.
        if (sectionCount == PDF_MAX_SECTIONS)
            break;
        sections[sectionCount++] = at;
        if (!ReadXrefSection(reader, &doc, at, array))
            goto done;
        if (doc.prev == 0)
            break;
        at = doc.prev;
        doc.prev = 0;
    }
sectionsRead:
    if (ReadPdfDictionary(reader, &doc, DICT_CATALOG, doc.root, array) != READ_DONE)
        goto done;
    if (ReadPdfDictionary(reader, &doc, DICT_PAGES, doc.pages, array) != READ_DONE)
        goto done;
    doc.flags |= DOC_WALK_BEGUN;
    for (int position = 0, steps = 0;; steps++) {
        // Ends the walk when no candidate is left. The step limit is a second stop, for page trees
        // whose nodes refer back to each other.
        if (steps > PDF_MAX_WALK || (!doc.kids && position > 0) || (doc.kids && position >= doc.kidCount))
            goto done; // no page
        int32_t candidate = doc.kids ? doc.kids[position] : doc.kid;
        position++;
        doc.flags &= ~DOC_KID_IS_PAGES;
        int read = ReadPdfDictionary(reader, &doc, DICT_PAGE, candidate, array);
        if (read == READ_IS_PAGES) {
            // The object is read once more, now as a node: its kids join the candidates, and its
            // boxes and rotation replace those held in doc.
            if (ReadPdfDictionary(reader, &doc, DICT_PAGES, candidate, array) != READ_DONE)
                goto done;
            continue;
        }
        if (read != READ_DONE)
            goto done;
        if (doc.mediaBox[2] > 0 && doc.mediaBox[3] > 0)
            break;
    }
    {
        int32_t x0 = doc.mediaBox[0], y0 = doc.mediaBox[1], x1 = doc.mediaBox[2], y1 = doc.mediaBox[3];
        // The crop box can only shrink the page, as the result is the overlap of both boxes. A
        // media box of 0 0 612 792 with a crop box of 10 10 700 780 gives 10 10 612 780.
        if (doc.cropBox[2] > 0 && doc.cropBox[3] > 0) {
            x0 = x0 > doc.cropBox[0] ? x0 : doc.cropBox[0];
            y0 = y0 > doc.cropBox[1] ? y0 : doc.cropBox[1];
            x1 = x1 < doc.cropBox[2] ? x1 : doc.cropBox[2];
            y1 = y1 < doc.cropBox[3] ? y1 : doc.cropBox[3];
        }
        int32_t out[4] = {x0, y0, x1, y1};
        // Turns the box clockwise about the origin and puts the lower corner first again. At 90
        // degrees a point x, y goes to y, -x, so 0 0 612 792 becomes 0 -612 792 0, which is 792
        // wide and 612 high. The box is not moved back, so its corners may be negative.
        switch (doc.rotate) {
        case 90: out[0] = y0; out[1] = -x1; out[2] = y1; out[3] = -x0; break;
        case 180: out[0] = -x1; out[1] = -y1; out[2] = -x0; out[3] = -y0; break;
        case 270: out[0] = -y1; out[1] = x0; out[2] = -y0; out[3] = x1; break;
        default: break;
        }
        memcpy(box, out, sizeof out);
        *pageCount = doc.pageCount;
        ok = 1;
    }
// Success and failure both end here. Pointers not yet allocated are null, which free accepts.
done:
    free(doc.offsets);
    free(doc.kids);
    free(reader);
    free(array);
    return ok;
}
