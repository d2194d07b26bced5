#include "tools/common/picture_drawing.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/atomic_file.hpp"

namespace evoball {

namespace {

// The permission bits a file written at path gets, as for every file the
// tools write: those of the file it replaces, or 0666 less the umask.
mode_t permissionsFor(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A new empty file folder/base.partial-<pid>-XXXXXX, the name that the
// tools' clean-up of a killed process's temporary files knows, with the
// permissions that folder/base is to have; its name without the folder, or
// empty with error set.
std::string reserveTemporary(const std::string& folder, const std::string& base,
                             std::string& error) {
    std::string path = folder + "/" + base + ".partial-" + std::to_string(getpid()) + "-XXXXXX";
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0 || fchmod(descriptor, permissionsFor(folder + "/" + base)) != 0) {
        error = "cannot write " + folder + "/" + base + ": " + std::strerror(errno);
        if (descriptor >= 0) {
            close(descriptor);
            std::remove(path.c_str());
        }
        return "";
    }
    close(descriptor);
    return path.substr(folder.size() + 1);
}

}  // namespace

PlotResult drawPictureWhole(const std::string& folder, const std::string& picture,
                            const std::string& scriptName, const std::string& script,
                            std::string& error) {
    const std::string outputLine = "set output '" + picture + "'\n";
    const std::size_t at = script.find(outputLine);
    if (at == std::string::npos) {
        error = "the script of " + picture + " does not name it";
        return PlotResult::failed;
    }
    const std::string temporaryPicture = reserveTemporary(folder, picture, error);
    if (temporaryPicture.empty()) return PlotResult::failed;
    const std::string temporaryScript = reserveTemporary(folder, scriptName, error);
    if (temporaryScript.empty()) {
        std::remove((folder + "/" + temporaryPicture).c_str());
        return PlotResult::failed;
    }
    std::string drawing = script;
    drawing.replace(at, outputLine.size(), "set output '" + temporaryPicture + "'\n");
    PlotResult result = drawWithGnuplot(folder, temporaryScript, drawing, error);
    std::remove((folder + "/" + temporaryScript).c_str());
    if (result == PlotResult::drawn &&
        std::rename((folder + "/" + temporaryPicture).c_str(), (folder + "/" + picture).c_str()) !=
            0) {
        error = "cannot write " + folder + "/" + picture + ": " + std::strerror(errno);
        result = PlotResult::failed;
    }
    if (result != PlotResult::drawn) std::remove((folder + "/" + temporaryPicture).c_str());
    if (result != PlotResult::failed &&
        !writeWholeFile(folder + "/" + scriptName, script, error))
        result = PlotResult::failed;
    return result;
}

}  // namespace evoball
