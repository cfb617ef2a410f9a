/*
 * Turns the difference between the model and a private copy of it, the baseline, into undo steps.
 * capture fills the baseline; after a command, record compares the model with it, keeps the old
 * and new side of whatever differs in a Change, moves the baseline along and pushes the Change on
 * the history. Change::apply writes one side into the model and brings the baseline to the same
 * state, so that the next record sees just what its own command did. The small types before them
 * copy, compare, restore and measure one kind of data each.
 */
#include "app/UndoRecorder.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "toolkit/VtList.h"

typedef MainWindow::Impl MW;

namespace {

// ---- Frames of raw data ----

bool sameTimecode(const VtNullable<int>& a, const VtNullable<int>& b) {
  return a.isNull() == b.isNull() && (a.isNull() || a.value() == b.value());
}

// Two absent frames are equal, and an absent one differs from a present one. The frame number, the
// timecode and the camera numbers are compared beside the frame's own ==. The loop reads the
// cameras of both up to the count of `a`, so it relies on == having turned away frames with
// different camera counts.
bool sameRawFrame(const VhRDFrame* a, const VhRDFrame* b) {
  if (!a || !b) return a == b;
  if (a->number != b->number || !sameTimecode(a->timecode, b->timecode) || !(*a == *b)) return false;
  for (int c = 0; c < a->cameras.count(); ++c) {
    const VhRDCamera* x = a->cameras[c];
    const VhRDCamera* y = b->cameras[c];
    if ((x == nullptr) != (y == nullptr) || (x && x->number != y->number)) return false;
  }
  return true;
}

// An estimate for the history's bound. Each camera slot is charged as a full camera plus its
// pointer, even where the slot is null.
size_t rawFrameBytes(const VhRDFrame* f) {
  if (!f) return 0;
  size_t n = sizeof(VhRDFrame) + size_t(f->cameras.count()) * (sizeof(VhRDCamera) + sizeof(void*));
  return n + size_t(f->globCount()) * sizeof(VhRDGlob);
}

// The table size, counts and format a raw data holds besides its frames.
struct RawShape {
  int slots = 0;
  int frameCount = 0;
  int cameraCount = 0;
  int fileFormat = VhRawData::kTextFormat;
  static RawShape of(const VhRawData& d) {
    return {d.frames.count(), d.frameCount, d.cameraCount, d.fileFormat};
  }
  bool operator==(const RawShape& o) const {
    return slots == o.slots && frameCount == o.frameCount && cameraCount == o.cameraCount &&
           fileFormat == o.fileFormat;
  }
};

// The table owns its frames, so those past the new end are deleted before the table shrinks: going
// from 10 slots to 7 deletes indexes 7 to 9. New slots are set to null, because later code deletes
// a slot's frame or tests it without knowing whether it was ever filled.
void setRawSlots(VhRawData& d, int slots) {
  for (int i = slots; i < d.frames.count(); ++i) delete d.frames[i];
  const int old = d.frames.count();
  d.frames.setCount(slots);
  for (int i = old; i < slots; ++i) d.frames[i] = nullptr;
}

// Frame numbers start at 1, and the table grows when the number lies past its end. The slot gets
// its own copy of `f`, or null. The old frame is deleted before the copy is made, so `f` must not
// be the frame that this slot holds.
void setRawFrame(VhRawData& d, int number, const VhRDFrame* f) {
  if (number > d.frames.count()) setRawSlots(d, number);
  delete d.frames[number - 1];
  d.frames[number - 1] = f ? new VhRDFrame(*f) : nullptr;
}

// Sets the counts as recorded instead of deriving them from the frames, so it belongs after the
// frames have been written.
void applyRawShape(VhRawData& d, const RawShape& s) {
  setRawSlots(d, s.slots);
  d.frameCount = s.frameCount;
  d.cameraCount = s.cameraCount;
  d.fileFormat = s.fileFormat;
}

// ---- Frames of glob ids: the records of one frame as the list has them ----

struct FrameIds {
  std::vector<int> cameras;  // from 1, in the list's order
  // The ids of all the records lie in one run, and the counts divide it: counts of 3 and 2 mean
  // that ids 0 to 2 belong to the first record and ids 3 and 4 to the second.
  std::vector<int> counts;
  std::vector<short> ids;
  bool empty() const { return cameras.empty(); }
  void clear() {
    cameras.clear();
    counts.clear();
    ids.clear();
  }
  void add(const VhGIDFrameCam& r) {
    cameras.push_back(r.camera);
    counts.push_back(r.ids.count());
    ids.insert(ids.end(), r.ids.begin(), r.ids.end());
  }
  bool operator==(const FrameIds& o) const {
    return cameras == o.cameras && counts == o.counts && ids == o.ids;
  }
  size_t bytes() const {
    return sizeof(*this) + cameras.size() * 2 * sizeof(int) + ids.size() * sizeof(short);
  }
};

// Calls visit(frame, ids) for every frame that has records, in list order.
template <class Visit>
void forEachIdFrame(const GlobIdData& data, Visit visit) {
  // One buffer is filled and cleared for each run of records with the same frame, so a visitor
  // that wants to keep the ids must copy them. The records of a frame have to be adjacent in the
  // list; a second run of the same frame would be visited separately.
  FrameIds current;
  int frame = 0;
  for (VtDLListReadRange r(data.list); r.begin() != r.end(); r.begin().next()) {
    const VhGIDFrameCam* rec = GlobIdList::record(r.begin());
    if (rec->frame != frame) {
      if (!current.empty()) visit(frame, current);
      current.clear();
      frame = rec->frame;
    }
    current.add(*rec);
  }
  // The loop hands over a frame when the next one begins, so the last frame is still waiting here.
  if (!current.empty()) visit(frame, current);
}

// Entry frame - 1 holds the records of a frame. Records in frames 2 and 5 give five entries, of
// which the first, third and fourth are empty. Frames below 1 are left out.
std::vector<FrameIds> idFrames(const GlobIdData& data) {
  std::vector<FrameIds> out;
  forEachIdFrame(data, [&out](int frame, const FrameIds& ids) {
    if (frame < 1) return;
    if (out.size() < size_t(frame)) out.resize(size_t(frame));
    out[size_t(frame) - 1] = ids;
  });
  return out;
}

// A frame outside the table reads as one without records, so callers need not tell the two apart.
// The result refers into `frames` and does not survive a resize by setIdFrameAt.
const FrameIds& idFrameAt(const std::vector<FrameIds>& frames, int frame) {
  static const FrameIds kNone;
  return frame >= 1 && size_t(frame) <= frames.size() ? frames[size_t(frame) - 1] : kNone;
}

void setIdFrameAt(std::vector<FrameIds>& frames, int frame, const FrameIds& ids) {
  if (frames.size() < size_t(frame)) frames.resize(size_t(frame));
  frames[size_t(frame) - 1] = ids;
}

struct IdShape {
  int frames = 0;
  int slots = 0;
  static IdShape of(const GlobIdData& d) { return {d.count(), d.cameraSlots()}; }
  bool operator==(const IdShape& o) const { return frames == o.frames && slots == o.slots; }
};

// The frame's records are replaced as a whole, because their order counts in the comparison as
// well. `at` is where the current record's ids begin: with counts of 3 and 2 it is 0 and then 3.
// Empty ids just remove the records.
void restoreIdFrame(GlobIdData& d, int frame, const FrameIds& ids) {
  d.removeFrameRecords(frame);
  size_t at = 0;
  for (size_t i = 0; i < ids.cameras.size(); ++i) {
    VhGIDFrameCam* rec = d.newFrameCam(frame, ids.cameras[i], ids.counts[i]);
    for (int k = 0; k < ids.counts[i]; ++k) rec->ids[k] = ids.ids[at + size_t(k)];
    at += size_t(ids.counts[i]);
  }
}

void applyIdShape(GlobIdData& d, const IdShape& s) {
  if (s.frames == 0)
    d.clearIndex();
  else
    d.resizeIndex(s.frames, s.slots);
}

// ---- Whether a big document is written as a reference or inline ----

struct SavedState {
  bool saved = false;
  VtStr path;
  bool operator==(const SavedState& o) const { return saved == o.saved && path == o.path; }
  static SavedState of(const FileObjBase& h) { return {h.isUnchangedSinceSaved(), h.path}; }
  // The path is set first, and the saved state is then asked of the document as it stands, so that
  // nothing is done where it is right already. Marking as saved takes the present contents as the
  // saved copy, so the contents must have been restored before this runs. In the other direction
  // the snapshot is dropped, so that the document no longer counts as unchanged.
  void applyTo(FileObjBase& h) const {
    h.path = path;
    const bool now = h.isUnchangedSinceSaved();
    if (saved && !now) h.markSaved();
    if (!saved && now) h.dropSnapshot();
  }
};

// ---- Small documents, kept whole ----

template <class T>
struct WholeDoc {
  // Both are copies that this object owns; null means that the holder had none. The holder's
  // snapshot is kept along with the data, so that applyTo also restores what the document is
  // compared with to tell whether it was changed.
  std::unique_ptr<T> data;
  std::unique_ptr<T> snapshot;
  VtStr path;

  static WholeDoc of(const FileObj<T>& h) {
    WholeDoc d;
    if (h.data) d.data.reset(FileObjTraits<T>::snapshotOf(*h.data));
    if (h.snapshot) d.snapshot.reset(FileObjTraits<T>::snapshotOf(*h.snapshot));
    d.path = h.path;
    return d;
  }
  static bool same(const T* a, const T* b) {
    if (!a || !b) return a == b;
    return FileObjTraits<T>::equal(*a, *b);
  }
  // A different path or snapshot is enough to make a difference, even when the document itself is
  // equal.
  bool sameAs(const FileObj<T>& h) const {
    return path == h.path && same(data.get(), h.data) && same(snapshot.get(), h.snapshot);
  }
  // In place where there is a document already: others hold on to it.
  static void put(T*& to, const T* from) {
    if (!from) {
      delete to;
      to = nullptr;
    } else if (to) {
      *to = *from;
    } else {
      to = FileObjTraits<T>::snapshotOf(*from);
    }
  }
  void applyTo(FileObj<T>& h) const {
    put(h.data, data.get());
    put(h.snapshot, snapshot.get());
    h.path = path;
  }
  size_t bytes() const { return sizeof(T) * ((data ? 1 : 0) + (snapshot ? 1 : 0)) + 64; }
};

// ---- Motion frames ----

bool sameMotionHeader(const VaMotion& a, const VaMotion& b) {
  // Motions that differ here are stored whole in a step; otherwise only the frames that differ
  // are.
  return a.numSysVars() == b.numSysVars() && a.attributes() == b.attributes();
}

// A null `f` means that the frame does not exist on the side being restored. An insertion goes by
// the id inside the frame, so `id` must be that of `f`.
void setMotionFrame(VaMotion& m, int id, const VaFrame* f) {
  VaFrame* present = m.frame(id);
  if (!f) {
    if (present) m.deleteFrame(id, false);
  } else if (present) {
    *present = *f;
  } else {
    m.insertFrame(*f);
  }
}

size_t motionFrameBytes(const VaFrame* f) {
  return f ? sizeof(VaFrame) + size_t(f->values.count()) * sizeof(VaVar) : 0;
}

// ---- Settings: what a save writes besides the documents ----

// The trackers as a save writes them (the scratch and auxiliary image are
// not written). Compared here rather than as text: writing every template
// out would cost more than most commands.
bool sameTracker(const ImageTracker& a, const ImageTracker& b) {
  const FloatImage& x = a.templateImage;
  const FloatImage& y = b.templateImage;
  if (a.hasTemplate != b.hasTemplate || a.usesDefaultSettings != b.usesDefaultSettings ||
      a.maxError != b.maxError || a.preprocessing != b.preprocessing ||
      a.adaptivePercent != b.adaptivePercent || a.searchExtension != b.searchExtension ||
      a.hotSpot.x != b.hotSpot.x || a.hotSpot.y != b.hotSpot.y || x.width != y.width || x.height != y.height)
    return false;
  // Templates without an area are equal whether or not they have pixels. Others are compared byte
  // by byte, which is stricter than comparing numbers: 0 and -0 differ.
  const size_t n = size_t(x.width) * size_t(x.height) * sizeof(FloatPixel);
  return n == 0 || (x.pixels && y.pixels && memcmp(x.pixels, y.pixels, n) == 0);
}

// With equal sizes the two maps can be walked side by side, as std::map keeps its keys in order;
// the first pair of unlike keys shows a tracker that one side lacks.
bool sameTrackers(const std::map<int, ImageTracker>& a, const std::map<int, ImageTracker>& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i->first != j->first || !sameTracker(i->second, j->second)) return false;
  return true;
}

size_t trackerBytes(const std::map<int, ImageTracker>& trackers) {
  size_t n = 0;
  for (const auto& t : trackers)
    n += sizeof(ImageTracker) +
         size_t(t.second.templateImage.width) * size_t(t.second.templateImage.height) * sizeof(FloatPixel);
  return n;
}

// The part of one camera set that a Settings holds. `set` names the live object and is not owned.
// of and applyTo have to cover the same members: one that is copied but not put back would keep
// its new value after an undo.
struct SetSettings {
  CameraSet* set = nullptr;
  VtDArray<int> syncPointFrames;
  float startTime = 0, frameRate = 0, yScale = 0, gamma = 0;
  bool deinterlace = false, linearize = false;
  int fieldDominance = 1, imageFrameOffset = 0, imageRotation = 0;
  float placementOffset[2] = {0, 0};
  float placement[6] = {0, 0, 0, 0, 0, 0};
  VtDArray<Marker> markers;
  VtDArray<ColorData> colorData;
  std::map<int, ImageTracker> imageTrackers;
  VtDArray<CameraExtInfo> cameraParams;
  VtDArray<VtDArray<VtCoordSystem>> cameraTransforms;

  static SetSettings of(CameraSet* s) {
    SetSettings o;
    o.set = s;
    o.syncPointFrames = s->syncPointFrames;
    o.startTime = s->startTime;
    o.frameRate = s->frameRate;
    o.yScale = s->yScale;
    o.gamma = s->gamma;
    o.deinterlace = s->deinterlace;
    o.linearize = s->linearize;
    o.fieldDominance = s->fieldDominance;
    o.imageFrameOffset = s->imageFrameOffset;
    o.imageRotation = s->imageRotation;
    std::copy(s->placementOffset, s->placementOffset + 2, o.placementOffset);
    std::copy(s->placement, s->placement + 6, o.placement);
    o.markers = s->markers;
    o.colorData = s->colorData;
    o.imageTrackers = s->imageTrackers;
    o.cameraParams = s->cameraParams;
    o.cameraTransforms = s->cameraTransforms;
    return o;
  }
  void applyTo(CameraSet* s) const {
    s->syncPointFrames = syncPointFrames;
    s->startTime = startTime;
    s->frameRate = frameRate;
    s->yScale = yScale;
    s->gamma = gamma;
    s->deinterlace = deinterlace;
    s->linearize = linearize;
    s->fieldDominance = fieldDominance;
    s->imageFrameOffset = imageFrameOffset;
    s->imageRotation = imageRotation;
    std::copy(placementOffset, placementOffset + 2, s->placementOffset);
    std::copy(placement, placement + 6, s->placement);
    s->markers = markers;
    s->colorData = colorData;
    s->imageTrackers = imageTrackers;
    s->cameraParams = cameraParams;
    s->cameraTransforms = cameraTransforms;
  }
};

// A full copy of the settings, taken and restored as one. Holding a member here does not make a
// change to it noticeable: record takes a new copy only when the settings text, a calibration or a
// tracker differs. A new member therefore needs a place in of, in applyTo and in one of those
// comparisons.
struct Settings {
  std::vector<SetSettings> sets;  // in the sets' order
  CameraSet* master = nullptr;
  VtDArray<VtStr> syncPointNames;
  VtDArray<int> keyFrames;
  VtStr calibrationPath;
  int globSize = 4, undoHistoryMiB = 0, templateSize = 10, trackingNormalization = 1,
      trackingAdaptivePercent = 0;
  float markerSize = 0.3f, trackingMaxError = 0.01f;
  int64_t trackingSearchExtension = 10;
  std::vector<double> calibrationWandMm, calibrationLFrameMm;
  MarkerPathOptions markerPathOptions;

  static Settings of(MW& w) {
    Settings o;
    for (CameraSet* s : w.cameraSets.sets) o.sets.push_back(SetSettings::of(s));
    o.master = w.cameraSets.master;
    o.syncPointNames = w.cameraSets.syncPointNames;
    o.keyFrames = w.keyFrames;
    o.calibrationPath = w.calibrationPath;
    o.globSize = w.globSize;
    o.undoHistoryMiB = w.undoHistoryMiB;
    o.templateSize = w.templateSize;
    o.trackingNormalization = w.trackingNormalization;
    o.trackingAdaptivePercent = w.trackingAdaptivePercent;
    o.markerSize = w.markerSize;
    o.trackingMaxError = w.trackingMaxError;
    o.trackingSearchExtension = w.trackingSearchExtension;
    o.calibrationWandMm = w.calibrationWandMm;
    o.calibrationLFrameMm = w.calibrationLFrameMm;
    o.markerPathOptions = w.markerPathOptions;
    return o;
  }
  void applyTo(MW& w) const {
    // The sets stay the same objects; only their order may differ.
    for (size_t i = 0; i < sets.size(); ++i) {
      // Writes the recorded pointers back over the present ones, which restores the order. This
      // needs the same number of sets as when the copy was made; record ensures it by clearing the
      // history when sets come or go.
      w.cameraSets.sets[int(i)] = sets[i].set;
      sets[i].applyTo(sets[i].set);
    }
    if (w.cameraSets.master != master) w._setMasterCameraSet(master);
    w.cameraSets.syncPointNames = syncPointNames;
    w.keyFrames = keyFrames;
    w.calibrationPath = calibrationPath;
    w.globSize = globSize;
    w.undoHistoryMiB = undoHistoryMiB;
    w.templateSize = templateSize;
    w.trackingNormalization = trackingNormalization;
    w.trackingAdaptivePercent = trackingAdaptivePercent;
    w.markerSize = markerSize;
    w.trackingMaxError = trackingMaxError;
    w.trackingSearchExtension = trackingSearchExtension;
    w.calibrationWandMm = calibrationWandMm;
    w.calibrationLFrameMm = calibrationLFrameMm;
    w.markerPathOptions = markerPathOptions;
  }
  size_t bytes() const {
    size_t n = sizeof(*this);
    for (const SetSettings& s : sets) {
      n += sizeof(s) + size_t(s.markers.count()) * sizeof(Marker) + trackerBytes(s.imageTrackers);
      for (const VtDArray<VtCoordSystem>& t : s.cameraTransforms)
        n += size_t(t.count()) * sizeof(VtCoordSystem);
    }
    return n;
  }
};

// The settings as the project file words them, without the dialogs' places,
// the marks (a place to look, not work) and the trackers (sameTrackers).
std::string settingsText(MW& w) {
  // The global exception handler is put back at the end, so that whatever filling or writing the
  // project leaves in it does not reach the caller.
  const VtExceptionHandler kept(VtGlobalExceptionHandler());
  PendravineProject project;
  w._fillProject(project, false);
  project.threeDViewOptions.window = WindowState();
  for (WindowState* s :
       {&project.camerasOptions, &project.markerOptions, &project.varOptions, &project.problemSetupOptions,
        &project.trackingOptions, &project.keyFramesOptions, &project.colorCubeOptions})
    *s = WindowState();
  project.markedRange = std::make_pair(0.0, 0.0);
  for (PendravineProject::CameraSet& set : project.cameraSets) set.imageTrackers.clear();
  std::ostringstream out;
  project.write(out);
  VtGlobalExceptionHandler() = kept;
  return out.str();
}

std::vector<CameraSet*> setPointers(const MW& w) {
  return std::vector<CameraSet*>(w.cameraSets.sets.begin(), w.cameraSets.sets.end());
}

}  // namespace

// ---- The baseline ----

struct SetBase {
  // The live set, not owned, serves as the key for setOf. The members below are the recorder's own
  // copies of its documents.
  CameraSet* set = nullptr;
  VhRawData raw;
  SavedState rawSaved;
  std::vector<FrameIds> ids;
  IdShape idShape;
  SavedState idsSaved;
  WholeDoc<VhCalibration> calibration;
};

// The model as the last capture, record or apply left it. A difference from the model is taken by
// record for the work of the command just finished, so code that changes the model without one of
// these calls has its change put into the next step.
struct UndoRecorder::Baseline {
  std::vector<std::unique_ptr<SetBase>> sets;  // by pointer; the order is the settings'
  VaMotion motion;
  SavedState motionSaved;
  WholeDoc<VhProbDefData> probDef;
  WholeDoc<VhBodyDefData> bodyDef;
  WholeDoc<VhLimitData> limits;
  WholeDoc<VhSearchData> searchParams;
  Settings settings;
  std::string settingsText;
  VtStr graphicModelPath;
  VtStr graphicScalingPath;

  // Null for a set that the baseline does not know. record uses the result unchecked, which holds
  // because it has already found the two lists of sets to be the same.
  SetBase* setOf(const CameraSet* s) {
    for (auto& b : sets)
      if (b->set == s) return b.get();
    return nullptr;
  }
};

// ---- One step ----

struct UndoRecorder::Change : UndoChange {
  // The vectors run in parallel: rawOld[i] and rawNew[i] are the two sides of frame rawFrames[i],
  // with null for a side that lacks the frame, and the id vectors work alike. `base` points into
  // the baseline that was current when the step was recorded, so the steps must be gone before
  // capture replaces it; reset and record clear the history first.
  struct SetDiff {
    SetBase* base = nullptr;  // the recorder's, kept in step with the model
    RawShape rawBefore, rawAfter;
    std::vector<int> rawFrames;
    std::vector<std::unique_ptr<VhRDFrame>> rawOld, rawNew;
    bool rawSavedChanged = false;
    SavedState rawSavedBefore, rawSavedAfter;
    IdShape idsBefore, idsAfter;
    std::vector<int> idFrames;
    std::vector<FrameIds> idsOld, idsNew;
    bool idsSavedChanged = false;
    SavedState idsSavedBefore, idsSavedAfter;
    std::unique_ptr<WholeDoc<VhCalibration>> calibrationOld, calibrationNew;
    // The old and new calibration are set together, so testing one of them is enough.
    bool empty() const {
      return rawBefore == rawAfter && rawFrames.empty() && !rawSavedChanged && idsBefore == idsAfter &&
             idFrames.empty() && !idsSavedChanged && !calibrationOld;
    }
  };
  template <class T>
  struct DocDiff {
    std::unique_ptr<WholeDoc<T>> before, after;
  };

  // The step keeps a reference to its recorder and reaches the model and the baseline through it,
  // so it must not outlive the recorder.
  explicit Change(UndoRecorder& r) : recorder(r) {}
  UndoRecorder& recorder;
  std::vector<SetDiff> sets;
  // The motion by frame, or whole where its header changed.
  std::vector<int> motionFrames;
  std::vector<std::unique_ptr<VaFrame>> motionOld, motionNew;
  std::unique_ptr<VaMotion> motionWholeOld, motionWholeNew;
  bool motionSavedChanged = false;
  SavedState motionSavedBefore, motionSavedAfter;
  DocDiff<VhProbDefData> probDef;
  DocDiff<VhBodyDefData> bodyDef;
  DocDiff<VhLimitData> limits;
  DocDiff<VhSearchData> searchParams;
  std::unique_ptr<Settings> settingsOld, settingsNew;
  // Added up by record while it builds the step, and not changed afterwards; the history charges
  // and refunds this same figure.
  size_t size = 0;

  bool empty() const {
    return sets.empty() && motionFrames.empty() && !motionWholeOld && !motionSavedChanged &&
           !probDef.before && !bodyDef.before && !limits.before && !searchParams.before && !settingsOld;
  }
  size_t bytes() const override { return size; }
  void apply(bool forward) override;
};

// Brings the model and the baseline to one side of the step. Most parts are patches of single
// frames or documents, so the result is right only if the model stands where the neighbouring step
// left it, which is why steps are applied strictly in turn.
void UndoRecorder::Change::apply(bool forward) {
  MW& w = recorder.impl_;
  Baseline& b = *recorder.baseline_;
  // Settings first: they put the sets back in order. A calibration change
  // always has them, for the camera transforms sized to it.
  if (settingsOld) (forward ? settingsNew : settingsOld)->applyTo(w);
  bool calibrationChanged = false;
  for (SetDiff& d : sets) {
    CameraSet* set = d.base->set;
    // Frames go before the shape. Say a command lengthened the table from 100 to 120 frames:
    // undoing it writes null into 101 to 120 and the shape then cuts the table to 100, while
    // redoing it lets setRawFrame grow the table and the shape then sets the counts.
    for (size_t i = 0; i < d.rawFrames.size(); ++i) {
      const VhRDFrame* f = (forward ? d.rawNew : d.rawOld)[i].get();
      setRawFrame(*set->rawData.data, d.rawFrames[i], f);
      setRawFrame(d.base->raw, d.rawFrames[i], f);
    }
    applyRawShape(*set->rawData.data, forward ? d.rawAfter : d.rawBefore);
    applyRawShape(d.base->raw, forward ? d.rawAfter : d.rawBefore);
    for (size_t i = 0; i < d.idFrames.size(); ++i) {
      const FrameIds& ids = (forward ? d.idsNew : d.idsOld)[i];
      restoreIdFrame(*set->globIds.data, d.idFrames[i], ids);
      setIdFrameAt(d.base->ids, d.idFrames[i], ids);
    }
    // The index is sized once the records are back, so that its final size is the recorded one
    // whatever adding and removing records did to it.
    applyIdShape(*set->globIds.data, forward ? d.idsAfter : d.idsBefore);
    d.base->idShape = forward ? d.idsAfter : d.idsBefore;
    if (d.calibrationOld) {
      (forward ? d.calibrationNew : d.calibrationOld)->applyTo(set->calibration);
      d.base->calibration = WholeDoc<VhCalibration>::of(set->calibration);
      calibrationChanged = true;
    }
    // Saved states last: marking a document saved copies it as it now is.
    if (d.rawSavedChanged) (forward ? d.rawSavedAfter : d.rawSavedBefore).applyTo(set->rawData);
    if (d.idsSavedChanged) (forward ? d.idsSavedAfter : d.idsSavedBefore).applyTo(set->globIds);
    // Read back from the documents instead of copied from the step, so that the baseline holds
    // what they now report, also where the step has no change of saved state.
    d.base->rawSaved = SavedState::of(set->rawData);
    d.base->idsSaved = SavedState::of(set->globIds);
  }
  const bool motionChanged = motionWholeOld || !motionFrames.empty() || motionSavedChanged;
  if (motionWholeOld) {
    *w.motion.data = *(forward ? motionWholeNew : motionWholeOld);
    b.motion = *w.motion.data;
  }
  // A step holds either whole motions or single frames, so this loop does nothing after a whole
  // motion was put back.
  for (size_t i = 0; i < motionFrames.size(); ++i) {
    const VaFrame* f = (forward ? motionNew : motionOld)[i].get();
    setMotionFrame(*w.motion.data, motionFrames[i], f);
    setMotionFrame(b.motion, motionFrames[i], f);
  }
  if (motionSavedChanged) (forward ? motionSavedAfter : motionSavedBefore).applyTo(w.motion);
  b.motionSaved = SavedState::of(w.motion);
  bool setupChanged = false;
  // Restores one setup document if the step has it, then takes the baseline's copy from the
  // holder. The two sides of a diff are set together, so testing `before` covers both.
  auto put = [&setupChanged, forward](auto& diff, auto& holder, auto& base) {
    if (!diff.before) return;
    (forward ? diff.after : diff.before)->applyTo(holder);
    base = std::remove_reference_t<decltype(base)>::of(holder);
    setupChanged = true;
  };
  put(probDef, w.problemSetup.probDef, b.probDef);
  put(bodyDef, w.problemSetup.bodyDef, b.bodyDef);
  put(limits, w.problemSetup.limits, b.limits);
  put(searchParams, w.problemSetup.searchParams, b.searchParams);
  if (settingsOld) b.settings = Settings::of(w);
  // Taken anew even when the step has no settings, because the next record compares its text with
  // this one and would otherwise find a difference that no command made.
  b.settingsText = settingsText(w);
  w._undoApplied(calibrationChanged || settingsOld != nullptr, motionChanged, setupChanged);
}

// ---- The recorder ----

UndoRecorder::UndoRecorder(MainWindow::Impl& impl) : impl_(impl) { capture(); }

// Defined here because destroying the baseline needs the complete Baseline type, which is defined
// above.
UndoRecorder::~UndoRecorder() = default;

// Builds a fresh baseline from the whole model. The old one is destroyed, and with it the SetBase
// objects that recorded steps point to, so the history must hold no steps at this point.
void UndoRecorder::capture() {
  baseline_ = std::make_unique<Baseline>();
  Baseline& b = *baseline_;
  for (CameraSet* s : impl_.cameraSets.sets) {
    auto base = std::make_unique<SetBase>();
    base->set = s;
    base->raw = *s->rawData.data;
    base->rawSaved = SavedState::of(s->rawData);
    base->ids = idFrames(*s->globIds.data);
    base->idShape = IdShape::of(*s->globIds.data);
    base->idsSaved = SavedState::of(s->globIds);
    base->calibration = WholeDoc<VhCalibration>::of(s->calibration);
    b.sets.push_back(std::move(base));
  }
  b.motion = *impl_.motion.data;
  b.motionSaved = SavedState::of(impl_.motion);
  b.probDef = WholeDoc<VhProbDefData>::of(impl_.problemSetup.probDef);
  b.bodyDef = WholeDoc<VhBodyDefData>::of(impl_.problemSetup.bodyDef);
  b.limits = WholeDoc<VhLimitData>::of(impl_.problemSetup.limits);
  b.searchParams = WholeDoc<VhSearchData>::of(impl_.problemSetup.searchParams);
  b.settings = Settings::of(impl_);
  b.settingsText = settingsText(impl_);
  b.graphicModelPath = impl_.graphicModelPath;
  b.graphicScalingPath = impl_.graphicScalingPath;
}

// The history is emptied before the baseline is replaced, as its steps point into it. Marking as
// saved then makes the empty history count as the saved state, whatever it was before.
void UndoRecorder::reset() {
  history.clear();
  history.markSaved();
  capture();
}

// Call it once after each command. It finds what changed by comparison, so the command need not
// say what it touched, and it updates the baseline part by part as it goes. The result is the
// notes for the operator, empty in the usual case.
std::vector<std::string> UndoRecorder::record(const std::string& name) {
  Baseline& b = *baseline_;
  // What cannot be put back part by part (sets added or removed, another
  // model) ends the history: the steps before it could not be reached.
  std::vector<CameraSet*> now = setPointers(impl_), before;
  for (auto& s : b.sets) before.push_back(s->set);
  // Sorted copies are compared so that a new order alone does not end the history: sets A, B
  // turned into B, A compare equal here, and the Settings carry the order.
  std::vector<CameraSet*> nowSorted = now, beforeSorted = before;
  std::sort(nowSorted.begin(), nowSorted.end());
  std::sort(beforeSorted.begin(), beforeSorted.end());
  if (nowSorted != beforeSorted || b.graphicModelPath != impl_.graphicModelPath ||
      b.graphicScalingPath != impl_.graphicScalingPath) {
    const bool had = history.count() > 0;
    history.clear();
    capture();
    // Without earlier steps nothing was lost, so the operator is told nothing.
    if (!had) return {};
    return {"Undo: " + name +
            " changed the camera sets or the model, which cannot be undone; the history starts again."};
  }

  auto change = std::make_unique<Change>(*this);
  Change& c = *change;
  size_t& size = c.size;
  for (CameraSet* s : now) {
    SetBase& base = *b.setOf(s);
    Change::SetDiff d;
    d.base = &base;
    const VhRawData& raw = *s->rawData.data;
    d.rawBefore = RawShape::of(base.raw);
    d.rawAfter = RawShape::of(raw);
    // The longer table sets the range, so that frames cut from the end are found too. If the model
    // went from 120 slots to 100, frames 101 to 120 are recorded with an old side and a null new
    // side.
    const int slots = std::max(raw.frames.count(), base.raw.frames.count());
    for (int n = 1; n <= slots; ++n) {
      const VhRDFrame* old = base.raw.frame(n);
      const VhRDFrame* fresh = raw.frame(n);
      if (sameRawFrame(old, fresh)) continue;
      d.rawFrames.push_back(n);
      d.rawOld.emplace_back(old ? new VhRDFrame(*old) : nullptr);
      d.rawNew.emplace_back(fresh ? new VhRDFrame(*fresh) : nullptr);
      size += rawFrameBytes(old) + rawFrameBytes(fresh) + sizeof(int);
      // This deletes the baseline's frame that `old` points to, so the copy and the byte count
      // above have to come first.
      setRawFrame(base.raw, n, fresh);
    }
    applyRawShape(base.raw, d.rawAfter);

    const GlobIdData& ids = *s->globIds.data;
    d.idsBefore = base.idShape;
    d.idsAfter = IdShape::of(ids);
    // Marks the baseline frames that the model still has records for. The walk over the model
    // cannot meet a frame whose records are all gone.
    std::vector<char> seen(base.ids.size(), 0);
    auto compare = [&](int frame, const FrameIds& fresh) {
      if (frame >= 1 && size_t(frame) <= seen.size()) seen[size_t(frame) - 1] = 1;
      const FrameIds& old = idFrameAt(base.ids, frame);
      if (old == fresh) return;
      d.idFrames.push_back(frame);
      d.idsOld.push_back(old);
      d.idsNew.push_back(fresh);
      size += old.bytes() + fresh.bytes();
    };
    forEachIdFrame(ids, compare);
    // What is unmarked but had records was emptied by the command, and is compared with no ids. If
    // the baseline has frames 1 to 3 and the model 1 and 3, frame 2 is recorded here with an empty
    // new side.
    for (size_t f = 0; f < seen.size(); ++f)
      if (!seen[f] && !base.ids[f].empty()) compare(int(f) + 1, FrameIds());
    // The baseline's ids are changed only after both passes, since the passes still read them.
    for (size_t i = 0; i < d.idFrames.size(); ++i) setIdFrameAt(base.ids, d.idFrames[i], d.idsNew[i]);
    base.idShape = d.idsAfter;

    // Whether each document is saved as a reference or inline; telling it
    // compares the document with its saved copy, so only after a change.
    const bool rawTouched = !d.rawFrames.empty() || !(d.rawBefore == d.rawAfter);
    const bool idsTouched = !d.idFrames.empty() || !(d.idsBefore == d.idsAfter);
    // A new path counts as well as new contents, because SavedState holds both. If neither
    // differs, the baseline's answer is used again and the costly comparison is spared.
    const SavedState rawSaved =
        rawTouched || s->rawData.path != base.rawSaved.path ? SavedState::of(s->rawData) : base.rawSaved;
    const SavedState idsSaved =
        idsTouched || s->globIds.path != base.idsSaved.path ? SavedState::of(s->globIds) : base.idsSaved;
    if (!(rawSaved == base.rawSaved)) {
      d.rawSavedChanged = true;
      d.rawSavedBefore = base.rawSaved;
      d.rawSavedAfter = rawSaved;
      base.rawSaved = rawSaved;
    }
    if (!(idsSaved == base.idsSaved)) {
      d.idsSavedChanged = true;
      d.idsSavedBefore = base.idsSaved;
      d.idsSavedAfter = idsSaved;
      base.idsSaved = idsSaved;
    }
    if (!base.calibration.sameAs(s->calibration)) {
      // The baseline's copy is moved into the step, which leaves it empty until the next line
      // fills it from the set.
      d.calibrationOld = std::make_unique<WholeDoc<VhCalibration>>(std::move(base.calibration));
      base.calibration = WholeDoc<VhCalibration>::of(s->calibration);
      d.calibrationNew =
          std::make_unique<WholeDoc<VhCalibration>>(WholeDoc<VhCalibration>::of(s->calibration));
      size += d.calibrationOld->bytes() + d.calibrationNew->bytes();
    }
    if (!d.empty()) c.sets.push_back(std::move(d));
  }

  const VaMotion& motion = *impl_.motion.data;
  bool motionTouched = false;
  if (!sameMotionHeader(b.motion, motion)) {
    c.motionWholeOld = std::make_unique<VaMotion>(b.motion);
    c.motionWholeNew = std::make_unique<VaMotion>(motion);
    size += size_t(c.motionWholeOld->byteSize() + c.motionWholeNew->byteSize());
    b.motion = motion;
    motionTouched = true;
  } else {
    // Both hold their frames in ascending id order.
    int i = 0, j = 0;
    const int n = b.motion.frameCount(), m = motion.frameCount();
    // Merges the two lists by id. With 1, 2, 4 in the baseline and 1, 3, 4 in the model, 1 and 4
    // are compared, 2 is recorded as removed and 3 as added. The side that lacks the frame is set
    // to null, and equal frames are skipped.
    while (i < n || j < m) {
      const VaFrame* old = i < n ? b.motion.frameAt(i) : nullptr;
      const VaFrame* fresh = j < m ? motion.frameAt(j) : nullptr;
      if (old && fresh && old->id == fresh->id) {
        ++i, ++j;
        if (*old == *fresh) continue;
      } else if (old && (!fresh || old->id < fresh->id)) {
        ++i;
        fresh = nullptr;
      } else {
        ++j;
        old = nullptr;
      }
      c.motionFrames.push_back(old ? old->id : fresh->id);
      c.motionOld.emplace_back(old ? new VaFrame(*old) : nullptr);
      c.motionNew.emplace_back(fresh ? new VaFrame(*fresh) : nullptr);
      size += motionFrameBytes(old) + motionFrameBytes(fresh) + sizeof(int);
    }
    // Done after the merge, because inserting or deleting frames in the baseline would shift the
    // positions that `i` counts.
    for (size_t k = 0; k < c.motionFrames.size(); ++k)
      setMotionFrame(b.motion, c.motionFrames[k], c.motionNew[k].get());
    motionTouched = !c.motionFrames.empty();
  }
  const SavedState motionSaved =
      motionTouched || impl_.motion.path != b.motionSaved.path ? SavedState::of(impl_.motion) : b.motionSaved;
  if (!(motionSaved == b.motionSaved)) {
    c.motionSavedChanged = true;
    c.motionSavedBefore = b.motionSaved;
    c.motionSavedAfter = motionSaved;
    b.motionSaved = motionSaved;
  }

  // Records one setup document if it differs. The old copy is moved out of the baseline, and the
  // holder is then copied twice: once for the baseline and once for the step, which must keep its
  // own when the baseline moves on.
  auto docDiff = [&size](auto& diff, const auto& holder, auto& base) {
    if (base.sameAs(holder)) return;
    using Doc = std::remove_reference_t<decltype(base)>;
    diff.before = std::make_unique<Doc>(std::move(base));
    base = Doc::of(holder);
    diff.after = std::make_unique<Doc>(Doc::of(holder));
    size += diff.before->bytes() + diff.after->bytes();
  };
  docDiff(c.probDef, impl_.problemSetup.probDef, b.probDef);
  docDiff(c.bodyDef, impl_.problemSetup.bodyDef, b.bodyDef);
  docDiff(c.limits, impl_.problemSetup.limits, b.limits);
  docDiff(c.searchParams, impl_.problemSetup.searchParams, b.searchParams);

  bool calibrationChanged = false;
  // A changed calibration forces the settings into the step even if their text is the same,
  // because apply relies on them to restore the camera transforms.
  for (const Change::SetDiff& d : c.sets) calibrationChanged = calibrationChanged || d.calibrationOld;
  bool trackersChanged = false;
  // The settings text leaves the trackers out, so they are compared directly. The set pointers in
  // the old settings are still valid, as the sets were found to be the same above.
  for (const SetSettings& s : b.settings.sets)
    trackersChanged = trackersChanged || !sameTrackers(s.set->imageTrackers, s.imageTrackers);
  std::string text = settingsText(impl_);
  if (text != b.settingsText || calibrationChanged || trackersChanged) {
    c.settingsOld = std::make_unique<Settings>(std::move(b.settings));
    b.settings = Settings::of(impl_);
    // The step gets a copy of the new settings, while the baseline keeps its own for the next
    // command to be compared with.
    c.settingsNew = std::make_unique<Settings>(b.settings);
    b.settingsText = std::move(text);
    size += c.settingsOld->bytes() + c.settingsNew->bytes();
  }

  // A command that changed nothing makes no step, so Undo does not stop at it and the steps that
  // could be redone stay.
  if (c.empty()) return {};
  size += sizeof(Change);
  // The baseline already matches the model here, so even if the history refuses the step as too
  // large, the next record starts from the right state.
  return history.push(name, std::move(change));
}
