// Tokens and numbers of the mesh text formats.
#include "objects/MeshTextReader.h"

#include <charconv>
#include <cmath>

namespace {
// A fixed set of six characters, so the locale has no say in where tokens end.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

InputFile::Status MeshTextReader::open(const std::string& name) {
    // An empty window (pos == end) makes the first read call refill().
    pos = end = 0;
    ended = false;
    consumed = 0;
    lineCounter = tokenLine = 1;
    why = Failure::None;
    return in.open(name);
}

bool MeshTextReader::refill() {
    // After the end or a read error the file is not read again.
    if (ended) return false;
    const long n = in.read(buffer.data(), buffer.size());
    if (n <= 0) {
        ended = true;
        if (n < 0) why = Failure::ReadError;
        return false;
    }
    pos = 0;
    end = std::size_t(n);
    return true;
}

bool MeshTextReader::atEnd() {
    for (;;) {
        while (pos < end && isSpace(buffer[pos])) {
            // Lines are counted here alone, because tokens stop before white space.
            if (buffer[pos] == '\n') ++lineCounter;
            ++pos;
            ++consumed;
        }
        if (pos < end) return false;
        if (!refill()) {
            tokenLine = lineCounter;
            return true;
        }
    }
}

bool MeshTextReader::nextToken() {
    // A failure sticks until open(), so later reads fail too and failure() keeps the first reason.
    if (why != Failure::None) return false;
    if (atEnd()) {
        if (why == Failure::None) why = Failure::EndOfFile;
        return false;
    }
    tokenLine = lineCounter;
    token.clear();
    for (;;) {
        while (pos < end && !isSpace(buffer[pos])) {
            if (token.size() == MAX_TOKEN) {
                why = Failure::NotANumber; // longer than any number's text
                return false;
            }
            token.push_back(buffer[pos++]);
            ++consumed;
        }
        // Characters left mean white space ended the token. Otherwise it may go on in the next
        // buffer: "12" then "34" gives "1234". The end of the file also completes it.
        if (pos < end || !refill()) break;
    }
    // Without this, a number cut short by a read error would pass as whole.
    if (why == Failure::ReadError) return false;
    return true;
}

bool MeshTextReader::readInteger(std::int64_t& value) {
    if (!nextToken()) return false;
    const char* b = token.data();
    const char* e = b + token.size();
    if (b != e && *b == '+') ++b; // from_chars takes a minus sign only
    // A minus counts as the sign only at the token's start, so "+-5" is no integer.
    const char* digits = b != e && *b == '-' && b == token.data() ? b + 1 : b;
    bool wellFormed = digits != e;
    // from_chars alone would accept the "12" of "12x".
    for (const char* c = digits; c != e; ++c) wellFormed = wellFormed && *c >= '0' && *c <= '9';
    if (!wellFormed) {
        why = Failure::NotAnInteger;
        return false;
    }
    if (std::from_chars(b, e, value).ec != std::errc()) {
        why = Failure::OutOfRange;
        return false;
    }
    return true;
}

bool MeshTextReader::readNumber(double& value) {
    if (!nextToken()) return false;
    const char* b = token.data();
    const char* e = b + token.size();
    if (b != e && *b == '+') {
        ++b; // from_chars takes a minus sign only
        // Empties the text of "+-5", which then ends as NotANumber.
        if (b != e && *b == '-') b = e;
    }
    // Decimal text only: from_chars would also take "inf", "nan" and "infinity".
    bool decimal = b != e;
    for (const char* c = b; c != e; ++c) {
        const char ch = *c;
        decimal = decimal && ((ch >= '0' && ch <= '9') || ch == '.' || ch == 'e' || ch == 'E' ||
                              ch == '-' || ch == '+');
    }
    const auto r = decimal ? std::from_chars(b, e, value, std::chars_format::general)
                           : std::from_chars_result{b, std::errc::invalid_argument};
    // The whole token must be a number to be out of range: "1e999" is, "1e999-" is NotANumber.
    if (r.ec == std::errc::result_out_of_range && r.ptr == e) {
        why = Failure::OutOfRange;
        return false;
    }
    // "1.5-2" passes the character check, but parsing stops at the minus, short of e.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(value)) {
        why = Failure::NotANumber;
        return false;
    }
    return true;
}
