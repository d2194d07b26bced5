#include "scene/offscreen_context.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/osmesa.h>
#include <GL/glext.h>

namespace evoball {

namespace {

// The whole picture from one framebuffer object to the other, pixel for
// pixel; of one format and orientation, a copy of the bytes. The picture's
// own framebuffer is bound again after.
void copyPicture(GLuint from, GLuint to, GLuint drawn, int width, int height) {
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, drawn);
    if (scissored) glEnable(GL_SCISSOR_TEST);
}

}  // namespace

OffscreenContext::OffscreenContext(int width, int height, PictureCopies copies)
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
    if (copies == PictureCopies::kept) drawIntoTarget();
}

void OffscreenContext::drawIntoTarget() {
    // OSMesa's own picture keeps its rows top first and draws with its y
    // turned over; a framebuffer object does the same with its clip origin
    // at the upper left, to the same pixels (drawn the usual way up, a few
    // edge pixels differ). A copy is one of bytes only between two
    // framebuffer objects: to or from OSMesa's picture the rows turn over,
    // and llvmpipe draws that with a shader.
    const auto clipControl =
        reinterpret_cast<PFNGLCLIPCONTROLPROC>(OSMesaGetProcAddress("glClipControl"));
    if (clipControl == nullptr) return;
    drawn = makeTarget();
    if (drawn.framebuffer == 0) return;
    clipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    if (glGetError() != GL_NO_ERROR) {
        freeTarget(drawn);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, drawn.framebuffer);
}

// A framebuffer object with one RGBA colour buffer of the picture's size,
// or none if this OpenGL cannot make one.
OffscreenContext::Target OffscreenContext::makeTarget() const {
    while (glGetError() != GL_NO_ERROR) {
    }  // errors of earlier calls, not of these
    Target target;
    glGenRenderbuffers(1, &target.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, target.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.colour);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete || glGetError() != GL_NO_ERROR) {
        glDeleteFramebuffers(1, &target.framebuffer);
        glDeleteRenderbuffers(1, &target.colour);
        return {};
    }
    return target;
}

void OffscreenContext::freeTarget(Target& target) {
    if (target.framebuffer != 0) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.colour != 0) glDeleteRenderbuffers(1, &target.colour);
    target = {};
}

OffscreenContext::~OffscreenContext() {
    if (context == nullptr) return;
    freeTarget(kept);
    freeTarget(drawn);
    // Released first, so the context takes its framebuffer with it.
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(static_cast<OSMesaContext>(context));
}

bool OffscreenContext::keepPicture() {
    if (!ready() || drawn.framebuffer == 0) return false;
    if (kept.framebuffer == 0) kept = makeTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, drawn.framebuffer);
    if (kept.framebuffer == 0) return false;
    copyPicture(drawn.framebuffer, kept.framebuffer, drawn.framebuffer, width_, height_);
    return true;
}

void OffscreenContext::restorePicture() {
    if (kept.framebuffer == 0) return;
    copyPicture(kept.framebuffer, drawn.framebuffer, drawn.framebuffer, width_, height_);
}

const std::uint8_t* OffscreenContext::finishedPixels() {
    if (drawn.framebuffer == 0) {
        glFinish();  // OSMesa copies its picture into pixels
        return pixels.data();
    }
    // Its first row is the picture's top one.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels.data();
}

}  // namespace evoball
