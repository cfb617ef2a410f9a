#pragma once
// Closed-form geometry of the solver's toolbox: DLT coefficients from point
// correspondences, hinge angles that reach a distance, rigid frames from
// marker triples, and rotations interpolated between keys.
#include "solver/VpFrame.h"
#include "solver/VpVector.h"

struct VpGlobImage_t;

// L0..L10 (VpAllocate, the caller frees) from n image positions and the
// world points they show; null for fewer than six correspondences or a
// result that is not finite.
double* VpEstimateDlt(int n, const VpGlobImage_t* images, const VpPosVector* world);

// The two angles about axis a that bring P1 and P2 (in/out) to the
// distance the geometry of P3, P4 and F allows; an unreachable distance
// moves the points (kind 1: P1, 2: both, else P2) to exactly the nearest
// reachable one. False, leaving everything, with P3 or P4 on the axis.
bool VpHingeAngles(double* angle1, double* angle2, VpPosVector& p1, VpPosVector& p2, const VpPosVector& p3,
                   const VpPosVector& p4, const VpFrame& f, const VpPosVector& a, int kind);
// The frame that carries Q1..Q3 onto P1..P3 (each then holds Qi·R + t).
void VpFrameFromTriples(VpFrame& g, VpPosVector& p1, VpPosVector& p2, VpPosVector& p3, const VpPosVector& q1,
                        const VpPosVector& q2, const VpPosVector& q3, int kind);
// The same after moving the Qi selected by flags (bits 0-2) by the
// rotation phi about d followed by t.
void VpFrameFromMovedTriples(VpFrame& g, VpPosVector& p1, VpPosVector& p2, VpPosVector& p3,
                             const VpPosVector& q1, const VpPosVector& q2, const VpPosVector& q3, double phi,
                             const VpPosVector& d, int flags, const VpFrame& t, int kind);

// Q = Rot(f·v)·M.
VpMatrix3 VpRotateByVector(const VpMatrix3& m, const VpPosVector& v, double f);
// Between M at t0 and Rot(v)·M at t1. Coinciding key times write nothing.
void VpInterpolateLinear(const VpMatrix3& m, const VpPosVector& v, double t0, double t1, double t,
                         VpMatrix3* q, VpPosVector* omega);
// Through K0, K1, K2 at t0, t1, t2 in scheme 0..8; ω and α where the scheme
// gives them (null pointers are skipped). Unknown schemes and coinciding key
// times write nothing.
void VpInterpolateQuadratic(int scheme, const VpMatrix3& k0, const VpMatrix3& k1, const VpMatrix3& k2,
                            double t0, double t1, double t2, double t, VpMatrix3* q, VpPosVector* omega,
                            VpPosVector* alpha);
// Hermite between K0 at t0 and K1 at t1 with angular velocities ω0, ω1 (schemes 0, 1).
void VpInterpolateHermite(int scheme, const VpMatrix3& k0, const VpMatrix3& k1, const VpPosVector& w0,
                          const VpPosVector& w1, double t0, double t1, double t, VpMatrix3* q,
                          VpPosVector* omega, VpPosVector* alpha);
// Mean squared rotation error of a polynomial trajectory of k + 1 terms
// (three parameters each) against n sampled rotations.
double VpTrajectoryError(int k, int n, const double* times, const VpMatrix3* samples,
                         const double* parameters);
// The same with the gradient (3(k + 1) entries, summed over samples); work
// holds 6(k + 1) vectors.
double VpTrajectoryErrorAndGradient(int k, int n, const double* times, const VpMatrix3* samples,
                                    const double* parameters, double* gradient, VpPosVector* work);
