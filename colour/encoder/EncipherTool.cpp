// qmencipher: the build-time encoder of the enciphered containers, built
// natively with the host compiler from the same schedule the program
// deciphers with.
//   qmencipher profile IN.icc OUT      an ICC profile as an enciphered profile file
//   qmencipher library IN.txt OUT      a named-colour library text as a library resource
#include <stdio.h>
#include <string.h>

#include <vector>

#include "colour/CipherSchedule.h"

static bool ReadWhole(const char* path, std::vector<uint8_t>* data) {
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) data->insert(data->end(), buffer, buffer + got);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

static bool WriteWhole(const char* path, const std::vector<uint8_t>& data) {
  FILE* file = fopen(path, "wb");
  if (!file) return false;
  bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
  return fclose(file) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[1], "profile") != 0 && strcmp(argv[1], "library") != 0)) {
    fprintf(stderr, "usage: qmencipher profile|library IN OUT\n");
    return 2;
  }
  std::vector<uint8_t> in;
  if (!ReadWhole(argv[2], &in)) {
    fprintf(stderr, "qmencipher: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<uint8_t> out = EncipherInput(strcmp(argv[1], "library") == 0, in.data(), in.size());
  if (!WriteWhole(argv[3], out)) {
    fprintf(stderr, "qmencipher: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
