#pragma once
// The "Frames:" option menu, and the "Frames:" plus "Cameras:" pair, through
// which the glob commands learn over which frames and cameras they act. The
// values read back are the scopes the main window's frame-and-camera
// operations take, never menu positions.
#include <X11/Intrinsic.h>

#include "widgets/VwArgList.h"
#include "widgets/VwOptionMenu.h"

// Frame scopes.
enum {
  FrameChoiceCurrentFrame = 1,
  FrameChoiceKeyFrames = 2,
  FrameChoiceMarkedFrames = 3,
  FrameChoiceAllFrames = 4
};
// Camera scopes.
enum { FrameChoiceCurrentCamera = 1, FrameChoiceCurrentCameraSet = 2, FrameChoiceAllCameras = 3 };

class FrameChoice {
 public:
  // 0 leaves "Key Frames" out of the menu; any other value offers it.
  explicit FrameChoice(int withKeyFrames = 0) : withKeyFrames(withKeyFrames) {}
  FrameChoice(const FrameChoice&) = delete;
  FrameChoice& operator=(const FrameChoice&) = delete;

  // Builds and manages "frameOptionMenu" with its first entry selected; the
  // arguments go to the menu's form.
  Widget createMenu(Widget parent, const VwArgList& args = VwArgList());
  // 0 before the menu exists.
  int frames() const;
  void setFrames(int value);

  static const VwOptionMenu::Item* framesTable(int withKeyFrames);

  int withKeyFrames;
  VwOptionMenu framesMenu;
};

class FrameCamChoice : public FrameChoice {
 public:
  FrameCamChoice() : FrameChoice(0) {}

  // The frames menu, then "cameraOptionMenu" beneath it.
  void createMenus(Widget parent);
  // 0 before the menu exists.
  int cameras() const;

  static const VwOptionMenu::Item* camerasTable();

  VwOptionMenu camerasMenu;
};
