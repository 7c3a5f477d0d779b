// Pictures of image maps through the import library: the projection a material names reaches
// the LWOB object, PNG pictures are copied, and pictures of other formats (files, or held in
// the source as a file or as raw texels) become PNG files with the same pixels.
#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "bytes.h"
#include "convert_fixture.h"
#include "lwob.h"
#include "platform/image/image_decoder.h"
#include "png_writer.h"

namespace converttest {
namespace {

using content::Bytes;

// Pictures as 0xAARRGGBB words, row after row from the top.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// Three columns and two rows (an odd width, so BMP rows need padding), every channel told apart.
const Pixels kOpaque{3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF102030, 0xFF807060}};
const Pixels kTranslucent{3, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0x40102030, 0xC0807060}};

std::string text(const Bytes& b) { return {b.begin(), b.end()}; }

// A 24-bit BMP, its rows from the bottom, each padded to four bytes.
Bytes bmp(const Pixels& p) {
    const unsigned row = (p.width * 3 + 3) & ~3u, size = 54 + row * p.height;
    Bytes b = {'B', 'M'};
    content::putU32LE(b, size);
    content::putU32LE(b, 0);
    content::putU32LE(b, 54);
    for (uint32_t v : {40u, uint32_t(p.width), uint32_t(p.height)}) content::putU32LE(b, v);
    content::putU16LE(b, 1);
    content::putU16LE(b, 24);
    for (uint32_t v : {0u, row * p.height, 2835u, 2835u, 0u, 0u}) content::putU32LE(b, v);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.argb[y * p.width + x];
            for (int shift : {0, 8, 16}) b.push_back(uint8_t(c >> shift));
        }
        b.resize(b.size() + row - p.width * 3);
    }
    return b;
}

// An uncompressed 32-bit TGA with its rows from the top (a format with no signature).
Bytes tga(const Pixels& p) {
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    content::putU16LE(b, p.width);
    content::putU16LE(b, p.height);
    b.push_back(32);
    b.push_back(0x28);  // eight bits of alpha, origin at the top left
    for (uint32_t c : p.argb)
        for (int shift : {0, 8, 16, 24}) b.push_back(uint8_t(c >> shift));
    return b;
}

// The same pixels as texels of the import library: blue, green, red, alpha.
std::vector<aiTexel> texels(const Pixels& p) {
    std::vector<aiTexel> out;
    for (uint32_t c : p.argb) out.push_back({uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    return out;
}

// A LightWave 6 object (LWO2): a square of side 2 in the x-y plane whose surface "Skin" has
// an image map with the given projection (0 planar, 1 cylindrical, 2 spherical, 3 cubic) and
// axis (0 x, 1 y, 2 z), its picture named by a still clip.
class Lwo2Writer {
public:
    static Bytes square(unsigned projection, unsigned axis, const std::string& picture) {
        Bytes body = {'L', 'W', 'O', '2'};
        chunk(body, "TAGS", string0("Skin"));
        Bytes layer(4, 0);
        for (int i = 0; i < 3; ++i) content::putF32BE(layer, 0);
        append(layer, string0(""));
        chunk(body, "LAYR", layer);
        Bytes points;
        for (float p : {-1.f, -1.f, 0.f, 1.f, -1.f, 0.f, 1.f, 1.f, 0.f, -1.f, 1.f, 0.f}) content::putF32BE(points, p);
        chunk(body, "PNTS", points);
        Bytes polygons = {'F', 'A', 'C', 'E'};
        for (unsigned v : {4, 0, 1, 2, 3}) content::putU16BE(polygons, v);
        chunk(body, "POLS", polygons);
        Bytes tags = {'S', 'U', 'R', 'F', 0, 0, 0, 0};  // polygon 0, tag 0
        chunk(body, "PTAG", tags);
        Bytes clip;
        content::putU32BE(clip, 1);
        subchunk(clip, "STIL", string0(picture));
        chunk(body, "CLIP", clip);
        chunk(body, "SURF", surface(projection, axis));
        Bytes file = {'F', 'O', 'R', 'M'};
        content::putU32BE(file, uint32_t(body.size()));
        append(file, body);
        return file;
    }

private:
    static void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }
    static Bytes string0(const std::string& s) {
        Bytes b(s.begin(), s.end());
        b.push_back(0);
        if (b.size() % 2) b.push_back(0);
        return b;
    }
    static Bytes u2(unsigned v) {
        Bytes b;
        content::putU16BE(b, v);
        return b;
    }
    static void chunk(Bytes& to, const char* id, const Bytes& data) {
        to.insert(to.end(), id, id + 4);
        content::putU32BE(to, uint32_t(data.size()));
        append(to, data);
    }
    static void subchunk(Bytes& to, const char* id, const Bytes& data) {
        to.insert(to.end(), id, id + 4);
        content::putU16BE(to, unsigned(data.size()));
        append(to, data);
    }
    static Bytes surface(unsigned projection, unsigned axis) {
        Bytes s = string0("Skin");
        append(s, string0(""));
        Bytes colour;
        for (float c : {0.2f, 0.4f, 0.6f}) content::putF32BE(colour, c);
        append(colour, u2(0));
        subchunk(s, "COLR", colour);
        Bytes header = string0("\x80");
        subchunk(header, "CHAN", {'C', 'O', 'L', 'R'});
        subchunk(header, "ENAB", u2(1));
        Bytes block;
        subchunk(block, "IMAP", header);
        subchunk(block, "PROJ", u2(projection));
        subchunk(block, "AXIS", u2(axis));
        subchunk(block, "IMAG", u2(1));
        subchunk(s, "BLOK", block);
        return s;
    }
};

// A triangle whose material "Skin" maps the picture held in the file (texture "*0") planar
// along z, in the import library's own binary format, which keeps every property and texture.
void writeEmbedded(const std::string& path, const std::vector<aiTexel>& data, unsigned width, unsigned height,
                   const char* hint) {
    aiScene scene;
    scene.mRootNode = new aiNode("Root");
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    aiMesh* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh*[1]{mesh};
    aiMaterial* material = new aiMaterial;
    const aiString name("Skin"), texture("*0");
    material->AddProperty(&name, AI_MATKEY_NAME);
    material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    const int mapping = aiTextureMapping_PLANE;
    material->AddProperty(&mapping, 1, AI_MATKEY_MAPPING_DIFFUSE(0));
    const aiVector3D axis(0, 0, 1);
    material->AddProperty(&axis, 1, AI_MATKEY_TEXMAP_AXIS_DIFFUSE(0));
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial*[1]{material};
    aiTexture* picture = new aiTexture;
    picture->mWidth = width;
    picture->mHeight = height;
    std::snprintf(picture->achFormatHint, sizeof picture->achFormatHint, "%s", hint);
    picture->pcData = new aiTexel[data.size()];
    std::copy(data.begin(), data.end(), picture->pcData);
    scene.mNumTextures = 1;
    scene.mTextures = new aiTexture*[1]{picture};
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(&scene, "assbin", path), AI_SUCCESS) << exporter.GetErrorString();
}

// A picture file's bytes held in the source as the library holds them: in texels, width = size.
void writeEmbeddedFile(const std::string& path, const Bytes& file, const char* hint) {
    std::vector<aiTexel> data((file.size() + 3) / 4);
    std::memcpy(data.data(), file.data(), file.size());
    writeEmbedded(path, data, unsigned(file.size()), 0, hint);
}

image::Image decoded(const std::string& path) {
    const Bytes bytes = fileBytes(path);
    image::Image picture;
    std::string reason;
    EXPECT_TRUE(image::decodeImage(bytes.data(), bytes.size(), picture, &reason)) << path << ": " << reason;
    return picture;
}

struct ProjectionCase {
    unsigned projection, axis;
    const char* kind;
    unsigned flags;
};

// Each projection of a LightWave 6 surface reaches the object with its axis, and the PNG it
// names is copied beside the object as it is.
TEST_F(ConvertTest, ProjectionOfAMaterialBecomesTheImageMap) {
    const ProjectionCase cases[] = {
        {0, 2, "Planar Image Map", content::kAxisZ},
        {0, 0, "Planar Image Map", content::kAxisX},
        {1, 1, "Cylindrical Image Map", content::kAxisY},
        {2, 1, "Spherical Image Map", content::kAxisY | 64},
        {3, 0, "Cubic Image Map", content::kAxisX},
    };
    std::string reason;
    ASSERT_TRUE(writeRgbPng(source.file("skin.png"), 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, &reason))
        << reason;
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " axis " + std::to_string(c.axis));
        const std::string input = source.write("square.lwo", text(Lwo2Writer::square(c.projection, c.axis, "skin.png")));
        testsupport::TempFolder folder{"showreel-convert-map-"};
        ASSERT_TRUE(convert(input, folder.file("square.lwo"))) << error;
        EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"skin.png", "square.lwo"}));
        const LwobModel model = readObject(folder.file("square.lwo"));
        EXPECT_EQ(model.colour, 0x336699u);
        ASSERT_TRUE(model.texture.present);
        EXPECT_EQ(model.texture.kind, c.kind);
        EXPECT_EQ(model.texture.flags, c.flags);
        EXPECT_NE(model.texture.path.find("skin.png"), std::string::npos) << model.texture.path;
        EXPECT_NEAR(model.texture.size.x / 101, 2, 1e-3);  // the map covers the square
        EXPECT_NEAR(model.texture.size.y / 101, 2, 1e-3);
        EXPECT_EQ(fileBytes(folder.file("skin.png")), fileBytes(source.file("skin.png")));
        EXPECT_EQ(warned("cylindrical map"), c.projection == 1);
    }
}

struct PictureCase {
    const char* name;
    std::function<void(testsupport::TempFolder&)> writeSource;  // writes "pic.lwo" or "pic.assbin"
    const char* input;
    const char* png;  // the name of the PNG beside the object
    const Pixels* pixels;
};

// Pictures the player does not read become PNG beside the object, with the same pixels, and
// with an alpha channel only when some pixel is not opaque.
TEST_F(ConvertTest, OtherPictureFormatsBecomePng) {
    const auto lwo2With = [](const char* picture, Bytes bytes) {
        return [=](testsupport::TempFolder& folder) {
            folder.write(picture, text(bytes));
            folder.write("pic.lwo", text(Lwo2Writer::square(0, 2, picture)));
        };
    };
    const PictureCase cases[] = {
        {"BMP file", lwo2With("pic.bmp", bmp(kOpaque)), "pic.lwo", "pic.png", &kOpaque},
        {"TGA file", lwo2With("pic.tga", tga(kTranslucent)), "pic.lwo", "pic.png", &kTranslucent},
        {"TGA named by our own object",
         [](testsupport::TempFolder& f) {
             content::Mesh square;
             for (const content::Vec& p : std::vector<content::Vec>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}})
                 square.addPoint(p);
             square.polygons = {{0, 1, 2, 3}};
             square.surface.hasMap = true;
             square.surface.map = {"Planar Image Map", f.write("pic.tga", text(tga(kTranslucent))), content::kAxisZ,
                                   {2, 2, 1}};
             f.write("pic.lwo", text(content::encodeLwob(square)));
         },
         "pic.lwo", "pic.png", &kTranslucent},
        {"held BMP",
         [](testsupport::TempFolder& f) { writeEmbeddedFile(f.file("pic.assbin"), bmp(kOpaque), "bmp"); },
         "pic.assbin", "pic-Skin.png", &kOpaque},
        {"held TGA",
         [](testsupport::TempFolder& f) { writeEmbeddedFile(f.file("pic.assbin"), tga(kTranslucent), "tga"); },
         "pic.assbin", "pic-Skin.png", &kTranslucent},
        {"held texels",
         [](testsupport::TempFolder& f) { writeEmbedded(f.file("pic.assbin"), texels(kTranslucent), 3, 2, ""); },
         "pic.assbin", "pic-Skin.png", &kTranslucent},
        {"held opaque texels",
         [](testsupport::TempFolder& f) { writeEmbedded(f.file("pic.assbin"), texels(kOpaque), 3, 2, ""); },
         "pic.assbin", "pic-Skin.png", &kOpaque},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder in{"showreel-convert-pic-in-"}, folder{"showreel-convert-pic-"};
        c.writeSource(in);
        ASSERT_TRUE(convert(in.file(c.input), folder.file("pic.lwo"))) << error;
        std::vector<std::string> names{c.png, "pic.lwo"};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(folderNames(folder.path()), names);
        const LwobModel model = readObject(folder.file("pic.lwo"));
        ASSERT_TRUE(model.texture.present);
        EXPECT_EQ(model.texture.kind, "Planar Image Map");
        EXPECT_NE(model.texture.path.find(c.png), std::string::npos) << model.texture.path;
        const image::Image picture = decoded(folder.file(c.png));
        EXPECT_EQ(picture.width, c.pixels->width);
        EXPECT_EQ(picture.height, c.pixels->height);
        EXPECT_EQ(picture.hasAlpha, c.pixels == &kTranslucent);
        EXPECT_EQ(picture.pixels, c.pixels->argb);
    }
}

// A picture that cannot be read leaves the colour alone, with a warning, and no file.
TEST_F(ConvertTest, UnreadablePictureIsLeftOut) {
    source.write("pic.tga", "not a picture at all");
    const std::string input = source.write("pic.lwo", text(Lwo2Writer::square(0, 2, "pic.tga")));
    ASSERT_TRUE(convert(input, out.file("pic.lwo"))) << error;
    EXPECT_TRUE(warned("pic.tga is not kept")) << testing::PrintToString(report.warnings);
    EXPECT_FALSE(readObject(out.file("pic.lwo")).texture.present);
    EXPECT_EQ(folderNames(out.path()), std::vector<std::string>{"pic.lwo"});
}

}  // namespace
}  // namespace converttest
