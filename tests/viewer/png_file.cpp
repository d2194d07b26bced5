/*
 * Builds a complete PNG file in memory and writes it in one go. The pixels are laid out as scan
 * lines and compressed with zlib, then wrapped in chunks behind the signature. Compression comes
 * before the file is opened, so its failure leaves an existing file at the path untouched.
 */
#include "tests/viewer/png_file.hpp"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace evoball {

namespace {

// Most significant byte first, as PNG wants it: 1000 is 0x3E8 and becomes 00 00 03 E8.
void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((value >> shift) & 0xFF);
}

// One PNG chunk: length, type, data, and the CRC over type and data.
void putChunk(std::vector<unsigned char>& out, const char type[4],
              const std::vector<unsigned char>& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The checksum starts here, after the length, which it does not cover.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    putBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool writePng(const WindowImage& image, const std::string& path) {
    // Scan lines, each led by filter type 0 (none).
    std::vector<unsigned char> raw;
    // One filter byte and three colour bytes per pixel: 1000 x 1000 pixels take 1000 * 3001 =
    // 3001000 bytes.
    raw.reserve(static_cast<std::size_t>(image.height) * (1 + 3 * image.width));
    for (int row = 0; row < image.height; ++row) {
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, row);
            raw.insert(raw.end(), {c.r, c.g, c.b});
        }
    }
    // The worst-case size goes in as the buffer's capacity; compress2 replaces it with the size
    // actually used, to which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::vector<unsigned char> header;
    putBigEndian(header, static_cast<std::uint32_t>(image.width));
    putBigEndian(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose writes out what is still buffered, so it can fail after a complete fwrite. It stands
    // first in the condition so that the file is closed either way.
    if (std::fclose(out) != 0 || !written) {
        std::filesystem::remove(path);
        return false;
    }
    return true;
}

}  // namespace evoball
