/*
 * Builds the option menus from static tables and reads back the value stored with the selected
 * entry. createMenu makes the frames menu; createMenus calls it first and then hangs the cameras
 * menu beneath. Both select a first entry straight away, so a scope can be read before the user
 * touches a menu.
 */
#include "windows/motif/FrameChoice.h"

namespace {

// The null row ends the table. The values are scopes, so "Marked Frames" reads 3 although it is
// the second entry.
const VwOptionMenu::Item kFrames[] = {{"Current Frame", "currentFrameBtn", FrameChoiceCurrentFrame},
                                      {"Marked Frames", "markedFramesBtn", FrameChoiceMarkedFrames},
                                      {"All Frames", "allFramesBtn", FrameChoiceAllFrames},
                                      {nullptr, nullptr, 0}};

const VwOptionMenu::Item kFramesWithKeyFrames[] = {
    {"Current Frame", "currentFrameBtn", FrameChoiceCurrentFrame},
    {"Key Frames", "keyFramesBtn", FrameChoiceKeyFrames},
    {"Marked Frames", "markedFramesBtn", FrameChoiceMarkedFrames},
    {"All Frames", "allFramesBtn", FrameChoiceAllFrames},
    {nullptr, nullptr, 0}};

const VwOptionMenu::Item kCameras[] = {
    {"Current Camera", "currentCameraBtn", FrameChoiceCurrentCamera},
    {"Current Camera Set", "currentCameraSetBtn", FrameChoiceCurrentCameraSet},
    {"All Cameras", "allCamerasBtn", FrameChoiceAllCameras},
    {nullptr, nullptr, 0}};

}  // namespace

const VwOptionMenu::Item* FrameChoice::framesTable(int withKeyFrames) {
  return withKeyFrames ? kFramesWithKeyFrames : kFrames;
}

// Motif leaves an option menu's history unset until it is shown; the choice
// reads back from the start.
Widget FrameChoice::createMenu(Widget parent, const VwArgList& args) {
  // The same table fills the menu and supplies the initial value; both versions start with the
  // current frame, so 1 is selected.
  const VwOptionMenu::Item* table = framesTable(withKeyFrames);
  Widget form = framesMenu.createManaged(parent, "frameOptionMenu", "Frames:", table, args);
  framesMenu.setValue(table[0].value);
  return form;
}

int FrameChoice::frames() const { return framesMenu.value(); }

void FrameChoice::setFrames(int value) { framesMenu.setValue(value); }

const VwOptionMenu::Item* FrameCamChoice::camerasTable() { return kCameras; }

void FrameCamChoice::createMenus(Widget parent) {
  // The returned form is needed below, as the widget the cameras menu is attached under.
  Widget frames = createMenu(parent);
  VwArgList args;
  args.attachWidget("T", frames);
  camerasMenu.createManaged(parent, "cameraOptionMenu", "Cameras:", kCameras, args);
  camerasMenu.setValue(kCameras[0].value);
}

int FrameCamChoice::cameras() const { return camerasMenu.value(); }
