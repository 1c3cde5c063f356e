// Watching what a stream prints: its text still goes where it went, and every line is handed
// to a function as it ends (a last line without its end when the tap is removed).
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

class LineTap : public std::streambuf {
public:
    LineTap(std::ostream& s, std::function<void(const std::string&)> onLine_)
        : stream(s), target(s.rdbuf()), onLine(std::move(onLine_)) {
        s.rdbuf(this);
    }
    ~LineTap() override {
        stream.rdbuf(target);
        if (!line.empty()) onLine(line);
    }
    LineTap(const LineTap&) = delete;
    LineTap& operator=(const LineTap&) = delete;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        take(traits_type::to_char_type(c));
        return target->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) take(s[i]);
        return target->sputn(s, n);
    }
    int sync() override { return target->pubsync(); }

private:
    void take(char c) {
        if (c != '\n') {
            line += c;
            return;
        }
        onLine(line);
        line.clear();
    }

    std::ostream& stream;
    std::streambuf* target;
    std::function<void(const std::string&)> onLine;
    std::string line;
};
