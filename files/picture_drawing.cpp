#include "files/picture_drawing.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/atomic_file.hpp"
#include "files/ending_signal.hpp"

namespace evoball {

namespace {

// path as gnuplot, working in folder, reaches it: relative to folder when
// it lies there, else absolute.
std::string seenFrom(const std::string& folder, const std::string& path) {
    const std::string prefix = folder + "/";
    if (path.compare(0, prefix.size(), prefix) == 0 && path.find('/', prefix.size()) == std::string::npos) {
        return path.substr(prefix.size());
    }
    if (!path.empty() && path[0] == '/') return path;
    char* here = getcwd(nullptr, 0);
    const std::string absolute = here ? std::string(here) + "/" + path : path;
    std::free(here);
    return absolute;
}

// text as a gnuplot string in single quotes, in which '' stands for '.
std::string gnuplotQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

// Draws folder/picture from script into a temporary file of picture's, as
// drawPictureWhole; the script is saved by the caller.
PlotResult drawIntoTemporary(const std::string& folder, const std::string& picture,
                             const std::string& scriptName, std::string script,
                             std::size_t outputLineAt, std::size_t outputLineSize, std::string& error,
                             std::chrono::milliseconds timeLimit) {
    AtomicFile drawn;
    if (!drawn.open(folder + "/" + picture, error)) return PlotResult::failed;
    if (!drawn.inPlace()) {
        script.replace(outputLineAt, outputLineSize,
                       "set output " + gnuplotQuoted(seenFrom(folder, drawn.temporaryFile())) + "\n");
    }
    const std::string scriptPath = folder + "/" + scriptName;
    AtomicFile drawingScript;
    if (!drawingScript.open(scriptPath, error)) return PlotResult::failed;
    if (!drawingScript.write(script)) {
        error = drawingScript.error();
        return PlotResult::failed;
    }
    const std::string scriptSeen =
        drawingScript.inPlace() ? scriptName : seenFrom(folder, drawingScript.temporaryFile());
    const PlotResult result = runGnuplot(folder, scriptSeen, scriptPath, error, timeLimit);
    drawingScript.abandon();
    if (result == PlotResult::drawn && !drawn.commit()) {
        error = drawn.error();
        return PlotResult::failed;
    }
    return result;
}

}  // namespace

PlotResult drawPictureWhole(const std::string& folder, const std::string& picture,
                            const std::string& scriptName, const std::string& script,
                            std::string& error, std::chrono::milliseconds timeLimit) {
    const std::string outputLine = "set output '" + picture + "'\n";
    const std::size_t at = script.find(outputLine);
    if (at == std::string::npos) {
        error = "the script of " + picture + " does not name it";
        return PlotResult::failed;
    }
    // Until the new picture is in place, the earlier one shows other data:
    // it goes if the drawing fails, and an ending signal removes it with the
    // temporary files. Only a file of the folder goes, never a link or what
    // it leads to.
    const std::string picturePath = folder + "/" + picture;
    struct stat earlier {};
    const bool earlierInFolder = lstat(picturePath.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode);
    EndingSignalUndo earlierPicture;
    if (earlierInFolder) earlierPicture.removeFile(picturePath);

    PlotResult result = PlotResult::failed;
    if (writeWholeFile(folder + "/" + scriptName, script, error)) {
        result = drawIntoTemporary(folder, picture, scriptName, script, at, outputLine.size(), error, timeLimit);
    }
    if (result == PlotResult::drawn) {
        earlierPicture.release();
    } else if (result == PlotResult::failed && earlierInFolder && unlink(picturePath.c_str()) != 0 &&
               errno != ENOENT) {
        error += " (and the earlier " + picturePath + " cannot be removed: " + std::strerror(errno) + ")";
    }
    return result;
}

}  // namespace evoball
