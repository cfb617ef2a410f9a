#pragma once
// The flip book's "Render Size" dialog: the width and height of the images
// it renders, typed freely, typed with one side derived from the other
// through the viewpoint's aspect, or copied from the viewpoint aspect
// rectangle or the film plate a client offers.
#include <X11/Intrinsic.h>

#include "widgets/VwDialog.h"
#include "widgets/VwLayout.h"

class VagwFlipBookDialog_SizeDialog : public VwDialog<VagwFlipBookDialog_SizeDialog> {
 public:
  // The widgets of one width or height row; the plain rows have no value
  // label and an unmapped toggle.
  struct Row {
    Widget outerForm = nullptr;
    Widget toggle = nullptr;
    Widget form = nullptr;
    Widget label = nullptr;
    Widget value = nullptr;
    Widget textForm = nullptr;
    Widget text = nullptr;
  };

  VagwFlipBookDialog_SizeDialog();
  ~VagwFlipBookDialog_SizeDialog() override = default;

  void show() override;
  bool applyAllowed() override;
  void createContents(Widget childArea) override;

  // Writes the positive sides into both forms' fields.
  void fillSize(int w, int h);
  // The active form's two fields; named reads show the kit's error box.
  bool readSize(int* w, int* h, bool named);
  bool matching() const;
  void setMatching(bool on);
  // Makes one match row the typed one and the other the derived one.
  void chooseMatchRow(bool widthRow);
  void matchWidthEntered();
  void matchHeightEntered();
  void plainEntered(bool widthField);
  void updateSensitivity();
  void updateSizeFromFrame();

  float aspect = 1.0f;
  int viewpointAspectSize[2] = {0, 0};
  int filmPlateSize[2] = {0, 0};
  float pixelAspect = 1.0f;
  int width = 0;
  int height = 0;

  Widget sizeFromFrame = nullptr;
  Widget viewpointButton = nullptr;
  Widget filmPlateButton = nullptr;
  VwSpringBox springBox;
  Widget matchToggle = nullptr;
  Widget dimensionsForm = nullptr;
  Widget matchDimForm = nullptr;
  Widget noMatchDimForm = nullptr;
  Row matchWidth, matchHeight, noMatchWidth, noMatchHeight;

 private:
  Row matchRow(Widget parent, const char* base, const char* text, Widget above);
  Row plainRow(Widget parent, const char* base, const char* text, Widget above);
  static void showRowText(Row& row, bool text);
};
