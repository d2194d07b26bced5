/*
 * Talks to an X server through Xlib to find a window by its title, copy its pixels and ask it to
 * close. Opening a connection installs an error handler for the whole process that counts errors
 * in errorCount, and capture compares the count before and after a request. A null handle, left by
 * a failed XOpenDisplay, makes the three window calls return nothing or false at once. The id that
 * waitForWindow returns is what capture and requestClose take.
 */
#include "tests/support/window_image.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <thread>

namespace evoball {

namespace {

// Records instead of the default handler, which ends the process.
int errorCount = 0;
int recordError(Display*, XErrorEvent*) {
    ++errorCount;
    return 0;
}

// The 8-bit value of one colour channel of a pixel, given the channel's mask.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // A zero mask has no lowest set bit: the shift would span the whole word and the division
    // would be by zero.
    if (mask == 0) return 0;
    // Example: mask 0xF800 gives shift 11 and maximum 31, so a field value of 16 becomes 16 * 255
    // / 31 = 131, and 31 becomes 255.
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

XConnection::XConnection(const std::string& display) {
    XSetErrorHandler(recordError);
    handle = XOpenDisplay(display.c_str());
}

XConnection::~XConnection() {
    if (handle != nullptr) XCloseDisplay(static_cast<Display*>(handle));
}

std::optional<unsigned long> XConnection::waitForWindow(const std::string& title,
                                                        std::chrono::milliseconds timeout) {
    Display* display = static_cast<Display*>(handle);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The clock is checked before each look, so a timeout of zero returns nothing without looking
    // once.
    while (display != nullptr && std::chrono::steady_clock::now() < deadline) {
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        std::optional<unsigned long> found;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            // Only direct children of the root window are searched; a match ends the loop after
            // its name is freed.
            for (unsigned int i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes;
                if (XFetchName(display, children[i], &name) && name != nullptr) {
                    if (title == name && XGetWindowAttributes(display, children[i], &attributes) &&
                        attributes.map_state == IsViewable) {
                        found = children[i];
                    }
                    XFree(name);
                }
            }
            if (children != nullptr) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::optional<WindowImage> XConnection::capture(unsigned long window) {
    Display* display = static_cast<Display*>(handle);
    if (display == nullptr) return std::nullopt;
    // Flushes out errors of earlier requests first, so that they are not blamed on the window
    // asked for here.
    XSync(display, False);
    const int errorsBefore = errorCount;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || errorCount != errorsBefore ||
        attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (image == nullptr) return std::nullopt;
    WindowImage result;
    result.width = image->width;
    result.height = image->height;
    // Row by row from the top, the layout that WindowImage::at indexes.
    result.pixels.resize(static_cast<std::size_t>(image->width) * image->height);
    for (int row = 0; row < image->height; ++row) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, row);
            result.pixels[static_cast<std::size_t>(row) * image->width + x] =
                Rgb{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                    channel(pixel, image->blue_mask)};
        }
    }
    // Frees the pixel data along with the structure; result holds its own copy.
    XDestroyImage(image);
    return result;
}

bool XConnection::requestClose(unsigned long window) {
    Display* display = static_cast<Display*>(handle);
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes the message five longs, of which the first two are set.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window. A
    // nonzero result says that the message went out, not that the window closed.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return sent != 0;
}

}  // namespace evoball
