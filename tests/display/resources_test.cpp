// Resources and device-level calls: copies, render targets, state blocks, present, facts.
#include "display_fixture.h"

using namespace display;

namespace {

using ResourcesTest = DisplayTest;

// The callers read and write pixels straight through the returned pointer. It can be kept across
// presents, because a flip exchanges the contents and not the surface object, as the present test
// below checks.
Surface* backBuffer(Device& d) {
    Surface* s = nullptr;
    d.getBackBuffer(&s);
    return s;
}

TEST_F(ResourcesTest, CopyOnePixelOutAndBack) {
    // The flare probe: (cx, cy, cx+1, cy+1) to (0, 0) of a 1 x 1 surface and back.
    Surface* back = backBuffer(*device);
    back->writePixel(30, 40, 0x00ABCDEFu);
    Surface* probe = nullptr;
    ASSERT_EQ(kOk, device->createImageSurface(1, 1, Format::X8R8G8B8, &probe));
    // The right and bottom edges of a Rect are exclusive, so this covers the single pixel (30,
    // 40).
    const Rect one{30, 40, 31, 41};
    const Point origin{0, 0};
    ASSERT_EQ(kOk, device->copyRects(back, &one, 1, probe, &origin));
    EXPECT_EQ(0x00ABCDEFu, probe->readPixel(0, 0));
    const Rect all{0, 0, 1, 1};
    const Point to{7, 8};
    ASSERT_EQ(kOk, device->copyRects(probe, &all, 1, back, &to));
    EXPECT_EQ(0x00ABCDEFu, back->readPixel(7, 8));
    // The right-hand neighbour of the written pixel must still be 0, which shows that the copy did
    // not spill past its one-pixel rectangle.
    EXPECT_EQ(0u, back->readPixel(8, 8));
}

TEST_F(ResourcesTest, CopyWholeSurfaceIntoALargerTexture) {
    Surface* back = backBuffer(*device);
    device->clear(kClearTarget, 0x00112233u, 1, 0);
    Texture* t = nullptr;
    ASSERT_EQ(kOk, device->createTexture(1024, 512, 1, 0, Format::X8R8G8B8, Pool::Default, &t));
    Surface* level = nullptr;
    t->getSurfaceLevel(0, &level);
    // Null rectangles with a count of 0 and null points copy the whole source to (0, 0). The
    // source is 640 x 480, so the last texel written is (639, 479), and column 640 of the
    // 1024-wide level keeps its 0.
    ASSERT_EQ(kOk, device->copyRects(back, nullptr, 0, level, nullptr));
    EXPECT_EQ(0x00112233u, level->readPixel(639, 479));
    EXPECT_EQ(0u, level->readPixel(640, 0));
    // The texture sees the copy.
    device->setTexture(0, t);
    device->setRenderState(RenderState::ZEnable, 0);
    // The back buffer still holds the colour that was copied, so it is wiped first; otherwise the
    // final check would pass without any texture being read. The point samples texel 102 of 1024
    // across and 51 of 512 down, well inside the copied area.
    device->clear(kClearTarget, 0, 1, 0);
    draw(PrimitiveType::PointList, {vtx(1, 1, 0xFFFFFFFFu, 0.1f, 0.1f)});
    EXPECT_EQ(0x00112233u, pixel(1, 1));
}

TEST_F(ResourcesTest, CopyFailuresChangeNothing) {
    Surface* back = backBuffer(*device);
    // White marks the pixel that `good` would bring over. A copy into `small` that wrote anything
    // before failing would show up there as a non-zero (0, 0).
    back->writePixel(0, 0, 0x00FFFFFFu);
    Surface *small = nullptr, *other = nullptr, *depth = nullptr;
    ASSERT_EQ(kOk, device->createImageSurface(512, 512, Format::X8R8G8B8, &small));
    ASSERT_EQ(kOk, device->createImageSurface(640, 480, Format::R5G6B5, &other));
    ASSERT_EQ(kOk, device->createDepthStencilSurface(640, 480, Format::D24S8, &depth));
    // `outside` passes the 640-wide source by one column only, since its right edge is 641. In
    // `pair` it comes after `good`, so every rectangle has to be checked before the first one is
    // copied.
    const Rect good{0, 0, 1, 1}, outside{600, 400, 641, 401};
    const Rect pair[2] = {good, outside};
    const Point points[2] = {{0, 0}, {0, 0}};
    const Point far{600, 0};
    struct Case {
        const char* name;
        Surface* from;
        const Rect* rects;
        int count;
        Surface* to;
        const Point* points;
    };
    const Case cases[] = {
        {"whole source does not fit", back, nullptr, 0, small, nullptr},
        {"formats differ", back, &good, 1, other, points},
        {"same surface", back, &good, 1, back, points},
        {"depth surface", depth, &good, 1, depth, points},
        {"one of two rects outside", back, pair, 2, small, points},
        {"destination point outside", back, &good, 1, small, &far},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(failed(device->copyRects(c.from, c.rects, c.count, c.to, c.points))) << c.name;
        EXPECT_EQ(0u, small->readPixel(0, 0)) << c.name;
    }
}

TEST_F(ResourcesTest, RenderTargetTextureWithItsOwnDepthThenSampled) {
    Texture* t = nullptr;
    ASSERT_EQ(kOk, device->createTexture(64, 32, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &t));
    Surface* level = nullptr;
    ASSERT_EQ(kOk, t->getSurfaceLevel(0, &level));
    Surface *depth = nullptr, *tooSmall = nullptr;
    ASSERT_EQ(kOk, device->createDepthStencilSurface(64, 32, Format::D24S8, &depth));
    // The height matches the 32 rows of the target and only the width falls short, 32 against 64,
    // so the refusal below rests on the width alone.
    ASSERT_EQ(kOk, device->createDepthStencilSurface(32, 32, Format::D24S8, &tooSmall));
    // The current target and depth surface are fetched before the switch, because the test needs
    // both to go back to the back buffer later.
    Surface *oldColour = nullptr, *oldDepth = nullptr;
    device->getRenderTarget(&oldColour);
    device->getDepthStencilSurface(&oldDepth);
    EXPECT_EQ(kInvalidCall, device->setRenderTarget(level, tooSmall));

    ASSERT_EQ(kOk, device->setRenderTarget(level, depth));
    device->clear(kClearTarget | kClearZBuffer, 0x00304050u, 1.0f, 0);
    EXPECT_EQ(0x00304050u, level->readPixel(63, 31)) << "the viewport is the whole texture";
    // The near quad covers the left 32 columns at z 0.3, then the far quad covers all 64 at z 0.6.
    // At (10, 10) the later green loses to the stored 0.3 and red stays; at (40, 10) it meets only
    // the cleared 1.0 and is drawn. Without a working depth surface green would win in both
    // places.
    auto nearQuad = quad(0, 0, 32, 32, 0xFFFF0000u);
    for (Vtx& v : nearQuad) v.z = 0.3f;
    drawTriangles(nearQuad);
    auto farQuad = quad(0, 0, 64, 32, 0xFF00FF00u);
    for (Vtx& v : farQuad) v.z = 0.6f;
    drawTriangles(farQuad);
    EXPECT_EQ(0x00FF0000u, level->readPixel(10, 10)) << "its own depth surface kept the near quad";
    EXPECT_EQ(0x0000FF00u, level->readPixel(40, 10));

    ASSERT_EQ(kOk, device->setRenderTarget(oldColour, oldDepth));
    device->clear(kClearTarget | kClearZBuffer, 0, 1, 0);
    EXPECT_EQ(0u, pixel(639, 479)) << "the back buffer's viewport is back";
    device->setTexture(0, t);
    device->setTextureStageState(0, TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Point));
    // Across 64 texels, u 0.1 lands on texel 6 in the red half and u 0.9 on texel 57 in the green
    // half. Point filtering keeps neighbouring texels out of the result.
    draw(PrimitiveType::PointList, {vtx(1, 1, 0xFFFFFFFFu, 0.1f, 0.5f), vtx(2, 1, 0xFFFFFFFFu, 0.9f, 0.5f)});
    EXPECT_EQ(0x00FF0000u, pixel(1, 1));
    EXPECT_EQ(0x0000FF00u, pixel(2, 1));
}

TEST_F(ResourcesTest, ClearStaysInsideTheViewport) {
    Texture* t = nullptr;
    ASSERT_EQ(kOk, device->createTexture(16, 8, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &t));
    Surface* level = nullptr;
    t->getSurfaceLevel(0, &level);
    ASSERT_EQ(kOk, device->setRenderTarget(level, nullptr));
    device->clear(kClearTarget, 0x80FFFFFFu, 1, 0);
    EXPECT_EQ(0x80FFFFFFu, level->readPixel(15, 7)) << "A8R8G8B8 keeps the alpha";
    // The clear went to the bound texture only, so the back buffer keeps its initial 0.
    EXPECT_EQ(0u, backBuffer(*device)->readPixel(0, 0));
}

TEST_F(ResourcesTest, StateBlockCapturesAndRestoresExactly) {
    Texture* sheet = makeTexture(1, 1, std::vector<uint32_t>{0xFFFFFFFFu});
    // Between begin and end the set calls go into the block and leave the device as it was. Both
    // blocks come from this one list, so the saved block covers exactly the states that the draw
    // block changes. The check inside is an EXPECT because GoogleTest's ASSERT macros need a
    // function returning void.
    auto record = [&]() {
        device->beginStateBlock();
        device->setRenderState(RenderState::AlphaBlendEnable, 1);
        device->setRenderState(RenderState::CullMode, static_cast<uint32_t>(Cull::CCW));
        device->setRenderState(RenderState::Clipping, 1);
        device->setTexture(0, sheet);
        device->setTextureStageState(0, TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Point));
        device->setTextureStageState(1, TextureStageState::ColorOp, static_cast<uint32_t>(TextureOp::Disable));
        StateBlock* block = nullptr;
        EXPECT_EQ(kOk, device->endStateBlock(&block));
        return block;
    };
    // Both blocks record Clipping as 1, so a 0 on the device tells a captured value apart from a
    // recorded one.
    device->setRenderState(RenderState::Clipping, 0);
    StateBlock* drawStates = record();
    StateBlock* savedStates = record();
    ASSERT_TRUE(drawStates && savedStates);
    // Recording changed nothing.
    EXPECT_EQ(0u, device->renderState(RenderState::AlphaBlendEnable));
    EXPECT_EQ(static_cast<uint32_t>(Cull::None), device->renderState(RenderState::CullMode));
    EXPECT_EQ(0u, device->renderState(RenderState::Clipping));
    // Starting from a non-null pointer proves that getTexture itself writes the null for an empty
    // stage.
    Texture* bound = sheet;
    device->getTexture(0, &bound);
    EXPECT_EQ(nullptr, bound);

    device->setRenderState(RenderState::FogEnable, 1);  // not in the blocks
    // Capture replaces the recorded values in the block with the device's current ones, so it has
    // to run before the draw block is applied. AlphaBlendEnable, for example, is recorded as 1,
    // captured as 0, set to 1 by the draw block and returned to 0 by the saved one.
    ASSERT_EQ(kOk, device->captureStateBlock(savedStates));
    ASSERT_EQ(kOk, device->applyStateBlock(drawStates));
    EXPECT_EQ(1u, device->renderState(RenderState::AlphaBlendEnable));
    EXPECT_EQ(static_cast<uint32_t>(Cull::CCW), device->renderState(RenderState::CullMode));
    EXPECT_EQ(static_cast<uint32_t>(TextureFilter::Point), device->textureStageState(0, TextureStageState::MinFilter));
    device->getTexture(0, &bound);
    EXPECT_EQ(sheet, bound);
    // Fog was on during the capture and is turned off here, so a block that had wrongly picked it
    // up would switch it on again.
    device->setRenderState(RenderState::FogEnable, 0);

    ASSERT_EQ(kOk, device->applyStateBlock(savedStates));
    EXPECT_EQ(0u, device->renderState(RenderState::AlphaBlendEnable));
    EXPECT_EQ(static_cast<uint32_t>(Cull::None), device->renderState(RenderState::CullMode));
    EXPECT_EQ(0u, device->renderState(RenderState::Clipping));
    EXPECT_EQ(static_cast<uint32_t>(TextureFilter::Linear), device->textureStageState(0, TextureStageState::MinFilter));
    device->getTexture(0, &bound);
    EXPECT_EQ(nullptr, bound);
    EXPECT_EQ(0u, device->renderState(RenderState::FogEnable)) << "a state outside the block is left alone";
}

class RecordingPresenter : public Presenter {
public:
    // The pixel is read during the call, because the surface holds the other buffer's contents
    // once present returns.
    void present(const Surface& back) override { seen.push_back(back.readPixel(0, 0)); }
    std::vector<uint32_t> seen;
};

TEST_F(ResourcesTest, PresentHandsTheBackBufferOverThenFlips) {
    RecordingPresenter presenter;
    device->setPresenter(&presenter);
    Surface* back = backBuffer(*device);
    device->clear(kClearTarget, 0x00000011u, 1, 0);  // F1
    ASSERT_EQ(kOk, device->present());
    EXPECT_EQ(0u, back->readPixel(0, 0)) << "the front buffer started black";
    device->clear(kClearTarget, 0x00000022u, 1, 0);  // F2
    device->present();
    device->present();  // draws nothing: shows F1 again
    device->present();  // then F2
    // Two buffers take turns: after 0x11 and 0x22 have been shown, the back buffer holds 0x11
    // again, and one more flip brings back 0x22.
    EXPECT_EQ((std::vector<uint32_t>{0x11, 0x22, 0x11, 0x22}), presenter.seen);
    EXPECT_EQ(4u, device->stats().presents);
    Surface* still = nullptr;
    device->getBackBuffer(&still);
    EXPECT_EQ(back, still) << "the back buffer pointer stays valid";
    // The presenter is a local that the device knows by address, so it is detached before it goes
    // out of scope. Presenting without one still succeeds.
    device->setPresenter(nullptr);
    EXPECT_EQ(kOk, device->present());
}

TEST_F(ResourcesTest, LocksAndInvalidCalls) {
    Texture* t = nullptr;
    // A level count of 0 asks for the full chain. Halving 640 gives 320, 160, 80, 40, 20, 10, 5, 2
    // and 1, which makes ten levels, so 9 is the last valid index.
    ASSERT_EQ(kOk, device->createTexture(640, 480, 0, 0, Format::R5G6B5, Pool::Managed, &t));
    EXPECT_EQ(10, t->levelCount());
    SurfaceDesc desc;
    ASSERT_EQ(kOk, t->getLevelDesc(9, &desc));
    EXPECT_EQ(1, desc.width);
    EXPECT_EQ(Format::R5G6B5, desc.format);
    EXPECT_TRUE(failed(t->getLevelDesc(10, &desc)));
    LockedRect locked;
    ASSERT_EQ(kOk, t->lockRect(0, &locked, nullptr, 0));
    // The pitch is in bytes: 640 texels of 2 bytes each, with no padding.
    EXPECT_EQ(1280, locked.pitch);
    EXPECT_TRUE(failed(t->lockRect(0, &locked, nullptr, 0))) << "already locked";
    EXPECT_EQ(kOk, t->unlockRect(0));
    EXPECT_TRUE(failed(t->unlockRect(0))) << "not locked";
    Surface* depth = nullptr;
    device->getDepthStencilSurface(&depth);
    EXPECT_TRUE(failed(depth->lockRect(&locked, nullptr, 0)));
    // Drawing past the end of the stream fails and draws nothing.
    device->setStreamSource(0, buffer, 32);
    // Three triangles starting at vertex 4090 need nine vertices, 4090 to 4098.
    EXPECT_TRUE(failed(device->drawPrimitive(PrimitiveType::TriangleList, 4090, 3)));
    device->setStreamSource(0, nullptr, 32);
    EXPECT_TRUE(failed(device->drawPrimitive(PrimitiveType::TriangleList, 0, 1)));
}

// This test builds its own devices instead of using the fixture's, because the options are given
// at construction.
TEST(DeviceFacts, OptionsDecideMemoryFormatsAndRenderTargetTextures) {
    Device plain{DeviceOptions{}};
    EXPECT_GT(plain.getAvailableTextureMem(), 0x300000u);
    DisplayMode mode;
    ASSERT_EQ(kOk, plain.getDisplayMode(&mode));
    EXPECT_EQ(640, mode.width);
    EXPECT_EQ(480, mode.height);
    EXPECT_EQ(Format::X8R8G8B8, mode.format);
    DeviceCaps caps;
    ASSERT_EQ(kOk, plain.getDeviceCaps(&caps));
    EXPECT_GE(caps.maxTextureWidth, 1024);
    Texture* t = nullptr;
    EXPECT_EQ(kOk, plain.createTexture(1024, 512, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &t));

    DeviceOptions limited;
    limited.smallMemory = true;
    limited.refuseRenderTargetTextures = true;
    limited.backBufferFormat = Format::R5G6B5;
    limited.depthFormat = Format::D16;
    Device small{limited};
    EXPECT_EQ(2u * 1024 * 1024, small.getAvailableTextureMem());
    EXPECT_TRUE(failed(small.createTexture(1024, 512, 1, kUsageRenderTarget, Format::R5G6B5, Pool::Default, &t)));
    // `t` still held the texture from the first device, so the null shows that a failed
    // createTexture clears the output pointer.
    EXPECT_EQ(nullptr, t);
    // An ordinary texture still works on the limited device; the refusal above concerns the render
    // target usage.
    EXPECT_EQ(kOk, small.createTexture(256, 256, 1, 0, Format::R5G6B5, Pool::Managed, &t));
    ASSERT_EQ(kOk, small.getDisplayMode(&mode));
    EXPECT_EQ(Format::R5G6B5, mode.format);
}

}  // namespace
