#pragma once
// The four settings of the solver's search for one problem, kept in a
// search parameters file (".sch"): no header, no keywords, one number per
// line ("  %.6f"). The values are named by their line in the file; the
// solver takes them in that order.
//
// The operations report through the process-wide error chain; callers test
// VtHasError() afterwards.
#include <iosfwd>

class VhSearchData {
 public:
  void read(std::istream& in);
  // A plain file (never decompressed).
  void readFile(const char* path);
  void write(std::ostream& out) const;
  // One line: two blanks, the value with six decimals, a newline.
  static void writeValue(std::ostream& out, float v);
  // Writes beside the file and puts it in place only when all went well.
  void writeFile(const char* path) const;

  // The value of a file line, 1 to 4.
  float& value(int line);
  float value(int line) const;

  // Stored in this order; the file order is value1 to value4.
  float value3 = 0.0f;
  float value2 = 0.0f;
  float value1 = 0.0f;
  float value4 = 0.0f;
};
