/* The colour-management library "qmcms.dll": its records and entry points,
 * as the program sees them. The program loads the library at run time and
 * takes every entry by name (colour/ProfileSlots.cpp); nothing here includes
 * the native colour library.
 *
 * Every entry returns 0 for success, else an error code whose text
 * SpGetErrorText gives. Profile and transform handles are small non-zero
 * numbers into the library's own tables (0 = none). */
#pragma once
#include <windows.h>
#include <stdint.h>

/* One side of an evaluation: the pixels of one row (or lines rows). */
struct PixelLayout {
  uint32_t sampleFormat;  /* PIXEL_8BIT or PIXEL_16BIT (native byte order) */
  uint32_t pixels;        /* pixels per line */
  uint32_t lines;         /* lines, 1 here */
  uint32_t pixelStride;   /* bytes from one pixel of a channel to the next; 1 for planar data */
  uint32_t lineStride;    /* bytes from one line to the next */
  uint32_t channels;      /* 1 to 8 */
  uint8_t* channel[8];    /* the first `channels` used, the others 0 */
  uint32_t reserved[2];   /* 0 */
};

enum { PIXEL_8BIT = 1, PIXEL_16BIT = 5 };

/* Header values of a profile, four-character signatures with the first
 * character in the high byte. */
struct SpProfileHeader {
  uint32_t size;             /* bytes of the whole profile */
  uint32_t cmmType;
  uint32_t version;
  uint32_t deviceClass;      /* 'scnr', 'mntr', 'prtr', 'link', 'spac', 'abst', 'nmcl' */
  uint32_t colorSpace;       /* data colour space: 'RGB ', 'CMYK', 'GRAY', '6CLR', ... */
  uint32_t connectionSpace;  /* 'Lab ', 'XYZ ', or a link's output space */
  uint32_t renderingIntent;  /* 0..3 as stored */
  uint32_t reserved[9];
};

/* One tag read from a profile; the library owns the memory until SpTagFree. */
struct SpTagRecord {
  uint32_t signature;
  uint32_t size;       /* bytes of data */
  char* text;          /* text tags ('desc', 'cprt', ...): NUL-terminated ASCII, else 0 */
  uint8_t* data;       /* the tag's raw bytes */
};

enum {
  SP_DIRECTION_SOURCE = 1,       /* the profile as the source of a transform */
  SP_DIRECTION_DESTINATION = 2   /* the profile as its destination */
};

/* Error codes. */
enum {
  SP_OK = 0,
  SP_ERROR_ARGUMENT = 501,       /* a bad handle, pointer or value */
  SP_ERROR_MEMORY = 502,
  SP_ERROR_NO_TRANSFORM = 503,   /* the transform is missing */
  SP_ERROR_PROFILE = 504,        /* the profile data is not a valid profile */
  SP_ERROR_FILE = 505,           /* the profile file cannot be read */
  SP_ERROR_LAYOUT = 506,         /* a layout does not fit the transform */
  SP_ERROR_BUILD = 507,          /* the transform cannot be built from its profiles */
  SP_ERROR_NO_TAG = 508,         /* the tag is absent */
  SP_ERROR_NOT_INITIALISED = 509
};

typedef int32_t(WINAPI* SpInitializeFn)(uint32_t* context, int32_t, int32_t);
typedef int32_t(WINAPI* SpTerminateFn)(uint32_t* context);
typedef int32_t(WINAPI* SpProfileLoadProfileFn)(uint32_t context, const char* path, int32_t, uint32_t* profile);
typedef int32_t(WINAPI* SpProfileLoadFromBufferFn)(uint32_t context, const void* data, uint32_t* profile);
typedef int32_t(WINAPI* SpProfileFreeFn)(uint32_t* profile);
typedef int32_t(WINAPI* SpProfileGetHeaderFn)(uint32_t profile, SpProfileHeader* header);
typedef int32_t(WINAPI* SpTagExistsFn)(uint32_t profile, uint32_t signature, int16_t* present);
typedef int32_t(WINAPI* SpTagGetByIdFn)(uint32_t profile, uint32_t signature, SpTagRecord* tag);
typedef int32_t(WINAPI* SpTagFreeFn)(SpTagRecord* tag);
typedef int32_t(WINAPI* SpXformGetFn)(uint32_t profile, int32_t intent, int32_t direction, uint32_t* transform);
typedef int32_t(WINAPI* SpCombineXformsFn)(int32_t count, const uint32_t* parts, uint32_t* result, uint32_t* extra, int32_t, int32_t);
typedef int32_t(WINAPI* SpEvaluateFn)(uint32_t transform, const PixelLayout* in, const PixelLayout* out, int32_t, int32_t);
typedef int32_t(WINAPI* SpXformFreeFn)(uint32_t* transform);
typedef int32_t(WINAPI* SpGetErrorTextFn)(int32_t code, int32_t size, char* buffer);
typedef int32_t(WINAPI* SpTagGetIdNameFn)(uint32_t signature, int32_t size, char* buffer);
