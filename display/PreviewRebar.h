// The preview windows' rebars (part of the display door, display/Display.h):
// at the bottom of the job display the crop tool bar, the Close and Restore
// buttons, the zoom tool bar and the zoom box; at the bottom of the layout
// window the saved-layouts tool bar (with 2 or more layouts), the zoom tool
// bar and the zoom box.
#pragma once
#include <windows.h>

enum {
  REBAR_JOB_DISPLAY = 100, REBAR_LAYOUT_WINDOW = 101,
  REBAR_PREVIOUS_PAGE = 102, REBAR_NEXT_PAGE = 103, REBAR_CLOSE = 104, REBAR_RESTORE = 105,
  TOOLBAR_CROP = 106, TOOLBAR_ZOOM = 107,
  ZOOM_BOX_JOB_DISPLAY = 109, ZOOM_BOX_LAYOUT_WINDOW = 110, TOOLBAR_SAVED_LAYOUTS = 111
};

// Creates the window's rebar (jobDisplay 1 the job display) at its bottom,
// height pixels high; its height becomes the view's tool-bar height. Null
// when it cannot be made.
HWND CreateDisplayRebar(HWND window, int width, int height, int jobDisplay);
// A tool bar band of the zoom (or, with cropButtons, the crop) buttons; null
// when a picture cannot be loaded.
HWND CreatePreviewToolBar(HWND window, HWND rebar, int cropButtons);
// The previous and next arrows and min(layoutCount, 5) restore-layout buttons.
HWND CreateSavedLayoutsToolBar(HWND window, HWND rebar, int layoutCount);
// Fits the restore-layout buttons to the width, enables the arrows and puts
// the rebar at the window's bottom edge.
void ArrangeRebarBands(HWND rebar, int jobDisplay);
// The window's rebar, or null.
HWND PreviewRebar(HWND window);
// WM_NOTIFY and WM_COMMAND of the rebar's controls: the tool-bar buttons'
// tips, the zoom box's typed percentage or chosen entry, Close and Restore.
// 1 when handled.
int HandleRebarNotify(HWND window, const NMHDR* header);
int HandleRebarCommand(HWND window, WPARAM wParam);
// NM_CUSTOMDRAW of the saved-layouts tool bar: each restore-layout button,
// once painted, gets a miniature of its saved layout. The answer for the
// tool bar (CDRF_DODEFAULT for other controls).
LRESULT DrawSavedLayoutButton(HWND window, const NMHDR* header);
