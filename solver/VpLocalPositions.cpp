// Learning the markers' places on their bones: offsets from their target
// points accumulated over solved frames, then added as a damped weighted
// mean; the last shift can be undone. Reports go to standard output.
#include <cmath>
#include <iostream>

#include "solver/VpBone.h"
#include "solver/VpMarker.h"

namespace {

// The bone passed in is only the list's head and is not visited itself. Bones with a neededCount
// of 0 are skipped. The chain is followed after f returns, so f must leave m->nextEnabled alone.
template <class F>
void forEachMarker(VpBone* head, F f) {
  for (VpBone* b = head->next; b; b = b->next) {
    if (b->neededCount == 0) continue;
    for (VpMarker* m = b->firstEnabledMarker; m; m = m->nextEnabled) f(m);
  }
}

// Damping acts as extra weight at offset zero and pulls the mean towards no movement: an offsetSum
// of 6 with weightSum 2 and damping 1 gives 6 / 3 = 2. A zero denominator returns the undivided
// sum instead of dividing.
VpPosVector mean(const VpMarker* m, double damping) {
  double d = damping + m->weightSum;
  return d == 0.0 ? m->offsetSum : m->offsetSum * (1.0 / d);
}

// localOffset is left alone here because VpSkeletonUndoShift still needs it.
void clearSums(VpMarker* m) {
  m->offsetSum.zero();
  m->weightSum = 0.0;
}

void report(const VpPosVector& p, int id) {
  p.print(std::cout);
  std::cout << "  " << id << std::endl;
}

// GlobalDirection and DirectionPair: the direction turned by the mean, unit length.
void turnDirection(VpMarker* m, const VpPosVector& mv, bool verbose) {
  VpPosVector n = m->local + mv;
  n.normalize();
  // The recorded offset is the change after normalising, not mv, so that subtracting it restores
  // the old direction. It has to be taken before local is overwritten.
  m->localOffset = n - m->local;
  m->local = n;
  clearSums(m);
  if (verbose) report(m->localOffset, m->id);
}

void shift(VpMarker* m, const VpPosVector& mv, bool verbose) {
  m->localOffset = mv;
  clearSums(m);
  m->local = m->local + mv;
  if (verbose) report(m->localOffset, m->id);
}

}  // namespace

void VpSkeletonAccumulateOffsets(VpBone* head, const VpVector& x) {
  for (VpBone* b = head->next; b; b = b->next) {
    if (b->neededCount == 0) continue;
    VpFrame f = b->world;
    for (VpMarker* m = b->firstEnabledMarker; m; m = m->nextEnabled) {
      m->updateLocalOffset(f, x);
      m->offsetSum = m->offsetSum + m->localOffset * m->weight;
      m->weightSum += m->weight;
    }
  }
}

// Turns the accumulated sums into shifts and starts the handled markers' sums again from zero.
// Paired markers whose original bones both qualify are moved together by one common shift.
void VpSkeletonApplyOffsets(VpBone* head, bool verbose, double damping) {
  // A damping that is no number moves nothing.
  if (!std::isfinite(damping)) return;
  forEachMarker(head, [&](VpMarker* m) {
    VpPosVector mv = mean(m, damping);
    switch (m->type) {
      case VpMarkerReal:
      case VpMarkerFixed:
      case VpMarkerOneGlobalComponent: {
        m->localOffset = mv;
        VpMarker* p = m->pair;
        if (m->originalBone && m->originalBone->hasGraphicsOffset && p && p->originalBone) {
          const VpMatrix3& ra = m->originalBone->graphicsOffset;
          const VpMatrix3& rb = p->originalBone->graphicsOffset;
          double wa = damping + m->weightSum, wb = damping + p->weightSum;
          // The pair's mean is turned by its own matrix into the common orientation and then by
          // the transpose of ra into this marker's, so the two means can be added.
          VpPosVector v = ra.transposeTimes(rb.times(mean(p, damping)));
          // Each mean counts by its damped weight: means 1 and 4 with weights 1 and 3 give (1 +
          // 12) / 4 = 3.25.
          m->localOffset = wa + wb != 0 ? (mv * wa + v * wb) * (1.0 / (wa + wb)) : mv + v;
          p->localOffset = rb.transposeTimes(ra.times(m->localOffset));
          // With its sums emptied, the pair cannot contribute the same offsets again when the walk
          // reaches it. Both weights were read before this.
          clearSums(p);
          p->local = p->local + p->localOffset;
          if (verbose) {
            std::cout << " Paired Marker :  ";
            p->localOffset.print(std::cout);
            std::cout << "  ";
            rb.times(p->localOffset).print(std::cout);
            std::cout << "  " << p->id << std::endl;
            ra.times(m->localOffset).print(std::cout);
            std::cout << "  ";
          }
        }
        clearSums(m);
        m->local = m->local + m->localOffset;
        if (verbose) {
          std::cout << m->id << " shifted ";
          m->localOffset.print(std::cout);
          std::cout << " to ";
          m->local.print(std::cout);
          std::cout << std::endl;
        }
        break;
      }
      // These types drop their sums without moving.
      case VpMarkerArtificial:
      case VpMarkerDirectionPair:
        clearSums(m);
        break;
      case VpMarkerGlobalDirection:
        turnDirection(m, mv, verbose);
        break;
      case VpMarkerDuplicate:
      case VpMarkerGenerated:
        shift(m, mv, verbose);
        break;
      default:  // Double, Scaling and unknown types keep their sums
        break;
    }
  });
}

// Here each marker moves by its own mean, without the combination of pairs made in
// VpSkeletonApplyOffsets.
void VpSkeletonApplyMarkerDeltas(VpBone* head, bool verbose, double damping) {
  if (!std::isfinite(damping)) return;
  if (verbose) std::cout << "Marker deltas\n" << std::flush;
  forEachMarker(head, [&](VpMarker* m) {
    VpPosVector mv = mean(m, damping);
    switch (m->type) {
      case VpMarkerGlobalDirection:
      case VpMarkerDirectionPair:
        turnDirection(m, mv, verbose);
        break;
      case VpMarkerScaling:
        break;
      default:
        if (m->type >= 0 && m->type <= 9) shift(m, mv, verbose);
        break;
    }
  });
}

// localOffset is not cleared, so a second call would subtract it again. Call this before
// updateLocalOffset overwrites the recorded shift. The cleared sums do not come back.
void VpSkeletonUndoShift(VpBone* head) {
  forEachMarker(head, [](VpMarker* m) { m->local = m->local - m->localOffset; });
}
