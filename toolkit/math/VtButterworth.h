#pragma once
// Digital Butterworth low-pass filters and their zero-lag (forward and
// backward) application, designed as the signal-processing tools design
// them (an analogue prototype, pre-warped, through the bilinear transform),
// so that a path filtered here matches one filtered there.
#include <cstddef>
#include <vector>

struct VtIIRFilter {
  // y[n] = (b[0] x[n] + ... + b[N] x[n-N] - a[1] y[n-1] - ... - a[N] y[n-N]) / a[0]
  std::vector<double> b;
  std::vector<double> a;
};

// The low-pass of the order (1 to 8) with the cut-off as a fraction of the
// Nyquist frequency (above 0, below 1). False, leaving out as it was,
// outside those.
bool VtButterworthLowPass(int order, double cutoff, VtIIRFilter& out);

// The filter run forwards then backwards over x[0..n), in place, the ends
// extended by odd reflection of padLength samples (n - 1 at most, 0 for no
// extension) and each pass started in the steady state of its first
// sample: the form of the usual filtfilt, whose padLength is 3 times the
// filter's length.
void VtFiltFilt(const VtIIRFilter& filter, double* x, size_t n, size_t padLength);
// The usual padLength for the filter and n samples: 3 (N + 1), but at most n - 1.
size_t VtFiltFiltPadLength(const VtIIRFilter& filter, size_t n);
