// Escaping and cutting text for messages.
#include "util/ShownText.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i] of a character a terminal shows as
// it is, or 0.
std::size_t printableSequence(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t n;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not well formed.
    const char32_t least = n == 2 ? 0x80 : (n == 3 ? 0x800 : 0x10000);
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    // C1 controls (a terminal may take U+009B as the start of a command), and the marks that
    // reorder the text around them.
    if (code < 0xA0) return 0;
    if (code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
        (code >= 0x2066 && code <= 0x2069))
        return 0;
    return n;
}

} // namespace

std::string shownText(std::string_view text, std::size_t maxCharacters) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() < 64 ? text.size() : 64);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (characters == maxCharacters) {
            out += "\u2026";
            break;
        }
        ++characters;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++i;
        } else if (const std::size_t n = printableSequence(text, i)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        }
    }
    return out;
}
