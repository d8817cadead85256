// The main window's status bars. The settings bar sums up the settings in
// force in five panes; while a job is processed a four-pane processing bar
// takes its place under the same handle (the percentage bar in pane 1 and the
// percentage in pane 2 are drawn by pipeline/Progress.cpp).
#include "display/StatusBars.h"
#include "shell/MainWindow.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/Units.h"
#include "shell/SpoolerFile.h"
#include "output/Output.h"
#include "pipeline/BandRender.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "dialogs/Dialogs.h"
#include "queue/Queue.h"
#include "resources/plovadlg.h"
#include <commctrl.h>
#include <stdio.h>
#include <string.h>

// Turns the settings in force into pane texts, measures them in the bar's font to place the pane
// edges, and sends them to the status bar control. Settings text passes through FormatStatusPane
// into 256-byte buffers, and ArrangeSettingsPanes needs those texts before it can divide the
// width. ShowProcessingStatusBar and RestoreStatusBar swap the two bars by destroying one window
// and creating the other, so a handle kept from before a swap is stale. A non-null gProgressBar
// keeps the settings code from rearranging or overwriting the processing panes. The stored job
// name lets the progress text be written from ShowProcessingStatusBar until RestoreStatusBar
// empties it.
HWND gStatusBar;

// PANE_TEXT is also the capacity that Append and FormatPrinterSummary take for granted, so a
// buffer passed to them must hold 256 bytes.
enum { STATUS_BAR_ID = 300, SETTINGS_PANES = 5, PROCESSING_PANES = 4, PANE_TEXT = 256 };

// The job name the processing bar shows.
static char sProgressJobName[PANE_TEXT];

// Cuts text that is too long and still ends it with a zero; size counts that zero.
static void CopyText(char* out, const char* text, size_t size) {
  snprintf(out, size, "%s", text);
}

static void LoadText(UINT id, char* out, int size) {
  // A string that cannot be loaded becomes empty text, so callers can go on formatting without a
  // check.
  if (LoadStringA(gResourceInstance, id, out, size) <= 0) out[0] = 0;
}

// Cuts what does not fit: with 250 characters used, 5 more and the closing zero go in. A full
// buffer stays as it is.
static void Append(char* out, const char* text) {
  size_t used = strlen(out);
  if (used + 1 < PANE_TEXT) snprintf(out + used, PANE_TEXT - used, "%s", text);
}

static int TextWidth(HDC dc, const char* text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
  return size.cx;
}

// Width of a pane's text in the bar's font.
static int MeasureText(HWND bar, HDC dc, const char* text) {
  // A fresh device context holds the system font, so the bar's own font is selected first;
  // otherwise the panes would be sized for other glyphs than those drawn. If the bar reports no
  // font, the selection fails, the context's font is used and there is nothing to put back.
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(bar, WM_GETFONT, 0, 0));
  int width = TextWidth(dc, text);
  if (old) SelectObject(dc, old);
  return width;
}

static int BarWidth(HWND bar) {
  RECT rect;
  GetClientRect(bar, &rect);
  return rect.right - rect.left;
}

// ---- the printer summary ----

// Inks the current printer prints.
static int PrinterInkCount() {
  if (Printer == PRINTER_LIGHTJET || Printer == PRINTER_LAMBDA) return 3;
  int32_t extended = 0, seven = 0, eight = 0, alternative = 0;
  // A failed query counts as four inks. When it succeeds, seven is tested before eight, and a set
  // with neither flag counts as six.
  if (!QueryInkSetGroup(&extended, &seven, &eight, &alternative, 0)) return 4;
  if (seven) return 7;
  if (eight) return 8;
  return 6;
}

// The Marlo models whose summary names their black ink, passes, direction
// and feed: the K60, Tundra, L40 and L45.
static bool MarloSummaryNamesModes(int32_t model) {
  return model == MARLO_K60 || model == MARLO_TUNDRA || model == MARLO_L40 || model == MARLO_L45;
}

// ", passes, Uni|Bi, Roll|Sheet" from the model's own selections: 4 and 8
// passes for the "4 Pass" and "8 Pass" microweaves, else 2; the first word
// of the feed's label.
static void AppendMarloModes(char* out, int index) {
  // The index is the model's distance from MARLO_FIRST_MODEL, and the selection arrays hold one
  // entry per model.
  const int weave = gMarloSelections.weave[index];
  const int passes = weave == 5 ? 4 : weave == 6 ? 8 : 2;
  char feed[64];
  LoadText(IDS_MARLO_PAGE_LABEL_FIRST + (gMarloSelections.rollFed[index] ? 10 : 9), feed, sizeof feed);
  if (char* blank = strchr(feed, ' ')) *blank = 0;
  // The resolution text ends in a blank, which is removed so that the comma follows the number
  // directly: "720x720 " becomes "720x720, 4, Bi, ...".
  for (size_t n = strlen(out); n > 0 && out[n - 1] == ' ';) out[--n] = 0;
  char modes[96];
  snprintf(modes, sizeof modes, ", %d, %s, %s", passes, gMarloSelections.bidirectional[index] ? "Bi" : "Uni", feed);
  Append(out, modes);
}

void FormatPrinterSummary(char* out) {
  out[0] = 0;
  char name[128] = "";
  CopyText(name, QMPName, sizeof name);
  const PrinterDefinition* definition = name[0] ? FindPrinterDefinition(name) : nullptr;
  char model[128];
  FormatPrinterModelName(definition, model, 0, sizeof model);
  for (size_t n = strlen(model); n > 0 && model[n - 1] == ' ';) model[--n] = 0;
  // The definition found under QMPName decides the type; without one the global Printer does.
  int type = definition ? definition->type : Printer;
  // These values stand for the types that the switch does not list.
  int x = (int)gOutputResolution[0], y = (int)gOutputResolution[1];
  char suffix[128] = "";
  switch (type) {
    case PRINTER_HP:
      // A doubled raster width shows in the first number alone: 600x600 becomes 1200x600.
      if (IsRasterWidthDoubled(0)) x *= 2;
      if (HPModel != 896) FormatPrinterModelName(definition, suffix, 1, sizeof suffix);
      break;
    case PRINTER_ROLAND: x = gRolandDpiX, y = gRolandDpiY; break;
    case PRINTER_MIMAKI:
      x = gMimakiDpiX, y = gMimakiDpiY;
      // The model number serves directly as the string id, so the range test keeps other numbers
      // from loading an unrelated string.
      if (MimakiModel >= IDS_MIMAKI_JV3 && MimakiModel <= IDS_MIMAKI_JV4) LoadText(MimakiModel, suffix, sizeof suffix);
      break;
    case PRINTER_QUOREL: x = gQuorelDpiX, y = gQuorelDpiY; break;
    case PRINTER_VLN: x = VLNReso[0], y = VLNReso[1]; break;
    case PRINTER_CMYKTIFF: x = CMYKResolution[0], y = CMYKResolution[1]; break;
    case PRINTER_MARLO: x = gMarloDpiX, y = gMarloDpiY; break;
  }
  char color[32];
  LoadText(IDS_STATUS_COLOR, color, sizeof color);
  // For other printers this index may lie outside the selection arrays; it is used only after the
  // type and model tests below have passed.
  const int marloIndex = (int)MarloModel - MARLO_FIRST_MODEL;
  if (type == PRINTER_MARLO && MarloSummaryNamesModes(MarloModel)) {
    const char* black = gMarloSelections.modeOption[marloIndex] ? "MK" : "PK";
    snprintf(out, PANE_TEXT, "%s, %d %s %s, %dx%d ", model, PrinterInkCount(), color, black, x, y);
    AppendMarloModes(out, marloIndex);
  } else {
    snprintf(out, PANE_TEXT, "%s, %d %s, %dx%d ", model, PrinterInkCount(), color, x, y);
  }
  Append(out, suffix);
  if (IsRasterWidthDoubled(1)) {
    char note[32];
    LoadText(IDS_STATUS_VARIABLE_DOT, note, sizeof note);
    Append(out, " ");
    Append(out, note);
  }
}

// ---- the settings bar ----

static void FormatSwitchPane(char* out, UINT label, int on) {
  char word[32];
  LoadText(label, out, 64);
  // While gColorBlindOffForRun is set, all three switches read as off, linearization and ink
  // limiting included, until RestoreStatusBar clears it.
  LoadText(on && !gColorBlindOffForRun ? IDS_STATUS_ON : IDS_STATUS_OFF, word, sizeof word);
  Append(out, " ");
  Append(out, word);
}

// Free space of the current spool queue's drive; empty without a drive letter.
static void FormatFreeSpace(char* out) {
  out[0] = 0;
  char folder[MAX_PATH] = "";
  GetQueueFolder(QUEUE_MONITORED_FOLDER, folder, sizeof folder);
  // A network path such as \\server\share has no drive letter and leaves the pane empty.
  if (!IsCharAlphaA(folder[0]) || folder[1] != ':') return;
  char root[4] = {folder[0], ':', '\\', 0};
  DWORD sectors, bytes, freeClusters, totalClusters;
  if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &totalClusters)) return;
  // The cluster count and the cluster size are passed separately because their product can outgrow
  // 32 bits: 1,048,576 clusters of 4096 bytes are already 2^32.
  FormatByteSize(freeClusters, sectors * bytes, out);
  char word[32];
  LoadText(IDS_STATUS_FREE, word, sizeof word);
  Append(out, " ");
  Append(out, word);
}

static void FormatStatusPane(int pane, char* out) {
  // Emptied first, so a pane number outside 0 to 4 gives empty text.
  out[0] = 0;
  switch (pane) {
    case 0: FormatSwitchPane(out, IDS_STATUS_LINEARIZATION, Linearize != 0); break;
    case 1: FormatSwitchPane(out, IDS_STATUS_INK_LIMITING, InkLimit[0] != 0); break;
    case 2: FormatSwitchPane(out, IDS_STATUS_ICC_CORRECTION, ColorBlind != 0); break;
    case 3: FormatPrinterSummary(out); break;
    case 4: FormatFreeSpace(out); break;
  }
}

void SetStatusPaneText(HWND statusBar, int pane, const char* text, int addTab) {
  if (!statusBar) return;
  // The extra byte leaves room for the tab in front of a full 255-character text.
  char shown[PANE_TEXT + 1] = "";
  snprintf(shown, sizeof shown, "%s%s", addTab ? "\t" : "", text);
  SendMessageA(statusBar, SB_SETTEXTA, pane, (LPARAM)shown);
  SendMessageA(statusBar, SB_SETTIPTEXTA, pane, (LPARAM)shown);
}

// Pane widths for the bar's width: the switch panes share at most a fifth of
// it each and shrink by a third at a time until the drive pane fits beside
// them; the printer pane takes what is left. 0 without a device context.
static int ArrangeSettingsPanes(HWND bar, char texts[SETTINGS_PANES][PANE_TEXT]) {
  // Without a device context the existing parts stay as they are.
  HDC dc = GetDC(bar);
  if (!dc) return 0;
  int widths[SETTINGS_PANES];
  for (int pane = 0; pane < SETTINGS_PANES; ++pane) {
    char measured[PANE_TEXT + 1];
    // The added blank is measured as a margin behind the text.
    snprintf(measured, sizeof measured, "%s ", texts[pane]);
    widths[pane] = MeasureText(bar, dc, measured);
  }
  ReleaseDC(bar, dc);
  int w = widths[0];
  for (int pane = 1; pane < 3; ++pane)
    if (widths[pane] > w) w = widths[pane];
  int w3 = widths[3], w4 = widths[4] + widths[4] / 16;
  int barWidth = BarWidth(bar);
  // With a bar of 600, switch texts of 150 and a drive pane of 170, d starts at 120, and 170 + 360
  // fits. With a bar of 400 and texts of 100, d starts at 80, 170 + 240 is too wide, and one step
  // makes it 53. Integer division brings d down to 0 at last, which ends the loop.
  int d = barWidth / 5 < w ? barWidth / 5 : w;
  while (d > 0 && barWidth < w4 + 3 * d) d = d * 2 / 3;
  if (barWidth < 3 * d + w4 + w3) w3 = barWidth - 3 * d - w4;
  // A drive pane wider than the whole bar would make this negative and put the edges out of order.
  if (w3 < 0) w3 = 0;
  // The control takes right edges, not widths. For the bar of 600 with a printer text of 200, the
  // printer pane is cut to 70 and the edges are 120, 240, 360, 430 and 600.
  int edges[SETTINGS_PANES] = {d, 2 * d, 3 * d, 3 * d + w3, 3 * d + w3 + w4};
  SendMessageA(bar, SB_SETPARTS, SETTINGS_PANES, (LPARAM)edges);
  return 1;
}

HWND CreateStatusBar(HWND mainWindow) {
  // The size is left at zero because the status bar control places and sizes itself when created.
  HWND bar = CreateWindowExA(WS_EX_DLGMODALFRAME, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS, 0, 0,
                             0, 0, mainWindow, (HMENU)(INT_PTR)STATUS_BAR_ID, gInstance, nullptr);
  if (!bar) return nullptr;
  char texts[SETTINGS_PANES][PANE_TEXT];
  for (int pane = 0; pane < SETTINGS_PANES; ++pane) FormatStatusPane(pane, texts[pane]);
  // The parts must exist before their texts are set, since a new bar has a single part.
  if (!ArrangeSettingsPanes(bar, texts)) {
    DestroyWindow(bar);
    return nullptr;
  }
  for (int pane = 0; pane < SETTINGS_PANES; ++pane) SetStatusPaneText(bar, pane, texts[pane], 1);
  SetWindowPos(bar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return bar;
}

void PositionStatusBar(HWND mainWindow) {
  if (!gStatusBar) return;
  RECT client, bar;
  GetClientRect(mainWindow, &client);
  GetWindowRect(gStatusBar, &bar);
  int height = bar.bottom - bar.top;
  MoveWindow(gStatusBar, 0, client.bottom - height, client.right - client.left, height, TRUE);
  // Going on would replace the four processing parts with the five settings parts.
  if (gProgressBar) return;
  // The settings panes follow the new width.
  char texts[SETTINGS_PANES][PANE_TEXT];
  // The texts are formatted here for measuring; those already in the bar are not sent again.
  for (int pane = 0; pane < SETTINGS_PANES; ++pane) FormatStatusPane(pane, texts[pane]);
  ArrangeSettingsPanes(gStatusBar, texts);
}

void UpdateStatusPane(HWND statusBar, int pane, char* text) {
  if (pane < 0 || pane >= SETTINGS_PANES) return;
  char own[PANE_TEXT];
  char* out = text ? text : own;
  FormatStatusPane(pane, out);
  // Formatting comes before this test, so a caller's buffer is filled even when the bar is null or
  // shows a job.
  if (text || !statusBar || statusBar != gStatusBar || gProgressBar) return;
  if (pane == 3) {
    int edges[SETTINGS_PANES];
    if (SendMessageA(statusBar, SB_GETPARTS, SETTINGS_PANES, (LPARAM)edges) == SETTINGS_PANES) {
      HDC dc = GetDC(statusBar);
      if (dc) {
        RECT rect;
        GetClientRect(statusBar, &rect);
        char measured[PANE_TEXT + 1];
        snprintf(measured, sizeof measured, "%s ", out);
        int width = MeasureText(statusBar, dc, measured) + (rect.bottom - rect.top) / 8;
        ReleaseDC(statusBar, dc);
        // The printer pane starts at edges[2], and the drive pane's edge moves by the same
        // distance, which keeps its width. From edges 360, 430 and 600, a width of 50 gives 410
        // and 580.
        int right = edges[2] + width;
        if (right > rect.right) right = rect.right;
        int moved = right - edges[3];
        edges[3] = right;
        edges[4] += moved;
        SendMessageA(statusBar, SB_SETPARTS, SETTINGS_PANES, (LPARAM)edges);
      }
    }
  }
  SetStatusPaneText(statusBar, pane, out, 1);
}

// ---- the processing bar ----

void UpdateProgressPane(HWND bar, char* text, const JobPageInfo* pages, int set) {
  // Returns without touching text, so a caller that reads it afterwards must have initialised it.
  if (!sProgressJobName[0]) return;
  char out[PANE_TEXT] = "\t";
  Append(out, sProgressJobName);
  char word[32], of[16], counter[64];
  LoadText(IDS_WORD_OF, of, sizeof of);
  if (pages && pages->pageCount >= 2) {
    LoadText(IDS_STATUS_PAGE, word, sizeof word);
    // currentPage counts from 0, the shown number from 1.
    snprintf(counter, sizeof counter, " (%s %d %s %d)", word, (int)pages->currentPage + 1, of, (int)pages->pageCount);
    Append(out, counter);
  }
  if (gCopiesTotal > 1) {
    LoadText(IDS_STATUS_COPY, word, sizeof word);
    // gCopiesToPrint counts the copies left, the current one included: with 5 in total and 3 left,
    // this is copy 3.
    snprintf(counter, sizeof counter, " (%s %d %s %d)", word, (int)(gCopiesTotal - gCopiesToPrint + 1), of,
             (int)gCopiesTotal);
    Append(out, counter);
  }
  if (text) CopyText(text, out, PANE_TEXT);
  if (set && bar) SendMessageA(bar, SB_SETTEXTA, 0, (LPARAM)out);
}

HWND ShowProcessingStatusBar(HWND mainWindow, LPARAM title) {
  int oldEdges[SETTINGS_PANES] = {0, 0, 0, 0, 0};
  if (gStatusBar) {
    // The old edges are read before the window is destroyed, as they place the new panes; without
    // an old bar they stay 0 and fractions of the bar's width serve instead.
    SendMessageA(gStatusBar, SB_GETPARTS, SETTINGS_PANES, (LPARAM)oldEdges);
    DestroyWindow(gStatusBar);
    gStatusBar = nullptr;
  }
  HWND bar = CreateWindowExA(WS_EX_DLGMODALFRAME, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, mainWindow,
                             (HMENU)(INT_PTR)STATUS_BAR_ID, gInstance, nullptr);
  if (!bar) return nullptr;
  // The title carries a string pointer and is copied, so it need not outlive this call. The copy
  // must come before UpdateProgressPane, which writes nothing without a name.
  CopyText(sProgressJobName, title ? (const char*)title : "", sizeof sProgressJobName);
  char text[PANE_TEXT] = "";
  UpdateProgressPane(bar, text, &gJobPageInfo, 0);
  RECT rect;
  GetClientRect(bar, &rect);
  int height = rect.bottom - rect.top;
  char printing[64], processing[64];
  LoadText(IDS_QUEUE_PRINTING, printing, sizeof printing);
  LoadText(IDS_STATUS_PROCESSING, processing, sizeof processing);
  int first = 0, activity = 0;
  if (HDC dc = GetDC(bar)) {
    first = MeasureText(bar, dc, text);
    int a = MeasureText(bar, dc, printing), b = MeasureText(bar, dc, processing);
    // The wider of the two words sizes the pane, so either fits without a new layout.
    activity = a > b ? a : b;
    ReleaseDC(bar, dc);
  }
  activity += activity / 16;
  int edges[PROCESSING_PANES];
  edges[0] = first + height / 2;
  // The percentage bar becomes as wide as the first two settings panes together. With old edges
  // 120, 240 and 360, a first text of 200 and a height of 20, the edges are 210, 450 and 510.
  edges[1] = edges[0] + (oldEdges[1] > 0 ? oldEdges[1] : BarWidth(bar) / 3);
  edges[2] = edges[1] + (oldEdges[2] > oldEdges[1] ? (oldEdges[2] - oldEdges[1]) / 2 : BarWidth(bar) / 10);
  edges[3] = edges[2] + activity;
  SendMessageA(bar, SB_SETPARTS, PROCESSING_PANES, (LPARAM)edges);
  SendMessageA(bar, SB_SETTEXTA, 0, (LPARAM)text);
  SetJobListBusy(1);
  return bar;
}

HWND RestoreStatusBar(HWND mainWindow) {
  if (gStatusBar) DestroyWindow(gStatusBar);
  gStatusBar = nullptr;
  sProgressJobName[0] = 0;
  // Cleared before the bar is created, because its switch panes read this flag while they are
  // formatted.
  gColorBlindOffForRun = 0;
  HWND bar = WinStatusBar ? CreateStatusBar(mainWindow) : nullptr;
  // Stored before positioning, since PositionStatusBar works on gStatusBar and does nothing when
  // it is null, as when WinStatusBar is off.
  gStatusBar = bar;
  PositionStatusBar(mainWindow);
  SetJobListBusy(0);
  return bar;
}
