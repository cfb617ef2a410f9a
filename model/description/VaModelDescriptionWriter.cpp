// The version-2 graphic model writer, whose output the reader reads back.
#include <cmath>
#include <ostream>

#include "capture/VhErrorScope.h"
#include "model/VaOwnedList.h"
#include "model/description/VaModelDataCache.h"
#include "model/description/VaModelDescription.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// A stream's error state stays set until it is cleared, so one check at the end of a section
// covers all the writes before it.
bool bad(const std::ostream& out) { return out.fail() || out.bad(); }

// The stream's default number form: six significant digits, no trailing zeros.
struct Num {
  // A negative zero is written as 0.
  explicit Num(float v) : value(double(v) + 0.0) {}
  // Adding +0.0 to -0.0 gives +0.0 and leaves other values unchanged, so no "-0" reaches the file.
  double value;
};
// Sets its own precision and clears any fixed or scientific mode, then restores both, so the
// output does not depend on how the caller set up the stream. 123.45678 comes out as 123.457 and
// 1234567 as 1.23457e+06.
std::ostream& operator<<(std::ostream& out, Num n) {
  const std::ios::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision(6);
  out.unsetf(std::ios::floatfield);
  out << n.value;
  out.flags(flags);
  out.precision(precision);
  return out;
}

struct Triple {
  explicit Triple(const VtPoint& q) : p(q) {}
  VtPoint p;
};
std::ostream& operator<<(std::ostream& out, Triple t) {
  return out << Num(t.p.x) << ' ' << Num(t.p.y) << ' ' << Num(t.p.z);
}

// Texture names, alpha override images and include file names all pass through here, so they are
// stored in the same form. A null path is returned as it is.
VtStr collapsed(const VtStr& path) {
  return path.isNull() ? path : VtStrPathToStore(path, VtDataDirVariable());
}

// Returns false so that callers can report and fail in a single return expression.
bool fileFailed() {
  VtReportError("Unable to write file.");
  return false;
}

bool writeCoordSystem(std::ostream& out, const VaMDCoordSystem& cs) {
  out << "  COORDINATE_SYSTEM {\n    TRANSLATION: " << Triple(cs.translation)
      << "\n    ROTATION: " << Num(cs.rotation.x) << ' ' << Num(cs.rotation.y) << ' ' << Num(cs.rotation.z);
  // Axis numbers 1 to 3 index the letters, so an order of 3, 1, 2 is written as " Z X Y" after the
  // angles. Other numbers write nothing, which keeps the index inside the string.
  for (int axis : cs.rotationOrder)
    if (axis >= 1 && axis <= 3) out << ' ' << "XYZ"[axis - 1];
  out << "\n  }\n";
  if (bad(out)) {
    VtReportError("Error writing file.");
    return false;
  }
  return true;
}

bool writeBody(std::ostream& out, const VaMDBody& b) {
  out << "BODY {\n  NAME: " << b.name.chars() << "\n";
  // A body without an id gets no ID line, which keeps it distinct from a body whose id is 0.
  if (!b.id.isNull()) out << "  ID: " << b.id.value() << "\n";
  if (!writeCoordSystem(out, b.coordSystem)) {
    // Each level adds its own message on the way out, so a failure here is reported first by the
    // coordinate system, then by this section, then by write() for the BODY.
    VtReportError("Unable to write COORDINATE_SYSTEM section.");
    return false;
  }
  out << "  PARENT_NAME: " << b.parentName.chars() << "\n}\n";
  return bad(out) ? fileFailed() : true;
}

// A value the reader refuses (beyond the float range) is never written.
bool writableValue(bool writable, const char* word) {
  if (!writable) VtReportError("Unable to write value for %s.", word);
  return writable;
}
// A null value counts as writable because its line is left out. The null test comes first, so
// value() is called on set values alone.
bool writableValue(const VtNullable<float>& v, const char* word) {
  return writableValue(v.isNull() || VtWritableFloats({v.value()}), word);
}
bool writableValue(const VtNullable<VtPoint>& v, const char* word) {
  return writableValue(v.isNull() || VtWritableFloats({v.value().x, v.value().y, v.value().z}), word);
}

bool writeMaterial(std::ostream& out, const VaMDMaterial& m) {
  const char* const words[4] = {"EMISSION", "AMBIENT", "DIFFUSE", "SPECULAR"};
  const VtNullable<VtPoint>* colours[4] = {&m.emission, &m.ambient, &m.diffuse, &m.specular};
  // All values are checked before the first character goes out, so a refused material leaves no
  // half-written section behind.
  for (int i = 0; i < 4; ++i)
    if (!writableValue(*colours[i], words[i])) return false;
  if (!writableValue(m.shininess, "SHININESS") || !writableValue(m.alpha, "ALPHA")) return false;
  out << "MATERIAL {\n  NAME: " << m.name.chars() << "\n";
  // Unset colours are skipped, not written as 0 0 0, which would be a real colour. The words and
  // colours arrays run in parallel and must keep the same order.
  for (int i = 0; i < 4; ++i)
    if (!colours[i]->isNull()) out << "  " << words[i] << ": " << Triple(colours[i]->value()) << "\n";
  if (!m.shininess.isNull()) out << "  SHININESS: " << Num(m.shininess.value()) << "\n";
  if (!m.alpha.isNull()) out << "  ALPHA: " << Num(m.alpha.value()) << "\n";
  for (const VaMDTexture& t : m.textures) {
    out << "  TEXTURE {\n    NAME: " << collapsed(t.name).chars() << "\n";
    if (!t.alphaOverrideImage.isNull())
      out << "    ALPHA_OVERRIDE_IMAGE: " << collapsed(t.alphaOverrideImage).chars() << "\n";
    // A unit of 0 is a unit too: leaving it out would read back as -1.
    if (t.unit >= 0) out << "    UNIT: " << t.unit << "\n";
    // Types other than 1 and 2 write no TYPE line.
    if (t.type == 1) out << "    TYPE: 2D_ENV\n";
    if (t.type == 2) out << "    TYPE: CUBE_ENV\n";
    out << "  }\n";
  }
  out << "}\n";
  return bad(out) ? fileFailed() : true;
}

bool writeSliderGroup(std::ostream& out, const VaMDSliderGroup& g) {
  out << "SLIDER_GROUP {\n  NAME: " << g.name.chars() << "\n  SLIDERS {\n";
  // One slider name goes on each line, in list order.
  for (const VtStr& s : g.sliders) out << "    " << s.chars() << "\n";
  out << "  }\n}\n";
  return bad(out) ? fileFailed() : true;
}

bool writeVertices(std::ostream& out, const VaMDVertices& v) {
  out << "VERTICES {\n";
  if (!v.name.isNull()) out << "  NAME: " << v.name.chars() << "\n";
  if (!v.coordinates.isEmpty()) {
    out << "  COORDINATES {\n";
    for (const VtPoint& p : v.coordinates) out << "    " << Triple(p) << "\n";
    out << "  }\n";
  }
  // The section is opened if either list has entries. Blend effects are written before flex
  // effects.
  if (v.effects.flex.count() || v.effects.blend.count()) {
    out << "  EFFECTS {\n";
    bool ok = true;
    VaForEach(v.effects.blend, [&](VaMDBlendVEffects* b) {
      // The callback cannot break out of VaForEach, so after a failure the shared ok flag turns
      // the remaining calls into no-ops, those of the flex loop included.
      if (!ok || !b) return;
      out << "    BLEND {\n      SLIDER_GROUP: " << b->sliderGroupName.chars()
          << "\n      SLIDER_NAME: " << b->sliderName.chars() << "\n      VECTORS {\n";
      // Each line holds the three vector components followed by the vertex index; the flex lines
      // below likewise put the weight before the index.
      for (const auto& x : b->vectors)
        out << "        " << Num(x.x) << ' ' << Num(x.y) << ' ' << Num(x.z) << ' ' << x.vertexIndex << "\n";
      out << "      }\n    }\n";
      if (bad(out)) {
        fileFailed();
        VtReportError("Unable to write BLEND effect.");
        ok = false;
      }
    });
    VaForEach(v.effects.flex, [&](VaMDFlexVEffects* f) {
      if (!ok || !f) return;
      out << "    FLEX {\n      BODY: " << f->bodyName.chars() << "\n      WEIGHTS {\n";
      for (const auto& w : f->weights) out << "        " << Num(w.weight) << ' ' << w.vertexIndex << "\n";
      out << "      }\n    }\n";
      if (bad(out)) {
        fileFailed();
        VtReportError("Unable to write FLEX effect.");
        ok = false;
      }
    });
    // Tested before the closing brace, so a failed effect ends the function with the section still
    // open.
    if (!ok) {
      VtReportError("Unable to write EFFECTS section.");
      return false;
    }
    out << "  }\n";
  }
  out << "}\n";
  return bad(out) ? fileFailed() : true;
}

// Element k covers indices from offsets[k] up to but not including offsets[k + 1], so offsets
// needs one entry more than count(). Offsets 0, 3, 7 give two lines, the first with three indices
// and the second with four.
void writeIndices(std::ostream& out, const VaMDIndexSet& s) {
  for (int k = 0; k < s.count(); ++k) {
    // Five spaces here plus the one written before each index make an indent of six.
    out << "     ";
    for (unsigned long i = s.offsets[k]; i < s.offsets[k + 1]; ++i) out << ' ' << s.indices[int(i)];
    out << "\n";
  }
}

// Uses the same offsets layout as writeIndices, but each entry is a pair: vertex 4 with texture
// coordinate 7 is written as 4/7.
void writeTexturedIndices(std::ostream& out, const VaMDVertexIndexSet& s) {
  for (int k = 0; k < s.count(); ++k) {
    out << "     ";
    for (unsigned long i = s.offsets[k]; i < s.offsets[k + 1]; ++i)
      out << ' ' << s.indices[int(i)].vertexIndex << '/' << s.indices[int(i)].textureIndex;
    out << "\n";
  }
}

bool writeGroup(std::ostream& out, const VaMDMaterialGroup& g, bool withBones) {
  out << "  MATERIAL_GROUP {\n";
  // A group read without a MATERIAL entry has none; an empty entry would
  // name a material "" that no material has.
  if (!g.materialName.isNull()) out << "    MATERIAL: " << g.materialName.chars() << "\n";
  // Bones are left out when the bodies are external, even if the group has some.
  if (withBones && !g.bones.isEmpty()) {
    out << "    BONES {\n";
    for (const VaMDBone& b : g.bones) out << "      " << Triple(b.first) << ' ' << Triple(b.second) << "\n";
    out << "    }\n";
  }
  // An empty set writes no section at all, so a group shows just the kinds of element it holds.
  auto plain = [&](const char* key, const VaMDIndexSet& s) {
    if (s.count() == 0) return;
    out << "    " << key << " {\n";
    writeIndices(out, s);
    out << "    }\n";
  };
  auto textured = [&](const char* key, const VaMDVertexIndexSet& s) {
    if (s.count() == 0) return;
    out << "    " << key << " {\n";
    writeTexturedIndices(out, s);
    out << "    }\n";
  };
  plain("POLYGONS", g.polygons);
  textured("TEXTURED_POLYGONS", g.texturedPolygons);
  plain("TRIANGLE_STRIPS", g.triangleStrips);
  textured("TEXTURED_TRIANGLE_STRIPS", g.texturedTriangleStrips);
  plain("LINES", g.lines);
  // The reader reads LINE_WIDTH; leaving it out would reset every width.
  if (g.lineWidth != 1) out << "    LINE_WIDTH: " << g.lineWidth << "\n";
  out << "  }\n";
  return bad(out) ? fileFailed() : true;
}

bool writeGeometry(std::ostream& out, const VaMDGeometry& g, bool bodiesExternal) {
  out << "GEOMETRY {\n  BODY: " << g.bodyName.chars() << "\n";
  if (!g.verticesName.isNull()) out << "  VERTICES: " << g.verticesName.chars() << "\n";
  if (!g.textureCoords.isEmpty()) {
    out << "  TEXTURE_COORDINATES {\n";
    for (const VaTextureCoords& c : g.textureCoords) out << "    " << Num(c.s) << ' ' << Num(c.t) << "\n";
    out << "  }\n";
  }
  bool ok = true;
  VaForEach(g.materialGroups, [&](VaMDMaterialGroup* grp) {
    if (!ok || !grp) return;
    // With external bodies a group without elements has nothing left to say, since its bones would
    // not be written either.
    if (bodiesExternal && !grp->hasElements()) return;
    if (!writeGroup(out, *grp, !bodiesExternal)) {
      VtReportError("Unable to write MATERIAL_GROUP section.");
      ok = false;
    }
  });
  // The failing group has already been reported; the caller adds the GEOMETRY message.
  if (!ok) return false;
  out << "}\n";
  return bad(out) ? fileFailed() : true;
}

}  // namespace

// Writes the header, the flags, the units and then the sections in a fixed order, stopping at the
// first section that fails. Whatever was written up to then stays in the stream, so the caller has
// to discard it on a false return.
bool VaModelDescription::write(std::ostream& out) const {
  out << "Vyr Graphic Model File\nv2.00\n";
  if (bad(out)) return fileFailed();
  // The flag goes with the omission further down: with external bodies no BODY section is written,
  // and materialsExternal does the same for MATERIAL.
  if (bodiesExternal) out << "BODIES: EXTERNAL\n";
  if (materialsExternal) out << "MATERIALS: EXTERNAL\n";
  // Written just when false; a true setting leaves no line.
  if (!combineVertexNormals) out << "COMBINE_VERTEX_NORMALS: false\n";
  out << "UNITS {\n  LENGTH: " << Num(lengthScale) << ' ' << lengthUnits.chars()
      << "\n  ANGLE: " << Num(angleScale) << ' ' << angleUnits.chars() << "\n}\n";
  if (bad(out)) return fileFailed();
  if (!bodiesExternal)
    for (const VaMDBody* b : bodies)
      if (b && !writeBody(out, *b)) {
        VtReportError("Unable to write BODY section.");
        return false;
      }
  if (!materialsExternal)
    for (const VaMDMaterial* m : materials)
      if (m && !writeMaterial(out, *m)) {
        VtReportError("Unable to write MATERIAL section.");
        return false;
      }
  for (const VaMDSliderGroup* g : sliderGroups)
    if (g && !writeSliderGroup(out, *g)) {
      VtReportError("Unable to write SLIDER_GROUP section.");
      return false;
    }
  for (const VaMDVertices* v : vertices)
    if (v && !writeVertices(out, *v)) {
      VtReportError("Unable to write VERTICES section.");
      return false;
    }
  for (const VaMDGeometry* g : geometries) {
    if (!g) continue;
    // Same rule as for groups in writeGeometry: with external bodies a geometry without elements
    // is dropped.
    if (bodiesExternal && !g->hasElements()) continue;
    if (!writeGeometry(out, *g, bodiesExternal)) {
      VtReportError("Unable to write GEOMETRY section.");
      return false;
    }
  }
  // Holds the includes not yet resolved. After resolveIncludes has merged them the list is empty,
  // and their content goes out in the sections above instead.
  for (const VaMDInclude* i : includes)
    if (i)
      out << "INCLUDE {\n  FILE_NAME: " << collapsed(i->fileName).chars()
          << "\n  BODY_ID_OFFSET: " << i->bodyIdOffset
          << "\n  BODY_NAME_SUFFIX: " << i->bodyNameSuffix.chars() << "\n}\n";
  // Pushes out buffered data first, so that a failure to write it shows in the check below.
  out.flush();
  return bad(out) ? fileFailed() : true;
}

bool VaModelDescription::writeFile(const char* path) const {
  // Starts from a clear handler, because the same handler is passed to open(). The mark then picks
  // up errors reported from here on, including those that leave the stream itself good.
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
  // Reached after a successful close, so a failed write does not store this description in the
  // cache.
  VaModelDataCache::storeInCurrent(VtStr(path), *this);
  return true;
}
