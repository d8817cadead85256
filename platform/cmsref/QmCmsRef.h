/* The reference side of the band benchmark, "qmcmsref.dll": one lcms2
 * transform between two profile files called straight through
 * cmsDoTransform, with no layer of ours in between, and a native program
 * (Ghostscript's own road) run as a process and timed. Only the benchmark
 * loads it (by name, at run time); nothing here includes the native colour
 * library. */
#pragma once
#include <windows.h>
#include <stdint.h>

#define QM_CMSREF_LIBRARY_NAME "qmcmsref.dll"

/* Builds the transform from the input profile file to the output profile
 * file (Win32 paths) for 8-bit interleaved pixels of inChannels and
 * outChannels (3 or 4 each; CMYK for 4, RGB for 3) with intent 0..3, black
 * point compensation off, as the colour layer builds its own. 0 when it
 * cannot be built. */
typedef uint32_t(WINAPI* CmsRefCreateFn)(const char* inPath, const char* outPath, int32_t intent,
                                          int32_t inChannels, int32_t outChannels);
/* cmsDoTransform over count pixels. */
typedef void(WINAPI* CmsRefTransformFn)(uint32_t handle, const void* src, void* dst, uint32_t count);
typedef void(WINAPI* CmsRefFreeFn)(uint32_t handle);
/* Runs the native program argv[0] (a native path, searched in PATH when it
 * has no slash) with its arguments, null-terminated, standard output and
 * error to the null device, and waits for it. Returns its exit code, or -1
 * when it could not be started or was killed; *seconds gets the wall time
 * from the start to the end of the process. */
typedef int32_t(WINAPI* CmsRefRunProgramFn)(const char* const* argv, double* seconds);
