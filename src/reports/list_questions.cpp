// The central-atom questions of LIST (see list_questions.hpp).
#include "reports/list_questions.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "geometry/atom_lookup.hpp"
#include "records/flow.hpp"
#include "records/records.hpp"
#include "reports/atom_coords.hpp"
#include "reports/atom_reports.hpp"

namespace qm {

namespace {

bool g_poly_asked = false;
bool g_params_asked = false;
bool g_angles_asked = false;
bool g_edges_asked = false;
bool g_coords_asked = false;

// One question: its prompts, whether a failed name is reported (with the
// text behind the name), and whether it writes channel reports (console,
// then the user log) or lists through WRITE_OUT.
struct Question {
    bool& asked;
    const char* first_prompt;
    const char* later_prompt;
    bool report_no_match;
    const char* no_match_tail;
    bool channel_reports;
};

const char* const kCentralFirst = "Enter central atom name in reference block (or ALL):";

// Atoms of the reference block; none when it is not a block of the store.
int32_t reference_atoms() {
    if (IREF < 1 || IREF > NBLOCK) return 0;
    const int32_t n = DNATOM(IREF);
    return n < 0 ? 0 : (n > MAXATOM ? MAXATOM : n);
}

// One step of the question cycle; REPORT(i, units, n) writes the report of
// atom i to the N channels UNITS (null units for the WRITE_OUT listing).
template <typename Report>
void question_step(Question q, Report report) {
    if (!q.asked) {
        SET_PROMPT(q.first_prompt);
        q.asked = true;
        return;
    }
    // Each atom's report searches every block for it: through the blocks'
    // image indexes (no report changes a block).
    const ScopedStoreIndex index;
    const ScopedLogHold hold;  // the user log open for all the reports' lines
    // Reports reach the log through channel 12 when a log name exists.
    const bool log = q.channel_reports && open_log_channel();
    if (log) ESDANS.assign("N");
    static const int32_t units[2] = {CONSOLE_UNIT, LOG_UNIT};
    auto write = [&](int32_t i) {
        if (!q.channel_reports) {
            report(i, nullptr, 0);
            return;
        }
        report(i, units, log ? 2 : 1);
    };
    auto end_cycle = [&] {
        q.asked = false;
        IFLOW = FLOW_NONE;
        if (log) close_log_channel();
    };

    const std::string answer = STRINGIN.str();
    const int32_t natom = reference_atoms();
    if (answer.find("ALL") != std::string::npos) {
        for (int32_t i = 1; i <= natom; ++i)
            if (!q.channel_reports || DATOM_USE(i) == 1) write(i);
        end_cycle();
        return;
    }
    if (STRINGIN.is_blank()) {
        end_cycle();
        return;
    }
    const std::string t = STRINGIN.trimmed();
    bool matched = false;
    for (int32_t i = 1; i <= natom; ++i) {
        if (fmt::upper(DATOM_NAME(IREF, i).str()).find(t) == std::string::npos) continue;
        write(i);
        matched = true;
    }
    if (!matched && q.report_no_match) WRITE_OUT("*****No atom found called " + t + q.no_match_tail);
    WRITE_OUT_CR(1);
    SET_PROMPT(q.later_prompt);
    if (log) close_log_channel();
}

}  // namespace

void SHOW_POLY(std::string_view OPT) {
    const std::string opt(OPT);
    question_step({g_poly_asked, kCentralFirst, "LIST POLY> Enter central atom name in reference block:", false, "",
                   true},
                  [&opt](int32_t i, const int32_t* u, int n) { WRITE_POLY_TO(i, u, n, opt); });
}

void SHOW_POLYPARAMS() {
    question_step({g_params_asked, kCentralFirst, "LIST POLY> Enter central atom name in reference block:", false,
                   "", true},
                  [](int32_t i, const int32_t* u, int n) { WRITE_POLYPARAMS_TO(i, u, n); });
}

void SHOW_ANGLES() {
    question_step({g_angles_asked, "Enter central atom name (or ALL):", "LIST ANGLES> Enter central atom name:", true,
                   "", true},
                  [](int32_t i, const int32_t* u, int n) { WRITE_ANGLES2_TO(i, u, n); });
}

void SHOW_EDGES() {
    question_step({g_edges_asked, kCentralFirst, "LIST EDGES> Enter central atom name in reference block:", false,
                   "", true},
                  [](int32_t i, const int32_t* u, int n) { WRITE_EDGES_TO(i, u, n); });
}

void SHOW_COORDS() {
    question_step({g_coords_asked, "Enter atom name (or ALL):", "LIST COORDS> Enter  atom name:", true,
                   " in reference block", false},
                  [](int32_t i, const int32_t*, int) { WRITE_ATOM_COORDS(i); });
}

void RESTART_LIST_QUESTIONS() {
    g_poly_asked = false;
    g_params_asked = false;
    g_angles_asked = false;
    g_edges_asked = false;
    g_coords_asked = false;
}

}  // namespace qm
