// A renderable mesh of a 3D scene: the model as read from its object file, the per-frame
// results of the geometry pipeline (camera-space and projected vertices, vertex normals and
// lit colours), the matrices that produce them and the rendering settings the scene pass
// copies in before drawing.
//
// Per frame: the motion sets position, angles and scale; the render list copies the screen
// size; buildMatrices, transformToCamera and projectAll run; then a draw routine lights,
// clips and emits the polygons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/camera.h"
#include "geometry/light.h"
#include "geometry/motion_key.h"
#include "geometry/polygon.h"
#include "geometry/vec3.h"

namespace display {
class Device;
class Surface;
}  // namespace display

class Picture;
struct PictureRegistry;
class VertexBatch;

// Camera-space depth of the near clipping plane; z = 0.5 exactly counts as in front.
constexpr double kNearPlaneZ = 0.5;

class SceneObject {
public:
    SceneObject() = default;
    virtual ~SceneObject() = default;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // 0 for a mesh; a lens flare returns 1.
    virtual int32_t kind() const { return 0; }
    // Builds rotation, cameraOffset, viewRotation, toCamera and projection from the screen
    // size, the camera, position, angles and scale.
    virtual void buildMatrices();
    // With rotation set: cameraOffset, viewRotation and toCamera (the model-to-camera matrix,
    // its rows scaled by scale x scaleFactor) for the camera eye, and projection for the
    // screen size and the camera's focal length.
    void buildCameraMatrices(const Camera& eye, double scaleFactor);
    // Adds one light's contribution at a camera-space vertex with the given normal, then
    // clamps every channel at 1.0.
    virtual void lightVertex(const Vec3& cameraVertex, Colour& colour, const Vec3& normal,
                             const Light& light);
    // Adds one light's contribution by distance alone; the normal is ignored.
    virtual void lightVertexNoNormal(const Vec3& cameraVertex, Colour& colour,
                                     const Vec3& normal, const Light& light);
    // Geometry.
    void transformToCamera();
    void projectAll();
    Vec3& projectPoint(Vec3& point) const;
    void faceNormal(const Polygon& polygon, Vec3& out) const;
    void computeVertexNormals();
    void computeExtents();
    // A two-sided width x height rectangle in the z = 0 plane, made of four triangles.
    void makeQuad(double width, double height, uint32_t colour);
    // Sizes every per-vertex array to count entries (vertices keeps its values when it
    // already has count entries) and sets vertexCount.
    void resizeVertexArrays(int32_t count);

    // Lighting of whole objects.
    void lightAll(const Light& light);
    void clearColours();
    void setColours(const Colour& colour);

    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    Camera* camera = nullptr;  // not owned
    Vec3 position;
    double pitch = 0.0;  // degrees
    double heading = 0.0;
    double bank = 0.0;
    Vec3 scale{1.0, 1.0, 1.0};
    Vec3 extents;  // per axis, twice the largest absolute model coordinate
    int32_t vertexCount = 0;
    int32_t polygonCount = 0;
    std::vector<Vec3> vertices;  // model space
    std::vector<Polygon> polygons;
    SceneObject* next = nullptr;  // next object of the same render list
    Picture* texture = nullptr;   // not owned; null = untextured
    double mapAngles[3] = {0.0, 0.0, 0.0};  // pitch, heading, bank of the image map axis
    PictureRegistry* pictureList = nullptr;  // not owned
    Vec3 textureSize;
    std::vector<Vec3> cameraVertices;
    std::vector<Vec3> projectedVertices;  // screen x, screen y, camera-space z
    std::vector<Vec3> normals;            // unnormalised sums of face normals, camera space
    std::vector<Colour> colours;          // lit vertex colours
    double rotation[3][3] = {};
    Vec3 cameraOffset;
    double viewRotation[3][3] = {};
    double toCamera[4][3] = {};
    double projection[4][4] = {};
    int32_t keyCount = 0;
    MotionKeyArray keys;  // shared with key sets
    bool smoothing = false;
    bool outline = false;
    double transparency = 0.0;  // 0..1
    display::Device* device = nullptr;  // not owned
    VertexBatch* triangleBatch = nullptr;
    VertexBatch* lineBatch = nullptr;
    const Colour* ambient = nullptr;  // the scene's ambient colour
    double fogRange = 0.0;            // 0 = no fog
    display::Surface* probeSurface = nullptr;
    bool hideInFog = true;
    std::string surfaceName;
};
