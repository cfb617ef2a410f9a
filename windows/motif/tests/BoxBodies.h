#pragma once
// Drawable bodies of one solid box each, for the viewer tests.
#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/Vag_BodyElement.h"
#include "toolkit/math/VtPoint.h"

// Six faces of half edge `half` about `centre` in the body's frame.
inline void addBoxFaces(VagBody& body, const VtPoint& centre, float half, VagMaterial* material) {
  VagVertex* corner[8];
  for (int i = 0; i < 8; ++i) {
    corner[i] = new VagVertex;
    corner[i]->x = centre.x + (i & 1 ? half : -half);
    corner[i]->y = centre.y + (i & 2 ? half : -half);
    corner[i]->z = centre.z + (i & 4 ? half : -half);
    body.vertices.append(corner[i]);
  }
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    VtDArray<VagVertex*> list;
    for (int i : f) list.append(corner[i]);
    auto* face = new VagPolygon;
    face->setVertices(list);
    face->material = material;
    body.addElement(face);
  }
  body.computeVertexNormals();
  body.updateMainMaterial();
  body.computeBounds();
}
