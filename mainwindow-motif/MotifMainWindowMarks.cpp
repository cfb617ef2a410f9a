// The first and last marks (Hot Keys, the "Set" buttons, the mark labels
// and fields, "Mark Viewed") and marker stepping. Marks are kept as times
// by the controller and seen here as frames of the current camera set.
#include "mainwindow-motif/MotifMainWindow.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwTextField.h"

void MotifMainWindow::Impl::_setMarksAndShow(int first, int last) {
  _markTimesFromFrames(first, last);
  _showMarks();
}

void MotifMainWindow::Impl::setFirstMark() {
  if (!cameraSets.current) return;
  const int f = _currentFrameId();
  // Without marks the other mark is the current frame too.
  const VtNullable<FrameRange> marks = _markedFrameRange();
  int last = marks.isNull() ? f : marks.value().second;
  if (last < f) last = f;
  _setMarksAndShow(f, last);
}

void MotifMainWindow::Impl::setLastMark() {
  if (!cameraSets.current) return;
  const int f = _currentFrameId();
  const VtNullable<FrameRange> marks = _markedFrameRange();
  int first = marks.isNull() ? f : marks.value().first;
  if (f < first) first = f;
  _setMarksAndShow(first, f);
}

void MotifMainWindow::Impl::_goToMark(bool last) {
  const VtNullable<FrameRange> marks = _markedFrameRange();
  if (marks.isNull()) return;
  Transaction t;
  _setCurrentFrameId(t, last ? marks.value().second : marks.value().first);
  postRedraw2DView(t);
}

void MotifMainWindow::Impl::goToFirstMark() { _goToMark(false); }
void MotifMainWindow::Impl::goToLastMark() { _goToMark(true); }

namespace {

// A mark typed into its field: a whole number of the take, or a refusal
// beside the field; the field then shows the mark again.
bool readMarkField(Widget field, const char* label, const MotifMainWindow::Impl::FrameRange& take,
                   int* frame) {
  if (!VwGetTextFieldInt(field, label, frame, -2147483647 - 1, 2147483647)) return false;
  if (*frame >= take.first && *frame <= take.second) return true;
  VtStr message;
  message.format("%s %d is outside the take (%d-%d).", label, *frame, take.first, take.second);
  VwShowError(XtParent(field), message.chars());
  return false;
}

}  // namespace

bool MotifMainWindow::Impl::_applyTypedMarks() {
  if (!cameraSets.current || !firstMarkText || !lastMarkText) return false;
  const FrameRange take = _cameraSetFrameRange(cameraSets.current);
  int first = 0, last = 0;
  if (!readMarkField(firstMarkText, "First Mark", take, &first) ||
      !readMarkField(lastMarkText, "Last Mark", take, &last)) {
    _showMarks();
    return false;
  }
  if (last < first) last = first;
  // Fields that still show the marks' own frames keep the marks' times as
  // they are (the project's digits, not those of the frames' float times).
  const VtNullable<FrameRange> marked = _markedFrameRange();
  if (!marked.isNull() && marked.value() == FrameRange(first, last)) {
    _showMarks();
    return true;
  }
  _setMarksAndShow(first, last);
  return true;
}

void MotifMainWindow::Impl::marksTyped() {
  if (!_applyTypedMarks()) return;
  if (VwReportPendingError(mainForm)) return;
  _showMarks();
}

void MotifMainWindow::Impl::markViewed() {
  const FrameRange shown = frameScaleRangeValue();
  if (cameraSets.current && shown.second >= shown.first) _markTimesFromFrames(shown.first, shown.second);
  _showMarks();
}

void MotifMainWindow::Impl::_stepSelectedMarker(int step) {
  Transaction t;
  const VtDArray<int> selected = _selectedMarkers();
  if (selected.count() != 1) return;
  const int n = selected[0] + step;
  if (n <= 0) return;
  VtDArray<int> list;
  list.append(n);
  _setSelectedMarkers(list);
}

void MotifMainWindow::Impl::selectNextMarker() { _stepSelectedMarker(1); }
void MotifMainWindow::Impl::selectPrevMarker() { _stepSelectedMarker(-1); }
