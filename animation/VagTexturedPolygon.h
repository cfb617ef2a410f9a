#pragma once
// Textured polygons and strips carry one texture coordinate per vertex (the
// material binds the textures); a textured polygon flagged to face the
// viewer turns about its own vertical axis when drawn smooth, so that a flat
// picture stays readable from any side. The flexible polygon is an abstract
// polygon over flexible vertices.
#include "animation/Vag_BodyElement.h"
#include "model/VaPolygon.h"

class VaTexturedPolygon;
class VaTexturedTMesh;

class VagTexturedPolygon : public VagPolygon {
 public:
  VagTexturedPolygon() : VagPolygon(VAG_TEXTURED_POLYGON) {}
  // Shares the polygon's vertices; no coordinates.
  explicit VagTexturedPolygon(const VagPolygon& polygon) : VagPolygon(polygon, VAG_TEXTURED_POLYGON) {}
  VagTexturedPolygon(const VagTexturedPolygon& other)
      : VagPolygon(other, other.kind), texCoords(other.texCoords), transparent(other.transparent) {}

  void buildFromModel(const VaTexturedPolygon& model, VtSortedSet& vertexSet,
                      const VtArray<VagSliderGroup*>& groups);
  // One entry per vertex from the first entries given; entries the array
  // lacks are (0, 0).
  void setTexCoords(const VtArray<VaTextureCoords>& coords);
  // The (s, t) pair of vertex i, (0, 0) when it has none.
  const float* texCoordAt(int i) const;
  // transparent set when a texel of alpha 254 or less of one of the
  // material's 2-D textures has its centre inside the polygon (texture
  // coordinates wrap); only for a material with texture alpha.
  void updateTransparency();

  void drawSmooth() override;
  void drawFlat() override;
  void drawSmoothUntextured() override { VagPolygon::drawSmooth(); }
  void reverse() override;
  // The drawing library's halves of drawSmooth and drawFlat.
  void drawSmoothGL();
  void drawFlatGL();

  VtDArray<VaTextureCoords> texCoords;  // empty when none were given
  bool transparent = false;
};

class VagTexturedTMesh : public VagTMesh {
 public:
  VagTexturedTMesh() : VagTMesh(VAG_TEXTURED_TMESH) {}
  explicit VagTexturedTMesh(const VagTMesh& mesh) : VagTMesh(mesh, VAG_TEXTURED_TMESH) {}
  VagTexturedTMesh(const VagTexturedTMesh& other)
      : VagTMesh(other, other.kind), texCoords(other.texCoords), transparent(other.transparent) {}

  void buildFromModel(const VaTexturedTMesh& model, VtSortedSet& vertexSet,
                      const VtArray<VagSliderGroup*>& groups);
  void setTexCoords(const VtArray<VaTextureCoords>& coords);
  const float* texCoordAt(int i) const;
  // One textured triangle per strip triangle, appended; the caller owns them.
  void splitTexturedTriangles(VtArray<VagTexturedPolygon*>& out) const;

  // Drawn also when the strip has swaps (as a plain strip).
  void drawSmooth() override;
  void drawFlat() override;
  void drawOutline() override { drawFlat(); }
  void drawSmoothUntextured() override { VagTMesh::drawSmooth(); }
  void reverse() override;

  VtDArray<VaTextureCoords> texCoords;
  // 0 when no triangle is transparent, 1 when all are.
  int transparent = 0;

 private:
  void drawStrip(bool flat) const;
  void drawStripGL(bool flat) const;  // the drawing library's half
  friend class VagGLDrawer;
};

class VagFlexiblePolygon : public Vag_VertexListElement {
 public:
  void buildFromModel(const VaFlexiblePolygon& model, VtSortedSet& vertexSet,
                      const VtArray<VagSliderGroup*>& groups);

  // Left to the flexible polygon's makers.
  bool hasVertexEffects() const override = 0;
  void reverse() override = 0;
  void drawSmooth() override;
  void drawFlat() override;
  void drawOutline() override { drawWhiteLoop(); }
  // The drawing library's halves of drawSmooth and drawFlat.
  void drawSmoothGL();
  void drawFlatGL();

  VtPoint faceNormal;

 protected:
  VagFlexiblePolygon() : Vag_VertexListElement(VAG_FLEXIBLE_POLYGON) {}
  VagFlexiblePolygon(const VagFlexiblePolygon& other)
      : Vag_VertexListElement(other), faceNormal(other.faceNormal) {}
};
