// The skeleton's error and its analytic gradient: a forward pass poses the
// bones and places the enabled markers, a backward pass adds every
// marker's terms and carries forces and moments up the tree, from which
// each variable's derivative is read.
#include <cmath>

#include "solver/VpBone.h"
#include "solver/VpMarker.h"
#include "solver/VpVariableSet.h"

namespace {

constexpr double kHalfPi = 1.57079632679489661923;

// cos q from sin q, with the sign of the quadrant.
double cosineFromSine(double q, double s) {
  // Taking the root saves a second trigonometric call but loses the sign, which the quadrant
  // restores. For q = 2.0, 2.0 / 1.5708 floors to 1, so the root 0.416 becomes -0.416. The
  // absolute value of q is enough because cosine is even.
  double c = std::sqrt(1 - s * s);
  if (!std::isfinite(q)) return std::cos(q);
  double n = std::floor(std::fabs(q) / kHalfPi);
  // The fmod comes before the cast so that a very large angle can't overflow the int.
  int quadrant = int(std::fmod(n, 4.0));
  return quadrant == 1 || quadrant == 2 ? -c : c;
}

// Marker types whose predicted value is a point. The two direction types are rotated only, and
// other types are not placed at all.
bool positionType(int t) {
  return t == VpMarkerReal || t == VpMarkerFixed || t == VpMarkerDouble || t == VpMarkerArtificial ||
         t == VpMarkerOneGlobalComponent || t == VpMarkerDuplicate || t == VpMarkerGenerated;
}

bool finite(const VpPosVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The point of the ray nearest p; the direction is used as stored.
VpPosVector foot(const VpInitWeightImage_t& r, const VpPosVector& p) {
  return r.origin + r.direction * VpDot(p - r.origin, r.direction);
}

// Clears the curvature sums of one bone. The column list is only dropped here, not deleted, so its
// records must already have been moved to another bone or freed.
void zeroSums(VpBone* b) {
  b->curvatureWeight = 0.0;
  b->predictedMeasuredDot = 0.0;
  b->predictedSum.zero();
  b->measuredSum.zero();
  b->predictedMeasuredOuter.zero();
  b->columnHead = b->columnTail = nullptr;
}

// One object serves one call. The flags remove gradient, multi-ray and curvature work at compile
// time, so g may be null without kGrad and h without kCurv. Gradient and curvature both belong to
// half the error: a term w r² contributes w r times the derivative of r. A new term must keep that
// factor, as the direction terms do.
template <bool kGrad, bool kMultiRay, bool kCurv = false>
class Evaluation {
 public:
  Evaluation(VpBone* root, const VpVector* x, const VpVariableSet* vars, VpVector* g, double** h = nullptr)
      : root_(root), x_(*x), vars_(vars), g_(g), h_(h) {}
  ~Evaluation() {
    if (!kCurv) return;
    // Every column record hangs on the root's list by now.
    for (VpCurvatureColumn* c = root_->columnHead; c;) {
      VpCurvatureColumn* n = c->next;
      delete c;
      c = n;
    }
    root_->columnHead = root_->columnTail = nullptr;
  }

  double run(const VpVector* reference, double limitWeight, double priorWeight) {
    if (kGrad)
      for (unsigned k = 0; k < g_->count; ++k) g_->items[k] = 0.0;
    if (kCurv) {
      for (unsigned i = 0; i < g_->count; ++i)
        for (unsigned j = 0; j < g_->count; ++j) h_[i][j] = 0.0;
      zeroSums(root_);
    }
    root_->world = root_->base;
    root_->world.hasRotation = root_->base.hasRotation;
    VpBone* last = root_;
    // The list must hold each parent before its children, because forward reads the parent's world
    // frame. The reverse walk then meets children first, so their sums are complete when the
    // parent is handled. The root itself gets neither pass, so markers attached to it add nothing.
    for (VpBone* b = root_->next; b; b = b->next) {
      last = b;
      if (b->neededCount != 0) forward(b);
    }
    for (VpBone* b = last; b && b != root_; b = b->prev)
      if (b->neededCount != 0) backward(b);
    double e = s_;
    // With a weight sum of 0 the raw sum is returned undivided. A NaN sum takes the division, so
    // it shows up in the result.
    if (w_ != 0.0 || std::isnan(w_)) {
      e = s_ / w_;
      if (kGrad) g_->scale(1.0 / w_);
      if (kCurv) mirror();
    }
    // Added after the division, so the strength of priors and limits does not depend on how much
    // marker weight is present.
    e += regularise(reference, limitWeight, priorWeight);
    // A variable that is not selected gets a zero gradient. Its curvature row and column become
    // those of the identity, so a linear solve with this matrix leaves it unmoved and its row
    // can't make the matrix singular.
    if (kGrad && vars_ && x_.count != unsigned(vars_->selectedCount))
      for (unsigned k = 0; k < x_.count; ++k)
        if (!vars_->selected[k]) {
          g_->items[k] = 0.0;
          if (kCurv) {
            for (unsigned j = 0; j < g_->count; ++j) h_[j][k] = h_[k][j] = 0.0;
            h_[k][k] = 1.0;
          }
        }
    return e;
  }

 private:
  // A positive varRef is a 1-based index into x, so varRef 1 reads items[0]. Other forms are left
  // to the transform.
  double value(const VpTransform* t) const { return t->varRef > 0 ? x_.items[t->varRef - 1] : t->value(x_); }

  // ---- Forward pass ----

  void forward(VpBone* b) {
    // The rows of a world rotation are the bone's axes in world space, so the transpose takes a
    // local offset to the world. The bone's base offset is turned by the parent's rotation, not by
    // its own.
    const VpFrame& pw = b->parent ? b->parent->world : root_->world;
    VpPosVector t = pw.translation;
    pw.rotation.transposeTimesAdd(b->base.translation, t);
    VpMatrix3 r;
    if (b->base.hasRotation)
      VpMultiply(r, b->base.rotation, pw.rotation);
    else
      r = pw.rotation;
    // Cleared on the way down because children add into their parent during the backward pass,
    // before the parent's own turn.
    if (kGrad) {
      b->forceSum.zero();
      b->momentSum.zero();
    }
    if (kCurv) zeroSums(b);
    // Transforms apply in list order, each about or along the axes as the earlier ones left them,
    // so reordering the list changes the pose.
    for (VpTransform* tr = b->firstTransform; tr; tr = tr->next) {
      double q = value(tr);
      int k = tr->axis;
      if (tr->kind == 1) {
        double s = std::sin(q), c = cosineFromSine(q, s);
        // Row k is the rotation axis and stays put while the other two rows mix. For k = 2 and a
        // quarter turn (s = 1, c = 0), row 0 takes the old row 1 and row 1 the negated old row 0.
        int i = (k + 1) % 3, j = (k + 2) % 3;
        for (int col = 0; col < 3; ++col) {
          double ri = r.m[i][col], rj = r.m[j][col];
          r.m[i][col] = c * ri + s * rj;
          r.m[j][col] = c * rj - s * ri;
        }
        // A turn about axis a through t moves a world point p at the rate a × (p − t), which is a
        // × p + t × a. The second part does not depend on the point, so it is stored once in
        // work1. It must use t as it stands at this transform, before later translations.
        if (kGrad) {
          tr->axisVector = r.row(k);
          tr->work1 = VpCross(t, tr->axisVector);
        }
      } else {
        VpPosVector axis = r.row(k);
        if (kGrad) tr->axisVector = axis;
        t = t + axis * q;
      }
    }
    b->world.rotation = r;
    b->world.translation = t;
    b->world.hasRotation = 1;
    for (VpMarker* m = b->firstEnabledMarker; m; m = m->nextEnabled) place(b, m);
  }

  void place(VpBone* b, VpMarker* m) {
    const VpFrame& w = b->world;
    // Directions are rotated but never translated.
    if (m->type == VpMarkerGlobalDirection || m->type == VpMarkerDirectionPair) {
      m->predicted = w.rotation.transposeTimes(m->local);
      return;
    }
    if (!positionType(m->type)) return;
    VpPosVector v = m->local;
    const VpPosVector& k = b->bodyAxis;
    if (b->bodyType & 1) {
      // The twist angle grows with the marker's distance along the body axis. A marker 10 along a
      // forearm of length 20 turns by half the variable: x = 0.6 gives theta = 0.3. The rotation
      // formula below needs bodyAxis to have unit length.
      double f = VpDot(k, v) / b->foreArmLength;
      double theta = f * x_.items[b->twistVariable - 1];
      double s = std::sin(theta), c = std::cos(theta);
      v = v * c + VpCross(k, v) * s + k * (VpDot(k, v) * (1 - c));
      // The world-space derivative by the twist variable, taken from the twisted v. The stretch
      // below moves v only along k, which the cross product ignores, so the term stays valid.
      if (kGrad) m->twistTerm = w.rotation.transposeTimes(VpCross(k, v) * f);
    }
    if (b->bodyType & 2) {
      // The twist keeps the axial component, so f is the same before and after it.
      double f = VpDot(k, v) / b->stretchLength;
      if (kGrad) m->stretchTerm = w.rotation.transposeTimes(k * f);
      v = v + k * (f * x_.items[b->stretchVariable - 1]);
    }
    VpPosVector p = w.translation;
    w.rotation.transposeTimesAdd(v, p);
    m->predicted = p;
    // The point on the ray depends on the predicted position, so this refresh has to follow the
    // assignment above.
    if (m->type == VpMarkerReal || m->type == VpMarkerDouble) {
      if (kMultiRay)
        refreshRays(m);
      else
        refreshSingle(m);
    }
  }

  // A weighted mean a·wa + b·wb over wa + wb, or a as it was when the
  // weights sum to 0 or the mean is not finite.
  static VpPosVector mean(const VpPosVector& a, double wa, const VpPosVector& b, double wb) {
    double sum = wa + wb;
    if (sum == 0.0) return a;
    VpPosVector r = (a * wa + b * wb) * (1.0 / sum);
    return finite(r) ? r : a;
  }

  // Moves the measured point of a Real marker with one ray to where the predicted markers want it.
  // For a pair, the sign of the weight serves as the visit mark: the first member stores its point
  // and negates the partner's weight, and the second restores its own weight and averages. Weights
  // 1 and 3 give (A + 3B) / 4. Both members must be visited for the signs to come back.
  void refreshSingle(VpMarker* m) {
    VpMarker* real = m->type == VpMarkerReal ? m : m->pair;
    if (!real || real->type != VpMarkerReal || real->rays.count() != 1) return;
    if (m->type == VpMarkerDouble && !m->pair) return;
    VpPosVector c = foot(real->rays[0], m->predicted);
    VpMarker* pair = m->pair;
    if (!pair) {
      m->measured = c;
      return;
    }
    if (m->weight > 0) {
      real->measured = c;
      pair->weight = -pair->weight;
    } else {
      m->weight = -m->weight;
      real->measured = mean(real->measured, pair->weight, c, m->weight);
    }
  }

  // Combines the ray points into one measured point using the rays' own weights. If they sum to 0
  // or the mean is not finite, the earlier measured point stays.
  static void rayMean(VpMarker* r) {
    VpPosVector sum(0, 0, 0);
    double ws = 0;
    for (int i = 0; i < r->rays.count(); ++i) {
      sum = sum + r->rayPoints[i] * r->rays[i].weight;
      ws += r->rays[i].weight;
    }
    if (ws == 0.0) return;
    VpPosVector m = sum * (1.0 / ws);
    if (finite(m)) r->measured = m;
  }

  // The multi-ray counterpart of refreshSingle: it keeps one point per ray and uses the same sign
  // mark on pairs. The measured point is renewed only once the second member has been seen, since
  // until then the ray points hold one side alone.
  void refreshRays(VpMarker* m) {
    VpMarker* real = m->type == VpMarkerReal ? m : m->pair;
    if (!real || real->type != VpMarkerReal || real->rays.count() < 1) return;
    int n = real->rays.count();
    VpMarker* pair = m->pair;
    if (m->type == VpMarkerReal && !pair) {
      for (int i = 0; i < n; ++i) real->rayPoints[i] = foot(real->rays[i], m->predicted);
      rayMean(real);
      return;
    }
    if (!pair) return;
    if (m->weight > 0) {
      for (int i = 0; i < n; ++i) real->rayPoints[i] = foot(real->rays[i], m->predicted);
      pair->weight = -pair->weight;
      return;
    }
    m->weight = -m->weight;
    for (int i = 0; i < n; ++i) {
      VpPosVector c = foot(real->rays[i], m->predicted);
      double rho = real->rayWeights[i];
      if (m == real) {
        if (m->weight == 0.0) continue;  // the weight-0 second leaves its points
        // rayWeights belongs to the Real marker, so the partner's share is scaled by the ratio of
        // the marker weights. With rho = 2, a Real weight of 1 and a partner weight of 3, rp is 6
        // and the partner gets three quarters of the mean.
        double rp = rho * pair->weight / m->weight;
        real->rayPoints[i] = mean(real->rayPoints[i], rp, c, rho);
      } else {
        if (real->weight == 0.0) continue;
        // The same split with the roles exchanged: the stored point is the Real marker's, and c
        // comes from its partner.
        double rp = m->weight * rho / real->weight;
        real->rayPoints[i] = mean(real->rayPoints[i], rho, c, rp);
      }
    }
    rayMean(real);
  }

  // ---- Backward pass ----

  // A term at marker m on bone b with weighted residual f; error and weight
  // unless gradient-only.
  void add(VpBone* b, VpMarker* m, const VpPosVector& f, double error, double weight, bool counts) {
    if (counts) {
      s_ += error;
      w_ += weight;
    }
    if (!kGrad) return;
    // Twist and stretch move only this bone's own markers, not its child bones, so their
    // derivatives are taken here instead of from the summed forces.
    if (b->bodyType & 1) g_->items[b->twistVariable - 1] += VpDot(f, m->twistTerm);
    if (b->bodyType & 2) g_->items[b->stretchVariable - 1] += VpDot(f, m->stretchTerm);
    b->forceSum = b->forceSum + f;
    // The moment is taken about the world origin, not the bone's joint. That lets sums from
    // different bones be added without shifting them.
    b->momentSum = b->momentSum + VpCross(m->predicted, f);
  }

  // A residual of (3, 0, 4) with w = 2 adds 50 to the error and the force (6, 0, 8). The target is
  // treated as fixed here; its effect on dependent markers is added by coupling.
  void position(VpBone* b, VpMarker* m, const VpPosVector& target, double w) {
    VpPosVector r = m->predicted - target;
    add(b, m, r * w, w * VpDot(r, r), w, true);
  }

  // Pulls the predicted points of two paired markers together with the sum of their weights. Both
  // visits add a force to their own bone, but only the second, which finds its weight negated and
  // restores it, adds the error, so the pair counts once.
  void tie(VpBone* b, VpMarker* m) {
    VpMarker* p = m->pair;
    if (m->weight == 0.0) return;
    if (m->weight > 0) {
      double v = m->weight + p->weight;
      add(b, m, (m->predicted - p->predicted) * v, 0, 0, false);
      p->weight = -p->weight;
    } else {
      m->weight = -m->weight;
      double v = m->weight + p->weight;
      VpPosVector r = m->predicted - p->predicted;
      add(b, m, r * v, v * VpDot(r, r), v, true);
    }
  }

  // Gradient-only terms through which a Real marker's measured point
  // reaches the markers that take their target from it.
  void coupling(VpBone* b, VpMarker* m, VpMarker* real, int ray) {
    if (!kGrad) return;
    // When m moves, the point on the ray slides along it, and so does the target of each dependent
    // marker. The force therefore acts along the ray. Dependents may sit on any bone, since the
    // forward pass has placed them all. Disabled ones are skipped because their predicted
    // positions are not refreshed.
    for (VpMarkerNode* n = real->dependents; n; n = n->next) {
      VpMarker* d = n->marker;
      if (!d->enabled) continue;
      const VpInitWeightImage_t& r = real->rays[ray];
      VpPosVector target = kMultiRay ? real->rayPoints[ray] : real->measured;
      double sd = VpDot(d->predicted - target, d->direction);
      double du = VpDot(d->direction, r.direction);
      double kappa;
      if (!kMultiRay) {
        // alpha is the share of m in the weighted mean, or 1 without a pair. With alpha = 1, sd =
        // 2, dependent weight 3, ray weight 1 and du = 0.5, kappa is -3.
        if (m == real) {
          double alpha = real->pair ? m->weight / (m->weight + real->pair->weight) : 1.0;
          kappa = -alpha * sd * d->weight * r.weight * du;
        } else {
          double alpha = m->weight / (real->weight + m->weight);
          kappa = -alpha * sd * d->weight * du;
        }
      } else {
        double dd = VpDot(r.direction, r.direction);
        int nr = real->rays.count();
        double rho = real->rayWeights[ray];
        if (m == real && real->pair) {
          kappa = -(rho / (real->pair->weight / nr + rho)) * sd * (du / dd) * (d->weight * rho / m->weight);
        } else if (m == real) {
          kappa = -(du / dd) * (d->weight * r.weight / m->weight) * sd;
        } else {
          double rp = m->weight * rho / real->weight;
          kappa = -(rp / (rho + rp)) * sd * (du / dd) * (d->weight * r.weight / real->weight);
        }
      }
      add(b, m, r.direction * kappa, 0, 0, false);
    }
  }

  // Double and Duplicate markers: the terms toward a Real pair.
  void towardReal(VpBone* b, VpMarker* m, VpMarker* p, bool duplicate) {
    // Without rays the Real marker has no measured target, so its predicted position is used. A
    // Duplicate is pulled toward it one way, while a Double shares a mutual tie.
    int n = p->rays.count();
    if (n == 0) {
      if (duplicate)
        position(b, m, p->predicted, m->weight);
      else
        tie(b, m);
      return;
    }
    if (kMultiRay) {
      for (int i = 0; i < n; ++i) {
        position(b, m, p->rayPoints[i], p->rayWeights[i]);
        coupling(b, m, p, i);
      }
      return;
    }
    if (n == 1) {
      coupling(b, m, p, 0);
      position(b, m, p->measured, m->weight * p->rays[0].weight);
    } else {
      // With several rays in single-ray mode the forward pass leaves the measured point alone, so
      // it acts as a fixed target.
      position(b, m, p->measured, m->weight);
    }
  }

  void terms(VpBone* b, VpMarker* m) {
    VpMarker* p = m->pair;
    double w = m->weight;
    switch (m->type) {
      case VpMarkerReal: {
        int n = m->rays.count();
        // A Real marker with neither rays nor a pair contributes nothing.
        if (n == 0) {
          if (p) tie(b, m);
        } else if (kMultiRay) {
          for (int i = 0; i < n; ++i) {
            position(b, m, m->rayPoints[i], m->rayWeights[i]);
            coupling(b, m, m, i);
          }
        } else if (n == 1) {
          coupling(b, m, m, 0);
          // The absolute value is needed because the sign of a marker's weight doubles as the
          // visit mark of its pair.
          position(b, m, m->measured, std::fabs(w) * m->rays[0].weight);
          feed(b, m, std::fabs(w) * m->rays[0].weight);
        } else {
          position(b, m, m->measured, std::fabs(w));
          feed(b, m, std::fabs(w));
        }
        break;
      }
      case VpMarkerFixed:
        position(b, m, m->measured, w);
        break;
      case VpMarkerDouble:
      case VpMarkerDuplicate:
        if (!p) break;
        if (p->type == VpMarkerReal)
          towardReal(b, m, p, m->type == VpMarkerDuplicate);
        else
          position(b, m, p->measured, w);
        break;
      case VpMarkerArtificial:
        if (!p) break;
        // Here the partner's ray count is the visit mark. The first visit adds only its force and
        // gives the partner one empty ray. The partner then finds that ray, adds force and error,
        // and clears the arrays, so the error is counted once.
        if (m->rays.count() > 0) {
          position(b, m, p->predicted, w);
          m->rays.clear();
          m->rayWeights.clear();
          m->rayPoints.clear();
        } else {
          if (p->rays.count() != 1) p->rays.setCount(1, VpInitWeightImage_t());
          if (p->rayWeights.count() != 1) p->rayWeights.setCount(1, 0.0);
          if (p->rayPoints.count() != 1) p->rayPoints.setCount(1, VpPosVector(0, 0, 0));
          add(b, m, (m->predicted - p->predicted) * w, 0, 0, false);
        }
        break;
      case VpMarkerGlobalDirection:
        // The error falls as the directions align and may be negative. Two equal unit vectors with
        // w = 2 add -2 to the error and 2 to the weight, which alone gives -1.
        s_ += -w * VpDot(m->measured, m->predicted);
        w_ += w;
        if (kGrad) b->momentSum = b->momentSum + VpCross(m->measured, m->predicted * (w / 2));
        break;
      case VpMarkerDirectionPair:
        if (!p) break;
        // The first visit counts the error with the mean of both weights and marks the partner;
        // the second adds only its own moment. Weights 1 and 3 give v = 2, and both sides use the
        // moment factor 1.
        if (w > 0) {
          double v = (w + p->weight) / 2;
          s_ += -v * VpDot(p->predicted, m->predicted);
          w_ += v;
          if (kGrad) b->momentSum = b->momentSum + VpCross(p->predicted, m->predicted * (v / 2));
          p->weight = -p->weight;
        } else {
          m->weight = -w;
          if (kGrad)
            b->momentSum = b->momentSum + VpCross(p->predicted, m->predicted * ((m->weight + p->weight) / 4));
        }
        break;
      case VpMarkerOneGlobalComponent:
        oneComponent(b, m);
        break;
      case VpMarkerGenerated:
        if (p) position(b, m, p->predicted, w);
        break;
      default:  // Scaling and unknown types
        break;
    }
  }

  // Measures only the offset along the marker's direction. One coordinate out of three counts as a
  // third of the weight: w = 3 and s = 2 add 12 to the error and 1 to the weight.
  void component(VpBone* b, VpMarker* m, const VpPosVector& t, double w) {
    double s = VpDot(m->predicted - t, m->direction);
    add(b, m, m->direction * (w * s), w * s * s, w / 3, true);
  }

  // The target comes from the reference marker if there is one, otherwise from the marker's own
  // measured point. A multi-ray Real reference gives one term per ray. A reference that is not
  // Fixed and has no rays gives no term.
  void oneComponent(VpBone* b, VpMarker* m) {
    VpMarker* q = m->reference;
    double w = m->weight;
    if (!q) {
      component(b, m, m->measured, w);
      return;
    }
    if (kMultiRay && q->type == VpMarkerReal) {
      for (int i = 0; i < q->rays.count(); ++i)
        component(b, m, q->rayPoints[i], w * q->rays[i].weight / q->weight);
      return;
    }
    if (q->type != VpMarkerFixed && q->rays.count() == 0) return;
    double wq = q->type == VpMarkerReal && q->rays.count() == 1 ? w * q->rays[0].weight : w;
    component(b, m, q->measured, wq);
  }

  // ---- Curvature (second-order sums of the single-measurement Real terms) ----

  void feed(VpBone* b, const VpMarker* m, double w) {
    if (!kCurv || kMultiRay) return;
    const VpPosVector& p = m->predicted;
    const VpPosVector& q = m->measured;
    b->curvatureWeight += w;
    b->predictedSum = b->predictedSum + p * w;
    b->measuredSum = b->measuredSum + q * w;
    b->predictedMeasuredDot += w * VpDot(p, q);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) b->predictedMeasuredOuter.m[r][c] += w * p[r] * q[c];
  }

  // A record for variable v (times c) at the front of the bone's list, and
  // the entries of v with every record it meets.
  void column(VpBone* b, const VpTransform* t, unsigned v, double c, const VpPosVector& l,
              const VpPosVector& a) {
    // The loop below starts at the new record itself, which gives the diagonal entry with c
    // squared. The rest of the list holds the variables handled earlier on this bone and those
    // handed up from its children, so each pair of records is met once.
    auto* rec = new VpCurvatureColumn{int(v), l * c, a * c, b->columnHead};
    b->columnHead = rec;
    if (!b->columnTail) b->columnTail = rec;
    for (VpCurvatureColumn* r = rec; r; r = r->next) {
      double d = t->kind == 1 ? VpDot(r->linear, t->work1) + VpDot(r->angular, t->axisVector)
                              : VpDot(r->linear, t->axisVector);
      h_[v - 1][r->variable - 1] += c * d;
    }
  }

  void curvature(VpBone* b, const VpTransform* t) {
    const VpPosVector& a = t->axisVector;
    VpPosVector l, ang;
    if (t->kind == 1) {
      const VpPosVector& mu = t->work1;
      // With dp the motion of a marker under this transform, l is the sum of w dp and ang the sum
      // of w q × dp. The outer-product term comes from expanding q × (a × p) into a (p·q) − p
      // (q·a).
      l = mu * b->curvatureWeight + VpCross(a, b->predictedSum);
      VpPosVector oa = b->predictedMeasuredOuter.times(a);
      ang = a * b->predictedMeasuredDot + VpCross(b->measuredSum, mu) - oa;
    } else {
      l = a * b->curvatureWeight;
      ang = VpCross(b->measuredSum, a);
    }
    if (t->varRef > 0)
      column(b, t, unsigned(t->varRef), 1.0, l, ang);
    else if (t->varRef <= -2)
      for (int i = 1; i <= ~t->varRef; ++i) column(b, t, t->varIds[i - 1], t->coefficients[i], l, ang);
  }

  // All sums are taken about the world origin, so they add directly. The column list is spliced
  // onto the parent's, and the child's pointers are cleared so that each record keeps a single
  // owner and is deleted once.
  void handUp(VpBone* b, VpBone* p) {
    p->curvatureWeight += b->curvatureWeight;
    p->predictedMeasuredDot += b->predictedMeasuredDot;
    p->predictedSum = p->predictedSum + b->predictedSum;
    p->measuredSum = p->measuredSum + b->measuredSum;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) p->predictedMeasuredOuter.m[r][c] += b->predictedMeasuredOuter.m[r][c];
    if (!b->columnHead) return;
    if (!p->columnHead)
      p->columnHead = b->columnHead;
    else
      p->columnTail->next = b->columnHead;
    p->columnTail = b->columnTail;
    b->columnHead = b->columnTail = nullptr;
  }

  // column enters a pair of variables in whichever triangle the visiting order gives, so the two
  // halves are added and written to both. Entries 3 and 1 with a weight sum of 2 both become 2.
  // This must run before the prior and limit terms, which are not divided.
  void mirror() {
    unsigned n = g_->count;
    for (unsigned i = 0; i < n; ++i) {
      for (unsigned j = i + 1; j < n; ++j) {
        h_[i][j] = (h_[i][j] + h_[j][i]) / w_;
        h_[j][i] = h_[i][j];
      }
      h_[i][i] = h_[i][i] / w_;
    }
  }

  void backward(VpBone* b) {
    // Terms run even without a gradient, since they also collect the error and restore the visit
    // marks.
    for (VpMarker* m = b->firstEnabledMarker; m; m = m->nextEnabled) terms(b, m);
    if (!kGrad) return;
    const VpPosVector& f = b->forceSum;
    const VpPosVector& n = b->momentSum;
    for (const VpTransform* t = b->firstTransform; t; t = t->next) {
      // For a z axis through (1, 0, 0) and the force (0, 2, 0) at (3, 0, 0), the moment gives 6
      // and work1·f gives -2. The sum 4 is the arm of 2 times the force.
      double gamma = t->kind == 1 ? VpDot(t->axisVector, n) + VpDot(t->work1, f) : VpDot(t->axisVector, f);
      if (t->varRef > 0)
        g_->items[t->varRef - 1] += gamma;
      else if (t->varRef <= -2)
        for (int i = 1; i <= ~t->varRef; ++i) g_->items[t->varIds[i - 1] - 1] += t->coefficients[i] * gamma;
      if (kCurv) curvature(b, t);
    }
    VpBone* p = b->parent;
    // The root is left out because its sums are neither cleared nor read.
    if (p && p != root_) {
      p->forceSum = p->forceSum + f;
      p->momentSum = p->momentSum + n;
    }
    // The root takes the column lists too, so that the call frees them all.
    if (kCurv && p) handUp(b, p);
  }

  // ---- Prior and limit terms (not divided by the weight sum) ----

  double regularise(const VpVector* reference, double limitWeight, double priorWeight) {
    if (!vars_ || vars_->selectedCount < 1) return 0.0;
    double e = 0.0;
    for (int s = 0; s < vars_->selectedCount; ++s) {
      // selectedList holds 0-based indices, unlike varRef.
      unsigned k = vars_->selectedList[s];
      double xk = x_.items[k];
      if (reference) {
        double d = xk - reference->items[k];
        if (kGrad) g_->items[k] += priorWeight * d * vars_->weight[k];
        if (kCurv) h_[k][k] += priorWeight * vars_->weight[k];
        e += priorWeight * d * d * vars_->weight[k];
      }
      double ex = 0.0, sigma = 0.0;
      bool out = false;
      // Mode -1 checks the lower bound, 1 the upper and 2 both; other values set no limit.
      int mode = vars_->limitMode[k];
      if ((mode == -1 || mode == 2) && vars_->lower[k] > xk) {
        ex = xk - vars_->lower[k];
        sigma = vars_->lowerSoftness[k];
        out = true;
      } else if ((mode == 1 || mode == 2) && xk > vars_->upper[k]) {
        ex = xk - vars_->upper[k];
        sigma = vars_->upperSoftness[k];
        out = true;
      }
      if (out) {
        // A negative softness means the common limitWeight. With an upper bound of 1.0, x = 1.5
        // and stiffness 4, the gradient gains 2 and the error 1.
        double stiff = sigma < 0.0 ? limitWeight : sigma;
        if (kGrad) g_->items[k] += stiff * ex;
        if (kCurv) h_[k][k] += stiff;
        e += stiff * ex * ex;
      }
    }
    return e;
  }

  VpBone* root_;
  const VpVector& x_;
  const VpVariableSet* vars_;
  VpVector* g_;
  double** h_;
  double s_ = 0.0;
  double w_ = 0.0;
};

}  // namespace

// Overwrites g completely; its count must cover every variable the bones refer to. Like the other
// evaluations, it also updates predicted and measured points in the markers, so calls on one
// skeleton can't run at the same time.
double VpBone::evaluateErrorAndGradient(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                                        VpVector* g, const VpVector* reference, double limitWeight,
                                        double priorWeight) {
  return Evaluation<true, false>(root, x, vars, g).run(reference, limitWeight, priorWeight);
}

double VpBone::evaluateError(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                             const VpVector* reference, double limitWeight, double priorWeight) {
  return Evaluation<false, false>(root, x, vars, nullptr).run(reference, limitWeight, priorWeight);
}

double VpBone::evaluateRayErrorAndGradient(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                                           VpVector* g, const VpVector* reference, double limitWeight,
                                           double priorWeight) {
  return Evaluation<true, true>(root, x, vars, g).run(reference, limitWeight, priorWeight);
}

double VpBone::evaluateRayError(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                                const VpVector* reference, double limitWeight, double priorWeight) {
  return Evaluation<false, true>(root, x, vars, nullptr).run(reference, limitWeight, priorWeight);
}

// curvature must provide g->count rows of at least g->count entries. Its previous contents are
// overwritten.
double VpBone::evaluateErrorGradientAndCurvature(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                                                 VpVector* g, double** curvature, const VpVector* reference,
                                                 double limitWeight, double priorWeight) {
  return Evaluation<true, false, true>(root, x, vars, g, curvature).run(reference, limitWeight, priorWeight);
}

double VpBone::evaluateRayErrorGradientAndCurvature(VpBone* root, const VpVector* x,
                                                    const VpVariableSet* vars, VpVector* g,
                                                    double** curvature, const VpVector* reference,
                                                    double limitWeight, double priorWeight) {
  return Evaluation<true, true, true>(root, x, vars, g, curvature).run(reference, limitWeight, priorWeight);
}

// Poses every bone, including those with a neededCount of 0, and places the enabled markers. It
// leaves measured points, ray points and weights alone. The arithmetic repeats forward and place,
// so a change there has to be made here too.
void VpBone::evaluatePose(VpBone* root, const VpVector* x) {
  root->world = root->base;
  for (VpBone* b = root->next; b; b = b->next) {
    const VpFrame& pw = b->parent ? b->parent->world : root->world;
    VpPosVector t = pw.translation;
    pw.rotation.transposeTimesAdd(b->base.translation, t);
    VpMatrix3 r;
    if (b->base.hasRotation)
      VpMultiply(r, b->base.rotation, pw.rotation);
    else
      r = pw.rotation;
    for (const VpTransform* tr = b->firstTransform; tr; tr = tr->next) {
      double q = tr->varRef > 0 ? x->items[tr->varRef - 1] : tr->value(*x);
      int k = tr->axis;
      if (tr->kind == 1) {
        double sn = std::sin(q), c = cosineFromSine(q, sn);
        int i = (k + 1) % 3, j = (k + 2) % 3;
        for (int col = 0; col < 3; ++col) {
          double ri = r.m[i][col], rj = r.m[j][col];
          r.m[i][col] = c * ri + sn * rj;
          r.m[j][col] = c * rj - sn * ri;
        }
      } else {
        t = t + r.row(k) * q;
      }
    }
    b->world.rotation = r;
    b->world.translation = t;
    b->world.hasRotation = 1;
    for (VpMarker* m = b->firstEnabledMarker; m; m = m->nextEnabled) {
      if (m->type == VpMarkerGlobalDirection || m->type == VpMarkerDirectionPair) {
        m->predicted = r.transposeTimes(m->local);
        continue;
      }
      // Placed like the evaluation places them (Duplicate and Generated included).
      if (!positionType(m->type)) continue;
      VpPosVector v = m->local;
      const VpPosVector& a = b->bodyAxis;
      if (b->bodyType & 1) {
        double theta = VpDot(a, v) / b->foreArmLength * x->items[b->twistVariable - 1];
        double sn = std::sin(theta), c = std::cos(theta);
        v = v * c + VpCross(a, v) * sn + a * (VpDot(a, v) * (1 - c));
      }
      // The twisted point is stretched, as the evaluation does.
      if (b->bodyType & 2) v = v + a * (VpDot(a, v) / b->stretchLength * x->items[b->stretchVariable - 1]);
      VpPosVector p = t;
      r.transposeTimesAdd(v, p);
      m->predicted = p;
    }
  }
}
