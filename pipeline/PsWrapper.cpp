// PostScript image wrappers. The program declares the image (size, colour
// space, decode array, one or four row strings read from the job stream)
// and the caller feeds the rows after it. Ink names come from the installed
// inks, so they are escaped before they stand in a PostScript string; RGB
// data of six to eight channels gets a DeviceN space over DeviceRGB like its
// four- and five-channel forms; a page description drawn as a replacement
// cannot end the outer page, as showpage does nothing inside the wrapper.
#include "pipeline/PsWrapper.h"
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include "colour/InkChannels.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "platform/interp/Interp.h"
#include "shell/TimeTexts.h"
#include "shell/Units.h"

namespace {

// WritePsWrapper collects its program in a WrapperText, choosing box, colour space, row strings
// and decode array from gJobRecord and gJobHeader, and sends it in one call through
// gPsWrapperFeed, which leads to the interpreter by default. The caller then sends the rows, which
// the image operator takes from currentfile. WritePsTrailer comes last, as its end and restore
// undo the begin and save of the wrapper. Both job records must be filled before the first call.
int FeedInterpreter(const char* text, uint32_t length) { return InterpFeedJobData(text, length) != nullptr; }

// The wrapper's text is gathered and fed in one piece.
struct WrapperText {
  std::string text;
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // One Add is cut at 1023 characters, so long lists are built from many short calls.
    char piece[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(piece, sizeof piece, format, arguments);
    va_end(arguments);
    text += piece;
  }
};

// "/DeviceN [(a) (b) ...] alternative {pop ...}] setcolorspace" over the
// first count channel names of the job's ink group.
void AddDeviceN(WrapperText* out, int count, const char* alternative, int pops) {
  const char* const* names = gPsWrapperChannelNames ? gPsWrapperChannelNames : gInkChannelNames[WrapperInkGroup()];
  out->Add("[/DeviceN [");
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    char escaped[4 * 64 + 1];
    EscapePsString(name && name[0] ? name : "None", escaped, sizeof escaped);
    out->Add("%s(%s)", i ? " " : "", escaped);
  }
  out->Add("] %s\r\n{", alternative);
  // The tint transform drops the channels beyond those of the alternative space. Six inks over
  // DeviceCMYK give two pops, which take the sixth and fifth values off the stack and leave the
  // first four.
  for (int i = 0; i < pops; ++i) out->Add("%spop", i ? " " : "");
  out->Add("}] setcolorspace\r\n");
}

double BoxSide(double length, int replacement) {
  if (!replacement) return length;
  switch (gJobRecord.widthUnit) {
    // Inches pass through mils and come back from 1/100 pt: 2.5 in is 2500 mils, then 18000
    // hundredths, so 180 pt.
    case JOBUNIT_INCH: return MilsToHundredthPoints((int32_t)(length * 1000)) * 0.01;
    case JOBUNIT_MM: return MillimetresToPoints((int32_t)(length * 100)) * 0.01;
    default: return length;
  }
}

} // namespace

const char* const* gPsWrapperChannelNames = nullptr;

int WrapperInkGroup() {
  if (gJobInkGroup[1]) return 1;
  if (gJobInkGroup[2]) return 2;
  if (gJobInkGroup[3]) return 3;
  return 0;
}

int (*gPsWrapperFeed)(const char* text, uint32_t length) = FeedInterpreter;

void EscapePsString(const char* text, char* out, int size) {
  int n = 0;
  // An escape takes four bytes and a terminator, so the loop asks for that room before each
  // character and cuts longer text instead of overrunning out.
  for (const unsigned char* p = (const unsigned char*)text; *p && n + 5 < size; ++p) {
    if (*p == '(' || *p == ')' || *p == '\\' || *p < 32 || *p > 126) n += snprintf(out + n, 5, "\\%03o", *p);
    else out[n++] = (char)*p;
  }
  out[n] = '\0';
}

int WritePsWrapper(int32_t* widthPix, int32_t* heightPix, int channels, int replacement) {
  const JobRecord& record = gJobRecord;
  const JobHeader& header = gJobHeader;
  bool plates = (record.kind & JOB_PLATE_FILES) != 0;
  bool rgb = (header.flags & JOBHDR_RGB) != 0;
  // A job without plate files and with fewer than four planes keeps its own plane count, whatever
  // channels says. Otherwise the least is four, except for three-channel RGB.
  int count = !plates && header.planes < 4 ? header.planes
              : rgb && channels == 3       ? 3
              : channels <= 4              ? 4
                                           : channels;
  bool separate = (record.kind & JOB_PLANAR_ROWS) && channels == 4;
  bool grey = (header.flags & JOBHDR_GREY) && !plates;
  double boxWidth = BoxSide(record.width, replacement), boxHeight = BoxSide(record.height, replacement);

  WrapperText out;
  if (!replacement) {
    char date[64];
    FormatDateTime(date, DATE_DATE | DATE_TIME, 2, nullptr);
    out.Add("%s %s", "%!PS-Adobe-2.0\r\n%%Creator: KVL, Inc.\r\n%%CreationDate:", date);
    out.Add("\r\n%s 0 0 %.2f %.2f\r\n%s", "%%BoundingBox:", boxWidth, boxHeight, "%%EndComments");
  }
  out.Add("%s\r\n", "\r\nsave\r\n10 dict begin");
  if (replacement) {
    // The placeholder is painted white while *widthPix still holds its size: 30000 becomes a
    // WidthPNT of 300.00. Only afterwards do both pointers take the pixel size, less the padding
    // counted in padX and padY.
    out.Add("%s %.2f %s\r\n%s %.2f %s\r\n%s\r\n", "/WidthPNT", *widthPix * 0.01, "def", "/HeightPNT",
            *heightPix * 0.01, "def",
            "1 setgray newpath 0 0 moveto WidthPNT dup 0 rlineto 0 HeightPNT rlineto neg 0 rlineto closepath fill");
    *widthPix = (int32_t)record.pixelWidth - header.padX;
    *heightPix = (int32_t)record.lines - header.padY;
  }
  if (record.kind & JOB_PAGE_DESCRIPTION) {
    if (replacement) out.Add("/showpage {} def\r\n");
    return gPsWrapperFeed(out.text.data(), (uint32_t)out.text.size());
  }

  // Planar rows need a string of one plane's width each. Interleaved rows hold all channels in one
  // string: 600 pixels of four channels take 2400 bytes.
  long width = *widthPix, full = separate ? width : width * count;
  out.Add("/%s %ld %s\r\n/%s %ld %s\r\n/%s %ld %s\r\n/%s %ld %s\r\n/%s %ld %s\r\n%.2f %.2f scale\r\n", "WidthPix",
          width, "def", "HeightPix", (long)*heightPix, "def", "FullWidth", full, "def", "RGBWidth", width * 3, "def",
          "StringSize", full, "def", boxWidth, boxHeight);

  if (rgb) {
    if (count <= 3) out.Add("%s %s\r\n", "/DeviceRGB", "setcolorspace");
    else AddDeviceN(&out, count, "/DeviceRGB", count - 3);
  } else if (grey) {
    out.Add("%s %s\r\n", "/DeviceGray", "setcolorspace");
  } else if (count == 4) {
    out.Add("%s %s\r\n", "/DeviceCMYK", "setcolorspace");
  } else {
    int names = count >= 5 && count <= 7 ? count : 8;
    AddDeviceN(&out, names, "/DeviceCMYK", names - 4);
  }

  static const char* const kStrings[4] = {"cstr", "mstr", "ystr", "kstr"};
  for (int i = 0; i < (separate ? 4 : 1); ++i) out.Add("/%s %s string %s\r\n", kStrings[i], "StringSize", "def");
  out.Add("%s\r\n", "<<\r\n/ImageType 1\r\n/Width WidthPix /Height HeightPix\r\n/BitsPerComponent 8");
  if (separate) {
    // The decode array inverts planar samples: byte 255 gives component 0 and byte 0 gives 1.
    out.Add("%s\r\n%s [", "/MultipleDataSources true\r\n/Decode [1 0 1 0 1 0 1 0]", "/DataSource");
    for (const char* name : kStrings) out.Add("{currentfile %s readstring pop}", name);
    out.Add("]\r\n");
  } else {
    if (rgb && count <= 3) out.Add("/Decode [0 1 0 1 0 1]");
    else if (grey) out.Add(header.photometric == 1 ? "/Decode [0 1]" : "/Decode [1 0]");
    else if (count <= 4) out.Add("/Decode [0 1 0 1 0 1 0 1]");
    else {
      out.Add("/Decode [");
      for (int i = 0; i < count; ++i) out.Add(" %s", "0 1");
      out.Add("]");
    }
    out.Add("\r\n%s ", "/DataSource");
    out.Add("{currentfile %s readstring pop}", "cstr");
    out.Add("\r\n");
  }
  // The matrix maps the unit square to pixels with y reversed, so the first row fed lands at the
  // top: 600 by 400 gives [600 0 0 -400 0 400].
  out.Add("/ImageMatrix %s 6 array astore\r\n", "WidthPix 0 0 HeightPix neg 0 HeightPix");
  // No text may be added behind this line, as the data procedures read on from currentfile and
  // would draw it as samples.
  out.Add(">> image\r\n");
  return gPsWrapperFeed(out.text.data(), (uint32_t)out.text.size());
}

int WritePsTrailer() {
  // end has to come first, because restore fails while a dictionary made after the save is still
  // on the dictionary stack.
  static const char kTrailer[] = "\r\nend restore\r\n";
  return gPsWrapperFeed(kTrailer, sizeof kTrailer - 1);
}
