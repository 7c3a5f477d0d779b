/*
 * Provides affine arithmetic, the mirror along z, and the conversion between matrices and heading,
 * pitch and bank in degrees. keyFromTransform splits a transform into position, scale and angles,
 * reading the angles by the layout that rotationRows writes. Its angles come from inverse
 * functions and can jump between neighbouring keys; keepAnglesNear then takes the previous key and
 * picks equivalent angles close to it, so keys must be handled in time order.
 */
#include "transform.h"

#include <algorithm>
#include <cmath>

namespace convert {

namespace {

constexpr double kDegrees = 57.29577951308232;

double length(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double determinant(const std::array<std::array<double, 3>, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The angle nearest to reference that names the same direction as angle.
double nearestTurn(double angle, double reference) { return angle - 360.0 * std::round((angle - reference) / 360.0); }

double angleDistance(const content::Key& a, const content::Key& b) {
    return std::fabs(a.heading - b.heading) + std::fabs(a.pitch - b.pitch) + std::fabs(a.bank - b.bank);
}

}  // namespace

// The right operand acts first: (a * b).apply(p) equals a.apply(b.apply(p)), which is why parents
// multiply from the left.
Affine Affine::operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.linear[i][j] = linear[i][0] * o.linear[0][j] + linear[i][1] * o.linear[1][j] + linear[i][2] * o.linear[2][j];
        r.translation[i] = linear[i][0] * o.translation[0] + linear[i][1] * o.translation[1] +
                           linear[i][2] * o.translation[2] + translation[i];
    }
    return r;
}

content::Vec Affine::apply(content::Vec p) const {
    const double v[3] = {p.x, p.y, p.z};
    double out[3];
    for (int i = 0; i < 3; ++i) out[i] = linear[i][0] * v[0] + linear[i][1] * v[1] + linear[i][2] * v[2] + translation[i];
    return {out[0], out[1], out[2]};
}

Affine mirrored(const Affine& m, double unitScale) {
    static const double sign[3] = {1, 1, -1};
    Affine r;
    for (int i = 0; i < 3; ++i) {
        // Only entries with exactly one z index change sign; the z-z entry is negated twice.
        // unitScale touches the translation alone, so the linear part keeps its scale.
        for (int j = 0; j < 3; ++j) r.linear[i][j] = sign[i] * m.linear[i][j] * sign[j];
        r.translation[i] = sign[i] * m.translation[i] * unitScale;
    }
    return r;
}

// Row j is the image of axis j, the transpose of how Affine stores it; zero angles give the
// identity.
std::array<std::array<double, 3>, 3> rotationRows(double heading, double pitch, double bank) {
    const double sh = std::sin(heading / kDegrees), ch = std::cos(heading / kDegrees);
    const double sp = std::sin(pitch / kDegrees), cp = std::cos(pitch / kDegrees);
    const double sb = std::sin(bank / kDegrees), cb = std::cos(bank / kDegrees);
    return {{{sp * sh * sb + ch * cb, cp * sb, ch * sb * sp - cb * sh},
             {cb * sh * sp - ch * sb, cp * cb, ch * cb * sp + sh * sb},
             {cp * sh, -sp, cp * ch}}};
}

content::Key keyFromTransform(const Affine& t) {
    content::Key key;
    key.position = {t.translation[0], t.translation[1], t.translation[2]};
    // Column j of the linear part is the image of axis j: the rotation's row j times scale j.
    std::array<std::array<double, 3>, 3> rows;
    double scale[3];
    for (int j = 0; j < 3; ++j) {
        rows[j] = {t.linear[0][j], t.linear[1][j], t.linear[2][j]};
        scale[j] = length(rows[j]);
        // An axis scaled to zero keeps its zero row, which avoids a division that would put NaN in
        // the angles.
        if (scale[j] > 0)
            for (double& v : rows[j]) v /= scale[j];
    }
    // Three angles cannot express a reflection, so it is moved into a negative x scale, leaving a
    // proper rotation in the rows.
    if (determinant(rows) < 0) {
        scale[0] = -scale[0];
        for (double& v : rows[0]) v = -v;
    }
    key.scale = {scale[0], scale[1], scale[2]};
    // rows[2][1] is minus the sine of the pitch; rounding can take it just past 1, where asin
    // would give NaN.
    const double sinPitch = std::clamp(-rows[2][1], -1.0, 1.0);
    key.pitch = std::asin(sinPitch) * kDegrees;
    // The limit is a pitch of about 89.94 degrees. Below it, the cosine of the pitch is a common
    // positive factor that cancels in both atan2 calls.
    if (std::fabs(sinPitch) < 0.9999995) {
        key.heading = std::atan2(rows[2][0], rows[2][2]) * kDegrees;
        key.bank = std::atan2(rows[0][1], rows[1][1]) * kDegrees;
    } else {
        // Pitch at +-90 degrees: heading and bank turn about the same axis; bank takes none.
        key.heading = std::atan2(-rows[0][2], rows[0][0]) * kDegrees;
        // With bank zero, row 0 is (cos heading, 0, -sin heading), from which the heading above is
        // taken.
        key.bank = 0;
    }
    return key;
}

void keepAnglesNear(content::Key& key, const content::Key& previous) {
    // The same rotation has a second set of angles. After a key at pitch 100, the next may come
    // back as 180, 80, 180; its twin, brought near, is 0, 100, 0.
    content::Key other = key;
    other.heading += 180;
    other.pitch = 180 - other.pitch;
    other.bank += 180;
    for (content::Key* k : {&key, &other}) {
        // Whole turns change nothing in the pose: heading -175 after 170 becomes 185, a step of 15
        // degrees instead of 345.
        k->heading = nearestTurn(k->heading, previous.heading);
        k->pitch = nearestTurn(k->pitch, previous.pitch);
        k->bank = nearestTurn(k->bank, previous.bank);
    }
    // The small margin keeps the key's own angles when both sets are equally near, so rounding
    // does not decide.
    if (angleDistance(other, previous) < angleDistance(key, previous) - 1e-9) {
        key.heading = other.heading;
        key.pitch = other.pitch;
        key.bank = other.bank;
    }
}

}  // namespace convert
