// gnuplot drawn, skipped when absent, failing on a bad script; the
// progress line live on a terminal and plain elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.hpp"
#include "files/gnuplot.hpp"
#include "files/picture_drawing.hpp"
#include "cli/progress_line.hpp"

using namespace evoball;

namespace {

// Everything written to a stream by use(stream).
template <class Use>
std::string written(Use&& use) {
    std::FILE* stream = std::tmpfile();
    use(stream);
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
    std::fclose(stream);
    return text;
}

}  // namespace

// The real gnuplot, where it is installed, draws a picture under its
// temporary name and fails on a bad script; without gnuplot on the path
// the drawing is skipped and the script still written.
TEST(Gnuplot, DrawsSkipsOrFails) {
    ScratchFolder folder;
    folder.write("data.csv", "1 2\n2 4\n");
    const std::string script = "set terminal dumb\nset output 'picture.txt'\nplot 'data.csv' with lines\n";
    const std::string here = folder.path().string();
    std::string error;
    if (std::filesystem::exists("/usr/bin/gnuplot")) {
        EXPECT_EQ(drawPictureWhole(here, "picture.txt", "plot.gp", script, error), PlotResult::drawn) << error;
        EXPECT_FALSE(readWholeFile(folder / "picture.txt").empty());
        EXPECT_EQ(readWholeFile(folder / "plot.gp"), script);
        folder.write("bad.gp", "plot 'nothing.csv'\n");
        EXPECT_EQ(runGnuplot(here, "bad.gp", folder / "bad.gp", error), PlotResult::failed);
        EXPECT_EQ(error, "gnuplot failed on " + (folder / "bad.gp") + " (exit status 1)");
    }
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", folder.path().c_str(), 1);
    const PlotResult absent = drawPictureWhole(here, "picture.txt", "again.gp", script, error);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(absent, PlotResult::skipped);
    EXPECT_EQ(readWholeFile(folder / "again.gp"), script);
}

TEST(ProgressLine, LiveOnATerminalPlainElsewhere) {
    EXPECT_EQ(written([](std::FILE* s) {
                  ProgressLine line(s, true);
                  line.update("abc");
                  line.update("a");
                  line.keep("done 1");
                  line.update("xy");
                  line.close();
              }),
              "\rabc\ra  \ra\r \rdone 1\n\rxy\n");
    EXPECT_EQ(written([](std::FILE* s) {
                  ProgressLine line(s, false);
                  line.update("abc");
                  line.keep("done 1");
                  line.update("xy");
                  line.close();
              }),
              "done 1\n");
}
