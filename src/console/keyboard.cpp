// The keyboard reader: typed lines from standard input, or from the stream a
// test sets (see console.hpp).
#include <unistd.h>

#include <iostream>
#include <istream>
#include <string>

#include "console/console.hpp"
#include "console/console_layer.hpp"

namespace qm {

namespace {

std::istream* g_keyboard = nullptr;  // where lines come from (null: standard input)
int g_piped = -1;                    // input is not a terminal (-1: not yet found)

}  // namespace

bool input_is_piped() {
    if (g_piped < 0) g_piped = isatty(STDIN_FILENO) ? 0 : 1;
    return g_piped == 1 || g_keyboard != nullptr;
}

bool read_keyboard(std::string& line) {
    release_console();
    std::istream& in = g_keyboard ? *g_keyboard : std::cin;
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string read_keyboard_or_exit() {
    std::string line;
    if (!read_keyboard(line)) end_at_end_of_input();
    return line;
}

void set_keyboard(std::istream* in) { g_keyboard = in; }
}  // namespace qm
