#pragma once
// The 2-D view's pan and zoom of the background image, asked of its owner
// through a client.
class ImageManip {
 public:
  class Client {
   public:
    virtual float zoom() = 0;
    virtual void setZoom(float factor) = 0;
    virtual void imageSize(int& width, int& height) = 0;
    virtual float yScale() = 0;
    virtual void imageOffset(int& x, int& y) = 0;
    virtual void setImageOffset(int x, int y) = 0;
    virtual void viewChanged() = 0;
    virtual void placeImage() = 0;

   protected:
    ~Client() = default;
  };
};

// The offset that puts the normalised view centre (cx, cy) at the middle of
// the view: floor((0.5 - c) * zoom * size + 0.5) on each axis, the height
// scaled by yScale.
void imageOffsetForCentre(float cx, float cy, float zoom, float yScale, int width, int height, int& x,
                          int& y);
