// Every byte from 1 to 255 in the names a project carries: a camera set's
// name (its take's file name), a body's and a marker's in the problem
// definition.
// Each comes back as itself after a save and an open, or the save refuses
// it with a message; never a project that opens as another or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "problem/VhProbDefData.h"
#include "setup/PendravineProject.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

std::string withByte(int c) { return std::string("a") + char(c) + "b"; }

TEST(HostileNames, ACameraSetsNameComesBackOrIsRefused) {
  std::vector<int> refused;
  for (int c = 1; c <= 255; ++c) {
    if (c == '/') continue;  // no file name holds it
    SCOPED_TRACE(c);
    const std::string name = withByte(c);
    PendravineProject p;
    p.cameraSets.emplace_back();
    p.cameraSets[0].isMaster = true;
    p.cameraSets[0].take = VtStr(("/takes/" + name + ".tak").c_str());
    // The window's check at the path's entry says what the save says.
    VtGlobalExceptionHandler().clear();
    const bool taken = projectCanTakePath(p.cameraSets[0].take);
    const std::string atEntry = taken ? "" : pvtest::newestMessage();
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    if (!p.write(out)) {
      EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << "refused without a message";
      EXPECT_FALSE(taken) << "taken at its entry, refused at the save";
      EXPECT_EQ(atEntry, pvtest::newestMessage());
      refused.push_back(c);
      continue;
    }
    EXPECT_TRUE(taken) << "refused at its entry: " << atEntry;
    PendravineProject back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.read(in)) << pvtest::newestMessage() << "\n" << out.str();
    ASSERT_EQ(back.cameraSets.size(), 1u);
    const VtStr base = VtBaseName(back.cameraSets[0].take);
    EXPECT_EQ(std::string(base.chars(), size_t(base.length())), name + ".tak") << out.str();
  }
  // The line breaks, and the byte a stored path writes for a '$' that is
  // no reference; every other byte is a name a take may have.
  EXPECT_EQ(refused, std::vector<int>({'\n', '\r', 0x7f}));
  VtGlobalExceptionHandler().clear();
}

// A take beside the project is stored by its bare name, whose white space
// at either end the file cannot keep: its entry refuses what the save in
// that folder refuses, naming the path as the operator gave it.
TEST(HostileNames, ATakeBesideTheProjectIsJudgedByItsBareName) {
  pvtest::TempDir dir;
  for (const char* name : {" a.tak", "a.tak "}) {
    SCOPED_TRACE(name);
    PendravineProject p;
    p.cameraSets.emplace_back();
    p.cameraSets[0].isMaster = true;
    p.cameraSets[0].take = VtStr(dir.file(name).c_str());
    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(projectCanTakePath(p.cameraSets[0].take));
    EXPECT_EQ(pvtest::newestMessage(), "Cannot write the path '" + dir.file(name) + "' to a project file.");
    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(p.writeFile(VtStr(dir.file("p.pvp").c_str())));
    const std::vector<std::string> atSave = pvtest::messages();
    const std::string saveSays = std::string("Cannot write the path '") + name + "' to a project file.";
    EXPECT_NE(std::find(atSave.begin(), atSave.end(), saveSays), atSave.end()) << pvtest::newestMessage();
  }
  VtGlobalExceptionHandler().clear();
}

// A marker's own name, as the project's marker-name block holds it.
TEST(HostileNames, AMarkersOwnNameComesBackOrIsRefused) {
  std::vector<int> refused;
  for (int c = 1; c <= 255; ++c) {
    SCOPED_TRACE(c);
    PendravineProject p;
    p.markerNames.append(VtStr(withByte(c).c_str()));
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    if (!p.write(out)) {
      EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << "refused without a message";
      refused.push_back(c);
      continue;
    }
    PendravineProject back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.read(in)) << pvtest::newestMessage() << "\n" << out.str();
    ASSERT_EQ(back.markerNames.count(), 1);
    EXPECT_EQ(std::string(back.markerNames[0].chars()), withByte(c)) << out.str();
  }
  EXPECT_EQ(refused, std::vector<int>({'\n', '\r'}));
  VtGlobalExceptionHandler().clear();
}

// A body's name, and a marker's (the name the Markers dialog edits is the
// body the marker lies on).
TEST(HostileNames, ABodysAndAMarkersNameComeBackOrAreRefused) {
  for (int c = 1; c <= 255; ++c) {
    SCOPED_TRACE(c);
    const std::string name = withByte(c);
    VhProbDefData d;
    d.addBody(name.c_str(), VhReferenceSystemZero, -1);
    d.realMarkers.append(new VhPDDRealMarker(1, 0, 1.0f, VtStr(name.c_str())));
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    if (!d.write(out)) {
      EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << "refused without a message";
      continue;
    }
    VhProbDefData back;
    std::istringstream in(out.str());
    VtGlobalExceptionHandler().clear();
    EXPECT_TRUE(back.read(in)) << pvtest::newestMessage() << "\n" << out.str();
    EXPECT_TRUE(back == d) << out.str();
  }
  VtGlobalExceptionHandler().clear();
}

// The same names as a file brings them: whatever a problem definition's
// body or marker name holds, the file either is refused at its read or
// reads, saves and reads back the same; never a project that opens and
// then cannot be saved.
TEST(HostileNames, NamesReadFromAFileSaveAndReadBack) {
  VhProbDefData d;
  d.addBody("aQb", VhReferenceSystemZero, -1);
  d.realMarkers.append(new VhPDDRealMarker(1, 0, 1.0f, VtStr("aQb")));
  std::ostringstream out;
  ASSERT_TRUE(d.write(out));
  for (int c = 1; c <= 255; ++c) {
    SCOPED_TRACE(c);
    std::string text = out.str();
    for (size_t k = text.find("aQb"); k != std::string::npos; k = text.find("aQb", k + 1)) text[k + 1] = char(c);
    VhProbDefData read;
    std::istringstream in(text);
    VtGlobalExceptionHandler().clear();
    if (!read.read(in)) continue;
    std::ostringstream saved;
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(read.write(saved)) << pvtest::newestMessage();
    VhProbDefData back;
    std::istringstream again(saved.str());
    ASSERT_TRUE(back.read(again)) << pvtest::newestMessage();
    EXPECT_TRUE(back == read) << saved.str();
  }
  VtGlobalExceptionHandler().clear();
}

}  // namespace
