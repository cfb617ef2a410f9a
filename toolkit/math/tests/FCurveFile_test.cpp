/*
 * Checks how keys travel between curves, key records and the block text of curve files. The writer
 * is tested against exact text, the reader against good and broken input, including the chain of
 * messages it leaves. Round trips go through strings and through files in a temporary directory,
 * from VtFCurve by getKeys() into a VtFCurveFile and back by setKeys(). Some tests pin down what
 * those two conversions merge or drop.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"
#include "toolkit/math/VtFCurve.h"
#include "toolkit/math/VtFCurveFile.h"

namespace {

using pvtest::chain;

class FCurveFileTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

std::string body(const VtFCurve& c) {
  std::ostringstream out;
  c.write(out);
  return out.str();
}

TEST_F(FCurveFileTest, AFlatKeyIsSevenLines) {
  VtFCurve c;
  c.addKey(VtTangentFlat, nullptr, 0.0f, 2.0f);
  EXPECT_EQ(body(c),
            "KEY {\n"
            "  TIME: 0\n"
            "  VALUE: 2\n"
            "  TANGENTS {\n"
            "    TYPE: flat\n"
            "  }\n"
            "}\n");
}

TEST_F(FCurveFileTest, ABrokenKeyWritesInAndOutBlocks) {
  VtFCurveFile file;
  VtTangentSpec spec;
  // The two sides now get blocks of their own, and only the fixed one has a VALUE line, as the
  // linear slope follows from the keys.
  spec.unified = false;
  spec.inType = VtTangentFixed;
  spec.inValue = 0.5f;
  spec.outType = VtTangentLinear;
  file.setKeys({VtFCurveFileKey{1.5f, -3.0f, spec}});
  std::ostringstream out;
  // The second argument is the nesting depth, two spaces to a level.
  file.writeBody(out, 1);
  EXPECT_EQ(out.str(),
            "  KEY {\n"
            "    TIME: 1.5\n"
            "    VALUE: -3\n"
            "    TANGENTS {\n"
            "      IN {\n"
            "        TYPE: fixed\n"
            "        VALUE: 0.5\n"
            "      }\n"
            "      OUT {\n"
            "        TYPE: linear\n"
            "      }\n"
            "    }\n"
            "  }\n");
}

TEST_F(FCurveFileTest, NameLineOnlyForANonNullName) {
  // A new file has a null name and no keys, so it writes nothing. An empty name is still a name
  // and gets its line.
  VtFCurveFile file;
  std::ostringstream none;
  file.writeBody(none, 0);
  EXPECT_EQ(none.str(), "");
  file.setName("");
  std::ostringstream empty;
  file.writeBody(empty, 0);
  EXPECT_EQ(empty.str(), "NAME: \n");
}

TEST_F(FCurveFileTest, WriteThenReadGivesTheSameFile) {
  VtFCurveFile file;
  file.setName("hips.y");
  VtTangentSpec broken;
  broken.unified = false;
  broken.inType = VtTangentFlat;
  broken.outType = VtTangentFixed;
  broken.outValue = -0.25f;
  VtTangentSpec fixed;
  fixed.inType = fixed.outType = VtTangentFixed;
  fixed.inValue = fixed.outValue = 1.5f;
  file.setKeys({{0.0f, 1.0f, VtTangentSpec()}, {2.5f, 3.25f, broken}, {4.0f, -1.0f, fixed}});
  std::ostringstream out;
  ASSERT_TRUE(file.write(out));
  EXPECT_EQ(out.str().substr(0, 32), "Zentu Studios FCurve File\nv1.00\n");

  // The string is named to keep its characters alive while the stream may read them; out.str()
  // itself is a temporary that ends with its statement.
  std::string text = out.str();
  VtISStream in(text.c_str());
  VtFCurveFile back;
  ASSERT_TRUE(back.read(in));
  EXPECT_TRUE(back == file);
  EXPECT_STREQ(back.name().chars(), "hips.y");
  EXPECT_TRUE(chain().empty());
}

TEST_F(FCurveFileTest, ReadingTheBody) {
  struct Case {
    const char* text;
    bool ok;
    // Listed from the outer section down to the actual cause.
    std::vector<std::string> messages;
  } cases[] = {
      {"KEY {\n  TIME: 1\n  VALUE: 2\n}\n", true, {}},
      {"KEY {\n  TIME: 1\n  VALUE: 2\n  TANGENTS {\n    TYPE: curvy\n  }\n}\n",
       false,
       {"E Unable to read KEY section.", "E Unable to read TANGENTS section.",
        "E Unexpected value of curvy for TYPE."}},
      {"KEY {\n  VALUE: 2\n}\n", false, {"E Unable to read KEY section.", "E No TIME specified."}},
      {"KEY {\n  TIME: 2\n}\n", false, {"E Unable to read KEY section.", "E No VALUE specified."}},
      {"KEY {\n  TIME: x\n  VALUE: 2\n}\n",
       false,
       {"E Unable to read KEY section.", "E Unable to read value for TIME.",
        "E Invalid floating point value."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VtFCurveFile file;
    // The old name and the key at time 9 show what a read changes: success replaces the keys
    // rather than adding to them, failure leaves them, and the name stays in either case, as no
    // text here has a NAME line.
    file.setName("before");
    file.setKeys({{9.0f, 9.0f, VtTangentSpec()}});
    VtISStream in(c.text);
    EXPECT_EQ(file.readBody(in), c.ok) << c.text;
    EXPECT_EQ(chain(), c.messages) << c.text;
    if (c.ok) {
      ASSERT_EQ(file.keys().size(), 1u);
      EXPECT_EQ(file.keys()[0].time, 1.0f);
      // A key without tangents is a unified spline key.
      EXPECT_TRUE(file.keys()[0].tangents == VtTangentSpec());
    } else {
      ASSERT_EQ(file.keys().size(), 1u);  // unchanged
      EXPECT_EQ(file.keys()[0].time, 9.0f);
    }
    EXPECT_STREQ(file.name().chars(), "before");
  }
}

TEST_F(FCurveFileTest, LoadReportsWhatWentWrongAndKeepsTheFile) {
  pvtest::TempDir dir;
  std::string path = dir.write("bad.fcv", "Zentu Studios FCurve File\nv1.00\nKEY {\n  VALUE: 2\n}\n");
  VtFCurveFile file;
  file.setName("old");
  EXPECT_FALSE(file.load(path.c_str()));
  EXPECT_EQ(chain(), (std::vector<std::string>{"E Unable to read \"" + path + "\".",
                                               "E Unable to read KEY section.", "E No TIME specified."}));
  EXPECT_STREQ(file.name().chars(), "old");
}

TEST_F(FCurveFileTest, SaveLoadAndHeaderTest) {
  pvtest::TempDir dir;
  std::string path = dir.file("walk.fcv");
  VtFCurve curve;
  curve.addKey(VtTangentSpline, nullptr, 0.0f, 0.0f);
  curve.addKey(VtTangentLinear, nullptr, 1.0f, 2.0f);
  curve.addKey(VtTangentFixed, nullptr, 3.0f, 1.0f);
  curve.setSlope(2, VtSideBoth, 0.5f);
  VtFCurveFile file;
  curve.getKeys(file);
  file.setName("walk");
  ASSERT_TRUE(file.save(path.c_str()));
  EXPECT_TRUE(VtIsFCurveFile(path.c_str(), VtGlobalExceptionHandler()));

  VtFCurveFile loaded;
  ASSERT_TRUE(loaded.load(path.c_str()));
  // Slopes of sides that are not fixed are not stored.
  EXPECT_EQ(loaded.keys().size(), 3u);
  EXPECT_STREQ(loaded.name().chars(), "walk");
  VtFCurve back;
  // back has the same default flat ends as curve, so the outer slopes agree again once the keys
  // are set.
  back.setKeys(loaded);
  EXPECT_TRUE(back == curve);
  EXPECT_TRUE(chain().empty());

  std::string other = dir.write("other.txt", "Vyr Project File\nv3.00\n");
  EXPECT_FALSE(VtIsFCurveFile(other.c_str(), VtGlobalExceptionHandler()));
  // Cleared so that the last check speaks for the missing file alone, which is no error but simply
  // not a curve file.
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(VtIsFCurveFile(dir.file("missing.fcv").c_str(), VtGlobalExceptionHandler()));
  EXPECT_TRUE(chain().empty());
}

TEST_F(FCurveFileTest, TypeAtTheTopAfterInDiffersBetweenTheTwoReaders) {
  // The order counts: IN breaks the record first, then TYPE at the top applies to it. Both readers
  // get this content, the first one inside a KEY block.
  const char text[] = "IN {\n  TYPE: flat\n}\nTYPE: fixed\n";
  // The f-curve file's reader keeps the tangent record broken.
  std::string key = std::string("KEY {\n  TIME: 0\n  VALUE: 0\n  TANGENTS {\n") +
                    "    IN {\n      TYPE: flat\n    }\n" + "    TYPE: fixed\n  }\n}\n";
  VtISStream fileIn(key.c_str());
  VtFCurveFile file;
  ASSERT_TRUE(file.readBody(fileIn));
  ASSERT_EQ(file.keys().size(), 1u);
  // TYPE has overwritten both sides, flat included, but has not joined them.
  EXPECT_FALSE(file.keys()[0].tangents.unified);
  EXPECT_EQ(file.keys()[0].tangents.inType, VtTangentFixed);
  EXPECT_EQ(file.keys()[0].tangents.outType, VtTangentFixed);

  // The capture project's reader makes the record unified again.
  VtTangentReading r{false, 0, 0, 0, 0.0f, 0.0f, 0.0f};
  VtISStream projectIn(text);
  ASSERT_TRUE(VtReadTangents(projectIn, &r, 3, VtGlobalExceptionHandler()));
  EXPECT_TRUE(r.unified);
  EXPECT_EQ(r.type, VtTangentFixed);
  EXPECT_EQ(r.inType, VtTangentFlat);
}

TEST_F(FCurveFileTest, PointTangentsReadBackWhatIsWritten) {
  VtPointTangentSpec spec;
  spec.unified = false;
  spec.inType = VtTangentFixed;
  spec.inValue = VtPoint(1, -2, 0.5f);
  spec.outType = VtTangentSpline;
  std::ostringstream out;
  // Nested blocks are indented deeper during the write, and the caller's string must come back as
  // it was.
  VtStr indent("  ");
  VtWritePointTangents(out, spec, indent);
  EXPECT_STREQ(indent.chars(), "  ");
  EXPECT_EQ(out.str(),
            "  TANGENTS {\n    IN {\n      TYPE: fixed\n      VALUE: 1 -2 0.5\n    }\n"
            "    OUT {\n      TYPE: spline\n    }\n  }\n");
  // The content of the block, as a tag reader hands it over.
  VtISStream in("IN {\nTYPE: fixed\nVALUE: 1 -2 0.5\n}\nOUT {\nTYPE: spline\n}\n");
  VtPointTangentReading r{false, 0, 0, 0, VtPoint(), VtPoint(), VtPoint()};
  ASSERT_TRUE(VtReadPointTangents(in, &r, 3, VtGlobalExceptionHandler()));
  EXPECT_TRUE(r.toSpec() == spec);

  // A point needs three numbers. Only the outermost message is compared.
  VtISStream bad("VALUE: 1 2\n");
  EXPECT_FALSE(VtReadPointTangents(bad, &r, 3, VtGlobalExceptionHandler()));
  EXPECT_EQ(chain().front(), "E Unable to read value for VALUE.");
}

TEST_F(FCurveFileTest, RepeatedTimesMergeIntoOneKey) {
  const char text[] =
      "KEY {\n  TIME: 1\n  VALUE: 2\n  TANGENTS {\n    TYPE: fixed\n    VALUE: 3\n  }\n}\n"
      "KEY {\n  TIME: 1\n  VALUE: 5\n  TANGENTS {\n    TYPE: flat\n  }\n}\n";
  VtISStream in(text);
  VtFCurveFile file;
  // The file keeps both records; they merge in setKeys(), where the later one wins with its value
  // and its tangents. addKey() at an existing time, by contrast, leaves the tangents alone.
  ASSERT_TRUE(file.readBody(in));
  EXPECT_EQ(file.keys().size(), 2u);
  VtFCurve c;
  c.setKeys(file);
  ASSERT_EQ(c.keyCount(), 1);
  EXPECT_EQ(c.keyValue(0), 5.0f);
  EXPECT_EQ(c.tangentType(0, VtSideBoth), VtTangentFlat);
}

TEST_F(FCurveFileTest, EndKeysUnderAnEndOverrideTakeTheirInnerSide) {
  VtFCurve c;  // flat ends
  c.addKey(VtTangentSpline, nullptr, 0.0f, 0.0f);
  c.addKey(VtTangentSpline, nullptr, 1.0f, 1.0f);
  c.addKey(VtTangentSpline, nullptr, 2.0f, 3.0f);
  // Flat ends override the outer side of the first and last key, which then differs from the inner
  // spline side. Only the middle key has two like sides.
  EXPECT_FALSE(c.isTangentSpecUnified(0));
  EXPECT_TRUE(c.isTangentSpecUnified(1));
  EXPECT_FALSE(c.isTangentSpecUnified(2));
  VtFCurveFile file;
  c.getKeys(file);
  ASSERT_EQ(file.keys().size(), 3u);
  for (const VtFCurveFileKey& k : file.keys()) {
    // getKeys() stores the inner side's type for both sides, so the override itself does not reach
    // the key records.
    EXPECT_TRUE(k.tangents.unified);
    EXPECT_EQ(k.tangents.inType, VtTangentSpline);
  }
  // The slope through the neighbours: (3 - 0) / (2 - 0) = 1.5.
  EXPECT_EQ(file.keys()[1].tangents.inValue, 1.5f);

  // A flat key under flat ends is in unified form; a fixed override never is.
  VtFCurve flat;
  // Both sides of a lone key are outer, so the end type governs the two of them; with the override
  // off, the key's own flat type counts again.
  flat.addKey(VtTangentFlat, nullptr, 0.0f, 2.0f);
  EXPECT_TRUE(flat.isTangentSpecUnified(0));
  flat.setEndTangentType(VtTangentFixed);
  EXPECT_FALSE(flat.isTangentSpecUnified(0));
  flat.setEndTangentType(VtTangentNone);
  EXPECT_TRUE(flat.isTangentSpecUnified(0));
}

}  // namespace
