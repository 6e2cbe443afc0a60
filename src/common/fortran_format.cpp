// Fortran edit descriptors and typed-answer reads (see fortran_format.hpp).
#include "common/fortran_format.hpp"
#include "common/ftext.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qm::fmt {

std::string trim_right(std::string_view s) {
    std::size_t e = s.find_last_not_of(" \0", std::string_view::npos, 2);
    if (e == std::string_view::npos) return std::string();
    std::string r(s.substr(0, e + 1));
    blank_zero_bytes(r);
    return r;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

namespace {

// Reads one numeric field of a formatted read: blanks (and tabs) ignored, an
// empty field is 0. The number is an optional sign, digits with at most one
// point, and an optional exponent: a letter E, D or Q with an optionally
// signed integer, or a signed integer alone (1.5+3). A mantissa without
// digits reads as 0, as gfortran reads it (-0 for "-.", +0 for a sign
// alone). Infinity and NaN texts are not taken: a typed answer holding them
// is unreadable.
bool read_field(std::string_view f, float& out) {
    std::string t;
    for (char c : f) if (c != ' ' && c != '\t') t += c;
    std::size_t i = 0, n = t.size();
    if (n == 0) { out = 0.0f; return true; }
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') { neg = t[i] == '-'; ++i; }
    std::string mant;
    bool point = false;
    int digits = 0;
    for (; i < n; ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') { mant += c; ++digits; }
        else if (c == '.' && !point) { mant += c; point = true; }
        else break;
    }
    std::string expo;
    if (i < n) {
        char c = t[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') ++i;
        else if (c != '+' && c != '-') return false;
        if (i < n && (t[i] == '+' || t[i] == '-')) expo += t[i++];
        int edigits = 0;
        for (; i < n && t[i] >= '0' && t[i] <= '9'; ++i) { expo += t[i]; ++edigits; }
        if (edigits == 0 || i != n) return false;
    }
    // A sign alone reads as +0, a signed point as -0, as gfortran reads them.
    if (digits == 0) { out = neg && point ? -0.0f : 0.0f; return true; }
    std::string num = (neg ? "-" : "") + mant;
    if (!expo.empty()) {
        // Keep the exponent within what strtof can take without overflowing
        // the integer; the value is then zero or infinite anyway.
        long e = std::strtol(expo.c_str(), nullptr, 10);
        if (e > 9999) e = 9999;
        if (e < -9999) e = -9999;
        num += "e" + std::to_string(e);
    }
    out = std::strtof(num.c_str(), nullptr);
    return true;
}

}  // namespace

bool read_fixed_reals(std::string_view text, int count, int width, float* out) {
    std::size_t pos = 0;
    for (int k = 0; k < count; ++k) {
        std::string field;
        std::size_t n = 0;
        while (n < static_cast<std::size_t>(width) && pos < text.size()) {
            char c = text[pos++];
            ++n;
            if (c == ',') break;
            field += c;
        }
        if (!read_field(field, out[k])) return false;
    }
    return true;
}

std::vector<std::string> free_items(std::string_view text) {
    std::vector<std::string> items;
    std::size_t i = 0, n = text.size();
    auto sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= n) break;
        char c = text[i];
        if (c == '/') break;
        if (c == ',') { ++i; continue; }
        std::string item;
        if (c == '\'' || c == '"') {
            char q = c;
            ++i;
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) { item += q; i += 2; continue; }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && !sep(text[i]) && text[i] != '/') item += text[i++];
        }
        items.push_back(item);
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < n && text[i] == ',') ++i;
    }
    return items;
}

std::string first_free_item(std::string_view text, bool slash_ends) {
    std::size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    // A leading comma is a null value: no item.
    if (i >= n || text[i] == ',') return std::string();
    char c = text[i];
    if (c == '/' && slash_ends) return std::string();
    std::string item;
    if (c == '\'' || c == '"') {
        // Quoted: up to the closing quote; a doubled quote stands for one.
        ++i;
        while (i < n) {
            if (text[i] == c) {
                if (i + 1 < n && text[i + 1] == c) { item += c; i += 2; continue; }
                break;
            }
            item += text[i++];
        }
        return item;
    }
    while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != ',' && !(slash_ends && text[i] == '/'))
        item += text[i++];
    return item;
}

namespace {
// A whole item as a 32-bit integer: optional sign and digits only.
bool parse_int32(std::string_view item, int& out) {
    std::string s(item);
    std::size_t k = 0;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k == s.size()) return false;
    for (std::size_t j = k; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return false;
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<int>(v);
    return true;
}
bool item_end(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }
}  // namespace

bool read_free_int(std::string_view text, int& out) {
    std::size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Nothing, a slash (end of the list) or a null value: no number.
    if (i >= n || text[i] == '/' || text[i] == ',') return false;
    std::size_t b = i;
    while (i < n && !item_end(text[i])) ++i;
    return parse_int32(text.substr(b, i - b), out);
}

bool read_free_int_list(std::string_view text, int32_t* out, int max) {
    std::size_t i = 0, n = text.size();
    auto skip_blanks = [&] { while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i; };
    int k = 0;
    skip_blanks();
    while (i < n && k < max && text[i] != '/') {
        if (text[i] == ',') {
            // A comma with no item before it: a null value.
            ++k;
            ++i;
            skip_blanks();
            continue;
        }
        std::size_t b = i;
        while (i < n && !item_end(text[i])) ++i;
        int v = 0;
        if (!parse_int32(text.substr(b, i - b), v)) return false;
        out[k++] = v;
        skip_blanks();
        if (i < n && text[i] == ',') {
            ++i;
            skip_blanks();
        }
    }
    return true;
}

int read_free_reals(std::string_view text, float* out, int max, bool* ok) {
    std::vector<std::string> it = free_items(text);
    int n = 0;
    if (ok) *ok = true;
    for (const std::string& s : it) {
        if (n >= max) break;
        float v;
        if (!read_field(s, v)) { if (ok) *ok = false; break; }
        out[n++] = v;
    }
    return n;
}

}  // namespace qm::fmt
