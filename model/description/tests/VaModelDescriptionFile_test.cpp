// The version-2 model file reader, sub-model includes and both merges.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "model/VaGraphicModelData.h"
#include "model/description/VaModelDescription.h"
#include "model/tests/ModelTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using namespace pvtest;
using VaModelDescriptionFileTest = ModelTest;

// Ends with a newline so that sections can be appended directly; on its own it is already a
// complete file that reads without error.
const char* const kHeader = "Vyr Graphic Model File\nv2.00\n";

// The extra text goes between NAME and COORDINATE_SYSTEM, so it must be whole lines with their own
// indentation and newline, such as "  ID: 4\n".
std::string bodyBlock(const std::string& name, const std::string& parent = "GLOBAL",
                      const std::string& extra = "") {
  return "BODY {\n  NAME: " + name + "\n" + extra + "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n" +
         "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: " + parent + "\n}\n";
}

// A body arm with a skin material and one triangle over three vertices.
std::string armFile(const std::string& polygons = "1 2 3", const std::string& groupExtra = "") {
  // Three vertices make 1 to 3 the valid polygon indices. The polygons text may hold several
  // lines, while groupExtra must be complete lines because it lands directly before POLYGONS.
  // Later tests search this text for exact fragments, such as the braces before GEOMETRY, and
  // splice sections in there, so a change of spacing or order here breaks them.
  return std::string(kHeader) + bodyBlock("arm") +
         "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0 0\n}\n"
         "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
         "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n  MATERIAL_GROUP {\n    MATERIAL: skin\n" +
         groupExtra + "    POLYGONS {\n      " + polygons + "\n    }\n  }\n}\n";
}

// The last argument is false here, and INCLUDE sections are then recorded without their files
// being opened: ReaderCases reads includes of x.vgm and y.vgm successfully although no test
// creates them. The include tests pass true to readFile instead.
bool readText(VaModelDescription& d, const std::string& text) {
  std::istringstream in(text);
  return d.readWithHeader(in, VtStr(), false);
}

// Puts the root cause at index 0. The plain messages() helper runs the other way, with the newest
// message first.
std::vector<std::string> oldestFirst() { return messagesOldestFirst(VtGlobalExceptionHandler()); }

TEST_F(VaModelDescriptionFileTest, Header) {
  struct Case {
    const char* text;
    const char* first;  // oldest message, null: read succeeds
  };
  // The version must match exactly, since even 2.01 is refused. The -1e20 case needs a message
  // buffer with room for 25 characters of number, and the digits must come from a double: the
  // nearest float to 1e20 would print as 100000002004087734272.00.
  const Case cases[] = {
      {"Vyr Graphic Model File\nv2.00\n", nullptr},
      {"Vyr Graphic Model File\nv2.01\n",
       "Unsupported datafile version 2.01. Application supports version 2.00."},
      {"Vyr Graphic Model File\nv1.00\n",
       "Unsupported datafile version 1.00. Application supports version 2.00."},
      {"Vyr Graphic Model File\nv3.00\n",
       "Unsupported datafile version 3.00. Application supports version 2.00."},
      {"Vyr Graphic Model File\nv-1e20\n",
       "Unsupported datafile version -100000000000000000000.00. Application supports version 2.00."},
      {"Vyr Graphic Modle File\nv2.00\n", "Invalid datafile type."},
      {"Vyr Graphic Model File\n2.00\n", "Version identifier not found."},
      {"", "Unable to read from file."},
  };
  // Unlike the later loops, this one does not clear the handler between cases, so the exact
  // two-message comparison holds only if nothing remains from the preceding read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VaModelDescription d;
    EXPECT_EQ(readText(d, c.text), c.first == nullptr);
    if (c.first) {
      EXPECT_EQ(oldestFirst(),
                (std::vector<std::string>{c.first, "File is not a valid Vyr Graphic Model File."}));
    } else {
      // A header with no sections is a valid, empty model, and vertex normals are combined unless
      // the file turns that off.
      EXPECT_TRUE(chain().empty());
      EXPECT_TRUE(d.isEmptyWithIncludes());
      EXPECT_TRUE(d.combineVertexNormals);
    }
  }
}

// One bad token, the "x" in the second place of TRANSLATION, must produce a message at each level
// it passes through: number, component, key, COORDINATE_SYSTEM and BODY. The order of the list is
// the order in which the nested readers give up.
TEST_F(VaModelDescriptionFileTest, NestedMessages) {
  VaModelDescription d;
  const std::string text =
      std::string(kHeader) + "BODY {\n  NAME: arm\n  COORDINATE_SYSTEM {\n    TRANSLATION: 1 x 3\n  }\n}\n";
  EXPECT_FALSE(readText(d, text));
  EXPECT_EQ(
      oldestFirst(),
      (std::vector<std::string>{
          "Invalid floating point value.", "Invalid Y component", "Unable to read value for TRANSLATION.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\".", "Unable to read BODY section."}));
  // A body whose section fails must not be left half-filled in the description.
  EXPECT_TRUE(d.bodies.isEmpty());
}

TEST_F(VaModelDescriptionFileTest, ReaderCases) {
  struct Case {
    std::string text;
    // Also decides the expected return value, because the loop treats an empty text as success.
    std::string newest;  // "" : the read succeeds
  };
  // A std::string, because the cases join it to literals with + and two character pointers cannot
  // be added.
  const std::string h = kHeader;
  // The offset for replace comes from a second bodyBlock("arm") with identical text, so it fits
  // the first. Some rules show in pairs. Key words may be lower case, but the value EXTERNAL may
  // not. Equal explicit IDs clash, while bodies without an ID do not. A parent must come before
  // its child, and a material before the geometry that uses it. With MATERIALS: EXTERNAL the
  // missing material is accepted and the missing body is reported instead. After END: nothing more
  // is parsed.
  const Case cases[] = {
      {h + bodyBlock("arm").replace(bodyBlock("arm").find("Z Y X"), 5, "X Y W"),
       "Unable to read BODY section."},
      {armFile("0 1 2"), "Unable to read GEOMETRY section \"arm\"."},
      {h + "GEOMETRY {\n  BODY: arm\n  MATERIAL_GROUP {\n    MATERIAL: m\n  }\n}\nMATERIAL {\n  NAME: m\n}\n",
       "Unable to read GEOMETRY section \"arm\"."},
      {h + "bodies: external\n", "Invalid value for BODIES section."},
      {h + "bodies: EXTERNAL\n", ""},
      {h + "COMBINE_VERTEX_NORMALS: maybe\n", "Invalid value for COMBINE_VERTEX_NORMALS."},
      {h + bodyBlock("hand", "arm") + bodyBlock("arm"),
       "Body \"hand\" specifies an undefined parent body \"arm\"."},
      {h + bodyBlock("arm") + bodyBlock("arm"), "Multiple bodies have name \"arm\"."},
      {h + bodyBlock("a", "GLOBAL", "  ID: 4\n") + bodyBlock("b", "global", "  ID: 4\n"),
       "Multiple bodies have id 4."},
      {h + bodyBlock("a") + bodyBlock("b"), ""},
      {h + "INCLUDE {\n  FILE_NAME: x.vgm\n}\n" + bodyBlock("arm"),
       "BODY cannot occur after an INCLUDE section."},
      {h + "INCLUDE {\n  FILE_NAME: x.vgm\n}\nCOMMENT: fine\nINCLUDE {\n  FILE_NAME: y.vgm\n}\n", ""},
      {h + "END:\nthis would { not parse\n", ""},
      {h + "FOO: 1\n", "Unrecognized key word \"FOO\"."},
      {h + "SLIDER_GROUP {\n  NAME: g\n  SLIDERS {\n    a}\n  }\n}\n",
       "Unable to read SLIDER_GROUP section."},
      // A slider "#" would be written as a comment line.
      {h + "SLIDER_GROUP {\n  NAME: g\n  SLIDERS {\n    a\n\v#\n  }\n}\n",
       "Unable to read SLIDER_GROUP section."},
      {h + "SLIDER_GROUP {\n  NAME: g\n  SLIDERS {\n    a#\n  }\n}\n", ""},
      {h + "MATERIALS: EXTERNAL\nGEOMETRY {\n  BODY: arm\n  MATERIAL_GROUP {\n    MATERIAL: m\n  }\n}\n",
       "A GEOMETRY section specifies an undefined body name (arm)."},
      {armFile("1 2 4"), "Invlalid vertex in GEOMETRY for body arm."},
      {armFile("", "    TEXTURED_POLYGONS {\n      1/1 2/1 3/2\n    }\n"),
       "Unable to read GEOMETRY section \"arm\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The handler is global, so a message left from the preceding case would show up as the newest
    // one in a case that should succeed.
    VtGlobalExceptionHandler().clear();
    VaModelDescription d;
    EXPECT_EQ(readText(d, c.text), c.newest.empty());
    EXPECT_EQ(newestMessage(), c.newest);
  }
}

// Looks below the newest message, which often names just the enclosing section. Several inputs are
// the same as in ReaderCases: armFile("0 1 2") ends there with the GEOMETRY message, and here its
// cause, the zero index, must be in the chain too.
TEST_F(VaModelDescriptionFileTest, InnerMessages) {
  struct Case {
    std::string text;
    std::string message;  // somewhere in the chain
  };
  const std::string h = kHeader;
  const Case cases[] = {
      // A section without a key it needs.
      {h + "BODY {\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n}\n",
       "No NAME specified in BODY section."},
      {h + "BODY {\n  NAME: arm\n}\n", "No COORDINATE_SYSTEM specified in BODY section."},
      {h + "BODY {\n  NAME: arm\n  COORDINATE_SYSTEM {\n    ROTATION: 0 0 0 Z Y X\n  }\n}\n",
       "No TRANSLATION specified in COORDINATE_SYSTEM section."},
      {h + "BODY {\n  NAME: arm\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n  }\n}\n",
       "No ROTATION specified in COORDINATE_SYSTEM section."},
      {h + "MATERIAL {\n  NAME: skin\n  TEXTURE {\n    UNIT: 1\n  }\n}\n",
       "No NAME specified in TEXTURE section."},
      {h + "INCLUDE {\n  BODY_NAME_SUFFIX: _l\n}\n", "No FILE_NAME specified."},
      {h + bodyBlock("arm").replace(bodyBlock("arm").find("Z Y X"), 5, "X Y W"),
       "The rotation order has not been fully specified."},
      {armFile("0 1 2"), "Indices must be greater than zero."},
      {h + "GEOMETRY {\n  BODY: arm\n  MATERIAL_GROUP {\n    MATERIAL: m\n  }\n}\nMATERIAL {\n  NAME: m\n}\n",
       "Non-existant material 'm' specified in MATERIAL_GROUP section."},
      {armFile("", "    TEXTURED_POLYGONS {\n      1/1 2/1 3/2\n    }\n"),
       "Invalid texture coordinate index."},
      {armFile("1 2 4"), "A POLYGON references a vertex (4) that does not exist."},
      {std::string(kHeader) + "VERTICES {\n  COORDINATES {\n    0 0 1e60\n  }\n}\n",
       "Error reading Z coordinate."},
      {h + "SLIDER_GROUP {\n  NAME: g\n  SLIDERS {\n\v#smile\n  }\n}\n",
       "Slider names cannot begin with '#'."},
      // A name ending in a backslash would continue its line when written.
      {h + "SLIDER_GROUP {\n  NAME: face\\ \n  SLIDERS {\n    a\n  }\n}\n",
       "Unable to read SLIDER_GROUP section."},
      // Continued onto the next line, a name holds a line break it cannot
      // be written with.
      {h + "SLIDER_GROUP {\n  NAME: fa\\\nce\n  SLIDERS {\n    a\n  }\n}\n",
       "Unable to read SLIDER_GROUP section."},
      // Beyond the float range: an infinite scale would be written as "inf".
      {h + "UNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1e60 DEGREES\n}\n", "Unable to read ANGLE scale factor."},
      {h + "SLIDER_GROUP {\n  NAME: g\n  SLIDERS {\n    smile\\\n\n  }\n}\n",
       "Slider names cannot end with '\\'."},
      {h + bodyBlock("arm").replace(bodyBlock("arm").find("Z Y X"), 5, "X Y X"),
       "The \"X\" component of the rotation order is specified more than once in the COORDINATE_SYSTEM "
       "section."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    VaModelDescription d;
    // The result is not checked, because the message search below already fails if the expected
    // cause was never reported.
    readText(d, c.text);
    const auto m = messages();
    EXPECT_NE(std::find(m.begin(), m.end(), c.message), m.end());
  }
}

TEST_F(VaModelDescriptionFileTest, ElementLines) {
  VaModelDescription d;
  // In "1 2 2 3 1" the second 2 goes, and so does the last 1, which repeats the first vertex
  // across the closing edge, leaving 1 2 3. In "1 1" one duplicate goes and the single vertex left
  // is dropped as degenerate. That makes three duplicate warnings and one degenerate warning, with
  // the latter newest. Warnings do not make the read fail.
  ASSERT_TRUE(readText(d, armFile("1 2 2 3 1\n      1 1\n")));
  EXPECT_EQ(chain(),
            (std::vector<std::string>{
                "W Degenerate polygon removed.", "W Duplicate vertex in polygon removed.",
                "W Duplicate vertex in polygon removed.", "W Duplicate vertex in polygon removed."}));
  const VaMDMaterialGroup* g = *d.geometries[0]->materialGroups.at(0);
  ASSERT_EQ(g->polygons.count(), 1);
  EXPECT_EQ(g->polygons.indices.count(), 3);
  // Indices stay 1-based in the description, as they are in the file.
  EXPECT_EQ(g->polygons.indices[2], 3);

  VtGlobalExceptionHandler().clear();
  VaModelDescription lines;
  // Vertex 4 does not exist, yet the read succeeds: "4 4" shrinks to one vertex and the line is
  // removed before vertex references are checked against the set. A LINE_WIDTH of 0 is raised to
  // 1.
  ASSERT_TRUE(readText(lines, armFile("1 2 3", "    LINES {\n      4 4\n    }\n    LINE_WIDTH: 0\n")));
  EXPECT_EQ(chain(),
            (std::vector<std::string>{"W Degenerate line removed.", "W Duplicate vertex in line removed."}));
  EXPECT_EQ((*lines.geometries[0]->materialGroups.at(0))->lineWidth, 1);

  VtGlobalExceptionHandler().clear();
  VaModelDescription textured;
  // The three corners use three separators: "/", "x" and ":". The space in "2x 2" must not split
  // that corner in two, which is why a count of 3 and a texture index of 2 for the second corner
  // are expected below.
  const std::string t = armFile("1 2 3", "    TEXTURED_POLYGONS {\n      1/1 2x 2 3:1\n    }\n");
  // Puts two texture coordinates into the GEOMETRY section ahead of its material group, so that
  // texture index 2 refers to an existing entry. Without them armFile has none, and a textured
  // polygon is refused.
  const std::string withCoords = t.substr(0, t.find("  MATERIAL_GROUP")) +
                                 "  TEXTURE_COORDINATES {\n    0 0\n    1 0\n  }\n" +
                                 t.substr(t.find("  MATERIAL_GROUP"));
  ASSERT_TRUE(readText(textured, withCoords)) << newestMessage();
  const VaMDMaterialGroup* tg = *textured.geometries[0]->materialGroups.at(0);
  ASSERT_EQ(tg->texturedPolygons.indices.count(), 3);
  EXPECT_EQ(tg->texturedPolygons.indices[1].textureIndex, 2);
}

TEST_F(VaModelDescriptionFileTest, SectionsRead) {
  // The number is fine; the unit name alone makes this read fail.
  const std::string text = std::string(kHeader) + "UNITS {\n  LENGTH: 2.54 centimeters\n}\n";
  VaModelDescription bad;
  EXPECT_FALSE(readText(bad, text));
  EXPECT_EQ(messagesOldestFirst(VtGlobalExceptionHandler())[0], "Unsupported LENGTH units \"centimeters\".");

  VtGlobalExceptionHandler().clear();
  // Must stay in scope until the read is done, since the texture name in the file refers to this
  // variable.
  ScopedEnv env("PV_TEXTURES", "/data/tex");
  const std::string full =
      std::string(kHeader) +
      "UNITS {\n  LENGTH: 1 meters\n  ANGLE: 1 DEGREES\n}\nCOMBINE_VERTEX_NORMALS: off\n" +
      "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    b\n    a\n    b\n  }\n}\n" +
      bodyBlock("arm", "GLOBAL", "  ID: 3\n") + bodyBlock("hand", "arm") +
      "MATERIAL {\n  NAME: skin\n  ALPHA: 0.5\n  TEXTURE {\n    NAME: $PV_TEXTURES/a.rgb\n    TYPE: "
      "cube_env\n"
      "    UNIT: 2\n  }\n  TEXTURE {\n    NAME: b.rgb\n    S_ATTRIBUTES: x\n  }\n}\n"
      "VERTICES {\n  NAME: hand_vertices\n  COORDINATES {\n    0 0 0 1 0 0\n    0 1 0\n  }\n"
      "  EFFECTS {\n    FLEX {\n      BODY: arm\n      WEIGHTS {\n        0.5 1\n        0.25 3\n      }\n   "
      " }\n"
      "    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: a\n      VECTORS {\n        1 2 3 2\n      "
      "}\n"
      "    }\n  }\n}\n"
      "GEOMETRY {\n  BODY: hand\n  VERTICES: hand_vertices\n  MATERIAL_GROUP {\n    MATERIAL: skin\n"
      "    BONES {\n      0 0 0 0 0 1\n    }\n    TRIANGLE_STRIPS {\n      1 2 3\n    }\n  }\n}\n";
  VaModelDescription d;
  std::istringstream in(full);
  // The first texture expands to an absolute path and is left alone, while the relative b.rgb is
  // placed under the "/models" directory passed here.
  ASSERT_TRUE(d.readWithHeader(in, "/models", false)) << newestMessage();
  EXPECT_EQ(d.lengthUnits, "meters");
  EXPECT_EQ(d.angleUnits, "DEGREES");
  EXPECT_FALSE(d.combineVertexNormals);
  ASSERT_EQ(d.sliderGroups.count(), 1);
  // The file lists b, a, b; the group keeps its sliders sorted and without repeats, giving a, b.
  EXPECT_EQ(d.sliderGroups[0]->sliders.count(), 2);
  EXPECT_EQ(d.sliderGroups[0]->sliders[0], "a");
  EXPECT_EQ(d.bodies[0]->id.value(), 3);
  EXPECT_TRUE(d.bodies[1]->id.isNull());
  const VaMDMaterial* m = d.materials[0];
  EXPECT_EQ(m->alpha.value(), 0.5f);
  ASSERT_EQ(m->textures.count(), 2);
  EXPECT_EQ(m->textures[0].name, "/data/tex/a.rgb");
  // The type name is accepted in lower case and becomes 2. The second texture gives no TYPE and
  // gets 1.
  EXPECT_EQ(m->textures[0].type, 2);
  EXPECT_EQ(m->textures[0].unit, 2);
  EXPECT_EQ(m->textures[1].name, "/models/b.rgb");
  EXPECT_EQ(m->textures[1].type, 1);
  // One line may hold several points: the six numbers on the first line are two vertices and the
  // next line adds the third. The weight for vertex 3 is valid only because of this.
  EXPECT_EQ(d.vertices[0]->coordinates.count(), 3);
  // Two weights for the same body form a single flex entry, so this counts FLEX sections and not
  // weighted vertices.
  EXPECT_EQ(d.vertices[0]->effects.flex.count(), 1);
  EXPECT_EQ(d.vertices[0]->effects.blend.count(), 1);
  const VaMDMaterialGroup* g = *d.geometries[0]->materialGroups.at(0);
  EXPECT_EQ(g->bones.count(), 1);
  EXPECT_EQ(g->triangleStrips.count(), 1);

  // The description converts into a graphic model.
  VaGraphicModelData model;
  d.toGraphicModel(model);
  EXPECT_FALSE(VtHasError());
  // The file gives arm the ID 3 and hand none, so the conversion has to assign hand a free one,
  // here 4.
  EXPECT_EQ(model.bodyByName("hand")->id(), 4);
}

TEST_F(VaModelDescriptionFileTest, RefusedVertexEffects) {
  struct Case {
    std::string effects;
    std::string newest;
    // Left empty where the newest message already states the reason.
    std::string cause = "";  // a message further down the chain
  };
  // The first two cases parse and fail afterwards, when effects are checked against the rest of
  // the description: vertex 4 of a three-vertex set, and a slider group that was never defined.
  // The others fail inside the VERTICES section, so the newest message names just the section and
  // the reason sits deeper in the chain.
  const Case cases[] = {
      {"    FLEX {\n      BODY: arm\n      WEIGHTS {\n        0.5 4\n      }\n    }\n",
       "A vertex effect of the VERTICES set (arm_vertices) references a vertex (4) that does not exist."},
      {"    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: a\n      VECTORS {\n        1 2 3 1\n      "
       "}\n"
       "    }\n",
       "Undefined slider group 'face' used in the blend effects."},
      {"    FLEX {\n      BODY: arm\n      WEIGHTS {\n        0.5 0\n      }\n    }\n",
       "Unable to read \"arm_vertices\" VERTICES section.", "Invalid vertex index (0) in WEIGHTS section."},
      {"    FLEX {\n      BODY: arm\n      WEIGHTS {\n        0.5\n      }\n    }\n",
       "Unable to read \"arm_vertices\" VERTICES section.",
       "Unable to read vertex index in WEIGHTS section."},
      {"    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: a\n      VECTORS {\n        1 2 3 0\n      "
       "}\n    }\n",
       "Unable to read \"arm_vertices\" VERTICES section.", "Invalid vertex index (0) in VECTORS section."},
      {"    BLEND {\n      SLIDER_NAME: a\n    }\n", "Unable to read \"arm_vertices\" VERTICES section.",
       "No SLIDER_GROUP specified in BLEND section."},
      {"    BLEND {\n      SLIDER_GROUP: face\n    }\n", "Unable to read \"arm_vertices\" VERTICES section.",
       "No SLIDER_NAME specified in BLEND section."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    std::string text = armFile();
    // The insertion point is the brace that closes COORDINATES. The inserted text brings its own
    // brace for that and opens EFFECTS, whose end is then the original brace, so the nesting stays
    // balanced.
    text.insert(text.find("  }\n}\nGEOMETRY"), "  }\n  EFFECTS {\n" + c.effects);
    VaModelDescription d;
    EXPECT_FALSE(readText(d, text));
    EXPECT_EQ(newestMessage(), c.newest);
    if (!c.cause.empty()) {
      const std::vector<std::string> chain = messages();
      EXPECT_NE(std::find(chain.begin(), chain.end(), c.cause), chain.end()) << c.cause;
    }
  }
  VtGlobalExceptionHandler().clear();
  VaModelDescription noSet;
  std::string text = armFile();
  // The lengths 25 and 21 cover exactly one line each, newline included, and must follow any
  // change to those lines in armFile. With both names gone, the geometry still finds the unnamed
  // vertex set.
  text.replace(text.find("  VERTICES: arm_vertices\n"), 25, "");
  text.replace(text.find("  NAME: arm_vertices\n"), 21, "");
  EXPECT_TRUE(readText(noSet, text));
  VtGlobalExceptionHandler().clear();
  // Cuts the whole VERTICES section, up to GEOMETRY. The polygon then has nothing to refer to, and
  // the read must fail.
  text.replace(text.find("VERTICES {"), text.find("GEOMETRY") - text.find("VERTICES {"), "");
  VaModelDescription none;
  EXPECT_FALSE(readText(none, text));
  EXPECT_EQ(newestMessage(), "GEOMETRY for body \"arm\" has elements but no VERTICES set.");
}

// A hand file with one body (ID 1) and its vertex set, named through an
// environment variable, as the including files do.
class VaModelDescriptionIncludeTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Keeps the path that write returns; the tests publish it through PV_HAND and also look for it
    // in messages.
    hand = dir.write("hand.vgm",
                     std::string(kHeader) + bodyBlock("hand", "GLOBAL", "  ID: 1\n") +
                         "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0 0\n}\n"
                         "VERTICES {\n  NAME: hand_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n"
                         "    0 1 0\n  }\n}\nGEOMETRY {\n  BODY: hand\n  VERTICES: hand_vertices\n"
                         "  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n    }\n"
                         "  }\n}\n");
  }
  // A null suffix or a zero offset leaves its line out altogether, so those calls exercise an
  // INCLUDE without the key rather than one with an empty or zero value.
  std::string include(const char* file, const char* suffix, int offset) {
    std::string s = "INCLUDE {\n  FILE_NAME: " + std::string(file) + "\n";
    if (suffix) s += "  BODY_NAME_SUFFIX: " + std::string(suffix) + "\n";
    if (offset) s += "  BODY_ID_OFFSET: " + std::to_string(offset) + "\n";
    return s + "}\n";
  }
  TempDir dir;
  std::string hand;
};

TEST_F(VaModelDescriptionIncludeTest, SuffixesAndOffsets) {
  ScopedEnv env("PV_HAND", hand.c_str());
  // The same file is included twice. Distinct suffixes keep the body names apart and distinct
  // offsets the IDs: 1 + 100 = 101 and 1 + 200 = 201.
  const std::string main = dir.write(
      "main.vgm", std::string(kHeader) + include("$PV_HAND", "_L", 100) + include("$PV_HAND", "_R", 200));
  VaModelDescription d;
  ASSERT_TRUE(d.readFile(main.c_str(), true)) << newestMessage();
  ASSERT_EQ(d.bodies.count(), 2);
  EXPECT_EQ(d.bodies[0]->name, "hand_L");
  EXPECT_EQ(d.bodies[0]->id.value(), 101);
  EXPECT_EQ(d.bodies[1]->name, "hand_R");
  EXPECT_EQ(d.bodies[1]->id.value(), 201);
  // GLOBAL is not a body of the included file, so it gets no suffix.
  EXPECT_EQ(d.bodies[1]->parentName, "GLOBAL");
  ASSERT_EQ(d.vertices.count(), 2);
  // The set is renamed after its body, with the suffix inside the name: hand_vertices becomes
  // hand_L_vertices, not hand_vertices_L.
  EXPECT_EQ(d.vertices[0]->name, "hand_L_vertices");
  EXPECT_EQ(d.vertices[1]->name, "hand_R_vertices");
  EXPECT_EQ(d.materials.count(), 1);  // the equal material serves both
  // Includes that have been merged are taken off the list; Failures shows that one that could not
  // be read stays on it.
  EXPECT_TRUE(d.includes.isEmpty());
  VaGraphicModelData m;
  d.toGraphicModel(m);
  EXPECT_FALSE(VtHasError());
  // One triangle from each copy, which shows that the shared material did not cause the two
  // geometries to be merged into one.
  EXPECT_EQ(m.polygons.count(), 2);
}

TEST_F(VaModelDescriptionIncludeTest, Failures) {
  ScopedEnv env("PV_HAND", hand.c_str());
  // The offsets 0 and 10 give the IDs 1 and 11, so the clash can come only from the name "hand",
  // which neither include changes.
  const std::string twice = dir.write(
      "twice.vgm", std::string(kHeader) + include("$PV_HAND", nullptr, 0) + include("$PV_HAND", nullptr, 10));
  VaModelDescription d;
  EXPECT_FALSE(d.readFile(twice.c_str(), true));
  const auto m = messages();
  // Stops the test here if the chain is shorter, since the next lines index into it.
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[1], "Unable to include file " + hand + ".");
  EXPECT_EQ(m[2], "Duplicate body name hand.");
  // The file name must be reported once, not again at each level that passes the failure up.
  EXPECT_EQ(std::count(m.begin(), m.end(), "Unable to include file " + hand + "."), 1);

  // Here file() just builds a path; nothing is written there, so the include has no file to open.
  ScopedEnv missing("PV_MISSING", dir.file("none.vgm").c_str());
  const std::string gone = dir.write("gone.vgm", std::string(kHeader) + include("$PV_MISSING", nullptr, 0));
  VaModelDescription g;
  EXPECT_FALSE(g.readFile(gone.c_str(), true));
  EXPECT_EQ(messages()[1], "Unable to include sub-model.");
  EXPECT_EQ(g.includes.count(), 1);
}

TEST_F(VaModelDescriptionIncludeTest, SelfIncludesAreRefused) {
  const std::string a = dir.file("a.vgm"), b = dir.file("b.vgm");
  ScopedEnv envA("PV_A", a.c_str());
  ScopedEnv envB("PV_B", b.c_str());
  // A different spelling of the path to a.vgm. Comparing path strings alone would not recognise it
  // as the same file.
  ScopedEnv envDot("PV_DOT", (dir.path() + "/./a.vgm").c_str());
  // Covers a file that includes itself directly, one that does so through another spelling, and a
  // cycle in which a includes b and b includes a. Without the check such a read would never reach
  // an end.
  for (const char* target : {"$PV_A", "$PV_DOT", "$PV_B"}) {
    VtGlobalExceptionHandler().clear();
    dir.write("a.vgm", std::string(kHeader) + include(target, "_x", 0));
    dir.write("b.vgm", std::string(kHeader) + include("$PV_A", "_y", 0));
    VaModelDescription d;
    EXPECT_FALSE(d.readFile(a.c_str(), true));
    const auto m = messages();
    bool named = false;
    // Searches for the fixed end of the message, because the path before it depends on the
    // temporary directory.
    for (const std::string& s : m) named |= s.find("includes itself.") != std::string::npos;
    EXPECT_TRUE(named) << target;
  }
}

TEST_F(VaModelDescriptionIncludeTest, MergeRenamesMaterialsAndShortVertexSets) {
  VaModelDescription r;
  VaMDMaterial red;
  red.name = "skin";
  red.diffuse = VtPoint(1, 0, 0);
  r.addMaterial(red);
  VaModelDescription s;
  // Same name but another colour, so the merge can neither share the material nor keep both under
  // one name.
  VaMDMaterial blue = red;
  blue.diffuse = VtPoint(0, 0, 1);
  s.addMaterial(blue);
  VaMDVertices pts;
  pts.name = "pts";
  s.addVertices(pts);
  VaMDVertices unnamed;
  s.addVertices(unnamed);
  VaMDBody b;
  b.name = "hand";
  // The largest 32-bit int, so an offset of just 1 would overflow.
  b.id = 2147483647;
  s.addBody(b);
  EXPECT_FALSE(r.mergeInclude(s, 1, "_L"));
  EXPECT_EQ(newestMessage(), "The id of body hand_L does not fit an integer once the offset is added.");
  EXPECT_EQ(r.findMaterial("skin_L")->diffuse.value().z, 1);  // added before the body checks
  s.bodies[0]->id = 5;
  // The target still holds what the refused merge added. Without a suffix to tell the two skins
  // apart, the incoming one gets a number, skin_2, and the body ID becomes 5 + 1 = 6.
  EXPECT_TRUE(r.mergeInclude(s, 1, nullptr));
  EXPECT_NE(r.findMaterial("skin_2"), nullptr);
  // The set name "pts" does not have the usual ending, so "_vertices" is appended. The unnamed set
  // checked next keeps its null name.
  EXPECT_NE(r.findVertices("pts_vertices"), nullptr);
  EXPECT_TRUE(r.vertices.last()->name.isNull());
  EXPECT_EQ(r.findBody("hand")->id.value(), 6);
}

// A graphic model with body 3 "arm" whose mesh flexes to bodies 3, 5 and 0.
void flexingModel(VaGraphicModelData& m) {
  // Creates body 0, which arm names as its parent and the third flex effect refers to.
  m.addReferenceSystemZero();
  m.createBody(3, 0, "arm", VtCoordSystem());
  m.createBody(5, 3, "hand", VtCoordSystem());
  VaMaterial skin;
  skin.id = 1;
  skin.name = "skin";
  m.addMaterial(skin);
  VaTMesh mesh;
  mesh.bodyId = 3;
  mesh.materialId = 1;
  mesh.vertices.setCount(3);
  // The three targets are the mesh's own body, another body and the reference system, so a merge
  // has to treat each kind correctly.
  mesh.vertices[0].addEffect(new VaVertexFlex2Effect(0.5f, 3));
  mesh.vertices[1].addEffect(new VaVertexFlex2Effect(0.5f, 5));
  mesh.vertices[2].addEffect(new VaVertexFlex2Effect(0.5f, 0));
  mesh.swapFlags.setCount(3, 0);
  m.addTMesh(3, mesh);
}

TEST_F(VaModelDescriptionFileTest, GraphicMerge) {
  VaGraphicModelData other;
  flexingModel(other);
  VaGraphicModelData r;
  r.addReferenceSystemZero();
  // An offset of 2 turns body 3 into 5 and body 5 into 7, and the flex targets must follow. Body 0
  // is shared by both models and stays 0, hence the expected 5, 7, 0.
  ASSERT_TRUE(r.merge(other, 2, nullptr));
  ASSERT_NE(r.bodies[5], nullptr);
  EXPECT_EQ(r.bodies[5]->name(), "arm");
  // The parent must be the body inside the merged model, not the one in the source model.
  EXPECT_EQ(r.bodies[7]->parent(), r.bodies[5]);
  ASSERT_EQ(r.tMeshes.count(), 1);
  std::vector<int> ids;
  // The cast relies on flexingModel giving each vertex exactly one effect, of this type.
  for (const VaVertex& v : r.tMeshes[0]->vertices)
    ids.push_back(static_cast<VaVertexFlex2Effect*>(v.effects[0])->bodyId);
  EXPECT_EQ(ids, (std::vector<int>{5, 7, 0}));
  EXPECT_EQ(r.materials.count(), 1);

  VaGraphicModelData clash;
  clash.addReferenceSystemZero();
  clash.createBody(9, 0, "arm", VtCoordSystem());
  // IDs 13 and 15 are free, so the name is the sole conflict. The next two calls add a suffix to
  // get past the name check and fail on the ID instead: 3 + 6 = 9 is taken, and 3 + 100000 =
  // 100003 is above the limit.
  EXPECT_FALSE(clash.merge(other, 10, nullptr));
  EXPECT_EQ(newestMessage(),
            "Using the specified body suffix ()  would result in a duplicate body name (arm).");
  EXPECT_FALSE(clash.merge(other, 6, "_x"));
  EXPECT_EQ(newestMessage(),
            "Using the specified body id offset (6) would result in a duplicate body id for body 9 (arm).");
  EXPECT_FALSE(clash.merge(other, 100000, "_y"));
  EXPECT_EQ(
      newestMessage(),
      "Using the specified body id offset (100000) would give body arm the id 100003, outside the range 1 to "
      "100000.");

  VaGraphicModelData renamed;
  renamed.addReferenceSystemZero();
  VaMaterial otherSkin;
  otherSkin.id = 4;
  otherSkin.name = "skin";
  otherSkin.setAttribute(VaMatDiffuseAttr(0, 1, 0));
  renamed.addMaterial(otherSkin);
  // The target already has a different "skin" with ID 4, so the incoming one becomes skin_s with
  // the next ID, 5. The mesh must be moved from material 1 to 5, or it would refer to the wrong
  // material.
  ASSERT_TRUE(renamed.merge(other, 0, "_s"));
  EXPECT_EQ(renamed.materialById(5)->name, "skin_s");
  EXPECT_EQ(renamed.tMeshes[0]->materialId, 5);
}

TEST_F(VaModelDescriptionFileTest, ReadFileVersion) {
  TempDir dir;
  const std::string path = dir.write("m.vgm", std::string(kHeader) + bodyBlock("arm"));
  float version = 0;
  // A local handler, separate from the global one. The final checks need both: the refused file
  // must be reported here and leave the global handler without an error.
  VtExceptionHandler handler;
  EXPECT_TRUE(VaModelDescription::readFileVersion(path.c_str(), &version, handler));
  EXPECT_EQ(version, 2.0f);
  // The version pointer is optional; a null one still gives the yes or no answer.
  EXPECT_TRUE(VaModelDescription::readFileVersion(path.c_str(), nullptr, handler));
  const std::string v1 = dir.write("v1.vgm", "Vyr Graphic Model File\nv1.30\n");
  EXPECT_FALSE(VaModelDescription::readFileVersion(v1.c_str(), &version, handler));
  EXPECT_TRUE(handler.hasError());
  EXPECT_FALSE(VtHasError());
}

}  // namespace
