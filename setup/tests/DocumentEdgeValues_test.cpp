// Edge values written into real projects and takes, opened and saved: each
// comes back in its field as the format allows, or is refused with a
// message. The fuzz drivers compare a first read with a re-read only, so
// they cannot see a value the first read already changed.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "setup/PendravineProject.h"
#include "setup/TakeData.h"
#include "setup/tests/SetupFixtures.h"
#include "testsupport/EdgeValues.h"
#include "testsupport/TempDir.h"

namespace {

using namespace std::string_literals;

// What a field holds after a read: a number or a text.
struct Value {
  double number = 0;
  std::string text;
};

// Double: read as the double given, within the float range (a start time
// is kept as written).
enum class Kind { Int, Float, Double, Text };

// A field of a document: the document's text with '@' where the value
// goes, and how to open a file, take the field's value and save it again.
struct Field {
  const char* name;
  Kind kind;
  std::string document;
  // False when the read was refused; value is then left alone.
  std::function<bool(const std::string& path, Value& value)> open;
  std::function<bool(const std::string& path)> saveLastOpened;
};

std::vector<std::string> texts() {
  // A blank inside a value, and a third byte that is not UTF-8.
  std::vector<std::string> t = pvtest::edgeTexts("cam1");
  t.back() += "\xfe";
  t.insert(t.begin() + 4, "x\\ y");
  return t;
}

// Checks one value in one field: refused with a message, or read as the
// field's type holds it and saved so that it reads back the same.
void probe(const Field& f, const std::string& written, const pvtest::TempDir& dir, bool crLf) {
  ASSERT_NE(f.document.find('@'), std::string::npos) << f.name;
  const std::string document = pvtest::edgeDocument(f.document, written, crLf);
  const std::string where = pvtest::edgeCase(f.name, written, crLf);
  const std::string path = dir.write("probe.in", document);
  VtGlobalExceptionHandler().clear();
  Value first;
  if (!f.open(path, first)) {
    EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << where << ": refused without a message";
    return;
  }
  // Read as the field holds it.
  if (f.kind == Kind::Text) {
    // A backslash that ends a value's line continues it onto the next, as
    // the format says: what it read is then the two lines.
    if (written.empty() || written.back() != '\\') {
      EXPECT_EQ(first.text, written) << where;
    }
  } else {
    char* end = nullptr;
    const double given = std::strtod(written.c_str(), &end);
    if (f.kind == Kind::Int) {
      const bool whole = given == std::floor(given) && given >= INT_MIN && given <= INT_MAX;
      EXPECT_TRUE(whole) << where << ": read as " << first.number << " instead of refused";
      if (whole) {
        EXPECT_EQ(first.number, given) << where;
      }
    } else if (f.kind == Kind::Double) {
      EXPECT_TRUE(pvtest::sameNumber(first.number, given)) << where << ": read as " << first.number;
    } else {
      EXPECT_TRUE(pvtest::sameNumber(first.number, double(float(given)))) << where << ": read as " << first.number;
    }
  }
  const std::string saved = dir.file("probe.out");
  VtGlobalExceptionHandler().clear();
  if (!f.saveLastOpened(saved)) {
    EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << where << ": save refused without a message";
    return;
  }
  Value back;
  ASSERT_TRUE(f.open(saved, back)) << where << ": the saved file does not read";
  if (f.kind == Kind::Text)
    EXPECT_EQ(back.text, first.text) << where;
  else
    EXPECT_TRUE(pvtest::sameNumber(back.number, first.number)) << where << ": saved as " << back.number;
}

class DocumentEdgeValues : public setuptest::Test {
 protected:
  void SetUp() override {
    setuptest::Test::SetUp();
    testing::internal::CaptureStderr();  // the readers' notes
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    setuptest::Test::TearDown();
  }
  void probeAll(const std::vector<Field>& fields) {
    pvtest::TempDir dir;
    for (const Field& f : fields)
      for (bool crLf : {false, true})
        for (const std::string& v : f.kind == Kind::Text ? texts() : pvtest::edgeNumbers()) probe(f, v, dir, crLf);
  }
};

TEST_F(DocumentEdgeValues, Project) {
  static PendravineProject project;
  const std::string header = "Vyr Pendravine Project File\nv1.00\n";
  auto set = [](const std::string& entries) {
    return "Vyr Pendravine Project File\nv1.00\nCAMERA_SET {\n  IS_MASTER: YES\n" + entries + "}\n";
  };
  auto open = [](std::function<void(const PendravineProject&, Value&)> take) {
    return [take](const std::string& path, Value& v) {
      project = PendravineProject();
      if (!project.readFile(path.c_str())) return false;
      take(project, v);
      return true;
    };
  };
  auto save = [](const std::string& path) { return project.writeFile(path.c_str()); };
  auto ofSet = [](std::function<double(const PendravineProject::CameraSet&)> get) {
    return [get](const PendravineProject& p, Value& v) {
      v.number = p.cameraSets.empty() ? NAN : get(p.cameraSets[0]);
    };
  };
  const std::vector<Field> fields = {
      {"START_TIME", Kind::Double, set("  START_TIME: @\n"), open(ofSet([](auto& s) { return s.startTime; })),
       save},
      {"FRAME_RATE", Kind::Float, set("  FRAME_RATE: @\n"), open(ofSet([](auto& s) { return s.frameRate; })),
       save},
      {"GAMMA", Kind::Float, set("  GAMMA: @\n"), open(ofSet([](auto& s) { return s.gamma; })), save},
      {"IMAGE_FRAME_OFFSET", Kind::Int, set("  IMAGE_FRAME_OFFSET: @\n"),
       open(ofSet([](auto& s) { return s.imageFrameOffset; })), save},
      {"MARKER_SIZE", Kind::Float, header + "MARKER_SIZE: @\n",
       open([](const PendravineProject& p, Value& v) {
         v.number = p.markerSize.isNull() ? NAN : p.markerSize.value();
       }),
       save},
      {"GLOB_SIZE", Kind::Int, header + "GLOB_SIZE: @\n", open([](const PendravineProject& p, Value& v) {
         v.number = p.globSize.isNull() ? NAN : p.globSize.value();
       }),
       save},
      {"TAKE", Kind::Text, set("  TAKE: /d/@.tak\n"), open([](const PendravineProject& p, Value& v) {
         const std::string take = p.cameraSets.empty() ? "" : p.cameraSets[0].take.chars();
         v.text = take.size() > 7 ? take.substr(3, take.size() - 7) : "";
       }),
       save},
  };
  probeAll(fields);
}

TEST_F(DocumentEdgeValues, Take) {
  static TakeData take;
  auto open = [](std::function<void(const TakeData&, Value&)> get) {
    return [get](const std::string& path, Value& v) {
      take = TakeData();
      if (!take.readFile(path.c_str())) return false;
      get(take, v);
      return true;
    };
  };
  auto save = [](const std::string& path) { return take.writeFile(path.c_str()); };
  auto channel = [](const TakeData& t) -> const HostChannels::ChannelInfo* {
    return t.hosts.count() && t.hosts[0].channels.count() ? &t.hosts[0].channels[0] : nullptr;
  };
  const std::string head = "Zentu Take File\nv1.00\n";
  const std::vector<Field> fields = {
      {"FRAME_RANGE last", Kind::Int, head + "FRAME_RANGE: 1 @\n",
       open([](const TakeData& t, Value& v) { v.number = t.lastFrame; }), save},
      {"CHANNEL NAME", Kind::Text, head + "FRAME_RANGE: 1 2\nCHANNEL {\n  NAME: @\n  PATH: /d/c.chn\n}\n",
       open([channel](const TakeData& t, Value& v) { v.text = channel(t) ? channel(t)->name.chars() : ""; }),
       save},
      {"CHANNEL HOST", Kind::Text,
       head + "FRAME_RANGE: 1 2\nCHANNEL {\n  NAME: c\n  HOST: @\n  PATH: /d/c.chn\n}\n",
       open([](const TakeData& t, Value& v) { v.text = t.hosts.count() ? t.hosts[0].host.chars() : ""; }),
       save},
  };
  probeAll(fields);
}

}  // namespace
