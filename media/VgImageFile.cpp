#include "media/VgImageFile.h"

#include <fcntl.h>
#include <magick/MagickCore.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "media/VgIffImage.h"
#include "media/VgPictureHeader.h"
#include "media/VgTempFile.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

void stopImageLibrary() { MagickCoreTerminus(); }

void applyLimits(const VgImageLimits& limits);

// Pixel words hold 0xRRGGBBAA; in memory that is A B G R on a little-endian
// machine and R G B A on a big-endian one.
const char* pixelMap() {
  const uint32_t probe = 0x01020304u;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 0x04 ? "ABGR" : "RGBA";
}

bool endsWithIff(const VtStr& path) {
  const int64_t n = path.length();
  return n > 3 && std::strcmp(path.chars() + n - 4, ".iff") == 0;
}

// truncate(quantum / 65535 * 255 + 0.5) in single precision, as bytes; the
// second table is the alpha of an opacity.
struct QuantumTables {
  unsigned char value[65536];
  unsigned char alpha[65536];
  QuantumTables() {
    for (int q = 0; q < 65536; ++q) {
      const float v = float(q) / 65535.0f;
      value[q] = (unsigned char)(int)(v * 255.0f + 0.5f);
      const float a = 1.0f - float(q) / 65535.0f;
      alpha[q] = (unsigned char)(int)(a * 255.0f + 0.5f);
    }
  }
};
const QuantumTables& quantumTables() {
  static const QuantumTables tables;
  return tables;
}

// An ImageMagick file name from a path: made absolute, so that no prefix
// ("|cmd", "msl:", "@list") of the name is read as anything but a path.
bool magickName(const VtStr& path, char* out, bool forWriting = false) {
  const VtStr abs = VtAbsolutePath(path);
  if (abs.isNull()) return false;
  // The writer expands "%d"-style templates in file names; "%%" is its
  // literal '%', so a name holding '%' reaches the file it names.
  size_t n = 0;
  for (const char* p = abs.chars(); *p; ++p) {
    const bool twice = forWriting && *p == '%';
    const size_t need = twice ? 2 : 1;
    if (n + need + 1 > MaxTextExtent) return false;
    out[n++] = *p;
    if (twice) out[n++] = '%';
  }
  out[n] = '\0';
  return true;
}

// The picture formats the image library may read. It picks its reader by
// a file's bytes or name, and some of its readers hand the file to an
// outside program through a shell (SVG to a vector renderer, PostScript to
// an interpreter) or read the files a text names: a picture that arrives
// from elsewhere must not choose those.
bool readablePictureFormat(const char* magick) {
  static const char* const kFormats[] = {
      "PNG",   "PNG8", "PNG24", "PNG32", "PNG48", "PNG64", "PNG00", "JPEG", "JPG", "SGI",    "PNM",
      "PPM",   "PGM",  "PBM",   "PAM",   "BMP",   "BMP2",  "BMP3",  "TIFF", "TIF", "TIFF64", "GIF",
      "GIF87", "TGA",  "ICB",   "VDA",   "VST",   "PCX",   "XWD",   "XPM",  "DPX", "CIN",    "RLA"};
  for (const char* f : kFormats)
    if (strcasecmp(magick, f) == 0) return true;
  return false;
}

// The reader's name pinned to the format the library finds for the file,
// when that is a picture format; false otherwise.
bool pinPictureFormat(ImageInfo* info, ExceptionInfo* exception) {
  ImageInfo* probe = CloneImageInfo(info);
  SetImageInfo(probe, 0, exception);
  const std::string magick = probe->magick;
  DestroyImageInfo(probe);
  if (!readablePictureFormat(magick.c_str())) return false;
  const std::string pinned = magick + ":" + info->filename;
  if (pinned.size() + 1 > MaxTextExtent) return false;
  std::memcpy(info->filename, pinned.c_str(), pinned.size() + 1);
  return true;
}

Image* readMagickImage(const VtStr& path, ExceptionInfo* exception, bool ping = false, bool allScenes = false,
                       bool* notPicture = nullptr) {
  ImageInfo* info = AcquireImageInfo();
  // A ping of the first picture alone: most readers then stop after its
  // header instead of walking every pixel (or every picture) of the file.
  if (ping && !allScenes) info->number_scenes = 1;
  Image* image = nullptr;
  const bool named = magickName(path, info->filename);
  const bool picture = named && pinPictureFormat(info, exception);
  if (picture) image = ping ? PingImage(info, exception) : ReadImage(info, exception);
  if (notPicture) *notPicture = named && !picture;
  DestroyImageInfo(info);
  return image;
}

// The library takes a picture whose side equals its width or height
// limit, but only a pixel count below its area limit: the area limit it
// holds is one more than the pixels a picture may have.
uint64_t areaInForce() {
  const MagickSizeType held = GetMagickResourceLimit(AreaResource);
  return held == MagickResourceInfinity || held == 0 ? held : held - 1;
}

// The limits as the library holds them (a stricter system policy wins).
struct Limits {
  uint64_t width, height, area;
};
Limits limitsInForce() {
  VgStartImageLibrary();
  return Limits{GetMagickResourceLimit(WidthResource), GetMagickResourceLimit(HeightResource), areaInForce()};
}

// Why a picture of that size is not read, or empty when it may be.
std::string sizeRefusal(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return "The picture has a side of 0 pixels.";
  const Limits l = limitsInForce();
  if (width <= l.width && height <= l.height && width <= l.area / height) return std::string();
  char text[256];
  snprintf(text, sizeof text,
           "The picture is %llu x %llu pixels, larger than the limit of %llu x %llu pixels (%llu pixels in "
           "all).",
           (unsigned long long)width, (unsigned long long)height, (unsigned long long)l.width,
           (unsigned long long)l.height, (unsigned long long)l.area);
  return text;
}

// Why the library could not read a picture, from what it says.
std::string magickRefusal(const ExceptionInfo* exception, bool notPicture) {
  if (notPicture) return "The file is not in a picture format.";
  std::string reason = exception && exception->reason ? exception->reason : "";
  // "improper image header `/a/b.png' @ error/png.c/...": the words alone.
  const size_t quote = reason.find(" `");
  if (quote != std::string::npos) reason.resize(quote);
  const bool limit = (exception && (exception->severity == ResourceLimitError ||
                                    exception->severity == ResourceLimitFatalError)) ||
                     reason.find("exceeds limit") != std::string::npos ||
                     reason.find("resources exhausted") != std::string::npos;
  if (limit) {
    const Limits l = limitsInForce();
    char text[256];
    snprintf(text, sizeof text,
             "The picture is larger than the limit of %llu x %llu pixels (%llu pixels in all).",
             (unsigned long long)l.width, (unsigned long long)l.height, (unsigned long long)l.area);
    return text;
  }
  return reason.empty() ? "The file is damaged." : "The file is damaged: " + reason + ".";
}

// The reader's own message over the reason.
void reportRefusal(const char* message, const VtStr& path, const std::string& reason) {
  if (!reason.empty()) VtReportError("%s", reason.c_str());
  VtReportError(message, path.chars());
}

// SGI images: ImageMagick's ping of them decodes every row, so the size is
// taken from the 512-byte header here, refused on the same grounds as
// ImageMagick's reader refuses it before it reads the pixels.
enum class SgiSize { NotSgi, Refused, Read };

// ImageMagick chooses its reader by a file's first bytes unless the name's
// extension names a format outright (the camera raws, "map", ...); only
// names it reads by their bytes are read as SGI here.
bool sgiChosenByContent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash + 1 : path, '.');
  if (!dot) return true;
  static const char* const kExtensions[] = {"rgb", "rgba", "sgi", "bw", "int", "inta"};
  for (const char* e : kExtensions)
    if (strcasecmp(dot + 1, e) == 0) return true;
  return false;
}

unsigned be16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }

// The header of an open plain file of fileSize bytes.
SgiSize readSgiSize(int fd, uint64_t fileSize, const char* path, int& width, int& height) {
  if (!sgiChosenByContent(path)) return SgiSize::NotSgi;
  unsigned char h[512];
  size_t n = 0;
  while (n < sizeof h) {
    const ssize_t got = pread(fd, h + n, sizeof h - n, off_t(n));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    n += size_t(got);
  }
  if (n < 2 || h[0] != 0x01 || h[1] != 0xDA) return SgiSize::NotSgi;
  // Storage 0 or 1 (RLE), 1 or 2 bytes a channel, 1 to 3 dimensions, 1 to
  // 4 channels, the whole header present and a plain colour map.
  const unsigned storage = h[2], bytes = h[3], dimension = be16(h + 4), channels = be16(h + 10);
  const bool colourMap = h[104] | h[105] | h[106] | h[107];
  if (n < sizeof h || storage > 1 || bytes < 1 || bytes > 2 || dimension < 1 || dimension > 3 ||
      channels < 1 || channels > 4 || colourMap)
    return SgiSize::Refused;
  const uint64_t w = be16(h + 6), rows = be16(h + 8);
  // ImageMagick's bound on what the file's length can hold.
  if (w * rows / 255 > fileSize) return SgiSize::Refused;
  width = int(w);
  height = int(rows);
  return SgiSize::Read;
}

// Portable arbitrary maps (P7) are the one PNM kind whose header is not
// read here; ImageMagick's ping of PNM files loses a buffer of its own each
// time, so those files are read whole instead.
bool pamByContent(int fd) {
  unsigned char magic[2];
  ssize_t got;
  do got = pread(fd, magic, sizeof magic, 0);
  while (got < 0 && errno == EINTR);
  return got == 2 && magic[0] == 'P' && magic[1] == '7';
}

// A regular file opened for reading with its size, or -1 with the read
// check's reasons on the process-wide chain.
int openPictureFile(const VtStr& path, uint64_t& size) {
  return VtOpenReadableFile(path, VtGlobalExceptionHandler(), VT_ALL_REASONS, &size);
}

// The size from the header of the formats read here (SGI, PNM, PNG, GIF),
// and whether it is refused (reason in why). False when the header is none
// of them; png set when, for PNG and GIF, the library is to judge the rest.
bool headerSize(int fd, uint64_t fileSize, const char* path, uint64_t& w, uint64_t& h, bool& refused,
                std::string& why, bool* png = nullptr) {
  int sw = 0, sh = 0;
  refused = false;
  if (png) *png = false;
  switch (readSgiSize(fd, fileSize, path, sw, sh)) {
    case SgiSize::Read:
      w = uint64_t(sw);
      h = uint64_t(sh);
      return true;
    case SgiSize::Refused:
      refused = true;
      why = "The file is damaged: its header is not one of a picture that can be read.";
      return true;
    case SgiSize::NotSgi:
      break;
  }
  switch (VgReadPnmSize(fd, fileSize, w, h, &why)) {
    case VgHeaderSize::Read:
      return true;
    case VgHeaderSize::Refused:
      refused = true;
      why = "The file is damaged: " + why + ".";
      return true;
    case VgHeaderSize::NotThisFormat:
      break;
  }
  // A GIF's size, as a PNG's, only refuses: the library's reader judges
  // the rest (its own refusal of a size gives no size).
  const bool read = VgReadPngSize(fd, w, h) == VgHeaderSize::Read ||
                    VgReadGifSize(fd, fileSize, w, h) == VgHeaderSize::Read;
  if (png) *png = read;
  return read;
}

// A read stream over an open plain file of a known size that asks the
// system for nothing but its reads: no position, no length, no buffer of
// its own. It takes the descriptor over (closed with the stream, or at
// once when no stream can be made).
struct PlainFile {
  int fd;
  uint64_t size, pos;
};

ssize_t plainRead(void* cookie, char* out, size_t n) {
  PlainFile& f = *static_cast<PlainFile*>(cookie);
  for (;;) {
    const ssize_t got = pread(f.fd, out, n, off_t(f.pos));
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) f.pos += uint64_t(got);
    return got;
  }
}

int plainSeek(void* cookie, off64_t* offset, int whence) {
  PlainFile& f = *static_cast<PlainFile*>(cookie);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(f.pos) : int64_t(f.size);
  if (*offset < -base || *offset > INT64_MAX - base) return -1;
  f.pos = uint64_t(base + *offset);
  *offset = off64_t(f.pos);
  return 0;
}

int plainClose(void* cookie) {
  PlainFile* f = static_cast<PlainFile*>(cookie);
  const int status = close(f->fd);
  delete f;
  return status;
}

FILE* plainFileStream(int fd, uint64_t size, char* buffer, size_t bufferSize) {
  PlainFile* cookie = new PlainFile{fd, size, 0};
  FILE* file = fopencookie(cookie, "rb", cookie_io_functions_t{plainRead, nullptr, plainSeek, plainClose});
  if (!file) {
    plainClose(cookie);
    return nullptr;
  }
  setvbuf(file, buffer, _IOFBF, bufferSize);
  return file;
}

uint32_t* readMagickPixels(const VtStr& path, int& width, int& height, VgPixelAllocator allocator,
                           void* user) {
  VgStartImageLibrary();
  ExceptionInfo* exception = AcquireExceptionInfo();
  bool notPicture = false;
  Image* image = readMagickImage(path, exception, false, false, &notPicture);
  if (!image) {
    std::string why = magickRefusal(exception, notPicture);
    // The library refused it for its size (a GIF, JPEG or TIFF, whose
    // header is not read here): its header, read without the pixels, gives
    // the size, which the operator needs to see beside the limits.
    if (why.rfind("The picture is larger than the limit", 0) == 0) {
      ExceptionInfo* pingException = AcquireExceptionInfo();
      if (Image* pinged = readMagickImage(path, pingException, true, false)) {
        const std::string sized = sizeRefusal(pinged->columns, pinged->rows);
        if (!sized.empty()) why = sized;
        DestroyImage(pinged);
      }
      DestroyExceptionInfo(pingException);
    }
    reportRefusal("Unable to open \"%s\".", path, why);
    DestroyExceptionInfo(exception);
    return nullptr;
  }
  const size_t w = image->columns, h = image->rows;
  const bool alpha = image->matte != MagickFalse;
  const PixelPacket* p = GetVirtualPixels(image, 0, 0, w, h, exception);
  uint32_t* out = nullptr;
  if (!p || w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) {
    VtReportError("Unable to read values from image \"%s\".", path.chars());
  } else if (!(out = allocator(w * h, user))) {
    VtReportError("Unable to allocate image.");
  } else {
    const QuantumTables& t = quantumTables();
    for (size_t y = 0; y < h; ++y) {
      uint32_t* row = out + (h - 1 - y) * w;
      const PixelPacket* s = p + y * w;
      for (size_t x = 0; x < w; ++x, ++s) {
        const uint32_t a = alpha ? t.alpha[s->opacity] : 255u;
        row[x] = uint32_t(t.value[s->red]) << 24 | uint32_t(t.value[s->green]) << 16 |
                 uint32_t(t.value[s->blue]) << 8 | a;
      }
    }
    width = int(w);
    height = int(h);
  }
  DestroyImageList(image);
  DestroyExceptionInfo(exception);
  return out;
}

// "PNG32:" of "PNG32:/a/b.png"; empty when the name has no format prefix.
std::string formatPrefix(const std::string& name) {
  size_t i = 0;
  while (i < name.size() && std::isalnum((unsigned char)name[i])) ++i;
  if (i >= 2 && i < name.size() && name[i] == ':') return name.substr(0, i + 1);
  return std::string();
}

// Writes through a temporary file beside the target, renamed over it only
// when ImageMagick wrote the whole file.
bool writeMagickImage(Image* image, ImageInfo* info, const std::string& name) {
  const std::string prefix = formatPrefix(name);
  const VtStr absTarget = VtAbsolutePath(VtStr(name.c_str() + prefix.size()));
  if (absTarget.isNull()) return false;
  std::string target = absTarget.chars();
  const std::string temp = VgMakeTempBeside(target);
  if (temp.empty()) return false;
  char escaped[MaxTextExtent];
  if (!magickName(VtStr(temp.c_str()), escaped, true) ||
      prefix.size() + std::strlen(escaped) + 1 >= MaxTextExtent) {
    unlink(temp.c_str());
    return false;
  }
  const std::string tempName = prefix + escaped;
  std::memcpy(image->filename, tempName.c_str(), tempName.size() + 1);
  std::memcpy(info->filename, tempName.c_str(), tempName.size() + 1);
  const bool ok = WriteImage(info, image) != MagickFalse && image->exception.severity < ErrorException &&
                  rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

uint32_t* extractRows(const uint32_t* pixels, int width, int height, int first, VgPixelAllocator allocator,
                      void* user, int* rows) {
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  const int n = first == 0 ? (height + 1) / 2 : height / 2;
  uint32_t* out = allocator(size_t(width) * size_t(n ? n : 1), user);
  if (!out) return nullptr;
  for (int r = 0; r < n; ++r)
    std::memcpy(out + size_t(r) * width, pixels + size_t(first + 2 * r) * width, size_t(width) * 4);
  if (rows) *rows = n;
  return out;
}

}  // namespace

void VgStartImageLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    MagickCoreGenesis("", MagickFalse);
    std::atexit(stopImageLibrary);
    applyLimits(VgDefaultImageLimits());
  });
}

VgImageLimits VgDefaultImageLimits() {
  VgImageLimits l;
  l.width = 16384;  // a texture may be long and thin; the area bounds the cost
  l.height = 16384;
  l.area = 25000000;
  // 25 million pixels of 8 bytes in the library's cache, and room for a
  // second picture while one is read; nothing goes to disk.
  l.memory = uint64_t(512) << 20;
  l.map = uint64_t(1) << 30;
  l.disk = 0;
  l.time = 0;
  return l;
}

void VgSetImageLimits(const VgImageLimits& limits) {
  VgStartImageLibrary();
  applyLimits(limits);
}

namespace {

void applyLimits(const VgImageLimits& l) {
  SetMagickResourceLimit(WidthResource, l.width);
  SetMagickResourceLimit(HeightResource, l.height);
  SetMagickResourceLimit(AreaResource, l.area >= MagickResourceInfinity - 1 ? l.area : l.area + 1);
  SetMagickResourceLimit(MemoryResource, l.memory);
  SetMagickResourceLimit(MapResource, l.map);
  SetMagickResourceLimit(DiskResource, l.disk);
  // The library's time limit is one clock for the whole process, started
  // with its first picture, and ends the process when it runs out: no
  // bound on one picture. The limits above bound a picture's work instead,
  // and the clock is set to run for ever unless a value is given.
  SetMagickResourceLimit(TimeResource, l.time ? l.time : MagickResourceInfinity);
}

}  // namespace

uint32_t* VgReadImageAlloc(const VtStr& path, int& width, int& height, VgPixelAllocator allocator,
                           void* user) {
  VtGlobalExceptionHandler().clear();
  uint64_t fileSize = 0;
  const int fd = openPictureFile(path, fileSize);
  if (fd < 0) return nullptr;
  // A picture whose header is read here and gives a size beyond the limits
  // is refused before the library decodes anything of it.
  uint64_t w = 0, h = 0;
  bool refused = false;
  std::string why;
  const bool sized = !endsWithIff(path) && headerSize(fd, fileSize, path.chars(), w, h, refused, why);
  close(fd);
  // A damaged header is left to the library's reader to judge.
  const std::string tooLarge = sized && !refused ? sizeRefusal(w, h) : std::string();
  if (!tooLarge.empty()) {
    reportRefusal("Unable to open \"%s\".", path, tooLarge);
    return nullptr;
  }
  if (!allocator) allocator = VgDefaultPixelAllocator;
  if (endsWithIff(path)) {
    uint32_t* pixels = VgReadIffImage(path.chars(), width, height, allocator, user);
    if (!pixels) VtReportError("Unable to read .iff image");
    return pixels;
  }
  return readMagickPixels(path, width, height, allocator, user);
}

_Image* VgReadMagickImage(const VtStr& path, bool ping) {
  VgStartImageLibrary();
  ExceptionInfo* exception = AcquireExceptionInfo();
  Image* image = nullptr;
  image = readMagickImage(path, exception, ping, true);
  DestroyExceptionInfo(exception);
  return image;
}

void VgDestroyMagickImage(_Image* image) {
  if (image) DestroyImage(image);
}

uint32_t* VgReadImage(const VtStr& path, int& width, int& height) {
  return VgReadImageAlloc(path, width, height, VgDefaultPixelAllocator, nullptr);
}

uint32_t* VgReadImageInto(const VtStr& path, int& width, int& height, uint32_t* buffer, size_t bufferPixels) {
  VgPresetBuffer into;
  into.buffer = buffer;
  into.pixels = buffer ? bufferPixels : 0;
  return VgReadImageAlloc(path, width, height, VgPresetBufferAllocator, &into);
}

void VgReadImageSize(const VtStr& path, int& width, int& height) {
  VtGlobalExceptionHandler().clear();
  // One opening serves the readability check and the header (the size is
  // asked for every frame of a flip book).
  uint64_t fileSize = 0;
  const int fd = openPictureFile(path, fileSize);
  if (fd < 0) return;
  int w, h;
  if (endsWithIff(path)) {
    // The stream is closed before the buffer ends.
    char buffer[4096];
    FILE* file = plainFileStream(fd, fileSize, buffer, sizeof buffer);
    if (!file || !VgReadIffImageSize(file, path.chars(), w, h)) {
      VtReportError("Unable to read .iff image");
      return;
    }
    width = w;
    height = h;
    return;
  }
  uint64_t hw = 0, hh = 0;
  bool refused = false;
  std::string why;
  bool png = false;
  const bool sized = headerSize(fd, fileSize, path.chars(), hw, hh, refused, why, &png);
  const bool pam = !sized && pamByContent(fd);
  close(fd);
  if (sized && !refused) why = sizeRefusal(hw, hh);
  if (!why.empty()) {
    reportRefusal("Unable to open \"%s\"", path, why);
    return;
  }
  if (sized && !png) {
    width = int(hw);
    height = int(hh);
    return;
  }
  VgStartImageLibrary();
  ExceptionInfo* exception = AcquireExceptionInfo();
  // The size alone (the flip book asks for the size of every frame it will
  // show). The readers stop before the sizing that would refuse a zero or
  // an overlarge side, so that is judged here.
  bool notPicture = false;
  Image* image = readMagickImage(path, exception, !pam, false, &notPicture);
  why = image ? sizeRefusal(image->columns, image->rows) : magickRefusal(exception, notPicture);
  if (!why.empty()) {
    reportRefusal("Unable to open \"%s\"", path, why);
  } else {
    width = int(image->columns);
    height = int(image->rows);
  }
  if (image) DestroyImageList(image);
  DestroyExceptionInfo(exception);
}

Image* VgImageFromPixels(int width, int height, const uint32_t* pixels) {
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  VgStartImageLibrary();
  const size_t w = size_t(width), h = size_t(height);
  // Beyond the system's resource policy this ImageMagick aborts inside
  // ConstituteImage instead of failing.
  if (w > GetMagickResourceLimit(WidthResource) || h > GetMagickResourceLimit(HeightResource) ||
      w * h > areaInForce())
    return nullptr;
  std::vector<uint32_t> rows(w * h);
  for (size_t y = 0; y < h; ++y) std::memcpy(&rows[y * w], pixels + (h - 1 - y) * w, w * 4);
  ExceptionInfo* exception = AcquireExceptionInfo();
  Image* image = ConstituteImage(w, h, pixelMap(), CharPixel, rows.data(), exception);
  DestroyExceptionInfo(exception);
  return image;
}

void VgWriteImageAs(const VtStr& name, int width, int height, int quality, const uint32_t* pixels) {
  VgStartImageLibrary();
  ImageInfo* info = CloneImageInfo(nullptr);
  info->quality = size_t(quality < 0 ? 0 : quality);
  info->dither = MagickFalse;
  // Pixel values are stored as they are, without a colour-space conversion.
  info->colorspace = sRGBColorspace;
  info->type = TrueColorType;
  Image* image = VgImageFromPixels(width, height, pixels);
  bool ok = false;
  if (image) {
    SyncImageSettings(info, image);
    image->quality = info->quality;
    // PNG24 has no alpha, not even the one transparent colour of a tRNS chunk.
    const std::string prefix = formatPrefix(name.isNull() ? std::string() : std::string(name.chars()));
    if (strcasecmp(prefix.c_str(), "PNG24:") == 0) SetImageAlphaChannel(image, DeactivateAlphaChannel);
    ok = writeMagickImage(image, info, name.isNull() ? std::string() : std::string(name.chars()));
    DestroyImage(image);
  }
  if (!ok) VtReportError("Could not write image to file.");
  DestroyImageInfo(info);
}

void VgWriteImage(const VtStr& path, int width, int height, int quality, const uint32_t* pixels,
                  VgImageFormat format) {
  const char* prefix = nullptr;
  switch (format) {
    case VG_IMAGE_SGI:
      prefix = "SGI:";
      quality = 100;
      break;
    case VG_IMAGE_JPEG:
      prefix = "JPG:";
      break;
    case VG_IMAGE_PPM:
      prefix = "PPM:";
      quality = 100;
      break;
    case VG_IMAGE_PNG24:
      prefix = "PNG24:";
      quality = 100;
      break;
    case VG_IMAGE_PNG32:
      prefix = "PNG32:";
      quality = 100;
      break;
    default:
      return;
  }
  VgWriteImageAs(VtStr(prefix) + path, width, height, quality, pixels);
}

void VgWritePPM(const VtStr& path, int width, int height, const uint32_t* pixels) {
  VgWriteImage(path, width, height, 100, pixels, VG_IMAGE_PPM);
}

void VgWriteSGI(const VtStr& path, int width, int height, const uint32_t* pixels) {
  VgWriteImage(path, width, height, 100, pixels, VG_IMAGE_SGI);
}

void VgWriteGreyPNG(const VtStr& path, int width, int height, const uint16_t* grey, int depth) {
  VgStartImageLibrary();
  ImageInfo* info = CloneImageInfo(nullptr);
  bool ok = false;
  if (grey && width > 0 && height > 0) {
    const size_t w = size_t(width), h = size_t(height);
    std::vector<uint16_t> rows(w * h);
    for (size_t y = 0; y < h; ++y) std::memcpy(&rows[y * w], grey + (h - 1 - y) * w, w * 2);
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* image = ConstituteImage(w, h, "I", ShortPixel, rows.data(), exception);
    DestroyExceptionInfo(exception);
    if (image) {
      image->colors = 256;
      const std::string prefix = depth == 16 ? "png:" : "PNG8:";
      ok = writeMagickImage(image, info, prefix + path.chars());
      DestroyImage(image);
    }
  }
  if (!ok) VtReportError("Could not write PNG image to file.");
  DestroyImageInfo(info);
}

void VgWriteGreyImage(const VtStr& path, int width, int height, int, const uint16_t* grey,
                      VgImageFormat format) {
  if (format == VG_IMAGE_GREY16_PNG) {
    VgWriteGreyPNG(path, width, height, grey, 16);
  } else if (format == VG_IMAGE_GREY8_PNG) {
    VgWriteGreyPNG(path, width, height, grey, 8);
  }
}

static void encodeBlob(Image* image, const char* magick, unsigned char** data, size_t* length) {
  ImageInfo* info = AcquireImageInfo();
  std::strcpy(image->magick, magick);
  ExceptionInfo* exception = AcquireExceptionInfo();
  size_t n = 0;
  void* blob = ImageToBlob(info, image, &n, exception);
  DestroyExceptionInfo(exception);
  DestroyImageInfo(info);
  if (blob && n > 0) {
    *data = static_cast<unsigned char*>(blob);
    *length = n;
  } else if (blob) {
    RelinquishMagickMemory(blob);
  }
}

void VgEncodeJPEG(const uint32_t* pixels, int width, int height, int quality, unsigned char** data,
                  size_t* length) {
  Image* image = VgImageFromPixels(width, height, pixels);
  if (!image) {
    VtReportError("Unable to allocate image.");
    return;
  }
  image->quality = size_t(quality < 0 ? 0 : quality);
  encodeBlob(image, "JPEG", data, length);
  DestroyImage(image);
}

void VgEncodeXPM(const uint32_t* pixels, int width, int height, unsigned char** data, size_t* length) {
  Image* image = VgImageFromPixels(width, height, pixels);
  if (!image) return;
  encodeBlob(image, "XPM", data, length);
  DestroyImage(image);
}

void VgFreeEncoded(unsigned char** data) {
  if (!data || !*data) return;
  RelinquishMagickMemory(*data);
  *data = nullptr;
}

bool VgImageFloatPlanes(Image* image, float* red, float* green, float* blue, float* alpha) {
  if (!image) return false;
  ExceptionInfo* exception = AcquireExceptionInfo();
  const PixelPacket* p = GetVirtualPixels(image, 0, 0, image->columns, image->rows, exception);
  DestroyExceptionInfo(exception);
  if (!p) return false;
  const size_t n = image->columns * image->rows;
  for (size_t i = 0; i < n; ++i, ++p) {
    red[i] = float(p->red) / 65535.0f;
    if (green) green[i] = float(p->green) / 65535.0f;
    if (blue) blue[i] = float(p->blue) / 65535.0f;
    if (alpha) alpha[i] = 1.0f - float(p->opacity) / 65535.0f;
  }
  return true;
}

bool VgImageBytePlanes(Image* image, uint16_t* red, uint16_t* green, uint16_t* blue, uint16_t* alpha) {
  if (!image) return false;
  ExceptionInfo* exception = AcquireExceptionInfo();
  const PixelPacket* p = GetVirtualPixels(image, 0, 0, image->columns, image->rows, exception);
  DestroyExceptionInfo(exception);
  if (!p) return false;
  const size_t n = image->columns * image->rows;
  for (size_t i = 0; i < n; ++i, ++p) {
    red[i] = uint16_t(p->red >> 8);
    if (green) green[i] = uint16_t(p->green >> 8);
    if (blue) blue[i] = uint16_t(p->blue >> 8);
    if (alpha) alpha[i] = uint16_t(255 - (p->opacity >> 8));
  }
  return true;
}

uint32_t* VgExtractField(const uint32_t* pixels, int width, int height, VgPixelAllocator allocator,
                         void* user, int* rows) {
  return extractRows(pixels, width, height, 0, allocator ? allocator : VgDefaultPixelAllocator, user, rows);
}

uint32_t* VgExtractOddField(const uint32_t* pixels, int width, int height, VgPixelAllocator allocator,
                            void* user, int* rows) {
  return extractRows(pixels, width, height, 1, allocator ? allocator : VgDefaultPixelAllocator, user, rows);
}

uint32_t* VgExtractField(const uint32_t* pixels, int width, int height, int* rows) {
  return VgExtractField(pixels, width, height, VgDefaultPixelAllocator, nullptr, rows);
}

uint32_t* VgExtractOddField(const uint32_t* pixels, int width, int height, int* rows) {
  return VgExtractOddField(pixels, width, height, VgDefaultPixelAllocator, nullptr, rows);
}

void VgApplyGamma(uint32_t* pixels, int width, int height, float gamma) {
  if (!(gamma > 0.0f) || std::isinf(gamma)) {
    VtReportError("Invalid gamma value %g.", double(gamma));
    return;
  }
  if (!pixels || width <= 0 || height <= 0) return;
  uint32_t table[256];
  for (int i = 0; i < 256; ++i)
    table[i] = uint32_t(int(255.0 * std::pow(double(i) / 255.0, 1.0 / double(gamma))));
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    pixels[i] =
        table[p >> 24] << 24 | table[(p >> 16) & 0xff] << 16 | table[(p >> 8) & 0xff] << 8 | (p & 0xff);
  }
}

void VgScaleAlpha(uint32_t* pixels, int width, int height, float factor) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) {
    float a = std::floor(float(pixels[i] & 0xff) * factor + 0.5f);
    if (!(a >= 0.0f)) a = 0.0f;
    if (a > 255.0f) a = 255.0f;
    pixels[i] = (pixels[i] & 0xffffff00u) | uint32_t(a);
  }
}
