// The Tovera marker file: text form, reading failures, header checks, the
// shared indentation, and saving and loading files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "problem/VhMarkerDef.h"
#include "problem/VhToveraMarkerFile.h"
#include "problem/tests/DocFileSupport.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

using pvtest::entryCount;
using pvtest::saveFailsUnderSizeLimit;
using pvtest::TempDir;

const std::string kData = PV_TEST_DATA_DIR;
// Reading tests pass only the blocks and let readText put this header in front. Text taken from
// written() already starts with these 25 characters, so it is cut with substr(kHeader.size())
// before it is read back.
const std::string kHeader = "Tovera Marker File\nv2.00\n";

// A null string shows as "<null>", so a check against "" also demands that the string is empty and
// not null.
std::string text(const VtStr& s) { return s.isNull() ? "<null>" : s.chars(); }

// The global chain, oldest message first.
std::vector<std::string> chain() { return pvtest::messagesOldestFirst(VtGlobalExceptionHandler()); }

// The newest n messages, oldest first.
std::vector<std::string> newest(size_t n) {
  // With five messages and n = 3 the first two are erased. With fewer than n messages the whole
  // chain is returned, so a comparison with a longer expected tail fails instead of the iterator
  // running out of range.
  std::vector<std::string> all = chain();
  if (all.size() > n) all.erase(all.begin(), all.end() - long(n));
  return all;
}

// Uses EXPECT_TRUE because ASSERT macros return without a value and so cannot be used in a
// function that returns a string.
std::string written(const VtMDData& d) {
  std::ostringstream out;
  EXPECT_TRUE(d.write(out));
  return out.str();
}

// Pass an empty header to supply the complete input in body. The joined text sits in a named local
// so that the pointer given to the stream stays valid through the read.
bool readText(VtMDData& d, const std::string& body, const std::string& header = kHeader) {
  const std::string all = header + body;
  VtISStream in(all.c_str());
  return d.read(in);
}

VtMDPosition position(int frame, float x, float y, float z) {
  VtMDPosition p;
  p.frame = frame;
  p.x = x;
  p.y = y;
  p.z = z;
  return p;
}

// One of every kind of object, with names that need escaping.
void buildEveryKind(VtMDData& d) {
  // The order of the objects below is part of the contract: the golden file and the index-based
  // checks, such as computedMarkers.at(4) and at(6), depend on it. Add a new object at the end of
  // its list and extend the golden file with it.
  VtMDUnboundMarker heel;
  heel.id = "m1";
  heel.name = "Left \"heel\" \\ marker";
  heel.position = VtPoint(1.0f, 2.5f, -3.0f);
  d.unboundMarkers.append(heel);
  // Has no id on purpose: the round trip expects a null one back.
  VtMDUnboundMarker planar;
  planar.name = "planar";
  planar.plane.normal = VtPoint(1, 0, 0);
  planar.plane.perpendicular = VtPoint(0, 1, 0);
  planar.plane.width = 5.5f;
  planar.plane.length = 7.25f;
  // Enabling the plane brings the PLANE block into the text; a marker with an untouched plane is
  // written without it.
  planar.plane.enabled = true;
  d.unboundMarkers.append(planar);

  VtMDUnboundPath path;
  path.id = "p1";
  path.name = "Path one";
  path.firstFrame = 1;
  path.lastFrame = 3;
  path.showMarkers = true;
  path.lineColor = 0xff8000;
  path.positions.append(position(1, 0.5f, 1, 2));
  path.positions.append(position(3, -1, 0, 0));
  // Frame 2 comes after frame 3 on purpose. Positions keep the order in which they were added, and
  // the round trip looks for frame 2 at index 2.
  path.positions.append(position(2, 10, 20, 30));
  d.unboundPaths.append(path);
  // A path left at its defaults, to cover one with no id, no name and no positions.
  d.unboundPaths.append(VtMDUnboundPath());

  // A reference, so everything appended below goes straight into the definition.
  VtMDAnim& root = d.rootAnim;
  root.id = "a0";
  root.name = "Actor";
  VtMDBoundMarker hip;
  hip.id = "bm1";
  hip.name = "hip";
  hip.bodyName = "pelvis \\ \"root\"";
  hip.position = VtPoint(0, 90, 0);
  root.boundMarkers.append(hip);
  VtMDBoundPath thigh;
  thigh.id = "bp1";
  thigh.name = "thigh path";
  thigh.bodyName = "thigh";
  // The other bound path leaves this flag at its default, so that both forms of TYPE are written
  // and read back.
  thigh.relative = true;
  thigh.positions.append(position(5, 0, 0, 1));
  root.boundPaths.append(thigh);
  VtMDBoundPath fixedPath;
  fixedPath.name = "fixed";
  fixedPath.bodyName = "shin";
  fixedPath.showLines = true;
  fixedPath.lineColor = 0xffffff;
  root.boundPaths.append(fixedPath);
  VtMDCenterOfMassMarker com;
  com.id = "com";
  com.name = "Centre";
  root.computedMarkers.append(com);
  VtMDAnim prop;
  prop.id = "a1";
  prop.name = "Prop";
  // The same marker is used in the root and in the prop, so the ID bm1 stands in the text twice;
  // reading has to accept that.
  prop.boundMarkers.append(hip);
  // Makes the anims three levels deep: root, prop and inner. The innermost one has neither an id
  // nor a name, only a computed marker.
  VtMDAnim inner;
  inner.computedMarkers.append(VtMDCenterOfMassMarker());
  prop.children.append(inner);
  root.children.append(prop);

  // Computed markers are of different classes, so each is allocated and handed over by pointer.
  // Nothing here deletes them afterwards.
  auto* line = new VtMDLineConstraintMarker;
  line->id = "lc";
  line->name = "line";
  line->linePoint1 = "m1";
  line->linePoint2 = "bm1";
  line->attractor = "p1";
  d.addComputedMarker(line);
  auto* component = new VtMDComponentMarker;
  component->id = "cm";
  component->xMarker = "m1";
  component->yMarker = "bm1";
  d.addComputedMarker(component);
  auto* scaled = new VtMDScaledMarker;
  scaled->id = "sm";
  scaled->name = "scaled";
  scaled->marker = "m1";
  scaled->scaleFactor = 1.5f;
  d.addComputedMarker(scaled);
  auto* distance = new VtMDMaxDistanceMarker;
  distance->id = "md";
  distance->marker = "m1";
  distance->distanceFromMarker = "bm1";
  distance->maxDistance = 100.0f;
  d.addComputedMarker(distance);
  auto* average = new VtMDAverageMarker;
  average->id = "av";
  average->name = "average";
  average->addMarker("m1", 0.25f);
  // A weight of zero must survive the round trip as a real value, not be dropped like an unset
  // one.
  average->addMarker("bm1", 0.0f);
  d.addComputedMarker(average);
  auto* geo = new VtMDGeoMarker;
  geo->id = "gm";
  geo->marker = "m1";
  geo->animId = "a1";
  geo->bodyName = "hand";
  d.addComputedMarker(geo);
  // Has only its source marker. The optional animId and bodyName stay unset and must come back
  // null, not empty.
  auto* bareGeo = new VtMDGeoMarker;
  bareGeo->marker = "m1";
  d.addComputedMarker(bareGeo);
}

// The message chain and the indentation are global, so whatever one test leaves behind would reach
// the next. SetUp clears both, which lets tests compare the whole chain or ask hasMessages()
// without preparing anything.
class ToveraMarkerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    VtMDIndentation() = "";
  }
  // GoogleTest builds a new fixture for each test, so no test sees the files of another.
  TempDir dir;
};

// The root anim exists even in an empty definition, but with no object and no id in it there is
// nothing to write for it.
TEST_F(ToveraMarkerFile, EmptyDefinitionWritesTheHeaderOnly) {
  VtMDData d;
  EXPECT_EQ(kHeader, written(d));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(ToveraMarkerFile, EveryKindWritesTheGoldenTextAndRoundTrips) {
  VtMDData d;
  buildEveryKind(d);
  const std::string first = written(d);
  // Pins the format byte for byte. The round trip below could not notice a change made to the
  // writer and the reader alike.
  EXPECT_EQ(TempDir::read(kData + "/every_kind.markers"), first);
  EXPECT_EQ("", text(VtMDIndentation()));

  VtMDData back;
  // Stops the test here on failure, since the index-based checks below need the objects to be
  // there.
  ASSERT_TRUE(readText(back, first.substr(kHeader.size()))) << testing::PrintToString(chain());
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  EXPECT_EQ(first, written(back));

  // What the text does not show directly came back too.
  EXPECT_EQ("Left \"heel\" \\ marker", text(back.unboundMarkers.at(0)->name));
  EXPECT_TRUE(back.unboundMarkers.at(0)->id == "m1");
  // An object without an ID line gets a null id, not an empty one.
  EXPECT_TRUE(back.unboundMarkers.at(1)->id.isNull());
  EXPECT_EQ("pelvis \\ \"root\"", text(back.rootAnim.boundMarkers.at(0)->bodyName));
  EXPECT_TRUE(back.rootAnim.boundPaths.at(0)->relative);
  EXPECT_FALSE(back.rootAnim.boundPaths.at(1)->relative);
  EXPECT_EQ(2, back.unboundPaths.at(0)->positions.at(2)->frame);
  EXPECT_EQ(d.objectCount(), back.objectCount());
  // Index 6 is the geo marker that was added last, without an anim or a body name. The static_cast
  // checks nothing, so isGeo() has to confirm the kind before the fields are looked at.
  auto* geo = static_cast<VtMDGeoMarker*>(*back.computedMarkers.at(6));
  ASSERT_TRUE(geo->isGeo());
  EXPECT_TRUE(geo->animId.isNull());
  EXPECT_TRUE(geo->bodyName.isNull());
  // Index 4 is the average marker. Its two lists run in parallel: weights[1] belongs to the second
  // marker, the one added with weight zero.
  auto* average = static_cast<VtMDAverageMarker*>(*back.computedMarkers.at(4));
  ASSERT_TRUE(average->isAverage());
  EXPECT_EQ(2, average->markers.count());
  EXPECT_EQ(0.0f, average->weights[1]);
}

TEST_F(ToveraMarkerFile, ValueEncodings) {
  VtMDData d;
  VtMDUnboundMarker m;
  m.position = VtPoint(1.0f, 2.5f, -3.0f);
  d.unboundMarkers.append(m);
  // Without an id there is no ID line, while NAME is written even when empty. Coordinates have six
  // decimals.
  EXPECT_EQ(kHeader + "UNBOUND_MARKER {\n  NAME: \"\"\n  POSITION: 1.000000 2.500000 -3.000000\n}\n",
            written(d));

  // Only the flag changes, so the block that appears shows the plane's defaults: normal 0 1 0,
  // perpendicular 0 0 -1 and a size of 12 by 12.
  d.unboundMarkers.at(0)->plane.enabled = true;
  EXPECT_EQ(kHeader +
                "UNBOUND_MARKER {\n  NAME: \"\"\n  POSITION: 1.000000 2.500000 -3.000000\n"
                "  PLANE {\n    NORMAL: 0.000000 1.000000 0.000000\n"
                "    PERPENDICULAR: 0.000000 0.000000 -1.000000\n    WIDTH: 12.000000\n"
                "    LENGTH: 12.000000\n    ENABLED: true\n  }\n}\n",
            written(d));

  VtMDData paths;
  paths.unboundPaths.append(VtMDUnboundPath());
  // Unlike a plane, DISPLAY and POSITIONS are written for a path that holds nothing. Its range is
  // then -1 -1.
  EXPECT_EQ(kHeader +
                "UNBOUND_PATH {\n  NAME: \"\"\n  DISPLAY {\n    RANGE: -1 -1\n    MARKERS: false\n"
                "    LINES: false\n    LINE_COLOR: 0x0\n  }\n"
                "  POSITIONS {                  # frame number, x, y, z\n  }\n}\n",
            written(paths));

  // A colour given as #rrggbb comes back in the written form.
  VtMDData colour;
  ASSERT_TRUE(readText(colour, "UNBOUND_PATH {\n  DISPLAY {\n    LINE_COLOR: #ff8000\n  }\n}\n"));
  EXPECT_EQ(0xff8000u, colour.unboundPaths.at(0)->lineColor);
  EXPECT_NE(std::string::npos, written(colour).find("LINE_COLOR: 0xff8000\n"));
}

// Positions are written in C's "%.6f" form, byte for byte: rounding ties
// to even, negative zero, huge and tiny values and the non-finite ones.
TEST_F(ToveraMarkerFile, PositionsAreWrittenAsPrintfWritesThem) {
  // The ties are floats that binary holds exactly and whose seventh and last decimal is a 5. With
  // ties to even, 0.0078125 gives 0.007812 and 0.0234375 gives 0.023438. A small negative such as
  // -1e-7 keeps its sign and gives -0.000000.
  const float values[] = {0.0f,   -0.0f,          0.0078125f,      0.0234375f,      -0.0234375f,
                          1e-7f,  -1e-7f,         2.5e-7f,         123456.79f,      -98765.4321f,
                          1e10f,  3.4028235e38f,  -3.4028235e38f,  1.17549435e-38f, 0.1f,
                          2.675f, 12345.0078125f, -12345.0234375f, 1.0078125f,      9.99e11f,
                          1e12f,  4.2e15f,        INFINITY,        -INFINITY,       NAN};
  VtMDData d;
  VtMDUnboundPath path;
  std::string expected;
  // Starts below zero and rises by 1000 for each line, so the 50 frames run from -2 to 48998 and
  // cover a sign and several widths.
  int frame = -2;
  for (float x : values)
    for (float y : {x, -1.5f}) {
      // Each value is written once beside itself and once beside -1.5, so a wrong length in one
      // column would shift the next one.
      path.addPosition(frame, x, y, 1.0f / 3.0f);
      // The largest float has 39 digits before the point, which makes 47 characters with sign and
      // decimals. Three such columns and a frame number fit with room to spare.
      char line[400];
      std::snprintf(line, sizeof line, "    %d %.6f %.6f %.6f\n", frame, double(x), double(y),
                    double(1.0f / 3.0f));
      expected += line;
      frame += 1000;
    }
  d.unboundPaths.append(path);
  VtMDUnboundMarker m;
  m.position = VtPoint(0.0078125f, -0.0f, 3.4028235e38f);
  d.unboundMarkers.append(m);
  // This local hides the text() helper for the rest of the test.
  const std::string text = written(d);
  const std::string open = "# frame number, x, y, z\n";
  const size_t from = text.find(open);
  // Must hold before from is used as an offset; npos plus a length would wrap around to a wrong
  // place.
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(text.substr(from + open.size(), expected.size()), expected);
  char point[300];
  // A marker's position has to follow the same rules as the positions of a path.
  std::snprintf(point, sizeof point, "  POSITION: %.6f %.6f %.6f\n", 0.0078125, -0.0, double(3.4028235e38f));
  EXPECT_NE(text.find(point), std::string::npos) << text;
}

TEST_F(ToveraMarkerFile, AnyNameRoundTrips) {
  // The hardest name ends in a backslash: unescaped, it would take the closing quote with it. The
  // empty name has to come back empty, since text() would show a null one as "<null>".
  const std::vector<std::string> names = {"plain", "\"", "\\", "a\\\"b", "ends in \\", "\\\\\"\"", ""};
  for (const std::string& name : names) {
    VtMDData d;
    VtMDUnboundMarker m;
    m.name = name.c_str();
    d.unboundMarkers.append(m);
    VtMDData back;
    ASSERT_TRUE(readText(back, written(d).substr(kHeader.size()))) << name;
    EXPECT_EQ(name, text(back.unboundMarkers.at(0)->name));
  }
}

TEST_F(ToveraMarkerFile, HeaderChecks) {
  const std::string magic = "Tovera Marker File";
  const std::string unsupported0 = "Unsupported datafile version 0.00.  Application uses version 2.00.";
  const std::string unsupported1 = "Unsupported datafile version 1.00.  Application uses version 2.00.";
  struct Case {
    std::string header;
    std::string error;  // empty: accepted
  };
  // The id is compared as a prefix, so more text may follow it, but the line may hold 80
  // characters at most: 18 for the id plus 62 of filler pass, one more fails. Any version from
  // 2.00 to 2.75 tried here is accepted. As the first character of the version line is skipped,
  // "2.00" is read as ".00" and reported as version 0.00.
  const std::vector<Case> cases = {
      {magic + "\nv2.00\n", ""},
      {magic + "\nv2.75\n", ""},
      {magic + " and more\nv2.00\n", ""},
      {magic + std::string(80 - magic.size(), 'x') + "\nv2.00\n", ""},
      {magic + "\r\nv2.00\r\n", ""},
      {magic + "\nx2.00\n", ""},  // the first character is skipped, whatever it is
      {magic + "\n2.00\n", unsupported0},
      {magic + "\nv1.00\n", unsupported1},
      {magic + std::string(81 - magic.size(), 'x') + "\nv2.00\n", "Error reading file."},
      {"Tovera Marker Fil\nv2.00\n", "Invalid datafile header id."},
      {magic + "\n", "Unable to read datafile version number."},
      {magic + "\nvtwo\n", "Unable to read datafile version number."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VtMDData d;
    // The one marker in the body makes the result visible: an accepted header leaves one object, a
    // refused one leaves none.
    bool ok = readText(d, "UNBOUND_MARKER {\n  ID: m\n}\n", c.header);
    if (c.error.empty()) {
      EXPECT_TRUE(ok) << c.header << testing::PrintToString(chain());
      EXPECT_EQ(1, d.objectCount()) << c.header;
    } else {
      EXPECT_FALSE(ok) << c.header;
      // The whole chain is compared, from the cause to the outermost message, so an extra message
      // fails the case as well.
      EXPECT_EQ((std::vector<std::string>{c.error, "Unable to validate datafile header.",
                                          "Not a valid Tovera Marker File."}),
                chain())
          << c.header;
      EXPECT_EQ(0, d.objectCount()) << c.header;
    }
  }

  VtGlobalExceptionHandler().clear();
  VtMDData empty;
  // With no input at all the very first line cannot be read, which gives the same cause as a line
  // that is too long.
  EXPECT_FALSE(readText(empty, "", ""));
  EXPECT_EQ("Error reading file.", chain().front());
}

TEST_F(ToveraMarkerFile, FailedBlocksReportTheirChainAndStopReading) {
  // The failing block stands between two good ones. The first shows that earlier objects survive,
  // the second that reading does not resume after an error.
  const std::string before = "UNBOUND_MARKER {\n  ID: kept\n}\n";
  const std::string after = "UNBOUND_MARKER {\n  ID: never\n}\n";
  struct Case {
    std::string block;
    std::vector<std::string> tail;  // newest messages, oldest first
  };
  // Each tail runs from the cause out through the enclosing sections, so a failure in a nested
  // ANIM names ANIM twice. A section is reported by the keyword used in the text, even an old one
  // such as UNBOUND_MARKER_PATH. An empty MARKER reports the missing ID, not the missing WEIGHT,
  // so the ID is checked first. In POSITIONS the frame number is read before the coordinates, so
  // "7 0 0" can name frame 7 while "two 0 0 0" cannot name any.
  const std::vector<Case> cases = {
      {"AVERAGE_MARKER {\n  MARKER {\n    ID: m1\n    WEIGHT: -1\n  }\n}\n",
       {"Invalid value \"-1\" for WEIGHT.", "Unable to read MARKER section.",
        "Unable to read AVERAGE_MARKER section."}},
      {"AVERAGE_MARKER {\n  MARKER {\n    ID: m1\n  }\n}\n",
       {"No WEIGHT specified.", "Unable to read MARKER section.", "Unable to read AVERAGE_MARKER section."}},
      {"AVERAGE_MARKER {\n  MARKER {\n  }\n}\n",
       {"No ID specified.", "Unable to read MARKER section.", "Unable to read AVERAGE_MARKER section."}},
      {"AVERAGE_MARKER {\n  MARKER {\n    ID: m1\n    WEIGHT: heavy\n  }\n}\n",
       {"Unable to read value for \"WEIGHT\".", "Unable to read MARKER section.",
        "Unable to read AVERAGE_MARKER section."}},
      {"SCALED_MARKER {\n  SCALE_FACTOR: nan\n}\n",
       {"Unable to read value for \"SCALE_FACTOR\".", "Unable to read SCALED_MARKER section."}},
      {"MAX_DISTANCE_MARKER {\n  MAX_DISTANCE: far\n}\n",
       {"Unable to read value for \"MAX_DISTANCE\".", "Unable to read MAX_DISTANCE_MARKER section."}},
      {"GEO_MARKER {\n  BODY_NAME: hand\n}\n",
       {"Unable to read value for BODY_NAME.", "Unable to read GEO_MARKER section."}},
      {"LINE_CONSTRAINT_MARKER {\n  NAME: unquoted\n}\n",
       {"Unable to read value for NAME.", "Unable to read LINE_CONSTRAINT_MARKER section."}},
      {"UNBOUND_MARKER {\n  POSITION: 1 2\n}\n",
       {"Unable to read value for POSITION.", "Unable to read UNBOUND_MARKER section."}},
      {"UNBOUND_MARKER {\n  PLANE {\n    WIDTH: wide\n  }\n}\n",
       {"Unable to read value for WIDTH.", "Unable to read PLANE section.",
        "Unable to read UNBOUND_MARKER section."}},
      {"UNBOUND_MARKER_PATH {\n  DISPLAY {\n    RANGE: 5\n  }\n}\n",
       {"Unable to read value for RANGE.", "Unable to read DISPLAY section.",
        "Unable to read UNBOUND_MARKER_PATH section."}},
      {"UNBOUND_PATH {\n  DISPLAY {\n    MARKERS: maybe\n  }\n}\n",
       {"Unable to read value for MARKERS.", "Unable to read DISPLAY section.",
        "Unable to read UNBOUND_PATH section."}},
      {"UNBOUND_PATH {\n  POSITIONS {\n    1 0 0 0\n    two 0 0 0\n  }\n}\n",
       {"Unable to read frame id.", "Unable to read position.",
        "Unable to read values for POSITIONS section.", "Unable to read UNBOUND_PATH section."}},
      {"UNBOUND_PATH {\n  POSITIONS {\n    7 0 0\n  }\n}\n",
       {"Unable to read position for frame 7.", "Unable to read position.",
        "Unable to read values for POSITIONS section.", "Unable to read UNBOUND_PATH section."}},
      {"ANIM {\n  BOUND_PATH {\n    TYPE: relative\n  }\n}\n",
       {"Invalid value (relative) for TYPE.", "Unable to read BOUND_PATH section.",
        "Unable to read ANIM section."}},
      {"ANIM {\n  BOUND_MARKER {\n    BODY_NAME: bare\n  }\n}\n",
       {"Unable to read value for BODY_NAME.", "Unable to read BOUND_MARKER section.",
        "Unable to read ANIM section."}},
      {"ANIM {\n  ANIM {\n    CENTER_OF_MASS_MARKER {\n      NAME: x\n    }\n  }\n}\n",
       {"Unable to read value for NAME.", "Unable to read CENTER_OF_MASS_MARKER section.",
        "Unable to read ANIM section.", "Unable to read ANIM section."}},
      {"ANIM {\n  NAME: nameless\n}\n", {"Unable to read value for NAME.", "Unable to read ANIM section."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VtMDData d;
    EXPECT_FALSE(readText(d, before + c.block + after)) << c.block;
    // Only the newest messages are compared, as many as the case lists.
    EXPECT_EQ(c.tail, newest(c.tail.size())) << c.block;
    // What came before stays, the failed object is dropped, nothing after is read.
    ASSERT_EQ(1, d.unboundMarkers.count()) << c.block;
    EXPECT_EQ("kept", text(d.unboundMarkers.at(0)->id));
    EXPECT_EQ(0, d.unboundPaths.count() + d.computedMarkers.count()) << c.block;
    // A failed ANIM leaves nothing in the root, not even the parts read before the error.
    EXPECT_EQ(0, d.rootAnim.objectCount()) << c.block;
  }
}

// Zero is the lowest weight allowed; -1 is refused in the failing blocks above. WEIGHT stands
// before ID here, so the order of the two lines must not matter.
TEST_F(ToveraMarkerFile, WeightZeroIsValid) {
  VtMDData d;
  ASSERT_TRUE(readText(d, "AVERAGE_MARKER {\n  MARKER {\n    WEIGHT: 0\n    ID: m\n  }\n}\n"));
  auto* average = static_cast<VtMDAverageMarker*>(*d.computedMarkers.at(0));
  ASSERT_EQ(1, average->weights.count());
  EXPECT_EQ(0.0f, average->weights[0]);
  EXPECT_EQ("m", text(average->markers[0]));
}

TEST_F(ToveraMarkerFile, OldKeywordsAreWrittenInTheirCurrentForm) {
  VtMDData d;
  ASSERT_TRUE(readText(d,
                       "UNBOUND_MARKER_PATH {\n  ID: p\n}\n"
                       "ANIM {\n  BOUND_PATH {\n    TYPE: FIXED\n    BONE_NAME: \"femur\"\n  }\n}\n"));
  ASSERT_EQ(1, d.unboundPaths.count());
  EXPECT_EQ("femur", text(d.rootAnim.boundPaths.at(0)->bodyName));
  const std::string out = written(d);
  // The leading newline ties the match to the start of a line, so an indented block or a longer
  // keyword ending in the same letters does not count.
  EXPECT_NE(std::string::npos, out.find("\nUNBOUND_PATH {\n  ID: p\n"));
  EXPECT_EQ(std::string::npos, out.find("UNBOUND_MARKER_PATH"));
  EXPECT_NE(std::string::npos, out.find("    BODY_NAME: \"femur\"\n"));
  EXPECT_EQ(std::string::npos, out.find("BONE_NAME"));
}

TEST_F(ToveraMarkerFile, MisplacedBlocksAreIgnoredSilently) {
  VtMDData d;
  // Four things are out of place: a bound marker and a centre of mass outside any ANIM, an unknown
  // key, and a scaled marker inside an ANIM. Each is skipped with its contents, and reading
  // carries on to the marker that follows.
  ASSERT_TRUE(
      readText(d,
               "BOUND_MARKER {\n  ID: b\n}\nCENTER_OF_MASS_MARKER {\n}\nUNKNOWN: 1\n"
               "ANIM {\n  SCALED_MARKER {\n    ID: s\n  }\n  BOUND_MARKER {\n    ID: inside\n  }\n}\n"));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  // Counts the inner bound marker alone; the anim around it is not an object.
  EXPECT_EQ(1, d.objectCount());
  EXPECT_EQ("inside", text(d.rootAnim.boundMarkers.at(0)->id));
}

TEST_F(ToveraMarkerFile, SecondAnimReplacesTheFirstButKeepsItsId) {
  VtMDData d;
  // The second block gives a name but no ID. The name, the markers and the children of the first
  // are replaced, while its ID stays because nothing overrides it.
  ASSERT_TRUE(
      readText(d,
               "ANIM {\n  ID: first\n  NAME: \"one\"\n  BOUND_MARKER {\n  }\n  ANIM {\n    ID: c\n  }\n}\n"
               "ANIM {\n  NAME: \"two\"\n  CENTER_OF_MASS_MARKER {\n    ID: com\n  }\n}\n"));
  EXPECT_EQ("first", text(d.rootAnim.id));
  EXPECT_EQ("two", text(d.rootAnim.name));
  EXPECT_EQ(0, d.rootAnim.boundMarkers.count());
  EXPECT_EQ(0, d.rootAnim.children.count());
  EXPECT_EQ(1, d.rootAnim.computedMarkers.count());
}

TEST_F(ToveraMarkerFile, RootAnimIsWrittenOnlyWithAnObjectOrAnId) {
  VtMDData d;
  d.rootAnim.name = "named";
  // A name and a child with no id of its own are not enough to get the root written.
  d.rootAnim.children.append(VtMDAnim());
  EXPECT_EQ(kHeader, written(d));

  // An id anywhere below the root is enough. The whole tree is then written, including the empty
  // child that did not count before.
  VtMDAnim child;
  child.id = "c";
  d.rootAnim.children.append(child);
  EXPECT_EQ(kHeader +
                "ANIM {\n  NAME: \"named\"\n  ANIM {\n    NAME: \"\"\n  }\n  ANIM {\n    ID: c\n"
                "    NAME: \"\"\n  }\n}\n",
            written(d));
}

TEST_F(ToveraMarkerFile, ReadingAddsToWhatTheDefinitionHolds) {
  VtMDData d;
  ASSERT_TRUE(readText(d, "UNBOUND_MARKER {\n  ID: a\n}\nSCALED_MARKER {\n  ID: s\n}\n"));
  // The second read brings its own header and appends to the lists. The scaled marker of the first
  // read stays although this text has none.
  ASSERT_TRUE(readText(d, "UNBOUND_MARKER {\n  ID: b\n}\n"));
  EXPECT_EQ(2, d.unboundMarkers.count());
  EXPECT_EQ("b", text(d.unboundMarkers.at(1)->id));
  EXPECT_EQ(1, d.computedMarkers.count());
}

TEST_F(ToveraMarkerFile, LineEndsAndCommentsDoNotMatter) {
  VtMDData reference;
  buildEveryKind(reference);
  const std::string plain = written(reference);

  std::string crlf;
  for (char c : plain) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // Reads the stream directly, because the text already has its header and readText would add a
  // second one.
  VtISStream in(crlf.c_str());
  VtMDData d;
  ASSERT_TRUE(d.read(in)) << testing::PrintToString(chain());
  EXPECT_EQ(plain, written(d));

  // Comments, blank lines, a missing final newline and a '#' after a position.
  VtMDData other;
  ASSERT_TRUE(readText(other,
                       "# a comment\n\nUNBOUND_PATH {\n  # inside\n  POSITIONS {\n    # frames\n"
                       "    4 1 2 3   # first\n\n    5 4 5 6\n  }\n}\nUNBOUND_MARKER {\n  ID: last\n}"));
  ASSERT_EQ(1, other.unboundPaths.count());
  EXPECT_EQ(2, other.unboundPaths.at(0)->positions.count());
  // The last coordinate of the second line, "5 4 5 6": the comment and the blank line before it
  // must not shift the values.
  EXPECT_EQ(6.0f, other.unboundPaths.at(0)->positions.at(1)->z);
  ASSERT_EQ(1, other.unboundMarkers.count());
  EXPECT_EQ("last", text(other.unboundMarkers.at(0)->id));
}

TEST_F(ToveraMarkerFile, DeeplyNestedAnimsFailInsteadOfOverflowing) {
  std::string body;
  // Five levels past the limit. The reader has to give up with a message instead of following the
  // nesting to its end.
  const int depth = kVtMDMaxAnimDepth + 5;
  for (int i = 0; i < depth; ++i) body += "ANIM {\n";
  for (int i = 0; i < depth; ++i) body += "}\n";
  VtMDData d;
  EXPECT_FALSE(readText(d, body));
  EXPECT_EQ("Unable to read ANIM section.", chain().back());

  // Exactly at the limit, which must still be accepted, so the two halves of the test fix the
  // boundary from both sides.
  std::string fits;
  for (int i = 0; i < kVtMDMaxAnimDepth; ++i) fits += "ANIM {\n ID: x\n";
  for (int i = 0; i < kVtMDMaxAnimDepth; ++i) fits += "}\n";
  VtGlobalExceptionHandler().clear();
  VtMDData ok;
  // Prints only three messages on failure, since a chain from nested anims can hold one for every
  // level.
  EXPECT_TRUE(readText(ok, fits)) << testing::PrintToString(newest(3));
}

// Takes a fixed number of characters, then refuses every further one.
class LimitedBuf : public std::streambuf {
 public:
  explicit LimitedBuf(size_t limit) : limit_(limit) {}
  std::string text;

 protected:
  // No put area is ever set, so the stream calls this for each single character and the limit is
  // exact. Returning eof makes the stream report a failed write.
  int_type overflow(int_type c) override {
    if (text.size() >= limit_) return traits_type::eof();
    text += char(c);
    return c;
  }

 private:
  size_t limit_;
};

TEST_F(ToveraMarkerFile, StreamFailuresAreReported) {
  VtMDData d;
  buildEveryKind(d);
  struct Case {
    size_t limit;
    std::string error;
  };
  const std::vector<Case> cases = {
      {5, "Unable to write data file id."},
      {20, "Unable to write data file version."},
      {200, "Unable to write marker data."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VtMDIndentation() = "    ";  // left over from an interrupted write
    LimitedBuf buf(c.limit);
    std::ostream out(&buf);
    EXPECT_FALSE(d.write(out));
    // One message and no more: the stage that failed reports, and the stages around it add
    // nothing.
    EXPECT_EQ(std::vector<std::string>{c.error}, chain());
    EXPECT_LE(buf.text.size(), c.limit);
    // The indentation is checked only for failures in the header; the write that stops among the
    // markers is left out.
    if (c.limit < 200) {
      EXPECT_EQ("", text(VtMDIndentation()));  // a failed header starts afresh
    }
  }
}

TEST_F(ToveraMarkerFile, IndentationIsSharedAndRestored) {
  VtMDData d;
  buildEveryKind(d);
  // Called for its effect on the indentation; the text itself is not needed.
  written(d);
  EXPECT_EQ("", text(VtMDIndentation()));

  // A marker written on its own follows the current indentation and leaves it as it was.
  VtMDScaledMarker scaled;
  scaled.id = "s";
  // Stands for a marker nested two levels deep. The block starts at four spaces and its fields at
  // six, and the unset source marker is written as a key with nothing after it.
  VtMDIndentation() = "    ";
  std::ostringstream out;
  scaled.write(out);
  EXPECT_EQ(
      "    SCALED_MARKER {\n      ID: s\n      NAME: \"\"\n      MARKER: \n      SCALE_FACTOR: 1.000000\n    "
      "}\n",
      out.str());
  EXPECT_EQ("    ", text(VtMDIndentation()));
}

TEST_F(ToveraMarkerFile, SaveAndLoadRoundTrip) {
  VtMDData d;
  buildEveryKind(d);
  const std::string path = dir.file("all.markers");
  ASSERT_TRUE(d.save(path.c_str())) << testing::PrintToString(chain());
  EXPECT_EQ(written(d), TempDir::read(path));

  // Loaded into a new definition, because loading into d would add to the objects it already
  // holds.
  VtMDData back;
  ASSERT_TRUE(back.load(path.c_str())) << testing::PrintToString(chain());
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  EXPECT_EQ(written(d), written(back));
}

TEST_F(ToveraMarkerFile, LoadAndSaveFailures) {
  VtMDData d;
  const std::string missing = dir.file("missing.markers");
  EXPECT_FALSE(d.load(missing.c_str()));
  // The cause comes first and the message naming the file last, as in the other failures here.
  EXPECT_EQ(chain(),
            (std::vector<std::string>{"File does not exist.", "Unable to open \"" + missing + "\"."}));

  // The name lacks its quotes, so the file opens and passes the header check but fails in its
  // first block.
  const std::string bad = dir.write("bad.markers", kHeader + "UNBOUND_MARKER {\n  NAME: x\n}\n");
  EXPECT_FALSE(d.load(bad.c_str()));
  // The chain is not cleared between the steps of this test, so only the newest messages are
  // compared.
  EXPECT_EQ(newest(3), (std::vector<std::string>{"Unable to read value for NAME.",
                                                 "Unable to read UNBOUND_MARKER section.",
                                                 "Unable to read \"" + bad + "\"."}));

  const std::string foreign = dir.write("foreign.markers", "Something else\nv2.00\n");
  EXPECT_FALSE(d.load(foreign.c_str()));
  EXPECT_EQ("Unable to read \"" + foreign + "\".", chain().back());

  const std::string nowhere = dir.file("no/such/dir.markers");
  EXPECT_FALSE(d.save(nowhere.c_str()));
  // Exactly two messages are expected although the failed loads above left theirs, so a save has
  // to begin with a fresh chain. The check also guards front() and back() below.
  ASSERT_EQ(2u, chain().size());
  EXPECT_NE(std::string::npos, chain().front().find("does not exist"));
  EXPECT_EQ("File \"" + nowhere + "\" is unwritable.", chain().back());
}

TEST_F(ToveraMarkerFile, FailedSaveKeepsTheOldFile) {
  const std::string path = dir.write("out.markers", "old contents\n");
  VtMDData d;
  VtMDUnboundPath path1;
  // Each position line has at least 33 characters, so 500 of them come to more than 16000 and run
  // far past the limit of 1000 set below.
  for (int f = 0; f < 500; ++f) path1.addPosition(f, float(f), 1, 2);
  d.unboundPaths.append(path1);
  // The second callback checks how the failure was reported. It looks for an empty chain first,
  // because back() on an empty vector is undefined.
  EXPECT_TRUE(saveFailsUnderSizeLimit(
      1000, [&] { return d.save(path.c_str()); },
      [&] { return !chain().empty() && chain().back() == "Unable to save \"" + path + "\"."; }));
  EXPECT_EQ("old contents\n", TempDir::read(path));
  const int entries = entryCount(dir.path(), true);
  EXPECT_EQ(1, entries);  // no temporary file left behind
}

}  // namespace
