// Frames for the video encoder: 0x??RRGGBB words turned into planar 4:2:0 (Y, then Cb, then
// Cr, each row after row), BT.709 with studio range (Y 16..235, Cb and Cr 16..240 about 128).
// Doing it here, on capture's writer thread, spares ffmpeg its own colour conversion and sends
// 1.5 bytes a pixel through the pipe instead of 4.
//
// Both sides are made even: an odd width or height gets one black column or row (4:2:0 has
// one chroma sample per two by two pixels). Chroma is the mean of its four pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The sides of the encoded picture: the frame's, rounded up to even.
inline int evenSide(int side) { return side + (side & 1); }

// The bytes of one converted frame of width x height pixels.
inline size_t yuvFrameBytes(int width, int height) {
    const size_t w = static_cast<size_t>(evenSide(width)), h = static_cast<size_t>(evenSide(height));
    return w * h + 2 * (w / 2) * (h / 2);
}

// Converts width x height words (row after row, `pitch` words apart) into `out`, which is
// resized to yuvFrameBytes(width, height).
void toYuv420(const uint32_t* pixels, int width, int height, size_t pitch, std::vector<uint8_t>& out);

// The same, a block of two by two pixels at a time with no vector instructions: what toYuv420
// gives, byte for byte (the tests hold the two together).
void toYuv420ByBlocks(const uint32_t* pixels, int width, int height, size_t pitch, std::vector<uint8_t>& out);
