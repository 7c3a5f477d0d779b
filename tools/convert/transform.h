#pragma once
// Placing things in a LightWave scene: a source's right-handed transform (+Y up, a camera
// looking along -Z) mirrored into the left-handed file space (x, y, z) -> (x, y, -z), and a
// transform turned into a motion key (position, heading, pitch, bank in degrees, scale) as
// the scene objects compose it: a point is scaled, banked, pitched, turned by heading, moved.

#include <array>

#include "lwsc.h"

namespace convert {

// A 3 x 4 affine transform for column vectors: p' = linear * p + translation.
struct Affine {
    std::array<std::array<double, 3>, 3> linear{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::array<double, 3> translation{0, 0, 0};

    Affine operator*(const Affine& other) const;
    content::Vec apply(content::Vec p) const;
};

// The same transform in the mirrored space, S * m * S with S = diag(1, 1, -1), its
// translation multiplied by unitScale (source units to file units).
Affine mirrored(const Affine& m, double unitScale);

// The key (frame 0) that places an item as transform t of the file space does. Shear is
// dropped; a mirroring transform keeps its mirror in a negative x scale.
content::Key keyFromTransform(const Affine& t);

// The rotation matrix rows (images of the x, y and z axes) for heading, pitch and bank in
// degrees, as the scene objects build it.
std::array<std::array<double, 3>, 3> rotationRows(double heading, double pitch, double bank);

// Moves key's angles by whole turns, or to the equivalent triple (heading + 180, 180 - pitch,
// bank + 180), so that they lie nearest to previous: motion keys are interpolated as plain
// numbers, so consecutive samples must not jump by a turn.
void keepAnglesNear(content::Key& key, const content::Key& previous);

}  // namespace convert
