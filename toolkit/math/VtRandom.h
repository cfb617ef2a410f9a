#pragma once
// Pseudo-random draws on the process-wide rand() generator.

// A uniform float in [a, b); never b. An empty range (a = b) or an
// infinite b gives a.
float VtRandomUniform(float a, float b);
// (1 - u)·a + u·b with u = r·2^-31, in double, rounded to float.
float VtRandomInterpolate(int r, float a, float b);
// A standard normal float (Box-Muller, cosine branch).
float VtRandomGaussian();
// An integer in a .. b - 1 (a when a = b).
int VtRandomInt(int a, int b);
// Seeds the generator all draws use.
void VtRandomSeed(int seed);
