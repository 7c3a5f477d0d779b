/*
 * Serialises an XmModule into the bytes of an XM file. encodeXm appends everything to one buffer
 * in file order: the header with its order table, then the patterns, then the instruments, each
 * directly followed by its single sample. Values are cast down to the width of their field without
 * a check, so the composing code must keep them in range.
 */
#include "xm.h"

namespace content {

namespace {

void putPattern(Bytes& out, const XmPattern& pattern) {
    Bytes data;
    for (const XmCell& cell : pattern.cells) {
        // The top bit marks a packed cell and the low five say which fields follow; a field left
        // out reads as zero. Note 49 with instrument 1 becomes 0x83, 49, 1, and an empty cell is
        // the single byte 0x80.
        uint8_t flags = 0x80;
        if (cell.note) flags |= 0x01;
        if (cell.instrument) flags |= 0x02;
        if (cell.volume) flags |= 0x04;
        if (cell.effect) flags |= 0x08;
        if (cell.parameter) flags |= 0x10;
        data.push_back(flags);
        if (cell.note) data.push_back(cell.note);
        if (cell.instrument) data.push_back(cell.instrument);
        if (cell.volume) data.push_back(cell.volume);
        if (cell.effect) data.push_back(cell.effect);
        if (cell.parameter) data.push_back(cell.parameter);
    }
    // The header length counts itself: 4 + 1 + 2 + 2 = 9. The packed size ends the header, so the
    // cells are packed into a buffer of their own first.
    putU32LE(out, 9);
    putU8(out, 0);
    putU16LE(out, static_cast<unsigned>(pattern.rows));
    putU16LE(out, static_cast<unsigned>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

void putInstrument(Bytes& out, const XmInstrument& in) {
    const size_t start = out.size();
    // With a 22-byte name the fields down to the sample header add up to 263, this one included;
    // the patch below writes the measured length over it.
    putU32LE(out, 263);
    putField(out, in.name, 22);
    putU8(out, 0);
    putU16LE(out, 1);   // one sample
    putU32LE(out, 40);  // sample header size
    // Each of the 96 notes plays sample 0, the only one.
    for (int i = 0; i < 96; ++i) putU8(out, 0);
    for (int i = 0; i < 12; ++i) {
        bool used = i < static_cast<int>(in.envelope.size());
        putU16LE(out, used ? static_cast<unsigned>(in.envelope[i].first) : 0);
        putU16LE(out, used ? static_cast<unsigned>(in.envelope[i].second) : 0);
    }
    for (int i = 0; i < 12; ++i) putU32LE(out, 0);  // panning envelope: unused
    putU8(out, static_cast<unsigned>(in.envelope.size()));
    putU8(out, 0);
    putU8(out, in.sustainPoint >= 0 ? static_cast<unsigned>(in.sustainPoint) : 0);
    putU8(out, 0);
    putU8(out, 0);
    putU8(out, 0);
    putU8(out, 0);
    putU8(out, 0);
    // Bit 0 turns the envelope on and bit 1 its sustain point. The sustain byte is 0 both for
    // point 0 and for none, so only this flag tells them apart.
    unsigned envelopeFlags = in.envelope.empty() ? 0 : (1u | (in.sustainPoint >= 0 ? 2u : 0u));
    putU8(out, envelopeFlags);
    putU8(out, 0);
    for (int i = 0; i < 4; ++i) putU8(out, 0);  // auto-vibrato
    putU16LE(out, static_cast<unsigned>(in.fadeout));
    for (int i = 0; i < 22; ++i) putU8(out, 0);
    // The size field must match the bytes written: readers find the sample header by it.
    patchU16LE(out, start, static_cast<unsigned>(out.size() - start));

    // Lengths and loop points are kept in frames but stored in bytes, two per frame.
    const uint32_t bytes = static_cast<uint32_t>(in.sample.size() * 2);
    putU32LE(out, bytes);
    putU32LE(out, static_cast<uint32_t>(in.loopStart * 2));
    putU32LE(out, static_cast<uint32_t>(in.loopLength * 2));
    putU8(out, static_cast<unsigned>(in.volume));
    putU8(out, static_cast<uint8_t>(static_cast<int8_t>(in.finetune)));
    putU8(out, (in.loopLength > 0 ? 1u : 0u) | 0x10u);  // forward loop, 16-bit
    putU8(out, static_cast<unsigned>(in.panning));
    putU8(out, static_cast<uint8_t>(static_cast<int8_t>(in.relativeNote)));
    putU8(out, 0);
    putField(out, in.name, 22);

    // Sample data as differences between successive frames.
    int16_t previous = 0;
    for (int16_t s : in.sample) {
        // The difference wraps at 16 bits and the reader's sum wraps back: from -30000 to 30000 is
        // stored as 60000, which reads as -5536 and still leads to 30000.
        putU16LE(out, static_cast<uint16_t>(s - previous));
        previous = s;
    }
}

}  // namespace

Bytes encodeXm(const XmModule& m) {
    Bytes out;
    putText(out, "Extended Module: ");
    putField(out, m.name, 20);
    putU8(out, 0x1A);
    putField(out, "showreel content", 20);
    putU16LE(out, 0x0104);
    // Counted from this field on: 4 bytes, eight 16-bit values and the 256-byte order table make
    // 276.
    putU32LE(out, 276);
    putU16LE(out, static_cast<unsigned>(m.order.size()));
    putU16LE(out, 0);
    putU16LE(out, static_cast<unsigned>(m.channels));
    putU16LE(out, static_cast<unsigned>(m.patterns.size()));
    putU16LE(out, static_cast<unsigned>(m.instruments.size()));
    putU16LE(out, 1);  // linear frequency table
    putU16LE(out, static_cast<unsigned>(m.speed));
    putU16LE(out, static_cast<unsigned>(m.bpm));
    for (int i = 0; i < 256; ++i) putU8(out, i < static_cast<int>(m.order.size()) ? static_cast<unsigned>(m.order[i]) : 0);
    for (const XmPattern& p : m.patterns) putPattern(out, p);
    for (const XmInstrument& in : m.instruments) putInstrument(out, in);
    return out;
}

}  // namespace content
