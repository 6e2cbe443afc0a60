// Element symbol table (see elements.hpp).
#include "ciflib/elements.hpp"

namespace qm {

const char* const ELEMENTSTRING =
    "H HELIBEB C N O F NENAMGALSIP S CLARK CASCTIV CRMNFECONICUZNGAGEASSEBRKRRBSRY "
    "ZRNBMOTCRURHPDAGCDINSNSBTEI XECSBALACEPRNDPMSMEUGDTBDYHOERTMYBLUHFTAW REOSIRPTAU"
    "HGTLPBBIPOATRNFRRAACTHPAU ";

void GET_ELEMENT(int32_t IZ, std::string& EL) { EL = element_symbol(IZ); }

std::string element_symbol(int32_t IZ) {
    if (IZ < 1 || IZ > 92) return "  ";
    return std::string(ELEMENTSTRING + 2 * (IZ - 1), 2);
}

}  // namespace qm
