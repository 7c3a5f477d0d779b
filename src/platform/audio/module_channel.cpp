// Modules through libopenmpt: played from their start (or from where a seek puts them),
// following their own loops (a module that jumps back, or ends, goes on from its loop point
// as a tracker would).
#include <libopenmpt/libopenmpt.h>

#include "platform/audio/audio.h"
#include "platform/audio/channel.h"

namespace audio {

namespace {

class ModuleChannel : public Channel {
public:
    explicit ModuleChannel(openmpt_module* module) : module_(module) {
        openmpt_module_set_repeat_count(module_, 0);
        openmpt_module_ctl_set_text(module_, "play.at_end", "continue");
        // No dither: the same music renders to the same samples every time.
        openmpt_module_ctl_set_integer(module_, "dither", 0);
    }
    ~ModuleChannel() override { openmpt_module_destroy(module_); }

    bool isModule() const override { return true; }

    size_t render(int16_t* out, size_t frames) override {
        size_t done = 0;
        int emptyReads = 0;
        while (done < frames) {
            const size_t got = openmpt_module_read_interleaved_stereo(
                module_, kOutputRate, frames - done, out + done * kOutputChannels);
            if (got == 0) {
                // The song end: the next read carries on from the loop point. Two empty reads
                // in a row mean the module has nothing to play.
                if (++emptyReads == 2) break;
                continue;
            }
            emptyReads = 0;
            done += got;
        }
        return done;
    }

    bool seekFrame(uint64_t frame) override {
        openmpt_module_set_position_seconds(module_, static_cast<double>(frame) / kOutputRate);
        return true;
    }

private:
    openmpt_module* module_;
};

}  // namespace

std::unique_ptr<Channel> makeModuleChannel(const std::vector<uint8_t>& bytes, std::string* reason) {
    int error = 0;
    const char* message = nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, &error, &message, nullptr);
    if (!module) {
        if (reason) {
            *reason = "not a module that can be played";
            if (message && *message) *reason += std::string(" (") + message + ")";
        }
        if (message) openmpt_free_string(message);
        return nullptr;
    }
    if (message) openmpt_free_string(message);
    return std::make_unique<ModuleChannel>(module);
}

}  // namespace audio
