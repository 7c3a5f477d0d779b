// Watching a show's files for changes: the script and every file it loaded or looked for.
//
// The folders holding the files are watched with the kernel's file notification (inotify),
// so that an editor that saves by writing a new file and renaming it over the old one is
// seen as well as one that writes in place; only events naming a watched file count. Where
// inotify cannot be used, the files are polled (their existence, size and time of change)
// a few times a second. A change is reported once the files have been left alone for a
// moment, so that a file is not read half written.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace files {

class FileWatch {
public:
    static constexpr std::chrono::milliseconds kSettleTime{150};
    static constexpr std::chrono::milliseconds kPollInterval{250};

    enum class Method { Notify, Poll };
    // Notify falls back to polling where inotify cannot be used.
    explicit FileWatch(Method method = Method::Notify);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches these files (absolute paths) from now on instead of the earlier ones. A file
    // that does not exist yet is watched for its creation, when its folder exists.
    void watch(const std::vector<std::string>& paths);
    // True once after a watched file was written, created, replaced or removed and then left
    // alone for kSettleTime. Never blocks.
    bool changed();
    // True when the kernel's notification is in use, false when polling.
    bool notifying() const { return notifyFd_ >= 0; }

private:
    struct Stamp {
        bool exists = false;
        long long size = 0;
        long long changeTime = 0;  // nanoseconds
        bool operator!=(const Stamp& other) const {
            return exists != other.exists || size != other.size || changeTime != other.changeTime;
        }
    };
    using Clock = std::chrono::steady_clock;

    bool drainNotifications();
    bool pollStamps();
    static Stamp stampOf(const std::string& path);

    int notifyFd_ = -1;
    std::map<int, std::string> folders_;            // watch descriptor -> folder
    std::set<std::pair<std::string, std::string>> names_;  // (folder, file name)
    std::map<std::string, Stamp> stamps_;           // polling: path -> last stamp
    Clock::time_point lastPoll_{};
    bool pending_ = false;
    Clock::time_point lastEvent_{};
};

}  // namespace files
