// The screen-rectangle hit test, headless with a given matrix: faces,
// strips, lines, the near plane, culling, the box pre-test, bones, skin and
// animation switches, and vertex hits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "scene/VagScene.h"

namespace {

struct Recorded {
  std::vector<VagScene::HitFaceData_t> faces;
  std::vector<std::vector<VtPoint>> polygons;
  std::vector<VagScene::HitVertexData_t> vertices;
};

void onFace(const VagScene::HitFaceData_t& hit, void* context) {
  auto* r = static_cast<Recorded*>(context);
  r->faces.push_back(hit);
  std::vector<VtPoint> polygon;
  if (hit.polygon)
    for (const VtPoint& p : *hit.polygon) polygon.push_back(p);
  r->polygons.push_back(polygon);
}

void onVertex(const VagScene::HitVertexData_t& hit, void* context) {
  static_cast<Recorded*>(context)->vertices.push_back(hit);
}

// A perspective view from the origin down -z: near 1, far 100.
VtCoordSystem perspective() {
  VtCoordSystem p(0.0f);
  p.m[0][0] = 1;
  p.m[1][1] = 1;
  p.m[2][2] = -101.0f / 99.0f;
  p.m[2][3] = -1;
  p.m[3][2] = -200.0f / 99.0f;
  return p;
}

class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.reset(new VagGraphicModel);
    addBody(-1);
    anim.setModel(model.get());
  }
  void TearDown() override {
    anim.children.clear();
    anim.setModel(nullptr);
  }
  VagBody* addBody(int parent) {
    auto* b = new VagBody;
    b->bodyId = model->bodies.count();
    if (parent >= 0) {
      b->parentBody = model->bodies[parent];
      model->bodies[parent]->children.append(b);
    }
    model->bodies.append(b);
    anim.setModel(model.get());
    return b;
  }
  VagVertex* vertex(VagBody* body, const VtPoint& p) {
    auto* v = new VagVertex;
    v->x = p.x, v->y = p.y, v->z = p.z;
    body->vertices.append(v);
    return v;
  }
  VagPolygon* polygon(VagBody* body, std::initializer_list<VtPoint> points) {
    VtArray<VagVertex*> list;
    for (const VtPoint& p : points) list.append(vertex(body, p));
    auto* poly = new VagPolygon;
    poly->setVertices(list);
    poly->computeFaceNormal();
    body->addElement(poly);
    body->boundsValid = false;
    return poly;
  }
  Recorded run(const VtCoordSystem& m, float x0, float y0, float x1, float y1, bool cull = false,
               bool faces = true, bool vertices = false, VagAnim* root = nullptr) {
    Recorded r;
    VagScene::hitTestAnimation(root ? root : &anim, false, cull, false, m, faces ? onFace : nullptr, x0, y0,
                               x1, y1, vertices ? onVertex : nullptr, &r);
    return r;
  }

  std::unique_ptr<VagGraphicModel> model;
  VagAnim anim;
};

TEST_F(HitTest, FacesUnderTheRectangle) {
  VagBody* b = addBody(0);
  VagPolygon* square = polygon(b, {VtPoint(-0.5f, -0.5f, 0), VtPoint(0.5f, -0.5f, 0), VtPoint(0.5f, 0.5f, 0),
                                   VtPoint(-0.5f, 0.5f, 0)});
  // A one-pixel rectangle is a point, and a point over the face hits it.
  const float pixel = VagScene::pixelToDevice(200, 0, 399);
  Recorded r = run(VtCoordSystem(), pixel, pixel, pixel, pixel);
  ASSERT_EQ(r.faces.size(), 1u);
  EXPECT_EQ(r.faces[0].element, square);
  EXPECT_EQ(r.faces[0].elementIndex, 0);
  EXPECT_EQ(r.faces[0].body, b);
  EXPECT_EQ(r.faces[0].anim, &anim);
  EXPECT_FLOAT_EQ(r.faces[0].normal[2], 1);
  EXPECT_NEAR(r.faces[0].depth, 0, 1e-6);
  EXPECT_NEAR(r.faces[0].point[0], pixel, 1e-5);
  // Beside it, nothing.
  EXPECT_TRUE(run(VtCoordSystem(), 0.6f, 0.6f, 0.9f, 0.9f).faces.empty());
  // The reported polygon is the part inside the rectangle.
  r = run(VtCoordSystem(), 0, 0, 1, 1);
  ASSERT_EQ(r.faces.size(), 1u);
  for (const VtPoint& p : r.polygons[0]) {
    EXPECT_GE(p.x, -1e-6);
    EXPECT_LE(p.x, 0.5f + 1e-6);
  }
  EXPECT_NEAR(r.faces[0].point[0], 0.25f, 1e-5);

  // Culling: the square faces the viewer; reversed it is a back face.
  EXPECT_EQ(run(VtCoordSystem(), -0.1f, -0.1f, 0.1f, 0.1f, true).faces.size(), 1u);
  square->reverse();
  EXPECT_TRUE(run(VtCoordSystem(), -0.1f, -0.1f, 0.1f, 0.1f, true).faces.empty());
  EXPECT_EQ(run(VtCoordSystem(), -0.1f, -0.1f, 0.1f, 0.1f, false).faces.size(), 1u);
}

TEST_F(HitTest, NearAndFarPlanes) {
  VagBody* b = addBody(0);
  // From behind the eye (z = 0.5) to 3 in front of it: it crosses the near
  // plane (z = -1) at device y -0.14 and ends at device y 0.33.
  polygon(b,
          {VtPoint(-0.5f, -1, 0.5f), VtPoint(0.5f, -1, 0.5f), VtPoint(0.5f, 1, -3), VtPoint(-0.5f, 1, -3)});
  const VtCoordSystem p = perspective();
  EXPECT_TRUE(run(p, -0.1f, -0.6f, 0.1f, -0.5f).faces.empty());
  EXPECT_TRUE(run(p, -0.1f, 0.4f, 0.1f, 0.5f).faces.empty());
  Recorded r = run(p, -0.1f, 0.1f, 0.1f, 0.2f);
  ASSERT_EQ(r.faces.size(), 1u);
  for (const VtPoint& q : r.polygons[0]) EXPECT_GT(q.z, -1 - 1e-4);
  EXPECT_GT(r.faces[0].point[2], -3 - 1e-3);
  EXPECT_LT(r.faces[0].point[2], -1 + 1e-3);

  // Wholly behind the eye: never, although it covers the view's centre.
  VagBody* behind = addBody(0);
  polygon(behind, {VtPoint(-5, -5, 2), VtPoint(5, -5, 2), VtPoint(5, 5, 2), VtPoint(-5, 5, 2)});
  r = run(p, -0.05f, -0.05f, 0.05f, 0.05f);
  for (const auto& f : r.faces) EXPECT_NE(f.body, behind);
  // Beyond the far plane: no hit.
  VagBody* far = addBody(0);
  polygon(far, {VtPoint(-500, -500, -200), VtPoint(500, -500, -200), VtPoint(500, 500, -200),
                VtPoint(-500, 500, -200)});
  r = run(p, -0.05f, -0.05f, 0.05f, 0.05f);
  for (const auto& f : r.faces) EXPECT_NE(f.body, far);
}

TEST_F(HitTest, StripsAndLines) {
  VagBody* b = addBody(0);
  VtArray<VagVertex*> list;
  for (const VtPoint& p : {VtPoint(0, 0, 0), VtPoint(0.2f, 0, 0), VtPoint(0, 0.2f, 0), VtPoint(0.2f, 0.2f, 0),
                           VtPoint(0.4f, 0.2f, 0)})
    list.append(vertex(b, p));
  auto* mesh = new VagTMesh;
  mesh->setVertices(list, VtArray<int>{0, 0, 0, 0, 1});
  mesh->computeStripNormals();
  b->addElement(mesh);
  std::vector<std::vector<int>> walk;
  mesh->forEachTriangle([&](int a, int c, int n) { walk.push_back({a, c, n}); });
  Recorded r = run(VtCoordSystem(), -1, -1, 1, 1);
  ASSERT_EQ(r.faces.size(), walk.size());
  for (size_t k = 0; k < walk.size(); ++k) {
    EXPECT_EQ(r.faces[k].element, mesh);
    const VtPoint& n = mesh->stripNormals[walk[k][2]];
    EXPECT_FLOAT_EQ(r.faces[k].normal[2], n.z);
    // The reported point is the triangle's centroid.
    VtPoint c(0, 0, 0);
    for (int i : walk[k]) c = c + *list[i];
    EXPECT_NEAR(r.faces[k].point[0], c.x / 3, 1e-5);
    EXPECT_NEAR(r.faces[k].point[1], c.y / 3, 1e-5);
  }

  VagBody* l = addBody(0);
  auto* line = new VagLine;
  line->setVertices(
      VtArray<VagVertex*>{vertex(l, VtPoint(-0.8f, 0.9f, 0)), vertex(l, VtPoint(0.8f, 0.9f, 0))});
  l->addElement(line);
  r = run(VtCoordSystem(), -0.1f, 0.85f, 0.1f, 0.95f);
  ASSERT_EQ(r.faces.size(), 1u);
  EXPECT_EQ(r.faces[0].element, line);
  EXPECT_EQ(r.faces[0].normal[0], 0);
  EXPECT_EQ(r.faces[0].normal[1], 0);
  EXPECT_EQ(r.faces[0].normal[2], 0);
}

TEST_F(HitTest, BoxMissesBonesChildrenAndSwitches) {
  // Body 1 lies off the rectangle; its bone and its child body 2 cross it.
  VagBody* away = addBody(0);
  polygon(away, {VtPoint(0.7f, 0.7f, 0), VtPoint(0.9f, 0.7f, 0), VtPoint(0.9f, 0.9f, 0)});
  VagBone bone(VtPoint(-0.5f, 0, 0), VtPoint(0.5f, 0, 0));
  bone.rebuild();
  away->addBone(bone);
  VagBody* child = addBody(away->id());
  VagPolygon* near = polygon(child, {VtPoint(-0.1f, -0.1f, 0), VtPoint(0.1f, -0.1f, 0), VtPoint(0, 0.1f, 0)});
  auto bodiesOf = [](const Recorded& r) {
    std::string s;
    for (const auto& f : r.faces) s += std::to_string(f.body->id()) + (f.element ? "e" : "b") + " ";
    return s;
  };
  EXPECT_EQ(bodiesOf(run(VtCoordSystem(), -0.05f, -0.05f, 0.05f, 0.05f)), "2e ");
  anim.showBones = true;
  const std::string withBones = bodiesOf(run(VtCoordSystem(), -0.05f, -0.05f, 0.05f, 0.05f));
  EXPECT_EQ(withBones.substr(0, 3), "1b ");
  EXPECT_EQ(withBones.substr(withBones.size() - 3), "2e ");
  EXPECT_EQ(withBones.find("1e"), std::string::npos);
  // The bounding-box style reports the box faces of the hit body.
  anim.showBones = false;
  anim.drawOptions.style = 2;
  Recorded boxes = run(VtCoordSystem(), -0.05f, -0.05f, 0.05f, 0.05f);
  ASSERT_FALSE(boxes.faces.empty());
  for (const auto& f : boxes.faces) {
    EXPECT_EQ(f.body, child);
    EXPECT_EQ(f.element, nullptr);
    EXPECT_EQ(f.elementIndex, -1);
  }
  anim.drawOptions.style = 0;

  // Neither skin nor bones: nothing of this animation, its child
  // animation still tested.
  VagGraphicModel otherModel;
  auto* root = new VagBody;
  root->bodyId = 0;
  otherModel.bodies.append(root);
  auto* other = new VagBody;
  other->bodyId = 1;
  other->parentBody = root;
  root->children.append(other);
  otherModel.bodies.append(other);
  auto* v0 = new VagVertex;
  auto* v1 = new VagVertex;
  auto* v2 = new VagVertex;
  v0->x = -0.2f, v0->y = -0.2f, v1->x = 0.2f, v1->y = -0.2f, v2->y = 0.2f;
  for (VagVertex* v : {v0, v1, v2}) other->vertices.append(v);
  auto* tri = new VagPolygon;
  tri->setVertices(VtArray<VagVertex*>{v0, v1, v2});
  tri->computeFaceNormal();
  other->addElement(tri);
  VagAnim childAnim;
  childAnim.setModel(&otherModel);
  anim.addChild(&childAnim);
  anim.showSkin = false;
  Recorded r = run(VtCoordSystem(), -0.05f, -0.05f, 0.05f, 0.05f);
  ASSERT_EQ(r.faces.size(), 1u);
  EXPECT_EQ(r.faces[0].anim, &childAnim);
  EXPECT_EQ(r.faces[0].element, tri);
  anim.showSkin = true;
  // A hidden animation gives nothing at all.
  anim.hidden = true;
  EXPECT_TRUE(run(VtCoordSystem(), -0.05f, -0.05f, 0.05f, 0.05f).faces.empty());
  anim.hidden = false;
  anim.removeChild(&childAnim);
  // Hidden bodies only when included.
  anim.hideBody(child->id());
  EXPECT_EQ(bodiesOf(run(VtCoordSystem(), -0.05f, -0.05f, 0.05f, 0.05f)), "");
  Recorded included;
  VagScene::hitTestAnimation(&anim, false, false, true, VtCoordSystem(), onFace, -0.05f, -0.05f, 0.05f, 0.05f,
                             nullptr, &included);
  ASSERT_EQ(included.faces.size(), 1u);
  EXPECT_EQ(included.faces[0].element, near);
  anim.unhideBody(child->id());
}

TEST_F(HitTest, VertexHits) {
  VagBody* b = addBody(0);
  polygon(b, {VtPoint(-0.5f, -0.5f, 0), VtPoint(0.5f, -0.5f, 0), VtPoint(0.5f, 0.5f, 0)});
  // Exactly on the rectangle's edge counts; without a face callback no
  // face is reported.
  Recorded r = run(VtCoordSystem(), 0.5f, -0.5f, 0.7f, 0.5f, false, false, true);
  EXPECT_TRUE(r.faces.empty());
  ASSERT_EQ(r.vertices.size(), 2u);
  EXPECT_EQ(r.vertices[0].vertex, b->vertices[1]);
  EXPECT_EQ(r.vertices[1].vertex, b->vertices[2]);
  EXPECT_EQ(r.vertices[0].body, b);
  // Box style, hidden skin and a missed box report none.
  anim.drawOptions.style = 2;
  EXPECT_TRUE(run(VtCoordSystem(), 0.5f, -0.5f, 0.7f, 0.5f, false, false, true).vertices.empty());
  anim.drawOptions.style = 0;
  anim.showSkin = false;
  EXPECT_TRUE(run(VtCoordSystem(), 0.5f, -0.5f, 0.7f, 0.5f, false, false, true).vertices.empty());
  anim.showSkin = true;
  EXPECT_TRUE(run(VtCoordSystem(), 0.8f, 0.8f, 0.9f, 0.9f, false, false, true).vertices.empty());

  // A vertex behind the eye has no screen position, so it is no hit even
  // under a rectangle holding the view's centre.
  VagBody* behind = addBody(0);
  polygon(behind, {VtPoint(-0.1f, -0.1f, 5), VtPoint(0.1f, -0.1f, 5), VtPoint(0, 0.1f, -5)});
  r = run(perspective(), -0.5f, -0.5f, 0.5f, 0.5f, false, false, true);
  for (const auto& v : r.vertices) EXPECT_NE(v.vertex->z, 5);
}

TEST(HitTestPixels, PixelsToDeviceCoordinates) {
  EXPECT_FLOAT_EQ(VagScene::pixelToDevice(0, 0, 399), -1 + 1 / 400.0f);
  EXPECT_FLOAT_EQ(VagScene::pixelToDevice(399, 0, 399), 1 - 1 / 400.0f);
  EXPECT_FLOAT_EQ(VagScene::pixelToDevice(149.5f, 0, 299), 0);
}

}  // namespace
