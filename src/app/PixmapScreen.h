// Pixmaps and the OpenGL framebuffer: capture, raster drawing, blending, copying.
#pragma once

#include "image/RGBApixmap.h"

// Reads the rectangle of the current read buffer, bottom row first; a negative size counts as
// 0. False, with a message and an empty pixmap, when the pixels do not fit into memory.
bool copyFromScreen(RGBApixmap& pixmap, int x, int y, int width, int height);
// Pixel (0, 0) at the raster position (x, y); an empty pixmap draws nothing.
void drawPixmap(const RGBApixmap& pixmap, int x, int y);
// The same, mixed with what is there by each pixel's alpha; blending is off afterwards.
void drawPixmapBlended(const RGBApixmap& pixmap, int x, int y);
// Copies a rectangle of the colour buffer to (toX, toY).
void copyScreenPixels(int x, int y, int width, int height, int toX, int toY);
