// libFuzzer target of GETVALUE's two readings: the input is the text of an
// item (its 40 characters, blank-padded as a row's item is). Wherever
// the one-pass reader of the usual numbers takes a text, the general reading
// must take it too and give the same value and esd bit for bit (the fast
// reader is only a shortcut of the general one). GETVALUE itself must agree
// with the fast reader there.
// Run: getvalue_fuzz -dict=tests/fuzz/getvalue.dict CORPUS_DIR
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ciflib/cif_numbers.hpp"
#include "ciflib/cif_scanner.hpp"
#include "console/console.hpp"

namespace {

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

[[noreturn]] void fault(const char* what, std::string_view text, float fv, float fs, float gv, float gs) {
    std::fprintf(stderr, "%s for [%.*s]: fast %.9g (%.9g), general %.9g (%.9g)\n", what,
                 static_cast<int>(text.size()), text.data(), fv, fs, gv, gs);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qm;
    if (size > 40) return 0;
    char item[40];
    std::memset(item, ' ', sizeof item);
    std::memcpy(item, data, size);
    const std::string_view text(item, sizeof item);
    static std::string console;
    console.clear();
    capture_console(&console);
    // Zero to start with, as GETVALUE starts: the fast reader leaves the esd
    // alone when the text has none.
    float fv = 0.0f, fs = 0.0f;
    if (cif_value_fast(text, fv, fs)) {
        float gv = -7.0f, gs = -7.0f;
        int32_t flag = -1;
        cif_value_general(text, gv, gs, flag);
        if (flag != 0) fault("the general reading rejects", text, fv, fs, gv, gs);
        if (!same_bits(fv, gv) || !same_bits(fs, gs)) fault("the readings differ", text, fv, fs, gv, gs);
        float v = -7.0f, s = -7.0f;
        GETVALUE(text, v, s, flag);
        if (flag != 0 || !same_bits(v, fv) || !same_bits(s, fs)) fault("GETVALUE differs", text, fv, fs, v, s);
    }
    capture_console(nullptr);
    return 0;
}
