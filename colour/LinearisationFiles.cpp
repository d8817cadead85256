// Linearisation measurement files. A file is read in four dialects
// (ChromaCapture exports, CGATS exports of one colour program, the
// instrument and chart files of this system, and plain named rows) into
// per-channel measured densities and L*a*b* points, which are kept in the
// settings tables; at job start the stored measurements and the operator's
// five targets per channel become the 8-bit and 12-bit linearisation tables.
#include <windows.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour/LinearisationFiles.h"
#include "colour/ColourServices.h"
#include "colour/InkChannels.h"
#include "colour/JobColourTables.h"
#include "colour/BandExternals.h"
#include "resources/plovadlg.h"
#include "shell/SettingsConverters.h"
#include "shell/Units.h"

// Messages of one call, each ended by a line feed. ReadLinearizationFile empties the text on entry
// and ShowLinearizationStatus splits it at the line feeds, so a message appended without one runs
// into the next.
char gLinStatusText[LIN_STATUS_TEXT_SIZE];
int32_t gLinStatusFlags;
static void* AllocateZeroed(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }
// A replacement must hand out zeroed memory from the process heap: the counts, the largest values
// and the text pointer in LinWork are relied on to start at zero, and ReadLinearizationFile
// releases the block with HeapFree on that heap.
void* (*gLinWorkAllocator)(size_t bytes) = AllocateZeroed;

enum {
  // Targets are stored in 1/10000, so this limit stands for 300.0.
  LIN_UNSET = 3000000,        // target settings above this are unset
  // Choices of LinUseDmaxSetting for the fifth target: the largest measured value, the operator's
  // fifth setting, or the largest value less LinDmaxMinus.
  DMAX_LINFILE = 1469, DMAX_SETTINGS = 1470, DMAX_FILEMINUS = 1471,
  LIN_TABLE_VALUES = 255,     // values a settings table holds after its count
  LIN_FILE_LIMIT = 16 << 20,  // measurement files are small; larger ones are refused
  LINE_SIZE = 4096
};
enum Dialect { DIALECT_NONE, DIALECT_CHROMACAPTURE, DIALECT_CGATS, DIALECT_INSTRUMENT, DIALECT_CHART, DIALECT_PLAIN };

struct LinLab {
  int32_t count;
  double lab[LIN_MAX_POINTS][3];
};

// The work area of one call.
struct LinWork {
  char line[LINE_SIZE];
  char names[4][12];          // "cyan", "magenta", "yellow", "black"
  // These curves share the channel index: 0..3 are the process colours in the order of names, 4..7
  // the additional inks. chroma and difference are derived from lab, so they hold nothing for a
  // channel without L*a*b* points.
  LinCurve measured[8];
  LinCurve targets[8];
  LinCurve chroma[8];
  LinCurve difference[8];
  LinLab lab[8];
  // Kept beside the measured curve by AcceptRow or LoadList; the Dmax check at the end of
  // ReadLinearizationFile compares against it.
  double largest[8];          // largest measured value per channel
  double largestChroma[8], largestDifference[8];
  // The file being read, whole, and the reading position.
  char* text;
  uint32_t length, at;
};

// ---- Status text ----

static void AppendStatus(const char* text) {
  size_t used = strlen(gLinStatusText), n = strlen(text);
  // Text that does not fit is cut so that the terminating zero still has its byte; with 10 bytes
  // left, at most 9 characters are copied.
  if (used + n >= sizeof gLinStatusText) n = sizeof gLinStatusText - 1 - used;
  memcpy(gLinStatusText + used, text, n);
  gLinStatusText[used + n] = 0;
  gLinStatusFlags |= 1;
}

static void AppendStatusId(UINT id) {
  char text[256];
  if (LoadStringA(gResourceInstance, id, text, sizeof text) <= 0) text[0] = 0;
  AppendStatus(text);
}

static bool StatusHasRoom(size_t n) { return strlen(gLinStatusText) + n < sizeof gLinStatusText; }

void ShowLinearizationStatus() {
  // Bit 0 is set by AppendStatus, so a call that appended nothing shows nothing. The two low bits
  // are cleared at the end, which keeps a second call from repeating the lines although the text
  // itself stays.
  if (!(gLinStatusFlags & 3)) return;
  // As large as the whole text, so even a text without a line feed fits as one line.
  char line[LIN_STATUS_TEXT_SIZE];
  for (const char* at = gLinStatusText; *at;) {
    const char* end = strchr(at, '\n');
    size_t n = end ? (size_t)(end - at) : strlen(at);
    memcpy(line, at, n);
    line[n] = 0;
    if (n) ShowMessageLine(0, line);
    at += n + (end ? 1 : 0);
  }
  gLinStatusFlags &= ~3;
}

// ---- Lists and chroma ----

int32_t GetLargestListValue(const int32_t* list) {
  if (!list || list[0] <= 0) return 0;
  int32_t largest = 0;
  for (int32_t i = 1; i <= list[0]; i++)
    if (list[i] > largest) largest = list[i];
  return largest;
}

// Rounds in two stages, first to thousandths and then to hundredths: 1.237 becomes 1237 and is
// stored as 124. LoadList undoes the scale with a factor of 0.01.
static int32_t StoredHundredths(double value) { return DivideRounded((int32_t)lround(value * 1000.0), 10); }

// Chroma and distance from the first point; channel 3 (black) takes 100 - L*.
static void ChromaOfPoint(const double* lab, const double* first, int channel, double* chroma, double* distance) {
  *chroma = channel == 3 ? 100.0 - lab[0] : sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
  // The distance is the straight-line colour difference in L*a*b*. Measured from a channel's first
  // point it starts at 0 and grows with the ink, also for black.
  double dL = lab[0] - first[0], da = lab[1] - first[1], db = lab[2] - first[2];
  *distance = sqrt(dL * dL + da * da + db * db);
}

// Works on the stored tables alone, without a work area. A L*a*b* table holds its point count,
// then three values in 1/100 for each point, so point k begins at 1 + 3 * k. Channels lacking one
// of the three tables, or with a count outside 1..128, keep their present chroma values.
void ComputeChromaLinearization() {
  for (int c = 0; c < 8; c++) {
    const int32_t* lab = gLinLabTables[c];
    if (!lab || !gLinChromaTables[c] || !gLinChroma2Tables[c] || lab[0] < 1 || lab[0] > 128) continue;
    int32_t n = lab[0] < LIN_TABLE_VALUES ? lab[0] : LIN_TABLE_VALUES;
    double first[3] = {lab[1] * 0.01, lab[2] * 0.01, lab[3] * 0.01};
    for (int32_t k = 0; k < n; k++) {
      double point[3] = {lab[1 + 3 * k] * 0.01, lab[2 + 3 * k] * 0.01, lab[3 + 3 * k] * 0.01}, chroma, distance;
      ChromaOfPoint(point, first, c, &chroma, &distance);
      gLinChromaTables[c][1 + k] = StoredHundredths(chroma);
      gLinChroma2Tables[c][1 + k] = StoredHundredths(distance);
    }
    gLinChromaTables[c][0] = gLinChroma2Tables[c][0] = n;
  }
}

static void ComputeChromaFromLabPoints(LinWork* work) {
  for (int c = 0; c < 8; c++) {
    const LinLab& lab = work->lab[c];
    // The counts are taken over even when they are 0, which empties the derived curves of a
    // channel without L*a*b* points; the loop then never reads the first point.
    work->chroma[c].count = work->difference[c].count = lab.count;
    work->largestChroma[c] = work->largestDifference[c] = 0;
    for (int32_t k = 0; k < lab.count; k++) {
      double chroma, distance;
      ChromaOfPoint(lab.lab[k], lab.lab[0], c, &chroma, &distance);
      work->chroma[c].value[k] = chroma;
      work->difference[c].value[k] = distance;
      if (chroma > work->largestChroma[c]) work->largestChroma[c] = chroma;
      if (distance > work->largestDifference[c]) work->largestDifference[c] = distance;
    }
  }
}

// ---- Reading the file ----

// The next line (CR, LF or CR LF ended) into work->line, cut at its size;
// false at the end of the text.
static bool NextLine(LinWork* work) {
  if (work->at >= work->length) return false;
  uint32_t start = work->at, end = start;
  while (end < work->length && work->text[end] != '\n' && work->text[end] != '\r') end++;
  // Only the copy is cut at 4095 characters. The position still moves to the real end of the line,
  // so the rest of a long line is dropped and not read as a row of its own.
  uint32_t n = end - start < LINE_SIZE - 1 ? end - start : LINE_SIZE - 1;
  memcpy(work->line, work->text + start, n);
  work->line[n] = 0;
  if (end < work->length && work->text[end] == '\r') end++;
  // Takes the LF of a CR LF pair together with its CR, so the pair ends one line; an LF alone is
  // taken here too. Without this step the position would stay at the LF and the next call would
  // return an extra empty line.
  if (end < work->length && work->text[end] == '\n' && (end == start || work->text[end - 1] != '\n')) end++;
  work->at = end;
  return true;
}

static void LowerLine(const char* in, char* out) {
  size_t i = 0;
  for (; in[i] && i < LINE_SIZE - 1; i++) out[i] = (char)tolower((unsigned char)in[i]);
  out[i] = 0;
}

static bool BeginsWith(const char* lower, const char* word) {
  while (*lower == ' ' || *lower == '\t') lower++;
  return strncmp(lower, word, strlen(word)) == 0;
}

// Returns 0 both for a missing word and for a word without a number; the header checks refuse a
// count of 0, so the two cases need no distinction.
static long NumberAfter(const char* lower, const char* word) {
  const char* at = strstr(lower, word);
  return at ? strtol(at + strlen(word), nullptr, 10) : 0;
}

// "begin_data" followed by nothing but blanks (not "begin_data_format").
static bool IsBeginDataLine(const char* lower) {
  const char* at = strstr(lower, "begin_data");
  if (!at) return false;
  at += 10;
  while (*at == ' ' || *at == '\t') at++;
  return !*at;
}

// Leaves the reading position on the line after "begin_data", where ReadDataRows starts.
static bool SkipToBeginData(LinWork* work) {
  char lower[LINE_SIZE];
  while (NextLine(work)) {
    LowerLine(work->line, lower);
    if (IsBeginDataLine(lower)) return true;
  }
  return false;
}

struct Header {
  Dialect dialect;
  int pointsPerChannel;  // sequential dialects
  int fields;            // CGATS
  // Reading resumes here so that a "begin_data" line met while looking at the header is not lost.
  uint32_t resume;       // text position to go on from (the line that ended a ChromaCapture header)
};

// Reads one unbroken block of "patches" and "keyword" lines and stops at the first other line
// after it. The patches are split evenly over the keyword lines that mention "status", one per
// channel: 84 patches with 4 such lines give 21 points per channel.
static bool DetectChromaCapture(LinWork* work, Header* header) {
  work->at = 0;
  char lower[LINE_SIZE];
  if (!NextLine(work)) return false;
  LowerLine(work->line, lower);
  if (!BeginsWith(lower, "chromacapture")) return false;
  long patches = 0, channels = 0;
  bool begun = false;
  // Trails the reading position by one line: when the loop breaks it still points at the line that
  // ended the block, which may already be "begin_data" and has to be read again.
  uint32_t lineStart = work->at;
  while (NextLine(work)) {
    LowerLine(work->line, lower);
    bool patchLine = BeginsWith(lower, "patches"), keywordLine = BeginsWith(lower, "keyword");
    if (!patchLine && !keywordLine) {
      if (begun) break;
      lineStart = work->at;
      continue;
    }
    begun = true;
    if (patchLine && patches == 0) patches = NumberAfter(lower, "patches");
    if (keywordLine && strstr(lower, "status")) channels++;
    lineStart = work->at;
  }
  // A remainder would mean channels of unequal length, which the sequential assignment in
  // ReadDataRows cannot follow, so the file is left to the other dialects.
  if (patches <= 0 || channels <= 0 || patches % channels != 0) return false;
  header->dialect = DIALECT_CHROMACAPTURE;
  header->pointsPerChannel = (int)(patches / channels);
  header->resume = lineStart;
  return true;
}

// The counts need an originator naming the program first (a first
// "CGATS.17" line is passed over); at least 7 fields carry the densities.
static bool DetectCgats(LinWork* work, Header* header) {
  work->at = 0;
  char lower[LINE_SIZE];
  bool originator = false;
  long fields = -1, sets = -1;
  // Stops as soon as both counts are known, in either order. Reaching the data first means a count
  // is missing, and the dialect is refused.
  while ((fields < 0 || sets < 0) && NextLine(work)) {
    LowerLine(work->line, lower);
    if (BeginsWith(lower, "originator")) {
      if (!strstr(lower, "color solutions")) return false;
      originator = true;
    } else if (BeginsWith(lower, "number_of_fields")) {
      if (!originator) return false;
      fields = NumberAfter(lower, "number_of_fields");
    } else if (BeginsWith(lower, "number_of_sets")) {
      if (!originator) return false;
      sets = NumberAfter(lower, "number_of_sets");
    } else if (IsBeginDataLine(lower)) {
      return false;
    }
  }
  // Each channel is a ramp of 21 rows, so 84 sets are four channels. The 7 fields are the three
  // L*a*b* values and the four densities that ParseRow takes from the front of a row.
  if (fields < 7 || sets <= 0 || sets % 21 != 0) return false;
  header->dialect = DIALECT_CGATS;
  header->pointsPerChannel = 21;
  header->fields = (int)fields;
  header->resume = work->at;
  return true;
}

// The last resort: it always settles on a dialect, with plain rows as the catch-all. A file that
// is none of these is refused later, when "begin_data" or usable rows are not found. The caller
// has ruled out an empty text, so there is a first line to look at.
static void DetectOwnFile(LinWork* work, Header* header) {
  work->at = 0;
  char lower[LINE_SIZE];
  NextLine(work);
  LowerLine(work->line, lower);
  header->resume = work->at;
  // Stays 0 for instrument and plain files, whose rows name their channel themselves; only the
  // sequential dialects count points.
  header->pointsPerChannel = 0;
  if (strncmp(lower, "kvl lin", 7) == 0 && (strstr(lower, "spectrocam") || strstr(lower, "dtp41")))
    header->dialect = DIALECT_INSTRUMENT;
  else if (strncmp(lower, "quillmarch", 10) == 0)
    header->dialect = DIALECT_CHART, header->pointsPerChannel = 21;
  else
    header->dialect = DIALECT_PLAIN;
}

// One data row: its channel (-1 sequential, -2 skipped), four densities and
// L*a*b* when the row has them.
struct Row {
  int channel;
  int fields;
  double density[4];
  double lab[3];
  bool hasLab;
};

static int LetterChannel(char letter, const char* letters) {
  const char* at = strchr(letters, tolower((unsigned char)letter));
  // strchr also finds the terminating zero of the list, so an empty name would otherwise pass as a
  // channel just past the last letter. In "cmykog" the letter K gives 3 and O gives 4.
  return letter && at ? (int)(at - letters) : -2;
}

// False means that the line is not a data row of this dialect. ReadDataRows passes over such
// lines, so closing keywords and blank lines do no harm.
static bool ParseRow(const char* line, const Header& header, Row* row) {
  double v[11];
  *row = Row();
  row->channel = -1;
  switch (header.dialect) {
  case DIALECT_CGATS: {
    // L*a*b* comes first here and the densities follow; the row must hold exactly the number of
    // fields the header announced.
    int n = sscanf(line, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                   &v[6], &v[7], &v[8], &v[9], &v[10]);
    if (n != header.fields) return false;
    memcpy(row->lab, v, sizeof row->lab);
    memcpy(row->density, v + 3, sizeof row->density);
    row->hasLab = true;
    return true;
  }
  case DIALECT_CHART: {
    // The reverse order of the CGATS rows: four densities, then L*a*b*.
    int n = sscanf(line, "%lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    if (n != 7) return false;
    memcpy(row->density, v, sizeof row->density);
    memcpy(row->lab, v + 4, sizeof row->lab);
    row->hasLab = true;
    return true;
  }
  case DIALECT_CHROMACAPTURE:
  case DIALECT_INSTRUMENT: {
    char name[LINE_SIZE];
    // The name counts as a field, so 5 is a name with four densities and 8 adds L*a*b*. The width
    // 4095 matches the size of name.
    int n = sscanf(line, "%4095s %lf %lf %lf %lf %lf %lf %lf", name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    if (n < 5) return false;
    memcpy(row->density, v, sizeof row->density);
    row->fields = n;
    if (n >= 8) memcpy(row->lab, v + 4, sizeof row->lab), row->hasLab = true;
    // The letters a..h select channels 0..7 directly. A ChromaCapture row keeps -1 and gets its
    // channel from its position in the file.
    if (header.dialect == DIALECT_INSTRUMENT) row->channel = LetterChannel(name[0], "abcdefgh");
    return true;
  }
  case DIALECT_PLAIN: {
    const char* open = strchr(line, '"');
    // The last quote closes the name, so quotes inside it do no harm; the densities are read
    // behind it. The first letter of the name picks the channel.
    const char* close = open ? strrchr(line, '"') : nullptr;
    if (!open || close == open) return false;
    if (sscanf(close + 1, " %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) < 4) return false;
    memcpy(row->density, v, sizeof row->density);
    row->channel = LetterChannel(open[1], "cmykog");
    return true;
  }
  default: return false;
  }
}

static void AcceptRow(LinWork* work, int channel, const Row& row) {
  LinCurve& measured = work->measured[channel];
  if (measured.count >= LIN_MAX_POINTS) return; // later points of the channel are ignored
  double density[4];
  for (int i = 0; i < 4; i++) density[i] = row.density[i] < 0 ? 0 : row.density[i];
  // A process channel reads its own density column. An additional ink has no column of its own and
  // takes the largest of the four: 0.10 0.80 0.05 0.02 gives 0.80 both for magenta and for channel
  // 4.
  double value = density[channel < 4 ? channel : 0];
  if (channel >= 4)
    for (double d : density) value = d > value ? d : value;
  measured.value[measured.count++] = value;
  if (value > work->largest[channel]) work->largest[channel] = value;
  if (LinChromaAvailable && row.hasLab) {
    LinLab& lab = work->lab[channel];
    memcpy(lab.lab[lab.count], row.lab, sizeof row.lab);
    lab.count = measured.count;
  }
}

// Reads the data rows; false when there was none (error 324).
static bool ReadDataRows(LinWork* work, const Header& header) {
  int channel = 0, point = 0, previous = -1;
  bool any = false, first = true;
  while (NextLine(work)) {
    Row row;
    if (!ParseRow(work->line, header, &row)) continue;
    // The first row decides for the whole file whether L*a*b* is present: a name, four densities
    // and three values make 8 fields. This has to precede AcceptRow, which keeps L*a*b* only while
    // the flag is set.
    if (header.dialect == DIALECT_CHROMACAPTURE && first) LinChromaAvailable = row.fields > 7;
    first = false;
    int target = row.channel;
    if (target == -1) { // sequential
      // The step to the next channel is taken when the row after a full ramp arrives: with 21
      // points, rows 1 to 21 go to channel 0 and row 22 opens channel 1.
      if (point == header.pointsPerChannel) channel++, point = 0;
      target = channel;
      point++;
    }
    // Rows with an unknown letter, or beyond the eighth channel, are dropped without touching
    // previous, so they do not make the running channel start over.
    if (target < 0 || target >= 8) continue;
    any = true;
    if (target != previous) { // a channel that comes again starts from its first point
      work->measured[target].count = 0;
      work->lab[target].count = 0;
      work->largest[target] = 0;
    }
    previous = target;
    AcceptRow(work, target, row);
  }
  return any;
}

static bool ReadWholeFile(HANDLE file, LinWork* work, int* readError) {
  *readError = 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart > LIN_FILE_LIMIT) {
    *readError = 1;
    return false;
  }
  // One byte more for the terminating zero. When reading fails the buffer stays in work->text, and
  // ReadLinearizationFile frees it on each way out.
  work->text = (char*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size.QuadPart + 1);
  DWORD got = 0;
  if (!work->text || !ReadFile(file, work->text, (DWORD)size.QuadPart, &got, nullptr) || got != size.QuadPart) {
    *readError = 1;
    return false;
  }
  work->length = got;
  work->text[got] = 0;
  return true;
}

// The file's path: LinFile when its folder exists, else the file of that
// name under LinDefaultPath.
static bool ResolveLinFile(char* path, size_t size) {
  lstrcpynA(path, LinFile, (int)size);
  char folder[MAX_PATH];
  lstrcpynA(folder, LinFile, sizeof folder);
  char* slash = strrchr(folder, '\\');
  if (slash) {
    *slash = 0;
    DWORD attributes = GetFileAttributesA(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  if (!LinDefaultPath[0]) return false;
  char searchFolder[MAX_PATH], name[MAX_PATH];
  lstrcpynA(searchFolder, LinDefaultPath, sizeof searchFolder);
  // The search gets the bare file name in this buffer, and the path it found is taken from the
  // same buffer afterwards.
  lstrcpynA(name, slash ? strrchr(LinFile, '\\') + 1 : LinFile, sizeof name);
  if (!FindFileInFolderTree(searchFolder, name, 1)) return false;
  lstrcpynA(path, name, (int)size);
  return true;
}

// ---- Channels of the ink set ----

static int LinChannelCount() {
  if (gJobInkGroup[2]) return 8;
  if (gJobInkGroup[1]) return 7;
  if (gJobInkGroup[0]) return 6;
  if (gJobInkGroup[3]) return 5;
  return 4;
}

static const char* ChannelName(const LinWork* work, int channel) {
  if (channel < 4) return work->names[channel];
  int group = gJobInkGroup[2] ? 2 : gJobInkGroup[1] ? 1 : gJobInkGroup[3] ? 3 : 0;
  return gInkChannelNames[group][channel];
}

// A channel needs both a place within the ink set's count and a name that is not empty.
static bool ChannelInUse(const LinWork* work, int channel) {
  const char* name = ChannelName(work, channel);
  return channel < LinChannelCount() && name && name[0];
}

// ---- Targets ----

static int32_t* TargetSettings(int channel, int chroma) {
  static int32_t* const density[8] = {LinCyan, LinMagenta, LinYellow, LinBlack, LinOrange, LinGreen, LinSpot3, LinSpot4};
  static int32_t* const method1[8] = {LinChromaDataCyan,  LinChromaDataMagenta, LinChromaDataYellow, LinChromaDataBlack,
                                      LinChromaDataSpot1, LinChromaDataSpot2,   LinChromaDataSpot3,  LinChromaDataSpot4};
  static int32_t* const method2[8] = {LinChroma2DataCyan,  LinChroma2DataMagenta, LinChroma2DataYellow,
                                      LinChroma2DataBlack, LinChroma2DataSpot1,   LinChroma2DataSpot2,
                                      LinChroma2DataSpot3, LinChroma2DataSpot4};
  // Has to choose by the same method as MeasuredSide, otherwise targets of one quantity would be
  // matched against readings of another. The arrays are the settings themselves, and BuildTargets
  // writes to entry 4.
  return !chroma ? density[channel] : LinChromaMethod == 1 ? method2[channel] : method1[channel];
}

// The operator's wish alone is not enough: without L*a*b* data the densities are used.
static bool ChromaSide() { return LinChromaBased && LinChromaAvailable; }

static const LinCurve& MeasuredSide(const LinWork* work, int channel) {
  if (!ChromaSide()) return work->measured[channel];
  return LinChromaMethod == 1 ? work->difference[channel] : work->chroma[channel];
}

static double LargestOf(const LinCurve& curve) {
  double largest = 0;
  for (int32_t k = 0; k < curve.count; k++) largest = curve.value[k] > largest ? curve.value[k] : largest;
  return largest;
}

static void BuildTargets(LinWork* work) {
  bool chroma = ChromaSide();
  for (int c = 0; c < 8; c++) {
    const LinCurve& measured = MeasuredSide(work, c);
    LinCurve& targets = work->targets[c];
    targets.count = 0;
    // The count of 0 left here makes BuildLinearizationTables pass the channel over.
    if (measured.count == 0) continue;
    int32_t* settings = TargetSettings(c, chroma);
    double largest = LargestOf(measured);
    targets.count = LIN_TARGETS;
    // The first target is the first reading itself, so the curve starts where the measured ramp
    // starts and entry 0 of the settings is not used.
    targets.value[0] = measured.value[0];
    // An unset inner target becomes -1, which Resample bridges from its neighbours; a setting of
    // 12000 becomes 1.2.
    for (int k = 1; k < 4; k++) targets.value[k] = settings[k] > LIN_UNSET ? -1.0 : settings[k] * 0.0001;
    switch (LinUseDmaxSetting) {
    case DMAX_SETTINGS: targets.value[4] = settings[4] > LIN_UNSET ? largest : settings[4] * 0.0001; break;
    case DMAX_FILEMINUS:
      // LinDmaxMinus is in 1/100 %: with a largest value of 1.5 and a setting of 500 the target is
      // 1.5 * 9500 * 0.0001 = 1.425, stored back as 14250.
      targets.value[4] = largest * (10000 - LinDmaxMinus) * 0.0001;
      settings[4] = (int32_t)lround(targets.value[4] * 10000.0);
      break;
    default: targets.value[4] = largest; break;
    }
  }
  // The reduced values now stand in the settings, so later calls use them as they are instead of
  // reducing again. The switch waits until the loop is done because each channel still has to see
  // the old mode.
  if (LinUseDmaxSetting == DMAX_FILEMINUS) LinUseDmaxSetting = DMAX_SETTINGS;
}

// ---- Tables ----

// A curve of n points at equal steps over 0..100 % onto levels 0..last by
// linear interpolation; points left out (negative) keep the positions of the
// others. Before the first and after the last point the end values hold.
static void Resample(const LinCurve& curve, double* levels, int last) {
  int n = curve.count;
  for (int i = 0; i <= last; i++) {
    // With 21 points and last = 255, level 51 lies at 51 * 20 / 255 = 4, exactly on the fifth
    // point; with the five targets it lies at 0.8, between the first two.
    double position = (double)i * (n - 1) / last; // in points
    int below = -1, above = -1;
    for (int k = (int)floor(position); k >= 0; k--)
      if (curve.value[k] >= 0) { below = k; break; }
    // On a set point both searches end at the same index, and the branch for that case avoids
    // dividing by zero. With targets 0 and 0.6 at points 0 and 2 and point 1 left out, position
    // 0.8 gives 0.6 * 0.8 / 2 = 0.24.
    for (int k = (int)ceil(position); k < n; k++)
      if (curve.value[k] >= 0) { above = k; break; }
    if (below < 0 && above < 0) levels[i] = 0;
    else if (below < 0) levels[i] = curve.value[above];
    else if (above < 0 || above == below) levels[i] = curve.value[below];
    else levels[i] = curve.value[below] + (curve.value[above] - curve.value[below]) * (position - below) / (above - below);
  }
}

// The level whose measured value is nearest above or at t, scanning from
// first upward; the level of the largest value when t lies above it.
static int FindLevel(const double* m, int first, int last, double t, int largestLevel) {
  // first must be at least 1, because each step compares level j with the one before it.
  for (int j = first; j <= last; j++) {
    // Can only apply on the first step: later steps are reached only when t lies above m[j - 1].
    if (t < m[j - 1]) return j - 1;
    // The first interval that holds t wins, also on a curve that falls again later. Between
    // readings of 0.50 and 0.60 a target of 0.54 takes the lower level; an exact tie does too.
    if (m[j - 1] <= t && t <= m[j]) return t - m[j - 1] <= m[j] - t ? j - 1 : j;
  }
  return largestLevel;
}

// Inverts the measured curve: an input is turned into the value wanted there, and the entry
// becomes the level whose reading comes closest to it. Both curves are first spread over the
// table's own levels, so inputs and outputs share one scale.
static void BuildChannelTables(int channel, const LinCurve& measured, const LinCurve& targets) {
  static double m8[256], t8[256], m16[4096], t16[4096]; // job thread only
  Resample(measured, m8, 255);
  Resample(targets, t8, 255);
  Resample(measured, m16, 4095);
  Resample(targets, t16, 4095);
  int largest8 = 0, largest16 = 0;
  // The strict comparison keeps the lowest level among equal largest readings.
  for (int i = 1; i < 256; i++) largest8 = m8[i] > m8[largest8] ? i : largest8;
  for (int i = 1; i < 4096; i++) largest16 = m16[i] > m16[largest16] ? i : largest16;
  for (int i = largest16; i < 4096; i++) t16[i] = m16[largest16];
  // Input 0 is fixed at 0, whatever the first readings are, so that no ink stays no ink.
  gLinTables8[channel][0] = 0;
  for (int i = 1; i < 256; i++)
    gLinTables8[channel][i] = (uint8_t)(t8[i] > m8[largest8] ? largest8 : FindLevel(m8, 1, 255, t8[i], largest8));
  gLinTables16[channel][0] = 0;
  for (int x = 1; x < 4096; x++) {
    double t = t16[x];
    int level;
    if (t > m16[largest16]) {
      level = largest16;
    } else {
      int start = 0;
      // Halving steps find the highest multiple of 32 whose reading does not exceed t, provided
      // the curve rises; FindLevel then scans only the levels behind it. From start 1024 that is
      // 1025 to 1056, instead of up to 4095 levels for each entry.
      for (int step = 2048; step >= 32; step /= 2)
        if (start + step < 4096 && m16[start + step] <= t) start += step;
      int end = start + 32 < 4095 ? start + 32 : 4095;
      level = FindLevel(m16, start + 1, end, t, end);
    }
    gLinTables16[channel][x] = (uint16_t)level;
  }
}

// A channel with fewer than two points keeps its identity tables.
void BuildLinearizationTables(const LinCurve measured[8], const LinCurve targets[8]) {
  for (int c = 0; c < 8; c++) {
    // The 12-bit tables are reached through pointers, so a channel without one is passed over, and
    // its 8-bit table with it.
    if (measured[c].count < 2 || targets[c].count < 2 || !gLinTables16[c]) continue;
    BuildChannelTables(c, measured[c], targets[c]);
  }
}

// ---- Settings tables ----

static void StoreList(int32_t* table, const LinCurve& curve) {
  if (!table) return;
  int32_t n = curve.count < LIN_TABLE_VALUES ? curve.count : LIN_TABLE_VALUES;
  table[0] = n;
  for (int32_t k = 0; k < n; k++) table[1 + k] = StoredHundredths(curve.value[k]);
}

// Writes all eight channels, so a channel absent from the file gets a count of 0 in place of its
// earlier readings. Without L*a*b* in the file the chroma and L*a*b* tables keep what they had.
static void StoreWork(const LinWork* work) {
  for (int c = 0; c < 8; c++) {
    StoreList(gLinDataTables[c], work->measured[c]);
    if (!LinChromaAvailable) continue;
    StoreList(gLinChromaTables[c], work->chroma[c]);
    StoreList(gLinChroma2Tables[c], work->difference[c]);
    if (int32_t* table = gLinLabTables[c]) {
      table[0] = work->lab[c].count;
      for (int32_t k = 0; k < work->lab[c].count; k++)
        for (int i = 0; i < 3; i++) table[1 + 3 * k + i] = StoredHundredths(work->lab[c].lab[k][i]);
    }
  }
}

static void LoadList(const int32_t* table, LinCurve* curve, double* largest) {
  curve->count = 0;
  // An empty table leaves *largest alone, so it keeps the 0 of the fresh work area.
  if (!table || table[0] <= 0) return;
  int32_t n = table[0] < LIN_MAX_POINTS ? table[0] : LIN_MAX_POINTS;
  for (int32_t k = 0; k < n; k++) curve->value[k] = table[1 + k] * 0.01;
  curve->count = n;
  if (largest) *largest = GetLargestListValue(table) * 0.01;
}

static void LoadStoredTables(LinWork* work) {
  for (int c = 0; c < 8; c++) {
    LoadList(gLinDataTables[c], &work->measured[c], &work->largest[c]);
    if (!LinChromaAvailable || !gLinLabTables[c] || gLinLabTables[c][0] <= 0) continue;
    int32_t n = gLinLabTables[c][0] < LIN_MAX_POINTS ? gLinLabTables[c][0] : LIN_MAX_POINTS;
    for (int32_t k = 0; k < n; k++)
      for (int i = 0; i < 3; i++) work->lab[c].lab[k][i] = gLinLabTables[c][1 + 3 * k + i] * 0.01;
    work->lab[c].count = n;
  }
  // The chroma curves are worked out anew from the stored L*a*b* points, not loaded from their own
  // tables.
  if (LinChromaAvailable) ComputeChromaFromLabPoints(work);
}

// ---- The call ----

static void UpperCase(char* text) {
  for (; *text; text++) *text = (char)toupper((unsigned char)*text);
}

// The linearisation page gets path and message on one line. A job gets them on separate lines,
// followed by the notice that there is no linearisation.
static void ReportFileError(const char* path, UINT error, int interactive) {
  char upper[MAX_PATH];
  lstrcpynA(upper, path, sizeof upper);
  UpperCase(upper);
  AppendStatus(upper);
  AppendStatus(interactive ? " - " : "\n");
  AppendStatusId(error);
  if (!interactive) {
    AppendStatus("\n");
    AppendStatusId(IDS_NO_LINEARIZATION);
  }
  AppendStatus("\n");
}

// The linearisation page is told with a warning box, a job in the status text.
static void EntryError(UINT id, int interactive) {
  if (interactive) {
    ShowMessageBox(gResourceInstance, gMainWindow, id, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
    return;
  }
  AppendStatusId(id);
  AppendStatus("\n");
}

// Pass 0 with a file: 0 on success, else the error (200 after its box, 201, 324).
static UINT ReadMeasurementFile(LinWork* work, char* path, size_t pathSize) {
  if (!ResolveLinFile(path, pathSize) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_FILE_NOT_FOUND, IDS_CAPTION_ERROR, path, MB_ICONWARNING);
    return IDS_FILE_NOT_FOUND;
  }
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Appended here because the caller returns at once on this code, without going through
    // ReportFileError.
    AppendStatusId(IDS_FILE_NOT_FOUND);
    AppendStatus(path);
    AppendStatus("\n");
    return IDS_FILE_NOT_FOUND;
  }
  int readError;
  bool read = ReadWholeFile(file, work, &readError);
  CloseHandle(file);
  if (!read) return IDS_READ_ERROR;
  if (work->length == 0) return IDS_LINEARIZATION_FILE_ERROR;
  Header header = {};
  // The order matters: DetectOwnFile accepts anything and so must come last. Each test starts
  // again at the top of the text and fills the header only when it succeeds.
  if (!DetectChromaCapture(work, &header) && !DetectCgats(work, &header)) DetectOwnFile(work, &header);
  work->at = header.resume;
  if (!SkipToBeginData(work)) return IDS_LINEARIZATION_FILE_ERROR;
  // Must be set before the rows are read. CGATS and chart rows always carry L*a*b*, a
  // ChromaCapture file is decided by its first row, and for the other dialects it stays off, so
  // L*a*b* in instrument rows is not kept.
  LinChromaAvailable = header.dialect == DIALECT_CGATS || header.dialect == DIALECT_CHART;
  if (!ReadDataRows(work, header)) return IDS_LINEARIZATION_FILE_ERROR;
  if (LinChromaAvailable) ComputeChromaFromLabPoints(work);
  // A channel in use without readings is only reported; the file still counts as read.
  for (int c = 0; c < LinChannelCount(); c++) {
    if (!ChannelInUse(work, c) || work->measured[c].count) continue;
    char text[LINE_SIZE], missing[128];
    LoadStringA(gResourceInstance, IDS_LINEARIZATION_MISSING_DATA, missing, sizeof missing);
    snprintf(text, sizeof text, "%s - \"%s\"\n", missing, ChannelName(work, c));
    AppendStatus(text);
  }
  return 0;
}

// With Linearize off at job start nothing is flagged, so that jobs are not
// told so every time; the linearisation page is told with a box.
int ReadLinearizationFile(int interactive, int readFile) {
  gLinStatusText[0] = 0;
  // A measurement file is read only for the linearisation page; a job works from the stored
  // tables.
  bool withFile = interactive && readFile && LinFile[0];
  if (!Linearize && !withFile) {
    if (interactive) EntryError(IDS_NO_LINEARIZATION, 1);
    return 0;
  }
  LinWork* work = (LinWork*)gLinWorkAllocator(sizeof(LinWork));
  if (!work) {
    EntryError(IDS_LINEARIZATION_MEMORY, interactive);
    return 0;
  }
  static const char* const kNames[4] = {"cyan", "magenta", "yellow", "black"};
  for (int i = 0; i < 4; i++) lstrcpynA(work->names[i], kNames[i], sizeof work->names[i]);
  char path[MAX_PATH] = "";
  UINT error = 0;
  if (withFile) {
    error = ReadMeasurementFile(work, path, sizeof path);
    // The user has been told already, so this way out skips ReportFileError, frees both blocks and
    // leaves settings and stored tables untouched.
    if (error == IDS_FILE_NOT_FOUND) {
      if (work->text) HeapFree(GetProcessHeap(), 0, work->text);
      HeapFree(GetProcessHeap(), 0, work);
      return 0;
    }
  } else {
    LoadStoredTables(work);
  }
  if (!error) {
    BuildTargets(work);
    if (withFile) StoreWork(work);
    // Done after StoreWork, so that readings of inks the present ink set lacks are still stored,
    // while the steps below no longer see them.
    for (int c = 4; c < 8; c++)
      if (!ChannelInUse(work, c)) work->measured[c].count = work->chroma[c].count = work->difference[c].count = 0;
    // The check compares densities, so it is left out when the targets are chroma or distance
    // values.
    if (!ChromaSide()) {
      for (int c = 0; c < 8; c++) {
        const LinCurve& targets = work->targets[c];
        if (!ChannelInUse(work, c) || !work->measured[c].count || !targets.count) continue;
        // The threshold is in 1/10000: with a largest reading of 1.60 and a threshold of 500, a
        // target of 1.70 lies above 1.65 and is reported, while 1.64 passes.
        if (targets.value[4] <= work->largest[c] + LinDmaxThreshold * 0.0001) continue;
        char text[256], tooLight[128];
        LoadStringA(gResourceInstance, IDS_DMAX_TOO_LIGHT, tooLight, sizeof tooLight);
        snprintf(text, sizeof text, "%s: %s\n", ChannelName(work, c), tooLight);
        // A message that does not fit is left out whole instead of being cut in the middle.
        if (StatusHasRoom(strlen(text))) AppendStatus(text);
      }
    }
  } else {
    ReportFileError(path, error, interactive);
  }
  // Only a job start compiles the lookup tables; the linearisation page changes settings and
  // stored readings, which take effect when the next job builds its tables.
  if (!interactive && !error) {
    LinCurve measured[8];
    for (int c = 0; c < 8; c++) measured[c] = MeasuredSide(work, c);
    BuildLinearizationTables(measured, work->targets);
  }
  if (work->text) HeapFree(GetProcessHeap(), 0, work->text);
  HeapFree(GetProcessHeap(), 0, work);
  // 1 also when some channels had no readings or a target was reported as out of reach; those are
  // only messages.
  return !error;
}
