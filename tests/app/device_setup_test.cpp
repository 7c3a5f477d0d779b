/*
 * Checks the stage a show draws on and the batches it draws with. The first fixture makes whole
 * stages through ShowStage::create and reads formats, states and locks back from the resulting
 * device. The second puts one batch on a bare device and uses the device's draw statistics to see
 * what a flush really sent. The plain tests cover release and the ways in which making a batch
 * fails.
 */
#include <gtest/gtest.h>

#include "platform/display/device.h"
#include "stage/show_stage.h"

namespace {

using display::Format;
using display::RenderState;
using display::TextureStageState;

// A stage made as the player makes one without a window (the desktop taken as X8R8G8B8).
struct DeviceFixture : ::testing::Test {
    std::unique_ptr<ShowStage> stage;

    // The new stage is made before the old one is dropped, so two exist for a moment. Pointers
    // taken from the earlier stage are dangling after this call. The default settings mean full
    // screen, 640 by 480, 32 bits.
    bool make(const DisplaySettings& settings = {}) {
        stage = ShowStage::create(settings, Format::X8R8G8B8);
        return stage != nullptr;
    }
};

TEST_F(DeviceFixture, BackBufferAndDepthFormatsFollowTheSettings) {
    const struct {
        const char* name;
        bool fullscreen;
        int bitsPerPixel;
        Format backBuffer;
        Format depth;
    } cases[] = {
        {"full screen, 32 bits", true, 32, Format::X8R8G8B8, Format::D24S8},
        {"full screen, 16 bits", true, 16, Format::R5G6B5, Format::D16},
        {"full screen, 24 bits is not 32", true, 24, Format::R5G6B5, Format::D16},
        // Without a window the desktop is taken as X8R8G8B8; bitsPerPixel does not matter.
        {"window, 32 bits", false, 32, Format::X8R8G8B8, Format::D24S8},
        {"window, 16 bits", false, 16, Format::X8R8G8B8, Format::D24S8},
    };
    for (const auto& c : cases) {
        DisplaySettings settings;
        settings.fullscreen = c.fullscreen;
        settings.bitsPerPixel = c.bitsPerPixel;
        ASSERT_TRUE(make(settings)) << c.name;
        // Fetched again for each case, since make has just replaced the stage and its device.
        display::Device* device = stage->device();
        ASSERT_NE(device, nullptr) << c.name;
        EXPECT_EQ(device->options().backBufferFormat, c.backBuffer) << c.name;
        EXPECT_EQ(device->options().depthFormat, c.depth) << c.name;
        // Asks the option rule directly as well, so a mismatch shows whether the rule or the
        // device is at fault.
        EXPECT_EQ(deviceOptionsFor(settings, Format::X8R8G8B8).depthFormat, c.depth) << c.name;
        EXPECT_EQ(device->options().width, 640) << c.name;
        EXPECT_EQ(device->options().height, 480) << c.name;
        // The options only tell what was asked for; the surface shows the format the device really
        // made.
        display::Surface* backBuffer = nullptr;
        ASSERT_EQ(device->getBackBuffer(&backBuffer), display::kOk) << c.name;
        EXPECT_EQ(backBuffer->format(), c.backBuffer) << c.name;
    }
}

TEST_F(DeviceFixture, DefaultStatesReadBackFromTheDevice) {
    ASSERT_TRUE(make());
    display::Device& device = *stage->device();
    EXPECT_EQ(device.renderState(RenderState::CullMode), static_cast<uint32_t>(display::Cull::None));
    EXPECT_EQ(device.renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(device.renderState(RenderState::ZEnable), 1u);
    const struct {
        TextureStageState state;
        uint32_t value;
    } stage0[] = {
        {TextureStageState::ColorOp, static_cast<uint32_t>(display::TextureOp::Modulate)},
        {TextureStageState::ColorArg1, display::kTaTexture},
        {TextureStageState::ColorArg2, display::kTaDiffuse},
        {TextureStageState::MinFilter, static_cast<uint32_t>(display::TextureFilter::Linear)},
        {TextureStageState::MagFilter, static_cast<uint32_t>(display::TextureFilter::Linear)},
        {TextureStageState::AlphaArg1, display::kTaDiffuse},
        {TextureStageState::AlphaOp, static_cast<uint32_t>(display::TextureOp::SelectArg1)},
    };
    // A failure prints the state's enum number, as the table holds no names.
    for (const auto& s : stage0)
        EXPECT_EQ(device.textureStageState(0, s.state), s.value) << static_cast<int>(s.state);
    // setDefaultDeviceStates does not set the vertex format, so this checks that it is in place by
    // the time create returns.
    EXPECT_EQ(device.vertexShader(), kScreenVertexFormat);
}

TEST_F(DeviceFixture, BothBatchesAreCreatedLockedWithTheirFullCapacity) {
    ASSERT_TRUE(make());
    for (VertexBatch* batch : {&stage->primaryBatch(), &stage->secondaryBatch()}) {
        EXPECT_EQ(batch->capacity, kBatchCapacity);
        EXPECT_EQ(batch->count, 0);
        ASSERT_NE(batch->vertexBuffer, nullptr);
        EXPECT_TRUE(batch->vertexBuffer->isLocked());
        EXPECT_TRUE(batch->isWritable());
        // The literal 12000 pins the capacity: changing kBatchCapacity alone makes this fail.
        EXPECT_EQ(batch->vertexBuffer->length(), 12000u * sizeof(ScreenVertex));
    }
    // Each batch needs a buffer of its own, or filling one would overwrite the other's vertices.
    EXPECT_NE(stage->primaryBatch().vertexBuffer, stage->secondaryBatch().vertexBuffer);
    const ShowSurroundings surroundings = stage->surroundings(nullptr);
    // The surroundings must point at the stage's own objects, so that locks checked on the stage
    // are those of the batches the show fills.
    EXPECT_EQ(surroundings.device, stage->device());
    EXPECT_EQ(surroundings.primaryBatch, &stage->primaryBatch());
    EXPECT_EQ(surroundings.secondaryBatch, &stage->secondaryBatch());
}

TEST(VertexBatchRelease, LeavesNothingToWriteThrough) {
    // Declared before the batch so that it is destroyed after it.
    display::Device device{display::DeviceOptions{}};
    VertexBatch batch;
    batch.capacity = kBatchCapacity;
    ASSERT_TRUE(batch.create(&device));
    batch.release();
    EXPECT_EQ(batch.vertexBuffer, nullptr);
    EXPECT_FALSE(batch.isWritable());
}

TEST_F(DeviceFixture, ABackBufferWithoutPixelsMakesNoStage) {
    // One side is zero at a time, so each half of the size check has to refuse on its own. create
    // returns before it makes a device.
    for (const auto& [width, height] : {std::pair{0, 480}, std::pair{640, 0}}) {
        DisplaySettings settings;
        settings.width = width;
        settings.height = height;
        EXPECT_FALSE(make(settings)) << width << "x" << height;
    }
}

// Batches on a device of their own, drawn vertices counted by the device.
struct BatchFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the batch goes before the device it was made on.
    display::Device device{display::DeviceOptions{}};
    VertexBatch batch;

    void SetUp() override {
        batch.capacity = kBatchCapacity;
        // A fatal failure here makes the test framework skip the test body, which would otherwise
        // write through a batch without a lock.
        ASSERT_TRUE(batch.create(&device));
        device.resetStats();
    }
    // Writes from index 0, replacing earlier vertices. The batch must be locked and count must not
    // exceed its capacity, as neither is checked here.
    void fill(int count) {
        for (int i = 0; i < count; ++i)
            batch.vertices[i] = ScreenVertex{float(i % 640), float(i % 480), 0.5f, 1.0f,
                                             0xFFFFFFFFu, 0xFF000000u, 0.0f, 0.0f};
        batch.count = count;
    }
};

// Vertices that do not complete a primitive are not drawn: 7 vertices give 2 triangles with 1 left
// over, 3 lines with 1 left over, or 7 points. At the upper end, 12000 - 3 = 11997 vertices make
// 3999 triangles and 12000 - 2 = 11998 make 5999 lines.
TEST_F(BatchFixture, FlushDrawsWholePrimitivesAndLeavesCountToTheCaller) {
    enum Kind { Triangles, Lines, Points };
    const struct {
        Kind kind;
        int count;
        uint64_t drawCalls;
        uint64_t primitives;
    } cases[] = {
        {Triangles, 0, 0, 0}, {Lines, 0, 0, 0}, {Points, 0, 0, 0},
        {Triangles, 7, 1, 2}, {Lines, 7, 1, 3}, {Points, 7, 1, 7},
        // The emitters flush at capacity - 3 and capacity - 2: a draw holds at most 3 999
        // triangles or 5 999 lines.
        {Triangles, kBatchCapacity - 3, 1, 3999}, {Lines, kBatchCapacity - 2, 1, 5999},
        {Points, kBatchCapacity, 1, 12000},
    };
    for (const auto& c : cases) {
        fill(c.count);
        // Reset for each case, so the counts below belong to a single flush.
        device.resetStats();
        // Compared only for the empty flush; after a real draw the test does not require the same
        // address.
        ScreenVertex* before = batch.vertices;
        bool ok = false;
        switch (c.kind) {
            case Triangles: ok = batch.flushTriangles(&device); break;
            case Lines: ok = batch.flushLines(&device); break;
            case Points: ok = batch.flushPoints(&device); break;
        }
        // Reads as kind and count: "1/7" is seven vertices drawn as lines.
        const std::string name = std::to_string(c.kind) + "/" + std::to_string(c.count);
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(device.stats().drawCalls, c.drawCalls) << name;
        EXPECT_EQ(device.stats().primitives, c.primitives) << name;
        // The flush leaves count as it was, so a caller that goes on filling must set it back to 0
        // itself.
        EXPECT_EQ(batch.count, c.count) << name;
        EXPECT_TRUE(batch.vertexBuffer->isLocked()) << name;
        // Fatal, unlike the checks above, because the next case writes through batch.vertices.
        ASSERT_TRUE(batch.isWritable()) << name;
        if (c.count == 0) {
            EXPECT_EQ(batch.vertices, before) << "an empty flush touches nothing";
        }
    }
}

TEST_F(BatchFixture, AnEmptyFlushNeverUnlocksTheBuffer) {
    // With the buffer unlocked behind the batch's back, a flush of nothing must not notice:
    // it neither unlocks, locks again nor draws.
    batch.vertexBuffer->unlock();
    batch.count = 0;
    EXPECT_TRUE(batch.flushTriangles(&device));
    // Still unlocked means the flush returned before its locking step; a lock taken again would
    // show here.
    EXPECT_FALSE(batch.vertexBuffer->isLocked());
    EXPECT_EQ(device.stats().drawCalls, 0u);
}

TEST(VertexBatchCreate, FailsWithoutADeviceOrCapacity) {
    display::Device device{display::DeviceOptions{}};
    // The capacity is left at its default, so only that can make create fail, as the device is
    // valid.
    VertexBatch noCapacity;
    EXPECT_FALSE(noCapacity.create(&device));
    EXPECT_FALSE(noCapacity.isWritable());
    VertexBatch noDevice;
    // A usable capacity leaves the missing device as the only reason to fail.
    noDevice.capacity = 3;
    EXPECT_FALSE(noDevice.create(nullptr));
    EXPECT_FALSE(noDevice.isWritable());
}

}  // namespace
