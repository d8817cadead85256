// The File Attributes dialog (SCALEROT): how one placed job is printed. The
// operator edits its scale in percent of the job's own size (width and
// height linked or independent), or the printed size as a length, its
// rotation in quarter turns and the copies; Print applies and asks for the
// job to be printed at once.
//
// The layout item keeps its scales in the stored form: 1/100 % of the job's
// pixels at the output resolution (10000 maps one job pixel onto one output
// pixel). The dialog shows and edits the physical form: 1/100 % of the job's
// own size. The two differ when the job's resolution is not the output's;
// ConvertScalesForResolution turns one into the other.
#include <windows.h>
#include <math.h>
#include <string.h>
#include <initializer_list>
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "layout/CutMarks.h"
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "pipeline/ReaderServices.h"
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"

#define COUNT(table) ((int)(sizeof table / sizeof table[0]))

// ---- Scale forms ---------------------------------------------------------------

// Resolution of one job axis in 1/100 dpi; 0 when the job states none.
static double JobAxisResolution(const JobHeader* header, const JobRecord* record, int jobAxis) {
  bool metric = (jobAxis ? record->heightUnit : record->widthUnit) == JOBUNIT_MM;
  if (metric && header) {
    double perUnit = jobAxis ? header->yResolution : header->xResolution;
    return InchesToCentimetres((int32_t)(perUnit * 1000));
  }
  return (double)(jobAxis ? record->yDpi : record->xDpi) * 100;
}

// Output resolution of the axis / job resolution of the job axis on it; 1
// when either is unknown or the job is printer-ready data (never converted).
static double ScaleRatio(const JobHeader* header, const JobRecord* record, int axis, int turned) {
  if (!record || (record->kind & JOB_PRINTER_READY)) return 1.0;
  double job = JobAxisResolution(header, record, turned ? 1 - axis : axis);
  double output = (double)gOutputResolution[axis] * 100;
  if (job <= 0 || output <= 0) return 1.0;
  return output / job;
}

int32_t ConvertScalesForResolution(int32_t* width, int32_t* height, int turned, const JobHeader* header,
                                   const JobRecord* record, int toPhysical) {
  int32_t* scales[2] = {width, height};
  for (int axis = 0; axis < 2; axis++) {
    double ratio = ScaleRatio(header, record, axis, turned);
    if (ratio == 1.0) continue;
    // 0 stands for 10000 in both forms; converted, it takes its real value.
    double value = *scales[axis] ? *scales[axis] : 10000;
    double tenths = toPhysical ? trunc(10.0 * value / ratio) : trunc(10.0 * value * ratio);
    *scales[axis] = DivideRounded((int32_t)fmin(tenths, 2147483647.0), 10);
  }
  return *height;
}

int32_t SizeToScalePercent(int32_t length, double resolution, int32_t jobLength, int32_t crop, int markRoom,
                           int horizontal) {
  double target = (double)gOutputResolution[horizontal ? 0 : 1] * 1000.0 * length / 72.0;
  if (markRoom && CropMarks) target = fmax(0.0, target - GetCutMarkMargin(&gCutMarkSettings, horizontal) * 10000.0);
  double source = jobLength * 0.01 / 72.0 * resolution;
  if (crop) source *= crop * 0.0001;
  if (source <= 0) return 0;
  return DivideRounded((int32_t)fmin(trunc(target / source), 2147483647.0), 10);
}

// Changes the other scale of the pair by the ratio of the changed one.
static void KeepScaleProportion(int32_t* other, int32_t oldScale, int32_t newScale) {
  if (oldScale <= 0) {
    *other = newScale;
    return;
  }
  double tenths = trunc(10.0 * (double)*other * newScale / oldScale);
  *other = DivideRounded((int32_t)fmin(tenths, 2147483647.0), 10);
}

// ---- The dialog's values ---------------------------------------------------------

namespace {

PrintRequest* sRequest;      // the request of the open dialog
int32_t sScale[2];           // width and height scale, physical form, 1/100 %
int32_t sShownScale[2];      // the same as last shown (the value before a read-back)
int32_t sSize[2];            // printed width and height, 1/100 pt
int16_t sIndependent;        // 596: width and height scaled independently
int16_t sIndependentWork;    // its working copy, from and into the item flag
int16_t sRotation;           // 589: the rotation being edited, degrees (or quarter turns)
int32_t sCopies;             // 247
char sTitle[256];            // 176
char sUnitText[256];         // the unit combo's selected text
HFONT sTitleFont, sUnderlineFont;

const int32_t kUnitNames[9] = {IDS_UNIT_NAME_FIRST + 0, IDS_UNIT_NAME_FIRST + 1, IDS_UNIT_NAME_FIRST + 2,
                               IDS_UNIT_NAME_FIRST + 3, IDS_UNIT_NAME_FIRST + 4, IDS_UNIT_NAME_FIRST + 5,
                               IDS_UNIT_NAME_FIRST + 6, IDS_UNIT_NAME_FIRST + 7, 0};

int ScaleRotControlHandler(HWND dialog, ControlBinding* row, int phase);
int IndependentScalingHandler(HWND dialog, ControlBinding* row, int phase);
int PrintOrDisplayButtonHandler(HWND dialog, ControlBinding* row, int phase);

// Columns: id, kind, value, working, flags, width, scale, minimum, maximum, handler.
#define ROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, nullptr, 0, nullptr}
#define INFO(id, flags) ROW(id, BIND_KIND_TEXT, nullptr, nullptr, flags, 0, 1, -1, 0, FormatItemInfoText)
#define BUTTON(id, handler) ROW(id, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, handler)
ControlBinding kScaleRotTable[] = {
    ROW(176, BIND_KIND_TEXT, sTitle, nullptr, BIND_TEXT, 0, 1, -1, 256, nullptr),
    INFO(183, BIND_LENGTH), INFO(184, BIND_LENGTH), INFO(186, BIND_LENGTH), INFO(187, BIND_LENGTH),
    INFO(189, 0), INFO(190, 0),
    // The working copies of the scales and the rotation are the item's, set at opening.
    ROW(576, BIND_KIND_EDIT, &sScale[0], nullptr, BIND_NUMBER, 4, 100, 0, 0, ScaleRotControlHandler),
    ROW(595, BIND_KIND_EDIT, &sScale[1], nullptr, BIND_NUMBER | BIND_APPLY_DISABLED, 4, 100, 0, 0,
        ScaleRotControlHandler),
    ROW(577, BIND_KIND_EDIT, &sSize[0], nullptr, BIND_LENGTH, 4, 100, 0, 0, ScaleRotControlHandler),
    ROW(578, BIND_KIND_EDIT, &sSize[1], nullptr, BIND_LENGTH, 4, 100, 0, 0, ScaleRotControlHandler),
    ROW(596, BIND_KIND_CHECK, &sIndependent, &sIndependentWork, 0, 2, 1, -1, 0, IndependentScalingHandler),
    BUTTON(579, ScaleRotControlHandler),
    ROW(589, BIND_KIND_BUTTON, &sRotation, nullptr, BIND_BUTTON_VALUE, 2, 1, -1, 0, ScaleRotControlHandler),
    BUTTON(590, ScaleRotControlHandler), BUTTON(591, ScaleRotControlHandler), BUTTON(592, ScaleRotControlHandler),
    ROW(583, BIND_KIND_COMBO, (void*)kUnitNames, sUnitText, BIND_STRING_IDS | BIND_TEXT, 0, 1, UNITS_POINTS, 8,
        OptionComboHandler),
    ROW(247, BIND_KIND_EDIT, &sCopies, nullptr, BIND_NUMBER, 4, 1, 0, 999, nullptr),
    BUTTON(597, PrintOrDisplayButtonHandler),
};
#undef BUTTON
#undef INFO
#undef ROW
const int kScaleRotRows = COUNT(kScaleRotTable);

ControlBinding* Row(int id) { return FindBindingRow(kScaleRotTable, kScaleRotRows, id); }

#define LABEL(id, offset) {LABEL_CONTROL, 0, id, IDS_SCALEROT_LABEL_FIRST + (offset)}
const DialogLabel kScaleRotLabels[] = {
    {LABEL_TITLE, 0, 0, IDS_TITLE_SCALEROT},
    LABEL(7400, 0), LABEL(7401, 1), LABEL(7402, 2), LABEL(7403, 3), LABEL(7404, 4),
    {LABEL_CONTROL, LABEL_UPPER_FIRST, 7405, IDS_SCALEROT_LABEL_FIRST + 5},
    LABEL(7406, 3), LABEL(7407, 4), LABEL(7408, 6), LABEL(7409, 14), LABEL(7410, 7), LABEL(596, 8),
    LABEL(7411, 9), LABEL(579, 10), LABEL(7412, 11), LABEL(7413, 12), LABEL(597, 13),
    {LABEL_CONTROL, 0, IDC_OPT_OK, IDS_LABEL_OK}, {LABEL_CONTROL, 0, IDCANCEL, IDS_LABEL_CANCEL},
    {LABEL_CONTROL, 0, IDC_OPT_HELP, IDS_LABEL_HELP},
};
#undef LABEL

LayoutItem* Item() { return sRequest ? sRequest->item : nullptr; }

bool Turned(int rotation) { return (NormalizeQuarterTurns(rotation, true) & 1) != 0; }

// The job's resolution differs from the output's on some axis (at the
// rotation being edited).
bool ResolutionsDiffer(int rotation) {
  if (!sRequest) return false;
  int turned = Turned(rotation);
  return ScaleRatio(sRequest->header, sRequest->record, 0, turned) != 1.0 ||
         ScaleRatio(sRequest->header, sRequest->record, 1, turned) != 1.0;
}

// The job's page length that lies on the output axis, and the crop extent
// there (1/100 %, 0 uncropped).
void AxisExtent(int axis, int32_t* length, int32_t* crop) {
  const LayoutItem* item = Item();
  int jobAxis = Turned(sRotation) ? 1 - axis : axis;
  *length = jobAxis ? (int32_t)item->pageExtent.height : (int32_t)item->pageExtent.width;
  const ImageCropBox& box = item->crop;
  bool cropped = box.width && box.height && !(box.width == CROP_FULL && box.height == CROP_FULL);
  *crop = cropped ? (jobAxis ? box.height : box.width) : 0;
}

int32_t Unscaled(int32_t scale) { return scale ? scale : 10000; }

// The printed length (1/100 pt) of an output axis at the edited scale.
int32_t PrintedLength(int axis) {
  int32_t length, crop;
  AxisExtent(axis, &length, &crop);
  double mils = Unscaled(sScale[axis]) * (double)length * 0.001 / 72.0;
  if (crop) mils *= crop * 0.0001;
  return MilsToHundredthPoints((int32_t)floor(mils + 0.5));
}

// The physical scale that prints length (1/100 pt) on the output axis.
int32_t ScaleForLength(int32_t length, int axis) {
  int32_t jobLength, crop;
  AxisExtent(axis, &jobLength, &crop);
  return SizeToScalePercent(length, gOutputResolution[axis], jobLength, crop, 0, axis == 0);
}

void ShowScales(HWND dialog) {
  for (int id : {576, 595, 577, 578}) ShowEditControl(dialog, Row(id));
  sShownScale[0] = sScale[0], sShownScale[1] = sScale[1];
}

void ShowScaleRotSizeTexts(HWND dialog) {
  for (int id : {183, 184, 186, 187, 189, 190}) ShowTextControl(dialog, Row(id));
}

void RefreshScaleRotSizeTexts(HWND dialog) { ShowScaleRotSizeTexts(dialog); }

void FocusOn(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control) PostMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)control, TRUE);
}

// With linked scales the height follows the width: the same value at equal
// resolutions, the same ratio otherwise.
void FollowWidth(int32_t oldWidth) {
  if (sIndependent) return;
  if (!ResolutionsDiffer(sRotation))
    sScale[1] = sScale[0];
  else
    KeepScaleProportion(&sScale[1], oldWidth, sScale[0]);
}

void ReadBackScale(HWND dialog, int id) {
  int axis = id == 576 ? 0 : 1;
  if (sScale[axis] == 0) sScale[axis] = 10000;
  if (axis == 0) {
    FollowWidth(sShownScale[0]);
    FocusOn(dialog, IsWindowEnabled(GetDlgItem(dialog, 595)) ? 595 : 577);
  } else {
    if (!sIndependent && ResolutionsDiffer(sRotation)) KeepScaleProportion(&sScale[0], sShownScale[1], sScale[1]);
    FocusOn(dialog, 577);
  }
}

void ReadBackSize(HWND dialog, int id) {
  int axis = id == 577 ? 0 : 1;
  int32_t scale = ScaleForLength(sSize[axis], axis);
  if (scale <= 0) scale = 10000;
  if (axis == 0 || (!sIndependent && !ResolutionsDiffer(sRotation))) {
    sScale[0] = scale;
    FollowWidth(sShownScale[0]);
  } else {
    sScale[1] = scale;
    if (!sIndependent) KeepScaleProportion(&sScale[0], sShownScale[1], sScale[1]);
  }
  FocusOn(dialog, id == 577 ? 578 : 596);
}

// Turns to the rotation of button id: a change between an even and an odd
// number of quarter turns exchanges width and height.
void Rotate(HWND dialog, int id) {
  int current = NormalizeQuarterTurns(sRotation, true);
  int wanted = id - 589;
  if (wanted == current) return;
  if ((wanted & 1) != (current & 1)) {
    int32_t width = sScale[0];
    sScale[0] = sScale[1];
    sScale[1] = width;
  }
  HWND old = gRotationButtonWindows[current] ? gRotationButtonWindows[current] : GetDlgItem(dialog, 589 + current);
  HWND now = gRotationButtonWindows[wanted] ? gRotationButtonWindows[wanted] : GetDlgItem(dialog, id);
  sRotation = (int16_t)(wanted * 90);
  if (old) DrawOrientationButton(old, nullptr, current, sRotation);
  if (now) DrawOrientationButton(now, nullptr, wanted, sRotation);
}

int ScaleRotControlHandler(HWND dialog, ControlBinding* row, int phase) {
  if (!Item()) return 0;
  int id = row->controlId;
  if (row->kind == BIND_KIND_EDIT) {
    if (phase == 0) {
      if (id == 577 || id == 578) sSize[id - 577] = PrintedLength(id - 577);
      return 1;
    }
    if (id == 576 || id == 595)
      ReadBackScale(dialog, id);
    else
      ReadBackSize(dialog, id);
  } else if (id == 579) { // Reset Scaling: the job's own size
    sScale[0] = sScale[1] = 10000;
  } else if (id >= 589 && id <= 592) {
    Rotate(dialog, id);
  } else {
    return 0;
  }
  if (!sIndependent && !ResolutionsDiffer(sRotation)) sScale[1] = sScale[0];
  ShowScales(dialog);
  ShowScaleRotSizeTexts(dialog);
  return 1;
}

int IndependentScalingHandler(HWND dialog, ControlBinding* row, int phase) {
  int16_t on = phase == 1 ? *(int16_t*)row->value : sIndependentWork;
  EnableWindow(GetDlgItem(dialog, 595), on != 0);
  if (phase == 1 && !on) {
    // The height follows the width again.
    sScale[1] = sScale[0];
    ShowScales(dialog);
    ShowScaleRotSizeTexts(dialog);
  }
  return 1;
}

int PrintOrDisplayButtonHandler(HWND dialog, ControlBinding*, int) {
  if (sRequest) sRequest->flags |= PRINTREQ_PRINT;
  PostMessageA(dialog, WM_COMMAND, IDC_OPT_OK, 0);
  return 1;
}

// OK: the rotation reaches the item and the shown scales are applied in the
// stored form at the new rotation; afterwards they are shown again.
void BeforeScaleRotRows(HWND, ControlBinding*, int) {
  if (!Item()) return;
  Item()->setRotation = sRotation;
  ConvertScalesForResolution(&sScale[0], &sScale[1], Turned(sRotation), sRequest->header, sRequest->record, 0);
}

void AfterScaleRotRows(HWND, ControlBinding*, int) {
  if (!Item()) return;
  ConvertScalesForResolution(&sScale[0], &sScale[1], Turned(sRotation), sRequest->header, sRequest->record, 1);
}

HFONT CopyDialogFont(HWND dialog, bool bold, bool underline) {
  LOGFONTA font;
  HFONT base = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
  if (!base || !GetObjectA(base, sizeof font, &font)) return nullptr;
  if (bold) font.lfWeight = FW_HEAVY;
  if (underline) font.lfUnderline = TRUE;
  return CreateFontIndirectA(&font);
}

void InitScaleRotDialog(HWND dialog, PrintRequest* request) {
  gScaleRotDialog = dialog;
  sRequest = request;
  LayoutItem* item = request->item;
  memset(gRotationButtonWindows, 0, sizeof gRotationButtonWindows);
  BeginTableDialog(dialog, 80, kScaleRotLabels, COUNT(kScaleRotLabels), kScaleRotTable, kScaleRotRows, 0);
  sTitleFont = CopyDialogFont(dialog, true, false);
  sUnderlineFont = CopyDialogFont(dialog, false, true);
  if (sTitleFont) SendDlgItemMessageA(dialog, 176, WM_SETFONT, (WPARAM)sTitleFont, FALSE);
  for (int id : {7401, 7402})
    if (sUnderlineFont) SendDlgItemMessageA(dialog, id, WM_SETFONT, (WPARAM)sUnderlineFont, FALSE);
  lstrcpynA(sTitle, (item->flags & ITEM_HAS_TITLE) && item->title ? item->title : item->path + item->nameOffset,
            sizeof sTitle);
  for (ControlBinding& row : kScaleRotTable)
    if (row.handler == FormatItemInfoText || row.handler == ScaleRotControlHandler) row.context = request;
  Row(576)->working = &item->scaleXSet;
  Row(595)->working = &item->scaleYSet;
  Row(589)->working = &item->setRotation;
  Row(247)->working = &request->copies;
  int units = ScalingUnits >= UNITS_POINTS && ScalingUnits <= UNITS_PIXELS ? ScalingUnits : UNITS_POINTS;
  Row(583)->width = (uint16_t)(units - UNITS_POINTS);
  gDialogUnit = (uint16_t)units;
  if (request->copies < 1) request->copies = 1;
  sIndependentWork = (item->flags & ITEM_INDEPENDENT_SCALES) ? 1 : 0;
  LoadControlValues(dialog, kScaleRotTable, kScaleRotRows);
  ConvertScalesForResolution(&sScale[0], &sScale[1], Turned(sRotation), request->header, request->record, 1);
  for (int32_t& scale : sScale) scale = Unscaled(scale); // shown as the 100 % it means
  gRefreshFileAttributeSizes = RefreshScaleRotSizeTexts;
  ShowDialogControls(dialog, kScaleRotTable, kScaleRotRows);
  SaveComboSelections(kScaleRotTable, kScaleRotRows);
  sShownScale[0] = sScale[0], sShownScale[1] = sScale[1];
  SetFocus(GetDlgItem(dialog, 576));
}

// The first owner-draw request makes the letter's font: fixed pitch, roman,
// 7/8 of the button's height (of its width for the odd ids).
INT_PTR DrawScaleRotButton(const DRAWITEMSTRUCT* item) {
  if (item->CtlID < 589 || item->CtlID > 592) return FALSE;
  if (!gRotationButtonFont) {
    int size = (item->CtlID & 1) ? item->rcItem.right - item->rcItem.left : item->rcItem.bottom - item->rcItem.top;
    gRotationButtonFont = CreateFontA(size - size / 8, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_ONLY_PRECIS,
                                      CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FIXED_PITCH | FF_ROMAN, "Courier New");
  }
  return DrawRotationButtonItem(item, Row(589));
}

void DestroyScaleRotDialog() {
  for (HFONT* font : {&sTitleFont, &sUnderlineFont, &gRotationButtonFont}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  memset(gRotationButtonWindows, 0, sizeof gRotationButtonWindows);
  if (sRequest)
    ConvertScalesForResolution(&sScale[0], &sScale[1], Turned(sRotation), sRequest->header, sRequest->record, 0);
  gRefreshFileAttributeSizes = nullptr;
}

INT_PTR CALLBACK ScaleRotDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: InitScaleRotDialog(dialog, (PrintRequest*)lParam); return FALSE;
  case WM_DRAWITEM: return DrawScaleRotButton((const DRAWITEMSTRUCT*)lParam);
  case WM_MOVE: RedrawRotationButtons(dialog, Row(589)); return FALSE;
  case WM_COMMAND: return HandleDialogCommand(dialog, wParam, lParam, kScaleRotTable, kScaleRotRows);
  case WM_WINDOWPOSCHANGING: KeepDialogAbovePreviews(dialog, (WINDOWPOS*)lParam); return FALSE;
  case WM_CLOSE: return HandleDialogCommand(dialog, IDCANCEL, 0, kScaleRotTable, kScaleRotRows);
  case WM_DESTROY: DestroyScaleRotDialog(); return FALSE;
  }
  return FALSE;
}

} // namespace

const ScaleRotEdit* CurrentScaleRotEdit(const PrintRequest* request) {
  static ScaleRotEdit edit;
  if (!gScaleRotDialog || !request || request != sRequest) return nullptr;
  edit.scale[0] = sScale[0], edit.scale[1] = sScale[1];
  edit.rotation = sRotation;
  return &edit;
}

int ShowScaleRotDialog(PrintRequest* request) {
  if (!request || !request->item || !request->record) return 0;
  LayoutItem* item = request->item;
  if (GridOn && item->gridCell >= 0) RestoreItemFromGridFit(item);
  if (item->scaleXSet == 10000) item->scaleXSet = 0;
  if (item->scaleYSet == 10000) item->scaleYSet = 0;
  RegisterDialogTable({kScaleRotTable, DIALOG_KIND_FILE_ATTRIBUTES, BeforeScaleRotRows, nullptr, AfterScaleRotRows,
                       nullptr});
  DialogBoxParamA(gResourceInstance, "SCALEROT", gMainWindow, ScaleRotDlgProc, (LPARAM)request);
  gScaleRotDialog = nullptr;
  sRequest = nullptr;
  // OK and Cancel alike: the item prints what is set.
  if (item->scaleXSet == 10000) item->scaleXSet = 0;
  if (item->scaleYSet == 10000) item->scaleYSet = 0;
  item->scaleX = item->scaleXSet;
  item->scaleY = item->scaleYSet;
  item->rotation = item->setRotation;
  int turned = Turned(item->setRotation);
  if (item->scaleXSet || item->scaleYSet) {
    item->enteredScale[0] = item->scaleXSet, item->enteredScale[1] = item->scaleYSet;
    ConvertScalesForResolution(&item->enteredScale[0], &item->enteredScale[1], turned, request->header,
                               request->record, 1);
  }
  if (sIndependentWork)
    item->flags |= ITEM_INDEPENDENT_SCALES;
  else
    item->flags &= ~ITEM_INDEPENDENT_SCALES;
  int32_t width = ComputeItemOutputExtent(item, request->header, request->record, 0);
  uint32_t flags = request->flags;
  UpdateQueueAfterJob(0, (uint32_t)width, (flags & PRINTREQ_PRINT) != 0, (flags & PRINTREQ_DISPLAY) != 0,
                      (flags & PRINTREQ_OTHER) != 0, 0, request->otherPosition, (flags & PRINTREQ_OTHER_DONE) != 0,
                      request->copies);
  return 1;
}

int RetargetScaleRotDialog(char* path, int otherPosition, int otherIsDone) {
  if (!gScaleRotDialog || !sRequest || !Item()) return 0;
  sRequest->flags |= PRINTREQ_OTHER;
  if (otherIsDone)
    sRequest->flags |= PRINTREQ_OTHER_DONE;
  else
    sRequest->flags &= ~PRINTREQ_OTHER_DONE;
  sRequest->otherPosition = otherPosition;
  const LayoutItem* item = Item();
  if (path) lstrcpynA(path, item->path, MAX_PATH);
  int32_t stored[2] = {sScale[0], sScale[1]};
  ConvertScalesForResolution(&stored[0], &stored[1], Turned(sRotation), sRequest->header, sRequest->record, 0);
  auto same = [](int32_t a, int32_t b) { return (a == 10000 ? 0 : a) == (b == 10000 ? 0 : b); };
  int16_t independent = (item->flags & ITEM_INDEPENDENT_SCALES) ? 1 : 0;
  if (!same(stored[0], item->scaleXSet)) return 1;
  if (NormalizeQuarterTurns(sRotation, true) != NormalizeQuarterTurns(item->setRotation, true)) return 1;
  if (!same(stored[1], item->scaleYSet)) return 1;
  return (sIndependent != 0) != (independent != 0) ? 1 : 0;
}
