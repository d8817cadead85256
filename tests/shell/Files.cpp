// Paths, existence tests, unique and copy names, the line reader, the
// buffered writer, string lists and the bounded text search, on real files in
// a scratch folder.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>
#include <string>
#include <vector>
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "support/TestFiles.h"

namespace {

// A fresh scratch folder (with a trailing backslash) removed again at the end.
struct ScratchFolder {
  // The folder comes into being with the object and its whole tree goes in the destructor. Pass a
  // ScratchFolder by reference, since a destroyed copy would delete the folder under the original,
  // and close files opened inside it before the scope ends.
  std::string path = MakeScratchFolder("files");
  ~ScratchFolder() { RemoveFolderTree(path); }
  // Takes a name relative to the scratch folder and returns the full path, which is what Read
  // expects. A subfolder in the name has to be created beforehand, as the folder tree test does.
  std::string Write(const std::string& name, const std::string& bytes) const {
    WriteFileContents(path + name, bytes);
    return path + name;
  }
  std::string Read(const std::string& full) const { return ReadFileContents(full); }
};

// Every line ReadTextLine returns for the file's bytes, read with a buffer of
// bufferSize and an output of max bytes.
std::vector<std::string> ReadAllLines(const ScratchFolder& scratch, const std::string& bytes, int bufferSize,
                                      int max, std::vector<int>* ended = nullptr) {
  std::string path = scratch.Write("lines.txt", bytes);
  std::vector<char> buffer(bufferSize);
  // Zeroed so that the reader starts with no buffered bytes and no flags; only the file, the
  // buffer and its size are set by hand.
  LineReader reader = {};
  reader.file = OpenFileWithWarning(path.c_str(), 0, 1, 0);
  reader.bufferSize = bufferSize;
  reader.buffer = buffer.data();
  std::vector<std::string> lines;
  std::vector<char> out(max);
  // The bound turns a reader that never reports the end into a failed comparison instead of a hung
  // test run.
  for (int guard = 0; guard < 10000; guard++) {
    int n = ReadTextLine(&reader, out.data(), max);
    // Zero means the end of the file here, so an empty line could not be told from it if it were
    // returned as a line of length 0.
    if (n <= 0) break;
    lines.push_back(std::string(out.data(), n));
    // The masked bit is stored as it is, and the test on long lines compares it with 1, so
    // LINE_ENDED has to keep that value.
    if (ended) ended->push_back(reader.flags & LINE_ENDED);
  }
  CloseFileHandle(reader.file);
  return lines;
}

// One message box request. The extra text is copied into a string so that it can be checked after
// the call, when the caller's buffer may be gone.
struct BoxCall {
  UINT textId, captionId;
  std::string extra;
  UINT type;
};
std::vector<BoxCall> gBoxes;
// Stands in for the message box through gMessageBoxRecorder, so no modal window stops the run. A
// null extra text is stored as an empty string, and the answer is OK.
int RecordBox(UINT textId, UINT captionId, const char* extraText, UINT type) {
  gBoxes.push_back({textId, captionId, extraText ? extraText : "", type});
  return IDOK;
}

// Reads from the module of the running test program, so the string resources must be linked into
// it. An id that cannot be loaded gives an empty string.
std::string LoadedText(UINT id) {
  char text[256];
  if (LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text) <= 0) text[0] = 0;
  return text;
}

} // namespace

// Blanks go from both ends but stay inside the name. Text that is empty after trimming stays
// empty: a lone backslash would turn "no folder" into the root of the drive.
TEST_CASE("AddTrailingBackslash trims, ends the folder in one backslash and turns slashes") {
  struct {
    const char* input;
    const char* expected;
  } cases[] = {{"C:/temp", "C:\\temp\\"}, {"C:\\temp\\", "C:\\temp\\"}, {"   ", ""},       {"", ""},
               {"  C:\\a b  ", "C:\\a b\\"}, {"C:/temp/", "C:\\temp\\"}, {"x", "x\\"}};
  for (const auto& c : cases) {
    char text[MAX_PATH];
    strcpy(text, c.input);
    AddTrailingBackslash(text);
    INFO("'" << c.input << "'");
    CHECK(std::string(text) == c.expected);
  }
}

// The flags decide between parts the path has and the defaults. With 0, "job.ps" keeps its
// extension; with 1 it becomes "job.tif"; with 1 | 4 the new one is appended, giving "job.ps.tif".
// With 3 a path that has its own folder moves to the default one, while 0 leaves it where it is.
TEST_CASE("CompleteFilePath fills in the default folder and the extension") {
  struct {
    const char* path;
    const char* defaultPath;
    const char* extension;
    int flags;
    const char* expected;
  } cases[] = {
      {"job", "C:\\out\\", "tif", 0, "C:\\out\\job.tif"},
      {"job.ps", "C:\\out\\", "tif", 1 | 4, "C:\\out\\job.ps.tif"},
      {"job.ps", "C:\\out\\", "tif", 0, "C:\\out\\job.ps"},
      {"job.ps", "C:\\out\\", "tif", 1, "C:\\out\\job.tif"},
      {"D:\\in\\job", "C:\\out", "log", 3, "C:\\out\\job.log"}, // a name part of the default is a folder
      {"D:\\in\\job", "C:\\out\\", "log", 0, "D:\\in\\job.log"},
      {"a/b/job", nullptr, "ps", 0, "a\\b\\job.ps"},
  };
  for (const auto& c : cases) {
    char text[MAX_PATH];
    strcpy(text, c.path);
    CompleteFilePath(text, c.defaultPath, c.extension, c.flags);
    INFO(c.path << " flags " << c.flags);
    CHECK(std::string(text) == c.expected);
  }
}

TEST_CASE("GetFileNamePart returns the text after the last separator") {
  CHECK(std::string(GetFileNamePart("C:\\a\\b.txt")) == "b.txt");
  // A drive colon counts as a separator as well, even with no backslash after it.
  CHECK(std::string(GetFileNamePart("C:b.txt")) == "b.txt");
  CHECK(std::string(GetFileNamePart("a/b")) == "b");
  CHECK(std::string(GetFileNamePart("\\b")) == "\\b"); // a leading separator does not count
  CHECK(std::string(GetFileNamePart("name")) == "name");
}

TEST_CASE("FileExists, FolderExists, CreateFolderPath and the reducers look at the disk") {
  ScratchFolder scratch;
  // Mixed case on purpose: later steps ask for "file.txt", so a result of "File.TXT" can only have
  // come from the directory entry.
  std::string file = scratch.Write("File.TXT", "12345");
  DWORD size = 0, attributes = 0;
  CHECK(FileExists(file.c_str(), &size, &attributes) == 1);
  CHECK(size == 5);
  CHECK(FileExists((file + "\\").c_str(), nullptr, nullptr) == 1);
  // Cleared so that the folder bit checked below must come from the next call, which fills in the
  // attributes even though it returns 0 for a folder.
  attributes = 0;
  CHECK(FileExists(scratch.path.c_str(), nullptr, &attributes) == 0);
  CHECK((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  CHECK(FileExists((scratch.path + "missing").c_str(), nullptr, nullptr) == 0);
  CHECK(FolderExists(scratch.path.c_str()) == 1);
  CHECK(FolderExists(file.c_str()) == 0);
  CHECK(FolderExists("C:") == 1);

  char deep[MAX_PATH];
  // Three missing levels are created by one call. The path is rewritten in place and grows by a
  // backslash, so the buffer needs room beyond the text.
  strcpy(deep, (scratch.path + "a/b/c").c_str());
  CHECK(CreateFolderPath(deep) == 1);
  CHECK(std::string(deep) == scratch.path + "a\\b\\c\\");
  CHECK(FolderExists(deep) == 1);
  char blocked[MAX_PATH];
  strcpy(blocked, (file + "\\sub").c_str()); // a file stands where a folder should be
  CHECK(CreateFolderPath(blocked) == 0);

  char path[MAX_PATH];
  strcpy(path, (scratch.path + "file.txt").c_str());
  CHECK(ReduceToFolder(path) == 1);
  CHECK(std::string(path) == scratch.path); // cut where the on-disk name begins (case aside)
  strcpy(path, (scratch.path + "nothing.txt").c_str());
  CHECK(ReduceToFolder(path) == 0);
  strcpy(path, (scratch.path + "file.txt").c_str());
  // With 1 the file must exist and its name is taken from the disk; with 0 the path text alone is
  // cut. The failed call on "gone.txt" has to leave the path whole, because the call after it
  // works on the same buffer.
  CHECK(ReduceToFileName(path, 1) == 1);
  CHECK(std::string(path) == "File.TXT");
  strcpy(path, (scratch.path + "gone.txt").c_str());
  CHECK(ReduceToFileName(path, 1) == 0);
  CHECK(ReduceToFileName(path, 0) == 1);
  CHECK(std::string(path) == "gone.txt");
  // A path that ends in a backslash has no name part to keep, so even the text-only form fails.
  strcpy(path, scratch.path.c_str());
  CHECK(ReduceToFileName(path, 0) == 0);
}

TEST_CASE("FindNthFile and FindFileInFolderTree find files as spelled on disk") {
  ScratchFolder scratch;
  scratch.Write("job.tif", "x");
  scratch.Write("job2.tif", "x");
  CreateDirectoryA((scratch.path + "job3.tif").c_str(), nullptr); // folders are skipped
  char pattern[MAX_PATH];
  int found = 0;
  for (int n = 0; n < 3; n++) {
    // Filled again for every n, so each call starts from the same name whatever the last one left
    // in the buffer. Both job.tif and job2.tif answer to this name, which makes two of the three
    // calls succeed.
    strcpy(pattern, (scratch.path + "job.tif").c_str());
    if (FindNthFile(pattern, n)) found++;
  }
  CHECK(found == 2);

  CreateDirectoryA((scratch.path + "one").c_str(), nullptr);
  CreateDirectoryA((scratch.path + "one\\Two").c_str(), nullptr);
  scratch.Write("one\\Two\\Deep.PS", "x");
  char folder[MAX_PATH], name[MAX_PATH];
  strcpy(folder, scratch.path.c_str());
  strcpy(name, "deep.ps");
  CHECK(FindFileInFolderTree(folder, name, 0) == 1);
  CHECK(std::string(name) == scratch.path + "one\\Two\\Deep.PS");
  // With 0 a name that carries its own folder is not matched inside the tree; with 1 only its file
  // name counts. A hit replaces the name with the full path, while a miss leaves it alone, so the
  // second call can reuse it.
  strcpy(name, "C:\\elsewhere\\deep.ps");
  CHECK(FindFileInFolderTree(folder, name, 0) == 0);
  CHECK(FindFileInFolderTree(folder, name, 1) == 1);
  strcpy(name, "absent.ps");
  CHECK(FindFileInFolderTree(folder, name, 1) == 0);
  CHECK(std::string(name) == "absent.ps");
}

TEST_CASE("MakeUniqueFileName numbers the extension and reports when every number is taken") {
  ScratchFolder scratch;
  char path[MAX_PATH], bare[MAX_PATH];
  strcpy(path, (scratch.path + "a.tif").c_str());
  CHECK(MakeUniqueFileName(path, bare, 0) == 1);
  CHECK(std::string(path) == scratch.path + "a.tif");
  // The last argument 1 asks for a number even though a.tif is free. The two digits replace the
  // end of the extension, so "tif" becomes "t00"; with a.tif and a.t00 on disk the next result is
  // "t01", and a name without an extension gets ".00".
  CHECK(MakeUniqueFileName(path, bare, 1) == 1);
  CHECK(std::string(path) == scratch.path + "a.t00");
  CHECK(std::string(bare) == "a.t00");
  scratch.Write("a.tif", "");
  scratch.Write("a.t00", "");
  strcpy(path, (scratch.path + "a.tif").c_str());
  CHECK(MakeUniqueFileName(path, nullptr, 0) == 1);
  CHECK(std::string(path) == scratch.path + "a.t01");
  scratch.Write("b", "");
  strcpy(path, (scratch.path + "b").c_str());
  CHECK(MakeUniqueFileName(path, bare, 0) == 1);
  CHECK(std::string(bare) == "b.00");

  for (int i = 0; i < 100; i++) {
    char name[16];
    wsprintfA(name, "c.t%02d", i);
    scratch.Write(name, "");
  }
  scratch.Write("c.tif", "");
  strcpy(path, (scratch.path + "c.tif").c_str());
  CHECK(MakeUniqueFileName(path, nullptr, 0) == 0); // all of 00..99 exist: a failure, not c.t99
  CHECK(std::string(path) == scratch.path + "c.tif");
}

TEST_CASE("MakeCopyFileName counts copies and never writes past the caller's buffer") {
  ScratchFolder scratch;
  // The words come from the resources, so the expected names follow whatever language the test
  // program was built with. Only the first word gets a capital, as it begins the file name.
  std::string copy = LoadedText(IDS_WORD_COPY), of = LoadedText(2201);
  copy[0] = (char)toupper((unsigned char)copy[0]);
  char path[MAX_PATH];
  strcpy(path, (scratch.path + "name.ps").c_str());
  CHECK(MakeCopyFileName(path, sizeof path) == 1);
  std::string first = scratch.path + copy + " " + of + " name.ps";
  CHECK(std::string(path) == first);
  // Puts the first copy on disk so that the same request has to count. The first copy carries no
  // number, and the second one gets 1.
  scratch.Write(GetFileNamePart(path), "");
  strcpy(path, (scratch.path + "name.ps").c_str());
  CHECK(MakeCopyFileName(path, sizeof path) == 1);
  CHECK(std::string(path) == scratch.path + copy + " 1 " + of + " name.ps");

  // A buffer too small for the copy name keeps the path and its guard bytes.
  char small[MAX_PATH + 8];
  memset(small, '#', sizeof small);
  std::string original = scratch.path + "name.ps";
  strcpy(small, original.c_str());
  // Leaves room for the path, its terminating NUL and two more bytes, too few for the added words.
  // The real array is larger than the size passed, so small[size] is the first byte a write past
  // the limit would hit.
  int size = (int)original.size() + 3;
  CHECK(MakeCopyFileName(small, size) == 0);
  CHECK(std::string(small) == original);
  CHECK(small[size] == '#');
}

TEST_CASE("GetFileStamp reads the size and takes the creation time through its seam") {
  ScratchFolder scratch;
  std::string file = scratch.Write("stamp.bin", std::string(300, 'x'));
  // A fixed time makes the stamp predictable. The low half comes first in FILETIME, so the two
  // values must arrive in creationLow and creationHigh in that order. The lambda captures nothing
  // because it is stored in a plain function pointer.
  gFileCreationTimeSource = [](const char*, const WIN32_FIND_DATAA*) {
    FILETIME time = {0x11223344u, 0x01D00000u};
    return time;
  };
  FileStamp stamp = {};
  CHECK(GetFileStamp(file.c_str(), &stamp) == 1);
  gFileCreationTimeSource = nullptr;
  CHECK(stamp.valid == 1);
  CHECK(stamp.sizeLow == 300);
  CHECK(stamp.sizeHigh == 0);
  CHECK(stamp.creationLow == 0x11223344u);
  CHECK(stamp.creationHigh == 0x01D00000u);
  CHECK(GetFileStamp((scratch.path + "none").c_str(), &stamp) == 0);
}

TEST_CASE("SetFirstLetterCase and ReleaseAtom") {
  char text[64] = "  light cyan ink";
  // The second argument picks upper or lower case, the third every word or just the first. The
  // result is the last letter set: 'I' from "Ink" when all words change, 'l' from "light" when
  // only the first does. Leading blanks are kept.
  CHECK(SetFirstLetterCase(text, 1, 1) == 'I');
  CHECK(std::string(text) == "  Light Cyan Ink");
  CHECK(SetFirstLetterCase(text, 0, 0) == 'l');
  CHECK(std::string(text) == "  light Cyan Ink");
  // Windows counts one reference for each AddAtomA of the same text, three here. ReleaseAtom with
  // 0 drops one of them; with 1 it drops all that remain and returns 0.
  ATOM atom = AddAtomA("qm release test");
  AddAtomA("qm release test");
  AddAtomA("qm release test");
  CHECK(ReleaseAtom(atom, 0) > 0); // two references left
  CHECK(ReleaseAtom(atom, 1) == 0);
}

TEST_CASE("OpenFileWithWarning names the path and the error code when an open fails") {
  ScratchFolder scratch;
  gBoxes.clear();
  auto* previousRecorder = gMessageBoxRecorder;
  gMessageBoxRecorder = RecordBox;
  std::string missing = scratch.path + "missing.txt";
  CHECK(OpenFileWithWarning(missing.c_str(), 0, 0, 0) == INVALID_HANDLE_VALUE);
  CHECK(OpenFileWithWarning((scratch.path + "no\\such\\folder.txt").c_str(), 1, 0, 0) == INVALID_HANDLE_VALUE);
  CHECK(OpenFileWithWarning(missing.c_str(), 0, 1, 0) == INVALID_HANDLE_VALUE); // quiet
  // Put back before the REQUIRE below, which leaves the test when it fails and would otherwise
  // keep the recorder installed for later tests.
  gMessageBoxRecorder = previousRecorder;
  REQUIRE(gBoxes.size() == 2);
  CHECK(gBoxes[0].textId == IDS_FILE_NOT_FOUND);
  CHECK(gBoxes[0].captionId == 100);
  CHECK(gBoxes[0].type == MB_ICONWARNING);
  // 2 is the Windows code for a missing file and 3, in the second box, the one for a missing
  // folder on the way to it. The text differs too: a failed read says not found, a failed write
  // reports a write error.
  CHECK(gBoxes[0].extra == missing + " (Error code = 2)");
  CHECK(gBoxes[1].textId == IDS_WRITE_ERROR);
  CHECK(gBoxes[1].extra == scratch.path + "no\\such\\folder.txt (Error code = 3)");

  // Writing truncates unless openAlways keeps the old bytes.
  std::string path = scratch.Write("w.txt", "old bytes");
  HANDLE file = OpenFileWithWarning(path.c_str(), 1, 0, 1);
  REQUIRE(file != INVALID_HANDLE_VALUE);
  CloseFileHandle(file);
  CHECK(scratch.Read(path) == "old bytes");
  file = OpenFileWithWarning(path.c_str(), 1, 0, 0);
  CloseFileHandle(file);
  CHECK(scratch.Read(path).empty());
  // Both values that stand for "no file" must be accepted, so callers can close without testing
  // the handle first.
  CloseFileHandle(0);
  CloseFileHandle(INVALID_HANDLE_VALUE);
}

TEST_CASE("ReadTextLine reads CR LF, LF and CR lines, skips empty ones and keeps a last line without an end") {
  ScratchFolder scratch;
  struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"CR LF with empty lines", "a\r\n\r\nb\r\n", {"a", "b"}},
      {"LF", "one\ntwo\n\nthree\n", {"one", "two", "three"}},
      {"CR", "x\ry\r", {"x", "y"}},
      {"no end on the last line", "first\r\nlast", {"first", "last"}},
      {"only a line without an end", "last", {"last"}},
      {"empty file", "", {}},
      {"blank line kept", "  \r\nz", {"  ", "z"}},
  };
  for (const auto& c : cases) {
    INFO(c.name);
    CHECK(ReadAllLines(scratch, c.bytes, 4096, 256) == c.expected);
    CHECK(ReadAllLines(scratch, c.bytes, 16, 256) == c.expected); // refills inside lines
  }
}

TEST_CASE("ReadTextLine returns a line longer than its output in pieces") {
  ScratchFolder scratch;
  std::string longLine(25, 'q');
  std::vector<int> ended;
  // An output of 11 holds 10 characters and the terminating NUL, so 25 characters come back as 10,
  // 10 and 5. The 64-byte buffer takes in the whole file, which leaves the output size as the sole
  // cause of the split. Only the piece that reaches the line end carries the flag.
  auto lines = ReadAllLines(scratch, longLine + "\r\nnext\r\n", 64, 11, &ended);
  CHECK(lines == std::vector<std::string>{std::string(10, 'q'), std::string(10, 'q'), "qqqqq", "next"});
  CHECK(ended == std::vector<int>{0, 0, 1, 1});
  // And a long line split across buffer refills.
  std::string big(5000, 'w');
  lines = ReadAllLines(scratch, big + "\nend", 4096, 8192);
  CHECK(lines == std::vector<std::string>{big, "end"});
}

// An escape such as \12 may go on with a third digit, and '<' may be half of "<<", so neither can
// be judged until the following bytes are there.
TEST_CASE("A buffer refill gives back a split escape or a lone bracket") {
  struct {
    std::string tail;
    int givenBack;
  } cases[] = {
      {"\\12", 3},      // a backslash and two digits
      {"x\\", 1},       // a backslash last
      {"\\\\\\1", 4},   // the whole run of backslashes before the farthest one
      {"<<", 0},        // a hex-string bracket pair is whole
      {"a<", 1},        // a lone '<'
      {"a>", 1},
      {"abc", 0},
  };
  for (const auto& c : cases) {
    std::string data = std::string(20, 'd') + c.tail;
    std::vector<char> buffer(data.begin(), data.end());
    LineReader reader = {};
    reader.file = INVALID_HANDLE_VALUE;
    reader.buffer = buffer.data();
    reader.bufferSize = (int)buffer.size();
    // All bytes count as unread, so the drop in left is the number given back. For the tail \12
    // the buffer holds 23 bytes and left must fall to 20.
    reader.left = (int)buffer.size();
    RewindSplitBufferEnd(&reader);
    INFO(c.tail);
    CHECK((int)buffer.size() - reader.left == c.givenBack);
  }
  // Read through the file, the bytes given back start the next buffer and nothing is lost.
  ScratchFolder scratch;
  std::string text = "(abcdefghijklm\\101) show\r\n<414243> pop\r\n";
  std::vector<std::string> expected = {"(abcdefghijklm\\101) show", "<414243> pop"};
  // The text is 40 bytes long, so the sizes move the first buffer's end across it. At 15, 16 and
  // 17 it falls inside \101 and 1, 2 or 3 bytes go back; at 27 it falls right after '<'; at 40
  // everything fits.
  for (int size = 11; size <= 40; size++) {
    INFO("buffer " << size);
    CHECK(ReadAllLines(scratch, text, size, 256) == expected);
  }
  // Here each full buffer is one run of backslashes. Giving back the entire run every time would
  // never move forward, so the reader has to make progress and still return all 40 as one line.
  std::string slashes(40, '\\');
  CHECK(ReadAllLines(scratch, slashes, 12, 256) == std::vector<std::string>{slashes});
}

TEST_CASE("WriteBuffered writes the buffer when full, with a flush, and the data that comes with a flush") {
  ScratchFolder scratch;
  std::string path = scratch.path + "out.bin";
  HANDLE file = OpenFileWithWarning(path.c_str(), 1, 1, 0);
  REQUIRE(file != INVALID_HANDLE_VALUE);
  char buffer[16];
  // An empty writer has its space equal to the buffer size and both pointers at the start of the
  // buffer.
  BufferedWriter writer = {file, (int)sizeof buffer, (int)sizeof buffer, buffer, buffer};
  std::string expected;
  for (int i = 0; i < 10; i++) {
    // Each piece is 8 bytes, so every second one fills the 16-byte buffer exactly, the edge
    // between storing and writing out.
    std::string piece = "line " + std::to_string(i) + "\r\n";
    CHECK(WriteBuffered(&writer, piece.data(), (int)piece.size(), 0) == 1);
    expected += piece;
  }
  std::string longPiece(40, 'L'); // longer than the buffer
  CHECK(WriteBuffered(&writer, longPiece.data(), (int)longPiece.size(), 0) == 1);
  expected += longPiece;
  CHECK(WriteBuffered(&writer, "tail", 4, 0) == 1);
  CHECK(WriteBuffered(&writer, "END\r\n", 5, 1) == 1); // data with the flush is written too
  expected += "tailEND\r\n";
  CHECK(writer.space == writer.bufferSize);
  CloseFileHandle(file);
  CHECK(scratch.Read(path) == expected);

  // A write that fails reports 0.
  HANDLE readOnly = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  BufferedWriter broken = {readOnly, (int)sizeof buffer, (int)sizeof buffer, buffer, buffer};
  // Succeeds although the handle is read-only, because three bytes merely go into the buffer. The
  // error shows at the flush, so a caller has to check that result as well.
  CHECK(WriteBuffered(&broken, "abc", 3, 0) == 1);
  CHECK(WriteBuffered(&broken, nullptr, 0, 1) == 0);
  CloseFileHandle(readOnly);
}

TEST_CASE("String lists append, remove by exact text and free") {
  StringListNode* list = nullptr;
  // "Two" and "two" differ only in case, so removing "two" must take the last node and leave the
  // second. Removing a text that is not in the list changes nothing.
  for (const char* text : {"one", "Two", "three", "two"}) AddStringToList(text, &list);
  RemoveStringFromList("two", &list);
  RemoveStringFromList("absent", &list);
  std::vector<std::string> texts;
  for (StringListNode* node = list; node; node = node->next) texts.push_back(node->text);
  CHECK(texts == std::vector<std::string>{"one", "Two", "three"});
  // The text lies directly behind its node in one block, so it lives exactly as long as the node
  // and must not be freed separately.
  CHECK(list->text == (char*)(list + 1));
  FreeStringList(&list);
  CHECK(list == nullptr);
}

TEST_CASE("FindTextInBuffer matches the first character exactly, the rest without case, inside its bound") {
  // The offsets count from 0: "%%eof" starts at 2, "yy" at 8, the NUL is at 10 and "%%EOF" starts
  // at 11. A match must end within the length: 2 + 5 is 7, so 7 finds "%%eof" and 6 does not.
  const char buffer[] = "xx%%eof yy\0%%EOF";
  struct {
    const char* text;
    int length;
    int expectedOffset; // -1: not found
  } cases[] = {
      {"%%EOF", 10, 2},    // case ignored after the first character
      {"Eof", 10, -1},     // the first character must match exactly
      {"eof", 10, 4},
      {"%%eof", 6, -1},    // would run past the bound
      {"%%eof", 7, 2},
      {"%%EOF", 16, 2},
      {"yy", 10, 8},
      {"%%EOF", 2, -1},
      {"", 10, -1},
  };
  for (const auto& c : cases) {
    INFO(c.text << " within " << c.length);
    const char* found = FindTextInBuffer(buffer, c.text, c.length);
    CHECK((found ? (int)(found - buffer) : -1) == c.expectedOffset);
  }
  CHECK(FindTextInBuffer(buffer + 11, "%%EOF", 5) == buffer + 11); // NUL bytes before do not stop the search
}
