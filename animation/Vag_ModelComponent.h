#pragma once
// The common base of the drawable model's parts (materials, bodies): only a
// kind number that tells them apart, 0 for a material and 3 for a body.

class Vag_ModelComponent {
 public:
  explicit Vag_ModelComponent(int componentKind = 0) : kind(componentKind) {}
  Vag_ModelComponent(const Vag_ModelComponent&) = default;
  Vag_ModelComponent& operator=(const Vag_ModelComponent&) = default;
  virtual ~Vag_ModelComponent() = default;

  int kind;
};
