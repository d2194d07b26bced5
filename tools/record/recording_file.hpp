#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/atomic_file.hpp"
#include "tools/record/video_encoder.hpp"

namespace evoball {

// The video file that evoball-record writes, whole or not at all, taking
// the encoder's bytes as they come so that no picture stays in memory. A
// regular file (or a new name) is written straight into AtomicFile's
// temporary file, which is seekable and renamed over the name at commit().
// A destination written in place (a pipe, a device) cannot go back, so the
// video is made in an unnamed scratch file in the temporary folder first
// and copied there at commit().
class RecordingFile : public VideoOutput {
public:
    RecordingFile() = default;
    ~RecordingFile() override;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Prepares path; false with error naming the file and the reason.
    bool open(const std::string& path, std::string& error);

    bool write(std::string_view bytes) override;
    bool seek(std::uint64_t offset) override;

    // Puts the finished video under its name; false with error() set.
    bool commit();

    // Why writing failed; empty while it has not.
    const std::string& error() const;

private:
    AtomicFile file;
    int scratch = -1;  // the scratch file's descriptor; -1: none, writes go to file
    std::string shownPath;
    std::string problem;

    bool scratchFailed(int errorNumber);
};

}  // namespace evoball
