/*
 * Loads image files into textures, choosing size and format by the available texture memory, and
 * draws them as screen quads. The loaders end in loadInto or, for a separate mask, write into the
 * texture already held. place sets the corners and rotate turns them for drawBlended and
 * drawAdditive, while drawQuad works on corners of its own. All drawing goes through drawCorners,
 * which sets device states, sends two triangles through the batch and then sets fixed states, not
 * the caller's earlier ones. The registry lookups let scene objects share a texture by path.
 */
#include "pictures/picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/display/vertex_batch.h"
#include "geometry/primitive_context.h"
#include "platform/image/texture_loader.h"

namespace {

using display::Format;
using display::Pool;
using display::RenderState;
using display::TextureStageState;

constexpr uint32_t kLargeTextureMemory = 0x300000;  // 3 MB

// Loads path into picture.texture with the given request; the old texture is kept on failure.
bool loadInto(Picture& picture, const std::string& filePath, const image::TextureRequest& request) {
    // Cleared first so that a message from an earlier failure does not outlive a successful load.
    picture.lastError.clear();
    if (!picture.device) {
        picture.lastError = "no display device";
        return false;
    }
    // Loading into a local keeps picture.texture usable when the file cannot be read.
    display::Texture* loaded = nullptr;
    if (display::failed(image::loadTextureFromFile(picture.device, filePath, request, &loaded,
                                                   &picture.lastError)))
        return false;
    picture.texture = loaded;
    return true;
}

// Caps the cost of a picture: with the 16-bit formats passed here, 256 x 256 and one level take
// 131072 bytes. The size on screen is unaffected, because quads address the texture by fractions.
image::TextureRequest smallMemoryRequest(Format format, uint32_t key) {
    image::TextureRequest request;
    request.width = 256;
    request.height = 256;
    request.levels = 1;
    request.format = format;
    request.pool = Pool::Managed;
    request.colorKey = key;
    return request;
}

// A key of 0 asks for no keying, which is how loadWithAlpha uses it. With little memory the format
// has a single alpha bit, so soft edges become either opaque or transparent.
image::TextureRequest keyedRequest(display::Device* device, uint32_t key) {
    if (!Picture::hasLargeTextureMemory(device)) return smallMemoryRequest(Format::A1R5G5B5, key);
    image::TextureRequest request;
    request.levels = 1;
    request.format = Format::Unknown;  // the file's own format
    request.pool = Pool::Managed;
    request.colorKey = key;
    return request;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    // Equal lengths are checked first, so the loop can index both strings.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast matters because tolower is undefined for negative char values, which bytes
        // above 127 can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The four corners of the axis-aligned quad centred on (cx, cy), in pixels.
void quadCorners(const Picture& picture, double cx, double cy, double w, double h,
                 PicturePoint out[4]) {
    // On a 640-pixel-wide screen, cx = 0.5 and w = 0.5 give left 160 and right 480. The corners go
    // clockwise from the top left, and drawCorners pairs texture coordinates with them by that
    // order.
    const double left = picture.width * (cx - w / 2), right = picture.width * (cx + w / 2);
    const double top = picture.height * (cy - h / 2), bottom = picture.height * (cy + h / 2);
    out[0] = {left, top};
    out[1] = {right, top};
    out[2] = {right, bottom};
    out[3] = {left, bottom};
}

enum class QuadBlend { Blended, Additive };

// States changed here need a counterpart in restoreQuadStates. The blend factors have none, since
// they have no effect once blending is off.
void setQuadStates(display::Device& device, QuadBlend blend, double intensity,
                   display::Texture* texture) {
    // Without depth test or depth writes the quad covers what is already drawn and does not hide
    // what is drawn after it.
    device.setRenderState(RenderState::ZEnable, 0);
    device.setRenderState(RenderState::ZWriteEnable, 0);
    device.setRenderState(RenderState::AlphaBlendEnable, 1);
    device.setRenderState(RenderState::SrcBlend, static_cast<uint32_t>(display::Blend::SrcAlpha));
    device.setRenderState(RenderState::DestBlend,
                          static_cast<uint32_t>(blend == QuadBlend::Blended
                                                    ? display::Blend::InvSrcAlpha
                                                    : display::Blend::One));
    // Clamping stops filtering at the quad's edge from mixing in texels of the opposite edge.
    device.setTextureStageState(0, TextureStageState::AddressU,
                                static_cast<uint32_t>(display::TextureAddress::Clamp));
    device.setTextureStageState(0, TextureStageState::AddressV,
                                static_cast<uint32_t>(display::TextureAddress::Clamp));
    // At full intensity the texture's alpha is used alone; below that it is multiplied by the
    // vertex alpha. Additive quads leave the alpha stage as it is and so depend on the diffuse
    // alpha that restoreQuadStates puts in force.
    if (blend == QuadBlend::Blended) {
        device.setTextureStageState(0, TextureStageState::AlphaArg1, display::kTaTexture);
        device.setTextureStageState(0, TextureStageState::AlphaArg2, display::kTaDiffuse);
        const display::TextureOp op =
            intensity >= 1.0 ? display::TextureOp::SelectArg1 : display::TextureOp::Modulate;
        device.setTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(op));
    }
    device.setTexture(0, texture);
}

// Sets the values the rest of the drawing is expected to start from; a caller that had others must
// set them again.
void restoreQuadStates(display::Device& device, QuadBlend blend) {
    device.setRenderState(RenderState::ZEnable, 1);
    device.setRenderState(RenderState::ZWriteEnable, 1);
    device.setRenderState(RenderState::AlphaBlendEnable, 0);
    if (blend == QuadBlend::Blended) {
        device.setTextureStageState(0, TextureStageState::AlphaArg1, display::kTaDiffuse);
        device.setTextureStageState(0, TextureStageState::AlphaOp,
                                    static_cast<uint32_t>(display::TextureOp::SelectArg1));
    }
    device.setTextureStageState(0, TextureStageState::AddressU,
                                static_cast<uint32_t>(display::TextureAddress::Wrap));
    device.setTextureStageState(0, TextureStageState::AddressV,
                                static_cast<uint32_t>(display::TextureAddress::Wrap));
    device.setTexture(0, nullptr);
}

// Draws the quad through the picture's batch with the given blending and restores the
// states afterwards. Intensities outside 0..1 are clamped, so the vertex alpha stays a byte.
void drawCorners(Picture& picture, const PicturePoint corners[4], double intensity,
                 QuadBlend blend) {
    // Returns before touching any device state, so a picture that failed to load simply draws
    // nothing.
    if (!picture.device || !picture.batch || !picture.batch->isWritable() || !picture.texture)
        return;
    intensity = std::clamp(intensity, 0.0, 1.0);
    display::Device& device = *picture.device;
    setQuadStates(device, blend, intensity, picture.texture);

    PrimitiveContext context;
    reset(context);
    context.screenWidth = picture.width;
    context.screenHeight = picture.height;
    context.device = picture.device;
    context.batch = picture.batch;
    context.colour = 0xFFFFFF;
    // Transparency runs opposite to intensity: 0.25 gives 255 - 63.75, cut to 191, and 1.0 gives
    // 0. A blended quad at full intensity skips this, as its alpha stage ignores the vertex alpha.
    if (blend == QuadBlend::Additive || intensity < 1.0)
        context.transparency = static_cast<int32_t>(255.0 - intensity * 255.0);

    const Colour white{1.0, 1.0, 1.0};
    Vec3 points[4];
    for (int i = 0; i < 4; ++i) points[i] = {corners[i].x, corners[i].y, kOverlayDepth};
    // The window is tied to corner indices rather than screen positions, so the image turns with
    // the corners after rotate.
    const double* uv = picture.uvWindow;
    const TexCoord topLeft{uv[0], uv[1]}, topRight{uv[2], uv[1]};
    const TexCoord bottomRight{uv[2], uv[3]}, bottomLeft{uv[0], uv[3]};
    // The context holds pointers to these locals, so both triangles must be emitted before the
    // function returns.
    for (const Colour*& colour : context.cornerColours) colour = &white;

    context.corners[0] = &points[0];
    context.corners[1] = &points[1];
    context.corners[2] = &points[2];
    context.cornerUVs[0] = &topLeft;
    context.cornerUVs[1] = &topRight;
    context.cornerUVs[2] = &bottomRight;
    emitTexturedTriangle(context);

    // Only the middle corner changes: the first triangle is top left, top right, bottom right, and
    // this one is top left, bottom left, bottom right.
    context.corners[1] = &points[3];
    context.cornerUVs[1] = &bottomLeft;
    emitTexturedTriangle(context);

    // The flush must happen while the quad's states are in force. The count is then zeroed so the
    // next user of the batch does not send these triangles again.
    picture.batch->flushTriangles(picture.device);
    picture.batch->count = 0;
    restoreQuadStates(device, blend);
}

}  // namespace

// Exactly 3 MB still counts as little memory. A null device gives false, so the loaders can ask
// before loadInto reports the missing device.
bool Picture::hasLargeTextureMemory(display::Device* device) {
    return device && device->getAvailableTextureMem() > kLargeTextureMemory;
}

bool Picture::loadPlain(const std::string& filePath) {
    image::TextureRequest request;
    if (hasLargeTextureMemory(device)) {
        request.format = Format::A8R8G8B8;  // file's size, full level chain
        request.pool = Pool::Managed;
    } else {
        request = smallMemoryRequest(Format::R5G6B5, 0);
    }
    if (!loadInto(*this, filePath, request)) return false;
    // Set only after success, and by no other loader here, so findByPath finds pictures by the
    // file they were plainly loaded from.
    path = filePath;
    return true;
}

bool Picture::loadColorKeyed(const std::string& filePath, uint32_t key) {
    return loadInto(*this, filePath, keyedRequest(device, key));
}

bool Picture::loadWithAlpha(const std::string& filePath) {
    return loadInto(*this, filePath, keyedRequest(device, 0));
}

bool Picture::loadAlphaChannel(const std::string& filePath) {
    lastError.clear();
    if (!texture) {
        lastError = "no picture loaded to take the alpha channel";
        return false;
    }
    display::SurfaceDesc desc;
    texture->getLevelDesc(0, &desc);
    if (!hasLargeTextureMemory(device)) return true;  // alpha channels need full-size textures
    // The mask value is written into the top byte of each pixel, which needs four bytes per pixel.
    if (display::bytesPerPixel(desc.format) != 4) {
        lastError = "the picture's texture has no 32-bit pixels";
        return false;
    }
    // The mask is requested at the texture's own size so pixels pair one to one, and in system
    // memory because only the processor reads it.
    image::TextureRequest request;
    request.width = desc.width;
    request.height = desc.height;
    request.levels = 1;
    request.format = Format::X8R8G8B8;
    request.pool = Pool::SystemMem;
    display::Texture* mask = nullptr;
    if (display::failed(image::loadTextureFromFile(device, filePath, request, &mask, &lastError)))
        return false;

    display::LockedRect target, source;
    if (display::failed(texture->lockRect(0, &target, nullptr, 0))) {
        lastError = "the picture's texture could not be locked";
        return false;
    }
    // The target is already locked here, so it has to be unlocked before giving up.
    if (display::failed(mask->lockRect(0, &source, nullptr, 0))) {
        texture->unlockRect(0);
        lastError = "the mask texture could not be locked";
        return false;
    }
    for (int y = 0; y < desc.height; ++y) {
        auto* targetRow = static_cast<uint8_t*>(target.bits) + static_cast<size_t>(y) * target.pitch;
        auto* sourceRow = static_cast<uint8_t*>(source.bits) + static_cast<size_t>(y) * source.pitch;
        for (int x = 0; x < desc.width; ++x) {
            uint32_t pixel, maskPixel;
            std::memcpy(&pixel, targetRow + 4 * x, 4);
            std::memcpy(&maskPixel, sourceRow + 4 * x, 4);
            // Moves the mask's red byte into the alpha byte and keeps the colour: pixel 0xFF112233
            // with mask 0x00804020 becomes 0x80112233.
            pixel = (pixel & 0x00FFFFFFu) | ((maskPixel & 0x00FF0000u) << 8);
            std::memcpy(targetRow + 4 * x, &pixel, 4);
        }
    }
    mask->unlockRect(0);
    texture->unlockRect(0);
    return true;
}

// Overwrites all four corners, which discards earlier rotations, so it is called before rotate.
void Picture::place(double cx, double cy, double w, double h) {
    quadCorners(*this, cx, cy, w, h, corners);
}

void Picture::rotate(double px, double py, double angle) {
    // Each corner, relative to the pivot with y pointing up, turns about the view axis the
    // way a banked scene object does: (x, y) -> (x cos - y sin, x sin + y cos).
    const double pivotX = width * px, pivotY = height * py;
    const double radians = angle * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    for (PicturePoint& corner : corners) {
        // Offsets are in pixels rather than screen fractions, so the quad keeps its shape on a
        // non-square screen. At 90 degrees a corner 10 pixels right of the pivot ends up 10 pixels
        // above it.
        const double dx = corner.x - pivotX, dy = pivotY - corner.y;
        corner = {pivotX + (dx * c - dy * s), pivotY - (dx * s + dy * c)};
    }
}

void Picture::drawBlended(double intensity) {
    drawCorners(*this, corners, intensity, QuadBlend::Blended);
}

void Picture::drawAdditive(double intensity) {
    drawCorners(*this, corners, intensity, QuadBlend::Additive);
}

// Values are stored unchecked. Coordinates outside 0..1 repeat the edge texels, because drawing
// clamps, and swapping u0 with u1 mirrors the image.
void Picture::setUVWindow(double u0, double v0, double u1, double v1) {
    uvWindow[0] = u0;
    uvWindow[1] = v0;
    uvWindow[2] = u1;
    uvWindow[3] = v1;
}

void Picture::drawQuad(double cx, double cy, double w, double h, double intensity) {
    PicturePoint quad[4];
    quadCorners(*this, cx, cy, w, h, quad);
    drawCorners(*this, quad, intensity, QuadBlend::Blended);
}

Picture* PictureRegistry::findPicture(const std::string& wanted) const {
    return findFirst([&](const Picture& picture) { return picture.name == wanted; });
}

Picture* PictureRegistry::findByPath(const std::string& wanted) const {
    return findFirst([&](const Picture& picture) {
        // Pictures without a plain load have an empty path and are skipped, so an empty search
        // string does not match them.
        return !picture.path.empty() && equalIgnoringCase(picture.path, wanted);
    });
}

bool addTextureByPath(PictureRegistry& registry, const std::string& path, Picture** picture) {
    if (!picture || !*picture) return false;
    // On a match the caller's pointer is redirected, and the picture it passed in is neither
    // registered nor deleted; the caller still has to deal with it.
    if (Picture* shared = registry.findByPath(path)) {
        *picture = shared;
        return true;
    }
    if (!(*picture)->loadPlain(path)) return false;
    // Appended only after loading, so a failed picture does not enter the list.
    registry.append(*picture);
    return true;
}
