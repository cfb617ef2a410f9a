#pragma once
// "Key Frames": the project's key frames as a sorted list, with "Add" (the
// current frame), "Remove" (the selected ones) and "Go To" (the one
// selected). The array belongs to the project and is edited in place; the
// dialog keeps it ascending without repeats and the list showing exactly
// its numbers.
#include "toolkit/VtArray.h"
#include "windows/motif/PVDialog.h"

class KeyFramesDialog : public PVDialog<KeyFramesDialog> {
 public:
  class Client {
   public:
    virtual int currentFrame() = 0;
    // The owner opens the transaction around the frame change.
    virtual void goToFrame(int frame) = 0;

   protected:
    ~Client() = default;
  };

  KeyFramesDialog();
  ~KeyFramesDialog() override;

  void setClient(Client* client);
  // Sorts the array and drops repeats in place; refills an existing list.
  void setKeyFrames(VtDArray<int>* keyFrames);
  // After the array was replaced; nothing before the widgets exist.
  void refresh();
  void createContents(Widget childArea) override;

 private:
  // The three buttons' commands.
  void addCurrentFrame();
  void removeSelected();
  void goToSelected();
  void refill();
  struct LocalData;
  LocalData* d_;
};
