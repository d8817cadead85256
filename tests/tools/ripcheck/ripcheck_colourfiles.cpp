// ripcheck's colour-file sub-commands: each runs the program's own code on
// files named on the command line.
//   ripcheck encipher profile|library IN OUT   enciphers as the build does
//   ripcheck decipher [--buffer N] IN OUT      deciphers a profile file (work
//       buffers of N bytes, 2048..32768) or a library resource; exit 0 only
//       when it deciphers, the messages on stderr otherwise
//   ripcheck namedcolour --folder DIR [--channels 3|4|6] NAME...
//       matches each name as the colour hooks do, with the settings and
//       profiles of program folder DIR: per name a line "NAME<TAB>found 0|1
//       <TAB>library N<TAB>key K<TAB>lab L a b<TAB>device v1 v2 ..." (L*a*b*
//       as the library gives them, device values as bytes)
//   ripcheck linfile --folder DIR [--deep] FILE
//       reads FILE as the linearisation page does, with the settings of
//       program folder DIR, then builds the tables as a job start does and
//       prints "result N", per channel "channel C count N points P1 ...
//       lab L a b ... targets T1 ..." (stored hundredths; "-" for an unset
//       target setting), the status lines as "status TEXT", then "lin8 C
//       V0 ... V255" per channel (with --deep "lin16 C V0 ... V4095" too)
//   ripcheck curvegraph [--size WxH] [--plain] [--half] [--gamma N]
//                       [--curve v0,...,v20] OUT.bmp
//       draws a curve graph (a null curve without --curve: the power curve of
//       gamma N/100) into a window's client area of WxH, saves the client
//       area as a 24-bit BMP and prints the text extent of "100%", the frame
//       and the recorded points ("-" for a point left out: values above 15000)
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/Colour.h"
#include "colour/EncipheredProfiles.h"
#include "colour/JobColourTables.h"
#include "colour/LinearisationFiles.h"
#include "shell/SettingsConverters.h"
#include "colour/NamedColours.h"
#include "colour/ProfileSlots.h"
#include "shell/SettingsVariables.h"
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "shell/MessagesWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ripcheck/ripcheck_colourfiles.h"

static void PrintLine(int, const char* text) { fprintf(stderr, "%s\n", text ? text : ""); }
static int PrintBox(UINT textId, UINT captionId, const char* extraText, UINT) {
  char text[512];
  if (LoadStringA(gResourceInstance, textId, text, sizeof text) <= 0) snprintf(text, sizeof text, "message %u", textId);
  fprintf(stderr, "box %u (caption %u): %s%s\n", textId, captionId, text, extraText ? extraText : "");
  return IDOK;
}

void StartColourFileCommand() {
  gResourceInstance = GetModuleHandleA(nullptr);
  gMessageBoxRecorder = PrintBox;
  gMessageLineRecorder = PrintLine;
}

static bool WriteBytes(const char* path, const uint8_t* data, size_t size) {
  HANDLE file = CreateFileA(WinPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, data, (DWORD)size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok != 0;
}

int RunEncipher(int argc, char** argv) {
  if (argc != 5 || (strcmp(argv[2], "profile") != 0 && strcmp(argv[2], "library") != 0)) {
    fprintf(stderr, "usage: ripcheck encipher profile|library IN OUT\n");
    return 2;
  }
  StartColourFileCommand();
  std::vector<uint8_t> in;
  if (!ReadWholeFile(argv[3], &in)) {
    fprintf(stderr, "ripcheck encipher: cannot read %s\n", argv[3]);
    return 1;
  }
  std::vector<uint8_t> out = EncipherInput(strcmp(argv[2], "library") == 0, in.data(), in.size());
  if (!WriteBytes(argv[4], out.data(), out.size())) {
    fprintf(stderr, "ripcheck encipher: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}

// The work area's allocator refuses blocks above the size asked for, as a
// machine short of memory would.
static size_t gLargestBlock;
static void* LimitedAllocator(size_t bytes) { return bytes <= gLargestBlock ? malloc(bytes) : nullptr; }

int SetUpCipherWorkArea(int bufferSize) {
  gLargestBlock = 512 + 3 * (size_t)bufferSize;
  gWorkBufferAllocator = LimitedAllocator;
  int ok = AllocateCipherBuffers();
  gWorkBufferAllocator = malloc;
  if (ok) InitProfileCipherTable();
  return ok;
}

int RunDecipher(int argc, char** argv) {
  int bufferSize = 32768;
  std::vector<const char*> files;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--buffer") == 0 && i + 1 < argc) bufferSize = atoi(argv[++i]);
    else files.push_back(argv[i]);
  }
  if (files.size() != 2 || bufferSize < 2048 || bufferSize > 32768) {
    fprintf(stderr, "usage: ripcheck decipher [--buffer 2048..32768] IN OUT\n");
    return 2;
  }
  StartColourFileCommand();
  if (!SetUpCipherWorkArea(bufferSize)) {
    fprintf(stderr, "ripcheck decipher: no work area of %d bytes\n", bufferSize);
    return 1;
  }
  std::vector<uint8_t> in;
  if (!ReadWholeFile(files[0], &in)) {
    fprintf(stderr, "ripcheck decipher: cannot read %s\n", files[0]);
    return 1;
  }
  uint8_t* data = nullptr;
  uint32_t size = 0;
  int ok;
  if (in.size() >= CIPHER_HEADER_SIZE && memcmp(in.data(), kLibraryContainerId, sizeof kLibraryContainerId) == 0) {
    char* text = nullptr;
    ok = DecipherLibraryResource(in.data(), (uint32_t)in.size(), &text, &size);
    data = (uint8_t*)text;
  } else {
    ok = IsEncipheredProfileFile(WinPath(files[0]).c_str()) &&
         DecipherProfileFile(WinPath(files[0]).c_str(), &data, &size);
  }
  if (!ok) {
    fprintf(stderr, "ripcheck decipher: %s does not decipher\n", files[0]);
    return 1;
  }
  bool written = WriteBytes(files[1], data, size);
  HeapFree(GetProcessHeap(), 0, data);
  if (!written) {
    fprintf(stderr, "ripcheck decipher: cannot write %s\n", files[1]);
    return 1;
  }
  return 0;
}

// ---- curvegraph ----

static bool SaveClientArea(HWND window, int width, int height, const char* path) {
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  GdiFlush();
  size_t rowBytes = ((size_t)width * 3 + 3) & ~(size_t)3;
  std::vector<uint8_t> file(54 + rowBytes * height);
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&file[at], &v, 4); };
  file[0] = 'B', file[1] = 'M';
  put32(2, (uint32_t)file.size());
  put32(10, 54);
  memcpy(&file[14], &info.bmiHeader, 40);
  memcpy(&file[54], bits, rowBytes * height);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return WriteBytes(path, file.data(), file.size());
}

int RunCurveGraph(int argc, char** argv) {
  int width = 200, height = 160, plain = 0, half = 0, gamma = 100;
  bool haveCurve = false;
  ColorCurve curve = {};
  const char* out = nullptr;
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) sscanf(argv[++i], "%dx%d", &width, &height);
    else if (arg == "--plain") plain = 1;
    else if (arg == "--half") half = 1;
    else if (arg == "--gamma" && i + 1 < argc) gamma = atoi(argv[++i]);
    else if (arg == "--curve" && i + 1 < argc) {
      haveCurve = true;
      const char* text = argv[++i];
      for (int k = 0; k <= 20; k++) {
        curve.points[k] = MakeCurvePoint((unsigned)strtoul(text, (char**)&text, 10));
        if (*text == ',') text++;
      }
    } else out = argv[i];
  }
  if (!out || width < 0 || height < 0) {
    fprintf(stderr, "usage: ripcheck curvegraph [--size WxH] [--plain] [--half] [--gamma N] [--curve v0,...,v20] OUT.bmp\n");
    return 2;
  }
  StartColourFileCommand();
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "RipcheckCurveGraph";
  windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, width > 0 ? width : 1,
                                height > 0 ? height : 1, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) {
    fprintf(stderr, "ripcheck curvegraph: no window\n");
    return 1;
  }
  UpdateWindow(window);
  HDC dc = GetDC(window);
  RECT area = {0, 0, width, height};
  FillRect(dc, &area, (HBRUSH)GetStockObject(WHITE_BRUSH));
  // "100%" in the label font, as the graph measures it.
  SIZE text = {};
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  char face[LF_FACESIZE] = "";
  GetTextFaceA(dc, sizeof face, face);
  HFONT font = CreateFontA(metrics.tmHeight * 9 / 10, 0, 0, 0, metrics.tmWeight < FW_EXTRALIGHT ? metrics.tmWeight : FW_EXTRALIGHT,
                           0, 0, 0, metrics.tmCharSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY,
                           metrics.tmPitchAndFamily, face);
  HGDIOBJ oldFont = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, "100%", 4, &text);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  memset(gCurveGraphFrames, 0, sizeof gCurveGraphFrames);
  int ok = DrawCurveGraph(window, dc, &area, CURVE_GRAPH_EDITOR, haveCurve ? &curve : nullptr, gamma, 0, plain, 1, half);
  ReleaseDC(window, dc);
  if (!ok || !SaveClientArea(window, width, height, out)) {
    fprintf(stderr, "ripcheck curvegraph: the graph was not drawn or saved\n");
    return 1;
  }
  const RECT& frame = gCurveGraphFrames[CURVE_GRAPH_EDITOR];
  printf("text %ld %ld\n", (long)text.cx, (long)text.cy);
  printf("frame %ld %ld %ld %ld\n", (long)frame.left, (long)frame.top, (long)frame.right, (long)frame.bottom);
  printf("points");
  for (int k = 0; k <= 20; k++) {
    if (gCurveGraphPoints[k][0] == 0xFFFF) printf(" -");
    else printf(" %d,%d", gCurveGraphPoints[k][0], gCurveGraphPoints[k][1]);
  }
  printf("\n");
  if (haveCurve) {
    printf("curve");
    for (int k = 0; k <= 20; k++) printf("%s%u", k ? "," : " ", curve.points[k] & 0xFFFF);
    printf("\n");
  }
  DestroyWindow(window);
  return 0;
}

// ---- namedcolour ----

int RunNamedColour(int argc, char** argv) {
  const char* folder = nullptr;
  int channels = 4;
  std::vector<const char*> names;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--folder") == 0 && i + 1 < argc) folder = argv[++i];
    else if (strcmp(argv[i], "--channels") == 0 && i + 1 < argc) channels = atoi(argv[++i]);
    else names.push_back(argv[i]);
  }
  if (!folder || names.empty() || (channels != 3 && channels != 4 && channels != 6)) {
    fprintf(stderr, "usage: ripcheck namedcolour --folder DIR [--channels 3|4|6] NAME...\n");
    return 2;
  }
  StartColourFileCommand();
  if (!SetUpCipherWorkArea(32768) || !LoadProgramFolder(folder)) return 1;
  ColorBlind = 1;
  if (!LoadRunColour()) return 1;
  gHookMatchChannels = channels;
  if (!StartColorMatching(channels, 0, 0)) {
    fprintf(stderr, "ripcheck namedcolour: colour matching is not active\n");
    return 1;
  }
  for (const char* name : names) {
    NamedColorRecord record = {};
    lstrcpynA(record.name, name, sizeof record.name);
    LabColorRecord key = {};
    int library = 0;
    ParsePantoneName(name, key.key, &library);
    int found = MatchPantoneColor(&record, channels);
    FindLibraryColor(&key, library);
    printf("%s\tfound %d\tlibrary %d\tkey %s\tlab %.2f %.2f %.2f\tdevice", name, found, library, key.key,
           key.L / 2.55, key.a - 128.0, key.b - 128.0);
    for (int c = 0; c < channels; c++) {
      unsigned value = record.values[c];
      if (channels <= 4) {
        uint16_t v;
        memcpy(&v, record.values + 2 * c, 2);
        value = (v >> 8) + ((v & 0xFF) >= 128 && (v >> 8) < 255);
      }
      printf(" %u", found ? value : 0);
    }
    printf("\n");
  }
  FreeNamedColorCache();
  return 0;
}

// ---- linfile ----

static void PrintStatus() {
  for (const char* at = gLinStatusText; *at;) {
    const char* end = strchr(at, '\n');
    size_t n = end ? (size_t)(end - at) : strlen(at);
    printf("status %.*s\n", (int)n, at);
    at += n + (end ? 1 : 0);
  }
}

int RunLinFile(int argc, char** argv) {
  const char* folder = nullptr;
  const char* file = nullptr;
  int deep = 0;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--folder") == 0 && i + 1 < argc) folder = argv[++i];
    else if (strcmp(argv[i], "--deep") == 0) deep = 1;
    else file = argv[i];
  }
  if (!folder || !file) {
    fprintf(stderr, "usage: ripcheck linfile --folder DIR [--deep] FILE\n");
    return 2;
  }
  StartColourFileCommand();
  if (!LoadProgramFolder(folder)) return 1;
  lstrcpynA(LinFile, WinPath(file).c_str(), sizeof LinFile);
  int result = ReadLinearizationFile(1, 1);
  printf("result %d\n", result);
  static int32_t* const targets[8] = {LinCyan, LinMagenta, LinYellow, LinBlack, LinOrange, LinGreen, LinSpot3, LinSpot4};
  for (int c = 0; c < 8; c++) {
    const int32_t* data = gLinDataTables[c];
    const int32_t* lab = gLinLabTables[c];
    printf("channel %d count %d points", c, data ? data[0] : 0);
    for (int k = 0; data && k < data[0]; k++) printf(" %d", data[1 + k]);
    printf(" lab");
    for (int k = 0; lab && LinChromaAvailable && k < 3 * lab[0]; k++) printf(" %d", lab[1 + k]);
    printf(" targets");
    for (int k = 0; k < 5; k++) {
      if (targets[c][k] > 3000000) printf(" -");
      else printf(" %d", targets[c][k]);
    }
    printf("\n");
  }
  PrintStatus();
  // The tables as a job start builds them from what was stored.
  Linearize = 1;
  JobCurveSettings plain;
  ReadJobCurveSettings(&plain);
  CompileJobColorTables(plain);
  ReadLinearizationFile(0, 0);
  PrintStatus();
  for (int c = 0; c < 8; c++) {
    printf("lin8 %d", c);
    for (int i = 0; i < 256; i++) printf(" %d", gLinTables8[c][i]);
    printf("\n");
  }
  for (int c = 0; deep && c < 8; c++) {
    printf("lin16 %d", c);
    for (int i = 0; i < 4096; i++) printf(" %d", gLinTables16[c][i]);
    printf("\n");
  }
  return 0;
}
