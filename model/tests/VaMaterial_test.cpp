// Materials, textures, their equality and the "M" record.
#include "model/VaMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "model/VaPolygon.h"
#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaMaterialTest = ModelTest;

// The version has to be set before reading, because the reader refuses textures in files older
// than 1.10. Messages stay in the global handler, where the caller looks at them.
VaMaterial readMaterial(const std::string& text, float version = 1.30f) {
  VaMaterial m;
  m.fileVersion = version;
  readFrom(m, text);
  return m;
}

TEST_F(VaMaterialTest, WritesRecord) {
  VaMaterial m;
  m.name = "skin";
  EXPECT_EQ(writeOf(m), "M   0  skin\n0\n");
  VaMaterial unnamed;
  unnamed.id = 4;
  EXPECT_EQ(writeOf(unnamed), "M   4  material_4\n0\n");  // the name the reader gives it
  // The form feed is dropped on writing, which matches the reader: it also removes white space
  // inside a name.
  unnamed.name = "red\fplastic";
  EXPECT_EQ(writeOf(unnamed), "M   4  redplastic\n0\n");

  m.setAttribute(VaMatDiffuseAttr(0.8f, 0.8f, 0.8f));
  m.setAttribute(VaMatShininessAttr(60));
  m.transparent = true;
  // The transparency flag comes after the attributes under its own code 101, and only when it is
  // set; the records above have no such line.
  EXPECT_EQ(writeOf(m), "M   0  skin\n3   0.800000   0.800000   0.800000\n5   60.000000\n101 1\n0\n");
}

TEST_F(VaMaterialTest, ValuesNoReaderTakesAreNotWritten) {
  const float inf = INFINITY;
  struct Case {
    // Allocated in the table and deleted in the loop, once the material has taken its own copy.
    Va_MatAttr* attribute;
    const char* newest;
  } cases[] = {
      {new VaMatShininessAttr(inf), "Unable to write shininess attribute data."},
      {new VaMatAlphaAttr(-inf), "Unable to write alpha attribute data."},
      {new VaMatDiffuseAttr(0, NAN, 0), "Unable to write diffuse attribute data."},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.newest);
    VtGlobalExceptionHandler().clear();
    VaMaterial m;
    m.setAttribute(*c.attribute);
    delete c.attribute;
    const std::string text = writeOf(m);
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    // The newest message comes first: the attribute that failed, then the cause. "E " marks an
    // error, as opposed to a warning.
    EXPECT_EQ(chain(),
              (std::vector<std::string>{"E " + std::string(c.newest), "E Invalid floating point value."}));
  }
}

TEST_F(VaMaterialTest, WriteLeavesFixedNotation) {
  VaMaterial m;
  m.name = "a";
  std::ostringstream out;
  m.write(out);
  // A fresh stream would print 0.5 here. The six decimals show that write() leaves the caller's
  // stream in fixed notation, which affects whatever is printed next.
  out << 0.5f;
  EXPECT_EQ(out.str(), "M   0  a\n0\n0.500000");
}

TEST_F(VaMaterialTest, ReadErrors) {
  struct Case {
    const char* text;
    float version;
    const char* newest;
  };
  // Version 0.00 counts as older than 1.10 and is refused too. Codes 6, 8 and -3 are rejected
  // although 5 and 7 are known, so the check is not a simple range. A bare newline inside a quoted
  // file name ends the name with an error, and a record needs its closing 0.
  const Case cases[] = {
      {"1 tex\n100 1 \"a.rgb\" -1\n0\n", 1.00f,
       "The data file version (1.00) does not support textures. Support for textures began with version "
       "1.10."},
      {"1 tex\n100 1 \"a.rgb\" -1\n0\n", 0.0f,
       "The data file version (0.00) does not support textures. Support for textures began with version "
       "1.10."},
      {"1 a\n3 1 1 1\n6 1\n0\n", 1.30f, "Unknown material attribute 6."},
      {"1 a\n8\n", 1.30f, "Unknown material attribute 8."},
      {"1 a\n-3\n", 1.30f, "Unknown material attribute -3."},
      {"1 a\n3 1 x\n", 1.30f, "Unable to read material diffuse attribute."},
      {"1 a\n7 y\n", 1.30f, "Unable to read material alpha attribute."},
      // Beyond the float range, as the colours refuse it.
      {"1 a\n5 1e39\n0\n", 1.30f, "Unable to read material shininess attribute."},
      {"1 a\n7 -1e39\n0\n", 1.30f, "Unable to read material alpha attribute."},
      {"1 a\n3 1e39 0 0\n0\n", 1.30f, "Unable to read material diffuse attribute."},
      {"1 a\n", 1.30f, "Unable to read material attribute type."},
      {"x", 1.30f, "Unable to read id."},
      {"1 t\n100 1 \"a\nb\" -1\n0\n", 1.30f, "Unable to read texture data."},
      {"1 t\n100 2\n0\n", 1.30f, "Unable to read texture data."},
      {"1 t\n100 9\n0\n", 1.30f, "Unable to read texture data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    // The returned material is ignored; only the messages it leaves behind matter.
    readMaterial(c.text, c.version);
    EXPECT_EQ(newestMessage(), c.newest);
  }
}

TEST_F(VaMaterialTest, TextureMessagesStandBelowContext) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 t\n100 1 \"a\nb\" -1\n0\n", "Unterminated texture file name."},
      {"1 t\n100 2\n0\n", "Explicit texture images not implemented."},
      {"1 t\n100 9\n0\n", "Unknown texture image specification."},
      {"1 t\n100 1 \"a\" 3 x", "Unable to read texture parameter type."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    VtGlobalExceptionHandler().clear();
    VaMaterial m = readMaterial(c.first);
    const auto messages = pvtest::messages();
    // Stops the test before the indexing below if the cause is missing.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Unable to read texture data.");
    EXPECT_EQ(messages[1], c.second);
    EXPECT_EQ(m.textures.count(), 1);  // kept whether or not it was read without fault
  }
}

TEST_F(VaMaterialTest, ReadsFields) {
  // The name loses its inner blanks as well. Two diffuse entries and one alpha make three
  // attributes, while 101 sets the flag instead of adding a fourth. Any nonzero value such as 5
  // sets it, and it is written back as 1.
  VaMaterial a = readMaterial("12  red  plastic \n3 0.1 0.2 0.3\n3 0.4 0.5 0.6\n7 0.5\n101 5\n0\n");
  EXPECT_TRUE(chain().empty());
  EXPECT_EQ(a.id, 12);
  EXPECT_EQ(a.name, "redplastic");
  EXPECT_EQ(a.attributes.count(), 3);  // duplicates stay
  EXPECT_TRUE(a.transparent);
  EXPECT_NE(writeOf(a).find("101 1\n0\n"), std::string::npos);

  // A missing or blank name is replaced by "material_" and the id.
  EXPECT_EQ(readMaterial("12\n0\n").name, "material_12");
  EXPECT_EQ(readMaterial("12   \n0\n").name, "material_12");
  EXPECT_FALSE(readMaterial("1 a\n101 0\n0\n").transparent);
}

TEST_F(VaMaterialTest, ReadsTextureNames) {
  struct Case {
    const char* text;
    const char* name;
  };
  // Single and double quotes both work. A backslash lets a quote or a newline into the name, and
  // numbers between the name and the closing -1, such as 3 4, are read past.
  const Case cases[] = {
      {"1 t\n100 1 'tex.rgb' 3 4 -1\n0\n", "tex.rgb"},
      {"1 t\n100 1 \"tex.rgb\"\n-1\n0\n", "tex.rgb"},
      {"1 t\n100 1 'it\\'s.rgb' -1\n0\n", "it's.rgb"},
      {"1 t\n100 1 'two\\\nlines' -1\n0\n", "two\nlines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    VaMaterial m = readMaterial(c.text);
    EXPECT_TRUE(chain().empty());
    // Must hold before textures[0] is used.
    ASSERT_EQ(m.textures.count(), 1);
    EXPECT_EQ(m.textures[0].imageFile, c.name);
    EXPECT_EQ(m.textures[0].imageKind, 0);
  }
  EXPECT_TRUE(readMaterial("1 t\n100 1 ''\n-1\n0\n").textures[0].imageFile.isEmpty());
}

TEST_F(VaMaterialTest, TextureNamesSurviveWriteAndRead) {
  VaMaterial m;
  m.id = 2;
  m.name = "t";
  VaTexture t;
  // Holds the characters that need escaping: a backslash, double quotes and a newline.
  t.imageFile = "dir\\a \"quoted\"\nname.rgb";
  t.textureType = 2;
  t.unit = 3;
  t.alphaImageFile = "alpha.rgb";
  m.textures.append(t);
  const std::string text = writeOf(m);
  // The writer puts a backslash before each of them, so the newline appears in the file as a
  // backslash at the end of a line. Without that the reader would report an unterminated name.
  EXPECT_NE(text.find("100 1 \"dir\\\\a \\\"quoted\\\"\\\nname.rgb\"\n-1\n"), std::string::npos) << text;
  std::istringstream in(text);
  char letter;
  in >> letter;
  VaMaterial back;
  // A version below 1.10 would make the reader refuse the texture.
  back.fileVersion = 1.30f;
  back.read(in);
  EXPECT_TRUE(chain().empty());
  ASSERT_EQ(back.textures.count(), 1);
  EXPECT_EQ(back.textures[0].imageFile, t.imageFile);
  // What the record does not hold comes back as new.
  EXPECT_EQ(back.textures[0].textureType, 0);
  EXPECT_EQ(back.textures[0].unit, -1);
  EXPECT_TRUE(back.textures[0].alphaImageFile.isNull());
}

TEST_F(VaMaterialTest, ExplicitImageWritesPlaceholder) {
  VaTexture t;
  t.imageKind = 1;
  std::ostringstream out;
  t.writeSpec(out);
  // Image kind 1 is written as code 2, just as kind 0 is written as 1. The reader reports code 2
  // as not implemented, so such a texture cannot be read back.
  EXPECT_EQ(out.str(), "100 2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n-1\n");
}

TEST_F(VaMaterialTest, Equality) {
  VaMaterial a;
  a.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  a.setAttribute(VaMatAlphaAttr(0.5f));
  VaMaterial b(a);
  b.id = 9;
  b.name = "other";
  // Id and name play no part in equality.
  EXPECT_TRUE(a == b);

  VaMaterial reordered;
  reordered.setAttribute(VaMatAlphaAttr(0.5f));
  reordered.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  // The same attributes in another order are not equal, because the lists are compared in
  // sequence.
  EXPECT_FALSE(a == reordered);

  VaMaterial twoDiffuse;
  twoDiffuse.setAttribute(VaMatDiffuseAttr(0, 1, 0));
  twoDiffuse.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  VaMaterial onlySecond;
  onlySecond.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  // setAttribute() adds to the list even when the slot is taken, so both diffuse colours count in
  // the comparison.
  EXPECT_EQ(twoDiffuse.attributes.count(), 2);
  EXPECT_FALSE(twoDiffuse == onlySecond);

  VaMaterial withNan;
  withNan.setAttribute(VaMatShininessAttr(std::nanf("")));
  VaMaterial nanCopy(withNan);
  // NaN differs from itself, so a material that holds one is unequal even to its own copy.
  EXPECT_FALSE(withNan == nanCopy);

  b.transparent = true;
  EXPECT_FALSE(a == b);
}

TEST_F(VaMaterialTest, AssignmentReplacesAttributes) {
  VaMaterial a;
  a.setAttribute(VaMatDiffuseAttr(1, 0, 0));
  VaMaterial b;
  b.setAttribute(VaMatEmissionAttr(0, 0, 1));
  b.setAttribute(VaMatEmissionAttr(0, 1, 1));
  b = a;
  // Both emission entries are gone: assignment replaces the old list instead of adding to it.
  EXPECT_EQ(b.attributes.count(), 1);
  EXPECT_TRUE(a == b);
  auto* d = dynamic_cast<VaMatDiffuseAttr*>(b.attributeOfSlot(VA_DIFFUSE_SLOT));
  ASSERT_NE(d, nullptr);
  // The pointers must differ, as each material needs its own attribute objects. The cast brings
  // both sides to the base type for the comparison.
  EXPECT_NE(static_cast<Va_MatAttr*>(d), a.attributeOfSlot(VA_DIFFUSE_SLOT));
}

TEST_F(VaMaterialTest, FindMatchingMaterialComparesTexturesWhenAsked) {
  VaMaterial want;
  want.setAttribute(VaMatDiffuseAttr(0.5f, 0.5f, 0.5f));
  VaTexture tex;
  tex.imageFile = "a.rgb";
  want.textures.append(tex);

  // The copies differ from the wanted material in id and, for two of them, in textures, so each
  // search can turn on the textures alone.
  VaMaterial noTexture(want);
  noTexture.id = 1;
  noTexture.textures.clear();
  VaMaterial otherTexture(want);
  otherTexture.id = 2;
  otherTexture.textures[0].imageFile = "b.rgb";
  VaMaterial full(want);
  full.id = 3;
  VaMaterial unequal;
  unequal.id = 4;

  VtList<VaMaterial*> list;
  for (VaMaterial* m : {&unequal, &noTexture, &otherTexture, &full}) list.append(m);
  // Without textures three entries match, and the first in list order is returned.
  EXPECT_EQ(VaFindMatchingMaterial(list, want, false), &noTexture);
  // With textures the missing image and "b.rgb" both rule an entry out, which leaves the last one.
  EXPECT_EQ(VaFindMatchingMaterial(list, want, true), &full);
  VtList<VaMaterial*> none;
  none.append(&unequal);
  EXPECT_EQ(VaFindMatchingMaterial(none, want, false), nullptr);
}

TEST_F(VaMaterialTest, PackWritesCodeAndValues) {
  float buffer[8];
  VaMatSpecularAttr s(0.1f, 0.2f, 0.3f);
  // One float for the code and three for the colour, with the returned pointer behind them. The
  // alpha attribute below needs only two.
  EXPECT_EQ(s.pack(buffer), buffer + 4);
  EXPECT_EQ(buffer[0], 4.0f);
  EXPECT_EQ(buffer[3], 0.3f);
  VaMatAlphaAttr a(0.25f);
  EXPECT_EQ(a.pack(buffer), buffer + 2);
  EXPECT_EQ(buffer[0], 7.0f);
  EXPECT_EQ(buffer[1], 0.25f);
}

}  // namespace
