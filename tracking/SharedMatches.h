#pragma once
// One frame's markers matched side by side in one camera: where two of them
// settle on one blob, the picture does not tell which marker the blob is.
#include <vector>

#include "tracking/CachedHiResMatcher.h"

// For each match, whether another match of the frame lies closer than
// `apart` pixels to it: both are then refused for the frame rather than
// one of them carrying the other's label on. Matches not `kept` take no
// part.
std::vector<bool> sharedMatches(const std::vector<ImagePoint>& at, const std::vector<bool>& kept,
                                float apart);

// The radius in pixels of a blob of `pixels` pixels, one at least.
float blobRadius(int pixels);

// Markers claiming the globs nearest their predictions: `glob[i]` is the
// glob marker i claims (-1 for none) and `distance[i]` how far it lies from
// the prediction. A claim stands when no other marker claims that glob, or
// when it lies less than half as far as every other claim on it; otherwise
// the glob is where two blobs meet or a hidden marker's neighbour, and no
// claim on it stands.
std::vector<bool> uncontestedClaims(const std::vector<int>& glob, const std::vector<float>& distance);

// Whether the glob at `next` continues glob `own` of the frame before,
// whose globs lie at `before`: moved on by `shift` (the marker's own
// step), no other glob of that frame lies nearer to it. A marker hidden in
// the next frame must not take the glob its unlabelled neighbour goes on as.
// A glob within a pixel of its own is the same blob twice.
bool continuesFrom(const std::vector<ImagePoint>& before, int own, ImagePoint shift, ImagePoint next);

// Whether a glob of `pixels` pixels, where the frame's typical glob has
// `typical`, is the blobs of two markers that met: its centre is neither's.
bool mergedBlob(int pixels, int typical);

// For each kept match at `at`, the other marker whose prediction lies
// nearer it than its own prediction does (-1 for none): where two markers
// pass each other, a match that went over to the other's side is refused.
std::vector<int> nearerPredictions(const std::vector<ImagePoint>& at,
                                   const std::vector<ImagePoint>& predicted, const std::vector<bool>& kept);
