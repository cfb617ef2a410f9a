/*
 * Builds the Motif widgets of the marker plot window and routes their callbacks to a view object,
 * which holds the visible frame range, the picked marker ids and the current frame. New paths come
 * from the client, through refresh or as the output of a fill or filter command, and pass through
 * showPaths, which refills the list and the gap table and redraws. The static callbacks get the
 * dialog as their client data, then change the view or call the client. draw reads the plot's size
 * from the widget on each run, so expose and resize share one handler. The client has to be set
 * before the paths can be computed.
 */
#include "windows/motif/MarkerPathsDialog.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// pressed switches on the position in kButtons, so moving an entry changes what its button does,
// and a new entry needs a case there.
struct Button {
  const char* label;
  const char* name;
};
// The buttons over the plots, in order; their index is the command.
const Button kButtons[] = {{"Fill Gaps...", "fillGapsButton"},
                           {"Filter...", "filterButton"},
                           {"Zoom In", "zoomInButton"},
                           {"Zoom Out", "zoomOutButton"},
                           {"All Frames", "allFramesButton"},
                           {"<", "panLeftButton"},
                           {">", "panRightButton"},
                           {"Update", "updateButton"}};

// The caller owns the result and must XmStringFree it. Motif widgets copy the strings set as
// resources or list items, so the callers here free theirs straight after the call.
XmString text(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// Trims blanks and tabs at both ends, so "  rigid " gives "rigid". An empty answer has a meaning
// of its own to fillGaps and filter: it switches the step off.
std::string answerOf(XtPointer call) {
  auto* cb = static_cast<XmSelectionBoxCallbackStruct*>(call);
  char* chars = nullptr;
  if (!cb || !cb->value || !XmStringGetLtoR(cb->value, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &chars))
    return "";
  std::string s(chars);
  // XmStringGetLtoR allocated the characters; s holds a copy by now.
  XtFree(chars);
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  // Both positions count from 0 and are inclusive, hence the + 1: " 6 " has a = b = 1 and yields
  // one character. Text of blanks alone has no first position and gives the empty string.
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

MarkerPathsDialog::MarkerPathsDialog() {
  setTitle("Marker Paths");
  setResizable(true);
  setModal(false);
  setButtons(0);
}

MarkerPathsDialog::~MarkerPathsDialog() {
  // draw creates the GC on its first run, so a dialog that was never drawn has none to free.
  if (gc_ && plot_) XFreeGC(XtDisplay(plot_), gc_);
}

// Creates the widgets in the order their attachments need, since a form attachment names a sibling
// that must exist already: the button row at the top, the message at the bottom, the table above
// the message, the list at the left and the plot in the space that remains.
void MarkerPathsDialog::createContents(Widget area) {
  Widget row = XtVaCreateManagedWidget("markerPathsButtons", xmRowColumnWidgetClass, area, XmNorientation,
                                       XmHORIZONTAL, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                       XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
  for (size_t i = 0; i < sizeof kButtons / sizeof kButtons[0]; ++i) {
    XmString label = text(kButtons[i].label);
    // The index travels in XmNuserData, where pressed reads it back.
    Widget b = XtVaCreateManagedWidget(kButtons[i].name, xmPushButtonWidgetClass, row, XmNlabelString, label,
                                       XmNuserData, XtPointer(i), nullptr);
    XmStringFree(label);
    XtAddCallback(b, XmNactivateCallback, pressed, this);
  }
  Arg args[12];
  int n = 0;
  // n is raised outside the macro because XtSetArg evaluates its first argument twice.
  XtSetArg(args[n], XmNvisibleItemCount, 8), ++n;
  XtSetArg(args[n], XmNselectionPolicy, XmSINGLE_SELECT), ++n;
  // A single blank stands for no message, as in showMessage.
  XmString none = text(" ");
  messageLabel_ =
      XtVaCreateManagedWidget("markerPathsMessage", xmLabelWidgetClass, area, XmNlabelString, none,
                              XmNalignment, XmALIGNMENT_BEGINNING, XmNbottomAttachment, XmATTACH_FORM,
                              XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
  XmStringFree(none);
  table_ = XmCreateScrolledList(area, const_cast<char*>("gapTable"), args, n);
  // XmCreateScrolledList returns the list itself, whose parent is a scrolled window. That parent
  // is the form's child, so the attachments go on it.
  XtVaSetValues(XtParent(table_), XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, messageLabel_,
                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
  XtManageChild(table_);
  // The callback has to match the selection policy, as Motif runs the one belonging to the policy
  // in force: single here, extended for the marker list. listPicked serves both and tells them
  // apart by widget.
  XtAddCallback(table_, XmNsingleSelectionCallback, listPicked, this);
  n = 0;
  XtSetArg(args[n], XmNvisibleItemCount, 12), ++n;
  XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT), ++n;
  list_ = XmCreateScrolledList(area, const_cast<char*>("markerPathsList"), args, n);
  XtVaSetValues(XtParent(list_), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, row, XmNleftAttachment,
                XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, XtParent(table_),
                XmNbottomOffset, 4, nullptr);
  XtManageChild(list_);
  XtAddCallback(list_, XmNextendedSelectionCallback, listPicked, this);
  // The background is the same white that draw fills its buffer with, so areas cleared by the
  // server before a redraw do not stand out.
  plot_ = XtVaCreateManagedWidget(
      "markerPathsPlot", xmDrawingAreaWidgetClass, area, XmNwidth, 720, XmNheight, 480, XmNtopAttachment,
      XmATTACH_WIDGET, XmNtopWidget, row, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, XtParent(list_),
      XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
      XtParent(table_), XmNbottomOffset, 4, XmNbackground, WhitePixelOfScreen(XtScreen(area)), nullptr);
  XtAddCallback(plot_, XmNexposeCallback, exposed, this);
  // A resize can arrive before the widget has a window; draw returns in that case.
  XtAddCallback(plot_, XmNresizeCallback, exposed, this);
  XtAddCallback(plot_, XmNinputCallback, input, this);
  // Has no effect without a client, so setClient must come before this for the window to open with
  // paths.
  refresh();
}

// Allocates from the screen's default colormap and falls back to black if that fails, so callers
// always get a pixel they can draw with. plot_ must exist.
unsigned long MarkerPathsDialog::colour(const char* name) {
  XColor screen, exact;
  Colormap map = DefaultColormapOfScreen(XtScreen(plot_));
  if (XAllocNamedColor(XtDisplay(plot_), map, name, &screen, &exact)) return screen.pixel;
  return BlackPixelOfScreen(XtScreen(plot_));
}

// When the client fails to compute, the paths already on screen stay.
void MarkerPathsDialog::refresh() {
  if (!client_ || hasNoWidget()) return;
  MarkerPaths paths;
  if (!client_->computePaths(paths)) return;
  showPaths(paths);
}

// The common end of refresh, fillGaps and filter. The first paths bring a default pick; later ones
// leave the user's picks alone, so a new fill or filter does not change which markers are plotted.
void MarkerPathsDialog::showPaths(const MarkerPaths& paths) {
  // Has to be read before setPaths replaces the old paths.
  const bool first = view_.paths().paths.empty();
  view_.setPaths(paths);
  if (client_) view_.setCurrentFrame(client_->currentFrame());
  if (first) {
    // The 2-D view's selection, else the first marker with a gap.
    view_.setPicked(client_ ? client_->selectedMarkers() : std::vector<int>());
    if (view_.picked().empty() && !paths.gaps.empty()) view_.setPicked({paths.gaps[0].marker});
  }
  // The list, the table and the plots all read view_, so they follow once its paths, frame and
  // picks are set.
  fillList();
  fillTable();
  draw();
}

// Marker ids are path indices plus 1, and markers without samples get no row, so a row number is
// not an id. With samples in paths 0 and 2 alone, rows 1 and 2 stand for markers 1 and 3 and
// listed_ becomes {1, 3}. Deleting the items drops the selection, which is restored from the
// view's picks at the end.
void MarkerPathsDialog::fillList() {
  if (!list_) return;
  XmListDeleteAllItems(list_);
  listed_.clear();
  const MarkerPaths& paths = view_.paths();
  for (size_t i = 0; i < paths.paths.size(); ++i) {
    if (paths.paths[i].empty()) continue;
    int gaps = 0;
    // The comparison adds 1 for each gap of this marker and 0 for the others.
    for (const MarkerGap& g : paths.gaps) gaps += g.marker == int(i + 1);
    char line[96];
    snprintf(line, sizeof line, "%s  (%d gap%s)", markerPathName(paths, int(i + 1)).c_str(), gaps,
             gaps == 1 ? "" : "s");
    XmString s = text(line);
    // Position 0 appends at the end, which keeps the rows in step with listed_.
    XmListAddItemUnselected(list_, s, 0);
    XmStringFree(s);
    listed_.push_back(int(i + 1));
  }
  // Selecting from the program must not call back.
  for (size_t k = 0; k < listed_.size(); ++k)
    if (std::find(view_.picked().begin(), view_.picked().end(), listed_[k]) != view_.picked().end())
      XmListSelectPos(list_, int(k + 1), False);
}

// Rows go in the order of gapRows, which listPicked calls again to find the gap behind a row. The
// table must therefore be refilled whenever the paths or the picks change.
void MarkerPathsDialog::fillTable() {
  if (!table_) return;
  XmListDeleteAllItems(table_);
  for (const MarkerPathsView::GapRow& r : view_.gapRows()) {
    char line[160];
    // The blank after a single "frame" takes the place of the plural s, so the last column stays
    // aligned.
    snprintf(line, sizeof line, "%-10s frames %5d - %-5d  %4d frame%s  %s",
             markerPathName(view_.paths(), r.marker).c_str(), r.first, r.last, r.length,
             r.length == 1 ? " " : "s", r.filledBy.c_str());
    XmString s = text(line);
    XmListAddItemUnselected(table_, s, 0);
    XmStringFree(s);
  }
}

// Refills the list as well, since a pick made by the program has yet to be shown there; listPicked
// can leave that out.
void MarkerPathsDialog::pick(const std::vector<int>& ids) {
  view_.setPicked(ids);
  fillList();
  fillTable();
  draw();
}

// The new frame is set before follow, which moves the view after it.
void MarkerPathsDialog::frameChanged(int frame) {
  if (hasNoWidget()) return;
  view_.setCurrentFrame(frame);
  view_.follow();
  draw();
}

void MarkerPathsDialog::clickAt(int x) {
  // A last frame below the first means there are no frames to go to. The view is not changed here:
  // the red line moves when frameChanged is called.
  if (!client_ || view_.paths().last < view_.paths().first) return;
  client_->goToFrame(view_.frameAtX(x));
}

// Empty methods skip the parser and send no steps, which switches filling off. A text that does
// not parse is reported and nothing is sent. Without pickedOnly the id list goes out empty, the
// same convention by which ask presets its toggle.
bool MarkerPathsDialog::fillGaps(const std::string& methods, bool pickedOnly) {
  if (!client_) return false;
  std::vector<MarkerFillStep> steps;
  std::string why;
  if (!methods.empty() && !parseMarkerFill(methods, steps, why)) {
    client_->showError(why);
    return false;
  }
  MarkerPaths paths;
  // When the client refuses, the shown paths and the message stay as they were.
  if (!client_->setFill(steps, pickedOnly ? view_.picked() : std::vector<int>(), paths)) return false;
  showPaths(paths);
  showMessage(markerGapSummary(paths.counts));
  return true;
}

// Works as fillGaps does, with one number in place of the steps. Both "" and "0" leave hz at 0,
// which means no filter; other spellings, such as "0.0", go through parseMarkerFilter.
bool MarkerPathsDialog::filter(const std::string& cutoff, bool pickedOnly) {
  if (!client_) return false;
  double hz = 0;
  std::string why;
  if (!cutoff.empty() && cutoff != "0" && !parseMarkerFilter(cutoff, hz, why)) {
    client_->showError(why);
    return false;
  }
  MarkerPaths paths;
  if (!client_->setFilter(hz, pickedOnly ? view_.picked() : std::vector<int>(), paths)) return false;
  showPaths(paths);
  // The options are read after setFilter, so the summary describes the filter the client now
  // holds.
  showMessage(markerFilterSummary(client_->markerPathOptions(), paths.counts));
  return true;
}

void MarkerPathsDialog::showMessage(const std::string& s) {
  // Stored before the label is tested, so message() answers even when no widgets exist.
  message_ = s;
  if (!messageLabel_) return;
  XmString label = text(s.empty() ? " " : s);
  XtVaSetValues(messageLabel_, XmNlabelString, label, nullptr);
  XmStringFree(label);
}

// Opens the one prompt shared by both commands, created on first use and given its texts anew each
// time. It returns without waiting; the answer arrives in promptAnswered.
void MarkerPathsDialog::ask(bool forFill) {
  // promptAnswered has no other way to tell which command was asked for.
  promptForFill_ = forFill;
  if (!prompt_) {
    prompt_ = XmCreatePromptDialog(plot_, const_cast<char*>("markerPathsPrompt"), nullptr, 0);
    XtUnmanageChild(XmSelectionBoxGetChild(prompt_, XmDIALOG_HELP_BUTTON));
    XtAddCallback(prompt_, XmNokCallback, promptAnswered, this);
    XmString label = text("Only the markers picked in the list");
    pickedOnly_ = XtVaCreateManagedWidget("pickedOnly", xmToggleButtonWidgetClass, prompt_, XmNlabelString,
                                          label, nullptr);
    XmStringFree(label);
  }
  const MarkerPathOptions o = client_ ? client_->markerPathOptions() : MarkerPathOptions();
  char hz[32];
  // %g drops trailing zeros: 6 shows as "6" and 7.5 as "7.5". With no filter in force the default
  // cut-off is offered.
  snprintf(hz, sizeof hz, "%g", o.filters() ? o.filterHz : kDefaultMarkerFilterHz);
  const std::string value =
      forFill ? markerFillText(o.fills() ? o.fill : defaultMarkerFill()) : std::string(hz);
  XmString label = text(forFill ? "Fill methods in order: spline[:FRAMES], rigid, solve (empty: no filling)"
                                : "Low-pass cut-off in Hz (empty or 0: no filter)");
  XmString v = text(value);
  XmString title = text(forFill ? "Fill Gaps" : "Filter");
  XtVaSetValues(prompt_, XmNselectionLabelString, label, XmNtextString, v, XmNdialogTitle, title, nullptr);
  XmStringFree(label);
  XmStringFree(v);
  XmStringFree(title);
  // False keeps the toggle from calling back while it is preset from the options in force.
  XmToggleButtonSetState(pickedOnly_, forFill ? !o.fillMarkers.empty() : !o.filterMarkers.empty(), False);
  XtManageChild(prompt_);
}

// Runs on OK. Cancel has no callback here, so it changes nothing.
void MarkerPathsDialog::promptAnswered(Widget, XtPointer data, XtPointer call) {
  auto* d = static_cast<MarkerPathsDialog*>(data);
  const std::string answer = answerOf(call);
  const bool picked = XmToggleButtonGetState(d->pickedOnly_);
  if (d->promptForFill_)
    d->fillGaps(answer, picked);
  else
    d->filter(answer, picked);
}

void MarkerPathsDialog::pressed(Widget w, XtPointer data, XtPointer) {
  auto* d = static_cast<MarkerPathsDialog*>(data);
  XtPointer index = nullptr;
  XtVaGetValues(w, XmNuserData, &index, nullptr);
  MarkerPathsView& v = d->view_;
  // Both ends count: a view from 100 to 199 is 100 frames wide, and a pan moves it by 25. The
  // max(1, ...) below keeps a view narrower than 4 frames moving.
  const int width = v.viewLast() - v.viewFirst() + 1;
  switch (intptr_t(index)) {
    case 0:
      d->ask(true);
      return;
    case 1:
      d->ask(false);
      return;
    case 2:
      // The factor scales the number of frames shown, so 0.5 halves it and 2.0 doubles it, about
      // the current frame.
      v.zoom(0.5, v.currentFrame());
      break;
    case 3:
      v.zoom(2.0, v.currentFrame());
      break;
    case 4:
      v.showAllFrames();
      break;
    case 5:
      v.pan(-std::max(1, width / 4));
      break;
    case 6:
      v.pan(std::max(1, width / 4));
      break;
    case 7:
      // refresh redraws by itself if new paths come, hence the return instead of the break.
      d->refresh();
      return;
  }
  d->draw();
}

void MarkerPathsDialog::listPicked(Widget w, XtPointer data, XtPointer call) {
  auto* d = static_cast<MarkerPathsDialog*>(data);
  auto* cb = static_cast<XmListCallbackStruct*>(call);
  if (w == d->table_) {
    // A gap's row shows its frames, with some around them.
    const std::vector<MarkerPathsView::GapRow> rows = d->view_.gapRows();
    // Motif counts list positions from 1.
    const int k = cb->item_position - 1;
    if (k < 0 || k >= int(rows.size())) return;
    const MarkerPathsView::GapRow& r = rows[size_t(k)];
    // A gap of 40 frames from 200 gets a margin of 40 and asks for 120 frames starting at 160. A
    // gap of 3 gets the minimum margin of 10 and asks for 23.
    const int margin = std::max(10, r.length);
    MarkerPathsView& v = d->view_;
    // The view is widened first, so the zoom ratio is taken from the full range: 120 wanted frames
    // out of 1200 give 0.1. The pan comes last, because it measures from wherever the zoom left
    // the view's first frame.
    v.showAllFrames();
    v.zoom(double(r.length + 2 * margin) / std::max(1, v.viewLast() - v.viewFirst() + 1), r.first);
    v.pan(r.first - margin - v.viewFirst());
    d->draw();
    return;
  }
  std::vector<int> ids;
  for (int i = 0; i < cb->selected_item_count; ++i) {
    const int k = cb->selected_item_positions[i] - 1;
    if (k >= 0 && k < int(d->listed_.size())) ids.push_back(d->listed_[size_t(k)]);
  }
  // The list already shows this selection, and refilling it here would delete its items during its
  // own callback.
  d->view_.setPicked(ids);
  d->fillTable();
  d->draw();
}

void MarkerPathsDialog::exposed(Widget, XtPointer data, XtPointer) {
  static_cast<MarkerPathsDialog*>(data)->draw();
}

void MarkerPathsDialog::input(Widget, XtPointer data, XtPointer call) {
  auto* d = static_cast<MarkerPathsDialog*>(data);
  XEvent* e = static_cast<XmDrawingAreaCallbackStruct*>(call)->event;
  // The drawing area also reports key presses and button releases through this callback.
  if (!e || e->type != ButtonPress) return;
  MarkerPathsView& v = d->view_;
  const int frame = v.frameAtX(e->xbutton.x);
  switch (e->xbutton.button) {
    case Button1:
      d->clickAt(e->xbutton.x);
      return;
    case Button4:  // the wheel: zoom, or with Shift pan
      // A wheel step with Shift pans by a tenth of the view and at least one frame. Without Shift
      // it zooms about the frame under the pointer; 0.8 and 1.25 are reciprocal, so a step in and
      // a step out cancel, rounding aside.
      if (e->xbutton.state & ShiftMask)
        v.pan(-std::max(1, (v.viewLast() - v.viewFirst()) / 10));
      else
        v.zoom(0.8, frame);
      break;
    case Button5:
      if (e->xbutton.state & ShiftMask)
        v.pan(std::max(1, (v.viewLast() - v.viewFirst()) / 10));
      else
        v.zoom(1.25, frame);
      break;
    default:
      return;
  }
  d->draw();
}

void MarkerPathsDialog::draw() {
  // A widget has no window before it is realized, and the pixmap and the GC both need one.
  if (!plot_ || !XtIsRealized(plot_)) return;
  Display* dpy = XtDisplay(plot_);
  Window win = XtWindow(plot_);
  Dimension width = 0, height = 0;
  XtVaGetValues(plot_, XmNwidth, &width, XmNheight, &height, nullptr);
  // Must come before the plots, shades and segments are read, since they are placed for this size.
  view_.layOut(width, height);
  if (!gc_) gc_ = XCreateGC(dpy, win, 0, nullptr);
  // Drawn off screen first, so the plots never flicker as they change.
  Pixmap buffer = XCreatePixmap(dpy, win, width, height, DefaultDepthOfScreen(XtScreen(plot_)));
  // A new pixmap has undefined contents, so it is cleared in full.
  XSetForeground(dpy, gc_, WhitePixelOfScreen(XtScreen(plot_)));
  XFillRectangle(dpy, buffer, gc_, 0, 0, width, height);
  const unsigned long black = BlackPixelOfScreen(XtScreen(plot_));
  const unsigned long gapLeft = colour("#d0d0d0"), gapFilled = colour("#ece8d0");
  // The shades go down first, so that frames and paths are drawn over them.
  for (const MarkerPathsView::Shade& s : view_.shades()) {
    const MarkerPathsView::Plot& p = view_.plot(s.plot);
    XSetForeground(dpy, gc_, s.filled ? gapFilled : gapLeft);
    // A shade is at least one pixel wide, so a short gap stays visible when many frames share the
    // plot: from 100.2 to 100.5 it would otherwise truncate to nothing.
    XFillRectangle(dpy, buffer, gc_, int(s.x0), p.top, unsigned(std::max(1.0f, s.x1 - s.x0)),
                   unsigned(p.height));
  }
  static const char* const kAxes[3] = {"X mm", "Y mm", "Z mm"};
  for (int k = 0; k < 3; ++k) {
    const MarkerPathsView::Plot& p = view_.plot(k);
    XSetForeground(dpy, gc_, black);
    XSetLineAttributes(dpy, gc_, 1, LineSolid, CapButt, JoinMiter);
    // X outlines a rectangle one pixel wider and higher than the size given, hence the - 1.
    XDrawRectangle(dpy, buffer, gc_, p.left, p.top, unsigned(p.width - 1), unsigned(p.height - 1));
    char label[64];
    XDrawString(dpy, buffer, gc_, 4, p.top + p.height / 2, kAxes[k], int(strlen(kAxes[k])));
    snprintf(label, sizeof label, "%.0f", p.high);
    XDrawString(dpy, buffer, gc_, 4, p.top + 10, label, int(strlen(label)));
    snprintf(label, sizeof label, "%.0f", p.low);
    XDrawString(dpy, buffer, gc_, 4, p.top + p.height - 2, label, int(strlen(label)));
    // The three plots share one frame axis, so its ends are labelled under the lowest.
    if (k == 2) {
      snprintf(label, sizeof label, "frame %d", view_.viewFirst());
      XDrawString(dpy, buffer, gc_, p.left, p.top + p.height + 13, label, int(strlen(label)));
      snprintf(label, sizeof label, "frame %d", view_.viewLast());
      // Right-aligned by an estimate of 8 pixels a character: "frame 1200" starts 80 pixels left
      // of the plot's edge.
      XDrawString(dpy, buffer, gc_, p.left + p.width - 8 * int(strlen(label)), p.top + p.height + 13, label,
                  int(strlen(label)));
    }
  }
  // The paths stay inside their plots, where the view cuts them.
  XRectangle clips[3];
  for (int k = 0; k < 3; ++k) {
    const MarkerPathsView::Plot& p = view_.plot(k);
    // One pixel inside the frame on each side. The minimum of 1 matters for tiny plots, where a
    // negative size would wrap to a huge unsigned short.
    clips[k] = XRectangle{short(p.left + 1), short(p.top + 1), (unsigned short)(std::max(1, p.width - 2)),
                          (unsigned short)(std::max(1, p.height - 2))};
  }
  XSetClipRectangles(dpy, gc_, 0, 0, clips, 3, Unsorted);
  // Measured in black; each method its colour and a thicker line.
  const unsigned long spline = colour("#1f5fd0"), rigid = colour("#109030"), solve = colour("#d07010");
  for (const MarkerPathsView::Segment& s : view_.segments()) {
    unsigned long c = black;
    int w = 1;
    int style = LineSolid;
    if (s.state == MarkerSampleState::Spline) c = spline, w = 2;
    if (s.state == MarkerSampleState::Rigid) c = rigid, w = 2;
    if (s.state == MarkerSampleState::Solve) c = solve, w = 2, style = LineOnOffDash;
    XSetForeground(dpy, gc_, c);
    XSetLineAttributes(dpy, gc_, unsigned(w), style, CapRound, JoinRound);
    XDrawLine(dpy, buffer, gc_, int(std::lround(s.x0)), int(std::lround(s.y0)), int(std::lround(s.x1)),
              int(std::lround(s.y1)));
  }
  // The clip must go before the legend, which lies outside the plots, and before XCopyArea, which
  // uses the same GC and would copy just the clipped parts.
  XSetClipMask(dpy, gc_, None);
  // The legend over the first plot.
  struct Key {
    const char* label;
    unsigned long colour;
    int style;
  };
  const Key keys[] = {{"measured", black, LineSolid},
                      {"spline", spline, LineSolid},
                      {"rigid body", rigid, LineSolid},
                      {"from the solve", solve, LineOnOffDash}};
  // The running x of the legend. Each entry is a 24 pixel line with its text 30 pixels in, and
  // takes 40 pixels plus 7 per character: "spline" advances by 82.
  int at = view_.plot(0).left;
  for (const Key& k : keys) {
    XSetForeground(dpy, gc_, k.colour);
    XSetLineAttributes(dpy, gc_, 2, k.style, CapButt, JoinMiter);
    XDrawLine(dpy, buffer, gc_, at, 9, at + 24, 9);
    XSetForeground(dpy, gc_, black);
    XDrawString(dpy, buffer, gc_, at + 30, 13, k.label, int(strlen(k.label)));
    at += 40 + 7 * int(strlen(k.label));
  }
  XSetForeground(dpy, gc_, gapLeft);
  XFillRectangle(dpy, buffer, gc_, at, 3, 24, 12);
  XSetForeground(dpy, gc_, black);
  XDrawString(dpy, buffer, gc_, at + 30, 13, "gap", 3);
  at += 60;
  XSetForeground(dpy, gc_, gapFilled);
  XFillRectangle(dpy, buffer, gc_, at, 3, 24, 12);
  XSetForeground(dpy, gc_, black);
  XDrawString(dpy, buffer, gc_, at + 30, 13, "filled gap", 10);
  const int current = view_.currentFrame();
  // A current frame outside the view gets no line. It is drawn last, over the paths, from the top
  // of the first plot to the bottom of the third.
  if (current >= view_.viewFirst() && current <= view_.viewLast()) {
    const int x = int(std::lround(view_.frameToX(current)));
    XSetForeground(dpy, gc_, colour("#e00000"));
    XSetLineAttributes(dpy, gc_, 1, LineSolid, CapButt, JoinMiter);
    XDrawLine(dpy, buffer, gc_, x, view_.plot(0).top, x, view_.plot(2).top + view_.plot(2).height);
  }
  XCopyArea(dpy, buffer, win, gc_, 0, 0, width, height, 0, 0);
  // The server handles requests in order, so the copy is done before the pixmap goes.
  XFreePixmap(dpy, buffer);
}
