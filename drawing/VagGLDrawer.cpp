// The drawer of the animation library's classes: their drawing operations
// done with GL by the classes' own GL halves. Installed when the program
// starts, in every program that links the drawing library.
#include "animation/VagAnim.h"
#include "animation/VagBone.h"
#include "animation/VagDrawer.h"
#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/Vag_BodyElement.h"
#include "animation/Vag_BodyRenderElement.h"

// Forwards the drawing operations of animations, elements, bones, render elements and materials to
// the GL halves of those classes. It keeps no state, so one instance serves the whole program. A
// static initialiser at the end of the file installs that instance through VagDrawer::install, and
// from then on calls made through the VagDrawer interface arrive here. The overloads are picked by
// the static type of the argument, so an object handed over as a reference to a base class would
// get the base's drawing.
class VagGLDrawer : public VagDrawer {
 public:
  void draw(VagAnim& anim, bool pushMatrix) override { anim.drawGL(pushMatrix); }
  void drawAtFrame(VagAnim& anim, bool pushMatrix, int frame) override {
    anim.drawAtFrameGL(pushMatrix, frame);
  }
  void drawContents(VagAnim& anim, bool pushMatrix, bool transparentPass, bool depthOnlyPass,
                    bool hiddenPass) override {
    anim.drawContentsGL(pushMatrix, transparentPass, depthOnlyPass, hiddenPass);
  }
  void postDrawBody(VagAnim& anim, VagBody* body, VagBodyDrawContext* context, bool hasChildren) override {
    anim.postDrawBodyGL(body, context, hasChildren);
  }
  void drawOverlays(VagAnim& anim, bool pushMatrix) override { anim.drawOverlaysGL(pushMatrix); }
  bool preDrawBody(VagAnim& anim, VagBody* body, VagBodyDrawContext* context, VtCoordSystem* pose) override {
    return anim.preDrawBodyGL(body, context, pose);
  }
  void compileDisplayLists(VagAnim& anim, bool recursive) override { anim.compileDisplayListsGL(recursive); }
  void deleteDisplayLists(VagAnim& anim, bool recursive) override { anim.deleteDisplayListsGL(recursive); }

  void drawWhiteLoop(const Vag_VertexListElement& element) override { element.drawWhiteLoopGL(); }
  void drawSmooth(VagPolygon& element) override { element.drawSmoothGL(); }
  void drawFlat(VagPolygon& element) override { element.drawFlatGL(); }
  void drawSmooth(VagLine& element) override { element.drawSmoothGL(); }
  void drawFlat(VagLine& element) override { element.drawFlatGL(); }
  void drawSmooth(VagTMesh& element) override { element.drawSmoothGL(); }
  void drawFlat(VagTMesh& element) override { element.drawFlatGL(); }
  void drawSmooth(VagTexturedPolygon& element) override { element.drawSmoothGL(); }
  void drawFlat(VagTexturedPolygon& element) override { element.drawFlatGL(); }
  // One entry serves both shadings, as the strip code differs only in which normals it sends.
  void drawStrip(const VagTexturedTMesh& element, bool flat) override { element.drawStripGL(flat); }
  void drawSmooth(VagFlexiblePolygon& element) override { element.drawSmoothGL(); }
  void drawFlat(VagFlexiblePolygon& element) override { element.drawFlatGL(); }
  // override is both a parameter name and, after the parentheses, the specifier; the language
  // reserves the word only in the second place.
  void draw(VagBone& bone, const VtDArray<VagMaterial*>* perFace, VagMaterial* override) override {
    bone.drawGL(perFace, override);
  }
  void drawWire(VagBone& bone, const VtDArray<VagMaterial*>* perFace, VagMaterial* override) override {
    bone.drawWireGL(perFace, override);
  }
  void drawSmooth(VagBasicRenderElement& element, bool applyMaterial) override {
    element.drawSmoothGL(applyMaterial);
  }
  void drawFlat(VagBasicRenderElement& element) override { element.drawFlatGL(); }
  void drawSmooth(VagTMeshRenderElement& element, bool applyMaterial) override {
    element.drawSmoothGL(applyMaterial);
  }
  void drawFlat(VagTMeshRenderElement& element) override { element.drawFlatGL(); }
  void drawSmooth(VagPolyGroupRenderElement& element, bool applyMaterial) override {
    element.drawSmoothGL(applyMaterial);
  }
  void drawFlat(VagPolyGroupRenderElement& element) override { element.drawFlatGL(); }

  // VagUseMaterial asks for a build when a material without a plain colour has no display list
  // yet, so this can run in the middle of drawing.
  void build(VagMaterial& material) override { material.buildGL(); }
  void deleteDisplayList(VagMaterial& material) override { material.deleteDisplayListGL(); }
  // Takes no object because it calls a static function of the class.
  void endCurrentMaterial() override { VagMaterial::endCurrentGL(); }
};

namespace {

VagGLDrawer glDrawer;
// The comma expression runs install for its effect and yields true. Initialisers within one file
// run in order of definition, so glDrawer has to stay above this line. Across files the order is
// not fixed, so static initialisers elsewhere cannot count on the drawer being installed.
const bool glDrawerInstalled = (VagDrawer::install(&glDrawer), true);

}  // namespace

// Named by the library's link options, so that every program that links the
// drawing library has this drawer installed.
extern "C" const bool* const pvAnimationGLDrawer = &glDrawerInstalled;
