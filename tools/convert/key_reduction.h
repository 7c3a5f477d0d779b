#pragma once
// The fewest motion keys that follow a sampled motion within a tolerance, as the player
// interpolates keys (a polynomial through the neighbouring keys, channel by channel).
//
// The tolerance is a distance in file units: positions stay within it, scale within it (as a
// factor), and each angle within it read as radians, which is how far a point one file unit
// from the item's centre may stray. The motion is checked at every sample, that is at every
// frame of the sampling rate.

#include <vector>

#include "lwsc.h"

namespace convert {

// samples: one key per frame, in increasing frame order. Returns a subset of them (the first
// always; the last unless one key holds the whole motion).
std::vector<content::Key> reduceKeys(const std::vector<content::Key>& samples, double tolerance);

// How far the motion through keys strays from the samples: the largest position, scale or
// angle (radians) error at any sample, the measure the tolerance bounds.
double largestDeviation(const std::vector<content::Key>& keys, const std::vector<content::Key>& samples);

}  // namespace convert
