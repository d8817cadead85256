// The Change Tiles dialog: the operator changes the tiling of the current job
// (the counts of columns and rows, the width and height of single tiles, the
// tiles to print and the restriction that keeps columns or rows aligned) on
// an edit copy of the tile table. A 4 x 4 window of tile fields, two per
// tile, scrolls over larger tilings by line and page; the tiles a resize
// changed show in red. A count change, Reset and Undo Tiling rebuild the
// table and fill the dialog again from a fresh copy; the backup of the table
// as it was at the opening survives every refill, so Cancel gives it back.
#include "dialogs/Dialogs.h"
#include "dialogs/DialogFramework.h"
#include "dialogs/DialogsInternal.h"
#include "display/PreviewWindows.h"
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "layout/Tiling.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>

enum {
  WINDOW_SIDE = 4,                                             // tiles across and down the field window
  FIELD_COUNT = IDC_CT_FIELD_LAST - IDC_CT_FIELD_FIRST + 1,    // two per tile of the window
  TILE_COUNT_MAX = 50,                                         // columns or rows the dialog accepts
  CHANGETILES_HELP = 133,
  STATE_FIRST_ROW_MASK = TILEEDIT_FIRST_COLUMN_MASK << TILEEDIT_FIRST_ROW_SHIFT,
};
static_assert(FIELD_COUNT == 2 * WINDOW_SIDE * WINDOW_SIDE, "two fields per tile of the window");

// The dialog's values.
static int16_t sColumns, sRows;          // the counts typed
static int16_t sRestrict;                // the restriction button chosen (1019-1021)
static int32_t sFieldValues[FIELD_COUNT]; // the fields' widths and heights, 1/100 pt
static int32_t sFieldTiles[FIELD_COUNT];  // record index each field shows, -1 none
static char sSelection[256];             // the tiles to print as typed

static int TileCountHandler(HWND dialog, ControlBinding* row, int phase);
static int TileSizeFieldHandler(HWND dialog, ControlBinding* row, int phase);
static int ResetTilingHandler(HWND dialog, ControlBinding* row, int phase);
static int TileRangeTextHandler(HWND dialog, ControlBinding* row, int phase);

// A row: control id, kind, value, working copy, flags, width, scale, minimum,
// maximum, handler.
#define ROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, nullptr, 0, nullptr}
#define FIELD(n) \
  ROW(IDC_CT_FIELD_FIRST + (n), BIND_KIND_EDIT, &sFieldValues[n], nullptr, BIND_LENGTH, 4, 100, -1, 0, \
      TileSizeFieldHandler)
#define FIELD_ROW(n) FIELD(n), FIELD(n + 1), FIELD(n + 2), FIELD(n + 3), FIELD(n + 4), FIELD(n + 5), FIELD(n + 6), FIELD(n + 7)

// Row 0 carries the edit copy in its context. The counts are limited to
// 1..50: a count of 0 would leave the even division of the image without a
// divisor.
static ControlBinding kChangeTilesTable[] = {
    ROW(IDC_CT_COUNT_HINT, BIND_KIND_TEXT, nullptr, nullptr, 0, 2, 1, -1, 0, nullptr),
    ROW(IDC_CT_COLUMNS, BIND_KIND_EDIT, &sColumns, nullptr, BIND_NUMBER, 2, 1, 1, TILE_COUNT_MAX, TileCountHandler),
    ROW(IDC_CT_ROWS, BIND_KIND_EDIT, &sRows, nullptr, BIND_NUMBER, 2, 1, 1, TILE_COUNT_MAX, TileCountHandler),
    ROW(IDC_CT_RESTRICT_ALL, BIND_KIND_RADIO, &sRestrict, &RestrictTileSize, BIND_APPLY_DISABLED, 2, 1,
        IDC_CT_RESTRICT_ALL, IDC_CT_RESTRICT_COLUMN, nullptr),
    ROW(IDC_CT_RESTRICT_ROW, BIND_KIND_RADIO, &sRestrict, &RestrictTileSize, 0, 2, 1, IDC_CT_RESTRICT_ALL,
        IDC_CT_RESTRICT_COLUMN, nullptr),
    ROW(IDC_CT_RESTRICT_COLUMN, BIND_KIND_RADIO, &sRestrict, &RestrictTileSize, 0, 2, 1, IDC_CT_RESTRICT_ALL,
        IDC_CT_RESTRICT_COLUMN, nullptr),
    FIELD_ROW(0), FIELD_ROW(8), FIELD_ROW(16), FIELD_ROW(24),
    ROW(IDC_CT_SELECTION, BIND_KIND_EDIT, sSelection, nullptr, BIND_TEXT, 2, 1, -1, (int32_t)sizeof sSelection,
        TileRangeTextHandler),
    ROW(IDC_CT_RESET, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, ResetTilingHandler),
    ROW(IDC_CT_UNDO_TILING, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, ResetTilingHandler),
};
#define COUNT(table) ((int)(sizeof table / sizeof table[0]))
static_assert(COUNT(kChangeTilesTable) == 41, "CHANGETILES binds 41 rows");
enum { FIRST_FIELD_ROW = 6 }; // index of the row of field 1033

#define LABEL(id, text, flags) {LABEL_CONTROL, flags, id, text}
#define LABEL_TEXT(n) (IDS_CHANGETILES_LABEL_FIRST + (n))
#define UPPER_COLON (LABEL_UPPER_FIRST | LABEL_COLON)
static const DialogLabel kChangeTilesLabels[] = {
    {LABEL_TITLE, 0, 0, IDS_TITLE_CHANGETILES},
    LABEL(3431, LABEL_TEXT(0), 0),
    LABEL(IDC_CT_COUNT_HINT, LABEL_TEXT(1), 0),
    LABEL(3432, LABEL_TEXT(2), UPPER_COLON),
    LABEL(3433, LABEL_TEXT(3), UPPER_COLON),
    LABEL(IDC_CT_RESTRICT_ALL, LABEL_TEXT(4), 0),
    LABEL(IDC_CT_RESTRICT_ROW, LABEL_TEXT(5), 0),
    LABEL(IDC_CT_RESTRICT_COLUMN, LABEL_TEXT(6), 0),
    LABEL(3434, LABEL_TEXT(7), 0),
    LABEL(1066, LABEL_TEXT(8), 0),
    LABEL(IDC_CT_WIDTH_LABEL_FIRST + 0, LABEL_TEXT(9), UPPER_COLON),
    LABEL(IDC_CT_WIDTH_LABEL_FIRST + 1, LABEL_TEXT(9), UPPER_COLON),
    LABEL(IDC_CT_WIDTH_LABEL_FIRST + 2, LABEL_TEXT(9), UPPER_COLON),
    LABEL(IDC_CT_WIDTH_LABEL_FIRST + 3, LABEL_TEXT(9), UPPER_COLON),
    LABEL(IDC_CT_HEIGHT_LABEL_FIRST + 0, LABEL_TEXT(10), UPPER_COLON),
    LABEL(IDC_CT_HEIGHT_LABEL_FIRST + 1, LABEL_TEXT(10), UPPER_COLON),
    LABEL(IDC_CT_HEIGHT_LABEL_FIRST + 2, LABEL_TEXT(10), UPPER_COLON),
    LABEL(IDC_CT_HEIGHT_LABEL_FIRST + 3, LABEL_TEXT(10), UPPER_COLON),
    LABEL(3435, LABEL_TEXT(11), 0),
    LABEL(3436, LABEL_TEXT(12), 0),
    LABEL(3437, LABEL_TEXT(13), 0),
    LABEL(IDC_OPT_OK, IDS_LABEL_OK, 0),
    LABEL(IDCANCEL, IDS_LABEL_CANCEL, 0),
    LABEL(IDC_CT_RESET, LABEL_TEXT(14), 0),
    LABEL(IDC_CT_UNDO_TILING, LABEL_TEXT(15), 0),
    LABEL(IDC_OPT_HELP, IDS_LABEL_HELP, 0),
};
static_assert(COUNT(kChangeTilesLabels) == 26, "CHANGETILES has 26 labels");

static TileEditCopy* EditCopy() { return (TileEditCopy*)kChangeTilesTable[0].context; }

static int FirstVisible(const TileEditCopy* copy, bool vertical) {
  return vertical ? (int)((copy->state & STATE_FIRST_ROW_MASK) >> TILEEDIT_FIRST_ROW_SHIFT)
                  : (int)(copy->state & TILEEDIT_FIRST_COLUMN_MASK);
}

static void SetFirstVisible(TileEditCopy* copy, bool vertical, int first) {
  if (vertical)
    copy->state = (copy->state & ~(uint32_t)STATE_FIRST_ROW_MASK) | ((uint32_t)first << TILEEDIT_FIRST_ROW_SHIFT);
  else
    copy->state = (copy->state & ~(uint32_t)TILEEDIT_FIRST_COLUMN_MASK) | (uint32_t)first;
}

// The record index of the tile at column, row: row by row, or with column
// order (TileOrder 1002) down each column first.
static int32_t TileAt(const TileEditCopy* copy, int column, int row) {
  int32_t i = column + row * (int32_t)copy->columns;
  if (TileOrder == 1002) i = (i % (int32_t)copy->columns) * (int32_t)copy->rows + i / (int32_t)copy->columns;
  return i;
}

static void EnableControls(HWND dialog, int first, int last, bool enable) {
  for (int id = first; id <= last; id++) EnableWindow(GetDlgItem(dialog, id), enable);
}

// Binds each tile field to the tile it shows in the window, or disables and
// empties it when that tile lies outside the tiling.
static void BindTileFields(HWND dialog, TileEditCopy* copy) {
  int firstColumn = FirstVisible(copy, false), firstRow = FirstVisible(copy, true);
  for (int e = 0; e < FIELD_COUNT; e++) {
    int column = (e / 2) % WINDOW_SIDE + firstColumn, row = (e / 2) / WINDOW_SIDE + firstRow;
    ControlBinding* binding = &kChangeTilesTable[FIRST_FIELD_ROW + e];
    bool inside = column < (int)copy->columns && row < (int)copy->rows;
    int32_t tile = inside ? TileAt(copy, column, row) : -1;
    if (tile >= (int32_t)copy->count) tile = -1;
    sFieldTiles[e] = tile;
    HWND field = GetDlgItem(dialog, binding->controlId);
    if (tile < 0) {
      binding->value = binding->working = nullptr;
      SetWindowTextA(field, "");
      EnableWindow(field, FALSE);
      continue;
    }
    TileRecord& record = gCurrentTileTable->records[tile];
    binding->value = &sFieldValues[e];
    binding->working = (e & 1) ? &record.height : &record.width;
    EnableWindow(field, TRUE);
  }
}

// The column (row) labels: "Column 3" onwards from the first visible line,
// each enabled with its Width and Height labels when that line exists.
static void ShowLineLabels(HWND dialog, const TileEditCopy* copy, bool vertical) {
  char word[64] = "";
  LoadStringA(gResourceInstance, vertical ? IDS_WORD_ROW : IDS_WORD_COLUMN, word, sizeof word);
  SetFirstLetterCase(word, 1, 0);
  int first = FirstVisible(copy, vertical), count = vertical ? (int)copy->rows : (int)copy->columns;
  for (int i = 0; i < WINDOW_SIDE; i++) {
    char text[80];
    snprintf(text, sizeof text, "%s %d", word, first + i + 1);
    int label = (vertical ? IDC_CT_ROW_LABEL_FIRST : IDC_CT_COLUMN_LABEL_FIRST) + i;
    SetDlgItemTextA(dialog, label, text);
    bool exists = first + i < count;
    EnableWindow(GetDlgItem(dialog, label), exists);
    if (!vertical) {
      EnableWindow(GetDlgItem(dialog, IDC_CT_WIDTH_LABEL_FIRST + i), exists);
      EnableWindow(GetDlgItem(dialog, IDC_CT_HEIGHT_LABEL_FIRST + i), exists);
    }
  }
}

// Re-shows the bound tile fields and, unless told not to, lists the fields
// of changed tiles (their change bit on the field's axis) for the red text.
static void ShowTileFields(HWND dialog, bool noHighlight) {
  TileEditCopy* copy = EditCopy();
  if (!copy) return;
  uint32_t listed = 0;
  for (int e = 0; e < FIELD_COUNT; e++) {
    ControlBinding* binding = &kChangeTilesTable[FIRST_FIELD_ROW + e];
    if (sFieldTiles[e] < 0) continue;
    ShowEditControl(dialog, binding);
    uint32_t bit = (e & 1) ? 2u : 1u;
    if (!noHighlight && (copy->changes[sFieldTiles[e]] & bit) && listed < copy->count)
      copy->highlights[listed++] = GetDlgItem(dialog, binding->controlId);
  }
  copy->highlights[listed] = nullptr;
  for (int e = 0; e < FIELD_COUNT; e++) InvalidateRect(GetDlgItem(dialog, IDC_CT_FIELD_FIRST + e), nullptr, TRUE);
}

static bool IsHighlighted(const TileEditCopy* copy, HWND field) {
  for (uint32_t i = 0; copy && i < copy->count && copy->highlights[i]; i++)
    if (copy->highlights[i] == field) return true;
  return false;
}

static void SetupScrollBar(HWND dialog, int id, int count) {
  HWND bar = GetDlgItem(dialog, id);
  bool scrolls = count > WINDOW_SIDE;
  SetScrollRange(bar, SB_CTL, 0, scrolls ? count - WINDOW_SIDE : 0, FALSE);
  SetScrollPos(bar, SB_CTL, 0, TRUE);
  EnableWindow(bar, scrolls);
}

// Moves the 4 x 4 window by a line or a page (a drag of the scroll box does
// not move it: the box goes back to the first visible line).
static void ScrollTileFields(HWND dialog, HWND scrollBar, int code, bool vertical) {
  TileEditCopy* copy = EditCopy();
  if (!copy) return;
  int a = FirstVisible(copy, vertical), n = vertical ? (int)copy->rows : (int)copy->columns;
  bool down = code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM;
  bool up = code == SB_LINEUP || code == SB_PAGEUP || code == SB_TOP;
  if (down && a + WINDOW_SIDE >= n) return;
  if (up && a == 0) return;
  int next = a;
  switch (code) {
  case SB_LINEUP: next = a - 1; break;
  case SB_LINEDOWN: next = a + 1; break;
  case SB_PAGEUP: next = a < WINDOW_SIDE ? 0 : a - WINDOW_SIDE; break;
  case SB_PAGEDOWN: next = a + 2 * WINDOW_SIDE - 1 > n - 1 ? n - WINDOW_SIDE : a + WINDOW_SIDE; break;
  case SB_TOP: next = 0; break;
  case SB_BOTTOM: next = n - WINDOW_SIDE; break;
  default: break; // thumb moves
  }
  next = std::max(0, next);
  SetScrollPos(scrollBar, SB_CTL, next, TRUE);
  SetFirstVisible(copy, vertical, next);
  BindTileFields(dialog, copy);
  ShowTileFields(dialog, false);
  ShowLineLabels(dialog, copy, vertical);
}

static void FocusControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control && IsWindowEnabled(control)) SetFocus(control);
}

// The copy's ten ranges of tiles to print from a parsed list (tiles past the
// tiling left out); a first of -1 ends them, -2 marks an unused pair.
static void StoreTileRanges(TileEditCopy* copy, const PageRange* ranges) {
  int used = 0;
  for (int i = 0; i < PAGE_RANGES_MAX; i++) copy->ranges[2 * i] = copy->ranges[2 * i + 1] = -2;
  for (; used < PAGE_RANGES_MAX && ranges[used].first >= 0 && ranges[used].first < (int32_t)copy->count; used++) {
    copy->ranges[2 * used] = ranges[used].first;
    copy->ranges[2 * used + 1] = std::min<int32_t>(ranges[used].last, (int32_t)copy->count - 1);
  }
  if (used < PAGE_RANGES_MAX) copy->ranges[2 * used] = -1;
}

// The tiles to print as the table selects them: the text and the copy's ranges.
static void LoadTileSelection(TileEditCopy* copy) {
  FormatTileSelection(gCurrentTileTable, sSelection, sizeof sSelection);
  PageRange ranges[PAGE_RANGES_MAX + 1];
  ParsePageRanges(sSelection, ranges);
  StoreTileRanges(copy, ranges);
}

static void InitChangeTilesDialog(HWND dialog, TileEditCopy* copy) {
  bool refill = (copy->state & TILEEDIT_REFILLING) != 0;
  gDialogUnit = (uint16_t)Units;
  gHelpContext = CHANGETILES_HELP;
  LoadDialogLabels(dialog, kChangeTilesLabels, COUNT(kChangeTilesLabels));
  kChangeTilesTable[0].context = copy;
  gTileEditCopy = copy;
  if (!refill) PlaceDialog(dialog);
  sColumns = (int16_t)copy->columns;
  sRows = (int16_t)copy->rows;
  BindTileFields(dialog, copy);
  LoadTileSelection(copy);
  ShowLineLabels(dialog, copy, false);
  ShowLineLabels(dialog, copy, true);
  SetupScrollBar(dialog, IDC_CT_HSCROLL, (int)copy->columns);
  SetupScrollBar(dialog, IDC_CT_VSCROLL, (int)copy->rows);
  LoadControlValues(dialog, kChangeTilesTable, COUNT(kChangeTilesTable));
  ShowDialogControls(dialog, kChangeTilesTable, COUNT(kChangeTilesTable));
  if (gCurrentTileTable && (gCurrentTileTable->flags & TILES_EDITED))
    EnableControls(dialog, IDC_CT_RESTRICT_ALL, IDC_CT_RESTRICT_COLUMN, false);
  bool columnsChanged = (copy->state & TILEEDIT_COLUMNS_CHANGED) != 0;
  copy->state &= ~(uint32_t)TILEEDIT_COLUMNS_CHANGED;
  FocusControl(dialog, columnsChanged ? IDC_CT_ROWS : IDC_CT_FIELD_FIRST);
}

// A new edit copy of the rebuilt table (the backup of the opening table and
// the columns-changed note taken over) and the dialog filled again from it.
// 0 when no copy could be made (after its message).
static int RefillChangeTilesDialog(HWND dialog) {
  TileEditCopy* old = EditCopy();
  uint32_t kept = old ? old->state & TILEEDIT_COLUMNS_CHANGED : 0;
  kChangeTilesTable[0].context = nullptr;
  TileEditCopy* copy = CopyTileTableForEdit(old);
  if (!copy) {
    // The old copy (and the backup with it) stays with the dialog for Cancel;
    // the fields no longer name records of the rebuilt table.
    kChangeTilesTable[0].context = old;
    for (int e = 0; e < FIELD_COUNT; e++) kChangeTilesTable[FIRST_FIELD_ROW + e].working = nullptr;
    return 0;
  }
  copy->state |= kept | TILEEDIT_REFILLING;
  gTileEditCopy = copy;
  SendMessageA(dialog, WM_INITDIALOG, 0, (LPARAM)copy);
  copy->state &= ~(uint32_t)TILEEDIT_REFILLING;
  EnableControls(dialog, IDC_CT_RESTRICT_ALL, IDC_CT_RESTRICT_COLUMN, true);
  return 1;
}

static void RefillOrCancel(HWND dialog) {
  if (!RefillChangeTilesDialog(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The columns (1017) or rows (1018) count changed: the table keeps the new
// count and divides the image evenly (or, when that does not fit, falls back
// to the tile-size settings after message 274 or 275).
static int TileCountHandler(HWND dialog, ControlBinding* row, int phase) {
  TileEditCopy* copy = EditCopy();
  TileTable* table = gCurrentTileTable;
  if (phase != 1 || !copy || !table) return 1;
  bool columns = row->controlId == IDC_CT_COLUMNS;
  if (columns)
    copy->state |= TILEEDIT_COLUMNS_CHANGED;
  else
    copy->state &= ~(uint32_t)TILEEDIT_COLUMNS_CHANGED;
  int32_t wanted = columns ? sColumns : sRows;
  int32_t& count = columns ? table->columns : table->rows;
  if (wanted == count) return 1;
  int32_t oldCount = count;
  uint32_t oldFlags = table->flags;
  table->flags &= ~(uint32_t)TILES_FROM_SIZE;
  count = wanted;
  bool keepPrevious = gSavedTileTable == nullptr;
  int built = BuildTileTable(keepPrevious, false, nullptr, nullptr);
  // The table of before, saved by this call or left current by a failed
  // build, keeps its own count and mode.
  if ((built && keepPrevious && gSavedTileTable == table) || (!built && gCurrentTileTable == table)) {
    count = oldCount;
    table->flags = (table->flags & ~(uint32_t)TILES_FROM_SIZE) | (oldFlags & TILES_FROM_SIZE);
  }
  if (!built) return 1;
  RefillOrCancel(dialog);
  return 1;
}

// A tile's width or height was typed: the tile is resized on the edit copy
// (a width moves the right edge, or the left one in the last column; a
// height the bottom edge, or the top one in the last row), its neighbours
// following under the restriction chosen in the dialog.
static int TileSizeFieldHandler(HWND dialog, ControlBinding* row, int phase) {
  TileEditCopy* copy = EditCopy();
  int e = row->controlId - IDC_CT_FIELD_FIRST;
  if (!copy || !gCurrentTileTable || e < 0 || e >= FIELD_COUNT || sFieldTiles[e] < 0) return 1;
  int32_t tile = sFieldTiles[e];
  int axis = e & 1;
  if (phase == 0) {
    sFieldValues[e] = copy->current[4 * tile + 2 + axis];
    return 1;
  }
  copy->tile = tile;
  copy->typed[axis] = sFieldValues[e];
  int16_t setting = RestrictTileSize;
  RestrictTileSize = sRestrict;
  uint32_t position = gCurrentTileTable->records[tile].position;
  int column = (int)((position >> TILE_COLUMN_SHIFT) & TILE_ROW_MASK), line = (int)(position & TILE_ROW_MASK);
  int edge = axis == 0 ? (column == (int)copy->columns - 1 ? 0 : 2) : (line == (int)copy->rows - 1 ? 3 : 1);
  memset(copy->changes, 0, copy->count * sizeof copy->changes[0]);
  ResizeTile(tile, edge, nullptr, copy);
  RestrictTileSize = setting;
  ShowTileFields(dialog, false);
  if (copy->state & TILEEDIT_SIZES_EDITED) EnableControls(dialog, IDC_CT_RESTRICT_ALL, IDC_CT_RESTRICT_COLUMN, false);
  if (row->controlId < IDC_CT_FIELD_LAST) FocusControl(dialog, row->controlId + 1);
  return 1;
}

// Undo Tiling (1025): the table becomes one tile over the whole tiled area
// in keep mode (a table of one tile leaves the job untiled once applied).
// Reset (1024): the table saved during the dialog comes back and is rebuilt
// from the tile-size settings.
static int ResetTilingHandler(HWND dialog, ControlBinding* row, int phase) {
  TileTable* table = gCurrentTileTable;
  if (phase != 0 || !table) return 1;
  if (row->controlId == IDC_CT_UNDO_TILING) {
    if (table->count > 0) {
      int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
      for (uint32_t i = 0; i < table->count; i++) {
        const TileRecord& r = table->records[i];
        if (r.width <= 0 || r.height <= 0) continue;
        left = std::min(left, r.x), top = std::min(top, r.y);
        right = std::max(right, r.x + r.width), bottom = std::max(bottom, r.y + r.height);
      }
      TileRecord whole = table->records[0];
      if (left < right && top < bottom) whole.x = left, whole.y = top, whole.width = right - left, whole.height = bottom - top;
      whole.position = TILE_EDGES;
      whole.homeX = whole.x, whole.homeY = whole.y, whole.positionBeforeTurn = 0;
      table->records[0] = whole;
      bool turned = (NormalizeQuarterTurns(table->rotation, true) & 1) != 0;
      SetTileRect(table, 0, table->rotation, table->imageSize[turned ? 1 : 0], table->imageSize[turned ? 0 : 1],
                  &whole.x);
    }
    table->count = 1;
    table->columns = table->rows = 1;
    table->flags &= ~(uint32_t)(TILES_FROM_SIZE | TILES_EDITED);
  } else {
    if (gSavedTileTable && gSavedTileTable != table) {
      TileTable* saved = gSavedTileTable;
      gSavedTileTable = nullptr;
      ReplaceTileTable(table, saved);
      FreeTileTable(table);
      gCurrentTileTable = table = saved;
    }
    table->flags |= TILES_FROM_SIZE;
    if (!BuildTileTable(false, false, nullptr, nullptr)) return 1;
  }
  RefillOrCancel(dialog);
  return 1;
}

// The tiles to print: the typed ranges go into the edit copy and the text is
// written back normalised; a text that selects every tile (or nothing valid)
// reads "1-N".
static int TileRangeTextHandler(HWND dialog, ControlBinding* row, int phase) {
  TileEditCopy* copy = EditCopy();
  if (phase != 1 || !copy) return 1;
  PageRange ranges[PAGE_RANGES_MAX + 1];
  ParsePageRanges(sSelection, ranges);
  StoreTileRanges(copy, ranges);
  FormatPageRanges(-1, sSelection, sizeof sSelection, ranges, false, (int)copy->count);
  if (!sSelection[0]) snprintf(sSelection, sizeof sSelection, "1-%u", copy->count);
  (void)dialog;
  (void)row;
  return 1;
}

static INT_PTR CALLBACK ChangeTilesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: InitChangeTilesDialog(dialog, (TileEditCopy*)lParam); return FALSE;
  case WM_CTLCOLOREDIT:
    if (!IsHighlighted(EditCopy(), (HWND)lParam)) return FALSE;
    SetTextColor((HDC)wParam, RGB(255, 0, 0));
    SetBkColor((HDC)wParam, RGB(255, 255, 255));
    return (INT_PTR)GetStockObject(WHITE_BRUSH);
  case WM_HSCROLL:
  case WM_VSCROLL:
    if (LOWORD(wParam) != SB_ENDSCROLL) ScrollTileFields(dialog, (HWND)lParam, LOWORD(wParam), message == WM_VSCROLL);
    return TRUE;
  case WM_COMMAND: return HandleDialogCommand(dialog, wParam, lParam, kChangeTilesTable, COUNT(kChangeTilesTable));
  case WM_WINDOWPOSCHANGING: KeepDialogAbovePreviews(dialog, (WINDOWPOS*)lParam); return FALSE;
  case WM_CLOSE: return HandleDialogCommand(dialog, IDCANCEL, 0, kChangeTilesTable, COUNT(kChangeTilesTable));
  }
  return FALSE;
}

// Frees a table of the dialog's that is no longer the current one; the items
// of the layouts that print its tiles take the current table.
static void DropTileTable(TileTable* table) {
  if (!table || table == gCurrentTileTable) return;
  ReplaceTileTable(table, gCurrentTileTable);
  FreeTileTable(table);
}

int RunChangeTilesDialog() {
  TileTable* keptSaved = gSavedTileTable;
  gSavedTileTable = nullptr;
  if (!gCurrentTileTable && !BuildTileTable(false, false, nullptr, nullptr)) {
    gSavedTileTable = keptSaved;
    return 0;
  }
  TileEditCopy* copy = CopyTileTableForEdit(nullptr);
  if (!copy) {
    gSavedTileTable = keptSaved;
    return 0;
  }
  gTileEditCopy = copy;
  INT_PTR result = DialogBoxParamA(gResourceInstance, "CHANGETILES", gMainWindow, ChangeTilesDlgProc, (LPARAM)copy);
  copy = EditCopy(); // the last refill's
  kChangeTilesTable[0].context = nullptr;
  // A table the layout freed meanwhile (its items cleared while the dialog
  // was up) is no longer current: then nothing is applied or given back.
  int applied = 0;
  if (gCurrentTileTable && copy) {
    TileTable* saved = gSavedTileTable;
    gSavedTileTable = nullptr;
    if (result == 1) {
      ApplyEditedTileTable(copy);
      int32_t first = NextPrintableTile(-1);
      if (gDisplayedItem >= 0 && gDisplayedItem < gCurrentLayout->itemCount && first >= 0)
        LayoutItemAt(gDisplayedItem)->tileIndex = (uint16_t)first;
      gCurrentTileNumber = first;
      applied = CountLayoutItems(nullptr) > 0;
    } else {
      // The table of before comes back byte for byte, in its own place
      // when the dialog left it standing.
      TileTable* before = copy->backup;
      copy->backup = nullptr;
      TileTable* current = gCurrentTileTable;
      TileTable* home = saved && saved->count == before->count ? saved : current->count == before->count ? current : nullptr;
      if (home) {
        TileRecord* records = home->records;
        memcpy(home, before, sizeof *home);
        home->records = records;
        memcpy(records, before->records, before->count * sizeof(TileRecord));
        FreeTileTable(before);
      } else {
        home = before;
      }
      gCurrentTileTable = home;
      DropTileTable(current);
    }
    DropTileTable(saved);
  }
  FreeTileEditCopy(copy);
  gTileEditCopy = nullptr;
  gSavedTileTable = keptSaved;
  return applied;
}
