// The layout option dialogs: Multipage Job Options (MULTIPAGE), Layout
// Options (LAYOUTOPTS), Tiling Options (TILEOPTS), Step and Repeat Options
// (STEPREPEAT), Set Current Position (CHANGEPOSITION, CHANGEGRIDPOSITION) and
// Crop Box Size (CROPSIZE), with the exchange routines of the first three.
//
// Multipage, layout and tiling options edit working copies that wait for the
// end of a running job; the tile order and sizes, the step-and-repeat limits,
// the position and the crop box are bound to what they change and take
// effect at OK.
#include "dialogs/BindingRows.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "dialogs/SettingsWork.h"
#include "display/PreviewWindows.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <stdlib.h>
#include <string.h>

// Each dialog pairs a table of ControlBinding rows with a label list and a dialog procedure; a row
// joins a control to the dialog's value and its destination. The Exchange routines move settings
// between the active variables and the working copies, and the registrar at the end enters them in
// gDeferredExchanges. The multipage and position dialogs do more once closed: they compare values
// from before and after, change the layout items and request a refresh of the layout window. The
// crop dialog turns lengths into fractions of the page for gJobCrop.
MultipageWork gMultipageWork;
LayoutOptsWork gLayoutOptsWork;
TileOptsWork gTileOptsWork;
uint16_t gMultipageFlags;
char gMultipageRanges[257];

// Rows made with this carry 32-bit lengths with a scale of 100, the form in which sPosition and
// sCrop hold 1/100 pt. They have a lower limit but no handler.
#define LENGTH(id, value, working, minimum, section, key) \
  ROW(id, BIND_KIND_EDIT, value, working, BIND_LENGTH, 4, 100, minimum, 0, nullptr, section, key)
#define HINT(id) ROW(id, BIND_KIND_TEXT, nullptr, nullptr, 0, 2, 1, -1, 0, nullptr, nullptr, 0)
#define LABEL_AS(id, flags, text) {LABEL_CONTROL, flags, id, text}
// n is an offset into a run of strings, so the order of the F_ names below must match the order of
// those strings in the resources.
#define FIELD(id, n) {LABEL_CONTROL, LABEL_COLON, id, IDS_LAYOUTDLG_FIELD_FIRST + (n)}
// The field names of IDS_LAYOUTDLG_FIELD_FIRST.
enum { F_WIDTH, F_HEIGHT, F_LEFT, F_RIGHT, F_TOP, F_BOTTOM, F_IN, F_DOWN };

// This must stay above the tables: initialisers in one file run from top to bottom, and the rows
// copy this pointer.
static SettingsKey* const kMisc = SettingsSectionRow(IDS_SECTION_MISC);

// Indexes can outlive what they point at, so the layout, the range and the removed mark are
// checked before an item is used.
static bool IsUsableItem(int n) {
  return gCurrentLayout && n >= 0 && n < gCurrentLayout->itemCount && !(LayoutItemAt(n)->flags & ITEM_REMOVED);
}
// The current item when it is a page of a multipage job, else null.
static LayoutItem* CurrentMultipageItem() {
  if (!IsUsableItem(gCurrentLayoutItem)) return nullptr;
  LayoutItem* item = LayoutItemAt(gCurrentLayoutItem);
  // A multipage item of a single page counts as none, since there is nothing to choose from.
  return (item->flags & ITEM_MULTIPAGE) && item->pageCount > 1 ? item : nullptr;
}

// ---- Multipage Job Options -------------------------------------------------------

static MultipageWork sMulti; // the dialog's values
static bool sPagesDeleted;   // Delete All removed the pages (the dialog ended as Cancel)
static LoadNote sMultipageLoaded;

void ExchangeMultipageSettings(int load) {
  // The note can refuse an exchange; the working copy must not be written over the active settings
  // before it has been loaded.
  if (!sMultipageLoaded.Allows(load)) return;
  MultipageWork& w = gMultipageWork;
  if (load) {
    // Loading starts from all pages with an empty range text. MultipageDlgProc puts in the current
    // item's ranges when the dialog opens.
    w.choice = 1164;
    w.ranges[0] = 0;
    w.mode = LayoutMultipage[0] ? 1161 : 1162;
    w.flags &= ~MULTIPAGE_DELETED;
    return;
  }
  LayoutMultipage[0] = w.mode == 1161;
  if (w.choice == 1164)
    gMultipageFlags |= MULTIPAGE_ALL_PAGES;
  else
    gMultipageFlags &= ~MULTIPAGE_ALL_PAGES;
  lstrcpynA(gMultipageRanges, w.ranges, sizeof gMultipageRanges);
}

// The list ends at an entry whose first is -1, and a null list holds no page. Entries must ascend
// by first, because the search stops at the first one that starts after the page: with 2-4 and
// 8-9, page 6 passes the first entry, stops at the second and gives 0.
int IsPageInRangeList(int page, const PageRange* ranges) {
  for (int i = 0; ranges && ranges[i].first != -1; i++) {
    if (ranges[i].first > page) break;
    if (page <= ranges[i].last) return 1;
  }
  return 0;
}

int PageChoiceHandler(HWND dialog, ControlBinding* row, int phase) {
  // Both radio rows share one value, which takes the id of the button pressed. In the other phases
  // the stored value only decides what is checked and enabled.
  if (phase == 1 && row->value) StoreBindingNumber(row, row->value, row->controlId);
  int choice = row->value ? BindingNumber(row, row->value) : 1164;
  // The range edit and the controls beside it are usable only with choice 1165; a row without a
  // value counts as 1164, all pages.
  for (int id = 1166; id <= 1169; id++) EnableWindow(GetDlgItem(dialog, id), choice == 1165);
  CheckRadioButton(dialog, 1164, 1165, choice == 1165 ? 1165 : 1164);
  return 1;
}

// The typed text is replaced by its normal form once the entry is complete. Parsing must finish
// before formatting, because both work on the same buffer; the parsed entries live in the local
// array meanwhile.
int RangeTextHandler(HWND dialog, ControlBinding* row, int phase) {
  if (phase != 1 || !row->value) return 1;
  char* text = (char*)row->value;
  PageRange ranges[PAGE_RANGES_MAX + 1];
  const PageRange* parsed = ParsePageRanges(text, ranges);
  LayoutItem* item = CurrentMultipageItem();
  FormatPageRanges(gCurrentLayoutItem, text, BindingTextSize(row), parsed, false, item ? item->pageCount : 0);
  SetDlgItemTextA(dialog, row->controlId, text);
  // An empty result leaves no ranges to choose, so the focus moves to the button for all pages.
  if (!text[0]) SetFocus(GetDlgItem(dialog, 1164));
  return 1;
}

int DeleteAllPagesHandler(HWND dialog, ControlBinding*, int) {
  LayoutItem* item = CurrentMultipageItem();
  if (!item) return 1;
  char path[256];
  // Path and page count are copied first, because removing pages can take away the item they come
  // from.
  lstrcpynA(path, item->path, sizeof path);
  int pages = item->pageCount;
  if (ShowMessageBox(gResourceInstance, dialog, IDS_REMOVE_ALL_PAGES, IDS_CAPTION_MULTIPAGE, path,
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 1;
  for (int page = 0; page < pages; page++)
    while (FindLayoutItemForPage(path, nullptr, page, false) && RemovePageFromLayouts(path, page, false)) {
    }
  gMultipageWork.flags |= MULTIPAGE_DELETED;
  sPagesDeleted = true;
  // The message is posted, not sent, so this handler returns before the dialog closes.
  // ShowMultipageDialog tells this ending from a plain Cancel by sPagesDeleted.
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  return 1;
}

// Radio rows of one group share the same value and carry the group's first and last id as their
// range. The values are those ids, which is why the code compares with 1161, 1164 or 1165.
static ControlBinding kMultipageTable[] = {
    RADIO(1161, &sMulti.mode, &gMultipageWork.mode, 2, 1161, 1162, nullptr, kMisc, IDS_KEY_LayoutMultipage),
    RADIO(1162, &sMulti.mode, &gMultipageWork.mode, 2, 1161, 1162, nullptr, kMisc, IDS_KEY_LayoutMultipage),
    RADIO(1164, &sMulti.choice, &gMultipageWork.choice, 2, 1164, 1165, PageChoiceHandler, nullptr, 0),
    RADIO(1165, &sMulti.choice, &gMultipageWork.choice, 2, 1164, 1165, PageChoiceHandler, nullptr, 0),
    ROW(1166, BIND_KIND_EDIT, sMulti.ranges, gMultipageWork.ranges, BIND_TEXT, 2, 1, -1, 256, RangeTextHandler,
        nullptr, 0),
    BUTTON(1170, DeleteAllPagesHandler),
    HINT(1167),
    HINT(1168),
};
static_assert(COUNT(kMultipageTable) == 8, "MULTIPAGE binds 8 rows");

static const DialogLabel kMultipageLabels[] = {
    TITLE(IDS_TITLE_MULTIPAGE),
    LABEL(1161, IDS_MULTIPAGE_LABEL_FIRST + 0), LABEL(1162, IDS_MULTIPAGE_LABEL_FIRST + 1),
    LABEL(1163, IDS_MULTIPAGE_LABEL_FIRST + 2), LABEL(1164, IDS_MULTIPAGE_LABEL_FIRST + 3),
    LABEL_AS(1165, LABEL_UPPER_FIRST, IDS_MULTIPAGE_LABEL_FIRST + 4), LABEL(1167, IDS_MULTIPAGE_LABEL_FIRST + 5),
    LABEL(1168, IDS_MULTIPAGE_LABEL_FIRST + 6), LABEL(1169, IDS_MULTIPAGE_LABEL_FIRST + 7),
    LABEL(1170, IDS_MULTIPAGE_LABEL_FIRST + 8), STANDARD_BUTTONS,
};

static INT_PTR CALLBACK MultipageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    BeginTableDialog(dialog, 129, kMultipageLabels, COUNT(kMultipageLabels), kMultipageTable,
                     COUNT(kMultipageTable), 0);
    // 256 characters and the ending null just fill the 257 bytes of gMultipageRanges.
    SendDlgItemMessageA(dialog, 1166, EM_LIMITTEXT, 256, 0);
    LayoutItem* item = CurrentMultipageItem();
    MultipageWork& w = gMultipageWork;
    w.ranges[0] = 0;
    // The text is made from the item itself, not from a parsed list. If it comes out empty, the
    // choice falls back to all pages. Both go into the working copy before ShowTableDialog, so
    // that the rows can show them.
    if (item) FormatPageRanges(gCurrentLayoutItem, w.ranges, sizeof w.ranges, nullptr, true, 0);
    w.choice = item && w.ranges[0] ? 1165 : 1164;
    ShowTableDialog(dialog, kMultipageTable, COUNT(kMultipageTable));
    // Without a multipage item only the general choice 1161 or 1162 stays usable.
    if (!item)
      for (int id = 1163; id <= 1170; id++) EnableWindow(GetDlgItem(dialog, id), FALSE);
    return TRUE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kMultipageTable, COUNT(kMultipageTable));
}

// A new item for page of the file of item from (path, title, job record and
// header, scales, crop and extents), kept as a one-item saved layout.
static int AddPageItem(const LayoutItem& from, int page) {
  // The item starts as zeros, and only what belongs to the file and its scaling is copied.
  // Position, tiling and grid cell are left behind, since they belong to the page that was placed.
  LayoutItem* item = (LayoutItem*)calloc(1, sizeof(LayoutItem));
  if (!item) return 0;
  memcpy(item->path, from.path, sizeof item->path);
  item->nameOffset = from.nameOffset;
  item->title = from.title;
  item->flags = (from.flags & (ITEM_HAS_TITLE | ITEM_CROPPED | ITEM_INDEPENDENT_SCALES)) | ITEM_MULTIPAGE;
  item->jobRecord = from.jobRecord;
  item->jobHeader = from.jobHeader;
  item->scaleX = from.scaleX, item->scaleXSet = from.scaleXSet;
  item->scaleY = from.scaleY, item->scaleYSet = from.scaleYSet;
  item->enteredScale[0] = from.enteredScale[0], item->enteredScale[1] = from.enteredScale[1];
  item->rotation = from.rotation, item->setRotation = from.setRotation;
  item->crop = from.crop, item->appliedCrop = from.appliedCrop, item->savedCrop = from.savedCrop;
  item->pageExtent = from.pageExtent;
  item->pageIndex = page;
  item->pageCount = from.pageCount;
  // Zero would be a valid index in these fields, so "none" has to be written as -1.
  item->gridCell = -1;
  item->tileTableOwner = -1;
  item->duplicateOf = -1;
  memset(&item->band, 0xFF, sizeof item->band);
  int saved = SaveLayoutToList(false, item);
  // The item is freed whether or not saving worked, so this function stays its owner; the result
  // only says if the page was added.
  free(item);
  return saved;
}

// Places exactly the pages of the current item's job that the typed ranges
// name; 1 when anything changed.
static int ApplyPageRanges() {
  LayoutItem* current = CurrentMultipageItem();
  if (!current) return 0;
  // The whole item is copied because its page may be among those removed below, while path, page
  // count and scales are needed to the end of the loop.
  LayoutItem from = *current; // the current item may go
  PageRange ranges[PAGE_RANGES_MAX + 1];
  const PageRange* list = gMultipageWork.choice == 1165 ? ParsePageRanges(gMultipageWork.ranges, ranges) : nullptr;
  // A missing list and an empty one both mean every page, so a text that can't be read as ranges
  // doesn't remove the job from the layout.
  bool all = !list || list[0].first == -1;
  if (!all) {
    char text[257];
    FormatPageRanges(gCurrentLayoutItem, text, sizeof text, list, false, from.pageCount);
    all = !text[0]; // the ranges cover every page
  }
  // The exchange that ran before set this flag from the radio choice alone; here typed ranges that
  // cover the whole job are treated the same.
  if (all) gMultipageFlags |= MULTIPAGE_ALL_PAGES;
  int changed = 0;
  // Only pages whose state differs from the wish are touched. In a job of 5 pages with 0 and 1
  // placed and 1-2 wanted, counted from 0, page 0 is removed, 1 stays, 2 is added, and 3 and 4 are
  // passed over.
  for (int page = 0; page < from.pageCount; page++) {
    bool wanted = all || IsPageInRangeList(page, list);
    LayoutItem* item = nullptr;
    bool placed = FindLayoutItemForPage(from.path, &item, page, false) != 0;
    if (placed && !wanted) {
      changed |= RemovePageFromLayouts(from.path, page, false);
    } else if (!placed && wanted) {
      // The lookup is repeated with its last argument true. An item found this way is brought back
      // by clearing its removed mark, which keeps its other data; only when none is found is a new
      // one made.
      if (FindLayoutItemForPage(from.path, &item, page, true) && item) {
        item->flags &= ~ITEM_REMOVED;
        changed = 1;
      } else {
        changed |= AddPageItem(from, page);
      }
    }
  }
  // The current item may be one of those just removed, so the index moves to the first item in
  // that case.
  if (!IsUsableItem(gCurrentLayoutItem)) gCurrentLayoutItem = FindFirstLayoutItem();
  return changed;
}

int ShowMultipageDialog() {
  sPagesDeleted = false;
  // The mode and the kind of the current item are noted before the dialog, because both can be
  // different when it returns.
  int16_t mode = LayoutMultipage[0];
  bool multipageItem = CurrentMultipageItem() != nullptr;
  // No exchange routine is passed; it is called below, so that the mode can be compared before and
  // after.
  INT_PTR result = RunOptionDialog("MULTIPAGE", MultipageDlgProc, nullptr, 0);
  if (ProcessingRuns()) return 1; // the end of the run applies the working copies
  ExchangeMultipageSettings(0);
  bool changed = mode != LayoutMultipage[0] || sPagesDeleted;
  // The ranges apply only after OK, only if a multipage item was current at opening, and not after
  // Delete All, which has already dealt with the pages.
  if (result == 1 && multipageItem && !sPagesDeleted && ApplyPageRanges()) changed = true;
  if (changed && gCurrentLayout) {
    // Removing pages can leave the current layout empty, so saved layouts are loaded until one has
    // items. A load that fails ends the loop.
    while (CountLayoutItems(nullptr) == 0 && gSavedLayouts)
      if (!LoadNextSavedLayout()) break;
    if (gSavedLayouts) NavigateSavedLayouts(VK_HOME);
    RepositionLayouts(false, false);
    RequestRefreshLayoutWindow();
  }
  // The info window may describe a file whose pages are gone, so it is closed.
  if (sPagesDeleted && gFileInfoWindow) DestroyWindow(gFileInfoWindow);
  return 1;
}

// ---- Layout Options --------------------------------------------------------------

static LayoutOptsWork sLayout;
// The LayoutProcedure choices 0-4 of combo 486.
static int32_t kProcedureIds[] = {IDS_LAYOUT_PROCEDURE_FIRST,     IDS_LAYOUT_PROCEDURE_FIRST + 1,
                                  IDS_LAYOUT_PROCEDURE_FIRST + 2, IDS_LAYOUT_PROCEDURE_FIRST + 3,
                                  IDS_LAYOUT_PROCEDURE_FIRST + 4, 0};
static char sProcedureText[256];
static LoadNote sLayoutOptsLoaded;

void ExchangeLayoutOptsSettings(int load) {
  if (!sLayoutOptsLoaded.Allows(load)) return;
  LayoutOptsWork& w = gLayoutOptsWork;
  ExchangeSetting(load, LayoutDirect, w.LayoutDirect);
  ExchangeSetting(load, LayoutDelete, w.LayoutDelete);
  ExchangeSetting(load, TooBigError, w.TooBigError);
  ExchangeSetting(load, PreciseLayoutPlacement, w.PreciseLayoutPlacement);
  ExchangeSetting(load, LayoutTop, w.LayoutTop);
  ExchangeSetting(load, LayoutOrder, w.LayoutOrder);
  ExchangeSetting(load, LayoutProcedure, w.LayoutProcedure);
  ExchangeSetting(load, LayoutAutoInc, w.LayoutAutoInc);
  // An empty template gets its default in the active setting before the copy is made, so that
  // setting and dialog agree.
  if (load && !LayoutTemplate[0]) lstrcpynA(LayoutTemplate, "layout", sizeof LayoutTemplate);
  ExchangeText(load, LayoutTemplate, w.LayoutTemplate);
}

static ControlBinding kLayoutOptsTable[] = {
    CHECK(484, &sLayout.LayoutDirect, &gLayoutOptsWork.LayoutDirect, 2, nullptr, kMisc, IDS_KEY_LayoutDirect),
    CHECK(485, &sLayout.LayoutDelete, &gLayoutOptsWork.LayoutDelete, 2, nullptr, kMisc, IDS_KEY_LayoutDelete),
    CHECK(488, &sLayout.TooBigError, &gLayoutOptsWork.TooBigError, 4, nullptr, kMisc, IDS_KEY_TooBigError),
    CHECK(491, &sLayout.PreciseLayoutPlacement, &gLayoutOptsWork.PreciseLayoutPlacement, 4, nullptr, kMisc,
          IDS_KEY_PreciseLayoutPlacement),
    TEXT_EDIT(489, sLayout.LayoutTemplate, gLayoutOptsWork.LayoutTemplate, 0, kMisc, IDS_KEY_LayoutTemplate),
    ROW(490, BIND_KIND_EDIT, &sLayout.LayoutAutoInc, &gLayoutOptsWork.LayoutAutoInc, 0, 2, 1, 0, 999, nullptr, kMisc,
        IDS_KEY_LayoutAutoInc),
    RADIO(478, &sLayout.LayoutTop, &gLayoutOptsWork.LayoutTop, 2, 478, 479, nullptr, kMisc, IDS_KEY_LayoutTop),
    RADIO(479, &sLayout.LayoutTop, &gLayoutOptsWork.LayoutTop, 2, 478, 479, nullptr, kMisc, IDS_KEY_LayoutTop),
    RADIO(480, &sLayout.LayoutOrder, &gLayoutOptsWork.LayoutOrder, 2, 480, 482, nullptr, kMisc, IDS_KEY_LayoutOrder),
    RADIO(481, &sLayout.LayoutOrder, &gLayoutOptsWork.LayoutOrder, 2, 480, 482, nullptr, kMisc, IDS_KEY_LayoutOrder),
    RADIO(482, &sLayout.LayoutOrder, &gLayoutOptsWork.LayoutOrder, 2, 480, 482, nullptr, kMisc, IDS_KEY_LayoutOrder),
    BUTTON(483, HandleSharedActionButton),
    ROW(486, BIND_KIND_COMBO, kProcedureIds, sProcedureText, BIND_STRING_IDS, 0, 1, 0, 5, OptionComboHandler, kMisc,
        IDS_KEY_LayoutProcedure),
};
static_assert(COUNT(kLayoutOptsTable) == 13, "LAYOUTOPTS binds 13 rows");
// The index of the combo row, which has to stay last or be renumbered here: ApplyLayoutProcedure
// and the dialog's opening code reach the row by it.
enum { ROW_PROCEDURE = 12 };

static const DialogLabel kLayoutOptsLabels[] = {
    TITLE(IDS_TITLE_LAYOUTOPTS),
    LABEL(484, IDS_LAYOUTOPTS_LABEL_FIRST + 0),  LABEL(485, IDS_LAYOUTOPTS_LABEL_FIRST + 1),
    LABEL(488, IDS_LAYOUTOPTS_LABEL_FIRST + 2),  LABEL(491, IDS_LAYOUTOPTS_LABEL_FIRST + 3),
    LABEL(3076, IDS_LAYOUTOPTS_LABEL_FIRST + 4), LABEL(3077, IDS_LAYOUTOPTS_LABEL_FIRST + 5),
    LABEL(3078, IDS_LAYOUTOPTS_LABEL_FIRST + 6), LABEL(3079, IDS_LAYOUTOPTS_LABEL_FIRST + 7),
    LABEL(478, IDS_LAYOUTOPTS_LABEL_FIRST + 8),  LABEL(479, IDS_LAYOUTOPTS_LABEL_FIRST + 9),
    LABEL(480, IDS_LAYOUTOPTS_LABEL_FIRST + 10), LABEL(481, IDS_LAYOUTOPTS_LABEL_FIRST + 11),
    LABEL(482, IDS_LAYOUTOPTS_LABEL_FIRST + 12), LABEL(483, IDS_LAYOUTOPTS_LABEL_FIRST + 13),
    LABEL(3080, IDS_LAYOUTOPTS_LABEL_FIRST + 14), STANDARD_BUTTONS,
};

// The combo's choice is the working LayoutProcedure.
static void ApplyLayoutProcedure(HWND, ControlBinding* table, int) {
  // The combo binds a list of string ids and a text, not the setting, so the number must be taken
  // from the row. Its width holds the chosen position: with a minimum of 0, position 3 becomes
  // procedure 3.
  gLayoutOptsWork.LayoutProcedure = (int16_t)(table[ROW_PROCEDURE].width + table[ROW_PROCEDURE].minimum);
}

static INT_PTR CALLBACK LayoutOptsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    BeginTableDialog(dialog, 18, kLayoutOptsLabels, COUNT(kLayoutOptsLabels), kLayoutOptsTable,
                     COUNT(kLayoutOptsTable), 0);
    int procedure = gLayoutOptsWork.LayoutProcedure;
    // A stored procedure outside 0 to 4 has no entry in the combo and is shown as the first one.
    kLayoutOptsTable[ROW_PROCEDURE].width = (uint16_t)(procedure >= 0 && procedure <= 4 ? procedure : 0);
    ShowTableDialog(dialog, kLayoutOptsTable, COUNT(kLayoutOptsTable));
    // Button 483 can't be pressed while a job runs.
    if (ProcessingRuns()) EnableWindow(GetDlgItem(dialog, 483), FALSE);
    SetFocus(GetDlgItem(dialog, 489));
    return FALSE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kLayoutOptsTable, COUNT(kLayoutOptsTable));
}

int ShowLayoutOptsDialog() {
  RunOptionDialog("LAYOUTOPTS", LayoutOptsDlgProc, ExchangeLayoutOptsSettings, 0);
  return 1;
}

// Refit: the layouts are placed again in the dialog's direction and order,
// which are not kept (the settings stay as they were).
int RefitWithDialogOrder(HWND) {
  // The first radio row of each group is enough, since all rows of a group point to the same
  // value. Reading it there gives the dialog's choice before OK has stored it.
  ControlBinding* top = FindBindingRow(kLayoutOptsTable, COUNT(kLayoutOptsTable), 478);
  ControlBinding* order = FindBindingRow(kLayoutOptsTable, COUNT(kLayoutOptsTable), 480);
  LayoutOptsWork& w = gLayoutOptsWork;
  int16_t savedTop = w.LayoutTop, savedOrder = w.LayoutOrder;
  w.LayoutTop = *(const int16_t*)top->value;
  w.LayoutOrder = *(const int16_t*)order->value;
  bool idle = !ProcessingRuns();
  int16_t activeTop = LayoutTop, activeOrder = LayoutOrder;
  // The active settings are switched only when no job runs; a running job reads them and keeps its
  // own direction and order.
  if (idle) LayoutTop = w.LayoutTop, LayoutOrder = w.LayoutOrder;
  RepositionLayouts(true, false);
  // Everything changed for the call is put back, so a later Cancel finds both the working copies
  // and the settings as they were.
  w.LayoutTop = savedTop, w.LayoutOrder = savedOrder;
  if (idle) LayoutTop = activeTop, LayoutOrder = activeOrder;
  return 1;
}

// ---- Tiling Options --------------------------------------------------------------

static TileOptsWork sTileWork;
// Order and sizes have their own statics rather than a place in sTileWork, because their rows
// store directly into the active settings.
static int16_t sTileOrder;
static int32_t sTileSize[2], sMinimumTileSize[2];
static LoadNote sTileOptsLoaded;

// Gives one item index per distinct tile table, at most `most` and never over 64. Removed items,
// untiled ones and those that share a table are passed over. If items 0 and 1 use one table and
// item 2 another, the owners are 0 and 2.
int CollectRetileOwners(int* owners, int most) {
  int count = 0;
  const TileTable* tables[64];
  for (int i = 0; gCurrentLayout && i < gCurrentLayout->itemCount && count < most && count < 64; i++) {
    const LayoutItem* item = LayoutItemAt(i);
    if ((item->flags & (ITEM_REMOVED | ITEM_SHARES_TILE_TABLE)) || !(item->flags & ITEM_TILED) || !item->tileTable)
      continue;
    bool seen = false;
    for (int k = 0; k < count && !seen; k++) seen = tables[k] == item->tileTable;
    if (seen) continue;
    tables[count] = item->tileTable;
    owners[count++] = i;
  }
  return count;
}

void ExchangeTileOptsSettings(int load) {
  if (!sTileOptsLoaded.Allows(load)) return;
  TileOptsWork& w = gTileOptsWork;
  // The old value is kept because the exchange overwrites it, and only a change of TileToLayout
  // makes re-tiling necessary.
  int16_t tileToLayout = TileToLayout;
  ExchangeSetting(load, TileToLayout, w.TileToLayout);
  ExchangeSetting(load, RotateTileColumns, w.RotateTileColumns);
  ExchangeArray(load, TileOverlap, w.TileOverlap);
  ExchangeArray(load, TileTrim, w.TileTrim);
  if (load && !TileTemplate[0]) lstrcpynA(TileTemplate, "%f_%u", sizeof TileTemplate);
  if (load)
    lstrcpynA(w.TileTemplate, TileTemplate, sizeof w.TileTemplate);
  else
    lstrcpynA(TileTemplate, w.TileTemplate, sizeof w.TileTemplate);
  if (load || tileToLayout == TileToLayout) return;
  // The layout belongs to the user-interface thread: the end of a run hands
  // the re-tiling over to it.
  if (gMainWindow && GetWindowThreadProcessId(gMainWindow, nullptr) != GetCurrentThreadId()) {
    DWORD_PTR answer = 0;
    // The wait ends after 120000 ms, two minutes, so a main thread that doesn't answer can't hold
    // up the calling thread for good. SMTO_BLOCK keeps this thread from handling other messages
    // meanwhile.
    SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_TILING_OPTIONS, TILE_OPTIONS_RETILE, SMTO_BLOCK, 120000,
                        &answer);
    return;
  }
  RetileLayoutTables();
}

void RetileLayoutTables() {
  if (!gCurrentLayout || CountLayoutItems(nullptr) == 0) return;
  int owners[64];
  int count = CollectRetileOwners(owners, 64);
  // Re-tiling one table may lay the layouts out anew: each further table is
  // found again through an item that prints one of its tiles.
  TileTable* tables[64];
  // All table pointers are taken before the first re-tiling, because the item indexes in owners
  // may no longer fit afterwards. Only the first index is used as it stands; a table for which no
  // item is found later is skipped.
  for (int k = 0; k < count; k++) tables[k] = LayoutItemAt(owners[k])->tileTable;
  for (int k = 0; k < count; k++) {
    int n = k == 0 ? owners[0] : FindTileTableItem(tables[k]);
    if (n >= 0) RetileLayoutImage(n, true, false);
  }
}

// The overlap and trim rows take elements 0, 2, 1, 3, while their labels are listed left, right,
// top, bottom. Keep this crossed order, or the sides change places.
static ControlBinding kTileOptsTable[] = {
    RADIO(1001, &sTileOrder, &TileOrder, 2, 1001, 1002, nullptr, kMisc, IDS_KEY_TileOrder),
    RADIO(1002, &sTileOrder, &TileOrder, 2, 1001, 1002, nullptr, kMisc, IDS_KEY_TileOrder),
    CHECK(1004, &sTileWork.RotateTileColumns, &gTileOptsWork.RotateTileColumns, 2, nullptr, kMisc,
          IDS_KEY_RotateTileColumns),
    CHECK(1003, &sTileWork.TileToLayout, &gTileOptsWork.TileToLayout, 2, nullptr, kMisc, IDS_KEY_TileToLayout),
    LENGTH(1005, &sTileSize[0], &TileSize[0], 14400, kMisc, IDS_KEY_TileSize),
    LENGTH(1006, &sTileSize[1], &TileSize[1], 0, kMisc, IDS_KEY_TileSize),
    LENGTH(1007, &sTileWork.TileOverlap[0], &gTileOptsWork.TileOverlap[0], 0, kMisc, IDS_KEY_TileOverlap),
    LENGTH(1008, &sTileWork.TileOverlap[2], &gTileOptsWork.TileOverlap[2], 0, kMisc, IDS_KEY_TileOverlap),
    LENGTH(1009, &sTileWork.TileOverlap[1], &gTileOptsWork.TileOverlap[1], 0, kMisc, IDS_KEY_TileOverlap),
    LENGTH(1010, &sTileWork.TileOverlap[3], &gTileOptsWork.TileOverlap[3], 0, kMisc, IDS_KEY_TileOverlap),
    LENGTH(1011, &sTileWork.TileTrim[0], &gTileOptsWork.TileTrim[0], 0, kMisc, IDS_KEY_TileTrim),
    LENGTH(1012, &sTileWork.TileTrim[2], &gTileOptsWork.TileTrim[2], 0, kMisc, IDS_KEY_TileTrim),
    LENGTH(1013, &sTileWork.TileTrim[1], &gTileOptsWork.TileTrim[1], 0, kMisc, IDS_KEY_TileTrim),
    LENGTH(1014, &sTileWork.TileTrim[3], &gTileOptsWork.TileTrim[3], 0, kMisc, IDS_KEY_TileTrim),
    LENGTH(1015, &sMinimumTileSize[0], &MinimumTileSize[0], 0, kMisc, IDS_KEY_MinimumTileSize),
    LENGTH(1016, &sMinimumTileSize[1], &MinimumTileSize[1], 0, kMisc, IDS_KEY_MinimumTileSize),
    ROW(1029, BIND_KIND_EDIT, sTileWork.TileTemplate, gTileOptsWork.TileTemplate, BIND_TEXT, 2, 1, -1, 64, nullptr,
        kMisc, IDS_KEY_TileTemplate),
};
static_assert(COUNT(kTileOptsTable) == 17, "TILEOPTS binds 17 rows");

static const DialogLabel kTileOptsLabels[] = {
    TITLE(IDS_TITLE_TILEOPTS),
    LABEL(1001, IDS_TILEOPTS_LABEL_FIRST + 0), LABEL(1002, IDS_TILEOPTS_LABEL_FIRST + 1),
    LABEL(1003, IDS_TILEOPTS_LABEL_FIRST + 2), LABEL(1004, IDS_TILEOPTS_LABEL_FIRST + 3),
    LABEL(3401, IDS_TILEOPTS_LABEL_FIRST + 4), LABEL(3404, IDS_TILEOPTS_LABEL_FIRST + 5),
    LABEL(3409, IDS_TILEOPTS_LABEL_FIRST + 6), LABEL(3414, IDS_TILEOPTS_LABEL_FIRST + 7),
    LABEL(3417, IDS_TILEOPTS_LABEL_FIRST + 8),
    FIELD(3402, F_WIDTH), FIELD(3403, F_HEIGHT), FIELD(3405, F_LEFT), FIELD(3406, F_RIGHT),
    FIELD(3407, F_TOP), FIELD(3408, F_BOTTOM), FIELD(3410, F_LEFT), FIELD(3411, F_RIGHT),
    FIELD(3412, F_TOP), FIELD(3413, F_BOTTOM), FIELD(3415, F_WIDTH), FIELD(3416, F_HEIGHT),
    STANDARD_BUTTONS,
};
static_assert(COUNT(kTileOptsLabels) == 25, "TILEOPTS has 25 labels");

static INT_PTR CALLBACK TileOptsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    BeginTableDialog(dialog, 91, kTileOptsLabels, COUNT(kTileOptsLabels), kTileOptsTable, COUNT(kTileOptsTable), 0);
    // A tile size that isn't set yet takes the image area. It is written to TileSize itself before
    // the rows are shown, so it also stays after Cancel.
    for (int axis = 0; axis < 2; axis++)
      if (TileSize[axis] < 1) TileSize[axis] = CurrImageArea[axis];
    // The template row has a size of 64, which leaves 63 characters and the ending null.
    SendDlgItemMessageA(dialog, 1029, EM_LIMITTEXT, 63, 0);
    ShowTableDialog(dialog, kTileOptsTable, COUNT(kTileOptsTable));
    return TRUE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kTileOptsTable, COUNT(kTileOptsTable));
}

int ShowTileOptsDialog() {
  RunOptionDialog("TILEOPTS", TileOptsDlgProc, ExchangeTileOptsSettings, 0);
  return 1;
}

// ---- Step and Repeat Options ------------------------------------------------------

static bool sStepRepeatShown; // the rows are shown: the limit buttons act
static HFONT sNoteFont;       // the note's light font

int StepRepeatRadioHandler(HWND dialog, ControlBinding* row, int) {
  int id = row->controlId;
  // The handler stores its own id in each phase, so the second button of a pair would select
  // itself while the rows are first being shown. The flag holds it back until the dialog is up.
  if (!row->value || (!sStepRepeatShown && id == row->maximum)) return 1;
  StoreBindingNumber(row, row->value, id);
  // The limit edit has the id after the pair's last button and is usable only with that button:
  // choosing 1182 enables 1183, choosing 1181 greys it.
  EnableWindow(GetDlgItem(dialog, row->maximum + 1), id == row->maximum); // 1183, 1186, 1189
  CheckRadioButton(dialog, row->minimum, row->maximum, id);
  return 1;
}

// In gStepRepeat the even elements hold the chosen button of each pair and the odd ones the limit
// belonging to it. Value and destination are the same variable, so ShowStepRepeatDialog has to
// undo what Cancel should not keep.
static ControlBinding kStepRepeatTable[] = {
    RADIO(1181, &gStepRepeat[0], &gStepRepeat[0], 2, 1181, 1182, StepRepeatRadioHandler, nullptr, 0),
    RADIO(1182, &gStepRepeat[0], &gStepRepeat[0], 2, 1181, 1182, StepRepeatRadioHandler, nullptr, 0),
    ROW(1183, BIND_KIND_EDIT, &gStepRepeat[1], &gStepRepeat[1], BIND_APPLY_DISABLED, 2, 1, 2, 0, nullptr, nullptr, 0),
    RADIO(1184, &gStepRepeat[2], &gStepRepeat[2], 2, 1184, 1185, StepRepeatRadioHandler, nullptr, 0),
    RADIO(1185, &gStepRepeat[2], &gStepRepeat[2], 2, 1184, 1185, StepRepeatRadioHandler, nullptr, 0),
    ROW(1186, BIND_KIND_EDIT, &gStepRepeat[3], &gStepRepeat[3], BIND_APPLY_DISABLED, 2, 1, 1, 0, nullptr, nullptr, 0),
    RADIO(1187, &gStepRepeat[4], &gStepRepeat[4], 2, 1187, 1188, StepRepeatRadioHandler, nullptr, 0),
    RADIO(1188, &gStepRepeat[4], &gStepRepeat[4], 2, 1187, 1188, StepRepeatRadioHandler, nullptr, 0),
    ROW(1189, BIND_KIND_EDIT, &gStepRepeat[5], &gStepRepeat[5], BIND_APPLY_DISABLED, 2, 1, 1, 0, nullptr, nullptr, 0),
    HINT(1190),
};
static_assert(COUNT(kStepRepeatTable) == 10, "STEPREPEAT binds 10 rows");

static const DialogLabel kStepRepeatLabels[] = {
    TITLE(IDS_TITLE_STEPREPEAT),
    LABEL(1181, IDS_STEPREPEAT_LABEL_FIRST + 0), LABEL(1182, IDS_STEPREPEAT_LABEL_FIRST + 1),
    LABEL(3501, IDS_STEPREPEAT_LABEL_FIRST + 2), LABEL_AS(3502, LABEL_UPPER_FIRST, IDS_STEPREPEAT_LABEL_FIRST + 3),
    LABEL(1184, IDS_STEPREPEAT_LABEL_FIRST + 4), LABEL(1185, IDS_STEPREPEAT_LABEL_FIRST + 5),
    LABEL(3503, IDS_STEPREPEAT_LABEL_FIRST + 6), LABEL_AS(3504, LABEL_UPPER_FIRST, IDS_STEPREPEAT_LABEL_FIRST + 7),
    LABEL(1187, IDS_STEPREPEAT_LABEL_FIRST + 8), LABEL(1188, IDS_STEPREPEAT_LABEL_FIRST + 9),
    LABEL(3505, IDS_STEPREPEAT_LABEL_FIRST + 10), LABEL(1190, IDS_STEPREPEAT_LABEL_FIRST + 11),
    STANDARD_BUTTONS,
};
static_assert(COUNT(kStepRepeatLabels) == 16, "STEPREPEAT has 16 labels");

static INT_PTR CALLBACK StepRepeatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    BeginTableDialog(dialog, 130, kStepRepeatLabels, COUNT(kStepRepeatLabels), kStepRepeatTable,
                     COUNT(kStepRepeatTable), 0);
    sStepRepeatShown = false;
    // Each opening starts with the first button of every pair, and limits below the minimum of
    // their rows are raised to it, so the greyed edits hold valid numbers.
    gStepRepeat[0] = 1181, gStepRepeat[2] = 1184, gStepRepeat[4] = 1187;
    if (gStepRepeat[1] < 2) gStepRepeat[1] = 2;
    if (gStepRepeat[3] < 1) gStepRepeat[3] = 1;
    if (gStepRepeat[5] < 1) gStepRepeat[5] = 1;
    // The item is noted at opening, when it is the one the user chose to repeat.
    gStepRepeatItem = gCurrentLayoutItem;
    ShowTableDialog(dialog, kStepRepeatTable, COUNT(kStepRepeatTable));
    // From here on a click on a limit button is accepted by StepRepeatRadioHandler.
    sStepRepeatShown = true;
    sNoteFont = SetLightDialogFont(dialog, 1190);
    SetFocus(GetDlgItem(dialog, 1181));
    return FALSE;
  }
  case WM_DESTROY:
    if (sNoteFont) DeleteObject(sNoteFont);
    sNoteFont = nullptr;
    sStepRepeatShown = false;
    return FALSE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kStepRepeatTable, COUNT(kStepRepeatTable));
}

int ShowStepRepeatDialog() {
  // The limits are gStepRepeat itself: OK stores them, Cancel leaves the
  // last values (the modes were set to fill at opening).
  int16_t before[6];
  memcpy(before, gStepRepeat, sizeof before);
  INT_PTR result = DialogBoxParamA(gResourceInstance, "STEPREPEAT", gMainWindow, StepRepeatDlgProc, 0);
  // Any result but 1 counts as Cancel, including the -1 of a dialog that could not be created. The
  // handler may already have written to gStepRepeat, so the old limits return.
  if (result != 1) {
    memcpy(gStepRepeat, before, sizeof before);
    gStepRepeat[0] = 1181, gStepRepeat[2] = 1184, gStepRepeat[4] = 1187;
  }
  return result == 1;
}

// ---- Set Current Position ---------------------------------------------------------

static int32_t sPosition[2];     // In, Down, 1/100 pt
// Item cells count from 0, with -1 for none, so 1 is added for showing and taken off again when
// storing.
static int32_t sGridCell;        // 1-based
static int16_t sCenterInCell;

int CenterInGridHandler(HWND dialog, ControlBinding* row, int) {
  // A centred item gets its position from the cell, so the two position edits are greyed while the
  // box is checked.
  BOOL free = !(row->value && BindingNumber(row, row->value));
  EnableWindow(GetDlgItem(dialog, 651), free);
  EnableWindow(GetDlgItem(dialog, 652), free);
  return 1;
}

// The two cell rows must come first: without grid cells the dialog procedure skips them by
// starting at row 2.
static ControlBinding kPositionTable[] = {
    ROW(653, BIND_KIND_EDIT, &sGridCell, &sGridCell, 0, 4, 1, 1, 1, nullptr, nullptr, 0),
    CHECK(654, &sCenterInCell, &sCenterInCell, 2, CenterInGridHandler, nullptr, 0),
    ROW(651, BIND_KIND_EDIT, &sPosition[0], &sPosition[0], BIND_LENGTH, 4, 100, -1, 0, nullptr, nullptr, 0),
    ROW(652, BIND_KIND_EDIT, &sPosition[1], &sPosition[1], BIND_LENGTH, 4, 100, -1, 0, nullptr, nullptr, 0),
};
static_assert(COUNT(kPositionTable) == 4, "CHANGEPOSITION binds 4 rows");
enum { ROW_GRID_CELL = 0 };

static const DialogLabel kPositionLabels[] = {
    TITLE(IDS_TITLE_CHANGEPOSITION),
    LABEL(3425, IDS_POSITION_LABEL_FIRST + 0), LABEL(654, IDS_POSITION_LABEL_FIRST + 1),
    FIELD(3426, F_IN), FIELD(3427, F_DOWN), LABEL(3428, IDS_POSITION_LABEL_FIRST + 2), OK_CANCEL,
};
static_assert(COUNT(kPositionLabels) == 8, "CHANGEPOSITION has 8 labels");

static INT_PTR CALLBACK ChangePositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlBinding* table = kPositionTable;
  // Without grid cells the template has no cell fields: those rows are left out.
  int first = lParam ? 0 : 2;
  if (message == WM_INITDIALOG) {
    // lParam carries the caller's argument only in WM_INITDIALOG. The start row is kept with the
    // window, where the later messages find it.
    SetWindowLongPtrA(dialog, DWLP_USER, first);
    BeginTableDialog(dialog, 0, kPositionLabels, COUNT(kPositionLabels), table, COUNT(kPositionTable), 0);
    int32_t cells = GridNum[0] * GridNum[1];
    // The highest cell number depends on the grid and is set at each opening; it never falls below
    // the row's minimum of 1.
    table[ROW_GRID_CELL].maximum = cells > 0 ? cells : 1;
    ShowTableDialog(dialog, table + first, COUNT(kPositionTable) - first);
    return TRUE;
  }
  first = (int)GetWindowLongPtrA(dialog, DWLP_USER);
  return CommonDialogMessage(dialog, message, wParam, lParam, table + first, COUNT(kPositionTable) - first);
}

// The item's position along axis, in the dialog's terms (1/100 pt, the
// permanent offset added; with grid cells from the cell's origin).
static int32_t ShownPosition(const LayoutItem* item, int axis, bool grid) {
  // The factor 100 comes before the conversion so that hundredths survive: 600 pixels at 300 dpi
  // become 60000, then 14400, which is 144 pt. An offset of 500 would show 149 pt.
  int32_t pixels = axis ? item->y : item->x;
  if (grid) pixels = OffsetFromGridCellOrigin(pixels, item->gridCell, true, axis);
  return PixelsToPoints(pixels * 100, (double)gOutputResolution[axis]) + PermanentOffset[axis];
}

// The refresh draws the layout from the stored values again, since the move didn't take place.
static void RefuseGridMove(UINT textId) {
  ShowMessageBox(gResourceInstance, gMainWindow, textId, IDS_CAPTION_GRIDS, nullptr, MB_OK | MB_ICONWARNING);
  RequestRefreshLayoutWindow();
}

int ShowChangePositionDialog() {
  bool grid = LayoutHasGridCells();
  LayoutItem* item = IsUsableItem(gCurrentLayoutItem) ? LayoutItemAt(gCurrentLayoutItem) : nullptr;
  sPosition[0] = sPosition[1] = 0;
  sGridCell = 1;
  if (item) {
    // An item outside any cell shows cell 1, and its position is then measured from the layout
    // instead of a cell.
    sGridCell = grid && item->gridCell >= 0 ? item->gridCell + 1 : 1;
    for (int axis = 0; axis < 2; axis++) sPosition[axis] = ShownPosition(item, axis, grid && item->gridCell >= 0);
  }
  sCenterInCell = grid && GridPosition == 5077;
  // The values as shown are kept, and only a difference from them moves the item. This avoids
  // rounding an untouched position through points and back to pixels.
  int32_t shown[2] = {sPosition[0], sPosition[1]};
  int32_t shownCell = sGridCell;
  DialogBoxParamA(gResourceInstance, grid ? "CHANGEGRIDPOSITION" : "CHANGEPOSITION", gMainWindow,
                  ChangePositionDlgProc, grid);
  // Cancel leaves the values as shown, which changes nothing.
  item = IsUsableItem(gCurrentLayoutItem) ? LayoutItemAt(gCurrentLayoutItem) : nullptr;
  if (!item) return 1;
  // Centring in a grid counts as a change even with equal numbers, because the place is then
  // worked out from the cell.
  bool changed = sPosition[0] != shown[0] || sPosition[1] != shown[1] || (grid && sCenterInCell);
  int32_t oldCell = item->gridCell, oldX = item->x, oldY = item->y;
  if (grid && sGridCell != shownCell) {
    int cell = sGridCell - 1;
    // The cell is checked before anything is written, so a refusal here needs no undoing.
    if (IsGridCellOccupied(cell)) {
      RefuseGridMove(IDS_GRID_CELL_TAKEN);
      return 1;
    }
    // The new cell must be in the item first: the loop below measures from its origin, and the fit
    // check that follows uses it too.
    item->gridCell = cell;
    changed = true;
  }
  if (!changed) return 1;
  int32_t* position[2] = {&item->x, &item->y};
  for (int axis = 0; axis < 2; axis++) {
    // The reverse of ShownPosition: the permanent offset is taken off, the points become pixels,
    // and with a cell its origin is added back.
    int32_t pixels = HundredthPointsToPixels(sPosition[axis] - PermanentOffset[axis], (int32_t)gOutputResolution[axis]);
    if (grid && item->gridCell >= 0)
      pixels = sCenterInCell ? ComputeGridCellCenterPos(item, axis)
                             : OffsetFromGridCellOrigin(pixels, item->gridCell, false, axis);
    *position[axis] = pixels;
  }
  // The fit can only be judged once both coordinates are set, so a failure puts the old position
  // and cell back together.
  if (grid && !CheckItemFitsGridCell(item)) {
    item->x = oldX, item->y = oldY, item->gridCell = oldCell;
    RefuseGridMove(IDS_GRID_DROP_OUTSIDE);
    return 1;
  }
  item->flags |= ITEM_POSITIONED;
  item->flags &= ~ITEM_SLUG_SHIFTED;
  RequestRefreshLayoutWindow();
  return 1;
}

// ---- Crop Box Size ---------------------------------------------------------------

static int32_t sCrop[4]; // width, height, in, down; 1/100 pt

static ControlBinding kCropSizeTable[] = {
    ROW(1333, BIND_KIND_EDIT, &sCrop[0], &sCrop[0], BIND_LENGTH, 4, 100, 0, 0, nullptr, nullptr, 0),
    ROW(1334, BIND_KIND_EDIT, &sCrop[1], &sCrop[1], BIND_LENGTH, 4, 100, 0, 0, nullptr, nullptr, 0),
    ROW(1331, BIND_KIND_EDIT, &sCrop[2], &sCrop[2], BIND_LENGTH, 4, 100, 0, 0, nullptr, nullptr, 0),
    ROW(1332, BIND_KIND_EDIT, &sCrop[3], &sCrop[3], BIND_LENGTH, 4, 100, 0, 0, nullptr, nullptr, 0),
};

static const DialogLabel kCropSizeLabels[] = {
    TITLE(IDS_TITLE_CROPSIZE),
    LABEL(3561, IDS_CROPSIZE_LABEL_FIRST + 0), LABEL(3562, IDS_CROPSIZE_LABEL_FIRST + 1),
    LABEL(3563, IDS_CROPSIZE_LABEL_FIRST + 2), FIELD(3564, F_WIDTH), FIELD(3565, F_HEIGHT),
    LABEL(3566, IDS_CROPSIZE_LABEL_FIRST + 3), FIELD(3567, F_IN), FIELD(3568, F_DOWN), OK_CANCEL,
};
static_assert(COUNT(kCropSizeLabels) == 11, "CROPSIZE has 11 labels");

static INT_PTR CALLBACK CropSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    BeginTableDialog(dialog, 0, kCropSizeLabels, COUNT(kCropSizeLabels), kCropSizeTable, COUNT(kCropSizeTable), 0);
    ShowTableDialog(dialog, kCropSizeTable, COUNT(kCropSizeTable));
    SetFocus(GetDlgItem(dialog, 1333));
    return FALSE;
  }
  return CommonDialogMessage(dialog, message, wParam, lParam, kCropSizeTable, COUNT(kCropSizeTable));
}

uint16_t CropBoxFraction(int32_t value, int32_t pageLength) {
  if (pageLength <= 0 || value <= 0) return 0;
  // The product needs 64 bits, because a page length in 1/100 pt times CROP_FULL can exceed 32.
  int64_t scaled = (int64_t)value * CROP_FULL;
  int64_t whole = scaled / pageLength;
  // The fraction is rounded to the nearest, with an exact half going down: on a length of 60, a
  // remainder of 31 gives 62 > 60 and rounds up, while 30 gives 60 and does not.
  if ((scaled % pageLength) * 2 > pageLength) whole++;
  return (uint16_t)(whole > CROP_FULL ? CROP_FULL : whole);
}

int StoreCropBoxSize(const int32_t values[4], const int32_t pageLength[2], ImageCropBox* box) {
  if (pageLength[0] <= 0 || pageLength[1] <= 0) return 0; // no page: the crop box stays
  // The four fractions are collected first and the box is replaced as a whole. Width and x are
  // measured against pageLength[0], height and y against pageLength[1]. ValidateCropBox then gets
  // the finished box.
  ImageCropBox typed;
  typed.width = CropBoxFraction(values[0], pageLength[0]);
  typed.height = CropBoxFraction(values[1], pageLength[1]);
  typed.x = CropBoxFraction(values[2], pageLength[0]);
  typed.y = CropBoxFraction(values[3], pageLength[1]);
  *box = typed;
  ValidateCropBox(box, false);
  return 1;
}

int ShowCropSizeDialog(HWND display, int item) {
  memset(sCrop, 0, sizeof sCrop);
  int32_t page[2] = {0, 0}, offset = 0;
  ComputeDisplayAxisScale(0, &page[0], &offset);
  ComputeDisplayAxisScale(1, &page[1], &offset);
  if (IsUsableItem(item)) {
    const LayoutItem* shown = LayoutItemAt(item);
    // A vertical scale of 0 stands for the horizontal one. A scale of 0 or CROP_FULL leaves the
    // length as it is.
    int32_t scale[2] = {shown->scaleX, shown->scaleY ? shown->scaleY : shown->scaleX};
    for (int axis = 0; axis < 2; axis++)
      if (scale[axis] && scale[axis] != CROP_FULL) page[axis] = ApplyScalePercent(page[axis], scale[axis]);
    // An odd rotation is a quarter turn, so width and height change places. This comes after
    // scaling, because the scales belong to the unturned axes: 612 by 792 pt is shown as 792 by
    // 612.
    if (shown->rotation & 1) {
      int32_t across = page[0];
      page[0] = page[1], page[1] = across;
    }
  }
  // The dialog starts with the whole page at 0, 0.
  sCrop[0] = page[0], sCrop[1] = page[1];
  // A marquee drawn in the display gives the box to start from.
  const ImageCropBox kept = gJobCrop;
  if (display && MarqueeToCropBox(display)) {
    const uint16_t fractions[4] = {gJobCrop.width, gJobCrop.height, gJobCrop.x, gJobCrop.y};
    // k & 1 picks the axis: width and x use page[0], height and y page[1]. Half of CROP_FULL on a
    // length of 61200 gives 30600, or 306 pt.
    for (int k = 0; k < 4; k++) sCrop[k] = (int32_t)((int64_t)fractions[k] * page[k & 1] / CROP_FULL);
  }
  INT_PTR result = DialogBoxParamA(gResourceInstance, "CROPSIZE", display ? display : gMainWindow, CropSizeDlgProc, 0);
  if (result != 1) {
    gJobCrop = kept;
    return 0;
  }
  StoreCropBoxSize(sCrop, page, &gJobCrop);
  if (display) InvalidateRect(display, nullptr, TRUE);
  return 1;
}

// ---- Registration --------------------------------------------------------------

static const struct LayoutDialogsRegistrar {
  // The constructor runs during static initialisation, so the routines are entered without any
  // call from a dialog. Only the layout options table is registered, because its procedure combo
  // needs ApplyLayoutProcedure to reach the working copy.
  LayoutDialogsRegistrar() {
    gDeferredExchanges[EXCHANGE_MULTIPAGE] = ExchangeMultipageSettings;
    gDeferredExchanges[EXCHANGE_LAYOUT_OPTS] = ExchangeLayoutOptsSettings;
    gDeferredExchanges[EXCHANGE_TILE_OPTS] = ExchangeTileOptsSettings;
    RegisterDialogTable({kLayoutOptsTable, DIALOG_KIND_LAYOUTOPTS, nullptr, nullptr, ApplyLayoutProcedure, nullptr});
  }
} kLayoutDialogsRegistrar;
