// The graphic model file: the header, the version-1 letter records with
// their checks and error context, the version-1 writer, and the hand-over
// of version 2 to the model description.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <vector>

#include "capture/VhErrorScope.h"
#include "model/VaGraphicModelData.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

namespace {

const char* const kMagic = "Vyr Graphic Model File";

bool bad(const std::ios& s) { return s.fail() || s.bad(); }

// Guards table lookups with ids taken from a file, which may be negative, too large or point at an
// empty slot.
bool slotFilled(const VtDArray<VaBody*>& bodies, int id) {
  return id >= 0 && id < bodies.count() && bodies[id];
}

}  // namespace

// ---------------------------------------------------------------------------
// Header

bool VaGraphicModelData::checkHeader(std::istream& in, float* version) {
  // The first line, at most 79 characters up to its line break.
  std::string line;
  // Reads byte by byte so that the stream stops right after the line break, where the version tag
  // follows. An 80th character before the break is an error; end of file is one only if nothing
  // was read.
  for (;;) {
    const int c = in.get();
    if (c == '\n') break;
    if (c == EOF || line.size() == 79) {
      if (c == EOF && !line.empty()) break;
      VtReportError("Unable to read from file.");
      return false;
    }
    line += char(c);
  }
  // Any leading part of the magic passes (the empty line too).
  const size_t n = line.size();
  // The magic has 22 characters. A full line that also ends in a carriage return has 23 and is
  // refused by the length test.
  if (n > std::strlen(kMagic) || std::strncmp(line.c_str(), kMagic, n) != 0) {
    VtReportError("Invalid datafile type.");
    return false;
  }
  double v = 0;
  if (!VtReadVersionTag(in, v)) return false;
  if (v > 2.0 || v < 1.0) {
    VtReportError("Unsupported datafile version %.2f. Application supports versions %.2f through %.2f.", v,
                  1.0, 2.0);
    return false;
  }
  if (version) *version = float(v);
  return true;
}

bool VaGraphicModelData::checkFileHeader(const char* path, float* version) {
  VtCompIFStream in;
  in.open(VtStr(path), VtGlobalExceptionHandler());
  if (!in.good()) {
    VtReportError("Unable to open '%s'.", path);
    return false;
  }
  const bool ok = checkHeader(in, version);
  char buffer[1024];
  // If the data comes through a pipe, the rest is read and thrown away, so that the process at the
  // other end can finish instead of meeting a closed pipe. The gcount test keeps the loop going
  // after a short last block: 1500 bytes come as 1024, then 476 with a failed read, then 0.
  if (!in.pipePath().isNull())
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    }
  in.close();
  return ok;
}

// ---------------------------------------------------------------------------
// Reading

bool VaGraphicModelData::readFile(const char* path) {
  VtGlobalExceptionHandler().clear();
  VhErrorMark mark;
  VtCompIFStream in;
  in.open(VtStr(path), VtGlobalExceptionHandler());
  if (mark.errorSince()) return false;
  if (!in.good()) {
    VtReportError("Unable to open '%s'.", path);
    return false;
  }
  // A bare file name has no directory part, so the current directory is used for it.
  VtStr directory = VtDirName(VtStr(path));
  if (directory.isNull()) directory = ".";
  // The unnamed fourth argument just selects the overload that leaves the error chain alone. The
  // result is not used, because the mark set above also records errors reported inside the call.
  readStream(in, directory, VtStr(path), false);
  in.close();
  if (mark.errorSince()) {
    clear();
    VtReportError("Unable to read '%s'.", path);
    return false;
  }
  return true;
}

bool VaGraphicModelData::readStream(std::istream& in, const VtStr& directory, const VtStr& fileName) {
  VtGlobalExceptionHandler().clear();
  return readStream(in, directory, fileName, false);
}

bool VaGraphicModelData::readStream(std::istream& in, const VtStr& directory) {
  return readStream(in, directory, VtStr());
}

// The shared path of the other overloads and readFile. The model is emptied before the header is
// looked at, so its old content is lost even if the header is refused, and it is emptied again
// after an error.
bool VaGraphicModelData::readStream(std::istream& in, const VtStr& directory, const VtStr& fileName, bool) {
  VhErrorMark mark;
  clear();
  float version = 0;
  if (!checkHeader(in, &version)) {
    VtReportError("File is not a valid %s.", kMagic);
    return false;
  }
  fileVersion = version;
  if (version >= 2.0f) {
    VaModelDescription d;
    if (d.readContinuing(in, directory, true, fileName)) d.toGraphicModel(*this);
  } else {
    read(in);
  }
  if (mark.errorSince()) {
    clear();
    return false;
  }
  return true;
}

namespace {

// Writes a record into text for the error context, keeping the chain as it was.
std::string recordText(const std::function<void(std::ostream&)>& write) {
  // The record's write function may report errors of its own. The chain is saved, cleared and put
  // back, so that the messages already collected for the failed read survive unchanged.
  VtExceptionHandler saved(VtGlobalExceptionHandler());
  VtGlobalExceptionHandler().clear();
  VtOSStream out;
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  write(out);
  VtGlobalExceptionHandler() = saved;
  std::string text(out.str());
  size_t pos = 0;
  // Moves pos behind the fifth line break. A text of seven lines keeps its first five and gets the
  // note; one of exactly five lines leaves pos at the end and stays whole.
  for (int i = 0; i < 5 && pos != std::string::npos; ++i) {
    pos = text.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  if (pos != std::string::npos && pos < text.size())
    text = text.substr(0, pos) + "(subsequent lines omitted)\n";
  return text;
}

}  // namespace

// Reads letter-tagged records until the end of the data, the first error or a cancel. A record is
// checked before the model takes it over, and until then each failing branch has to delete it.
// Bodies and materials must precede the elements that name them, while a parent body may come
// later, because parents are linked after the loop.
bool VaGraphicModelData::read(std::istream& in) {
  VhErrorMark mark;
  auto* root = new VaBody;
  root->setId(0);
  root->setParentId(-1);
  root->setName("ReferenceSystemZero");
  bodies.clear();
  bodies.setCount(50, nullptr);
  // The reference body is made here and not read. Elements may therefore name body 0 without a
  // record for it, and a body record with id 0 is refused as a duplicate.
  bodies[0] = root;
  int highest = 0, records = 0;
  bool clearAtEnd = false;
  std::function<void(std::ostream&)> lastWriter;
  bool haveLast = false;

  auto materialKnown = [this](int id) { return materialById(id) != nullptr; };
  auto fail = [](const char* format, auto... args) { VtReportError(format, args...); };

  for (;;) {
    char letter;
    bool swapped = false;
    in >> letter;
    if (in && letter == 'S') {
      // "S" is a prefix to the record that follows. The flag is used by the polygon case below.
      swapped = true;
      in >> letter;
    }
    // Running out of data sets both eof and fail and is the normal end of the loop. A failure
    // without eof is a real read error.
    if (in.eof() && !in) break;
    if (!in) {
      VtReportError("Error reading file.");
      return false;
    }
    std::function<void(std::ostream&)> writer;
    switch (letter) {
      case '#':
        in.ignore(80, '\n');
        break;
      case 'S':  // "S" "S": a record that does nothing
        break;
      case 'V':
        std::cerr << "Unsupported Obj type 'V'" << std::endl;
        break;
      case 'X': {
        // The rest of the letter's line, whole.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        auto* b = new VaBody;
        b->read(in);
        // The mark dates from the start of read, but the loop ends at the first error, so an error
        // seen here belongs to this record. The same holds for the checks in the other cases.
        if (mark.errorSince()) {
          delete b;
          VtReportError("Unable to read body data.");
          break;
        }
        const int id = b->id();
        if (id < 0 || id > VaMaxBodyId) {
          delete b;
          VtReportError("Body id %d is outside the range 0 to %d.", id, VaMaxBodyId);
          break;
        }
        if (id >= bodies.count()) {
          // Adds spare slots so that rising ids do not resize the table each time: id 60 with 50
          // slots gives 110. The unused ones are cut off after the loop.
          const int grown = bodies.count() + 50 > id + 50 ? bodies.count() + 50 : id + 50;
          bodies.setCount(grown, nullptr);
        }
        if (bodies[id]) {
          delete b;
          VtReportError("Duplicate body id %d.", id);
          break;
        }
        VtStr name = b->name();
        name.replaceAll(" ", "_");
        // Models are saved in the version-2 form, whose names hold only
        // printable characters and cannot end in a backslash (it would
        // continue the line).
        bool printable = name.isEmpty() || name.chars()[name.length() - 1] != '\\';
        // The casts to unsigned char are needed because isalnum and ispunct are undefined for
        // negative values, which a plain char may hold.
        for (const char* c = name.chars(); printable && *c; ++c)
          printable =
              std::isalnum(static_cast<unsigned char>(*c)) || std::ispunct(static_cast<unsigned char>(*c));
        if (!printable) {
          VtReportErrorStr("Body name \"" + name + "\" has invalid characters.");
          delete b;
          break;
        }
        b->setName(name);
        bodies[id] = b;
        if (id > highest) highest = id;
        // Holds a bare pointer and runs only if a later record fails. That is valid because the
        // model keeps the record until clear(), which comes after the loop.
        writer = [b](std::ostream& out) { b->write(out); };
        break;
      }
      case 'M': {
        auto* m = new VaMaterial;
        m->fileVersion = fileVersion;
        m->read(in);
        if (mark.errorSince()) {
          delete m;
          VtReportError("Unable to read material data.");
          break;
        }
        if (materialKnown(m->id)) {
          // The id is saved for the message because the material is deleted before the report.
          const int id = m->id;
          delete m;
          fail("Duplicate material id %d.", id);
          break;
        }
        materials.append(m);
        writer = [m](std::ostream& out) { m->write(out); };
        break;
      }
      case 'G': {
        auto* g = new VaLightingModel;
        g->read(in);
        if (mark.errorSince()) {
          delete g;
          VtReportError("Unable to read lighting model data.");
          break;
        }
        lightingModels.append(g);
        writer = [g](std::ostream& out) { g->write(out); };
        break;
      }
      case 'I': {
        auto* l = new VaLight;
        l->read(in);
        if (mark.errorSince()) {
          delete l;
          VtReportError("Unable to read light data.");
          break;
        }
        lights.append(l);
        writer = [l](std::ostream& out) { l->write(out); };
        break;
      }
      case 'B': {
        auto* b = new VaBone;
        b->read(in);
        if (mark.errorSince()) {
          delete b;
          VtReportError("Unable to read bone data.");
          break;
        }
        if (!slotFilled(bodies, b->bodyId)) {
          fail("Bone has an unspecified body id (%d).", b->bodyId);
          delete b;
          break;
        }
        if (!materialKnown(b->materialId)) {
          fail("Bone of body id (%d) uses an unspecified material id (%d).", b->bodyId, b->materialId);
          delete b;
          break;
        }
        bones.append(b);
        bodies[b->bodyId]->addBone(b);
        writer = [b](std::ostream& out) { b->write(out); };
        break;
      }
      case 'F':
      case 'P': {
        const bool textured = letter == 'P';
        if (textured && fileVersion < 1.10f) {
          fail(
              "The datafile version (%.2f) does not supporttextured polygons.  Support for textured polygons "
              "beganwith version 1.10.",
              double(fileVersion));
          break;
        }
        // Both kinds are handled through the base pointer up to the point where they are stored;
        // the textured one is then cast back to reach its own lists.
        VaPolygon* p = textured ? new VaTexturedPolygon : new VaPolygon;
        // Set before read, since the "S" prefix has already been consumed and read cannot see it.
        p->swapFlag = swapped ? 1 : 0;
        p->read(in);
        const char* kind = textured ? "Textured Polygon" : "Polygon";
        if (mark.errorSince()) {
          delete p;
          VtReportError(textured ? "Unable to read textured polygon data." : "Unable to read polygon data.");
          break;
        }
        if (!slotFilled(bodies, p->bodyId)) {
          fail("%s has an undefined body id (%d).", kind, p->bodyId);
          delete p;
          break;
        }
        if (!materialKnown(p->materialId)) {
          fail("%s has an undefined material id (%d).", kind, p->materialId);
          delete p;
          break;
        }
        if (!textured) {
          bool undefined = false;
          int missing = 0;
          // Finds the first flex2 effect whose body has not been read yet. Its id is copied to
          // missing, so the message does not depend on the polygon.
          for (const VaVertex& v : p->vertices)
            for (Va_VertexEffect* e : v.effects)
              if (!undefined && e && e->type == VA_FLEX2_EFFECT &&
                  !slotFilled(bodies, static_cast<VaVertexFlex2Effect*>(e)->bodyId)) {
                undefined = true;
                missing = static_cast<VaVertexFlex2Effect*>(e)->bodyId;
              }
          if (undefined) {
            fail("Polygon has a flex2 vertex effect that references an undefined body. (%d)", missing);
            clearAtEnd = true;
            delete p;
            break;
          }
        }
        if (textured) {
          auto* tp = static_cast<VaTexturedPolygon*>(p);
          texturedPolygons.append(tp);
          bodies[p->bodyId]->addTexturedPolygon(tp);
        } else {
          polygons.append(p);
          bodies[p->bodyId]->addPolygon(p);
        }
        writer = [p](std::ostream& out) { p->write(out); };
        break;
      }
      case 'T':
      case 't': {
        const bool textured = letter == 't';
        if (fileVersion < 1.20f) {
          fail(textured ? "The datafile version (%.2f) does not supporttextured triangle meshes.  Support "
                          "for triangle "
                          "meshes beganwith version 1.20."
                        : "The datafile version (%.2f) does not supporttriangle meshes.  Support for "
                          "triangle meshes "
                          "beganwith version 1.20.",
               double(fileVersion));
          break;
        }
        const char* kind = textured ? "Textured triangle mesh" : "Triangle mesh";
        VaTMesh* m = textured ? new VaTexturedTMesh : new VaTMesh;
        if (textured)
          static_cast<VaTexturedTMesh*>(m)->read(in);
        else
          m->read(in);
        // Reading and deleting go through the mesh's exact type here, unlike the polygons above,
        // so each refusal has to use destroy instead of a plain delete.
        auto destroy = [textured](VaTMesh* x) {
          if (textured)
            delete static_cast<VaTexturedTMesh*>(x);
          else
            delete x;
        };
        if (mark.errorSince()) {
          destroy(m);
          VtReportError(textured ? "Unable to read textured triangle mesh data."
                                 : "Unable to read triangle mesh data.");
          break;
        }
        if (!slotFilled(bodies, m->bodyId)) {
          fail("%s has an undefined body id (%d).", kind, m->bodyId);
          destroy(m);
          break;
        }
        if (!materialKnown(m->materialId)) {
          fail("%s has an undefined material id (%d).", kind, m->materialId);
          destroy(m);
          break;
        }
        if (textured) {
          auto* tm = static_cast<VaTexturedTMesh*>(m);
          texturedTMeshes.append(tm);
          bodies[m->bodyId]->addTexturedTMesh(tm);
          writer = [tm](std::ostream& out) { tm->write(out); };
        } else {
          tMeshes.append(m);
          bodies[m->bodyId]->addTMesh(m);
          writer = [m](std::ostream& out) { m->write(out); };
        }
        break;
      }
      case 'f': {
        auto* f = new VaFlexiblePolygon;
        f->read(in);
        if (mark.errorSince()) {
          delete f;
          VtReportError("Unable to read flexible polygon data.");
          break;
        }
        if (!slotFilled(bodies, f->bodyId)) {
          fail("Flexible Polygon has an undefined body id (%d).", f->bodyId);
          delete f;
          break;
        }
        if (!materialKnown(f->materialId)) {
          fail("Flexible Polygon has an undefined material id (%d).", f->materialId);
          delete f;
          break;
        }
        flexiblePolygons.append(f);
        bodies[f->bodyId]->addFlexiblePolygon(f);
        writer = [f](std::ostream& out) { f->write(out); };
        break;
      }
      case 'm': {
        auto* m = new VaMuscle;
        m->read(in);
        if (mark.errorSince()) {
          delete m;
          VtReportError("Unable to read muscle data.");
          break;
        }
        muscles.append(m);
        writer = [m](std::ostream& out) { m->write(out); };
        break;
      }
      default:
        VtReportError("Unknown object type '%c'.", letter);
        break;
    }
    // An error in any case ends up here, since the breaks above only leave the switch. The message
    // then shows the last good record, so that the place in the file can be found; for the very
    // first record there is none.
    if (mark.errorSince()) {
      if (records == 0) {
        VtReportError("Unable to read first object from file.");
      } else {
        const std::string text = haveLast ? recordText(lastWriter) : std::string();
        VtGlobalExceptionHandler().appendLine("\nThe last successfully read object was:\n%s", text.c_str());
      }
      break;
    }
    // These letters store nothing and have no writer. They also forget the record before them, so
    // an error right after a comment shows an empty text as context.
    if (letter == '#' || letter == 'S' || letter == 'V') {
      haveLast = false;
    } else {
      lastWriter = writer;
      haveLast = true;
    }
    // Asks for a cancel at records 40, 80 and so on. A cancel drops what was read so far.
    if (++records % 40 == 0 && VtCheckCanceled()) {
      clearAtEnd = true;
      break;
    }
  }

  // Cuts off the spare slots: with ids 0, 3 and 7 the table ends up with 8. This and the linking
  // below also run after an error; the model is emptied at the end in that case.
  bodies.setCount(highest + 1);
  _linkParents();
  // Starts at 1 because the reference body has no parent. A body whose parent was not found is
  // passed over here and reported by the check below.
  for (int i = 1; i < bodies.count(); ++i)
    if (bodies[i] && bodies[i]->parent()) bodies[i]->parent()->addChild(bodies[i]);
  for (VaBody* b : bodies)
    if (b) b->trimLists();
  if (!mark.errorSince()) {
    // Only bodies below the reference body are written, so a parent that is
    // missing, loops or lies too deep would not read back after a save.
    std::vector<int> depth(size_t(bodies.count()), -1);
    depth[0] = 0;
    for (int i = 1; i < bodies.count() && !mark.errorSince(); ++i) {
      if (!bodies[i]) continue;
      std::vector<int> walk;
      int j = i;
      while (j > 0 && depth[size_t(j)] < 0) {
        const int p = bodies[j]->parentId();
        if (p < 0) {
          VtReportError("Body %d has an invalid parent id.", j);
          break;
        }
        if (!slotFilled(bodies, p)) {
          VtReportError("Could not find parent body %d for child body %d.", p, j);
          break;
        }
        walk.push_back(j);
        if (int(walk.size()) > VaMaxBodyDepth + 1 || (int(walk.size()) > bodies.count())) {
          VtReportError("Body %d is its own ancestor or lies more than %d levels below the reference body.",
                        i, VaMaxBodyDepth);
          break;
        }
        j = p;
        // Meeting a body already in the walk means a loop. With 2 below 4 and 4 below 2, walk is
        // [2, 4] when j returns to 2. A body that is its own parent is caught after one step.
        if (std::find(walk.begin(), walk.end(), j) != walk.end()) {
          VtReportError("Body %d is its own ancestor or lies more than %d levels below the reference body.",
                        i, VaMaxBodyDepth);
          break;
        }
      }
      // Has to come before the levels are filled in, because after an error j may be a body whose
      // level is still -1.
      if (mark.errorSince()) break;
      int d = depth[size_t(j)];
      for (auto it = walk.rbegin(); it != walk.rend(); ++it) depth[size_t(*it)] = ++d;
      // The length test inside the walk is not enough, since a short walk may join a branch that
      // is already deep. This tests the full level of body i.
      if (d > VaMaxBodyDepth) {
        VtReportError("Body %d is its own ancestor or lies more than %d levels below the reference body.", i,
                      VaMaxBodyDepth);
        break;
      }
    }
  }
  if (clearAtEnd || mark.errorSince()) {
    clear();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Writes the tree depth first, each parent before its children. The starting body itself is not
// written, because read makes the reference body on its own. Once ok is false, the loops on the
// outer levels stop as well.
void writeBodyTree(const VaBody& b, std::ostream& out, bool& ok) {
  for (int i = 0; i < b.numChildren() && ok; ++i) {
    const VaBody* c = b.child(i);
    if (!c) continue;
    c->write(out);
    if (VtHasError()) {
      VtReportError("Unable to write body.");
      ok = false;
      return;
    }
    writeBodyTree(*c, out, ok);
  }
}

template <class T, class W>
void writeGroup(const T& items, W write, const char* failure) {
  // Null entries are skipped. A failure ends this group with one message; write still goes on to
  // the next group and takes its result from the mark.
  for (auto* e : items) {
    if (!e) continue;
    write(e);
    if (VtHasError()) {
      VtReportError("%s", failure);
      return;
    }
  }
}

}  // namespace

bool VaGraphicModelData::write(std::ostream& out) const {
  VhErrorMark mark;
  out << kMagic << "\n";
  out.flush();
  if (bad(out)) {
    VtReportError("Unable to write header id.");
    return false;
  }
  // Fixed notation with precision 2 gives "v1.30", which is high enough for the textured polygons
  // and triangle meshes that read checks by version. The precision is then restored, while fixed
  // notation stays on for the records.
  out.setf(std::ios::fixed, std::ios::floatfield);
  const std::streamsize precision = out.precision(2);
  out << "v" << 1.3 << "\n";
  out.precision(precision);
  if (bad(out)) {
    VtReportError("Unable to write header version.");
    return false;
  }
  // Bodies and materials go out before the elements, because read refuses an element whose body or
  // material it has not met yet.
  if (bodies.count() > 0 && bodies[0]) {
    bool ok = true;
    writeBodyTree(*bodies[0], out, ok);
  }
  std::vector<VaMaterial*> ms;
  VaForEach(materials, [&](VaMaterial* m) { ms.push_back(m); });
  writeGroup(
      ms, [&](VaMaterial* m) { m->write(out); }, "Unable to write material.");
  std::vector<VaLightingModel*> lms;
  VaForEach(lightingModels, [&](VaLightingModel* m) { lms.push_back(m); });
  writeGroup(
      lms, [&](VaLightingModel* m) { m->write(out); }, "Unable to write lighting model.");
  std::vector<VaLight*> ls;
  VaForEach(lights, [&](VaLight* l) { ls.push_back(l); });
  writeGroup(
      ls, [&](VaLight* l) { l->write(out); }, "Unable to write light.");
  writeGroup(
      bones, [&](VaBone* b) { b->write(out); }, "Unable to write bone data.");
  writeGroup(
      tMeshes, [&](VaTMesh* m) { m->write(out); }, "Unable to write triangle mesh.");
  writeGroup(
      texturedTMeshes, [&](VaTexturedTMesh* m) { m->write(out); }, "Unable to write textured triangle mesh.");
  writeGroup(
      polygons, [&](VaPolygon* p) { p->write(out); }, "Unable to write polygon.");
  writeGroup(
      texturedPolygons, [&](VaTexturedPolygon* p) { p->write(out); }, "Unable to write textured polygon.");
  writeGroup(
      flexiblePolygons, [&](VaFlexiblePolygon* f) { f->write(out); }, "Unable to write flexible polygon.");
  writeGroup(
      muscles, [&](VaMuscle* m) { m->write(out); }, "Unable to write muscle.");
  // Write failures can hide in the stream's buffer until it is flushed. The message is added only
  // if nothing has been reported so far.
  out.flush();
  if (bad(out) && !mark.errorSince()) VtReportError("Unable to write file.");
  return !mark.errorSince();
}

// Clears the global error chain before it starts. The order in the last test matters: close is
// called only after write succeeded.
bool VaGraphicModelData::writeFile(const char* path) const {
  VtGlobalExceptionHandler().clear();
  VhErrorMark mark;
  VtCompOFStream out;
  out.open(VtStr(path), VtGlobalExceptionHandler());
  if (!out.good() || mark.errorSince()) {
    VtReportError("Unable to open '%s'.", path);
    return false;
  }
  // The temporary file replaces the old one only when every write and the
  // close succeeded.
  if (!write(out) || !out.close() || mark.errorSince()) {
    VtReportError("Unable to write '%s'.", path);
    return false;
  }
  return true;
}

// The chain is cleared first, so an error found after the conversion comes from the conversion. No
// file is touched if it fails.
bool VaGraphicModelData::writeVersion2File(const char* path) const {
  VtGlobalExceptionHandler().clear();
  VaModelDescription d;
  d.fromGraphicModel(*this, true);
  if (VtHasError()) {
    VtReportError("Unable to convert to vyr format v2.0.");
    return false;
  }
  return d.writeFile(path);
}

// ---------------------------------------------------------------------------
// Body tables

bool VaBodyObjTable::readFile(const char* path) {
  // The model is a temporary that is destroyed on return, so the table must not keep pointers into
  // it after copyBodyObjects.
  VaGraphicModelData model;
  if (!model.readFile(path)) return false;
  model.copyBodyObjects(*this);
  return !VtHasError();
}

bool VaBodyObjTable::read(std::istream& in) {
  VaGraphicModelData model;
  // This overload clears pending errors before it reads, so the final VtHasError does not see
  // errors from before the call.
  if (!model.readStream(in, VtStr())) return false;
  model.copyBodyObjects(*this);
  return !VtHasError();
}
