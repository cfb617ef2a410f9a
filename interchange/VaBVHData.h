#pragma once
// A BVH motion in memory: a tree of joints (offset and channels each) and a
// motion of one row of channel values per frame, with its reader and writer.
// Files go through the compressed streams, so "x.bvh.gz" is read and written
// compressed.
#include <iosfwd>
#include <string>

#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"

// Joints nest no deeper than this, so reading, copying, destroying and
// writing a tree never run the stack out.
constexpr int VaBVHMaxJointDepth = 1000;
// A joint names at most this many channels, a motion at most this many
// frames; larger counts are refused before anything is sized.
constexpr int VaBVHMaxJointChannels = 1000;
constexpr int VaBVHMaxFrames = 10000000;

struct VaBVHJoint {
  enum Channel { Xposition = 0, Yposition = 1, Zposition = 2, Xrotation = 3, Yrotation = 4, Zrotation = 5 };

  // The keyword of a channel kind in the file, null for a value outside the six.
  static const char* channelWord(Channel kind);
  // The kind of a keyword; false for any other word.
  static bool channelFromWord(const char* word, Channel* kind);

  int channelCount() const;
  // Whether the joint's own channels hold the kind, and where the first one is.
  bool hasChannel(Channel kind, int* position = nullptr) const;
  // Levels below and including this joint: 1 for a leaf.
  int depth() const;

  VtStr name;
  VtPoint offset;
  VtDArray<Channel> channels;
  VtNullable<VtPoint> endSite;
  VtDArray<VaBVHJoint> children;
};

int VaBVHTotalChannelCount(const VtDArray<VaBVHJoint>& joints);

struct VaBVHFrame {
  VtDArray<float> values;
};

template <>
struct VtBytewiseMovable<VaBVHFrame> : std::true_type {};

struct VaBVHMotion {
  // Seconds per frame, in double precision so that the rate comes back
  // (1 / 30 as a float gives 29.99999850 frames per second).
  double frameTime = 0;
  VtDArray<VaBVHFrame> frames;
};

class VaBVHData {
 public:
  // Failures on the process-wide chain, which is cleared first; on failure
  // the document keeps what it held.
  void read(const VtStr& path);
  void write(const VtStr& path) const;

  // The same on an open stream, without clearing the chain; true on success.
  // name is the file named in the outermost message.
  bool readStream(std::istream& in, const char* name = "");
  bool writeStream(std::ostream& out) const;

  VtDArray<VaBVHJoint> roots;
  VaBVHMotion motion;
};

// Whether the file's first word is "HIERARCHY".
bool VaIsBVHFile(const VtStr& path);

// The reading state over the bytes of one file. Numbers are read as
// formatted stream extraction reads them; line numbers are counted only when
// a message needs one.
class VaBVHParser {
 public:
  VaBVHParser(const char* begin, const char* end);

  bool readToken(std::string& word);
  bool readInt(int& value);
  bool readFloat(float& value);
  bool readDouble(double& value);
  bool expectKeyword(const char* keyword);
  bool readName(VtStr& name, bool& braceSeen);
  bool readOffset(VtPoint& p);
  bool readChannels(VtDArray<VaBVHJoint::Channel>& channels);
  bool readOffsetSection(VtPoint& p);
  bool readJoint(VaBVHJoint& joint, bool isRoot, int depth);
  bool readMotion(int channelCount, VaBVHMotion& motion);
  // An error was added since the parser began.
  bool errorPending() const;
  // The line of the read position, counted from 1.
  int line() const;

  bool endReached = false;
  bool endIsError = true;

 private:
  bool skipBlanks();

  const char* begin_;
  const char* pos_;
  const char* end_;
  const VtExceptionHandler::Entry* mark_;
};
