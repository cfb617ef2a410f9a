/*
 * Writes a model description, a mapping, a motion and, if it has entries, a scaling into one
 * stream, with an "END:" line between documents. The main test cuts the file at those lines and
 * gives each piece to the reader of its own type, which must restore what the fixture put in. The
 * other tests make the write fail, once in the middle of the first document and once when the file
 * is opened, and check the messages and what is left behind.
 */
#include "model/VaCombinedModelFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "model/description/VaModelDescription.h"
#include "model/tests/ModelTestSupport.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaMotion.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Holds one small set of input shared by the tests: a single body, its map and three frames of two
// system variables.
class VaCombinedModelFileTest : public pvtest::ModelTest {
 protected:
  void SetUp() override {
    // The base fixture has to be set up before anything of this one is built.
    pvtest::ModelTest::SetUp();
    VaMDBody arm;
    arm.name = "arm";
    arm.id = 1;
    arm.parentName = "GLOBAL";
    arm.coordSystem.translation = VtPoint(0, 0.5f, 1);
    description.addBody(arm);
    VaExtBodyMap map;
    map.bodyId = 1;
    const int codes[6] = {1, 2, 3, 6, 5, 4};
    // Paired by position with the codes above: code 1 follows variable 2, code 6 follows variable
    // 1, and the 0 entries are undriven.
    const int ids[6] = {2, 0, 0, 1, 0, 0};
    for (int k = 0; k < 6; ++k) map.appendTransform(codes[k], ids[k]);
    mapping.addBodyMap(map);
    for (int id = 1; id <= 3; ++id) {
      VaFrame f(id, 2);
      // The values differ from frame to frame, about 0.1 and -0.5 in the first and 0.3 and -1.5 in
      // the third, so swapped or repeated frames would show up in the comparison.
      f.values[0] = 0.1f * id;
      f.values[1] = -0.5f * id;
      motion.appendFrame(f);
    }
    motion.setNumSysVars(2);
  }

  VaModelDescription description;
  VaGraphicMapping mapping;
  VaMotion motion;
  pvtest::TempDir dir;
};

std::string contents(const std::string& path) {
  // Binary mode keeps the bytes as written, which a binary motion and the search for line feeds
  // both need.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The documents between the "END:" lines; a binary motion need not end
// in a line feed, so a cut is "END:" and a line feed before the next magic.
std::vector<std::string> documents(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t cut = text.find("END:\nVyr ", start);
    if (cut == std::string::npos) break;
    out.push_back(text.substr(start, cut - start));
    // Skips the five characters of "END:" and its line feed, so the next document starts with its
    // own magic.
    start = cut + 5;
  }
  // The last document has no separator after it, so the remainder is added here. Text without any
  // cut comes back as one document.
  out.push_back(text.substr(start));
  return out;
}

template <class T>
std::string textOf(const T& m) {
  std::ostringstream out;
  m.write(out);
  return out.str();
}

// An empty scaling is left out altogether, which gives three documents instead of four. The cases
// write to the same path, so each write has to replace the earlier file completely.
TEST_F(VaCombinedModelFileTest, EachDocumentReadsBackWithItsOwnReader) {
  struct Case {
    const char* what;
    bool withScaling;
    VaMotionFileKind kind;
  };
  const Case cases[] = {
      {"empty scaling, text motion", false, VA_MOTION_FILE_TEXT},
      {"with scaling, text motion", true, VA_MOTION_FILE_TEXT},
      {"with scaling, binary motion", true, VA_MOTION_FILE_BINARY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VaGraphicScaling scaling;
    if (c.withScaling) {
      VaBodyScaling s(1, 1);
      s.scale = VtPoint(2, 1, 1);
      ASSERT_TRUE(scaling.addBodyScaling(s));
    }
    motion.kind = c.kind;
    const std::string path = dir.file("combined.txt");
    ASSERT_TRUE(VaWriteCombinedModelFile(VtStr(path.c_str()), description, mapping, motion, scaling));
    const std::string text = contents(path);
    const std::vector<std::string> docs = documents(text);
    ASSERT_EQ(docs.size(), c.withScaling ? 4u : 3u);
    // The separator stands between documents only. The count asserted just above guarantees text
    // long enough for this substr.
    EXPECT_NE(text.substr(text.size() - 5), "END:\n");

    std::istringstream modelIn(docs[0]), mappingIn(docs[1]), motionIn(docs[2]);
    VaModelDescription d;
    EXPECT_TRUE(d.readWithHeader(modelIn, VtStr(dir.path().c_str()), false))
        << VtGlobalExceptionHandler().toStr();
    // The two descriptions are compared by the text they write; mapping and scaling are checked in
    // the same way below.
    EXPECT_EQ(pvtest::writeOf(d), pvtest::writeOf(description));
    VaGraphicMapping m;
    EXPECT_TRUE(m.read(mappingIn, false)) << VtGlobalExceptionHandler().toStr();
    EXPECT_EQ(textOf(m), textOf(mapping));
    VaMotion v;
    EXPECT_TRUE(v.read(motionIn)) << VtGlobalExceptionHandler().toStr();
    // The reader is not told the kind, so it must recognise text or binary from the document
    // itself.
    EXPECT_EQ(v.kind, c.kind);
    ASSERT_EQ(v.frameCount(), motion.frameCount());
    for (int i = 0; i < v.frameCount(); ++i) EXPECT_TRUE(*v.frameAt(i) == *motion.frameAt(i)) << i;
    if (c.withScaling) {
      std::istringstream scalingIn(docs[3]);
      VaGraphicScaling s;
      EXPECT_TRUE(s.read(scalingIn, false)) << VtGlobalExceptionHandler().toStr();
      EXPECT_EQ(textOf(s), textOf(scaling));
    }
  }
}

// Takes a few bytes, then refuses every further write.
class ShortBuffer : public std::streambuf {
 public:
  explicit ShortBuffer(int room) : room_(room) {}
  std::string taken;

 protected:
  // The class sets up no buffer area, so each character written to the stream arrives here.
  // Returning eof is how a stream buffer refuses a character, and the stream then goes bad.
  int_type overflow(int_type c) override {
    // A call with eof carries no character to store and must not use up room; not_eof turns it
    // into a value that means success.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (room_ <= 0) return traits_type::eof();
    --room_;
    taken += char(c);
    return c;
  }

 private:
  int room_;
};

TEST_F(VaCombinedModelFileTest, RefusedModelAddsOnlyItsOwnMessage) {
  // 40 bytes run out inside the first document, so the mapping, the motion and the first separator
  // must never be tried.
  ShortBuffer buffer(40);
  std::ostream out(&buffer);
  EXPECT_FALSE(VaWriteCombinedModelStream(out, description, mapping, motion, VaGraphicScaling()));
  const VtExceptionHandler::Entry* newest = VtGlobalExceptionHandler().newestEntry();
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->message(), VtStr("Unable to write model."));
  ASSERT_TRUE(newest->hasNext());  // the description writer's own messages lie below
  // Entries link from newest to oldest. The walk makes sure the message about the model was added
  // once and that no message about the mapping followed from the same failure.
  for (const VtExceptionHandler::Entry* e = newest->next(); e; e = e->next()) {
    EXPECT_NE(e->message(), VtStr("Unable to write model."));
    EXPECT_NE(e->message(), VtStr("Unable to write mapping."));
  }
  EXPECT_EQ(buffer.taken.find("END:"), std::string::npos);
}

TEST_F(VaCombinedModelFileTest, UnwritableTargetMakesNoFile) {
  // The directory in this path does not exist, so opening the file fails before anything can be
  // written.
  const std::string path = dir.file("missing/combined.txt");
  EXPECT_FALSE(
      VaWriteCombinedModelFile(VtStr(path.c_str()), description, mapping, motion, VaGraphicScaling()));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0);
}

}  // namespace
