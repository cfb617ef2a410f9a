#include "hosts/VtJSon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string quoted(char c) { return std::string("'") + c + "'"; }

// Keeps the nesting depth for the length of one array or object.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }

 private:
  int& depth_;
};

}  // namespace

char VtJSonParser::skipWhiteSpace() {
  while (isWhite(*position)) ++position;
  valueHandled = true;
  return *position;
}

bool VtJSonParser::tryReadNull() {
  skipWhiteSpace();
  if (std::strncmp(position, "null", 4) != 0) return false;
  position += 4;
  valueHandled = true;
  return true;
}

// These only look: a reader that looks and then leaves the value unread
// must still be told that it read nothing.
bool VtJSonParser::atString() {
  while (isWhite(*position)) ++position;
  return *position == '"';
}

bool VtJSonParser::atNumber() {
  while (isWhite(*position)) ++position;
  char c = *position;
  return c == '-' || (c >= '0' && c <= '9');
}

bool VtJSonParser::readNumber(double* out) {
  skipWhiteSpace();
  char* end = nullptr;
  double v = std::strtod(position, &end);
  if (end == position) {
    *out = 0.0;
    return expecting("number");
  }
  *out = v;
  position = end;
  return true;
}

bool VtJSonParser::readInt(int* out) {
  double v = 0.0;
  if (!readNumber(&v)) {
    *out = 0;
    return false;
  }
  char text[64];
  // Out of range: converting would be undefined.
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) {
    *out = 0;
    snprintf(text, sizeof text, "%g", v);
    return expecting("integer", text);
  }
  int i = int(v);
  *out = i;
  if (double(i) != v) {
    snprintf(text, sizeof text, "%g", v);
    return expecting("integer", text);
  }
  return true;
}

bool VtJSonParser::readString(std::string* out) {
  if (skipWhiteSpace() != '"') return expecting("string");
  const char* begin = position + 1;
  const char* end = std::strchr(begin, '"');
  if (!end) {
    position = begin + std::strlen(begin);
    return expecting("\"", "end of string");
  }
  out->assign(begin, size_t(end - begin));
  position = end + 1;
  return true;
}

bool VtJSonParser::readNull() {
  if (tryReadNull()) return true;
  return expecting("null");
}

bool VtJSonParser::expectChar(char c) {
  if (*position == c) {
    ++position;
    return true;
  }
  return expecting(quoted(c));
}

bool VtJSonParser::readArray(ArrayReader& reader) {
  if (skipWhiteSpace() != '[') return expecting("'['");
  if (depth_ >= kMaxDepth) {
    reportError("Nesting too deep.");
    return false;
  }
  DepthGuard guard(depth_);
  ++position;
  if (skipWhiteSpace() == ']') {
    ++position;
    return true;
  }
  for (;;) {
    valueHandled = false;
    if (!reader.readElement(*this)) return false;
    if (!valueHandled) {
      reportWarning("Unhandled element value.");
      if (!skipValue()) return false;
    }
    char c = skipWhiteSpace();
    if (c == ',') {
      ++position;
    } else if (c == ']') {
      ++position;
      return true;
    } else {
      return expecting("',' or ']'");
    }
  }
}

bool VtJSonParser::readObject(ObjectReader& reader) {
  skipWhiteSpace();
  if (!expectChar('{')) return false;
  if (depth_ >= kMaxDepth) {
    reportError("Nesting too deep.");
    return false;
  }
  DepthGuard guard(depth_);
  if (skipWhiteSpace() == '}') {
    ++position;
    return true;
  }
  std::string name;
  for (;;) {
    if (!readString(&name)) return false;
    skipWhiteSpace();
    if (!expectChar(':')) return false;
    valueHandled = false;
    if (!reader.readMember(name, *this)) return false;
    if (!valueHandled) {
      reportWarning("Unhandled value for member " + name + ".");
      if (!skipValue()) return false;
    }
    char c = skipWhiteSpace();
    if (c == '}') {
      ++position;
      return true;
    }
    if (c != ',') return expecting("'}' or ','");
    ++position;
  }
}

bool VtJSonParser::parseValue(ValueHandler& h) {
  char c = skipWhiteSpace();
  if (c == '"') {
    std::string text;
    if (!readString(&text)) return false;
    return h.onString(*this, text);
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    double v = 0.0;
    if (!readNumber(&v)) return false;
    return h.onNumber(*this, v);
  }
  if (c == '[') {
    valueHandled = false;
    return h.onArray(*this);
  }
  if (c == '{') {
    valueHandled = false;
    return h.onObject(*this);
  }
  if (tryReadNull()) return h.onNull(*this);
  reportError(std::string("Unexpected character '") + c + "'.");
  return false;
}

bool VtJSonParser::skipValue() {
  JSonParser_IgnoreValueHandler ignore;
  return parseValue(ignore);
}

void VtJSonParser::reportError(const std::string& message) {
  if (handler) handler->error(*this, message);
}

void VtJSonParser::reportWarning(const std::string& message) {
  if (handler) handler->warning(*this, message);
}

void VtJSonParser::unknownMember(const std::string& name) { reportWarning("Unknown member '" + name + "'."); }

bool VtJSonParser::expecting(const std::string& item, const std::string& found) {
  reportError("Expecting " + item + ", but found " + found + ".");
  return false;
}

bool VtJSonParser::expecting(const std::string& item) { return expecting(item, quoted(*position)); }

bool JSonParser_IgnoreValueHandler::onArray(VtJSonParser& parser) {
  JSonParser_IgnoreArrayReader reader;
  return parser.readArray(reader);
}

bool JSonParser_IgnoreValueHandler::onObject(VtJSonParser& parser) {
  JSonParser_IgnoreObjectReader reader;
  return parser.readObject(reader);
}

bool parseJSonValue(VtJSonParser& parser, VtJSonValue& target) {
  JSonValueHandler handler(&target);
  return parser.parseValue(handler);
}

bool JSonValueHandler::onNumber(VtJSonParser&, double value) {
  target_->setNumber(value);
  return true;
}

bool JSonValueHandler::onString(VtJSonParser&, const std::string& text) {
  target_->setString(text);
  return true;
}

bool JSonValueHandler::onArray(VtJSonParser& parser) {
  ArrayReader reader(&target_->setArray());
  return parser.readArray(reader);
}

bool JSonValueHandler::onObject(VtJSonParser& parser) {
  ObjectReader reader(&target_->setObject());
  return parser.readObject(reader);
}

bool JSonValueHandler::onNull(VtJSonParser&) {
  target_->setNull();
  return true;
}

bool JSonValueHandler::ArrayReader::readElement(VtJSonParser& parser) {
  target_->append(VtJSonValue());
  return parseJSonValue(parser, target_->last());
}

bool JSonValueHandler::ObjectReader::readMember(const std::string& name, VtJSonParser& parser) {
  VtJSonValue& entry = (*target_)[name];
  return parseJSonValue(parser, entry);
}

// ------------------------------------------------------------------ values

VtJSonValue& VtJSonObject::operator[](const std::string& name) {
  // Members mostly come in order: the end is the usual place.
  if (members_.empty() || members_.back().first < name) {
    members_.emplace_back(name, VtJSonValue());
    return members_.back().second;
  }
  auto it = std::lower_bound(members_.begin(), members_.end(), name,
                             [](const Member& m, const std::string& n) { return m.first < n; });
  if (it != members_.end() && it->first == name) return it->second;
  return members_.emplace(it, name, VtJSonValue())->second;
}

VtJSonObject::const_iterator VtJSonObject::find(const std::string& name) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), name,
                             [](const Member& m, const std::string& n) { return m.first < n; });
  return it != members_.end() && it->first == name ? it : members_.end();
}

VtJSonValue& VtJSonValue::operator=(const VtJSonValue& other) {
  if (this == &other) return *this;
  VtJSonValue copy(other);
  return *this = std::move(copy);
}

VtJSonValue& VtJSonValue::operator=(VtJSonValue&& other) noexcept {
  if (this == &other) return *this;
  setNull();
  payload_ = other.payload_;
  kind_ = other.kind_;
  other.kind_ = Null;
  return *this;
}

void VtJSonValue::copyFrom(const VtJSonValue& other) {
  switch (other.kind_) {
    case Number:
      setNumber(other.payload_.number);
      break;
    case String:
      setString(*other.payload_.string);
      break;
    case Array:
      setArray() = *other.payload_.array;
      break;
    case Object:
      setObject() = *other.payload_.object;
      break;
    default:
      setNull();
  }
}

bool VtJSonValue::isString(const char* text) const {
  return kind_ == String && text && *payload_.string == text;
}

void VtJSonValue::setNull() {
  switch (kind_) {
    case String:
      delete payload_.string;
      break;
    case Array:
      delete payload_.array;
      break;
    case Object:
      delete payload_.object;
      break;
    default:
      break;
  }
  kind_ = Null;
  payload_.number = 0.0;
}

void VtJSonValue::setNumber(double v) {
  setNull();
  kind_ = Number;
  payload_.number = v;
}

void VtJSonValue::setString(const std::string& s) {
  if (kind_ == String) {
    *payload_.string = s;
    return;
  }
  std::string* p = new std::string(s);
  setNull();
  kind_ = String;
  payload_.string = p;
}

VtJSonValue::ArrayType& VtJSonValue::setArray() {
  ArrayType* p = new ArrayType;
  setNull();
  kind_ = Array;
  payload_.array = p;
  return *p;
}

VtJSonValue::ObjectType& VtJSonValue::setObject() {
  ObjectType* p = new ObjectType;
  setNull();
  kind_ = Object;
  payload_.object = p;
  return *p;
}

const std::string& VtJSonValue::string() const {
  static const std::string empty;
  return kind_ == String ? *payload_.string : empty;
}

const VtJSonValue* VtJSonValue::member(const std::string& name) const {
  if (kind_ != Object) return nullptr;
  auto it = payload_.object->find(name);
  return it == payload_.object->end() ? nullptr : &it->second;
}

bool VtJSonValue::operator==(const VtJSonValue& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Number:
      return payload_.number == other.payload_.number;
    case String:
      return *payload_.string == *other.payload_.string;
    case Array: {
      const ArrayType& a = *payload_.array;
      const ArrayType& b = *other.payload_.array;
      if (a.count() != b.count()) return false;
      for (int i = 0; i < a.count(); ++i)
        if (a[i] != b[i]) return false;
      return true;
    }
    case Object:
      return *payload_.object == *other.payload_.object;
    default:
      return true;
  }
}

// ------------------------------------------------------------------ writer

bool VtJSonWritable(const char* s, size_t n) {
  return std::memchr(s, '"', n) == nullptr && std::memchr(s, 0, n) == nullptr;
}

void VtJSonPrinter::writeNumber(double v) {
  std::ostream& o = *out;
  if ((o.flags() & std::ios::floatfield) == 0 && o.precision() == 6 && !(o.flags() & std::ios::showpos) &&
      !(o.flags() & std::ios::uppercase) && !(o.flags() & std::ios::showpoint) && o.width() == 0) {
    // What a default stream writes, without its per-number overhead.
    char text[32];
    int n = snprintf(text, sizeof text, "%g", v);
    o.write(text, n);
  } else {
    o << v;
  }
}

void VtJSonPrinter::writeString(const char* s, size_t n) {
  if (!VtJSonWritable(s, n)) {
    out->setstate(std::ios::failbit);
    return;
  }
  out->put('"');
  out->write(s, std::streamsize(n));
  out->put('"');
}

void VtJSonPrinter::writeString(const std::string& s) { writeString(s.data(), s.size()); }

void VtJSonPrinter::writeNull() { out->write("null", 4); }

void VtJSonPrinter::writeRaw(const char* text) { *out << text; }

void VtJSonPrinter::writeRaw(char c) { out->put(c); }

void VtJSonValueWriter::write(VtJSonPrinter& printer) {
  const VtJSonValue& v = *value_;
  switch (v.kind()) {
    case VtJSonValue::Null:
      printer.writeNull();
      break;
    case VtJSonValue::Number:
      printer.writeNumber(v.number());
      break;
    case VtJSonValue::String:
      printer.writeString(v.string());
      break;
    case VtJSonValue::Array: {
      printer.writeRaw('[');
      bool first = true;
      for (const VtJSonValue& e : v.array()) {
        if (!first) printer.writeRaw(',');
        first = false;
        VtJSonValueWriter w(&e);
        w.write(printer);
      }
      printer.writeRaw(']');
      break;
    }
    case VtJSonValue::Object: {
      printer.writeRaw('{');
      bool first = true;
      for (const auto& m : v.object()) {
        if (!first) printer.writeRaw(',');
        first = false;
        printer.writeString(m.first);
        printer.writeRaw(':');
        VtJSonValueWriter w(&m.second);
        w.write(printer);
      }
      printer.writeRaw('}');
      break;
    }
    default:
      break;
  }
}

std::string VtJSonText(const VtJSonValue& value, bool* ok) {
  std::ostringstream out;
  VtJSonPrinter printer(&out);
  VtJSonValueWriter w(&value);
  w.write(printer);
  const bool good = !out.fail();
  if (ok) *ok = good;
  return good ? out.str() : std::string();
}
