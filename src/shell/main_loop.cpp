// The main program, the command table and the dispatcher (see main_loop.hpp).
#include "shell/main_loop.hpp"

#include <array>
#include <string>

#include "commands/commands.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "shell/commands.hpp"

namespace qm {

void HELP(const char* const* menu, int n) {
    WRITE_OUT_CR(1);
    WRITE_OUT(" The Following commands are available:");
    WRITE_OUT_CR(1);
    std::string row;
    for (int k = 0; k < n; ++k) {
        row += fmt::X(3) + fmt::A(menu[k], 4);
        if ((k + 1) % 7 == 0 || k + 1 == n) {
            WRITE_OUT(row);
            row.clear();
        }
    }
    WRITE_OUT_CR(1);
}

void PLOT_DUMMY() { CONSOLE_OUT("Call to plotdummy"); }

void RUN_TEST(int32_t& IERR) {
    IERR = 0;
    std::string digits;
    for (int k = 0; k < 15; ++k) digits += "1234567890";
    CONSOLE_OUT(digits);
}

namespace {

void run_help(int32_t&);  // lists the words of the table below
void run_plot(int32_t&) {
    WRITE_OUT("pLOT command");
    PLOT_DUMMY();
}
void run_clear(int32_t&) { WRITE_OUT("CLEAR command"); }
void run_read(int32_t&) { READFILE(); }
void run_list(int32_t&) { LIST(); }
void run_write(int32_t&) { WRITE_DATA(); }

// One command of the table: its word (4 characters, a shorter one padded
// with blanks), its handler (none for EXIT, which the dispatcher ends the
// session on) and the flow number under which it receives the lines that
// answer its questions (FLOW_NONE for a command that never waits).
struct Command {
    const char* word;
    void (*handler)(int32_t& IERR);
    int32_t waits_under;
};

// The command table, in the order HELP lists it: a word's position is its
// command number.
constexpr Command COMMANDS[MENU_SIZE] = {
    {"HELP", run_help, FLOW_NONE},
    {"EXIT", nullptr, FLOW_NONE},
    {"PLOT", run_plot, FLOW_NONE},
    {"READ", run_read, FLOW_NONE},
    {"LIST", run_list, FLOW_LIST},
    {"CLEA", run_clear, FLOW_NONE},
    {"WRIT", run_write, FLOW_NONE},
    {"CALC", RUN_CALC, FLOW_CALC},
    {"TEST", RUN_TEST, FLOW_NONE},
    {"SET ", RUN_SET, FLOW_SET},
    {"SORT", RUN_SORT, FLOW_SORT},
    {"RENA", RUN_RENAME, FLOW_RENAME},
    {"USE ", RUN_USE, FLOW_USE},
    {"OMIT", RUN_OMIT, FLOW_OMIT},
    {"UNSO", RUN_UNSORT, FLOW_NONE},
    {"SYMM", RUN_SYMM, FLOW_SYMM},
    {"TABL", RUN_TABLES, FLOW_NONE},
    {"DEL ", RUN_DELETE, FLOW_DELETE},
    {"UNDE", RUN_UNDELETE, FLOW_UNDELETE},
    {"EXPB", RUN_EXPBATCH, FLOW_NONE},
    {"FIND", RUN_FIND, FLOW_FIND},
    {"FELD", FELDSPAR_TILTS, FLOW_NONE},
    {"CALS", RUN_CALS, FLOW_CALS},
    {"TILT", RUN_TILT, FLOW_TILT},
    {"ADD ", RUN_ADD, FLOW_ADD},
    {"TSET", RUN_TILTSET, FLOW_TSET},
};

// The command words of the table, for HELP.
constexpr std::array<const char*, MENU_SIZE> command_words() {
    std::array<const char*, MENU_SIZE> words{};
    for (int k = 0; k < MENU_SIZE; ++k) words[k] = COMMANDS[k].word;
    return words;
}
constexpr std::array<const char*, MENU_SIZE> WORDS = command_words();

void run_help(int32_t&) { HELP(WORDS.data(), MENU_SIZE); }

// The command that receives the next line while IFLOW holds FLOW; none for
// a value no command waits under.
const Command* waiting_command(int32_t flow) {
    for (const Command& c : COMMANDS)
        if (c.waits_under != FLOW_NONE && c.waits_under == flow) return &c;
    return nullptr;
}

}  // namespace

void COMMAND_DISPATCH(int32_t& IEXIT) {
    IEXIT = 0;
    // The error flag handed to the handlers; the dispatcher never reads it.
    int32_t ierr = 0;
    std::string line;
    GET_COMMAND_DOS(line);
    if (IFLOW != FLOW_NONE) {
        STRINGIN.assign(line.substr(0, 80));
        if (const Command* waiting = waiting_command(IFLOW)) waiting->handler(ierr);
    } else {
        std::string word = line.substr(0, 4);
        STRINGIN.assign(line.substr(4, 80));
        if (word == "    ") {
            SET_PROMPT_DEFAULT();
            return;
        }
        const Command* command = nullptr;
        for (const Command& c : COMMANDS) {
            if (word == c.word) { command = &c; break; }
        }
        if (!command) {
            WRITE_OUT("Unknown command");
            SET_PROMPT_DEFAULT();
            return;
        }
        if (!command->handler) {  // EXIT
            IEXIT = 1;
            return;
        }
        command->handler(ierr);
    }
    if (IFLOW == FLOW_NONE) SET_PROMPT_DEFAULT();
    STRINGIN.blank();
}

int MAIN__() {
    init_records();
    // Ctrl-C or SIGTERM in a long report: the held user log is written out first.
    install_stop_signal_handlers();
    WRITE_HEADER(1);
    SET_PROMPT_DEFAULT();
    for (;;) {
        // The end of input ends the session with status 0, as EXIT does.
        std::string line = read_keyboard_or_exit();
        // A tab separates words as a blank does ("SET<tab>BONDL").
        for (char& c : line)
            if (c == '\t') c = ' ';
        INLINE.assign(line.substr(0, line.size() < 80 ? line.size() : 80));
        int32_t iexit = 0;
        COMMAND_DISPATCH(iexit);
        if (iexit == 1) {
            end_console();
            return 0;
        }
    }
}

}  // namespace qm
