#include "tools/record/gif_palette.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

namespace evoball {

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

// Every colour of the picture gets an entry; a colour that the previous
// picture had keeps its index, so the pictures differ only where they show
// something different and the GIF encoder can store just that rectangle.
// New colours take the places of colours that went, in colour order.
void keepEarlierPlaces(std::unordered_map<std::uint32_t, std::uint32_t>& indexOf,
                       PalettePicture& out) {
    constexpr std::uint32_t unplaced = 0xFFFFFFFFu;
    for (auto& entry : indexOf) entry.second = unplaced;
    std::array<bool, 256> taken{};
    for (int i = 0; i < out.colours; ++i) {
        const auto found = indexOf.find(out.palette[i]);
        if (found != indexOf.end() && found->second == unplaced) {
            found->second = static_cast<std::uint32_t>(i);
            taken[i] = true;
        }
    }
    std::vector<std::uint32_t> newcomers;
    for (const auto& [colour, index] : indexOf) {
        if (index == unplaced) newcomers.push_back(colour);
    }
    std::sort(newcomers.begin(), newcomers.end());
    int slot = 0;
    int used = 0;
    for (int i = 0; i < out.colours; ++i) {
        if (taken[i]) used = i + 1;
    }
    for (const std::uint32_t colour : newcomers) {
        while (taken[slot]) ++slot;
        taken[slot] = true;
        out.palette[slot] = colour;
        indexOf[colour] = static_cast<std::uint32_t>(slot);
        used = std::max(used, slot + 1);
    }
    for (int i = used; i < static_cast<int>(out.palette.size()); ++i) out.palette[i] = opaque;
    out.colours = used;
}

// More colours than entries: the most frequent keep one, in order of
// frequency, and every other colour takes the nearest of them.
void keepMostFrequent(std::unordered_map<std::uint32_t, std::uint32_t>& indexOf,
                      PalettePicture& out) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byCount(indexOf.begin(), indexOf.end());
    // Most frequent first; equal counts by colour, so the palette does not
    // depend on the hash table's order.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    out.colours = static_cast<int>(out.palette.size());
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
}

}  // namespace

void fitPalette(const std::uint8_t* rgba, int width, int height, PalettePicture& out) {
    const std::size_t pixelCount =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Colour -> pixels of it, then colour -> palette index.
    std::unordered_map<std::uint32_t, std::uint32_t> counts;
    for (std::size_t i = 0; i < pixelCount; ++i) ++counts[packed(rgba + 4 * i)];

    std::unordered_map<std::uint32_t, std::uint32_t>& indexOf = counts;
    if (counts.size() <= out.palette.size()) {
        keepEarlierPlaces(counts, out);
    } else {
        keepMostFrequent(counts, out);
    }
    out.indexes.resize(pixelCount);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        out.indexes[i] = static_cast<std::uint8_t>(indexOf[packed(rgba + 4 * i)]);
    }
}

}  // namespace evoball
