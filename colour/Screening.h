// Screening of ink rows by the Finish setting: stochastic threshold matrices
// and a 16 x 16 ordered dither (both packed 1 bit per pixel, most significant
// bit first, written in place over the channel's samples), error diffusion
// (colour/ErrorDiffusion.h), and two-pixels-per-byte packing for contone
// output.
#pragma once
#include <stdint.h>
#include "pipeline/PlaneRow.h"

enum {
  FINISH_NORMAL = 602,   // error diffusion
  FINISH_DRAFT = 603,    // ordered dither
  FINISH_SMOOTH = 604,   // threshold matrices
  FINISH_MATTE = 605,    // error diffusion for contone rows, else untouched
  FINISH_HALFTONE = 606  // as matte
};

// Eight 256 x 256 matrices, row after row, values 1..255 evenly spread. They
// are generated on first use (InitThresholdMatrices): one blue-noise ranking of
// the torus by progressive void filling, seen through the eight symmetries of
// the square with different offsets.
extern uint8_t gThresholdMatrices[8][256 * 256];
extern const uint8_t gOrderedDitherMatrix[16][16];
extern int gThresholdRowCounter; // 0..255
extern int gDitherRowCounter;    // 0..15
extern uint8_t gNibbleLevels[256];

void InitThresholdMatrices();

// Start and end of a page's screening: the error-diffusion screen of the page.
int StartJobScreening(int width);
void EndJobScreening();
// Screens one row in place by Finish; returns 1 when the row was screened.
int ScreenBandRow(PlaneRow *row);
// Called with every row ScreenBandRow is about to screen, its ink values as
// the colour stage left them (tools that show the inks; null: none).
typedef void (*ScreenRowObserver)(const PlaneRow *row);
extern ScreenRowObserver gScreenRowObserver;
void ResetScreenRowCounters();

// Threshold screening of C, M, Y, K and the present extra channels with the
// matrix of each channel (matrices[0..7] for C, M, Y, K, E5..E8) at matrix row
// counter. Returns 0, the row unchanged, when C, M, Y or K is missing.
int ThresholdScreenRow(PlaneRow *row, int counter, const uint8_t *const matrices[8]);
// The same with the job's matrices; advances the counter.
int ThresholdScreenPlanes(PlaneRow *row, int *counter);
int ScreenRowOrderedDitherPacked(PlaneRow *row);
int ScreenRowOrderedDither(PlaneRow *row);
void PackRowToNibbles(PlaneRow *row);
// The matrix numbers (1..8) of C, M, Y, K, E5..E8 for the job's ink group.
void GetThresholdMatrixNumbers(int numbers[8]);
