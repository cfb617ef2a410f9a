/*
 * Keeps one capture project in memory, made of file names, settings, camera and curve records and
 * free-form extra entries, and records what was changed. Numeric entry codes tie the parts
 * together: the table gives each code its keyword, entryLabel gives the text for the change list,
 * and unsetEntry resets the matching field. Most setters compare the new value with the held one,
 * let noteChange add the label once, and then store the value. The frame and timecode rates live
 * as text among the extra entries. statFile must run before isModifiedOnDisk, which compares
 * against the time it stored.
 */
#include "capture/VhProject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

// The key column of line entries: the widest entry name plus 3, computed
// from the table when the first project is built.
int keyWidth = 0;

// Measures the spelling that is written, so code 8 counts as FRAMES_PER_SEC. The widest name is
// IDENTIFIED_POINT_COLOR_OVERRIDES with 32 characters; the 3 is added in entryKey, not here.
int computeKeyWidth() {
  int width = 0;
  for (int i = 0; i < VhProject::entryCount; ++i) {
    const VhProject::EntryDef& e = VhProject::entryTable[i];
    int n = int(std::strlen(e.writtenKeyword ? e.writtenKeyword : e.keyword));
    if (n > width) width = n;
  }
  return width;
}

// Searches by the code member, because table position and code differ: the first row has code 22.
const VhProject::EntryDef* findEntry(int code) {
  for (int i = 0; i < VhProject::entryCount; ++i)
    if (VhProject::entryTable[i].code == code) return &VhProject::entryTable[i];
  return nullptr;
}

bool sameRegion(const VtGlobImageRegion& a, const VtGlobImageRegion& b) {
  return a.left_edge_x == b.left_edge_x && a.right_edge_x == b.right_edge_x && a.top_edge_y == b.top_edge_y &&
         a.bottom_edge_y == b.bottom_edge_y;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry table

const VhProject::EntryDef VhProject::entryTable[] = {
    {1, "NOTES", nullptr, 22},
    {0, "PROBLEM_SPEC", nullptr, 0},
    {0, "PROBLEM_TYPE", nullptr, 1},
    {0, "PROBLEM_DEF", nullptr, 2},
    {0, "MEASURED_INSTRUMENT", nullptr, 3},
    {0, "CALIBRATION", nullptr, 4},
    {0, "ACQUISITION_HOST", nullptr, 5},
    {0, "THRESHOLDS", nullptr, 6},
    {0, "NUM_CAMERAS", nullptr, 7},
    {0, "FIELDS_PER_SEC", "FRAMES_PER_SEC", 8},
    {0, "FIRST_FIELD_TC", "FIRST_FRAME_TC", 9},
    {0, "MEASURED", nullptr, 23},
    {0, "SCALE_DEF", nullptr, 24},
    {0, "UNSCALED_MODELS", "UNSCALED_BODY_DEF", 25},
    {0, "RAW_DATA", nullptr, 10},
    {0, "IMAGES_DIR", nullptr, 11},
    {0, "MAPPING", "GLOB_IDS", 12},
    {0, "THREEDDATA", nullptr, 13},
    {0, "MODELS", "BODY_DEF", 14},
    {0, "LIMITS", nullptr, 15},
    {0, "SEARCH_PARAMS", nullptr, 16},
    {0, "EST_POSITION", nullptr, 17},
    {0, "GFX_MODEL", nullptr, 18},
    {0, "GFX_MAPPING", nullptr, 19},
    {0, "GFX_SCALING", nullptr, 20},
    {0, "PATTERN", nullptr, 32},
    {0, "MOTION", nullptr, 21},
    {0, "OCCLUSION_MAP", nullptr, 26},
    {1, "POSE", nullptr, 27},
    {1, "BACKGROUND_MOVIE", nullptr, 28},
    {0, "MAX_POINT_ERROR", nullptr, 29},
    {0, "FLOOR_Y", nullptr, 31},
    {1, "ACQUIRED_IMAGE_GLOB_COORDS", nullptr, 30},
    {1, "IDENTIFIED_POINT_COLOR_OVERRIDES", nullptr, 33},
    {1, "ADDITIONAL_CAMERA", nullptr, 34},
    {1, "FRAME_RANGE", nullptr, 35},
    {1, "MARKER_LOCAL_FCURVE", nullptr, 36},
    {1, "MARKER_WEIGHT_FCURVE", nullptr, 37},
};

// Derived from the table, so a new row is counted by itself; a new code also needs a case in
// unsetEntry and, to be named in the change list, one in entryLabel.
const int VhProject::entryCount = int(sizeof(VhProject::entryTable) / sizeof(VhProject::entryTable[0]));

// Gives the spelling used for writing where the table has one, so code 14 gives BODY_DEF although
// its keyword is MODELS. A code outside the table ends the process instead of returning.
VtStr VhProject::entryName(int code) {
  const EntryDef* e = findEntry(code);
  if (!e) {
    // Codes come only from program code.
    std::fprintf(stderr, "No name found for entry type %d.\n", code);
    std::abort();
  }
  return e->writtenKeyword ? e->writtenKeyword : e->keyword;
}

VtStr VhProject::entryKey(int code) {
  // Computed here as well as in the constructor, so the key does not depend on which runs first; 0
  // means not yet computed.
  if (keyWidth == 0) keyWidth = computeKeyWidth();
  VtStr key;
  key.format("%s:", entryName(code).chars());
  // Brings every key to one length, 32 + 3 = 35, so that the values line up: "NOTES:" has 6
  // characters of its own, and the longest name with its colon has 33, which still leaves 2.
  key.resize(keyWidth + 3);
  return key;
}

// These texts become the items of the change list. noteChange separates items with a comma and a
// blank, so no label may contain that pair. Codes 6 and 30 have no label and give null.
const char* VhProject::entryLabel(int code) {
  switch (code) {
    case 22:
      return "Notes";
    case 0:
      return "Problem Specification File";
    case 1:
      return "Problem Type";
    case 2:
      return "Problem Definition File";
    case 3:
      return "Measured Instrument File";
    case 4:
      return "Calibration File";
    case 5:
      return "Acquisition Host";
    case 7:
      return "Number of Cameras";
    case 8:
      return "Frames Per Second";
    case 9:
      return "First Frame Timecode";
    case 23:
      return "Measured File";
    case 24:
      return "Scale Definition File";
    case 25:
      return "Unscaled Body Definition File";
    case 10:
      return "Raw Data File";
    case 11:
      return "Images Directory";
    case 12:
      return "Glob Id File";
    case 13:
      return "3D Data File";
    case 14:
      return "Body Definition File";
    case 15:
      return "Limits File";
    case 16:
      return "Search Parameters File";
    case 17:
      return "Estimated Position";
    case 18:
      return "Graphics Model File";
    case 19:
      return "Graphic Mapping File";
    case 20:
      return "Graphic Scaling File";
    case 32:
      return "Pattern File";
    case 21:
      return "Motion File";
    case 26:
      return "Occlusion Map File";
    case 27:
      return "Pose Frames";
    case 28:
      return "Background Movie";
    case 29:
      return "Max Point Error";
    case 31:
      return "Floor Y";
    case 33:
      return "Identified Point Color Overrides";
    case 34:
      return "Additional Cameras";
    case 35:
      return "Frame Ranges";
    case 36:
      return "Marker local fcurves";
    case 37:
      return "Marker weight fcurves";
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Records

bool VhProject::BackgroundSettings::operator==(const BackgroundSettings& o) const {
  return frameOffset == o.frameOffset && VhSameNullable(zoomFactor, o.zoomFactor) &&
         timeScaleNumerator == o.timeScaleNumerator && timeScaleDenominator == o.timeScaleDenominator &&
         VhSameNullable(xOffset, o.xOffset) && VhSameNullable(yOffset, o.yOffset) && cycle == o.cycle &&
         rotation == o.rotation && enabled == o.enabled;
}

// For a sequence this is the folder joined with the template as it stands; no frame number from
// start, end or step is put in.
VtStr VhProject::BackgroundImages::path() const { return single ? image : VtJoinPath(dir, fileTemplate); }

bool VhProject::BackgroundImages::operator==(const BackgroundImages& o) const {
  // Members that path ignores count too: two single images with the same image but a different dir
  // are unequal.
  return single == o.single && image == o.image && dir == o.dir && fileTemplate == o.fileTemplate &&
         start == o.start && end == o.end && step == o.step;
}

bool VhProject::AdditionalCamera::operator==(const AdditionalCamera& o) const {
  return frameOffset == o.frameOffset && cameraFile == o.cameraFile && fps == o.fps && baseFps == o.baseFps &&
         VhSameNullable(poseRotOrder, o.poseRotOrder) && interpMode == o.interpMode && movie == o.movie &&
         images == o.images && background == o.background;
}

// ---------------------------------------------------------------------------
// Life cycle

VhProject::VhProject()
    : _numCameras(-1), _framesPerSecond(-1), _maxPointError(0.4f), _floorY(0.0f), _modTime(0) {
  if (keyWidth == 0) keyWidth = computeKeyWidth();
}

VhProject::~VhProject() { clear(); }

void VhProject::clear() {
  VtStr* texts[] = {&_fileName,
                    &_acquisitionHost,
                    &_problemSpecFile,
                    &_problemType,
                    &_problemDefFile,
                    &_measuredInstrumentFile,
                    &_calibrationFile,
                    &_firstFrameTimecode,
                    &_measuredFile,
                    &_scaleDefFile,
                    &_unscaledBodyDefFile,
                    &_rawDataFile,
                    &_imagesDir,
                    &_globIdFile,
                    &_threeDDataFile,
                    &_bodyDefFile,
                    &_limitsFile,
                    &_searchParamsFile,
                    &_estimatedPosition,
                    &_graphicsModelFile,
                    &_graphicMappingFile,
                    &_graphicScalingFile,
                    &_patternFile,
                    &_motionFile,
                    &_occlusionMapFile,
                    &_notes};
  for (VtStr* text : texts) *text = VtStr();
  _thresholds.clear();
  _poseFrames.clear();
  _colorOverrides.clear();
  // -1 means not set for both numbers; isEmpty and unsetEntry rely on the same value, and 0 would
  // count as a setting.
  _numCameras = -1;
  _framesPerSecond = -1;
  _backgroundMovie.reset();
  // Null, not an empty text, is what noteChange takes as an empty list; with an empty text the
  // first label would follow a separator.
  _changes = VtStr();
  // The same defaults stand in the constructor and in unsetEntry, so all three must change
  // together.
  _maxPointError = 0.4f;
  _floorY = 0.0f;
}

bool VhProject::isEmpty() const {
  const VtStr* texts[] = {&_fileName,           &_acquisitionHost,     &_problemSpecFile,
                          &_problemType,        &_problemDefFile,      &_measuredInstrumentFile,
                          &_calibrationFile,    &_firstFrameTimecode,  &_measuredFile,
                          &_scaleDefFile,       &_unscaledBodyDefFile, &_rawDataFile,
                          &_imagesDir,          &_globIdFile,          &_threeDDataFile,
                          &_bodyDefFile,        &_limitsFile,          &_searchParamsFile,
                          &_estimatedPosition,  &_graphicsModelFile,   &_graphicMappingFile,
                          &_graphicScalingFile, &_patternFile,         &_motionFile,
                          &_occlusionMapFile};
  // Only a null text counts as unset; a field holding an empty text makes the project not empty.
  for (const VtStr* text : texts)
    if (!text->isNull()) return false;
  return _thresholds.count() == 0 && _numCameras == -1 && _framesPerSecond == -1;
}

bool VhProject::operator==(const VhProject& o) const {
  if (_fileName != o._fileName || _acquisitionHost != o._acquisitionHost ||
      _measuredInstrumentFile != o._measuredInstrumentFile || _calibrationFile != o._calibrationFile)
    return false;
  if (!VhSameArray(_thresholds, o._thresholds)) return false;
  if (_numCameras != o._numCameras || _framesPerSecond != o._framesPerSecond ||
      _firstFrameTimecode != o._firstFrameTimecode || _measuredFile != o._measuredFile ||
      _scaleDefFile != o._scaleDefFile || _unscaledBodyDefFile != o._unscaledBodyDefFile ||
      _rawDataFile != o._rawDataFile || _imagesDir != o._imagesDir || _globIdFile != o._globIdFile ||
      _threeDDataFile != o._threeDDataFile || _problemSpecFile != o._problemSpecFile ||
      _problemType != o._problemType || _problemDefFile != o._problemDefFile)
    return false;
  if (_bodyDefFile != o._bodyDefFile || _limitsFile != o._limitsFile ||
      _searchParamsFile != o._searchParamsFile || _estimatedPosition != o._estimatedPosition ||
      _graphicsModelFile != o._graphicsModelFile || _graphicMappingFile != o._graphicMappingFile ||
      _graphicScalingFile != o._graphicScalingFile || _patternFile != o._patternFile ||
      _motionFile != o._motionFile || _occlusionMapFile != o._occlusionMapFile || _notes != o._notes)
    return false;
  if (!VhSameArray(_poseFrames, o._poseFrames) || _backgroundMovie != o._backgroundMovie ||
      !VhSameArray(_colorOverrides, o._colorOverrides) ||
      !VhSameArray(_additionalCameras, o._additionalCameras))
    return false;
  // Floats are compared exactly, so 0.4f differs from a value that only prints the same, and a NaN
  // makes the project unequal even to itself.
  if (_maxPointError != o._maxPointError || _floorY != o._floorY) return false;
  // Equal sizes are needed before the loop, because it tests only the first map's end while moving
  // both iterators.
  if (_globImageRegions.size() != o._globImageRegions.size()) return false;
  for (auto a = _globImageRegions.begin(), b = o._globImageRegions.begin(); a != _globImageRegions.end();
       ++a, ++b)
    if (a->first != b->first || !sameRegion(a->second, b->second)) return false;
  return VhSameArray(_markerLocalFCurves, o._markerLocalFCurves);
}

// Resets go mostly through the setters, so unsetting a field that holds something is recorded like
// any other change, while unsetting one already at its default is not.
void VhProject::unsetEntry(int code) {
  switch (code) {
    case 22:
      setNotes(VtStr());
      break;
    case 0:
      setProblemSpecFile(VtStr());
      break;
    case 1:
      setProblemType(VtStr());
      break;
    case 2:
      setProblemDefFile(VtStr());
      break;
    case 3:
      setMeasuredInstrumentFile(VtStr());
      break;
    case 4:
      setCalibrationFile(VtStr());
      break;
    case 5:
      setAcquisitionHost(VtStr());
      break;
    case 6:
      setThresholds(VtArray<short>());
      break;
    case 7:
      setNumCameras(-1);
      break;
    case 8:
      setFramesPerSecond(-1);
      break;
    case 9:
      setFirstFrameTimecode(VtStr());
      break;
    case 23:
      setMeasuredFile(VtStr());
      break;
    case 24:
      setScaleDefFile(VtStr());
      break;
    case 25:
      setUnscaledBodyDefFile(VtStr());
      break;
    case 10:
      setRawDataFile(VtStr());
      break;
    case 11:
      setImagesDir(VtStr());
      break;
    case 12:
      setGlobIdFile(VtStr());
      break;
    case 13:
      set3DDataFile(VtStr());
      break;
    case 14:
      setBodyDefFile(VtStr());
      break;
    case 15:
      setLimitsFile(VtStr());
      break;
    case 16:
      setSearchParamsFile(VtStr());
      break;
    case 17:
      setEstimatedPosition(VtStr());
      break;
    case 18:
      setGraphicsModelFile(VtStr());
      break;
    case 19:
      setGraphicMappingFile(VtStr());
      break;
    case 20:
      setGraphicScalingFile(VtStr());
      break;
    case 32:
      setPatternFile(VtStr());
      break;
    case 21:
      setMotionFile(VtStr());
      break;
    case 26:
      setOcclusionMapFile(VtStr());
      break;
    case 27:
      setPoseFrames(VtArray<PoseFrame>());
      break;
    case 28:
      setBackgroundMovie(BackgroundMovie());
      break;
    case 29:
      setMaxPointError(0.4f);
      break;
    case 31:
      setFloorY(0.0f);
      break;
    case 30:
      // The regions have no label, so the map is cleared directly and nothing goes into the change
      // list.
      _globImageRegions.clear();
      break;
    case 33:
      setColorOverrides(VtArray<IdPointColorOverride>());
      break;
    case 34:
      setAdditionalCameras(VtArray<AdditionalCamera>());
      break;
    case 35:
      setFrameRanges(VtArray<FrameRange>());
      break;
    case 36:
      setMarkerLocalFCurves(VtArray<MarkerLocalFCurve>());
      break;
    case 37:
      setMarkerWeightFCurves(VtArray<MarkerWeightFCurve>());
      break;
    default:
      // entryName returns normally for a code that is in the table, so a row added there without a
      // case here would be passed over silently.
      entryName(code);  // ends the process
  }
}

// ---------------------------------------------------------------------------
// Setters

void VhProject::noteChange(const char* label) {
  if (_changes.isNull()) {
    _changes = label;
    return;
  }
  const char* items = _changes.chars();
  size_t n = std::strlen(label);
  // Walks the items one at a time and compares whole items, so that a label contained in another
  // is not taken for a repeat: with "Unscaled Body Definition File" (29 characters) in the list,
  // "Body Definition File" (20) is still added.
  for (const char* p = items;;) {
    const char* end = std::strstr(p, ", ");
    size_t len = end ? size_t(end - p) : std::strlen(p);
    if (len == n && std::strncmp(p, label, n) == 0) return;
    if (!end) break;
    p = end + 2;
  }
  _changes += ", ";
  _changes += label;
}

// A null label stores the value without recording a change. The comparison has to come before the
// assignment, or no difference would be left to see.
void VhProject::setText(VtStr& field, const VtStr& value, const char* label) {
  if (field != value && label) noteChange(label);
  field = value;
}

// Unlike setText this needs a label that is not null, because noteChange takes its length; codes 7
// and 8 both have one.
void VhProject::setInt(int& field, int value, const char* label) {
  if (field != value) noteChange(label);
  field = value;
}

void VhProject::setFloat(float& field, float value, const char* label) {
  if (!(field == value)) noteChange(label);
  field = value;
}

void VhProject::setFileName(const VtStr& path) {
  // The absolute form is compared, so a relative path to the file already held records no change.
  // A null path stays null and is not expanded. The label is spelled out because the file name has
  // no entry code.
  setText(_fileName, path.isNull() ? path : VtAbsolutePath(path), "File Name");
}

void VhProject::setAcquisitionHost(const VtStr& v) { setText(_acquisitionHost, v, entryLabel(5)); }
void VhProject::setProblemSpecFile(const VtStr& v) { setText(_problemSpecFile, v, entryLabel(0)); }

// Set the type first and the definition file after it, since this call empties the definition file
// even when the type stays the same.
void VhProject::setProblemType(const VtStr& v) {
  setText(_problemType, v, entryLabel(1));
  // A new problem type makes the old definition file meaningless.
  _problemDefFile = VtStr();
}

void VhProject::setProblemDefFile(const VtStr& v) { setText(_problemDefFile, v, entryLabel(2)); }
void VhProject::setMeasuredInstrumentFile(const VtStr& v) {
  setText(_measuredInstrumentFile, v, entryLabel(3));
}
void VhProject::setCalibrationFile(const VtStr& v) { setText(_calibrationFile, v, entryLabel(4)); }
void VhProject::setFirstFrameTimecode(const VtStr& v) { setText(_firstFrameTimecode, v, entryLabel(9)); }
void VhProject::setMeasuredFile(const VtStr& v) { setText(_measuredFile, v, entryLabel(23)); }
void VhProject::setScaleDefFile(const VtStr& v) { setText(_scaleDefFile, v, entryLabel(24)); }
void VhProject::setUnscaledBodyDefFile(const VtStr& v) { setText(_unscaledBodyDefFile, v, entryLabel(25)); }
void VhProject::setImagesDir(const VtStr& v) { setText(_imagesDir, v, entryLabel(11)); }
void VhProject::set3DDataFile(const VtStr& v) { setText(_threeDDataFile, v, entryLabel(13)); }
void VhProject::setBodyDefFile(const VtStr& v) { setText(_bodyDefFile, v, entryLabel(14)); }
void VhProject::setLimitsFile(const VtStr& v) { setText(_limitsFile, v, entryLabel(15)); }
void VhProject::setSearchParamsFile(const VtStr& v) { setText(_searchParamsFile, v, entryLabel(16)); }
void VhProject::setEstimatedPosition(const VtStr& v) { setText(_estimatedPosition, v, entryLabel(17)); }
void VhProject::setGraphicMappingFile(const VtStr& v) { setText(_graphicMappingFile, v, entryLabel(19)); }
void VhProject::setGraphicScalingFile(const VtStr& v) { setText(_graphicScalingFile, v, entryLabel(20)); }
void VhProject::setPatternFile(const VtStr& v) { setText(_patternFile, v, entryLabel(32)); }
void VhProject::setNotes(const VtStr& v) { setText(_notes, v, entryLabel(22)); }
void VhProject::setOcclusionMapFile(const VtStr& v) { setText(_occlusionMapFile, v, entryLabel(26)); }

namespace {

// The name without its compression endings, all of them, nor the blanks
// before one: a saved name that kept either would lose it when the project
// is read again (the reader trims its lines and drops an ending).
VtStr withoutCompressionSuffixes(const VtStr& name) {
  VtStr rest = name;
  // Each pass removes one ending and the blanks before it: "run.dat.gz .gz" becomes "run.dat.gz",
  // then "run.dat", and the third pass finds nothing to remove. Blanks after a name without an
  // ending are left.
  for (;;) {
    VtStr shorter = VtStripCompressionSuffix(rest);
    if (shorter.length() == rest.length()) return rest;
    rest = shorter.trimRight();
  }
}

}  // namespace

// The change is judged on the name as given; the stored name drops the
// compression ending so that the plain and compressed forms are one file.
#define VH_COMPRESSIBLE_SETTER(setter, field, code)         \
  void VhProject::setter(const VtStr& v) {                  \
    if (field != v) noteChange(entryLabel(code));           \
    field = v.isNull() ? v : withoutCompressionSuffixes(v); \
  }
// With run.dat held, setting run.dat.gz records a change and stores run.dat again. A null name is
// stored as null, which isEmpty relies on.
VH_COMPRESSIBLE_SETTER(setRawDataFile, _rawDataFile, 10)
VH_COMPRESSIBLE_SETTER(setGlobIdFile, _globIdFile, 12)
VH_COMPRESSIBLE_SETTER(setMotionFile, _motionFile, 21)
VH_COMPRESSIBLE_SETTER(setGraphicsModelFile, _graphicsModelFile, 18)
#undef VH_COMPRESSIBLE_SETTER

void VhProject::setNumCameras(int n) { setInt(_numCameras, n, entryLabel(7)); }
void VhProject::setFramesPerSecond(int n) { setInt(_framesPerSecond, n, entryLabel(8)); }
void VhProject::setMaxPointError(float v) { setFloat(_maxPointError, v, entryLabel(29)); }
void VhProject::setFloorY(float v) { setFloat(_floorY, v, entryLabel(31)); }

void VhProject::setBackgroundMovie(const BackgroundMovie& movie) {
  if (_backgroundMovie != movie) noteChange(entryLabel(28));
  _backgroundMovie = movie;
}

// Equal arrays return before anything is touched, so saving unchanged marker curves through
// VhKeyedMarkerFloat::toProject leaves the change list as it was. The code must have a label, as
// setText's null check does not apply here.
#define VH_ARRAY_SETTER(setter, Type, field, code)      \
  void VhProject::setter(const VtArray<Type>& values) { \
    if (VhSameArray(field, values)) return;             \
    noteChange(entryLabel(code));                       \
    field = values;                                     \
  }
VH_ARRAY_SETTER(setColorOverrides, IdPointColorOverride, _colorOverrides, 33)
VH_ARRAY_SETTER(setAdditionalCameras, AdditionalCamera, _additionalCameras, 34)
VH_ARRAY_SETTER(setMarkerLocalFCurves, MarkerLocalFCurve, _markerLocalFCurves, 36)
VH_ARRAY_SETTER(setMarkerWeightFCurves, MarkerWeightFCurve, _markerWeightFCurves, 37)
VH_ARRAY_SETTER(setFrameRanges, FrameRange, _frameRanges, 35)
VH_ARRAY_SETTER(setPoseFrames, PoseFrame, _poseFrames, 27)
#undef VH_ARRAY_SETTER

void VhProject::setThresholds(const VtArray<short>& thresholds) { _thresholds = thresholds; }

void VhProject::addPoseFrame(const PoseFrame& frame) { _poseFrames.append(frame); }

void VhProject::setGlobImageRegion(int camera, const VtGlobImageRegion& region) {
  // Replaces the camera's region or adds one, so there is at most one per camera.
  _globImageRegions[camera] = region;
}

// ---------------------------------------------------------------------------
// Extra entries

void VhProject::addExtraEntry(const VtStr& identifier, const VtStr& value) {
  if (value.isNull() || value.isEmpty()) return;
  // Appended by its exact name: an identifier that ends in digits must not
  // be read as a name with an occurrence number.
  VtKeyNode* node = _extraEntries.add(identifier);
  node->value = value;
}

// Never gives null: a missing node and a node without a value both give the empty text, so callers
// test isEmpty.
VtStr VhProject::extraValue(const VtStr& path) const {
  const VtKeyNode* node = _extraEntries.find(path);
  if (!node || node->value.isNull()) return "";
  return node->value;
}

void VhProject::setExtraValue(const VtStr& path, const VtStr& value) { _extraEntries.setValue(path, value); }

// Merges into what is there: entries the map does not name are kept.
void VhProject::setExtraValues(const std::map<VtStr, VtStr>& values) {
  for (const auto& entry : values) setExtraValue(entry.first, entry.second);
}

// Flattens the top-level entries into a map, leaving out nodes without a value and not descending
// into their children.
std::map<VtStr, VtStr> VhProject::extraValues() const {
  std::map<VtStr, VtStr> result;
  for (const VtKeyNode& child : _extraEntries.children) {
    if (child.value.isNull()) continue;
    VtStr key = child.name;
    // Repeated names get a number from 2 up: three CAMERA entries become CAMERA, CAMERA2 and
    // CAMERA3. A key already taken is passed over, so with CAMERA, CAMERA2, CAMERA in that order
    // the last one becomes CAMERA3.
    for (int n = 2; result.count(key); ++n) key = child.name + VtStr().format("%d", n);
    result[key] = child.value;
  }
  return result;
}

namespace {
// out is written only on success, so a caller can put a default in it first. The text 29.97 gives
// true; a missing, empty or non-numeric text gives false.
bool rateValue(const VhProject& project, const char* name, float& out) {
  VtStr text = project.extraValue(name);
  if (text.isEmpty()) return false;
  float v;
  if (!text.toFloat(&v)) return false;
  out = v;
  return true;
}
}  // namespace

bool VhProject::frameRate(float& out) const { return rateValue(*this, "FRAME_RATE", out); }
bool VhProject::timecodeRate(float& out) const { return rateValue(*this, "TIMECODE_RATE", out); }
// The text is stored without a check, so one that is no number shows up only when frameRate
// returns false.
void VhProject::setFrameRate(const VtStr& rate) { setExtraValue("FRAME_RATE", rate); }
void VhProject::setTimecodeRate(const VtStr& rate) { setExtraValue("TIMECODE_RATE", rate); }

// Adds only the rates that are set and leaves other items of values alone, so a rate that is not
// set does not remove one already there.
void VhProject::rateValues(std::map<VtStr, VtStr>& values) const {
  for (const char* name : {"FRAME_RATE", "TIMECODE_RATE"}) {
    VtStr v = extraValue(name);
    if (!v.isEmpty()) values[name] = v;
  }
}

// ---------------------------------------------------------------------------
// File time

bool VhProject::statFile(const char* path) {
  // The time is stored before the test, so a failure leaves 0, and any later time then counts as
  // modified.
  _modTime = VtFileModTime(path);
  if (_modTime == 0) {
    VtReportError("Unable to stat file '%s'.", path);
    return false;
  }
  return true;
}

bool VhProject::isModifiedOnDisk() const {
  long long now = VtFileModTime(_fileName);
  // A file that is gone gives 0 and does not count as modified. With 1000 stored, a time of 1000
  // gives false and 1001 gives true.
  return now != 0 && now > _modTime;
}
