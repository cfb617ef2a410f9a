#pragma once
// The RGB cube of the colour-cube dialog: the twelve edges of the cube from
// (0, 0, 0) to (10, 10, 10), coloured by what each corner means, and a small
// box at every marker colour (blue) and background colour (red) of the
// colour data shown (one unit is 25.5 colour steps).
#include "animation/VagDrawable.h"
#include "setup/ColorData.h"

class ColorCubeDrawable : public VagDrawable {
 public:
  ColorCubeDrawable() { name = "colorCube"; }
  ~ColorCubeDrawable() override;
  void draw(bool more) override;

  // The clear commands of the dialog. Each empties its list (releasing its
  // storage) and answers whether the viewer is to redraw: true whenever
  // colour data is shown, false without it, when nothing changes.
  bool clearMarkerColors();
  bool clearBackgroundColors();

  // The position of a packed colour in the cube: (R, G, B) * 10 / 255.
  static void colorPosition(unsigned long color, float out[3]);

  // Not owned; null when there is nothing to show.
  ColorData* colorData = nullptr;
};
