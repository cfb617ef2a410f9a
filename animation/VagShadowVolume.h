#pragma once
// The shadow data of one body: its surface as faces whose shared edges are
// linked, split into connected shells, each face classified as facing the
// light or not and each edge marked when it lies on the silhouette. The
// shadow passes refresh the classification for every light and draw from
// it. The body owns its volume and deletes it whenever its elements change:
// faces refer to the body's vertices and elements.
#include <map>

#include "toolkit/VtVec.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtHomogenCoord.h"
#include "toolkit/math/VtPoint.h"

class VagBody;
class VagVertex;
class Vag_BodyElement;

struct VagShadowEdge {
  int owner = -1;      // face index
  int neighbour = -1;  // face index, -1 until matched
  VagVertex* start = nullptr;
  VagVertex* end = nullptr;
  bool silhouette = true;
};

struct VagShadowFace {
  // The normal stored with the body element (a polygon's face normal or a
  // strip's normal entry), read at each use so that recomputed normals are
  // followed; null when the face deforms (a vertex has effects) or the
  // entry is gone.
  const VtPoint* storedNormal() const;

  VtVec<VagShadowEdge> edges;  // one per side, in vertex order
  VtVec<VagVertex*> vertices;  // winding order
  const Vag_BodyElement* element = nullptr;
  int normalEntry = -1;  // -1 the polygon's face normal, else the strip entry
  bool hasStoredNormal = false;
  bool lit = false;
};

struct VagShadowShell {
  VtVec<int> faces;  // face indices
  bool rigid = false;
  bool needsZFail = false;
  bool closed = false;
};

// What the shadow renderer knows while it draws one body: the current
// model-view matrix, the light's position in eye coordinates and the view
// frustum.
struct VagShadowRendererState {
  VtCoordSystem modelView;
  VtHomogenCoord light;
  float left = -1, right = 1, bottom = -1, top = 1, near = 1, far = 100;
};

class VagShadowVolume {
 public:
  // Polygons give one face each, strips one per triangle (with the strip's
  // own triangle walk); other elements none.
  void addBody(const VagBody& body);
  void buildEdges();
  void groupFaces();
  // Classifies the faces for the renderer's light and marks silhouettes and
  // the shells that need the depth-fail passes.
  void update(const VagShadowRendererState& state);

  // The facing test of one face against a light in body coordinates.
  bool facesLight(const VagShadowFace& face, const VtHomogenCoord& light) const;
  // Whether the near plane may cut the shadow volume of a closed shell.
  bool nearPlaneInShadow(const VagShadowShell& shell, const VagShadowRendererState& state) const;

  VtVec<VagShadowFace> faces;
  VtVec<VagShadowShell> shells;
  VtHomogenCoord lightPosition;

 private:
  void addFace(VtVec<VagVertex*> corners, const Vag_BodyElement* element, int entry);
  bool classified_ = false;
};
