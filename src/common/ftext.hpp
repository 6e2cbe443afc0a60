// Fixed-length texts of N bytes, as the records hold them: zero bytes until
// first written, blank-padded when written; a zero byte reads as a blank.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qm {

// A character of a fixed text as it reads: a zero byte (never written) is a
// blank.
constexpr char text_char(char c) { return c == '\0' ? ' ' : c; }
// True for a blank or a zero byte: what pads a fixed text, and what ends a
// name or a number read from one.
constexpr bool is_text_blank(char c) { return c == ' ' || c == '\0'; }
// The characters of S as they read (text_char of each).
inline void blank_zero_bytes(std::string& s) {
    for (char& c : s) c = text_char(c);
}

template <std::size_t N>
class FText {
public:
    static constexpr std::size_t length = N;

    // Writes s into the field: cut to N characters, blank-padded.
    void assign(std::string_view s) {
        std::size_t n = s.size() < N ? s.size() : N;
        if (n > 0) std::memmove(data_, s.data(), n);
        if (n < N) std::memset(data_ + n, ' ', N - n);
    }
    FText& operator=(std::string_view s) { assign(s); return *this; }
    // Sets the field to blanks.
    void blank() { std::memset(data_, ' ', N); }
    // Back to the never-written state (zero bytes).
    void zero() { for (std::size_t k = 0; k < N; ++k) data_[k] = '\0'; }

    // The whole field, N characters, zero bytes shown as blanks.
    std::string str() const {
        std::string s(data_, N);
        blank_zero_bytes(s);
        return s;
    }
    // The field up to its last non-blank character (zero bytes count as blanks).
    std::string trimmed() const {
        std::string s = str();
        std::size_t e = s.find_last_not_of(' ');
        return e == std::string::npos ? std::string() : s.substr(0, e + 1);
    }
    // Position of the last non-blank character (0 when blank).
    std::size_t len_trim() const { return trimmed().size(); }
    bool is_blank() const {
        for (std::size_t k = 0; k < N; ++k) if (!is_text_blank(data_[k])) return false;
        return true;
    }
    // 1-based character access.
    char& operator()(std::size_t i) { return data_[i - 1]; }
    char operator()(std::size_t i) const { return text_char(data_[i - 1]); }
    bool operator==(std::string_view s) const { return str() == padded(s); }
    // The same text as field O (zero bytes count as blanks), without copies.
    bool same(const FText& o) const {
        for (std::size_t k = 0; k < N; ++k)
            if (text_char(data_[k]) != text_char(o.data_[k])) return false;
        return true;
    }
    const char* raw() const { return data_; }

private:
    static std::string padded(std::string_view s) {
        std::string r(s.substr(0, s.size() < N ? s.size() : N));
        r.resize(N, ' ');
        return r;
    }
    char data_[N] = {};
};

}  // namespace qm
