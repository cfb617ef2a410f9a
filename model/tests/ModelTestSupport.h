#pragma once
// Shared pieces of the graphic model tests: a clean process-wide chain and
// reading records from text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

// Reads one record body with the given reader from text.
template <class T>
void readFrom(T& target, const std::string& text) {
  std::istringstream in(text);
  target.read(in);
}

template <class T>
std::string writeOf(const T& source) {
  std::ostringstream out;
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  source.write(out);
  return out.str();
}

}  // namespace pvtest
