// Copies that leave zero pages unwritten: the result is the plain copy
// whatever the destination held, for stretches on and across page bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/page_copy.hpp"

namespace {

struct Stretch {
    std::size_t offset;  // from a page boundary
    std::size_t size;
};

const Stretch STRETCHES[] = {{0, 0}, {0, 1}, {5, 31}, {0, 4096}, {4000, 200}, {17, 3 * 4096 + 3}, {4095, 2}};

// Five pages from a page boundary P, every byte FILL.
struct Pages {
    std::vector<unsigned char> raw = std::vector<unsigned char>(6 * 4096);
    unsigned char* p;
    explicit Pages(unsigned char fill) {
        p = raw.data() + (4096 - reinterpret_cast<std::uintptr_t>(raw.data()) % 4096);
        std::memset(raw.data(), fill, raw.size());
    }
    std::vector<unsigned char> window() const { return std::vector<unsigned char>(p, p + 5 * 4096); }
};

}  // namespace

TEST(PageCopy, GivesThePlainCopyWhateverTheDestinationHeld) {
    // Source: zeros, nonzero bytes, and zero pages with one nonzero byte.
    for (int source = 0; source < 3; ++source)
        for (unsigned char old : {0, 7})
            for (const Stretch& s : STRETCHES) {
                Pages src(source == 1 ? 3 : 0), dst(old), want(old);
                if (source == 2 && s.size > 0) src.p[s.offset + s.size / 2] = 9;
                std::memcpy(want.p + s.offset, src.p + s.offset, s.size);
                qm::copy_sparse(dst.p + s.offset, src.p + s.offset, s.size);
                EXPECT_EQ(dst.window(), want.window()) << source << " " << int(old) << " " << s.offset << "+" << s.size;
            }
}

TEST(PageCopy, ZeroFillClearsOnlyTheStretch) {
    for (unsigned char old : {0, 7})
        for (const Stretch& s : STRETCHES) {
            Pages dst(old), want(old);
            dst.p[s.offset] = want.p[s.offset] = 1;  // a lone nonzero byte in a page of zeros
            std::memset(want.p + s.offset, 0, s.size);
            qm::zero_sparse(dst.p + s.offset, s.size);
            EXPECT_EQ(dst.window(), want.window()) << int(old) << " " << s.offset << "+" << s.size;
        }
    EXPECT_TRUE(qm::all_zero(nullptr, 0));
    const unsigned char some[40] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    EXPECT_FALSE(qm::all_zero(some, 40));
    EXPECT_TRUE(qm::all_zero(some, 39));
}
