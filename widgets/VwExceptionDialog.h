#pragma once
// Shows an error chain in a modal dialog: the newest message first, the
// older ones (the context callers added on the way up) below it or behind
// "Show Details".
#include <X11/Intrinsic.h>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"
#include "widgets/VwStrDialog.h"

class VwExceptionDialog : public VwScrolledTextDialog {
 public:
  struct ChainParts {
    bool hasOlder = false;
    bool newestIsError = false;
    VtStr details;
    VtStr summary;
  };

  VwExceptionDialog();
  ~VwExceptionDialog() override = default;

  // Under the name "exceptionDialog", with the details toggle.
  void create(Widget parent);
  void createDetailsToggle();
  void setChain(const VtExceptionHandler::Entry* newest);
  VtStr composeText(bool showDetails) const;

  static ChainParts splitChain(const VtExceptionHandler::Entry* newest);
  // A newline and the wrapped message of each older entry, newest first.
  static VtStr formatOlderEntries(const VtExceptionHandler::Entry* newest);
  static VtStr composeText(const ChainParts& parts, bool showDetails);

  bool hasOlder = false;
  bool newestIsError = false;
  VtStr details;
  VtStr summary;
  Widget detailsToggle = nullptr;

 private:
  static void detailsToggled(Widget, XtPointer, XtPointer);
};

// Shows the process-wide chain and empties it; true when its newest entry
// was an error. An empty chain shows nothing.
bool VwReportPendingError(Widget parent);
bool VwReportHandlerErrors(VtExceptionHandler& handler, Widget parent);
// With a pending error, first pushes the formatted context as its newest
// entry.
bool VwReportPendingErrorF(Widget parent, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Shows the process-wide chain without emptying it; nothing when empty.
void VwShowPendingErrors(Widget parent);
// The handler is empty while the dialog waits and holds its entries again
// afterwards.
void VwShowExceptionHandler(Widget parent, VtExceptionHandler& handler);
void VwShowExceptionChain(Widget parent, const VtExceptionHandler::Entry* newest);
