/* The benchmark's references: lcms2 called directly on the same profiles
 * and pixel formats as the colour layer, so that the layer's own cost can be
 * measured against it (profile files are read through Win32 and opened from
 * memory; handles index a small table), and a native program run and timed
 * as a process. */
#include "platform/cmsref/QmCmsRef.h"

#include <errno.h>
#include <fcntl.h>
#include <lcms2.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// Transforms live in a small table of slots: creation fills a free slot and returns its number,
// transforming looks the slot up, and freeing empties it for reuse. The table has no lock, so
// create and free calls must not overlap with other calls on it. Running a program touches none of
// this state.
extern char** environ;

namespace {

enum { MAX_REFERENCES = 8 };
// A null entry marks a free slot; static storage starts them all null.
cmsHTRANSFORM gReferences[MAX_REFERENCES];

bool ReadProfileFile(const char* path, std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr), got = 0;
  // An empty file counts as a failure, as does a short read below.
  bool ok = size != INVALID_FILE_SIZE && size > 0;
  if (ok) {
    bytes.resize(size);
    ok = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(file);
  return ok;
}

// Returns 0 for an unsupported channel count, which CmsRefCreate takes as a refusal.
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
  // The finished transform no longer needs its profiles, so both are closed whether or not it was
  // built.
  if (in) cmsCloseProfile(in);
  if (out) cmsCloseProfile(out);
  if (!handle) return 0;
  gReferences[slot] = handle;
  // Slot 0 becomes handle 1, leaving 0 to mean failure.
  return (uint32_t)slot + 1;
}

void WINAPI CmsRefTransform(uint32_t handle, const void* src, void* dst, uint32_t count) {
  if (handle < 1 || handle > MAX_REFERENCES || !gReferences[handle - 1] || !src || !dst) return;
  // The count is in pixels: 100 RGB pixels to CMYK read 300 bytes and write 400.
  cmsDoTransform(gReferences[handle - 1], src, dst, count);
}

void WINAPI CmsRefFree(uint32_t handle) {
  if (handle < 1 || handle > MAX_REFERENCES || !gReferences[handle - 1]) return;
  cmsDeleteTransform(gReferences[handle - 1]);
  // Clearing the entry frees the slot and makes a second free do nothing.
  gReferences[handle - 1] = nullptr;
}

int32_t WINAPI CmsRefRunProgram(const char* const* argv, double* seconds) {
  if (seconds) *seconds = 0;
  if (!argv || !argv[0]) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = 0;
  int failed = posix_spawnp(&child, argv[0], &actions, nullptr, (char* const*)argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so any nonzero value means no child to wait for.
  if (failed) return -1;
  int status = 0;
  pid_t done;
  // A signal can interrupt the wait while the child still runs, so EINTR retries.
  do done = waitpid(child, &status, 0);
  while (done < 0 && errno == EINTR);
  if (done < 0) return -1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  // The nanosecond part may be negative: 5.9 s to 7.2 s gives 2 - 0.7 = 1.3.
  if (seconds) *seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // extern "C"
