// Temporary directories, file reading and child processes for tests.
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {

// Gives tests a private directory on disk and runs programs as shell children whose exit status
// and output come back together. runViewer builds on both: it writes a session script into the
// caller's TempDir, then hands it to runCommand, which bounds the whole session in time. The
// TempDir must outlive any command that uses its files, since its destructor deletes the tree.
TempDir::TempDir() {
    std::random_device rd;
    namespace fs = std::filesystem;
    // create_directories returns false for a directory that already exists, so a name clash draws
    // another number; a real failure throws and so ends the loop.
    for (;;) {
        fs::path p = fs::current_path() / ("tmp-" + std::to_string(rd()));
        if (fs::create_directories(p)) {
            dir = p.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    std::string full = dir + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full;
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CommandResult runCommand(const std::string& command, int timeoutSeconds) {
    CommandResult result;
    std::string quoted;
    // Within single quotes only the quote itself is special: it's becomes it'\''s, which closes,
    // escapes and reopens the quoting.
    for (char c : command) quoted += (c == '\'' ? std::string("'\\''") : std::string(1, c));
    // The child gets a termination signal at the limit and, if it is still running 5 seconds
    // later, a kill.
    std::string wrapped =
        "timeout -k 5 " + std::to_string(timeoutSeconds) + " sh -c '" + quoted + "' 2>&1";
    FILE* pipe = popen(wrapped.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) result.output.append(buf.data(), n);
    // The pipe is read to its end first, so a child with much output can't block while pclose
    // waits for it.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandResult runViewer(const TempDir& dir, const std::string& arguments, const std::string& keys,
                        int timeoutSeconds) {
    // For drag:3:10,20:30,40 the expansions give b=3, f=10,20 and t=30,40. n numbers the
    // snapshots, so the first T waits for snapshot0.bmp.
    dir.write(
        "session.sh",
        "cd '" + dir.path() +
            "' || exit 91\n"
            "'" SDLVIEW_BIN "' " +
            arguments +
            " > viewer.txt 2>&1 &\n"
            "pid=$!\n"
            // Only a mapped window can take the focus: a window found before it is mapped
            // refuses it, and the keys would go nowhere (seen on a loaded machine).
            "wid=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid --name "
            "'Viewing an SDL-scene' | head -n 1)\n"
            "if [ -z \"$wid\" ]; then kill $pid; echo 'no window'; exit 90; fi\n"
            "i=0\n"
            "until xdotool windowfocus --sync $wid 2>/dev/null || [ $i -ge 100 ]; do\n"
            "  sleep 0.1; i=$((i+1)); done\n"
            "n=0\n"
            "for k in " +
            keys +
            "; do\n"
            "  case $k in\n"
            "  wait:*) i=0; while ! grep -q \"${k#wait:}\" viewer.txt && [ $i -lt 1200 ]; do\n"
            "      sleep 0.1; i=$((i+1)); done ;;\n"
            "  exec:*) sh \"${k#exec:}\" ;;\n"
            "  click:*) sleep 0.5; p=${k#click:}\n"
            "      xdotool mousemove --window $wid ${p%,*} ${p#*,} click 1 ;;\n"
            "  drag:*) sleep 0.5; b=${k#drag:}; b=${b%%:*}; r=${k#drag:*:}; f=${r%%:*}; t=${r#*:}\n"
            "      xdotool mousemove --window $wid ${f%,*} ${f#*,} mousedown $b \\\n"
            "          mousemove --window $wid ${t%,*} ${t#*,} mouseup $b ;;\n"
            "  *) sleep 0.5; xdotool key $k ;;\n"
            "  esac\n"
            "  if [ $k = T ]; then i=0\n"
            "    while [ ! -s snapshot$n.bmp ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
            "    n=$((n+1))\n"
            "  fi\n"
            "done\n"
            "wait $pid\n"
            "echo \"status=$?\"\n"
            "cat viewer.txt\n");
    return runCommand("xvfb-run -a -s '-screen 0 640x480x24' sh '" + dir.path() + "/session.sh'",
                      timeoutSeconds);
}

} // namespace testsupport
