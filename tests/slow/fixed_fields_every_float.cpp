// Every float from 0 up to 1000 (and every seventh of them negated): the
// fields of the block-one report written as one word, put_F<8, 4> and
// put_F<8, 3>, against put_F with the width given at run time (which the
// common tests hold against F). Some 2.6 billion fields: labelled slow.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/fields_in_place.hpp"

int main() {
    uint64_t checked = 0, wrong = 0;
    const uint32_t last = 0x447A0000u;  // 1000.0
    for (uint32_t u = 0; u < last; ++u) {
        for (uint32_t sign = 0; sign <= (u % 7 == 0 ? 1u : 0u); ++sign) {
            float v;
            const uint32_t bits = u | sign << 31;
            std::memcpy(&v, &bits, 4);
            char fixed[8], plain[8];
            qm::fmt::put_F<8, 4>(fixed, v);
            qm::fmt::put_F(plain, v, 8, 4);
            bool same = std::memcmp(fixed, plain, 8) == 0;
            qm::fmt::put_F<8, 3>(fixed, v);
            qm::fmt::put_F(plain, v, 8, 3);
            same = same && std::memcmp(fixed, plain, 8) == 0;
            checked += 2;
            if (!same && wrong++ < 10) std::printf("differs: %.9g (bits %08x)\n", static_cast<double>(v), bits);
        }
    }
    std::printf("%llu fields checked, %llu differ\n", static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(wrong));
    return wrong == 0 ? 0 : 1;
}
