// Reading the viewer's arguments; the text of --help.
#include "app/ViewerCommandLine.h"

#include <charconv>
#include <ostream>
#include <thread>

namespace {
// As the batch renderer allows.
constexpr int MAX_THREADS = 256;

// Accepts only text that is a number from end to end: "8" passes, while "8x", "+8", " 8" and an
// empty text fail, as do 0, 257 and values too big for an int. On failure threads keeps its old
// value.
bool readThreads(const std::string& text, int& threads) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    if (r.ec != std::errc() || r.ptr != end || value < 1 || value > MAX_THREADS) return false;
    threads = value;
    return true;
}
} // namespace

// Options and the scene file may come in any order, and a later --threads replaces an earlier one.
// Reading stops at the first error or request for help, with the arguments before it already
// stored in line. Without a file argument, line.sceneFile keeps what the caller put there; the
// same holds for watch.
ViewerStart parseViewerCommandLine(int argc, const char* const* argv, ViewerCommandLine& line,
                                   std::ostream& out, std::ostream& err) {
    const unsigned cores = std::thread::hardware_concurrency();
    // The default is set before the loop so that --threads can override it. A core count of 0
    // means unknown and gives one thread; 300 cores give 256.
    line.threads = cores == 0 ? 1 : int(cores < unsigned(MAX_THREADS) ? cores : MAX_THREADS);
    bool fileGiven = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" or an empty argument counts as a file name, and after "--" so does anything
        // else, which lets a scene be called "-x.sdl".
        const bool option = !optionsEnded && a.size() > 1 && a[0] == '-';
        if (!option) {
            // The first file name wins; further ones are passed over without a message.
            if (!fileGiven) line.sceneFile = a;
            fileGiven = true;
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            out << viewerHelp();
            // Help ends the reading at once, so "--help --bogus" succeeds where "--bogus --help"
            // is an error.
            return ViewerStart::Help;
        } else if (a == "--watch") {
            line.watch = true;
        } else if (a == "--threads" || a.rfind("--threads=", 0) == 0) {
            // Both spellings, "--threads 4" and "--threads=4", leave their number here for one
            // common check.
            std::string value;
            if (a == "--threads") {
                if (i + 1 >= argc) {
                    err << "sdlview -> --threads needs a number of threads (see --help)."
                        << std::endl;
                    return ViewerStart::Error;
                }
                // Takes the next argument whatever it looks like and skips it in the loop: in
                // "--threads --watch" the value is "--watch", which readThreads refuses.
                value = argv[++i];
            } else {
                // The prefix "--threads=" is 10 characters long; with nothing after it the value
                // is empty and is refused below.
                value = a.substr(10);
            }
            if (!readThreads(value, line.threads)) {
                err << "sdlview -> --threads takes a whole number from 1 to " << MAX_THREADS << " ["
                    << value << "]." << std::endl;
                return ViewerStart::Error;
            }
        } else {
            err << "sdlview -> unknown option [" << a << "] (see --help)." << std::endl;
            return ViewerStart::Error;
        }
    }
    return ViewerStart::Run;
}

// The text is fixed and not built from the parser: the limit of 256 repeats MAX_THREADS, and a new
// option or default has to be entered here by hand. In the raw string line breaks and spaces count
// as typed, and a closing parenthesis directly followed by a double quote would end it.
std::string viewerHelp() {
    return R"(Shows an SDL scene with OpenGL and ray-traces it on request.

usage: sdlview [--threads N] [--watch] [scene.sdl]

  scene.sdl      the scene file (default: scene.sdl in the working directory)
  --threads N    trace with N threads (1 to 256; default: every core of the machine);
                 1 traces on the window's thread with the one random sequence
  --watch        read the scene again when it or a file it names changes
  -h, --help     this text

Camera and window (the window needs the keyboard focus):
  left / right         turn (yaw; also rolls while banking is on)
  up / down            pitch
  Page Up / Page Down  roll
  F1..F6               move the eye along x, y, z (- / +), looking at the same point
  F7..F12              slide along the camera's right, up and backward axes (- / +)
  v V / a A            view angle / aspect ratio smaller / larger
  n N / f F            near / far plane closer / farther
  z Z                  halve / double the slide and rotation steps
  y Y                  banking off / on
  M m                  fly forward / stop flying
  C c                  repeat the last camera motion / stop
  0                    the camera where the scene started it
  q                    print the camera as scene statements (EYEPOINT, VIEWPOINT,
                       UPDIRECTION, VIEWANGLE) and take on exactly the camera they give
  l L / s S            lighting off / on; flat / smooth shading
  E e                  accumulation-buffer anti-aliasing on / off
  X x                  full screen / back to the window
  T t                  save the window as snapshot0.bmp, snapshot1.bmp, ...
  Q                    read the scene file again, keeping the camera (a file that does not
                       read cleanly leaves the scene on show)
  Esc                  quit

Ray tracing:
  R r                  ray tracing on / off
  o O                  coarse-to-fine tracing on / off (passes at block 16, 8, ... down to
                       the block size; a key or a camera move starts again)
  + -                  block size doubled / halved
  D d                  shadows on / off
  H h                  area-light shadows / simple shadow feelers
  B b                  bundles of 30 and nine rays per block / of 10 and five rays per block
  U u                  several rays per block on / off
  G g                  jittered anti-aliasing rays on / off
  I i                  rescale an over-bright picture on / off
  P p                  rescaling target + / - 0.1
  K k                  show the eye position on / off
  W w                  record and draw surface normals on / off
  J j                  record and draw ray paths on / off
  space                forget the picked ray tree

Mouse:
  left click           print the ray tree of that pixel and draw it over the picture
  left drag            turn the camera about the look point (orbit)
  right drag           move the camera towards (up) / away from (down) the look point
)";
}
