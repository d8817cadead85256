// Interim text lists for linking the commands tests; go when the file
// helpers land.
#include <stdlib.h>
#include <string.h>

struct StringListNode {
  char* text;
  StringListNode* next;
};

void AddStringToList(const char* text, StringListNode** list) {
  size_t length = strlen(text);
  StringListNode* node = (StringListNode*)calloc(1, sizeof(StringListNode) + length + 1);
  if (!node) return;
  node->text = (char*)(node + 1);
  memcpy(node->text, text, length + 1);
  while (*list) list = &(*list)->next;
  *list = node;
}

void FreeStringList(StringListNode** list) {
  while (*list) {
    StringListNode* node = *list;
    *list = node->next;
    free(node);
  }
}
