// One progress update of a long operation per frame: the working dialog's
// bar and message; its time is read as a share of a 60 Hz frame period
// (16.7 ms). It has no anchor: nothing cheaper does the same work.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchDisplay.h"
#include "widgets/VwWidget.h"
#include "widgets/VwWorkingDialog.h"

namespace {

void BM_WorkingDialogUpdate(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  pvbench::BenchDisplay& d = pvbench::benchDisplay();
  VwWorkingDialog dialog;
  dialog.progressBarWanted = true;
  dialog.modal = 0;
  dialog.create(d.form, "workDialog");
  dialog.show();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    dialog.setProgress(float(frame % 1000) / 10.0f);
    dialog.setMessage(VtStr(("Tracking frame " + std::to_string(frame)).c_str()));
    // What the server does with it counts too.
    if (frame % 64 == 0) XSync(XtDisplay(dialog.dialog), False);
  }
  VwSyncAndProcess(dialog.dialog);
}
BENCHMARK(BM_WorkingDialogUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
