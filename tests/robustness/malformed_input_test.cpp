// Malformed files of every kind the player reads: a small valid file cut short at every byte,
// and with each of its count, size and index fields set to 0, -1 and 0x7FFF. Each load either
// succeeds or fails with its one-line message; the sanitizer build shows that none reads
// outside its data.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "reader_runs.h"

namespace {

using robustness::Bytes;
using robustness::Outcome;

// A big-endian field of a binary file: 1, 2 or 4 bytes at offset.
struct Field {
    size_t offset;
    int width;
};

void putField(Bytes& bytes, const Field& field, int64_t value) {
    for (int i = 0; i < field.width; ++i)
        bytes[field.offset + static_cast<size_t>(i)] =
            static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (field.width - 1 - i)));
}

uint32_t readBig(const Bytes& bytes, size_t offset, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
    return value;
}

// The values every field takes in turn: zero, minus one (all bits set) and 0x7FFF (0x7F in a
// one-byte field).
std::vector<int64_t> fieldValues(int width) {
    return {0, -1, width == 1 ? 0x7F : 0x7FFF};
}

// LWOB: the FORM size, every chunk size, every polygon's corner count, corner indices and
// surface number, every detail-polygon count and every surface sub-chunk size.
std::vector<Field> lwobFields(const Bytes& bytes) {
    std::vector<Field> fields = {{4, 4}};
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string tag(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
        const size_t size = readBig(bytes, at + 4, 4);
        fields.push_back({at + 4, 4});
        const size_t begin = at + 8, end = begin + size;
        if (tag == "POLS") {
            size_t p = begin;
            auto polygon = [&](size_t& q) {
                const uint32_t corners = readBig(bytes, q, 2);
                fields.push_back({q, 2});
                for (uint32_t c = 0; c < corners; ++c) fields.push_back({q + 2 + 2 * c, 2});
                q += 2 + 2 * corners;
                fields.push_back({q, 2});
                const int16_t surface = static_cast<int16_t>(readBig(bytes, q, 2));
                q += 2;
                return surface;
            };
            while (p < end) {
                if (polygon(p) < 0) {
                    const uint32_t details = readBig(bytes, p, 2);
                    fields.push_back({p, 2});
                    p += 2;
                    for (uint32_t d = 0; d < details; ++d) polygon(p);
                }
            }
        } else if (tag == "SURF") {
            size_t p = begin;
            while (p < end && bytes[p] != 0) ++p;
            p += (p - begin) % 2 ? 1 : 2;  // the NUL and the pad byte
            while (p + 6 <= end) {
                fields.push_back({p + 4, 2});
                p += 6 + readBig(bytes, p + 4, 2);
            }
        }
        at = end + size % 2;
    }
    return fields;
}

// PNG: every chunk length, and the picture's width, height, bit depth and colour type.
std::vector<Field> pngFields(const Bytes& bytes) {
    std::vector<Field> fields = {{16, 4}, {20, 4}, {24, 1}, {25, 1}};
    for (size_t at = 8; at + 8 <= bytes.size(); at += 12 + readBig(bytes, at, 4))
        fields.push_back({at, 4});
    return fields;
}

// JPEG: every segment length, the frame's height, width and component count, and the scan's
// component count.
std::vector<Field> jpegFields(const Bytes& bytes) {
    std::vector<Field> fields;
    size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const uint8_t marker = bytes[at + 1];
        fields.push_back({at + 2, 2});
        if (marker == 0xC0 || marker == 0xC2) {
            fields.push_back({at + 5, 2});
            fields.push_back({at + 7, 2});
            fields.push_back({at + 9, 1});
        }
        if (marker == 0xDA) {
            fields.push_back({at + 4, 1});
            break;  // entropy-coded data follows
        }
        at += 2 + readBig(bytes, at + 2, 2);
    }
    return fields;
}

// Text files: every number in the text replaced in turn by 0, -1 and 32767.
std::vector<std::string> numberVariants(const std::string& text) {
    static const std::regex number(R"((0x[0-9A-Fa-f]+|[-+]?[0-9]+(\.[0-9]+)?))");
    std::vector<std::string> variants;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position());
        const size_t length = static_cast<size_t>(it->length());
        if (at > 0 && std::isalpha(static_cast<unsigned char>(text[at - 1]))) continue;  // a name
        for (const char* value : {"0", "-1", "32767"})
            variants.push_back(text.substr(0, at) + value + text.substr(at + length));
    }
    return variants;
}

std::vector<Bytes> fieldVariants(const Bytes& bytes, const std::vector<Field>& fields) {
    std::vector<Bytes> variants;
    for (const Field& field : fields) {
        if (field.offset + static_cast<size_t>(field.width) > bytes.size()) continue;
        for (int64_t value : fieldValues(field.width)) {
            Bytes changed = bytes;
            putField(changed, field, value);
            variants.push_back(changed);
        }
    }
    return variants;
}

template <typename Data>
std::vector<Data> truncations(const Data& data) {
    std::vector<Data> cut;
    for (size_t n = 0; n < data.size(); ++n) cut.emplace_back(data.begin(), data.begin() + static_cast<long>(n));
    return cut;
}

class MalformedInput : public ::testing::Test {
protected:
    robustness::ScratchFolder folder;
    robustness::ReaderRuns runs{folder};
};

// Runs each variant, expects a clean outcome, and returns how many loaded.
template <typename Data>
int runAll(const std::vector<Data>& variants, const std::function<Outcome(const Data&)>& run,
           const std::string& messageStart, const char* what) {
    int loaded = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE(std::string(what) + " variant " + std::to_string(i));
        const Outcome outcome = run(variants[i]);
        robustness::expectCleanOutcome(outcome, messageStart);
        loaded += outcome.loaded;
        if (::testing::Test::HasFatalFailure()) break;
    }
    return loaded;
}

TEST_F(MalformedInput, ObjectFilesLoadOrFailWithTheirLine) {
    const Bytes valid = smallfiles::object();
    const auto run = [&](const Bytes& b) { return runs.object(b); };
    ASSERT_TRUE(run(valid).loaded) << run(valid).message;
    runAll<Bytes>(truncations(valid), run, "input.lwo: ", "truncated");
    const auto changed = fieldVariants(valid, lwobFields(valid));
    ASSERT_GT(changed.size(), 60u);  // the walk reached the polygons and sub-chunks
    runAll<Bytes>(changed, run, "input.lwo: ", "field");
}

TEST_F(MalformedInput, SceneFilesAndKeySetsLoadOrFailWithTheirLine) {
    const std::string valid = smallfiles::scene();
    for (bool keysOnly : {false, true}) {
        SCOPED_TRACE(keysOnly ? "key set" : "scene");
        const auto run = [&](const std::string& t) { return runs.scene(t, keysOnly); };
        ASSERT_TRUE(run(valid).loaded) << run(valid).message;
        runAll<std::string>(truncations(valid), run, "input.lws: ", "truncated");
        runAll<std::string>(numberVariants(valid), run, "input.lws: ", "number");
    }
}

TEST_F(MalformedInput, KeyMapsAlwaysLoadAndDrawWithinTheirTables) {
    const std::string valid = smallfiles::keyMap();
    const auto run = [&](const std::string& t) { return runs.keyMap(t); };
    const int variants = static_cast<int>(valid.size() + numberVariants(valid).size());
    EXPECT_EQ(runAll<std::string>(truncations(valid), run, "", "truncated") +
                  runAll<std::string>(numberVariants(valid), run, "", "number"),
              variants);
}

TEST_F(MalformedInput, ScriptsLoadOrFailWithTheirLineAndPlay) {
    const std::string valid = smallfiles::script();
    const auto run = [&](const std::string& t) { return runs.script(t); };
    ASSERT_TRUE(run(valid).loaded) << run(valid).message;
    runAll<std::string>(truncations(valid), run, "showreel: ", "truncated");
    runAll<std::string>(numberVariants(valid), run, "showreel: ", "number");
}

TEST_F(MalformedInput, PicturesDecodeOrFailWithAReason) {
    const struct {
        const char* kind;
        Bytes valid;
        std::vector<Field> (*fields)(const Bytes&);
    } kinds[] = {{"PNG", smallfiles::png(), pngFields}, {"JPEG", smallfiles::jpeg(), jpegFields}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        const auto run = [&](const Bytes& b) { return runs.picture(b); };
        ASSERT_TRUE(run(kind.valid).loaded) << run(kind.valid).message;
        runAll<Bytes>(truncations(kind.valid), run, "", "truncated");
        const auto changed = fieldVariants(kind.valid, kind.fields(kind.valid));
        ASSERT_GE(changed.size(), 12u);
        runAll<Bytes>(changed, run, "", "field");
    }
}

}  // namespace
