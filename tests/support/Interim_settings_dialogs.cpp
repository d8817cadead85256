// Interim colour adjustment block, for linking the settings tests; goes when the dialogs' one lands.
#include "shell/SettingsNeighbours.h"

ColorAdjustmentBlock gColorAdjustmentBlock;
