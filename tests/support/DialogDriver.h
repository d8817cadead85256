// Test support: drives the modal dialogs of this thread from a thread timer,
// the way an operator would: the modal loop dispatches the timer, each tick
// finds the dialog in front (the enabled window of class #32770), reads and
// answers a real message box when one is up, or takes the next step of the
// script. A script that has not finished within its time-out cancels every
// dialog of the thread and reports failure.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

struct DialogStep {
  enum Kind { TEXT, CLICK, SELECT, COMMAND, ANSWER, FOCUS, CALL, PAGE, FILE, DRAG, WAIT } kind;
  int id = 0;            // control id (COMMAND: the command id, 3 OK or 2 Cancel)
  std::string text;      // TEXT: the text typed; FILE: the path the next file dialog returns; SELECT: the
                         // item's text when not empty (the index is then looked up)
  int index = 0;         // SELECT: the item; ANSWER: the button (IDOK, IDYES, IDNO); PAGE: the page
  POINT from = {}, to = {}; // DRAG: client coordinates of the press and the release
  std::function<void(HWND dialog)> call; // CALL: runs on the dialog in front
  std::function<bool()> until;           // WAIT: the steps go on once it holds (the boxes meanwhile are answered)
};

// Steps as the dlgcheck tool writes them: "text:ID=VALUE", "click:ID",
// "select:ID=INDEX", "pick:ID=TEXT" (the combo item of that text), "answer:yes|no|ok", "focus:ID", "command:ID", "page:N",
// "ok" (3), "cancel" (2). In a property sheet the control steps address the
// current page, "page:N" makes page N (from 0) current (PSM_SETCURSEL) and
// ok and cancel press the sheet's buttons (PSM_PRESSBUTTON). "file:PATH" makes
// the next common file dialog return PATH (put before the step that opens it),
// "drag:ID=X,Y>X,Y" presses the left button at X,Y of the control, moves to
// the second point and releases it there.
// False (and the step left out) when text is not one of them.
bool ParseDialogStep(const std::string& text, DialogStep* step);

DialogStep TypeText(int id, const std::string& text);
DialogStep Click(int id);
DialogStep Select(int id, int index);
DialogStep Command(int id);
DialogStep Answer(int button);
DialogStep Focus(int id);
DialogStep Call(std::function<void(HWND dialog)> call);
DialogStep Page(int index);
// The current page of a property sheet, or null when sheet is none.
HWND CurrentSheetPage(HWND sheet);
DialogStep ChooseFile(const std::string& path);
DialogStep Drag(int id, POINT from, POINT to);
DialogStep Wait(std::function<bool()> until);

class DialogDriver {
public:
  explicit DialogDriver(std::vector<DialogStep> steps, DWORD timeoutMs = 10000);
  ~DialogDriver();
  // Runs launch() (which opens the dialogs) with the timer running; true when
  // every step ran and no dialog was left open by the time-out.
  bool Run(const std::function<void()>& launch);
  // Texts of the message boxes met, in order ("box ID: text" needs the
  // caller's ids; these are the texts as shown).
  std::vector<std::string> boxes;
  bool timedOut = false;
  // Every step was taken (the last one may still be at work).
  bool Done() const { return next_ >= steps_.size(); }
  // The dialog in front of this thread, or null.
  static HWND FrontDialog();
  // The text of a message box window, or an empty text when window is none.
  static std::string MessageBoxText(HWND window);

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Step();
  std::vector<DialogStep> steps_;
  size_t next_ = 0;
  std::vector<int> answers_;
  DWORD deadline_ = 0;
  UINT_PTR timer_ = 0;
  DWORD dragStarted_ = 0; // a DRAG step pressed the button at this tick count, 0 none
};
