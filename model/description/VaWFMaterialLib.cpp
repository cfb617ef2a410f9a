/*
 * Reads material library text into a list of materials and writes such a list back. The parser
 * takes a keyword of at most six characters at the start of a line and hands the values to a small
 * reader for that kind of statement, which fills in the material begun by the latest newmtl.
 * Readers return false on bad input and post the reason to the process-wide handler, which
 * readFile clears before it starts. Writing covers names, colours, shininess and alpha, and goes
 * through a temporary file that then takes the target's place.
 */
#include "model/description/VaWFMaterialLib.h"

#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

constexpr int kEnd = std::char_traits<char>::eof();

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Up to six characters, stopping before white space.
void readKeyword(std::istream& in, char* keyword) {
  // The buffer needs seven bytes, six characters and the closing zero. The delimiter is only
  // peeked at and stays in the stream. At a blank or a newline the keyword is therefore empty,
  // which parse treats like an unknown statement and skips through the end of the line.
  int n = 0;
  std::streambuf* buf = in.rdbuf();
  while (n < 6) {
    int c = buf->sgetc();
    if (c == kEnd) {
      in.setstate(std::ios_base::eofbit);
      break;
    }
    if (isSpace(c)) break;
    keyword[n++] = char(buf->sbumpc());
  }
  keyword[n] = 0;
}

// Through the next newline, whatever the line's length.
void skipLine(std::istream& in) {
  // Reading from the buffer directly does not set the stream's state, so the end has to be marked
  // by hand; parse would otherwise never see it.
  std::streambuf* buf = in.rdbuf();
  for (;;) {
    int c = buf->sbumpc();
    if (c == kEnd) {
      in.setstate(std::ios_base::eofbit);
      return;
    }
    if (c == '\n') return;
  }
}

// Values are kept as floats: one that does not fit is no number, or the
// library would write a value that it cannot read back.
bool fitsFloat(double v) { return std::isfinite(float(v)); }

// One white-space-delimited word without zero bytes.
bool readName(std::istream& in, VtStr& name) {
  std::streambuf* buf = in.rdbuf();
  int c = buf->sgetc();
  while (c != kEnd && isSpace(c)) {
    buf->sbumpc();
    c = buf->sgetc();
  }
  std::string word;
  while (c != kEnd && !isSpace(c)) {
    if (c == 0) return false;
    word.push_back(char(buf->sbumpc()));
    c = buf->sgetc();
  }
  if (c == kEnd) in.setstate(std::ios_base::eofbit);
  if (word.empty()) return false;
  name = VtStr(word.c_str(), int(word.size()));
  return true;
}

// The word must be a number to its last character: "0.5" passes, "0.5x" does not. A value such as
// 1e39, too large for a float, is refused as well.
bool wholeFiniteNumber(const VtStr& word, double* v) {
  const char* s = word.chars();
  char* end = nullptr;
  *v = std::strtod(s, &end);
  return end != s && *end == 0 && fitsFloat(*v);
}

// False with no message for a spectral or XYZ colour, which is left alone.
bool readColor(std::istream& in, const char* section, VtNullable<VtFColor>& color) {
  VtStr word;
  in >> word;
  if (in.fail()) {
    VtReportError("Unable to read data from %s attribute section.", section);
    return false;
  }
  // The rest of the line stays in the stream. The next keyword read finds a blank or newline
  // there, comes back empty, and the line is skipped.
  if (strcasecmp(word.chars(), "spectral") == 0 || strcasecmp(word.chars(), "xyz") == 0) return false;
  double red;
  if (!wholeFiniteNumber(word, &red)) {
    VtReportError("Unknown keyword '%s' in the %s attribute section.", word.chars(), section);
    return false;
  }
  double green, blue;
  in >> green;
  // All three components are required; a lone red value is not spread to the others. The colour is
  // assigned only after every check, so a failure leaves it unchanged.
  if (!in.fail()) in >> blue;
  if (in.fail() || !fitsFloat(green) || !fitsFloat(blue)) {
    VtReportError("Unable to read data from %s attribute section.", section);
    return false;
  }
  color = VtFColor(float(red), float(green), float(blue));
  return true;
}

// The image name of a map statement, after at most one option.
bool readMap(std::istream& in, VtStr& image) {
  VtStr word;
  in >> word;
  // How many numbers follow each option: "-s 2 2 wood.png" skips two and takes wood.png. With -1
  // the word just read is the image name itself.
  int numbers = word == "-s" ? 2 : word == "-o" ? 3 : word == "-bm" ? 1 : word == "-mm" ? 2 : -1;
  if (numbers >= 0) {
    for (int i = 0; i < numbers; ++i) {
      double ignored;
      in >> ignored;
    }
    in >> word;
  }
  // One test covers all the reads above, because once a number fails the stream stays failed and
  // the later reads do nothing.
  if (in.fail()) return false;
  image = word;
  return true;
}

// Takes the last word of the line and ignores any options before it: "refl -type sphere sky.png"
// gives sky.png. The right end must be trimmed first, or a trailing blank would be found as the
// last one and leave an empty name.
bool readReflection(std::istream& in, VtStr& reflection) {
  VtStr line;
  line.getLine(in);
  if (line.isNull() || in.bad()) {
    VtReportError("Unable to read reflection attribute.");
    return false;
  }
  line.trimRight();
  int blank;
  if (!line.findLast(' ', &blank)) {
    VtReportError("Invalid reflection parameters.");
    return false;
  }
  reflection = line.tail(blank + 1);
  return true;
}

bool readNumber(std::istream& in, const char* message, VtNullable<float>& value) {
  double v;
  in >> v;
  if (in.fail() || !fitsFloat(v)) {
    VtReportError("%s", message);
    return false;
  }
  value = float(v);
  return true;
}

}  // namespace

VaWFMaterialLib::VaWFMaterialLib(const VaWFMaterialLib& other) : path(other.path) {
  for (const VaWFMaterial* m : other.materials) append(*m);
}

VaWFMaterialLib& VaWFMaterialLib::operator=(const VaWFMaterialLib& other) {
  // Without this test, assigning a library to itself would delete the materials before they could
  // be copied.
  if (this == &other) return *this;
  clear();
  path = other.path;
  directory = other.directory;
  for (const VaWFMaterial* m : other.materials) append(*m);
  return *this;
}

VaWFMaterialLib::~VaWFMaterialLib() { clear(); }

void VaWFMaterialLib::clear() {
  path = VtPath();
  // The library owns its materials and the list holds bare pointers, so each is deleted before the
  // list is emptied.
  for (VaWFMaterial* m : materials) delete m;
  materials.clear();
}

// If a name occurs twice, the earlier material is found. The result still belongs to the library
// and ends with it.
VaWFMaterial* VaWFMaterialLib::materialByName(const char* name) const {
  for (VaWFMaterial* m : materials)
    if (m->name == name) return m;
  return nullptr;
}

void VaWFMaterialLib::append(const VaWFMaterial& material) { materials.append(new VaWFMaterial(material)); }

bool VaWFMaterialLib::parse(std::istream& in) {
  // Marks where the messages stood at the start. A colour reader that returns false without adding
  // an error has met a notation it passes over, and parsing goes on; with an error added since, it
  // stops.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VaWFMaterial* current = nullptr;
  char keyword[7];
  for (;;) {
    readKeyword(in, keyword);
    // Both conditions are needed: an empty keyword alone is just a blank or finished line, and the
    // end alone may come right after a last keyword that still has to be handled.
    if (keyword[0] == 0 && in.eof()) return true;
    const bool known = std::strcmp(keyword, "newmtl") == 0 || std::strcmp(keyword, "Ka") == 0 ||
                       std::strcmp(keyword, "Kd") == 0 || std::strcmp(keyword, "Ks") == 0 ||
                       std::strcmp(keyword, "Ns") == 0 || std::strcmp(keyword, "d") == 0 ||
                       std::strcmp(keyword, "map_Kd") == 0 || std::strcmp(keyword, "refl") == 0 ||
                       std::strcmp(keyword, "map_d") == 0;
    if (!known || (!current && std::strcmp(keyword, "newmtl") != 0)) {
      // Unused statements, and values with no material yet to take them.
      skipLine(in);
    } else if (std::strcmp(keyword, "newmtl") == 0) {
      VtStr name;
      // A zero byte would cut the name when it is written.
      if (!readName(in, name)) {
        VtReportError("Unable to read material name.");
        return false;
      }
      // The name is read before the material is added, so a bad newmtl leaves no nameless entry in
      // the list.
      materials.append(new VaWFMaterial());
      current = materials.last();
      current->name = name;
    } else if (keyword[0] == 'K') {
      const char* section = keyword[1] == 'a' ? "ambient" : keyword[1] == 'd' ? "diffuse" : "specular";
      VtNullable<VtFColor>& color = keyword[1] == 'a'   ? current->ambient
                                    : keyword[1] == 'd' ? current->diffuse
                                                        : current->specular;
      if (!readColor(in, section, color) && VhErrorAddedSince(mark)) return false;
    } else if (std::strcmp(keyword, "Ns") == 0) {
      if (!readNumber(in, "Unable to read shininess attribute.", current->shininess)) return false;
    } else if (std::strcmp(keyword, "d") == 0) {
      if (!readNumber(in, "Unable to read alpha attribute.", current->alpha)) return false;
    } else if (std::strcmp(keyword, "map_Kd") == 0) {
      if (!readMap(in, current->texture)) {
        VtReportError("Unable to read texture attribute.");
        return false;
      }
    } else if (std::strcmp(keyword, "map_d") == 0) {
      if (!readMap(in, current->dissolveMap)) {
        VtReportError("Unable to read dissolve attribute.");
        return false;
      }
    } else if (!readReflection(in, current->reflection)) {
      return false;
    }
  }
}

// Clears the process-wide messages, so a caller that wants to keep earlier ones must set them
// aside first, as VaWFObjectFile does.
bool VaWFMaterialLib::readFile(const char* file) {
  VtGlobalExceptionHandler().clear();
  std::ifstream in;
  if (!VtOpenReadableStream(in, file, VtGlobalExceptionHandler())) return false;
  if (!in.is_open()) {
    VtReportError("Unable to open \"%s\".", file);
    return false;
  }
  // The old materials go only once the new file is open; a file that cannot be opened leaves them
  // in place. If parsing then fails, the materials read so far remain and the path is still set.
  for (VaWFMaterial* m : materials) delete m;
  materials.clear();
  const bool ok = parse(in);
  if (!ok) VtReportError("Unable to read \"%s\".", file);
  path = VtPath(file);
  path.update(false);
  return ok;
}

// Attributes that are null are left out, so they are null again when the text is read back.
void VaWFMaterialLib::write(std::ostream& out) const {
  auto color = [&out](const char* keyword, const VtNullable<VtFColor>& c) {
    if (c.isNull()) return;
    out << keyword << ' ' << c.value().red << ' ' << c.value().green << ' ' << c.value().blue << '\n';
  };
  for (int i = 0; i < materials.count(); ++i) {
    const VaWFMaterial& m = *materials[i];
    if (i > 0) out << '\n';
    out << "newmtl " << m.name.chars() << '\n';
    color("Ka", m.ambient);
    color("Kd", m.diffuse);
    color("Ks", m.specular);
    if (!m.shininess.isNull()) out << "Ns " << m.shininess.value() << '\n';
    if (!m.alpha.isNull()) out << "d " << m.alpha.value() << '\n';
  }
}

bool VaWFMaterialLib::writeFile(const char* file) const {
  if (!VtCheckWritable(file)) return false;
  // Never in place: a temporary beside the file (the one a link names).
  VtStr replaced;
  // Being beside the target keeps the temporary on the same file system, which rename requires.
  // Until that rename the old file stays whole, whatever goes wrong while writing.
  const VtStr temp = VtMakeTempBeside(file, &replaced);
  std::ofstream out;
  if (!temp.isNull()) out.open(temp.chars(), std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    if (!temp.isNull()) unlink(temp.chars());
    VtReportError("Unable to open '%s'.", file);
    return false;
  }
  write(out);
  out.flush();
  // The state is tested after the flush and again after the close, since a full disk may show only
  // when the last data goes out. Only a file that passed both replaces the target.
  bool ok = !out.fail();
  out.close();
  ok = ok && !out.fail();
  if (ok) ok = std::rename(temp.chars(), replaced.chars()) == 0;
  if (!ok) {
    unlink(temp.chars());
    VtReportError("Unable to write '%s'.", file);
  }
  return ok;
}

// A value containing a slash is used as it is, and a bare name is looked for under HOME: "my.mtl"
// becomes HOME/my.mtl. With no value, default.mtl in HOME is taken if it exists, else the one in
// the application's base directory. That last path is returned without a check, so the caller has
// to test that the file exists.
VtStr VaWFDefaultMaterialLibPath() {
  const VtStr variable = VtMtlLibVariable();
  const VtStr value = VtGetEnv(variable.chars());
  if (value.isNull()) {
    VtStr home = VtGetEnvStrOrExit("HOME");
    VtStr inHome = home + "/default.mtl";
    if (VtFileExists(inHome.chars())) return inHome;
    VtStr fallback;
    fallback.format("%s/default.mtl", VtAppBaseDir().chars());
    return fallback;
  }
  int slash;
  if (value.findChar('/', &slash)) return value;
  return VtGetEnvStrOrExit("HOME") + "/" + value;
}
