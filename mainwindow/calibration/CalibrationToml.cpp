/*
 * Carries camera calibrations between TOML text and the DLT record. Reading goes from text through
 * Parser's tables to a TomlCalibration and then to a VhCalibration; writing takes the same steps
 * backwards. The text functions leave units and lens terms as the file has them, and the two
 * conversions do the arithmetic, with translations in inches on the DLT side. Parsing hands its
 * error back as a string, while the conversion from TOML and the file functions report through
 * VtReportError. Notes gather what was approximated or left out without failing the whole.
 */
#include "mainwindow/calibration/CalibrationToml.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// ---- The TOML subset these files use: tables, keys, strings, numbers,
// booleans and arrays of them. ----

struct Value {
  // Tells which member below holds the value. A Boolean is kept in number as 1 or 0, but its kind
  // still stops it from passing as a number.
  enum Kind { Number, String, Boolean, Array } kind = Number;
  double number = 0;
  std::string text;
  std::vector<Value> items;
};

// Bounds the recursion of value(): the outermost array is depth 0, so four nested levels are read
// and a fifth is refused. A camera matrix needs two.
const int kMaxDepth = 4;
const size_t kMaxItems = 64;

// Reads with a single position that only moves forward, each reader leaving it just past what it
// took. After a failure it stands near the trouble, which is where fail() gets its line. The text
// is held by reference and must outlive the parser.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  bool parse(std::vector<std::pair<std::string, std::map<std::string, Value>>>& tables, std::string& error) {
    // Takes the keys that stand before the first table header, so tables.back() below is valid
    // from the start.
    tables.emplace_back("", std::map<std::string, Value>());
    while (true) {
      skipBlank(true);
      if (at_ >= s_.size()) return true;
      if (s_[at_] == '[') {
        ++at_;
        std::string name;
        skipBlank(false);
        if (!key(name)) return fail(error, "a table name");
        skipBlank(false);
        if (!take(']')) return fail(error, "']'");
        // The count already includes the unnamed table, so kMaxTomlCameras + 1 named ones fit: the
        // cameras and the metadata.
        if (int(tables.size()) > kMaxTomlCameras + 1) return fail(error, "fewer tables");
        for (const auto& t : tables)
          if (t.first == name) return fail(error, "a table name not used before");
        tables.emplace_back(name, std::map<std::string, Value>());
      } else {
        std::string name;
        if (!key(name)) return fail(error, "a key");
        skipBlank(false);
        if (!take('=')) return fail(error, "'='");
        skipBlank(false);
        Value v;
        if (!value(v, 0)) return fail(error, "a value");
        // emplace keeps the first value and reports the repeat, so a second use of a key is an
        // error and not an overwrite.
        if (!tables.back().second.emplace(name, v).second) return fail(error, "a key not used before");
      }
      skipBlank(false);
      // Only blanks or a comment may follow a header or value. The newline itself is left for
      // skipBlank(true) at the top of the loop.
      if (at_ < s_.size() && s_[at_] != '\n') return fail(error, "the end of the line");
    }
  }

 private:
  bool fail(std::string& error, const char* wanted) {
    int line = 1;
    for (size_t i = 0; i < at_ && i < s_.size(); ++i) line += s_[i] == '\n';
    error = "Line " + std::to_string(line) + ": expected " + wanted + ".";
    return false;
  }
  bool take(char c) {
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Spaces, tabs, carriage returns and comments; newlines too when asked.
  void skipBlank(bool newlines) {
    while (at_ < s_.size()) {
      const char c = s_[at_];
      if (c == ' ' || c == '\t' || c == '\r' || (newlines && c == '\n')) {
        // A comment is skipped up to its newline but not over it, so the end of line check still
        // sees the newline.
        ++at_;
      } else if (c == '#') {
        while (at_ < s_.size() && s_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }
  bool key(std::string& out) {
    if (at_ < s_.size() && (s_[at_] == '"' || s_[at_] == '\'')) return string(out);
    const size_t start = at_;
    while (at_ < s_.size() && (isalnum((unsigned char)s_[at_]) || s_[at_] == '_' || s_[at_] == '-')) ++at_;
    // A dot ends a bare key, so [a.b] fails at the missing ']' unless the name is quoted.
    out = s_.substr(start, at_ - start);
    return !out.empty();
  }
  bool string(std::string& out) {
    // The caller has already seen the opening quote here; either kind is closed only by its own.
    const char quote = s_[at_++];
    out.clear();
    while (at_ < s_.size() && s_[at_] != quote) {
      if (s_[at_] == '\n') return false;
      char c = s_[at_++];
      // Single quoted text is taken literally. In double quotes an escape other than the four
      // below fails the string.
      if (quote == '"' && c == '\\') {
        if (at_ >= s_.size()) return false;
        const char e = s_[at_++];
        if (e == 'n') c = '\n';
        else if (e == 't') c = '\t';
        else if (e == '"' || e == '\\') c = e;
        else return false;
      }
      out += c;
    }
    return take(quote);
  }
  bool value(Value& v, int depth) {
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '"' || c == '\'') {
      v.kind = Value::String;
      return string(v.text);
    }
    if (c == '[') {
      if (depth >= kMaxDepth) return false;
      ++at_;
      v.kind = Value::Array;
      while (true) {
        skipBlank(true);
        // Tested before each item, which admits the empty array and the trailing comma that
        // formatCalibrationToml writes.
        if (take(']')) return true;
        if (v.items.size() >= kMaxItems) return false;
        v.items.emplace_back();
        if (!value(v.items.back(), depth + 1)) return false;
        skipBlank(true);
        if (take(']')) return true;
        if (!take(',')) return false;
      }
    }
    if (s_.compare(at_, 4, "true") == 0 || s_.compare(at_, 5, "false") == 0) {
      v.kind = Value::Boolean;
      // Must come before at_ moves, as both lines look at the word's first letter. Letters that
      // follow the word are caught by the end of line check.
      v.number = s_[at_] == 't';
      at_ += s_[at_] == 't' ? 4 : 5;
      return true;
    }
    const size_t start = at_;
    while (at_ < s_.size() && (isdigit((unsigned char)s_[at_]) || strchr("+-.eE_", s_[at_]))) ++at_;
    std::string number = s_.substr(start, at_ - start);
    std::string digits;
    // Underscores only group digits: 1_000 is read as 1000.
    for (char d : number)
      if (d != '_') digits += d;
    if (digits.empty()) return false;
    char* end = nullptr;
    v.kind = Value::Number;
    v.number = strtod(digits.c_str(), &end);
    // The whole run must be one number, so 1-2 is refused, and so is 1e999, which overflows to
    // infinity.
    return end == digits.c_str() + digits.size() && std::isfinite(v.number);
  }

  const std::string& s_;
  size_t at_ = 0;
};

// The length must match exactly and out must have room for count values. On false some of them may
// already be written.
bool numbers(const Value& v, size_t count, double* out) {
  if (v.kind != Value::Array || v.items.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (v.items[i].kind != Value::Number) return false;
    out[i] = v.items[i].number;
  }
  return true;
}

std::string number(double v) {
  char text[40];
  // Seventeen significant digits bring a double back unchanged when read. A whole 500 becomes
  // 500.0; the n in the search set keeps nan and inf from getting a point.
  snprintf(text, sizeof text, "%.17g", v);
  std::string s = text;
  // TOML floats carry a point or an exponent.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// Escapes the four characters that Parser::string unescapes, so a name comes back as it was. A
// bare newline would make the string unreadable.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\t') {
      out += "\\t";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Reference units per pixel, the mean of the two directions: how a radius
// in pixels compares with one in the lens record's units.
double referencePerPixel(int width, int height) { return std::sqrt((512.0 / width) * (440.0 / height)); }

}  // namespace

double tomlUnitMillimetres(const std::string& units) {
  if (units == "mm") return 1.0;
  if (units == "cm") return 10.0;
  if (units == "m") return 1000.0;
  if (units == "in") return 25.4;
  // Zero stands for unknown units, which both callers test for. The match is exact, so "MM" is
  // unknown.
  return 0.0;
}

bool parseCalibrationToml(const std::string& text, TomlCalibration& out, std::string& error) {
  out = TomlCalibration();
  if (text.size() > kMaxTomlBytes) {
    error = "The file is larger than a calibration can be.";
    return false;
  }
  std::vector<std::pair<std::string, std::map<std::string, Value>>> tables;
  if (!Parser(text).parse(tables, error)) return false;
  for (const auto& [name, keys] : tables) {
    if (name == "metadata") {
      auto units = keys.find("units");
      if (units != keys.end()) {
        if (units->second.kind != Value::String || tomlUnitMillimetres(units->second.text) == 0.0) {
          error = "Unknown units in the metadata.";
          return false;
        }
        // Only stored here, as scaling waits for tomlToCalibration; the metadata may therefore
        // stand before or after the cameras.
        out.units = units->second.text;
      }
      continue;
    }
    // Loose keys and tables without a matrix are passed over, not refused, so a file may carry
    // other tables.
    if (name.empty() || keys.find("matrix") == keys.end()) continue;
    TomlCamera cam;
    cam.name = name;
    // The init capture is needed because C++17 does not let a lambda capture a structured binding
    // by name.
    auto get = [&keys = keys](const char* key) -> const Value* {
      auto it = keys.find(key);
      return it == keys.end() ? nullptr : &it->second;
    };
    if (const Value* n = get("name")) {
      if (n->kind != Value::String) {
        error = "Camera '" + name + "': name is not a string.";
        return false;
      }
      cam.name = n->text;
    }
    double size[2], row[3][3];
    const Value* matrix = get("matrix");
    // The order of the tests matters: each get() is checked for null before its value is used. The
    // matrix is known to exist from the test above.
    bool ok = get("size") && numbers(*get("size"), 2, size) && matrix->kind == Value::Array &&
              matrix->items.size() == 3 && get("rotation") && numbers(*get("rotation"), 3, cam.rotation) &&
              get("translation") && numbers(*get("translation"), 3, cam.translation);
    // Starting only when ok holds keeps the index inside a matrix that was found to have three
    // rows.
    for (int i = 0; ok && i < 3; ++i) ok = numbers(matrix->items[size_t(i)], 3, row[i]);
    if (!ok) {
      error = "Camera '" + name + "' lacks size, matrix, rotation or translation of their sizes.";
      return false;
    }
    // Whole numbers in this range convert to int without loss, and a size of at least 1 keeps
    // referencePerPixel from dividing by zero.
    if (!(size[0] >= 1 && size[0] <= 65536 && size[1] >= 1 && size[1] <= 65536) || size[0] != std::floor(size[0]) ||
        size[1] != std::floor(size[1])) {
      error = "Camera '" + name + "': its size is not a picture's.";
      return false;
    }
    cam.width = int(size[0]);
    cam.height = int(size[1]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cam.matrix[i][j] = row[i][j];
    if (const Value* d = get("distortions")) {
      // The limit of 14 matches the term names in tomlToCalibration, which are indexed by position
      // in this list.
      if (d->kind != Value::Array || d->items.size() > 14) {
        error = "Camera '" + name + "': distortions is not a list of up to 14 numbers.";
        return false;
      }
      cam.distortions.resize(d->items.size());
      if (!numbers(*d, d->items.size(), cam.distortions.data())) {
        error = "Camera '" + name + "': distortions is not a list of up to 14 numbers.";
        return false;
      }
    }
    out.cameras.push_back(cam);
  }
  if (out.cameras.empty()) {
    error = "The file holds no camera.";
    return false;
  }
  return true;
}

std::string formatCalibrationToml(const TomlCalibration& calibration) {
  std::ostringstream out;
  for (size_t c = 0; c < calibration.cameras.size(); ++c) {
    const TomlCamera& cam = calibration.cameras[c];
    // Tables are named by position and the camera's own name goes into a key, so equal names or
    // odd characters cannot break the headers.
    out << "[cam_" << c << "]\n";
    out << "name = " << quoted(cam.name) << "\n";
    out << "size = [ " << cam.width << ", " << cam.height << ",]\n";
    out << "matrix = [";
    for (int i = 0; i < 3; ++i)
      out << " [ " << number(cam.matrix[i][0]) << ", " << number(cam.matrix[i][1]) << ", "
          << number(cam.matrix[i][2]) << ",],";
    out << "]\n";
    out << "distortions = [";
    for (double d : cam.distortions) out << " " << number(d) << ",";
    out << "]\n";
    out << "rotation = [ " << number(cam.rotation[0]) << ", " << number(cam.rotation[1]) << ", "
        << number(cam.rotation[2]) << ",]\n";
    out << "translation = [ " << number(cam.translation[0]) << ", " << number(cam.translation[1]) << ", "
        << number(cam.translation[2]) << ",]\n\n";
  }
  out << "[metadata]\nadjusted = false\nerror = 0.0\nunits = " << quoted(calibration.units) << "\n";
  return out.str();
}

bool tomlToCalibration(const TomlCalibration& toml, VhCalibration& out, std::vector<std::string>& notes) {
  // Inches per file unit: 1 / 25.4 for mm, about 39.37 for m. Only translations are scaled, as
  // rotations carry no length.
  const double unit = tomlUnitMillimetres(toml.units) / 25.4;
  if (!(unit > 0)) {
    VtReportError("Unknown units '%s'.", toml.units.c_str());
    return false;
  }
  // Everything is built here and copied to out at the end, so a failure leaves out as it was.
  VhCalibration result;
  result.setCameraCount(int(toml.cameras.size()));
  for (size_t c = 0; c < toml.cameras.size(); ++c) {
    const TomlCamera& cam = toml.cameras[c];
    std::string extra;
    static const char* const kTerms[] = {"k1", "k2", "p1", "p2", "k3", "k4", "k5", "k6",
                                         "s1", "s2", "s3", "s4", "tx", "ty"};
    // Starts after k1, which is converted below. Any other term that is not zero refuses the
    // camera instead of being dropped silently.
    for (size_t k = 1; k < cam.distortions.size(); ++k)
      if (cam.distortions[k] != 0.0) extra += std::string(extra.empty() ? "" : ", ") + kTerms[k];
    if (!extra.empty()) {
      VtReportError("Camera '%s' has lens distortion terms (%s) that the lens record cannot hold.",
                    cam.name.c_str(), extra.c_str());
      return false;
    }
    // Accepts only an upper triangular matrix with 1 in its corner and positive focal lengths;
    // skew is allowed.
    if (cam.matrix[1][0] != 0.0 || cam.matrix[2][0] != 0.0 || cam.matrix[2][1] != 0.0 || cam.matrix[2][2] != 1.0 ||
        !(cam.matrix[0][0] > 0) || !(cam.matrix[1][1] > 0)) {
      VtReportError("Camera '%s' has a matrix that is not a camera's.", cam.name.c_str());
      return false;
    }
    PinholeCamera p;
    p.width = cam.width;
    p.height = cam.height;
    p.fx = cam.matrix[0][0];
    p.fy = cam.matrix[1][1];
    p.cx = cam.matrix[0][2];
    p.cy = cam.matrix[1][2];
    p.skew = cam.matrix[0][1];
    for (int k = 0; k < 3; ++k) p.rotation[k] = cam.rotation[k], p.translation[k] = cam.translation[k] * unit;
    // The DLT form fixes its last coefficient at 1 by dividing by the depth of the world's origin,
    // which is this component.
    if (!(std::fabs(p.translation[2]) > 0)) {
      VtReportError("Camera '%s' stands in the plane of the world's origin, which the DLT cannot hold.",
                    cam.name.c_str());
      return false;
    }
    float l[VhCalibration::kCoefficientCount];
    pinholeToDlt(p, l);
    // Coefficients are floats, so a finite double in the file can still end up infinite here.
    for (float v : l)
      if (!std::isfinite(v)) {
        VtReportError("Camera '%s' cannot be held by the DLT.", cam.name.c_str());
        return false;
      }
    const double k1 = cam.distortions.empty() ? 0.0 : cam.distortions[0];
    if (k1 != 0.0) {
      const double s = referencePerPixel(cam.width, cam.height), f = (p.fx + p.fy) / 2;
      // A radius of r pixels is r / f to k1 and r * s to K; equating the squared terms, with the
      // sign turned, gives this. At 512 x 440 s is 1, so k1 = -0.1 with f = 1000 gives K = 1e-7.
      const float K = float(-k1 / (s * s * f * f));
      result.setK(int(c), K);
      char note[256];
      snprintf(note, sizeof note, "Camera '%s': k1 %g became the lens record's K %g, its nearest one-term lens.",
               cam.name.c_str(), k1, double(K));
      notes.push_back(note);
    }
    result.setCameraCoefficients(int(c), l);
  }
  VhCalibrationData data;
  result.toCalibrationData(data);
  // Names are set on the data form, from which out is then built.
  for (size_t c = 0; c < toml.cameras.size(); ++c) data.extraParameters(int(c)).name = toml.cameras[c].name.c_str();
  out = VhCalibration(data);
  return true;
}

TomlCalibration calibrationToToml(const VhCalibration& calibration, const std::vector<std::pair<int, int>>& sizes,
                                  std::vector<std::string>& notes) {
  TomlCalibration out;
  for (int c = 0; c < calibration.cameraCount(); ++c) {
    const VhCalibrationData::ExtraParameters& extra = calibration.extraParameters(c);
    const std::string name = extra.name.isNull() || extra.name.length() == 0
                                 ? "cam" + std::to_string(c + 1)
                                 : std::string(extra.name.chars());
    // sizes is matched by camera index. Leaving a camera out moves the later ones up, so table
    // numbers in the file need not equal calibration indices.
    if (!calibration.isCameraValid(c) || size_t(c) >= sizes.size()) {
      notes.push_back("Camera '" + name + "' has no calibration and was left out.");
      continue;
    }
    float l[VhCalibration::kCoefficientCount];
    for (int k = 0; k < VhCalibration::kCoefficientCount; ++k) l[k] = calibration.coefficient(c, k);
    PinholeCamera p;
    if (!dltToPinhole(l, sizes[size_t(c)].first, sizes[size_t(c)].second, p)) {
      notes.push_back("Camera '" + name + "' is not a camera's DLT and was left out.");
      continue;
    }
    TomlCamera cam;
    cam.name = name;
    cam.width = p.width;
    cam.height = p.height;
    const double matrix[3][3] = {{p.fx, p.skew, p.cx}, {0, p.fy, p.cy}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cam.matrix[i][j] = matrix[i][j];
    // Inches to millimetres, 10 becoming 254. The units text stays as TomlCalibration starts it
    // and has to agree with this factor.
    for (int k = 0; k < 3; ++k) cam.rotation[k] = p.rotation[k], cam.translation[k] = p.translation[k] * 25.4;
    const double s = referencePerPixel(p.width, p.height), f = (p.fx + p.fy) / 2;
    // The reverse of the K formula in tomlToCalibration. Adding 0.0 turns the negative zero of a
    // camera without K into plain zero, which would otherwise be written as -0.0.
    cam.distortions = {-double(extra.k) * s * s * f * f + 0.0, 0.0, 0.0, 0.0, 0.0};
    if (extra.k != 0.0f) notes.push_back("Camera '" + name + "': its K became OpenCV's nearest k1.");
    else if (extra.hasDistortion())
      notes.push_back("Camera '" + name + "': its lens record beyond K was not written.");
    out.cameras.push_back(cam);
  }
  return out;
}

bool readCalibrationTomlFile(const VtStr& path, VhCalibration& out, std::vector<std::string>& notes) {
  VtGlobalExceptionHandler().clear();
  std::ifstream in(path.chars(), std::ios::binary);
  if (!in) {
    VtReportError("Could not open '%s'.", path.chars());
    return false;
  }
  std::string text;
  char buffer[65536];
  // The last block usually comes up short and fails the stream, so gcount() is what brings its
  // bytes in.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, size_t(in.gcount()));
    // Stops a huge file early; the text is by then over the limit, and the parser refuses it with
    // its size message.
    if (text.size() > kMaxTomlBytes) break;
  }
  TomlCalibration toml;
  std::string error;
  if (!parseCalibrationToml(text, toml, error)) {
    VtReportError("Error reading file '%s': %s", path.chars(), error.c_str());
    return false;
  }
  return tomlToCalibration(toml, out, notes);
}

bool writeCalibrationTomlFile(const VtStr& path, const VhCalibration& calibration,
                              const std::vector<std::pair<int, int>>& sizes, std::vector<std::string>& notes) {
  const TomlCalibration toml = calibrationToToml(calibration, sizes, notes);
  // Checked before VtSaveDocument is given the path, so a calibration with nothing to write does
  // not reach the file.
  if (toml.cameras.empty()) {
    VtReportError("The calibration has no camera to write.");
    return false;
  }
  const std::string text = formatCalibrationToml(toml);
  return VtSaveDocument(path, std::ios::out, "Could not open '%s'.", "Error writing file '%s'.",
                        [&](std::ostream& o) { return bool(o << text); });
}
