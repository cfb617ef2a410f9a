#pragma once
// The frame ruler of the main window: the ranged frame scale beside a text
// field for the frame number, with three client callbacks (value, marks,
// range changed).
#include <X11/Intrinsic.h>

#include "graphics/VgwRangedFrameScale.h"
#include "widgets/VwCallbackHandler.h"

class VwArgList;

class AbstractFrameScale {
 public:
  typedef void (*ValueCallback)(void* client);
  typedef int (*ChangeCallback)(void* client);

  virtual ~AbstractFrameScale() = default;
  virtual void valueChanged();
  virtual int marksChanged();
  virtual int rangeChanged();
  virtual void textEntered() = 0;

  ValueCallback valueChangedCallback = nullptr;
  ChangeCallback marksChangedCallback = nullptr;
  ChangeCallback rangeChangedCallback = nullptr;
  void* client = nullptr;
};

class MotifGraphicalFrameScaleView : public VwCallbackHandler<MotifGraphicalFrameScaleView> {
 public:
  MotifGraphicalFrameScaleView() : VwCallbackHandler<MotifGraphicalFrameScaleView>(this) {}
  virtual ~MotifGraphicalFrameScaleView() = default;
  virtual void textActivated() = 0;
};

class MotifGraphicalFrameScale : public MotifGraphicalFrameScaleView, public AbstractFrameScale {
 public:
  MotifGraphicalFrameScale() = default;
  MotifGraphicalFrameScale(const MotifGraphicalFrameScale&) = delete;
  MotifGraphicalFrameScale& operator=(const MotifGraphicalFrameScale&) = delete;

  // A form of the name holding the text field and the ranged scale.
  void create(Widget parent, const char* name, const VwArgList& args);
  Widget topWidget() const { return form; }

  // The scale's value changed: the field shows it, then the client hears.
  void valueChanged() override;
  // Reads the field as a whole int: a frame of the take moves the scale and
  // counts as a change; anything else puts the scale's value back, a frame
  // outside the take with a refusal.
  void textEntered() override;
  void textActivated() override { textEntered(); }
  // Writes the scale's current frame into the field.
  void showValue();

  // Told the message of a frame the field refused (one outside the take).
  typedef void (*RefusalCallback)(void* client, const char* message);
  RefusalCallback refusalCallback = nullptr;

  Widget form = nullptr;
  Widget textField = nullptr;
  int columns = 5;
  VgwRangedFrameScale scale;
};

// Reads the whole text as a decimal int; false for anything else.
bool parseWholeInt(const char* text, int* value);
