// Least form of the printer family state, the ink-set queries and the
// printer-ready file readers: until the printer drivers are built every
// printer is a four-ink printer without light or spot inks, variable dots or
// doubled width, and no file is recognised as printer-ready.
#include "output/Output.h"
#include <initializer_list>

int gMarloDpiX, gMarloDpiY;
int gMarloVariableDots;
int gRolandFlags;
int gRolandDpiY;
int gMimakiFlags;
int gZelkoExtraChannels;

template <typename T> static void Clear(T* value, T to) {
  if (value) *value = to;
}

int QueryInkSetGroup(int32_t* extended, int32_t* seven, int32_t* eight, int32_t* alternative, int) {
  Clear(extended, 0);
  Clear(seven, 0);
  Clear(eight, 0);
  Clear(alternative, 0);
  return 0;
}

int IsZelkoAltInkMode() { return 0; }

int HasSpotInks(int, int, int, int, int, int* one, int* two, int* three, int* four) {
  Clear(one, 0);
  Clear(two, 0);
  Clear(three, 0);
  Clear(four, 0);
  return 0;
}

int HasLightInks(int, int, int, int, int* one, int* three, int* four) {
  Clear(one, 0);
  Clear(three, 0);
  Clear(four, 0);
  return 0;
}

int IsHexachromeInkSet(int, int, int, int) { return 0; }

int GetLightInkConversions(int, int, int, int, int* src1, int* src2, int* src3, int* src4, int* share2,
                           int* share3, int* share4) {
  for (int* source : {src1, src2, src3, src4}) Clear(source, -1);
  for (int* share : {share2, share3, share4}) Clear(share, 0);
  return 0;
}

int IsRasterWidthDoubled(int) { return 0; }

// Four-ink printers put out CMYK.
int GetColorOutputChannelCount() { return 4; }
int GetSpotProfileChannelCount(int, int, int, int) { return 0; }
int GetIndependentInkCount() { return 4; }

// Not built yet: no file is recognised as printer-ready, none is read.
int ScanPjlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanRtlFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ScanMarloFileHeader(ByteSource*, JobHeader*, uint8_t*, uint32_t, int*, uint32_t*, uint32_t*) { return 0; }
int ReadRtlFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
int ReadMarloFileBand(BandBuffer*, PlaneRow*, int32_t, int, uint8_t**) { return 0; }
