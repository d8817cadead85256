// The views of the two preview windows: which part of the image is visible,
// at what zoom and with which scroll bars; the job display's painting from
// its preview bitmap (part of the display door, display/Display.h).
#pragma once
#include <windows.h>
#include <stdint.h>

enum {
  VIEW_ZOOMED = 0x01,       // a zoomed view is in force (clear: the whole image is fitted)
  VIEW_RECOMPUTE = 0x02,    // recompute the visible part at the next paint
  VIEW_SCROLL_BARS = 0x04,  // the scroll bars exist
  VIEW_MARQUEE_DRAG = 0x08, // a marquee drag is under way
  VIEW_FIT_PAGE = 0x10,     // "Best Fit"
  VIEW_FIT_WIDTH = 0x20,    // "Best Fit Horiz."
  VIEW_FIT_HEIGHT = 0x40,   // "Best Fit Vert."
  VIEW_FIT_BITS = 0x70,
  // 0x80: the layout is re-placing its images (layout/LayoutModel.h)
};

enum { ZOOM_MINIMUM = 500, ZOOM_MAXIMUM = 160000 }; // 5 % and 1600 %, in 1/100 %

struct PreviewView {
  int32_t flags;                     // VIEW_*
  int32_t zoom;                      // 1/100 % (10000: the physical size on the screen)
  int32_t requestedZoom;             // the zoom the user chose, 0 none
  int32_t sourceX, sourceY;          // top-left of the visible part, bitmap pixels (layout: screen pixels)
  int32_t sourceWidth, sourceHeight; // the visible part, bitmap pixels
  int32_t visibleX, visibleY;        // the visible part as fractions of the bitmap, 1/10000
  int32_t visibleWidth, visibleHeight;
  int32_t imageWidth, imageHeight;   // the bitmap, pixels
  int32_t hLineStep, hPageStep, vLineStep, vPageStep; // bitmap pixels
  int32_t hMaximum, vMaximum;        // scroll bar maxima after the halvings
  int32_t hShift, vShift;            // halvings that fit the scroll bars' 16-bit range
  int32_t clientWidth, clientHeight; // the image area, screen pixels
  int32_t marqueeLeft, marqueeTop, marqueeRight, marqueeBottom; // the dragged marquee, bitmap pixels
  int32_t offsetX, offsetY;          // the scroll position, screen pixels
  int32_t fullWidth, fullHeight;     // the whole image at the current zoom, screen pixels
  int32_t drawnWidth, drawnHeight;   // the drawn size when it ends inside the image area, else 0
  int32_t toolBarHeight;             // pixels
  int32_t zoomPercent;               // the zoom shown, whole percent
  RECT imageRect;                    // client area less rulers and tool bar
  RECT windowRect;                   // the window at the last paint
  RECT marqueeWindow;                // the dragged marquee, window coordinates
};

extern PreviewView gDisplayView;
extern PreviewView gLayoutView;
// Per preview window (0 job display, 1 layout): the vertical ruler's width
// and the horizontal ruler's height, 0 without rulers.
extern SIZE gRulerSpace[2];
// The job display's scroll bars and the size box between them.
extern HWND gDisplayScrollBars[3];
// Test seam: a bitmap of more than this many pixels cannot be made (0: no limit).
extern int64_t gDisplayBitmapPixelLimit;
// Test seam: the pointer's screen position that keeps a drag autoscrolling
// (GetCursorPos).
extern BOOL(WINAPI* gDragPointerPosition)(POINT*);
// Test seam: puts the pointer on a grabbed side after a far-side autoscroll
// step (SetCursorPos).
extern BOOL(WINAPI* gDragPointerPlace)(int, int);

// The zoom at which bitmapPixels fill screenPixels, for a bitmap of the given
// pixels per metre; 0 when either size or the resolution is 0.
int32_t DisplayZoomForSize(int32_t bitmapPixels, int32_t screenPixels, int32_t pixelsPerMetre);
// Mode 0 page, 1 width, 2 height; 0 when the view has no image or client area.
int ComputeFitZoom(int layoutWindow, int mode);
// The view's fit mode (-1 none) and its zoom.
int PreviewFitMode(int layoutWindow);
int PreviewZoom(int layoutWindow);
void SetDisplayZoom(int zoom);
void SetLayoutZoom(int zoom);
void ZoomDisplayToSelection(const RECT* marquee);
// Removes the scroll bars and, with clear, resets the record (keeping the
// fit bits, image size, client size, tool-bar height and image rectangle).
void ResetPreviewView(int clear, int jobDisplay);
// The maximum position of a scroll range, halved (rounding up) while above
// 65535; the halvings in *shift.
int32_t ComputeScrollMaximum(int32_t full, int32_t margin, int32_t visible, int32_t* shift);
// The page step of a scroll bar of the given thickness for a visible size.
int32_t ComputeScrollPage(int32_t visible, int32_t thickness);
// The scroll position after a scroll bar's code (and thumb position) on an
// axis of the view, within 0..its maximum; -1 for a code that moves nothing.
int64_t StepScrollPosition(const PreviewView& v, int horizontal, int64_t position, int code, int thumb);
// A scroll position moved by pixels on an axis of the view, within 0..its
// maximum.
int64_t ScrollPositionBy(const PreviewView& v, int horizontal, int64_t position, int pixels);
void CreatePreviewScrollBars(HWND window, int fullWidth, int fullHeight);
// WM_HSCROLL (horizontal) or WM_VSCROLL of the job display.
void ScrollDisplayView(HWND window, int horizontal, int code, int thumb);
// Scrolls the job display by pixels bitmap pixels (negative: left or up),
// within the scroll range, moving the pixels on the screen; the distance the
// content moved on the screen (0 when the view cannot scroll that way).
int ScrollDisplayViewBy(HWND window, int horizontal, int pixels);
// The job display's image area less its scroll bars, window coordinates.
RECT DisplayScrollArea();
// Paints the job display from slot 0 (jobDisplay) or slot 1 into rect of the
// current DC's window; 0 when drawing failed (reported).
int PaintPreview(int jobDisplay, const RECT* rect);
// Each printed tile's dashed frame and its number, red, over the image
// drawn in area at shown size (the whole image's size on the screen when
// zoomed, offset by the visible part's offset).
struct TileTable;
void DrawTileNumbers(HDC dc, const RECT& area, SIZE shown, POINT offset, TileTable* table);
// The job display's paint context while PaintPreview runs (set by the window).
extern HDC gPreviewPaintDC;

// ---- rulers ----
// gRulerWindows: the job display's horizontal and vertical rulers, the
// layout window's horizontal and vertical rulers.
enum { RULER_DISPLAY_HORIZONTAL = 0, RULER_LAYOUT_HORIZONTAL = 1, RULER_DISPLAY_VERTICAL = 2, RULER_LAYOUT_VERTICAL = 3 };

struct RulerScale {
  double pixelsPerUnit; // screen pixels per unit, 0 for a ruler without ticks
  int step;             // units from label to label
  int subdivisions;     // of one label step
  int minorTicks;       // between two labels; -1: no ticks at all
};
// The labels and ticks of a ruler pixels long that counts units.
RulerScale ComputeRulerScale(int32_t pixels, double units, int minimumSpacing, int subdivisions);
// The length of tick (0 the label tick, else 1..minorTicks) across a ruler thickness thick.
int RulerTickLength(int tick, int minorTicks, int thickness);
// The job display's visible length on an axis in 1/100 pt (and in *length
// the whole image's, in *offset the visible part's start); 0 without a
// resolution.
int32_t ComputeDisplayAxisScale(int vertical, int32_t* length, int32_t* offset);
// The layout window's axis length in 1/100 pt: the image area's (and in
// *length too), *offset the part scrolled off beyond the sheet's margin.
int32_t ComputeLayoutAxisScale(int vertical, int32_t* length, int32_t* offset);
// A preview window's vertical ruler width and horizontal ruler height (0, 0
// with its rulers off).
SIZE PreviewRulerSize(int layoutWindow);
// Makes (or repaints) a preview window's two rulers when they are switched on.
void CreateRulers(HWND window, int layoutWindow);
// Inverts the mouse position (window coordinates) in both rulers, putting
// back the marker of the previous position.
void MoveRulerMarkers(HWND window, POINT point, int layoutWindow);
