// drawPrimitive: resolves the states into a RasterState, reads the vertices of the stream and
// hands each primitive to the rasteriser.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/display/device.h"
#include "platform/display/device_impl.h"
#include "platform/display/raster_state.h"
#include "platform/display/span_pipeline.h"

namespace display {

namespace {

// Byte offsets of the fields a vertex format holds (-1 when absent).
struct VertexLayout {
    int diffuse = -1;
    int specular = -1;
    int uv = -1;
    // Bytes in one vertex, and the least stride drawPrimitive accepts. Position and rhw fill the
    // first 16, so they need no offset.
    int size = 0;
};

// Walks the fields in their fixed order, adding up offsets. 0x1C4 gives diffuse 16, specular 20,
// uv 24 and size 32; 0x144 gives diffuse 16, uv 20 and size 28.
bool layoutOf(uint32_t fvf, VertexLayout& layout) {
    // The position bits must say exactly x, y, z, rhw; any other position layout is refused.
    if ((fvf & 0x00E) != kFvfXyzRhw) return false;
    int offset = 16;
    if (fvf & kFvfDiffuse) { layout.diffuse = offset; offset += 4; }
    if (fvf & kFvfSpecular) { layout.specular = offset; offset += 4; }
    // These four bits count coordinate pairs of 8 bytes. Only the first pair is read, but all of
    // them count towards the size.
    if (fvf & 0xF00) { layout.uv = offset; offset += 8 * static_cast<int>((fvf & 0xF00) >> 8); }
    layout.size = offset;
    return true;
}

// Texture coordinates as the rasteriser takes them, two at once: NaN reads as 0 and the rest
// is kept within +-2^20 (a million repeats of any texture), so that the coordinate planes stay
// finite.
__m128 boundedCoordinates(__m128 c) {
    const __m128 limit = _mm_set1_ps(1048576.0f);
    // A NaN is unordered with itself, so its mask is zero and it becomes 0. This must precede the
    // clamp: _mm_max_ps returns its second operand for a NaN, which would give -1048576 instead.
    const __m128 numbers = _mm_and_ps(c, _mm_cmpord_ps(c, c));
    return _mm_min_ps(_mm_max_ps(numbers, _mm_sub_ps(_mm_setzero_ps(), limit)), limit);
}

// Written field by field into its place: a vertex built elsewhere and copied would be read
// back in pieces other than those it was stored in.
void readVertex(const uint8_t* p, const VertexLayout& layout, RasterVertex& v) {
    // The vector stores below write r, g, b, a and u, v in one go, so these members must lie side
    // by side.
    static_assert(offsetof(RasterVertex, a) == offsetof(RasterVertex, r) + 3 * sizeof(float) &&
                  offsetof(RasterVertex, v) == offsetof(RasterVertex, u) + sizeof(float));
    // Copied by memcpy because a stream offset need not be aligned for floats.
    std::memcpy(&v.x, p, 4 * sizeof(float));
    // What a vertex without these fields gets: opaque white, and a fog value of 255.
    uint32_t diffuse = 0xFFFFFFFFu, specular = 0xFF000000u;
    if (layout.diffuse >= 0) std::memcpy(&diffuse, p + layout.diffuse, 4);
    if (layout.specular >= 0) std::memcpy(&specular, p + layout.specular, 4);
    // The diffuse bytes (blue, green, red, alpha in memory) as red, green, blue, alpha.
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero twice widens each byte to 32 bits. A diffuse of 0x80FF4020 becomes
    // 32, 64, 255, 128, and the shuffle then stores 255, 64, 32, 128.
    const __m128i bgra = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(diffuse)), zero), zero);
    _mm_storeu_ps(&v.r, _mm_cvtepi32_ps(_mm_shuffle_epi32(bgra, _MM_SHUFFLE(3, 0, 1, 2))));
    v.fog = static_cast<float>(specular >> 24);
    __m128 uv = _mm_setzero_ps();
    // Loads just the 8 bytes of one pair, so the last vertex of a buffer is not read past its end.
    if (layout.uv >= 0) uv = boundedCoordinates(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + layout.uv))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&v.u), _mm_castps_si128(uv));
}

// Reduces one stage operation to the product a pixel needs. Any argument other than the texture
// counts as diffuse, kTaCurrent included, since no stage comes before stage 0. A texture argument
// with no texture bound counts as one.
StageSource sourceOf(uint32_t op, uint32_t arg1, uint32_t arg2, bool textured) {
    auto isTexture = [](uint32_t arg) { return (arg & 0xF) == kTaTexture; };
    auto single = [&](uint32_t arg) {
        if (!isTexture(arg)) return StageSource::Diffuse;
        return textured ? StageSource::Texel : StageSource::One;
    };
    switch (static_cast<TextureOp>(op)) {
        case TextureOp::SelectArg1: return single(arg1);
        case TextureOp::SelectArg2: return single(arg2);
        case TextureOp::Modulate: {
            // Order does not matter in a product, so counting the texture arguments is enough.
            // Texture times current gives TexelDiffuse with a texture bound, and plain Diffuse
            // without one, as one times diffuse.
            const int textures = (isTexture(arg1) ? 1 : 0) + (isTexture(arg2) ? 1 : 0);
            if (!textured || textures == 0) return textures == 2 ? StageSource::One
                                                 : textures == 1  ? StageSource::Diffuse
                                                                  : StageSource::DiffuseDiffuse;
            return textures == 2 ? StageSource::TexelTexel : StageSource::TexelDiffuse;
        }
        case TextureOp::Disable:
        default:
            return StageSource::Diffuse;
    }
}

}  // namespace

// Flattens the current states into the plain values the rasteriser works from. Only stage 0 is
// read.
void resolveRasterState(RasterPath path, int threads, const StateSet& st, Surface& colour, Surface* depth,
                        const Rect& viewport, RasterState& s) {
    using RS = RenderState;
    auto rs = [&](RS state) { return st.render[static_cast<size_t>(state)]; };
    auto ts = [&](TextureStageState state) { return st.stage[0][static_cast<size_t>(state)]; };
    // drawingData and drawingDepth do not wait for the queue; data() and depth() here would force
    // all earlier draws to finish at every new one.
    s.colour = colour.drawingData();
    s.pitch = colour.pitch();
    s.format = colour.format();
    s.viewport = viewport;
    s.rowTop = viewport.top;
    s.rowBottom = viewport.bottom;
    s.depth = depth ? depth->drawingDepth() : nullptr;
    s.depthStride = depth ? depth->width() : 0;
    s.depthScale = depth ? depth->depthScale() : 16777215.0f;
    // Depth writing also hangs on this flag: with the test disabled, or no depth surface, nothing
    // is written to depth whatever ZWriteEnable says.
    const bool zEnable = depth && rs(RS::ZEnable) != 0;
    s.depthTest = zEnable;
    s.depthWrite = zEnable && rs(RS::ZWriteEnable) != 0;
    s.depthFunc = static_cast<Cmp>(rs(RS::ZFunc));
    s.alphaTest = rs(RS::AlphaTestEnable) != 0;
    s.alphaFunc = static_cast<Cmp>(rs(RS::AlphaFunc));
    s.alphaRef = static_cast<int>(rs(RS::AlphaRef) & 255);
    s.blend = rs(RS::AlphaBlendEnable) != 0;
    s.srcBlend = static_cast<Blend>(rs(RS::SrcBlend));
    s.destBlend = static_cast<Blend>(rs(RS::DestBlend));
    s.fog = rs(RS::FogEnable) != 0;
    const uint32_t fogColour = rs(RS::FogColor);
    // Channels stay on the 0 to 255 scale of the vertex colours: 0x00204060 gives 32, 64, 96. The
    // top byte is ignored.
    s.fogColour[0] = static_cast<float>((fogColour >> 16) & 255);
    s.fogColour[1] = static_cast<float>((fogColour >> 8) & 255);
    s.fogColour[2] = static_cast<float>(fogColour & 255);
    s.cull = static_cast<Cull>(rs(RS::CullMode));

    Texture* texture = st.texture[0];
    const bool textured = texture != nullptr;
    const uint32_t colourOp = ts(TextureStageState::ColorOp);
    // A disabled colour operation switches off the whole stage, so the alpha operation is not
    // consulted.
    if (colourOp == static_cast<uint32_t>(TextureOp::Disable)) {
        s.colourSource = StageSource::Diffuse;
        s.alphaSource = StageSource::Diffuse;
    } else {
        s.colourSource = sourceOf(colourOp, ts(TextureStageState::ColorArg1), ts(TextureStageState::ColorArg2), textured);
        s.alphaSource = sourceOf(ts(TextureStageState::AlphaOp), ts(TextureStageState::AlphaArg1),
                                 ts(TextureStageState::AlphaArg2), textured);
    }
    // sourceOf yields a texel source only when a texture is bound, so the pointer is not null
    // inside this branch. A bound texture that neither source uses is not converted.
    s.sampling = usesTexel(s.colourSource) || usesTexel(s.alphaSource);
    if (s.sampling) {
        s.texture.texels = texture->sampleTexels();
        s.texture.width = texture->width();
        s.texture.height = texture->height();
        const uint32_t filter = ts(TextureStageState::MagFilter);
        s.texture.linear = filter == static_cast<uint32_t>(TextureFilter::Linear);
        s.texture.clampU = ts(TextureStageState::AddressU) == static_cast<uint32_t>(TextureAddress::Clamp);
        s.texture.clampV = ts(TextureStageState::AddressV) == static_cast<uint32_t>(TextureAddress::Clamp);
        // For a power of two the mask wraps a texel index with a single AND: 256 gives 255. Other
        // sizes give -1: 100 & 99 is 96, not 0.
        auto wrapMask = [](int size) { return (size & (size - 1)) == 0 ? size - 1 : -1; };
        s.texture.wrapMaskU = wrapMask(s.texture.width);
        s.texture.wrapMaskV = wrapMask(s.texture.height);
        // Lets a row offset be a shift instead of a multiplication: a width of 256 gives 8. It is
        // -1 whenever the width has no mask.
        s.texture.widthShift = s.texture.wrapMaskU >= 0 ? std::countr_zero(static_cast<unsigned>(s.texture.width)) : -1;
        // Point-sampled text and sprites blended by their texels' alpha: a clear texel changes
        // nothing, so spans may pass over the clear ends of each texel row.
        const bool alphaWeighted = s.blend && s.srcBlend == Blend::SrcAlpha &&
                                   (s.destBlend == Blend::InvSrcAlpha || s.destBlend == Blend::One);
        // Alpha must come from the texel: with diffuse alpha alone, a texel of alpha 0 could still
        // add colour. Linear filtering is left out because it mixes in neighbouring texels.
        if (!s.texture.linear && usesTexel(s.alphaSource) && alphaWeighted) s.texture.rowInk = texture->rowInk();
        s.texture.generation = texture->generation();
        if (s.texture.linear) s.texture.shifted = texture->shiftedTexels(threads);
    }
    // Comes last, as it is given the state with every field above filled in.
    chooseFastPath(s, path);
}

// All checks come before any drawing, so a refused call changes neither pixels nor counters. Both
// branches below read the vertices during the call, so the buffer may be refilled once it returns.
int Device::drawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) {
    Impl& d = *impl_;
    const StateSet& st = d.current;
    if (startVertex < 0 || primitiveCount < 0) return kInvalidCall;
    if (!st.streamBuffer) return kInvalidCall;
    VertexLayout layout;
    if (!layoutOf(st.vertexShader, layout)) return kInvalidCall;
    const int stride = st.streamStride;
    // A larger stride is fine and the extra bytes are skipped; zero and negative strides fail
    // here, as a layout has at least 16 bytes.
    if (stride < layout.size) return kInvalidCall;
    int perPrimitive = 0;
    switch (type) {
        case PrimitiveType::PointList: perPrimitive = 1; break;
        case PrimitiveType::LineList: perPrimitive = 2; break;
        case PrimitiveType::TriangleList: perPrimitive = 3; break;
        default: return kInvalidCall;
    }
    // Must come before the range check, where no vertices from start 0 would make the subtraction
    // wrap. An empty draw is not counted as a draw call.
    if (primitiveCount == 0) return kOk;
    const uint64_t vertexCount = static_cast<uint64_t>(primitiveCount) * static_cast<uint64_t>(perPrimitive);
    // The end of the last vertex read, worked in 64 bits so that large arguments cannot wrap. Two
    // triangles from vertex 0 with stride 32 and size 28 need 5 x 32 + 28 = 188 bytes; padding
    // after the last vertex need not exist.
    const uint64_t lastByte = (static_cast<uint64_t>(startVertex) + vertexCount - 1) * static_cast<uint64_t>(stride) +
                              static_cast<uint64_t>(layout.size);
    if (lastByte > st.streamBuffer->length()) return kInvalidCall;

    RasterState s;
    resolveRasterState(options_.rasterPath, options_.threads, st, *d.colourTarget, d.depthTarget, d.viewport, s);
    if (s.texture.linear) {
        // Kept shares with room for every row of the target (queued draws may be reading the
        // rows there are).
        if (!d.keptShares.holds(d.colourTarget->height())) {
            if (d.queue) d.queue->finish();
            d.keptShares.grow(d.colourTarget->height());
        }
        s.texture.keptShares = &d.keptShares;
    }
    const uint8_t* base = st.streamBuffer->data() + static_cast<size_t>(startVertex) * static_cast<size_t>(stride);
    const auto readVertices = [&](RasterVertex* out, uint64_t first, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
            readVertex(base + (first + i) * static_cast<uint64_t>(stride), layout, out[i]);
    };
    if (d.queue) {
        // Read whole and queued.
        readVertices(d.queue->reserveVertices(vertexCount), 0, vertexCount);
        // Follows the filling of the reserved vertices, which belong to this draw. Its fragments
        // reach the statistics later, through finishDrawing.
        d.queue->addDraw(s, type, primitiveCount);
    } else {
        // Read and drawn a piece at a time, so the vertices are still in the cache when drawn.
        // The piece holds an even count of primitives: triangles pair up as in one list.
        constexpr int kPiecePrimitives = 256;
        const size_t pieceVertices = static_cast<size_t>(kPiecePrimitives) * static_cast<size_t>(perPrimitive);
        // Grows to at most 768 vertices, for triangles, and is then reused by later draws.
        if (d.scratch.size() < pieceVertices) d.scratch.resize(pieceVertices);
        for (int p = 0; p < primitiveCount; p += kPiecePrimitives) {
            // The last piece takes what is left: 600 primitives are drawn as 256, 256 and 88.
            const int count = std::min(kPiecePrimitives, primitiveCount - p);
            readVertices(d.scratch.data(), static_cast<uint64_t>(p) * static_cast<uint64_t>(perPrimitive),
                         static_cast<uint64_t>(count) * static_cast<uint64_t>(perPrimitive));
            stats_.fragments += rasteriseList(s, type, d.scratch.data(), count);
        }
    }
    // If the target is level 0 of a texture, its converted texels are now stale. This is marked
    // for queued draws too, though their pixels may not be written yet.
    d.colourTarget->markChanged();
    ++stats_.drawCalls;
    stats_.primitives += static_cast<uint64_t>(primitiveCount);
    return kOk;
}

}  // namespace display
