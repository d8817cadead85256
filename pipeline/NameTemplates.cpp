// Output file name templates. A template is copied code by code into a list
// of pieces, so that the group of %( .. %) can be dropped again and the job
// names inserted by %f, %l and %x can be cut at a cut character declared
// later with %e. The names a job brings never add a folder to the result:
// '\', '/' and ':' in them become '_', and a name of dots alone is not taken
// as a folder. With %n the first free number keeps existing files; when all
// 1000 are taken the caller is told so and nothing is overwritten.
#include "pipeline/NameTemplates.h"
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "layout/LayoutModel.h"
#include "pipeline/JobFile.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include "shell/TimeTexts.h"
#include "shell/Units.h"

int32_t gReuseAutoIncrement;
int32_t gPlateOfPage __attribute__((weak));

namespace {

enum { kNameBytes = 256, kNumberMark = '\x01' }; // kNumberMark stands where %n puts its number

struct Piece {
  std::string text;
  bool cuttable; // a job name inserted by %f, %l or %x
};

const char* TemplateOf(int mode) {
  switch (mode) {
    case TEMPLATE_OUTPUT: return Template[0] ? Template : "%f%(%p%)%r.%x";
    case TEMPLATE_TILE: return TileTemplate[0] ? TileTemplate : "%f_%u";
    case TEMPLATE_LAYOUT: return LayoutTemplate[0] ? LayoutTemplate : "layout";
    default: return "%f%(%p%)%r.%x";
  }
}

// A name a job brings, made safe to stand as a file name.
std::string SafeName(std::string name) {
  for (char& c : name)
    if (c == '\\' || c == '/' || c == ':') c = '_';
  if (!name.empty() && name.find_first_not_of('.') == std::string::npos) name.assign(name.size(), '_');
  return name;
}

std::string WithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string LayoutItemName(int index) {
  if (index < 0) return "layout";
  const LayoutItem* item = LayoutItemAt(index);
  return WithoutExtension(item->path + (item->nameOffset < sizeof item->path ? item->nameOffset : 0));
}

bool PageNumberingApplies(int mode) {
  if (mode != TEMPLATE_OUTPUT && mode != TEMPLATE_SAVE_AS) return false;
  if (gCurrentLayout && (gCurrentLayout->flags & 0x4)) return true;
  if (gJobHeader.pageCount <= 1 || (gJobHeader.flags & JOBHDR_PLATE_COMMENTS)) return false;
  return mode == TEMPLATE_OUTPUT ? gTiffPrinterJob != 0 : gDisplayMode != 0;
}

bool CurrentItemHasPages() {
  return gCurrentLayout && gCurrentLayoutItem >= 0 && gCurrentLayoutItem < gCurrentLayout->itemCount &&
         LayoutItemAt(gCurrentLayoutItem)->pageCount > 0;
}

char OtherCase(char c) {
  char text[2] = {c, 0};
  if (IsCharUpperA(c)) CharLowerBuffA(text, 1);
  else CharUpperBuffA(text, 1);
  return text[0];
}

std::string Decimal(int value, const char* format = "%d") {
  char text[16];
  snprintf(text, sizeof text, format, value);
  return text;
}

// The pieces of one expansion and what the codes found on the way.
struct Expansion {
  int mode;
  SYSTEMTIME now;
  std::vector<Piece> pieces;
  std::string cutCharacters;
  bool numbering = false;   // page numbering applies
  int groupStart = -1;      // piece index where the open %( group starts
  char lastPageCode = 0;    // '0', '1' or 'p'
  bool nameHasSecondDot = false;
  bool extensionInserted = false;
  bool stopped = false;     // %n in TEMPLATE_LAYOUT mode

  void Add(const std::string& text, bool cuttable = false) { pieces.push_back({text, cuttable}); }

  // %) and the end: the group goes when a page code had no pages to show.
  void CloseGroup() {
    if (groupStart < 0) return;
    if (numbering && (lastPageCode == '0' || lastPageCode == '1') && !CurrentItemHasPages())
      pieces.resize((size_t)groupStart);
    groupStart = -1;
  }

  void InsertJobName() {
    std::string title = mode == TEMPLATE_LAYOUT ? LayoutItemName(FindFirstLayoutItem()) : gJobFileTitle;
    std::string name = mode == TEMPLATE_LAYOUT ? title : WithoutExtension(title);
    if (mode != TEMPLATE_LAYOUT && name.find('.') != std::string::npos) nameHasSecondDot = true;
    Add(SafeName(name), true);
  }

  void InsertJobExtension() {
    std::string title = gJobFileTitle;
    size_t dot = title.rfind('.');
    if (dot == std::string::npos) return;
    extensionInserted = true;
    Add(SafeName(title.substr(dot + 1)), true);
  }

  void InsertCounter() {
    int counter = LayoutAutoInc;
    if (gReuseAutoIncrement) counter = counter > 0 ? counter - 1 : 999;
    if (counter < 0 || counter > 999) counter = 0;
    Add(Decimal(counter, "%03d"));
    LayoutAutoInc = (int16_t)(counter >= 999 ? 0 : counter + 1);
  }

  // One code; rest moves past what the code takes.
  void Code(char code, const char*& rest) {
    bool pageMode = mode == TEMPLATE_OUTPUT || mode == TEMPLATE_SAVE_AS;
    int page = (int)gJobPageInfo.currentPage;
    switch (code) {
      case '%': Add("%"); break;
      case '(':
        if (numbering) {
          groupStart = (int)pieces.size();
        } else {
          const char* close = strstr(rest, "%)");
          rest = close ? close + 2 : rest + strlen(rest);
        }
        break;
      case ')': CloseGroup(); break;
      case '0':
      case '1':
        if (pageMode && numbering && CurrentItemHasPages()) Add(Decimal(page + (code - '0')));
        if (pageMode) lastPageCode = code;
        break;
      case 'p':
        if (pageMode && numbering) Add(Decimal(page + 1));
        if (pageMode) lastPageCode = 'p';
        break;
      case 'a': Add(Decimal(now.wDay, "%02d")); break;
      case 'm': Add(Decimal(now.wMonth, "%02d")); break;
      case 'y': Add(Decimal(now.wYear % 100, "%02d")); break;
      case 'd': {
        char date[40];
        FormatDateTime(date, DATE_DATE | DATE_COMPACT | DATE_GIVEN, 0, &now);
        Add(date);
        break;
      }
      case 'w': {
        char weekday[32] = "";
        LoadStringA(gResourceInstance, IDS_WEEKDAY_FIRST + now.wDayOfWeek % 7, weekday, sizeof weekday);
        std::string two(weekday, strnlen(weekday, 2));
        CharLowerBuffA(&two[0], (DWORD)two.size());
        Add(two);
        break;
      }
      case 'h': Add(Decimal(now.wHour, "%02d")); break;
      case 'i': Add(Decimal(now.wMinute, "%02d")); break;
      case 's': Add(Decimal(now.wSecond, "%02d")); break;
      case 't':
        if (mode == TEMPLATE_TILE) Add(Decimal(gCurrentTileNumber + 1));
        else Add(Decimal(now.wHour, "%02d") + Decimal(now.wMinute, "%02d") + Decimal(now.wSecond, "%02d"));
        break;
      case 'f': InsertJobName(); break;
      case 'l':
        if (mode == TEMPLATE_LAYOUT) Add(SafeName(LayoutItemName(FindLastLayoutItem())), true);
        break;
      case 'x':
        if (mode != TEMPLATE_LAYOUT) InsertJobExtension();
        break;
      case 'r': {
        int turns = NormalizeQuarterTurns(gJobRotation, true);
        if (turns) Add("r" + Decimal(turns));
        break;
      }
      case 'c': {
        static const char* const kPlates[] = {"", "c", "m", "y", "k", "s1", "s2"};
        if ((mode == TEMPLATE_TILE || mode == TEMPLATE_SAVE_AS) && gPlateOfPage >= 1 && gPlateOfPage <= 6)
          Add(kPlates[gPlateOfPage]);
        break;
      }
      case 'u': InsertCounter(); break;
      case 'n':
        if (mode == TEMPLATE_LAYOUT) {
          Add("000");
          stopped = true;
        } else {
          Add(std::string(1, (char)kNumberMark));
        }
        break;
      case 'e':
        if (*rest) {
          char c = *rest++;
          cutCharacters += c;
          if (IsCharAlphaA(c)) cutCharacters += OtherCase(c);
        }
        break;
      default: break; // any other code inserts nothing
    }
  }

  void Run(const char* text) {
    numbering = PageNumberingApplies(mode);
    const char* rest = text;
    while (*rest && !stopped) {
      const char* percent = strchr(rest, '%');
      if (!percent) {
        Add(rest);
        break;
      }
      if (percent > rest) Add(std::string(rest, percent));
      rest = percent + 1;
      if (!*rest) break;
      char code = *rest++;
      if (code >= 'A' && code <= 'Z') code = (char)(code - 'A' + 'a');
      Code(code, rest);
    }
    if (!stopped) CloseGroup();
  }

  std::string Joined() const {
    std::string name;
    for (const Piece& piece : pieces) {
      if (piece.cuttable && !cutCharacters.empty()) {
        size_t cut = piece.text.find_first_of(cutCharacters);
        name += piece.text.substr(0, cut);
      } else {
        name += piece.text;
      }
    }
    return name;
  }
};

void FormFullPath(char* fullPath, const char* folder, const char* name) {
  size_t length = strlen(folder);
  snprintf(fullPath, kNameBytes, "%s%s%s", folder, length && folder[length - 1] != '\\' ? "\\" : "", name);
}

} // namespace

int ExpandFileNameTemplate(char* fullPath, char* name, char* folder, const char* extension, int mode) {
  std::string text = TemplateOf(mode);
  for (char& c : text)
    if (c == '/') c = '\\';
  size_t split = text.find_last_of("\\:");
  if (split != std::string::npos) {
    lstrcpynA(folder, text.substr(0, split + 1).c_str(), kNameBytes);
    text.erase(0, split + 1);
  }

  Expansion expansion{mode};
  ReadLocalTime(&expansion.now);
  expansion.Run(text.c_str());
  lstrcpynA(name, expansion.Joined().c_str(), kNameBytes);
  if (expansion.stopped) return 0;

  if (extension && extension[0]) {
    int flags = COMPLETE_EXTENSION;
    if ((mode == TEMPLATE_SAVE_AS || expansion.nameHasSecondDot) &&
        (expansion.nameHasSecondDot || expansion.extensionInserted))
      flags |= COMPLETE_ADD_EXTENSION;
    CompleteFilePath(name, nullptr, extension, flags);
  }

  char* mark = strchr(name, kNumberMark);
  if (!mark) {
    FormFullPath(fullPath, folder, name);
    return FileExists(fullPath, nullptr, nullptr);
  }
  std::string before(name, mark), after(mark + 1);
  for (int number = 0; number < 1000; ++number) {
    lstrcpynA(name, (before + Decimal(number, "%03d") + after).c_str(), kNameBytes);
    FormFullPath(fullPath, folder, name);
    if (!FileExists(fullPath, nullptr, nullptr)) return 0;
  }
  return TEMPLATE_NAMES_TAKEN; // name and fullPath hold 999, which exists
}
