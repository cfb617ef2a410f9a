/*
 * Couples a frame ruler with a text field so that either can move the current frame. A change on
 * the ruler arrives through its callbacks, is written into the field and passed to the client. A
 * number confirmed in the field is parsed, checked against the full take and sent to the ruler
 * along the same route. create() has to run first, since it makes the field that textEntered()
 * reads.
 */
#include "mainwindow-motif/MotifGraphicalFrameScale.h"

#include <Xm/Form.h>
#include <Xm/TextF.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "widgets/VwArgList.h"

void AbstractFrameScale::valueChanged() {
  if (valueChangedCallback) valueChangedCallback(client);
}

int AbstractFrameScale::marksChanged() { return marksChangedCallback ? marksChangedCallback(client) : 0; }

int AbstractFrameScale::rangeChanged() { return rangeChangedCallback ? rangeChangedCallback(client) : 0; }

// Blank text is refused before strtol, which would leave end at the terminator and pass it off as
// 0. So " 12 " gives 12, while "12a" stops at the "a" and is refused; *value is written only on
// success.
bool parseWholeInt(const char* text, int* value) {
  if (!text) return false;
  while (*text == ' ' || *text == '\t') ++text;
  if (!*text) return false;
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (errno == ERANGE || !end || *end || v < INT_MIN || v > INT_MAX) return false;
  *value = int(v);
  return true;
}

void MotifGraphicalFrameScale::create(Widget parent, const char* name, const VwArgList& args) {
  form = XmCreateForm(parent, const_cast<char*>(name), args.args(), Cardinal(args.count()));
  VwArgList fieldArgs;
  fieldArgs.add(XmNcolumns, columns).attachForm("LB");
  textField =
      XmCreateTextField(form, const_cast<char*>("frameText"), fieldArgs.args(), Cardinal(fieldArgs.count()));
  addCallback(textField, XmNactivateCallback, &MotifGraphicalFrameScaleView::textActivated);
  XtManageChild(textField);
  // The captureless callbacks find this object through clientData, so it has to stay at one
  // address while the scale lives.
  scale.clientData = this;
  scale.setCurrentFrameCallback([](void* c) { static_cast<MotifGraphicalFrameScale*>(c)->valueChanged(); });
  scale.setMarksCallback([](void* c) { static_cast<MotifGraphicalFrameScale*>(c)->marksChanged(); });
  scale.setViewedRangeCallback([](void* c) { static_cast<MotifGraphicalFrameScale*>(c)->rangeChanged(); });
  VwArgList scaleArgs;
  scaleArgs.attachForm("TRB").attachWidget("L", textField);
  scale.create(form, "rangedFrameScale", scaleArgs);
  scale.manage();
}

void MotifGraphicalFrameScale::showValue() {
  if (!textField) return;
  char text[16];
  snprintf(text, sizeof text, "%d", scale.currentFrame());
  XmTextFieldSetString(textField, text);
}

void MotifGraphicalFrameScale::valueChanged() {
  showValue();
  AbstractFrameScale::valueChanged();
}

void MotifGraphicalFrameScale::textEntered() {
  char* text = XmTextFieldGetString(textField);
  int frame = 0;
  const bool ok = parseWholeInt(text, &frame);
  XtFree(text);
  if (!ok) {
    showValue();
    return;
  }
  const VgwRangedFrameScaleBase::Range take = scale._fullRange();
  if (frame < take.first || frame > take.second) {
    showValue();
    char message[96];
    snprintf(message, sizeof message, "Frame %d is outside the take (%d-%d).", frame, take.first,
             take.second);
    if (refusalCallback) refusalCallback(client, message);
    return;
  }
  scale.setCurrentFrame(frame);
  // Rewrites the field from the scale as well, so a typed "007" loses its zeros.
  valueChanged();
}
