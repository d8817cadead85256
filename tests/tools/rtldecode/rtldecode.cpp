// rtldecode: reads an RTL/PCL printer stream and writes every plane of every
// page as "<prefix>_p<page>_<plane>.pbm" (or .pgm with more than one bit per
// pixel), then prints what it found. Usage:
//   rtldecode <stream> <output prefix> [bits per pixel: 1, 2, 4 or 8]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/MarloDecoder.h"
#include "support/RtlDecoder.h"

// Reads the file with one ReadFile call into a buffer sized beforehand. A read that returns fewer
// bytes than the size asked for counts as a failure, though bytes has already been resized by
// then.
static bool ReadWhole(const char* path, std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(file, NULL), got = 0;
    bytes.resize(size);
    // An empty file skips ReadFile, so got stays 0, matches size and the result is success with an
    // empty vector.
    BOOL ok = size == 0 || ReadFile(file, bytes.data(), size, &got, NULL);
    CloseHandle(file);
    return ok && got == size;
}

// CREATE_ALWAYS replaces a file left by an earlier run, so repeating a decode with the same prefix
// overwrites its planes. A short write is reported as failure.
static bool WriteWhole(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &put, NULL);
    CloseHandle(file);
    return ok && put == bytes.size();
}

// Reads the stream, saying why when it cannot.
static bool ReadStream(const char* path, std::vector<uint8_t>& bytes)
{
    if (ReadWhole(path, bytes))
        return true;
    fprintf(stderr, "rtldecode: cannot read %s\n", path);
    return false;
}

// Writes one plane file, saying why when it cannot.
static bool WritePlane(const std::string& path, const std::string& bytes)
{
    if (WriteWhole(path, bytes))
        return true;
    fprintf(stderr, "rtldecode: cannot write %s\n", path.c_str());
    return false;
}

// The exit code of a decode: 1 with its reason when it stopped early.
static int DecodeEnd(bool ok, const std::string& error)
{
    if (ok)
        return 0;
    fprintf(stderr, "rtldecode: %s\n", error.c_str());
    return 1;
}

// Handles a Marlo stream as a single page, so the names carry a plane number but no page number:
// prefix "out" gives out_0.pbm, out_1.pbm and so on.
static int DecodeMarlo(const char* streamPath, const char* prefix)
{
    std::vector<uint8_t> stream;
    if (!ReadStream(streamPath, stream))
        return 1;
    MarloDecodeResult result = DecodeMarloStream(stream.data(), stream.size());
    printf("marlo: %d x %d pixels, %d plane(s), %zu raster command(s)%s\n", result.width, result.height,
           result.planeCount, result.rows.size(), result.mimakiBlock ? ", MP block" : "");
    // PlaneToPnm takes an RtlPage, so the result's size, row length and planes are copied into
    // one. The other page fields are not filled in here.
    RtlPage page;
    page.width = result.width, page.height = result.height, page.rowBytes = result.rowBytes;
    page.planeCount = result.planeCount;
    page.planes = result.planes;
    for (int k = 0; k < result.planeCount; ++k) {
        if (!WritePlane(std::string(prefix) + "_" + std::to_string(k) + ".pbm", PlaneToPnm(page, k, 1)))
            return 1;
    }
    // The decode status is checked only now, so whatever planes a stream that stopped early
    // yielded are already on disk when 1 is returned.
    return DecodeEnd(result.ok, result.error);
}

int main(int argc, char** argv)
{
    // This must come before the ordinary parsing, which would take "--marlo" as the stream path
    // and the prefix as the bit depth.
    if (argc == 4 && std::string(argv[1]) == "--marlo")
        return DecodeMarlo(argv[2], argv[3]);
    if (argc < 3) {
        fprintf(stderr, "usage: rtldecode <stream> <output prefix> [bits per pixel]\n"
                        "       rtldecode --marlo <stream> <output prefix>\n");
        return 2;
    }
    // atoi turns text that is not a number into 0, which the check below refuses.
    int bits = argc > 3 ? atoi(argv[3]) : 1;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        fprintf(stderr, "rtldecode: bits per pixel must be 1, 2, 4 or 8\n");
        return 2;
    }
    std::vector<uint8_t> stream;
    if (!ReadStream(argv[1], stream))
        return 1;
    // The bit depth is not passed to the decoder; it affects only how PlaneToPnm writes the planes
    // and which extension they get.
    RtlDecodeResult result = DecodeRtlStream(stream.data(), stream.size());
    printf("%zu page(s), %d PJL line(s), %d HP-GL/2 section(s)\n", result.pages.size(), result.pjlLines, result.hpglBlocks);
    for (size_t p = 0; p < result.pages.size(); ++p) {
        const RtlPage& page = result.pages[p];
        printf("page %zu: %d x %d pixels, %d plane(s) (declared %d), width %d, %d dpi, origin %d,%d, "
               "%d rows, %d skipped, modes 0x%x\n",
               p + 1, page.width, page.height, page.planeCount, page.declaredPlanes, page.declaredWidth,
               page.resolution, page.originX, page.originY, page.rasterRows, page.skippedRows, page.modesUsed);
        for (int k = 0; k < page.planeCount; ++k) {
            char name[64];
            // Pages count from 1 and planes from 0, so the second page's first plane at 8 bits
            // ends in "_p2_0.pgm".
            snprintf(name, sizeof name, "_p%zu_%d.%s", p + 1, k, bits == 1 ? "pbm" : "pgm");
            if (!WritePlane(std::string(argv[2]) + name, PlaneToPnm(page, k, bits)))
                return 1;
        }
    }
    // As in DecodeMarlo, pages decoded before an error have been written by now. Exit code 2 is
    // kept for bad arguments.
    return DecodeEnd(result.ok, result.error);
}
