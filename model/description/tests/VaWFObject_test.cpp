/*
 * Parses object text into a VaWFObject and compares its vertices, elements, groups and free-form
 * curves, along with the full list of reported messages, against expected values. The fixture's
 * parse helper empties the handler and the object first, keeps the parser's result in ok, and
 * returns the messages oldest first, so a cause stands before the message that wraps it. Writing
 * is checked mainly by a round trip: the written text is read into a second object, whose own text
 * must be identical. Line elements, faces and curves follow different rules for checking indices,
 * and separate tests pin those down.
 */
#include "model/description/VaWFObject.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class VaWFObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Parses text into obj; the messages, oldest first.
  std::vector<std::string> parse(const std::string& text, bool skipNormals = false) {
    // Emptying both here lets a test call parse repeatedly, with each call judged on its own text.
    // Whatever a test wants to keep from an earlier call must be copied out before the next.
    VtGlobalExceptionHandler().clear();
    obj.clear();
    std::istringstream in(text);
    ok = obj.parse(in, skipNormals);
    return pvtest::messagesOldestFirst(VtGlobalExceptionHandler());
  }
  std::string written(const VaWFObject& o) const {
    std::ostringstream out;
    o.write(out);
    return out.str();
  }

  VaWFObject obj;
  bool ok = false;
};

using Messages = std::vector<std::string>;
using Ints = std::vector<int>;

// A plain vector can be compared with a brace list and is printed element by element when a check
// fails.
Ints ints(const VtDArray<int>& a) { return Ints(a.begin(), a.end()); }

TEST_F(VaWFObjectTest, NothingSupportedIsAnError) {
  // Comments, mtllib and usemtl do not count as content, so a text made only of them is refused
  // like an empty one. A single named group is enough to be accepted.
  for (const char* text : {"", "# only a comment\n", "mtllib a.mtl\nusemtl skin\n# c\n"}) {
    EXPECT_EQ(parse(text), Messages{"No supported OBJ format keywords encountered."}) << text;
    EXPECT_FALSE(ok);
  }
  EXPECT_EQ(parse("g body\n"), Messages{});
  EXPECT_TRUE(ok);
}

TEST_F(VaWFObjectTest, ReadsVertices) {
  // A missing z becomes 0 and a fourth coordinate is dropped, so the second vertex is 4, 5, 6. The
  // indented v line is skipped, which is why two vertices are expected and not three.
  EXPECT_EQ(parse("v 1 2\nv  4\t5   6 7\nvt 0.5 0.25\nvn 0 0 1\n  v 9 9 9\n"), Messages{});
  ASSERT_EQ(obj.vertices.count(), 2);
  EXPECT_EQ(obj.vertices[0].z, 0);
  EXPECT_EQ(obj.vertices[1].x, 4);
  EXPECT_EQ(obj.vertices[1].z, 6);
  // Vertices read before any g line belong to the group "[ungrouped]", while texture vertices
  // carry no groups at all.
  EXPECT_STREQ(obj.vertices[0].groups[0]->name.chars(), "[ungrouped]");
  ASSERT_EQ(obj.textureVertices.count(), 1);
  EXPECT_EQ(obj.textureVertices[0].groups.count(), 0);
  EXPECT_EQ(obj.normals.count(), 1);

  // A failure leaves two messages, the reader's cause and then the statement it broke. The vn line
  // below gives the same first message as v and differs only in the second.
  EXPECT_EQ(parse("v x\n"), (Messages{"Unable to read vertex coordinates.", "Unable to read vertex."}));
  EXPECT_EQ(parse("vn\n"), (Messages{"Unable to read vertex coordinates.", "Unable to read normal."}));
  EXPECT_EQ(parse("v 1 2 3\nvn 0 0 1\nvn 0 1 0\nf 1//-1\n", true),
            (Messages{"Invalid normal index \"-1\".", "Unable to read element."}));
  // With skipNormals set the vn lines are passed over without being stored, so a relative normal
  // index has nothing to count back from and -1 is refused.
  EXPECT_EQ(obj.normals.count(), 0);
}

TEST_F(VaWFObjectTest, ReadsFaces) {
  EXPECT_EQ(parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n"
                  "f -1 -2 -3\nf 1/1 2 3/2\nfo 1//1 2//1 3//1\nf 1/1/1 2/2/1 \\\n 3/1/1\n"),
            Messages{});
  ASSERT_EQ(obj.elements.count(), 4);
  // Negative indices count back from the vertices read so far and are stored as positive ones:
  // with three vertices, -1 becomes 3, -2 becomes 2 and -3 becomes 1.
  EXPECT_EQ(ints(obj.elements[0]->vertexIndices), (Ints{3, 2, 1}));
  EXPECT_EQ(obj.elements[0]->kind, 2);
  // The corner without a texture index is stored as 0, which keeps the array in step with the
  // vertices; real indices start at 1. If no corner names a normal, that array stays empty.
  EXPECT_EQ(ints(obj.elements[1]->textureIndices), (Ints{1, 0, 2}));
  EXPECT_EQ(obj.elements[1]->normalIndices.count(), 0);
  EXPECT_EQ(ints(obj.elements[2]->normalIndices), (Ints{1, 1, 1}));
  // A backslash right before the newline joins the lines, so the third corner is taken from the
  // next one.
  EXPECT_EQ(obj.elements[3]->vertexCount, 3);
  // Two backslashes do not continue the line: they are read as indices.
  EXPECT_EQ(parse("v 0 0 0\nf 1 \\\\\n1\n"),
            (Messages{"Illegal character '\\' encountered in element entry.", "Unable to read element."}));
}

TEST_F(VaWFObjectTest, FaceErrors) {
  const std::string two = "v 0 0 0\nv 1 0 0\n";
  // The cases fall into two kinds. Zero, a count back past the first vertex (-3 with two vertices)
  // and numbers too large to hold are refused while the index is read, and the message quotes the
  // text as written. A positive index that is merely too high is found later, and its message
  // counts from zero, so index 3 is reported as 2.
  struct Case {
    std::string text;
    Messages messages;
  } cases[] = {
      {two + "f 1 2 3\n",
       {"Element references coordinate index 2, which does not exist.",
        "Unable to read face element from group  [ungrouped]."}},
      {two + "g a b\nf 1 2 3\n",
       {"Element references coordinate index 2, which does not exist.",
        "Unable to read face element from groups  a b."}},
      {two + "f 0 1 2\n", {"Invalid vertex index \"0\".", "Unable to read element."}},
      {two + "f -3 1 2\n", {"Invalid vertex index \"-3\".", "Unable to read element."}},
      {two + "f 1 2 99999999999\n", {"Invalid vertex index \"99999999999\".", "Unable to read element."}},
      {two + "f 1 2 -9999999999999999999999\n",
       {"Invalid vertex index \"-9999999999999999999999\".", "Unable to read element."}},
      {two + "f 1 x\n", {"Illegal character 'x' encountered in element entry.", "Unable to read element."}},
      {two + "f 1 -\n", {"Unable to read vertex index for element.", "Unable to read element."}},
      {two + "f 1/a 2\n", {"Error reading element", "Unable to read element."}},
      {two + "f 1/-1 2\n", {"Invalid texture index \"-1\".", "Unable to read element."}},
      {two + "f 1/ 2\n", {"Error reading element", "Unable to read element."}},
      {two + "f 1// 2\n", {"Unable to read normal coordinate index for element.", "Unable to read element."}},
      {two + "l 1 2\\ 3\n",
       {"Illegal character '\\' encountered in element entry.", "Unable to read element."}},
      {two + "end\n", {"Invalid keyword \"end\" encountered."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.text), c.messages) << c.text;
    EXPECT_FALSE(ok);
    // A failure keeps what came before it: both vertices remain, but the broken element is not
    // added.
    EXPECT_EQ(obj.vertices.count(), 2);
    EXPECT_EQ(obj.elements.count(), 0) << c.text;
  }
}

TEST_F(VaWFObjectTest, LinesUseTheStreamAndAreNotChecked) {
  // The object has a single vertex, yet 7 and 8 are accepted, because line elements are not
  // checked against the vertex count as faces are. Relative indices are still resolved: -1 becomes
  // 1.
  EXPECT_EQ(parse("v 0 0 0\nl 1 7 \\\n 8\nl -1 1"), Messages{});
  ASSERT_EQ(obj.elements.count(), 2);
  EXPECT_EQ(obj.elements[0]->kind, 1);
  EXPECT_EQ(ints(obj.elements[0]->vertexIndices), (Ints{1, 7, 8}));
  // The end of the input ends the last line.
  EXPECT_EQ(ints(obj.elements[1]->vertexIndices), (Ints{1, 1}));
}

TEST_F(VaWFObjectTest, GroupsAndMaterials) {
  // The library name runs to the end of the line, inner blank included, with the trailing blanks
  // cut. The two blanks in "g a  c" enclose an empty word, which becomes a group with an empty
  // name.
  EXPECT_EQ(parse("mtllib a b.mtl  \ng a b\nv 0 0 0\ng a\nv 1 1 1\ng a  c\nusemtl\nskin\nusemtl skin\n"
                  "usemtl bone\ng\nv 2 2 2\nf 1 2 3\n"),
            Messages{});
  EXPECT_STREQ(obj.materialLibrary.chars(), "a b.mtl");
  std::vector<std::string> names;
  for (VaWFGroup* g : obj.groups) names.push_back(g->name.chars());
  // Groups stand in the order of their first appearance, with "[ungrouped]" ahead of them although
  // its only vertex comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"[ungrouped]", "a", "b", "", "c"}));
  EXPECT_EQ(obj.vertices[0].groups.count(), 2);
  // Naming a group again finds the existing one, so both vertices point to the same VaWFGroup
  // object. Code may compare groups by pointer within one object.
  EXPECT_EQ(obj.vertices[1].groups[0], obj.vertices[0].groups[0]);
  // A g line without names switches back to "[ungrouped]".
  EXPECT_STREQ(obj.vertices[2].groups[0]->name.chars(), "[ungrouped]");
  ASSERT_EQ(obj.materialNames.count(), 2);
  EXPECT_STREQ(obj.materialNames[0].chars(), "skin");
  EXPECT_STREQ(obj.elements[0]->materialName.chars(), "bone");
}

TEST_F(VaWFObjectTest, LongLinesAreSkippedWhole) {
  const std::string longComment = "# " + std::string(300, 'x') + " v 1 1 1\n";
  // The third coordinate lies behind a hundred blanks and is not picked up, so the count below is
  // 2. The rest of the line, with its face-like text, must vanish with it.
  const std::string longVp = "vp 0.5 0.25 " + std::string(100, ' ') + "0.125 f 1 2 3\n";
  EXPECT_EQ(parse(longComment + "stech " + std::string(100, 'y') + " v 5 5 5\n" + longVp + "v 1 2 3\n"),
            Messages{});
  // One vertex means that the v texts at the ends of the long comment and the long stech line were
  // not read as statements.
  EXPECT_EQ(obj.vertices.count(), 1);
  ASSERT_EQ(obj.paramVertices.count(), 1);
  EXPECT_EQ(obj.paramVertices[0]->coordinateCount, 2);
  EXPECT_EQ(obj.elements.count(), 0);
}

TEST_F(VaWFObjectTest, WritesFacesAndCounts) {
  VaWFObject empty;
  // An empty object still gives the header, the zero counts and the smoothing line, but no g line.
  EXPECT_EQ(written(empty),
            "# Wavefront object file\n#\n#\n\n# 0 vertices\n\n# 0 vertex parms\n\n# 0 texture vertices\n\n"
            "# 0 normals\n\n# default smoothing group\ns 1\n\n# 0 elements\n");
  // The elements cover the index forms the writer has to tell apart: all three numbers, vertex and
  // normal, a corner without its texture index, and a plain line.
  parse(
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\ng a\nusemtl m\nf 1/1/1 2/1/1 3/1/1\nf 1//1 2//1 3//1\n"
      "f 1/1 2/1 3\nl 1 2\n");
  ASSERT_TRUE(ok);
  const std::string text = written(obj);
  EXPECT_NE(text.find("g [ungrouped]\nv 0.000000 0.000000 0.000000\nv 1.000000"), std::string::npos) << text;
  EXPECT_NE(text.find("vt 0.000000 0.000000 0.000000\nvn 0.000000 0.000000 1.000000\n# 3 vertices"),
            std::string::npos);
  // The material line comes before the group line. Absent indices leave no trace of their stored
  // 0: the corner is written as "3", and a missing texture index as "1//1".
  EXPECT_NE(
      text.find("usemtl m\ng a\nf 1/1/1 2/1/1 3/1/1\nf 1//1 2//1 3//1\nf 1/1 2/1 3\nl 1 2\n# 4 elements\n"),
      std::string::npos)
      << text;
  VaWFObject back;
  std::istringstream in(text);
  ASSERT_TRUE(back.parse(in, false));
  // Comparing the texts covers all that the writer puts out, without listing members here.
  EXPECT_EQ(written(back), text);
}

// An object of named groups alone reads, so its text must read too: the
// groups get a line of their own.
TEST_F(VaWFObjectTest, GroupsAloneWriteAndReadBack) {
  for (const char* text : {"g 0ve' 0", "g body\ng arm\n"}) {
    ASSERT_EQ(parse(text), Messages{}) << text;
    const std::string first = written(obj);
    VaWFObject back;
    std::istringstream in(first);
    // back.parse does not go through the fixture helper, so the handler is emptied by hand and the
    // messages checked below belong to the second read alone.
    VtGlobalExceptionHandler().clear();
    EXPECT_TRUE(back.parse(in, false)) << first;
    EXPECT_EQ(pvtest::messages(), Messages{}) << first;
    EXPECT_EQ(written(back), first);
  }
  // After the loop obj holds the last text. Its two g lines come out as a single line naming both
  // groups.
  EXPECT_NE(written(obj).find("\ng body arm\n# 0 vertices"), std::string::npos) << written(obj);
}

// A group name ends at a zero byte; one that is left empty names no group,
// so what is read can be written back.
TEST_F(VaWFObjectTest, GroupNamesEndAtAZeroByte) {
  const char bytes[] = "g a\0junk \0\0' c\nv 1 2 3\n";
  // The explicit length is needed because a string built from the pointer alone would end at the
  // first zero byte. The 1 taken off is the terminator of the literal.
  const std::string text(bytes, sizeof bytes - 1);
  ASSERT_EQ(parse(text), Messages{});
  ASSERT_EQ(obj.vertices.count(), 1);
  // The g line has three words: "a" with junk after its zero byte, one that starts with a zero
  // byte and so is empty, and "c". Only the first and last name a group.
  ASSERT_EQ(obj.vertices[0].groups.count(), 2);
  EXPECT_EQ(obj.vertices[0].groups[0], obj.findGroup("a"));
  EXPECT_EQ(obj.vertices[0].groups[1], obj.findGroup("c"));
  const std::string first = written(obj);
  VaWFObject back;
  std::istringstream in(first);
  EXPECT_TRUE(back.parse(in, false)) << first;
  EXPECT_EQ(written(back), first);

  // Left with a nameless group only (two blanks between cut names), the
  // text holds nothing the writer could give back.
  const char nameless[] = "g \0a  \0b\n";
  // A g line with no usable name does not count as content, so the input is refused like one
  // without supported keywords.
  EXPECT_EQ(parse(std::string(nameless, sizeof nameless - 1)),
            Messages{"No supported OBJ format keywords encountered."});
}

TEST_F(VaWFObjectTest, CopyScaleAndMerge) {
  parse("g a\nv 1 2 3\nv 4 5 6\nvn 0 0 1\nf 1 2//1\n");
  ASSERT_TRUE(ok);
  VaWFObject copy(obj);
  obj.clear();
  ASSERT_EQ(copy.elements.count(), 1);
  // The copied element refers to the copy's own group. A pointer into obj would dangle here, since
  // obj was cleared just before.
  EXPECT_EQ(copy.elements[0]->groups[0], copy.findGroup("a"));
  // Scaling multiplies vertices, so z goes from 6 to 12, and leaves normals at their length.
  copy.scale(2);
  EXPECT_EQ(copy.vertices[1].z, 12);
  EXPECT_EQ(copy.normals[0].z, 1);

  parse("g b\nv 0 0 0\nv 0 0 0\nv 0 0 0\n");
  obj.merge(copy);
  EXPECT_EQ(obj.vertices.count(), 5);
  ASSERT_EQ(obj.elements.count(), 1);
  // Merged indices are shifted by the vertices already present: 1 and 2 become 4 and 5 behind
  // three existing ones. Groups are likewise redirected to those of the receiving object.
  EXPECT_EQ(ints(obj.elements[0]->vertexIndices), (Ints{4, 5}));
  EXPECT_EQ(obj.elements[0]->groups[0], obj.findGroup("a"));
  EXPECT_EQ(obj.vertices[3].groups[0], obj.findGroup("a"));
}

TEST_F(VaWFObjectTest, FreeFormCurves) {
  const std::string points = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\n";
  const std::string curve = "curv 0 1 1 2 3 4\nparm u 0 0 0 0 1 1 1 1\nend\n";
  EXPECT_EQ(parse(points + "cstype bspline\ndeg 3\n" + curve), Messages{});
  ASSERT_EQ(obj.bsplineCurves.count(), 1);
  const VaWFCurve& c = *obj.bsplineCurves[0];
  EXPECT_EQ(c.degree, 3);
  EXPECT_FALSE(c.rational);
  EXPECT_EQ(ints(c.controlPoints.vertexIndices), (Ints{1, 2, 3, 4}));
  EXPECT_EQ(c.parameterValues.count(), 8);
  EXPECT_EQ(c.endParameter, 1);

  // The rat flag belongs to its own cstype line, so the bezier curve after it is not rational.
  // Type and degree are given anew before the second curve.
  EXPECT_EQ(parse(points + "cstype rat bspline\ndeg 3\n" + curve + "cstype bezier\ndeg 3\n" + curve),
            Messages{});
  ASSERT_EQ(obj.bsplineCurves.count(), 1);
  EXPECT_TRUE(obj.bsplineCurves[0]->rational);
  ASSERT_EQ(obj.bezierCurves.count(), 1);
  EXPECT_FALSE(obj.bezierCurves[0]->rational);

  EXPECT_EQ(parse(points + "cstype taylor\ndeg 3\n" + curve +
                  "cstype bezier\ndeg 2 2\nsurf 0 1 0 1 1 2 3 4\n"
                  "parm u 0 1\nparm v 0 1\nend\n"),
            Messages{});
  // The taylor curve and the bezier surface are read to their end lines without a message, but
  // neither is stored.
  EXPECT_EQ(obj.bsplineCurves.count() + obj.bezierCurves.count() + obj.surfaces.count(), 0);

  // There are no v lines here: curv2 and sp count in the vp points, so -1 stands for the fifth of
  // them. A curv2 body may also do without parm.
  EXPECT_EQ(
      parse("vp 0 0\nvp 1 0\nvp 1 1\nvp 0 1\nvp 0.5 0.5\ncstype bspline\ndeg 1\ncurv2 1 2 -1\nsp -1\nend\n"),
      Messages{});
  ASSERT_EQ(obj.bsplineCurves.count(), 1);
  EXPECT_TRUE(obj.bsplineCurves[0]->twoDimensional);
  EXPECT_EQ(ints(obj.bsplineCurves[0]->specialPoints), (Ints{5}));
  EXPECT_EQ(ints(obj.bsplineCurves[0]->controlPoints.vertexIndices), (Ints{1, 2, 5}));
}

TEST_F(VaWFObjectTest, FreeFormSurfaces) {
  // The trim line and the parm of an unknown direction are skipped inside a surface, and parm v
  // after them still counts. The final v line shows that normal reading resumes after end.
  EXPECT_EQ(parse("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ncstype bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\n"
                  "parm u 0 0 1 1\ntrim 0 1 1\nparm w 5\nparm v 0 0 1 1\nend\nv 5 5 5\n"),
            Messages{});
  ASSERT_EQ(obj.surfaces.count(), 1);
  EXPECT_EQ(obj.surfaces[0]->degreeV, 1);
  EXPECT_EQ(obj.surfaces[0]->parameterValuesV.count(), 4);
  EXPECT_EQ(obj.vertices.count(), 5);
}

TEST_F(VaWFObjectTest, FreeFormErrors) {
  const std::string points = "v 0 0 0\nv 1 0 0\n";
  const std::string curve = "curv 0 1 1 2\nparm u 0 0 1 1\nend\n";
  // Type and degree are used up by a finished curve, which is why the second curve of the first
  // case fails. Degrees add up over several deg lines, so "deg 1" twice gives two values. The
  // unfinished surf line has no cstype either but reports only its missing number, as the body is
  // read before the type is checked.
  struct Case {
    std::string text;
    Messages messages;
  } cases[] = {
      {points + "cstype bspline\ndeg 1\n" + curve + curve, {"A curv is specified before cstype defined."}},
      {points + "cstype bspline\ndeg 1\ndeg 1\n" + curve, {"Expecting 1 deg value for curv."}},
      {points + "cstype bspline\n" + curve, {"No deg specified for curv."}},
      {points + "cstype bspline\ndeg 1\ncurv 0 1 1 2\n\nend\n",
       {"Unexpected keyword \"\".", "Unable to read curve."}},
      {points + "cstype bspline\ndeg 1\ncurv 0 1 1 2\ntrim 1\nend\n",
       {"Unexpected keyword \"trim\".", "Unable to read curve."}},
      {points + "cstype bspline\ndeg 1\ncurv 0 1 1 2\nparm v 0 1\nend\n",
       {"Invalid parm type.", "Unable to read curve."}},
      {points + "cstype bspline\ndeg 1\ncurv 0 1 1 2\nparm u 0 x\nend\n",
       {"Illegal character 'x' encountered.", "Unable to read parm type.", "Unable to read curve."}},
      {points + "cstype bspline\ndeg 1\ncurv x\n",
       {"Unable to read start u direction.", "Unable to read curve."}},
      {points + "cstype bspline\ndeg 1\ncurv 0 1 1 -1/-1\n",
       {"Invalid texture index \"-1\".", "Unable to read curve."}},
      {points + "cstype bspline\ndeg 1\ncurv2 1 -1\n",
       {"Invalid vertex index \"-1\".", "Unable to read curv2."}},
      {points + "deg a\n", {"Unable to read deg value."}},
      {points + "cstype bspline\ndeg 1\ncurv 0 1 1 2\nsp .5\nend\n",
       {"Unable to read value.", "Unable to read special geometric points.", "Unable to read curve."}},
      {points + "cstype bspline\ndeg 1\nsurf 0 1 0 1 1 2\nparm u 0 1\nend\n",
       {"Expecting 2 deg values for surf."}},
      {points + "surf 0 1 0 1 1 2\nparm u 0 1\nend\n", {"A surf is specified before cstype defined."}},
      {points + "surf 0 1 0\n", {"Unable to read end v direction.", "Unable to read surface."}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.messages) << c.text;
  // Blanks after the degrees, or none at all, are no error.
  EXPECT_EQ(parse(points + "deg 3  \ndeg   \n"), Messages{});
}

TEST_F(VaWFObjectTest, ReadsAndWritesFiles) {
  pvtest::TempDir dir;
  const std::string path = dir.write("m.obj", "v 1 2 3\n");
  ASSERT_TRUE(obj.readFile(path.c_str(), false));
  EXPECT_EQ(obj.vertices.count(), 1);
  const std::string bad = dir.write("bad.obj", "v x\n");
  EXPECT_FALSE(obj.readFile(bad.c_str(), false));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to read '" + bad + "'.");

  VtGlobalExceptionHandler().clear();
  // The good file is read again after the failed one, so the text saved below comes from its
  // single vertex.
  obj.readFile(path.c_str(), false);
  const std::string gz = dir.file("out.obj.gz");
  ASSERT_TRUE(obj.writeFile(gz.c_str())) << pvtest::newestMessage();
  VaWFObject back;
  // Only out.obj.gz exists; asking for the name without the suffix has to find and unpack it.
  ASSERT_TRUE(back.readFile(dir.file("out.obj").c_str(), false)) << pvtest::newestMessage();
  EXPECT_EQ(written(back), written(obj));

  VtGlobalExceptionHandler().clear();
  // A device is no file to replace: the save is refused before writing.
  EXPECT_FALSE(obj.writeFile("/dev/full"));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to open '/dev/full'.");
}

}  // namespace
