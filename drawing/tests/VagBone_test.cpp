// Bones: the tube geometry, its bounds and outward faces, copies that keep
// their faces on their own vertices, and drawing with materials, overrides,
// per-face materials, plain colours and wire frames in a pbuffer.
#include "animation/VagBone.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "animation/VagMaterial.h"
#include "drawing/tests/DrawingTestSupport.h"
#include "graphics/VgGL.h"
#include "model/VaLine.h"

namespace {

// rings counts the vertices of both end rings together. low and high are compared only when sides
// is 3 or more.
struct TubeCase {
  const char* name;
  VtPoint start, end;
  int sides;
  int rings, faceCount, triangles;
  VtPoint low, high;
};

TEST(VagBoneTest, TubeGeometryAndBounds) {
  // With four sides the ring corners lie on the diagonals, so the tube reaches radius * cos(45
  // degrees) along each axis, not the full radius.
  const float c = 0.15f * std::cos(float(M_PI / 4));   // 0.1061
  // Coincident ends leave no axis to follow. The expected box then uses 0.225, one and a half
  // times the usual radius, and reaches that far along z too.
  const float d = 0.225f * std::cos(float(M_PI / 4));  // 0.1591
  const TubeCase cases[] = {
      // Two triangles per cap and per side.
      {"unit bone along z", {0, 0, 0}, {0, 0, 1}, 4, 8, 6, 12, {-c, -c, 0}, {c, c, 1}},
      {"coincident ends",
       {1, 2, 3},
       {1, 2, 3},
       4,
       8,
       6,
       12,
       {1 - d, 2 - d, 3 - 0.225f},
       {1 + d, 2 + d, 3 + 0.225f}},
      {"fewer than three sides", {0, 0, 0}, {0, 0, 1}, 2, 6, 5, 8, {}, {}},
  };
  for (const TubeCase& t : cases) {
    SCOPED_TRACE(t.name);
    VagBone bone(t.start, t.end);
    // Has to be set before rebuild, which makes the rings from it. Two sides are built as three: 6
    // ring vertices, 5 faces and 8 triangles.
    bone.sides = t.sides;
    bone.rebuild();
    EXPECT_EQ(bone.ringVertices.count(), t.rings);
    EXPECT_EQ(bone.faces.count(), t.faceCount);
    EXPECT_EQ(bone.triangleCount, t.triangles);
    EXPECT_EQ(bone.indices.count(), 3 * t.triangles);
    int corners = 0;
    for (const VagPolygon* f : bone.faces) corners += f->count();
    // Positions go by face corner, not by ring vertex, because faces that meet need different
    // normals. Four sides give 2 caps and 4 sides of 4 corners each, 24 corners or 72 floats.
    EXPECT_EQ(bone.positions.count(), 3 * corners);
    EXPECT_EQ(bone.normals.count(), 3 * corners);
    if (t.sides < 3) continue;
    EXPECT_EQ(corners, 24);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(bone.boundsMin[axis], t.low[axis], 1e-4) << axis;
      EXPECT_NEAR(bone.boundsMax[axis], t.high[axis], 1e-4) << axis;
    }
    EXPECT_EQ(bone.minX(), bone.boundsMin.x);
    EXPECT_EQ(bone.maxZ(), bone.boundsMax.z);
    float b[6];
    // Measures the rings for a given radius and number of sides. With the bone's own values it has
    // to agree with the box that rebuild stored.
    bone.ringBounds(VagBone::kRadius, t.sides, b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], bone.minX());
    EXPECT_EQ(b[3], bone.maxY());
    EXPECT_EQ(b[5], bone.maxZ());
  }
}

TEST(VagBoneTest, FacesPointOutward) {
  // Along z, oblique, and along negative x, so that a frame built for one favoured direction would
  // show up as a flipped or skewed face.
  const VtPoint ends[][2] = {{{0, 0, 0}, {0, 0, 1}}, {{1, 2, 3}, {2, 0, 5}}, {{0, 0, 0}, {-3, 0, 0}}};
  for (const auto& e : ends) {
    for (int sides : {3, 4, 7}) {
      VagBone bone(e[0], e[1]);
      bone.sides = sides;
      bone.rebuild();
      VtPoint axis = e[1] - e[0];
      axis /= axis.length();
      for (int i = 0; i < bone.faces.count(); ++i) {
        const VagPolygon& f = *bone.faces[i];
        EXPECT_NEAR(f.faceNormal.length(), 1, 1e-5);
        VtPoint centre;
        for (const VagVertex* v : f.vertices) centre += *v;
        centre /= float(f.count());
        // Face 0 is the start cap, which looks back along the axis, and face 1 the end cap; the
        // sides follow from index 2.
        if (i == 0) {
          EXPECT_NEAR(f.faceNormal.dot(axis), -1, 1e-5) << "start cap";
        } else if (i == 1) {
          EXPECT_NEAR(f.faceNormal.dot(axis), 1, 1e-5) << "end cap";
        } else {
          // The foot is the face centre projected onto the axis, so out points straight away from
          // the tube's middle line.
          const VtPoint foot = e[0] + axis * (centre - e[0]).dot(axis);
          const VtPoint out = centre - foot;
          EXPECT_NEAR(f.faceNormal.dot(axis), 0, 1e-5) << "side " << i;
          // The face normal has unit length, so this allows at most 60 degrees between it and the
          // outward direction. A normal with reversed winding gives a negative value.
          EXPECT_GT(f.faceNormal.dot(out), 0.5f * out.length()) << "side " << i;
        }
      }
    }
  }
}

// Every face of the bone uses vertices of the bone's own ring array.
bool facesOnOwnRing(const VagBone& bone) {
  // The ring vertices lie in one block, so a range check on the pointers is enough to catch a face
  // that still refers to another bone's ring.
  const VagVertex* first = bone.ringVertices.items();
  const VagVertex* last = first + bone.ringVertices.count();
  for (const VagPolygon* f : bone.faces)
    for (const VagVertex* v : f->vertices)
      if (v < first || v >= last) return false;
  // A bone without faces counts as a failure; otherwise a copy that lost its faces would pass.
  return !bone.faces.isEmpty();
}

TEST(VagBoneTest, CopiesAndGrowingArraysKeepFacesOnTheirOwnVertices) {
  VagMaterial material, override;
  VtDArray<VagBone> bones;
  // Forty appends make the array grow and move its bones, and each move has to point the faces at
  // the new ring storage.
  for (int i = 0; i < 40; ++i) {
    VagBone bone(VtPoint(0, 0, float(i)), VtPoint(0, 1, float(i)));
    bone.material = &material;
    bone.rebuild();
    // Set last, after the geometry is built, so the checks can tell what a copy keeps: the bone's
    // own material stays, the override does not.
    bone.overrideMaterial = &override;
    bones.append(bone);
  }
  for (const VagBone& b : bones) {
    EXPECT_TRUE(facesOnOwnRing(b));
    EXPECT_EQ(b.overrideMaterial, nullptr);
    EXPECT_EQ(b.material, &material);
    EXPECT_EQ(b.faces[0]->material, &material);
  }
  EXPECT_EQ(bones[39].start.z, 39);
  // Removal shifts the later bones down by one, another way for faces to end up on a neighbour's
  // vertices.
  bones.removeAt(3);
  for (const VagBone& b : bones) EXPECT_TRUE(facesOnOwnRing(b));

  VagBone copy = bones[0];
  EXPECT_TRUE(facesOnOwnRing(copy));
  // The copy has face objects of its own, so changing or clearing one bone leaves the other alone.
  EXPECT_NE(copy.faces[0], bones[0].faces[0]);
  VagBone unbuilt;
  VagBone unbuiltCopy(unbuilt);
  EXPECT_TRUE(unbuiltCopy.faces.isEmpty());
  EXPECT_EQ(unbuiltCopy.triangleCount, 0);
  EXPECT_EQ(unbuiltCopy.kind, VAG_BONE);
}

TEST(VagBoneTest, SetTakesTheModelBonesEnds) {
  VagBone bone;
  bone.set(VaBone(2, 1, VtPoint(0, 0, 0), VtPoint(2, 0, 0)));
  EXPECT_EQ(bone.end.x, 2);
  // set() builds the tube as well, since the bounds are right without a call to rebuild.
  EXPECT_NEAR(bone.maxX(), 2, 1e-6);
  EXPECT_FALSE(bone.hasVertexEffects());
  bone.clear();
  EXPECT_TRUE(bone.faces.isEmpty());
  EXPECT_TRUE(bone.ringVertices.isEmpty());
}

// Counts the applications of materials: each one's list moves the modelview
// by its own step, which the test reads back.
class VagBoneGLTest : public pvtest::OrthoPBufferFixture {
 protected:
  void SetUp() override {
    OrthoPBufferFixture::SetUp();
    // Clears the static pointer, which may still name a material from an earlier test.
    VagMaterial::current = nullptr;
  }
  void TearDown() override {
    VagMaterial::endCurrent();
    OrthoPBufferFixture::TearDown();
  }
  // Giving each material its own direction lets one matrix tell how often each was applied: here x
  // counts the bone's own material and y the other one.
  static void makeCounting(VagMaterial& m, float dx, float dy) {
    m.build();
    glNewList(GLuint(m.displayList()), GL_COMPILE);
    glTranslatef(dx, dy, 0);
    glEndList();
  }
  static VtPoint applied() {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return VtPoint(m[12], m[13], m[14]);
  }
};

TEST_F(VagBoneGLTest, OverrideThenPlainColour) {
  VagMaterial own, override;
  makeCounting(own, 1, 0);
  makeCounting(override, 0, 1);
  VagBone bone(VtPoint(10, 10, 0), VtPoint(20, 10, 0));
  bone.material = &own;
  bone.rebuild();
  bone.colour = 0x00ff00u;
  bone.overrideMaterial = &override;
  auto sent = pvtest::feedback([&] { bone.drawFlat(); });
  // No step in x means the bone's own material was not applied at all, and one step in y means the
  // override was applied once for the whole tube.
  EXPECT_EQ(applied().x, 0);
  EXPECT_EQ(applied().y, 1);
  // Nothing is left current, so the next draw applies its own material instead of taking the plain
  // colour for it.
  EXPECT_EQ(VagMaterial::current, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[1], 1);
  EXPECT_EQ(colour[0], 0);
  EXPECT_EQ(sent.size(), 12u);
  // Both arrays are switched off again; left on, they would feed this bone's data into later
  // draws.
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
}

TEST_F(VagBoneGLTest, ShortFaceMaterialListFallsBackToTheBonesMaterial) {
  VagMaterial own, first;
  makeCounting(own, 1, 0);
  makeCounting(first, 0, 1);
  VagBone bone(VtPoint(10, 10, 0), VtPoint(20, 10, 0));
  bone.material = &own;
  bone.rebuild();
  const VtDArray<VagMaterial*> perFace{&first};
  // The bone keeps a pointer to the list, so the list has to live until the draw is over.
  bone.faceMaterials = &perFace;
  auto sent = pvtest::feedback([&] { bone.drawFlat(); });
  EXPECT_FALSE(sent.empty());
  // The first face's material once, then the bone's once: it stays current.
  EXPECT_EQ(applied().y, 1);
  // The list covers only the first of six faces. The other five fall back to the bone's material,
  // which is applied once and then found current.
  EXPECT_EQ(applied().x, 1);
  EXPECT_EQ(VagMaterial::current, &own);
}

TEST_F(VagBoneGLTest, WireLeavesThePolygonModeAndBoneWithoutGeometryDrawsNothing) {
  VagBone bone(VtPoint(10, 10, 0), VtPoint(20, 10, 0));
  // Before rebuild there are no faces or indices, so the draw sends nothing.
  EXPECT_TRUE(pvtest::feedback([&] { bone.drawFlat(); }).empty());
  bone.rebuild();
  VgPolygonMode(VG_FILL);
  auto wire = pvtest::feedback([&] { bone.drawOutline(); });
  ASSERT_FALSE(wire.empty());
  for (const pvtest::Primitive& p : wire)
    EXPECT_TRUE(p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN);
  EXPECT_EQ(VgGetPolygonMode(), VG_FILL);
  // A second mode other than fill shows that the earlier mode is put back, and not simply fill.
  VgPolygonMode(VG_POINT);
  bone.drawWire(nullptr, nullptr);
  EXPECT_EQ(VgGetPolygonMode(), VG_POINT);
  VgPolygonMode(VG_FILL);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VagBoneGLTest, LitRedTubeOnABlackBackground) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  // The scaling by 48 also changes the length of the normals, by 1/48. Without renormalising, the
  // diffuse light would all but vanish.
  glEnable(GL_NORMALIZE);
  // A light from the viewer's side; the tube, scaled up, across the view.
  const float position[4] = {0, 0, 1, 0};
  const float white[4] = {1, 1, 1, 1};
  // GL transforms the light by the modelview in force at this call, so it is placed before the
  // tube's own transforms and stays on the viewer's side.
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glEnable(GL_LIGHT0);
  VagMaterial* red = VagPrimaryMaterial(0);
  VagBone bone(VtPoint(0, 0, 0), VtPoint(0, 1, 0));
  bone.material = red;
  bone.rebuild();
  // Transforms reach the vertices in reverse: turn about y, scale, then move. The axis ends up at
  // x = 32 running from y = 8 to 56, with a radius of 7.2, so (32, 32) is on the tube and (2, 60)
  // is background.
  glTranslatef(32, 8, 0);
  glScalef(48, 48, 48);
  glRotatef(30, 0, 1, 0);
  bone.drawFlat();
  unsigned char centre[4], corner[4];
  readRGBA(32, 32, centre);
  readRGBA(2, 60, corner);
  pvtest::savePBufferShot("VagBone_litRedTube", kWidth, kHeight);
  EXPECT_GT(centre[0], 100);
  // Green and blue only from the default ambient light.
  EXPECT_LT(centre[1], 20);
  EXPECT_LT(centre[2], 20);
  EXPECT_TRUE(rgbNear(corner, 0, 0, 0, 0));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHT0);
  // Has to come before the delete, so that the static pointer does not go on naming a freed
  // material.
  VagMaterial::endCurrent();
  delete red;
}

}  // namespace
