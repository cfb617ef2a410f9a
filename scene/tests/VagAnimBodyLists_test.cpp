// Body lists over animation trees and the slider variables nothing uses.
#include "animation/VagAnimBodyLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagSliderGroup.h"
#include "motion/VaGraphicMapping.h"

namespace {

// Body 0 with 1 -> 2 and 3.
struct Model {
  // Small body tree shared by both tests.
  VagGraphicModel model;
  Model() {
    // A parent comes before its children in this table, so its body is already in the model when a
    // child links to it.
    const int parents[] = {-1, 0, 1, 0};
    for (int id = 0; id < 4; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      if (parents[id] >= 0) {
        b->parentBody = model.bodies[parents[id]];
        model.bodies[parents[id]]->children.append(b);
      }
      model.bodies.append(b);
    }
    model.bodyCount = 3;
  }
  VagBody* body(int id) { return model.bodies[id]; }
};

std::vector<int> ids(const VtArray<VagAnimBody_t>& list) {
  std::vector<int> out;
  for (const VagAnimBody_t& p : list) out.push_back(p.body->id());
  return out;
}

TEST(VagAnimBodyListsTest, CollectExpandAndGroup) {
  Model m;
  VagAnim root, child;
  child.setModel(&m.model);
  root.addChild(&child);
  VtDArray<VagAnimBody_t> list;
  VagCollectAnimBodies(list, &root, false);
  EXPECT_TRUE(list.isEmpty());  // no model of its own
  VagCollectAnimBodies(list, &root, true);
  // Body 0, the root, is not expected in the list although the model holds it.
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(list));
  EXPECT_EQ(&child, list[0].anim);

  VtDArray<VagAnimBody_t> expanded;
  // Body 2 is passed both by itself and as a descendant of body 1, so the result must hold it
  // once: two entries, not three.
  VagExpandWithDescendants(expanded, VtDArray<VagAnimBody_t>{{&child, m.body(1)}, {&child, m.body(2)}});
  ASSERT_EQ(2, expanded.count());
  std::vector<VagBody*> bodies{expanded[0].body, expanded[1].body};
  EXPECT_EQ(1, std::count(bodies.begin(), bodies.end(), m.body(2)));
  EXPECT_EQ(1, std::count(bodies.begin(), bodies.end(), m.body(1)));

  VagAnim* a = &root;
  VagAnim* b = &child;
  VtList<VagAnim*> anims;
  VtList<VtDArray<VagBody*>> groups;
  VagGroupBodiesByAnim(anims, groups,
                       VtDArray<VagAnimBody_t>{{a, m.body(1)}, {b, m.body(3)}, {a, m.body(2)}});
  ASSERT_EQ(2, anims.count());
  // Groups are expected in address order of their animations, and the addresses of two locals are
  // not fixed. The test works out the order itself; std::less gives a total order even for
  // unrelated pointers.
  const bool aFirst = std::less<VagAnim*>()(a, b);
  VagAnim* first = *anims.at(0);
  EXPECT_EQ(aFirst ? a : b, first);
  const VtDArray<VagBody*>& ofA = *groups.at(aFirst ? 0 : 1);
  ASSERT_EQ(2, ofA.count());
  EXPECT_EQ(m.body(1), ofA[0]);
  // Within a group the input order is kept: 1 then 2, although body 3 of the other animation stood
  // between them.
  EXPECT_EQ(m.body(2), ofA[1]);
  EXPECT_EQ(1, groups.at(aFirst ? 1 : 0)->count());
  // child is destroyed before root, as locals go in reverse order, so it is unlinked while both
  // still exist.
  root.removeChild(&child);
}

TEST(VagAnimBodyListsTest, UnusedSliderVariables) {
  Model m;
  VagSliderGroup face;
  VtDArray<VagSlider> sliders;
  // The count before each append serves as the index, giving smile 0, blink 1 and frown 2.
  for (const char* n : {"smile", "blink", "frown"}) sliders.append(VagSlider{sliders.count(), n, 0});
  face.name = "face";
  face.setSliders(sliders);
  auto* v = new VagVertex;
  auto* blend = new VagVertexBlendEffect;
  blend->group = &face;
  // Index 0 is smile, which puts its variable 1 in use through the vertex.
  blend->sliderIndex = 0;
  v->addEffect(blend);
  m.body(1)->vertices.append(v);

  VaLoadedMapping mapping;
  VaBlendEffectMap entry;
  // The map refers to the group by name, so this has to match face.name.
  entry.sliderGroup = "face";
  for (auto s :
       {std::pair<const char*, int>{"smile", 1}, {"blink", 2}, {"frown", 3}, {"stray", 9}, {"none", 0}})
    entry.sliders.append(VaBlendEffectSlider{s.first, s.second});
  // Body 3 is moved by variable 2.
  mapping.addBodyMap(VaUnlockedBodyMap(3, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{2, 0, 0, 0, 0, 0}));
  // Sets the valid variable range to 1..3, which rules out stray at 9 and none at 0.
  mapping.numSysVars = 3;
  VagAnim anim;
  anim.setModel(&m.model);
  anim.setMapping(&mapping);
  // Starts with a stale value so that an empty result proves the call clears the list.
  VtDArray<int> out{7};
  VagUnusedSliderVariables(out, anim);
  EXPECT_TRUE(out.isEmpty());  // no blend-effect maps
  mapping.blendEffectMaps.append(entry);
  VagUnusedSliderVariables(out, anim);
  // smile drives a vertex, blink a body map; 9 and 0 lie outside 1..3.
  EXPECT_EQ((std::vector<int>{3}), std::vector<int>(out.begin(), out.end()));
  VagAnim bare;
  // out still holds 3 from the call before, so this also shows clearing when the animation has no
  // mapping.
  VagUnusedSliderVariables(out, bare);
  EXPECT_TRUE(out.isEmpty());
}

}  // namespace
