#pragma once
// The logic of the "Load Background Image" dialog without Motif: a single
// image file, or a numbered sequence given by a directory, a file template
// with one '#' for the frame number, a start, an end and a step; the frames
// found on disk are counted.
#include "toolkit/VtStr.h"

class VuLoadBkgImageDialog {
 public:
  enum Field { DialogField = 0, TemplateField = 1, StartField = 2 };

  virtual ~VuLoadBkgImageDialog() = default;
  virtual bool isUncreated() const = 0;
  virtual void setTitle(const char* text) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void showError(int field, const char* text) = 0;
  virtual void showLowerForm(bool on) = 0;
  virtual void showNumberedForm(bool on) = 0;
  virtual bool isSingleSet() = 0;
  virtual void setSingle(bool on, bool notify) = 0;
  virtual bool isNumberedSet() = 0;
  virtual void setNumbered(bool on) = 0;
  virtual VtStr directory() = 0;
  virtual void setDirectory(const VtStr& text) = 0;
  virtual VtStr fileTemplate() = 0;
  virtual void setFileTemplate(const VtStr& text) = 0;
  virtual VtStr filePath() = 0;
  virtual void setFilePath(const VtStr& text) = 0;
  virtual void setBrowseDirectory(const VtStr& text) = 0;
  virtual bool getStart(int* out, int min, bool named) = 0;
  virtual void setStart(int v) = 0;
  virtual bool getEnd(int* out, int min, bool named) = 0;
  virtual void setEnd(int v) = 0;
  virtual bool getStep(int* out, int min, bool named) = 0;
  virtual void setStep(int v) = 0;
  virtual void setTotal(int n) = 0;
  virtual void clearTotal() = 0;

  bool isSingleImage() { return numberedOnly ? false : isSingleSet(); }
  bool validate();
  void reset();
  void setSingleImage(const VtStr& path);
  void setNumberedImages(const VtStr& directory, const VtStr& fileTemplate, int first, int last, int step);
  void selectSingle();
  void selectNumbered();
  // The number of frames, or -1 after an error shown over the field.
  int countFrames(int field, int* start, int* end, int* step);
  void singleToggled();
  void numberedToggled();
  void fileChosen();
  void useFileAsTemplate();
  void templateEntered();
  void rangeEntered();

  bool numberedOnly = false;

 private:
  bool templateHasOneHash(int field);
  void showCount(int start, int end, int step, int count);
};

// The frames counted on the step grid from start to end (inclusive) among
// the sorted frame numbers found; start, end and step are first adjusted as
// the dialog shows them. Never steps through numbers that have no file.
int VuCountFramesOnGrid(const int* frames, int n, int* start, int* end, int* step);
