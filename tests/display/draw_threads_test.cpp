// Drawing on several threads: the pool runs every task once, and whatever reads pixels back
// sees every draw made before it, as on one thread.
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <limits>
#include <mutex>
#include <set>

#include "display_fixture.h"
#include "platform/display/draw_workers.h"

using namespace display;

namespace {

// Work handed to the pool in rounds: after each wake() the pool's threads take every task of
// the round, each once, on threads 1 .. threads - 1. Between rounds the threads run out of
// work and (after the pause) sleep, so each round also wakes them.
TEST(DrawWorkers, ThePoolsThreadsDoWhatIsThereAfterEveryWake) {
    for (const int threads : {2, 3, 8}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        constexpr int kTasks = 64;
        std::vector<std::atomic<int>> runs(kTasks);
        std::atomic<int> next{kTasks}, last{kTasks};  // tasks [next, last) are there to take
        std::atomic<bool> threadInRange{true};
        DrawWorkers workers(threads, [&](int thread) {
            if (thread < 1 || thread >= threads) threadInRange = false;
            int task = next.load();
            do {
                if (task >= last.load()) return false;
            } while (!next.compare_exchange_weak(task, task + 1));
            runs[static_cast<size_t>(task % kTasks)].fetch_add(1);
            return true;
        });
        EXPECT_EQ(workers.threads(), threads);
        for (int round = 1; round <= 3; ++round) {
            if (round > 1) std::this_thread::sleep_for(std::chrono::milliseconds(round == 2 ? 0 : 20));
            last.fetch_add(kTasks);
            workers.wake();
            for (int wait = 0; wait < 10000 && next.load() < last.load(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int i = 0; i < kTasks; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)].load(), round) << "task " << i;
        }
        EXPECT_TRUE(threadInRange.load());
    }
}

// A pool of one thread in all has no threads of its own: its work function is never called.
TEST(DrawWorkers, OneThreadInAllLeavesTheWorkToTheCaller) {
    std::atomic<int> calls{0};
    DrawWorkers workers(1, [&](int) {
        ++calls;
        return false;
    });
    workers.wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(workers.threads(), 1);
    EXPECT_EQ(calls.load(), 0);
}

// One drawing and its read-back, run on one thread and on three threads in narrow bands.
class ReadBackTest : public DisplayTest {
protected:
    struct Result {
        std::vector<uint32_t> values;
    };
    // A red-to-green triangle over the whole target and a blue quad, drawn without a present.
    void drawScene() {
        device->setRenderState(RenderState::ZEnable, 0);
        device->setTexture(0, nullptr);
        device->clear(kClearTarget, 0xFF202020u, 1.0f, 0);
        drawTriangles({vtx(-10, -10, 0xFFFF0000u), vtx(700, 0, 0xFF00FF00u), vtx(0, 500, 0xFF0000FFu)});
        drawTriangles(quad(100, 100, 300, 200, 0xFF0000FFu));
    }
    std::vector<uint32_t> onBothThreadCounts(const std::function<std::vector<uint32_t>()>& readBack) {
        const RasterPath best = resolveRasterPath(RasterPath::Auto);
        useDrawing(best, 1);
        const std::vector<uint32_t> one = readBack();
        useDrawing(best, 3, 5);
        EXPECT_EQ(device->threads(), 3);
        EXPECT_EQ(readBack(), one);
        return one;
    }
    std::vector<uint32_t> row(Surface* s, int y) {
        std::vector<uint32_t> out;
        for (int x = 0; x < s->width(); ++x) out.push_back(s->readPixel(x, y));
        return out;
    }
    // `count` half-transparent quads, each of a colour of its own, blended in order over black:
    // quad i at place(i) = {left, top, width, height}.
    void drawBlendedQuads(int count, const std::function<std::array<float, 4>(int)>& place) {
        device->setRenderState(RenderState::ZEnable, 0);
        device->setTexture(0, nullptr);
        device->clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        device->setRenderState(RenderState::AlphaBlendEnable, 1);
        device->setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(Blend::SrcAlpha));
        device->setRenderState(RenderState::DestBlend, static_cast<uint32_t>(Blend::InvSrcAlpha));
        for (int i = 0; i < count; ++i) {
            const uint32_t colour = 0x80000000u | static_cast<uint32_t>(i * 2654435761u) >> 8;
            const std::array<float, 4> at = place(i);
            drawTriangles(quad(at[0], at[1], at[0] + at[2], at[1] + at[3], colour));
        }
        device->setRenderState(RenderState::AlphaBlendEnable, 0);
    }
    // Every `dx`-th pixel of every `dy`-th row of the back buffer.
    std::vector<uint32_t> sampled(int dx, int dy) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 480; y += dy)
            for (int x = 0; x < 640; x += dx) pixels.push_back(pixel(x, y));
        return pixels;
    }
    Surface* back() {
        Surface* s = nullptr;
        device->getBackBuffer(&s);
        return s;
    }
};

TEST_F(ReadBackTest, EveryReadBackSeesTheDrawsBeforeIt) {
    // Single pixels and the statistics.
    const std::vector<uint32_t> pixels = onBothThreadCounts([&] {
        drawScene();
        std::vector<uint32_t> out = {pixel(150, 150), pixel(5, 5), pixel(600, 470)};
        out.push_back(static_cast<uint32_t>(device->stats().fragments));
        return out;
    });
    EXPECT_EQ(pixels[0], 0xFF0000FFu & 0x00FFFFFFu);
    EXPECT_GT(pixels[3], 100000u);

    // A lock.
    onBothThreadCounts([&] {
        drawScene();
        LockedRect locked;
        EXPECT_EQ(kOk, back()->lockRect(&locked, nullptr, 0));
        std::vector<uint32_t> out;
        for (int y = 0; y < 480; y += 37) out.push_back(static_cast<const uint32_t*>(locked.bits)[y * 640 + y]);
        back()->unlockRect();
        return out;
    });

    // A copy into an image surface, and the presented frame.
    onBothThreadCounts([&] {
        drawScene();
        Surface* copy = nullptr;
        EXPECT_EQ(kOk, device->createImageSurface(640, 480, Format::X8R8G8B8, &copy));
        EXPECT_EQ(kOk, device->copyRects(back(), nullptr, 0, copy, nullptr));
        std::vector<uint32_t> out = row(copy, 150);
        device->present();
        drawScene();  // into the other buffer
        device->present();
        const std::vector<uint32_t> presented = row(back(), 7);
        out.insert(out.end(), presented.begin(), presented.end());
        return out;
    });
}

// The lens flares' probe: one pixel copied out of the target while the draws on other rows
// may still be drawn, a point drawn onto it, the pixel copied out again and then back. Each
// copy sees every draw before it on its row, and the frame comes out as on one thread.
TEST_F(ReadBackTest, APixelCopiedOutSeesTheDrawsOnItsRow) {
    onBothThreadCounts([&] {
        drawBlendedQuads(400, [](int i) {
            return std::array<float, 4>{static_cast<float>((i * 37) % 600), static_cast<float>((i * 53) % 440), 40, 40};
        });
        Surface* probe = nullptr;
        EXPECT_EQ(kOk, device->createImageSurface(1, 1, Format::X8R8G8B8, &probe));
        std::vector<uint32_t> out;
        for (const int y : {3, 100, 241, 477}) {
            const int x = (y * 7) % 640;
            const Rect pixelAt{x, y, x + 1, y + 1};
            const Point origin{0, 0};
            EXPECT_EQ(kOk, device->copyRects(back(), &pixelAt, 1, probe, &origin));
            out.push_back(probe->readPixel(0, 0));
            const uint32_t before = probe->readPixel(0, 0);
            draw(PrimitiveType::PointList, {vtx(static_cast<float>(x), static_cast<float>(y), 0xFFFFFFFFu)});
            EXPECT_EQ(kOk, device->copyRects(back(), &pixelAt, 1, probe, &origin));
            out.push_back(probe->readPixel(0, 0));
            probe->writePixel(0, 0, before);
            const Rect single{0, 0, 1, 1};
            const Point backTo{x, y};
            EXPECT_EQ(kOk, device->copyRects(probe, &single, 1, back(), &backTo));
        }
        const std::vector<uint32_t> frame = sampled(3, 3);
        out.insert(out.end(), frame.begin(), frame.end());
        return out;
    });
}

// A copy into a texture that queued draws sample: the draws before the copy sample the old
// texels, those after it the new ones.
TEST_F(ReadBackTest, ACopyIntoASampledTextureWaitsForTheDrawsBeforeIt) {
    const std::vector<uint32_t> out = onBothThreadCounts([&] {
        Texture* texture = nullptr;
        EXPECT_EQ(kOk, device->createTexture(16, 16, 1, 0, Format::X8R8G8B8, Pool::Managed, &texture));
        Surface* level = nullptr;
        texture->getSurfaceLevel(0, &level);
        Surface* source = nullptr;
        EXPECT_EQ(kOk, device->createImageSurface(16, 16, Format::X8R8G8B8, &source));
        const auto fill = [](Surface* s, uint32_t colour) {
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) s->writePixel(x, y, colour);
        };
        fill(level, 0xFF40C080u);
        fill(source, 0xFFC04010u);
        device->setRenderState(RenderState::ZEnable, 0);
        device->clear(kClearTarget, 0xFF000000u, 1.0f, 0);
        device->setTexture(0, texture);
        for (int i = 0; i < 40; ++i) drawTriangles(quad(0, 0, 320, 480));
        EXPECT_EQ(kOk, device->copyRects(source, nullptr, 0, level, nullptr));
        drawTriangles(quad(320, 0, 640, 480));
        device->setTexture(0, nullptr);
        return std::vector<uint32_t>{pixel(10, 10), pixel(10, 470), pixel(630, 10), pixel(630, 470)};
    });
    EXPECT_EQ(out, (std::vector<uint32_t>{0x40C080u, 0x40C080u, 0xC04010u, 0xC04010u}));
}

// Many blended draws over the same pixels, each a queued item, so that they go in many
// batches, each started while the next is recorded: every pixel blends them in the order
// they were made, as on one thread.
TEST_F(ReadBackTest, BlendedDrawsInManyBatchesKeepTheirOrder) {
    const std::vector<uint32_t> out = onBothThreadCounts([&] {
        drawBlendedQuads(300, [](int i) {
            const float x = static_cast<float>(i % 7) * 20.0f, y = static_cast<float>(i % 5) * 30.0f;
            return std::array<float, 4>{x, y, 400, 300};
        });
        return sampled(29, 23);
    });
    // The last draws show, blended over the ones before.
    EXPECT_NE(out[10 * 23 + 5], 0u);
}

// Thousands of small blended draws over the whole target, so quick to draw that the pool's
// threads ask for the next batch after a few: far more batches than the queue keeps at once
// go by while the bands of the recording thread wait for it, and each still draws in order.
TEST_F(ReadBackTest, SmallDrawsInThousandsOfBatchesKeepTheirOrder) {
    onBothThreadCounts([&] {
        drawBlendedQuads(6000, [](int i) {
            return std::array<float, 4>{static_cast<float>((i * 37) % 620), static_cast<float>((i * 53) % 460), 20, 20};
        });
        return sampled(7, 3);
    });
}

// A texture drawn into and then drawn with, twice over, with nothing read back in between:
// each use samples what the draws before it left, the first on the left half, the second on
// the right.
TEST_F(ReadBackTest, ATextureDrawnIntoIsSampledAsItWasThen) {
    onBothThreadCounts([&] {
        Texture* target = nullptr;
        EXPECT_EQ(kOk, device->createTexture(64, 64, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &target));
        Surface* level = nullptr;
        target->getSurfaceLevel(0, &level);
        Surface* backBuffer = back();
        const uint32_t colours[2] = {0xFFFF8000u, 0xFF0080FFu};
        for (int half = 0; half < 2; ++half) {
            const uint32_t colour = colours[half];
            device->setRenderTarget(level, nullptr);
            device->setTexture(0, nullptr);
            device->setRenderState(RenderState::ZEnable, 0);
            device->clear(kClearTarget, 0xFF000000u, 1.0f, 0);
            drawTriangles({vtx(0, 0, colour), vtx(64, 0, colour), vtx(0, 64, colour)});
            device->setRenderTarget(backBuffer, nullptr);
            device->setTexture(0, target);
            drawTriangles(quad(320.0f * half, 0, 320.0f * (half + 1), 480));
        }
        const std::vector<uint32_t> out = row(backBuffer, 30);
        EXPECT_EQ(out[10], colours[0] & 0x00FFFFFFu);
        EXPECT_EQ(out[330], colours[1] & 0x00FFFFFFu);
        return out;
    });
}

// What the queue must not pass over or misplace: a line from so far off that its steps no
// longer keep within a row of its ends (this one lights row 0 although both ends lie above
// the target), and draws of which nothing can be placed.
TEST_F(ReadBackTest, FarOffAndUnplaceablePrimitivesDrawAsOnOneThread) {
    const uint32_t background = 0xFF203040u;
    const std::vector<uint32_t> rows = expectEveryPathAlike([&] {
        device->setRenderState(RenderState::ZEnable, 0);
        device->setTexture(0, nullptr);
        device->clear(kClearTarget, background, 1.0f, 0);
        const float far = -4.1e33f;
        draw(PrimitiveType::LineList, {vtx(far, far, 0xFF152800u), vtx(1.77f, -16.0f, 0xFF152800u)});
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        draw(PrimitiveType::LineList, {vtx(nan, 10, 0xFFFFFFFFu), vtx(20, 10), vtx(inf, 30), vtx(20, -inf)});
        drawTriangles({vtx(nan, 0), vtx(100, 0), vtx(0, 100)});
        std::vector<uint32_t> out;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 640; ++x) out.push_back(pixel(x, y));
        out.push_back(static_cast<uint32_t>(device->stats().fragments));
        return out;
    });
    int lit = 0;
    for (size_t k = 0; k + 1 < rows.size(); ++k) lit += rows[k] != (background & 0x00FFFFFFu);
    EXPECT_GT(lit, 0) << "the far line no longer reaches the target: find another";
}

}  // namespace
