// The Marlo Setup page of the Printer Settings sheet and the Marlo model
// tables behind it: which resolutions, dot types, microweaves and ink counts
// each of the eleven models offers, the rules that narrow the dot-type and
// microweave lists to what a resolution allows, and the values the Marlo
// driver reads (ExchangeMarloSettings, dialogs/Dialogs.h).
#pragma once
#include <windows.h>
#include <stdint.h>

struct ControlBinding;

enum {
    MARLO_MODELS = 11,       // model index = MarloModel - MARLO_FIRST_MODEL
    MARLO_RESOLUTIONS = 12,  // rows of kMarloResolutions
    MARLO_DOT_TYPES = 10,
    MARLO_WEAVES = 8,
    MARLO_INK_COUNTS = 4,
    MARLO_MEDIA_LISTS = 5,  // K60, Tundra, L30/L35, L40, L45
};

// One row of the resolution table.
struct MarloResolution {
    int32_t x, y;      // dpi
    int32_t variable;  // 1: variable dot sizes
};
extern const MarloResolution kMarloResolutions[MARLO_RESOLUTIONS];

// A list of indexes into a name table (resolutions, dot types, microweaves or
// ink counts), in list order.
struct MarloList {
    int count;
    int8_t items[MARLO_RESOLUTIONS];
};

// The model's capability lists (model index 0-10).
void GetMarloCapabilities(int model, MarloList* resolutions, MarloList* dots, MarloList* weaves,
                          MarloList* inks);
// The dot-type and microweave lists of a model at one of its resolutions
// (index into kMarloResolutions): its capability lists narrowed by the
// resolution rules.
void GetMarloResolutionLists(int model, int resolution, MarloList* dots, MarloList* weaves);

// Model features that enable page controls.
bool MarloHasRollAndSheet(int model);
bool MarloHasMicroFeed(int model);
bool MarloHasBorderless(int model);
// Media list of a model: its index among the five (-1 none) and its length.
int MarloMediaList(int model, int* length);

// The page's working copies (loaded and applied by ExchangeMarloSettings).
struct MarloWork {
    int32_t model;                     // MarloModel, 907-917
    int32_t cut;                       // MarloCut
    int32_t media[MARLO_MEDIA_LISTS];  // media codes of the K60, Tundra, L30/L35, L40, L45 (4760 none)
    int16_t rotation;                  // MarloK60Rotation, degrees
};
extern MarloWork gMarloWork;
// Media codes of the K60, Tundra and L30/L35 models (those of the L40 and
// L45 are the settings MarloL40Media and MarloL45Media).
extern int32_t gMarloK60Media, gMarloTundraMedia, gMarloL30Media;

// The page procedure of template 2477 ("Marlo Setup"). The page does not
// handle PSN_APPLY: the sheet's OK calls ApplyMarloPageSelections.
INT_PTR CALLBACK MarloSetupDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The page's binding table (18 rows) and its count.
extern ControlBinding gMarloPageBindings[];
extern const int gMarloPageBindingCount;
// The Marlo step of the sheet's OK (page may be null): notes a changed
// environment, makes the current model's pending microweave, bidirectional,
// borderless, feed, micro feed and black-ink entries active, applies the
// working copies (ExchangeMarloSettings(0)) and sets the working layout
// resolution to the model's.
void ApplyMarloPageSelections(HWND page);
// The change test of the printer pages' rows (918, 925-928, 931-934): sets
// gEnvironmentChanged when the row's setting changed. False for other rows.
bool MarkPrinterPageDirty(const ControlBinding* row);
