// The IP address texts, the host-address check and the Windows printer list.
#include <windows.h>
#include <catch2/catch.hpp>
#include "output/Output.h"
#include <cstring>
#include <string>

// Holds the address texts, the host check and the printer list to fixed expectations.
// ConvertIpAddressText works in both directions: 1 as its last argument turns text into bytes, 0
// turns bytes into text. The printer list test works on the global gWindowsPrinterAtoms and its
// count, which ListWindowsPrinters fills again.
TEST_CASE("IP addresses convert between dotted text and bytes") {
  struct { const char* text; uint8_t bytes[4]; } rows[] = {
      {"192.168.1.20", {192, 168, 1, 20}},
      {" 10.0.0.255 ", {10, 0, 0, 255}},
      {"256.1.1.1", {0, 0, 0, 0}},   // out of range
      {"1.2.3", {0, 0, 0, 0}},       // too short
      {"1.2.3.4.5", {0, 0, 0, 0}},   // too long
      {"printer", {0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    INFO(row.text);
    char text[32];
    strcpy(text, row.text);
    // The nines show that a refused text sets the address to zeros instead of leaving it as it
    // was.
    uint8_t address[4] = {9, 9, 9, 9};
    ConvertIpAddressText(text, address, 1);
    CHECK(memcmp(address, row.bytes, 4) == 0);
  }
  uint8_t address[4] = {172, 16, 0, 7};
  char text[32];
  ConvertIpAddressText(text, address, 0);
  CHECK(std::string(text) == "172.16.0.7");
}

TEST_CASE("an address ending in 0 or 255 is no host address") {
  struct { uint8_t bytes[4]; int host; } rows[] = {
      {{192, 168, 1, 20}, 1}, {{192, 168, 1, 0}, 0}, {{192, 168, 1, 255}, 0}, {{0, 0, 0, 1}, 1}};
  for (const auto& row : rows) {
    unsigned short cells[4];
    // The octets are written even when the answer is 0. Comparing both sides with 0 accepts any
    // nonzero value as yes.
    CHECK((SplitIpAddressOctets(cells, row.bytes) != 0) == (row.host != 0));
    for (int i = 0; i < 4; ++i) CHECK(cells[i] == row.bytes[i]);
  }
}

TEST_CASE("the Windows printer list starts afresh and releases its old atoms") {
  ATOM stale = AddAtomA("stale printer");
  gWindowsPrinterAtoms[0] = stale;
  gWindowsPrinterAtomCount = 1;
  ListWindowsPrinters();
  char name[64];
  // Released: the number may already name a listed printer, never the old name.
  CHECK((GetAtomNameA(stale, name, sizeof name) == 0 || std::string(name) != "stale printer"));
  CHECK(gWindowsPrinterAtomCount <= kMaxWindowsPrinters);
  for (int i = 0; i < gWindowsPrinterAtomCount; ++i) CHECK(GetAtomNameA((ATOM)gWindowsPrinterAtoms[i], name, sizeof name) > 0);
}
