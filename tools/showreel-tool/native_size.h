// The back buffer of `play --size native`: the largest area of the show's 4:3 shape on the
// display, drawn there at its own pixels instead of 640 x 480 scaled up.
#pragma once

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The largest 4:3 area (whole multiples of 4 x 3, so exactly that shape) within a display of
// width x height pixels; nothing (0 x 0) for a display without pixels.
inline PixelSize largestFourByThree(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const int units = width / 4 < height / 3 ? width / 4 : height / 3;
    return {units * 4, units * 3};
}
