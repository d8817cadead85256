// PostScript image wrappers: the short program that makes the interpreter
// draw raster rows fed after it as an image (a raster job fed back for its
// second pass, or a picture replacing a placeholder).
#pragma once
#include <stdint.h>

// Where the wrapper's text goes: the interpreter's job input by default.
// Returns 0 when the job ended.
extern int (*gPsWrapperFeed)(const char* text, uint32_t length);

// Feeds the wrapper for the current job records. channels: 4 for a
// replacement, the output channel count for a fed-back raster. For a
// replacement, *widthPix and *heightPix give the placeholder's size in
// 1/100 pt and receive the picture's pixel size. 1 on success.
int WritePsWrapper(int32_t* widthPix, int32_t* heightPix, int channels, int replacement);
// The group of gInkChannelNames whose names a DeviceN wrapper gives its
// channels: the job's seven-ink, eight-ink or alternative group, else 0.
int WrapperInkGroup();
// The names a DeviceN wrapper gives its channels instead (8 entries), or
// null for those of the group.
extern const char* const* gPsWrapperChannelNames;
// Ends the wrapped program.
int WritePsTrailer();

// Writes text as a PostScript string body: '(', ')', '\' and bytes outside
// 32-126 as \ooo. out holds 4 x the text's length + 1.
void EscapePsString(const char* text, char* out, int size);
