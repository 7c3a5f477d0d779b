// Render states, texture-stage states, bindings, and state blocks (record, capture, apply).
#include <cstring>

#include "platform/display/device.h"
#include "platform/display/device_impl.h"

namespace display {

namespace {

// Keeps the device's drawing settings in StateSet objects, where flags beside the values say which
// of them the set holds. The setters write to impl_->current, or to the block in impl_->recording
// between beginStateBlock and endStateBlock, while the getters read impl_->current at all times. A
// finished block moves to impl_->stateBlocks; captureStateBlock then refreshes its flagged values
// from the device and applyStateBlock puts them back. Both are refused while a recording is open.
uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Writes the value and its flag together, since capture and apply copy a state only when its flag
// is set. The index is not checked here, so callers must pass a state below RenderState::Count.
void setRender(StateSet& set, RenderState state, uint32_t value) {
    set.render[static_cast<size_t>(state)] = value;
    set.hasRender[static_cast<size_t>(state)] = true;
}

// Like setRender, with two unchecked indexes: setTextureStageState checks both before the call,
// and resetStatesToDefaults loops inside the stage range.
void setStage(StateSet& set, int stage, TextureStageState state, uint32_t value) {
    set.stage[static_cast<size_t>(stage)][static_cast<size_t>(state)] = value;
    set.hasStage[static_cast<size_t>(stage)][static_cast<size_t>(state)] = true;
}

bool validStage(int stage) { return stage >= 0 && stage < kStageCount; }

}  // namespace

// Works on the device's own set even while a block is being recorded, and goes through setRender
// and setStage so that the defaults are flagged as held too.
void Device::resetStatesToDefaults() {
    StateSet& s = impl_->current;
    // Drops old values, flags and bindings first; a state not listed below keeps what a fresh
    // StateSet gives it.
    s = StateSet{};
    using RS = RenderState;
    setRender(s, RS::ZEnable, 1);
    setRender(s, RS::ZWriteEnable, 1);
    setRender(s, RS::ZFunc, static_cast<uint32_t>(Cmp::LessEqual));
    setRender(s, RS::AlphaBlendEnable, 0);
    setRender(s, RS::SrcBlend, static_cast<uint32_t>(Blend::One));
    setRender(s, RS::DestBlend, static_cast<uint32_t>(Blend::Zero));
    setRender(s, RS::AlphaTestEnable, 0);
    setRender(s, RS::AlphaRef, 0);
    setRender(s, RS::AlphaFunc, static_cast<uint32_t>(Cmp::Always));
    setRender(s, RS::FogEnable, 0);
    setRender(s, RS::FogColor, 0);
    setRender(s, RS::FogTableMode, 0);
    setRender(s, RS::FogVertexMode, 0);
    setRender(s, RS::SpecularEnable, 0);
    setRender(s, RS::CullMode, static_cast<uint32_t>(Cull::CCW));
    setRender(s, RS::Lighting, 1);
    setRender(s, RS::FillMode, static_cast<uint32_t>(FillMode::Solid));
    setRender(s, RS::ShadeMode, static_cast<uint32_t>(ShadeMode::Gouraud));
    setRender(s, RS::LastPixel, 1);
    setRender(s, RS::DitherEnable, 0);
    setRender(s, RS::StencilEnable, 0);
    setRender(s, RS::Clipping, 1);
    setRender(s, RS::EdgeAntialias, 0);
    setRender(s, RS::ClipPlaneEnable, 0);
    setRender(s, RS::VertexBlend, 0);
    setRender(s, RS::IndexedVertexBlendEnable, 0);
    // Render states are 32-bit words, so a float state is stored as its bit pattern: 1.0f becomes
    // 0x3F800000.
    setRender(s, RS::PointSize, floatBits(1.0f));
    using TS = TextureStageState;
    for (int stage = 0; stage < kStageCount; ++stage) {
        // Only stage 0 starts active: it multiplies the texture by the current colour and takes
        // alpha from its first argument, the texture. The later stages are disabled.
        const TextureOp op = stage == 0 ? TextureOp::Modulate : TextureOp::Disable;
        const TextureOp alphaOp = stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable;
        setStage(s, stage, TS::ColorOp, static_cast<uint32_t>(op));
        setStage(s, stage, TS::ColorArg1, kTaTexture);
        setStage(s, stage, TS::ColorArg2, kTaCurrent);
        setStage(s, stage, TS::AlphaOp, static_cast<uint32_t>(alphaOp));
        setStage(s, stage, TS::AlphaArg1, kTaTexture);
        setStage(s, stage, TS::AlphaArg2, kTaCurrent);
        setStage(s, stage, TS::MinFilter, static_cast<uint32_t>(TextureFilter::Point));
        setStage(s, stage, TS::MagFilter, static_cast<uint32_t>(TextureFilter::Point));
        setStage(s, stage, TS::MipFilter, static_cast<uint32_t>(TextureFilter::None));
        setStage(s, stage, TS::AddressU, static_cast<uint32_t>(TextureAddress::Wrap));
        setStage(s, stage, TS::AddressV, static_cast<uint32_t>(TextureAddress::Wrap));
        // Each stage starts with the coordinate index of its own number: stage 1 gets index 1.
        setStage(s, stage, TS::TexCoordIndex, static_cast<uint32_t>(stage));
        setStage(s, stage, TS::TextureTransformFlags, 0);
    }
    for (int stage = 0; stage < kStageCount; ++stage) {
        s.texture[static_cast<size_t>(stage)] = nullptr;
        s.hasTexture[static_cast<size_t>(stage)] = true;
    }
    s.vertexShader = kFvfScreenVertex;
    s.hasVertexShader = true;
    s.hasStream = true;
}

// The open block itself is the recording flag, so moving it out in endStateBlock also ends the
// recording.
bool Device::recordingStates() const { return impl_->recording != nullptr; }

// While recording, every setter writes into the block being recorded instead of the device.
int Device::setRenderState(RenderState state, uint32_t value) {
    // The comparison is unsigned, so this one upper bound also turns away a negative value cast to
    // the enum.
    if (static_cast<uint32_t>(state) >= static_cast<uint32_t>(RenderState::Count)) return kInvalidCall;
    setRender(recordingStates() ? impl_->recording->states : impl_->current, state, value);
    return kOk;
}

// Reports the device's value even during a recording, so a state just set into the open block does
// not show here. On failure *value is left untouched.
int Device::getRenderState(RenderState state, uint32_t* value) const {
    if (!value || static_cast<uint32_t>(state) >= static_cast<uint32_t>(RenderState::Count))
        return kInvalidCall;
    *value = impl_->current.render[static_cast<size_t>(state)];
    return kOk;
}

// Gives 0 for a state out of range, which looks the same as a stored 0; getRenderState tells the
// two apart by its result code.
uint32_t Device::renderState(RenderState state) const {
    if (static_cast<uint32_t>(state) >= static_cast<uint32_t>(RenderState::Count)) return 0;
    return impl_->current.render[static_cast<size_t>(state)];
}

int Device::setTextureStageState(int stage, TextureStageState state, uint32_t value) {
    if (!validStage(stage) ||
        static_cast<uint32_t>(state) >= static_cast<uint32_t>(TextureStageState::Count))
        return kInvalidCall;
    setStage(recordingStates() ? impl_->recording->states : impl_->current, stage, state, value);
    return kOk;
}

int Device::getTextureStageState(int stage, TextureStageState state, uint32_t* value) const {
    if (!value || !validStage(stage) ||
        static_cast<uint32_t>(state) >= static_cast<uint32_t>(TextureStageState::Count))
        return kInvalidCall;
    *value = impl_->current.stage[static_cast<size_t>(stage)][static_cast<size_t>(state)];
    return kOk;
}

uint32_t Device::textureStageState(int stage, TextureStageState state) const {
    if (!validStage(stage) ||
        static_cast<uint32_t>(state) >= static_cast<uint32_t>(TextureStageState::Count))
        return 0;
    return impl_->current.stage[static_cast<size_t>(stage)][static_cast<size_t>(state)];
}

// A null texture is stored and flagged like any other, so a block can also record that a stage has
// no texture.
int Device::setTexture(int stage, Texture* texture) {
    if (!validStage(stage)) return kInvalidCall;
    StateSet& s = recordingStates() ? impl_->recording->states : impl_->current;
    s.texture[static_cast<size_t>(stage)] = texture;
    s.hasTexture[static_cast<size_t>(stage)] = true;
    return kOk;
}

int Device::getTexture(int stage, Texture** texture) const {
    if (!texture || !validStage(stage)) return kInvalidCall;
    *texture = impl_->current.texture[static_cast<size_t>(stage)];
    return kOk;
}

int Device::setVertexShader(uint32_t fvf) {
    StateSet& s = recordingStates() ? impl_->recording->states : impl_->current;
    s.vertexShader = fvf;
    s.hasVertexShader = true;
    return kOk;
}

uint32_t Device::vertexShader() const { return impl_->current.vertexShader; }

// Stream 0 is the only one accepted. Buffer and stride share one flag, so a block always holds
// them as a pair.
int Device::setStreamSource(int stream, VertexBuffer* buffer, int stride) {
    if (stream != 0 || stride < 0) return kInvalidCall;
    StateSet& s = recordingStates() ? impl_->recording->states : impl_->current;
    s.streamBuffer = buffer;
    s.streamStride = stride;
    s.hasStream = true;
    return kOk;
}

int Device::beginStateBlock() {
    // Recordings do not nest: a second begin fails and leaves the open block as it is.
    if (recordingStates()) return kInvalidCall;
    impl_->recording = std::make_unique<StateBlock>();
    return kOk;
}

int Device::endStateBlock(StateBlock** out) {
    // A null out fails before anything is moved, so an open recording stays open.
    if (!out) return kInvalidCall;
    *out = nullptr;
    if (!recordingStates()) return kInvalidCall;
    // The device owns the finished block and the caller gets a plain pointer. It stays valid as
    // the list grows, because only the unique_ptr moves and not the block.
    impl_->stateBlocks.push_back(std::move(impl_->recording));
    *out = impl_->stateBlocks.back().get();
    return kOk;
}

// Copies the device's values into the block, for exactly the states the block holds.
int Device::captureStateBlock(StateBlock* block) {
    if (!block || recordingStates()) return kInvalidCall;
    StateSet& b = block->states;
    const StateSet& c = impl_->current;
    // The flags are read and never changed, so the block goes on holding the same states. If it
    // recorded ZEnable as 0 and the device now has 1, it holds 1 afterwards.
    for (size_t i = 0; i < b.render.size(); ++i)
        if (b.hasRender[i]) b.render[i] = c.render[i];
    for (size_t st = 0; st < b.stage.size(); ++st)
        for (size_t i = 0; i < b.stage[st].size(); ++i)
            if (b.hasStage[st][i]) b.stage[st][i] = c.stage[st][i];
    for (size_t st = 0; st < b.texture.size(); ++st)
        if (b.hasTexture[st]) b.texture[st] = c.texture[st];
    if (b.hasVertexShader) b.vertexShader = c.vertexShader;
    if (b.hasStream) {
        b.streamBuffer = c.streamBuffer;
        b.streamStride = c.streamStride;
    }
    return kOk;
}

// Sets on the device every state the block holds.
int Device::applyStateBlock(StateBlock* block) {
    // Refused during a recording, since the values go straight to impl_->current and would bypass
    // the open block.
    if (!block || recordingStates()) return kInvalidCall;
    const StateSet& b = block->states;
    StateSet& c = impl_->current;
    // States without a flag keep the device's value: a block holding only ZEnable 0 turns the
    // depth test off and leaves ZFunc as it was.
    for (size_t i = 0; i < b.render.size(); ++i)
        if (b.hasRender[i]) c.render[i] = b.render[i];
    for (size_t st = 0; st < b.stage.size(); ++st)
        for (size_t i = 0; i < b.stage[st].size(); ++i)
            if (b.hasStage[st][i]) c.stage[st][i] = b.stage[st][i];
    for (size_t st = 0; st < b.texture.size(); ++st)
        if (b.hasTexture[st]) c.texture[st] = b.texture[st];
    if (b.hasVertexShader) c.vertexShader = b.vertexShader;
    if (b.hasStream) {
        c.streamBuffer = b.streamBuffer;
        c.streamStride = b.streamStride;
    }
    return kOk;
}

}  // namespace display
