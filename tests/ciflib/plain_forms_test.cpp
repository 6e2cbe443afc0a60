// The fast forms of the CIF scanner held against their plain forms, written
// here as small functions that are obviously right: the indexed line search
// of the line image (header, loop_ and data-name lines) against reading on
// line by line, READITEMS' word copies against whole-field writes, and
// GETVALUE's one-pass reader (and the exact quotient of the general reading)
// against the general reading and from_chars. Each is a table of cases that
// matter to the fast form: empty lines, quotes, long items, tabs and odd
// bytes, items at the line end, many items, the 8-step edge of the indexed
// search.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cif_test_util.hpp"
#include "ciflib/cif_image.hpp"
#include "ciflib/cif_numbers.hpp"
#include "ciflib/cif_scanner.hpp"

using namespace qm;
using qm::test::load;

namespace {

// ---- The line image's indexes ------------------------------------------------------

// FIND_LOOP_CIF read on line by line: the next line whose first item is
// LOOP_, or the first code other than 0.
void plain_find_loop(int32_t& IERR) {
    std::string_view line;
    for (;;) {
        GETLINE(line, IERR);
        if (IERR != 0 || cif_first_item(line) == "LOOP_") return;
    }
}

// cif_next_name_line read on line by line.
void plain_next_name_line(std::string_view& LINE, int32_t& IERR) {
    for (;;) {
        GETLINE(LINE, IERR);
        if (IERR != 0) return;
        const std::string_view t = cif_first_item(LINE);
        if (!t.empty() && t[0] == '_') return;
    }
}

// READ_DATA_BLOCK_HEADER read on line by line from the line after the
// block in hand: the next header line becomes the block in hand.
void plain_read_header(int32_t& IERR) {
    using cifscan::g_image;
    int32_t ierr = 0;
    REWIND_CIF_TO_BLOCK(ierr);
    std::string_view line;
    for (;;) {
        int32_t code = 0;
        GETLINE(line, code);
        if (code == 4) break;
        if (code != 0) {
            g_image.end_read = false;
            IERR = g_image.end_code;
            return;
        }
    }
    CURRENT_DATA_BLOCK.assign(line.substr(0, std::min<std::size_t>(line.size(), 80)));
    std::memcpy(g_image.block_text, CURRENT_DATA_BLOCK.raw(), sizeof g_image.block_text);
    g_image.block = static_cast<int32_t>(g_image.pos - 1);
    IERR = 0;
}

// One step of a reader and what it left: its code, its line, the block in
// hand and the scanner's place.
struct Step {
    int op;
    int32_t ierr;
    std::string line;
    std::string block;
    std::size_t pos;
    bool end_read;
    int32_t in_hand;
    int32_t fields;
    bool operator==(const Step&) const = default;
};

// STEPS steps of the readers (a fixed pseudo-random mix of rewinds, line
// reads, backspaces, loop, name and header searches, leaving the block, and
// a block name blanked or set from outside) on the text loaded, with the fast or
// the plain searches.
std::vector<Step> walk(std::string_view text, int32_t end_code, bool plain, int steps, uint32_t seed) {
    using cifscan::g_image;
    load(text, end_code);
    std::vector<Step> out;
    uint32_t s = seed;
    for (int k = 0; k < steps; ++k) {
        s = s * 1664525u + 1013904223u;
        const int op = static_cast<int>((s >> 24) % 10);
        int32_t ierr = -1;
        std::string_view line;
        switch (op) {
            case 0: REWIND_CIF_TO_BLOCK(ierr); break;
            case 1: case 2: GETLINE(line, ierr); break;
            case 3: BACKSPACE_CIF(); break;
            case 4: case 5: plain ? plain_find_loop(ierr) : FIND_LOOP_CIF(ierr); break;
            case 6: case 7: plain ? plain_next_name_line(line, ierr) : cif_next_name_line(line, ierr); break;
            case 8: plain ? plain_read_header(ierr) : READ_DATA_BLOCK_HEADER(ierr); break;
            default:
                if ((s >> 8) % 4 == 0) CURRENT_DATA_BLOCK.blank();
                else if ((s >> 8) % 4 == 1) CURRENT_DATA_BLOCK.assign((s >> 12) % 2 ? "DATA_RUN_3" : "DATA_A");
                else cif_leave_block();
                break;
        }
        out.push_back({op, ierr, std::string(line), CURRENT_DATA_BLOCK.str(), g_image.pos, g_image.end_read,
                       g_image.block, cif_text_fields_before()});
    }
    return out;
}

// A text of BLOCKS blocks whose name lines, loops and rows come in runs of
// many lengths (runs longer and shorter than the 8 steps the indexed search
// takes one at a time), with text fields, comments and blank lines among them.
std::string runs_text(int blocks) {
    std::string t;
    for (int b = 1; b <= blocks; ++b) {
        t += "data_run_" + std::to_string(b) + "\n";
        for (int n = 0; n < (b * 5) % 23; ++n) t += "_name_" + std::to_string(n) + " " + std::to_string(n) + "\n";
        if (b % 3 == 0) t += ";\ntext field\n_inside 1\nloop_\n;\n";
        for (int l = 0; l < b % 4; ++l) {
            t += "loop_\n_loop_a\n_loop_b\n";
            for (int r = 0; r < (b * 7 + l * 3) % 19; ++r) t += "v" + std::to_string(r) + " w\n";
            if (l % 2) t += "\n# a comment\n   \n";
        }
        if (b % 5 == 0) t += "_last_name_alone\n";
    }
    return t;
}

struct IndexCase {
    const char* what;
    std::string text;
    int32_t end_code;
};

const std::vector<IndexCase>& index_cases() {
    static const std::vector<IndexCase> cases = {
        {"empty file", "", 2},
        {"blank lines only", "\n   \n\t\n\n", 2},
        {"read fault with no lines", "", 3},
        {"names before any block", "_a 1\n_b 2\nloop_\n_c\n1\ndata_x\n_d 4\n", 2},
        {"no blocks, no names", "x y\nz\n", 2},
        {"repeated header lines", "data_a\n_x 1\ndata_a\n_x 2\nloop_\n_y\n1\ndata_a\n_x 3\n", 2},
        {"blank header names", "data_\n_x 1\ndata_\nloop_\n_y\n2\n", 2},
        {"loop_ as the block's and the file's last line", "data_a\n_x 1\nloop_\ndata_b\n_y 2\nloop_\n", 2},
        {"loop_ and names on one line", "data_a\nloop_ _a _b 'v w' 3\nloop_ _c\n1\n", 2},
        {"quoted words are no names, loops or headers",
         "data_a\n'_x' 1\n\"loop_\" 2\n'data_b' 3\n_y '_z'\nloop_x\n_\n", 2},
        {"indented names, headers and loops", "  data_a\n   _x 1\n\tloop_\n\t_y\n 1\n  data_b\n", 2},
        {"lower case and mixed case", "Data_A\n_X 1\nLoop_\n_y\n1\nDATA_b\n", 2},
        {"text fields hold headers, loops and names",
         "data_a\n;\ndata_in\nloop_\n_in 1\n;\n_x 1\n;\nloop_\n;\nloop_\n_y\n1\n", 2},
        {"a text field never closed", "data_a\n_x 1\n;\nloop_\n_y\ndata_b\n", 2},
        {"carriage returns and a last line without its end", "data_a\r\n_x 1\rloop_\r\n_y\r1\r\ndata_b\r_z 2", 2},
        {"comments between and after", "data_a # c\n# data_b\n_x 1 # loop_\nloop_ # c\n_y\n1\n#\n", 2},
        {"long lines cut at 256 columns", "data_a\n_x " + std::string(300, 'x') + "\n" + std::string(254, ' ') +
                                              "_y 1\nloop_\n" + std::string(255, ' ') + "_z\n1\n", 2},
        {"odd bytes", "data_\x01\n_\x7f 1\n\xc3\xa9 2\nloop_\n_\xff\n\x02\n", 2},
        {"read fault after the lines", "data_a\n_x 1\nloop_\n_y\n1\n", 3},
        {"runs of many lengths", runs_text(24), 2},
        {"runs of many lengths, read fault", runs_text(9), 3},
    };
    return cases;
}

// ---- READITEMS -------------------------------------------------------------------------

// READITEMS with every slot written whole (FText::assign, FText::blank):
// the same items, the same esd joins, the same limits.
void plain_readitems(std::string_view LINE, CifItems& ITEMS, int32_t& NITEMS, int32_t IAPPEND, int32_t& IERR) {
    const bool new_row = IAPPEND == 0;
    if (new_row) NITEMS = 0;
    const std::string_view line = LINE.substr(0, std::min<std::size_t>(LINE.size(), CIF_LINE_LENGTH));
    cifscan::for_each_item(line, [&](std::string_view item, bool quoted) {
        if (!quoted && item[0] == '(') {
            if (NITEMS < 1 || NITEMS > CIF_MAXITEM) return true;
            const std::string prev = ITEMS(NITEMS).trimmed();
            if (prev.empty() || prev.size() + item.size() > static_cast<std::size_t>(CIF_ITEM_LENGTH)) return true;
            ITEMS(NITEMS).assign(prev + std::string(item));
            return true;
        }
        if (NITEMS + 1 > CIF_MAXITEM) {
            IERR = 14;
            return false;
        }
        NITEMS = NITEMS + 1;
        if (item.size() > static_cast<std::size_t>(CIF_ITEM_LENGTH)) ITEMS(NITEMS).blank();
        else ITEMS(NITEMS).assign(item);
        return true;
    });
    if (new_row)
        for (int32_t k = NITEMS + 1; k <= CIF_MAXITEM; ++k) ITEMS(k).blank();
}

// The row's 20 slots as they lie, zero bytes and all.
std::string slots(const CifItems& items) {
    return std::string(items(1).raw(), static_cast<std::size_t>(CIF_MAXITEM) * CIF_ITEM_LENGTH);
}

// An item of N characters of one kind.
std::string item_of(std::size_t n, char c = 'a') { return std::string(n, c); }

// Lines of items of every length from 1 to 42, alone, at the line end and
// among others.
std::vector<std::string> item_lines() {
    std::vector<std::string> lines = {
        "",
        " ",
        "                    ",
        "x",
        "x ",
        " x",
        "O1 0.1234(5) 0.25 0.5(1)",
        "O1 0.1234 (5) 0.25 (12) (3)",
        "(5) O1",
        "( 5",
        "O1 () )(",
        "'O 1' \"O 2\" '' \"\" 'it''s' 'x",
        "'O 1'x 'y' 'z'' w",
        "a'b' c\"d\" 'e f'",
        "'" + item_of(39) + "' '" + item_of(40) + "' '" + item_of(41) + "'",
        "x\t1\t'y z'\t(4)",
        "\x01\x02 \x7f\x7e \xc3\xa9 \x80x ~~ ((( )))",
        std::string("a\0b c\0", 6),
        "SI1 " + item_of(37, '1') + " (12) " + item_of(38, '2') + " (1)",
        "SI1 " + item_of(40, '7') + " (3) 0.25",
    };
    for (std::size_t n = 1; n <= 42; ++n) {
        lines.push_back(item_of(n));
        lines.push_back("O1 " + item_of(n, 'b'));
        lines.push_back(item_of(n, 'c') + " 0.5");
        lines.push_back("O1 " + item_of(n, '9') + "(7) " + item_of(43 - n, 'd'));
    }
    std::string many, more, esds;
    for (int k = 1; k <= 25; ++k) many += "i" + std::to_string(k) + " ";
    for (int k = 1; k <= 20; ++k) more += item_of(static_cast<std::size_t>(k), static_cast<char>('a' + k)) + " ";
    for (int k = 1; k <= 30; ++k) esds += "0." + std::to_string(k) + " (" + std::to_string(k) + ") ";
    lines.insert(lines.end(), {many, more, esds, many.substr(0, many.size() - 1)});
    // Past column 256: an item across the cut, and one just after it.
    lines.push_back(std::string(250, ' ') + "abcdefghij");
    lines.push_back(std::string(256, ' ') + "abc");
    lines.push_back(std::string(200, 'q') + " " + std::string(60, 'r'));
    return lines;
}

// ---- GETVALUE --------------------------------------------------------------------------

// TEXT in a row's 40 columns, blank-padded (cut when longer).
std::string as_item(const std::string& text) {
    std::string s = text.substr(0, std::min<std::size_t>(text.size(), CIF_ITEM_LENGTH));
    s.resize(CIF_ITEM_LENGTH, ' ');
    return s;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct ValueCase {
    std::string text;
    bool fast;  // the one-pass reader takes it (as a row's 40-column item)
};

std::vector<ValueCase> value_cases() {
    const std::string b16(16, ' '), b17(17, ' ');
    return {
        {"0", true}, {"-0", true}, {"-0.0", true}, {"0.", true}, {"-.5", true}, {".5", true},
        {"1.", true}, {"1", true}, {"-1", true}, {"9999999", true}, {"-9999999", true},
        {"99999999", false}, {"0.000001", true}, {"0.0000001", false}, {"1234.567", true},
        {"123.4567(89)", true}, {"0.25(3)", true}, {"0.2500(30)", true}, {"-12.34567(123456789)", true},
        {"1.5(1234567890)", false}, {"7(3)", true}, {"-7(33)", true}, {"0(1)", true},
        {"1.5()", false}, {"1.5(", false}, {"1.5(2", false}, {"1.5(2)x", false}, {"1.5(2)(3)", false},
        {"1.5 (2)", false}, {"1.5(-2)", false}, {"1.5(+2)", false}, {"+1.5", false}, {"--1", false},
        {"-", false}, {".", false}, {"-.", false}, {"..5", false}, {"1..5", false}, {"1.5.", false},
        {"?", false}, {"", false}, {" 1.5", false}, {"1,5", false}, {"5,431(2)", false},
        {"1/4", false}, {"-2/3", false}, {"1.5E-4", false}, {"1.5E-4(2)", false}, {"1600E+3", false},
        {"1D2", false}, {"1.5e2", false}, {"0x10", false}, {"inf", false}, {"nan", false},
        {"1.5" + std::string(14, ' '), true}, {"1.5" + std::string(8, ' ') + "7", false},
        {"1.5" + std::string(8, ' ') + "7" + std::string(8, ' '), false},
        {"1.25" + std::string(7, ' ') + "7" + std::string(8, ' '), false}, {"1.5" + b16 + "7", false}, {"1.5" + b17, true},
        {"1" + std::string(18, ' ') + "2", false}, {"1" + std::string(19, ' ') + "2", false},
        {"12.3456" + std::string(13, ' '), true}, {"12.3456" + std::string(12, ' ') + "9", false},
        {"1.5" + std::string(30, ' ') + "7", false}, {"1.5" + std::string(17, ' ') + "(2)", false},
        {std::string("1.5\0\0\0", 6), true}, {std::string("1.5(2)\0 \0", 9), true}, {"1.5\t", false},
        {std::string("\0" "1.5", 4), false}, {"0.12345678901234567890", false},
        {"-1.1783946138565258E-17", false}, {"12345678901234567890123", false},
        {"0.1234567", false}, {".1234567", true}, {"1234567.", true}, {"1234567.(9)", true}, {".1234567(999999999)", true},
        {"16777216", false}, {"-0.0000(0)", true}, {"3.14159(26)" + std::string(29, ' '), true},
    };
}

}  // namespace

// Every indexed search gives what reading on line by line gives, step by
// step through a mix of the readers' moves (forward, back to the block,
// back one line, past the end), on texts whose header, loop_ and data-name
// lines lie in runs of every length around the indexed search's 8 steps.
TEST(CifPlainForms, IndexedLineSearchAgreesWithReadingLineByLine) {
    for (const IndexCase& c : index_cases()) {
        for (uint32_t seed : {1u, 7u, 2026u, 123456789u}) {
            const std::vector<Step> fast = walk(c.text, c.end_code, false, 1500, seed);
            const std::vector<Step> plain = walk(c.text, c.end_code, true, 1500, seed);
            ASSERT_EQ(fast.size(), plain.size());
            for (std::size_t k = 0; k < fast.size(); ++k) {
                const Step& f = fast[k];
                const Step& p = plain[k];
                ASSERT_TRUE(f == p) << c.what << ", seed " << seed << ", step " << k << " (op " << f.op << "): fast "
                                    << f.ierr << " [" << f.line << "] at " << f.pos << ", plain " << p.ierr << " ["
                                    << p.line << "] at " << p.pos;
            }
        }
    }
}

// The header walk over every block, the loop search and the name search of
// each block, as the readers use them, against reading on line by line.
TEST(CifPlainForms, EveryBlockLoopAndNameLineAsReadingLineByLineFindsThem) {
    for (const IndexCase& c : index_cases()) {
        auto visits = [&](bool plain) {
            load(c.text, c.end_code);
            std::vector<std::string> seen;
            for (int b = 0; b < 100; ++b) {
                int32_t ierr = 0;
                plain ? plain_read_header(ierr) : READ_DATA_BLOCK_HEADER(ierr);
                seen.push_back("block " + std::to_string(ierr) + " " + CURRENT_DATA_BLOCK.str());
                if (ierr != 0) break;
                for (int l = 0; l < 100; ++l) {
                    plain ? plain_find_loop(ierr) : FIND_LOOP_CIF(ierr);
                    seen.push_back("loop " + std::to_string(ierr) + " " + std::to_string(cifscan::g_image.pos));
                    if (ierr != 0) break;
                }
                REWIND_CIF_TO_BLOCK(ierr);
                for (int n = 0; n < 100; ++n) {
                    std::string_view line;
                    plain ? plain_next_name_line(line, ierr) : cif_next_name_line(line, ierr);
                    seen.push_back("name " + std::to_string(ierr) + " " + std::string(line));
                    if (ierr != 0) break;
                }
                REWIND_CIF_TO_BLOCK(ierr);
            }
            return seen;
        };
        EXPECT_EQ(visits(false), visits(true)) << c.what;
    }
}

// READITEMS' word copies and its blanking of the unused slots in one stretch
// write the same 800 bytes as whole-field writes, for a new row over a row
// of zero bytes or of other items, and for rows appended to rows of every
// length.
TEST(CifPlainForms, ReaditemsCopiesAgreeWithWholeFieldWrites) {
    const std::vector<std::string> lines = item_lines();
    for (const std::string& line : lines) {
        // A new row over zero bytes, and over the row of each other line.
        for (std::size_t before = 0; before <= lines.size(); before += 7) {
            CifItems fast, plain;
            std::memset(static_cast<void*>(&fast), before == 0 ? 0 : '#', sizeof fast);
            std::memset(static_cast<void*>(&plain), before == 0 ? 0 : '#', sizeof plain);
            int32_t nf = -5, np = -5, ef = 0, ep = 0;
            if (before > 0) {
                READITEMS(lines[before - 1], fast, nf, 0, ef);
                plain_readitems(lines[before - 1], plain, np, 0, ep);
            }
            READITEMS(line, fast, nf, 0, ef);
            plain_readitems(line, plain, np, 0, ep);
            ASSERT_EQ(nf, np) << "[" << line << "]";
            ASSERT_EQ(ef, ep) << "[" << line << "]";
            ASSERT_EQ(slots(fast), slots(plain)) << "[" << line << "] after line " << before;
            // The same line appended to the row.
            READITEMS(line, fast, nf, 1, ef);
            plain_readitems(line, plain, np, 1, ep);
            ASSERT_EQ(nf, np) << "appended [" << line << "]";
            ASSERT_EQ(ef, ep) << "appended [" << line << "]";
            ASSERT_EQ(slots(fast), slots(plain)) << "appended [" << line << "]";
        }
        // Appended to a row held with a count at and past its limit.
        for (int32_t held : {0, 1, 19, 20, 21}) {
            CifItems fast, plain;
            std::memset(static_cast<void*>(&fast), 'z', sizeof fast);
            std::memset(static_cast<void*>(&plain), 'z', sizeof plain);
            int32_t nf = held, np = held, ef = 0, ep = 0;
            READITEMS(line, fast, nf, 1, ef);
            plain_readitems(line, plain, np, 1, ep);
            ASSERT_EQ(nf, np) << "held " << held << " [" << line << "]";
            ASSERT_EQ(ef, ep) << "held " << held << " [" << line << "]";
            ASSERT_EQ(slots(fast), slots(plain)) << "held " << held << " [" << line << "]";
        }
    }
}

// GETVALUE's one-pass reader takes exactly the usual numbers and gives the
// bits of the general reading for them; GETVALUE and cif_item_value give
// the general reading's value for every text, taken or not.
TEST(CifPlainForms, GetvalueFastReadingAgainstTheGeneralReading) {
    for (const ValueCase& c : value_cases()) {
        for (const std::string& text : {as_item(c.text), c.text}) {
            const bool whole_item = text.size() == CIF_ITEM_LENGTH;
            std::string out;
            capture_console(&out);
            float fv = 0.0f, fs = 0.0f, gv = -7.0f, gs = -7.0f;
            int32_t flag = -1;
            const bool fast = cif_value_fast(text, fv, fs);
            cif_value_general(text, gv, gs, flag);
            float v = -7.0f, s = -7.0f;
            int32_t vflag = -1;
            GETVALUE(text, v, s, vflag);
            capture_console(nullptr);
            if (whole_item) {
                EXPECT_EQ(fast, c.fast) << "[" << c.text << "]";
            }
            if (fast) {
                EXPECT_EQ(flag, 0) << "[" << c.text << "]";
                EXPECT_TRUE(same_bits(fv, gv) && same_bits(fs, gs))
                    << "[" << c.text << "]: fast " << fv << " (" << fs << "), general " << gv << " (" << gs << ")";
            }
            EXPECT_EQ(vflag, flag) << "[" << c.text << "]";
            EXPECT_TRUE(same_bits(v, gv) && same_bits(s, gs)) << "[" << c.text << "]";
        }
        // Through a row's item.
        CifItems items;
        items(1).assign(c.text.substr(0, std::min<std::size_t>(c.text.size(), CIF_ITEM_LENGTH)));
        const std::string item = as_item(c.text);
        std::string out;
        capture_console(&out);
        float gv = 0.0f, gs = 0.0f, v = 11.0f, s = 13.0f;
        int32_t flag = -1;
        cif_value_general(std::string_view(items(1).raw(), CIF_ITEM_LENGTH), gv, gs, flag);
        const bool read = cif_item_value(items, 1, v, s);
        capture_console(nullptr);
        EXPECT_EQ(read, flag == 0) << "[" << c.text << "]";
        if (read) {
            EXPECT_TRUE(same_bits(v, gv) && same_bits(s, gs)) << "[" << c.text << "]";
        } else {
            EXPECT_TRUE(same_bits(v, 11.0f) && same_bits(s, 13.0f)) << "[" << c.text << "]";
        }
    }
}

// The general reading's exact quotient of the digits by a power of ten (a
// whole number up to 2^24, up to 10 decimals) gives the correctly rounded
// value that from_chars gives, and so do the texts beyond it.
TEST(CifPlainForms, ExactQuotientAgreesWithFromChars) {
    const char* texts[] = {
        "0", "0.1", "0.3", "-0.7", "1.1", "16777216", "16777217", "-16777216", "16777.216", "1677.7217",
        "0.0000000001", "0.00000000001", "1.2345678901", "0.9999999999", "9.999999999", "12345.6789",
        "0.1234567", "3.4028235", "1.5E-4", "2E10", "-1.1783946138565258E-17", "0.16777215", "167772.15",
    };
    for (const char* t : texts) {
        const std::string_view text(t);
        float want = 0.0f;
        const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), want);
        ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << t;
        float v = -7.0f, s = -7.0f;
        int32_t flag = -1;
        cif_value_general(text, v, s, flag);
        EXPECT_EQ(flag, 0) << t;
        EXPECT_TRUE(same_bits(v, want)) << t << ": " << v << " against " << want;
    }
}
