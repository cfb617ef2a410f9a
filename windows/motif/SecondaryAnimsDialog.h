#pragma once
// "Secondary Animations": the animations loaded beside the main one in the
// main window's 3-D view, listed by name, with the translation and rotation
// of the selected one. It only displays.
//
// The collection is read through SecondaryAnimsDialog::AnimSet (the count
// and the i-th VaAnimData), which the main window implements over its own
// container; the dialog never changes it.
#include "motion/VaAnimData.h"
#include "widgets/VwDialog.h"

class SecondaryAnimsDialog : public VwDialog<SecondaryAnimsDialog> {
 public:
  class AnimSet {
   public:
    virtual int count() const = 0;
    virtual const VaAnimData& animData(int i) const = 0;

   protected:
    ~AnimSet() = default;
  };

  SecondaryAnimsDialog();
  ~SecondaryAnimsDialog() override;

  // Stored for the main window; the dialog does not use it.
  void setOwner(void* owner);
  // Before the widgets are built: the list shows the collection as it is
  // then.
  void setAnimations(const AnimSet* animations);
  void createContents(Widget childArea) override;

  // Shows the placement of animation i; nothing for an index outside the
  // collection.
  void showAnimation(int i);

  // The list text of an animation: the base name of its own file, else of
  // its motion, else of its BVH, HTR, AMC or ASF file, else "[Animation]"
  // without a model, else the model's.
  static VtStr listName(const VaAnimData& data);

  // The list shows the collection as it is now; nothing before the widgets
  // are built.
  void refresh();

 private:
  void fill();
  struct LocalData;
  LocalData* d_;
};
