#pragma once
// The encodings of camera settings and masks: camera objects in JSON
// (readers into builders, writers through visitors), rectangular masks in
// JSON, the binary circular-mask block, and the settings exchange.
#include <iosfwd>
#include <string>

#include "hosts/VhCameraSettings.h"
#include "hosts/VhMasks.h"
#include "hosts/VhStoreProtocol.h"
#include "hosts/VtJSon.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"

namespace VhStoreProtocol {

class ErrorHandler {
 public:
  virtual void error(const std::string& message) = 0;
  virtual void warning(const std::string& message) = 0;

 protected:
  ~ErrorHandler() = default;
};

// Forwards each message with " at position " and the parser's offset.
class RelayErrorMessage : public VtJSonParser::ErrorHandler {
 public:
  explicit RelayErrorMessage(VhStoreProtocol::ErrorHandler* to) : to_(to) {}
  void error(VtJSonParser& parser, const std::string& message) override;
  void warning(VtJSonParser& parser, const std::string& message) override;

 private:
  VhStoreProtocol::ErrorHandler* to_;
};

// Sets a flag on an error; writes a warning and a newline to standard error.
class FlagErrorHandler : public VhStoreProtocol::ErrorHandler {
 public:
  void error(const std::string&) override { failed = true; }
  void warning(const std::string& message) override;
  bool failed = false;
};

class IgnoreJSONParsingErrorHandler : public VhStoreProtocol::ErrorHandler {
 public:
  void error(const std::string&) override {}
  void warning(const std::string&) override {}
};

// Errors to the process-wide chain; warnings as "Warning reading settings: ".
class ReadSettingsErrorHandler : public VhStoreProtocol::ErrorHandler {
 public:
  void error(const std::string& message) override;
  void warning(const std::string& message) override;
};

class NumberSettingVisitor {
 public:
  virtual void visit(const NumberSetting& setting) = 0;

 protected:
  ~NumberSettingVisitor() = default;
};

class ConstCamera {
 public:
  virtual ~ConstCamera() = default;
  virtual VtStr name() const = 0;
  virtual VtGlobImageRegion imageRegion() const = 0;
  virtual VtGlobImageRegion acquireImageRegion() const = 0;
  virtual void visitNumberSettings(NumberSettingVisitor& visitor) const = 0;
  virtual bool disabled() const = 0;
};

class CameraVisitor {
 public:
  virtual bool visit(const ConstCamera& camera) = 0;

 protected:
  ~CameraVisitor() = default;
};

// A source of cameras for writeCameraArray.
class CameraSource {
 public:
  virtual void visitCameras(CameraVisitor& visitor) const = 0;

 protected:
  ~CameraSource() = default;
};

// A ConstCamera over one record.
class SettingsCamera : public ConstCamera {
 public:
  explicit SettingsCamera(const VhCameraSettings& s) : s_(s) {}
  VtStr name() const override { return s_.name; }
  VtGlobImageRegion imageRegion() const override { return s_.imageRegion; }
  VtGlobImageRegion acquireImageRegion() const override { return s_.acquireImageRegion; }
  void visitNumberSettings(NumberSettingVisitor& visitor) const override;
  bool disabled() const override { return s_.disabled; }

 private:
  const VhCameraSettings& s_;
};

// The records of a vector, in order.
class SettingsCameraSource : public CameraSource {
 public:
  explicit SettingsCameraSource(const VtVec<VhCameraSettings>& v) : v_(v) {}
  void visitCameras(CameraVisitor& visitor) const override;

 private:
  const VtVec<VhCameraSettings>& v_;
};

template <class T>
class BasicValueWriter;

#define VH_VALUE_WRITER(T)                                        \
  template <>                                                     \
  class BasicValueWriter<T> : public VtJSonPrinter::ValueWriter { \
   public:                                                        \
    explicit BasicValueWriter(const T* value) : value_(value) {}  \
    void write(VtJSonPrinter& printer) override;                  \
                                                                  \
   private:                                                       \
    const T* value_;                                              \
  };
VH_VALUE_WRITER(int)
VH_VALUE_WRITER(VtDArray<int>)
VH_VALUE_WRITER(VtStr)
VH_VALUE_WRITER(VtDArray<VtStr>)
VH_VALUE_WRITER(VtGlobImageRegion)
VH_VALUE_WRITER(NumberSetting)
VH_VALUE_WRITER(ConstCamera)
#undef VH_VALUE_WRITER

// Writing camera objects; a name the dialect cannot hold fails the stream.
void writeCamera(std::ostream& out, const ConstCamera& camera);
void writeCameraArray(std::ostream& out, const CameraSource& source);
void writeCameraTo(VtJSonPrinter& printer, const ConstCamera& camera);
void writeRegionTo(VtJSonPrinter& printer, const VtGlobImageRegion& region);

// Writes each camera it visits as the next element of a JSON array that the
// caller opens and closes.
class CameraArrayElementWriter : public CameraVisitor {
 public:
  explicit CameraArrayElementWriter(VtJSonPrinter& printer) : p_(printer) {}
  bool visit(const ConstCamera& camera) override;

 private:
  VtJSonPrinter& p_;
  bool first_ = true;
};

// Reading camera objects.
bool parseCameraArray(const char*& cursor, CameraArrayBuilder& builder, ErrorHandler& errorHandler);
// The object reader for one camera (for parsers that hold the cursor).
bool readCameraObject(VtJSonParser& parser, CameraBuilder& camera);
bool readCameraArray(VtJSonParser& parser, CameraArrayBuilder& builder);

// 'c' 'g' 's', the u32 length and the JSON text, read into the builder.
bool readSettings(CameraArrayBuilder& builder, ReadWriteInterface& readWrite);

// Rectangular masks.
std::string rectangularMaskJSon(const VhRectangularMask& mask);
std::string rectangularMaskListJSon(const VtArray<VhRectangularMask>& list);
std::string optionalRectangularMaskListJSon(const VtNullable<VtDArray<VhRectangularMask>>& list);
bool parseRectangularMask(const VtJSonValue& value, VhRectangularMask& mask);
bool parseRectangularMaskLists(const VtJSonValue& value,
                               VtDArray<VtNullable<VtDArray<VhRectangularMask>>>& lists);

// The circular-mask block.
std::string encodeCircularMasks(const VtArray<VtDArray<VhCircularMask>>& masksPerCamera);
bool decodeCircularMasks(const char* bytes, size_t n, VtDArray<VtDArray<VhCircularMask>>& masksPerCamera);

}  // namespace VhStoreProtocol
