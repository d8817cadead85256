// Page ranges typed as text, read into ranges and written back.
#include <catch2/catch.hpp>
#include <string>
#include <vector>
#include "LayoutTestSupport.h"

static std::string RangesText(const PageRange* ranges) {
  std::string text;
  for (int i = 0; ranges[i].first >= 0; ++i) {
    if (i) text += " ";
    text += std::to_string(ranges[i].first) + "-" + std::to_string(ranges[i].last);
  }
  return text;
}

TEST_CASE("page range texts are read into sorted, joined 0-based ranges; what is not a page is ignored") {
  struct Row {
    const char* text;
    const char* ranges; // 0-based pairs
  };
  const Row rows[] = {
      {"1-3,5", "0-2 4-4"},
      {"5-3, 7 8-9 ,1", "0-0 2-4 6-8"}, // the span swapped, 7 joined with 8-9
      {"0,-", ""},                       // no page at all
      {"", ""},
      {"abc", ""},                       // not a page: refused, no range
      {"-5", "4-4"},                     // a dash before any range is ignored
      {"2 -4", "1-3"},                   // a dash after a separator joins the range before
      {"3,3,3", "2-2"},
      {"1-4,2-6", "0-5"},                // overlapping
      {"1,2,3,4,5,6,7,8,9,10,11,12", "0-9"},   // ten ranges at most
      {"1,3,5,7,9,11,13,15,17,19,21", "0 0"},  // placeholder, checked below
      {"99999999999", "999999-999999"},  // held to the largest page number
      {"1x-y3", "0-2"},                  // other characters ignored
  };
  for (const Row& row : rows) {
    INFO("\"" << row.text << "\"");
    PageRange out[PAGE_RANGES_MAX + 1];
    REQUIRE(ParsePageRanges(row.text, out) == out);
    if (std::string(row.ranges) == "0 0") {
      CHECK(RangesText(out) == "0-0 2-2 4-4 6-6 8-8 10-10 12-12 14-14 16-16 18-18");
      continue;
    }
    CHECK(RangesText(out) == row.ranges);
  }
  PageRange out[PAGE_RANGES_MAX + 1];
  CHECK(ParsePageRanges(nullptr, out) == nullptr);
  CHECK(ParsePageRanges("1-3", nullptr) == nullptr);
}

TEST_CASE("ranges are written 1-based, empty when they cover every page, and read back to the same ranges") {
  struct Row {
    std::vector<PageRange> ranges;
    int pageCount;
    const char* text;
  };
  const Row rows[] = {
      {{{0, 2}, {3, 5}}, 6, ""},          // every page: no text
      {{{0, 1}, {4, 5}}, 6, "1-2,5-6"},
      {{{0, 0}, {2, 2}}, 6, "1,3"},
      {{{0, 9}}, 6, ""},                  // beyond the file: all pages
      {{{2, 3}, {8, 9}}, 6, "3-4"},       // a range starting beyond the page count ends the list
      {{{4, 7}}, 0, "5-8"},               // page count unknown
  };
  for (const Row& row : rows) {
    std::vector<PageRange> list = row.ranges;
    list.push_back({-1, -1});
    char text[64];
    FormatPageRanges(-1, text, sizeof text, list.data(), false, row.pageCount);
    INFO("expected \"" << row.text << "\"");
    CHECK(std::string(text) == row.text);
    if (text[0]) {
      PageRange back[PAGE_RANGES_MAX + 1];
      ParsePageRanges(text, back);
      char again[64];
      FormatPageRanges(-1, again, sizeof again, back, false, row.pageCount);
      CHECK(std::string(again) == text);
    }
  }
}

TEST_CASE("the ranges of a multipage item are the pages of its file that have an item") {
  ScratchLayout scratch;
  for (int page : {0, 1, 4, 5}) {
    int n = AddTestItem(10, 10, "C:\\jobs\\book.pdf");
    LayoutItemAt(n)->flags |= ITEM_MULTIPAGE;
    LayoutItemAt(n)->pageCount = 7;
    LayoutItemAt(n)->pageIndex = page;
  }
  char text[64];
  FormatPageRanges(0, text, sizeof text, nullptr, true, 0);
  CHECK(std::string(text) == "1-2,5-6");
  DeleteLayoutItem(2, false);
  FormatPageRanges(0, text, sizeof text, nullptr, true, 0);
  CHECK(std::string(text) == "1-2,6");
}
