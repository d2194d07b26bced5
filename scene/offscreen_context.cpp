#include "scene/offscreen_context.hpp"

#include <GL/osmesa.h>

namespace evoball {

OffscreenContext::OffscreenContext(int width, int height)
    : width_(width),
      height_(height),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    // No depth, stencil or accumulation buffer: the scene is flat and drawn
    // in order.
    OSMesaContext created = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (created == nullptr) {
        error_ = "cannot create an offscreen OpenGL context";
        return;
    }
    context = created;
    if (!OSMesaMakeCurrent(created, pixels.data(), GL_UNSIGNED_BYTE, width, height)) {
        error_ = "cannot draw into an offscreen picture of " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels";
        return;
    }
    OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 at the top, as video frames are stored
}

OffscreenContext::~OffscreenContext() {
    if (context == nullptr) return;
    // Released first, so the context takes its framebuffer with it.
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(static_cast<OSMesaContext>(context));
}

const std::uint8_t* OffscreenContext::finishedPixels() {
    glFinish();
    return pixels.data();
}

}  // namespace evoball
