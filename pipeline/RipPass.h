// The RIP pass of an interpreted job: job set-up PostScript and feeding.
// RipJobFile itself is declared with the worker threads.
#pragma once
#include <stddef.h>
#include <stdint.h>

extern uint32_t gRipFeedChunkBytes; // bytes per fed chunk (at most 65,535)
extern int32_t gJobAntialias;       // the pass's copy of Antialias
extern int32_t gLayoutPrinterReady; // the pass prints a layout page of printer-ready items
// Fast separations of the pass: the plates of a pre-separated job go out
// plane by plane, screened into one-bit plate files (FastSeparations, not in
// display runs or conversions); the companion says they are on but held off
// (a separation pass). Both are cleared again when the run ends.
extern int32_t gFastSeparationsOn;
extern int32_t gFastSeparationsInhibited;

// The pass's fast-separation switches, set at its start. A separation pass
// sets both and screens in the band stage, not through the host.
void StartPassFastSeparations(void);
// Fast separations of a pre-separated pass go off (309 on the messages
// window) when colour management is on or the ink set has light inks: the
// plates would skip both.
void InhibitFastSeparationsForPass(void);

// The texts of the job set-up; each returns its length (0: no text).
int FormatOutputDeviceText(char* out, size_t size);
int FormatPageDeviceText(char* out, size_t size);
int FormatUserParamsText(char* out, size_t size);

// A print pass for the LightJet turns the current layout item a further
// quarter (gJobRotation and the item's rotations) unless it is turned
// already; the pass calls it before the job set-up.
void TurnItemForLightJet(void);

// The tile a pass prints turned (by 180 degrees with RotateTileColumns; its
// edges by a quarter turn for the LightJet, which prints every image turned
// a further quarter), put back by RestorePassTurnedTile when the pass ends.
struct TileTable;
struct PassTurnedTile {
  TileTable* table; // null: no tile turned
  int32_t tile;
  bool edgesTurned; // the edge bits were turned a quarter
  uint32_t position; // the tile's position word before the pass turned it
};
extern PassTurnedTile gPassTurnedTile;
void RestorePassTurnedTile();
