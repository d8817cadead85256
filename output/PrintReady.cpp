// Printer-ready files: RTL streams written for a printer (this system's RTL
// copies, port streams and separation files, or another program's streams
// for the same families) are recognised from their PJL lines and raster
// commands and read back row by row into plane rows, which then take the
// normal band path to the selected printer.
#include "output/Output.h"
#include "pipeline/BandBuffer.h"
#include "pipeline/ByteSource.h"
#include "pipeline/JobFile.h"
#include "pipeline/ReaderStrings.h"
#include "pipeline/RowReader.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/ByteOrder.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include <stdlib.h>
#include <string.h>
#include <vector>

enum { ESC = 0x1B, kMostPixels = 1 << 20, kLongestHeader = 64 << 20 };

const uint8_t* FindNextEscape(const uint8_t* buffer, int32_t* remaining) {
  if (*remaining <= 0) return nullptr;
  const uint8_t* e = (const uint8_t*)memchr(buffer, ESC, (size_t)*remaining);
  if (!e) {
    *remaining = 0;
    return nullptr;
  }
  *remaining -= (int32_t)(e - buffer);
  return e;
}

static int IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
static int IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static int Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The groups of a parameterised command start after ESC, its parameter
// character and (when there is one) its group letter.
static int GroupsStart(const uint8_t* command, int32_t bytes) {
  if (bytes < 3) return -1;
  return command[2] >= 0x60 && command[2] <= 0x7E ? 3 : 2;
}

// The sign and digits of one group (a fraction passed over), at most
// 0x7FFFFFFF; the position and the bytes left move past them.
static int64_t ReadGroupNumber(const uint8_t** position, int32_t* left, int* negative) {
  const uint8_t* p = *position;
  int32_t n = *left;
  *negative = 0;
  if (n > 0 && (*p == '-' || *p == '+')) {
    *negative = *p == '-';
    p++, n--;
  }
  int64_t value = 0;
  for (; n > 0 && IsDigit(*p); p++, n--)
    if (value < 0x7FFFFFFF) value = value * 10 + (*p - '0');
  if (n > 0 && *p == '.')
    for (p++, n--; n > 0 && IsDigit(*p); p++, n--) {}
  *position = p;
  *left = n;
  return value > 0x7FFFFFFF ? 0x7FFFFFFF : value;
}

int ParseRtlNumber(const uint8_t** position, int wanted, int32_t* number, int32_t* left, int dataCommand, int raw,
                   int* letterFound) {
  const uint8_t* p = *position;
  int32_t n = *left;
  int result = 0;
  while (n > 0) {
    int negative = 0;
    int64_t value = ReadGroupNumber(&p, &n, &negative);
    if (n <= 0 || !IsLetter(*p)) break; // not a group: the command ends before it
    uint8_t letter = *p++;
    n--;
    int32_t v = (int32_t)value * (negative ? -1 : 1);
    int up = Upper(letter);
    if (up == wanted || (dataCommand && wanted == 'V' && up == 'W')) {
      *number = v;
      if (letterFound) *letterFound = up;
      result = 1;
      break;
    }
    if (dataCommand && !raw && (up == 'V' || up == 'W') && v > 0) {
      int32_t skip = v < n ? v : n;
      p += skip, n -= skip;
    }
    if (letter >= 'A' && letter <= 'Z') break;
  }
  *position = p;
  *left = n;
  return result;
}

// Bytes of the escape sequence at command (its data included), -1 when it
// runs past the bytes available. rawMode: a W of ESC "*b" opens a raw block
// (only its four head bytes belong to the command).
static int32_t MeasureCommand(const uint8_t* command, int32_t bytes, int rawMode) {
  if (bytes < 2) return -1;
  uint8_t c = command[1];
  if (c < 0x21 || c > 0x2F) return 2; // a two-character sequence (ESC "E")
  int start = GroupsStart(command, bytes);
  if (start < 0) return -1;
  int data = c == '*' || c == '(' || c == ')';
  int rasterRow = c == '*' && command[2] == 'b';
  const uint8_t* p = command + start;
  int32_t n = bytes - start;
  while (n > 0) {
    int negative = 0;
    int64_t value = ReadGroupNumber(&p, &n, &negative);
    if (n <= 0) return -1;
    if (!IsLetter(*p)) break;
    uint8_t letter = *p++;
    n--;
    int up = Upper(letter);
    if (data && (up == 'W' || (rasterRow && up == 'V')) && value > 0) {
      int64_t take = rasterRow && rawMode && up == 'W' ? 4 : value;
      if (take > n) return -1;
      p += take, n -= (int32_t)take;
    }
    if (letter >= 'A' && letter <= 'Z') break;
  }
  return (int32_t)(p - command);
}

int DecodeRasterRow(const uint8_t* source, uint8_t* output, int mode, int32_t count, int32_t size,
                    int32_t* remaining, int counted) {
  memset(output, 0, (size_t)(size > 0 ? size : 0));
  const uint8_t* p = source;
  if (!counted) {
    int i = 0;
    while (i < 20 && Upper(p[i]) != 'V' && Upper(p[i]) != 'W') i++;
    if (i == 20) return -1;
    p += i + 1;
  }
  int32_t progress = 0, out = 0;
  int32_t left = counted ? *remaining : count;
  int ranOut = 0;
  // Takes k source bytes; 0 when the counted source has fewer.
  auto take = [&](int32_t k) {
    if (left < k) return ranOut = 1, 0;
    left -= k;
    return 1;
  };
  auto store = [&](uint8_t value, int32_t k) {
    for (int32_t j = 0; j < k; j++, out++)
      if (out < size) output[out] = value;
  };
  while (counted ? out < count : progress < count) {
    if (mode == 0) {
      if (!take(1)) break;
      store(*p++, 1);
      progress++;
    } else if (mode == 1) {
      if (!take(2)) break;
      store(p[1], p[0] + 1);
      p += 2;
      progress += 2;
    } else {
      if (!take(1)) break;
      uint8_t c = *p++;
      if (c == 128) {
        progress++;
      } else if (c < 128) {
        if (!take(c + 1)) break;
        for (int j = 0; j <= c; j++) store(p[j], 1);
        p += c + 1;
        progress += c + 2;
      } else {
        if (!take(1)) break;
        store(*p++, 257 - c);
        progress += 2;
      }
    }
  }
  if (counted) *remaining = left;
  if (ranOut) return counted ? 0 : 1;
  if ((counted ? out : progress) != count) MessageBeep(0xFFFFFFFF);
  return 1;
}

int MarloColourToPlane(int code) {
  switch (code) {
  case 0: return 0;
  case 2: return 1;
  case 1: return 2;
  case 4: return 3;
  case 0x12: return 4;
  case 0x11: return 5;
  case 0x10: return 6;
  case 0x30: return 7;
  default: return 0;
  }
}

void RestoreReadPlaneOrder(PlaneRow* row, int planes) {
  int group = planes == 6 ? 0 : planes == 7 ? 1 : planes == 8 ? 2 : 0;
  if (planes > 4 && IsZelkoAltInkMode()) group = 3;
  ReorderPlanesToInkOrder(row->channel, planes, group, 1);
}

// ---- the PJL/RTL scanner ----

// A forward window over the whole file for the scanner.
struct ScanWindow {
  ByteSource* file;
  uint64_t start;      // file offset of bytes[0]
  uint32_t length;     // bytes held
  uint8_t bytes[65536];
};

// Makes at least want bytes from offset available (fewer at the file end);
// the bytes there, their count in *have.
static const uint8_t* WindowAt(ScanWindow* w, uint64_t offset, uint32_t want, int32_t* have) {
  if (offset < w->start || offset + want > w->start + w->length) {
    uint64_t size = w->file->size;
    uint32_t n = offset < size ? (uint32_t)(size - offset < sizeof w->bytes ? size - offset : sizeof w->bytes) : 0;
    w->start = offset;
    w->length = n && ReadSourceAt(w->file, offset, w->bytes, n) ? n : 0;
  }
  uint64_t end = w->start + w->length;
  *have = offset < end ? (int32_t)(end - offset) : 0;
  return w->bytes + (offset - w->start);
}

// Starts a scan of the whole file through the window.
static ScanWindow* OpenScanWindow(ByteSource* file) {
  static ScanWindow window; // the scans run on the job thread only
  window.file = file;
  window.start = 0;
  window.length = 0;
  return &window;
}

// The bytes of text before the next escape (all of them when there is none).
static uint64_t BytesBeforeEscape(const uint8_t* p, int32_t have) {
  int32_t left = have;
  const uint8_t* e = FindNextEscape(p, &left);
  return e ? (uint64_t)(e - p) : (uint64_t)have;
}

// The number after a PJL keyword: blanks and separators skipped.
static double PjlNumber(const char* text) {
  while (*text == ' ' || *text == '=' || *text == ':' || *text == '\t') text++;
  return atof(text);
}

struct PjlFacts {
  double paperWidth, paperLength;  // decipoints, 0 when not given
  double xDpi, yDpi;               // stated resolution, 0 when not given
  int acrossStated;                // SCANRESOLUTION gave the resolution across the feed
  uint32_t family;                 // JOBREADY_*_FILE
  int method;                      // Roland method index, -1 none
  int bitsPerPixel;                // BITSPERPIXEL, 0 none
  int zelkoResolution;             // a Zelko file with SET RESOLUTION
};

static const char* const kRolandMethods[6] = {"360_540", "720_720_8", "1080_1080", "540_540", "720_720_16",
                                              "720_1440"};
static const int kRolandMethodDpi[6][2] = {{360, 540}, {720, 720}, {1080, 1080}, {540, 540}, {720, 720}, {720, 1440}};

static void ReadPjlLine(const char* line, PjlFacts* f) {
  const char* k = line + 4;
  while (*k == ' ') k++;
  auto is = [&](const char* key) {
    size_t n = strlen(key);
    return strncmp(k, key, n) == 0 ? k + n : nullptr;
  };
  const char* v;
  if ((v = is("SET PAPERWIDTH")) || (v = is("PAPERWIDTH"))) f->paperWidth = PjlNumber(v);
  else if ((v = is("SET PAPERLENGTH")) || (v = is("PAPERLENGTH"))) f->paperLength = PjlNumber(v);
  else if ((v = is("JOB NAME")) || (v = is("COMMENT PRINTER"))) {
    if (strstr(v, "Zelko")) f->family = JOBREADY_ZELKO_FILE;
    else if (strstr(v, "Roland")) f->family = JOBREADY_ROLAND_FILE;
    else if (strstr(v, "HP")) f->family = JOBREADY_HP_FILE;
  } else if ((v = is("SET METHOD"))) {
    while (*v == ' ' || *v == '=') v++;
    for (int i = 0; i < 6; i++)
      if (strncmp(v, kRolandMethods[i], strlen(kRolandMethods[i])) == 0 &&
          (v[strlen(kRolandMethods[i])] < '0' || v[strlen(kRolandMethods[i])] > '9') &&
          v[strlen(kRolandMethods[i])] != '_')
        f->method = i;
  } else if ((v = is("ZELKO PRINTER"))) f->family = JOBREADY_ZELKO_FILE;
  else if ((v = is("SET RESOLUTION"))) {
    f->xDpi = f->yDpi = PjlNumber(v);
    f->zelkoResolution = 1;
  } else if ((v = is("SET ODD/EVEN"))) {
  } else if ((v = is("SET SCANRESOLUTION")) || (v = is("SCANRESOLUTION"))) {
    f->xDpi = PjlNumber(v);
    f->acrossStated = 1;
  }
  else if ((v = is("SET FEEDRESOLUTION")) || (v = is("FEEDRESOLUTION"))) f->yDpi = PjlNumber(v);
  else if ((v = is("SET BITSPERPIXEL")) || (v = is("BITSPERPIXEL"))) f->bitsPerPixel = (int)PjlNumber(v);
}

// The resolution across the feed of a stream that states its paper size: its
// own scan resolution, else its raster width over the paper width (an HP
// file states one resolution, the feed's; a copy of a double-width print
// carries two pixels a dot across a paper as wide as the print). The paper
// width may be rounded up to a tenth of an inch, which only lowers the result.
static double DotsAcrossPerInch(const PjlFacts& f, int32_t width) {
  return f.acrossStated ? f.xDpi : width * 720.0 / f.paperWidth;
}

static double FeedDotsPerInch(const PjlFacts& f, int32_t height) {
  return f.yDpi > 0 ? f.yDpi : height * 720.0 / f.paperLength;
}

int ScanPjlFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                      uint32_t* width, uint32_t* height) {
  // A printer stream starts with an escape sequence or a PJL line.
  if (bytes < 4 || (buffer[0] != ESC && memcmp(buffer, "@PJL", 4) != 0)) return 0;
  ScanWindow& window = *OpenScanWindow(file);
  PjlFacts f = {};
  f.method = -1;
  int32_t s = -1, t = -1, u = 0, configPlanes = 0, firstRow = -1, mode = -1, firstMode = 0;
  int rasterCommands = 0, rasterResolution = 0;
  uint64_t rows = 0, rawBytes = 0;
  uint64_t offset = 0, size = file->size;
  while (offset < size) {
    // A file behind PJL lines that shows no raster command in its first
    // 64 MB (the HP special-print header's masks come before the raster)
    // is not read to its end.
    if (!rasterCommands && offset > kLongestHeader) return 0;
    int32_t have;
    const uint8_t* p = WindowAt(&window, offset, 512, &have);
    if (have <= 0) break;
    if (*p == '\r' || *p == '\n') {
      offset++;
      continue;
    }
    if (have >= 4 && memcmp(p, "@PJL", 4) == 0) {
      char line[260];
      int n = 0;
      while (n < have && n < 259 && p[n] != '\n' && p[n] != ESC) line[n] = (char)p[n], n++;
      line[n] = 0;
      if (n && line[n - 1] == '\r') line[n - 1] = 0;
      // PostScript and PDF behind PJL lines are jobs of their own.
      char upper[260];
      for (int i = 0; i <= n; i++) upper[i] = (char)Upper((uint8_t)line[i]);
      if (strstr(upper, "ENTER LANGUAGE") && (strstr(upper, "POSTSCRIPT") || strstr(upper, "PDF"))) return 0;
      ReadPjlLine(line, &f);
      offset += (uint64_t)n;
      continue;
    }
    if (*p != ESC) {
      // Text between the commands (HP-GL/2 set-up): on to the next escape.
      offset += BytesBeforeEscape(p, have);
      continue;
    }
    if (have < 3) break;
    // ESC "(" and a capital letter is a Marlo or Mimaki command (PCL's
    // ESC "(" takes digits or a lower-case letter): not an RTL stream.
    if (!rasterCommands && p[1] == '(' && p[2] >= 'A' && p[2] <= 'Z') return 0;
    int raw = mode == 4;
    int32_t length = MeasureCommand(p, have, raw);
    if (length < 0 && (uint32_t)have < sizeof window.bytes && offset + (uint64_t)have < size) {
      p = WindowAt(&window, offset, sizeof window.bytes, &have);
      length = MeasureCommand(p, have, raw);
    }
    if (length < 0) {
      // A row longer than the window: its length alone is needed.
      int start = GroupsStart(p, have);
      const uint8_t* q = p + (start < 0 ? have : start);
      int32_t left = have - (start < 0 ? have : start), number = 0;
      int letter = 0;
      if (p[1] == '*' && p[2] == 'b' && ParseRtlNumber(&q, 'V', &number, &left, 1, 1, &letter) && number > 0) {
        offset += (uint64_t)(q - p) + (uint64_t)number;
        // A row cut off by the end of the file still counts: reading it
        // then meets the early end of the data.
        if (letter == 'W' || offset > size) rows++;
        continue;
      }
      break; // truncated at the end of the file
    }
    if (p[1] == '*' && (p[2] == 'r' || p[2] == 'b' || p[2] == 'g' || p[2] == 't')) {
      const uint8_t* groups = p + 3;
      int32_t left = length - 3, number = 0;
      if (p[2] == 'r') {
        rasterCommands = 1;
        const uint8_t* q = groups;
        int32_t l = left;
        if (ParseRtlNumber(&q, 'S', &number, &l, 0, 0, nullptr)) s = number;
        q = groups, l = left;
        if (ParseRtlNumber(&q, 'T', &number, &l, 0, 0, nullptr)) t = number;
        q = groups, l = left;
        if (ParseRtlNumber(&q, 'U', &number, &l, 0, 0, nullptr)) u = abs(number);
      } else if (p[2] == 't') {
        const uint8_t* q = groups;
        if (ParseRtlNumber(&q, 'R', &number, &left, 0, 0, nullptr)) rasterResolution = number;
      } else if (p[2] == 'g') {
        const uint8_t* q = groups;
        if (ParseRtlNumber(&q, 'W', &number, &left, 1, 1, nullptr) && number >= 2 && left >= 2 && q[0] == 7)
          configPlanes = q[1];
      } else {
        rasterCommands = 1;
        const uint8_t* q = groups;
        int32_t l = left;
        if (ParseRtlNumber(&q, 'M', &number, &l, 1, 0, nullptr)) {
          mode = number;
          if (rows == 0) firstMode = number;
        }
        q = groups, l = left;
        int letter = 0;
        if (ParseRtlNumber(&q, 'V', &number, &l, 1, 1, &letter)) {
          if (number > 0 && firstRow < 0) firstRow = number;
          if (mode == 4 && letter == 'W' && number > 4) {
            rawBytes += (uint64_t)number - 4;
            offset += (uint64_t)(q - p) + (uint64_t)number;
            continue;
          }
          // The planes of a row can share one command ("...v...v...w").
          q = groups, l = left;
          if (letter == 'W' || ParseRtlNumber(&q, 'W', &number, &l, 1, 0, nullptr)) rows++;
        }
      }
    }
    offset += (uint64_t)length;
  }
  if (!rasterCommands) return 0;
  int n = u ? u : configPlanes ? configPlanes : 4;
  if (n < 4 || n > 8) n = 4;
  if (s <= 0) {
    // The first row with data gives the width (an empty first row says nothing).
    if (firstRow <= 0 || firstMode != 0) return 0;
    s = (int32_t)((int64_t)firstRow * 8 / n);
    if (s <= 0) return 0;
  }
  if (t <= 0) {
    if (rawBytes) t = (int32_t)(rawBytes / ((uint64_t)s * (uint64_t)n / 8 ? (uint64_t)s * (uint64_t)n / 8 : 1));
    else t = rows > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)rows;
  }
  // No printer prints rows of a million pixels: such a width is damage.
  if (t <= 0 || s > kMostPixels) return 0;
  header->readyFormat = f.family; // the reader starts at the file start, in mode 0
  if (f.paperWidth > 0 && f.paperLength > 0 && DotsAcrossPerInch(f, s) > FeedDotsPerInch(f, t)) {
    header->flags |= JOBHDR_PRINTER_FORMAT_27;
    s /= 2;
  }
  if (f.bitsPerPixel == 2 && f.family == JOBREADY_ROLAND_FILE && f.method < 0) header->flags |= JOBHDR_TWO_BIT_DOTS;
  if (f.family == JOBREADY_ROLAND_FILE && f.method >= 0) {
    f.xDpi = kRolandMethodDpi[f.method][0];
    f.yDpi = kRolandMethodDpi[f.method][1];
    if (f.method == 5) header->flags |= JOBHDR_PRINTER_FORMAT_27;
    if (f.method == 0) header->flags &= ~JOBHDR_PRINTER_FORMAT_27;
  }
  if (f.family == JOBREADY_ZELKO_FILE && f.zelkoResolution) f.xDpi = f.yDpi = 0; // the current output resolution
  if (f.xDpi <= 0 && rasterResolution > 0 && f.family != JOBREADY_ZELKO_FILE) f.xDpi = f.yDpi = rasterResolution;
  if (f.xDpi > 0 && f.yDpi > 0) {
    header->xResolution = f.xDpi;
    header->yResolution = f.yDpi;
    header->flags |= JOBHDR_STATES_RESOLUTION;
  }
  *planes = n;
  *width = (uint32_t)s;
  *height = (uint32_t)t;
  return 1;
}

// ---- the RTL row reader ----

// The row area (planes x row bytes) and the display rows of the preview.
static std::vector<uint8_t> gReadyRowArea, gReadyDisplayRow;

// Reads the chunk after restart (an address inside the current chunk); 1
// when it brought new bytes.
static int ReadChunkFrom(BandBuffer* band, const uint8_t* restart, uint8_t** buffers) {
  ByteSource* file = (ByteSource*)band->planes[0];
  if (!file || band->planes[0] == -1) return 0;
  uint64_t chunkStart = file->position >= band->total ? file->position - band->total : 0;
  uint64_t from = chunkStart + (uint64_t)(restart - band->data);
  uint32_t kept = band->total - (uint32_t)(restart - band->data);
  if (!SeekSource(file, from) || !ReadNextJobChunk(band, &gJobHeader, &gJobRecord, buffers, 0)) return 0;
  return band->available > 0 && (uint32_t)band->available > kept;
}

// The chunk ended inside a row: the next chunk from the row's restart
// point. True when it brought new bytes (the row is read again, its area
// cleared); at the end of the data false, the end marked and the row blank
// unless keepRow (a row complete as far as the file goes).
static bool ReadRowAgain(BandBuffer* band, const uint8_t* restart, uint8_t** buffers, bool keepRow) {
  bool more = ReadChunkFrom(band, restart, buffers) != 0;
  if (!more && keepRow) return false;
  if (!more) {
    band->flags |= BAND_END_OF_DATA;
    band->available = 0;
  }
  memset(gReadyRowArea.data(), 0, gReadyRowArea.size());
  return more;
}

// Rows in modes 0, 1, 2 and the mode-4 raw block are read; delta rows (3),
// mode 9 and the others would print as garbage, so the job stops.
static bool IsReadMode(int mode) { return (mode >= 0 && mode <= 2) || mode == 4; }

static int RefuseMode() {
  ReportJobError(IDS_READY_COMPRESSION, READER_CAPTION_OPENING_FILE, 0, 0);
  return 0;
}

// How a display run widens the plane rows: the options of ExpandPackedPixels.
struct DisplayWidening {
  int smooth, remapDots, display, nibbles;
};

// Hands the row read on: the channels point at the plane rows after the
// skip (in a display run at the rows widened to one byte per pixel, planes
// interleaved, after skipPixels), the cursor and the row count move on and
// the channels go back from the file's ink order into the plane order.
static void HandOnReadRow(BandBuffer* band, PlaneRow* row, uint32_t rowBytes, int n, uint32_t skip,
                          uint32_t skipPixels, const DisplayWidening* widening, const uint8_t* p, int32_t left) {
  uint8_t* area = gReadyRowArea.data();
  uint8_t* planeRow[8];
  for (int i = 0; i < 8; i++) planeRow[i] = area + (size_t)(i < n ? i : 0) * rowBytes;
  if (gDisplayMode) {
    // At most eight display bytes for each packed byte, whatever the depth.
    gReadyDisplayRow.assign((size_t)rowBytes * 8 * (size_t)n + 64, 0);
    size_t offset = (size_t)skipPixels * (size_t)n;
    if (offset > (size_t)rowBytes * 8 * (size_t)n) offset = (size_t)rowBytes * 8 * (size_t)n;
    for (int i = 0; i < n; i++)
      ExpandPackedPixels(planeRow[i], gReadyDisplayRow.data() + i, (int32_t)rowBytes, n, widening->smooth,
                         widening->remapDots, widening->display, widening->nibbles);
    for (int i = 0; i < 8; i++) row->channel[i] = i < n ? gReadyDisplayRow.data() + i + offset : nullptr;
    row->step = (uint16_t)n;
  } else {
    for (int i = 0; i < 8; i++) row->channel[i] = i < 4 || i < n ? planeRow[i] + skip : nullptr;
    row->step = 1;
  }
  band->cursor = (uint8_t*)p;
  band->available = left;
  band->firstLine++;
  RestoreReadPlaneOrder(row, n);
}

int ReadRtlFileBand(BandBuffer* band, PlaneRow* row, int32_t leftSkipPixels, int planes, uint8_t** buffers) {
  JobHeader* h = &gJobHeader;
  int w = (h->flags & JOBHDR_FOUR_BIT_DOTS) ? 4
          : (h->flags & (JOBHDR_TWO_BIT_DOTS | JOBHDR_PRINTER_FORMAT_27)) ? 2
                                                                           : 1;
  uint32_t rowBytes = (uint32_t)(((uint64_t)w * gJobRecord.pixelWidth + 7) / 8);
  uint32_t skip = leftSkipPixels > 0 ? (uint32_t)((int64_t)leftSkipPixels * w / 8) : 0;
  if (skip > rowBytes) skip = rowBytes;
  int filePlanes = planes < 1 ? 1 : planes > 8 ? 8 : planes;
  int n = gPlaneCount > filePlanes ? gPlaneCount : filePlanes;
  if (n > 8) n = 8;
  gReadyRowArea.assign((size_t)rowBytes * 8 + 1, 0);
  uint8_t* area = gReadyRowArea.data();
  int startMode = (int)((h->readyFormat & JOBREADY_MODE_MASK) >> JOBREADY_MODE_SHIFT);
  int mode = startMode;
  int plane = 0;
  const uint8_t* restart = band->cursor;
  const uint8_t* p = band->cursor;
  int32_t left = band->available > 0 ? band->available : 0;
  bool complete = false;
  while (!complete) {
    // A raw block (mode 4) gives the rows of all planes as they stand.
    if (mode == 4 && band->stripLeft > 0 && left >= (int32_t)(rowBytes * (uint32_t)filePlanes)) {
      memcpy(area, p, (size_t)rowBytes * (size_t)filePlanes);
      p += rowBytes * (uint32_t)filePlanes;
      left -= (int32_t)(rowBytes * (uint32_t)filePlanes);
      band->stripLeft = band->stripLeft > rowBytes * (uint32_t)filePlanes ? band->stripLeft - rowBytes * filePlanes : 0;
      break;
    }
    bool rawPending = mode == 4 && band->stripLeft > 0;
    const uint8_t* from = p;
    int32_t before = left;
    const uint8_t* e = rawPending ? nullptr : FindNextEscape(p, &left);
    int32_t length = e ? MeasureCommand(e, left, mode == 4) : -1;
    if (!e && !rawPending && plane == 0) restart = from + before; // text between rows is done with
    if (length < 0 && e && left >= 3 && e[1] == '*' && e[2] == 'b') {
      // A compression this reader does not take is told before its rows.
      const uint8_t* q = e + 3;
      int32_t l = left - 3, number = 0;
      if (ParseRtlNumber(&q, 'M', &number, &l, 1, 1, nullptr) && !IsReadMode(number)) return RefuseMode();
    }
    if (length < 0) {
      // The chunk ends first: the row is read again after the next chunk.
      if (!ReadRowAgain(band, restart, buffers, false)) break;
      restart = p = band->cursor;
      left = band->available;
      mode = startMode;
      plane = 0;
      continue;
    }
    p = e;
    if (e[1] == 'E') {
      restart = e + 2;
    } else if (e[1] == '*' && e[2] == 'b') {
      const uint8_t* q = e + 3;
      int32_t l = length - 3, number = 0;
      if (ParseRtlNumber(&q, 'M', &number, &l, 1, 0, nullptr)) mode = number;
      q = e + 3, l = length - 3;
      int letter = 0;
      // One plane per data group; lower-case groups carry on in the command.
      while (!complete && ParseRtlNumber(&q, plane + 1 == filePlanes ? 'W' : 'V', &number, &l, 1, mode == 4, &letter)) {
        bool more = q[-1] >= 'a';
        if (mode == 4 && letter == 'W' && number > 0) {
          band->stripLeft = number > 4 ? (uint32_t)number - 4 : 0;
          break;
        }
        if (!IsReadMode(mode)) return RefuseMode();
        int32_t data = number > 0 ? (number < l ? number : l) : 0;
        if (DecodeRasterRow(q - 1, area + (size_t)plane * rowBytes, mode, data, (int32_t)rowBytes, nullptr, 0) < 0)
          return 0;
        q += data, l -= data;
        plane++;
        if (letter == 'W' || plane >= filePlanes) complete = true;
        if (!more) break;
      }
    } else if (e[1] == '*' && e[2] == 'r' && Printer != PRINTER_ROLAND) {
      // The raster height of a later page is not taken for a row command.
      uint8_t* g = (uint8_t*)e + 3;
      for (int32_t i = 3; i < length; i++, g++)
        if (Upper(*g) == 'T' && i > 3 && IsDigit(g[-1])) *g = *g == 't' ? 'z' : 'Z';
    }
    p = e + length;
    left -= length;
    if (plane == 0 && !complete && !(mode == 4 && band->stripLeft > 0)) {
      // Between rows the restart point follows the commands read, so that a
      // long header never has to fit in one chunk.
      restart = p;
      startMode = mode;
    }
  }
  // A double-width file's rows hold two dots a pixel: the display shows each pair as one.
  int smooth = (h->flags & JOBHDR_PRINTER_FORMAT_27) != 0;
  DisplayWidening widening = {smooth, 0, w == 2 && GetDotSizeBits(0) == 1, w == 4};
  HandOnReadRow(band, row, rowBytes, n, skip, (uint32_t)((uint64_t)skip * 8 / (uint32_t)w), &widening, p, left);
  h->readyFormat = (h->readyFormat & ~JOBREADY_MODE_MASK) | ((uint32_t)(mode & 7) << JOBREADY_MODE_SHIFT);
  return 1;
}

// ---- Marlo and Mimaki streams ----

// One binary command of the Marlo and Mimaki raster language, read from the
// ESC on: what it is, its bytes before any row data, and for rows what the
// data hold. All numbers are little-endian.
enum MarloCommandKind {
  MARLO_OTHER,    // passed over
  MARLO_GRAPHICS, // ESC "(G": graphics mode
  MARLO_UNITS,    // ESC "(U": units and base
  MARLO_MOVE,     // ESC "(v": relative vertical move, a new row
  MARLO_PAGE,     // ESC "(S": page width and length
  MARLO_COLOUR,   // ESC "r" or ESC "(r": the plane of the next older-form rows
  MARLO_REMOTE,   // ESC "(R": remote packets follow
  MARLO_ROW,      // ESC "." (older form) or ESC "i" (newer form): raster rows
};

struct MarloCommand {
  int kind;
  uint32_t length;        // bytes of the command before its row data
  const uint8_t* params;  // parameters of an ESC "(" command
  uint32_t paramBytes;    // their count
  int colour;             // colour code (+ 0x10 for density 1) of MARLO_COLOUR and a newer-form row; -1 older form
  int packed;             // row data in PackBits runs
  int twoBitDots;         // newer-form row of 2-bit dots
  uint32_t bytesPerRow;   // newer form: its field; older form: (dots + 7) / 8
  uint32_t rows;          // raster lines the command carries
  uint32_t verticalUnit;  // older form: its vertical unit
};

// Reads the command at p (an ESC) from the bytes there; the bytes it needs
// to be read whole (at least 2), more than have when it runs past them.
// doubleDots: the job header's double-width flag with vertical unit 5
// (older-form rows then count twice their dots).
static uint32_t ReadMarloCommand(const uint8_t* p, uint32_t have, int doubleDots, MarloCommand* c) {
  memset(c, 0, sizeof *c);
  c->kind = MARLO_OTHER;
  c->colour = -1;
  c->length = 2;
  if (have < 2) return 2;
  switch (p[1]) {
  case '(': {
    if (have < 5) return 5;
    c->paramBytes = GetLe16(p + 3);
    c->length = 5 + c->paramBytes;
    c->params = p + 5;
    switch (p[2]) {
    case 'G': c->kind = MARLO_GRAPHICS; break;
    case 'U': c->kind = MARLO_UNITS; break;
    case 'v': c->kind = MARLO_MOVE; break;
    case 'S': c->kind = MARLO_PAGE; break;
    case 'R': c->kind = MARLO_REMOTE; break;
    case 'r':
      if (c->paramBytes >= 2 && have >= 7) {
        c->kind = MARLO_COLOUR;
        c->colour = p[6] + (p[5] == 1 ? 0x10 : 0);
      }
      break;
    }
    // A command passed over needs its bytes only to be skipped.
    return c->kind == MARLO_OTHER && c->paramBytes > 16 ? 5 : c->length;
  }
  case 'r':
    c->length = 3;
    if (have >= 3) c->kind = MARLO_COLOUR, c->colour = p[2];
    return 3;
  case 'U': c->length = 3; return 3;
  case '$': c->length = 4; return 4;
  case '.':
    // ESC "." compressed, vertical unit, horizontal unit, rows, dots.
    c->length = 8;
    if (have < 8) return 8;
    c->kind = MARLO_ROW;
    c->packed = p[2] != 0;
    c->verticalUnit = p[3];
    c->rows = p[5];
    c->bytesPerRow = (GetLe16(p + 6) * (doubleDots && p[3] == 5 ? 2 : 1) + 7) / 8;
    return 8;
  case 'i':
    // ESC "i" colour, compressed, bits per dot, bytes per row, rows.
    c->length = 9;
    if (have < 9) return 9;
    c->kind = MARLO_ROW;
    c->colour = p[2];
    c->packed = p[3] != 0;
    c->twoBitDots = p[4] == 2;
    c->bytesPerRow = GetLe16(p + 5);
    c->rows = GetLe16(p + 7);
    return 9;
  default: return 2;
  }
}

// The remote packets after ESC "(R" (two letters, a 16-bit parameter
// length, the parameters) up to the next ESC: their bytes, or the bytes
// needed (more than have) when a packet runs past them. A byte pair that is
// no packet ends the remote mode: *ended is set.
static uint32_t MeasureRemotePackets(const uint8_t* p, uint32_t have, uint32_t* needed, int* ended) {
  uint32_t at = 0;
  *needed = 0;
  *ended = 0;
  while (at < have && p[at] != ESC) {
    if (have - at < 4) {
      *needed = at + 4;
      return at;
    }
    if (p[at] < 'A' || p[at] > 'Z' || p[at + 1] < 'A' || p[at + 1] > 'Z') {
      *ended = 1;
      return at;
    }
    uint32_t length = 4 + GetLe16(p + at + 2);
    if (have - at < length) {
      *needed = at + length;
      return at;
    }
    at += length;
  }
  if (at >= have) *needed = at + 1; // the packets may go on
  return at;
}

// The bytes of packed (PackBits) or plain row data giving count bytes, from
// offset in the file; UINT64_MAX when the file ends first.
static uint64_t SkipRowData(ScanWindow* w, uint64_t offset, uint64_t count, int packed) {
  if (!packed) return offset + count <= w->file->size ? offset + count : UINT64_MAX;
  uint64_t out = 0;
  while (out < count) {
    int32_t have;
    const uint8_t* p = WindowAt(w, offset, 2, &have);
    if (have < 1) return UINT64_MAX;
    uint8_t c = *p;
    if (c < 128) out += (uint64_t)c + 1, offset += (uint64_t)c + 2;
    else if (c == 128) offset++;
    else out += 257u - c, offset += 2;
  }
  return offset <= w->file->size ? offset : UINT64_MAX;
}

// The resolution of an ESC "(U" with five parameter bytes (page unit,
// vertical unit, horizontal unit, base): 0 when the base or a unit is not
// one the printers use.
static int UnitResolution(uint32_t base, uint32_t unit, int mimaki) {
  if (!unit || base % unit) return 0;
  uint32_t dpi = base / unit;
  if (dpi == 180 || dpi == 360 || dpi == 720 || dpi == 1440 || dpi == 2880) return (int)dpi;
  return mimaki && dpi == 540 ? 540 : 0;
}

// The scan of the raster commands from offset `from`: graphics mode, units,
// then the rows, each row of planes counted once (a new row starts at a
// vertical move or when a plane comes again).
static int ScanEscapeRaster(ByteSource* file, JobHeader* header, uint64_t from, int mimaki, int* planes,
                            uint32_t* width, uint32_t* height) {
  ScanWindow& window = *OpenScanWindow(file);
  // Mimaki streams enter graphics mode with their head block.
  int graphics = mimaki, remote = 0, twoBit = 0, unit5 = 0, selected = 0, lastPlane = -1, highest = -1;
  int xDpi = 0, yDpi = 0;
  int64_t pageWidth = -1, pageLength = -1; // of the last ESC "(S"
  uint32_t rowBytes = 0;
  uint64_t rows = 0, offset = from, size = file->size;
  while (offset < size) {
    int32_t have;
    const uint8_t* p = WindowAt(&window, offset, 64, &have);
    if (have <= 0) break;
    if (remote) {
      uint32_t needed;
      int ended;
      uint32_t skip = MeasureRemotePackets(p, (uint32_t)have, &needed, &ended);
      if (!skip && needed > (uint32_t)have) {
        p = WindowAt(&window, offset, needed, &have);
        skip = MeasureRemotePackets(p, (uint32_t)have, &needed, &ended);
        if (!skip && needed > (uint32_t)have) break; // cut inside the remote block
      }
      // The packets go on past the bytes at hand, or end at an ESC.
      remote = !ended && needed;
      offset += skip;
      continue;
    }
    if (*p != ESC) {
      offset += BytesBeforeEscape(p, have);
      continue;
    }
    MarloCommand c;
    uint32_t needed = ReadMarloCommand(p, (uint32_t)have, 0, &c);
    if (needed > (uint32_t)have) {
      p = WindowAt(&window, offset, needed, &have);
      needed = ReadMarloCommand(p, (uint32_t)have, 0, &c);
      if (needed > (uint32_t)have) break; // cut inside a command
    }
    switch (c.kind) {
    case MARLO_GRAPHICS: graphics = 1; break;
    case MARLO_REMOTE: remote = 1; break;
    case MARLO_MOVE: lastPlane = -1; break;
    case MARLO_PAGE:
      if (c.paramBytes == 8) pageWidth = GetLe32(c.params), pageLength = GetLe32(c.params + 4);
      break;
    case MARLO_COLOUR: selected = MarloColourToPlane(c.colour); break;
    case MARLO_UNITS:
      if (c.paramBytes == 1 && !mimaki) {
        uint32_t unit = c.params[0];
        if (unit != 20 && unit != 10 && unit != 5) return 0;
        xDpi = yDpi = (int)(3600 / unit);
        unit5 = unit == 5;
      } else if (c.paramBytes == 5) {
        uint32_t base = GetLe16(c.params + 3);
        if (mimaki ? base != 8640 : base != 1440 && base != 2880) return 0;
        yDpi = UnitResolution(base, c.params[1], mimaki);
        xDpi = UnitResolution(base, c.params[2], mimaki);
        if (!xDpi || !yDpi) return 0;
      } else {
        return 0;
      }
      break;
    case MARLO_ROW: {
      // Rows before the set-up are not this language's.
      if (!graphics || !xDpi) return 0;
      int plane = c.colour >= 0 ? MarloColourToPlane(c.colour) : selected;
      if (plane <= lastPlane || lastPlane < 0) rows++;
      lastPlane = plane;
      if (plane > highest) highest = plane;
      if (!rowBytes) {
        rowBytes = c.bytesPerRow;
        twoBit = c.twoBitDots;
      }
      uint64_t end = SkipRowData(&window, offset + c.length, (uint64_t)c.bytesPerRow * c.rows, c.packed);
      if (end == UINT64_MAX) {
        offset = size; // a row cut off by the end of the file still counts
        continue;
      }
      offset = end;
      continue;
    }
    }
    offset += c.length;
  }
  if (!graphics || !xDpi || !rowBytes || !rows) return 0;
  uint64_t pixels = (uint64_t)rowBytes * 8 / (twoBit ? 2 : 1);
  if (pixels > kMostPixels) return 0;
  // The rows give the width in whole bytes; the page format command of the
  // newer models gives it to the pixel: the image's own width in an RTL
  // copy, or (with no page length) the port's page, which is wider by the
  // head's travel.
  if (pageWidth > 0 && yDpi >= xDpi) {
    int64_t travel = xDpi < 720 ? 84 : xDpi < 1440 ? 168 : xDpi == 1440 ? 336 : 672;
    int64_t w = pageLength == 0 ? pageWidth - travel : pageWidth;
    if (w > 0 && ((uint64_t)w * (twoBit ? 2 : 1) + 7) / 8 == rowBytes) pixels = (uint64_t)w;
  }
  header->readyFormat = mimaki ? JOBREADY_MIMAKI_DATA : 0; // the reader starts at the file start
  if (twoBit) {
    header->flags |= JOBHDR_TWO_BIT_DOTS;
    header->readyFormat |= JOBREADY_MARLO_DOTS;
  }
  if (unit5) header->readyFormat |= JOBREADY_UNIT_5;
  header->xResolution = xDpi;
  header->yResolution = yDpi;
  header->flags |= JOBHDR_STATES_RESOLUTION;
  *planes = highest + 1 < 4 ? 4 : highest + 1 > 8 ? 8 : highest + 1;
  *width = (uint32_t)pixels;
  *height = rows > 0x7FFFFFFF ? 0x7FFFFFFF : (uint32_t)rows;
  return 1;
}

int ScanRtlFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                      uint32_t* width, uint32_t* height) {
  // The stream starts with its reset (ESC "@") or another command.
  if (bytes < 2 || buffer[0] != ESC) return 0;
  return ScanEscapeRaster(file, header, 0, 0, planes, width, height);
}

int ScanMarloFileHeader(ByteSource* file, JobHeader* header, uint8_t* buffer, uint32_t bytes, int* planes,
                        uint32_t* width, uint32_t* height) {
  if (bytes <= 30 || buffer[0] != ESC || buffer[1] != '@') return 0;
  // The "MP" head block: the head byte, the direction switch, 0xFF, the
  // second switch and five bytes 0xFF.
  for (uint32_t at = 2; at < 22 && at + 11 <= bytes; at++) {
    const uint8_t* b = buffer + at;
    int head = b[2];
    bool heads = head == 1 || head == 2 || head == 3 || head == 4 || head == 6 || head == 8 || head == 12 ||
                 head == 16 || head == 32;
    if (b[0] == 'M' && b[1] == 'P' && heads && b[3] <= 1 && b[5] <= 1)
      return ScanEscapeRaster(file, header, at + 11, 1, planes, width, height);
  }
  return 0;
}

// The most bytes one raster command may give: more is damage.
enum { kLongestMarloRow = 64 << 20 };

int ReadMarloFileBand(BandBuffer* band, PlaneRow* row, int32_t leftSkipPixels, int planes, uint8_t** buffers) {
  JobHeader* h = &gJobHeader;
  int twoBit = (h->flags & JOBHDR_TWO_BIT_DOTS) != 0, doubleWidth = (h->flags & JOBHDR_PRINTER_FORMAT_27) != 0;
  uint64_t pixels = gJobRecord.pixelWidth;
  uint32_t rowBytes = (uint32_t)(((twoBit ? 2 * pixels : pixels) + 7) / 8);
  // The crop in dots of the file, then in its bytes.
  uint64_t cropDots = leftSkipPixels > 0 ? (uint64_t)leftSkipPixels << (doubleWidth + twoBit) : 0;
  uint32_t skip = cropDots / 8 < rowBytes ? (uint32_t)(cropDots / 8) : rowBytes;
  int filePlanes = planes < 1 ? 1 : planes > 8 ? 8 : planes;
  int n = gPlaneCount > filePlanes ? gPlaneCount : filePlanes;
  if (n > 8) n = 8;
  gReadyRowArea.assign((size_t)rowBytes * 8 + 1, 0);
  uint8_t* area = gReadyRowArea.data();
  int doubleDots = doubleWidth && (h->readyFormat & JOBREADY_UNIT_5);
  int selected = 0, lastPlane = -1, remote = 0;
  const uint8_t* restart = band->cursor;
  const uint8_t* p = band->cursor;
  int32_t left = band->available > 0 ? band->available : 0;
  bool complete = false;
  while (!complete) {
    uint32_t needed = 0;
    bool betweenCommands = false; // the bytes at hand end before the next command
    MarloCommand c = {};
    if (remote) {
      int ended;
      uint32_t skipped = MeasureRemotePackets(p, (uint32_t)left, &needed, &ended);
      p += skipped, left -= (int32_t)skipped;
      remote = !ended && needed;
      if (!remote) continue;
      needed -= skipped; // the rest of a packet cut by the chunk's end
    } else {
      int32_t before = left;
      const uint8_t* e = FindNextEscape(p, &left);
      if (!e) {
        p += before; // text between the commands is done with
        if (lastPlane < 0) restart = p;
        needed = 1;
        betweenCommands = true;
      } else {
        p = e;
        needed = ReadMarloCommand(e, (uint32_t)left, doubleDots, &c);
        if (c.kind != MARLO_ROW && c.length > needed) needed = c.length;
      }
    }
    uint64_t count = 0;
    int32_t remaining = 0;
    int plane = c.colour >= 0 ? MarloColourToPlane(c.colour) : selected;
    if (needed <= (uint32_t)left && c.kind == MARLO_ROW) {
      count = (uint64_t)c.bytesPerRow * c.rows;
      if (count > kLongestMarloRow) return 0;
      // A plane read already in this row starts the next row.
      if (lastPlane >= 0 && plane <= lastPlane) break;
      remaining = left - (int32_t)c.length;
      int32_t before = remaining;
      uint8_t* out = plane < filePlanes ? area + (size_t)plane * rowBytes : area;
      int32_t size = plane < filePlanes ? (int32_t)rowBytes : 0;
      if (!DecodeRasterRow(p + c.length, out, c.packed ? 2 : 0, (int32_t)count, size, &remaining, 1))
        needed = (uint32_t)left + 1; // the row's data run past the chunk
      else
        needed = c.length + (uint32_t)(before - remaining);
    }
    if (needed > (uint32_t)left) {
      // The chunk ends first: the row is read again after the next chunk.
      // The last row of the file may lack its last planes; a row cut inside
      // a command reads blank.
      if (!ReadRowAgain(band, restart, buffers, betweenCommands && lastPlane >= 0)) {
        left = 0;
        break;
      }
      restart = p = band->cursor;
      left = band->available;
      selected = 0, lastPlane = -1, remote = 0;
      continue;
    }
    switch (c.kind) {
    case MARLO_REMOTE: remote = 1; break;
    case MARLO_COLOUR: selected = plane; break;
    case MARLO_MOVE:
      // A move ends a row begun; before one it starts the row.
      if (lastPlane >= 0) complete = true;
      break;
    case MARLO_ROW:
      // A plane the file does not have is passed over.
      if (plane < filePlanes) lastPlane = plane;
      if (lastPlane + 1 >= filePlanes) complete = true;
      break;
    }
    if (complete && c.kind == MARLO_MOVE) break; // the move starts the next row
    p += needed;
    left -= (int32_t)needed;
    // Between rows the restart point follows the commands read.
    if (lastPlane < 0 && !remote) restart = p;
  }
  DisplayWidening widening = {twoBit,
                              twoBit && (Printer == PRINTER_MARLO || Printer == PRINTER_MIMAKI) && MarloDotCodes(),
                              twoBit && GetDotSizeBits(0) == 1, 0};
  HandOnReadRow(band, row, rowBytes, n, skip, (uint32_t)(cropDots >> twoBit), &widening, p, left);
  return 1;
}
