// The device's private state: owned resources, current states, targets and the recorder.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/display/device.h"
#include "platform/display/draw_queue.h"
#include "platform/display/kept_shares.h"

namespace display {

constexpr int kRenderStateCount = static_cast<int>(RenderState::Count);
constexpr int kStageStateCount = static_cast<int>(TextureStageState::Count);

// Every state a state block can hold. `has*` says which ones the block holds.
struct StateSet {
    std::array<uint32_t, kRenderStateCount> render{};
    std::array<bool, kRenderStateCount> hasRender{};
    std::array<std::array<uint32_t, kStageStateCount>, kStageCount> stage{};
    std::array<std::array<bool, kStageStateCount>, kStageCount> hasStage{};
    std::array<Texture*, kStageCount> texture{};
    std::array<bool, kStageCount> hasTexture{};
    uint32_t vertexShader = 0;
    bool hasVertexShader = false;
    VertexBuffer* streamBuffer = nullptr;
    int streamStride = 0;
    bool hasStream = false;
};

// A recorded set of states.
class StateBlock {
public:
    StateSet states;
};

struct Device::Impl {
    // The draws not yet done, when more than one thread draws (else null). First, so that it
    // is gone last.
    std::unique_ptr<DrawQueue> queue;

    // Owned resources, alive until the device is destroyed.
    std::vector<std::unique_ptr<Surface>> surfaces;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<VertexBuffer>> vertexBuffers;
    std::vector<std::unique_ptr<StateBlock>> stateBlocks;

    Surface* backBuffer = nullptr;
    Surface* frontBuffer = nullptr;
    Surface* autoDepth = nullptr;

    Surface* colourTarget = nullptr;
    Surface* depthTarget = nullptr;
    Rect viewport;

    // Current states (the device's values, never the recorder's).
    StateSet current;
    // Non-null while a state block is being recorded.
    std::unique_ptr<StateBlock> recording;

    // The vertices of a draw done at once, kept to avoid allocating on every draw.
    std::vector<RasterVertex> scratch;

    // The shares of additive spans kept between frames, by target row.
    KeptShares keptShares;
};

}  // namespace display
