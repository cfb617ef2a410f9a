// Every writer that stores a path stores it by one rule: a '$' the path
// holds literally comes back as the same '$', not as the value of a
// variable of that name, whatever the environment.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhProbSpecData.h"
#include "model/description/VaModelDescription.h"
#include "motion/VaAnimData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "setup/PendravineProject.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

namespace {

// Written and read back: the path the reader gives.
typedef std::function<VtStr(const VtStr& path)> RoundTrip;

// Failures are returned as text in parentheses, which equals none of the tested paths. The
// comparison in the test then fails and shows which step went wrong.
VtStr scalingInclude(const VtStr& path) {
  VaGraphicScaling s;
  VaScalingInclude inc;
  inc.fileName = path;
  s.includes.append(inc);
  std::ostringstream out;
  if (!s.write(out)) return VtStr("(write failed)");
  VaGraphicScaling r;
  std::istringstream in(out.str());
  if (!r.read(in, false) || r.includes.count() != 1) return VtStr("(read failed)");
  return r.includes[0].fileName;
}

VtStr mappingInclude(const VtStr& path) {
  VaGraphicMapping m;
  VaMappingInclude inc;
  inc.fileName = path;
  m.includes.append(inc);
  std::ostringstream out;
  if (!m.write(out)) return VtStr("(write failed)");
  VaGraphicMapping r;
  std::istringstream in(out.str());
  if (!r.read(in, false) || r.includes.count() != 1) return VtStr("(read failed)");
  return r.includes[0].fileName;
}

// This reader is given a file name, so the text first goes into a temporary folder, which has to
// exist until readFile is done.
VtStr descriptionInclude(const VtStr& path) {
  VaModelDescription d;
  VaMDInclude inc;
  inc.fileName = path;
  d.addInclude(inc);
  std::ostringstream out;
  if (!d.write(out)) return VtStr("(write failed)");
  pvtest::TempDir dir;
  VaModelDescription r;
  if (!r.readFile(dir.write("d.vgm", out.str()).c_str(), false) || r.includes.count() != 1)
    return VtStr(("(read failed) " + pvtest::newestMessage()).c_str());
  return r.includes[0]->fileName;
}

// Nothing is written to a stream here: the setter itself stores the path, and the stored form is
// what gets compared.
VtStr animationObject(const VtStr& path) {
  VaAnimData a;
  a.setWavefrontObj(path);
  return a.wavefrontObj.path;
}

VtStr projectModel(const VtStr& path) {
  PendravineProject p;
  p.graphicModelPath = path;
  testing::internal::CaptureStderr();  // the writer's trace
  std::ostringstream out;
  // The result is kept so that the capture can be ended before either return. A capture left open
  // would make the next call abort.
  const bool written = p.write(out);
  testing::internal::GetCapturedStderr();
  if (!written) return VtStr("(write failed)");
  PendravineProject r;
  std::istringstream in(out.str());
  if (!r.read(in)) return VtStr("(read failed)");
  return r.graphicModelPath;
}

VtStr problemSpecificationModel(const VtStr& path) {
  VhProbSpecData spec;
  spec.model.path = path;
  std::ostringstream out;
  spec.write(out);
  VhProbSpecData r;
  // Kept in a named string, so that the characters handed to the stream outlive the reading.
  const std::string text = out.str();
  VtISStream in(text.c_str());
  r.read(in);
  return r.model.path;
}

TEST(StoredPaths, ALiteralDollarComesBackAsItselfFromEveryWriter) {
  // The variable is really set. If a stored path were expanded, the first one would come back as
  // "/d//expanded/x.vgm" instead of as itself.
  pvtest::ScopedEnv defined("PV_STORED_VAR", "/expanded");
  const struct {
    const char* writer;
    RoundTrip roundTrip;
  } writers[] = {
      {"graphic scaling include", scalingInclude},
      {"graphic mapping include", mappingInclude},
      {"model description include", descriptionInclude},
      {"animation object", animationObject},
      {"project model", projectModel},
      {"problem specification model", problemSpecificationModel},
  };
  // Each writer gets three paths: one naming the variable that is set, one without a '$', and one
  // naming a variable that is expected to be undefined. The last shows that a name without a value
  // is not replaced by nothing.
  for (const auto& w : writers)
    for (const char* path : {"/d/$PV_STORED_VAR/x.vgm", "/d/plain/x.vgm", "/d/$UNDEFINED_PV_VAR/x"}) {
      // Makes sure that a message quoted by a failing round trip belongs to the current path.
      VtGlobalExceptionHandler().clear();
      EXPECT_EQ(w.roundTrip(path), path) << w.writer;
    }
}

}  // namespace
