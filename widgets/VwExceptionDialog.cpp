/*
 * Shows a chain of reported messages in a modal scrolled-text dialog and offers the calls that
 * report a handler's contents. A chain is split into the wrapped newest message and the formatted
 * older ones; both are kept in the dialog, so the details toggle can rebuild the text without the
 * chain. The report functions share one path that builds a dialog on the stack, fills it, waits
 * and destroys its widgets. They differ in whether the handler still holds its entries afterwards.
 */
#include "widgets/VwExceptionDialog.h"

#include <Xm/ToggleB.h>

#include <cstdarg>
#include <cstdio>

#include "toolkit/VtTextLayout.h"
#include "widgets/VwButtonRow.h"

VwExceptionDialog::VwExceptionDialog() {
  setModal(1);
  setButtons(VwCloseButton);
  childAreaWanted = true;
  editable = false;
  cursorPositionVisible = false;
  rows = 8;
  columns = 80;
}

void VwExceptionDialog::create(Widget parent) {
  VwDialogBase::create(parent, "exceptionDialog");
  createDetailsToggle();
}

void VwExceptionDialog::createDetailsToggle() {
  VwArgList args;
  args.add(XmNlabelString, XtArgVal(args.addXmString("Show Details"))).add(XmNset, False);
  args.add(XmNhighlightThickness, VwHighlightThickness).attachForm("LT").add(XmNtraversalOn, False);
  detailsToggle = VwCreateWidgetArgs(XmCreateToggleButton, childAreaWidget, "detailsToggle", args);
  XtAddCallback(detailsToggle, XmNvalueChangedCallback, detailsToggled, this);
}

VtStr VwExceptionDialog::formatOlderEntries(const VtExceptionHandler::Entry* newest) {
  VtStr out = "";
  for (const VtExceptionHandler::Entry* e = newest ? newest->next() : nullptr; e; e = e->next()) {
    out += "\n";
    out += VtStrWordWrap(e->message(), 78, 8);
  }
  return out;
}

// newest must not be null; VwShowExceptionChain checks this before it builds the dialog.
VwExceptionDialog::ChainParts VwExceptionDialog::splitChain(const VtExceptionHandler::Entry* newest) {
  ChainParts p;
  p.hasOlder = newest->hasNext();
  p.newestIsError = !newest->isWarning();
  p.summary = VtStrWordWrap(newest->message(), 80, 8);
  if (p.hasOlder) p.details = formatOlderEntries(newest);
  return p;
}

// A warning shows its older entries at once, an error only on request. With summary "E" and
// details "\nA\nB", an error with details on gives E, an empty line, then A and B each indented by
// two spaces; a warning gives the three lines with no gap or indent.
VtStr VwExceptionDialog::composeText(const ChainParts& parts, bool showDetails) {
  if (!parts.hasOlder || (parts.newestIsError && !showDetails)) return parts.summary;
  VtStr copy = parts.details;
  VtStr summary = parts.summary;
  if (parts.newestIsError) {
    // Every line of the details indented by two spaces; a newline that ends
    // the text starts no line.
    VtStr indented = "";
    const char* s = copy.chars();
    const int n = copy.length();
    for (int i = 0; i < n; ++i) {
      indented += s[i];
      if (s[i] == '\n' && i + 1 < n) indented += "  ";
    }
    copy = indented;
    summary += "\n";
  }
  return summary + copy;
}

VtStr VwExceptionDialog::composeText(bool showDetails) const {
  ChainParts p;
  p.hasOlder = hasOlder;
  p.newestIsError = newestIsError;
  p.details = details;
  p.summary = summary;
  return composeText(p, showDetails);
}

void VwExceptionDialog::setChain(const VtExceptionHandler::Entry* newest) {
  setTitle(newest->isWarning() ? "Warning" : "Error");
  // The text stays out of keyboard traversal until show has run, so it cannot take the focus as
  // the dialog opens.
  XtVaSetValues(textWidget, XmNtraversalOn, False, nullptr);
  ChainParts p = splitChain(newest);
  hasOlder = p.hasOlder;
  newestIsError = p.newestIsError;
  details = p.details;
  summary = p.summary;
  setText(composeText(false));
  // The toggle is managed only for an error with older entries; a warning's older entries are
  // already in the text.
  if (detailsToggle) {
    if (newestIsError && hasOlder) {
      XmToggleButtonSetState(detailsToggle, False, False);
      XtManageChild(detailsToggle);
    } else {
      XtUnmanageChild(detailsToggle);
    }
  }
  show();
  XtVaSetValues(textWidget, XmNtraversalOn, True, nullptr);
  if (detailsToggle) XtVaSetValues(detailsToggle, XmNtraversalOn, True, nullptr);
}

void VwExceptionDialog::detailsToggled(Widget, XtPointer client, XtPointer call) {
  auto* self = static_cast<VwExceptionDialog*>(client);
  auto* cbs = static_cast<XmToggleButtonCallbackStruct*>(call);
  self->setText(self->composeText(cbs && cbs->set));
}

void VwShowExceptionChain(Widget parent, const VtExceptionHandler::Entry* newest) {
  if (!newest) return;
  VwExceptionDialog dialog;
  dialog.create(parent);
  dialog.setChain(newest);
  dialog.runModal();
  dialog.hide();
  if (dialog.dialogWidget()) XtDestroyWidget(dialog.dialogWidget());
}

void VwShowExceptionHandler(Widget parent, VtExceptionHandler& handler) {
  VtExceptionHandler copy(handler);
  // Emptied before the wait, so the chain on display must be read from the copy. The assignment at
  // the end replaces whatever was reported to the handler meanwhile.
  handler.clear();
  VwShowExceptionChain(parent, copy.newestEntry());
  handler = copy;
}

bool VwReportHandlerErrors(VtExceptionHandler& handler, Widget parent) {
  if (!handler.hasMessages()) return false;
  // Read before the chain is emptied. VwShowExceptionHandler puts the entries back, hence the
  // clear after it.
  const bool error = handler.hasError();
  VwShowExceptionHandler(parent, handler);
  handler.clear();
  return error;
}

bool VwReportPendingError(Widget parent) { return VwReportHandlerErrors(VtGlobalExceptionHandler(), parent); }

bool VwReportPendingErrorF(Widget parent, const char* format, ...) {
  // Context is added only to an error; a pending warning is shown without it. vsnprintf cuts the
  // text after 1023 characters.
  if (VtGlobalExceptionHandler().hasError()) {
    char text[1024];
    va_list list;
    va_start(list, format);
    vsnprintf(text, sizeof text, format, list);
    va_end(list);
    VtReportErrorStr(VtStr(text));
  }
  return VwReportPendingError(parent);
}

void VwShowPendingErrors(Widget parent) {
  VtExceptionHandler& h = VtGlobalExceptionHandler();
  if (!h.hasMessages()) return;
  VwShowExceptionChain(parent, h.newestEntry());
}
