/*
 * Keeps a motion as an array of frames that it owns through raw pointers, and offers lookup,
 * editing, renumbering and deletion by frame id. Lookups, id ranges and ordered insertion rest on
 * one binary search, so the ids must ascend along the array. insertFrame keeps that order;
 * appending, shifting and renumbering do not sort and leave the order to the caller. When an empty
 * motion receives its first frames, the number of system variables is taken from what is added.
 * Motion attributes are kept as text, and the rates are parsed from it on reading.
 */
#include "motion/VaMotion.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "toolkit/VtExceptionHandler.h"

VaMotion::VaMotion() = default;

VaMotion::VaMotion(int numSysVars, int count) : numSysVars_(numSysVars > 0 ? numSysVars : 0) {
  // Ids start at 1, and a count of 0 or less leaves the motion without frames.
  for (int id = 1; id <= count; ++id) frames.append(new VaFrame(id, numSysVars_));
}

// The motion is still empty here, so the analyzed frame sets the variable count and cannot fail
// the count check.
VaMotion::VaMotion(const VaAnalyzedFrame& frame) { setAnalyzedFrame(frame); }

VaMotion::VaMotion(const VaMotion& other)
    : kind(other.kind), numSysVars_(other.numSysVars_), attributes_(other.attributes_) {
  // Every frame is duplicated, because each motion deletes its own frames. The read ids are not
  // carried over.
  frames.setCount(other.frames.count());
  for (int i = 0; i < frames.count(); ++i) frames[i] = new VaFrame(*other.frames[i]);
}

VaMotion& VaMotion::operator=(const VaMotion& other) {
  // Without this test, self-assignment would delete the frames it is about to copy.
  if (this == &other) return *this;
  deleteAllFrames();
  dropReadIds();
  kind = other.kind;
  numSysVars_ = other.numSysVars_;
  attributes_ = other.attributes_;
  frames.setCount(other.frames.count());
  for (int i = 0; i < frames.count(); ++i) frames[i] = new VaFrame(*other.frames[i]);
  return *this;
}

VaMotion::~VaMotion() {
  deleteAllFrames();
  dropReadIds();
}

void VaMotion::deleteAllFrames() {
  for (VaFrame* f : frames) delete f;
  frames.clear();
}

void VaMotion::dropReadIds() {
  delete readIds_;
  readIds_ = nullptr;
  readIdsFilled_ = false;
}

void VaMotion::clear() {
  // The kind and the motion attributes survive a clear.
  deleteAllFrames();
  numSysVars_ = 0;
  dropReadIds();
}

bool VaMotion::isValid() const {
  for (const VaFrame* f : frames)
    if (!f->isValid()) return false;
  return true;
}

bool VaMotion::operator==(const VaMotion& other) const {
  // Kind and attributes take no part in equality.
  if (frames.count() != other.frames.count() || numSysVars_ != other.numSysVars_) return false;
  for (int i = 0; i < frames.count(); ++i)
    if (!(*frames[i] == *other.frames[i])) return false;
  return true;
}

// ------------------------------------------------------------------ finding

int VaMotion::lowerBound(const VtArray<VaFrame*>& frames, int id) {
  // Gives the index of the first frame whose id is not less than the wanted one, or the count when
  // there is none. For ids 2, 4, 4, 7, searching 4 gives 1, 5 gives 3 and 8 gives 4.
  int lo = 0, hi = frames.count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (frames[mid]->id < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

VaFrame* VaMotion::findFrame(int id, int* index) const {
  const int i = lowerBound(frames, id);
  // The index is set on a miss too, to the place where the id would belong; nearestFrameId depends
  // on that. Among equal ids the first frame is found.
  if (index) *index = i;
  return i < frames.count() && frames[i]->id == id ? frames[i] : nullptr;
}

VaFrame* VaMotion::frame(int id) const { return findFrame(id, nullptr); }

int VaMotion::nextFrameId(int id, int n) const {
  if (n <= 0) return id;
  // The first frame with a greater id, then n - 1 further.
  const int first = id == INT32_MAX ? frames.count() : lowerBound(frames, id + 1);
  // The id itself need not exist. With frames 2, 4, 7, id 3 and n 2, first is 1 and the index 2,
  // giving 7; n 3 runs past the end and gives -1. The wide type keeps a large n from overflowing.
  const long long i = (long long)first + n - 1;
  return i < frames.count() ? frames[int(i)]->id : -1;
}

int VaMotion::previousFrameId(int id, int n) const {
  if (n <= 0) return id;
  // The lower bound equals the number of frames with smaller ids, so stepping back n from it skips
  // the frame with this id. With frames 2, 4, 7 and id 7, n 1 gives index 1, frame 4.
  const long long i = (long long)lowerBound(frames, id) - n;
  return i >= 0 ? frames[int(i)]->id : -1;
}

int VaMotion::nearestFrameId(int id, int direction) const {
  // Any other direction ends the process, even when the frame exists and the direction would not
  // matter.
  if (direction != VA_SEARCH_NEXT && direction != VA_SEARCH_PREVIOUS) {
    std::fputs("Invalid search direction.\n", stderr);
    std::abort();
  }
  int i;
  if (findFrame(id, &i)) return id;
  const bool hasNext = i < frames.count();
  const bool hasPrev = i > 0;
  if (!hasNext && !hasPrev) return -1;
  if (!hasNext) return frames[i - 1]->id;
  if (!hasPrev) return frames[i]->id;
  const long long dn = (long long)frames[i]->id - id;
  const long long dp = (long long)id - frames[i - 1]->id;
  // The direction decides ties only. With frames 2 and 8, id 4 gives 2 either way, while id 5 is 3
  // from both and gives 8 for next and 2 for previous.
  if (dn != dp) return dn < dp ? frames[i]->id : frames[i - 1]->id;
  return direction == VA_SEARCH_NEXT ? frames[i]->id : frames[i - 1]->id;
}

int VaMotion::countFramesInRange(int a, int b) const {
  if (b < a) return 0;
  const int from = lowerBound(frames, a);
  // Both ends count. The largest int is handled apart because b + 1 would overflow.
  const int to = b == INT32_MAX ? frames.count() : lowerBound(frames, b + 1);
  return to - from;
}

int VaMotion::lastIdOfRun(int id) const {
  int i;
  if (!findFrame(id, &i)) return -1;
  while (i + 1 < frames.count() && frames[i + 1]->id == frames[i]->id + 1) ++i;
  return frames[i]->id;
}

int VaMotion::firstUnusedIdAfter(int id) const {
  // With frames 3, 4, 5, 9, asking after 3 finds 4 in use, follows its run to 5 and gives 6;
  // asking after 5 gives 6 directly.
  if (!frame(id + 1)) return id + 1;
  return lastIdOfRun(id + 1) + 1;
}

void VaMotion::missingFrameIds(int a, int b, VtIntArray& out) const {
  int i;
  // Both end frames must exist, otherwise nothing is appended. What out already holds is kept.
  if (a >= b || !findFrame(a, &i) || !frame(b)) return;
  int expected = a + 1;
  for (++i; i < frames.count() && frames[i]->id <= b; ++i) {
    // Fills the gap before the current frame. Frames 3, 5, 8 over 3 to 8 give 4 at frame 5, then 6
    // and 7 at frame 8.
    for (; expected < frames[i]->id; ++expected) out.append(expected);
    expected = frames[i]->id + 1;
  }
}

// ------------------------------------------------------- adding and changing

VaFrame* VaMotion::insertFrame(const VaFrame& frame) {
  // An empty motion goes through appendFrame so that the variable count is set. A frame whose id
  // is already present is added behind the existing one, not merged. The returned pointer stays
  // owned by the motion.
  if (frames.count() == 0) return appendFrame(frame);
  VaFrame* copy = new VaFrame(frame);
  if (frames.last()->id <= frame.id) {
    frames.append(copy);
    return copy;
  }
  // After every frame whose id is not greater.
  const int at = frame.id == INT32_MAX ? frames.count() : lowerBound(frames, frame.id + 1);
  frames.insertAt(at, copy);
  return copy;
}

VaFrame* VaMotion::appendFrame(const VaFrame& frame) {
  // The id is not compared with the last frame's, so callers must pass one that is not lower.
  if (frames.count() == 0) numSysVars_ = frame.values.count();
  VaFrame* copy = new VaFrame(frame);
  frames.append(copy);
  return copy;
}

VaFrame* VaMotion::updateFrame(const VaFrame& frame) {
  VaFrame* f = this->frame(frame.id);
  // Replaces the whole frame in place; a null result means that no frame had the id and nothing
  // was added.
  if (f) *f = frame;
  return f;
}

void VaMotion::changeFrameId(int id, int newId) {
  int i;
  VaFrame* f = findFrame(id, &i);
  if (!f) return;
  // The copy has to be taken before the delete. Reinserting puts the frame at its new sorted
  // place, but pointers to the old frame are no longer valid.
  VaFrame copy(*f);
  delete f;
  frames.removeAt(i);
  copy.id = newId;
  insertFrame(copy);
}

void VaMotion::setNumSysVars(int n) {
  if (n < 0) n = 0;
  for (VaFrame* f : frames) f->setNumSysVars(n);
  numSysVars_ = n;
}

void VaMotion::remapSysVars(const VtIntArray& map) {
  for (VaFrame* f : frames) f->remapSysVars(map);
  numSysVars_ = map.count();
}

void VaMotion::shiftFrameIds(int a, int b, int offset) {
  int ia, ib;
  if (offset == 0 || a > b || !findFrame(a, &ia) || !findFrame(b, &ib)) return;
  // Both indexes were found before any id changes. Frames do not move in the array, so the offset
  // must keep the range between its neighbours.
  for (int i = ia; i <= ib; ++i) frames[i]->id += offset;
}

namespace {

// The index range of frames from first (or the next frame after it) to last
// (or the frame before it); false when it is empty.
bool narrowedRange(const VaMotion& m, int first, int last, int* from, int* to) {
  if (first > last) return false;
  *from = VaMotion::lowerBound(m.frames, first);
  *to = (last == INT32_MAX ? m.frames.count() : VaMotion::lowerBound(m.frames, last + 1)) - 1;
  return *from <= *to;
}

}  // namespace

void VaMotion::renumberFrames(int first, int last, const VtIntArray& newIds, bool byPosition) {
  if (byPosition) {
    int from, to;
    if (!findFrame(first, &from) || !findFrame(last, &to)) return;
    // By position, the new ids are dealt out frame by frame. With frames 10, 12, 13 and new ids 1,
    // 2, 3, 4 the result is 1, 2, 3. Frames beyond the end of the list keep their ids.
    for (int i = from, k = 0; i <= to && k < newIds.count(); ++i, ++k) frames[i]->id = newIds[k];
    return;
  }
  int from, to;
  if (!narrowedRange(*this, first, last, &from, &to)) return;
  for (int i = from; i <= to; ++i) {
    // Here the distance from first picks the new id, so gaps count: frames 10, 12, 13 take entries
    // 0, 2, 3 and become 1, 3, 4.
    const long long k = (long long)frames[i]->id - first;
    if (k >= 0 && k < newIds.count()) frames[i]->id = newIds[int(k)];
  }
}

void VaMotion::reverseFrameRange(int a, int b) {
  int from, to;
  if (!narrowedRange(*this, a, b, &from, &to)) return;
  for (int i = from, j = to; i < j; ++i, --j) std::swap(frames[i], frames[j]);
  // After the swap the ids descend, and mirroring them within a to b makes them ascend again. For
  // 1 to 10, frames 1, 4, 10 are swapped to 10, 4, 1 and become 1, 7, 10. Gaps are mirrored with
  // the frames.
  for (int i = from; i <= to; ++i) frames[i]->id = int((long long)a + b - frames[i]->id);
}

void VaMotion::copyFramesInto(int a, int b, VaMotion& destination) const {
  int from, to;
  if (!findFrame(a, &from) || !findFrame(b, &to) || &destination == this) return;
  for (int i = from; i <= to; ++i) {
    // Frames already in the destination are overwritten, the others inserted at their sorted
    // place.
    if (VaFrame* f = destination.frame(frames[i]->id))
      *f = *frames[i];
    else
      destination.insertFrame(*frames[i]);
  }
}

int VaMotion::copyFrameRange(VaMotion& destination, int a, int b) const {
  int from, to;
  // A return of -1 leaves the destination untouched. Otherwise its former frames are replaced,
  // while its kind and attributes stay.
  if (&destination == this || !narrowedRange(*this, a, b, &from, &to)) return -1;
  destination.deleteAllFrames();
  destination.numSysVars_ = numSysVars_;
  for (int i = from; i <= to; ++i) destination.frames.append(new VaFrame(*frames[i]));
  return frames[to]->id;
}

void VaMotion::appendFramesFrom(const VaMotion& other, int firstId) {
  if (other.frames.count() == 0 || &other == this) return;
  if (frames.count() == 0) numSysVars_ = other.numSysVars_;
  const int base = other.frames[0]->id;
  for (const VaFrame* f : other.frames) {
    VaFrame* copy = new VaFrame(*f);
    // Ids are moved so that the first becomes firstId and the gaps remain: 5, 6, 9 from 20 become
    // 20, 21, 24.
    copy->id = int((long long)firstId + f->id - base);
    frames.append(copy);
  }
}

int VaMotion::appendFramesAfterEnd(const VaMotion& other) {
  const int first = frames.count() ? frames.last()->id + 1 : 1;
  appendFramesFrom(other, first);
  // The id given to the first appended frame, also returned when the other motion is empty and
  // nothing was added.
  return first;
}

void VaMotion::mergeFrames(VaMotion& other) {
  if (&other == this) return;
  VtDArray<VaFrame*> merged;
  merged.setCount(frames.count() + other.frames.count());
  int i = 0, j = 0, k = 0;
  while (i < frames.count() || j < other.frames.count()) {
    // On equal ids the other motion's frame goes first, so a later lookup finds that one; both are
    // kept.
    if (j < other.frames.count() && (i >= frames.count() || other.frames[j]->id <= frames[i]->id))
      merged[k++] = other.frames[j++];
    else
      merged[k++] = frames[i++];
  }
  frames = std::move(merged);
  // The pointers now belong to this motion, so the other one drops them without deleting the
  // frames.
  other.frames.clear();
  if (frames.count()) numSysVars_ = frames[0]->values.count();
}

bool VaMotion::setAnalyzedFrame(const VaAnalyzedFrame& analyzed) {
  const int n = analyzed.sysVars.count();
  VtDArray<VaVar> values;
  values.setCount(n);
  for (int k = 0; k < n; ++k) values[k] = VaVar(analyzed.sysVars[k]);
  if (frames.count() == 0) {
    frames.append(new VaFrame(analyzed.frameId, values));
    numSysVars_ = n;
    return true;
  }
  // A different variable count is refused before anything changes.
  if (n != numSysVars_) {
    VtReportError(
        "The shipped analyzed frame's number of system variables (%d) does not match the current motion's "
        "number "
        "of system variables (%d).",
        n, numSysVars_);
    return false;
  }
  if (VaFrame* f = frame(analyzed.frameId)) {
    // Just the values are replaced; the rest of the existing frame stays as it was.
    f->values = values;
  } else {
    insertFrame(VaFrame(analyzed.frameId, values));
  }
  return true;
}

// ------------------------------------------------------------------ deleting

int VaMotion::deleteFrames(const VtIntArray& ids, bool renumber) {
  if (ids.count() == 0 || frames.count() == 0) return 0;
  int start;
  // The ids must ascend, since frames and ids are walked side by side. Frames before the one
  // nearest to the first id are not visited.
  findFrame(nearestFrameId(ids[0], VA_SEARCH_NEXT), &start);
  int fi = start, li = 0, shift = 0, deleted = 0;
  int write = start;
  while (fi < frames.count() && li < ids.count()) {
    VaFrame* f = frames[fi];
    if (ids[li] > f->id) {
      if (renumber) f->id -= shift;
      frames[write++] = f;
      ++fi;
    } else if (ids[li] == f->id) {
      delete f;
      ++shift;
      ++deleted;
      ++fi;
      ++li;
    } else {
      // An id without a frame still counts towards the shift, so renumbering closes its place too.
      // With frames 1, 3, 4, 6 and ids 2, 3, the shift reaches 2, frames 4 and 6 become 2 and 4,
      // and 2 is returned although one frame was deleted.
      ++shift;
      ++li;
    }
  }
  for (; fi < frames.count(); ++fi) {
    if (renumber) frames[fi]->id -= shift;
    frames[write++] = frames[fi];
  }
  // Shortened by the frames really deleted, not by the shift, which also counts missing ids.
  frames.setCount(frames.count() - deleted);
  return shift;
}

int VaMotion::deleteFrame(int id, bool renumber) {
  VtIntArray ids;
  ids.append(id);
  return deleteFrames(ids, renumber);
}

namespace {

// Ids from a to b (a <= b) stepping by step, without overflowing past b.
VtIntArray steppedIds(long long a, long long b, long long step) {
  VtIntArray ids;
  for (long long id = a; id <= b; id += step) ids.append(int(id));
  return ids;
}

}  // namespace

int VaMotion::deleteOddFrames(int a, int b, bool renumber) {
  // The ends are rounded inwards to odd ids, so 2 to 8 gives 3, 5, 7. Testing against 0 also works
  // for negative ids, whose remainder is -1. A reversed range deletes nothing.
  const long long from = (a % 2 != 0) ? a : (long long)a + 1;
  const long long to = (b % 2 != 0) ? b : (long long)b - 1;
  return deleteFrames(steppedIds(from, to, 2), renumber);
}

int VaMotion::deleteEvenFrames(int a, int b, bool renumber) {
  const long long from = (a % 2 == 0) ? a : (long long)a + 1;
  const long long to = (b % 2 == 0) ? b : (long long)b - 1;
  return deleteFrames(steppedIds(from, to, 2), renumber);
}

int VaMotion::deleteEveryNthFrame(int a, int b, int step, bool renumber) {
  if (step < 1) return 0;
  // Reversed ends are accepted here. Counting starts at the lower end, which goes too: 1 to 10 by
  // 4 deletes 1, 5, 9.
  if (a > b) std::swap(a, b);
  return deleteFrames(steppedIds(a, b, step), renumber);
}

int VaMotion::cropFrames(int x, int y, bool renumber) {
  if (frames.count() == 0) return 0;
  const int lo = x < y ? x : y;
  const int hi = x < y ? y : x;
  // Ids are listed from 1 even if the first frame is later, so with renumber the kept range starts
  // counting at 1. Cropping frames 3 to 10 to 5 through 8 shifts by 4 before frame 5, which
  // becomes 1.
  VtIntArray ids = steppedIds(1, (long long)lo - 1, 1);
  const VtIntArray after = steppedIds((long long)hi + 1, lastFrameId(), 1);
  for (int id : after) ids.append(id);
  return deleteFrames(ids, renumber);
}

// ---------------------------------------------------------------- attributes

VtStr VaMotion::attribute(const VtStr& key) const {
  auto it = attributes_.find(key);
  return it == attributes_.end() ? VtStr("") : it->second;
}

void VaMotion::setAttribute(const VtStr& key, const VtStr& value) { attributes_[key] = value; }

void VaMotion::setAttributes(const VaMotionAttributes& map) {
  if (&map != &attributes_) attributes_ = map;
}

namespace {

bool rateOf(const VaMotionAttributes& map, const char* key, float* rate) {
  auto it = map.find(VtStr(key));
  if (it == map.end()) return false;
  float v;
  if (!it->second.toFloat(&v)) return false;
  // Written as negated comparisons so that NaN fails as well. On any failure the caller's rate is
  // left unchanged.
  if (!(v >= 0.001f) || !(v <= 3.4028235e38f)) return false;
  *rate = v;
  return true;
}

}  // namespace

bool VaMotion::getFrameRate(float* rate) const { return rateOf(attributes_, "FRAME_RATE", rate); }
bool VaMotion::getTimecodeRate(float* rate) const { return rateOf(attributes_, "TIMECODE_RATE", rate); }

void VaMotion::setFrameRate(float rate) {
  if (rate > 0) {
    VtStr text;
    // Six decimals are kept, so 29.97 is stored as 29.969999. Zero, negative and NaN rates remove
    // the attribute instead.
    text.format("%f", double(rate));
    attributes_[VtStr("FRAME_RATE")] = text;
  } else {
    removeFrameRate();
  }
}

void VaMotion::setTimecodeRate(float rate) {
  VtStr text;
  // Unlike the frame rate, any value is stored; a 0 stays in the map, and getTimecodeRate then
  // reports failure.
  text.format("%f", double(rate));
  attributes_[VtStr("TIMECODE_RATE")] = text;
}

void VaMotion::removeFrameRate() { attributes_.erase(VtStr("FRAME_RATE")); }
void VaMotion::removeTimecodeRate() { attributes_.erase(VtStr("TIMECODE_RATE")); }

void VaMotion::removeFrameAttribute(const VtStr& tag) {
  for (VaFrame* f : frames) f->attributes.set(tag, VtStr());
}

std::vector<VtStr> VaMotion::frameAttributeTags(bool leaveOutSystemTags) const {
  VaStreamNameSet tags;
  for (const VaFrame* f : frames) {
    const VaTagValueList* list = f->attributes.list();
    if (!list) continue;
    for (const VtDLListNode* n = list->pairs().head(); n; n = n->next) {
      // Deleted pairs stay linked in the list with a mark, so they have to be passed over.
      if (n->deleted) continue;
      const VtStr& tag = static_cast<const VaTagValue*>(n->data)->tag;
      if (leaveOutSystemTags && tag.compareStart("$$") == 0) continue;
      // The set keeps a tag used by many frames down to one entry.
      tags.insert(tag);
    }
  }
  return std::vector<VtStr>(tags.begin(), tags.end());
}
