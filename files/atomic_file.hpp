#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/ending_signal.hpp"

// Files written whole or not at all, by one policy in every evoball program.
//
// A regular file (or a name not yet taken) is written to a temporary file in
// the folder of the final file, named "<name>.partial-<pid>-<tag>-<check>"
// (created exclusively, so no other file is ever replaced by it; <tag> is 6
// letters and digits, <check> 12 hexadecimal digits of a hash of the rest of
// the name), and renamed over the name only once everything is written: a
// reader sees the old file or the whole new one. A symbolic link stays a
// link: the file it leads to (created if the link dangles) is the one
// written. A hard link does not: the name gets a new file and the file's
// other names keep the old content. A file that exists keeps its
// permission bits; a new file gets 0666 less the umask.
//
// What is not a regular file is written in place, from its start: a
// terminal, a pipe or a device ("/dev/null"), and a name for a descriptor
// the program already holds ("/dev/stdout", "/dev/fd/N", "/proc/self/fd/N",
// or a link to one of these; "-" is standard output), which is written
// through that descriptor, so
// "program --trace /dev/stdout >> log" appends to log.
//
// Temporary files never take descriptors 0-2, and each is locked (flock)
// while it is open. One that is left behind by a process that was killed is
// removed by the next AtomicFile opened in the same folder, and only if it
// is certainly such a file: its name has the right check, no process of
// that number runs, no one holds its lock, it is a regular file of this
// user with no other name, and it was modified no earlier than the program
// file that opens the AtomicFile (one left from before a rebuild stays). An
// ending signal (SIGINT, SIGTERM, SIGHUP) removes the temporary files of the
// process before it ends (ending_signal.hpp).
namespace evoball {

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFile();

    // Prepares path for writing. On failure returns false with error
    // "cannot write <path>: <reason>".
    bool open(const std::string& path, std::string& error);

    // Appends bytes; false once any write failed (error() says why).
    bool write(std::string_view bytes);

    // Moves the place that write() writes next to offset bytes from the
    // start, for a format that goes back to fill in sizes; writing beyond
    // the end leaves zeros between. Only for a file written through a
    // temporary file (not inPlace()); false with error() set otherwise or if
    // the move failed.
    bool seek(std::uint64_t offset);

    // Puts the file under its name (renames the temporary file; for a file
    // written in place, only checks its writes). False with error() set if
    // anything failed, the temporary file then removed.
    bool commit();

    // Removes the temporary file now, as when the content turned out wrong.
    void abandon();

    // Whether the file is written in place rather than through a temporary
    // file, and whether that place is the program's own standard output.
    bool inPlace() const { return temporaryPath.empty(); }
    bool isStandardOutput() const { return namedDescriptorNumber == 1; }

    // The temporary file being written, empty when written in place: for a
    // file that another program (gnuplot) fills in by name before commit().
    const std::string& temporaryFile() const { return temporaryPath; }

    const std::string& error() const { return problem; }

private:
    int descriptor = -1;
    std::string shownPath;      // as given, for messages
    std::string finalPath;      // where the file ends up (the links followed)
    std::string temporaryPath;  // empty when written in place
    EndingSignalUndo undoOnSignal;  // removes temporaryPath if an ending signal comes
    int namedDescriptorNumber = -1;  // N of a name like /dev/fd/N (1 for "-"); -1: none
    std::string problem;

    bool fail(int errorNumber, const std::string& what = "write");
    void closeDescriptor();
};

// Replaces path with content as a whole, by AtomicFile's policy. On failure
// returns false with error naming the file and the reason.
bool writeWholeFile(const std::string& path, std::string_view content, std::string& error);

}  // namespace evoball
