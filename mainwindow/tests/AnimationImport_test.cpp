// Which animation description File > Import Animation... makes of a file.
#include "mainwindow/AnimationImport.h"

#include <gtest/gtest.h>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class AnimationImport : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  VtStr path(const char* name) const { return VtStr(dir.file(name).c_str()); }
  pvtest::TempDir dir;
};

// The foreign kinds by extension, in any case; an ASF or AMC takes its
// partner of the same name when there is one.
TEST_F(AnimationImport, ForeignFilesByTheirExtension) {
  for (const char* name : {"walk.bvh", "run.HTR", "jump.asf", "jump.amc", "lone.asf", "lone2.AMC"})
    dir.write(name, "x");
  VaAnimData d;
  ASSERT_TRUE(animationDescriptionForFile(path("walk.bvh"), d));
  EXPECT_EQ(d.kind, VA_ANIM_BVH);
  EXPECT_EQ(d.bvh.path, path("walk.bvh"));
  ASSERT_TRUE(animationDescriptionForFile(path("run.HTR"), d));
  EXPECT_EQ(d.kind, VA_ANIM_HTR);
  EXPECT_EQ(d.htr.path, path("run.HTR"));
  ASSERT_TRUE(animationDescriptionForFile(path("jump.asf"), d));
  EXPECT_EQ(d.kind, VA_ANIM_ASF);
  EXPECT_EQ(d.asf.path, path("jump.asf"));
  EXPECT_EQ(d.amc.path, path("jump.amc"));
  ASSERT_TRUE(animationDescriptionForFile(path("jump.amc"), d));
  EXPECT_EQ(d.asf.path, path("jump.asf"));
  EXPECT_EQ(d.amc.path, path("jump.amc"));
  ASSERT_TRUE(animationDescriptionForFile(path("lone.asf"), d));
  EXPECT_TRUE(d.amc.path.isNull());
  ASSERT_TRUE(animationDescriptionForFile(path("lone2.AMC"), d));
  EXPECT_EQ(d.kind, VA_ANIM_ASF);
  EXPECT_TRUE(d.asf.path.isNull());
}

// The program's own description is read as it stands; what is missing,
// unknown or unreadable fails with the reason.
TEST_F(AnimationImport, DescriptionsAndRefusals) {
  VaAnimData written;
  written.kind = VA_ANIM_BVH;
  written.bvh.path = path("walk.bvh");
  ASSERT_TRUE(written.writeFile(path("walk.anm")));
  VaAnimData d;
  ASSERT_TRUE(animationDescriptionForFile(path("walk.anm"), d)) << pvtest::newestMessage();
  EXPECT_EQ(d.kind, VA_ANIM_BVH);
  EXPECT_EQ(d.bvh.path, path("walk.bvh"));

  dir.write("notes.txt", "x");
  dir.write("broken.anm", "not an animation\n");
  for (const char* name : {"missing.bvh", "notes.txt", "broken.anm"}) {
    VtGlobalExceptionHandler().clear();
    EXPECT_FALSE(animationDescriptionForFile(path(name), d)) << name;
    EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << name;
  }
}

// An AMC asks for its skeleton only when none comes with it: no ".asf" of
// its name beside it, no ":asf" path and no embedded reference in its header.
TEST_F(AnimationImport, AnAMCWithoutItsSkeletonAsksForOne) {
  const char* const kMotion = ":fully-specified\n:degrees\n1\nroot 0 0 0 0 0 0\n";
  dir.write("walk.amc", kMotion);
  dir.write("run.amc", kMotion);
  dir.write("run.asf", "x");
  dir.write("named.amc", ":version 2.1\n:asf body.asf\n:fully-specified\n:samples\n");
  dir.write("broken.amc", ":version 9\n");
  dir.write("walk.bvh", "x");
  struct Case {
    const char* file;
    bool asks;
  } cases[] = {{"walk.amc", true},    {"run.amc", false}, {"named.amc", false},
               {"broken.amc", false}, {"run.asf", false}, {"walk.bvh", false}};
  for (const Case& c : cases) {
    VaAnimData d;
    ASSERT_TRUE(animationDescriptionForFile(path(c.file), d)) << c.file;
    VtGlobalExceptionHandler().clear();
    EXPECT_EQ(animationNeedsSkeleton(d), c.asks) << c.file;
    // Asking leaves nothing on the chain; a broken header is the loader's to report.
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << c.file << ": " << pvtest::newestMessage();
  }
}

}  // namespace
