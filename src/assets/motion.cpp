// Key selection and Newton interpolation of motions.
#include "assets/motion.h"

#include <algorithm>

#include "assets/file_units.h"

namespace {

constexpr int kChannels = 9;

// Numbers the channels 0 to 8 so that one loop can interpolate them all; setChannel must keep the
// same order, or values would land in the wrong channel.
double channel(const MotionKey& key, int c) {
    switch (c) {
        case 0: return key.x;
        case 1: return key.y;
        case 2: return key.z;
        case 3: return key.heading;
        case 4: return key.pitch;
        case 5: return key.bank;
        case 6: return key.scaleX;
        case 7: return key.scaleY;
        default: return key.scaleZ;
    }
}

void setChannel(MotionKey& key, int c, double value) {
    switch (c) {
        case 0: key.x = value; break;
        case 1: key.y = value; break;
        case 2: key.z = value; break;
        case 3: key.heading = value; break;
        case 4: key.pitch = value; break;
        case 5: key.bank = value; break;
        case 6: key.scaleX = value; break;
        case 7: key.scaleY = value; break;
        default: key.scaleZ = value; break;
    }
}

// Equal frames count as a failure too, because interpolate divides by the frame differences. The
// negated test also refuses a frame that is not a number.
bool framesIncrease(const MotionKey* keys, int first, int count) {
    for (int i = first; i + 1 < first + count; ++i)
        if (!(keys[i + 1].frame > keys[i].frame)) return false;
    return true;
}

// Newton's divided-difference polynomial through keys first .. first + count - 1 (2 to 4).
double interpolate(const MotionKey* keys, int first, int count, int c, double t) {
    const MotionKey* k = keys + first;
    // The slope between two keys, the first-order divided difference from which the higher ones
    // are built.
    auto d = [&](int a, int b) {
        return (channel(k[b], c) - channel(k[a], c)) / (k[b].frame - k[a].frame);
    };
    const double v0 = channel(k[0], c);
    const double d1 = d(0, 1);
    if (count == 2) return v0 + (t - k[0].frame) * d1;
    const double d2 = d(1, 2);
    const double e1 = (d2 - d1) / (k[2].frame - k[0].frame);
    // With values 0, 10 and 40 at frames 0, 10 and 20, d1 is 1, d2 is 3 and e1 is 2 / 20 = 0.1, so
    // time 15 gives 0 + 15 * (1 + 5 * 0.1) = 22.5.
    if (count == 3) return v0 + (t - k[0].frame) * (d1 + (t - k[1].frame) * e1);
    const double d3 = d(2, 3);
    const double e2 = (d3 - d2) / (k[3].frame - k[1].frame);
    const double g = (e2 - e1) / (k[3].frame - k[0].frame);
    return v0 + (t - k[0].frame) * (d1 + (t - k[1].frame) * (e1 + (t - k[2].frame) * g));
}

template <typename Target>
void writeTarget(const MotionKey& value, Target& target) {
    target.position = {value.x * kFileToModel, value.y * kFileToModel, value.z * kFileToModel};
    target.heading = value.heading;
    target.pitch = value.pitch;
    target.bank = value.bank;
    target.scale = {value.scaleX, value.scaleY, value.scaleZ};
}

template <typename Target>
void evaluateInto(const MotionKeyArray& keys, int32_t keyCount, double time, Target& target) {
    if (!keys) return;
    // The smaller count is used, so a keyCount larger than the array cannot read past its end.
    const int32_t count = std::min<int64_t>(keyCount, static_cast<int64_t>(keys->size()));
    MotionKey value;
    if (sampleMotion(keys->data(), count, time, value)) writeTarget(value, target);
}

}  // namespace

// Finds the first key at or after time, j, so that the segment runs from key j - 1 to key j, then
// picks the keys around it. Where several keys share the frame asked for, the first of them is
// taken.
bool sampleMotion(const MotionKey* keys, int32_t keyCount, double time, MotionKey& out) {
    const int n = keyCount;
    for (int j = 0; j < n; ++j) {
        if (time == keys[j].frame) {
            out = keys[j];
            return true;
        }
        if (time < keys[j].frame) {
            if (j == 0) return false;
            int first, count;
            if (n == 2) {
                first = 0, count = 2;
            } else if (j == 1) {
                first = 0, count = 3;
            } else if (j <= n - 2) {
                // Keys j - 2 to j + 1. With five keys and a time between keys 2 and 3, j is 3 and
                // keys 1 to 4 are used; between keys 3 and 4 there is no later key, so the branch
                // below takes keys 2 to 4.
                first = j - 2, count = 4;
            } else {
                first = j - 2, count = 3;
            }
            // Only the keys chosen for this segment are tested, so badly ordered keys elsewhere in
            // the motion do not stop it from being interpolated.
            if (!framesIncrease(keys, first, count)) {
                out = keys[j - 1];
                return true;
            }
            out.frame = time;
            for (int c = 0; c < kChannels; ++c)
                setChannel(out, c, interpolate(keys, first, count, c, time));
            return true;
        }
        if (j == n - 1) {
            out = keys[j];
            return true;
        }
    }
    // Reached only when there are no keys, as the last key always returns from the loop.
    return false;
}

// The three overloads share evaluateInto, which needs only that the target has a position, three
// angles and a scale.
void evaluateMotion(const MotionKeyArray& keys, int32_t keyCount, double time,
                    SceneObject& target) {
    evaluateInto(keys, keyCount, time, target);
}

void evaluateMotion(const MotionKeyArray& keys, int32_t keyCount, double time, Light& target) {
    evaluateInto(keys, keyCount, time, target);
}

void evaluateMotion(const MotionKeyArray& keys, int32_t keyCount, double time, Camera& target) {
    evaluateInto(keys, keyCount, time, target);
}
