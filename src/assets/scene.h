// A loaded LightWave scene: its objects sorted into five render lists, its lights, camera,
// ambient light and fog, the loop length of its animation, and the settings the timeline
// changes while the show runs.
//
// Render lists are numbered 1 to 5 by the rest of the engine; renderLists[k - 1] is list k:
//   5: transparent and outlined (additive triangles plus edges)   2: smooth-shaded
//   4: transparent (additive faceted)   3: outlined (additive wireframe)
//   1: everything else, and every lens flare (faceted; flares)
// The scene owns its objects, lights and key arrays (key arrays may also be held by key sets
// and the scenes that adopted them), and the pictures its readers created; the picture
// registry only links the shared ones. Nothing is released before the scene is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/camera.h"
#include "geometry/lens_flare.h"
#include "geometry/light.h"
#include "geometry/scene_object.h"
#include "geometry/vec3.h"
#include "util/intrusive_list.h"

namespace display {
class Device;
class Surface;
}  // namespace display

class Picture;
struct PictureRegistry;
class VertexBatch;

constexpr int kRenderListCount = 5;

// A singly linked list of objects (through SceneObject::next) plus the settings the scene
// pass copies into each object before drawing it. Only the links persist; the settings are
// rewritten every frame.
class RenderList : public IntrusiveList<SceneObject> {
public:
    int32_t screenHeight = 0;
    int32_t screenWidth = 0;
    const Colour* ambient = nullptr;
    double fogRange = 0.0;
    bool hideTranspInFog = true;
    double flareSize = 1.0;
    display::Device* device = nullptr;
    VertexBatch* triangleBatch = nullptr;
    VertexBatch* lineBatch = nullptr;
    display::Surface* probeSurface = nullptr;
    bool slowFlares = false;

    // The first object whose surfaceName equals name exactly; objects with no surface name
    // never match. Null when none does.
    SceneObject* findObject(const std::string& name) const;
};

// The lights of a scene in file order, linked through Light::next.
using LightList = IntrusiveList<Light>;

// What the scene reader loaded for one "LoadObject" line, in file order (for diagnostics and
// the inspect command; it owns nothing).
struct LoadedObjectRecord {
    std::string writtenPath;   // as the scene file writes it
    std::string resolvedPath;  // the file that was read
    SceneObject* object = nullptr;
    int renderList = 1;        // 1..5
};

// One light block of the scene file, in file order, whether or not it lights the scene (a
// light with falloff and range 0 only carries its flare). It owns nothing.
struct LoadedLightRecord {
    Light* light = nullptr;
    SceneObject* flare = nullptr;  // the light's lens flare (or key holder), or null
};

class Scene {
public:
    Scene();
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    RenderList renderLists[kRenderListCount];  // renderLists[0] is render list 1
    LightList lights;
    int32_t screenHeight = 0;
    int32_t screenWidth = 0;
    Camera camera;
    double zoomFactor = 0.0;
    Colour ambientColour;
    int32_t lastFrame = 0;
    double fogRange = 0.0;   // 0 = no fog
    uint32_t fogColour = 0;  // 0x00RRGGBB; also the clear colour
    bool hideTranspInFog = true;
    double flareSize = 1.0;
    display::Device* device = nullptr;
    VertexBatch* primaryBatch = nullptr;
    VertexBatch* secondaryBatch = nullptr;
    std::string name;
    Scene* next = nullptr;  // the Demo's scene registry
    double sceneTime = 0.0;
    display::Surface* probeSurface = nullptr;
    PictureRegistry* pictureList = nullptr;
    bool slowFlares = false;
    // The clock the scene's lens flares fade by: the scene's own steady clock unless the
    // show gives it one. Not owned.
    FlareClock* flareClock = &ownFlareClock_;

    std::vector<LoadedObjectRecord> loadedObjects;
    std::vector<LoadedLightRecord> loadedLights;

    // Reads a LightWave scene file (LWSC version 1) and every object file it names. False
    // when a file cannot be opened or read as the scene needs; *error (when given) then gets
    // one line naming the file and the reason. Objects read before a failure stay listed.
    bool readSceneFile(const std::string& path, std::string* error = nullptr);
    // Reads a scene file as a key set: only the motion keys of its objects, lights and camera
    // (and the surface settings that sort the objects), zoom and last frame.
    bool readKeySet(const std::string& path, std::string* error = nullptr);
    // Points this scene's objects, lights and camera at source's key arrays, pairing by
    // position in each render list and in the light list. Appends key-only objects and
    // lights when source has more.
    void adoptKeys(const Scene& source);

    // The list an object belongs to by its surface settings (1..5).
    static int renderListFor(const SceneObject& object);

    // Ownership: every object and light the readers or adoptKeys created.
    SceneObject* adoptObject(std::unique_ptr<SceneObject> object);
    Light* adoptLight(std::unique_ptr<Light> light);

private:
    SteadyFlareClock ownFlareClock_;
    std::vector<std::unique_ptr<SceneObject>> ownedObjects_;
    std::vector<std::unique_ptr<Light>> ownedLights_;
    std::vector<std::unique_ptr<Picture>> ownedPictures_;
};
