// The graphic mapping file.
#include <cmath>
#include <sstream>

#include "model/VaBody.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/tests/MotionTestSupport.h"
#include "testsupport/TempDir.h"

namespace {

using pvtest::messages;
using pvtest::TempDir;
typedef std::vector<std::string> Messages;

class VaGraphicMappingFileTest : public pvtest::MotionTest {};

const std::string kHeader = "Vyr Graphic Mapping File\nv1.0\n";

// A record is the body id, a line with the six dof codes, and one entry line for each code in the
// same order. The caller puts the line breaks between the entries.
std::string record(int id, const char* codes, const char* entries) {
  return std::to_string(id) + "\n" + codes + "\n" + entries + "\n";
}

bool readText(VaGraphicMapping& m, const std::string& text) {
  std::istringstream in(text);
  return m.read(in, true);
}

std::string written(const VaGraphicMapping& m) {
  // A non-fatal check, because the fatal ASSERT macros can't be used in a function that returns a
  // value.
  std::ostringstream out;
  EXPECT_TRUE(m.write(out));
  return out.str();
}

TEST_F(VaGraphicMappingFileTest, Headers) {
  VaGraphicMapping m;
  // The two numbers after the version are the count of variables and the count of body maps. A
  // newer minor version is accepted, a different major version is not.
  EXPECT_TRUE(readText(m, "Vyr Graphic Mapping File\nv1.7\n0\n0\n"));
  EXPECT_FALSE(readText(m, "Vyr Graphic Mapping File\nv2.0\n0\n0\n"));
  EXPECT_EQ(messages(),
            (Messages{"Unable to read file.", "Invalid datafile.", "Unable to validate datafile header.",
                      "Unsupported datafile version 2.00.  Application uses version 1.00."}));
}

TEST_F(VaGraphicMappingFileTest, EntriesAndCombinations) {
  VaGraphicMapping m;
  // A negative entry -1 - n starts a combination of n terms, followed by its constant and then n
  // pairs of variable and coefficient. So "-1 0.25" is a constant alone, and "-3 0 4 0.5 5 0.5" is
  // half of variable 4 plus half of variable 5.
  ASSERT_TRUE(
      readText(m, kHeader + "5\n1\n" + record(2, "1 2 3 4 5 6", "-1 0.25\n-3 0 4 0.5 5 0.5\n0\n0\n0\n0")))
      << VtGlobalExceptionHandler().toStr().chars();
  const VaUnlockedBodyMap* b = m.bodyMap(2);
  ASSERT_NE(b, nullptr);
  const VaSysVarComb* c1 = VaCombinationOf(*b->findTransformForDof(1));
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->numTerms(), 0);
  EXPECT_EQ(c1->constant, 0.25f);
  // Variables 4 and 5 hold 2 and 4, so y is 0.5 * 2 + 0.5 * 4 = 3.
  VaFrame f(1, VtFloatArray{0, 0, 0, 2, 4});
  EXPECT_EQ(b->findTransformForDof(2)->value(f), 3.0f);

  VaGraphicMapping undriven;
  ASSERT_TRUE(readText(undriven, kHeader + "0\n1\n" + record(3, "4 5 6 1 2 3", "0\n0\n0\n0\n0\n0")));
  // With nothing driven, the record comes out in the order 1 2 3 6 5 4 although it was read as 4 5
  // 6 1 2 3. The driven record below keeps the order it was read in.
  EXPECT_NE(written(undriven).find("3\n1 2 3 6 5 4\n0 \n0 \n0 \n0 \n0 \n0 \n"), std::string::npos);
  VaGraphicMapping driven;
  ASSERT_TRUE(readText(driven, kHeader + "6\n1\n" + record(3, "6 3 1 2 4 5", "1\n2\n3\n4\n5\n6")));
  EXPECT_NE(written(driven).find("3\n6 3 1 2 4 5\n1 \n2 \n3 \n4 \n5 \n6 \n"), std::string::npos);
  VaGraphicMapping again;
  // Combinations, including the one without terms, must survive writing and reading unchanged.
  ASSERT_TRUE(readText(again, written(m)));
  EXPECT_TRUE(again == m);
}

// A text that must be refused, with the complete list of messages it has to leave.
struct BadCase {
  const char* what;
  std::string body;   // after the header
  Messages messages;  // newest first
};

TEST_F(VaGraphicMappingFileTest, RefusedRecordsAndSections) {
  // A valid record to put before a faulty section, so that the failure can only come from the
  // section.
  const std::string good = record(1, "1 2 3 4 5 6", "0\n0\n0\n1\n2\n3");
  // "Last successfully read body map was for body 0" means that none had been read yet. The entry
  // -2000000000 announces 1999999999 terms and must end at the first missing pair. A backslash at
  // a line's end joins the next line as if by a space, hence the complaint about spaces in the
  // group name. Slider names are checked wherever they stand on a line, not just at its start.
  const BadCase cases[] = {
      {"zero id in a pair",
       "3\n1\n" + record(7, "1 2 3 4 5 6", "0\n-2 0 0 1\n0\n0\n0\n0"),
       {"Unable to read file.", "Unable to read Body Map.  Last successfully read body map was for body 0.",
        "Invalid system variable id in linear combination for transform #2, body id 7."}},
      {"repeated body",
       "3\n2\n" + good + good,
       {"Unable to read file.", "The mapping for body 1 is specified multiple times."}},
      {"repeated code",
       "3\n1\n" + record(1, "1 1 3 4 5 6", "0\n0\n0\n1\n2\n3"),
       {"Unable to read file.", "Unable to read Body Map.  Last successfully read body map was for body 0.",
        "Transformation type 1 is given twice for body id 1."}},
      {"body id too large",
       "3\n1\n" + record(100001, "1 2 3 4 5 6", "0\n0\n0\n1\n2\n3"),
       {"Unable to read file.", "Unable to read Body Map.  Last successfully read body map was for body 0.",
        "Invalid body id 100001 in body map."}},
      {"huge term count",
       "3\n1\n" + record(1, "1 2 3 4 5 6", "-2000000000 0\n0\n0\n1\n2\n3"),
       {"Unable to read file.", "Unable to read Body Map.  Last successfully read body map was for body 0.",
        "Cannot read sysvar/coefficent pair for transform #1, body id 1."}},
      {"include before blend",
       "3\n1\n" + good + "INCLUDE {\n  FILE_NAME: x.vmp\n}\nBLEND_EFFECT_MAP {\n}\n",
       {"Unable to read file.", "BLEND_EFFECT_MAP must be specified before IMPORT."}},
      {"include without file",
       "3\n1\n" + good + "INCLUDE {\n  BODY_ID_OFFSET: 2\n}\n",
       {"Unable to read file.", "Unable to read include.", "No FILE_NAME specified."}},
      {"duplicate slider",
       "3\n1\n" + good + "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    a 1\n    a 2\n  }\n}\n",
       {"Unable to read file.", "Unable to blend effect map.",
        "Slider a appears multiple times with different mappings."}},
      {"slider named like a comment, after another on its line",
       "3\n1\n" + good + "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    a 1 #b 2\n  }\n}\n",
       {"Unable to read file.", "Unable to blend effect map.",
        "Invalid value for slider name in SLIDERS section.", "Slider names cannot begin with '#'."}},
      {"slider named like a block's end, its id on the next line",
       "3\n1\n" + good + "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    smile 4 }\n1\n  }\n}\n",
       {"Unable to read file.", "Unable to blend effect map.",
        "Invalid value for slider name in SLIDERS section.", "Slider names cannot begin with '}'."}},
      {"slider name that begins with a brace, after another on its line",
       "3\n1\n" + good + "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    a 1 }b 2\n  }\n}\n",
       {"Unable to read file.", "Unable to blend effect map.",
        "Invalid value for slider name in SLIDERS section.", "Slider names cannot begin with '}'."}},
      {"slider group continued on the next line",
       "3\n1\n" + good + "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: fa\\\nce\n  SLIDERS {\n    a 1\n  }\n}\n",
       {"Unable to read file.", "Unable to blend effect map.",
        "Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.",
        "Slider group names cannot contain spaces."}},
      {"include file named by a block",
       "3\n1\n" + good + "INCLUDE {\n  FILE_NAME {\n    a.vmp\n  }\n}\n",
       {"Unable to read file.", "Unable to read include.", "Invalid value for FILE_NAME."}},
      {"texture token",
       "3\n1\n" + good + "MATERIAL_TEXTURE_INDEX_MAPS {\n  1 x\n}\n",
       {"Unable to read file.", "Unable to read material texture index maps.",
        "Invalid material texture index entry '1 x'."}},
      {"unknown tag",
       "3\n1\n" + good + "LIGHTS {\n}\n",
       {"Unable to read file.", "Invalid tag 'LIGHTS' in mapping file."}},
  };
  for (const BadCase& c : cases) {
    // The handler is global and would carry the messages of one case into the next.
    VtGlobalExceptionHandler().clear();
    VaGraphicMapping m;
    EXPECT_FALSE(readText(m, kHeader + c.body)) << c.what;
    EXPECT_EQ(messages(), c.messages) << c.what;
  }
}

TEST_F(VaGraphicMappingFileTest, CountsAtTheirBoundsReadAndOnePastAreRefused) {
  // One combination of n terms, each of variable 1, for body 1.
  auto terms = [](int n) {
    // For n = 2 this gives "-3 0 1 0.5 1 0.5". The same variable may occur in several terms, so n
    // isn't tied to the number of variables.
    std::string entry = std::to_string(-1 - n) + " 0";
    for (int i = 0; i < n; ++i) entry += " 1 0.5";
    return record(1, "1 2 3 4 5 6", (entry + "\n0\n0\n1\n2\n3").c_str());
  };
  // Body 1 driven by variable v, directly or through a combination.
  auto direct = [](int v) {
    return record(1, "1 2 3 4 5 6", (std::to_string(v) + "\n0\n0\n1\n2\n3").c_str());
  };
  auto combined = [](int v) {
    // A combination with one term: constant 0 and variable v with coefficient 1.
    return record(1, "1 2 3 4 5 6", ("-2 0 " + std::to_string(v) + " 1\n0\n0\n1\n2\n3").c_str());
  };
  const std::string good = record(1, "1 2 3 4 5 6", "0\n0\n0\n1\n2\n3");
  auto slider = [&](int v) {
    return good + "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    a " + std::to_string(v) +
           "\n  }\n}\n";
  };
  const std::string failed = "Unable to read Body Map.  Last successfully read body map was for body 0.";
  // Declares the largest allowed variable count, so that a refusal comes from the id in the record
  // and not from a count that is too small.
  const std::string most = std::to_string(VaMaxSysVars) + "\n1\n";
  // An empty message list marks a text that must be read; the loop below derives the expected
  // result from it.
  struct Case {
    std::string what, body;
    Messages messages;
  } cases[] = {
      {"body id at the bound", "3\n1\n" + record(VaMaxBodyId, "1 2 3 4 5 6", "0\n0\n0\n1\n2\n3"), {}},
      {"body id one past",
       "3\n1\n" + record(VaMaxBodyId + 1, "1 2 3 4 5 6", "0\n0\n0\n1\n2\n3"),
       {"Unable to read file.", failed, "Invalid body id 100001 in body map."}},
      {"terms at the bound", "3\n1\n" + terms(VaMaxCombinationTerms), {}},
      {"terms one past",
       "3\n1\n" + terms(VaMaxCombinationTerms + 1),
       {"Unable to read file.", failed, "Cannot read sysvar/coefficent pair for transform #1, body id 1."}},
      {"variable at the bound", most + direct(VaMaxSysVars), {}},
      {"variable one past",
       most + direct(VaMaxSysVars + 1),
       {"Unable to read file.", failed, "Invalid system variable id 1000001 for transform #1, body 1."}},
      {"combined variable at the bound", most + combined(VaMaxSysVars), {}},
      {"combined variable one past",
       most + combined(VaMaxSysVars + 1),
       {"Unable to read file.", failed,
        "Invalid system variable id in linear combination for transform #1, body id 1."}},
      {"slider variable at the bound", most + slider(VaMaxSysVars), {}},
      {"slider variable one past",
       most + slider(VaMaxSysVars + 1),
       {"Unable to read file.", "Unable to blend effect map.", "Invalid sysvar id '1000001' specified."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VaGraphicMapping m;
    EXPECT_EQ(readText(m, kHeader + c.body), c.messages.empty()) << c.what;
    EXPECT_EQ(messages(), c.messages) << c.what;
  }
  VaGraphicMapping m;
  ASSERT_TRUE(readText(m, kHeader + "3\n1\n" + terms(VaMaxCombinationTerms)));
  // A successful read alone wouldn't show that all terms were kept, so they are counted.
  const VaSysVarComb* c = VaCombinationOf(*m.bodyMap(1)->findTransformForDof(1));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->numTerms(), VaMaxCombinationTerms);
  // Reads into a mapping that already holds body 1. This works because reading replaces the old
  // contents; added to them, the body would be a duplicate.
  ASSERT_TRUE(readText(m, kHeader + most + direct(VaMaxSysVars)));
  EXPECT_EQ(m.numSysVars, VaMaxSysVars);

  // An included mapping's variables, moved by an offset, stay within reach.
  VaGraphicMapping other;
  // Uses body 2, so that merging with body offset 0 doesn't collide with body 1 and only the
  // variable ids decide.
  ASSERT_TRUE(readText(other, kHeader + "3\n1\n" + record(2, "1 2 3 4 5 6", "0\n0\n0\n1\n2\n3")));
  // The highest variable, 3, moves to 1000000 with the first offset and to 1000001 with the
  // second, one beyond the bound.
  for (int offset : {VaMaxSysVars - 3, VaMaxSysVars - 2}) {
    SCOPED_TRACE(offset);
    VaGraphicMapping merged;
    ASSERT_TRUE(readText(merged, kHeader + "3\n1\n" + good));
    VtGlobalExceptionHandler().clear();
    const bool within = offset + other.numSysVars <= VaMaxSysVars;
    EXPECT_EQ(merged.merge(other, 0, offset), within);
    EXPECT_EQ(messages(),
              within ? Messages{} : Messages{"The resulting system variable id 1000001 would be invalid."});
    // A refused merge leaves the count at the 3 variables it had.
    EXPECT_EQ(merged.numSysVars, within ? VaMaxSysVars : 3);
  }
}

TEST_F(VaGraphicMappingFileTest, VariableCountAndSections) {
  VaGraphicMapping m;
  // The record uses variable 38 at most, although 40 are declared. Whatever follows the END: line
  // is not looked at.
  ASSERT_TRUE(
      readText(m, kHeader + "40\n1\n" + record(1, "1 2 3 4 5 6", "0\n0\n0\n38\n2\n3") +
                      "MATERIAL_TEXTURE_INDEX_MAPS {\n  2 5\n}\nBLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n"
                      "  SLIDERS {\n    smile 4\n  }\n}\nEND:\nJUNK AFTER END\n"));
  // The wrong count is a warning, not an error: reading succeeds and the count is set to the
  // highest variable in use.
  EXPECT_EQ(
      pvtest::chain(),
      (std::vector<std::string>{"W Mapping file specifies 40 variables, but actually uses 38 variables."}));
  EXPECT_EQ(m.numSysVars, 38);
  EXPECT_EQ(m.sliderSysVarId("smile", "face"), 4);
  VaGraphicMapping back;
  ASSERT_TRUE(readText(back, written(m)));
  EXPECT_TRUE(back == m);
}

TEST_F(VaGraphicMappingFileTest, IncludesOnAChain) {
  TempDir dir;
  // This file uses variables 1 and 2 for body 1. The main file has a body 1 too, so the include
  // needs its body offset of 10.
  dir.write("sub.vmp", kHeader + "2\n1\n" + record(1, "1 2 3 4 5 6", "0\n0\n0\n1\n2\n0"));
  const std::string main = dir.write(
      "main.vmp", kHeader + "3\n1\n" + record(1, "1 2 3 4 5 6", "0\n0\n0\n1\n2\n3") +
                      "INCLUDE {\n  FILE_NAME: " + dir.file("sub.vmp") + "\n  BODY_ID_OFFSET: 10\n}\n");
  VaGraphicMapping m;
  ASSERT_TRUE(m.readFile(main.c_str(), true)) << VtGlobalExceptionHandler().toStr().chars();
  ASSERT_NE(m.bodyMap(11), nullptr);
  // The include gives no variable offset, so its variables follow the main file's three: 1 becomes
  // 4, 2 becomes 5, and the count is 5.
  EXPECT_EQ(m.bodyMap(11)->rotationXSysVarId(), 4);
  EXPECT_EQ(m.numSysVars, 5);
  // A resolved include has become part of the mapping. Writing it again as an include would bring
  // body 11 in twice.
  EXPECT_EQ(written(m).find("INCLUDE"), std::string::npos);

  const std::string loop =
      dir.write("loop.vmp", kHeader + "0\n0\nINCLUDE {\n  FILE_NAME: " + dir.file("loop.vmp") + "\n}\n");
  VaGraphicMapping looping;
  EXPECT_FALSE(looping.readFile(loop.c_str(), true));
  const Messages chain = messages();
  // Looked up in the chain rather than compared as a whole, as other messages stand around these
  // two.
  EXPECT_NE(
      std::find(chain.begin(), chain.end(), "Mapping file '" + dir.file("loop.vmp") + "' includes itself."),
      chain.end());
  EXPECT_NE(std::find(chain.begin(), chain.end(), "Unable to include sub-mapping."), chain.end());

  const std::string path = dir.write("keep.vmp", "old");
  // The directory doesn't exist, so the write must fail. The next write replaces the contents of
  // an existing file.
  EXPECT_FALSE(m.writeFile(dir.file("none/x.vmp").c_str()));
  ASSERT_TRUE(m.writeFile(path.c_str()));
  EXPECT_TRUE(VaValidateMappingFile(path.c_str()));
}

}  // namespace

namespace {

// Constants and coefficients beyond the float range are refused on reading,
// and none that is infinite or NaN is written.
TEST_F(VaGraphicMappingFileTest, CombinationValuesBeyondTheFloatRange) {
  // The largest float is about 3.4e38. These numbers fit a double, so they are refused only if
  // checked against the float range; the entry stands last, as the record's sixth transform.
  for (const char* entry : {"-1 3.5e38", "-1 -1e39", "-2 0 4 3.5e38", "-2 0 4 -3.5e38"}) {
    VaGraphicMapping m;
    EXPECT_FALSE(readText(m, kHeader + "5\n1\n" + record(2, "1 2 3 4 5 6", "0\n0\n0\n0\n0\n") + entry + "\n"))
        << entry;
  }
  for (float bad : {HUGE_VALF, -HUGE_VALF, NAN}) {
    for (bool coefficient : {false, true}) {
      VaGraphicMapping m;
      ASSERT_TRUE(readText(m, kHeader + "5\n1\n" + record(2, "1 2 3 4 5 6", "-2 0.25 4 0.5\n0\n0\n0\n0\n0")));
      // Reading refuses such values, so the test plants them in a mapping that was read correctly.
      auto* c = const_cast<VaSysVarComb*>(VaCombinationOf(*m.bodyMap(2)->findTransformForDof(1)));
      ASSERT_NE(c, nullptr);
      (coefficient ? c->coefficients[0] : c->constant) = bad;
      VtGlobalExceptionHandler().clear();
      std::ostringstream out;
      EXPECT_FALSE(m.write(out)) << bad << " " << coefficient;
      EXPECT_EQ(messages(), Messages{"Invalid floating point value."});
      // Nothing may reach the stream, not even the header, when a value can't be written.
      EXPECT_TRUE(out.str().empty());
    }
  }
}

}  // namespace
