// The main program, the command table and the dispatcher (see main_loop.hpp).
#include "shell/main_loop.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"
#include "shell/handlers.hpp"

namespace qm {

const char* const MENU[MENU_SIZE] = {
    "HELP", "EXIT", "PLOT", "READ", "LIST", "CLEA", "WRIT", "CALC", "TEST",
    "SET ", "SORT", "RENA", "USE ", "OMIT", "UNSO", "SYMM", "TABL", "DEL ",
    "UNDE", "EXPB", "FIND", "FELD", "CALS", "TILT", "ADD ", "TSET"};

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

// Calls the handler of command position POS as the command table gives it
// (positions 4, 5, 7, 8 and 10 to 26).
void call_handler(int pos, int32_t& ierr) {
    switch (pos) {
        case 4: READFILE(); break;
        case 5: LIST(); break;
        case 7: WRITE_DATA(); break;
        case 8: RUN_CALC(ierr); break;
        case 10: RUN_SET(ierr); break;
        case 11: RUN_SORT(ierr); break;
        case 12: RUN_RENAME(ierr); break;
        case 13: RUN_USE(ierr); break;
        case 14: RUN_OMIT(ierr); break;
        case 15: RUN_UNSORT(ierr); break;
        case 16: RUN_SYMM(ierr); break;
        case 17: RUN_TABLES(ierr); break;
        case 18: RUN_DELETE(ierr); break;
        case 19: RUN_UNDELETE(ierr); break;
        case 20: RUN_EXPBATCH(ierr); break;
        case 21: RUN_FIND(ierr); break;
        case 22: FELDSPAR_TILTS(ierr); break;
        case 23: RUN_CALS(ierr); break;
        case 24: RUN_TILT(ierr); break;
        case 25: RUN_ADD(ierr); break;
        case 26: RUN_TILTSET(ierr); break;
        default: break;
    }
}

// The command position whose handler receives the next line while IFLOW
// holds FLOW (SET waits under 9); 0 for a value outside the waiting table.
int waiting_position(int32_t flow) {
    switch (flow) {
        case 5: case 8: case 11: case 12: case 13: case 14: case 16:
        case 18: case 19: case 21: case 23: case 24: case 25: case 26:
            return flow;
        case 9: return 10;
        default: return 0;
    }
}

}  // namespace

void COMMAND_DISPATCH(int32_t& IEXIT) {
    IEXIT = 0;
    // The error flag handed to the handlers; the dispatcher never reads it.
    int32_t ierr = 0;
    std::string line;
    GET_COMMAND_DOS(line);
    if (IFLOW != 0) {
        STRINGIN.assign(line.substr(0, 80));
        call_handler(waiting_position(IFLOW), ierr);
    } else {
        std::string word = line.substr(0, 4);
        STRINGIN.assign(line.substr(4, 80));
        if (word == "    ") {
            SET_PROMPT_DEFAULT();
            return;
        }
        int pos = 0;
        for (int k = 0; k < MENU_SIZE; ++k) {
            if (word == MENU[k]) { pos = k + 1; break; }
        }
        switch (pos) {
            case 0:
                WRITE_OUT("Unknown command");
                SET_PROMPT_DEFAULT();
                return;
            case 1: HELP(MENU, MENU_SIZE); break;
            case 2: IEXIT = 1; return;
            case 3:
                WRITE_OUT("pLOT command");
                PLOT_DUMMY();
                break;
            case 6: WRITE_OUT("CLEAR command"); break;
            case 9: RUN_TEST(ierr); break;
            default: call_handler(pos, ierr); break;
        }
    }
    if (IFLOW == 0) SET_PROMPT_DEFAULT();
    STRINGIN.blank();
}

int MAIN__() {
    init_records();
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
