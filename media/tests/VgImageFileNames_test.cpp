// File names ImageMagick would otherwise read as templates, and pictures
// beyond the system's ImageMagick policy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "media/VgImageFile.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

// The names hold printf-like sequences that would turn into another name if expanded. Looking up
// the unexpanded path proves that the write went there, and reading it back covers the other
// direction.
TEST(VgImageFileNames, PercentInANameReachesTheFileItNames) {
  pvtest::TempDir dir;
  // Opaque, because PNG24 stores no alpha.
  std::vector<uint32_t> px(4, 0x336699FFu);
  for (const char* name : {"/g%x.png", "/f%d.png", "/h%03d.png"}) {
    const std::string path = dir.path() + name;
    VtGlobalExceptionHandler().clear();
    VgWriteImage(VtStr(path.c_str()), 2, 2, 100, px.data(), VG_IMAGE_PNG24);
    EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << name;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << name;
    EXPECT_GT(st.st_size, 0) << name;
    int w = 0, h = 0;
    uint32_t* back = VgReadImage(VtStr(path.c_str()), w, h);
    ASSERT_NE(back, nullptr) << name;
    EXPECT_EQ(back[3], px[3]);
    delete[] back;
  }
  // Nothing else was written beside them.
  EXPECT_EQ(VtListDirectory(VtStr(dir.path().c_str()), 0, VT_SORT_NONE, nullptr).count(), 3);
}

// The picture is 70000 pixels wide but one row high, so only its width is unusual. The failure
// must arrive in the global handler with the process still running.
TEST(VgImageFileNames, PictureBeyondThePolicyFailsInsteadOfAborting) {
  pvtest::TempDir dir;
  std::vector<uint32_t> px(size_t(70000) * 1, 0xFFFFFFFFu);
  VtGlobalExceptionHandler().clear();
  VgWriteImage(VtStr((dir.path() + "/wide.png").c_str()), 70000, 1, 100, px.data(), VG_IMAGE_PNG24);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

}  // namespace
