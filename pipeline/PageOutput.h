// Page start and band hand-off: every interpreted page passes through here on
// its way to the band thread. HostBeginPage turns the device's page into the
// job records; HostOutputBand decides whether the page is wanted, packs each
// band into a BandBuffer and hands it to the band thread.
#pragma once
#include <stdint.h>

extern int32_t gPageOutputBegun;   // the first page of the pass began
extern int32_t gLaterPageBegun;    // a page after the first began in the pass
extern int32_t gPagesBegun;        // 0-based number of the page being rendered
extern int32_t gPageFirstBand;     // the page's first band is still to come
extern int32_t gPageLineCounter;   // page line of the next band's first row
extern intptr_t gBandCarryValue;   // carried value of the last band
extern int32_t gDeviceSeparations; // separated planes per band (0 composite)
extern int32_t gPageBitsPerPixel;
extern int32_t gPageTopSkipRows;   // rows cut at the top of the page
extern int32_t* gSelectedPages;    // wanted 0-based pages, ended by a negative value; or null

void HostBeginPage(int width, int height, int bits, int planes);
void HostOutputBand(int endLine, int startLine, uint8_t* data, uint32_t bytes);
// The one page (from 0) a pass of the current job outputs: a PDF pass's,
// or a PostScript pass's that wants one of its pages; -1 when it wants
// several (the display's, a selection's) or none.
int OnlyPageOfPass();
struct BandBuffer;
// The band thread adds the noise HostOutputBand left to it (screened
// output), before the band is used.
void AddPendingBandNoise(BandBuffer* band);
