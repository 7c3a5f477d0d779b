// Sampled streams through libsndfile (WAV, OGG, FLAC, MP3), decoded from memory, turned into
// stereo and resampled to the output rate by linear interpolation when their rate differs.
#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/audio.h"
#include "platform/audio/channel.h"

namespace audio {

namespace {

// libsndfile reads through these callbacks from a byte buffer we own.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target += file->position;
    if (whence == SEEK_END) target += size;
    if (target < 0 || target > size) return -1;
    file->position = target;
    return target;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(destination, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Ogg Vorbis (and Opus) seeks land only near the target; we seek this far early and read on.
constexpr sf_count_t kInexactSeekLead = 4096;

constexpr uint64_t kPhaseOne = uint64_t{1} << 32;

class StreamChannel : public Channel {
public:
    StreamChannel(std::unique_ptr<MemoryFile> file, SNDFILE* sound, const SF_INFO& info)
        : file_(std::move(file)), sound_(sound), info_(info) {
        step_ = (static_cast<uint64_t>(info_.samplerate) << 32) / kOutputRate;
    }
    ~StreamChannel() override { sf_close(sound_); }

    bool isModule() const override { return false; }

    bool seekFrame(uint64_t frame) override {
        // The source frame that lies under output frame `frame`, and the phase within it.
        const unsigned __int128 scaled =
            static_cast<unsigned __int128>(frame) * static_cast<uint64_t>(info_.samplerate);
        const uint64_t sourceFrame = static_cast<uint64_t>(scaled / kOutputRate);
        const uint64_t remainder = static_cast<uint64_t>(scaled % kOutputRate);
        buffer_.clear();
        bufferStart_ = 0;
        ended_ = false;
        phase_ = (static_cast<uint64_t>(remainder) << 32) / kOutputRate;
        if (sourceFrame >= static_cast<uint64_t>(info_.frames)) {
            ended_ = true;
            return info_.frames == 0 || sourceFrame == static_cast<uint64_t>(info_.frames);
        }
        return seekSource(static_cast<sf_count_t>(sourceFrame));
    }

    size_t render(int16_t* out, size_t frames) override {
        size_t done = 0;
        while (done < frames) {
            const uint64_t index = phase_ >> 32;
            if (!holdFrames(index + (resampling() ? 2 : 1))) {
                // The sound's end: the last decoded frame is written as it stands.
                if (resampling() && available() > index) {
                    writeFrame(out + done * 2, index, 0);
                    ++done;
                    phase_ += step_;
                    continue;
                }
                break;
            }
            writeFrame(out + done * 2, index, static_cast<uint32_t>(phase_ & (kPhaseOne - 1)));
            ++done;
            phase_ += resampling() ? step_ : kPhaseOne;
            dropConsumed();
        }
        return done;
    }

private:
    bool resampling() const { return info_.samplerate != kOutputRate; }
    uint64_t available() const { return buffer_.size() / 2 - bufferStart_; }

    bool seekSource(sf_count_t target) {
        const bool inexact = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
        const sf_count_t landing = inexact ? std::max<sf_count_t>(0, target - kInexactSeekLead) : target;
        if (sf_seek(sound_, landing, SEEK_SET) < 0) {
            ended_ = true;
            return false;
        }
        sf_count_t skip = target - landing;
        std::vector<int16_t> scratch;
        while (skip > 0) {
            const sf_count_t n = std::min<sf_count_t>(skip, 4096);
            scratch.resize(static_cast<size_t>(n * info_.channels));
            const sf_count_t got = sf_readf_short(sound_, scratch.data(), n);
            if (got <= 0) {
                ended_ = true;
                return false;
            }
            skip -= got;
        }
        return true;
    }

    // Makes sure frames bufferStart_ .. bufferStart_ + count - 1 relative to the phase origin
    // are decoded; false when the sound ends first.
    bool holdFrames(uint64_t count) {
        while (available() < count) {
            if (ended_ || !decodeMore()) return false;
        }
        return true;
    }

    bool decodeMore() {
        constexpr sf_count_t kChunk = 4096;
        scratch_.resize(static_cast<size_t>(kChunk * info_.channels));
        const sf_count_t got = sf_readf_short(sound_, scratch_.data(), kChunk);
        if (got <= 0) {
            ended_ = true;
            return false;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            const int16_t* frame = scratch_.data() + i * info_.channels;
            buffer_.push_back(frame[0]);
            buffer_.push_back(info_.channels > 1 ? frame[1] : frame[0]);
        }
        return true;
    }

    // Output frame from buffered frames index and index + 1 (relative to bufferStart_),
    // `fraction` of the way from the first to the second.
    void writeFrame(int16_t* out, uint64_t index, uint32_t fraction) {
        const size_t at = static_cast<size_t>((bufferStart_ + index) * 2);
        for (int c = 0; c < 2; ++c) {
            const int64_t a = buffer_[at + c];
            if (fraction == 0) {
                out[c] = static_cast<int16_t>(a);
                continue;
            }
            const int64_t b = at + 2 + c < buffer_.size() ? buffer_[at + 2 + c] : 0;
            out[c] = static_cast<int16_t>(a + (((b - a) * fraction) >> 32));
        }
    }

    // Forgets whole frames the phase has passed, now and then, so the buffer stays small.
    void dropConsumed() {
        const uint64_t passed = phase_ >> 32;
        if (passed == 0) return;
        bufferStart_ += passed;
        phase_ -= passed << 32;
        if (bufferStart_ >= 8192) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(bufferStart_ * 2));
            bufferStart_ = 0;
        }
    }

    std::unique_ptr<MemoryFile> file_;
    SNDFILE* sound_;
    SF_INFO info_;
    std::vector<int16_t> buffer_;   // decoded stereo frames
    uint64_t bufferStart_ = 0;      // frame of buffer_ the phase counts from
    uint64_t phase_ = 0;            // 32.32 source frames past bufferStart_
    uint64_t step_ = kPhaseOne;     // source frames per output frame, 32.32
    std::vector<int16_t> scratch_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<Channel> makeStreamChannel(std::vector<uint8_t> bytes, std::string* reason) {
    auto file = std::make_unique<MemoryFile>();
    file->bytes = std::move(bytes);
    SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info = {};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, file.get());
    if (!sound) {
        if (reason) *reason = std::string("not a sound file that can be played (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(sound);
        if (reason) *reason = "the sound has no channels or no sample rate";
        return nullptr;
    }
    auto channel = std::make_unique<StreamChannel>(std::move(file), sound, info);
    channel->seekFrame(0);
    return channel;
}

}  // namespace audio
