// Least form of the option-dialog services that start-up needs from dialog
// families not built yet: their working copies.
#include "dialogs/Dialogs.h"

HWND gScaleRotDialog;
ColorAdjustmentBlock gColorAdjustmentBlock;
