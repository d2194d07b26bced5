#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace evoball {

// The gnuplot script that draws progress.png from log.csv and panel.csv, all
// three named relative to the run folder it runs in. Above: the champion's
// panel score and its worst score against one member, in percent, at every
// panel row. Below: the best and the median fitness of every generation.
// With bestGeneration, both mark the generation that best.txt came from.
std::string progressScript(std::optional<std::int64_t> bestGeneration = std::nullopt);

// The name of the script beside the data, and of the picture it draws.
inline constexpr const char* progressScriptName = "progress.gnuplot";
inline constexpr const char* progressPictureName = "progress.png";

}  // namespace evoball
