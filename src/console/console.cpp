// Console, prompts, user log and side listing (see console.hpp).
#include "common/ftext.hpp"
#include "console/console.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "common/fortran_format.hpp"

namespace qm {

namespace {

std::string* g_capture = nullptr;
constexpr std::size_t WRITE_BUFFER = std::size_t{64} << 10;  // bytes buffered for the console and a held log
std::istream* g_keyboard = nullptr;
bool g_after_prompt = false;   // the cursor stands behind a prompt
int g_piped = -1;              // input is not a terminal
FILE* g_log_held = nullptr;
std::string g_log_held_name;
int g_log_hold_depth = 0;
FILE* g_side = nullptr;
void (*g_session_end)(int) = nullptr;

[[noreturn]] void end_session(int status) {
    if (g_session_end) g_session_end(status);
    std::exit(status);
}

bool input_is_piped() {
    if (g_piped < 0) g_piped = isatty(STDIN_FILENO) ? 0 : 1;
    return g_piped == 1 || g_keyboard != nullptr;
}

void emit(std::string_view s) {
    if (g_capture) { g_capture->append(s); return; }
    // A console that is a file or a pipe takes reports in large writes (the
    // prompts still flush it); a terminal keeps its own buffering.
    static char buffer[WRITE_BUFFER];
    static const bool sized = !isatty(STDOUT_FILENO) && setvbuf(stdout, buffer, _IOFBF, sizeof buffer) == 0;
    (void)sized;
    std::fwrite(s.data(), 1, s.size(), stdout);
}

// Appends TEXT up to its last non-blank character to OUT, zero bytes as
// blanks.
void append_trimmed(std::string& out, std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && is_text_blank(text[n - 1])) --n;
    const std::size_t start = out.size();
    out.append(text.substr(0, n));
    if (n == 0 || std::memchr(text.data(), '\0', n) == nullptr) return;
    for (std::size_t k = start; k < out.size(); ++k) out[k] = text_char(out[k]);
}

// One line of a file: TEXT trimmed and its line end, in one write. The
// buffer is kept between records.
void file_line(FILE* f, std::string_view text) {
    static std::string line;
    line.clear();
    append_trimmed(line, text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), f);
}

// One console record with its carriage-control character, in one write.
void console_record(char cc, std::string_view text) {
    static std::string s;
    s.clear();
    if (g_after_prompt && input_is_piped()) s += '\n';
    g_after_prompt = false;
    append_trimmed(s, text);
    if (cc == '$') {
        g_after_prompt = true;
        emit(s);
        if (!g_capture) std::fflush(stdout);
    } else {
        s += '\n';
        emit(s);
    }
}

// Once per file name: the two lines of a warning on the console only (the
// user log is the file that could not be opened, or not yet known).
void warn_not_regular(std::string& warned, const std::string& name, std::string_view what) {
    if (warned == name) return;
    warned = name;
    console_record(' ', " **********WARNING**********");
    console_record(' ', " " + name + " is not a regular file: " + std::string(what));
}

std::string g_log_warned;   // the log name last warned about
std::string g_side_warned;  // the side listing name last warned about

// The user log opened for appending, or null (after the warning when the
// name is taken by something that is not a regular file).
FILE* open_user_log(const std::string& name) {
    bool not_regular = false;
    FILE* f = open_regular_file(name, "a", &not_regular);
    if (not_regular) warn_not_regular(g_log_warned, name, "nothing is written to the user log.");
    return f;
}

}  // namespace

FILE* open_regular_file(const std::string& name, const char* mode, bool* not_regular) {
    if (not_regular) *not_regular = false;
    const bool read = mode[0] == 'r', append = mode[0] == 'a';
    // O_NONBLOCK: opening a FIFO must not wait for its other end.
    const int flags = (read ? O_RDONLY : O_WRONLY | O_CREAT | (append ? O_APPEND : 0)) | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(name.c_str(), flags, 0666);
    struct stat st {};
    if (fd < 0) {
        if (not_regular && (errno == ENXIO || errno == EISDIR)) *not_regular = true;  // a FIFO without a reader, a folder
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (not_regular) *not_regular = true;
        return nullptr;
    }
    // A regular file: O_NONBLOCK has no effect on it and stays.
    if (!read && !append && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, read ? "r" : append ? "a" : "w");
    if (!f) ::close(fd);
    return f;
}

std::string user_log_name() {
    if (LROOT <= 0) return std::string();
    std::string root = ROOT_NAME.str().substr(0, static_cast<std::size_t>(LROOT));
    return root + ".LOG";
}

namespace {

// True when the held log is the log of the current name.
bool held_is_current() {
    return g_log_held && g_log_held_name.size() == static_cast<std::size_t>(LROOT) + 4 &&
           g_log_held_name.compare(0, static_cast<std::size_t>(LROOT), ROOT_NAME.raw(),
                                   static_cast<std::size_t>(LROOT)) == 0;
}

// While a hold lasts: the log of the current name, held open (the log of a
// name before it closed); null when it cannot be opened, and the next line
// tries again.
FILE* hold_current_log() {
    if (held_is_current()) return g_log_held;
    if (g_log_held) std::fclose(g_log_held);
    g_log_held_name = user_log_name();
    g_log_held = open_user_log(g_log_held_name);
    // A held log takes a command's whole report (tens of megabytes on a full
    // store): large writes rather than one per page. One log is held at a
    // time, and it is closed before the buffer serves the next.
    static char buffer[WRITE_BUFFER];
    if (g_log_held) setvbuf(g_log_held, buffer, _IOFBF, sizeof buffer);
    return g_log_held;
}

}  // namespace

void USERLOG(std::string_view text) {
    if (LROOT <= 0) return;
    if (g_log_hold_depth > 0) {
        if (FILE* f = hold_current_log()) file_line(f, text);
        return;
    }
    FILE* f = open_user_log(user_log_name());
    if (!f) return;
    file_line(f, text);
    std::fclose(f);
}

void log_hold_begin(bool open_now) {
    if (g_log_hold_depth++ > 0) return;
    if (LROOT <= 0 || !open_now) return;
    hold_current_log();
}

void log_hold_end() {
    if (g_log_hold_depth <= 0) return;
    if (--g_log_hold_depth > 0) return;
    if (g_log_held) std::fclose(g_log_held);
    g_log_held = nullptr;
    g_log_held_name.clear();
}

void WRITE_OUT(std::string_view text) {
    console_record(' ', text);
    USERLOG(text);
}

void WRITE_OUT_CR(int n) {
    for (int k = 0; k < n; ++k) WRITE_OUT("");
}

void WARNING(std::string_view text) {
    WRITE_OUT(" **********WARNING**********");
    WRITE_OUT(text);
}

void SET_PROMPT(std::string_view text) {
    std::string t(text.substr(0, text.size() < 80 ? text.size() : 80));
    t = fmt::trim_right(t);
    if (t.empty()) t = " ";
    PROMPT.assign(t);
    console_record('$', t);
}

std::string default_prompt_text() {
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::time_t now = std::time(nullptr);
    std::tm lt{};
    localtime_r(&now, &lt);
    return fmt::I(lt.tm_mday, 2, 2) + "-" + months[lt.tm_mon] + "-" +
           fmt::I(lt.tm_year % 100, 2, 2) + ":" + fmt::I(lt.tm_hour, 2, 2) + ":" +
           fmt::I(lt.tm_min, 2, 2) + ":Quillmarker>";
}

void SET_PROMPT_DEFAULT() { SET_PROMPT(default_prompt_text()); }

void GET_COMMAND_DOS(std::string& line) {
    line = INLINE.str();
    line.resize(255, ' ');
    for (std::size_t k = 0; k < 80; ++k)
        if (line[k] >= 'a' && line[k] <= 'z') line[k] = static_cast<char>(line[k] - 'a' + 'A');
    USERLOG(PROMPT.trimmed() + fmt::trim_right(line));
}

void WRITE_HEADER(int mode) {
    static const char* const header[3] = {"  CIF utility program ", " Quillmarker developers ",
                                    " VERSION OF 04-DEC-2016"};
    if (mode == 1) {
        for (int k = 0; k < 3; ++k) CONSOLE_OUT("");
        for (int k = 0; k < 3; ++k) {
            std::string t(header[k]);
            t.resize(25, ' ');
            CONSOLE_OUT(fmt::X(19) + t);
        }
        for (int k = 0; k < 3; ++k) CONSOLE_OUT("");
    } else {
        WRITE_OUT_CR(2);
        for (int k = 0; k < 3; ++k) USERLOG(fmt::X(20) + fmt::trim_right(header[k]));
        WRITE_OUT_CR(2);
    }
}

void CONVERT(Text80& text) {
    for (std::size_t k = 1; k <= 80; ++k) {
        char c = text(k);
        if (c >= 'a' && c <= 'z') text(k) = static_cast<char>(c - 'a' + 'A');
    }
}

void CONSOLE_OUT(std::string_view text) { console_record(' ', text); }

void CONSOLE_PROMPT(std::string_view text) {
    // The question keeps its trailing blank on the screen.
    std::string s;
    if (g_after_prompt && input_is_piped()) s += '\n';
    for (char c : text) s += text_char(c);
    g_after_prompt = true;
    emit(s);
    if (!g_capture) std::fflush(stdout);
}

namespace {
std::map<int, FILE*> g_channels;
}  // namespace

bool open_log_channel() {
    log_hold_begin();
    if (g_log_held) return true;
    log_hold_end();
    return false;
}

void close_log_channel() { log_hold_end(); }

void CHANNEL_OUT(int unit, std::string_view text) {
    if (unit == CONSOLE_UNIT) { CONSOLE_OUT(text); return; }
    if (unit == LOG_UNIT) {
        if (g_log_held) file_line(g_log_held, text);
        return;
    }
    FILE* f = channel_file(unit);
    if (!f) return;
    file_line(f, text);
}

void CHANNEL_OUT_LINES(int unit, std::string_view lines) {
    if (lines.empty()) return;
    if (unit == CONSOLE_UNIT) {
        if (g_after_prompt && input_is_piped()) emit("\n");
        g_after_prompt = false;
        emit(lines);
        return;
    }
    FILE* f = unit == LOG_UNIT ? g_log_held : channel_file(unit);
    if (f) std::fwrite(lines.data(), 1, lines.size(), f);
}

bool channel_open(int unit, const std::string& name, const char* mode) {
    channel_close(unit);
    if (mode[0] == 'r') {
        struct stat st {};
        if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    }
    FILE* f = std::fopen(name.c_str(), mode);
    if (!f) return false;
    g_channels[unit] = f;
    return true;
}

bool channel_open_regular(int unit, const std::string& name, const char* mode, bool& not_regular) {
    channel_close(unit);
    FILE* f = open_regular_file(name, mode, &not_regular);
    if (!f) return false;
    g_channels[unit] = f;
    return true;
}

void channel_close(int unit) {
    auto it = g_channels.find(unit);
    if (it == g_channels.end()) return;
    std::fclose(it->second);
    g_channels.erase(it);
}

bool channel_put(int unit, std::string_view line) {
    FILE* f = channel_file(unit);
    if (!f) return false;
    std::string s(line);
    blank_zero_bytes(s);
    s += '\n';
    std::fwrite(s.data(), 1, s.size(), f);
    return std::ferror(f) == 0;
}

bool channel_close_checked(int unit) {
    auto it = g_channels.find(unit);
    if (it == g_channels.end()) return false;
    FILE* f = it->second;
    g_channels.erase(it);
    const bool ok = std::fflush(f) == 0 && std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

FILE* channel_file(int unit) {
    auto it = g_channels.find(unit);
    return it == g_channels.end() ? nullptr : it->second;
}

bool read_keyboard(std::string& line) {
    std::istream& in = g_keyboard ? *g_keyboard : std::cin;
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void end_console() {
    // A piped session whose last record was a prompt gets its line end, so the
    // console text ends like every other record.
    if (g_after_prompt && input_is_piped()) emit("\n");
    g_after_prompt = false;
    if (!g_capture) std::fflush(stdout);
}

std::string read_keyboard_or_exit() {
    std::string line;
    if (!read_keyboard(line)) {
        // The cursor stands behind the question that got no answer, at a
        // terminal too: a line end, so that the shell's prompt that follows
        // starts a line of its own.
        if (g_after_prompt) emit("\n");
        g_after_prompt = false;
        end_console();
        end_session(0);
    }
    return line;
}

void set_keyboard(std::istream* in) { g_keyboard = in; }
void set_session_end(void (*end)(int status)) { g_session_end = end; }
void capture_console(std::string* sink) { g_capture = sink; g_after_prompt = false; }

void SIDE_LISTING(std::string_view text) {
    if (!g_side) {
        bool not_regular = false;
        g_side = open_regular_file(SIDE_LISTING_NAME, "w", &not_regular);
        if (not_regular) warn_not_regular(g_side_warned, SIDE_LISTING_NAME, "the side listing is not written.");
        if (!g_side) return;
    }
    // Each record reaches the file as it is made, so that a run stopped by
    // a signal leaves the listing up to its last record.
    file_line(g_side, text);
    std::fflush(g_side);
}

void FATAL_STOP(std::string_view text) {
    WRITE_OUT(text);
    SIDE_LISTING(text);
    close_side_listing();
    end_console();
    end_session(1);
}

void close_side_listing() {
    if (g_side) std::fclose(g_side);
    g_side = nullptr;
}

}  // namespace qm
