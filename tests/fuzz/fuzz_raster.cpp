// The rasteriser's paths against each other: the input is a program of state changes,
// textures, render-target switches, clears, copies and draws (raster_program.h), run on one
// small device per raster path (reference, baseline, and AVX2 where the processor has it), on
// one thread and on several that share the rows out in narrow bands.
// Every call must give the same result on every device, and afterwards every surface (back
// buffer, render-target textures, textures written by copies, every depth surface) must hold
// the same bits; the first difference is printed and the process aborts, so libFuzzer keeps
// the input as a finding. Set RASTER_FUZZ_TRACE=1 to print the program as it runs.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "stage/show_stage.h"
#include "platform/display/device.h"
#include "raster_program.h"

namespace {

using namespace display;
using namespace rasterfuzz;

// The meaningful values of each render state (0 .. range) for ByteReader::value; the fog
// colour takes any colour, and the point size any float's bits.
uint32_t renderStateRange(RenderState state) {
    // Returns the highest value worth trying, not a count: comparison functions get 8, on/off
    // states get 1.
    switch (state) {
        case RenderState::ZFunc:
        case RenderState::AlphaFunc: return 8;
        case RenderState::SrcBlend:
        case RenderState::DestBlend: return 10;
        case RenderState::AlphaRef: return 255;
        case RenderState::CullMode:
        case RenderState::FillMode: return 3;
        case RenderState::ShadeMode: return 2;
        case RenderState::FogColor: return 0xFFFFFF;
        case RenderState::PointSize: return 0xFFFFFFF0u;
        // Also covers RenderState::Count itself, which renderState() can pick as a state that does
        // not exist.
        default: return 1;
    }
}

// The same kind of upper bound for the texture stage states; the default again takes in the value
// one past the last state.
uint32_t stageStateRange(TextureStageState state) {
    switch (state) {
        case TextureStageState::ColorOp:
        case TextureStageState::AlphaOp: return 4;
        case TextureStageState::ColorArg1:
        case TextureStageState::ColorArg2:
        case TextureStageState::AlphaArg1:
        case TextureStageState::AlphaArg2:
        case TextureStageState::MinFilter:
        case TextureStageState::MagFilter:
        case TextureStageState::MipFilter:
        case TextureStageState::AddressU:
        case TextureStageState::AddressV: return 3;
        default: return 1;
    }
}

// Used in trace and difference messages only, so an unnamed format prints as "?" and does not stop
// the run.
const char* formatName(Format format) {
    switch (format) {
        case Format::A8R8G8B8: return "A8R8G8B8";
        case Format::X8R8G8B8: return "X8R8G8B8";
        case Format::R5G6B5: return "R5G6B5";
        case Format::A1R5G5B5: return "A1R5G5B5";
        case Format::A4R4G4B4: return "A4R4G4B4";
        case Format::D24S8: return "D24S8";
        case Format::D16: return "D16";
        default: return "?";
    }
}

// One device running the program, with what the program made on it. Resources are made in
// program order, so the k-th texture or target of every run is the same resource.
class Run {
public:
    // Builds the device for one way of drawing and fetches the surfaces that exist before the
    // program makes any.
    Run(RasterPath path, int threads, int bandRows, bool trace) : trace_(trace) {
        DeviceOptions options;
        options.width = kBackBufferWidth;
        options.height = kBackBufferHeight;
        options.rasterPath = path;
        options.threads = threads;
        options.bandRows = bandRows;
        device_ = std::make_unique<Device>(options);
        // A device that fell back to another path would be compared under the wrong name, perhaps
        // with its own twin, and the comparison would prove nothing. So a mismatch aborts at once.
        if (device_->rasterPath() != path) {
            std::fprintf(stderr, "fuzz_raster: a device asked for the %s path draws with %s\n",
                         rasterPathName(path), rasterPathName(device_->rasterPath()));
            std::abort();
        }
        // One buffer serves every draw. draw() fills up to 16 + 4 + 4 + 8 = 32 bytes of fields per
        // vertex but clears a whole stride, so 36 must stay at least as large as the largest
        // stride in kLayouts.
        device_->createVertexBuffer(kMaxVertices * 36, kUsageDynamic, kFvfScreenVertex,
                                    Pool::Default, &buffer_);
        device_->getBackBuffer(&backBuffer_);
        device_->getDepthStencilSurface(&autoDepth_);
    }

    // Reads one byte per operation, wraps it to a known operation and lets the handler read its
    // own operands. It stops at the end of the input or after kMaxOps. What a handler reads may
    // depend on the input and on what was made so far, but not on the raster path, or the runs
    // would fall out of step.
    void execute(const uint8_t* data, size_t size) {
        ByteReader in(data, size);
        for (int op = 0; op < kMaxOps && !in.atEnd(); ++op) {
            switch (in.u8() % kOpCount) {
                case kRenderState: renderState(in); break;
                case kStageState: stageState(in); break;
                case kMakeTexture: makeTexture(in); break;
                case kSetTexture: setTexture(in); break;
                case kMakeTarget: makeTarget(in); break;
                case kSetTarget: setTarget(in); break;
                case kClear: clear(in); break;
                case kDraw: draw(in); break;
                case kShowDefaults:
                    note("show defaults");
                    setDefaultDeviceStates(*device_);
                    break;
                case kCopy: copy(in); break;
            }
        }
    }

    // Every call's result, in order: the runs must agree on them too.
    const std::vector<int>& results() const { return results_; }

    // The surfaces to compare, in an order every run shares, with a name for each.
    struct Named {
        // Belongs to the device of its Run, so a Named must not be used after that Run is gone.
        Surface* surface;
        std::string name;
    };
    // Targets are numbered from 1 because 0 means the back buffer in colourAt(); textures count
    // from 0. The names therefore match the numbers in the trace.
    std::vector<Named> surfaces() const {
        std::vector<Named> all = {{backBuffer_, "back buffer"}, {autoDepth_, "back buffer's depth"}};
        for (size_t k = 0; k < targets_.size(); ++k) {
            all.push_back({targets_[k].colour, "target " + std::to_string(k + 1)});
            // A target made without a depth surface adds one entry instead of two, so the length
            // of the list depends on the program.
            if (targets_[k].depth)
                all.push_back({targets_[k].depth, "target " + std::to_string(k + 1) + "'s depth"});
        }
        for (size_t k = 0; k < textures_.size(); ++k)
            all.push_back({textures_[k]->level(0), "texture " + std::to_string(k)});
        return all;
    }

private:
    // colour is level 0 of texture, so drawing into the target changes what the texture shows when
    // it is bound. depth stays null for a target made with depth kind 0.
    struct Target {
        Texture* texture;
        Surface* colour;
        Surface* depth;
    };

    // The format attribute counts the implicit this as argument 1, so the format string is
    // argument 2 and the values start at 3.
    void note(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!trace_) return;
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fputc('\n', stderr);
    }
    // Logs the code whether the call worked or not: a refusal is fine as long as every run gets
    // the same one.
    void result(int code) {
        results_.push_back(code);
        if (trace_ && code != kOk) std::fprintf(stderr, "  -> %d\n", code);
    }

    void renderState(ByteReader& in) {
        // The modulus is Count + 1, so one pick in the range is Count, a state that does not
        // exist, and the way the device handles it is compared too.
        const auto state = static_cast<RenderState>(in.u8() % (static_cast<uint32_t>(RenderState::Count) + 1));
        const uint32_t value = in.value(renderStateRange(state));
        note("render state %u = 0x%X", static_cast<unsigned>(state), value);
        result(device_->setRenderState(state, value));
    }

    void stageState(ByteReader& in) {
        // Can pick kStageCount, one past the last stage, for the same reason as the extra state
        // below it.
        const int stage = in.u8() % (kStageCount + 1);
        const auto state =
            static_cast<TextureStageState>(in.u8() % (static_cast<uint32_t>(TextureStageState::Count) + 1));
        const uint32_t value = in.value(stageStateRange(state));
        note("stage %d state %u = 0x%X", stage, static_cast<unsigned>(state), value);
        result(device_->setTextureStageState(stage, state, value));
    }

    // Makes a texture in three steps: read all operands, create it, then fill it under a lock. A
    // texture that could not be made takes no slot in textures_, so later picks wrap over the ones
    // that exist.
    void makeTexture(ByteReader& in) {
        const Shape shape = kTextureShapes[in.u8() % std::size(kTextureShapes)];
        const Format format = kColourFormats[in.u8() % kFormatCount];
        const uint8_t fill = in.u8() % kFillCount;
        // The operands are read whether or not the texture is made, so that the rest of the
        // program reads the same way.
        std::vector<uint8_t> bytes;
        uint32_t colours[2] = {};
        switch (fill) {
            case kFillBytes:
                // Between 1 and 256 bytes; at least one is needed because the fill below takes a
                // remainder by the size.
                bytes.resize(1 + in.u8());
                for (uint8_t& b : bytes) b = in.u8();
                break;
            case kFillSolid: colours[0] = in.u32(); break;
            default:
                colours[0] = in.u32();
                colours[1] = in.u32();
                break;
        }
        note("texture %zu: %dx%d %s, fill %d", textures_.size(), shape.width, shape.height,
             formatName(format), fill);
        // The limit is tested after the operands are read and logs no result. All runs reach it at
        // the same operation, since they hold the same number of textures.
        if (textures_.size() >= kMaxTextures) return;
        Texture* texture = nullptr;
        const int made = device_->createTexture(shape.width, shape.height, 1, 0, format, Pool::Managed, &texture);
        result(made);
        if (failed(made)) return;
        LockedRect locked;
        result(texture->lockRect(0, &locked, nullptr, 0));
        const int bpp = bytesPerPixel(format);
        Surface& level = *texture->level(0);
        for (int y = 0; y < shape.height; ++y) {
            // Rows are stepped by the locked pitch, which need not equal the width times the pixel
            // size.
            uint8_t* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
            for (int x = 0; x < shape.width; ++x) {
                // Counts pixels without any row padding, so the byte pattern runs on from the end
                // of one row to the start of the next.
                const size_t index = static_cast<size_t>(y) * static_cast<size_t>(shape.width) + static_cast<size_t>(x);
                switch (fill) {
                    case kFillBytes:
                        // Repeats the pattern over the texture bytes. With 3 pattern bytes and 2
                        // bytes per pixel, pixel 0 gets bytes 0 and 1, and pixel 1 gets bytes 2
                        // and 0.
                        for (int b = 0; b < bpp; ++b)
                            row[x * bpp + b] = bytes[(index * static_cast<size_t>(bpp) + static_cast<size_t>(b)) % bytes.size()];
                        break;
                    case kFillSolid: level.writePixel(x, y, colours[0]); break;
                    case kFillChecker: level.writePixel(x, y, colours[(x + y) & 1]); break;
                    case kFillInk:
                        // Draws a cross of the first colour on the second colour with its alpha
                        // cleared. In an 8 by 8 texture the lines are column 4 and row 2.
                        level.writePixel(x, y, x == shape.width / 2 || y == shape.height / 3 ? colours[0]
                                                                                              : colours[1] & 0x00FFFFFFu);
                        break;
                }
            }
        }
        result(texture->unlockRect(0));
        textures_.push_back(texture);
    }

    // Any texture or render-target texture, or none.
    Texture* textureAt(uint8_t pick) const {
        // With two textures and one target, picks 0 and 1 give the textures, 2 the target's
        // texture and 3 none; 4 wraps round to the first texture.
        const size_t count = textures_.size() + targets_.size();
        const size_t k = pick % (count + 1);
        if (k < textures_.size()) return textures_[k];
        if (k < count) return targets_[k - textures_.size()].texture;
        return nullptr;
    }

    void setTexture(ByteReader& in) {
        const int stage = in.u8() % (kStageCount + 1);
        const uint8_t pick = in.u8();
        Texture* texture = textureAt(pick);
        note("set texture stage %d = %s", stage, texture ? std::to_string(pick % (textures_.size() + targets_.size() + 1)).c_str() : "none");
        result(device_->setTexture(stage, texture));
    }

    // Makes a texture that can be drawn into, with an optional depth surface. Like makeTexture(),
    // it reads its operands before it checks the limit.
    void makeTarget(ByteReader& in) {
        const Shape shape = kTargetShapes[in.u8() % std::size(kTargetShapes)];
        const Format format = kColourFormats[in.u8() % kFormatCount];
        const int depthKind = in.u8() % 4;
        note("target %zu: %dx%d %s, depth kind %d", targets_.size() + 1, shape.width, shape.height,
             formatName(format), depthKind);
        if (targets_.size() >= kMaxTargets) return;
        Texture* texture = nullptr;
        const int made = device_->createTexture(shape.width, shape.height, 1, kUsageRenderTarget, format,
                                                Pool::Default, &texture);
        result(made);
        if (failed(made)) return;
        Target target{texture, texture->level(0), nullptr};
        // Kind 0 has no depth, 1 is D24S8, 2 is D16, and 3 is D24S8 one pixel wider and taller
        // than the colour surface, to cover a depth surface that does not match in size.
        if (depthKind != 0) {
            const int grow = depthKind == 3 ? 1 : 0;
            result(device_->createDepthStencilSurface(shape.width + grow, shape.height + grow,
                                                      depthKind == 2 ? Format::D16 : Format::D24S8,
                                                      &target.depth));
        }
        targets_.push_back(target);
    }

    // 0 is the back buffer, k the k-th target (wrapping over those made).
    Surface* colourAt(uint8_t pick, Surface** depth) const {
        // With two targets, pick 5 gives 5 % 3 = 2, the second target, stored at index 1. Callers
        // that need no depth pass null for it.
        const size_t k = pick % (targets_.size() + 1);
        if (k == 0) {
            if (depth) *depth = autoDepth_;
            return backBuffer_;
        }
        if (depth) *depth = targets_[k - 1].depth;
        return targets_[k - 1].colour;
    }

    void setTarget(ByteReader& in) {
        const uint8_t pick = in.u8();
        const bool withDepth = (in.u8() & 1) != 0;
        Surface* depth = nullptr;
        Surface* colour = colourAt(pick, &depth);
        note("set target %zu, %s depth", pick % (targets_.size() + 1), withDepth ? "with" : "no");
        // Passes no depth either when the input asks for none or when the chosen target has none.
        result(device_->setRenderTarget(colour, withDepth ? depth : nullptr));
    }

    void clear(ByteReader& in) {
        // Keeps three flag bits, so every combination comes up, including 0, which names nothing
        // to clear.
        const uint32_t flags = in.u8() & 7;
        const uint32_t colour = in.u32();
        const float z = in.f32(kZLow, kZHigh);
        // %a prints the exact value in hexadecimal, so a traced number can be copied back without
        // rounding.
        note("clear %u 0x%08X z %a", flags, colour, static_cast<double>(z));
        result(device_->clear(flags, colour, z, 0));
    }

    void draw(ByteReader& in) {
        static const PrimitiveType types[] = {PrimitiveType::PointList, PrimitiveType::LineList,
                                              PrimitiveType::TriangleList};
        const int typeIndex = in.u8() % 3;
        const Layout layout = kLayouts[in.u8() % kLayoutCount];
        // Relies on the order of types[]: index 0 is points with 1 vertex, 1 is lines with 2, and
        // 2 is triangles with 3.
        const int per = typeIndex + 1;
        // Gives 1 to kMaxVertices / per primitives, so primitives times per stays within the
        // buffer made in the constructor.
        const int primitives = 1 + in.u8() % (kMaxVertices / per);
        const int vertices = primitives * per;
        void* locked = nullptr;
        result(buffer_->lock(0, 0, &locked, kLockDiscard));
        uint8_t* out = static_cast<uint8_t*>(locked);
        note("draw %d %s, fvf 0x%X stride %d", primitives,
             typeIndex == 0 ? "points" : typeIndex == 1 ? "lines" : "triangles", layout.fvf, layout.stride);
        for (int v = 0; v < vertices; ++v) {
            uint8_t* at = out + v * layout.stride;
            // Clears the bytes of the stride that no field below fills; otherwise they would hold
            // whatever the buffer had before, which may differ between devices.
            std::memset(at, 0, static_cast<size_t>(layout.stride));
            // A braced list is evaluated from left to right, so the four reads happen in a fixed
            // order. As arguments of a function call their order would be up to the compiler.
            float position[4] = {in.f32(kXLow, kXHigh), in.f32(kYLow, kYHigh), in.f32(kZLow, kZHigh),
                                 in.f32(kRhwLow, kRhwHigh)};
            std::memcpy(at, position, sizeof position);
            // The position takes the first 16 bytes. The optional fields follow in the order
            // diffuse, specular, texture coordinates, each moving the offset on, so the
            // coordinates start at 16, 20 or 24.
            int offset = 16;
            uint32_t diffuse = 0, specular = 0;
            float uv[2] = {};
            if (layout.fvf & kFvfDiffuse) {
                diffuse = in.u32();
                std::memcpy(at + offset, &diffuse, 4);
                offset += 4;
            }
            if (layout.fvf & kFvfSpecular) {
                specular = in.u32();
                std::memcpy(at + offset, &specular, 4);
                offset += 4;
            }
            if (layout.fvf & kFvfTex1) {
                uv[0] = in.f32(kUvLow, kUvHigh);
                uv[1] = in.f32(kUvLow, kUvHigh);
                std::memcpy(at + offset, uv, sizeof uv);
            }
            note("  (%a, %a, %a, %a) %08X %08X (%a, %a)", static_cast<double>(position[0]),
                 static_cast<double>(position[1]), static_cast<double>(position[2]),
                 static_cast<double>(position[3]), diffuse, specular, static_cast<double>(uv[0]),
                 static_cast<double>(uv[1]));
        }
        // Unlocked before the draw, once all vertices are written. The layout and stride are then
        // set again for every draw, because the previous one may have used another layout.
        result(buffer_->unlock());
        result(device_->setVertexShader(layout.fvf));
        result(device_->setStreamSource(0, buffer_, layout.stride));
        result(device_->drawPrimitive(types[typeIndex], 0, primitives));
    }

    // Copies a rectangle from the back buffer or a target to any colour surface. Source and
    // destination may turn out to be the same one.
    void copy(ByteReader& in) {
        const uint8_t from = in.u8(), to = in.u8();
        Rect rect;
        // The edges are taken as read, from 0 to 255, so a rectangle may be empty, inside out or
        // beyond the surface. It goes to the device unchanged, and the runs must agree on the
        // outcome.
        rect.left = in.u8();
        rect.top = in.u8();
        rect.right = in.u8();
        rect.bottom = in.u8();
        Point point;
        point.x = in.u8();
        point.y = in.u8();
        Surface* source = colourAt(from, nullptr);
        // Destinations: the targets, then the textures.
        const size_t count = targets_.size() + 1 + textures_.size();
        const size_t k = to % count;
        // With two targets and three textures, k = 0 is the back buffer, 1 and 2 are the targets,
        // and 3 to 5 are textures 0 to 2. A k passed to colourAt() is already in range, so its
        // remainder changes nothing there.
        Surface* destination = k <= targets_.size() ? colourAt(static_cast<uint8_t>(k), nullptr)
                                                    : textures_[k - targets_.size() - 1]->level(0);
        note("copy %zu -> %zu rect (%d, %d, %d, %d) to (%d, %d)", from % (targets_.size() + 1), k, rect.left,
             rect.top, rect.right, rect.bottom, point.x, point.y);
        result(device_->copyRects(source, &rect, 1, destination, &point));
    }

    bool trace_;
    // The raw pointers below refer to things made on this device and are not freed here.
    std::unique_ptr<Device> device_;
    VertexBuffer* buffer_ = nullptr;
    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    std::vector<Texture*> textures_;
    std::vector<Target> targets_;
    std::vector<int> results_;
};

// A way of drawing: a path on some threads, each taking bandRows rows at a time.
struct Way {
    RasterPath path;
    int threads;
    // 0 goes with the one-thread ways, where rows are not shared out.
    int bandRows;
};

// Being noreturn, it lets callers carry on as if the check had passed, with no error to hand back.
[[noreturn]] void differ(const char* what, const Way& way) {
    std::fprintf(stderr, "fuzz_raster: %s: the %s path on %d thread(s) differs from the reference path on one\n", what,
                 rasterPathName(way.path), way.threads);
    std::abort();
}

// Aborts at the first pixel (or depth value) where `other` differs from `reference`.
void compareSurface(const Surface& reference, const Surface& other, const std::string& name, const Way& path) {
    // Must come first: the loops take their limits and offsets from the reference and use them on
    // the other surface too.
    if (reference.width() != other.width() || reference.height() != other.height() ||
        reference.format() != other.format())
        differ((name + ": size or format").c_str(), path);
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(reference.width()) + static_cast<size_t>(x);
            if (isDepthFormat(reference.format())) {
                // Depth values are compared by their bits, not as numbers, so 0.0 and -0.0 count
                // as different, while two NaNs with the same bits count as equal.
                uint32_t a, b;
                std::memcpy(&a, reference.depth() + index, 4);
                std::memcpy(&b, other.depth() + index, 4);
                if (a == b) continue;
                // Nine significant digits are enough to tell any two different floats apart.
                std::fprintf(stderr, "fuzz_raster: %s (%s, %dx%d) at (%d, %d): reference depth %.9g, %s %.9g\n",
                             name.c_str(), formatName(reference.format()), reference.width(), reference.height(), x,
                             y, static_cast<double>(reference.depth()[index]), rasterPathName(path.path),
                             static_cast<double>(other.depth()[index]));
            } else {
                const int bpp = bytesPerPixel(reference.format());
                // The reference's pitch is used for both surfaces, so this relies on surfaces of
                // one size and format having the same pitch on every device.
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(reference.pitch()) +
                                  static_cast<size_t>(x) * static_cast<size_t>(bpp);
                if (std::memcmp(reference.data() + at, other.data() + at, static_cast<size_t>(bpp)) == 0) continue;
                std::fprintf(stderr, "fuzz_raster: %s (%s, %dx%d) at (%d, %d): reference 0x%08X, %s 0x%08X\n",
                             name.c_str(), formatName(reference.format()), reference.width(), reference.height(), x,
                             y, reference.readPixel(x, y), rasterPathName(path.path), other.readPixel(x, y));
            }
            // Reached only for a pixel that differs, since both branches continue on a match.
            differ(name.c_str(), path);
        }
    }
}

// The reference path on one thread first; then every fast path on one thread, and the best
// fast path and the reference path on several threads in narrow bands.
std::vector<Way> waysToCompare() {
    // The reference must stay first, because the entry point takes element 0 as the run that the
    // others are measured against.
    std::vector<Way> ways = {{RasterPath::Reference, 1, 0}, {RasterPath::Baseline, 1, 0}};
    // Asks which path the processor would really give for AVX2. The one-thread AVX2 way is added
    // only if the answer is AVX2 itself, so there are five ways with it and four without.
    const RasterPath best = resolveRasterPath(RasterPath::Avx2);
    if (best == RasterPath::Avx2) ways.push_back({RasterPath::Avx2, 1, 0});
    ways.push_back({best, 3, 3});
    // Threads the reference path as well, which helps to tell a fault in sharing out the rows from
    // one in a fast path.
    ways.push_back({RasterPath::Reference, 2, 7});
    return ways;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Worked out once per process, since the processor does not change between inputs.
    static const std::vector<Way> paths = waysToCompare();
    static const bool trace = std::getenv("RASTER_FUZZ_TRACE") != nullptr;

    // Every run starts on a fresh device, so nothing carries over from one input to the next and a
    // finding can be replayed alone.
    Run reference(paths[0].path, paths[0].threads, paths[0].bandRows, trace);
    reference.execute(data, size);
    // These point into `reference`, which lives until the end of the function and so outlasts
    // every comparison.
    const std::vector<Run::Named> expected = reference.surfaces();
    for (size_t p = 1; p < paths.size(); ++p) {
        // Not traced, so the program is printed once, by the reference run.
        Run other(paths[p].path, paths[p].threads, paths[p].bandRows, false);
        other.execute(data, size);
        // Results are compared before surfaces: a creation that fails on one device alone would
        // shift its lists, and the surfaces would no longer pair up.
        if (other.results() != reference.results()) {
            const auto& a = reference.results();
            const auto& b = other.results();
            // Ends at the first call that differs, or at the end of the shorter list.
            size_t k = 0;
            while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
            // 999 is printed for a run whose list has already ended at k.
            std::fprintf(stderr, "fuzz_raster: call %zu returned %d on the reference path, %d on %s\n", k,
                         k < a.size() ? a[k] : 999, k < b.size() ? b[k] : 999, rasterPathName(paths[p].path));
            differ("call results", paths[p]);
        }
        const std::vector<Run::Named> got = other.surfaces();
        // Checked before the loop, which uses the same index in both lists.
        if (got.size() != expected.size()) differ("surface count", paths[p]);
        for (size_t k = 0; k < expected.size(); ++k)
            compareSurface(*expected[k].surface, *got[k].surface, expected[k].name, paths[p]);
    }
    return 0;
}
