// Settings value converters: each turns the variable of one settings key row
// into the text of its key (mode 1) and back (mode 0), with the row's count,
// scale, base and limit as parameters. Malformed text never fails: a value
// that cannot be read keeps its contents or falls back to the form's first
// entry, and numbers are clamped to the row's range.
#pragma once
#include "shell/Settings.h"

int32_t ConvertNumberSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertPrinterSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertOffsetSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertUnitSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertThresholdSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertKeywordSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertCurveSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertChoiceSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertPictureFolderSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertLayoutOrderSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertLayoutProcedureSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertSizeSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertResolutionPairSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertLegacyGreySetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertCropMarkSpaceSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertLegacyCutterSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertDisplayFontSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertNameListSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertLightInkTableSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertModelSelectionsSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertMediaCodeSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertProfileSlotSetting(int32_t ignored, SettingsKey* row, int32_t mode);
int32_t ConvertLinearisationTableSetting(int32_t ignored, SettingsKey* row, int32_t mode);

// Reads up to count numbers of the numbers form from text into values
// (32-bit or signed 16-bit), each x * scale rounded as the form rounds, plus
// offset, clamped to minimum..maximum. Returns how many numbers were read.
int ReadSettingNumbers(const char* text, void* values, int count, int is32, int scale, int32_t offset,
                       double minimum, double maximum);
// Writes count values (value - offset) in the numbers form into text.
void WriteSettingNumbers(char* text, const void* values, int count, int is32, int scale, int32_t offset);

// How the store calls the converters: set by LoadOrSaveSettings around a walk.
// gSettingsWritingMainFile is 1 while the main settings file is written, so
// that converters release what the program keeps only until shut-down (the
// picture folder atoms, the linearisation tables).
extern int gSettingsWritingMainFile;
// Linearisation settings tables (LinData..., LinChroma..., LinLAB... keys and
// the second chroma family), eight channels each: a count, then the values.
// One block holds them all; null until the first settings read.
extern int32_t* gLinDataTables[8];
extern int32_t* gLinChromaTables[8];
extern int32_t* gLinChroma2Tables[8];
extern int32_t* gLinLabTables[8];
// Frees the linearisation tables block (all table pointers become null).
void FreeLinearisationTables();
