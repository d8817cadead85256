/* The benchmark's reference colour transform: lcms2 called directly on the
 * same profiles and pixel formats as the colour layer, so that the layer's
 * own cost can be measured against it. Profile files are read through Win32
 * and opened from memory; handles index a small table. */
#include "platform/cmsref/QmCmsRef.h"

#include <lcms2.h>
#include <vector>

namespace {

enum { MAX_REFERENCES = 8 };
cmsHTRANSFORM gReferences[MAX_REFERENCES];

bool ReadProfileFile(const char* path, std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr), got = 0;
  bool ok = size != INVALID_FILE_SIZE && size > 0;
  if (ok) {
    bytes.resize(size);
    ok = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(file);
  return ok;
}

cmsUInt32Number Format(int channels) {
  return channels == 4 ? TYPE_CMYK_8 : channels == 3 ? TYPE_RGB_8 : channels == 1 ? TYPE_GRAY_8 : 0;
}

}  // namespace

extern "C" {

uint32_t WINAPI CmsRefCreate(const char* inPath, const char* outPath, int32_t intent, int32_t inChannels,
                             int32_t outChannels) {
  if (!inPath || !outPath || intent < 0 || intent > 3 || !Format(inChannels) || !Format(outChannels)) return 0;
  int slot = 0;
  while (slot < MAX_REFERENCES && gReferences[slot]) slot++;
  if (slot == MAX_REFERENCES) return 0;
  std::vector<uint8_t> inBytes, outBytes;
  if (!ReadProfileFile(inPath, inBytes) || !ReadProfileFile(outPath, outBytes)) return 0;
  cmsHPROFILE in = cmsOpenProfileFromMem(inBytes.data(), (cmsUInt32Number)inBytes.size());
  cmsHPROFILE out = cmsOpenProfileFromMem(outBytes.data(), (cmsUInt32Number)outBytes.size());
  cmsHTRANSFORM handle = nullptr;
  if (in && out)
    handle = cmsCreateTransform(in, Format(inChannels), out, Format(outChannels), (cmsUInt32Number)intent, 0);
  if (in) cmsCloseProfile(in);
  if (out) cmsCloseProfile(out);
  if (!handle) return 0;
  gReferences[slot] = handle;
  return (uint32_t)slot + 1;
}

void WINAPI CmsRefTransform(uint32_t handle, const void* src, void* dst, uint32_t count) {
  if (handle < 1 || handle > MAX_REFERENCES || !gReferences[handle - 1] || !src || !dst) return;
  cmsDoTransform(gReferences[handle - 1], src, dst, count);
}

void WINAPI CmsRefFree(uint32_t handle) {
  if (handle < 1 || handle > MAX_REFERENCES || !gReferences[handle - 1]) return;
  cmsDeleteTransform(gReferences[handle - 1]);
  gReferences[handle - 1] = nullptr;
}

}  // extern "C"
