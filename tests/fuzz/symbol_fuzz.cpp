// libFuzzer target of the space-group symbol interpreter: the input is a
// symbol text. CHECK_SYMBOL takes any text; a text that fits the 20
// characters of the work tables goes to SYMGEN (which takes any text) and to
// SYMMETRY_FROM_SYMBOL. SYMGEN must give 1..24 operators for any text, and
// for a supported symbol rotations of -1, 0, 1 and translations in [0, 1);
// the working tables must hold at most 48 operators and 4 centring vectors.
// Run: symbol_fuzz -dict=tests/fuzz/symbol.dict CORPUS_DIR
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "records/records.hpp"
#include "symmetry/symbol.hpp"

namespace {

[[noreturn]] void fault(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s for the symbol [%.*s]\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qm;
    if (size > 64) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static std::string console;
    console.clear();
    capture_console(&console);
    const int32_t check = CHECK_SYMBOL(text);
    if (check != 0 && check != SYMBOL_UNSUPPORTED) fault("CHECK_SYMBOL gave an unknown code", text);
    if (size <= 20) {
        Text20 symbol;
        symbol.assign(text);
        int32_t isystm = 0, icet = 0, ibravl = 0, mlt = 0;
        SYMGEN(isystm, icet, ibravl, mlt, symbol);
        if (mlt < 1 || mlt > MAXGEN) fault("SYMGEN gave an operator count outside 1..24", text);
        for (int32_t n = 1; check == 0 && n <= mlt; ++n)
            for (int i = 1; i <= 3; ++i) {
                if (!(TS(n, i) >= 0.0f && TS(n, i) < 1.0f)) fault("SYMGEN gave a translation outside [0,1)", text);
                for (int j = 1; j <= 3; ++j)
                    if (SS(n, i, j) < -1 || SS(n, i, j) > 1) fault("SYMGEN gave a rotation entry outside -1..1", text);
            }
        int32_t ierr = -1;
        SYMMETRY_FROM_SYMBOL(symbol, ierr, true);
        if (ierr != 0 && ierr != SYMBOL_UNSUPPORTED) fault("SYMMETRY_FROM_SYMBOL gave an unknown code", text);
        if ((ierr == 0) != (check == 0)) fault("SYMMETRY_FROM_SYMBOL and CHECK_SYMBOL disagree", text);
        // An unsupported symbol leaves the tables as they were.
        if (ierr == 0 && (NOP < 1 || NOP > 48 || NLAT < 1 || NLAT > MAXLAT || (NCENT != 1 && NCENT != 2)))
            fault("the working tables hold counts outside their extents", text);
    }
    capture_console(nullptr);
    return 0;
}
