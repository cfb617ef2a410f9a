#include "toolkit/math/VtRandom.h"

#include <cmath>
#include <cstdlib>

namespace {
const double kTwoToMinus31 = 1.0 / 2147483648.0;
const double kTwoPi = 6.283185307179586;
}  // namespace

float VtRandomInterpolate(int r, float a, float b) {
  const double u = double(r) * kTwoToMinus31;
  return float((1.0 - u) * double(a) + u * double(b));
}

float VtRandomUniform(float a, float b) {
  // An empty range, or one ending at infinity, would draw b (or nothing
  // else) for ever; a is then the only answer.
  if (a == b || std::isinf(b)) return a;
  for (;;) {
    const float x = VtRandomInterpolate(std::rand(), a, b);
    if (x != b) return x;
  }
}

float VtRandomGaussian() {
  float u1, u2;
  do {
    u1 = VtRandomUniform(0.0f, 1.0f);
    u2 = VtRandomUniform(0.0f, 1.0f);
  } while (!(u1 > 0.0f && u2 > 0.0f));
  const float angle = float(double(u2) * kTwoPi);
  return std::cos(angle) * std::sqrt(-2.0f * std::log(u1));
}

int VtRandomInt(int a, int b) { return int(std::floor(VtRandomUniform(float(a), float(b)))); }

void VtRandomSeed(int seed) { std::srand(unsigned(seed)); }
