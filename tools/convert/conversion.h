#pragma once
// What a conversion produces before anything is written: the objects (one surface each), the
// items of a scene with their motion keys, and the scene's camera, lights and settings.

#include <string>
#include <vector>

#include "lwsc.h"

namespace convert {

struct ConvertOptions {
    double scale = 1.0;        // source units to file units, when scaleGiven
    bool scaleGiven = false;   // otherwise: the source's metre is one file unit
    double fps = 30.0;         // key rate of sampled motion
    double tolerance = 0.002;  // key reduction, file units (see key_reduction.h)
};

// A picture an object's image map names: a PNG or JPEG file to copy, or the bytes to write
// (a picture held inside the source, or one converted to PNG).
struct PictureSource {
    std::string file;          // the picture's file, or empty when held in the source
    content::Bytes embedded;   // what is written; empty: the file is copied
    std::string fileName;      // the name it gets beside the object
};

struct ObjectFile {
    std::string suffix;        // what follows the output's name: "" or "-Floor-Red"
    content::Mesh mesh;        // file units; mesh.surface.map.image is set on output
    bool hasPicture = false;
    PictureSource picture;
};

// One "LoadObject" of the scene.
struct SceneInstance {
    size_t object = 0;
    std::vector<content::Key> keys;
};

struct Conversion {
    std::vector<ObjectFile> objects;
    std::vector<SceneInstance> instances;
    content::SceneDescription scene;  // lights, camera, ambient, fog, last frame; objects unused
    bool hasCamera = false;
    std::vector<std::string> warnings;
};

// Reads any 3D file into a conversion for a scene (asScene) or for objects alone (every mesh
// where the file places it). False with *error (one line, without the file name).
bool convertWithAssimp(const std::string& path, const ConvertOptions& options, bool asScene,
                       Conversion& out, std::string& error);
// An LWOB object read by our own reader.
bool convertLwobObject(const std::vector<uint8_t>& bytes, const ConvertOptions& options, Conversion& out,
                       std::string& error);
// A version-1 scene read by our own reader, with the objects it names (paths relative to the
// working folder).
bool convertLwscScene(const std::string& path, const ConvertOptions& options, Conversion& out,
                      std::string& error);

}  // namespace convert
