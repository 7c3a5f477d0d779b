// The scene record, its render lists and light list, ownership, and key sharing.
#include "assets/scene.h"

#include "pictures/picture.h"

SceneObject* RenderList::findObject(const std::string& wanted) const {
    return findFirst([&](const SceneObject& object) {
        return !object.surfaceName.empty() && object.surfaceName == wanted;
    });
}

Scene::Scene() = default;
Scene::~Scene() = default;

int Scene::renderListFor(const SceneObject& object) {
    if (object.transparency > 0.0 && object.outline) return 5;
    if (object.smoothing) return 2;
    if (object.transparency > 0.0) return 4;
    if (object.outline) return 3;
    return 1;
}

SceneObject* Scene::adoptObject(std::unique_ptr<SceneObject> object) {
    ownedObjects_.push_back(std::move(object));
    return ownedObjects_.back().get();
}

Light* Scene::adoptLight(std::unique_ptr<Light> light) {
    ownedLights_.push_back(std::move(light));
    return ownedLights_.back().get();
}

// Pairing is by position only: both scenes are expected to come from files with the same
// objects, surface settings and lights in the same order. Target items beyond the source's
// keep their own keys.
void Scene::adoptKeys(const Scene& source) {
    for (int list = 0; list < kRenderListCount; ++list) {
        RenderList& targetList = renderLists[list];
        const SceneObject* from = source.renderLists[list].head;
        SceneObject* to = targetList.head;
        for (; from; from = from->next) {
            if (!to) {
                to = adoptObject(std::make_unique<SceneObject>());
                targetList.append(to);
            }
            to->keyCount = from->keyCount;
            to->keys = from->keys;
            to = to->next;
        }
    }
    camera.keyCount = source.camera.keyCount;
    camera.keys = source.camera.keys;

    Light* to = lights.head;
    for (const Light* from = source.lights.head; from; from = from->next) {
        if (!to) {
            to = adoptLight(std::make_unique<Light>());
            lights.append(to);
        }
        to->keyCount = from->keyCount;
        to->keys = from->keys;
        to = to->next;
    }
}
