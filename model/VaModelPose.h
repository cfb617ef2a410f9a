#pragma once
// Posing a model's vertices through a mapping and a frame, and the masses
// (box volumes) that each system variable moves.
#include "model/VaModelVisitors.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"

class VaGraphicMapping;

// Moves one body's vertices: with effects, flex follows the parent (the
// inverse of the body's pose) and flex2 another body, by weight.
class MoveVisitor : public VaVertexVisitor {
 public:
  MoveVisitor(int bodyIndex, const VtCoordSystem* finalMatrix, const VtCoordSystem* pose,
              const VtDArray<VtCoordSystem>* rest, const VtDArray<VtCoordSystem>* posed, bool useEffects)
      : bodyIndex(bodyIndex),
        finalMatrix(finalMatrix),
        pose(pose),
        rest(rest),
        posed(posed),
        useEffects(useEffects) {}
  void visit(VaVertex& vertex) override;

  int bodyIndex;
  const VtCoordSystem* finalMatrix;
  const VtCoordSystem* pose;
  const VtDArray<VtCoordSystem>* rest;
  const VtDArray<VtCoordSystem>* posed;
  bool useEffects;
};

struct VaBodyMass {
  int bodyId = 0;
  float mass = 0.0f;
};

// Adds to out (resized to the mapping's variables) the mass every body map moves through each variable.
void VaSysVarMasses(VtDArray<float>& out, const VtDArray<VaBodyMass>& masses,
                    const VaGraphicMapping& mapping);
