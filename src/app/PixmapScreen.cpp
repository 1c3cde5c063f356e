// Screen capture and raster drawing of pixmaps.
#include "app/PixmapScreen.h"

#include <GL/gl.h>

#include <iostream>

// Moves RGBA bytes between the framebuffer and pixmaps. A capture allocates first and replaces the
// caller's pixmap afterwards, carrying its texture name across either outcome. Drawing starts from
// the raster position, which the current matrices transform.
bool copyFromScreen(RGBApixmap& pixmap, int x, int y, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    const unsigned name = pixmap.getTextureName();
    RGBApixmap grabbed(height, width); // empty when it does not fit
    const bool fits = (width == 0 || height == 0) ||
                      (grabbed.getNumRows() == height && grabbed.getNumCols() == width);
    if (!fits) {
        std::cout << "RGBApixmap::copyFromScreen() -> memory allocation failed." << std::endl;
        pixmap = RGBApixmap();
        pixmap.setTextureName(name);
        return false;
    }
    pixmap = std::move(grabbed);
    pixmap.setTextureName(name);
    if (width == 0 || height == 0) return true;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixmap.getPixels());
    return true;
}

void drawPixmap(const RGBApixmap& pixmap, int x, int y) {
    if (pixmap.getNumRows() == 0 || pixmap.getNumCols() == 0) return;
    // If this position is clipped, OpenGL draws none of the pixmap, even the part that would be
    // visible.
    glRasterPos2i(x, y);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(pixmap.getNumCols(), pixmap.getNumRows(), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixmap.getPixels());
}

void drawPixmapBlended(const RGBApixmap& pixmap, int x, int y) {
    // Alpha 255 replaces the pixel below and 0 leaves it. The blend function stays set afterwards.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    drawPixmap(pixmap, x, y);
    glDisable(GL_BLEND);
}

void copyScreenPixels(int x, int y, int width, int height, int toX, int toY) {
    // The target passes through the current matrices, while the source rectangle is in window
    // pixels.
    glRasterPos2i(toX, toY);
    glCopyPixels(x, y, width, height, GL_COLOR);
}
