// ShowMessageBox: the recorder hook, the file seam and the ids as 16-bit values.
#include <windows.h>
#include <catch2/catch.hpp>
#include "shell/MainWindow.h"
#include "resources/plovadlg.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestFiles.h"

// Shows the two ways a message box is diverted from the screen: to a recorder object, which keeps
// the ids and supplies the answer, or to a log file named by an environment variable. The log is
// tested with the recorder hook switched off for a moment.
TEST_CASE("ShowMessageBox hands ids and extra text to the recorder") {
  MessageBoxRecorder recorder;
  ShowMessageBox(GetModuleHandleA(nullptr), nullptr, IDS_FOLDER_CHANGED, 0, "\nFrom: a\nTo: b",
                 MB_ICONINFORMATION);
  // Only the low 16 bits of an id count, so the added 0x10000 must vanish from the recorded
  // values.
  ShowMessageBox(GetModuleHandleA(nullptr), nullptr, 0x10000 + IDS_FOLDER_NOT_FOUND,
                 0x10000 + IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
  REQUIRE(recorder.boxes.size() == 2);
  CHECK(recorder.boxes[0].textId == IDS_FOLDER_CHANGED);
  CHECK(recorder.boxes[0].captionId == 0);
  CHECK(recorder.boxes[0].extraText == "\nFrom: a\nTo: b");
  CHECK(recorder.boxes[0].type == MB_ICONINFORMATION);
  CHECK(recorder.boxes[1].textId == IDS_FOLDER_NOT_FOUND);
  CHECK(recorder.boxes[1].captionId == IDS_CAPTION_ERROR);
  CHECK(recorder.boxes[1].extraText.empty());
}

TEST_CASE("ShowMessageBox answers with the recorder's button") {
  MessageBoxRecorder recorder;
  recorder.answer = IDNO;
  CHECK(ShowMessageBox(nullptr, nullptr, IDS_ABORT_PROCESS, IDS_CAPTION_CANCELLING_JOB, nullptr, MB_YESNO) ==
        IDNO);
}

TEST_CASE("with QM_MESSAGEBOX_LOG set, boxes are written to that file and answered by default") {
  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  GetTempFileNameA(folder, "qmb", 0, path);
  // GetTempFileNameA creates the file it names. Deleting it means that finding it later proves
  // ShowMessageBox wrote it.
  DeleteFileA(path);
  auto* previousRecorder = gMessageBoxRecorder; // the log seam is for processes without a recorder
  gMessageBoxRecorder = nullptr;
  SetEnvironmentVariableA("QM_MESSAGEBOX_LOG", path);
  int answerOk = ShowMessageBox(GetModuleHandleA(nullptr), nullptr, IDS_FOLDER_CHANGED, 0,
                                "\nFrom: C:\\x\\\nTo: C:\\y\\", MB_ICONINFORMATION);
  int answerYesNo = ShowMessageBox(GetModuleHandleA(nullptr), nullptr, IDS_ABORT_PROCESS,
                                   IDS_CAPTION_CANCELLING_JOB, nullptr, MB_YESNO);
  SetEnvironmentVariableA("QM_MESSAGEBOX_LOG", nullptr);
  gMessageBoxRecorder = previousRecorder;
  CHECK(answerOk == IDOK);
  CHECK(answerYesNo == IDYES);

  REQUIRE(PathExists(path));
  std::string data = ReadFileContents(path);
  DeleteFileA(path);
  // Fields are text id, caption id, type and extra text, separated by tabs: 64 is
  // MB_ICONINFORMATION, 4 is MB_YESNO. A line break in the extra text becomes a backslash and n,
  // which keeps one box on one line; backslashes in paths are not doubled.
  CHECK(data == "676\t0\t64\t\\nFrom: C:\\x\\\\nTo: C:\\y\\\r\n"
                                  "209\t104\t4\t\r\n");
}
