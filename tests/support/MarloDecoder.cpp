// Marlo/Mimaki raster decoder for tests (see MarloDecoder.h).
#include "support/MarloDecoder.h"
#include "support/RtlDecoder.h"

#include <cstdio>

// Rebuilds the printed bitmap, one plane per ink, from a raster command stream. DecodeMarloStream
// walks the bytes once and keeps the row, the dot column and the colour code as running state; a
// raster command has TakeRows unpack its data and PutRow draw it at that position, with the colour
// code turned into a plane number here. The undrawn rows are kept as well, with the position they
// were sent to. The first error stops the walk with a message and offset, and ok is set only when
// the whole stream has been consumed.
int MarloPlaneOfColour(int code) {
    switch (code) {
    case 0x00: return 0;
    case 0x02: return 1;
    case 0x01: return 2;
    case 0x04: return 3;
    case 0x12: return 4;
    case 0x11: return 5;
    case 0x10: return 6;
    case 0x30: return 7;
    default: return -1;
    }
}

namespace {

// Numbers are little-endian: bytes 34 12 (hex) read as 0x1234. U16 and U32 take absolute offsets
// and check no bounds, so call Has first; it counts from at.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool Has(size_t n) const { return at + n <= size; }
    unsigned U16(size_t offset) const { return data[offset] | (unsigned)data[offset + 1] << 8; }
    unsigned U32(size_t offset) const { return U16(offset) | U16(offset + 2) << 16; }
};

// The false result lets TakeRows fail in one return; DecodeMarloStream drops it with a comma and
// returns the result instead.
bool Fail(MarloDecodeResult& result, size_t at, const char* what) {
    char text[160];
    snprintf(text, sizeof text, "%s at offset %zu", what, at);
    result.error = text;
    return false;
}

// Puts one decoded row of bytes into plane at row y from dot x on.
void PutRow(MarloDecodeResult& result, int plane, int y, int xDots, const std::vector<uint8_t>& row, int dots,
            size_t maxRowBytes) {
    int width = xDots + dots;
    // Caps the image width at maxRowBytes: with 10, dots from column 80 on are dropped by the
    // drawing loop below.
    if ((size_t)(width + 7) / 8 > maxRowBytes) width = (int)maxRowBytes * 8;
    if (width > result.width || y + 1 > result.height) {
        int newWidth = width > result.width ? width : result.width;
        int newHeight = y + 1 > result.height ? y + 1 : result.height;
        int newRowBytes = (newWidth + 7) / 8;
        // The planes grow together because they share one width, height and row size. Rows are
        // copied singly since a wider image moves the start of each row after the first.
        for (auto& image : result.planes) {
            std::vector<uint8_t> grown((size_t)newRowBytes * newHeight, 0);
            for (int r = 0; r < result.height; ++r)
                for (int b = 0; b < result.rowBytes; ++b) grown[(size_t)r * newRowBytes + b] = image[(size_t)r * result.rowBytes + b];
            image.swap(grown);
        }
        result.width = newWidth, result.height = newHeight, result.rowBytes = newRowBytes;
    }
    if (plane + 1 > result.planeCount) result.planeCount = plane + 1;
    std::vector<uint8_t>& image = result.planes[plane];
    for (int d = 0; d < dots && xDots + d < result.width; ++d) {
        // The leftmost dot is the highest bit: dot 10 is bit 5 of byte 1. Clear dots are skipped,
        // so a later pass over the same row adds dots and erases none.
        if (!((row[(size_t)d / 8] >> (7 - d % 8)) & 1)) continue;
        int x = xDots + d;
        image[(size_t)y * result.rowBytes + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    }
}

// The data of `count` rows of `bytes` each, plain or PackBits; false when
// the stream ends inside them.
bool TakeRows(Reader& in, bool packed, int bytes, int count, std::vector<std::vector<uint8_t>>& rows,
              MarloDecodeResult& result) {
    for (int r = 0; r < count; ++r) {
        std::vector<uint8_t> row;
        if (!packed) {
            if (!in.Has((size_t)bytes)) return Fail(result, in.at, "plain row past the end");
            row.assign(in.data + in.at, in.data + in.at + bytes);
            in.at += (size_t)bytes;
        } else {
            while ((int)row.size() < bytes) {
                // A control byte is followed by at least one data byte, hence two.
                if (!in.Has(2)) return Fail(result, in.at, "packed row past the end");
                int c = in.data[in.at++];
                // Below 128, c + 1 bytes are copied as they stand; above, the next byte is
                // repeated 257 - c times, so 253 gives four copies.
                if (c < 128) {
                    if (!in.Has((size_t)c + 1)) return Fail(result, in.at, "literal run past the end");
                    row.insert(row.end(), in.data + in.at, in.data + in.at + c + 1);
                    in.at += (size_t)c + 1;
                } else { // 128 repeats 129 times, as other writers of these streams use it
                    row.insert(row.end(), (size_t)(257 - c), in.data[in.at++]);
                }
            }
            // Each row is packed by itself, so a run that crosses the row's end is an error and
            // not the start of the next row.
            if ((int)row.size() != bytes) return Fail(result, in.at, "packed row longer than declared");
        }
        rows.push_back(row);
    }
    return true;
}

} // namespace

MarloDecodeResult DecodeMarloStream(const uint8_t* data, size_t size, size_t maxRowBytes) {
    MarloDecodeResult result;
    result.planes.assign(8, std::vector<uint8_t>());
    Reader in{data, size};
    // lastAdvance is -1 while no relative advance has come since the last raster; unit is 0 until
    // the stream sets it.
    int y = 0, xDots = 0, colour = 0, lastAdvance = -1, unit = 0;
    int lineSpacing = 0; // rows a line feed moves, once ESC "+" set it
    while (in.at < size) {
        uint8_t byte = data[in.at];
        if (byte != 0x1B) {
            // Must be tested before the printable bytes, which would otherwise swallow the M.
            if (byte == 'M' && in.Has(11) && data[in.at + 1] == 'P') { // the Mimaki head block
                result.mimakiBlock = true;
                result.mpBlock.assign(data + in.at + 2, data + in.at + 11);
                in.at += 11;
            } else if (byte == 0x0D) {
                xDots = 0, ++in.at;
            } else if (byte == 0x0A) {
                y += lineSpacing, ++in.at;
            } else if (byte == 0x0C || byte == 0 || byte == 0x01 || byte == '@' ||
                       (byte >= 0x20 && byte < 0x7F)) {
                ++in.at; // form feed, the exit preamble's text and padding
            } else {
                return Fail(result, in.at, "unexpected byte"), result;
            }
            continue;
        }
        if (!in.Has(2)) return Fail(result, in.at, "escape at the end"), result;
        uint8_t letter = data[in.at + 1];
        size_t start = in.at;
        in.at += 2;
        if (letter == '@' || letter == 0 || letter == 1) { // ESC 1: the exit packet's "@EJL" lines follow
            if (letter == 0) in.at += 2; // ESC 0 0 0 ends the remote block
            continue;
        }
        if (letter == '(') {
            if (!in.Has(3)) return Fail(result, start, "short ESC ( command"), result;
            uint8_t command = data[in.at];
            unsigned length = in.U16(in.at + 1);
            in.at += 3;
            if (!in.Has(length)) return Fail(result, start, "ESC ( parameters past the end"), result;
            size_t p = in.at;
            // Stepping over the parameters before the switch lets unhandled commands be skipped by
            // their declared length; p still points at the first parameter.
            in.at += length;
            switch (command) {
            case 'v':
                lastAdvance = (int)(length >= 4 ? in.U32(p) : length >= 2 ? in.U16(p) : 0);
                y += lastAdvance;
                break;
            case 'V': // absolute, from the top margin
                y = (int)(length >= 4 ? in.U32(p) : length >= 2 ? in.U16(p) : 0);
                break;
            case '$': xDots = (int)(length >= 4 ? in.U32(p) : in.U16(p)); break;
            case 'r':
                // The second byte is the ink and a first byte of 1 adds 0x10: 01 02 gives 0x12,
                // which is plane 4.
                if (length >= 2) colour = data[p + 1] + (data[p] == 1 ? 0x10 : 0);
                break;
            case 'U':
                result.units.assign(data + p, data + p + length);
                // Only the one-byte form changes unit; longer forms are just stored in the result.
                if (length == 1) unit = data[p];
                break;
            case 'R': // remote mode: two-letter packets up to ESC 0 0 0
                // A packet is two letters, a 16-bit length and its data. The closing escape is
                // left for the main loop to consume.
                while (in.Has(4) && !(data[in.at] == 0x1B && data[in.at + 1] == 0)) {
                    unsigned packet = in.U16(in.at + 2);
                    if (!in.Has(4 + (size_t)packet)) return Fail(result, in.at, "remote packet past the end"), result;
                    in.at += 4 + packet;
                }
                break;
            default: break; // set-up commands: units, page format, dot size, weave
            }
            continue;
        }
        if (letter == '$') {
            if (!in.Has(2)) return Fail(result, start, "short ESC $"), result;
            xDots = (int)in.U16(in.at);
            in.at += 2;
            continue;
        }
        if (letter == 'r') {
            if (!in.Has(1)) return Fail(result, start, "short ESC r"), result;
            colour = data[in.at++];
            continue;
        }
        if (letter == '+') { // line spacing in 1/360 inch
            if (!in.Has(1)) return Fail(result, start, "short ESC +"), result;
            // 1/360 inch is 10/3600, so unit is in 1/3600 inch: a byte of 24 with unit 5 moves 240
            // / 5 = 48 rows.
            lineSpacing = unit > 0 ? data[in.at] * 10 / unit : data[in.at];
            in.at += 1;
            continue;
        }
        if (letter == 'U') {
            in.at += 1;
            continue;
        }
        // The two raster forms differ in header: ESC i names its own colour and gives the row
        // length in bytes, while ESC . uses the colour set earlier and gives it in dots.
        if (letter == '.' || letter == 'i') {
            bool mimakiForm = letter == 'i';
            size_t need = mimakiForm ? 7 : 6;
            if (!in.Has(need)) return Fail(result, start, "short raster header"), result;
            const uint8_t* h = data + in.at;
            bool packed;
            int bytes, count, dots, pitch = 1;
            if (mimakiForm) {
                colour = h[0];
                packed = h[1] != 0;
                if (h[2] == 2) result.bitsPerDot = 2;
                bytes = (int)in.U16(in.at + 3);
                count = (int)in.U16(in.at + 5);
                // Counts bits, so a two-bit dot takes two columns in the plane.
                dots = bytes * 8;
            } else {
                packed = h[0] != 0;
                count = h[3];
                dots = (int)in.U16(in.at + 4);
                // Rows of one block may lie apart: h[1] of 40 with unit 5 puts them 8 rows from
                // each other.
                if (unit > 0 && h[1] > unit) pitch = h[1] / unit;
                bytes = (dots + 7) / 8;
            }
            in.at += need;
            int plane = MarloPlaneOfColour(colour);
            // A colour code is checked only when raster data uses it, not when it is set.
            if (plane < 0) return Fail(result, start, "unknown colour"), result;
            std::vector<std::vector<uint8_t>> rows;
            if (!TakeRows(in, packed, bytes, count, rows, result)) return result;
            result.rows.push_back({plane, y, xDots, lastAdvance, pitch, rows});
            // The raster itself moves neither y nor xDots, so another colour can follow on the
            // same rows; its record then shows -1 as the advance.
            lastAdvance = -1;
            for (int r = 0; r < count; ++r)
                PutRow(result, plane, y + r * pitch, xDots, rows[(size_t)r], dots, maxRowBytes);
            continue;
        }
        return Fail(result, start, "unknown escape"), result;
    }
    result.ok = true;
    return result;
}
