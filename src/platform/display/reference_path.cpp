// The reference path: the rules, one pixel at a time.
#include "platform/display/reference_path.h"

#include "platform/display/raster_rules.h"

namespace display {

using namespace rules;

// Covers x0 to x1 with both ends included and draws nothing when x1 < x0. The span isn't clipped
// here, so callers pass columns already limited to the viewport.
void referenceSpan(const RasterState &s, const Planes &p, bool gouraud, bool perspective, int y,
                   int x0, int x1) {
    // Each plane's value at the span's first pixel, then one step per pixel.
    const float fy = static_cast<float>(y) - p.y0, fx = static_cast<float>(x0) - p.x0;
    float base[kAttrCount];
    for (int i = 0; i < kAttrCount; ++i) base[i] = (p.at0[i] + p.dy[i] * fy) + p.dx[i] * fx;
    float colourBase[4];
    // Colours add their two offsets before the start value, unlike the scalars above; regrouping
    // either float sum can change its rounding.
    for (int c = 0; c < 4; ++c)
        colourBase[c] = p.colourAt0[c] + (p.colourDy[c] * fy + p.colourDx[c] * fx);
    for (int j = 0; j <= x1 - x0; ++j) {
        // Perspective planes hold attribute times rhw, so this reciprocal undoes it: 200 at rhw
        // 0.5 is stored as 100, and 100 x 2 gives 200.
        const float inv = perspective ? 1.0f / planeAt(base[kAttrW], p.dx[kAttrW], j) : 1.0f;
        PixelValues v;
        v.z = planeAt(base[kAttrZ], p.dx[kAttrZ], j);
        for (int c = 0; c < 4; ++c) {
            float colour = colourBase[c];
            // A flat colour was stored without rhw, so multiplying it by inv would be wrong.
            if (gouraud) {
                colour = planeAt(colourBase[c], p.colourDx[c], j);
                if (perspective) colour *= inv;
            }
            v.diffuse.c[c] = wholeStep(colour);
        }
        v.fog = s.fog ? wholeStep(planeAt(base[kAttrFog], p.dx[kAttrFog], j) * inv) : 255;
        v.s = s.sampling ? texelCoordinate(planeAt(base[kAttrS], p.dx[kAttrS], j) * inv) : 0;
        v.t = s.sampling ? texelCoordinate(planeAt(base[kAttrT], p.dx[kAttrT], j) * inv) : 0;
        shadePixel(s, v, x0 + j, y);
    }
}

// Steps that linePixel rejects are neither shaded nor counted.
uint64_t referenceLine(const RasterState &s, const RasterVertex &a, const RasterVertex &b,
                       const LineSteps &steps) {
    uint64_t lit = 0;
    for (int k = steps.first, x, y; k < steps.count; ++k) {
        if (!linePixel(s, steps, k, x, y)) continue;
        shadePixel(s, lineValues(s, a, b, lineParameter(steps, k)), x, y);
        ++lit;
    }
    return lit;
}

void referencePoint(const RasterState &s, const RasterVertex &v, int x, int y) {
    PixelValues values;
    values.z = v.z * s.depthScale;
    const float colour[4] = {v.b, v.g, v.r, v.a};
    for (int c = 0; c < 4; ++c) values.diffuse.c[c] = wholeStep(colour[c]);
    values.fog = wholeStep(v.fog);
    // Unlike a span's s and t planes, a vertex's u and v are not yet in texels: u 0.5 across width
    // 64 gives 32.
    values.s = texelCoordinate(v.u * static_cast<float>(s.texture.width));
    values.t = texelCoordinate(v.v * static_cast<float>(s.texture.height));
    shadePixel(s, values, x, y);
}

}  // namespace display
