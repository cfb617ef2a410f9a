#pragma once
// The controller with the operator's road on it, free of any toolkit: glob
// finding on the background image, the frame readers, the analysis of a
// frame, and the one-frame steps of identification and tracking. The main
// window derives from it and adds what it shows; the batch program derives
// a window-less controller from it, so that a menu command and a batch step
// run the same code.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "road/FramePrefetch.h"
#include "toolkit/VtByteBuffer.h"

class IntensityLUT;
struct FoundGlob;

// The most the pictures read ahead of a tracking step hold at once.
constexpr uint64_t kReadAheadBytes = uint64_t(256) << 20;
// The frames a step with these workers keeps read ahead, of pictures of
// these pixels: none with one worker.
int readAheadWindow(int workers, uint64_t pixels);

class RoadController : public MainWindow::Impl {
 public:
  // ---- Glob finding on the background image ----
  // A new match buffer of the pixels (malloc'd, width x height bytes); a
  // null table stands for the current camera's colours. Null without pixels.
  uint8_t* makeMatchBuffer(const uint32_t* pixels, int width, int height, const IntensityLUT* lut);
  void setMatchBuffer(const uint32_t* pixels, int width, int height, const IntensityLUT* lut);
  void findRuns();
  // The globs of the runs and match buffer that processImage left, their
  // positions by the project's glob centroid; every step that finds globs
  // labels through here. out holds kMaxFoundGlobs.
  int labelGlobs(FoundGlob* out) const;
  // The buffer as grey into the background image, pixel for pixel.
  void showMatchBuffer(const uint8_t* buffer);
  // The processed match buffer is shown in the background image unless
  // `show` is off (a loop's camera-frame that is not drawn).
  void processImage(int operation, const IntensityLUT* lut, bool show = true);
  void printTimeShare(const char* name, double time, double total);
  // The current set's source frame range; (1, -1) without one.
  FrameRange imageFrameRange();
  bool hasImages();

  // ---- Channel, movie and image-file frames ----
  // The two blocks of a take channel's frame, from its channel file or its
  // hosts; false with the reasons on the error chain (nothing is shown).
  bool _readChannelFrame(const VtStr& channel, int frameIndex, VtByteBuffer& header, VtByteBuffer& frame);
  // Installs a channel frame's two blocks as the background image; false,
  // with the reason on the error chain, when they hold no usable image.
  bool _decodeChannelFrame(const VtByteBuffer& header, const VtByteBuffer& frame,
                           const FrameImageTransform& transform, const char* channel = nullptr);
  bool loadChannelImage(const VtStr& channel, int frameIndex, const FrameImageTransform& transform) override;
  bool loadMovieImage(CameraSet* cameraSet, int frame, const FrameImageTransform& transform) override;
  int loadImageFile(const char* path, const FrameImageTransform& transform) override;
  bool importTake(const VtStr& path, bool deinterlace) override;
  bool openMovie(CameraSet* cameraSet, const VtStr& path) override;

  // ---- Cameras and the problem set-up ----
  float currentCameraK(int camera) override;
  bool currentCameraCalibrated() override;
  void installProblemSetupFromCaptureProject(const VhProject& project) override;
  void installProblemSetup(const ProblemSetupPaths& paths) override;

  // ---- The motion and the analysis ----
  bool setAnalyzeManagerFromMotion(int frame) override;
  void markerPositions(int frame, VtDArray<VtPoint>& points, VtDArray<int>& ids) override;
  bool frameHasMotion(int frame) override;
  void analyzeFrame(int frame, int previous) override;
  // analyzeFrame's solve; its error, negative when the frame was not solved
  // (also for a frame below 1, a solver without variables or a frame with
  // no identified glob).
  double _analyzeFrame(int frame, int seed);
  // Whether the frame fed to the analysis gave any marker a ray.
  bool analysisHasRays() const;
  // Seeded from the stored pose of the frame, else from the frame before;
  // the solve's error as _analyzeFrame gives it.
  double analyzeFrameAt(int frame);
  // File > Export Calibration: the merged calibration as one file; true
  // when no error is pending.
  bool writeCalibration(const VtStr& path);
  // The master set's marked range; null without a master or marks.
  VtNullable<FrameRange> _masterMarkedRange() const;
  // The range commands of a run work on the marks: they become the frames
  // of the current set, and the marks the operator set are kept for
  // road::saveProject to save instead.
  void workOnFrames(int first, int last);
  VtNullable<std::pair<double, double>> operatorMarks;

  // ---- One-frame steps of the Globs menu's commands ----
  // Id From Motion on the current camera and frame: the globs take the ids
  // of the markers the motion projects nearest to them. False (nothing
  // done) without a current camera; ids counts the globs identified.
  bool _idFromMotionHere(int* ids = nullptr);
  // One auto-id step from the current frame to the next one (step +1 or
  // -1) on the current camera, carrying the selected globs' ids; true when
  // it identified them there and a range job may go on.
  bool _autoIdStep(int step, bool range);
  // The auto-id step's work on the next frame; false where it stopped.
  bool _autoIdNext(Transaction& t, int step, int frame, int next, const VtDArray<int>& ids,
                   const VhRDCamera* globs);
  // One tracking step of the selected globs to the next frame on the
  // current camera; true when every id was tracked and a job to the mark
  // goes on.
  bool _trackStep(int step, bool toMark, bool replace);
  // The frame's matches that settled on one blob with another marker's, or
  // on a blob of two markers that met, are refused; for each, the marker
  // whose blob it shared (-1 for two markers' blob, 0 for none). So is a
  // match that continues another glob of the frame `from` than the
  // marker's own (-2). The matches are those of `camera` of `set` on the
  // frame `next`, in its picture `image`, continuing the frame `from`.
  std::vector<int> _refuseSharedMatches(std::vector<TrackResult>& results, const std::vector<int>& markers,
                                        const std::vector<SearchRegion>& regions, CameraSet* set, int camera,
                                        int from, int next, const ImageView& image);
  // The markers the newest tracking step left behind because their match
  // error was not below their maximum error, on the frame (of the current
  // set) and camera (from 1) it tracked to; no markers when none was.
  struct TrackStop {
    struct Marker {
      int id = 0;
      float error = 0, maxError = 0;
      bool atEdge = false;  // its template reached the picture's edge
    };
    int frame = 0;
    int camera = 0;
    std::vector<Marker> markers;
  };
  TrackStop trackStop;
  // The operator's message of the stop, "" without one.
  std::string trackStopMessage() const;

  // Markers a range job left behind while the others went on: the marker,
  // the camera (from 1), the frame it was not found on and why. Auto Id and
  // Track append to it; the one who starts a run clears it.
  struct MarkerStop {
    int id = 0;
    int camera = 0;
    int frame = 0;
    std::string why;
  };
  std::vector<MarkerStop> markerStops;
  // "Marker 9 stopped on frame 20 of camera 2: No glob close enough." a
  // stop a line; "" without one.
  std::string markerStopsMessage() const;

  // A step that stops tells why: the trace on standard error; the main
  // window shows it too when the command's first step did nothing.
  virtual void stepStopped(const char* why);
  // Why the newest step stopped, as stepStopped was told.
  std::string lastStepStop;
  // The 2-D view centred on the selected globs; nothing without a view.
  virtual void aimAtSelectedGlob() {}
  // Whether the frames' pictures are seen, beside what the steps need.
  virtual bool drawsPictures() const { return true; }

  // Glob finding's threshold and the Processing Operation that Generate Raw
  // Data applies.
  int matchThreshold = 127;
  int processingOperation = 5;

  // ---- Frames read ahead ----
  // The camera's frames from `from` to `to` of the set read and decoded on
  // threads beside the one that tracks (the tracking workers but one), for
  // a step that walks them in order; the loads of those frames take them
  // when they come. Nothing is read ahead with one worker.
  void readAhead(const CameraSet* set, int camera, int from, int to);
  // Drops what was read ahead and not taken.
  void stopReadingAhead();
  // The frames a step keeps read ahead of the one it is on.
  int readAheadFrames() const;

 private:
  std::unique_ptr<FramePrefetch> prefetch_;
};
