// How many threads draw.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/display/device.h"

namespace display {

namespace {

// Settles the thread count from the caller's request, else the environment, else the processors.
// Requests and processor counts above this limit are lowered to it; an environment value above it
// is refused.
constexpr int kMostThreads = 256;

int processorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    // hardware_concurrency() returns 0 when the count is unknown.
    return count == 0 ? 1 : static_cast<int>(std::min<unsigned>(count, kMostThreads));
}

// SHOWREEL_THREADS as a count, or 0 when it is unset or names no count (with a warning).
int threadsFromEnvironment() {
    const char* word = std::getenv("SHOWREEL_THREADS");
    if (!word || !*word) return 0;
    int count = 0;
    const char* end = word + std::strlen(word);
    const auto [ptr, error] = std::from_chars(word, end, count);
    // "8x" parses as 8 but leaves ptr short of end, so it is refused; a number too large for int
    // sets error.
    if (error == std::errc() && ptr == end && count >= 1 && count <= kMostThreads) return count;
    std::fprintf(stderr, "showreel: SHOWREEL_THREADS=%s is not a whole number from 1 to %d; drawing with one thread per processor\n",
                 word, kMostThreads);
    return 0;
}

}  // namespace

int resolveThreadCount(int requested) {
    // Zero or less leaves the choice to the environment.
    if (requested >= 1) return std::min(requested, kMostThreads);
    const int fromEnvironment = threadsFromEnvironment();
    return fromEnvironment > 0 ? fromEnvironment : processorCount();
}

}  // namespace display
