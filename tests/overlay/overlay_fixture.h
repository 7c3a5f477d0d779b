// A 640 x 480 software device with a vertex batch, and helpers to make textures and read
// the back buffer, for the overlay's pixel tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "stage/show_stage.h"
#include "platform/display/vertex_batch.h"
#include "pictures/picture.h"
#include "platform/display/device.h"

class OverlayTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    explicit OverlayTest(bool smallMemory = false) : device(options(smallMemory)) {
        setDefaultDeviceStates(device);
        batch.capacity = kBatchCapacity;
        batch.create(&device);
        device.getBackBuffer(&backBuffer);
    }
    ~OverlayTest() override { batch.release(); }

    static display::DeviceOptions options(bool smallMemory) {
        display::DeviceOptions o;
        o.smallMemory = smallMemory;
        return o;
    }

    // An A8R8G8B8 texture filled by pixel(x, y) -> ARGB.
    display::Texture* makeTexture(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
        display::Texture* texture = nullptr;
        EXPECT_EQ(device.createTexture(w, h, 1, 0, display::Format::A8R8G8B8,
                                       display::Pool::Managed, &texture),
                  display::kOk);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) texture->level(0)->writePixel(x, y, pixel(x, y));
        texture->touch();
        return texture;
    }

    // A picture of the screen's size drawing through the batch.
    void preparePicture(Picture& picture, display::Texture* texture = nullptr) {
        picture.width = kWidth;
        picture.height = kHeight;
        picture.device = &device;
        picture.batch = &batch;
        picture.texture = texture;
    }

    void clear(uint32_t colour) { device.clear(display::kClearTarget | display::kClearZBuffer, colour, 1.0f, 0); }
    uint32_t pixel(int x, int y) const { return backBuffer->readPixel(x, y) & 0x00FFFFFF; }
    int channel(int x, int y, int shift) const { return static_cast<int>((pixel(x, y) >> shift) & 0xFF); }
    // Pixels of the back buffer that differ from colour.
    int countNot(uint32_t colour) const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += pixel(x, y) != (colour & 0x00FFFFFF);
        return n;
    }

    display::Device device;
    VertexBatch batch;
    display::Surface* backBuffer = nullptr;
};
