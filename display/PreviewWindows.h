// The preview windows' placement (part of the display door, display/Display.h).
#pragma once
#include <windows.h>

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
