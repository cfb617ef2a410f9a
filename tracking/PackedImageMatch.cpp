// Match image of the tracking window and small pixel diagnostics.
#include <cmath>
#include <utility>

#include "tracking/PackedImage.h"

namespace {

// Grey level of one template pixel against one sample pixel: 0 for a perfect
// match, 128 where the normalised error equals the maximum error. A pixel of
// either alpha 0 counts as the fixed difference 0.084.
int matchValue(uint32_t t, uint32_t s, float maxError) {
  const float f = float(pixelAlpha(t) * pixelAlpha(s)) / 65025.0f;
  const int dr = pixelRed(s) - pixelRed(t), dg = pixelGreen(s) - pixelGreen(t),
            db = pixelBlue(s) - pixelBlue(t);
  const float d = float(dr * dr + dg * dg + db * db) / 195075.0f;
  const float error = d * f + (1.0f - f) * 0.084f;
  // With no error allowed, any difference is as bad as it gets.
  if (maxError == 0.0f) return error > 0.0f ? 255 : 0;
  const float v = error / maxError * 128.0f;
  const double rounded = double(v) + 0.5;
  if (!(rounded >= 0.0)) return 0;
  if (rounded >= 255.0) return 255;
  return int(rounded);
}

void printChannels(std::ostream& out, uint32_t p) {
  out << "  r: " << pixelRed(p) << "\n"
      << "  g: " << pixelGreen(p) << "\n"
      << "  b: " << pixelBlue(p) << "\n"
      << "  a: " << pixelAlpha(p) << "\n";
}

}  // namespace

float PackedImage::makeMatchImage(const PackedImage& templ, const PackedImage& sample, float maxError) {
  if (this == &templ || this == &sample) {
    // Written into a fresh image, so that the inputs stay intact while read.
    PackedImage result;
    result.makeMatchImage(templ, sample, maxError);
    *this = std::move(result);
    return maxError;
  }
  resize(templ.width, templ.height);
  if (!pixels || !templ.pixels) return maxError;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = matchValue(templ.at(x, y), sample.pixelOrZero(x, y), maxError);
      at(x, y) = packPixel(v, v, v, 255);
    }
  return maxError;
}

bool PackedImage::isOpaque(const ImageRect& rect) const {
  if (rect.isEmpty()) return true;
  if (!pixels || !rect.liesInside(width, height)) return false;
  for (int y = rect.y0; y < rect.y1; ++y)
    for (int x = rect.x0; x < rect.x1; ++x)
      if (pixelAlpha(at(x, y)) != 255) return false;
  return true;
}

void PackedImage::blendFrom(const PackedImage& other, float fraction) {
  // Outside 0..1 (or not a number) a blend has no meaning, and the channel
  // sums would spill into their neighbours' bytes.
  const float steps = std::floor(fraction * 256.0f + 0.5f);
  const int b = !(steps > 0.0f) ? 0 : (steps > 256.0f ? 256 : int(steps));
  if (!pixels) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!other.pixels || !other.contains(x, y)) continue;
      const uint32_t o = other.at(x, y), t = at(x, y);
      const int c[4] = {(b * pixelRed(o) + (256 - b) * pixelRed(t)) / 256,
                        (b * pixelGreen(o) + (256 - b) * pixelGreen(t)) / 256,
                        (b * pixelBlue(o) + (256 - b) * pixelBlue(t)) / 256,
                        (b * pixelAlpha(o) + (256 - b) * pixelAlpha(t)) / 256};
      at(x, y) = packPixel(c[0], c[1], c[2], c[3]);
    }
}

void printImageMask(const char* label, const PackedImage& image, std::ostream& out) {
  // A missing label only drops the label line; the stream stays usable.
  if (label) out << label << ":\n";
  for (int y = image.height - 1; image.pixels && y >= 0; --y) {
    out << "  ";
    for (int x = 0; x < image.width; ++x) out << (pixelRed(image.at(x, y)) > 127 ? "**" : "  ");
    out << "\n";
  }
}

void PackedImage::printMatchPixel(const PackedImage& sample, float maxError, std::ostream& out) const {
  if (!pixels || width == 0 || height == 0) return;
  const int cx = width / 2, cy = height / 2;
  const uint32_t t = at(cx, cy), s = sample.pixelOrZero(cx, cy);
  out << "Template pixel:\n";
  printChannels(out, t);
  out << "Sample pixel:\n";
  printChannels(out, s);
  const int v = matchValue(t, s, maxError);
  out << "Result:\n"
      << "  r: " << v << "\n"
      << "  g: " << v << "\n"
      << "  b: " << v << "\n"
      << "  a: " << 255 << "\n";
}
