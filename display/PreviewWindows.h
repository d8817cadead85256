// The preview windows' placement (part of the display door, display/Display.h).
#pragma once
#include <windows.h>
#include <stdint.h>

// The frames, rulers and tool bar around a preview window's image (pixels).
struct PreviewFrame {
  int frameWidth, frameHeight; // SM_CXFRAME, SM_CYFRAME
  int captionHeight;           // SM_CYCAPTION
  int rulerWidth, rulerHeight; // the vertical ruler's width, the horizontal ruler's height; 0 without rulers
  int toolBarHeight;           // the rebar's height
};

// The frame of the job display as the system metrics and WinDispRulers give it.
PreviewFrame GetDisplayFrame(void);

// Size and place of a preview window for an image of imageWidth x
// imageHeight: width, height, x and y in the fields left, top, right and
// bottom. With both available sizes given they are used without frames;
// else the work area (useWorkArea) or the main window's client area less the
// frames (and, unless frameless, the rulers and tool bar). Given sizes or
// frameless give the size only (x and y 0).
void ComputePreviewRect(RECT* rect, int imageWidth, int imageHeight, int availableWidth, int availableHeight,
                        int useWorkArea, int frameless, const PreviewFrame& frame, const RECT& area);

extern int gDisplayedItem; // the layout item the job display shows, -1 none

// The marquee drawn in the job display as the job's crop box (gJobCrop);
// 0, with gJobCrop unchanged, when no marquee is drawn or it gives no box.
int MarqueeToCropBox(HWND display);

// Creates (or re-creates) the job display window (jobDisplay 1) for the
// current job: its cache file header and slot 0's bitmap, unless the display
// comes from a cache file whose bitmap is already loaded. 0 on failure.
int CreateDisplayWindow(int jobDisplay);
// The window title: the job's title and, for a multipage job, its page.
void FormatDisplayTitle(char* text, int jobDisplay, int withTiles);
// Makes slot's bitmap, halving both sides while it cannot be made; 0 when a
// half falls below half the screen's width or height.
int CreateHalvedSlotBitmap(int slot, int width, int height, int bitCount, const uint8_t* palette);

// ---- the layout window ----
extern int gLayoutPaintPending;  // a release changed the layout: presses wait for the repaint
// The layout item marked by a click in the layout window (flag and index).
struct LayoutSelectionMark {
  int marked;
  int item;
};
extern LayoutSelectionMark gLayoutSelection;

// Where the layout window opens: the saved LayoutSize rectangle moved back
// inside the screen (never beyond 0), else a window fitted to the work area
// for the image area. x, y, width and height in left, top, right, bottom.
RECT PlaceLayoutWindow(void);
// The layout window's messages (DisplayWndProc hands them on).
LRESULT LayoutWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Makes item index current: its records, crop, tiles, scales and rotation
// become the current job's; unless quiet the job menu is updated and the
// layout window refreshed when the index changed. 0 for an index outside the
// layout (or while a layout job runs).
int SetCurrentLayoutItem(int index, int quiet);
// Draws the thumbnail of item from the cache file found for it (its display
// record) into frame; 0 when it has none.
struct LayoutItem;
int DrawItemThumbnail(HDC dc, const LayoutItem* item, const RECT* frame);
// 1 when another item of the current layout or of a saved layout holds the
// same thumbnail bitmap.
int IsThumbnailShared(int index, HBITMAP bitmap);
// Inverts the item's rectangle in the layout window once, after delay
// milliseconds (timer 5).
void HighlightLayoutItem(int index, UINT delay);
// After the layout window's drawing in area (its client less the rulers): a
// zoomed sheet larger than the area gets its scroll bars.
void UpdateLayoutScrollBars(const RECT& area);
// The layout window's zoom commands (Zoom To Marquee, Zoom Up, Zoom Down,
// Best Fit); 1 when the id is one of them.
int HandleLayoutZoomCommand(HWND window, WORD id);
// Zooms the layout window so that the marquee (window coordinates) fills its
// drawing area, the marquee's top left at the area's; held at 1600 % with
// message 216.
void ZoomLayoutToSelection(HWND window, const RECT* marquee);
// The layout window's drawing area less its scroll bars, window coordinates.
RECT LayoutScrollArea(void);
// Scrolls the layout window by pixels screen pixels (negative: left or up)
// within the scroll range and draws it at once; the distance the drawing
// moved on the screen (0 when it cannot scroll that way).
int ScrollLayoutViewBy(HWND window, int horizontal, int pixels);
