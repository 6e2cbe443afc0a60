// TABL: the option word picks one of the value(esd) tables (see
// commands.hpp).
#include <string>

#include "commands/commands.hpp"
#include "common/fortran_format.hpp"
#include "console/console.hpp"
#include "records/records.hpp"
#include "reports/tables.hpp"

namespace qm {

void RUN_TABLES(int32_t&) {
    if (STRINGIN.str().compare(1, 4, "    ") == 0) {
        WRITE_OUT_CR(1);
        WRITE_OUT(" OPTIONS FOR THE TABLES COMMAND ARE: ");
        WRITE_OUT_CR(1);
        WRITE_OUT(std::string("BONDS     ANGLES    COORDS  ") + "CELL   ");
        return;
    }
    const std::string text = fmt::upper(STRINGIN.str());
    const ScopedLogHold hold;  // a table of the series is many lines
    if (text.find("BON") != std::string::npos) {
        TABLE_BONDS();
    } else if (text.find("ANG") != std::string::npos) {
        TABLE_ANGLES();
    } else if (text.find("CO") != std::string::npos) {
        TABLE_COORDS();
    } else if (text.find("CELL") != std::string::npos) {
        TABLE_CELL();
    } else {
        WRITE_OUT(" OPTION NOT RECOGNISED");
    }
}

}  // namespace qm
