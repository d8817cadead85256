// Page ranges: the text the operator types ("1-3,5", 1-based) read into at
// most ten 0-based ranges, sorted and joined, and the ranges written back.
#include "layout/LayoutModel.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>

enum { PAGE_NUMBER_LIMIT = 1000000 }; // larger page numbers are held here

// ',' and blanks separate ranges; '-' makes the last range a span (also right
// after a separator); a number from 1 starts a range or ends a span; anything
// else is ignored. A separator after the tenth range ends the reading.
static int ReadRanges(const char* text, PageRange* ranges) {
  int count = 0;
  bool span = false;
  for (const char* p = text; *p;) {
    char c = *p;
    if (c == ',' || c == ' ' || c == '\t') {
      if (count == PAGE_RANGES_MAX) break;
      ++p;
    } else if (c == '-') {
      if (count > 0) span = true;
      ++p;
    } else if (c >= '0' && c <= '9') {
      int32_t n = 0;
      while (*p >= '0' && *p <= '9') {
        n = std::min<int32_t>(n * 10 + (*p - '0'), PAGE_NUMBER_LIMIT);
        ++p;
      }
      if (n < 1) continue;
      if (span) {
        PageRange& r = ranges[count - 1];
        r.last = n - 1;
        if (r.last < r.first) std::swap(r.first, r.last);
        span = false;
      } else if (count < PAGE_RANGES_MAX) {
        ranges[count++] = {n - 1, n - 1};
      } else {
        break;
      }
    } else {
      ++p;
    }
  }
  return count;
}

// Sorts the ranges by first page (keeping the order of equal ones) and joins
// overlapping ones and ones that start right after the one before.
static int JoinRanges(PageRange* ranges, int count) {
  std::stable_sort(ranges, ranges + count, [](const PageRange& a, const PageRange& b) { return a.first < b.first; });
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (kept > 0 && ranges[i].first <= ranges[kept - 1].last + 1) {
      ranges[kept - 1].last = std::max(ranges[kept - 1].last, ranges[i].last);
    } else {
      ranges[kept++] = ranges[i];
    }
  }
  return kept;
}

PageRange* ParsePageRanges(const char* text, PageRange* out) {
  if (!text || !out) return nullptr;
  PageRange ranges[PAGE_RANGES_MAX];
  int count = JoinRanges(ranges, ReadRanges(text, ranges));
  for (int i = 0; i < count; ++i) out[i] = ranges[i];
  out[count] = {-1, -1};
  return out;
}

void FormatPageRanges(int n, char* out, size_t size, const PageRange* list, bool fromItem, int pageCount) {
  if (!out || size == 0) return;
  out[0] = 0;
  PageRange ranges[PAGE_RANGES_MAX + 1];
  int count = 0;
  if (fromItem) {
    if (!gCurrentLayout || n < 0 || n >= gCurrentLayout->itemCount) return;
    LayoutItem* item = LayoutItemAt(n);
    if (!(item->flags & ITEM_MULTIPAGE)) return;
    pageCount = item->pageCount;
    for (int page = 0; page < pageCount; ++page) {
      if (!FindLayoutItemForPage(item->path, nullptr, page, false)) continue;
      if (count > 0 && ranges[count - 1].last == page - 1)
        ranges[count - 1].last = page;
      else if (count < PAGE_RANGES_MAX + 1)
        ranges[count++] = {page, page};
      else
        break;
    }
  } else {
    if (!list) return;
    for (int i = 0; i < PAGE_RANGES_MAX && list[i].first >= 0; ++i) {
      if (pageCount > 0 && list[i].first >= pageCount) break;
      ranges[count] = list[i];
      if (pageCount > 0 && ranges[count].last >= pageCount) ranges[count].last = pageCount - 1;
      ++count;
    }
    count = JoinRanges(ranges, count);
  }
  if (count == 0) return;
  // Every page covered without a gap: all pages, no text.
  if (pageCount > 0 && count == 1 && ranges[0].first == 0 && ranges[0].last == pageCount - 1) return;
  size_t used = 0;
  for (int i = 0; i < count && used + 1 < size; ++i) {
    char part[32];
    if (ranges[i].first == ranges[i].last)
      snprintf(part, sizeof part, "%s%d", i ? "," : "", ranges[i].first + 1);
    else
      snprintf(part, sizeof part, "%s%d-%d", i ? "," : "", ranges[i].first + 1, ranges[i].last + 1);
    size_t length = strlen(part);
    if (used + length + 1 > size) break;
    memcpy(out + used, part, length + 1);
    used += length;
  }
}
