// Least form of the option-dialog services that start-up needs from dialog
// families not built yet: their working copies and copy routines.
#include "dialogs/Dialogs.h"

HWND gScaleRotDialog;
ColorAdjustmentBlock gColorAdjustmentBlock;
int gLayoutResolutionWork[2];

// Not built yet: the printer families keep no working copies.
void ExchangeRolandSettings(int) {}
void ExchangeQuorelSettings(int) {}
