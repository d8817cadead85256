// Stand-ins, for the layout tests only, of neighbours' state that the layout
// reads; each goes when its owner's definition lands.
#include <stdint.h>

int32_t gSpotScanMode;    // goes with the spot-colour collection
int32_t gContonePrinter;  // goes with the printer settings exchange
int32_t gLightJetOutput;  // goes with the printer settings exchange
int32_t gSlugHeightPx;    // goes with the slug pages
int32_t GetSlugReservedHeight() { return 0; } // goes with the slug pages
