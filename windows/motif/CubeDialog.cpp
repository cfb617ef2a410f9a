/*
 * Joins a 3-D viewer holding the colour cube to two buttons that empty its colour lists. The
 * viewer and the drawable are made with the dialog, so the colour data can be set before
 * createContents builds the widgets and adds the drawable to the viewer. A button's callback calls
 * the dialog's clear method, which has the drawable empty its list and asks for a redraw only if
 * the answer is true.
 */
#include "windows/motif/CubeDialog.h"

#include <Xm/PushB.h>

#include <iostream>

#include "widgets/VwArgList.h"
#include "widgets/VwWidget.h"
#include "windows/motif/ColorCubeDrawable.h"
#include "windows/motif/VagwSceneManip.h"

struct CubeDialog::Contents {
  explicit Contents(CubeDialog* dialog) : dialog(dialog), drawable(new ColorCubeDrawable) {}
  // The drawable leaves the viewer before it is deleted: the viewer is a member, so it is
  // destroyed after this body and could otherwise still hold the pointer.
  ~Contents() {
    viewer.removeDrawable(drawable);
    delete drawable;
  }
  CubeDialog* dialog;
  VagwSceneManip viewer;
  ColorCubeDrawable* drawable;
};

namespace {

void markerPlaced(VagSceneManip*, void*, const VtPoint& point, bool) {
  std::cerr << "Marker created at " << point << "\n";
}

Widget pushButton(Widget parent, const char* name, const char* text, VwArgList& args) {
  // Motif copies the label at creation, so the string need only live until the create call
  // returns.
  VwXmStr label(text);
  args.add(XmNlabelString, XtArgVal(label.xmString()));
  Widget w = XmCreatePushButton(parent, const_cast<char*>(name), args.args(), args.count());
  XtManageChild(w);
  return w;
}

}  // namespace

CubeDialog::CubeDialog() : contents_(new Contents(this)) {
  setModal(false);
  setTitle("Color Cube");
  setResizable(true);
  setButtons(0);
  // The cube's diagonal is 17.3 units: a view of 24 shows it whole, where
  // the default view of 144 leaves it a speck in the middle.
  contents_->viewer.setSize(24, 24, contents_->viewer.size[2]);
  // The centre of a cube that runs from 0 to 10 on each axis.
  contents_->viewer.setFocusPoint(VtPoint(5, 5, 5));
  contents_->viewer.aimAtFocus();
}

CubeDialog::~CubeDialog() { delete contents_; }

void CubeDialog::createContents(Widget childArea) {
  VwArgList markerArgs;
  markerArgs.attachPosition("R", 50).attachForm("LB");
  Widget marker = pushButton(childArea, "clearMarkerBtn", "Clear Marker Colors", markerArgs);
  XtAddCallback(
      marker, XmNactivateCallback,
      [](Widget, XtPointer d, XtPointer) { static_cast<CubeDialog*>(d)->clearMarkerColors(); }, this);
  VwArgList backgroundArgs;
  backgroundArgs.attachPosition("L", 50).attachForm("RB");
  Widget background = pushButton(childArea, "clearBackgroundBtn", "Clear Background Colors", backgroundArgs);
  XtAddCallback(
      background, XmNactivateCallback,
      [](Widget, XtPointer d, XtPointer) { static_cast<CubeDialog*>(d)->clearBackgroundColors(); }, this);

  VagwSceneManip& v = contents_->viewer;
  v.floor.hidden = true;
  v.markerPlaced = markerPlaced;
  v.markerPlacedData = contents_;
  // Above the buttons, so that the viewer does not cover them, and with a
  // size of its own: a GL area has no natural size.
  VwArgList viewerArgs;
  // The bottom edge is attached to the marker button, which therefore has to be created first.
  viewerArgs.add(XmNwidth, 400).add(XmNheight, 400).attachForm("LRT").attachWidget("B", marker);
  v.create(childArea, "sceneManip", viewerArgs, nullptr, true);
  v.manage();
  v.addDrawable(contents_->drawable);
}

// Stores the pointer without asking for a redraw; the data must stay alive until another pointer
// or null replaces it.
void CubeDialog::setColorData(ColorData* data) { contents_->drawable->colorData = data; }

VagwSceneManip& CubeDialog::viewer() { return contents_->viewer; }

ColorCubeDrawable& CubeDialog::drawable() { return *contents_->drawable; }

void CubeDialog::clearMarkerColors() {
  if (contents_->drawable->clearMarkerColors()) contents_->viewer.requestRedraw();
}

void CubeDialog::clearBackgroundColors() {
  if (contents_->drawable->clearBackgroundColors()) contents_->viewer.requestRedraw();
}
