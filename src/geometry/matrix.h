// Row-major matrices of doubles. Points are row vectors multiplied on the left (p' = p * M);
// the fourth row of a 4 x 3 or 4 x 4 matrix is the translation.
#pragma once

// out = a * b for a (rows x inner) and b (inner x cols); out must not overlap a or b.
void multiplyMatrices(const double* a, const double* b, double* out, int rows, int inner,
                      int cols);

// The rotation bank first, then pitch, then heading (Rz(bank) * Rx(pitch) * Ry(heading)),
// all angles in degrees.
void buildRotation(double pitch, double heading, double bank, double out[3][3]);

// The inverse of buildRotation's rotation for the same angles:
// Ry(-heading) * Rx(-pitch) * Rz(-bank).
void buildInverseRotation(double pitch, double heading, double bank, double out[3][3]);

constexpr double kDegreesToRadians = 0.017453292519943295;
