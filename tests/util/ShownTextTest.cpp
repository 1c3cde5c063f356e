// Text from files in messages: control bytes escaped, long tokens cut, printable text kept.
#include <gtest/gtest.h>

#include <string>

#include "util/ShownText.h"

TEST(ShownText, EscapesWhatATerminalWouldObey) {
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"SPHERE", "SPHERE"},
        {"a b~", "a b~"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\r\n\x7f", "\\x09\\x0d\\x0a\\x7f"},
        {"K\xc3\xbc"
         "che",
         "K\xc3\xbc"
         "che"},                                  // UTF-8 stays
        {"\xe2\x82\xac", "\xe2\x82\xac"},         // a three-byte character
        {"\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"}, // and a four-byte one
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"}, // a C1 control (CSI)
        {"ab\xe2\x80\xae"
         "cd",
         "ab\\xe2\\x80\\xaecd"},             // right-to-left override
        {"\xc3", "\\xc3"},                   // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf"},          // an overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // a surrogate
        {"\xff", "\\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(shownToken(c.text), c.shown) << c.shown;
}

TEST(ShownText, LongTokensAreCutAfterFortyCharacters) {
    const std::string forty(40, 'x');
    EXPECT_EQ(shownToken(forty), forty);
    EXPECT_EQ(shownToken(forty + "y"), forty + "\u2026");
    EXPECT_EQ(shownToken(std::string(100000, 'z')), std::string(40, 'z') + "\u2026");
    // Characters, not bytes: an escaped byte and a two-byte character count once.
    const std::string mixed = std::string(38, 'a') + "\x1b\xc3\xa9"
                                                     "b";
    EXPECT_EQ(shownToken(mixed), std::string(38, 'a') + "\\x1b\xc3\xa9\u2026");
    // File names are cut only far beyond what a file system opens.
    const std::string path = std::string(200, 'd') + "/scene.sdl";
    EXPECT_EQ(shownFileName(path), path);
    EXPECT_EQ(shownFileName(std::string(5000, 'p')).size(), 4096u + 3);
}
