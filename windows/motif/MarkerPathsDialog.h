#pragma once
// "Marker Paths": the Motif half of the marker paths window. A list of the
// markers to plot, three plots (X, Y, Z in millimetres against frames) in a
// drawing area, buttons to fill gaps, filter, zoom and pan, and the table of
// the picked markers' gaps. MarkerPathsView lays out what is drawn; the
// client computes the paths and moves the frame.
#include <X11/Intrinsic.h>

#include "windows/MarkerPathsView.h"
#include "windows/motif/PVDialog.h"

class MarkerPathsDialog : public PVDialog<MarkerPathsDialog> {
 public:
  MarkerPathsDialog();
  ~MarkerPathsDialog() override;

  void setClient(MarkerPathsWindowClient* client) { client_ = client; }
  void createContents(Widget childArea) override;

  // The paths computed again (after the take changed) and shown.
  void refresh();
  // The current frame moved: its line follows, and the view with it.
  void frameChanged(int frame);

  // The commands of the buttons, with the texts their prompts would give
  // (a method list, a cut-off; "" switches it off); false after showing why.
  bool fillGaps(const std::string& methods, bool pickedOnly);
  bool filter(const std::string& cutoff, bool pickedOnly);
  // The markers to plot, by id.
  void pick(const std::vector<int>& ids);
  // A click on the plots at x: the frame there becomes the current frame.
  void clickAt(int x);

  const MarkerPathsView& view() const { return view_; }
  MarkerPathsView& view() { return view_; }
  Widget plotArea() const { return plot_; }
  Widget gapTable() const { return table_; }
  Widget markerList() const { return list_; }
  // The message area: what the last Fill Gaps or Filter did.
  std::string message() const { return message_; }

 private:
  static void exposed(Widget, XtPointer, XtPointer);
  static void input(Widget, XtPointer, XtPointer);
  static void pressed(Widget, XtPointer, XtPointer);
  static void listPicked(Widget, XtPointer, XtPointer);
  static void promptAnswered(Widget, XtPointer, XtPointer);
  void ask(bool forFill);
  void showPaths(const MarkerPaths& paths);
  void fillList();
  void fillTable();
  void draw();
  unsigned long colour(const char* name);

  MarkerPathsWindowClient* client_ = nullptr;
  MarkerPathsView view_;
  Widget list_ = nullptr;
  Widget plot_ = nullptr;
  Widget table_ = nullptr;
  Widget messageLabel_ = nullptr;
  std::string message_;
  void showMessage(const std::string& text);
  Widget prompt_ = nullptr;
  Widget pickedOnly_ = nullptr;
  bool promptForFill_ = true;
  GC gc_ = nullptr;
  std::vector<int> listed_;  // marker ids in the list's order
};
