// Opening input files: regular files only, never waiting, and the stream over the descriptor.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"
#include "util/InputFile.h"

namespace {

using testsupport::TempDir;

// Checks which names InputFile opens, how it reports the others, and that its stream reads and
// seeks like an ordinary input stream. The first test builds one of each kind of file in a
// temporary directory and compares status, descriptor and stream. The other two look at size and
// identity, then at positions around a file of about 200 kB.
TEST(InputFile, WhatOpens) {
    TempDir dir;
    const std::string file = dir.write("a.txt", "12 3.5\nrest");
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(file, dir.path() + "/link");
    std::filesystem::create_symlink(fifo, dir.path() + "/fifo-link");
    using S = InputFile::Status;
    struct Case {
        std::string name;
        S status;
    } cases[] = {
        {file, S::Open},
        {dir.path() + "/link", S::Open},
        {dir.path() + "/missing", S::CannotOpen},
        {dir.path(), S::CannotOpen},
        // Opened without waiting for a writer, then refused.
        {fifo, S::NotRegular},
        {dir.path() + "/fifo-link", S::NotRegular},
        {"/dev/zero", S::NotRegular},
        {"/dev/null", S::NotRegular},
    };
    for (const Case& c : cases) {
        InputFile f(c.name);
        EXPECT_EQ(f.status(), c.status) << c.name;
        EXPECT_EQ(f.isOpen(), c.status == S::Open) << c.name;
        // A refused file must look the same to callers as a missing one: no descriptor, and a
        // stream that tests false.
        if (!f.isOpen()) {
            EXPECT_EQ(f.descriptor(), -1) << c.name;
            EXPECT_FALSE(f.stream()) << c.name;
        }
    }
}

TEST(InputFile, SizeAndIdentityAreThoseOfTheFileBehindTheName) {
    TempDir dir;
    const std::string file = dir.write("a.txt", "hello");
    std::filesystem::create_symlink(file, dir.path() + "/link");
    // The second file has the same five bytes as the first, so a differing identity can't come
    // from size or content.
    const InputFile a(file), b(dir.path() + "/link"), other(dir.write("b.txt", "hello"));
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a.identity(), b.identity());
    EXPECT_NE(a.identity(), other.identity());
}

TEST(InputFile, TheStreamReadsNumbersAndSeeks) {
    TempDir dir;
    // Longer than the stream's buffer, so that seeks must drop what it holds.
    std::string content = "12 3.5e2 -7\n";
    content += std::string(200000, 'x') + "end";
    InputFile f(dir.write("a.txt", content));
    std::istream& in = f.stream();
    int a = 0;
    double b = 0, c = 0;
    ASSERT_TRUE(in >> a >> b >> c);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 350);
    EXPECT_EQ(c, -7);
    // The numbers take 2 + 1 + 5 + 1 + 2 = 11 characters, and the newline after -7 is still
    // unread.
    EXPECT_EQ(in.tellg(), std::streampos(11));
    in.seekg(-3, std::ios::end);
    std::string word;
    ASSERT_TRUE(in >> word);
    EXPECT_EQ(word, "end");
    EXPECT_TRUE(in.eof());
    in.clear();
    in.seekg(100000);
    char chunk[150000];
    // Asks for more than is left: the content has 200015 bytes, so 100015 arrive and the read ends
    // with eof and fail set.
    in.read(chunk, sizeof chunk);
    EXPECT_EQ(in.gcount(), std::streamsize(content.size() - 100000));
    EXPECT_EQ(std::string(chunk + in.gcount() - 3, 3), "end");
    // A seek does nothing while the fail bit is set, so it must be cleared first.
    in.clear();
    in.seekg(3);
    EXPECT_EQ(in.get(), '3');
}

} // namespace
