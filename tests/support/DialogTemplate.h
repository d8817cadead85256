// Test support: a dialog template built in memory (DLGTEMPLATE with the
// "MS Shell Dlg" 8 font) for tests that need a dialog of their own.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>

class DialogTemplate {
public:
  DialogTemplate(const std::string& title, int width, int height);
  void Static(int id, const std::string& text, int x, int y, int w, int h);
  void Edit(int id, int x, int y, int w, int h);
  void CheckBox(int id, const std::string& text, int x, int y, int w, int h);
  void Radio(int id, const std::string& text, int x, int y, int w, int h);
  void Button(int id, const std::string& text, int x, int y, int w, int h);
  void ComboBox(int id, int x, int y, int w, int h);
  // The template, its item count filled in.
  std::vector<uint8_t> Bytes() const;

private:
  void Item(int id, WORD classAtom, DWORD style, const std::string& text, int x, int y, int w, int h);
  void Word(WORD w);
  void DoubleWord(DWORD d);
  void Text(const std::string& text);
  void Align();
  std::vector<uint8_t> bytes_;
  int items_ = 0;
};
