// The colour-management library "qmcms.dll" over Little CMS 2.
//
// Profiles are kept as their bytes (read through Win32, opened from memory).
// A transform is a list of parts, each (profile bytes, intent, direction):
// SpXformGet makes a one-part transform, SpCombineXforms joins the parts of
// several. The real lcms2 transform is built at the first evaluation and kept
// per (input format, output format) pair, so one transform serves interleaved,
// planar, 8-bit and 16-bit rows alike.
//
// Handles are indices + 1 into two tables guarded by one lock. An evaluation
// holds a reference on its transform: a transform freed meanwhile is only
// unlinked from the table, and its last evaluator releases it.
#include "platform/cms/QmCms.h"
#include "shell/ByteOrder.h"

#include <lcms2.h>
#include <string.h>

#include <memory>
#include <vector>

namespace {

typedef std::shared_ptr<const std::vector<uint8_t>> ProfileBytes;

struct Profile {
  ProfileBytes bytes;   // the whole profile
  cmsHPROFILE handle;   // opened from bytes
};

struct Part {
  ProfileBytes bytes;
  int32_t intent;      // 1..4
  int32_t direction;   // SP_DIRECTION_*
};

struct BuiltTransform {
  cmsUInt32Number inFormat, outFormat;
  cmsHTRANSFORM handle;
};

enum { BUILT_PER_TRANSFORM = 8 };

struct Transform {
  std::vector<Part> parts;
  cmsColorSpaceSignature inSpace, outSpace;  // of the whole chain
  BuiltTransform built[BUILT_PER_TRANSFORM];
  int builtCount;
  int nextEvict;
  int references;   // 1 for the table, 1 per running evaluation
};

CRITICAL_SECTION gLock;
bool gLockReady;
uint32_t gSessions;
std::vector<Profile*> gProfiles;      // index = handle - 1
std::vector<Transform*> gTransforms;  // index = handle - 1
char gLastLibraryError[256];

struct ErrorText {
  int32_t code;
  const char* text;
};

// Texts of the library's error codes.
const ErrorText kErrorTexts[] = {
    {SP_OK, "No error."},
    {SP_ERROR_ARGUMENT, "Color management: invalid handle or argument."},
    {SP_ERROR_MEMORY, "Color management: out of memory."},
    {SP_ERROR_NO_TRANSFORM, "Color management: the color transform is not available."},
    {SP_ERROR_PROFILE, "Color management: the data is not a valid ICC profile."},
    {SP_ERROR_FILE, "Color management: the profile file cannot be read."},
    {SP_ERROR_LAYOUT, "Color management: the pixel layout does not match the color transform."},
    {SP_ERROR_BUILD, "Color management: the color transform cannot be built from its profiles."},
    {SP_ERROR_NO_TAG, "Color management: the profile has no such tag."},
    {SP_ERROR_NOT_INITIALISED, "Color management: the library is not initialized."},
};

struct Lock {
  Lock() { EnterCriticalSection(&gLock); }
  ~Lock() { LeaveCriticalSection(&gLock); }
};

void LibraryErrorHandler(cmsContext, cmsUInt32Number, const char* text) {
  lstrcpynA(gLastLibraryError, text ? text : "", sizeof gLastLibraryError);
}

template <class T>
uint32_t AddToTable(std::vector<T*>& table, T* item) {
  for (size_t i = 0; i < table.size(); i++)
    if (!table[i]) {
      table[i] = item;
      return (uint32_t)i + 1;
    }
  table.push_back(item);
  return (uint32_t)table.size();
}

template <class T>
T* FindInTable(std::vector<T*>& table, uint32_t handle) {
  if (handle == 0 || handle > table.size()) return nullptr;
  return table[handle - 1];
}

// Opens profile bytes already checked for their size; owns a copy.
int32_t AddProfileFromBytes(ProfileBytes bytes, uint32_t* profile) {
  cmsHPROFILE handle = cmsOpenProfileFromMem(bytes->data(), (cmsUInt32Number)bytes->size());
  if (!handle) return SP_ERROR_PROFILE;
  Profile* entry = new Profile{bytes, handle};
  Lock lock;
  *profile = AddToTable(gProfiles, entry);
  return SP_OK;
}

// A profile's declared size must cover its 128-byte header and no more than
// the data it came with.
bool ProfileSizeFits(const uint8_t* data, size_t available) {
  if (available < 128) return false;
  uint32_t declared = GetBe32(data);
  return declared >= 128 && declared <= available;
}

// The Lab profile of the Lab slot ships with the library: a file of that
// name that is not installed is the library's own Lab (v4) profile.
const char kBuiltInLabName[] = "pslabpcs.icm";

bool IsBuiltInLabName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return lstrcmpiA(name, kBuiltInLabName) == 0;
}

int32_t AddBuiltInLabProfile(uint32_t* profile) {
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  if (!lab) return SP_ERROR_PROFILE;
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(lab, nullptr, &size);
  auto bytes = std::make_shared<std::vector<uint8_t>>(size);
  bool saved = size >= 128 && cmsSaveProfileToMem(lab, bytes->data(), &size);
  cmsCloseProfile(lab);
  if (!saved) return SP_ERROR_PROFILE;
  return AddProfileFromBytes(bytes, profile);
}

void ReleaseTransform(Transform* transform) {
  if (--transform->references > 0) return;
  for (int i = 0; i < transform->builtCount; i++) cmsDeleteTransform(transform->built[i].handle);
  delete transform;
}

// The colour spaces a chain reads and writes: a source part reads its data
// colour space and writes its connection space, a destination part the
// reverse.
void ChainSpaces(Transform* transform) {
  const Part& first = transform->parts.front();
  const Part& last = transform->parts.back();
  cmsHPROFILE a = cmsOpenProfileFromMem(first.bytes->data(), (cmsUInt32Number)first.bytes->size());
  cmsHPROFILE b = cmsOpenProfileFromMem(last.bytes->data(), (cmsUInt32Number)last.bytes->size());
  transform->inSpace = (cmsColorSpaceSignature)0;
  transform->outSpace = (cmsColorSpaceSignature)0;
  if (a) transform->inSpace = first.direction == SP_DIRECTION_SOURCE ? cmsGetColorSpace(a) : cmsGetPCS(a);
  if (b) transform->outSpace = last.direction == SP_DIRECTION_DESTINATION ? cmsGetColorSpace(b) : cmsGetPCS(b);
  if (a) cmsCloseProfile(a);
  if (b) cmsCloseProfile(b);
}

// Builds the lcms2 transform of the chain for one pair of formats.
cmsHTRANSFORM BuildChain(const Transform* transform, cmsUInt32Number inFormat, cmsUInt32Number outFormat) {
  cmsHPROFILE profiles[8] = {};
  cmsUInt32Number intents[8];
  cmsBool blackPoint[8];
  cmsFloat64Number adaptation[8];
  size_t count = transform->parts.size();
  if (count < 1 || count > 8) return nullptr;
  cmsHTRANSFORM result = nullptr;
  bool opened = true;
  for (size_t i = 0; i < count; i++) {
    const Part& part = transform->parts[i];
    profiles[i] = cmsOpenProfileFromMem(part.bytes->data(), (cmsUInt32Number)part.bytes->size());
    if (!profiles[i]) opened = false;
    intents[i] = (cmsUInt32Number)(part.intent - 1);  // ours 1..4, lcms2 0..3
    blackPoint[i] = FALSE;
    adaptation[i] = 1.0;
  }
  if (opened)
    result = cmsCreateExtendedTransform(nullptr, (cmsUInt32Number)count, profiles, blackPoint, intents,
                                        adaptation, nullptr, 0, inFormat, outFormat, 0);
  for (size_t i = 0; i < count; i++)
    if (profiles[i]) cmsCloseProfile(profiles[i]);
  return result;
}

// How one layout reaches lcms2: directly (interleaved, with extra bytes
// skipped, or planar with equal plane steps), or gathered through an
// interleaved buffer when the channel pointers follow no such pattern.
struct LayoutForm {
  cmsUInt32Number direct;      // lcms2 format reading the layout in place, 0 = none
  cmsUInt32Number plain;       // lcms2 format of the interleaved buffer
  cmsUInt32Number planeBytes;  // direct planar: bytes from one channel to the next, else 0
  cmsUInt32Number pixelBytes;  // direct: bytes per pixel of one channel
};

int BytesPerSample(const PixelLayout* layout) {
  return layout->sampleFormat == PIXEL_16BIT ? 2 : 1;
}

// Bytes from one pixel of a channel to the next; 1 stands for planar data.
uint32_t SampleStep(const PixelLayout* layout) {
  return layout->pixelStride == 1 ? BytesPerSample(layout) : layout->pixelStride;
}

// Checks a layout against the colour space of its side of the transform: a
// different channel count is an error, never a guess.
int32_t DescribeLayout(const PixelLayout* layout, cmsColorSpaceSignature space, LayoutForm* form) {
  if (!layout || (layout->sampleFormat != PIXEL_8BIT && layout->sampleFormat != PIXEL_16BIT))
    return SP_ERROR_ARGUMENT;
  cmsInt32Number spaceChannels = cmsChannelsOfColorSpace(space);
  if (layout->channels < 1 || layout->channels > 8 || spaceChannels != (cmsInt32Number)layout->channels)
    return SP_ERROR_LAYOUT;
  if (layout->lines < 1 || layout->pixelStride == 0) return SP_ERROR_ARGUMENT;
  for (uint32_t k = 0; k < layout->channels; k++)
    if (!layout->channel[k]) return SP_ERROR_ARGUMENT;
  uint32_t bytes = BytesPerSample(layout);
  uint32_t channels = layout->channels;
  form->plain = COLORSPACE_SH(_cmsLCMScolorSpace(space)) | CHANNELS_SH(channels) | BYTES_SH(bytes);
  form->direct = 0;
  form->planeBytes = 0;
  form->pixelBytes = SampleStep(layout);
  uint32_t stride = layout->pixelStride;
  bool chunky = stride >= channels * bytes && stride % bytes == 0 && (stride - channels * bytes) / bytes <= 7;
  for (uint32_t k = 1; k < channels && chunky; k++) chunky = layout->channel[k] == layout->channel[0] + k * bytes;
  if (chunky) {
    form->direct = form->plain | EXTRA_SH((stride - channels * bytes) / bytes);
    return SP_OK;
  }
  if (channels > 1 && form->pixelBytes == bytes && layout->channel[1] > layout->channel[0]) {
    size_t step = (size_t)(layout->channel[1] - layout->channel[0]);
    bool planar = step >= (size_t)layout->pixels * bytes && step <= 0x7FFFFFFFu;
    for (uint32_t k = 2; k < channels && planar; k++) planar = layout->channel[k] == layout->channel[0] + k * step;
    if (planar) {
      form->direct = form->plain | PLANAR_SH(1);
      form->planeBytes = (cmsUInt32Number)step;
    }
  }
  return SP_OK;
}

// Looks up (or builds) the lcms2 transform for a pair of formats; called
// with the lock held.
cmsHTRANSFORM FindBuilt(Transform* transform, cmsUInt32Number inFormat, cmsUInt32Number outFormat) {
  for (int i = 0; i < transform->builtCount; i++)
    if (transform->built[i].inFormat == inFormat && transform->built[i].outFormat == outFormat)
      return transform->built[i].handle;
  // Full: only replace an entry while no other evaluation of this transform
  // runs (one may be using any entry).
  if (transform->builtCount == BUILT_PER_TRANSFORM && transform->references > 1) return nullptr;
  cmsHTRANSFORM handle = BuildChain(transform, inFormat, outFormat);
  if (!handle) return nullptr;
  int slot = transform->builtCount;
  if (slot == BUILT_PER_TRANSFORM) {
    slot = transform->nextEvict;
    transform->nextEvict = (transform->nextEvict + 1) % BUILT_PER_TRANSFORM;
    cmsDeleteTransform(transform->built[slot].handle);
  } else {
    transform->builtCount++;
  }
  transform->built[slot] = BuiltTransform{inFormat, outFormat, handle};
  return handle;
}

// Copies pixels of one line between a layout and an interleaved buffer.
void CopyPixels(const PixelLayout* layout, uint32_t line, uint32_t first, uint32_t count, uint8_t* buffer,
                bool toBuffer) {
  uint32_t bytes = BytesPerSample(layout);
  uint32_t step = SampleStep(layout);
  size_t offset = (size_t)line * layout->lineStride + (size_t)first * step;
  for (uint32_t k = 0; k < layout->channels; k++) {
    uint8_t* sample = layout->channel[k] + offset;
    uint8_t* slot = buffer + k * bytes;
    for (uint32_t i = 0; i < count; i++, sample += step, slot += layout->channels * bytes) {
      if (toBuffer)
        memcpy(slot, sample, bytes);
      else
        memcpy(sample, slot, bytes);
    }
  }
}

// Evaluates the rows: in place when both sides are direct, else in chunks
// through interleaved buffers.
void RunTransform(cmsHTRANSFORM handle, const PixelLayout* in, const LayoutForm& inForm, const PixelLayout* out,
                  const LayoutForm& outForm, bool direct) {
  uint32_t lines = in->lines < out->lines ? in->lines : out->lines;
  for (uint32_t line = 0; line < lines; line++) {
    if (direct) {
      uint8_t* src = in->channel[0] + (size_t)line * in->lineStride;
      uint8_t* dst = out->channel[0] + (size_t)line * out->lineStride;
      cmsUInt32Number inLine = in->pixels * inForm.pixelBytes;
      cmsUInt32Number outLine = out->pixels * outForm.pixelBytes;
      cmsDoTransformLineStride(handle, src, dst, in->pixels, 1, inLine, outLine,
                               inForm.planeBytes ? inForm.planeBytes : inLine,
                               outForm.planeBytes ? outForm.planeBytes : outLine);
      continue;
    }
    enum { CHUNK = 256 };
    uint8_t inBuffer[CHUNK * 16], outBuffer[CHUNK * 16];
    for (uint32_t first = 0; first < in->pixels; first += CHUNK) {
      uint32_t count = in->pixels - first < CHUNK ? in->pixels - first : CHUNK;
      CopyPixels(in, line, first, count, inBuffer, true);
      cmsDoTransform(handle, inBuffer, outBuffer, count);
      CopyPixels(out, line, first, count, outBuffer, false);
    }
  }
}

}  // namespace

extern "C" {

int32_t WINAPI SpInitialize(uint32_t* context, int32_t, int32_t) {
  if (!context) return SP_ERROR_ARGUMENT;
  if (!gLockReady) {
    InitializeCriticalSection(&gLock);
    gLockReady = true;
    cmsSetLogErrorHandler(LibraryErrorHandler);
  }
  Lock lock;
  *context = ++gSessions;
  return SP_OK;
}

int32_t WINAPI SpTerminate(uint32_t* context) {
  if (!context || !gLockReady) return SP_ERROR_ARGUMENT;
  Lock lock;
  *context = 0;
  return SP_OK;
}

int32_t WINAPI SpProfileLoadProfile(uint32_t context, const char* path, int32_t, uint32_t* profile) {
  if (!profile) return SP_ERROR_ARGUMENT;
  *profile = 0;
  if (!gLockReady || !context) return SP_ERROR_NOT_INITIALISED;
  if (!path) return SP_ERROR_ARGUMENT;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return IsBuiltInLabName(path) ? AddBuiltInLabProfile(profile) : SP_ERROR_FILE;
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  std::shared_ptr<std::vector<uint8_t>> bytes;
  int32_t result = SP_OK;
  if (high != 0 || low < 128 || low > 256u * 1024 * 1024) {
    result = SP_ERROR_PROFILE;
  } else {
    bytes = std::make_shared<std::vector<uint8_t>>(low);
    DWORD got = 0;
    if (!ReadFile(file, bytes->data(), low, &got, nullptr) || got != low) result = SP_ERROR_FILE;
  }
  CloseHandle(file);
  if (result != SP_OK) return result;
  if (!ProfileSizeFits(bytes->data(), bytes->size())) return SP_ERROR_PROFILE;
  bytes->resize(GetBe32(bytes->data()));
  return AddProfileFromBytes(bytes, profile);
}

// The buffer holds a whole profile whose header size the caller has checked
// against the data it came with.
int32_t WINAPI SpProfileLoadFromBuffer(uint32_t context, const void* data, uint32_t* profile) {
  if (!profile) return SP_ERROR_ARGUMENT;
  *profile = 0;
  if (!gLockReady || !context) return SP_ERROR_NOT_INITIALISED;
  if (!data) return SP_ERROR_ARGUMENT;
  const uint8_t* p = (const uint8_t*)data;
  uint32_t size = GetBe32(p);
  if (size < 128) return SP_ERROR_PROFILE;
  auto bytes = std::make_shared<std::vector<uint8_t>>(p, p + size);
  return AddProfileFromBytes(bytes, profile);
}

int32_t WINAPI SpProfileFree(uint32_t* profile) {
  if (!profile || !gLockReady) return SP_ERROR_ARGUMENT;
  Profile* entry;
  {
    Lock lock;
    entry = FindInTable(gProfiles, *profile);
    if (!entry) return SP_ERROR_ARGUMENT;
    gProfiles[*profile - 1] = nullptr;
  }
  cmsCloseProfile(entry->handle);
  delete entry;
  *profile = 0;
  return SP_OK;
}

int32_t WINAPI SpProfileGetHeader(uint32_t profile, SpProfileHeader* header) {
  if (!header || !gLockReady) return SP_ERROR_ARGUMENT;
  Lock lock;
  Profile* entry = FindInTable(gProfiles, profile);
  if (!entry) return SP_ERROR_ARGUMENT;
  const uint8_t* p = entry->bytes->data();
  memset(header, 0, sizeof *header);
  header->size = GetBe32(p);
  header->cmmType = GetBe32(p + 4);
  header->version = GetBe32(p + 8);
  header->deviceClass = GetBe32(p + 12);
  header->colorSpace = GetBe32(p + 16);
  header->connectionSpace = GetBe32(p + 20);
  header->renderingIntent = GetBe32(p + 64);
  return SP_OK;
}

int32_t WINAPI SpTagExists(uint32_t profile, uint32_t signature, int16_t* present) {
  if (!present || !gLockReady) return SP_ERROR_ARGUMENT;
  Lock lock;
  Profile* entry = FindInTable(gProfiles, profile);
  if (!entry) return SP_ERROR_ARGUMENT;
  *present = cmsIsTag(entry->handle, (cmsTagSignature)signature) ? 1 : 0;
  return SP_OK;
}

int32_t WINAPI SpTagGetById(uint32_t profile, uint32_t signature, SpTagRecord* tag) {
  if (!tag || !gLockReady) return SP_ERROR_ARGUMENT;
  memset(tag, 0, sizeof *tag);
  Lock lock;
  Profile* entry = FindInTable(gProfiles, profile);
  if (!entry) return SP_ERROR_ARGUMENT;
  cmsTagSignature sig = (cmsTagSignature)signature;
  if (!cmsIsTag(entry->handle, sig)) return SP_ERROR_NO_TAG;
  cmsUInt32Number size = cmsReadRawTag(entry->handle, sig, nullptr, 0);
  tag->signature = signature;
  tag->size = size;
  tag->data = (uint8_t*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size + 1);
  if (!tag->data) return SP_ERROR_MEMORY;
  cmsReadRawTag(entry->handle, sig, tag->data, size);
  cmsTagTypeSignature type = (cmsTagTypeSignature)(size >= 4 ? GetBe32(tag->data) : 0);
  if (type == cmsSigTextDescriptionType || type == cmsSigMultiLocalizedUnicodeType || type == cmsSigTextType) {
    const cmsMLU* mlu = (const cmsMLU*)cmsReadTag(entry->handle, sig);
    cmsUInt32Number length = mlu ? cmsMLUgetASCII(mlu, "en", "US", nullptr, 0) : 0;
    tag->text = (char*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, length + 1);
    if (!tag->text) return SP_ERROR_MEMORY;
    if (length) cmsMLUgetASCII(mlu, "en", "US", tag->text, length);
  }
  return SP_OK;
}

int32_t WINAPI SpTagFree(SpTagRecord* tag) {
  if (!tag) return SP_ERROR_ARGUMENT;
  if (tag->data) HeapFree(GetProcessHeap(), 0, tag->data);
  if (tag->text) HeapFree(GetProcessHeap(), 0, tag->text);
  memset(tag, 0, sizeof *tag);
  return SP_OK;
}

int32_t WINAPI SpXformGet(uint32_t profile, int32_t intent, int32_t direction, uint32_t* result) {
  if (!result || !gLockReady) return SP_ERROR_ARGUMENT;
  *result = 0;
  if (intent < 1 || intent > 4 || (direction != SP_DIRECTION_SOURCE && direction != SP_DIRECTION_DESTINATION))
    return SP_ERROR_ARGUMENT;
  Lock lock;
  Profile* entry = FindInTable(gProfiles, profile);
  if (!entry) return SP_ERROR_ARGUMENT;
  Transform* transform = new Transform();
  transform->parts.push_back(Part{entry->bytes, intent, direction});
  transform->references = 1;
  ChainSpaces(transform);
  *result = AddToTable(gTransforms, transform);
  return SP_OK;
}

int32_t WINAPI SpCombineXforms(int32_t count, const uint32_t* parts, uint32_t* result, uint32_t* extra, int32_t,
                               int32_t) {
  if (!result || !gLockReady) return SP_ERROR_ARGUMENT;
  *result = 0;
  if (extra) *extra = 0;
  if (!parts || count < 1 || count > 8) return SP_ERROR_ARGUMENT;
  Lock lock;
  Transform* combined = new Transform();
  combined->references = 1;
  for (int32_t i = 0; i < count; i++) {
    Transform* part = FindInTable(gTransforms, parts[i]);
    if (!part) {
      delete combined;
      return SP_ERROR_ARGUMENT;
    }
    combined->parts.insert(combined->parts.end(), part->parts.begin(), part->parts.end());
  }
  if (combined->parts.size() > 8) {
    delete combined;
    return SP_ERROR_ARGUMENT;
  }
  ChainSpaces(combined);
  // Build the common 8-bit interleaved form now, so that a chain that cannot
  // work fails here and not at the first pixel; it is the first one kept.
  cmsHTRANSFORM probe = nullptr;
  cmsUInt32Number inFormat = 0, outFormat = 0;
  if (combined->inSpace && combined->outSpace) {
    inFormat = COLORSPACE_SH(_cmsLCMScolorSpace(combined->inSpace)) |
               CHANNELS_SH(cmsChannelsOfColorSpace(combined->inSpace)) | BYTES_SH(1);
    outFormat = COLORSPACE_SH(_cmsLCMScolorSpace(combined->outSpace)) |
                CHANNELS_SH(cmsChannelsOfColorSpace(combined->outSpace)) | BYTES_SH(1);
    probe = BuildChain(combined, inFormat, outFormat);
  }
  if (!probe) {
    delete combined;
    return SP_ERROR_BUILD;
  }
  combined->built[0] = BuiltTransform{inFormat, outFormat, probe};
  combined->builtCount = 1;
  *result = AddToTable(gTransforms, combined);
  return SP_OK;
}

int32_t WINAPI SpEvaluate(uint32_t handle, const PixelLayout* in, const PixelLayout* out, int32_t, int32_t) {
  if (!gLockReady) return SP_ERROR_NOT_INITIALISED;
  Transform* transform;
  LayoutForm inForm, outForm;
  cmsHTRANSFORM built;
  bool direct;
  {
    Lock lock;
    transform = FindInTable(gTransforms, handle);
    if (!transform) return SP_ERROR_NO_TRANSFORM;
    int32_t code = DescribeLayout(in, transform->inSpace, &inForm);
    if (code == SP_OK) code = DescribeLayout(out, transform->outSpace, &outForm);
    if (code != SP_OK) return code;
    if (in->pixels != out->pixels) return SP_ERROR_LAYOUT;
    direct = inForm.direct && outForm.direct;
    built = direct ? FindBuilt(transform, inForm.direct, outForm.direct)
                   : FindBuilt(transform, inForm.plain, outForm.plain);
    if (!built) return SP_ERROR_BUILD;
    transform->references++;
  }
  RunTransform(built, in, inForm, out, outForm, direct);
  Lock lock;
  ReleaseTransform(transform);
  return SP_OK;
}

int32_t WINAPI SpXformFree(uint32_t* handle) {
  if (!handle || !gLockReady) return SP_ERROR_ARGUMENT;
  Lock lock;
  Transform* transform = FindInTable(gTransforms, *handle);
  if (!transform) return SP_ERROR_ARGUMENT;
  gTransforms[*handle - 1] = nullptr;
  ReleaseTransform(transform);
  *handle = 0;
  return SP_OK;
}

int32_t WINAPI SpGetErrorText(int32_t code, int32_t size, char* buffer) {
  if (!buffer || size < 1) return SP_ERROR_ARGUMENT;
  const char* text = nullptr;
  for (const ErrorText& row : kErrorTexts)
    if (row.code == code) text = row.text;
  if (text && code == SP_ERROR_BUILD && gLastLibraryError[0]) {
    wsprintfA(buffer, "%.200s (%.200s)", text, gLastLibraryError);
    buffer[size - 1] = 0;
    return SP_OK;
  }
  if (text)
    lstrcpynA(buffer, text, size);
  else
    wsprintfA(buffer, "Color management error %d.", (int)code);
  return SP_OK;
}

int32_t WINAPI SpTagGetIdName(uint32_t signature, int32_t size, char* buffer) {
  if (!buffer || size < 5) return SP_ERROR_ARGUMENT;
  for (int i = 0; i < 4; i++) buffer[i] = (char)(signature >> (24 - 8 * i));
  buffer[4] = 0;
  return SP_OK;
}

}  // extern "C"
