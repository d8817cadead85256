// The "fileband" output device: its option string, its creation when a job
// selects it, its page set-up from the host's device values, and the band
// continuation that hands every rendered band to HostOutputBand.
#pragma once
#include <stdint.h>

struct InterpBandLoop;
struct InterpBandPage;

enum FilebandFormat {
    FILEBAND_FORMAT_SUN = 0,
    FILEBAND_FORMAT_TIFF = 1,
    FILEBAND_FORMAT_TIFFPACKBITS = 2,
    FILEBAND_FORMAT_TIFFLZW = 3,
    FILEBAND_FORMAT_TIFFG3 = 4,
    FILEBAND_FORMAT_TIFFG4 = 5,
    FILEBAND_FORMAT_JFIF = 6,
    FILEBAND_FORMAT_TARGA = 7,
    FILEBAND_FORMAT_HPLJ = 8,
};

enum { DEVCTL_SET_RASTER_FORMAT = 0x10504, DEVCTL_PAGE_SETUP = 0x10509 };

// What the option string asks for. "fileband;..." makes the plain device,
// "antialiased;...;supersample=N" the same device rendering antialiased.
struct FilebandOptions {
    int antialiased;        // the "antialiased" device
    int supersample;        // ";supersample=" (antialiased device only): samples per pixel and axis
    int ignoreBBox;         // ";ignorebbox"
    int autoBBox;           // ";autobbox"
    int discard;            // ";discard"
    double width, height;   // ";width=", ";height=": inches when positive, minus pixels otherwise
    double dpi;             // ";dpi="
    int bits;               // ";bits=" (as given)
    int format;             // FILEBAND_FORMAT_*
    char fileName[256];     // ";filename="
    char temp[256];         // ";temp="
};

struct FilebandDevice {
    char* fileNameTemplate; // points to the text after the record
    int32_t format;         // FILEBAND_FORMAT_*
    int32_t discard;        // 1: bands are not passed to the host
    int32_t pageStarted;    // 0 until the page's first band was set up; then 354
    int32_t reserved[2];
    float dpi;              // resolution of the dpi= option
    float pageWidth;        // points
    float pageHeight;       // points
    int32_t pixelsPerWord;  // 32 / bits
    int32_t roll;           // always 1
    int32_t ignoreBBox;
    int32_t autoBBox;
    int32_t formatLow;      // low five bits of the raster format word
    int32_t bits;           // bits per pixel of the device (8, 24, 32, 64 separated)
    int32_t widthPixels, heightPixels;
    int32_t alphaBits;      // antialiasing of the device (1 none)
    void* kitDevice;        // the kit's band device
};

extern int32_t gFilebandColorLayout;   // INTERP_LAYOUT_* of the last created device
extern int32_t gFilebandFirstBand;     // a band continuation ran since the last page set-up
extern int32_t gFilebandResolutionOverride[2];
extern FilebandDevice* gFilebandDevice; // the current device

// Parses "fileband;opt;opt=value..."; 1 when every option is known.
int ParseFilebandOptions(const char* text, FilebandOptions* options);
// Coverage bits of the interpreter's antialiasing for a supersample count:
// 1 (off) below 2, 2 for 2 and 3, 4 from 4 (the interpreter's most).
int FilebandAlphaBits(int supersample);
// The raster format word for a bit count (8, 24 or other).
uint32_t FilebandRasterFormat(int bits);

FilebandDevice* HostCreateFilebandDevice(const char* options);
int HostFilebandOpenPage(void* device);
int HostFilebandSetUpPage(void* device, InterpBandPage* page);
int HostFilebandBandDone(InterpBandLoop* loop);
int HostFilebandEndPage(void* device, int argument);
