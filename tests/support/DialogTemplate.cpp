// Test support: dialog templates built in memory (see DialogTemplate.h).
#include "support/DialogTemplate.h"

// Builds a dialog template as a growing byte array, in the layout Windows reads: a header with
// title and font, then one aligned record per control. The constructor writes the header, each
// control method passes its class and style to Item, and Bytes returns a copy with the count
// patched in, so controls can still be added afterwards. Values are stored low byte first.
void DialogTemplate::Word(WORD w) {
  bytes_.push_back(w & 0xFF);
  bytes_.push_back(w >> 8);
}
void DialogTemplate::DoubleWord(DWORD d) {
  Word(d & 0xFFFF);
  Word(d >> 16);
}
// Widens each byte to one 16-bit unit and ends with a zero, so "OK" takes 6 bytes. The unsigned
// char keeps bytes above 127 from being sign-extended.
void DialogTemplate::Text(const std::string& text) {
  for (unsigned char c : text) Word(c);
  Word(0);
}
void DialogTemplate::Align() {
  while (bytes_.size() % 4) bytes_.push_back(0);
}

DialogTemplate::DialogTemplate(const std::string& title, int width, int height) {
  DoubleWord(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  DoubleWord(0);
  Word(0); // item count, filled in by Bytes
  Word(0), Word(0), Word(width), Word(height);
  Word(0), Word(0); // no menu, the standard class
  Text(title);
  Word(8);
  Text("MS Shell Dlg");
}

void DialogTemplate::Item(int id, WORD classAtom, DWORD style, const std::string& text, int x, int y, int w, int h) {
  // Each item record must start on a 4-byte boundary; after 62 bytes two zeros are added.
  Align();
  DoubleWord(style | WS_CHILD | WS_VISIBLE);
  DoubleWord(0);
  Word(x), Word(y), Word(w), Word(h);
  Word(id);
  // 0xFFFF announces a class atom in place of a class name.
  Word(0xFFFF), Word(classAtom);
  Text(text);
  Word(0); // no creation data
  items_++;
}

void DialogTemplate::Static(int id, const std::string& text, int x, int y, int w, int h) {
  Item(id, 0x0082, SS_LEFT, text, x, y, w, h);
}
void DialogTemplate::Edit(int id, int x, int y, int w, int h) {
  Item(id, 0x0081, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, "", x, y, w, h);
}
void DialogTemplate::CheckBox(int id, const std::string& text, int x, int y, int w, int h) {
  Item(id, 0x0080, BS_AUTOCHECKBOX | WS_TABSTOP, text, x, y, w, h);
}
void DialogTemplate::Radio(int id, const std::string& text, int x, int y, int w, int h) {
  Item(id, 0x0080, BS_RADIOBUTTON | WS_TABSTOP, text, x, y, w, h);
}
void DialogTemplate::Button(int id, const std::string& text, int x, int y, int w, int h) {
  Item(id, 0x0080, BS_PUSHBUTTON | WS_TABSTOP, text, x, y, w, h);
}
void DialogTemplate::ComboBox(int id, int x, int y, int w, int h) {
  Item(id, 0x0085, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "", x, y, w, h);
}

std::vector<uint8_t> DialogTemplate::Bytes() const {
  std::vector<uint8_t> bytes = bytes_;
  // The count follows two 4-byte style fields, hence offset 8.
  bytes[8] = items_ & 0xFF;
  bytes[9] = items_ >> 8;
  return bytes;
}
