#pragma once
// The world transforms of a source's nodes at any time of one animation: each animated
// node's channel interpolated between its keys (linear positions and scales, spherical
// rotations), composed down the hierarchy.

#include <assimp/anim.h>
#include <assimp/scene.h>

#include "transform.h"

namespace convert {

class NodeClock {
public:
    // animation may be null: every node keeps its own transform.
    NodeClock(const aiScene& scene, const aiAnimation* animation);
    // The node's world transform (source space) at a time in seconds.
    Affine world(const aiNode& node, double seconds) const;
    // Length of the animation in seconds (0 without one).
    double duration() const;

private:
    const aiNodeAnim* channelFor(const aiNode& node) const;
    aiMatrix4x4 local(const aiNode& node, double seconds) const;

    const aiAnimation* animation_;
    double ticksPerSecond_;
};

}  // namespace convert
