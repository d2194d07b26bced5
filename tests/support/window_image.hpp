#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace evoball {

// 8-bit red, green and blue of one pixel.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The pixels of a window, row 0 at the top as X stores them.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int row) const { return pixels[static_cast<std::size_t>(row) * width + x]; }
    // The pixel at (x, y) counted from the lower-left corner, as OpenGL does.
    Rgb atGl(int x, int y) const { return at(x, height - 1 - y); }
};

// Bounding box, in window pixels from the lower-left corner, of the pixels of
// one colour; empty when there are none.
struct Box {
    int left = 1 << 30, bottom = 1 << 30, right = -1, top = -1;
    bool empty() const { return right < 0; }
    int width() const { return right - left + 1; }
    int height() const { return top - bottom + 1; }
};
inline Box boxOf(const WindowImage& image, bool (*colour)(Rgb)) {
    Box box;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!colour(image.atGl(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = std::min(box.bottom, y);
            box.top = std::max(box.top, y);
        }
    }
    return box;
}

// A client connection to an X display that finds the viewer's window by its
// title and reads its pixels with XGetImage. X errors (a window that is not
// yet or no longer viewable) make the calls fail instead of ending the test.
class XConnection {
public:
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool connected() const { return handle != nullptr; }

    // The top-level window titled so, once it is viewable, or nothing when no
    // such window shows up within the timeout.
    std::optional<unsigned long> waitForWindow(const std::string& title,
                                               std::chrono::milliseconds timeout);

    // The window's pixels, or nothing if it cannot be read (for example
    // because it is gone).
    std::optional<WindowImage> capture(unsigned long window);

    // Asks the window to close as a window manager's close button does
    // (a WM_DELETE_WINDOW message); false if the message could not be sent.
    bool requestClose(unsigned long window);

private:
    void* handle = nullptr;  // Display*, kept out of this header
};

}  // namespace evoball
