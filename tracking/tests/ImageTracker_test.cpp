#include "tracking/ImageTracker.h"

#include <gtest/gtest.h>

#include "tracking/TrackingTemplate.h"

namespace {

void fill(FloatImage& image, int w, int h, float base) {
  image.resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = FloatPixel{base + x, base + y, base, 1.0f};
}

TEST(ImageTracker, Defaults) {
  ImageTracker t;
  const float state[9] = {1, 1, 0, 1, 1, 1, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.matchState[i], state[i]) << i;
  EXPECT_EQ(t.currentControlPoints.width, 0);
  EXPECT_EQ(t.referenceControlPoints.pixels, nullptr);
  EXPECT_EQ(t.templateImage.height, 0);
  EXPECT_EQ(t.auxiliaryImage.width, 0);
  EXPECT_EQ(t.hotSpot.x, 0.0f);
  EXPECT_EQ(t.stateValue, 0u);
  EXPECT_FALSE(t.hasTemplate);
  EXPECT_TRUE(t.usesDefaultSettings);
  EXPECT_EQ(t.maxError, 0.01f);
  EXPECT_EQ(t.preprocessing, 1);
  EXPECT_EQ(t.adaptivePercent, 0);
  EXPECT_EQ(t.searchExtension, 10u);
}

TEST(ImageTracker, SetTemplateCopiesTheThreeImagesAndTheHotSpot) {
  TrackingTemplate source;
  fill(source.matcher.reference, 16, 16, 10.0f);
  fill(source.matcher.initial, 16, 16, 20.0f);
  fill(source.matcher.cache, 12, 12, 30.0f);
  source.matcher.hotSpot = ImagePoint{5.5f, 6.25f};

  ImageTracker t;
  fill(t.templateImage, 3, 3, 0.0f);
  t.setTemplate(source);
  EXPECT_TRUE(t.hasTemplate);
  EXPECT_EQ(t.hotSpot.x, 5.5f);
  EXPECT_EQ(t.hotSpot.y, 6.25f);
  ASSERT_EQ(t.currentControlPoints.width, 16);
  ASSERT_EQ(t.referenceControlPoints.height, 16);
  ASSERT_EQ(t.templateImage.width, 12);
  ASSERT_EQ(t.templateImage.height, 12);
  EXPECT_EQ(t.currentControlPoints.at(3, 4).r, 13.0f);
  EXPECT_EQ(t.referenceControlPoints.at(3, 4).g, 24.0f);
  EXPECT_EQ(t.templateImage.at(11, 0).r, 41.0f);

  // Own pixels: the source and a copy of the tracker stay apart.
  EXPECT_NE(t.referenceControlPoints.pixels, source.matcher.initial.pixels);
  ImageTracker copy = t;
  EXPECT_NE(copy.templateImage.pixels, t.templateImage.pixels);
  copy.templateImage.at(0, 0).r = -1.0f;
  source.matcher.cache.at(0, 0).r = -2.0f;
  EXPECT_EQ(t.templateImage.at(0, 0).r, 30.0f);
  ImageTracker assigned;
  assigned = copy;
  EXPECT_EQ(assigned.templateImage.at(0, 0).r, -1.0f);
  EXPECT_NE(assigned.templateImage.pixels, copy.templateImage.pixels);
}

}  // namespace
