#pragma once
// What clients see of "Choose a Color": a packed 0x00BBGGRR colour that can
// be set and read, and a dialog that can be shown.
class VguColorChooserDialog2 {
 public:
  virtual ~VguColorChooserDialog2() = default;
  virtual bool isCreated() const = 0;
  virtual void setColor(unsigned packed) = 0;
  virtual unsigned color() const = 0;
  virtual void showSlot() = 0;
};
