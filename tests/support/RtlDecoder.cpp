// RTL/PCL raster decoder for tests. Walks the stream byte by byte: PJL lines
// and the universal exit are skipped, HP-GL/2 sections are skipped up to the
// escape that returns to PCL, every PCL escape is parsed by its syntax
// (ESC, parameterised character, group character, value and parameter
// characters, lower case continuing a combined sequence, upper case ending
// it) and the raster commands rebuild the planes row by row. Commands that
// carry data (ESC ... #W, ESC&p#X) have their data skipped by its count.
#include "RtlDecoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Run looks at the byte at pos and hands over to Escape, SkipPjlLine or FinishPage; Escape splits
// a combined sequence and gives its parameters to Command, which changes the PCL state or
// transfers raster data. Transferred planes gather in rowPlanes, CommitRow files them under their
// page row in pageRows, and FinishPage pads them into equal plane images. The handlers share pos
// and must leave it behind what they consumed. The first failure ends the run, and pages finished
// before it stay in the result.
const uint8_t kEsc = 0x1B;
const int kMaxPlanes = 16;        // planes of one row a stream may transfer
const long kMaxRows = 1L << 20;   // rows below the raster origin a page may reach

// Grows `row` to at least `length` bytes (zero-filled), never past `limit`.
void GrowRow(std::vector<uint8_t>& row, size_t length, size_t limit)
{
    // Clamping before the comparison means a row that already reaches the limit is left as it is;
    // the function never shortens a row.
    if (length > limit)
        length = limit;
    if (row.size() < length)
        row.resize(length, 0);
}

void PutByte(std::vector<uint8_t>& row, size_t at, uint8_t value, size_t limit)
{
    // Bytes past the limit are dropped without an error, while the delta decoders still advance
    // their cursor, so later offsets stay in step with the stream.
    if (at >= limit)
        return;
    GrowRow(row, at + 1, limit);
    row[at] = value;
}

// Reads the extension bytes of a delta-row offset or count: each adds its
// value and 255 means another follows.
bool ReadExtension(const uint8_t* data, size_t size, size_t& pos, size_t& value)
{
    for (;;) {
        if (pos >= size)
            return false;
        // The caller passes value already holding the full field, and the extensions add to it: a
        // delta offset of 31 followed by 255 and 4 gives 31 + 255 + 4 = 290. A field that means
        // exactly 31 therefore needs one extension byte of 0.
        uint8_t b = data[pos++];
        value += b;
        if (b != 255)
            return true;
    }
}

bool Truncated(std::string& error, const char* mode)
{
    // Returning false lets a row decoder set the error and leave in one statement.
    error = std::string(mode) + " row data end inside a run";
    return false;
}

// One parameter of an escape sequence: its value and whether it was signed
// (a signed cursor position is relative).
struct EscValue {
    double value = 0;
    bool hasSign = false;
    bool present = false;
    // Rounds halves away from zero, so 2.5 becomes 3; a parameter without digits counts as 0.
    long Int() const { return (long)std::lround(value); }
};

struct Decoder {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    size_t maxRowBytes;
    RtlDecodeResult result;

    // Page being built.
    RtlPage page;
    std::vector<std::vector<std::vector<uint8_t>>> pageRows;  // plane -> row -> bytes
    bool pageHasContent = false;

    // PCL state.
    int unitsPerInch = 300;          // ESC&u#D: PCL units of ESC*p
    double cursorX = 0, cursorY = 0; // in 1/7200 inch
    int resolution = 75;             // raster dpi (ESC*t#R), PCL's default
    int compression = 0;
    int declaredPlanes = 0;
    int cidPlanes = 0;               // planes of ESC*v#W (indexed by plane)
    bool inRaster = false;
    long rasterRow = 0;              // absolute pixel row of the next raster row
    int planeIndex = 0;              // plane of the next V/W within the row
    std::vector<std::vector<uint8_t>> seeds;    // per plane: last row (delta modes)
    std::vector<std::vector<uint8_t>> rowPlanes; // planes of the row being transferred

    bool Fail(const std::string& why, size_t at)
    {
        char where[64];
        snprintf(where, sizeof where, " (offset %zu)", at);
        result.error = why + where;
        return false;
    }

    // Converts with the resolution in force at the call: 3600 units are half an inch, which is row
    // 150 at 300 dpi.
    long ToRows(double inch7200) const { return (long)std::lround(inch7200 * resolution / 7200.0); }

    void StartRaster(int mode)
    {
        // TransferPlane calls this for each plane, so a stream that sends rows without a raster
        // start still opens one, and a repeated start inside raster changes nothing.
        if (inRaster)
            return;
        inRaster = true;
        rasterRow = ToRows(cursorY);
        planeIndex = 0;
        // Without this a delta row at the start of a new raster would build on the last row of the
        // previous one.
        seeds.clear();
        rowPlanes.clear();
        // The first start on a page fixes its origin; later starts keep it, so their rows land at
        // their distance from that first row.
        if (page.originY < 0) {
            page.originY = (int)rasterRow;
            page.originX = mode == 1 ? (int)std::lround(cursorX * resolution / 7200.0) : 0;
            page.resolution = resolution;
        }
    }

    void EndRaster()
    {
        if (!inRaster)
            return;
        inRaster = false;
        // Puts the cursor below the last row, so that a following raster start carries on there:
        // row 150 at 300 dpi gives 3600.
        cursorY = rasterRow * 7200.0 / resolution;
    }

    void SkipRows(long rows)
    {
        if (rows <= 0)
            return;
        rasterRow += rows;
        page.skippedRows += (int)rows;
        // A skipped row counts as blank, so the next delta row must build on zeros and not on the
        // last row sent.
        for (auto& seed : seeds)
            std::fill(seed.begin(), seed.end(), 0);
    }

    // Decodes one plane row (V or W) of `count` data bytes at pos.
    bool TransferPlane(size_t count, bool lastPlane, size_t at)
    {
        // Subtracting from size keeps the test free of overflow for huge counts; it relies on pos
        // never passing size.
        if (count > size - pos)
            return Fail("raster row data run past the end of the stream", at);
        // Must come before planeIndex and seeds are used, because opening the raster resets both.
        StartRaster(0);
        if (planeIndex >= kMaxPlanes)
            return Fail("more planes in one row than a printer takes", at);
        // Tested on the last plane, since that is what commits the row; CommitRow allocates all
        // rows down to it, so an unbounded row number could exhaust memory.
        if (lastPlane && rasterRow - page.originY >= kMaxRows)
            return Fail("raster row far below the page", at);
        if (seeds.size() <= (size_t)planeIndex)
            seeds.resize(planeIndex + 1);
        if (rowPlanes.size() <= (size_t)planeIndex)
            rowPlanes.resize(planeIndex + 1);
        // A mode 4 block holds whole rows of all planes, so it bypasses the per-plane seeds and
        // leaves them unchanged.
        if (compression == 4)
            return TransferRawBlock(count, at);
        // The reference is taken after the resize above, which could otherwise move the vectors
        // and leave it dangling.
        std::vector<uint8_t>& seed = seeds[planeIndex];
        std::vector<uint8_t> row;
        std::string error;
        const uint8_t* in = data + pos;
        bool ok = true;
        switch (compression) {
        case 0:
            row.assign(in, in + (count < maxRowBytes ? count : maxRowBytes));
            break;
        case 1:
            ok = DecodeRunLengthRow(in, count, row, maxRowBytes, error);
            break;
        case 2:
            ok = DecodePackBitsRow(in, count, row, maxRowBytes, error);
            break;
        case 3:
            // The delta decoders patch a copy of this plane's previous row; bytes the data do not
            // mention keep their old value.
            row = seed;
            ok = DecodeDeltaRow(in, count, row, maxRowBytes, error);
            break;
        case 9:
            row = seed;
            ok = DecodeReplacementDeltaRow(in, count, row, maxRowBytes, error);
            break;
        default: {
            char text[64];
            snprintf(text, sizeof text, "compression mode %d is not supported", compression);
            return Fail(text, at);
        }
        }
        if (!ok)
            return Fail(error, at);
        // Moves on by the declared count, so the next escape is looked for right behind the row
        // data.
        pos += count;
        page.modesUsed |= 1u << compression;
        // The seed is copied before the row is moved away; in the other order it would be left
        // without the row's bytes.
        seed = row;
        rowPlanes[planeIndex] = std::move(row);
        ++planeIndex;
        // V stores a plane and waits, W completes the row: V V V W fills planes 0 to 3 and then
        // commits all four.
        if (lastPlane)
            CommitRow();
        return true;
    }

    // Mode 4, one raw block: the row width in bits (32 bits, little-endian),
    // then every row's planes in turn, each row of width / 8 bytes, as many
    // planes as the raster start declared.
    bool TransferRawBlock(size_t count, size_t at)
    {
        if (count < 4)
            return Fail("raw block shorter than its row width", at);
        const uint8_t* in = data + pos;
        uint32_t bits = in[0] | in[1] << 8 | in[2] << 16 | (uint32_t)in[3] << 24;
        size_t rowBytes = bits / 8;
        // A negative plane count differs from the positive one in its palette, not in how many
        // planes are sent: -4 means four.
        int planes = declaredPlanes < 0 ? -declaredPlanes : declaredPlanes;
        if (planes <= 0)
            planes = 1;
        // The test for rowBytes 0 stands before the modulo, which would otherwise divide by zero.
        // Example: 16 bits and 3 planes make 6 bytes a row, so a count of 16 leaves 12 data bytes,
        // which is 2 rows.
        if (bits % 8 || rowBytes == 0 || planes > kMaxPlanes || (count - 4) % (rowBytes * planes))
            return Fail("raw block length is not whole rows of its width and planes", at);
        size_t rows = (count - 4) / (rowBytes * planes);
        // Checks the whole block at once, before any of its rows is stored.
        if (rasterRow - page.originY + (long)rows > kMaxRows)
            return Fail("raster row far below the page", at);
        const uint8_t* row = in + 4;
        for (size_t r = 0; r < rows; ++r) {
            rowPlanes.resize(planes);
            for (int k = 0; k < planes; ++k, row += rowBytes)
                rowPlanes[k].assign(row, row + (rowBytes < maxRowBytes ? rowBytes : maxRowBytes));
            // CommitRow keeps planes below planeIndex and sets it back to 0, so it has to be set
            // again for each row of the block.
            planeIndex = planes;
            CommitRow();
        }
        pos += count;
        page.modesUsed |= 1u << 4;
        return true;
    }

    // Stores the transferred planes as the row at rasterRow.
    void CommitRow()
    {
        // Page rows count from the first raster start. A move up can put y below 0; such a row is
        // counted in rasterRows but not stored.
        long y = rasterRow - page.originY;
        if (y >= 0) {
            if (pageRows.size() < rowPlanes.size())
                pageRows.resize(rowPlanes.size());
            for (size_t k = 0; k < rowPlanes.size(); ++k) {
                auto& rows = pageRows[k];
                // Rows jumped over become empty vectors here, which FinishPage leaves as zeros in
                // the image.
                if (rows.size() <= (size_t)y)
                    rows.resize(y + 1);
                // A plane that was not sent for this row is stored empty, which also replaces
                // anything an earlier pass had put at the same y.
                rows[y] = (k < (size_t)planeIndex) ? rowPlanes[k] : std::vector<uint8_t>();
            }
            if (page.height < y + 1)
                page.height = (int)(y + 1);
        }
        // Empties the bytes but keeps the plane slots, so a later row with fewer planes still
        // writes an entry for the missing ones.
        for (auto& row : rowPlanes)
            row.clear();
        ++page.rasterRows;
        ++rasterRow;
        planeIndex = 0;
        pageHasContent = true;
    }

    // Turns the collected rows into the page's plane images.
    void FinishPage()
    {
        EndRaster();
        // A page without a committed row is dropped, so a form feed, a reset and a universal exit
        // in a row do not add blank pages.
        if (pageHasContent) {
            size_t rowBytes = 0;
            for (auto& rows : pageRows)
                for (auto& row : rows)
                    rowBytes = row.size() > rowBytes ? row.size() : rowBytes;
            int planes = (int)pageRows.size();
            int declared = declaredPlanes < 0 ? -declaredPlanes : declaredPlanes;
            if (declared == 0)
                declared = cidPlanes;
            // Declared planes that never arrived are added as blank images: 3 planes sent with -4
            // declared give 4. The configured count from ESC*v#W is used when nothing was
            // declared.
            if (declared > planes)
                planes = declared;
            page.planeCount = planes;
            page.rowBytes = (int)rowBytes;
            page.width = (int)rowBytes * 8;
            // Filling with zeros pads short rows on the right and leaves missing rows blank, so
            // the copy below needs to handle just the bytes present.
            page.planes.assign(planes, std::vector<uint8_t>(rowBytes * page.height, 0));
            for (size_t k = 0; k < pageRows.size(); ++k)
                for (size_t y = 0; y < pageRows[k].size(); ++y)
                    if (!pageRows[k][y].empty())
                        memcpy(&page.planes[k][y * rowBytes], pageRows[k][y].data(), pageRows[k][y].size());
            result.pages.push_back(std::move(page));
        }
        // Starts the next page with origin -1, so its first raster start sets a new one.
        // Resolution, units and compression carry over.
        page = RtlPage();
        pageRows.clear();
        pageHasContent = false;
        cursorX = cursorY = 0;
    }

    // Vertical cursor move: inside raster it moves the raster row.
    void MoveVertical(double inch7200, bool relative)
    {
        if (inRaster) {
            // Cursor units become pixel rows, with a relative move starting at the current raster
            // row. Moves down go through SkipRows, which counts them and blanks the seeds; moves
            // up set rasterRow directly and keep the seeds. cursorY is left alone here because
            // EndRaster derives it from rasterRow.
            long target = relative ? rasterRow + ToRows(inch7200) : ToRows(inch7200);
            SkipRows(target - rasterRow);
            if (target < rasterRow)
                rasterRow = target;
            return;
        }
        cursorY = relative ? cursorY + inch7200 : inch7200;
    }

    void MoveHorizontal(double inch7200, bool relative) { cursorX = relative ? cursorX + inch7200 : inch7200; }

    // One parameter of a parameterised escape. Returns false on a fatal error.
    bool Command(uint8_t parm, uint8_t group, uint8_t letter, const EscValue& v, size_t at)
    {
        // Commands that carry data: the data follow the parameter character.
        bool carriesData = letter == 'W' || (parm == '&' && group == 'p' && letter == 'X') || (parm == '*' && group == 'b' && letter == 'V');
        if (parm == '*' && group == 'b') {
            switch (letter) {
            case 'W':
            case 'V':
                // A W without data still makes a row: blank in modes 0 to 2, a repeat of the seed
                // row in modes 3 and 9. A negative count is taken as 0.
                return TransferPlane(v.value > 0 ? (size_t)v.Int() : 0, letter == 'W', at);
            case 'M':
                compression = (int)v.Int();
                return true;
            case 'Y':
                // Opening the raster first matters: the skip then counts from the cursor's row,
                // and the page origin is the row before the skip.
                StartRaster(0);
                SkipRows(v.Int());
                return true;
            }
        } else if (parm == '*' && group == 'r') {
            switch (letter) {
            case 'S': page.declaredWidth = (int)v.Int(); return true;
            case 'T': page.declaredHeight = (int)v.Int(); return true;
            case 'U':
                declaredPlanes = (int)v.Int();
                page.declaredPlanes = declaredPlanes;
                return true;
            // Values 1 and 3 take the cursor column as the left edge; the others start at column
            // 0.
            case 'A': StartRaster(v.Int() == 1 || v.Int() == 3 ? 1 : 0); return true;
            case 'B':
            case 'C': EndRaster(); return true;
            }
        } else if (parm == '*' && group == 't' && letter == 'R') {
            // Zero and negative values are ignored, because the resolution is a divisor in
            // EndRaster.
            if (v.Int() > 0)
                resolution = (int)v.Int();
            return true;
        } else if (parm == '*' && group == 'p' && (letter == 'X' || letter == 'Y')) {
            // Converts PCL units to 1/7200 inch: 600 at 300 units per inch gives 14400, two
            // inches.
            double value = v.value * 7200.0 / unitsPerInch;
            if (letter == 'X')
                MoveHorizontal(value, v.hasSign);
            else
                MoveVertical(value, v.hasSign);
            return true;
        } else if (parm == '&' && group == 'a' && (letter == 'H' || letter == 'V')) {
            // A decipoint is 1/720 inch, so 720 becomes 7200, one inch.
            double value = v.value * 10.0;  // decipoints
            if (letter == 'H')
                MoveHorizontal(value, v.hasSign);
            else
                MoveVertical(value, v.hasSign);
            return true;
        } else if (parm == '&' && group == 'u' && letter == 'D') {
            if (v.Int() > 0)
                unitsPerInch = (int)v.Int();
            return true;
        } else if (parm == '*' && group == 'v' && letter == 'W') {
            // Configure image data: byte 1 pixel encoding, byte 2 bits per index.
            size_t count = v.value > 0 ? (size_t)v.Int() : 0;
            if (count > size - pos)
                return Fail("configure-image data run past the end of the stream", at);
            // The length test keeps both reads inside the data; with any other value in byte 1 the
            // plane count stays as it was.
            if (count >= 3 && data[pos + 1] == 0)
                cidPlanes = data[pos + 2];
            pos += count;
            return true;
        }
        // Unhandled commands with data end up here. Their bytes have to be jumped over, since
        // binary data may contain ESC and would otherwise be parsed as commands.
        if (carriesData) {
            size_t count = v.value > 0 ? (size_t)v.Int() : 0;
            if (count > size - pos)
                return Fail("escape sequence data run past the end of the stream", at);
            pos += count;
        }
        return true;
    }

    // Parses a value: [+|-]digits[.digits], possibly empty.
    EscValue ParseValue()
    {
        EscValue v;
        double sign = 1;
        if (pos < size && (data[pos] == '+' || data[pos] == '-')) {
            v.hasSign = true;
            sign = data[pos] == '-' ? -1 : 1;
            ++pos;
        }
        double value = 0, scale = 0;
        while (pos < size && ((data[pos] >= '0' && data[pos] <= '9') || data[pos] == '.')) {
            v.present = true;
            if (data[pos] == '.') {
                // While scale is 0 the digits belong to the whole part; after the point it is the
                // weight of the last digit. For 12.5 the value reaches 12, then scale falls to 0.1
                // and adds 0.5. A second point ends the number.
                if (scale != 0)
                    break;
                scale = 1;
            } else if (scale == 0) {
                value = value * 10 + (data[pos] - '0');
            } else {
                scale /= 10;
                value += (data[pos] - '0') * scale;
            }
            ++pos;
        }
        v.value = sign * value;
        return v;
    }

    // Skips HP-GL/2 up to the escape that returns to PCL (ESC%#A), a reset or
    // a universal exit; the escape itself is left for the PCL parser.
    void SkipHpgl()
    {
        ++result.hpglBlocks;
        while (pos < size) {
            if (data[pos] != kEsc) {
                ++pos;
                continue;
            }
            if (pos + 1 < size && data[pos + 1] == 'E')
                return;
            if (pos + 1 < size && data[pos + 1] == '%') {
                // The value must be parsed to learn which letter ends the escape, so pos is put
                // back to the ESC for Run to process it again.
                size_t save = pos;
                pos += 2;
                ParseValue();
                if (pos < size && (data[pos] == 'A' || data[pos] == 'X')) {
                    pos = save;
                    return;
                }
            }
            ++pos;
        }
    }

    // Skips one PJL line (pos at "@PJL"); ENTER LANGUAGE=HPGL2 starts HP-GL/2.
    void SkipPjlLine()
    {
        size_t start = pos;
        while (pos < size && data[pos] != '\n')
            ++pos;
        std::string line((const char*)data + start, pos - start);
        // The line end is consumed before the language test, so that HP-GL/2 skipping begins on
        // the next line.
        if (pos < size)
            ++pos;
        ++result.pjlLines;
        // Upper case makes the search below independent of how the line was written.
        for (auto& c : line)
            c = (char)toupper((unsigned char)c);
        if (line.find("ENTER") != std::string::npos && line.find("LANGUAGE") != std::string::npos && line.find("HPGL") != std::string::npos)
            SkipHpgl();
    }

    bool Escape()
    {
        size_t at = pos;
        if (pos + 1 >= size)
            return Fail("stream ends inside an escape sequence", at);
        uint8_t parm = data[pos + 1];
        if (parm >= 0x30 && parm <= 0x7E) {  // two-character escape
            pos += 2;
            if (parm == 'E') {
                // The page is finished before the plane counts are cleared, because FinishPage
                // uses them to add blank planes.
                FinishPage();
                compression = 0;
                declaredPlanes = 0;
                cidPlanes = 0;
            }
            return true;
        }
        if (parm < 0x21 || parm > 0x2F) {  // a lone ESC: ignored
            // Steps over the ESC alone, so the byte behind it is looked at again as ordinary
            // input.
            pos += 1;
            return true;
        }
        pos += 2;
        uint8_t group = 0;
        // The group character is optional: ESC%-12345X has none and leaves group at 0.
        if (pos < size && data[pos] >= 0x60 && data[pos] <= 0x7E)
            group = data[pos++];
        // Each pass takes one parameter while parm and group stay in force: ESC*b3m12W runs as
        // ESC*b3M and then ESC*b12W.
        for (;;) {
            EscValue v = ParseValue();
            if (pos >= size)
                return Fail("stream ends inside an escape sequence", at);
            uint8_t c = data[pos];
            bool last;
            if (c >= 0x60 && c <= 0x7E)
                last = false;
            else if (c >= 0x40 && c <= 0x5E)
                last = true;
            else
                return true;  // malformed: resume at this byte
            // Must precede Command, which expects pos at the first data byte behind the letter.
            ++pos;
            // Lower case is folded to upper, 'm' (0x6D) to 'M' (0x4D), so Command compares one
            // form of each letter.
            uint8_t letter = last ? c : (uint8_t)(c - 0x20);
            if (parm == '%' && group == 0) {
                if (letter == 'X' && v.Int() == -12345) {  // universal exit
                    FinishPage();
                    return true;
                }
                if (letter == 'B') {
                    SkipHpgl();
                    return true;
                }
                if (letter == 'A')
                    return true;
            }
            if (!Command(parm, group, letter, v, at))
                return false;
            if (last)
                return true;
        }
    }

    bool Run()
    {
        while (pos < size) {
            uint8_t c = data[pos];
            if (c == kEsc) {
                if (!Escape())
                    return false;
            } else if (c == '@' && size - pos >= 4 && memcmp(data + pos, "@PJL", 4) == 0) {
                SkipPjlLine();
            } else if (c == 0x0C) {  // form feed ends the page
                ++pos;
                FinishPage();
            } else {
                ++pos;
            }
        }
        // Closes a last page that no form feed or reset ended. A failed escape returns earlier, so
        // the page in progress is then not added.
        FinishPage();
        return true;
    }
};

}  // namespace

bool DecodeRunLengthRow(const uint8_t* data, size_t size, std::vector<uint8_t>& row, size_t limit, std::string& error)
{
    if (size % 2 != 0)
        return Truncated(error, "run-length");
    for (size_t i = 0; i < size; i += 2) {
        // Pairs of repeat count less one and value: 2, 0xAA writes 0xAA three times.
        size_t count = (size_t)data[i] + 1;
        size_t at = row.size();
        GrowRow(row, at + count, limit);
        // Runs to the row's real size and not to at + count, because GrowRow may have cut the run
        // at the limit.
        for (size_t j = at; j < row.size(); ++j)
            row[j] = data[i + 1];
    }
    return true;
}

bool DecodePackBitsRow(const uint8_t* data, size_t size, std::vector<uint8_t>& row, size_t limit, std::string& error)
{
    size_t i = 0;
    while (i < size) {
        // The signed header chooses the run: 2 copies the next 3 bytes, -2 repeats the next byte 1
        // + 2 = 3 times, and -128 does nothing.
        int header = (int8_t)data[i++];
        if (header == -128)
            continue;
        if (header >= 0) {
            size_t count = (size_t)header + 1;
            if (count > size - i)
                return Truncated(error, "PackBits");
            for (size_t j = 0; j < count; ++j)
                if (row.size() < limit)
                    row.push_back(data[i + j]);
            // Skips the full literal run even when part of it was clipped, so the next header is
            // read from the right place.
            i += count;
        } else {
            if (i >= size)
                return Truncated(error, "PackBits");
            size_t count = (size_t)(1 - header);
            size_t at = row.size();
            GrowRow(row, at + count, limit);
            for (size_t j = at; j < row.size(); ++j)
                row[j] = data[i];
            ++i;
        }
    }
    return true;
}

bool DecodeDeltaRow(const uint8_t* data, size_t size, std::vector<uint8_t>& row, size_t limit, std::string& error)
{
    size_t i = 0, cursor = 0;
    while (i < size) {
        uint8_t command = data[i++];
        // The top three bits are the count less one, the low five the offset: 0x42 skips 2 bytes
        // and replaces 3.
        size_t count = (size_t)(command >> 5) + 1;
        size_t offset = command & 31;
        if (offset == 31 && !ReadExtension(data, size, i, offset))
            return Truncated(error, "delta");
        if (count > size - i)
            return Truncated(error, "delta");
        // Offsets count from the byte behind the last replacement, not from the row's start.
        cursor += offset;
        for (size_t j = 0; j < count; ++j)
            PutByte(row, cursor++, data[i + j], limit);
        i += count;
    }
    return true;
}

bool DecodeReplacementDeltaRow(const uint8_t* data, size_t size, std::vector<uint8_t>& row, size_t limit, std::string& error)
{
    size_t i = 0, cursor = 0;
    while (i < size) {
        uint8_t command = data[i++];
        bool repeat = (command & 0x80) != 0;
        // The top bit selects the layout. 0xA3 repeats one byte with offset 1 and count 3 + 2 = 5;
        // 0x12 copies literal bytes with offset 2 and count 2 + 1 = 3.
        size_t offset = repeat ? (command >> 5) & 3 : (command >> 3) & 15;
        size_t countField = repeat ? command & 31 : command & 7;
        size_t offsetMax = repeat ? 3 : 15, countMax = repeat ? 31 : 7;
        size_t count = countField + (repeat ? 2 : 1);
        if (offset == offsetMax && !ReadExtension(data, size, i, offset))
            return Truncated(error, "replacement delta");
        // Tests the raw field, since count already includes its bias. Offset extensions precede
        // count extensions in the stream, so the two reads must stay in this order.
        if (countField == countMax && !ReadExtension(data, size, i, count))
            return Truncated(error, "replacement delta");
        cursor += offset;
        if (repeat) {
            if (i >= size)
                return Truncated(error, "replacement delta");
            for (size_t j = 0; j < count; ++j)
                PutByte(row, cursor++, data[i], limit);
            ++i;
        } else {
            if (count > size - i)
                return Truncated(error, "replacement delta");
            for (size_t j = 0; j < count; ++j)
                PutByte(row, cursor++, data[i + j], limit);
            i += count;
        }
    }
    return true;
}

RtlDecodeResult DecodeRtlStream(const uint8_t* data, size_t size, size_t maxRowBytes)
{
    Decoder decoder;
    decoder.data = data;
    decoder.size = size;
    decoder.maxRowBytes = maxRowBytes;
    // An empty stream succeeds with no pages. The decoder keeps just a pointer to data, which must
    // stay valid during the run.
    decoder.result.ok = decoder.Run();
    return std::move(decoder.result);
}

std::string PlaneToPnm(const RtlPage& page, int plane, int bitsPerPixel)
{
    if (plane < 0 || plane >= page.planeCount)
        return std::string();
    const std::vector<uint8_t>& bits = page.planes[plane];
    char header[64];
    if (bitsPerPixel <= 1) {
        snprintf(header, sizeof header, "P4\n%d %d\n", page.width, page.height);
        // P4 rows are packed with the leftmost pixel in bit 7 and 1 as black, the layout of the
        // planes, so the bytes go out unchanged.
        return std::string(header) + std::string(bits.begin(), bits.end());
    }
    int perByte = 8 / bitsPerPixel;
    // page.width counts single bits, so the width is derived from the bytes: 100 bytes at 2 bits
    // per pixel are 400 pixels, where page.width says 800.
    int width = page.rowBytes * perByte;
    int maxval = (1 << bitsPerPixel) - 1;
    snprintf(header, sizeof header, "P5\n%d %d\n%d\n", width, page.height, maxval);
    std::string out(header);
    out.reserve(out.size() + (size_t)width * page.height);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.rowBytes; ++x) {
            uint8_t b = bits[(size_t)y * page.rowBytes + x];
            // Goes from the high bits down, as the leftmost pixel is highest: at 2 bits, 0xC0
            // holds 3, 0, 0, 0 and comes out as 0, 3, 3, 3.
            for (int k = perByte - 1; k >= 0; --k)
                out.push_back((char)(maxval - ((b >> (k * bitsPerPixel)) & maxval)));
        }
    return out;
}
