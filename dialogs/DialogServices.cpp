// Least form of the option-dialog services that start-up needs: the working
// copies exist; the copy routines arrive with the dialogs.
#include "dialogs/Dialogs.h"

HWND gScaleRotDialog;
ColorAdjustmentBlock gColorAdjustmentBlock;
int gLayoutResolutionWork[2];

// Not built yet: the printer families keep no working copies.
void ExchangeMarloSettings(int) {}
void ExchangeRolandSettings(int) {}
void ExchangeQuorelSettings(int) {}
// Not built yet: the OUTOPTS dialog keeps no working copies.
void ExchangeOutOptsSettings(int) {}
