/*
 * Builds meshes of triangles and lines and encodes them as a big-endian LWOB file. Each chunk's
 * data is collected in a buffer of its own, because its length is written ahead of it, and
 * encodeLwob wraps the finished chunks in one FORM. Point indices are written in 16 bits, which
 * limits how many points a mesh may have.
 */
#include "lwob.h"

namespace content {

void Mesh::addTriangle(int a, int b, int c, Vec outward) {
    Vec normal = cross(points[b] - points[a], points[c] - points[a]);
    // Swapping two corners reverses the normal. Only the sign of the dot product counts, so
    // outward need not have unit length.
    if (dot(normal, outward) < 0) std::swap(b, c);
    polygons.push_back({a, b, c});
}

void Mesh::append(const Mesh& other) {
    // The offset is taken before the points grow: with 8 points present, the other mesh's index 2
    // becomes 10. The other mesh must not be this one, as it is read while the lists grow.
    int base = static_cast<int>(points.size());
    points.insert(points.end(), other.points.begin(), other.points.end());
    for (const auto& polygon : other.polygons) {
        std::vector<int> shifted;
        for (int index : polygon) shifted.push_back(index + base);
        polygons.push_back(shifted);
    }
}

namespace {

// A NUL-terminated string padded to an even length, as IFF strings are stored.
Bytes paddedString(const std::string& s) {
    // "Gold" takes 4 + 1 bytes and is padded to 6; "Default" takes 8 and needs no padding.
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    if (out.size() % 2) out.push_back(0);
    return out;
}

void putChunk(Bytes& out, const char* tag, const Bytes& data) {
    putText(out, tag);
    // The length leaves out the pad byte, as IFF requires.
    putU32BE(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back(0);
}

// No padding is added here, so the data must have an even length; the callers pass padded strings
// or 2, 4 or 12 bytes.
void putSubChunk(Bytes& out, const char* tag, const Bytes& data) {
    putText(out, tag);
    putU16BE(out, static_cast<unsigned>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

Bytes u16Data(unsigned v) {
    Bytes b;
    putU16BE(b, v);
    return b;
}

Bytes vecData(Vec v) {
    Bytes b;
    putF32BE(b, static_cast<float>(v.x));
    putF32BE(b, static_cast<float>(v.y));
    putF32BE(b, static_cast<float>(v.z));
    return b;
}

Bytes surfaceChunk(const Surface& s) {
    Bytes data = paddedString(s.name);
    putSubChunk(data, "COLR", Bytes{static_cast<uint8_t>(s.red), static_cast<uint8_t>(s.green),
                                    static_cast<uint8_t>(s.blue), 0});
    putSubChunk(data, "FLAG", u16Data(s.flags));
    putSubChunk(data, "DIFF", u16Data(256));
    if (s.transparency > 0) putSubChunk(data, "TRAN", u16Data(s.transparency));
    if (s.hasMap) {
        // CTEX opens the texture, and the T sub-chunks after it describe that texture, so it must
        // come first.
        putSubChunk(data, "CTEX", paddedString(s.map.kind));
        putSubChunk(data, "TIMG", paddedString(s.map.image));
        putSubChunk(data, "TFLG", u16Data(s.map.flags));
        putSubChunk(data, "TSIZ", vecData(s.map.size));
        putSubChunk(data, "TCTR", vecData(Vec{}));
    }
    return data;
}

}  // namespace

Bytes encodeLwob(const Mesh& mesh) {
    Bytes body;
    putText(body, "LWOB");

    Bytes points;
    for (const Vec& p : mesh.points) {
        Bytes v = vecData(p);
        points.insert(points.end(), v.begin(), v.end());
    }
    putChunk(body, "PNTS", points);
    putChunk(body, "SRFS", paddedString(mesh.surface.name));

    Bytes polygons;
    for (const auto& polygon : mesh.polygons) {
        // A triangle takes 10 bytes: the count, three indices and the surface number.
        putU16BE(polygons, static_cast<unsigned>(polygon.size()));
        for (int index : polygon) putU16BE(polygons, static_cast<unsigned>(index));
        putU16BE(polygons, 1);  // surface 1, the only one
    }
    putChunk(body, "POLS", polygons);
    putChunk(body, "SURF", surfaceChunk(mesh.surface));

    Bytes file;
    putText(file, "FORM");
    // The size includes the LWOB tag but not the 8 bytes of this header.
    putU32BE(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace content
