/*
 * Thins a densely sampled motion to a subset of its samples. reduceKeys starts from as few keys as
 * possible and adds the worst sample of each gap until the error is within the tolerance, while
 * largestDeviation measures any set of keys against the samples. Both evaluate the keys through
 * sampleMotion, so the error is that of the real interpolation and not of a straight line.
 */
#include "key_reduction.h"

#include <algorithm>
#include <cmath>

#include "assets/motion.h"

namespace convert {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

MotionKey toMotionKey(const content::Key& k) {
    MotionKey m;
    m.x = k.position.x;
    m.y = k.position.y;
    m.z = k.position.z;
    m.heading = k.heading;
    m.pitch = k.pitch;
    m.bank = k.bank;
    m.scaleX = k.scale.x;
    m.scaleY = k.scale.y;
    m.scaleZ = k.scale.z;
    m.frame = k.frame;
    return m;
}

// The largest single channel counts, not a sum or a distance. Angles are compared in degrees and
// then turned to radians: a tolerance of 0.002 allows about 0.11 degrees.
double deviation(const MotionKey& a, const content::Key& b) {
    const double position = std::max({std::fabs(a.x - b.position.x), std::fabs(a.y - b.position.y),
                                      std::fabs(a.z - b.position.z)});
    const double scale = std::max({std::fabs(a.scaleX - b.scale.x), std::fabs(a.scaleY - b.scale.y),
                                   std::fabs(a.scaleZ - b.scale.z)});
    const double angle = std::max({std::fabs(a.heading - b.heading), std::fabs(a.pitch - b.pitch),
                                   std::fabs(a.bank - b.bank)}) * kRadiansPerDegree;
    return std::max({position, scale, angle});
}

// Deviation of the motion through the chosen samples at every sample.
std::vector<double> deviations(const std::vector<content::Key>& samples, const std::vector<size_t>& chosen) {
    std::vector<MotionKey> keys;
    for (size_t index : chosen) keys.push_back(toMotionKey(samples[index]));
    std::vector<double> out(samples.size(), 0.0);
    for (size_t i = 0; i < samples.size(); ++i) {
        MotionKey value;
        if (sampleMotion(keys.data(), static_cast<int32_t>(keys.size()), samples[i].frame, value))
            out[i] = deviation(value, samples[i]);
    }
    return out;
}

}  // namespace

double largestDeviation(const std::vector<content::Key>& keys, const std::vector<content::Key>& samples) {
    std::vector<MotionKey> motion;
    for (const content::Key& k : keys) motion.push_back(toMotionKey(k));
    double largest = 0;
    for (const content::Key& s : samples) {
        MotionKey value;
        // Keys that cannot be evaluated, such as an empty list, count as infinitely far off, so no
        // tolerance accepts them.
        if (!sampleMotion(motion.data(), static_cast<int32_t>(motion.size()), s.frame, value)) return INFINITY;
        largest = std::max(largest, deviation(value, s));
    }
    return largest;
}

std::vector<content::Key> reduceKeys(const std::vector<content::Key>& samples, double tolerance) {
    if (samples.size() <= 1) return samples;
    std::vector<size_t> chosen = {0};
    // Tries the first sample alone. If that is close enough everywhere, chosen keeps one entry,
    // the loop is skipped and a single key is returned.
    const std::vector<double> held = deviations(samples, chosen);
    if (*std::max_element(held.begin(), held.end()) > tolerance) chosen.push_back(samples.size() - 1);
    // Between every two neighbouring keys, the worst sample beyond the tolerance becomes a key;
    // repeated until none is left. A sample that is a key is followed exactly, so this ends.
    while (chosen.size() > 1) {
        // Measured afresh on each pass, because a new key also bends the curve in the neighbouring
        // gaps.
        const std::vector<double> error = deviations(samples, chosen);
        std::vector<size_t> added;
        for (size_t k = 0; k + 1 < chosen.size(); ++k) {
            // Zero can mean "none" here, since the search starts after a chosen key and so never
            // reaches sample 0.
            size_t worst = 0;
            double worstError = tolerance;
            for (size_t i = chosen[k] + 1; i < chosen[k + 1]; ++i)
                if (error[i] > worstError) {
                    worstError = error[i];
                    worst = i;
                }
            if (worst) added.push_back(worst);
        }
        if (added.empty()) break;
        chosen.insert(chosen.end(), added.begin(), added.end());
        // The gaps are read from neighbouring entries, so the order must be restored. With keys 0
        // and 10 and the worst sample at 4, the next pass searches 1 to 3 and 5 to 9.
        std::sort(chosen.begin(), chosen.end());
    }
    std::vector<content::Key> keys;
    for (size_t index : chosen) keys.push_back(samples[index]);
    return keys;
}

}  // namespace convert
