// Interim colour records bound to settings keys, for linking the settings
// tests; goes when the colour module's profile slots, curves and linearisation tables land.
#include "shell/SettingsNeighbours.h"

ProfileSlot gProfileSlots[13];
ColorCurve gColorCurves[19];
int32_t* gLinDataTables[8];
int32_t* gLinChromaTables[8];
int32_t* gLinChroma2Tables[8];
int32_t* gLinLabTables[8];
