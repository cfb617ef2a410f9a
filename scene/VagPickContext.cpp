/*
 * Runs one GL selection pick and turns the select buffer into hit flags and depths for the
 * registered bodies. Entries, hit flags and GL names share one index, so a name read from the
 * buffer leads straight to its entry. A pick goes through resetEntries, beginPick, registerBody
 * while drawing, endPick and then results.
 */
#include "scene/VagPickContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "graphics/VgGL.h"

int& VagSelectBufferSize() {
  static int size = 50000;
  return size;
}

VagPickContext& VagProgramPickContext() {
  static VagPickContext context;
  return context;
}

VagPickContext::VagPickContext() { entries.resize(kInitialEntries); }

VagPickContext::~VagPickContext() { delete[] selectBuffer; }

void VagPickContext::setRegionSize(float width, float height) {
  regionWidth = width;
  regionHeight = height;
}

void VagPickContext::resetEntries() {
  entries.resize(kInitialEntries);
  nextName = 0;
}

void VagPickContext::beginPick(float x, float y) {
  VgMatrixMode(VG_PROJECTION);
  VgGetCurrentMatrix(savedProjection);
  // Frees the buffer of a pick that was begun but not ended; otherwise the pointer is null and
  // this does nothing.
  delete[] selectBuffer;
  const int size = VagSelectBufferSize() > 0 ? VagSelectBufferSize() : 1;
  selectBuffer = new uint32_t[size]();
  glSelectBuffer(size, selectBuffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  // glLoadName needs a name on the stack to replace. This placeholder provides it, and markHits
  // ignores it.
  glPushName(0xFFFFFFFF);
  VgLoadIdentity();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The pick matrix must be multiplied in before the saved projection, so that it acts on clip
  // coordinates after the projection has been applied.
  gluPickMatrix(x, y, regionWidth, regionHeight, viewport);
  VgMultMatrix(savedProjection);
  VgMatrixMode(VG_MODELVIEW);
}

int VagPickContext::registerBody(VagBody* body) {
  if (nextName >= entries.count()) entries.resize(entries.count() + kGrowth);
  VagPickAnimBody& e = entries[nextName];
  e.anim = animStack.empty() ? nullptr : animStack.back();
  e.body = body;
  e.depth = FLT_MAX;
  return nextName++;
}

void VagPickContext::endPick() {
  const int hits = glRenderMode(GL_RENDER);
  VgMatrixMode(VG_PROJECTION);
  VgLoadMatrix(savedProjection);
  VgMatrixMode(VG_MODELVIEW);
  // Drops the unused tail, so that the flags made in markHits cover just the bodies of this pick.
  entries.resize(nextName);
  markHits(selectBuffer, VagSelectBufferSize(), hits);
  delete[] selectBuffer;
  selectBuffer = nullptr;
}

void VagPickContext::markHits(const uint32_t* buffer, int size, int hits) {
  hitFlags.clear();
  hitFlags.setCount(entries.count(), 0);
  hitCount = 0;
  if (!buffer) return;
  int at = 0;
  // A negative count (an overflowed buffer) marks nothing.
  for (int r = 0; r < hits; ++r) {
    if (size - at < 3) return;
    // A record is the name count, the least and greatest depth, then the names; with one name it
    // takes four words.
    const uint32_t names = buffer[at];
    const uint32_t z1 = buffer[at + 1];
    // Comparing with the words left, instead of adding names to the position, cannot overflow on a
    // huge count.
    if (names > uint32_t(size - at - 3)) return;
    at += 3;
    for (uint32_t k = 0; k < names; ++k, ++at) {
      const uint32_t name = buffer[at];
      if (name == 0xFFFFFFFF || name >= uint32_t(nextName) || int(name) >= entries.count()) continue;
      ++hitCount;
      hitFlags[int(name)] = 1;
      // Select depths span the whole unsigned range, so 0x80000000 becomes 0.5.
      entries[int(name)].depth = float(double(z1) / 4294967296.0);
    }
  }
}

void VagPickContext::results(VtDArray<VagPickAnimBody>& out) const {
  out.clear();
  for (int i = 0; i < entries.count() && i < hitFlags.count(); ++i)
    if (hitFlags[i]) out.append(entries[i]);
}
