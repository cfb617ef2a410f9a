#pragma once
// Tiled IFF images ("FOR4" groups of type "CIMG" holding a "TBHD" table
// header and a "TBMP" group of "RGBA" tiles, raw or RLE-coded), read into
// pixel buffers. Complaints go to standard error, without a newline.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/VgIffImage.h"

// Bounds on what a header may ask for before anything is allocated: the
// sides, the decoded image, and an author or date text (a longer one is
// skipped, not read).
constexpr uint32_t kIffMaxSide = 65536;
constexpr uint64_t kIffMaxDecodedBytes = uint64_t(1) << 30;
constexpr uint32_t kIffMaxTextChunk = 65536;

// The type of a pixel component or of an attribute value.
struct PixelType {
  enum BaseType : uint8_t {
    UNDEFINED = 0,
    NONE,
    UINT8,
    INT8,
    UINT16,
    INT16,
    UINT32,
    INT32,
    UINT64,
    INT64,
    HALF,
    FLOAT,
    DOUBLE,
    STRING,
    PTR,
  };
  enum Semantics : uint8_t { NOSEMANTICS = 0, COLOR, POINT, VECTOR, NORMAL, TIMECODE, KEYCODE };

  PixelType(uint8_t base = UNDEFINED, uint8_t aggregate = 1, uint8_t semantics = NOSEMANTICS,
            int arrayLength = 0)
      : basetype(base), aggregate(aggregate), vecsemantics(semantics), arraylen(arrayLength) {}

  // Bytes of one base value; of the whole type.
  static int baseSize(uint8_t base);
  int size() const;
  bool isFloat() const { return basetype >= HALF && basetype <= DOUBLE; }
  bool operator==(const PixelType& o) const {
    return basetype == o.basetype && aggregate == o.aggregate && vecsemantics == o.vecsemantics &&
           arraylen == o.arraylen;
  }
  bool operator!=(const PixelType& o) const { return !(*this == o); }
  bool operator<(const PixelType& o) const;

  uint8_t basetype;
  uint8_t aggregate;  // 1 scalar, 2-4 vectors, 9 a 3x3 and 16 a 4x4 matrix
  uint8_t vecsemantics;
  uint8_t reserved = 0;
  int arraylen;  // 0: not an array
};

// A named value of a picture description; the value is copied.
struct ImageAttribute {
  std::string name;
  PixelType type;
  int nvalues = 0;
  uint8_t interp = 0;
  std::vector<unsigned char> data;  // the value's bytes (texts: the characters)

  std::string text() const { return std::string(data.begin(), data.end()); }
};

// The description of a picture.
struct ImageLayout {
  ImageLayout() = default;
  explicit ImageLayout(const PixelType& format) : format(format) {}
  ImageLayout(int width, int height, int channels, const PixelType& format);

  // channelCount x the size of the format; all ones when it does not fit.
  uint32_t pixelBytes() const;
  // width x height (x depth when above 1); 0 when any is negative, all ones
  // on overflow.
  uint64_t pixelCount() const;
  uint64_t imageBytes() const;

  void setFormat(const PixelType& f) { format = f; }
  void setAttribute(const std::string& name, const PixelType& type, const void* value);
  // A string attribute of the text.
  void setAttribute(const std::string& name, const std::string& text);
  // The first of that name (exactly, or ignoring case) and type (UNDEFINED
  // matches any type); null when none.
  const ImageAttribute* findAttribute(const std::string& name, const PixelType& type = PixelType(),
                                      bool caseSensitive = false) const;

  int x = 0, y = 0, z = 0;
  int width = 0, height = 0, depth = 1;
  int fullX = 0, fullY = 0, fullZ = 0;
  int fullWidth = 0, fullHeight = 0, fullDepth = 0;
  int tileWidth = 0, tileHeight = 0, tileDepth = 1;
  int channelCount = 0;
  PixelType format;
  std::vector<PixelType> channelFormats;
  std::vector<std::string> channelNames;
  int alphaChannel = -1;
  int depthChannel = -1;
  bool zPerspective = false;
  std::vector<ImageAttribute> attributes;

 private:
  ImageAttribute& attributeSlot(const std::string& name);
};

// The parsed table header of an IFF image.
struct IffHeader {
  // Reads the chunks up to the first tile of the "TBMP" group; the file's
  // size bounds every chunk. False on any read error or bad structure.
  bool read(FILE* file);
  bool write(FILE* file);

  uint32_t x = 0, y = 0, width = 0, height = 0, compression = 0;
  uint8_t pixelBits = 0, pixelChannels = 0;
  uint16_t tiles = 0, tileWidth = 0, tileHeight = 0;
  std::string author, date;
  uint32_t tbmpStart = 0;
  uint32_t tbmpGroupOffset = 0;
};

class ImageInput {
 public:
  virtual ~ImageInput() = default;
  virtual bool close() = 0;

  const ImageLayout& layout() const { return layout_; }
  // The formatted message on standard error, without a newline.
  static void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

 protected:
  ImageLayout layout_;
  int subimage_ = 0;
};

class IffInput : public ImageInput {
 public:
  ~IffInput() override { close(); }
  bool close() override;
  bool open(const std::string& name, ImageLayout& layout);
  // The same over a stream the reader takes over (closed with the reader).
  bool open(FILE* file, const std::string& name, ImageLayout& layout);
  // Decodes every tile into the decoded image, top row first.
  bool readImage() { return readImage(true); }
  // The same with the rows in the file's order (bottom row first) when
  // topRowFirst is false; decodedTopFirst() tells which was done.
  bool readImage(bool topRowFirst);
  bool decodedTopFirst() const { return topFirst_; }
  // Whether the header's channel depth is one readImage decodes (8 or 16
  // bits); complains as readImage does when not.
  bool canDecodeTiles() const;
  // The tile whose top-left pixel is (x, y), at a row stride of tileWidth pixels.
  virtual bool readNativeTile(int x, int y, int z, void* data);

  // Rows of width pixels, components R, G, B (, A), 1 byte or a 16-bit
  // value in the machine's order each.
  const std::vector<unsigned char>& decoded() const { return buf_; }

 private:
  bool parse(ImageLayout& layout);
  bool readTile(uint64_t fileEnd);

  FILE* fd_ = nullptr;
  std::string filename_;
  IffHeader header_;
  std::vector<unsigned char> buf_;
  uint32_t tbmpStart_ = 0;
  bool topFirst_ = true;
};
