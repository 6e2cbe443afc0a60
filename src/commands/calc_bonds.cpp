// CALC BONDS over all blocks, with its report (see commands.hpp).
#include "bonds/bonds_over_blocks.hpp"
#include "commands/commands.hpp"
#include "commands/report_log.hpp"
#include "console/console.hpp"
#include "reports/block_one_report.hpp"

namespace qm {

void CALC_BONDS_ALLPHASES() {
    BONDS_ALLPHASES();
    // The report, by the atoms of block 1 (none while the store is empty).
    const bool log = open_report_log();
    WRITE_BONDS1_ALL(log);
    if (log) close_log_channel();
}

}  // namespace qm
