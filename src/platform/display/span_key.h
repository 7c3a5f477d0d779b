// The key that names one specialised span or line loop: texture mode, colour interpolation,
// perspective, fog, depth mode and blend mode. The dispatch turns a draw's states into a key,
// the loop tables are indexed by its packed form, and the loops are instantiated only for the
// keys the dispatch can choose.
#pragma once

namespace display {

enum class TexMode : int { None = 0, Point = 1, Linear = 2 };
// Test: the depth test, and the write of what passes when the state asks for it (a branch per
// quad, which halves the loops the key would otherwise need).
enum class DepthMode : int { Off = 0, Test = 1 };
enum class BlendMode : int { Off = 0, AlphaInvAlpha = 1, OneOne = 2, AlphaOne = 3, ColourOne = 4 };

constexpr int kTexModes = 3, kDepthModes = 2, kBlendModes = 5;

struct SpanKey {
    TexMode tex = TexMode::None;
    bool gouraud = false;
    bool perspective = false;
    bool fog = false;
    DepthMode depth = DepthMode::Off;
    BlendMode blend = BlendMode::Off;

    constexpr bool operator==(const SpanKey&) const = default;
};

constexpr int kSpanKeyCount = kTexModes * 2 * 2 * 2 * kDepthModes * kBlendModes;

// The key's index in a table of kSpanKeyCount entries, and back.
constexpr int packKey(const SpanKey& k) {
    int i = static_cast<int>(k.tex);
    i = i * 2 + (k.gouraud ? 1 : 0);
    i = i * 2 + (k.perspective ? 1 : 0);
    i = i * 2 + (k.fog ? 1 : 0);
    i = i * kDepthModes + static_cast<int>(k.depth);
    return i * kBlendModes + static_cast<int>(k.blend);
}

constexpr SpanKey unpackKey(int i) {
    SpanKey k;
    k.blend = static_cast<BlendMode>(i % kBlendModes);
    i /= kBlendModes;
    k.depth = static_cast<DepthMode>(i % kDepthModes);
    i /= kDepthModes;
    k.fog = i % 2 != 0;
    i /= 2;
    k.perspective = i % 2 != 0;
    i /= 2;
    k.gouraud = i % 2 != 0;
    return SpanKey{static_cast<TexMode>(i / 2), k.gouraud, k.perspective, k.fog, k.depth, k.blend};
}

constexpr bool keysRoundTrip() {
    for (int i = 0; i < kSpanKeyCount; ++i)
        if (packKey(unpackKey(i)) != i) return false;
    return true;
}
static_assert(keysRoundTrip(), "every packed key unpacks to itself");
static_assert(unpackKey(packKey({TexMode::Linear, true, false, true, DepthMode::Test, BlendMode::AlphaOne})) ==
                  SpanKey{TexMode::Linear, true, false, true, DepthMode::Test, BlendMode::AlphaOne},
              "a key packs and unpacks to itself");

// Whether the triangle setup can hand a span of this key to a loop: perspective is only ever
// asked for where something is interpolated (Gouraud colour, fog or texture coordinates), so a
// flat, unfogged, untextured span never has it.
constexpr bool spanKeyChosen(const SpanKey& k) {
    return !(k.perspective && k.tex == TexMode::None && !k.gouraud && !k.fog);
}

// Lines are always drawn with interpolated colour and without perspective: their loops exist
// for those keys only.
constexpr bool lineKeyChosen(const SpanKey& k) { return k.gouraud && !k.perspective; }

}  // namespace display
