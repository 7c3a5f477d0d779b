// A lens flare: a camera-facing square textured with the flare image, placed at a light's
// position by a copy of the light's motion keys and kept in render list 1.
//
// Its shape, matrices and fade state live here; the scene pass draws it (render/
// flare_drawing.h): it first tests whether its centre is visible by drawing one probe point
// into the frame and reading the pixel back, then adds its image over everything. With
// `fades` on, a flare that becomes hidden or visible shrinks or grows over half a second of
// its clock instead of vanishing or appearing at once.
#pragma once

#include <chrono>
#include <cstdint>

#include "geometry/scene_object.h"

class Picture;

// The millisecond clock that times lens-flare fades. Flares shrink and grow in real time,
// independent of the frame rate and of the scene time; a program that renders frames at its
// own pace (and wants the same pictures on every run) gives its scenes a clock of its own.
class FlareClock {
public:
    virtual ~FlareClock() = default;
    // Milliseconds since any fixed origin; must not run backwards.
    virtual double milliseconds() = 0;
};

// Milliseconds of a steady clock, counted from the first reading.
class SteadyFlareClock final : public FlareClock {
public:
    double milliseconds() override {
        const auto now = std::chrono::steady_clock::now();
        if (!started_) {
            origin_ = now;
            started_ = true;
        }
        return std::chrono::duration<double, std::milli>(now - origin_).count();
    }

private:
    std::chrono::steady_clock::time_point origin_;
    bool started_ = false;
};

class LensFlare : public SceneObject {
public:
    // A two-sided square of side size, mapped with texture (which may be null or unloaded).
    // The caller sets camera, keyCount and keys.
    LensFlare(double size, Picture* texture);
    ~LensFlare() override = default;

    int32_t kind() const override { return 1; }
    // Faces the camera whatever the object's own angles, and scales the square by the fade
    // as it stands at the clock's time.
    void buildMatrices() override;
    // Flares are not lit.
    void lightVertex(const Vec3& cameraVertex, Colour& colour, const Vec3& normal,
                     const Light& light) override;

    // The clock's reading; 0 without a clock.
    double now() const { return clock ? clock->milliseconds() : 0.0; }
    // Starts a fade out when the flare has just become hidden, or a fade in when it has just
    // become visible, at clock time now.
    void noteVisibility(bool visible, double now);

    double maxScale = 1.0;      // full size factor; the scene's flareSize, copied each frame
    double fadeOutStart = -1.0;  // clock time the current fade-out began; negative: none
    double fadeInStart = -1.0;   // clock time the current fade-in began; negative: none
    double fadeScale = 1.0;      // size factor of the current frame; 0 = not drawn
    double fadeFrom = 1.0;       // fadeScale when the current fade began
    bool fades = false;          // the scene's slowFlares, copied each frame
    FlareClock* clock = nullptr;  // the scene's flare clock, copied each frame; not owned

    // Milliseconds for a fade across the whole size range.
    static constexpr double kFadeMilliseconds = 500.0;
};
