// Progress display of the batch renderer.
#include "render/RenderProgress.h"

#include <unistd.h>

#include <ostream>
#include <string>

RenderProgress::Style RenderProgress::styleFor(int fd, bool quiet) {
    if (quiet) return Style::Quiet;
    return isatty(fd) ? Style::Bar : Style::Lines;
}

void RenderProgress::update(int done, int total) {
    if (style == Style::Quiet || total <= 0) return;
    if (done > total) done = total;
    if (style == Style::Lines) {
        const int tenths = int(10LL * done / total);
        for (; tenthsShown < tenths; ++tenthsShown)
            out << "sdlrender: " << (tenthsShown + 1) * 10 << " %" << std::endl;
        return;
    }
    constexpr int width = 40;
    const int percent = int(100LL * done / total);
    if (percent == barShown) return;
    barShown = percent;
    barStarted = true;
    const int filled = int(static_cast<long long>(width) * done / total);
    out << "\rsdlrender: [" << std::string(std::size_t(filled), '#')
        << std::string(std::size_t(width - filled), ' ') << "] " << percent << " %" << std::flush;
}

void RenderProgress::finish() {
    if (style == Style::Bar && barStarted) out << std::endl;
    barStarted = false;
}
