// Typing a marker id: digit keys of the hidden pane go to the text field
// that last had the focus (the glob-id field before any had), Return
// activates that field, and the glob-id field assigns, clears or restores
// the selected glob's id.
#include <Xm/TextF.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mainwindow-motif/MotifMainWindow.h"
#include "windows/TrackingWindow.h"

// Turns typed text into a marker id and applies it to the selected glob. typeNumber passes a key's
// digit to typeNumberInto, and activateLastFocusedTextField fires the field's activate callbacks.
// globIdEntered reads the glob-id text: empty text takes the id away, a valid number goes to
// assignGlobId, and anything else just rewrites the field. Clearing and assigning both end in
// _postGlobIdUpdates, after the marker selection has changed.
bool parseGlobId(const char* text, int& value) {
  // strtol would skip leading blanks by itself, so the first character is tested here: " 12" is
  // refused, "-3" and "+7" go on.
  if (!text || !*text || !(*text == '-' || *text == '+' || (*text >= '0' && *text <= '9'))) return false;
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  // "12a" stops at the a and a lone "-" converts nothing, so both leave *end non-zero. The int
  // bounds matter where long is wider than int; value is untouched on refusal.
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  value = int(v);
  return true;
}

void MotifMainWindow::Impl::typeNumberInto(Widget field, unsigned digit) {
  if (!field) return;
  if (!XtIsSensitive(field)) {
    fputs("typeNumberInto: not sensitive\n", stderr);
    return;
  }
  Boolean editable = False;
  XtVaGetValues(field, XmNeditable, &editable, nullptr);
  if (!editable) {
    fputs("typeNumberInto: not editable\n", stderr);
    return;
  }
  if (XmIsTraversable(field)) XmProcessTraversal(field, XmTRAVERSE_CURRENT);
  // Selected text goes before the room test, so a full field whose text is selected still takes
  // the digit as a replacement.
  XmTextFieldRemove(field);
  short columns = 0;
  XtVaGetValues(field, XmNcolumns, &columns, nullptr);
  if (XmTextFieldGetLastPosition(field) >= columns) {
    fputs("typeNumberInto: no room\n", stderr);
    return;
  }
  char text[16];
  snprintf(text, sizeof text, "%u", digit);
  XmTextFieldInsert(field, XmTextFieldGetInsertionPosition(field), text);
}

void MotifMainWindow::Impl::typeNumber() {
  XtPointer value = nullptr;
  XtVaGetValues(callbackWidget(), XmNuserData, &value, nullptr);
  typeNumberInto(lastFocusedTextField ? lastFocusedTextField : globIdField,
                 unsigned(reinterpret_cast<uintptr_t>(value)));
}

void MotifMainWindow::Impl::activateLastFocusedTextField() {
  if (lastFocusedTextField) XtCallCallbacks(lastFocusedTextField, XmNactivateCallback, nullptr);
}

void MotifMainWindow::Impl::_postGlobIdUpdates() {
  _updateGlobIdField();
  _updateMeasuredPositions();
  Transaction t;
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
}

void MotifMainWindow::Impl::globIdEntered() {
  startUndoStep("Set Glob Id");
  const VtStr text = globIdText();
  if (text.isNull() || text.length() == 0) {
    _unidSelectedGlob();
    _selectMarker(0);
    updateMarkerWindow(0.0);
    _postGlobIdUpdates();
    return;
  }
  int id = 0;
  if (parseGlobId(text.chars(), id))
    assignGlobId(id);
  else
    _updateGlobIdField();
}

void MotifMainWindow::Impl::assignGlobId(int id) {
  _selectMarker(id);
  updateMarkerWindow(0.0);
  const VtDArray<int> markers = _selectedMarkers();
  // The id is stored only for exactly one glob and one marker; otherwise only the marker selection
  // changes.
  if (_hasCurrentCamera() && selectedGlobs.count() == 1 && markers.count() == 1) {
    CameraSet* set = cameraSets.current;
    _setGlobId(selectedGlobs[0], markers[0], set, set->currentCamera, set->currentFrame);
    _makeTrackingTemplates(markers, TemplateMaking::OnSelection);
    _updateMeasuredPositions();
  }
  _refreshTrackingWindow();
  // A shown tracking window follows the marker to its (new) template.
  TrackingWindow* window = trackingWindow();
  if (window && window->isShown()) _showSelectedTemplate();
  _postGlobIdUpdates();
}
