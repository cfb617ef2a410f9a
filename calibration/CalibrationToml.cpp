/*
 * Carries camera calibrations between TOML text in OpenCV's pinhole form and DLT coefficients with
 * a lens record for each camera. Reading goes from the file's bytes through Parser to tables, from
 * these to a checked TomlCalibration and then to a VhCalibration; writing goes the other way and
 * ends in formatCalibrationToml(). The two lens models map in opposite directions, so each
 * conversion fits the one's polynomial to a grid of points of the other and measures the worst
 * miss in pixels. A camera that cannot be held fails the whole reading, while writing leaves it
 * out and says so in the caller's notes.
 */
#include "calibration/CalibrationToml.h"

#include <Eigen/Dense>
#include <ceres/ceres.h>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtLensDistortion.h"

namespace {

// ---- The TOML subset these files use: tables, keys, strings, numbers,
// booleans and arrays of them. ----

struct Value {
  // number also carries a Boolean, as 1 or 0, so kind has to be looked at before number, text or
  // items is used.
  enum Kind { Number, String, Boolean, Array } kind = Number;
  double number = 0;
  std::string text;
  std::vector<Value> items;
};

// value() calls itself for a nested array, so this bounds the stack a file can ask for. The
// outermost array is at depth 0: four levels are read and a fifth '[' is refused.
const int kMaxDepth = 4;

// Checks nothing itself: codePoint() has already refused surrogates and values above 0x10FFFF. The
// lead byte tells the length and each later byte carries six bits, so 0xE9 becomes 0xC3 0xA9.
void appendUtf8(unsigned long v, std::string& out) {
  if (v < 0x80) {
    out += char(v);
  } else if (v < 0x800) {
    out += char(0xC0 | (v >> 6));
    out += char(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    out += char(0xE0 | (v >> 12));
    out += char(0x80 | ((v >> 6) & 0x3F));
    out += char(0x80 | (v & 0x3F));
  } else {
    out += char(0xF0 | (v >> 18));
    out += char(0x80 | ((v >> 12) & 0x3F));
    out += char(0x80 | ((v >> 6) & 0x3F));
    out += char(0x80 | (v & 0x3F));
  }
}
// Bounds each array by itself, including those under keys that are never looked at. The longest
// list a camera uses is its 14 distortion terms.
const size_t kMaxItems = 64;

// Recursive descent with one cursor, at_. A reading method starts at the cursor and leaves it
// behind what it took; nothing moves it back on failure, which is how fail() can name the line.
// For the same reason an object serves a single parse() call.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // Tables come out in the file's order, which becomes the order of the cameras. The first entry
  // has an empty name and collects keys that stand before any header; a header [""] is therefore
  // refused as a repeated name. After a failure the tables read so far are still in the vector.
  bool parse(std::vector<std::pair<std::string, std::map<std::string, Value>>>& tables, std::string& error) {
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
        // The unnamed table is counted too, so kMaxTomlCameras + 1 named ones get through: room
        // for that many cameras and the metadata.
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
        // emplace() leaves an existing key as it is and answers false, which turns a repeated key
        // into an error instead of a silent choice between two values.
        if (!tables.back().second.emplace(name, v).second) return fail(error, "a key not used before");
      }
      skipBlank(false);
      // A trailing comment has been skipped by now, so only a newline or the end of the text may
      // follow; "a = 1 b = 2" on one line fails here.
      if (at_ < s_.size() && s_[at_] != '\n') return fail(error, "the end of the line");
    }
  }

 private:
  // The line number is counted from the cursor only when something fails. A reason left by
  // refuse() replaces the caller's "expected" text, since the syntax was not what went wrong.
  bool fail(std::string& error, const char* wanted) {
    int line = 1;
    for (size_t i = 0; i < at_ && i < s_.size(); ++i) line += s_[i] == '\n';
    if (!reason_.empty())
      error = "Line " + std::to_string(line) + ": " + reason_ + ".";
    else
      error = "Line " + std::to_string(line) + ": expected " + wanted + ".";
    return false;
  }
  // A string that is well formed but holds what no calibration can.
  bool refuse(const char* what) {
    // Kept for fail(), which builds the message once the false has travelled up through string()
    // and its callers to parse().
    reason_ = std::string("a string holds ") + what;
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
    // A comment is skipped up to its newline but not past it, so with newlines false the end of
    // the line is still there for parse() to test.
    while (at_ < s_.size()) {
      const char c = s_[at_];
      if (c == ' ' || c == '\t' || c == '\r' || (newlines && c == '\n')) {
        ++at_;
      } else if (c == '#') {
        while (at_ < s_.size() && s_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }
  // A key is quoted or bare. The dot is not a bare character, so a dotted key such as a.b ends at
  // the dot and then fails for want of '='.
  bool key(std::string& out) {
    if (at_ < s_.size() && (s_[at_] == '"' || s_[at_] == '\'')) return string(out);
    const size_t start = at_;
    while (at_ < s_.size() && (isalnum((unsigned char)s_[at_]) || s_[at_] == '_' || s_[at_] == '-')) ++at_;
    out = s_.substr(start, at_ - start);
    return !out.empty();
  }
  // Must be entered with the cursor on the opening quote, which also picks the rules: escapes work
  // only between double quotes, and a single-quoted string keeps its backslashes. A raw newline
  // fails, so a string cannot span lines. The UTF-8 test waits for the finished text.
  bool string(std::string& out) {
    const char quote = s_[at_++];
    out.clear();
    while (at_ < s_.size() && s_[at_] != quote) {
      if (s_[at_] == '\n') return false;
      if (s_[at_] == '\0') return refuse("a NUL character, which no name can hold");
      char c = s_[at_++];
      if (quote == '"' && c == '\\') {
        if (at_ >= s_.size()) return false;
        const char e = s_[at_++];
        if (e == 'u' || e == 'U') {
          if (!codePoint(e == 'u' ? 4 : 8, out)) return false;
          continue;
        }
        // Pairs of an escape's letter and the character it gives, hence the step of two: for \n
        // the loop stops at 'n' and found[1] is the newline. A letter not listed fails the string.
        static const char kEscapes[] = "b\bt\tn\nf\fr\r\"\"\\\\";
        const char* found = nullptr;
        for (const char* k = kEscapes; *k; k += 2)
          if (*k == e) found = k;
        if (!found) return false;
        c = found[1];
      }
      out += c;
    }
    if (!take(quote)) return false;
    return tomlTextIsUtf8(out) || refuse("text that is not UTF-8");
  }
  // A \u or \U escape's hexadecimal digits, written as UTF-8. NUL and
  // surrogates are refused: no name holds them.
  bool codePoint(int digits, std::string& out) {
    // at_ is never beyond the size here, so the subtraction cannot wrap, and the loop below may
    // index without a test of its own.
    if (s_.size() - at_ < size_t(digits)) return false;
    unsigned long v = 0;
    for (int i = 0; i < digits; ++i) {
      const char h = s_[at_++];
      if (!isxdigit((unsigned char)h)) return false;
      v = v * 16 + unsigned(isdigit((unsigned char)h) ? h - '0' : (tolower(h) - 'a' + 10));
    }
    if (v == 0) return refuse("a NUL character, which no name can hold");
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return refuse("an escape that is not a character");
    appendUtf8(v, out);
    return true;
  }
  // Expects a fresh v, because an array appends to v.items. The first character picks the kind;
  // what is neither string, array nor Boolean is tried as a number, so a bare word or a date fails
  // there.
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
      // Both tests for ']' are needed: the first ends an empty array or one with a trailing comma,
      // as formatCalibrationToml() writes in [ 640, 480,], and the second ends a list without that
      // comma.
      while (true) {
        skipBlank(true);
        if (take(']')) return true;
        if (v.items.size() >= kMaxItems) return false;
        v.items.emplace_back();
        if (!value(v.items.back(), depth + 1)) return false;
        skipBlank(true);
        if (take(']')) return true;
        if (!take(',')) return false;
      }
    }
    // Only these letters are matched. Whatever follows them is left to the caller, so "trueish"
    // fails there on the rest of the word.
    if (s_.compare(at_, 4, "true") == 0 || s_.compare(at_, 5, "false") == 0) {
      v.kind = Value::Boolean;
      v.number = s_[at_] == 't';
      at_ += s_[at_] == 't' ? 4 : 5;
      return true;
    }
    const size_t start = at_;
    while (at_ < s_.size() && (isdigit((unsigned char)s_[at_]) || strchr("+-.eE_", s_[at_]))) ++at_;
    std::string number = s_.substr(start, at_ - start);
    // strtod() would stop at an underscore, which TOML lets stand between digits: 1_000 is passed
    // on as 1000.
    std::string digits;
    for (char d : number)
      if (d != '_') digits += d;
    if (digits.empty()) return false;
    char* end = nullptr;
    v.kind = Value::Number;
    v.number = strtod(digits.c_str(), &end);
    // strtod() must have used up the whole text, which refuses 1.2.3, and the result must be
    // finite, which refuses an overflow such as 1e999.
    return end == digits.c_str() + digits.size() && std::isfinite(v.number);
  }

  // A reference, not a copy: the string must outlive the parser, so a temporary must not be handed
  // to a parser that is kept.
  const std::string& s_;
  size_t at_ = 0;
  std::string reason_;
};

// The array must have exactly count items and each must be a Number, so true does not pass for 1.
// When it answers false, out may be partly filled.
bool numbers(const Value& v, size_t count, double* out) {
  if (v.kind != Value::Array || v.items.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (v.items[i].kind != Value::Number) return false;
    out[i] = v.items[i].number;
  }
  return true;
}

// Seventeen significant digits bring a double back exactly when it is read again. The value 1
// prints as "1" and gets ".0" added, while 1e+20 has its exponent; the 'n' in the search leaves
// inf and nan without a suffix.
std::string number(double v) {
  char text[40];
  snprintf(text, sizeof text, "%.17g", v);
  std::string s = text;
  // TOML floats carry a point or an exponent.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// A basic string: quotes, backslashes and every control character escaped,
// as TOML requires. The text must be UTF-8.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Where char is signed, a byte of 0x80 or more would compare below 0x20 and be escaped; as
    // unsigned it falls through to the last branch and the UTF-8 sequence stays whole.
    const unsigned char u = (unsigned char)c;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 || u == 0x7F) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04X", unsigned(u));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// OpenCV's terms in the order of its distortion vector; the lens record
// holds the first five.
const char* const kTerms[] = {"k1", "k2", "p1", "p2", "k3", "k4", "k5",
                              "k6", "s1", "s2", "s3", "s4", "tx", "ty"};
// Also the length of the d arrays below, which keep the order k1, k2, p1, p2, k3. The third radial
// term is thus d[4], whereas the fits of the record use k1, k2, k3, p1, p2; mixing the two orders
// would swap radial and tangential terms.
const size_t kHeldTerms = 5;
// Steps of the grid a lens is compared on, across and down the picture.
const int kLensGrid = 48;
// A lens the record reproduces less closely than this is refused.
const double kWorstHeldLensPx = 0.5;
// Closer than this goes without a note.
const double kNotedLensPx = 0.01;

// OpenCV's distortion of a normalised ideal point.
void openCvDistort(const double d[kHeldTerms], double x, double y, double& ox, double& oy) {
  const double r2 = x * x + y * y, r4 = r2 * r2, r6 = r4 * r2;
  const double radial = 1.0 + d[0] * r2 + d[1] * r4 + d[4] * r6;
  ox = x * radial + 2.0 * d[2] * x * y + d[3] * (r2 + 2.0 * x * x);
  oy = y * radial + d[2] * (r2 + 2.0 * y * y) + 2.0 * d[3] * x * y;
}

// Pixels to normalised coordinates of the pinhole camera and back.
void normalise(const PinholeCamera& p, double x, double y, double& nx, double& ny) {
  // ny has to come first, since the skew part of x is taken from it.
  ny = (y - p.cy) / p.fy;
  nx = (x - p.cx - p.skew * ny) / p.fx;
}
void denormalise(const PinholeCamera& p, double nx, double ny, double& x, double& y) {
  x = p.fx * nx + p.skew * ny + p.cx;
  y = p.fy * ny + p.cy;
}

// The fits run in double and the record keeps float, so a finite result can still overflow when it
// is stored; both fits of the record end with this test.
bool finiteLens(const VtLensDistortion& l) {
  for (float v : {l.k1, l.k2, l.k3, l.p1, l.p2, l.cx, l.cy, l.fx, l.fy})
    if (!std::isfinite(v)) return false;
  return true;
}

// Pairs of the seen and the ideal point of OpenCV's lens, image units, over
// the picture: ideal points a quarter of the picture beyond each edge,
// kept where OpenCV sees them inside it.
std::vector<std::array<double, 4>> openCvPairs(const PinholeCamera& p, const double d[kHeldTerms]) {
  // The lens record's coordinates span 512 by 440 whatever the picture's size. At 1024 pixels
  // across, sx is 0.5 image units to the pixel.
  const double sx = 512.0 / p.width, sy = 440.0 / p.height;
  std::vector<std::array<double, 4>> pairs;
  for (int i = 0; i <= kLensGrid; ++i)
    for (int j = 0; j <= kLensGrid; ++j) {
      // Across a picture 640 pixels wide X runs from -160 to 800. The margin matters for a lens
      // that draws points inwards: what it shows near the edge has its ideal point outside the
      // picture.
      const double X = (-0.25 + 1.5 * i / kLensGrid) * p.width, Y = (-0.25 + 1.5 * j / kLensGrid) * p.height;
      double nx, ny, ox, oy, x, y;
      normalise(p, X, Y, nx, ny);
      openCvDistort(d, nx, ny, ox, oy);
      denormalise(p, ox, oy, x, y);
      // Pixel centres lie on whole numbers, so the picture reaches from -0.5 to width - 0.5.
      if (x < -0.5 || x > p.width - 0.5 || y < -0.5 || y > p.height - 0.5) continue;
      pairs.push_back({x * sx, y * sy, X * sx, Y * sy});
    }
  return pairs;
}

// The largest distance in pixels between the seen points and the record's
// pictures of their ideal ones.
double worstSeenPx(const std::vector<std::array<double, 4>>& pairs, const VtLensDistortion& lens,
                   const PinholeCamera& p) {
  const double sx = 512.0 / p.width, sy = 440.0 / p.height;
  double worst = 0;
  for (const auto& q : pairs) {
    double x = q[2], y = q[3];
    // In spite of its name the call is used to take the ideal point to the seen one, in place and
    // in image units; the divisions by sx and sy then turn the miss into pixels.
    VtUndistortPoint(x, y, lens);
    const double e = std::hypot((x - q[0]) / sx, (y - q[1]) / sy);
    if (!(e <= worst)) worst = e;
  }
  return worst;
}

// The record's terms (k1, k2, k3, p1, p2) on its centre fixed: linear least
// squares on the ideal side first; then each pair weighted by the inverse
// of the polynomial's derivative at its seen point, so that the fit
// minimises the distance on the seen picture, where it is judged.
bool fitTermsOnCentre(const std::vector<std::array<double, 4>>& pairs, const PinholeCamera& p,
                      VtLensDistortion& lens) {
  // Ordered k1, k2, k3, p1, p2. While k is zero J is the identity and W merely scales the rows to
  // pixels, so the first round is the plain ideal-side fit; the other three take their weights
  // from the terms of the round before.
  Eigen::VectorXd k = Eigen::VectorXd::Zero(5);
  for (int round = 0; round < 4; ++round) {
    Eigen::MatrixXd A(2 * pairs.size(), 5);
    Eigen::VectorXd b(2 * pairs.size());
    for (size_t n = 0; n < pairs.size(); ++n) {
      // a and c are the seen point, ta and tc the ideal one, both about the record's centre in
      // units of its focal lengths.
      const double a = (pairs[n][0] - lens.cx) / lens.fx, c = (pairs[n][1] - lens.cy) / lens.fy;
      const double ta = (pairs[n][2] - lens.cx) / lens.fx, tc = (pairs[n][3] - lens.cy) / lens.fy;
      const double r2 = a * a + c * c, r4 = r2 * r2, r6 = r4 * r2;
      Eigen::Matrix<double, 2, 5> rows;
      // Each pair gives two equations that are linear in the terms: these columns times k should
      // equal the step from the seen point to the ideal one, which is rhs.
      rows << a * r2, a * r4, a * r6, 2 * a * c, r2 + 2 * a * a, c * r2, c * r4, c * r6, r2 + 2 * c * c,
          2 * a * c;
      Eigen::Vector2d rhs(ta - a, tc - c);
      const double radial = 1 + k(0) * r2 + k(1) * r4 + k(2) * r6,
                   g = 2 * (k(0) + 2 * k(1) * r2 + 3 * k(2) * r4);
      // Derivative of the ideal point with respect to the seen one. Its inverse carries a miss on
      // the ideal side over to the seen side, and fx and fy make pixels of it.
      Eigen::Matrix2d J;
      J << radial + a * a * g + 2 * k(3) * c + 6 * k(4) * a, a * c * g + 2 * k(3) * a + 2 * k(4) * c,
          a * c * g + 2 * k(3) * a + 2 * k(4) * c, radial + c * c * g + 6 * k(3) * c + 2 * k(4) * a;
      const Eigen::Matrix2d W = Eigen::Vector2d(p.fx, p.fy).asDiagonal() * J.inverse();
      const Eigen::Index row = Eigen::Index(2 * n);
      A.block<2, 5>(row, 0) = W * rows;
      b.segment<2>(row) = W * rhs;
    }
    k = A.colPivHouseholderQr().solve(b);
    // A singular J puts infinities or NaN into the equations and so into k; stopping here keeps
    // them out of the next round's weights and out of the record.
    if (!k.allFinite()) return false;
  }
  lens.k1 = float(k(0));
  lens.k2 = float(k(1));
  lens.k3 = float(k(2));
  lens.p1 = float(k(3));
  lens.p2 = float(k(4));
  return finiteLens(lens);
}

// A pair's distance on the seen picture, in pixels, to first order: the
// record's miss on the ideal side through the inverse of its derivative at
// the seen point. The record's centre is a parameter, its scale is not.
struct SeenMiss {
  // scale is the record's focal lengths in image units and pixel the image units in one pixel, so
  // scale / pixel brings a normalised miss to pixels.
  double seen[2], ideal[2], scale[2], pixel[2];
  template <typename T>
  bool operator()(const T* k, const T* centre, T* residual) const {
    // The ideal point is taken about the same centre further down, so a moving centre shifts both
    // points of the pair.
    const T a = (seen[0] - centre[0]) / scale[0], c = (seen[1] - centre[1]) / scale[1];
    const T r2 = a * a + c * c, r4 = r2 * r2, r6 = r4 * r2;
    const T radial = 1.0 + k[0] * r2 + k[1] * r4 + k[2] * r6;
    const T g = 2.0 * (k[0] + 2.0 * k[1] * r2 + 3.0 * k[2] * r4);
    const T ex = radial * a + 2.0 * k[3] * a * c + k[4] * (r2 + 2.0 * a * a) - (ideal[0] - centre[0]) / scale[0];
    const T ey = radial * c + k[3] * (r2 + 2.0 * c * c) + 2.0 * k[4] * a * c - (ideal[1] - centre[1]) / scale[1];
    const T jxx = radial + a * a * g + 2.0 * k[3] * c + 6.0 * k[4] * a;
    const T jxy = a * c * g + 2.0 * k[3] * a + 2.0 * k[4] * c;
    const T jyy = radial + c * c * g + 6.0 * k[3] * c + 2.0 * k[4] * a;
    // The derivative is symmetric, so its inverse is written out with jxy in both corners. Every
    // step has to stay in T: Ceres passes its own number type to get the derivatives, and a detour
    // through double would lose them.
    const T det = jxx * jyy - jxy * jxy;
    residual[0] = (jyy * ex - jxy * ey) / det * (scale[0] / pixel[0]);
    residual[1] = (jxx * ey - jxy * ex) / det * (scale[1] / pixel[1]);
    return true;
  }
};

// The record's terms and its centre together, from the lens given, by
// Ceres on the pairs' seen distances.
bool fitTermsAndCentre(const std::vector<std::array<double, 4>>& pairs, const PinholeCamera& p,
                       VtLensDistortion& lens) {
  // Starts from the values in lens, so fitTermsOnCentre() has to have filled it. lens is written
  // only after a usable solution.
  double k[5] = {lens.k1, lens.k2, lens.k3, lens.p1, lens.p2};
  double centre[2] = {lens.cx, lens.cy};
  ceres::Problem problem;
  for (const auto& q : pairs) {
    // The cost function takes ownership of miss, and the problem that of the cost function, so
    // nothing is deleted here. The sizes 2, 5, 2 are residuals, terms and centre, and must agree
    // with the indices SeenMiss uses.
    auto* miss = new SeenMiss{{q[0], q[1]}, {q[2], q[3]}, {lens.fx, lens.fy}, {512.0 / p.width, 440.0 / p.height}};
    problem.AddResidualBlock(new ceres::AutoDiffCostFunction<SeenMiss, 2, 5, 2>(miss), nullptr, k, centre);
  }
  ceres::Solver::Options options;
  options.logging_type = ceres::SILENT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.max_num_iterations = 100;
  options.function_tolerance = 1e-14;
  options.parameter_tolerance = 1e-12;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  // A run that merely reached its iteration limit still counts as usable; lensFromOpenCv()
  // compares the outcome with the first fit before it takes it.
  if (!summary.IsSolutionUsable()) return false;
  lens.k1 = float(k[0]);
  lens.k2 = float(k[1]);
  lens.k3 = float(k[2]);
  lens.p1 = float(k[3]);
  lens.p2 = float(k[4]);
  lens.cx = float(centre[0]);
  lens.cy = float(centre[1]);
  return finiteLens(lens);
}

// The lens record nearest OpenCV's five terms, scaled by the focal lengths
// and centred on the principal point. The record's polynomial runs the
// other way (from the seen point to the ideal one), so it is fitted on the
// picture; worstPx is the largest distance between the two lenses' pictures
// of an ideal point seen inside the picture. The record puts its tangential
// terms on the seen point, so it cannot follow OpenCV's as the radial terms
// bend them; where that leaves it further than kNotedLensPx, the centre is
// fitted too, and kept where it comes closer (centreMovedPx how far).
bool lensFromOpenCv(const PinholeCamera& p, const double d[kHeldTerms], VtLensDistortion& lens, double& worstPx,
                    double& centreMovedPx) {
  const double sx = 512.0 / p.width, sy = 440.0 / p.height;
  lens = VtLensDistortion();
  // The principal point and the focal lengths go over to image units: in a picture 1024 pixels
  // wide a cx of 512 becomes 256.
  lens.cx = float(p.cx * sx);
  lens.cy = float(p.cy * sy);
  lens.fx = float(p.fx * sx);
  lens.fy = float(p.fy * sy);
  centreMovedPx = 0;
  const std::vector<std::array<double, 4>> pairs = openCvPairs(p, d);
  // Ten pairs give twenty equations for five unknowns. A lens that throws nearly the whole grid
  // out of the picture leaves fewer and is refused.
  if (pairs.size() < 2 * kHeldTerms || !fitTermsOnCentre(pairs, p, lens)) return false;
  worstPx = worstSeenPx(pairs, lens, p);
  if (!std::isfinite(worstPx)) return false;
  // The second fit works on a copy, so one that fails or comes out worse leaves the first in
  // place.
  VtLensDistortion freed = lens;
  if (worstPx > kNotedLensPx && fitTermsAndCentre(pairs, p, freed)) {
    const double freedWorst = worstSeenPx(pairs, freed, p);
    if (freedWorst < worstPx) {
      // Has to be measured before lens is overwritten, as it still holds the centre that was set
      // from the principal point.
      centreMovedPx = std::hypot((freed.cx - lens.cx) / sx, (freed.cy - lens.cy) / sy);
      lens = freed;
      worstPx = freedWorst;
    }
  }
  return true;
}

// OpenCV's five terms nearest the lens record, fitted the same way on the
// seen points of the picture.
void openCvFromLens(const VtLensDistortion& lens, const PinholeCamera& p, double d[kHeldTerms],
                    double& worstPx) {
  const double sx = 512.0 / p.width, sy = 440.0 / p.height;
  std::vector<std::array<double, 4>> pairs;  // seen, then ideal, in pixels
  for (int i = 0; i <= kLensGrid; ++i)
    for (int j = 0; j <= kLensGrid; ++j) {
      // The grid covers just the picture, edge to edge, and no point is dropped: the record maps
      // from the seen side, so every seen point yields its ideal one directly.
      const double X = -0.5 + double(p.width) * i / kLensGrid, Y = -0.5 + double(p.height) * j / kLensGrid;
      double x = X * sx, y = Y * sy;
      // The counterpart of the call in worstSeenPx(): it takes the seen point to the ideal one, in
      // place and in image units.
      VtDistortPoint(x, y, lens);
      pairs.push_back({X, Y, x / sx, y / sy});
    }
  Eigen::MatrixXd A(2 * pairs.size(), 5);
  Eigen::VectorXd b(2 * pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) {
    double nx, ny, ox, oy;
    normalise(p, pairs[k][2], pairs[k][3], nx, ny);
    normalise(p, pairs[k][0], pairs[k][1], ox, oy);
    const double r2 = nx * nx + ny * ny, r4 = r2 * r2, r6 = r4 * r2;
    const Eigen::Index row = Eigen::Index(2 * k);
    // The columns follow the order of d, with k3 last. OpenCV's polynomial stands on the ideal
    // point and gives the seen one, so the miss already lies on the seen side and one solve does,
    // without the reweighting the record's fit needs.
    A.row(row) << nx * r2, nx * r4, 2 * nx * ny, r2 + 2 * nx * nx, nx * r6;
    A.row(row + 1) << ny * r2, ny * r4, r2 + 2 * ny * ny, 2 * nx * ny, ny * r6;
    A.row(row) *= p.fx;
    A.row(row + 1) *= p.fy;
    b(row) = (ox - nx) * p.fx;
    b(row + 1) = (oy - ny) * p.fy;
  }
  const Eigen::VectorXd k = A.colPivHouseholderQr().solve(b);
  // Adding 0.0 turns a negative zero into a plain one, which would otherwise be written as -0.0.
  for (size_t t = 0; t < kHeldTerms; ++t) d[t] = k(Eigen::Index(t)) + 0.0;
  worstPx = 0;
  for (const auto& q : pairs) {
    double nx, ny, ox, oy, x, y;
    normalise(p, q[2], q[3], nx, ny);
    openCvDistort(d, nx, ny, ox, oy);
    denormalise(p, ox, oy, x, y);
    const double e = std::hypot(x - q[0], y - q[1]);
    if (!(e <= worstPx)) worstPx = e;
  }
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Meant for short notes: vsnprintf() cuts the result at 1023 characters.
std::string format(const char* pattern, ...) {
  char text[1024];
  va_list args;
  va_start(args, pattern);
  vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

}  // namespace

bool tomlTextIsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = (unsigned char)s[i];
    // n is the number of bytes that follow, and 4 marks a byte that cannot start a character. For
    // 0xC3 0xA9, c >> 5 is 6, so n is 1 and v becomes (3 << 6) | 0x29 = 0xE9. The size test on the
    // next line catches a character cut off by the end of the text.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    if (n == 4 || s.size() - i <= n) return false;
    unsigned long v = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char t = (unsigned char)s[i + k];
      if ((t >> 6) != 2) return false;
      v = (v << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    static const unsigned long kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (v < kLeast[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Answers with words that fit behind "holds" in the caller's message, or null when the name can be
// kept. An empty name passes.
const char* calibrationNameProblem(const std::string& name) {
  if (name.find('\0') != std::string::npos) return "a NUL character";
  if (name.find_first_of("\r\n") != std::string::npos) return "a line break";
  if (!name.empty() && name.back() == '\\') return "a backslash at its end";
  // The file's values are trimmed of white space.
  static const char kTrimmed[] = " \t\v\f";
  // A NUL must have been ruled out above, because strchr() would find it at the end of kTrimmed
  // and report it as white space.
  if (!name.empty() && (strchr(kTrimmed, name.front()) || strchr(kTrimmed, name.back())))
    return "white space at its start or end";
  return nullptr;
}

// Zero means an unknown unit, and both callers test for it.
double tomlUnitMillimetres(const std::string& units) {
  if (units == "mm") return 1.0;
  if (units == "cm") return 10.0;
  if (units == "m") return 1000.0;
  if (units == "in") return 25.4;
  return 0.0;
}

// out is reset first, so nothing of an earlier calibration survives. After an error it may hold
// the units and cameras read up to that point.
bool parseCalibrationToml(const std::string& text, TomlCalibration& out, std::string& error) {
  out = TomlCalibration();
  if (text.size() > kMaxTomlBytes) {
    error = "The file is larger than a calibration can be.";
    return false;
  }
  std::vector<std::pair<std::string, std::map<std::string, Value>>> tables;
  if (!Parser(text).parse(tables, error)) return false;
  for (const auto& table : tables) {
    const std::string& name = table.first;
    const std::map<std::string, Value>& keys = table.second;
    if (name == "metadata") {
      auto units = keys.find("units");
      if (units != keys.end()) {
        if (units->second.kind != Value::String || tomlUnitMillimetres(units->second.text) == 0.0) {
          error = "Unknown units in the metadata.";
          return false;
        }
        out.units = units->second.text;
      }
      // No key but units is looked at here; the adjusted and error that formatCalibrationToml()
      // writes are passed over.
      continue;
    }
    if (name.empty()) continue;
    // Every other table is a camera: one skipped would move the cameras
    // after it onto the wrong ones.
    TomlCamera cam;
    // The table's own name, such as cam_0, stands in when there is no name key, and it identifies
    // the camera in the messages.
    cam.name = name;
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
    // Once this loop is through, the get() calls for these four fields cannot be null and are used
    // without a test.
    for (const char* field : {"size", "matrix", "rotation", "translation"})
      if (!get(field)) {
        error = "Camera '" + cam.name + "' has no " + field + ".";
        return false;
      }
    auto wrong = [&](const char* field, const char* what) {
      error = "Camera '" + cam.name + "': its " + field + " is not " + what + ".";
      return false;
    };
    double size[2], row[3][3];
    const Value* matrix = get("matrix");
    if (!numbers(*get("size"), 2, size)) return wrong("size", "two numbers");
    bool ok = matrix->kind == Value::Array && matrix->items.size() == 3;
    // ok in the loop's condition keeps items from being indexed when the matrix is no array of
    // three.
    for (int i = 0; ok && i < 3; ++i) ok = numbers(matrix->items[size_t(i)], 3, row[i]);
    if (!ok) return wrong("matrix", "three rows of three numbers");
    if (!numbers(*get("rotation"), 3, cam.rotation)) return wrong("rotation", "three numbers");
    if (!numbers(*get("translation"), 3, cam.translation)) return wrong("translation", "three numbers");
    // The range keeps the conversions to int below within bounds, and the comparison with floor()
    // refuses a size such as 640.5.
    if (!(size[0] >= 1 && size[0] <= 65536 && size[1] >= 1 && size[1] <= 65536) ||
        size[0] != std::floor(size[0]) || size[1] != std::floor(size[1])) {
      error = "Camera '" + cam.name + "': its size is not a picture's.";
      return false;
    }
    cam.width = int(size[0]);
    cam.height = int(size[1]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cam.matrix[i][j] = row[i][j];
    if (const Value* d = get("distortions")) {
      if (d->kind != Value::Array || d->items.size() > 14)
        return wrong("distortions", "a list of up to 14 numbers");
      // An empty or short list is accepted; tomlToCalibration() takes the missing terms as zero.
      cam.distortions.resize(d->items.size());
      if (!numbers(*d, d->items.size(), cam.distortions.data()))
        return wrong("distortions", "a list of up to 14 numbers");
    }
    out.cameras.push_back(cam);
  }
  if (out.cameras.empty()) {
    error = "The file holds no camera.";
    return false;
  }
  return true;
}

// Tables are named by position and the camera's own name goes into a key, so two cameras of the
// same name do not clash as tables, which Parser would refuse.
std::string formatCalibrationToml(const TomlCalibration& calibration) {
  std::ostringstream out;
  for (size_t c = 0; c < calibration.cameras.size(); ++c) {
    const TomlCamera& cam = calibration.cameras[c];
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

// Everything is built in result and data, and out is assigned last, so a refused calibration
// leaves the caller's untouched. notes may by then have gained lines about earlier cameras.
bool tomlToCalibration(const TomlCalibration& toml, VhCalibration& out, std::vector<std::string>& notes) {
  // From the file's unit to inches, the unit of the DLT's world: a metre gives 1000 / 25.4 =
  // 39.37. An unknown unit gives 0 and fails the test below.
  const double unit = tomlUnitMillimetres(toml.units) / 25.4;
  if (!(unit > 0)) {
    VtReportError("Unknown units '%s'.", toml.units.c_str());
    return false;
  }
  VhCalibration result;
  result.setCameraCount(int(toml.cameras.size()));
  // Held aside until the coefficients are all set, as the lenses go in through VhCalibrationData.
  // A camera without distortion keeps the default record.
  std::vector<VtLensDistortion> lenses(toml.cameras.size());
  for (size_t c = 0; c < toml.cameras.size(); ++c) {
    const TomlCamera& cam = toml.cameras[c];
    if (const char* problem = calibrationNameProblem(cam.name)) {
      VtReportError("Camera %d's name holds %s, which a calibration cannot keep.", int(c) + 1, problem);
      return false;
    }
    std::string extra;
    // A term past the fifth is no obstacle while it is zero. kTerms has 14 names, so the list must
    // not be longer, which parseCalibrationToml() sees to.
    for (size_t k = kHeldTerms; k < cam.distortions.size(); ++k)
      if (cam.distortions[k] != 0.0) extra += std::string(extra.empty() ? "" : ", ") + kTerms[k];
    if (!extra.empty()) {
      VtReportError("Camera '%s' has lens distortion terms (%s) that the lens record cannot hold.",
                    cam.name.c_str(), extra.c_str());
      return false;
    }
    double d[kHeldTerms] = {0, 0, 0, 0, 0};
    for (size_t k = 0; k < kHeldTerms && k < cam.distortions.size(); ++k) {
      d[k] = cam.distortions[k];
      // The record keeps single precision: a larger value would become inf.
      if (!(std::fabs(d[k]) <= FLT_MAX)) {
        VtReportError("Camera '%s': its %s of %g lies outside what the lens record can hold.",
                      cam.name.c_str(), kTerms[k], d[k]);
        return false;
      }
    }
    // The matrix must be upper triangular with 1 in its corner and positive focal lengths. The
    // skew in [0][1] is not tested, because PinholeCamera carries it.
    if (cam.matrix[1][0] != 0.0 || cam.matrix[2][0] != 0.0 || cam.matrix[2][1] != 0.0 ||
        cam.matrix[2][2] != 1.0 || !(cam.matrix[0][0] > 0) || !(cam.matrix[1][1] > 0)) {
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
    // The DLT scales its denominator so that the constant term is 1, which divides by this depth.
    // A tiny depth passes here, but the coefficients may then overflow float, which the test after
    // pinholeToDlt() catches.
    if (!(std::fabs(p.translation[2]) > 0)) {
      VtReportError("Camera '%s' stands in the plane of the world's origin, which the DLT cannot hold.",
                    cam.name.c_str());
      return false;
    }
    float l[VhCalibration::kCoefficientCount];
    pinholeToDlt(p, l);
    for (float v : l)
      if (!std::isfinite(v)) {
        VtReportError("Camera '%s' cannot be held by the DLT.", cam.name.c_str());
        return false;
      }
    if (d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != 0 || d[4] != 0) {
      double worst = 0, moved = 0;
      // worst is compared only when the fit succeeded. With the centre unmoved, a miss of 0.005 px
      // passes in silence, 0.3 px leaves a note and 0.6 px is refused.
      if (!lensFromOpenCv(p, d, lenses[c], worst, moved) || worst > kWorstHeldLensPx) {
        VtReportError(
            "Camera '%s' has a lens (k1 %g, k2 %g, p1 %g, p2 %g, k3 %g) that the lens record cannot hold.",
            cam.name.c_str(), d[0], d[1], d[2], d[3], d[4]);
        return false;
      }
      if (moved > 0)
        notes.push_back(format("Camera '%s': its lens is held within %.3f px of the file's, with the lens "
                               "record's centre %.2f px from the principal point.",
                               cam.name.c_str(), worst, moved));
      else if (worst > kNotedLensPx)
        notes.push_back(
            format("Camera '%s': its lens is held within %.3f px of the file's.", cam.name.c_str(), worst));
    }
    result.setCameraCoefficients(int(c), l);
  }
  VhCalibrationData data;
  result.toCalibrationData(data);
  for (size_t c = 0; c < toml.cameras.size(); ++c) {
    VhCalibrationData::ExtraParameters& e = data.extraParameters(int(c));
    e.name = VtStr(toml.cameras[c].name.c_str());
    // calibrationToToml() takes a nonzero k as distortion by itself, so it is cleared and the lens
    // record alone speaks.
    e.k = 0.0f;
    e.setLens(lenses[c]);
  }
  out = VhCalibration(data);
  return true;
}

// sizes holds each camera's picture width and height by its index in the calibration. A camera
// left out moves the later ones forward, so the table cam_1 need not be the second camera.
TomlCalibration calibrationToToml(const VhCalibration& calibration, const std::vector<std::pair<int, int>>& sizes,
                                  std::vector<std::string>& notes) {
  TomlCalibration out;
  for (int c = 0; c < calibration.cameraCount(); ++c) {
    const VhCalibrationData::ExtraParameters& extra = calibration.extraParameters(c);
    std::string name = extra.name.isNull() || extra.name.length() == 0 ? "cam" + std::to_string(c + 1)
                                                                       : std::string(extra.name.chars());
    if (!tomlTextIsUtf8(name)) {
      const std::string plain = "cam" + std::to_string(c + 1);
      notes.push_back(
          format("Camera %d's name is not UTF-8 text, which TOML cannot hold; it was written as '%s'.", c + 1,
                 plain.c_str()));
      name = plain;
    }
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
    // Inches back to millimetres. out.units is not set here, so TomlCalibration's default has to
    // remain millimetres.
    for (int k = 0; k < 3; ++k) cam.rotation[k] = p.rotation[k], cam.translation[k] = p.translation[k] * 25.4;
    cam.distortions.assign(kHeldTerms, 0.0);
    // Without distortion the five zeros are written as they are and no fit is run.
    if (extra.k != 0.0f || extra.hasDistortion()) {
      double worst = 0;
      openCvFromLens(calibration.lens(c), p, cam.distortions.data(), worst);
      // Unlike reading, writing refuses no lens for a poor fit; the note carries the distance.
      if (!(worst <= kNotedLensPx))
        notes.push_back(format("Camera '%s': OpenCV's five lens terms show its picture within %.3f px.",
                               name.c_str(), worst));
    }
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
  // The last block is usually short: read() then reports failure although bytes came, and gcount()
  // keeps them from being lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, size_t(in.gcount()));
    // Being over the limit is enough to stop: parseCalibrationToml() refuses the text by its size,
    // and the rest of a huge file is never loaded.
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
  // Conversion and formatting are finished before the path is used, so a calibration without a
  // camera to write leaves a file already there as it was.
  const TomlCalibration toml = calibrationToToml(calibration, sizes, notes);
  if (toml.cameras.empty()) {
    VtReportError("The calibration has no camera to write.");
    return false;
  }
  const std::string text = formatCalibrationToml(toml);
  return VtSaveDocument(path, std::ios::out, "Could not open '%s'.", "Error writing file '%s'.",
                        [&](std::ostream& o) { return bool(o << text); });
}
