/* Native helper of the colour tests, built with the host compiler against
 * Little CMS 2: it synthesises the profiles the tests need (the Lab profile,
 * N-colour printer profiles, a CMYK device link), writes the test charts, and
 * converts charts through lcms2 called directly, so that the tests can
 * compare the program's own colour layer against the library itself.
 *
 *   cmsref lab OUT
 *   cmsref ncolour N OUT
 *   cmsref link IN.icc OUT.icc INTENT OUT
 *   cmsref charts DIR          rgb_chart.raw, cmyk_chart.raw, grey_chart.raw, rgb_chart.ps
 *   cmsref transform IN OUT INFMT OUTFMT PROFILE INTENT [PROFILE INTENT ...]
 *   cmsref cgats OUT.txt VALUES.txt  a linearisation export through cmsIT8 (84 sets
 *                              of 11 fields) and the values cmsIT8 reads back
 *   cmsref reverse LEVELS V0 V1 ...   the reverse of the tone curve tabulated from
 *                              the samples (scaled by the last), at LEVELS levels
 *                              (scaled to 0..LEVELS-1), one per line
 *
 * Intents are 0..3 (lcms2's numbering); formats rgb8, cmyk8, grey8, lab16,
 * lab8, n5..n8 (8-bit N-colour). Black-point compensation is off. */
#include <lcms2.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Never returns, so callers go on without an else branch and leave open files and memory to the
   process's end. */
static void Fail(const char* what) {
  fprintf(stderr, "cmsref: %s\n", what);
  exit(1);
}

/* Installed by main for the whole run: an error that lcms2 reports ends the program with its text,
   often before the caller's own null check is reached. */
static void OnLibraryError(cmsContext context, cmsUInt32Number code, const char* text) {
  (void)context;
  fprintf(stderr, "cmsref: lcms2 error %u: %s\n", code, text);
  exit(1);
}

/* Returns the lcms2 format word and stores the size of one pixel through pixelBytes, which Convert
   needs to turn a file size into a pixel count. */
static cmsUInt32Number FormatOf(const char* name, int* pixelBytes) {
  if (!strcmp(name, "rgb8")) return *pixelBytes = 3, TYPE_RGB_8;
  if (!strcmp(name, "cmyk8")) return *pixelBytes = 4, TYPE_CMYK_8;
  if (!strcmp(name, "grey8")) return *pixelBytes = 1, TYPE_GRAY_8;
  if (!strcmp(name, "lab16")) return *pixelBytes = 6, TYPE_Lab_16;
  if (!strcmp(name, "lab8")) return *pixelBytes = 3, TYPE_Lab_8;
  /* Accepts exactly two characters, n5 to n8; n4 or n10 falls through to the failure. */
  if (name[0] == 'n' && name[1] >= '5' && name[1] <= '8' && !name[2]) {
    int n = name[1] - '0';
    *pixelBytes = n;
    /* The multichannel colour space codes are consecutive: n6 gives PT_MCH5 + 1, which is PT_MCH6,
       with six channels of one byte. */
    return COLORSPACE_SH(PT_MCH5 + n - 5) | CHANNELS_SH(n) | BYTES_SH(1);
  }
  Fail("unknown format");
  /* Not reached, as Fail exits; it gives the function a return value on this path. */
  return 0;
}

/* The caller owns the returned buffer, and size receives its length without a terminator. */
static unsigned char* ReadAll(const char* path, long* size) {
  FILE* file = fopen(path, "rb");
  if (!file) Fail(path);
  fseek(file, 0, SEEK_END);
  *size = ftell(file);
  fseek(file, 0, SEEK_SET);
  /* An empty file still gets one byte, since malloc(0) may return null. */
  unsigned char* data = malloc(*size ? *size : 1);
  if (fread(data, 1, *size, file) != (size_t)*size) Fail("read");
  fclose(file);
  return data;
}

static void WriteAll(const char* path, const void* data, size_t size) {
  FILE* file = fopen(path, "wb");
  /* The result of fclose counts too, because buffered data may fail to reach the disk only at that
     point. */
  if (!file || fwrite(data, 1, size, file) != size || fclose(file)) Fail(path);
}

/* ---- N-colour printer profile ---- */

static cmsHTRANSFORM gLabToRgb, gRgbToLab;
/* MakeNColourProfile sets this and the two transforms before it samples a grid; the callbacks read
   them from here because their cargo is null. */
static int gInks;

/* Device to Lab: a simple subtractive model; the extra inks darken the
 * colour like half-strength blends of their neighbours. */
static int SampleDeviceToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  (void)cargo;
  /* The first four channels are cyan, magenta, yellow and black, scaled from 16 bits to 0..1. */
  double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
  /* Each ink takes away its complement and black dims all three: full cyan alone gives 0, 1, 1,
     and full black gives 0, 0, 0 whatever the others are. */
  double r = (1 - c) * (1 - k), g = (1 - m) * (1 - k), b = (1 - y) * (1 - k);
  /* Inks from the fifth on multiply what is left. A full fifth ink on white paper gives r 1, g
     0.5, b 0.2; a full sixth gives r 0.2, g 1, b 0.5. */
  for (int i = 4; i < gInks; i++) {
    double e = in[i] / 65535.0;
    if (i % 2 == 0) g *= 1 - 0.5 * e, b *= 1 - 0.8 * e;  /* orange-like */
    else r *= 1 - 0.8 * e, b *= 1 - 0.5 * e;             /* green-like */
  }
  double rgb[3] = {r, g, b};
  cmsCIELab lab;
  cmsDoTransform(gRgbToLab, rgb, &lab, 1);
  /* The grid stores 16-bit values, so the floating-point Lab colour is encoded before it goes out. */
  cmsFloat2LabEncoded(out, &lab);
  /* Returning TRUE lets the sampling go on to the next grid node. */
  return TRUE;
}

/* The way back from Lab for the same model, using only the first four inks: black replaces half of
   the grey part, and the extra inks stay at 0. A colour made with extra inks therefore comes back
   as a different mix. */
static int SampleLabToDevice(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  (void)cargo;
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, in);
  double rgb[3];
  cmsDoTransform(gLabToRgb, &lab, rgb, 1);
  double c = 1 - rgb[0], m = 1 - rgb[1], y = 1 - rgb[2];
  for (int i = 0; i < 3; i++) {
    double* v = i == 0 ? &c : i == 1 ? &m : &y;
    /* Keeps Lab colours outside the sRGB range from giving ink amounts below 0 or above 1. */
    if (*v < 0) *v = 0;
    if (*v > 1) *v = 1;
  }
  /* The smallest of the three is the grey they have in common. */
  double k = c < m ? (c < y ? c : y) : (m < y ? m : y);
  k *= 0.5;
  /* Removing black divides by the light it lets through, which undoes the product in
     SampleDeviceToLab. With c, m and y all 0.6, k is 0.3 and each becomes 0.3 / 0.7, about 0.429;
     going forward, (1 - 0.429) * 0.7 gives 0.4 again, which is 1 - 0.6. */
  double values[8] = {(c - k) / (1 - k + 1e-9), (m - k) / (1 - k + 1e-9), (y - k) / (1 - k + 1e-9), k, 0, 0, 0, 0};
  for (int i = 0; i < gInks; i++) {
    double v = values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
    /* Adding 0.5 rounds to the nearest 16-bit value instead of cutting off. */
    out[i] = (cmsUInt16Number)(v * 65535 + 0.5);
  }
  return TRUE;
}

/* Builds an output profile with a table in each direction and saves it. inks must be 5 to 8, since
   it selects the colour space signature by its distance from 5. */
static void MakeNColourProfile(int inks, const char* path) {
  static const cmsColorSpaceSignature spaces[] = {cmsSig5colorData, cmsSig6colorData, cmsSig7colorData,
                                                  cmsSig8colorData};
  gInks = inks;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(NULL);
  /* Both transforms must exist before the grids are sampled below, as the callbacks convert each
     node through them. */
  gLabToRgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  gRgbToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  /* A placeholder starts without any tags, so the header fields and every tag are set here. */
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(NULL);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, spaces[inks - 5]);
  cmsSetPCS(profile, cmsSigLabData);
  cmsMLU* text = cmsMLUalloc(NULL, 1);
  char description[64];
  sprintf(description, "Test %d-colour printer", inks);
  cmsMLUsetASCII(text, "en", "US", description);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsWriteTag(profile, cmsSigCopyrightTag, text);
  /* The profile keeps its own copy of a written tag, so the text can serve two tags and be freed
     at once. */
  cmsMLUfree(text);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());

  cmsPipeline* toLab = cmsPipelineAlloc(NULL, inks, 3);
  /* The node count is the grid points to the power of the inks, so seven and eight inks get a
     coarser grid: 5 points give 15625 nodes for six inks, 3 points give 6561 for eight. */
  cmsStage* grid = cmsStageAllocCLut16bit(NULL, inks <= 6 ? 5 : 3, inks, 3, NULL);
  cmsStageSampleCLut16bit(grid, SampleDeviceToLab, NULL, 0);
  cmsPipelineInsertStage(toLab, cmsAT_END, grid);
  cmsPipeline* fromLab = cmsPipelineAlloc(NULL, 3, inks);
  /* Three inputs allow a finer grid: 17 points per axis make 4913 nodes, each holding one value
     per ink. */
  cmsStage* grid2 = cmsStageAllocCLut16bit(NULL, 17, 3, inks, NULL);
  cmsStageSampleCLut16bit(grid2, SampleLabToDevice, NULL, 0);
  cmsPipelineInsertStage(fromLab, cmsAT_END, grid2);
  cmsWriteTag(profile, cmsSigAToB0Tag, toLab);
  cmsWriteTag(profile, cmsSigBToA0Tag, fromLab);
  if (!cmsSaveProfileToFile(profile, path)) Fail(path);
  cmsPipelineFree(toLab);
  cmsPipelineFree(fromLab);
  cmsCloseProfile(profile);
}

/* ---- Charts ---- */

static unsigned gSeed = 20261221u;
static unsigned char NextRandomByte(void) {
  gSeed = gSeed * 1103515245u + 12345u;
  /* The middle bits are taken because the lowest bits of such a generator repeat after very few
     steps. The fixed seed makes each run of the program write the same colours. */
  return (unsigned char)(gSeed >> 16);
}

/* The RGB chart has 9 * 9 * 9 + 256 = 985 colours and the CMYK chart 6 * 6 * 6 * 6 = 1296. */
enum { RGB_STEPS = 9, RANDOM_COLOURS = 256, CMYK_STEPS = 6 };

static void WriteCharts(const char* folder) {
  char path[4096];
  int count = RGB_STEPS * RGB_STEPS * RGB_STEPS + RANDOM_COLOURS;
  unsigned char* rgb = malloc(count * 3);
  int n = 0;
  for (int r = 0; r < RGB_STEPS; r++)
    for (int g = 0; g < RGB_STEPS; g++)
      for (int b = 0; b < RGB_STEPS; b++) {
        int values[3] = {r, g, b};
        for (int i = 0; i < 3; i++) {
          /* Steps of 32 run 0, 32, up to 224; the ninth would be 256, which a byte would wrap to
             0, so it is held at 255. */
          int v = values[i] * 32;
          rgb[n++] = (unsigned char)(v > 255 ? 255 : v);
        }
      }
  /* Random colours follow the regular grid, so values between its steps are covered as well. */
  for (int i = 0; i < RANDOM_COLOURS * 3; i++) rgb[n++] = NextRandomByte();
  snprintf(path, sizeof path, "%s/rgb_chart.raw", folder);
  WriteAll(path, rgb, count * 3);

  /* The same colours as one image row, four device pixels per colour at 72 dpi. */
  snprintf(path, sizeof path, "%s/rgb_chart.ps", folder);
  FILE* ps = fopen(path, "wb");
  if (!ps) Fail(path);
  /* The page is 3940 by 4 points for 985 colours. Scaling by the same numbers stretches the unit
     square, and with it the image, over the whole page. */
  fprintf(ps, "%%!PS\n<< /PageSize [%d 4] >> setpagedevice\n%d 4 scale\n/DeviceRGB setcolorspace\n", count * 4,
          count * 4);
  fprintf(ps, "<< /ImageType 1 /Width %d /Height 1 /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n", count);
  /* The negative height in the matrix puts the first row at the top, the usual order of image
     data. */
  fprintf(ps, "   /ImageMatrix [%d 0 0 -1 0 1] /DataSource currentfile /ASCIIHexDecode filter >> image\n", count);
  /* A line break after every 32 bytes keeps the lines at 64 hex digits; the filter skips white
     space. */
  for (int i = 0; i < count * 3; i++) fprintf(ps, "%02x%s", rgb[i], i % 32 == 31 ? "\n" : "");
  /* The closing bracket marks the end of the hex data, so the interpreter takes showpage as a
     command again. */
  fprintf(ps, ">\nshowpage\n");
  fclose(ps);
  free(rgb);

  int cmykCount = CMYK_STEPS * CMYK_STEPS * CMYK_STEPS * CMYK_STEPS;
  unsigned char* cmyk = malloc(cmykCount * 4);
  n = 0;
  for (int c = 0; c < CMYK_STEPS; c++)
    for (int m = 0; m < CMYK_STEPS; m++)
      for (int y = 0; y < CMYK_STEPS; y++)
        for (int k = 0; k < CMYK_STEPS; k++) {
          /* Six steps of 51 end exactly at 255, so no limit is needed here. Black changes fastest,
             cyan slowest. */
          cmyk[n++] = (unsigned char)(c * 51);
          cmyk[n++] = (unsigned char)(m * 51);
          cmyk[n++] = (unsigned char)(y * 51);
          cmyk[n++] = (unsigned char)(k * 51);
        }
  snprintf(path, sizeof path, "%s/cmyk_chart.raw", folder);
  WriteAll(path, cmyk, cmykCount * 4);
  free(cmyk);

  unsigned char grey[256];
  for (int i = 0; i < 256; i++) grey[i] = (unsigned char)i;
  snprintf(path, sizeof path, "%s/grey_chart.raw", folder);
  WriteAll(path, grey, sizeof grey);
}

/* ---- Reference conversion ---- */

static void Convert(int argc, char** argv) {
  int inBytes, outBytes;
  cmsUInt32Number inFormat = FormatOf(argv[4], &inBytes), outFormat = FormatOf(argv[5], &outBytes);
  /* Pairs start at argv[6], so ten arguments in argc mean two profiles with an intent each. */
  int parts = (argc - 6) / 2;
  /* Eight is the size of the arrays below; an odd argument left over is refused as well. */
  if (parts < 1 || parts > 8 || (argc - 6) % 2) Fail("profiles and intents come in pairs");
  cmsHPROFILE profiles[8];
  cmsUInt32Number intents[8];
  cmsBool blackPoint[8];
  cmsFloat64Number adaptation[8];
  for (int i = 0; i < parts; i++) {
    profiles[i] = cmsOpenProfileFromFile(argv[6 + 2 * i], "r");
    if (!profiles[i]) Fail(argv[6 + 2 * i]);
    intents[i] = (cmsUInt32Number)atoi(argv[7 + 2 * i]);
    blackPoint[i] = FALSE;
    /* Full adaptation to the white point, which matters only for the absolute colorimetric intent. */
    adaptation[i] = 1.0;
  }
  cmsHTRANSFORM transform;
  /* The plain call takes a single intent for both profiles; longer chains, a lone profile or
     differing intents need the extended call with one intent per profile. */
  if (parts == 2 && intents[0] == intents[1])
    transform = cmsCreateTransform(profiles[0], inFormat, profiles[1], outFormat, intents[0], 0);
  else
    transform = cmsCreateExtendedTransform(NULL, parts, profiles, blackPoint, intents, adaptation, NULL, 0,
                                           inFormat, outFormat, 0);
  if (!transform) Fail("transform");
  long size;
  unsigned char* in = ReadAll(argv[2], &size);
  /* Whole pixels only: trailing bytes that do not fill a pixel are ignored. */
  long pixels = size / inBytes;
  /* The extra byte keeps the request above zero for an empty chart. */
  unsigned char* out = malloc(pixels * outBytes + 1);
  cmsDoTransform(transform, in, out, (cmsUInt32Number)pixels);
  WriteAll(argv[3], out, pixels * outBytes);
}

/* A linearisation export as one colour program writes it: 84 sets (four
 * channels of 21 steps) of L*, a*, b*, four densities and four more fields,
 * and the values cmsIT8 reads back from the file, one set per line. */
static void WriteCgatsExport(const char* out, const char* values) {
  cmsHANDLE it8 = cmsIT8Alloc(NULL);
  cmsIT8SetSheetType(it8, "CGATS.17");
  cmsIT8SetPropertyStr(it8, "ORIGINATOR", "Color Solutions Basiccolor");
  cmsIT8SetPropertyDbl(it8, "NUMBER_OF_FIELDS", 11);
  cmsIT8SetPropertyDbl(it8, "NUMBER_OF_SETS", 84);
  static const char* const fields[11] = {"LAB_L", "LAB_A", "LAB_B", "D_CYAN", "D_MAGENTA", "D_YELLOW", "D_BLACK",
                                         "XYZ_X", "XYZ_Y", "XYZ_Z", "D_VIS"};
  /* The order of the names fixes the column numbers used for writing and reading below. */
  for (int f = 0; f < 11; f++) cmsIT8SetDataFormat(it8, f, fields[f]);
  for (int set = 0; set < 84; set++) {
    /* Set 45, for example, is channel 2, step 3, so x is 0.15. */
    int channel = set / 21, step = set % 21;
    double x = step / 20.0, v[11];
    /* Lightness falls from 95 to 35 over the steps, and to 15 for the fourth channel. */
    v[0] = 95.0 - 60.0 * x + (channel == 3 ? -20.0 * x : 0.0);
    v[1] = channel == 0 ? -30.0 * x : channel == 1 ? 70.0 * x : -4.0 * x;
    v[2] = channel == 0 ? -45.0 * x : channel == 2 ? 80.0 * x : 2.5 * x;
    /* A patch is dense in its own channel and nearly clear in the others: the last step of channel
       0 (set 20) has 0.05 + 1.45 + 0.02 = 1.52 there and 0.09 elsewhere. The share that grows with
       set keeps equal steps of different channels apart. */
    for (int d = 0; d < 4; d++) v[3 + d] = 0.05 + (d == channel ? 1.45 * pow(x, 0.8) : 0.02 * x) + 0.001 * set;
    for (int f = 7; f < 11; f++) v[f] = 10.0 + f + x;
    char name[16];
    snprintf(name, sizeof name, "P%d", set + 1);
    for (int f = 0; f < 11; f++) cmsIT8SetDataRowColDbl(it8, set, f, v[f]);
  }
  if (!cmsIT8SaveToFile(it8, out)) Fail(out);
  cmsIT8Free(it8);
  /* The file is loaded into a new handle, so the values listed are those that survived the text
     form, not the doubles computed above. */
  it8 = cmsIT8LoadFromFile(NULL, out);
  if (!it8) Fail("cmsIT8 read back");
  FILE* file = fopen(values, "w");
  if (!file) Fail(values);
  for (int set = 0; set < 84; set++) {
    /* Only Lab and the four densities are listed; the last four fields are left out. */
    for (int f = 0; f < 7; f++) fprintf(file, "%s%.6f", f ? " " : "", cmsIT8GetDataRowColDbl(it8, set, f));
    fprintf(file, "\n");
  }
  fclose(file);
  cmsIT8Free(it8);
}

static void WriteReverseCurve(int levels, int points, char** values) {
  float samples[4096];
  /* Checked before samples is filled, as the array holds 4096 values. */
  if (points < 2 || points > 4096) Fail("points");
  double last = atof(values[points - 1]);
  /* Dividing by the last value, which must not be 0, makes the curve end at 1: samples 0, 10, 40
     become 0, 0.25, 1. */
  for (int k = 0; k < points; k++) samples[k] = (float)(atof(values[k]) / last);
  cmsToneCurve* curve = cmsBuildTabulatedToneCurveFloat(NULL, (cmsUInt32Number)points, samples);
  cmsToneCurve* reverse = cmsReverseToneCurve(curve);
  for (int i = 0; i < levels; i++) {
    /* levels must be at least 2. With 5 levels, i = 2 asks the reversed curve at 0.5, and the
       answer is scaled back by 4. */
    double x = (double)i / (levels - 1);
    printf("%.6f\n", cmsEvalToneCurveFloat(reverse, (cmsFloat32Number)x) * (levels - 1));
  }
  cmsFreeToneCurve(reverse);
  cmsFreeToneCurve(curve);
}

int main(int argc, char** argv) {
  /* Installed before any other lcms2 call, so that errors in opening or building profiles are
     reported too. */
  cmsSetLogErrorHandler(OnLibraryError);
  if (argc == 3 && !strcmp(argv[1], "lab")) {
    cmsHPROFILE lab = cmsCreateLab4Profile(NULL);
    if (!cmsSaveProfileToFile(lab, argv[2])) Fail(argv[2]);
  } else if (argc == 4 && !strcmp(argv[1], "ncolour")) {
    MakeNColourProfile(atoi(argv[2]), argv[3]);
  } else if (argc == 6 && !strcmp(argv[1], "link")) {
    cmsHPROFILE a = cmsOpenProfileFromFile(argv[2], "r"), b = cmsOpenProfileFromFile(argv[3], "r");
    if (!a || !b) Fail("link profiles");
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_CMYK_16, b, TYPE_CMYK_16, atoi(argv[4]), 0);
    /* The link holds the whole conversion between the two CMYK profiles as one profile, stored in
       version 4.3 form. */
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
    if (!link || !cmsSaveProfileToFile(link, argv[5])) Fail(argv[5]);
  } else if (argc == 3 && !strcmp(argv[1], "charts")) {
    WriteCharts(argv[2]);
  } else if (argc >= 8 && !strcmp(argv[1], "transform")) {
    Convert(argc, argv);
  } else if (argc == 4 && !strcmp(argv[1], "cgats")) {
    WriteCgatsExport(argv[2], argv[3]);
  } else if (argc >= 5 && !strcmp(argv[1], "reverse")) {
    /* Skips the program name, the command and LEVELS, leaving just the samples. */
    WriteReverseCurve(atoi(argv[2]), argc - 3, argv + 3);
  } else {
    /* Also reached when a known command has the wrong number of arguments. */
    Fail("usage: lab | ncolour | link | charts | transform | cgats | reverse");
  }
  return 0;
}
