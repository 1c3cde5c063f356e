// Context lines and counts of the scene's reading for the batch renderer.
#include "render/ReadReport.h"

#include <ostream>

#include "util/ShownText.h"

// Prints each reported problem at once, apart from an outermost file that can't be read, and keeps
// counts and short texts from which the summary is built after the reading. A fatal problem is
// printed too, but sets only the flag and the place where the reading ended; it enters neither the
// counts nor the summary.
std::string ReadReport::placeOf(const SourcePosition& p) {
    return placeText(p);
}

void ReadReport::problem(const ReadProblem& p) {
    // The outermost file that cannot be read: the renderer's last line names it.
    if (p.kind == ProblemKind::Stop && p.where.line == 0) return;
    const std::string place = placeOf(p.where);
    std::string line = place + ": ";
    if (p.kind == ProblemKind::Warning) line += "warning: ";
    line += p.brief;
    // The end of the input is no token to show.
    if (!p.token.empty() && p.token != " ") line += " \"" + shownToken(p.token) + "\"";
    err << line << '\n';
    for (const Expansion& e : p.expansions)
        err << placeOf(e.usedAt) << ": note: in DEF " << shownToken(e.definition) << " used here\n";
    err.flush();

    switch (p.kind) {
    case ProblemKind::Fatal:
        fatal = true;
        fatalAt = shownFileName(p.where.file) + " line " + std::to_string(p.where.line);
        return;
    case ProblemKind::Warning:
        ++warningCount;
        break;
    case ProblemKind::Stop:
    case ProblemKind::Error:
        ++problemCount;
        break;
    }
    items.push_back(p.brief + " at " + place);
}

std::string ReadReport::summary() const {
    if (items.empty()) return "";
    auto counted = [](int n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    std::string text;
    if (problemCount > 0) text = counted(problemCount, "problem");
    if (warningCount > 0) text += (text.empty() ? "" : " and ") + counted(warningCount, "warning");
    // Every stored item has raised one of the two counts, so the text already starts with a number
    // here.
    text += " while reading: ";
    // Further items are only counted: with five, three are spelled out and the text ends in "; and
    // 2 more".
    constexpr std::size_t shown = 3;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i)
        text += (i > 0 ? "; " : "") + items[i];
    if (items.size() > shown) text += "; and " + std::to_string(items.size() - shown) + " more";
    return text;
}
