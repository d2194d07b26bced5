#include "tools/record/gif_palette.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

constexpr std::uint32_t opaque = 0xFF000000u;

std::uint32_t packed(const std::uint8_t* pixel) {
    return opaque | (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
}

int channelDistance(std::uint32_t a, std::uint32_t b, int shift) {
    const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
    return d * d;
}

// Squared distance of two colours in red, green and blue.
int distance(std::uint32_t a, std::uint32_t b) {
    return channelDistance(a, b, 16) + channelDistance(a, b, 8) + channelDistance(a, b, 0);
}

}  // namespace

void fitPalette(const std::uint8_t* rgba, int width, int height, PalettePicture& out) {
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Colour -> pixels of it, then colour -> palette index.
    std::unordered_map<std::uint32_t, std::uint32_t> counts;
    for (std::size_t i = 0; i < pixelCount; ++i) ++counts[packed(rgba + 4 * i)];

    std::vector<std::pair<std::uint32_t, std::uint32_t>> byCount(counts.begin(), counts.end());
    // Most frequent first; equal counts by colour, so the palette does not
    // depend on the hash table's order.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    out.colours = static_cast<int>(std::min<std::size_t>(byCount.size(), out.palette.size()));
    out.palette.fill(opaque);
    std::unordered_map<std::uint32_t, std::uint32_t>& indexOf = counts;
    for (int i = 0; i < out.colours; ++i) {
        out.palette[i] = byCount[i].first;
        indexOf[byCount[i].first] = static_cast<std::uint32_t>(i);
    }
    for (std::size_t k = static_cast<std::size_t>(out.colours); k < byCount.size(); ++k) {
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < out.colours; ++i) {
            const int d = distance(byCount[k].first, out.palette[i]);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        indexOf[byCount[k].first] = static_cast<std::uint32_t>(best);
    }
    out.indexes.resize(pixelCount);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        out.indexes[i] = static_cast<std::uint8_t>(indexOf[packed(rgba + 4 * i)]);
    }
}
