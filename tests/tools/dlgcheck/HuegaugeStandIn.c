/* A stand-in for the measuring program the Linearization sheet starts: it
 * writes the folder it was started in to started.txt there, and done.txt
 * five seconds later (so a test can tell the sheet did not wait for it). */
#include <windows.h>

static void WriteText(const char* name, const char* text) {
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written;
  if (file == INVALID_HANDLE_VALUE) return;
  WriteFile(file, text, lstrlenA(text), &written, NULL);
  CloseHandle(file);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
  char folder[MAX_PATH] = "";
  (void)instance, (void)previous, (void)line, (void)show;
  GetCurrentDirectoryA(sizeof folder, folder);
  WriteText("started.txt", folder);
  Sleep(5000);
  WriteText("done.txt", folder);
  return 0;
}
