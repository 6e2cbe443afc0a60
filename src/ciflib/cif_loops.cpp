// The loop-header procedure shared by every loop reader: READ_LOOP_HEADER_CIF
// finds the first loop of the block in hand whose header a CifLoopKind takes
// and maps its data names to columns. Reads the line image through the
// scanner; writes the loop name it took (cif_loop_name).
#include "ciflib/cif_scanner.hpp"

#include <string>

#include "ciflib/cif_image.hpp"

namespace qm {

using namespace cifscan;

namespace {
std::string g_loop_name;  // the first data name of the loop header taken last
}  // namespace

const std::string& cif_loop_name() { return g_loop_name; }

void READ_LOOP_HEADER_CIF(const CifLoopKind& KIND, CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR) {
    auto begins_with_key = [&KIND](std::string_view name) {
        for (std::string_view k : KIND.keys)
            if (name.substr(0, k.size()) == k) return true;
        return false;
    };
    IERR = 0;
    int32_t code = 0;
    REWIND_CIF_TO_BLOCK(code);
    if (code != 0) {
        IERR = 5;
        return;
    }
    std::string_view line;
    for (;;) {
        FIND_LOOP_CIF(code);
        if (code != 0) {
            IERR = 5;
            return;
        }
        GETLINE(line, code);
        // A loop_ that is the block's last line has no header here: the next
        // block's lines are not searched.
        if (code != 0) {
            IERR = 5;
            return;
        }
        if (!begins_with_key(first_token(line))) continue;
        const std::string_view first_name = first_token(line);
        ILOOP = 0;
        ISEQ.clear();
        // The header: one data name a line (cif_load_file), each matched whole.
        for (;;) {
            ILOOP = ILOOP + 1;
            if (ILOOP > CIF_MAXLOOP) {
                IERR = 13;
                return;
            }
            const std::string_view name = first_token(line);
            for (const auto& nm : KIND.names)
                if (name == nm.first) ISEQ(nm.second) = ILOOP;
            GETLINE(line, code);
            if (!(code == 0 && first_token(line).substr(0, 1) == "_")) break;
        }
        bool found = true;
        for (int k : KIND.required)
            if (ISEQ(k) == 0) found = false;
        if (found) {
            g_loop_name.assign(first_name);
            BACKSPACE_CIF();
            IERR = code;
            return;
        }
        if (code != 0) {
            IERR = 5;
            return;
        }
    }
}

}  // namespace qm
