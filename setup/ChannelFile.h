#pragma once
// Binary channel files: the local frames of a take's channels.
//
// A text-and-binary header names each channel and says where its frames
// lie; every frame of a channel follows at a fixed stride. The header comes
// from the acquisition side, so every length and count in it is checked
// before it sizes a read. Messages go to standard error, not to the error
// chain: the caller reports a failure by the result.
//
// The helper types live inside ChannelFile so that their short names
// (Channel, Array) cannot clash with other folders' types.
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/VtArray.h"
#include "toolkit/VtByteBuffer.h"
#include "toolkit/VtStr.h"

class ChannelFile {
 public:
  // A VtDArray with a destructor of its own.
  template <class T>
  class Array : public VtDArray<T> {
   public:
    using VtDArray<T>::VtDArray;
    using VtDArray<T>::operator=;
    Array() = default;
    ~Array() override = default;
  };

  // The description of one channel.
  struct ChannelInfo {
    VtStr name;
    int size = 0;              // bytes of one frame
    VtByteBuffer description;  // owned type description bytes

    // The image channel of one camera: name "cam<n>", description 'i',
    // pixel type, width and height as two big-endian bytes each; size
    // width x height x 3 for 'c', width x height for 'b', else 0.
    static ChannelInfo cameraImage(int camera, char pixelType, int width, int height);
  };

  // Where the frames of one channel lie.
  struct SliceInfo {
    int64_t offset = 0;  // file offset of the first frame
    int stride = 0;      // bytes from one frame to the next
  };

  // A handle on one channel of an open file.
  struct Channel {
    ChannelFile* file = nullptr;  // not owned
    int index = -1;
  };

  static const char* const kMagic;  // "Zentu Channel File Binary"
  // A frame larger than this is refused before anything is allocated.
  static const int64_t kMaxFrameSize = int64_t(64) << 20;

  ChannelFile() = default;
  ~ChannelFile();
  ChannelFile(const ChannelFile&) = delete;
  ChannelFile& operator=(const ChannelFile&) = delete;

  // Opens the file at `path` read-only and reads its header. On failure the
  // file is closed and the arrays are empty.
  bool open();
  // Creates the file at `path` (mode 0600) or opens an existing one without
  // truncating it, and writes a header for the channels at offset 0 with
  // one write. This writer works in place, not through a temporary file:
  // the frame data of an existing file, written by other programs, must
  // stay where it is.
  bool create(const VtArray<ChannelInfo>& infos);
  // Fills `bytes` with frame `frame` (from 0) of channel `channel`; false
  // stops the write.
  using FrameSource = std::function<bool(int frame, int channel, std::string& bytes)>;
  // Writes a whole file: the header for the channels, then frameCount
  // frames, each holding every channel's frame in channel order, exactly
  // its size in bytes. Unlike create this saves through a temporary file
  // beside the path, so a failed write keeps an old file; its failures are
  // on the process-wide chain as well.
  static bool writeFile(const VtStr& path, const VtArray<ChannelInfo>& infos, int frameCount,
                        const FrameSource& frameOf);
  // Reads frame `frame` (from 0) of channel `channel` into `data`, which
  // receives a new buffer of the channel's frame size. Nothing is allocated
  // unless the channel, the frame and the size fit the header and the file.
  bool readFrame(int channel, int frame, VtByteBuffer& data);
  // The whole frames of the channel that the open file holds (frames from
  // 0 whose bytes all lie inside it); 0 for a channel it does not have.
  int frameCount(int channel) const;
  // Closes the descriptor; true when the system call succeeded.
  bool close();

  bool isOpen() const { return descriptor != -1; }

  VtStr path;
  int descriptor = -1;
  Array<Channel> channels;
  Array<ChannelInfo> channelInfos;
  Array<SliceInfo> slices;

 private:
  // The header bytes of a file of these channels and where their frames
  // lie; false, with the reason on standard error, when they do not fit.
  static bool layOut(const VtArray<ChannelInfo>& infos, std::string& header, Array<SliceInfo>& layout);
  bool readHeader();
  void rebuildChannels();
  void forget();
};
