// Graphic model files of either version from anywhere, built into a
// drawable model (no GL is touched before the model is prepared for a
// context): a read must fail cleanly, leaving an empty model, or give a
// model whose bodies pass the validity check, whose flex2 effects all name
// bodies of the table, and whose saved description reads back. The saves
// settle: a read drops faces that collapse and leaves the vertices they
// made unused, so the first save or two can still shrink, after which a
// save read back saves to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "animation/VagGraphicModel.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Includes and textures would name files on the disk; keep the run in
  // memory.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* word : {"INCLUDE", "include", "TEXTURE", "texture"})
    if (bytes.find(word) != std::string::npos) return 0;
  std::istringstream in(bytes);
  VagGraphicModel model;
  {
    pvfuzz::QuietStderr quiet;
    model.read(in, VtStr("."), VtStr());
  }
  bool failed = false;
  for (auto* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next()) failed = failed || e->isError();
  if (failed) {
    VtGlobalExceptionHandler().clear();
    return 0;
  }
  pvfuzz::check(model.isValid());
  pvfuzz::QuietStderr quiet;
  pvfuzz::check(model.checkFlex2References());
  std::string saved;
  {
    std::ostringstream out;
    pvfuzz::check(model.write(out));
    saved = out.str();
  }
  for (int round = 0; round < 4; ++round) {
    std::istringstream again(saved);
    VagGraphicModel back;
    back.read(again, VtStr("."), VtStr());
    if (VtGlobalExceptionHandler().hasError()) {
      // Standard error is quiet here; what failed goes to standard output.
      std::printf("saved:\n%s\nread back: %s\n", saved.c_str(), VtGlobalExceptionHandler().toStr().chars());
      std::fflush(stdout);
      pvfuzz::check(false);
    }
    std::ostringstream out;
    pvfuzz::check(back.write(out));
    if (out.str() == saved) break;
    pvfuzz::check(round < 3);
    saved = out.str();
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
