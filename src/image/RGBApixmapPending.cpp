// Interim stand-ins for the pixmap's screen capture and BMP writing until the image code lands;
// weak, so the real definitions replace them. Delete this file then.
#include "image/RGBApixmap.h"

__attribute__((weak)) bool RGBApixmap::copyFromScreen(int, int, int, int) {
    return false;
}
__attribute__((weak)) bool RGBApixmap::writeToBMPFile(const std::string&) const {
    return false;
}
