// The console and user-log layer: every console record and every user-log
// line of the program goes through here, so lines keep their order
// (console.cpp); with the keyboard reader (keyboard.cpp) and the numbered
// file channels (file_channels.cpp).
// Reads: LROOT, ROOT_NAME, PROMPT, INLINE. Writes: PROMPT.
// Console records carry a carriage-control character: ' ' a new line, '$' a
// prompt that leaves the cursor behind it. When input is not a terminal, the
// record after a prompt starts on a new line, so a piped session reads like
// the screen.
#pragma once
#include <cstdio>
#include <istream>
#include <string>
#include <string_view>

#include "records/records.hpp"

namespace qm {

// Shows TEXT up to its last non-blank character as one console line and
// appends the same line to the user log.
void WRITE_OUT(std::string_view text);
// N empty lines through WRITE_OUT; N <= 0 writes nothing.
void WRITE_OUT_CR(int n);
// " **********WARNING**********" and then the message, both through WRITE_OUT.
void WARNING(std::string_view text);
// Makes TEXT (first 80 characters, up to its last non-blank) the current
// prompt: stores it in PROMPT and shows it with the cursor behind it.
void SET_PROMPT(std::string_view text);
// The dated default prompt, e.g. "14-DEC-16:09:05:Quillmarker>".
void SET_PROMPT_DEFAULT();
// The default prompt text for the current local time.
std::string default_prompt_text();
// LINE = INLINE blank-padded to 255, letters a-z of the first 80 upper-cased;
// logs the current prompt directly followed by the line.
void GET_COMMAND_DOS(std::string& line);
// Appends one line to the user log ROOT_NAME(1:LROOT)//".LOG" when LROOT > 0.
// A log that cannot be opened or written drops the line (one console warning
// per file, naming it); a log name taken by a FIFO, device or folder is never
// opened (one console WARNING per name).
void USERLOG(std::string_view text);
// Program header: mode 1 to the console only, mode 2 into the user log.
void WRITE_HEADER(int mode);
// Upper-cases the letters a to z of the text in place.
void CONVERT(Text80& text);

// One line on the console only (not logged).
void CONSOLE_OUT(std::string_view text);
// A question on the console only, cursor left behind it (not logged, PROMPT
// unchanged): the file-name, esd and phase-number questions.
void CONSOLE_PROMPT(std::string_view text);

// The user log file name, empty when LROOT is 0.
std::string user_log_name();
// Keeps the user log open between lines (central-atom reports write many
// lines); lines still go through USERLOG. Nesting is counted. The log is
// opened at once when OPEN_NOW, else at its first line; when the log name
// changes while held (READ names a new data file), the next line closes the
// old log and holds the new one.
void log_hold_begin(bool open_now = true);
void log_hold_end();
// The user log held open while the object lives.
struct ScopedLogHold {
    explicit ScopedLogHold(bool open_now = true) { log_hold_begin(open_now); }
    ~ScopedLogHold() { log_hold_end(); }
    ScopedLogHold(const ScopedLogHold&) = delete;
    ScopedLogHold& operator=(const ScopedLogHold&) = delete;
};

// Numbered channels of the report writers: 6 the console, 12 the user log
// (open between log_hold_begin and log_hold_end), any other number a file
// opened with channel_open (3 the data file, 25 report files, 29 a new CIF,
// 56 the tilt-instruction file).
constexpr int CONSOLE_UNIT = 6;
constexpr int LOG_UNIT = 12;
// Opens the user log as channel 12 for a report; true when it is open.
bool open_log_channel();
// Closes channel 12 again.
void close_log_channel();
// One record, the visible line, to a channel (a blank carriage control).
void CHANNEL_OUT(int unit, std::string_view text);
// Several records to a channel at once, as CHANNEL_OUT writes them one by
// one: LINES holds each record's line up to its last non-blank character,
// without zero bytes, ended by '\n'.
void CHANNEL_OUT_LINES(int unit, std::string_view lines);
// The same to each of the NUNITS channels UNITS, as one call per channel in
// their order writes them; when the console and the held user log are both
// among them the log takes the lines first, so the console shows them at
// once instead of holding a copy back for the log (CHANNEL_OUT_LINES to the
// console while the log is held).
void CHANNEL_OUT_LINES(const int* units, int nunits, std::string_view lines);
// The line that CHANNEL_OUT writes for the record TEXT, at OUT: TEXT up to
// its last non-blank character, zero bytes as blanks, and '\n' (at most
// TEXT's size + 1 bytes); returns its end.
char* put_record_line(char* out, std::string_view text);
// Opens a file on a channel with an fopen mode ("r", "a", "w", or "wx" to
// create a new file only). Only regular files are opened for reading.
bool channel_open(int unit, const std::string& name, const char* mode);
// Opens a file on a channel with mode "r", "a" or "w" as the user log is
// opened (open_regular_file): only a regular file, or to write a name that
// does not exist yet; a FIFO, device or folder of that name is never opened
// nor waited on, and NOT_REGULAR is then set. True when open.
bool channel_open_regular(int unit, const std::string& name, const char* mode, bool& not_regular);
// Opens NAME with mode "r", "a" or "w" only when it is a regular file (or,
// to write, does not exist yet); a FIFO or device of that name is never
// opened nor waited on, and *NOT_REGULAR (when given) is set. Null when not
// opened.
FILE* open_regular_file(const std::string& name, const char* mode, bool* not_regular = nullptr);
// As open_regular_file, the open descriptor, or -1 (errno tells why).
int open_regular_fd(const std::string& name, const char* mode, bool* not_regular = nullptr);
// Writes out and closes F; false, with the system's reason in ERR, when
// either fails.
bool close_file_checked(FILE* f, int& err);
// Once per file name in a run, on the console only (the file may be the user
// log): a warning that NAME could not be written, with the system's reason
// ERR, and WHAT is lost by it.
void warn_file_not_written(const std::string& name, int err, std::string_view what);
// Closes a channel (nothing happens when it is not open).
void channel_close(int unit);
// One line to a file channel exactly as given (trailing blanks kept, a zero
// byte as a blank), for files whose fields keep their full width. False when
// the channel is not open or the file reports a write error.
bool channel_put(int unit, std::string_view line);
// Closes a file channel; false when it was not open or when writing its last
// lines or closing it failed.
bool channel_close_checked(int unit);
// The open file of a channel, or nullptr.
FILE* channel_file(int unit);

// Reads one keyboard line (trailing '\r' and '\n' dropped). Returns false at
// the end of input.
bool read_keyboard(std::string& line);
// Reads one keyboard line; at the end of input the session ends with status 0,
// as EXIT does, after a line end behind the question that waited (at a
// terminal as in a pipe).
std::string read_keyboard_or_exit();
// Ends the console output of a session: a piped session whose last record
// was a prompt gets its line end; flushes the console and the side listing.
void end_console();
// Where keyboard lines come from (standard input unless a test sets it).
void set_keyboard(std::istream* in);
// What ends the session with an exit status, at the end of input at any
// question and in FATAL_STOP: std::exit unless a test or fuzz target sets
// another (which must not return); nullptr restores std::exit.
void set_session_end(void (*end)(int status));
// Captures console records in a text (tests); nullptr restores the console.
void capture_console(std::string* sink);

// Appends one line to the side listing file (cell tables, fatal messages),
// written through to the file at once; the file is rewritten at the first
// line of a run, and not written when its name is taken by something that is
// not a regular file (console WARNING). A line that cannot be written is
// dropped (one console warning).
void SIDE_LISTING(std::string_view text);
// Closes the side listing file; the next line starts it anew.
void close_side_listing();
// Name of the side listing file, in the current folder.
inline constexpr const char* SIDE_LISTING_NAME = "quillmarker.lis";

// SIGINT and SIGTERM write out what the held user log holds, then end the
// program as the signal does by default. A signal ignored at start stays
// ignored.
void install_stop_signal_handlers();

// Ends the program after a check that must stop it: the message goes to the
// console, the user log and the side listing; exit status 1.
[[noreturn]] void FATAL_STOP(std::string_view text);

}  // namespace qm
