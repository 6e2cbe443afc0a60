// The user log of the reports of CALC BONDS and CALC POLY.
// Reads: the user log name. Writes: ESDANS.
#pragma once

#include "console/console.hpp"
#include "records/records.hpp"

namespace qm {

// Opens the user log for a report of these commands; sets ESDANS to "N" when
// it opens. No log name: no log, no message.
inline bool open_report_log() {
    if (!open_log_channel()) return false;
    ESDANS.assign("N");
    return true;
}

}  // namespace qm
