// The problem-definition check against a drawable model, and model
// materials blended between two colours by a weight per frame.
#include "scene/VagModelMaterials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "model/VaMaterial.h"
#include "problem/VhProbDefData.h"
#include "scene/tests/SceneGl.h"
#include "testsupport/ErrorChain.h"

namespace {

// Compares a graphic model's bodies with a problem definition, then blends material colours by
// weight and reads them back from the materials. The blend tests share a fixture that opens a
// drawing context before it adds three materials, whose ids go into the blend tables. Table entry
// i is driven by weights[i], and the frame picks the value in it.
void addBody(VagGraphicModel& model, const char* name) {
  auto* b = new VagBody;
  // The count before the append makes the id equal to the body's index.
  b->bodyId = model.bodies.count();
  b->bodyName = VtStr(name);
  model.bodies.append(b);
}

TEST(CheckProblemDefinition, EveryBodyMustBeInTheModel) {
  VtGlobalExceptionHandler().clear();
  VagGraphicModel model;
  addBody(model, "ReferenceSystemZero");
  addBody(model, "hips");
  VhProbDefData empty;
  EXPECT_TRUE(model.checkProblemDefinition(empty));
  VhProbDefData problem;
  problem.addBody(VtStr("a"), VtStr("GLOBAL"), 1);
  problem.addBody(VtStr("b"), VtStr("a"), 2);
  // Both 'a' and 'b' are missing, yet just the first is reported; the parent name GLOBAL draws no
  // message.
  EXPECT_FALSE(model.checkProblemDefinition(problem));
  EXPECT_EQ(pvtest::messages(),
            std::vector<std::string>{"Body 'a' is in the problem definition, but not the graphic model."});
  addBody(model, "a");
  addBody(model, "b");
  // Drops the failed check's message, so the empty list below speaks for the second check alone.
  VtGlobalExceptionHandler().clear();
  EXPECT_TRUE(model.checkProblemDefinition(problem));
  EXPECT_TRUE(pvtest::messages().empty());
}

class MaterialBlend : public scenetest::SceneGl {
 protected:
  void SetUp() override {
    open(8, 8);
    for (int i = 0; i < 3; ++i) ids.push_back(model.addMaterial(VaMaterial()));
  }
  // The display lists go while their context is still there.
  void TearDown() override {
    model.clear();
    SceneGl::TearDown();
  }
  // The cast gives null for another attribute type, hence the assertion in the blend loop before a
  // channel is read.
  const Va_MatRGBAttr* colour(int id, int slot) {
    return dynamic_cast<const Va_MatRGBAttr*>(model.material(id)->findAttribute(slot));
  }
  VagGraphicModel model;
  std::vector<int> ids;
};

TEST_F(MaterialBlend, WeightsBetweenTwoColours) {
  VtDArray<VtDArray<float>> weights(3);
  for (float w : {0.0f, 1.0f, 0.5f, -1.0f}) weights[0].append(w);
  weights[1].append(0.25f);
  weights[2].append(1.0f);
  weights[2].append(1.0f);
  // Colours hold red in the low byte: 0xFF00DC is red 0xDC = 220, green 0, blue 255.
  VtDArray<VagMaterialBlendEntry> table(3);
  // (20, 100, 0) towards (220, 0, 255).
  table[0] = VagMaterialBlendEntry{ids[0], 0x006414, 0xFF00DC};
  table[1] = VagMaterialBlendEntry{ids[1], 0x000000, 0xFFFFFF};
  table[2] = VagMaterialBlendEntry{ids[2], 0x0000FF, 0x00FF00};

  // Frames count from 1, so frame 3 reads weights[0][2] = 0.5: red 20 + 0.5 * 200 = 120. Weights
  // may leave 0 to 1, but channels are clamped: at -1, red 20 - 200 becomes 0 while green is 100 +
  // 100 = 200.
  const struct {
    int frame;
    float r, g, b;
  } steps[] = {{1, 20 / 255.f, 100 / 255.f, 0},
               {2, 220 / 255.f, 0, 1},
               {3, 120 / 255.f, 50 / 255.f, 0.5f},
               {4, 0, 200 / 255.f, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.frame);
    VagApplyMaterialBlend(model, weights, table, s.frame);
    for (int slot : {VA_EMISSION_SLOT, VA_AMBIENT_SLOT, VA_DIFFUSE_SLOT, VA_SPECULAR_SLOT}) {
      const Va_MatRGBAttr* c = colour(ids[0], slot);
      ASSERT_NE(c, nullptr) << slot;
      EXPECT_NEAR(c->red, s.r, 1e-6f);
      EXPECT_NEAR(c->green, s.g, 1e-6f);
      EXPECT_NEAR(c->blue, s.b, 1e-6f);
    }
  }
  EXPECT_NE(model.material(ids[0])->displayList(), 0);
  // Frame 2 lies beyond channel 1's single value: that entry stays.
  EXPECT_NEAR(colour(ids[1], VA_DIFFUSE_SLOT)->red, 0.25f, 1e-6f);
  EXPECT_NEAR(colour(ids[2], VA_DIFFUSE_SLOT)->green, 1.0f, 1e-6f);

  // Frame 0 changes nothing.
  VagApplyMaterialBlend(model, weights, table, 0);
  EXPECT_NEAR(colour(ids[0], VA_DIFFUSE_SLOT)->green, 200 / 255.f, 1e-6f);
}

TEST_F(MaterialBlend, AMissingMaterialIsToldAndSkipped) {
  VtDArray<VtDArray<float>> weights(2);
  weights[0].append(1.0f);
  weights[1].append(1.0f);
  VtDArray<VagMaterialBlendEntry> table(2);
  table[0] = VagMaterialBlendEntry{7, 0, 0xFFFFFF};
  table[1] = VagMaterialBlendEntry{ids[1], 0, 0x0000FF};
  testing::internal::CaptureStdout();
  VagApplyMaterialBlend(model, weights, table, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "material 7is not in the model\n");
  // Full red here shows that the loop went on past the missing entry.
  EXPECT_NEAR(colour(ids[1], VA_DIFFUSE_SLOT)->red, 1.0f, 1e-6f);
  // A material id of 0 or below is skipped without a word.
  table[0].materialId = 0;
  testing::internal::CaptureStdout();
  VagApplyMaterialBlend(model, weights, table, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
