/*
 * Computes where a node stands at a given time by sampling its animation channel and multiplying
 * the results up the parent chain. world calls local for the node and for each ancestor; local
 * converts seconds to ticks and blends the keys around that tick. Nothing is cached, so times may
 * be asked for in any order, but the animation must outlive the clock, which keeps only a pointer
 * to it.
 */
#include "node_clock.h"

#include <cstring>

#include "mesh_building.h"

namespace convert {

namespace {

// The index of the last key at or before time (0 when time is before the first).
template <typename Key>
unsigned keyBefore(const Key* keys, unsigned count, double time) {
    // The scan relies on keys sorted by time; of several keys at one time it ends on the last.
    unsigned i = 0;
    while (i + 1 < count && keys[i + 1].mTime <= time) ++i;
    return i;
}

template <typename Key>
double fraction(const Key* keys, unsigned count, unsigned i, double time) {
    // Zero means that key i is used alone: before the first key, after the last, or when two keys
    // share a time. Keys at 10 and 20 with time 15 give 0.5.
    if (i + 1 >= count || keys[i + 1].mTime <= keys[i].mTime || time <= keys[i].mTime) return 0.0;
    const double f = (time - keys[i].mTime) / (keys[i + 1].mTime - keys[i].mTime);
    return f > 1.0 ? 1.0 : f;
}

aiVector3D vectorAt(const aiVectorKey* keys, unsigned count, double time, aiVector3D fallback) {
    if (count == 0) return fallback;
    const unsigned i = keyBefore(keys, count, time);
    const double f = fraction(keys, count, i, time);
    // This return also protects the read of key i + 1 below, because fraction is zero when i is
    // the last key.
    if (f == 0.0) return keys[i].mValue;
    return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * static_cast<ai_real>(f);
}

aiQuaternion rotationAt(const aiQuatKey* keys, unsigned count, double time, aiQuaternion fallback) {
    if (count == 0) return fallback;
    const unsigned i = keyBefore(keys, count, time);
    const double f = fraction(keys, count, i, time);
    if (f == 0.0) return keys[i].mValue;
    aiQuaternion out;
    aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, static_cast<ai_real>(f));
    // Normalising removes rounding drift, so the matrix built from the rotation adds no scale of
    // its own.
    return out.Normalize();
}

}  // namespace

NodeClock::NodeClock(const aiScene&, const aiAnimation* animation)
    : animation_(animation),
      ticksPerSecond_(animation && animation->mTicksPerSecond > 0 ? animation->mTicksPerSecond : 25.0) {}

// The duration is held in ticks: 50 ticks at the default rate of 25 make 2 seconds.
double NodeClock::duration() const { return animation_ ? animation_->mDuration / ticksPerSecond_ : 0.0; }

const aiNodeAnim* NodeClock::channelFor(const aiNode& node) const {
    if (!animation_) return nullptr;
    for (unsigned i = 0; i < animation_->mNumChannels; ++i)
        if (animation_->mChannels[i]->mNodeName == node.mName) return animation_->mChannels[i];
    return nullptr;
}

aiMatrix4x4 NodeClock::local(const aiNode& node, double seconds) const {
    const aiNodeAnim* channel = channelFor(node);
    if (!channel) return node.mTransformation;
    aiVector3D scaling, position;
    aiQuaternion rotation;
    // The node's own parts serve as fallbacks, so a channel with only rotation keys keeps the
    // node's position and scale.
    node.mTransformation.Decompose(scaling, rotation, position);
    const double ticks = seconds * ticksPerSecond_;
    position = vectorAt(channel->mPositionKeys, channel->mNumPositionKeys, ticks, position);
    rotation = rotationAt(channel->mRotationKeys, channel->mNumRotationKeys, ticks, rotation);
    scaling = vectorAt(channel->mScalingKeys, channel->mNumScalingKeys, ticks, scaling);
    return aiMatrix4x4(scaling, rotation, position);
}

Affine NodeClock::world(const aiNode& node, double seconds) const {
    Affine transform = affineOf(local(node, seconds));
    for (const aiNode* parent = node.mParent; parent; parent = parent->mParent)
        transform = affineOf(local(*parent, seconds)) * transform;
    return transform;
}

}  // namespace convert
