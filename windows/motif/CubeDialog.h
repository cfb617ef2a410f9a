#pragma once
// "Color Cube": where the current camera's marker colours (blue) and
// background colours (red) lie in RGB space, in a 3-D viewer, with buttons
// that throw either list away. The colour data belongs to the camera set;
// the main window hands it in and asks the viewer to redraw.
#include "windows/motif/PVDialog.h"

class ColorCubeDrawable;
struct ColorData;
class VagwSceneManip;

class CubeDialog : public PVDialog<CubeDialog> {
 public:
  CubeDialog();
  ~CubeDialog() override;

  void createContents(Widget childArea) override;
  // Null when there is no current camera set.
  void setColorData(ColorData* data);
  VagwSceneManip& viewer();
  ColorCubeDrawable& drawable();

  // The two buttons' commands.
  void clearMarkerColors();
  void clearBackgroundColors();

 private:
  struct Contents;
  Contents* contents_;
};
