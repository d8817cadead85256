// Interim definitions of the main window's globals and message box for
// linking the commands tests; goes when the start-up module lands.
#include <windows.h>
#include <string>

HWND gMainWindow = nullptr;
HINSTANCE gResourceInstance = nullptr;
char gProgramDir[256] = "";
HCURSOR gWaitCursor = nullptr;
int (*gMessageBoxRecorder)(UINT textId, UINT captionId, const char* extraText, UINT type) = nullptr;

int ShowMessageBox(HINSTANCE instance, HWND owner, UINT textId, UINT captionId, const char* extraText, UINT type) {
  if (gMessageBoxRecorder) return gMessageBoxRecorder(textId, captionId, extraText, type);
  char text[1024] = "", caption[128] = "";
  LoadStringA(instance, textId, text, sizeof text);
  if (captionId) LoadStringA(instance, captionId, caption, sizeof caption);
  std::string message = std::string(text) + (extraText ? extraText : "");
  return MessageBoxA(owner, message.c_str(), caption, type);
}

void ArrangeMainPanes(int) {}
