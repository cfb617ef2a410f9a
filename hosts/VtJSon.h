#pragma once
// The JSON of the store protocol: compact, members in ascending byte order
// of their names, strings without escapes, no true or false. The reader is
// a recursive-descent parser over a zero-terminated text that calls small
// reader objects back member by member and element by element; the writer
// prints through value writers onto a stream.
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/VtArray.h"

class VtJSonValue;

// The members of an object: a map ordered by byte-wise comparison of the
// names (a name that is a prefix of another first), kept as one sorted
// array, since hosts send few members and in order.
class VtJSonObject {
 public:
  typedef std::pair<std::string, VtJSonValue> Member;
  typedef std::vector<Member>::iterator iterator;
  typedef std::vector<Member>::const_iterator const_iterator;

  VtJSonObject();
  // The entry of the name, inserted as null when absent.
  VtJSonValue& operator[](const std::string& name);
  const_iterator find(const std::string& name) const;
  iterator begin() { return members_.begin(); }
  iterator end() { return members_.end(); }
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  size_t size() const { return members_.size(); }
  bool operator==(const VtJSonObject& other) const;

 private:
  std::vector<Member> members_;
};

class VtJSonParser {
 public:
  class ErrorHandler {
   public:
    virtual void error(VtJSonParser& parser, const std::string& message) = 0;
    virtual void warning(VtJSonParser& parser, const std::string& message) = 0;

   protected:
    ~ErrorHandler() = default;
  };
  class IgnoreErrorHandler : public ErrorHandler {
   public:
    void error(VtJSonParser&, const std::string&) override {}
    void warning(VtJSonParser&, const std::string&) override {}
  };
  class ValueHandler {
   public:
    virtual bool onNumber(VtJSonParser& parser, double value) = 0;
    virtual bool onString(VtJSonParser& parser, const std::string& text) = 0;
    // Positioned at the bracket; reads the whole array or object.
    virtual bool onArray(VtJSonParser& parser) = 0;
    virtual bool onObject(VtJSonParser& parser) = 0;
    virtual bool onNull(VtJSonParser& parser) = 0;

   protected:
    ~ValueHandler() = default;
  };
  class ArrayReader {
   public:
    virtual ~ArrayReader() = default;
    virtual bool readElement(VtJSonParser& parser) = 0;
  };
  class ObjectReader {
   public:
    virtual ~ObjectReader() = default;
    virtual bool readMember(const std::string& name, VtJSonParser& parser) = 0;
  };

  // Arrays and objects nested deeper than this fail instead of exhausting
  // the stack.
  static constexpr int kMaxDepth = 200;

  VtJSonParser(const char* text, ErrorHandler* handler) : position(text), start(text), handler(handler) {}

  char skipWhiteSpace();
  bool tryReadNull();
  bool atString();
  bool atNumber();
  bool readNumber(double* out);
  bool readInt(int* out);
  bool readString(std::string* out);
  bool readNull();
  bool expectChar(char c);
  bool readArray(ArrayReader& reader);
  bool readObject(ObjectReader& reader);
  bool parseValue(ValueHandler& handler);
  bool skipValue();
  void reportError(const std::string& message);
  void reportWarning(const std::string& message);
  void unknownMember(const std::string& name);
  bool expecting(const std::string& item, const std::string& found);
  bool expecting(const std::string& item);

  // The current position; a caller may continue from it after a read.
  const char* position;
  const char* start;
  ErrorHandler* handler;
  bool valueHandled = false;

 private:
  int depth_ = 0;
};

bool parseJSonValue(VtJSonParser& parser, VtJSonValue& target);

class JSonParser_GenericArrayReader : public VtJSonParser::ArrayReader {
 public:
  explicit JSonParser_GenericArrayReader(VtJSonParser::ValueHandler* handler) : handler_(handler) {}
  bool readElement(VtJSonParser& parser) override { return parser.parseValue(*handler_); }

 private:
  VtJSonParser::ValueHandler* handler_;
};

class JSonParser_IgnoreValueHandler : public VtJSonParser::ValueHandler {
 public:
  bool onNumber(VtJSonParser&, double) override { return true; }
  bool onString(VtJSonParser&, const std::string&) override { return true; }
  bool onArray(VtJSonParser& parser) override;
  bool onObject(VtJSonParser& parser) override;
  bool onNull(VtJSonParser&) override { return true; }
};

class JSonParser_IgnoreArrayReader : public VtJSonParser::ArrayReader {
 public:
  bool readElement(VtJSonParser& parser) override { return parser.skipValue(); }
};

class JSonParser_IgnoreObjectReader : public VtJSonParser::ObjectReader {
 public:
  bool readMember(const std::string&, VtJSonParser& parser) override { return parser.skipValue(); }
};

// A generic value: null, number, string, array or object. Copies are deep.
class VtJSonValue {
 public:
  enum Kind { Null = 0, Number = 1, String = 2, Array = 3, Object = 4 };
  typedef VtDArray<VtJSonValue> ArrayType;
  typedef VtJSonObject ObjectType;

  VtJSonValue() = default;
  explicit VtJSonValue(double v) { setNumber(v); }
  explicit VtJSonValue(const std::string& s) { setString(s); }
  explicit VtJSonValue(const char* s) { setString(s); }
  VtJSonValue(const VtJSonValue& other) { copyFrom(other); }
  VtJSonValue(VtJSonValue&& other) noexcept : payload_(other.payload_), kind_(other.kind_) {
    other.kind_ = Null;
  }
  VtJSonValue& operator=(const VtJSonValue& other);
  VtJSonValue& operator=(VtJSonValue&& other) noexcept;
  ~VtJSonValue() { setNull(); }

  int kind() const { return kind_; }
  bool isNull() const { return kind_ == Null; }
  bool isNumber() const { return kind_ == Number; }
  bool isString() const { return kind_ == String; }
  bool isArray() const { return kind_ == Array; }
  bool isObject() const { return kind_ == Object; }
  // A string equal to the text byte for byte.
  bool isString(const char* text) const;

  void setNull();
  void setNumber(double v);
  void setString(const std::string& s);
  ArrayType& setArray();    // empty
  ObjectType& setObject();  // empty

  double number() const { return kind_ == Number ? payload_.number : 0.0; }
  const std::string& string() const;
  ArrayType& array() { return *payload_.array; }
  const ArrayType& array() const { return *payload_.array; }
  ObjectType& object() { return *payload_.object; }
  const ObjectType& object() const { return *payload_.object; }
  // The member of an object by name; null when absent or not an object.
  const VtJSonValue* member(const std::string& name) const;
  // Element count of an array (0 for other kinds).
  int count() const { return kind_ == Array ? payload_.array->count() : 0; }

  bool operator==(const VtJSonValue& other) const;
  bool operator!=(const VtJSonValue& other) const { return !(*this == other); }

 private:
  void copyFrom(const VtJSonValue& other);
  union Payload {
    double number;
    std::string* string;
    ArrayType* array;
    ObjectType* object;
  } payload_{0.0};
  int kind_ = Null;
};

template <>
struct VtBytewiseMovable<VtJSonValue> : std::true_type {};

inline VtJSonObject::VtJSonObject() { members_.reserve(4); }
inline bool VtJSonObject::operator==(const VtJSonObject& other) const { return members_ == other.members_; }

// Reads one value of any kind into its target.
class JSonValueHandler : public VtJSonParser::ValueHandler {
 public:
  explicit JSonValueHandler(VtJSonValue* target) : target_(target) {}
  bool onNumber(VtJSonParser& parser, double value) override;
  bool onString(VtJSonParser& parser, const std::string& text) override;
  bool onArray(VtJSonParser& parser) override;
  bool onObject(VtJSonParser& parser) override;
  bool onNull(VtJSonParser& parser) override;

  class ArrayReader : public VtJSonParser::ArrayReader {
   public:
    explicit ArrayReader(VtJSonValue::ArrayType* target) : target_(target) {}
    bool readElement(VtJSonParser& parser) override;

   private:
    VtJSonValue::ArrayType* target_;
  };
  class ObjectReader : public VtJSonParser::ObjectReader {
   public:
    explicit ObjectReader(VtJSonValue::ObjectType* target) : target_(target) {}
    bool readMember(const std::string& name, VtJSonParser& parser) override;

   private:
    VtJSonValue::ObjectType* target_;
  };

 private:
  VtJSonValue* target_;
};

class VtJSonPrinter {
 public:
  class ValueWriter {
   public:
    virtual void write(VtJSonPrinter& printer) = 0;

   protected:
    ~ValueWriter() = default;
  };

  explicit VtJSonPrinter(std::ostream* out) : out(out) {}

  // Helpers for value writers. A string holding '"' or a zero byte cannot
  // be written in this dialect: nothing is written and the stream fails, so
  // that no text built from it is ever sent.
  void writeNumber(double v);
  void writeString(const std::string& s);
  void writeString(const char* s, size_t n);
  void writeNull();
  void writeRaw(const char* text);
  void writeRaw(char c);
  void write(ValueWriter& writer) { writer.write(*this); }

  std::ostream* out;
};

// Whether the string can be written in this dialect.
bool VtJSonWritable(const char* s, size_t n);

class VtJSonValueWriter : public VtJSonPrinter::ValueWriter {
 public:
  explicit VtJSonValueWriter(const VtJSonValue* value) : value_(value) {}
  void write(VtJSonPrinter& printer) override;

 private:
  const VtJSonValue* value_;
};

// The compact text of a value; the null string when it holds a string that
// cannot be written.
std::string VtJSonText(const VtJSonValue& value, bool* ok = nullptr);
