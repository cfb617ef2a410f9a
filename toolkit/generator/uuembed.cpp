// Build-time tool: writes a C++ source that holds a file as a uuencoded
// built-in text, a null-terminated table of line pointers.
//
//   uuembed <input file> <output .cpp> <symbol> <name in the begin line>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

char encodeSix(unsigned v) { return v ? char(v + 32) : '`'; }

// One uuencode line of n (at most 45) bytes, without the newline.
std::string encodeLine(const unsigned char* p, size_t n) {
  std::string line(1, encodeSix(unsigned(n)));
  for (size_t i = 0; i < n; i += 3) {
    unsigned b0 = p[i], b1 = i + 1 < n ? p[i + 1] : 0, b2 = i + 2 < n ? p[i + 2] : 0;
    line += encodeSix(b0 >> 2);
    line += encodeSix(((b0 << 4) | (b1 >> 4)) & 63);
    line += encodeSix(((b1 << 2) | (b2 >> 6)) & 63);
    line += encodeSix(b2 & 63);
  }
  return line;
}

// The line as a C++ string literal ('?' escaped, so no "??x" reads as a
// trigraph).
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '?') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: uuembed <input> <output.cpp> <symbol> <name>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "uuembed: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string symbol = argv[3];

  std::string out;
  out.reserve(bytes.size() * 2 + 1024);
  out += "// Generated at build time from " + std::string(argv[4]) + "; not to be edited.\n";
  out += "extern const char* const " + symbol + "[];\n";
  out += "const char* const " + symbol + "[] = {\n";
  out += literal("begin 644 " + std::string(argv[4])) + ",\n";
  for (size_t i = 0; i < bytes.size(); i += 45) {
    size_t n = bytes.size() - i < 45 ? bytes.size() - i : 45;
    out += literal(encodeLine(bytes.data() + i, n)) + ",\n";
  }
  out += "\"`\",\n\"end\",\nnullptr};\n";

  // Written beside the target and renamed, so an interrupted build never
  // leaves a truncated source that looks up to date.
  std::string temp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o << out;
    o.close();
    if (!o) {
      std::cerr << "uuembed: cannot write " << temp << "\n";
      return 1;
    }
  }
  if (std::rename(temp.c_str(), argv[2]) != 0) {
    std::cerr << "uuembed: cannot rename " << temp << "\n";
    return 1;
  }
  return 0;
}
