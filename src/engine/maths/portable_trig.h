// Sine, cosine and arc tangent whose results are the same bits on every
// machine and C library. The simulation must give the same bits wherever a
// run is played or checked, and the C libraries' sinf, cosf and atan2f
// (glibc, musl in the browser, bionic on phones) may differ in the last bit.
// These use only IEEE additions, multiplications, divisions and floor, in
// double, with a fixed order of operations, and round once to float at the
// end; the build turns off contraction and fast maths (cmake/floating_point.cmake)
// so that no compiler may fuse or reorder them.
//
// Accuracy: within one unit in the last place of the exact result (the
// polynomials' own error is below 1e-16; what remains is the final rounding
// to float) for angles up to 2^20 radians in magnitude; beyond that the
// angle is taken modulo 2 pi first, which loses accuracy but stays the same
// everywhere and always gives a sine and cosine within [-1, 1].
//
// This header is plain C++11: Box2D's own maths header calls it too.
#pragma once

namespace orbit {

float portable_sin(float radians);
float portable_cos(float radians);
// Both at once, the same bits as the two calls. Box2D turns the same few
// angles over and over within a step (a body that does not turn, in each
// of its contacts and position iterations), so the last answers are kept by
// the angle's bits, for each thread: a pure function remembered gives the
// same bits as computed.
void portable_sin_cos(float radians, float& sine, float& cosine);
// The angle of (x, y) in (-pi, pi], with the C library's signs for zeros,
// infinities and NaN.
float portable_atan2(float y, float x);

}  // namespace orbit
