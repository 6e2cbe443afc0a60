// Console, prompts, user log and side listing (see console.hpp).
#include "common/ftext.hpp"
#include "console/console.hpp"
#include "console/console_layer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/fortran_format.hpp"

namespace qm {

namespace {

std::string* g_capture = nullptr;
constexpr std::size_t WRITE_BUFFER = std::size_t{64} << 10;  // bytes buffered for the console and a held log
bool g_after_prompt = false;   // the cursor stands behind a prompt
std::string g_log_held_name;  // the name of the held log, empty when none is open
int g_log_hold_depth = 0;
std::string g_console_held;   // console bytes that wait for their twin in the held log
void (*g_session_end)(int) = nullptr;

void held_close();
void side_write_out();

// Ends the session: what the held user log and the side listing hold reach
// their files first.
[[noreturn]] void end_session(int status) {
    held_close();
    side_write_out();
    if (g_session_end) g_session_end(status);
    std::exit(status);
}

void emit_now(std::string_view s) {
    if (g_capture) { g_capture->append(s); return; }
    // A console that is a file or a pipe takes reports in large writes (the
    // prompts still flush it); a terminal keeps its own buffering.
    static char buffer[WRITE_BUFFER];
    static const bool sized = !isatty(STDOUT_FILENO) && setvbuf(stdout, buffer, _IOFBF, sizeof buffer) == 0;
    (void)sized;
    std::fwrite(s.data(), 1, s.size(), stdout);
}

}  // namespace

void release_console() {
    if (g_console_held.empty()) return;
    emit_now(g_console_held);
    g_console_held.clear();
}

namespace {

// Every console output: what was held back first, so the console keeps its
// order.
void emit(std::string_view s) {
    release_console();
    emit_now(s);
}

// A console record that also goes to the user log is held back until the log
// has it (release_console), so that a program stopped by a signal has logged
// every line the console showed.
void hold_console(std::string_view s) { g_console_held.append(s); }

// The size of TEXT up to its last non-blank character.
std::size_t trimmed_size(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && is_text_blank(text[n - 1])) --n;
    return n;
}

// The zero bytes of the N bytes at P as blanks.
void zero_bytes_as_blanks(char* p, std::size_t n) {
    if (n == 0 || std::memchr(p, '\0', n) == nullptr) return;
    for (std::size_t k = 0; k < n; ++k) p[k] = text_char(p[k]);
}

// Appends TEXT up to its last non-blank character to OUT, zero bytes as
// blanks.
void append_trimmed(std::string& out, std::string_view text) {
    const std::size_t n = trimmed_size(text);
    const std::size_t start = out.size();
    out.append(text.substr(0, n));
    zero_bytes_as_blanks(out.data() + start, n);
}

// The line of the record TEXT: TEXT trimmed and its line end, in a buffer
// kept between records (valid until the next call).
std::string_view record_line(std::string_view text) {
    static std::string line;
    line.clear();
    append_trimmed(line, text);
    line += '\n';
    return line;
}

// One line of a file, in one write.
void file_line(FILE* f, std::string_view text) {
    const std::string_view line = record_line(text);
    std::fwrite(line.data(), 1, line.size(), f);
}

// One console record with its carriage-control character, in one write;
// held back for the log (hold_console) when HELD.
void console_record(char cc, std::string_view text, bool held = false) {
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
        if (held) {
            hold_console(s);
        } else {
            emit(s);
        }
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
std::set<std::string> g_not_written;  // the files warned about as not written

// Writes N bytes from P to FD, the rest again after a short write or an
// interrupted call. False (errno set) when a write fails. Async-signal-safe.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The user log descriptor opened for appending, or -1: with the warning when
// the name is taken by something that is not a regular file, or when the file
// cannot be opened (a folder that cannot be written).
int open_user_log(const std::string& name) {
    bool not_regular = false;
    const int fd = open_regular_fd(name, "a", &not_regular);
    if (fd >= 0) return fd;
    const int err = errno;
    if (not_regular) {
        warn_not_regular(g_log_warned, name, "nothing is written to the user log.");
    } else {
        warn_file_not_written(name, err, "lines are missing from the user log.");
    }
    return -1;
}

// A file written from a buffer of its own with write(2), which the
// stop-signal handler can also write out: the held user log and the side
// listing. While COPY_END differs from LEN, the record being appended (COPY_N
// bytes at COPY_SRC) is not all in the buffer, and the handler writes it
// from its source.
struct StopSafeFile {
    volatile int fd = -1;  // -1 while none is open
    char buf[WRITE_BUFFER];
    volatile std::size_t len = 0;
    const char* volatile copy_src = nullptr;
    volatile std::size_t copy_n = 0;
    volatile std::size_t copy_end = 0;
};
StopSafeFile g_held;  // the held user log
StopSafeFile g_side;  // the side listing, opened at its first record

// The stop signals held off while a buffer is written out, so that the
// handler never writes a byte twice.
struct BlockStopSignals {
    sigset_t old;
    BlockStopSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~BlockStopSignals() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    BlockStopSignals(const BlockStopSignals&) = delete;
    BlockStopSignals& operator=(const BlockStopSignals&) = delete;
};

// F writes into descriptor FD from now on, its buffer empty.
void start_file(StopSafeFile& f, int fd) {
    f.len = 0;
    f.copy_end = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    f.fd = fd;
}

// Writes the bytes F holds, then N bytes from P, to its file; false (ERR
// the reason) when a write fails (the bytes are dropped).
bool write_out(StopSafeFile& f, int& err, const char* p = nullptr, std::size_t n = 0) {
    const BlockStopSignals block;
    const int fd = f.fd;
    const bool ok = write_all(fd, f.buf, f.len) && write_all(fd, p, n);
    err = errno;
    f.len = 0;
    f.copy_end = 0;
    return ok;
}

// Appends N bytes from P to F; false (ERR the reason) when a write-out it
// needed failed (the record is still taken).
bool append(StopSafeFile& f, const char* p, std::size_t n, int& err) {
    bool ok = true;
    if (f.len + n > sizeof f.buf) {
        if (n >= sizeof f.buf) return write_out(f, err, p, n);
        ok = write_out(f, err);
    }
    f.copy_src = p;
    f.copy_n = n;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    f.copy_end = f.len + n;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(f.buf + f.len, p, n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    f.len = f.copy_end;
    return ok;
}

// Writes out what F holds and closes its file; false (ERR the reason) when
// either fails. Nothing to do when none is open.
bool close_file(StopSafeFile& f, int& err) {
    if (f.fd < 0) return true;
    bool ok = write_out(f, err);
    int fd;
    {
        const BlockStopSignals block;
        fd = f.fd;
        f.fd = -1;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    return ok;
}

// From the stop-signal handler: what F holds reaches its file, with the
// record being copied in whole. Async-signal-safe.
void write_out_on_signal(const StopSafeFile& f) {
    const int fd = f.fd;
    if (fd < 0) return;
    const std::size_t len = f.len;
    write_all(fd, f.buf, len);
    if (f.copy_end != len && f.copy_src != nullptr) write_all(fd, f.copy_src, f.copy_n);
}

// Appends N bytes from P to the held log.
void held_append(const char* p, std::size_t n) {
    int err = 0;
    if (!append(g_held, p, n, err)) warn_file_not_written(g_log_held_name, err, "lines are missing from the user log.");
}

// Writes out what the held log holds and closes it; one warning when that
// fails.
void held_close() {
    if (g_held.fd < 0) return;
    int err = 0;
    if (!close_file(g_held, err)) warn_file_not_written(g_log_held_name, err, "lines are missing from the user log.");
    g_log_held_name.clear();
}

// SIGINT and SIGTERM: the bytes of the held log and of the side listing
// reach their files, each with the record being copied in whole, before the
// signal ends the program as it would without this handler.
extern "C" void on_stop_signal(int sig) {
    write_out_on_signal(g_held);
    write_out_on_signal(g_side);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

}  // namespace

void install_stop_signal_handlers() {
    for (const int sig : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        // A signal that the program was started with ignored stays ignored.
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

void warn_file_not_written(const std::string& name, int err, std::string_view what) {
    if (!g_not_written.insert(name).second) return;
    console_record(' ', " **********WARNING**********");
    console_record(' ', " " + name + " could not be written (" + std::strerror(err) + "): " + std::string(what));
}

std::string user_log_name() {
    if (LROOT <= 0) return std::string();
    std::string root = ROOT_NAME.str().substr(0, static_cast<std::size_t>(LROOT));
    return root + ".LOG";
}

namespace {

// True when the held log is the log of the current name.
bool held_is_current() {
    return g_held.fd >= 0 && g_log_held_name.size() == static_cast<std::size_t>(LROOT) + 4 &&
           g_log_held_name.compare(0, static_cast<std::size_t>(LROOT), ROOT_NAME.raw(),
                                   static_cast<std::size_t>(LROOT)) == 0;
}

// While a hold lasts: the log of the current name, held open (the log of a
// name before it closed); false when it cannot be opened, and the next line
// tries again. A held log takes a command's whole report (tens of megabytes
// on a full store) in large writes from its buffer.
bool hold_current_log() {
    if (held_is_current()) return true;
    held_close();
    const std::string name = user_log_name();
    const int fd = open_user_log(name);
    if (fd < 0) return false;
    g_log_held_name = name;
    start_file(g_held, fd);
    return true;
}

// One line to the held log: TEXT trimmed and its line end, as one record.
void held_line(std::string_view text) {
    const std::string_view line = record_line(text);
    held_append(line.data(), line.size());
}

}  // namespace

void USERLOG(std::string_view text) {
    if (LROOT <= 0) return;
    if (g_log_hold_depth > 0) {
        if (hold_current_log()) held_line(text);
        return;
    }
    const std::string name = user_log_name();
    const int fd = open_user_log(name);
    if (fd < 0) return;
    const std::string_view line = record_line(text);
    const bool wrote = write_all(fd, line.data(), line.size());
    int err = errno;
    const bool closed = ::close(fd) == 0;
    if (wrote && !closed) err = errno;
    if (!wrote || !closed) warn_file_not_written(name, err, "lines are missing from the user log.");
}

void log_hold_begin(bool open_now) {
    if (g_log_hold_depth++ > 0) return;
    if (LROOT <= 0 || !open_now) return;
    hold_current_log();
}

void log_hold_end() {
    if (g_log_hold_depth <= 0) return;
    if (--g_log_hold_depth > 0) return;
    release_console();
    held_close();
}

void WRITE_OUT(std::string_view text) {
    // The console line is shown once the log has it.
    console_record(' ', text, LROOT > 0);
    USERLOG(text);
    release_console();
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

bool open_log_channel() {
    log_hold_begin();
    if (g_held.fd >= 0) return true;
    log_hold_end();
    return false;
}

void close_log_channel() { log_hold_end(); }

void CHANNEL_OUT(int unit, std::string_view text) {
    // While the log is held open, a report's console lines wait for their
    // twins in the log (the next log record shows them).
    if (unit == CONSOLE_UNIT) { console_record(' ', text, g_held.fd >= 0); return; }
    if (unit == LOG_UNIT) {
        if (g_held.fd >= 0) held_line(text);
        release_console();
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
        if (g_held.fd >= 0) {
            hold_console(lines);
        } else {
            emit(lines);
        }
        return;
    }
    if (unit == LOG_UNIT) {
        if (g_held.fd >= 0) held_append(lines.data(), lines.size());
        release_console();
        return;
    }
    FILE* f = channel_file(unit);
    if (f) std::fwrite(lines.data(), 1, lines.size(), f);
}

void CHANNEL_OUT_LINES(const int* units, int nunits, std::string_view lines) {
    bool console = false, log = false;
    for (int u = 0; u < nunits; ++u) {
        if (units[u] == CONSOLE_UNIT) console = true;
        else if (units[u] == LOG_UNIT) log = true;
        else CHANNEL_OUT_LINES(units[u], lines);
    }
    if (console && log && g_held.fd >= 0 && !lines.empty()) {
        // The log first: the console then shows the lines at once, after
        // what it held for the log (and a line end behind a prompt).
        held_append(lines.data(), lines.size());
        if (g_after_prompt && input_is_piped()) emit("\n");
        g_after_prompt = false;
        emit(lines);
        return;
    }
    if (console) CHANNEL_OUT_LINES(CONSOLE_UNIT, lines);
    if (log) CHANNEL_OUT_LINES(LOG_UNIT, lines);
}

char* put_record_line(char* out, std::string_view text) {
    const std::size_t n = trimmed_size(text);
    if (n > 0) std::memcpy(out, text.data(), n);
    zero_bytes_as_blanks(out, n);
    out[n] = '\n';
    return out + n + 1;
}

void end_console() {
    // A piped session whose last record was a prompt gets its line end, so the
    // console text ends like every other record.
    release_console();
    if (g_after_prompt && input_is_piped()) emit("\n");
    g_after_prompt = false;
    if (!g_capture) std::fflush(stdout);
    side_write_out();
}

void end_at_end_of_input() {
    // The cursor stands behind the question that got no answer, at a
    // terminal too: a line end, so that the shell's prompt that follows
    // starts a line of its own.
    if (g_after_prompt) emit("\n");
    g_after_prompt = false;
    end_console();
    end_session(0);
}

void set_session_end(void (*end)(int status)) { g_session_end = end; }
void capture_console(std::string* sink) { g_capture = sink; g_after_prompt = false; }

void SIDE_LISTING(std::string_view text) {
    const bool first = g_side.fd < 0;
    if (first) {
        bool not_regular = false;
        const int fd = open_regular_fd(SIDE_LISTING_NAME, "w", &not_regular);
        if (fd < 0) {
            if (not_regular) {
                warn_not_regular(g_side_warned, SIDE_LISTING_NAME, "the side listing is not written.");
            } else {
                warn_file_not_written(SIDE_LISTING_NAME, errno, "lines are missing from the side listing.");
            }
            return;
        }
        start_file(g_side, fd);
    }
    // The records wait in the side listing's buffer, which reaches the file
    // when it is full, at the end of the session and on a stop signal, so a
    // run stopped by a signal still leaves the listing up to its last
    // record; the first record is written at once, so that a listing that
    // cannot be written is named where it starts. (READ + CALC BONDS 1.8-2.2
    // on 500 x 200 blocks: 10,281 write calls with one a record, 287 so.)
    const std::string_view line = record_line(text);
    int err = 0;
    if (!append(g_side, line.data(), line.size(), err) || (first && !write_out(g_side, err)))
        warn_file_not_written(SIDE_LISTING_NAME, err, "lines are missing from the side listing.");
}

void FATAL_STOP(std::string_view text) {
    WRITE_OUT(text);
    SIDE_LISTING(text);
    close_side_listing();
    end_console();
    end_session(1);
}

void close_side_listing() {
    int err = 0;
    if (!close_file(g_side, err)) warn_file_not_written(SIDE_LISTING_NAME, err, "lines are missing from the side listing.");
}

namespace {

// What the side listing holds reaches its file, which stays open.
void side_write_out() {
    int err = 0;
    if (g_side.fd >= 0 && !write_out(g_side, err)) warn_file_not_written(SIDE_LISTING_NAME, err, "lines are missing from the side listing.");
}

}  // namespace

}  // namespace qm
