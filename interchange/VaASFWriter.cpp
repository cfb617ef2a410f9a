// The ASF writer.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

#include "capture/VhErrorScope.h"
#include "interchange/VaASFSkeleton.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// These three codes are the ones writeHeader turns into 1.1, 2.1 and 2.2. VaASFWriteRoot tests the
// code before it writes anything.
bool versionIsKnown(int version) { return version >= 1 && version <= 3; }

// The number written for a value held as a float: the shortest decimal
// that the reader (a float read, then fromFile) takes back to the value
// held. The conversions to and from the file's unit are not exact inverses
// in single precision, so writing the plain product moved a value by a unit
// in its last place at every save (20 degrees became 19.999998, then
// 19.999996 ...).
template <typename FromFile>
double fileValue(float held, float approx, FromFile fromFile) {
  // An infinity or NaN has no decimal to search for, so it is passed on as it is.
  if (!std::isfinite(approx)) return approx;
  // Nine significant digits tell any two floats apart, so a longer search would gain nothing.
  // Twenty degrees held in radians may convert to 19.999998; the first try, with one digit, gives
  // 20, and 20 converts back to exactly the held value, so 20 is written.
  for (int digits = 1; digits <= 9; ++digits) {
    // Large enough for both formats: the largest float has 39 digits before the point, which with
    // a sign, the point and nine decimals makes 50 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, double(approx));
    const double candidate = std::strtod(text, nullptr);
    // What the reader parses: the number as written, nine decimals.
    std::snprintf(text, sizeof text, "%.9f", candidate);
    // (A negative zero is written as zero.)
    if (fromFile(std::strtof(text, nullptr)) == held) return candidate + 0.0;
  }
  // No candidate came back exactly, for example because the value is too small for nine decimals.
  // The plain conversion is then the nearest answer there is.
  return approx;
}

// Angles in the file's unit. A 1.10 header has no angle factor to name, so
// its angles are written without one.
double angleToFile(const VaASFSkeleton& s, float x) {
  // Held angles are radians. For this version the factor stored in angleUnit is ignored in both
  // directions, so the search in fileValue tests against the same bare constant.
  if (s.version == 1) {
    const bool degrees = s.angleUnit.code == 1;
    return fileValue(x, degrees ? x * 57.2957764f : x,
                     [degrees](float v) { return degrees ? v * 0.0174532924f : v; });
  }
  return fileValue(x, s.angleToFile(x), [&s](float v) { return s.angleFromFile(v); });
}

// With a length code that no word names, toFileLength pushes an error and gives 0, so a number
// still goes out. Callers have to compare the error chain with a mark taken earlier; the stream
// state alone does not show it.
void writeLength(std::ostream& out, const VaASFSkeleton& s, float x) {
  const VaASFUnit& unit = s.lengthUnit;
  VaASFWriteFixed(out, 9,
                  fileValue(x, unit.toFileLength(x), [&unit](float v) { return unit.fromFileLength(v); }));
}

// A 1.10 unit number with five decimals; one too small for them with nine
// significant digits, so that it reads back as the same unit.
void writeUnitNumber(std::ostream& out, float v) {
  // Half a unit of the fifth decimal is the limit: anything smaller would print as 0.00000 and
  // lose the unit. Zero itself takes the fixed form.
  if (v != 0.0f && v < 0.000005f && v > -0.000005f) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    out << text;
  } else {
    VaASFWriteFixed(out, 5, v);
  }
}

// True means failure, so callers return false on it. The fail state of a stream stays set, so one
// test after several writes covers them all.
bool failed(std::ostream& out, const char* message) {
  if (!out.fail()) return false;
  VtReportError("%s", message);
  return true;
}

}  // namespace

// Blanks go between the angles and not around them; the caller supplies the ones before and after.
// An empty array writes nothing.
void VaASFWriteAngles(std::ostream& out, const VtArray<float>& angles, const VaASFSkeleton& skeleton) {
  for (int i = 0; i < angles.count(); ++i) {
    if (i) out << ' ';
    VaASFWriteFixed(out, 9, angleToFile(skeleton, angles[i]));
  }
}

// An entry with a limitsSource takes its limits from that named list and is written by reference
// to it; other entries are written as bare names. If list L holds the codes 4, 5, 6, a run of 4,
// 5, 6 from L becomes " L", while 4, 6 from L becomes " L<" with the two names and ">".
void VaASFWriteDofList(std::ostream& out, const VaASFDofList& list) {
  const int n = list.entries.count();
  int p = 0;
  while (p < n) {
    const VaASFDof& e = *list.entries[p];
    if (!e.limitsSource) {
      out << ' ';
      VaASFWriteDofName(out, e.dof);
      ++p;
      continue;
    }
    const VaASFDofList& source = *e.limitsSource;
    out << ' ' << source.name.chars();
    // k counts how many entries from p on repeat the source list in its own order. The source is
    // compared by address, so an equal list elsewhere does not match.
    int k = 0;
    while (k < source.entries.count() && p + k < n && list.entries[p + k]->limitsSource == &source &&
           list.entries[p + k]->dof == source.entries[k]->dof)
      ++k;
    // The test for k > 0 matters for an empty source list: 0 would equal its count, p would not
    // move and the loop would never end.
    if (k > 0 && k == source.entries.count()) {
      p += k;
      continue;
    }
    // The bracket form takes the whole rest of the run with this source, even if a full copy of
    // the list begins later in it. With L as 4, 5, 6, the run 4, 5, 4, 5, 6 stops matching at k =
    // 2 and all five names go into one pair of brackets. Writing the first name before the loop
    // makes sure that p advances.
    out << '<';
    VaASFWriteDofName(out, list.entries[p]->dof);
    ++p;
    while (p < n && list.entries[p]->limitsSource == &source) {
      out << ' ';
      VaASFWriteDofName(out, list.entries[p]->dof);
      ++p;
    }
    out << '>';
  }
}

// Writes one pair and ends the line itself, so callers add no newline after it. Errors from a
// length conversion are pushed but do not show in the result, which reflects the stream alone.
bool VaASFWriteLimits(const VaASFDof& limits, std::ostream& out, bool isRotation, const VaASFSkeleton& s) {
  // Scale bounds are plain factors; other bounds are lengths.
  const bool isScale = limits.dof >= 8 && limits.dof <= 10;
  auto bound = [&](float v) {
    if (isRotation)
      VaASFWriteFixed(out, 9, angleToFile(s, v));
    else if (isScale)
      VaASFWriteFixed(out, 9, v);
    else
      writeLength(out, s, v);
  };
  out << '(';
  // FLT_MAX with either sign stands for a missing bound. It has to be recognised before
  // conversion, since multiplying it by 57.3 for degrees would overflow.
  if (limits.lower == -FLT_MAX)
    out << "-inf ";
  else if (limits.lower == FLT_MAX)
    out << "inf ";
  else {
    bound(limits.lower);
    out << ' ';
  }
  if (limits.upper == -FLT_MAX)
    out << "-inf)\n";
  else if (limits.upper == FLT_MAX)
    out << "inf)\n";
  else {
    bound(limits.upper);
    out << ")\n";
  }
  return !out.fail();
}

bool VaASFSkeleton::writeHeader(std::ostream& out) const {
  // Taken before the first write, so that errors already in the chain do not make this header
  // fail.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  out << ":version ";
  VaASFWriteFixed(out, 2, version == 1 ? 1.1f : version == 2 ? 2.1f : version == 3 ? 2.2f : 0.0f);
  out << '\n';
  if (failed(out, "Unable to write version.")) return false;
  out << ":name " << name.chars();
  if (failed(out, "Unable to write skeleton name.")) return false;
  out << "\n:units\n";
  if (failed(out, "Unable to write units.")) return false;
  if (version == 1) {
    out << (angleUnit.code == 2 ? "  angle rad\n" : "  angle deg\n");
    if (failed(out, "Unable to write angle units.")) return false;
    out << "  mass ";
    // The number is how many file units one internal unit makes: with centimetres and a factor of
    // 1, one inch gives 2.54.
    writeUnitNumber(out, massUnit.toFileMass(1));
    out << '\n';
    // A bad mass code leaves the stream good and writes 0, so the error chain is tested as well. A
    // bad length code is caught the same way by the last line of this method.
    if (failed(out, "Unable to write mass conversion factor.") || VhErrorAddedSince(mark)) return false;
    out << "  length ";
    writeUnitNumber(out, lengthUnit.toFileLength(1));
    out << '\n';
  } else {
    out << "  ";
    // The unit writers push their own error before giving false, so none is added here.
    if (!massUnit.writeMass(out)) return false;
    out << "\n  ";
    if (!VaASFWriteLengthUnit(lengthUnit, out, nullptr)) return false;
    out << "\n  ";
    if (!angleUnit.writeAngle(out)) return false;
    out << '\n';
  }
  // A null text means that there is no section, which differs from a text that is merely empty.
  if (!documentation.isNull()) VaASFWriteDocumentation(out, documentation);
  if (failed(out, "Unable to write documentation section.")) return false;
  return !VhErrorAddedSince(mark);
}

bool VaASFWriteRoot(const VaASFRoot& root, std::ostream& out, const VaASFSkeleton& s) {
  // The results of the axis, list and length writers below are not looked at. What they push is
  // found by comparing with this mark at the end.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  if (!versionIsKnown(s.version)) {
    VtReportError("Invalid ASF version code %d.", s.version);
    VtReportError("Unable to write root.");
    return false;
  }
  out << ":root\n";
  if (s.version >= 2) {
    if (root.id > 0) out << "  id " << root.id << '\n';
    out << "  name " << root.name.chars() << '\n';
  }
  if (root.bodyMass > 0) {
    out << "  bodymass ";
    VaASFWriteFixed(out, 9, root.bodyMass);
    out << '\n';
  }
  // -FLT_MAX marks a value that was not given, so a centre of 0 is still written. The body mass
  // has no such mark and is left out at 0 or below.
  if (root.cofMass != -FLT_MAX) {
    out << "  cofmass ";
    VaASFWriteFixed(out, 9, root.cofMass);
    out << '\n';
  }
  out << "  axis ";
  VaASFWriteAxisOrder(out, root.axis);
  out << '\n';
  // Any count other than three means no rotation order, and the line is left out.
  if (root.rotOrder.count() == 3) {
    out << "  rotorder ";
    VaASFWriteAxisOrder(out, root.rotOrder);
    out << '\n';
  }
  // Always written: the reader needs the keyword, even for an empty list.
  out << "  order";
  VaASFWriteDofList(out, root.dofs);
  out << '\n';
  out << "  position ";
  for (int i = 0; i < 3; ++i) {
    if (i) out << ' ';
    writeLength(out, s, root.position[i]);
  }
  out << "\n  orientation ";
  VaASFWriteAngles(out, root.orientation, s);
  out << '\n';
  if (root.attributes.count()) {
    out << "  ";
    VaASFWriteAttributes(out, root.attributes);
    out << '\n';
  }
  if (s.version == 3) {
    // One component off by more than 0.0001 causes all of them to be written: 1, 1, 1.001 gives
    // the line, 1, 1, 1.00005 does not. The count is tested because the array may hold fewer than
    // three.
    bool differs = false;
    for (int i = 0; i < 3 && i < root.scale.count(); ++i)
      differs = differs || root.scale[i] - 1.0f > 0.0001f || 1.0f - root.scale[i] > 0.0001f;
    if (differs) {
      out << "  scale";
      for (int i = 0; i < 3 && i < root.scale.count(); ++i) {
        out << ' ';
        VaASFWriteFixed(out, 9, root.scale[i]);
      }
      out << '\n';
    }
  }
  if (root.constants.count()) {
    out << "  ";
    VaASFWriteConstants(out, root.constants);
    out << '\n';
  }
  if (out.fail() || VhErrorAddedSince(mark)) {
    VtReportError("Unable to write root.");
    return false;
  }
  return true;
}

// Writes one begin/end block. It pushes no summary message of its own; write adds that when the
// result is false.
bool VaASFWriteBone(const VaASFBone& bone, std::ostream& out, const VaASFSkeleton& s) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  out << "  begin\n";
  if (bone.id > 0) out << "    id " << bone.id << '\n';
  out << "    name " << bone.name.chars() << "\n    direction ";
  for (int i = 0; i < 3; ++i) {
    if (i) out << ' ';
    VaASFWriteFixed(out, 9, bone.direction[i]);
  }
  out << "\n    length ";
  writeLength(out, s, bone.length);
  out << "\n    axis ";
  VaASFWriteAngles(out, bone.axis, s);
  out << ' ';
  VaASFWriteAxisOrder(out, bone.axisOrder);
  out << '\n';
  if (bone.bodyMass > 0) {
    out << "    bodymass ";
    VaASFWriteFixed(out, 9, bone.bodyMass);
    out << '\n';
  }
  if (bone.cofMass != -FLT_MAX) {
    out << "    cofmass ";
    VaASFWriteFixed(out, 9, bone.cofMass);
    out << '\n';
  }
  if (bone.rotOrder.count() == 3) {
    out << "    rotorder ";
    VaASFWriteAxisOrder(out, bone.rotOrder);
    out << '\n';
  }
  // The flag has three states. It is written when it is set and differs from whether the bone has
  // a parent bone: false on a child bone appears in the text, true on it does not, and an unset
  // flag is left out.
  if (!bone.parentScaleCompensate.isNull() &&
      bone.parentScaleCompensate.value() != (bone.parentBone != nullptr))
    out << "    parent-scale-compensate " << (bone.parentScaleCompensate.value() ? "true\n" : "false\n");
  if (bone.dofs.count()) {
    out << "    dof";
    VaASFWriteDofList(out, bone.dofs);
    out << '\n';
    // Without this test the word "limits" could stand alone on an unfinished line, as the newlines
    // come from VaASFWriteLimits.
    if (bone.dofs.hasOwnLimits()) {
      out << "    limits";
      bool first = true;
      for (const VaASFDof* d : bone.dofs.entries) {
        if (d->limitsSource) continue;
        // Eleven blanks put each further pair under the first one, which follows four blanks,
        // "limits" and one more blank.
        out << (first ? " " : "           ");
        first = false;
        // Codes 4 to 6 are rotations and go out as angles; VaASFWriteLimits sorts the rest into
        // scales and lengths.
        VaASFWriteLimits(*d, out, d->dof >= 4 && d->dof <= 6, s);
      }
    }
  }
  if (bone.attributes.count()) {
    out << "    ";
    VaASFWriteAttributes(out, bone.attributes);
    out << '\n';
  }
  if (bone.constants.count()) {
    out << "    ";
    VaASFWriteConstants(out, bone.constants);
    out << '\n';
  }
  out << "  end\n";
  return !out.fail() && !VhErrorAddedSince(mark);
}

// Stops at the first part that fails, leaving what was already written in the stream. Callers that
// need all or nothing must discard the output, as the overload taking a path does.
bool VaASFSkeleton::write(std::ostream& out) const {
  if (!writeHeader(out)) {
    VtReportError("Unable to write header info.");
    return false;
  }
  for (const VaASFRoot* r : roots) {
    if (!VaASFWriteRoot(*r, out, *this)) {
      VtReportError("Unable to write root.");
      return false;
    }
  }
  if (bones.count()) {
    out << ":bonedata\n";
    for (const VaASFBone* b : bones) {
      if (!VaASFWriteBone(*b, out, *this)) {
        VtReportError("Unable to write bone.");
        return false;
      }
    }
  }
  out << ":hierarchy\n  begin\n";
  for (const VaASFRoot* r : roots) {
    out << "    " << r->name.chars();
    VtDArray<VaASFBone*> children;
    childBonesOfRoot(r->name, children);
    for (const VaASFBone* b : children) out << ' ' << b->name.chars();
    out << '\n';
    // Each bone with children gets one line: its name, then theirs. Its own name is held back
    // until the first child turns up, so leaf bones give no line. The test of parentRoot keeps
    // bones of another root for that root's pass.
    for (const VaASFBone* p : bones) {
      bool any = false;
      for (const VaASFBone* q : bones) {
        if (q->parentBone != p || q->parentRoot != r) continue;
        if (!any) out << "    " << p->name.chars();
        any = true;
        out << ' ' << q->name.chars();
      }
      if (any) out << '\n';
    }
  }
  out << "  end\n";
  if (failed(out, "Unable to write hierarchy.")) return false;
  const VtStr dataVariable = VtDataDirVariable();
  for (const VtPath& p : skinPaths) {
    // A path that would not read back as one word is written in quotes.
    const VtStr text = VtStrCollapseEnv(p.path, dataVariable);
    // Without quotes an empty path would leave ":skin" alone on its line, which is how the section
    // of skin blocks below begins.
    const bool quote = std::strpbrk(text.chars(), " \t\r\v\f()<>,#") != nullptr || text.isEmpty();
    out << ":skin " << (quote ? "\"" : "") << text.chars() << (quote ? "\"" : "") << '\n';
  }
  if (skins.count()) {
    out << ":skin\n";
    for (const VaASFSkin* s : skins) {
      if (!s) continue;
      out << "  begin\n    name " << s->name.chars() << '\n';
      if (!s->link.isNull()) out << "    link " << s->link.chars() << '\n';
      out << "    ";
      // The unit's own error is already pushed when this gives false; the message here adds which
      // section it was in.
      if (!VaASFWriteLengthUnit(s->units, out, "units")) {
        VtReportError("Unable to write skin section.");
        return false;
      }
      out << '\n';
      if (!s->prefixSource.isNull())
        out << "    prefix \"" << s->prefixSource.chars() << "\" \"" << s->prefixTarget.chars() << "\"\n";
      if (!s->suffixSource.isNull())
        out << "    suffix \"" << s->suffixSource.chars() << "\" \"" << s->suffixTarget.chars() << "\"\n";
      out << "    path \"" << VtStrCollapseEnv(s->path.path, dataVariable).chars() << "\"\n  end\n";
    }
  }
  return !failed(out, "Unable to write skin section.");
}

bool VaASFSkeleton::write(const char* path) const {
  if (!VtCheckWritable(path)) return false;
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  const VtExceptionHandler::Entry* mark = chain.newestEntry();
  VtCompOFStream out;
  out.open(path, chain);
  if (out.fail() || VhErrorAddedSince(mark)) {
    VtReportError("Unable to open '%s'.", path);
    return false;
  }
  bool ok = write(out);
  // Flushing brings out a failure of buffered data while the result can still be changed.
  out.flush();
  if (out.fail()) ok = false;
  // A failed stream is not committed: the old file stays.
  if (!ok) out.setstate(std::ios_base::failbit);
  // close stands first so that it also runs when ok is already false.
  ok = out.close() && ok;
  if (!ok) VtReportError("Unable to write '%s'.", path);
  return ok;
}

// A digest of the text that write would produce, so two skeletons that write alike have the same
// signature, and differences that never reach the text do not count.
VtStr VaASFSkeleton::signature() const {
  std::ostringstream text;
  // The chain is copied and put back, so errors pushed while writing here do not reach the caller.
  // The result of write is ignored and whatever text came out is digested.
  VtExceptionHandler aside = VtGlobalExceptionHandler();
  write(text);
  VtGlobalExceptionHandler() = aside;
  const std::string bytes = text.str();
  // FNV-1a over the whole text: every digest byte depends on every byte.
  uint64_t h = 1469598103934665603ULL;
  // The unsigned type keeps bytes of 0x80 and above from being sign-extended into the upper half
  // of h.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char result[17];
  std::memset(result, ' ', 16);
  result[16] = 0;
  static const char digits[] = "0123456789abcdef";
  // The highest byte comes first: 0x0123456789abcdef gives "0123456789abcdef". A text under eight
  // bytes would leave blanks at the end, but the header starts with ":version ", which is longer
  // than that.
  for (int i = 0; i < 8 && size_t(i) < bytes.size(); ++i) {
    const unsigned byte = unsigned(h >> (8 * (7 - i))) & 0xff;
    result[2 * i] = digits[byte >> 4];
    result[2 * i + 1] = digits[byte & 15];
  }
  return VtStr(result);
}

// Gives no result, so the caller has to check the stream and the error chain afterwards. Entries
// with a limitsSource are named in the dof line and skipped under limits.
void VaASFWriteDofListBlock(const VaASFDofList& list, std::ostream& out, const VaASFSkeleton& skeleton) {
  out << "  begin\n    name " << list.name.chars() << "\n    dof";
  VaASFWriteDofList(out, list);
  out << '\n';
  if (list.hasOwnLimits()) {
    out << "    limits ";
    bool first = true;
    for (const VaASFDof* d : list.entries) {
      if (d->limitsSource) continue;
      if (!first) out << "           ";
      first = false;
      VaASFWriteLimits(*d, out, d->dof >= 4 && d->dof <= 6, skeleton);
    }
  }
  out << "  end\n";
}

std::ostream& VaASFDumpBones(const VaASFSkeleton& skeleton, std::ostream& out) {
  out << "*** bone list ***\n";
  for (const VaASFBone* b : skeleton.bones) {
    if (b->name.isNull()) continue;
    out << "  Bone: " << b->name.chars() << "\n    id: ";
    if (b->id < 1)
      out << "none";
    else
      out << b->id;
    // The flush sends the address out before the parent is dereferenced, so it can be seen even if
    // that access crashes. Addresses change between runs, so two dumps do not compare equal as
    // text.
    out << "\n    parent: ptr = " << static_cast<const void*>(b->parentBone) << std::flush;
    if (b->parentBone) {
      out << " name = " << b->parentBone->name.chars() << " id = ";
      if (b->parentBone->id < 1)
        out << "none";
      else
        out << b->parentBone->id;
    }
    out << '\n';
  }
  out << "*** end ***\n";
  return out;
}
