// The reader's in-memory input: reading, peeking, the end, and text placed in front.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/SdlInput.h"

namespace {

// Everything get() delivers until it fails.
std::string drain(SdlInput& in) {
    std::string s;
    char c;
    while (in.get(c)) s += c;
    return s;
}

} // namespace

TEST(SdlInput, ReadsAndPeeksUntilTheEnd) {
    SdlInput in;
    EXPECT_FALSE(in.isPresent());
    in.setText("ab\xff");
    EXPECT_TRUE(in.isPresent());
    char c = 0;
    EXPECT_EQ(in.peek(), 'a');
    EXPECT_EQ(in.peek(), 'a'); // peeking consumes nothing
    ASSERT_TRUE(in.get(c));
    EXPECT_EQ(c, 'a');
    ASSERT_TRUE(in.get(c));
    EXPECT_EQ(in.peek(), 0xff); // a high byte is a character, not the end
    ASSERT_TRUE(in.get(c));
    EXPECT_EQ(c, '\xff');
    EXPECT_EQ(in.peek(), -1);
    EXPECT_FALSE(in.endWasReached()); // only a failed read reaches the end
    EXPECT_FALSE(in.get(c));
    EXPECT_TRUE(in.endWasReached());
    EXPECT_FALSE(in.get(c));
}

TEST(SdlInput, EmptyTextIsPresentButEndsAtOnce) {
    SdlInput in;
    in.setText("");
    EXPECT_TRUE(in.isPresent());
    EXPECT_EQ(in.peek(), -1);
    char c;
    EXPECT_FALSE(in.get(c));
    EXPECT_TRUE(in.endWasReached());
}

TEST(SdlInput, PrependedTextComesBeforeTheUnreadRest) {
    struct Case {
        const char* name;
        std::string text;
        int readFirst; // characters read before prepending
        std::string prepended;
        std::string expected; // what follows
    };
    const Case cases[] = {
        {"in the middle", "abcdef", 2, "XY", "XYcdef"},
        {"at the start", "abc", 0, "XY", "XYabc"},
        {"after the last character", "abc", 3, "XY", "XY"},
        {"empty text changes nothing", "abc", 1, "", "bc"},
        {"NUL bytes survive", "ab", 1, std::string("\0\0", 2), std::string("\0\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdlInput in;
        in.setText(c.text);
        char ch;
        for (int i = 0; i < c.readFirst; ++i) ASSERT_TRUE(in.get(ch));
        in.prepend(c.prepended);
        EXPECT_EQ(drain(in), c.expected);
        EXPECT_TRUE(in.endWasReached());
    }
}

TEST(SdlInput, PrependingNestsAndReopensAnExhaustedInput) {
    SdlInput in;
    in.setText("1234");
    char c;
    ASSERT_TRUE(in.get(c));
    in.prepend("ab");
    ASSERT_TRUE(in.get(c));
    EXPECT_EQ(c, 'a');
    in.prepend("XY"); // a body used inside a body
    EXPECT_EQ(drain(in), "XYb234");

    // A definition used as the very last statement: the end was reached already.
    in.prepend("zz");
    EXPECT_FALSE(in.endWasReached());
    EXPECT_EQ(drain(in), "zz");
    EXPECT_TRUE(in.endWasReached());
}

TEST(SdlInput, SetTextAndClearDropEverything) {
    SdlInput in;
    in.setText("abc");
    in.prepend("XY");
    in.setText("q");
    EXPECT_EQ(drain(in), "q");
    in.setText("fresh"); // a fresh input has not reached its end
    EXPECT_FALSE(in.endWasReached());
    in.clear();
    EXPECT_FALSE(in.isPresent());
    EXPECT_FALSE(in.endWasReached());
    EXPECT_EQ(in.peek(), -1);
}

// Text placed in front where it is reads exactly as a copy would: the characters, the places
// they were written at, and what a capture keeps of them.
TEST(SdlInput, TextPlacedInPlaceReadsAsACopyWould) {
    auto file = std::make_shared<const std::string>("defs.sdl");
    const std::string body = "ab\ncd";
    struct Read {
        std::string text;
        std::vector<int> lines, columns;
        CapturedText captured;
    };
    // After the first character of the file, the body goes in front and the capture starts.
    auto placeBody = [&](SdlInput& in, bool inPlace) {
        in.startCapture();
        const int origin = in.addOrigin(0, -1);
        if (inPlace)
            in.prependInPlace(body, origin, {file, 7, 3});
        else
            in.prepend(body, origin, {file, 7, 3});
    };
    auto readWith = [&](bool inPlace) {
        SdlInput in;
        in.setText("xy\nz", {file, 1, 0});
        char c;
        EXPECT_TRUE(in.get(c));
        placeBody(in, inPlace);
        Read r;
        for (int i = 0; i < 5 && in.get(c); ++i) {
            r.text += c;
            r.lines.push_back(in.lastCharLine());
            r.columns.push_back(in.lastCharColumn());
        }
        r.captured = in.stopCapture();
        r.text += drain(in);
        return r;
    };
    // The tokenizer's way: a line's stretch at a time, each with its place asked before it is
    // consumed.
    struct Stretch {
        std::string text;
        int line, column;
        bool operator==(const Stretch&) const = default;
    };
    auto stretchesWith = [&](bool inPlace) {
        SdlInput in;
        in.setText("xy\nz", {file, 1, 0});
        in.consume(1);
        placeBody(in, inPlace);
        std::vector<Stretch> got;
        for (std::string_view rest; !(rest = in.pending()).empty();) {
            const std::size_t lineFeed = rest.find('\n');
            const std::size_t n = lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1;
            got.push_back({std::string(rest.substr(0, n)), in.pendingLine(), in.pendingColumn(0)});
            if (lineFeed == std::string_view::npos)
                in.consume(n);
            else
                in.consumeLine(n);
        }
        return std::pair(got, in.stopCapture().text);
    };
    const auto copied = stretchesWith(false), inPlace = stretchesWith(true);
    EXPECT_EQ(inPlace.first, copied.first);
    EXPECT_EQ(inPlace.second, copied.second);
    ASSERT_EQ(inPlace.first.size(), 4u);
    EXPECT_EQ(inPlace.first[0], (Stretch{"ab\n", 7, 4}));
    EXPECT_EQ(inPlace.first[1], (Stretch{"cd", 8, 1}));
    EXPECT_EQ(inPlace.second, body + "y\nz");

    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "copied");
        const Read r = readWith(inPlace);
        EXPECT_EQ(r.text, "ab\ncdy\nz");
        EXPECT_EQ(r.lines, (std::vector<int>{7, 7, 8, 8, 8}));
        EXPECT_EQ(r.columns, (std::vector<int>{4, 5, 0, 1, 2}));
        EXPECT_EQ(r.captured.text, body);
        ASSERT_EQ(r.captured.segments.size(), 1u);
        EXPECT_EQ(r.captured.segments[0].offset, 0u);
        EXPECT_EQ(r.captured.segments[0].start.file, file);
        EXPECT_EQ(r.captured.segments[0].start.line, 7);
        EXPECT_EQ(r.captured.segments[0].start.column, 3);
    }
}
