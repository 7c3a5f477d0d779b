// The music as libopenmpt plays it: the whole show long, never silent, never clipped.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "generated_show.h"

namespace {

TEST(GeneratedMusic, LastsTheShowAndIsNeitherSilentNorClipped) {
    const std::string& show = showtest::sharedShow();
    ASSERT_FALSE(show.empty());
    std::istringstream file(showtest::readFile(show + "/4d/night station.xm"));
    openmpt::module module(file, std::clog, {{"dither", "0"}});
    EXPECT_NEAR(module.get_duration_seconds(), 266.0, 0.01);
    EXPECT_EQ(module.get_num_channels(), 10);
    EXPECT_EQ(module.get_num_instruments(), 8);
    EXPECT_EQ(module.get_num_samples(), 8);
    EXPECT_EQ(module.get_num_orders(), 42);

    // Loudness of every ten seconds, and the peak of the whole.
    const int rate = 44100, window = rate * 10;
    // Two floats per frame, left and right interleaved, hence the doubled size here and in the
    // loops over frames.
    std::vector<float> buffer(size_t(window) * 2);
    float peak = 0;
    std::vector<double> levels;
    for (;;) {
        size_t frames = module.read_interleaved_stereo(rate, window, buffer.data());
        if (frames == 0) break;
        double sum = 0;
        for (size_t i = 0; i < frames * 2; ++i) {
            peak = std::max(peak, std::fabs(buffer[i]));
            sum += double(buffer[i]) * buffer[i];
        }
        // The mean square becomes decibels relative to full scale: a steady 0.1 gives 0.01, or
        // -20. The tiny addend keeps log10 away from zero, so pure silence reads -120. A shorter
        // last block counts for the peak but gets no level.
        if (frames == size_t(window)) levels.push_back(10 * std::log10(sum / (frames * 2) + 1e-12));
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.2f);
    // 266 seconds hold 26 full windows; the last 6 seconds are the remainder.
    ASSERT_EQ(levels.size(), 26u);
    for (size_t i = 0; i < levels.size(); ++i) {
        // The trace shows the second at which the failing window starts.
        SCOPED_TRACE(i * 10);
        EXPECT_GT(levels[i], -40.0) << "a silent stretch";
        EXPECT_LT(levels[i], -10.0) << "too loud to leave headroom";
    }
}

}  // namespace
