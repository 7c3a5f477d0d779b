// The show's music: a tune in A minor at 150 beats a minute, composed here note by note and
// played by instruments synthesised here, written as an extended module. It lasts exactly
// as long as the show (2660 rows of 0.1 s), and its drop falls on the cut to the second
// scene at 37.9 s.
#include <cmath>
#include <functional>

#include "bytes.h"
#include "content.h"
#include "xm.h"

namespace content {

namespace {

const int kRate = 44100;
const int kCycle = 256;  // frames per cycle of the pitched instruments

// Channels.
enum Channel { kKick, kSnare, kHat, kBass, kPad1, kPad2, kPad3, kLead, kArp, kEcho, kChannelCount };
// Instruments (1-based, as cells name them).
enum Instrument { kInKick = 1, kInSnare, kInHat, kInOpenHat, kInBass, kInPad, kInLead, kInPluck };

// --- Instruments -----------------------------------------------------------------------

std::vector<int16_t> toSamples(const std::vector<double>& wave, double gain) {
    // The tiny starting peak avoids a division by zero for a silent wave. Scaling by the peak
    // makes gain the final level, so gain must not exceed 1 or the samples would not fit 16 bits.
    double peak = 1e-9;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) out[i] = static_cast<int16_t>(std::lround(wave[i] / peak * gain * 32767));
    return out;
}

// `cycles` cycles of a band-limited wave whose harmonic n has amplitude amp(n), in
// cycles × kCycle frames (a whole number of cycles of every partial, so it loops cleanly).
std::vector<double> additive(int cycles, int harmonics, const std::function<double(int)>& amp,
                             const std::vector<double>& detune = {0}) {
    std::vector<double> wave(size_t(cycles) * kCycle, 0.0);
    for (double d : detune) {
        // Whole-number detuning keeps the loop seamless: 128 cycles with -1, 0 and 1 give 127, 128
        // and 129 cycles in the same 32768 frames, which beat slowly against each other.
        double cyclesOfPartial = cycles + d;  // d whole cycles more or fewer over the loop
        for (int n = 1; n <= harmonics; ++n) {
            double a = amp(n);
            // Harmonics must stay below half of kCycle, or they would fold back as wrong pitches;
            // the highest used is 48.
            if (a == 0) continue;
            for (size_t i = 0; i < wave.size(); ++i)
                wave[i] += a * std::sin(2 * kPi * n * cyclesOfPartial * double(i) / double(wave.size()));
        }
    }
    return wave;
}

// Pitched instruments: one cycle of kCycle frames sounds C on note C-4 with relative note 36
// (8363 Hz × 2^3 ≈ 256 × 261.6 Hz); the module's note numbers are therefore MIDI pitch - 11.
XmInstrument pitched(const std::string& name, std::vector<double> wave, double gain) {
    XmInstrument in;
    in.name = name;
    in.sample = toSamples(wave, gain);
    in.loopStart = 0;
    // The loop spans the entire sample, so the wave must hold whole cycles or it would click at
    // each repeat.
    in.loopLength = static_cast<int>(in.sample.size());
    in.relativeNote = 36;
    in.finetune = 0;
    return in;
}

// Drums are one-shot samples at 44100 Hz, played on C-4: relative note 28 and finetune 104
// make C-4 play at 44100 Hz.
XmInstrument drum(const std::string& name, const std::function<double(double, Random&)>& at, double seconds,
                  double gain, unsigned seed) {
    // A fixed seed gives the same noise, and so the same file, on each run.
    Random random(seed);
    std::vector<double> wave(size_t(seconds * kRate));
    // The frames are computed in order, once each, because the snare and hat functions carry
    // filter state from one call to the next.
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = at(double(i) / kRate, random);
    XmInstrument in;
    in.name = name;
    in.sample = toSamples(wave, gain);
    in.relativeNote = 28;
    in.finetune = 104;
    return in;
}

// The order of the list must match the Instrument enum, since cells name instruments by their
// position, counted from 1.
std::vector<XmInstrument> instruments() {
    std::vector<XmInstrument> list;
    list.push_back(drum("kick", [](double t, Random&) {
        // The phase is the integral of a frequency that falls from 150 Hz to 45 Hz. Multiplying t
        // by the momentary frequency instead would bend the pitch wrongly.
        double phase = 2 * kPi * (45 * t + (150 - 45) / 28.0 * (1 - std::exp(-28 * t)));
        // The second term dies away within a few milliseconds and gives the kick its click.
        return std::sin(phase) * std::exp(-7 * t) + 0.3 * std::exp(-400 * t);
    }, 0.45, 0.95, 1));
    list.push_back(drum("snare", [low = 0.0](double t, Random& r) mutable {
        double noise = r.range(-1, 1);
        // low follows the noise by 35 % of the difference per frame, so noise - low keeps the
        // bright part. That part decays twice, once quickly and once as a faint tail, over a short
        // 185 Hz tone.
        low += 0.35 * (noise - low);
        return (noise - low) * std::exp(-16 * t) * 0.9 + std::sin(2 * kPi * 185 * t) * std::exp(-30 * t) * 0.6 +
               (noise - low) * std::exp(-5 * t) * 0.12;
    }, 0.35, 0.8, 2));
    list.push_back(drum("hat", [last = 0.0](double t, Random& r) mutable {
        double noise = r.range(-1, 1);
        // The difference between neighbouring noise values suppresses low frequencies and leaves a
        // hiss.
        double high = noise - last;
        last = noise;
        return high * std::exp(-70 * t);
    }, 0.08, 0.5, 3));
    list.push_back(drum("open hat", [last = 0.0](double t, Random& r) mutable {
        double noise = r.range(-1, 1);
        double high = noise - last;
        last = noise;
        // This is the closed hat with a slower decay: after 0.05 s about half the level is left,
        // against 3 % there.
        return high * std::exp(-14 * t);
    }, 0.3, 0.4, 4));

    XmInstrument bass = pitched("bass", additive(1, 48, [](int n) { return (n == 1 ? 1.6 : 1.0) / n; }), 0.85);
    // Envelope points are pairs of tick and volume. The sustain point holds the volume at 40 until
    // a key-off, and the fadeout then takes the note to silence.
    bass.envelope = {{0, 64}, {6, 52}, {30, 40}, {31, 40}};
    bass.sustainPoint = 3;
    bass.fadeout = 2400;
    list.push_back(bass);

    XmInstrument pad = pitched("pad", additive(128, 14, [](int n) { return 1.0 / std::pow(n, 1.4); }, {-1, 0, 1}),
                               0.6);
    // The volume starts at 0 and takes 40 ticks, about 0.67 s, to rise, so chords swell in instead
    // of striking.
    pad.envelope = {{0, 0}, {40, 50}, {80, 44}};
    pad.sustainPoint = 2;
    pad.fadeout = 700;
    list.push_back(pad);

    XmInstrument lead = pitched("lead", additive(2, 32, [](int n) {
        // A pulse of 30 % width with a little of the octave below removed: bright but round.
        return std::sin(kPi * n * 0.3) / n * (n > 20 ? 0.5 : 1.0);
    }, {0, 0.0}), 0.75);
    lead.envelope = {{0, 64}, {8, 48}, {60, 40}};
    lead.sustainPoint = 2;
    lead.fadeout = 1600;
    list.push_back(lead);

    XmInstrument pluck = pitched("pluck", additive(1, 16, [](int n) { return n % 2 ? 1.0 / n : 0.3 / n; }), 0.7);
    // There is no sustain point: the note dies within 30 ticks, half a second, and needs no
    // key-off.
    pluck.envelope = {{0, 64}, {4, 30}, {14, 8}, {30, 0}};
    list.push_back(pluck);
    return list;
}

// --- Composition -----------------------------------------------------------------------

// Module note for a MIDI pitch, for the pitched instruments.
uint8_t tone(int midi) { return static_cast<uint8_t>(midi - 11); }
const uint8_t kDrumNote = 49;  // C-4

// The three voices go to the three pad channels and also supply the notes of the arpeggio.
struct Chord {
    int bass;        // MIDI pitch of the root, low octave
    int voices[3];   // pad voicing
};

const Chord kAm{33, {57, 60, 64}}, kF{29, {53, 57, 60}}, kC{36, {55, 60, 64}}, kG{31, {55, 59, 62}};
const Chord kDm{38, {53, 57, 62}}, kE{40, {56, 59, 64}}, kEm{40, {55, 59, 64}};

// Rows count from the start of the pattern. The length only decides on vibrato; a note sounds
// until the next one on its channel.
struct Note {
    int row, pitch, length;
};

// Melodies, four bars (64 rows) each.
const std::vector<Note> kThemeA = {{0, 76, 6},  {6, 74, 2},  {8, 72, 4},  {12, 74, 2}, {14, 76, 2},
                                   {16, 77, 6}, {22, 76, 2}, {24, 72, 8}, {32, 79, 6}, {38, 76, 2},
                                   {40, 72, 4}, {44, 74, 2}, {46, 76, 2}, {48, 74, 8}, {56, 71, 4},
                                   {60, 67, 4}};
const std::vector<Note> kThemeB = {{0, 81, 4},  {4, 79, 2},  {6, 76, 2},  {8, 72, 4},  {12, 76, 4},
                                   {16, 77, 4}, {20, 81, 4}, {24, 79, 2}, {26, 77, 2}, {28, 76, 4},
                                   {32, 76, 4}, {36, 79, 4}, {40, 84, 6}, {46, 83, 2}, {48, 83, 4},
                                   {52, 81, 2}, {54, 79, 2}, {56, 74, 4}, {60, 71, 4}};
const std::vector<Note> kBridge = {{0, 74, 4},  {4, 77, 4},  {8, 81, 6},  {14, 79, 2}, {16, 76, 4},
                                   {20, 72, 4}, {24, 76, 4}, {28, 81, 4}, {32, 77, 6}, {38, 76, 2},
                                   {40, 74, 4}, {44, 72, 4}, {48, 71, 4}, {52, 68, 4}, {56, 71, 4},
                                   {60, 76, 4}};
// Follows kBridge up to row 44, then holds one note through the last bar.
const std::vector<Note> kBridgeEnd = {{0, 74, 4},  {4, 77, 4},  {8, 81, 6},  {14, 79, 2}, {16, 76, 4},
                                      {20, 72, 4}, {24, 76, 4}, {28, 81, 4}, {32, 77, 6}, {38, 76, 2},
                                      {40, 74, 4}, {44, 72, 4}, {48, 76, 16}};
const std::vector<Note> kSoaring = {{0, 84, 12}, {12, 81, 4}, {16, 83, 12}, {28, 79, 4},
                                    {32, 79, 8},  {40, 76, 4}, {44, 79, 4},  {48, 81, 16}};
const std::vector<Note> kCalm = {{0, 76, 16}, {16, 77, 8}, {24, 76, 8}, {32, 79, 16}, {48, 74, 16}};

enum class Drums { None, HalfTime, Full, FullWithFill, Build };
enum class BassStyle { None, Long, Driving, Syncopated };

// Sections are filled in by position, so the order of the fields matters; those left out keep the
// defaults given here. The melody is only pointed to and must outlive the section.
struct Section {
    std::vector<Chord> chords;  // one per bar
    Drums drums = Drums::None;
    BassStyle bass = BassStyle::None;
    const std::vector<Note>* melody = nullptr;
    int leadVolume = 48;
    bool arp = false;
    int arpVolume = 22;
    bool pads = true;
};

// Writes notes into a pattern it does not own. A later call replaces what an earlier one put in
// the same cell.
class Composer {
public:
    explicit Composer(XmPattern& p) : p_(p) {}

    void play(int row, int channel, int instrument, uint8_t note, int volume = -1) {
        // Rows outside the pattern are dropped, so a part may run past its end.
        if (row < 0 || row >= p_.rows) return;
        XmCell& c = p_.at(row, channel);
        c.note = note;
        c.instrument = static_cast<uint8_t>(instrument);
        // A negative volume leaves the volume column untouched, while 0 sets it to silence.
        if (volume >= 0) c.volume = setVolume(volume);
    }
    void keyOff(int row, int channel) {
        // A key-off goes only into an empty cell, so it never erases a note that starts there; it
        // has to be placed after the notes.
        if (row >= 0 && row < p_.rows && p_.at(row, channel).note == 0) p_.at(row, channel).note = kKeyOff;
    }
    void effect(int row, int channel, uint8_t type, uint8_t parameter) {
        if (row < 0 || row >= p_.rows) return;
        p_.at(row, channel).effect = type;
        p_.at(row, channel).parameter = parameter;
    }

    void drums(Drums style) {
        if (style == Drums::None) return;
        for (int row = 0; row < p_.rows; ++row) {
            // A bar has 16 rows: row 37 is bar 2, row 5 within it, both counted from 0.
            int inBar = row % 16, bar = row / 16;
            switch (style) {
            case Drums::HalfTime:
                // The kick at the start of the bar is the louder one; inBar is non-zero only for
                // the second.
                if (inBar == 0 || inBar == 11) play(row, kKick, kInKick, kDrumNote, inBar ? 40 : 56);
                if (inBar == 8) play(row, kSnare, kInSnare, kDrumNote, 44);
                if (inBar % 2 == 0) play(row, kHat, kInHat, kDrumNote, inBar % 4 ? 18 : 28);
                break;
            case Drums::Full:
            case Drums::FullWithFill: {
                // The fill takes the last eight rows of the fourth bar. Its snare rises from 24 to
                // 52, the level of the ordinary beats.
                bool fill = style == Drums::FullWithFill && bar == 3 && inBar >= 8;
                if (inBar % 4 == 0) play(row, kKick, kInKick, kDrumNote, 60);
                if (fill) play(row, kSnare, kInSnare, kDrumNote, 24 + (inBar - 8) * 4);
                else if (inBar == 4 || inBar == 12) play(row, kSnare, kInSnare, kDrumNote, 52);
                // The open hat falls halfway between kicks and the closed hat on odd rows, so the
                // two never claim the same cell.
                if (inBar % 4 == 2) play(row, kHat, kInOpenHat, kDrumNote, 30);
                else if (inBar % 2 == 1) play(row, kHat, kInHat, kDrumNote, 20);
                break;
            }
            case Drums::Build: {
                if (inBar % 4 == 0) play(row, kKick, kInKick, kDrumNote, 44 + bar * 5);
                // The snare thickens: rows 4 and 12 only in the first bar, then each fourth row,
                // each second, and each row in the last. Its volume climbs from 18 at row 4 to 55
                // at row 63.
                int every = bar < 2 ? 4 : bar == 2 ? 2 : 1;
                if (row % every == 0 && (bar > 0 || inBar % 8 == 4))
                    play(row, kSnare, kInSnare, kDrumNote, 16 + row * 40 / 64);
                if (inBar % 2 == 0) play(row, kHat, kInHat, kDrumNote, 16);
                break;
            }
            case Drums::None: break;
            }
        }
    }

    void bass(BassStyle style, const std::vector<Chord>& chords) {
        for (size_t bar = 0; bar < chords.size(); ++bar) {
            int base = int(bar) * 16, root = chords[bar].bass;
            switch (style) {
            case BassStyle::Long:
                play(base, kBass, kInBass, tone(root), 44);
                // Releasing two rows before the bar ends lets the note fade before the next root
                // enters.
                keyOff(base + 14, kBass);
                break;
            case BassStyle::Driving: {
                // Semitones above the root: 12 is the octave, 7 the fifth. A note falls on each
                // second row, the ones on the beat louder.
                const int steps[8] = {0, 0, 12, 0, 0, 12, 0, 7};
                for (int i = 0; i < 8; ++i) play(base + 2 * i, kBass, kInBass, tone(root + steps[i]), i % 2 ? 40 : 50);
                break;
            }
            case BassStyle::Syncopated: {
                // Gaps of 3, 3, 2, 3, 3 and 2 rows fill the bar and push most notes off the beat.
                const int rows[6] = {0, 3, 6, 8, 11, 14};
                const int steps[6] = {0, 0, 12, 0, 7, 12};
                for (int i = 0; i < 6; ++i) play(base + rows[i], kBass, kInBass, tone(root + steps[i]), 48);
                break;
            }
            case BassStyle::None: break;
            }
        }
    }

    void pads(const std::vector<Chord>& chords, int volume) {
        // Each chord is struck once per bar; the pad's sustain carries it to the next.
        for (size_t bar = 0; bar < chords.size(); ++bar)
            for (int v = 0; v < 3; ++v) play(int(bar) * 16, kPad1 + v, kInPad, tone(chords[bar].voices[v]), volume);
    }

    void arpeggio(const std::vector<Chord>& chords, int volume) {
        const int order[4] = {0, 1, 2, 1};
        for (int row = 0; row < p_.rows; ++row) {
            // Rows past the last chord stay on that chord. The list must not be empty, because
            // size() - 1 would wrap round.
            const Chord& c = chords[std::min<size_t>(row / 16, chords.size() - 1)];
            // The octave changes every four rows. In A minor, row 5 takes voice 1, pitch 60,
            // raised by 24 to 84.
            int octave = (row / 4) % 2 ? 24 : 12;
            play(row, kArp, kInPluck, tone(c.voices[order[row % 4]] + octave), volume);
        }
    }

    // The melody on the lead channel, and a quieter copy three rows later as an echo.
    void melody(const std::vector<Note>& notes, int volume) {
        for (const Note& n : notes) {
            play(n.row, kLead, kInLead, tone(n.pitch), volume);
            if (n.length >= 8) {  // vibrato on held notes, after their attack
                // Effect 4 is vibrato, 0x52 meaning speed 5 and depth 2; the zero parameter on the
                // following rows continues it with the same settings. A 16-row note at row 0
                // wavers from row 4 to row 15.
                effect(n.row + 4, kLead, 0x04, 0x52);
                for (int r = n.row + 5; r < n.row + n.length; ++r) effect(r, kLead, 0x04, 0x00);
            }
            // The echo has its own channel, so it does not cut off the lead, and plays at 40 %: 50
            // becomes 20.
            play(n.row + 3, kEcho, kInLead, tone(n.pitch), volume * 2 / 5);
        }
    }

private:
    // The pattern must outlive the composer.
    XmPattern& p_;
};

// The parts use separate channels, so their order does not matter. The default of 64 rows matches
// four chords of one bar each.
XmPattern compose(const Section& s, int rows = 64) {
    XmPattern p(rows, kChannelCount);
    Composer c(p);
    c.drums(s.drums);
    c.bass(s.bass, s.chords);
    if (s.pads) c.pads(s.chords, 34);
    if (s.arp) c.arpeggio(s.chords, s.arpVolume);
    if (s.melody) c.melody(*s.melody, s.leadVolume);
    return p;
}

// The opening: the A minor chord swelling out of silence, the arpeggio joining halfway.
XmPattern intro(int rows) {
    XmPattern p(rows, kChannelCount);
    Composer c(p);
    c.pads({kAm}, 6);
    // Only the volume changes, without a new note, so the chord is not struck again. With 59 rows
    // it climbs from 6 to 34, the level at which compose plays the pads.
    for (int row = 4; row < rows; row += 4)
        for (int v = 0; v < 3; ++v) p.at(row, kPad1 + v).volume = setVolume(6 + row * 30 / rows);
    for (int row = 24; row < rows; ++row) {
        const int order[4] = {0, 1, 2, 1};
        // The volume rises from 4 at row 24 to 19 at the last of 59 rows.
        c.play(row, kArp, kInPluck, tone(kAm.voices[order[row % 4]] + 12), 4 + (row - 24) * 16 / (rows - 24));
    }
    c.play(32, kBass, kInBass, tone(33), 24);
    return p;
}

// The close: one last A minor chord and the theme's last note, fading to nothing.
XmPattern ending(int rows) {
    XmPattern p(rows, kChannelCount);
    Composer c(p);
    c.play(0, kKick, kInKick, kDrumNote, 60);
    c.play(0, kHat, kInOpenHat, kDrumNote, 36);
    c.play(0, kBass, kInBass, tone(33), 50);
    c.pads({kAm}, 40);
    c.play(0, kLead, kInLead, tone(81), 44);
    c.effect(4, kLead, 0x04, 0x42);
    for (int row = 2; row < rows; row += 2) {
        // With 41 rows this is 40 - row, reaching 0 on the last row, while the lead stays 4
        // louder. The pattern needs more than one row, or the divisor is zero.
        int v = 40 - row * 40 / (rows - 1);
        for (int ch : {kBass, kPad1, kPad2, kPad3, kLead}) p.at(row, ch).volume = setVolume(ch == kLead ? v + 4 : v);
    }
    // Row rows - 2 holds no notes, so each key-off takes effect and starts the fadeout.
    for (int ch : {kBass, kPad1, kPad2, kPad3, kLead}) c.keyOff(rows - 2, ch);
    return p;
}

}  // namespace

bool writeMusic(const std::string& root) {
    XmModule m;
    m.name = "night station";
    m.channels = kChannelCount;
    m.speed = 6;
    m.bpm = 150;  // 6 ticks of 2.5/150 s: 0.1 s per row
    m.instruments = instruments();

    const std::vector<Chord> main{kAm, kF, kC, kG}, bridge{kDm, kAm, kF, kE}, lift{kF, kG, kEm, kAm};
    // Returns the pattern's index, which the order list below uses.
    auto add = [&m](XmPattern p) {
        m.patterns.push_back(std::move(p));
        return static_cast<int>(m.patterns.size()) - 1;
    };
    // The first scene: 59 + 5 × 64 rows = 37.9 s.
    const int pIntro = add(intro(59));
    // The lead volume is 0 here because without a melody it is not read.
    const int pA1 = add(compose({main, Drums::None, BassStyle::Long, nullptr, 0, true, 18}));
    const int pA2 = add(compose({main, Drums::HalfTime, BassStyle::Long, nullptr, 0, true, 20}));
    const int pA3 = add(compose({main, Drums::HalfTime, BassStyle::Long, &kCalm, 36, true, 18}));
    const int pA4 = add(compose({main, Drums::HalfTime, BassStyle::Driving, &kThemeA, 38, true, 16}));
    const int pA5 = add(compose({main, Drums::Build, BassStyle::Driving, &kCalm, 40, true, 24}));
    // The second scene.
    const int pB1 = add(compose({main, Drums::Full, BassStyle::Driving, &kThemeA, 50, false}));
    const int pB2 = add(compose({main, Drums::FullWithFill, BassStyle::Driving, &kThemeB, 50, false}));
    const int pC1 = add(compose({bridge, Drums::Full, BassStyle::Syncopated, &kBridge, 46, true, 16}));
    const int pC2 = add(compose({bridge, Drums::FullWithFill, BassStyle::Syncopated, &kBridgeEnd, 46, true, 16}));
    const int pD = add(compose({main, Drums::None, BassStyle::Long, &kCalm, 30, true, 24}));
    const int pE = add(compose({main, Drums::Build, BassStyle::Driving, nullptr, 0, true, 28}));
    const int pF1 = add(compose({lift, Drums::Full, BassStyle::Syncopated, &kSoaring, 48, true, 14}));
    const int pF2 = add(compose({lift, Drums::FullWithFill, BassStyle::Syncopated, &kSoaring, 48, true, 14}));
    const int pEnd = add(ending(41));

    // Forty entries of 64 rows plus the opening's 59 and the close's 41 make 2660 rows, or 266 s.
    // Adding or dropping an entry breaks the match with the show, and a change among the first six
    // also moves the drop.
    m.order = {pIntro, pA1, pA2, pA3, pA4, pA5,
               pB1, pB2, pB1, pB2, pC1, pC2, pB1, pB2, pD, pD, pE,
               pB1, pB2, pB1, pB2, pC1, pC2, pF1, pF2, pF1, pF2, pD, pD, pE,
               pB1, pB2, pC1, pC2, pF1, pF2, pE, pB1, pB2, pB1, pB2,
               pEnd};
    return writeFile(assetPath(root, "4d\\night station.xm"), encodeXm(m));
}

}  // namespace content
