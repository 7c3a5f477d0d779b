/*
 * Multiplies flat row-major matrices and builds rotations from three angles in degrees. The
 * inverse is derived from the forward rotation, so the angle order and signs are set in one place.
 */
#include "geometry/matrix.h"

#include <cmath>

void multiplyMatrices(const double* a, const double* b, double* out, int rows, int inner,
                      int cols) {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            double sum = 0.0;
            // Element (r, c) sits at r * columns + c: in a 4 x 3 matrix, (2, 1) is at index 7.
            for (int n = 0; n < inner; ++n) sum += a[r * inner + n] * b[n * cols + c];
            out[r * cols + c] = sum;
        }
    }
}

void buildRotation(double pitch, double heading, double bank, double out[3][3]) {
    const double sp = std::sin(pitch * kDegreesToRadians);
    const double cp = std::cos(pitch * kDegreesToRadians);
    const double sh = std::sin(heading * kDegreesToRadians);
    const double ch = std::cos(heading * kDegreesToRadians);
    const double sb = std::sin(bank * kDegreesToRadians);
    const double cb = std::cos(bank * kDegreesToRadians);
    // All angles 0 give the identity; heading 90 alone makes the third row (1, 0, 0), carrying +z
    // to +x.
    out[0][0] = sp * sh * sb + ch * cb;
    out[0][1] = cp * sb;
    out[0][2] = ch * sb * sp - cb * sh;
    out[1][0] = cb * sh * sp - ch * sb;
    out[1][1] = cp * cb;
    out[1][2] = ch * cb * sp + sh * sb;
    out[2][0] = cp * sh;
    out[2][1] = -sp;
    out[2][2] = cp * ch;
}

void buildInverseRotation(double pitch, double heading, double bank, double out[3][3]) {
    // A rotation's inverse is its transpose.
    double forward[3][3];
    buildRotation(pitch, heading, bank, forward);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = forward[c][r];
}
