// The scene pass: renderScene draws a scene at a scene time; its stages are separate so that
// each can be measured on its own.
#pragma once

#include <cstdint>

class Scene;

// Draws the scene at a scene time into the device's current target: clears to the fog
// colour, moves and projects everything, and draws the five render lists. Lens flares fade by
// the scene's flare clock. Nothing happens without a device or both batches.
void renderScene(Scene& scene, double time);

// The time at which the animation is shown: a time beyond lastFrame wraps back into
// (0, lastFrame], so a whole number of loops shows lastFrame, not 0. Times at or below
// lastFrame, and every time when lastFrame is 0 or less, are kept.
double wrapSceneTime(double time, int32_t lastFrame);

// Writes every render list's settings, moves every object, light and the camera to the
// (wrapped) time, sets the camera's zoom, and transforms and projects every object.
void moveAndProjectScene(Scene& scene, double wrappedTime);

// Draws the five render lists in the order 2, 1, 3, 5, 4 with their render states. With
// fog on, the additive lists fade to black when the scene hides them in fog.
void drawRenderLists(Scene& scene);
