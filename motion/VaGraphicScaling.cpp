/*
 * Keeps one scaling object per body in an array indexed by body id, converts it to and from text,
 * and merges in the scalings of included files. A read runs from readFile through readFileOnChain
 * to readOnChain, which fills the array and the include list; on request resolveOnChain then reads
 * each include the same way and joins it with combine. Slots own their objects and may be null,
 * and the methods here keep a slot's index equal to the bodyId of its object. numScalings is a
 * separate count: reading and combine set it, while adding, moving, removing and clear leave it
 * alone. Failures are reported with VtReportError and returned as false.
 */
#include "motion/VaGraphicScaling.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "capture/VhErrorScope.h"
#include "model/VaBody.h"
#include "motion/VaTaggedValue.h"
#include "problem/VhIncludeChain.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"
#include "toolkit/math/VtSVD.h"

// ------------------------------------------------------------ body scaling

VaBodyScaling::VaBodyScaling() : childBodyIds(new VtDArray<int>) {}

VaBodyScaling::VaBodyScaling(int id, int weighted)
    : bodyId(id), weightedBodyId(weighted), childBodyIds(new VtDArray<int>) {}

// Each object deletes its own child list, so the copy gets a new array with the same ids; sharing
// the pointer would free it twice.
VaBodyScaling::VaBodyScaling(const VaBodyScaling& o)
    : bodyId(o.bodyId),
      weightedBodyId(o.weightedBodyId),
      childBodyIds(new VtDArray<int>(*o.childBodyIds)),
      rotation(o.rotation),
      scale(o.scale),
      otoCorrection(o.otoCorrection) {}

// Copies the ids into the array this object already has, so the childBodyIds pointer stays the
// same across an assignment.
VaBodyScaling& VaBodyScaling::operator=(const VaBodyScaling& o) {
  if (this == &o) return *this;
  bodyId = o.bodyId;
  weightedBodyId = o.weightedBodyId;
  *childBodyIds = *o.childBodyIds;
  rotation = o.rotation;
  scale = o.scale;
  otoCorrection = o.otoCorrection;
  return *this;
}

VaBodyScaling::~VaBodyScaling() { delete childBodyIds; }

void VaBodyScaling::transform(VtCoordSystem& out) const {
  const VtCoordSystem r(rotation, VtPoint(0, 0, 0));
  VtCoordSystem inverse;
  inverse.setInverse(r);
  // Starts from the identity and puts the scales on the diagonal, which leaves the translation
  // part without effect.
  VtCoordSystem s(1.0f);
  s.m[0][0] = scale.x;
  s.m[1][1] = scale.y;
  s.m[2][2] = scale.z;
  // The order matters unless the three scales are equal. With scale (2, 2, 2) the two rotations
  // cancel and the result is a plain doubling; with (2, 1, 1) only the direction in row 0 of the
  // rotation is stretched.
  VtCoordSystemMultiply(out, inverse, s);
  out *= r;
}

// Uses the decomposition M = U·S·Vᵀ and keeps only S and Vᵀ, so that transform() yields V·S·Vᵀ.
// The turning part of M, held in U, is dropped: a pure rotation as input gives the scale (1, 1,
// 1). bodyId, the child list and otoCorrection are not touched.
void VaBodyScaling::setFromMatrix(const float m[9]) {
  VtFloatMatrix a(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.at(i, j) = m[3 * i + j];
  const VtSVD svd(a, false, true, true);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotation[i][j] = svd.V.at(j, i);  // Vᵀ: rows are the right singular vectors
  scale = VtPoint(svd.s[0], svd.s[1], svd.s[2]);
}

// Takes the values as they are, without normalizing the rows as readOnChain does, so the caller
// must pass a rotation.
void VaBodyScaling::setRotation(const float m[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotation[i][j] = m[3 * i + j];
}

// Floats are compared exactly, and the child ids must match in order as well as in value.
bool VaBodyScaling::operator==(const VaBodyScaling& o) const {
  if (bodyId != o.bodyId || weightedBodyId != o.weightedBodyId) return false;
  if (childBodyIds->count() != o.childBodyIds->count()) return false;
  for (int i = 0; i < childBodyIds->count(); ++i)
    if ((*childBodyIds)[i] != (*o.childBodyIds)[i]) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(rotation[i][j] == o.rotation[i][j])) return false;
  return scale.x == o.scale.x && scale.y == o.scale.y && scale.z == o.scale.z &&
         otoCorrection.x == o.otoCorrection.x && otoCorrection.y == o.otoCorrection.y &&
         otoCorrection.z == o.otoCorrection.z;
}

// No line break follows the closing mark, so the caller has to end the line.
void VaBodyScaling::print(std::ostream& out) const {
  out << ">--- body scaling for body id = " << bodyId << '\n';
  out << "  weighted body id = " << weightedBodyId << '\n';
  out << "  rotation matrix  = " << rotation;
  out << "  scaling vector   = " << scale << '\n';
  out << "  oto correction   = " << otoCorrection << '\n';
  out << "  child bodies     = [  ";
  for (int id : *childBodyIds) out << id << "  ";
  out << "]\n<---";
}

// ----------------------------------------------------------------- scaling

VaGraphicScaling& VaGraphicScaling::operator=(const VaGraphicScaling& o) {
  // Without this test clear() would delete the very objects that are about to be copied. combine
  // relies on it when its first argument is the object itself.
  if (this == &o) return *this;
  clear();
  numScalings = o.numScalings;
  // Empty slots are copied as empty, so the copy has the same array length and body ids keep their
  // positions.
  scalings.setCount(o.scalings.count(), nullptr);
  for (int i = 0; i < o.scalings.count(); ++i)
    if (o.scalings[i]) scalings[i] = new VaBodyScaling(*o.scalings[i]);
  includes = o.includes;
  bodyIdOffset = o.bodyIdOffset;
  return *this;
}

// Searches from the top down and stops before slot 0, so 0 means that no body with an id of 1 or
// more is scaled.
int VaGraphicScaling::maxBodyId() const {
  for (int i = scalings.count() - 1; i >= 1; --i)
    if (scalings[i]) return i;
  return 0;
}

// Only lengthens the array, with null in the new slots; a smaller count changes nothing.
void VaGraphicScaling::growTo(int count) {
  if (count > scalings.count()) scalings.setCount(count, nullptr);
}

// Id 0 is accepted here, although the file reader demands at least 1. The caller keeps its own
// object, and numScalings must be adjusted separately, as combine does.
bool VaGraphicScaling::addBodyScaling(const VaBodyScaling& s) {
  if (s.bodyId < 0 || s.bodyId > VaMaxBodyId) {
    VtReportError("Invalid body id %d or number of bodies does not match number in mapping.", s.bodyId);
    return false;
  }
  if (hasBodyScaling(s.bodyId)) {
    VtReportError("There is already a body scaling for body %d.", s.bodyId);
    return false;
  }
  growTo(s.bodyId + 1);
  scalings[s.bodyId] = new VaBodyScaling(s);
  return true;
}

// Does nothing, and reports nothing, when the source is empty, the target is taken or the new id
// is out of bounds. The object itself changes slots, so pointers to it stay valid. Ids in
// weightedBodyId and in child lists are not renumbered.
void VaGraphicScaling::moveBodyScaling(int oldId, int newId) {
  if (oldId == newId || !hasBodyScaling(oldId) || newId < 0 || newId > VaMaxBodyId || hasBodyScaling(newId))
    return;
  // Must come before the assignment, because newId may lie beyond the end of the array.
  growTo(newId + 1);
  scalings[newId] = scalings[oldId];
  scalings[oldId] = nullptr;
  scalings[newId]->bodyId = newId;
}

// The slot stays in the array as null, so the ids of the other bodies do not shift.
void VaGraphicScaling::removeBodyScaling(int id) {
  if (!hasBodyScaling(id)) return;
  delete scalings[id];
  scalings[id] = nullptr;
}

// Frees the objects before dropping their pointers. numScalings and bodyIdOffset keep their
// values, so a caller that needs them reset must do it.
void VaGraphicScaling::clear() {
  for (VaBodyScaling* s : scalings) delete s;
  scalings.clear();
  includes.clear();
}

// The array lengths count too, so the same bodies with a different number of empty slots at the
// end compare as different. bodyIdOffset is not compared.
bool VaGraphicScaling::operator==(const VaGraphicScaling& o) const {
  if (numScalings != o.numScalings || scalings.count() != o.scalings.count() ||
      includes.count() != o.includes.count())
    return false;
  for (int i = 0; i < scalings.count(); ++i) {
    if (!scalings[i] || !o.scalings[i]) {
      // At least one of the two is null here, so the pointers are equal only if both slots are
      // empty.
      if (scalings[i] != o.scalings[i]) return false;
    } else if (!(*scalings[i] == *o.scalings[i])) {
      return false;
    }
  }
  for (int i = 0; i < includes.count(); ++i)
    if (!(includes[i] == o.includes[i])) return false;
  return true;
}

// Only records the include; its file is not opened until the includes are resolved.
void VaGraphicScaling::addInclude(const VtStr& fileName, int offset) {
  VaScalingInclude inc;
  inc.fileName = fileName;
  inc.bodyIdOffset = offset;
  includes.append(inc);
}

// Makes this object a copy of first and adds the bodies of second with offset added to their ids.
// Includes and bodyIdOffset come from first alone, and weightedBodyId and the child ids of second
// are not shifted. On failure the object holds first and the bodies added so far.
bool VaGraphicScaling::combine(const VaGraphicScaling& first, const VaGraphicScaling& second, int offset) {
  // Assigning first to this object would wipe out second when both are the same object, so second
  // is copied beforehand.
  if (&second == this) {
    const VaGraphicScaling copy(second);
    return combine(first, copy, offset);
  }
  *this = first;
  // A negative offset means to append after the highest id in use: if first ends at body 5, body 1
  // of second becomes body 6.
  if (offset < 0) offset = first.maxBodyId();
  int added = 0;
  for (int i = 0; i < second.scalings.count(); ++i) {
    if (!second.scalings[i]) continue;
    VaBodyScaling copy(*second.scalings[i]);
    // Added in 64 bits, so that a large offset from a file cannot overflow before the range test.
    const long long id = (long long)copy.bodyId + offset;
    if (id < 0 || id > VaMaxBodyId) {
      VtReportError("Invalid body id %lld or number of bodies does not match number in mapping.", id);
      numScalings = first.numScalings;
      return false;
    }
    copy.bodyId = int(id);
    if (hasBodyScaling(copy.bodyId)) {
      VtReportError("Combining would result in two scalings for body %d", copy.bodyId);
      numScalings = first.numScalings;
      return false;
    }
    addBodyScaling(copy);
    ++added;
  }
  numScalings = first.numScalings + added;
  return true;
}

bool VaGraphicScaling::resolveIncludes() { return resolveOnChain({}); }

// Works in two passes: first every included file is read, then they are merged in list order into
// a copy. This object is overwritten only after all merges succeed, so a failure leaves its
// scalings and includes as they were.
bool VaGraphicScaling::resolveOnChain(const std::vector<std::string>& chain) {
  if (includes.count() == 0) return true;
  std::vector<VaGraphicScaling*> read;
  auto release = [&] {
    for (VaGraphicScaling* s : read) delete s;
  };
  for (const VaScalingInclude& inc : includes) {
    std::string canonical;
    VaGraphicScaling* sub = new VaGraphicScaling;
    // Stored in the list before the read, so that release() also frees an object whose read fails.
    read.push_back(sub);
    VhErrorMark mark;
    // The nested read resolves its own includes too, which makes this recursive. The chain check
    // comes first, so a refused file is never opened by this call.
    if (!VhCheckNotOnChain(chain, inc.fileName.chars(), "Scaling file", &canonical) ||
        !sub->readFileOnChain(inc.fileName, true, chain) || mark.errorSince()) {
      VtReportError("Unable to include sub-scaling.");
      release();
      return false;
    }
    // Set after the read because combine takes its offset from here in the second pass.
    sub->bodyIdOffset = inc.bodyIdOffset;
  }
  VaGraphicScaling result(*this);
  result.includes.clear();
  for (VaGraphicScaling* sub : read) {
    VaGraphicScaling combined;
    // The offset applies to what has been merged so far, so the list order counts when it is
    // negative: with own bodies 1 to 3, an include with offset -1 and bodies 1 and 2 supplies
    // bodies 4 and 5.
    if (!sub->resolveOnChain(chain) || !combined.combine(result, *sub, sub->bodyIdOffset)) {
      VtReportError("Unable to include sub-scaling.");
      release();
      return false;
    }
    result = combined;
  }
  const int offset = bodyIdOffset;
  *this = result;
  bodyIdOffset = offset;
  includes.clear();
  release();
  return true;
}

// ----------------------------------------------------------------- reading

namespace {

const char* const kMagic = "Vyr Graphic Scaling File";
const double kVersion = 1.0;
const int kMaxChildren = VaMaxBodyId;

bool checkHeader(std::istream& in, double* version) {
  char line[81];
  // Takes at most 79 characters; a longer first line sets the failbit and is refused.
  if (!in.getline(line, 80)) {
    VtReportError("Unable to read from file.");
    return false;
  }
  // Compares only the length of the id, so trailing characters pass, such as the carriage return
  // that a binary read leaves in place.
  if (std::strncmp(line, kMagic, std::strlen(kMagic)) != 0) {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  double n = 0;
  if (!VtReadVersionTag(in, n)) return false;
  in.ignore(80, '\n');
  // Refuses newer versions and any whose whole part is not 1: 1.10 fails the first test and 0.90
  // the second.
  if (n > kVersion || std::trunc(n) != 1.0) {
    VtReportError("Unsupported datafile version %.2f. Application uses version %.2f.", n, kVersion);
    return false;
  }
  *version = n;
  return true;
}

// The leading integers of a line, at most four.
int leadingIntegers(const char* line, long long values[4]) {
  int n = 0;
  const char* p = line;
  while (n < 4) {
    char* end;
    const long long v = std::strtoll(p, &end, 10);
    // strtoll leaves end at p when it finds no digits. So "0 0 7" gives three values, "0 7" two
    // and an empty line none, and the caller tells the record types apart by this count.
    if (end == p) break;
    values[n++] = v;
    p = end;
  }
  return n;
}

bool readPoint(std::istream& in, VtPoint& p) { return bool(in >> p.x >> p.y >> p.z); }

}  // namespace

// A bare stream has no path, so the chain starts out empty.
bool VaGraphicScaling::read(std::istream& in, bool resolve) { return readOnChain(in, resolve, {}); }

// Expects the header, then the scaling records, then one correction vector per record, then
// INCLUDE blocks. A bad header returns before clear(), so the former contents survive it; a later
// failure leaves the object empty or partly filled.
bool VaGraphicScaling::readOnChain(std::istream& in, bool resolve, const std::vector<std::string>& chain) {
  VhErrorMark mark;
  double version;
  if (!checkHeader(in, &version)) {
    VtReportError("Unable to validate datafile header.");
    VtReportError("Invalid datafile.");
    return false;
  }
  clear();
  numScalings = 0;
  scalings.setCount(50, nullptr);
  in >> std::ws;
  const int next = in.peek();
  // A digit means that scaling records follow. Otherwise the numeric part is skipped and the file
  // may hold only INCLUDE blocks.
  if (next >= '0' && next <= '9') {
    int records = 0, largest = 0;
    long long correctionId = 0;
    for (;;) {
      char line[81];
      if (!in.getline(line, 80)) {
        if (!in.eof()) {
          VtReportError("Error reading file.");
          clear();
          return false;
        }
        // After a record there must be another one or the first correction, so the end of the file
        // is an error here.
        if (records > 0) {
          VtReportError("Unexpected end of file.");
          clear();
          return false;
        }
        scalings.setCount(0);
        break;
      }
      long long ints[4];
      const int n = leadingIntegers(line, ints);
      // Two integers instead of three end the scaling records: this is the head line of the first
      // correction, whose body id is already read here. The spare slots above the largest id are
      // cut off.
      if (n == 2) {
        correctionId = ints[1];
        scalings.setCount(largest + 1);
        break;
      }
      if (n < 2) {
        // Never a body id that the line does not hold.
        VtReportError("Unable to read the body id of a scaling record.");
        clear();
        return false;
      }
      const long long id = ints[2];
      int weighted;
      if (!(in >> weighted)) {
        VtReportError("Error reading file.");
        VtReportError("Could not read other body id.");
        return false;
      }
      if (id < 1 || id > VaMaxBodyId) {
        clear();
        VtReportError("Invalid body id %lld or number of bodies does not match number in mapping.", id);
        return false;
      }
      VaBodyScaling* s = new VaBodyScaling(int(id), weighted);
      static const char* const kRows[3] = {"first", "second", "third"};
      for (int r = 0; r < 3; ++r) {
        VtPoint row;
        if (!readPoint(in, row)) {
          VtReportError("Unable to read the %s row of the rotation matrix for body %d", kRows[r], s->bodyId);
          delete s;
          return false;
        }
        const float length = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
        // Written as a negation so that NaN is refused too, since any comparison with it is false.
        // This also keeps the division below from a zero length.
        if (!(length > 0.0f) || !std::isfinite(length)) {
          VtReportError("The scaling rotation matrix for body %d has a row of length 0.", s->bodyId);
          delete s;
          return false;
        }
        // Small rounding from the text form passes unchanged. A row (2, 0, 0) has length 2, so it
        // draws a warning and becomes (1, 0, 0).
        if (std::fabs(length - 1.0f) >= 0.0001f) {
          VtReportWarning("The scaling rotation matrix for body %d was not normalized in the scaling file.",
                          s->bodyId);
          row.x /= length;
          row.y /= length;
          row.z /= length;
        }
        s->rotation.row[r] = row;
      }
      if (!readPoint(in, s->scale)) {
        VtReportError("Unable to read scaling vector for body %d.", s->bodyId);
        delete s;
        return false;
      }
      // Keeps every scale away from zero. A tiny value of either sign becomes +0.001, so -0.0005
      // turns positive, while -2 stays.
      for (int k = 0; k < 3; ++k)
        if (std::fabs(s->scale[k]) < 0.001f) s->scale[k] = 0.001f;
      // Grows by at least fifty slots, so ids in rising order do not resize the array each time.
      // From 50 slots, id 60 leads to 100 and id 120 to 170.
      if (s->bodyId >= scalings.count())
        growTo(s->bodyId >= scalings.count() + 50 ? s->bodyId + 50 : scalings.count() + 50);
      // A later record for the same body replaces the earlier one, which is freed first.
      delete scalings[s->bodyId];
      // From here on the array owns the record, so the error returns below must not delete it.
      scalings[s->bodyId] = s;
      int children;
      if (!(in >> children)) {
        VtReportError("Unable to read number of child bodies for body %d.", s->bodyId);
        return false;
      }
      if (children < 0 || children > kMaxChildren) {
        VtReportError("Invalid number of child bodies (%d) for body %d.", children, s->bodyId);
        return false;
      }
      if (children > 0) {
        VtDArray<int> ids;
        for (int c = 0; c < children; ++c) {
          int child;
          if (!(in >> child)) {
            VtReportError("Unable to read child body id for scaling of body %d.", s->bodyId);
            return false;
          }
          ids.append(child);
        }
        *s->childBodyIds = ids;
      }
      // Drops the rest of the current line. Otherwise the next getline would return that
      // remainder, usually empty, and find no body id in it.
      in.ignore(80, '\n');
      ++records;
      if (s->bodyId > largest) largest = s->bodyId;
    }
    if (scalings.count() > 0) {
      numScalings = records;
      // Expects as many vectors as there were records. The head of the first one is already
      // consumed, so with three records the loop reads three vectors but only two more heads.
      for (int k = 1;; ++k) {
        // An id out of bounds is turned into -1 before the narrowing to int, so that a huge number
        // cannot wrap round to the id of an existing body.
        if (!hasBodyScaling(int(correctionId < 0 || correctionId > VaMaxBodyId ? -1 : correctionId))) {
          clear();
          VtReportError("Unable to locate body id %lld for origin to origin correction vector.",
                        correctionId);
          return false;
        }
        if (!readPoint(in, scalings[int(correctionId)]->otoCorrection)) {
          VtReportError("Unable to read origin to origin correction vector.");
          return false;
        }
        if (k == numScalings) break;
        long long reserved;
        if (!(in >> reserved >> correctionId)) {
          VtReportError("Expected %d origin to origin correction vectors but there are only %d.", numScalings,
                        k);
          VtReportError("Unexpected end of file.");
          return false;
        }
      }
    }
  }
  // INCLUDE blocks.
  in.clear(in.rdstate() & ~std::ios::failbit);
  // Reads top-level tags until none is left; INCLUDE, in either case of letters, is the only one
  // accepted.
  for (;;) {
    VtStr tag, value;
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    if (tag.compareNoCase("INCLUDE") != 0) {
      VtReportError("Unexpected key word %s.", tag.chars());
      return false;
    }
    VaScalingInclude inc;
    bool named = false;
    // The text of the block is parsed as a stream of its own, so its keys cannot run on into the
    // next block.
    VtISStream body(value.chars());
    VhErrorMark blockMark;
    for (;;) {
      VtStr key, v;
      bool line = false;
      if (!VtReadTag(body, key, v, &line) || key.isNull()) break;
      if (key.compareNoCase("FILE_NAME") == 0) {
        inc.fileName = v;
        inc.fileName.expandEnv();
        named = true;
      } else if (key.compareNoCase("BODY_ID_OFFSET") == 0) {
        VtStr rest = v;
        int offset;
        if (!rest.parseInt(&offset)) {
          VtReportError("Invalid value for %s.", key.chars());
          break;
        }
        inc.bodyIdOffset = offset;
      } else {
        VtReportError("Unexpected key word \"%s\".", key.chars());
        break;
      }
      if (body.eof()) break;
    }
    // Reported only when nothing else went wrong in the block. The report itself then makes
    // errorSince() true, so the test below rejects the block. BODY_ID_OFFSET may be left out and
    // is then 0.
    if (!blockMark.errorSince() && !named) VtReportError("No FILE_NAME specified.");
    if (blockMark.errorSince()) {
      VtReportError("Unable to read %s section.", tag.chars());
      return false;
    }
    includes.append(inc);
    if (in.eof()) break;
  }
  if (resolve && !resolveOnChain(chain)) return false;
  // An error that was reported without a false return still makes the read fail.
  return !mark.errorSince();
}

bool VaGraphicScaling::readFile(const VtStr& path, bool resolve) {
  VtGlobalExceptionHandler().clear();
  return readFileOnChain(path, resolve, {});
}

// Used for included files as well, which is why clearing the messages is left to readFile: a
// nested read must not wipe what was reported before it.
bool VaGraphicScaling::readFileOnChain(const VtStr& path, bool resolve,
                                       const std::vector<std::string>& outer) {
  if (!VtCheckReadable(path)) return false;
  // Works on a copy of the caller's chain, so a path stays on it only while that file and its
  // includes are being read. Two includes side by side do not see each other.
  std::vector<std::string> chain(outer);
  const std::string canonical = VhCanonicalPath(path.chars());
  if (!canonical.empty()) chain.push_back(canonical);
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return false;
  }
  VhErrorMark mark;
  const bool ok = readOnChain(in, resolve, chain) && !mark.errorSince();
  in.clear();
  in.close();
  if (!ok) VtReportError("Unable to read \"%s\".", path.chars());
  return ok;
}

// Reads just the header and leaves this object unchanged. The version is stored only when the
// header is accepted.
bool VaGraphicScaling::readVersion(const VtStr& path, double* version) {
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportError("Unable to open file \"%s\".", path.chars());
    return false;
  }
  const bool ok = checkHeader(in, version);
  in.clear();
  in.close();
  return ok;
}

// ----------------------------------------------------------------- writing

bool VaGraphicScaling::write(std::ostream& out) const {
  char line[160];
  out << kMagic << '\n';
  std::snprintf(line, sizeof line, "v%.2f\n", kVersion);
  out << line;
  // Fields of 15 columns as always, but each after at least one blank: a
  // wider number must not run into its neighbour.
  auto point = [&](const VtPoint& p) {
    std::snprintf(line, sizeof line, " %14.6f %14.6f %14.6f\n", double(p.x), double(p.y), double(p.z));
    out << line;
  };
  for (const VaBodyScaling* s : scalings) {
    if (!s) continue;
    // Three integers on the first line are what marks a scaling record for the reader, and the
    // weighted id follows on its own line.
    std::snprintf(line, sizeof line, " %14d %14d %14d\n %14d\n", 0, 0, s->bodyId, s->weightedBodyId);
    out << line;
    for (int r = 0; r < 3; ++r) point(s->rotation.row[r]);
    point(s->scale);
    // The number of child bodies is written as 0, so the child ids are not stored in the file.
    std::snprintf(line, sizeof line, " %14d\n", 0);
    out << line;
  }
  // Needs a second pass, because the reader takes the first line with two integers as the end of
  // all scaling records. Both passes skip the same empty slots, so the counts agree.
  for (const VaBodyScaling* s : scalings) {
    if (!s) continue;
    std::snprintf(line, sizeof line, " %14d %14d\n", 0, s->bodyId);
    out << line;
    point(s->otoCorrection);
  }
  for (const VaScalingInclude& inc : includes) {
    out << "INCLUDE {\n  FILE_NAME: ";
    VaWriteTaggedValue(out, VtStrPathToStore(inc.fileName, VtDataDirVariable()));
    // Written even when it is 0, which reads back the same as a missing key.
    out << "\n  BODY_ID_OFFSET: " << inc.bodyIdOffset << "\n}\n";
  }
  return bool(out);
}

bool VaGraphicScaling::writeFile(const VtStr& path) const {
  if (!VtCheckWritable(path)) return false;
  return VtSaveDocument(path, std::ios::out | std::ios::binary, "Unable to open \"%s\".",
                        "Unable to save \"%s\".", [this](std::ostream& out) { return write(out); });
}
