// Test support: the thread-timer dialog driver (see DialogDriver.h).
#include "support/DialogDriver.h"
#include "dialogs/FileDialogsInternal.h"
#include <commctrl.h>
#include <prsht.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Plays a script of steps into the modal dialogs that a launch callback opens. Run sets a thread
// timer and calls the callback; the modal loops inside it dispatch the timer, so Step runs on the
// same thread as the dialogs. A tick first checks the deadline, then answers a message box in
// front, and only otherwise takes the next step. The driver pointer and the list of chosen paths
// are shared by the whole process, so one driver runs at a time.
static DialogDriver* gDriver;
// Paths the next common file dialogs return (file: steps), in order.
static std::vector<std::string> gChosenFiles;

// Stands in for the common dialog while a driver runs: the next chosen path,
// or Cancel when none is left.
static BOOL ChooseNextFile(OPENFILENAMEA* dialog, bool) {
  if (gChosenFiles.empty()) return FALSE;
  std::string path = gChosenFiles.front();
  gChosenFiles.erase(gChosenFiles.begin());
  lstrcpynA(dialog->lpstrFile, path.c_str(), (int)dialog->nMaxFile);
  // The offset of the name is what callers use to split folder and file: for C:\a\b.txt the last
  // separator is at 4, so the name starts at 5. A path without a separator gives 0.
  size_t slash = path.find_last_of("\\/");
  size_t name = slash == std::string::npos ? 0 : slash + 1;
  dialog->nFileOffset = (WORD)name;
  if (dialog->lpstrFileTitle && dialog->nMaxFileTitle)
    lstrcpynA(dialog->lpstrFileTitle, path.c_str() + name, (int)dialog->nMaxFileTitle);
  return TRUE;
}

DialogStep TypeText(int id, const std::string& text) {
  DialogStep s{DialogStep::TEXT};
  s.id = id;
  s.text = text;
  return s;
}
DialogStep Click(int id) {
  DialogStep s{DialogStep::CLICK};
  s.id = id;
  return s;
}
DialogStep Select(int id, int index) {
  DialogStep s{DialogStep::SELECT};
  s.id = id;
  s.index = index;
  return s;
}
DialogStep Command(int id) {
  DialogStep s{DialogStep::COMMAND};
  s.id = id;
  return s;
}
DialogStep Answer(int button) {
  DialogStep s{DialogStep::ANSWER};
  s.index = button;
  return s;
}
DialogStep Focus(int id) {
  DialogStep s{DialogStep::FOCUS};
  s.id = id;
  return s;
}
DialogStep ChooseFile(const std::string& path) {
  DialogStep s{DialogStep::FILE};
  s.text = path;
  return s;
}
DialogStep Call(std::function<void(HWND)> call) {
  DialogStep s{DialogStep::CALL};
  s.call = std::move(call);
  return s;
}

DialogStep Page(int index) {
  DialogStep s{DialogStep::PAGE};
  s.index = index;
  return s;
}

HWND CurrentSheetPage(HWND window) {
  HWND sheet = window ? GetAncestor(window, GA_ROOT) : nullptr; // a page: its sheet
  if (!sheet || !FindWindowExA(sheet, nullptr, WC_TABCONTROLA, nullptr)) return nullptr;
  return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

DialogStep Drag(int id, POINT from, POINT to) {
  DialogStep s{DialogStep::DRAG};
  s.id = id;
  s.from = from;
  s.to = to;
  return s;
}

DialogStep Wait(std::function<bool()> until) {
  DialogStep s{DialogStep::WAIT};
  s.until = std::move(until);
  return s;
}

bool ParseDialogStep(const std::string& text, DialogStep* step) {
  // True when the text starts with the prefix.
  auto after = [&](const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; };
  size_t colon = text.find(':'), equals = text.find('=');
  if (text == "ok") return *step = Command(3), true;
  if (text == "cancel") return *step = Command(2), true;
  if (colon == std::string::npos) return false;
  std::string rest = text.substr(colon + 1);
  // atoi stops at the equals sign, so "text:12=a=b" gives id 12, and the value, cut at the first
  // equals sign, is "a=b".
  int id = atoi(rest.c_str());
  if (after("text:") && equals != std::string::npos) return *step = TypeText(id, text.substr(equals + 1)), true;
  if (after("select:") && equals != std::string::npos)
    return *step = Select(id, atoi(text.c_str() + equals + 1)), true;
  if (after("pick:") && equals != std::string::npos) {
    *step = Select(id, -1);
    // The index stays -1 here; Step looks the text up once the combo box exists and is filled.
    step->text = text.substr(equals + 1);
    return true;
  }
  if (after("click:")) return *step = Click(id), true;
  if (after("file:") && !rest.empty()) return *step = ChooseFile(rest), true;
  if (after("focus:")) return *step = Focus(id), true;
  if (after("command:")) return *step = Command(id), true;
  if (after("page:")) return *step = Page(id), true;
  if (after("drag:") && equals != std::string::npos) {
    int x0, y0, x1, y1;
    // All four numbers must be read: "drag:5=1,2>30,40" presses at 1,2 and releases at 30,40,
    // while a missing number rejects the step.
    if (sscanf(text.c_str() + equals + 1, "%d,%d>%d,%d", &x0, &y0, &x1, &y1) != 4) return false;
    return *step = Drag(id, POINT{x0, y0}, POINT{x1, y1}), true;
  }
  if (after("answer:")) {
    int button = rest == "yes" ? IDYES : rest == "no" ? IDNO : rest == "ok" ? IDOK : 0;
    if (!button) return false;
    return *step = Answer(button), true;
  }
  return false;
}

static BOOL CALLBACK FindFront(HWND window, LPARAM found) {
  char name[16];
  // A modal dialog disables its owner, so of several nested dialogs the enabled one is in front.
  // Returning FALSE ends the enumeration at the first match.
  if (GetClassNameA(window, name, sizeof name) && strcmp(name, "#32770") == 0 && IsWindowVisible(window) &&
      IsWindowEnabled(window)) {
    *(HWND*)found = window;
    return FALSE;
  }
  return TRUE;
}

HWND DialogDriver::FrontDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindFront, (LPARAM)&found);
  return found;
}

std::string DialogDriver::MessageBoxText(HWND window) {
  // 0xFFFF is the id of the text control in a system message box; Step uses the same id to tell a
  // box from other dialogs.
  HWND text = window ? GetDlgItem(window, 0xFFFF) : nullptr;
  if (!text) return "";
  char buffer[1024] = "";
  GetWindowTextA(text, buffer, sizeof buffer);
  return buffer;
}

// The time-out counts from construction, not from Run.
DialogDriver::DialogDriver(std::vector<DialogStep> steps, DWORD timeoutMs) : steps_(std::move(steps)) {
  deadline_ = GetTickCount() + timeoutMs;
}

// Does the clean-up when launch left Run by an exception, as a failed test assertion does;
// otherwise a later tick would reach a destroyed driver.
DialogDriver::~DialogDriver() {
  if (timer_) KillTimer(nullptr, timer_);
  if (gDriver == this) gDriver = nullptr;
}

bool DialogDriver::Run(const std::function<void()>& launch) {
  gDriver = this;
  gChosenFiles.clear();
  bool fileSteps = false;
  for (const DialogStep& step : steps_) fileSteps |= step.kind == DialogStep::FILE;
  // Kept so that the runner found here is put back after the launch; it is replaced only when the
  // script has file steps.
  FileDialogRunner runner = gFileDialogRunner;
  if (fileSteps) gFileDialogRunner = ChooseNextFile;
  // File steps before any other are for a file dialog the launch itself
  // opens (a command that asks for a file first).
  for (; next_ < steps_.size() && steps_[next_].kind == DialogStep::FILE; ++next_)
    gChosenFiles.push_back(steps_[next_].text);
  // A timer without a window, dispatched by whichever message loop of this thread is running, so
  // it has to be set before launch blocks in a modal loop.
  timer_ = SetTimer(nullptr, 0, 30, Tick);
  launch();
  KillTimer(nullptr, timer_);
  timer_ = 0;
  if (fileSteps) gFileDialogRunner = runner;
  gDriver = nullptr;
  return !timedOut && next_ == steps_.size();
}

// A thread timer carries no pointer of its own, so the driver is found through gDriver; a tick
// with no driver set does nothing.
void CALLBACK DialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (gDriver) gDriver->Step();
}

void DialogDriver::Step() {
  HWND front = FrontDialog();
  if (getenv("QM_DRIVER_TRACE")) {
    char title[128] = "";
    if (front) GetWindowTextA(front, title, sizeof title);
    fprintf(stderr, "tick front=%p \"%s\" owner=%p next=%d\n", (void*)front, title,
            front ? (void*)GetWindow(front, GW_OWNER) : nullptr, (int)next_);
  }
  // The signed difference stays right when the tick count wraps: a deadline of 0xFFFFFFF0 and a
  // count of 0x10 give 32, which is past it.
  if ((LONG)(GetTickCount() - deadline_) > 0) {
    // Out of time: close whatever is open, boxes first.
    if (!timedOut) {
      fprintf(stderr, "dialog driver: out of time at step %d of %d, %s in front\n", (int)next_, (int)steps_.size(),
              front ? "a dialog" : "no dialog");
    }
    timedOut = true;
    if (front) {
      PostMessageA(front, WM_COMMAND, GetDlgItem(front, 0xFFFF) ? IDOK : IDCANCEL, 0);
      PostMessageA(front, WM_COMMAND, IDCANCEL, 0);
    }
    return;
  }
  if (!front) return;
  if (GetDlgItem(front, 0xFFFF)) { // a message box
    // Boxes use up no script step: a queued answer goes first, then Yes for a box that has Yes but
    // no OK, else OK.
    boxes.push_back(MessageBoxText(front));
    int button = IDOK;
    if (!answers_.empty()) {
      button = answers_.front();
      answers_.erase(answers_.begin());
    } else if (GetDlgItem(front, IDYES) && !GetDlgItem(front, IDOK)) {
      button = IDYES;
    }
    PostMessageA(front, WM_COMMAND, button, (LPARAM)GetDlgItem(front, button));
    return;
  }
  // A step at a time; answers take effect at once.
  for (; next_ < steps_.size(); ++next_) {
    // Answers are only queued here, and a box in front returns before this loop, so an ANSWER step
    // has to stand before the step that opens its box.
    if (steps_[next_].kind == DialogStep::ANSWER) answers_.push_back(steps_[next_].index);
    else if (steps_[next_].kind == DialogStep::FILE) gChosenFiles.push_back(steps_[next_].text);
    else break;
  }
  if (next_ >= steps_.size()) return;
  // Advanced before the step runs, because a click or call may open a modal dialog and not return
  // until it closes; the ticks nested in it must go on with the following step. DRAG and WAIT step
  // back to be taken again.
  DialogStep& step = steps_[next_++];
  HWND page = CurrentSheetPage(front);
  HWND owner = page ? page : front; // the controls' dialog
  HWND control = GetDlgItem(owner, step.id);
  // Controls are sought on the page first, then on the sheet around it.
  if (!control && page) control = GetDlgItem(front, step.id); // the sheet's own
  // The sheet's own buttons end it, so OK (1 or 3) and Cancel are turned into button presses
  // instead of commands to the page.
  if (page && step.kind == DialogStep::COMMAND && (step.id == IDOK || step.id == 3 || step.id == IDCANCEL)) {
    PostMessageA(front, PSM_PRESSBUTTON, step.id == IDCANCEL ? PSBTN_CANCEL : PSBTN_OK, 0);
    return;
  }
  switch (step.kind) {
  case DialogStep::TEXT:
    SetFocus(control);
    SetWindowTextA(control, step.text.c_str());
    // Moves the focus on, so that the dialog gets the edit's kill-focus notification as after real
    // typing.
    SendMessageA(owner, WM_NEXTDLGCTL, 0, FALSE);
    break;
  case DialogStep::CLICK: SendMessageA(control, BM_CLICK, 0, 0); break;
  case DialogStep::SELECT:
    // -1 searches from the first item. A text that is not found gives CB_ERR, also -1, which
    // clears the selection.
    if (!step.text.empty()) step.index = (int)SendMessageA(control, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)step.text.c_str());
    SendMessageA(control, CB_SETCURSEL, step.index, 0);
    // CB_SETCURSEL sends no notification, so the dialog is told of the change by hand.
    SendMessageA(owner, WM_COMMAND, MAKEWPARAM(step.id, CBN_SELCHANGE), (LPARAM)control);
    break;
  // Posted, so that this tick has returned before the dialog handles the command and perhaps
  // closes.
  case DialogStep::COMMAND: PostMessageA(owner, WM_COMMAND, step.id, 0); break;
  case DialogStep::PAGE: SendMessageA(front, PSM_SETCURSEL, step.index, 0); break;
  case DialogStep::DRAG: {
    // Over two ticks at least: the press (after the pointer came over the
    // point), then, once the drag delay has passed and its timer was
    // dispatched, the moves and the release.
    LPARAM at = MAKELPARAM(step.from.x, step.from.y), to = MAKELPARAM(step.to.x, step.to.y);
    if (!dragStarted_) {
      SendMessageA(control, WM_MOUSEMOVE, 0, at);
      SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
      dragStarted_ = GetTickCount();
      // Stays on this step; the nonzero dragStarted_ makes the next tick wait instead of pressing
      // again.
      next_--;
      break;
    }
    if (GetTickCount() - dragStarted_ < GetDoubleClickTime()) {
      next_--;
      break;
    }
    dragStarted_ = 0;
    // A move halfway comes before the one to the end: from 10,10 to 50,30 it passes 30,20.
    SendMessageA(control, WM_MOUSEMOVE, MK_LBUTTON,
                 MAKELPARAM((step.from.x + step.to.x) / 2, (step.from.y + step.to.y) / 2));
    SendMessageA(control, WM_MOUSEMOVE, MK_LBUTTON, to);
    SendMessageA(control, WM_LBUTTONUP, 0, to);
    break;
  }
  case DialogStep::FOCUS: SetFocus(control); break;
  case DialogStep::CALL: step.call(owner); break;
  case DialogStep::WAIT:
    if (!step.until()) next_--; // asked again at the next tick
    break;
  default: break;
  }
}
