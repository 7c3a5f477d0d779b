// A lens flare: a camera-facing square textured with the flare image, placed at a light's
// position by a copy of the light's motion keys and kept in render list 1.
//
// When drawn it first tests whether its centre is visible by drawing one probe point into
// the frame (depth-tested against what is drawn so far) and reading the pixel back through
// the scene's 1 x 1 probe surface, restoring the pixel afterwards. It then adds its image
// over everything, ignoring depth. With `fades` on, a flare that becomes hidden or visible
// shrinks or grows over half a second of the flare clock (render/flare_clock.h) instead of
// vanishing or appearing at once.
#pragma once

#include <cstdint>

#include "geometry/scene_object.h"

class Picture;

class LensFlare : public SceneObject {
public:
    // A two-sided square of side size, mapped with texture (which may be null or unloaded).
    // The caller sets camera, keyCount and keys.
    LensFlare(double size, Picture* texture);
    ~LensFlare() override = default;

    int32_t kind() const override { return 1; }
    // Faces the camera whatever the object's own angles, and scales the square by the fade.
    void buildMatrices() override;
    // Flares are not lit.
    void lightVertex(const Vec3& cameraVertex, Colour& colour, const Vec3& normal,
                     const Light& light) override;
    // Probes the centre's visibility, keeps the fade state and draws the flare additively.
    // The lights are not used.
    void draw(const Light* lights) override;

    double maxScale = 1.0;      // full size factor; the scene's flareSize, copied each frame
    double fadeOutStart = -1.0;  // clock time the current fade-out began; negative: none
    double fadeInStart = -1.0;   // clock time the current fade-in began; negative: none
    double fadeScale = 1.0;      // size factor of the current frame; 0 = not drawn
    double fadeFrom = 1.0;       // fadeScale when the current fade began
    bool fades = false;          // the scene's slowFlares, copied each frame

    // Milliseconds for a fade across the whole size range.
    static constexpr double kFadeMilliseconds = 500.0;

private:
    // Where the flare's centre lands on the screen, limited to the screen.
    struct ScreenPoint {
        int x = 0;
        int y = 0;
    };
    ScreenPoint centreOnScreen() const;
    // Draws the probe point at centre with depth z and reports whether the pixel changed.
    // The target pixel is left as it was.
    bool probeVisible(ScreenPoint centre, double cameraZ);
    void updateFade(bool visible, double now);
    void drawSquare();
    void setFog(bool enabled);
};
