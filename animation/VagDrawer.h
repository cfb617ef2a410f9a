#pragma once
// The GL half of this library's classes. They hold a take's graphic model,
// its materials and animation and pose them without GL; where one
// of their virtual operations (or one their data code reaches) draws, it
// hands the work to the drawer that the drawing library installs when it is
// linked, so that a program that never draws links no GL at all (textures
// have a drawer of their own, from the graphics library: VgTextureDrawer). Each
// operation calls the class's own GL member of the same name with a GL
// suffix, defined in the drawing library.
#include "toolkit/math/VtCoordSystem.h"

class VagAnim;
class VagBody;
struct VagBodyDrawContext;
class VagBone;
class VagMaterial;
class VagPolygon;
class VagLine;
class VagTMesh;
class VagTexturedPolygon;
class VagTexturedTMesh;
class VagFlexiblePolygon;
class Vag_VertexListElement;
class VagBasicRenderElement;
class VagTMeshRenderElement;
class VagPolyGroupRenderElement;
template <class T>
class VtDArray;

class VagDrawer {
 public:
  virtual ~VagDrawer() = default;

  // The installed drawer; without one the program stops with the name of
  // the operation (a program without a display never draws).
  static VagDrawer& current(const char* operation);
  // Null when no drawing library is linked.
  static VagDrawer* installed() { return installed_; }
  static void install(VagDrawer* drawer) { installed_ = drawer; }

  // ---- Animations ----
  virtual void draw(VagAnim& anim, bool pushMatrix) = 0;
  virtual void drawAtFrame(VagAnim& anim, bool pushMatrix, int frame) = 0;
  virtual void drawContents(VagAnim& anim, bool pushMatrix, bool transparentPass, bool depthOnlyPass,
                            bool hiddenPass) = 0;
  virtual void postDrawBody(VagAnim& anim, VagBody* body, VagBodyDrawContext* context, bool hasChildren) = 0;
  virtual void drawOverlays(VagAnim& anim, bool pushMatrix) = 0;
  virtual bool preDrawBody(VagAnim& anim, VagBody* body, VagBodyDrawContext* context,
                           VtCoordSystem* pose) = 0;
  virtual void compileDisplayLists(VagAnim& anim, bool recursive) = 0;
  virtual void deleteDisplayLists(VagAnim& anim, bool recursive) = 0;

  // ---- Body elements ----
  virtual void drawWhiteLoop(const Vag_VertexListElement& element) = 0;
  virtual void drawSmooth(VagPolygon& element) = 0;
  virtual void drawFlat(VagPolygon& element) = 0;
  virtual void drawSmooth(VagLine& element) = 0;
  virtual void drawFlat(VagLine& element) = 0;
  virtual void drawSmooth(VagTMesh& element) = 0;
  virtual void drawFlat(VagTMesh& element) = 0;
  virtual void drawSmooth(VagTexturedPolygon& element) = 0;
  virtual void drawFlat(VagTexturedPolygon& element) = 0;
  virtual void drawStrip(const VagTexturedTMesh& element, bool flat) = 0;
  virtual void drawSmooth(VagFlexiblePolygon& element) = 0;
  virtual void drawFlat(VagFlexiblePolygon& element) = 0;
  virtual void draw(VagBone& bone, const VtDArray<VagMaterial*>* perFace, VagMaterial* override) = 0;
  virtual void drawWire(VagBone& bone, const VtDArray<VagMaterial*>* perFace, VagMaterial* override) = 0;
  virtual void drawSmooth(VagBasicRenderElement& element, bool applyMaterial) = 0;
  virtual void drawFlat(VagBasicRenderElement& element) = 0;
  virtual void drawSmooth(VagTMeshRenderElement& element, bool applyMaterial) = 0;
  virtual void drawFlat(VagTMeshRenderElement& element) = 0;
  virtual void drawSmooth(VagPolyGroupRenderElement& element, bool applyMaterial) = 0;
  virtual void drawFlat(VagPolyGroupRenderElement& element) = 0;

  // ---- Materials ----
  virtual void build(VagMaterial& material) = 0;
  virtual void deleteDisplayList(VagMaterial& material) = 0;
  virtual void endCurrentMaterial() = 0;

 private:
  static VagDrawer* installed_;
};
