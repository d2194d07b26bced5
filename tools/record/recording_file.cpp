/*
 * Takes the bytes of a video and delivers them to the destination on commit. When the destination
 * is written in place, open makes a scratch file, write and seek work on that, and commit copies
 * it over in one forward pass; otherwise they go straight to the destination file. A scratch
 * descriptor of 0 or more marks the first case. The first scratch error is kept in problem and
 * stops later writes and seeks.
 */
#include "tools/record/recording_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace evoball {

namespace {

// Bytes copied from the scratch file to the destination at once.
constexpr std::size_t copyBlockBytes = std::size_t{1} << 16;

}  // namespace

RecordingFile::~RecordingFile() {
    if (scratch >= 0) close(scratch);
}

// Returns false in every case, so callers can fail and record the reason in one statement.
bool RecordingFile::scratchFailed(int errorNumber) {
    if (problem.empty()) {
        problem = "cannot write a scratch copy of " + shownPath + " in the temporary folder: " +
                  std::strerror(errorNumber);
    }
    return false;
}

bool RecordingFile::open(const std::string& path, std::string& error) {
    shownPath = path;
    if (!file.open(path, error)) return false;
    if (!file.inPlace()) return true;
    // tmpfile's file is unnamed already: nothing is left behind, whatever ends the program.
    std::FILE* made = std::tmpfile();
    if (made != nullptr) {
        // The duplicate keeps the file alive after fclose. It is numbered 3 or higher, clear of
        // the standard streams, and closes on exec.
        scratch = fcntl(fileno(made), F_DUPFD_CLOEXEC, 3);
        std::fclose(made);
    }
    if (scratch < 0) {
        scratchFailed(errno);
        error = problem;
        // The destination was opened before the scratch file, so it has to be given up here.
        file.abandon();
        return false;
    }
    return true;
}

bool RecordingFile::write(std::string_view bytes) {
    if (scratch < 0) return file.write(bytes);
    if (!problem.empty()) return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(scratch, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return scratchFailed(errno);
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool RecordingFile::seek(std::uint64_t offset) {
    if (scratch < 0) return file.seek(offset);
    if (!problem.empty()) return false;
    // off_t is signed, so a larger offset would not survive the cast.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return scratchFailed(EINVAL);
    }
    if (lseek(scratch, static_cast<off_t>(offset), SEEK_SET) < 0) return scratchFailed(errno);
    return true;
}

bool RecordingFile::commit() {
    // After an earlier scratch error, nothing is copied to the destination.
    if (!problem.empty()) {
        file.abandon();
        return false;
    }
    if (scratch >= 0) {
        // Writing and seeking leave the position anywhere in the file, so the copy has to rewind
        // first.
        if (lseek(scratch, 0, SEEK_SET) < 0) return scratchFailed(errno);
        char block[copyBlockBytes];
        while (true) {
            const ssize_t got = read(scratch, block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return scratchFailed(errno);
            if (got == 0) break;
            if (!file.write(std::string_view(block, static_cast<std::size_t>(got)))) break;
        }
    }
    return file.commit();
}

const std::string& RecordingFile::error() const {
    return problem.empty() ? file.error() : problem;
}

}  // namespace evoball
