#pragma once
// The solved motion's exports against the solve: each format written by the
// program's export and read back by the readers of SkeletonFileReaders.h,
// apart from the program's loaders, for the tests of the motion exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "app/MainWindow.h"
#include "app/sample/SampleScene.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "mainwindow/export/TakeExports.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/SkeletonFileReaders.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

namespace pvtest {

// Every joint of the solved skeleton on every frame of a file read apart
// lies where the solve has it: the scene's own solved pose, not the file;
// and so does the end of every bone named in `boneEnds` (by body, the end
// in the body's own frame), where a leaf's turns show.
// The tolerance is what the file's printed rounding allows
// (PosedJoints::printedBound, with the root's turns acting on joints up to
// twice the reach away) and what the floats both sides compute in allow: 8
// ulps of a float of the skeleton's reach for each link from the root.
inline void expectEveryJointOnTheSolve(const PosedJoints& file, const VagAnim& solved, int frames,
                                       const std::map<std::string, VtPoint>& boneEnds,
                                       const std::string& what) {
  const VagGraphicModel& model = *solved.graphicModel();
  ASSERT_EQ(int(file.frames.size()), frames) << what;
  // How far from the world's origin a joint of the take comes.
  double reach = 0;
  for (int f = 1; f <= frames; ++f)
    for (int id = 1; id < model.bodies.count(); ++id)
      if (const VagBody* body = model.body(id)) {
        VtCoordSystem m;
        solved.bodyTransform(m, *body, f);
        reach = std::max(reach, std::sqrt(double(m.m[3][0]) * m.m[3][0] + double(m.m[3][1]) * m.m[3][1] +
                                          double(m.m[3][2]) * m.m[3][2]));
      }
  const auto expectNear = [&](const JointPlace& got, const VtPoint& want, double tolerance,
                              const std::string& where) {
    const double w[3] = {want.x, want.y, want.z};
    for (int a = 0; a < 3; ++a)
      EXPECT_NEAR(got[size_t(a)], w[a], tolerance) << what << " " << where << " axis " << a;
  };
  int compared = 0, endsCompared = 0;
  for (int f = 1; f <= frames; ++f) {
    EXPECT_EQ(file.frameNumbers[size_t(f - 1)], f) << what;
    const std::map<std::string, JointPlace>& at = file.frames[size_t(f - 1)];
    for (int id = 1; id < model.bodies.count(); ++id) {
      const VagBody* body = model.body(id);
      if (!body) continue;
      std::string name = body->name().chars();
      // An Acclaim skeleton calls its root "root".
      if (!at.count(name) && body->parentBody && body->parentBody->bodyId == 0) name = "root";
      const auto it = at.find(name);
      ASSERT_NE(it, at.end()) << what << ": no joint " << body->name().chars();
      const int depth = file.depth.at(name);
      const double tolerance =
          file.printedBound(depth, 2 * reach) + 8 * (depth + 1) * reach * std::ldexp(1.0, -24);
      VtCoordSystem placed;
      solved.bodyTransform(placed, *body, f);
      const std::string where = std::string(body->name().chars()) + " frame " + std::to_string(f);
      expectNear(it->second, placed.getTranslation(), tolerance, where);
      ++compared;
      const auto end = boneEnds.find(body->name().chars());
      if (end == boneEnds.end()) continue;
      const auto fileEnd = file.ends[size_t(f - 1)].find(name);
      ASSERT_NE(fileEnd, file.ends[size_t(f - 1)].end()) << what << ": no bone end of " << name;
      VtPoint want;
      VtMultiply(want, end->second, placed.getRotation());
      want += placed.getTranslation();
      expectNear(fileEnd->second, want,
                 file.printedBound(depth + 1, 2 * reach) + 8 * (depth + 2) * reach * std::ldexp(1.0, -24),
                 "the end of " + where);
      ++endsCompared;
    }
  }
  EXPECT_EQ(compared, frames * (model.bodies.count() - 1)) << what;
  EXPECT_EQ(endsCompared, frames * int(boneEnds.size())) << what;
}

// Where the sample's leaves end, in their bodies' frames: their tips.
inline std::map<std::string, VtPoint> leafTips(const SampleScene& scene) {
  std::map<std::string, VtPoint> tips;
  for (const SampleBody& b : scene.bodies())
    if (b.tip.x != 0 || b.tip.y != 0 || b.tip.z != 0) tips[b.name] = b.tip;
  return tips;
}

// The solved motion of the project open in `mw` exported in every format
// into `dir` (as stem.bvh, stem.asf with stem.amc beside it, stem.htr),
// each without an error, and read back apart: every joint of every frame,
// and the end of every bone of `boneEnds`, where the solve has it.
inline void expectEveryFormatOnTheSolve(MainWindow::Impl& mw, const TempDir& dir, const std::string& stem,
                                        int frames, const std::map<std::string, VtPoint>& boneEnds) {
  const MotionExportFormat formats[] = {MotionExportFormat::Bvh, MotionExportFormat::AsfAmc,
                                        MotionExportFormat::Htr};
  for (MotionExportFormat format : formats) {
    const char* extension = format == MotionExportFormat::Bvh      ? ".bvh"
                            : format == MotionExportFormat::AsfAmc ? ".asf"
                                                                   : ".htr";
    const std::string name = stem + extension, path = dir.file(name);
    VtGlobalExceptionHandler().clear();
    ASSERT_TRUE(exportSolvedMotion(mw, format, VtStr(path.c_str()), ExportProgress()))
        << name << ": " << newestMessage();
    EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << name << ": " << newestMessage();
    const std::string text = TempDir::read(path);
    PosedJoints joints;
    std::string why;
    bool read = false;
    switch (format) {
      case MotionExportFormat::Bvh:
        read = readBvh(text, joints, why);
        break;
      case MotionExportFormat::AsfAmc:
        read = readAsfAmc(text, TempDir::read(dir.file(stem + ".amc")), joints, why);
        break;
      case MotionExportFormat::Htr:
        read = readHtr(text, joints, why);
        break;
    }
    ASSERT_TRUE(read) << name << ": " << why;
    expectEveryJointOnTheSolve(joints, *mw.modelAnims.anims[0], frames, boneEnds, name);
  }
}

}  // namespace pvtest
