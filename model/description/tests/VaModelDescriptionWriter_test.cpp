// The version-2 writer and what reads back through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "model/VaGraphicModelData.h"
#include "model/description/VaModelDescription.h"
#include "model/tests/ModelTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using namespace pvtest;
using VaModelDescriptionWriterTest = ModelTest;

// For descriptions that must be writable. A failed write marks the test as failed but still
// returns the text so far, so the caller runs on; the cases where writing has to fail call write()
// themselves.
std::string written(const VaModelDescription& d) {
  std::ostringstream out;
  EXPECT_TRUE(d.write(out));
  return out.str();
}

// A description with a record of every kind.
void fixture(VaModelDescription& d) {
  VaMDBody arm;
  arm.name = "arm";
  arm.id = 3;
  arm.parentName = "GLOBAL";
  // One millionth is printed as "1e-06", so the round trip also covers a number in exponent form.
  arm.coordSystem.translation = VtPoint(0.000001f, 0.5f, 1);
  // The add calls have to copy: arm and the other records are locals, gone by the time a test
  // writes the description.
  d.addBody(arm);
  // hand gets no id, so a body with an unset id goes through the writer too.
  VaMDBody hand;
  hand.name = "hand";
  hand.parentName = "arm";
  d.addBody(hand);
  VaMDSliderGroup g;
  g.name = "face";
  g.setSliders(VtArray<VtStr>{"a", "b"});
  d.addSliderGroup(g);
  VaMDMaterial m;
  m.name = "skin";
  m.diffuse = VtPoint(1, 0.25f, 0);
  m.alpha = 0.5f;
  VaMDTexture t;
  t.name = "/abs/skin.rgb";
  // Zero is a set value here, and the writer must print it instead of taking it for absent.
  t.unit = 0;
  t.type = 2;
  m.textures.append(t);
  d.addMaterial(m);
  VaMDVertices v;
  v.name = "hand_vertices";
  v.coordinates = VtDArray<VtPoint>{VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(0, 1, 0)};
  VaMDFlexVEffects f;
  f.bodyName = "arm";
  f.weights.append({0.5f, 1});
  v.effects.addFlex(f);
  VaMDBlendVEffects b;
  b.sliderGroupName = "face";
  b.sliderName = "a";
  b.vectors.append({1, 2, 3, 2});
  v.effects.addBlend(b);
  d.addVertices(v);
  VaMDGeometry geo;
  geo.bodyName = "hand";
  geo.verticesName = "hand_vertices";
  geo.textureCoords.append(VaTextureCoords(0, 0));
  VaMDMaterialGroup grp;
  grp.materialName = "skin";
  // Vertex numbers start at 1, matching the three coordinates above. The count given to addElement
  // decides how many are taken, so the line element uses the same array for vertices 1 and 2.
  int tri[3] = {1, 2, 3};
  grp.polygons.addElement(tri, 3);
  grp.lines.addElement(tri, 2);
  grp.lineWidth = 3;
  // Each pair is a vertex number and a texture coordinate number; the geometry has a single
  // texture coordinate, hence the 1 in all three.
  VaMDTVertexIndex tex[3] = {{1, 1}, {2, 1}, {3, 1}};
  grp.texturedPolygons.addElement(tex, 3);
  grp.bones.append({VtPoint(0, 0, 0), VtPoint(0, 0, 1)});
  geo.addMaterialGroup(grp);
  d.addGeometry(geo);
}

TEST_F(VaModelDescriptionWriterTest, WriteReadWriteIsStable) {
  VaModelDescription d;
  fixture(d);
  const std::string first = written(d);
  EXPECT_NE(first.find("    TRANSLATION: 1e-06 0.5 1\n"), std::string::npos) << first;
  EXPECT_NE(first.find("    ROTATION: 0 0 0 Z Y X\n"), std::string::npos);
  EXPECT_NE(first.find("    LINE_WIDTH: 3\n"), std::string::npos);
  EXPECT_NE(first.find("    UNIT: 0\n"), std::string::npos);
  // Combining normals is on by default and then gets no entry; Switches covers the value false.
  EXPECT_EQ(first.find("COMBINE_VERTEX_NORMALS"), std::string::npos);
  VaModelDescription back;
  std::istringstream in(first);
  ASSERT_TRUE(back.readWithHeader(in, VtStr(), false)) << newestMessage();
  EXPECT_EQ((*back.geometries[0]->materialGroups.at(0))->lineWidth, 3);
  EXPECT_EQ(back.materials[0]->textures[0].unit, 0);
  // Comparing the texts saves listing the fields: a written value that the reader dropped or
  // changed would differ in the second text.
  EXPECT_EQ(written(back), first);
}

// A material group read without a MATERIAL entry is written without one:
// an empty entry would name a material "" that does not exist.
TEST_F(VaModelDescriptionWriterTest, AGroupWithoutMaterialStaysWithoutOne) {
  VaModelDescription d;
  fixture(d);
  (*d.geometries[0]->materialGroups.at(0))->materialName = VtStr();
  const std::string first = written(d);
  EXPECT_EQ(first.find("MATERIAL: \n"), std::string::npos) << first;
  VaModelDescription back;
  std::istringstream in(first);
  ASSERT_TRUE(back.readWithHeader(in, VtStr(), false)) << newestMessage();
  EXPECT_TRUE((*back.geometries[0]->materialGroups.at(0))->materialName.isNull());
  EXPECT_EQ(written(back), first);
}

// A material value beyond the float range is refused on reading, as the
// colours are, and one set in memory is never written as "inf".
TEST_F(VaModelDescriptionWriterTest, MaterialValuesBeyondTheFloatRange) {
  const std::string header = "Vyr Graphic Model File\nv2.00\n";
  // 1e39 lies above the largest float, about 3.4e38, though a double can hold it, so the limit has
  // to be that of float.
  for (const char* entry : {"SHININESS: 1e39", "ALPHA: -1e39", "DIFFUSE: 1e39 0 0"}) {
    SCOPED_TRACE(entry);
    VtGlobalExceptionHandler().clear();
    VaModelDescription d;
    std::istringstream in(header + "MATERIAL {\n  NAME: m\n  " + entry + "\n}\n");
    EXPECT_FALSE(d.readWithHeader(in, VtStr(), false));
    const std::vector<std::string> messages = messagesOldestFirst(VtGlobalExceptionHandler());
    // Stops before front() is called on an empty vector. The oldest message is the cause; the
    // section message may have others around it.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), "Invalid floating point value.");
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Unable to read MATERIAL section."),
              messages.end());
  }

  // One setter per case: lambdas without captures convert to plain function pointers. NaN is
  // refused with the same messages as the infinities.
  struct Case {
    void (*set)(VaMDMaterial&);
    const char* newest;
  } const cases[] = {
      {[](VaMDMaterial& m) { m.shininess = INFINITY; }, "Unable to write value for SHININESS."},
      {[](VaMDMaterial& m) { m.alpha = -INFINITY; }, "Unable to write value for ALPHA."},
      {[](VaMDMaterial& m) { m.specular = VtPoint(0, 0, NAN); }, "Unable to write value for SPECULAR."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newest);
    VtGlobalExceptionHandler().clear();
    VaModelDescription d;
    VaMDMaterial m;
    m.name = "m";
    c.set(m);
    d.addMaterial(m);
    std::ostringstream out;
    EXPECT_FALSE(d.write(out));
    EXPECT_EQ(out.str().find("inf"), std::string::npos) << out.str();
    // The chain is compared whole, from the cause outwards: the value, its entry, then the
    // section.
    EXPECT_EQ(messagesOldestFirst(VtGlobalExceptionHandler()),
              (std::vector<std::string>{"Invalid floating point value.", c.newest,
                                        "Unable to write MATERIAL section."}));
  }
}

TEST_F(VaModelDescriptionWriterTest, Switches) {
  VaModelDescription d;
  fixture(d);
  d.bodiesExternal = true;
  d.combineVertexNormals = false;
  VaMDGeometry bonesOnly;
  bonesOnly.bodyName = "arm";
  VaMDMaterialGroup g;
  g.materialName = "skin";
  g.bones.append({VtPoint(), VtPoint(1, 0, 0)});
  bonesOnly.addMaterialGroup(g);
  d.addGeometry(bonesOnly);
  const std::string text = written(d);
  EXPECT_EQ(text.find("BODY {"), std::string::npos);
  EXPECT_NE(text.find("BODIES: EXTERNAL\n"), std::string::npos);
  EXPECT_NE(text.find("COMBINE_VERTEX_NORMALS: false\n"), std::string::npos);
  EXPECT_EQ(text.find("GEOMETRY {\n  BODY: arm\n"), std::string::npos);  // a bones-only geometry is left out
  // The fixture's hand group has bones beside its polygons, so this covers more than the geometry
  // left out above.
  EXPECT_EQ(text.find("BONES"), std::string::npos);
}

TEST_F(VaModelDescriptionWriterTest, DataDirectoryIsWrittenAsVariable) {
  TempDir dir;
  ScopedEnv zentu("ZENTU_DATA_DIR", dir.path().c_str());
  VaModelDescription d;
  VaMDMaterial m;
  m.name = "skin";
  VaMDTexture t;
  // The part equal to the variable's value is written as $ZENTU_DATA_DIR and the rest is kept. No
  // such image exists in the directory, so neither writing nor reading may depend on it.
  t.name = VtStr((dir.path() + "/textures/skin.rgb").c_str());
  m.textures.append(t);
  d.addMaterial(m);
  const std::string path = dir.file("m.vgm");
  ASSERT_TRUE(d.writeFile(path.c_str()));
  const std::string text = TempDir::read(path);
  EXPECT_NE(text.find("    NAME: $ZENTU_DATA_DIR/textures/skin.rgb\n"), std::string::npos) << text;
  VaModelDescription back;
  ASSERT_TRUE(back.readFile(path.c_str(), false));
  // The variable is still set while reading, so the name expands back to the absolute path.
  EXPECT_EQ(back.materials[0]->textures[0].name, t.name);
}

TEST_F(VaModelDescriptionWriterTest, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  VaModelDescription d;
  fixture(d);
  const std::string path = dir.write("m.vgm.gz", "old");
  // With this PATH, programs looked up by name cannot be found, and saving under a .gz name fails.
  // The bytes "old" must survive that, so the target may not be emptied before its new content is
  // complete.
  ScopedEnv noTools("PATH", "/nonexistent");
  EXPECT_FALSE(d.writeFile(path.c_str()));
  EXPECT_EQ(TempDir::read(path), "old");
}

}  // namespace
