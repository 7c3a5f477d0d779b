// Per-vertex lighting: each light adds its colour scaled by the cosine towards it and, for
// lights with a range, by a distance falloff cut off at twice the range.
#include <algorithm>
#include <cmath>

#include "geometry/scene_object.h"

namespace {

void clampChannels(Colour& colour) {
    if (colour.r > 1.0) colour.r = 1.0;
    if (colour.g > 1.0) colour.g = 1.0;
    if (colour.b > 1.0) colour.b = 1.0;
}

// The clamp runs after each light, so a channel at 0.8 that gains 0.5 is stored as 1.0. Only the
// upper bound is held.
void addLight(Colour& colour, const Colour& lightColour, double factor) {
    colour.r += factor * lightColour.r;
    colour.g += factor * lightColour.g;
    colour.b += factor * lightColour.b;
    clampChannels(colour);
}

}  // namespace

// With range 100, a vertex facing the light head-on gets factor 1.0 at distance 10, 0.2 at 50 and
// 0.05 at 200; past 200 it gets nothing.
void SceneObject::lightVertex(const Vec3& cameraVertex, Colour& colour, const Vec3& normal,
                              const Light& light) {
    const Vec3 toLight = light.cameraPosition - cameraVertex;
    const double dist = length(toLight);
    if (light.range > 0.0 && dist > 2.0 * light.range) return;

    const double len = length(normal) * dist;
    double factor = 0.0;
    // A zero normal, or a vertex exactly at the light, has no angle to measure; factor then stays
    // 0 and the division is skipped.
    if (len != 0.0) {
        factor = dot(toLight, normal) / len;
        if (light.range > 0.0) factor = (factor / dist) * light.range * 0.1;
        if (factor < 0.0) return;  // facing away: untouched, not even clamped
    }
    addLight(colour, light.colour, factor);
}

// Takes the cosine as 1, so orientation has no influence; the cut-off and the falloff match
// lightVertex.
void SceneObject::lightVertexNoNormal(const Vec3& cameraVertex, Colour& colour,
                                      const Vec3& /*normal*/, const Light& light) {
    const double dist = length(light.cameraPosition - cameraVertex);
    if (light.range > 0.0 && dist > 2.0 * light.range) return;
    double factor = 1.0;
    if (light.range > 0.0) factor = (1.0 / dist) * light.range * 0.1;
    addLight(colour, light.colour, factor);
}

void SceneObject::lightAll(const Light& light) {
    // A negative vertexCount must become 0 before the cast, or it would turn into a huge size.
    const size_t count = std::min({static_cast<size_t>(std::max(vertexCount, 0)),
                                   cameraVertices.size(), colours.size(), normals.size()});
    // The call is virtual, so a LensFlare runs its own empty version here.
    for (size_t i = 0; i < count; ++i) lightVertex(cameraVertices[i], colours[i], normals[i], light);
}

void SceneObject::clearColours() { std::fill(colours.begin(), colours.end(), Colour{}); }

void SceneObject::setColours(const Colour& colour) {
    std::fill(colours.begin(), colours.end(), colour);
}
