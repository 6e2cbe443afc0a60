// CALC POLY over all blocks, with its report (see commands.hpp).
#include "bonds/coordination_shells.hpp"
#include "commands/commands.hpp"
#include "commands/report_log.hpp"
#include "console/console.hpp"
#include "geometry/atom_lookup.hpp"
#include "records/records.hpp"
#include "reports/atom_reports.hpp"

namespace qm {

void CALC_POLY_ALLPHASES() {
    POLY_ALLPHASES();
    const int32_t ir = IREF;
    const int32_t natom_ref = ir >= 1 && ir <= NBLOCK ? DNATOM(ir) : 0;
    const bool log = open_report_log();
    const int32_t units[2] = {CONSOLE_UNIT, LOG_UNIT};
    for (int32_t i = 1; i <= natom_ref; ++i) WRITE_POLY_TO(i, units, log ? 2 : 1, " ");
    if (log) close_log_channel();
    // The reports matched the centres through the block indexes too.
    ATOM_IMAGE_INDEX(0);
}

}  // namespace qm
