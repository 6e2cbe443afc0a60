// Line scanner, items, values with esds, atom labels, blocks and loop headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cif_test_util.hpp"
#include "ciflib/cif_numbers.hpp"

using namespace qm;
using qm::test::load;

namespace {

struct Got {
    std::string line;
    int32_t code;
};

std::vector<Got> all_lines(std::string_view text, int32_t end_code = 2) {
    load(text, end_code);
    std::vector<Got> out;
    for (;;) {
        std::string_view l;
        int32_t code = 0;
        GETLINE(l, code);
        out.push_back({std::string(l), code});
        if (code == 2 || code == 3) break;
    }
    return out;
}

// A record as the image holds it: cut to 256 columns, upper case, no
// trailing blanks (a record without tabs, quotes or comments).
std::string accepted(const std::string& rec) {
    std::string s = rec.substr(0, 256);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::vector<std::string> items_of(std::string_view line, int32_t* ierr = nullptr) {
    CifItems items;
    int32_t n = 0, e = 0;
    READITEMS(line, items, n, 0, e);
    if (ierr) *ierr = e;
    std::vector<std::string> out;
    for (int k = 1; k <= n; ++k) out.push_back(items(k).trimmed());
    return out;
}

}  // namespace

TEST(CifGetline, UpperCaseHeadersAndDataNames) {
    auto l = all_lines("data_Quartz_1\n_pd_data_type x\n  data_b\n  x data_c\n'data_value' x\n\"data_d\"\n");
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0].line, "DATA_QUARTZ_1");
    EXPECT_EQ(l[0].code, 4);
    EXPECT_EQ(l[1].line, "_PD_DATA_TYPE X");
    EXPECT_EQ(l[1].code, 0);
    EXPECT_EQ(l[2].code, 4);  // the data_ word may stand in any column
    // but only as the first item of its line, and not as a quoted value
    EXPECT_EQ(l[3].code, 0);
    EXPECT_EQ(l[4].code, 0);
    EXPECT_EQ(l[5].code, 0);
    EXPECT_EQ(l[6].code, 2);
}

TEST(CifGetline, CommentsStartAtLineStartOrAfterABlankOutsideQuotes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"_cell_length_a 10.2(1)  # from the refinement", "_CELL_LENGTH_A 10.2(1)"},
        {"_title 'a # b' x", "_TITLE 'A # B' X"},
        {"_title \"#1 of 2\" # note", "_TITLE \"#1 OF 2\""},
        {"_code A#B", "_CODE A#B"},
        {"_name O'Brian # z", "_NAME O'BRIAN"},
    };
    for (const Case& c : cases) {
        auto l = all_lines(c.in);
        EXPECT_EQ(l[0].line, c.out) << c.in;
        EXPECT_EQ(l[0].code, 0) << c.in;
    }
    // A line that is only a comment is passed over.
    auto l = all_lines("# comment data_x\n   # indented\n_a 1\n");
    EXPECT_EQ(l[0].line, "_A 1");
}

TEST(CifGetline, TextFieldsArePassedOverWhateverTheyHold) {
    auto l = all_lines(
        "_publ_section_title\n;  # a comment on the opening line\n data_inside 1\n_cell_length_a 9\n;\n"
        "_after 1\n");
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0].line, "_PUBL_SECTION_TITLE");
    EXPECT_EQ(l[1].line, "_AFTER 1");
    EXPECT_EQ(l[2].code, 2);
    // A closing line whose ';' is followed by text still closes the field.
    l = all_lines(";\ntext\n; end of text\n_x 2\n");
    EXPECT_EQ(l[0].line, "_X 2");
    // A text field that is never closed runs to the end of the file.
    l = all_lines(";\n_x 1\n");
    EXPECT_EQ(l[0].code, 2);
}

TEST(CifGetline, TabsAreBlanksAndCarriageReturnsDropped) {
    auto l = all_lines("data_a\r\n_cell_length_a\t5.43(1)\r\n;\r\ntext\r\n;\r\n_x\t1\r\n");
    EXPECT_EQ(l[0].line, "DATA_A");
    EXPECT_EQ(l[1].line, "_CELL_LENGTH_A 5.43(1)");
    EXPECT_EQ(l[2].line, "_X 1");
    EXPECT_EQ(items_of(l[1].line), (std::vector<std::string>{"_CELL_LENGTH_A", "5.43(1)"}));
}

TEST(CifGetline, LinesAreCutTo256Columns) {
    std::string longline = "_a " + std::string(300, 'b');
    auto l = all_lines(longline + "\n");
    EXPECT_EQ(l[0].line.size(), 256u);
}

TEST(CifGetline, BackspaceRereadsAndEndStaysEnd) {
    load("_a 1\n_b 2\n");
    std::string_view l;
    int32_t code = 0;
    GETLINE(l, code);
    GETLINE(l, code);
    EXPECT_EQ(l, "_B 2");
    BACKSPACE_CIF();
    GETLINE(l, code);
    EXPECT_EQ(l, "_B 2");
    GETLINE(l, code);
    EXPECT_EQ(code, 2);
    BACKSPACE_CIF();
    GETLINE(l, code);
    EXPECT_EQ(code, 2);
}

TEST(CifGetline, ReadFaultEndsWithCode3) {
    auto l = all_lines("_a 1\n", 3);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].code, 3);
}

TEST(CifGetline, FileReadInPiecesGivesTheLinesOfTheWholeText) {
    // Records of many lengths and all three line ends, with a CR LF pair,
    // a lone CR, a text field and a loop header each falling across one of
    // the 64 KB pieces in which the file is read, and no line end at the end.
    constexpr std::size_t PIECE = 1 << 16;
    std::string text;
    std::vector<std::string> expected;
    const char* ends[] = {"\n", "\r\n", "\r"};
    int k = 0;
    // Pads the next record so that its line end begins at byte AT - 1.
    auto record_ending_at = [&](std::size_t at, const char* end, bool text_field) {
        const std::size_t len = at - 1 - text.size();
        std::string rec = "_p" + std::to_string(k++) + " ";
        rec += std::string(len - rec.size(), 'x');
        text += rec + end;
        expected.push_back(accepted(rec));
        if (text_field) text += ";\n_inside 1\ndata_no\n;\n";
    };
    while (text.size() < 5 * PIECE) {
        const std::size_t next = (text.size() / PIECE + 1) * PIECE;
        if (next - text.size() < 400) {
            const int which = static_cast<int>(next / PIECE) % 4;
            if (which == 0) record_ending_at(next, "\r\n", false);          // CR | LF
            else if (which == 1) record_ending_at(next + 1, "\r", false);   // lone CR just after the cut
            else if (which == 2) record_ending_at(next - 1, "\n", true);    // text field across the cut
            else {
                record_ending_at(next - 6, "\n", false);
                text += "loop_ _atom_site_label\nO1\n";  // header split across the cut
                expected.insert(expected.end(), {"LOOP_", " _ATOM_SITE_LABEL", "O1"});
            }
            continue;
        }
        std::string rec = "_item_" + std::to_string(k) + " " + std::string(static_cast<std::size_t>(k * 37 % 290), 'a');
        text += rec + ends[k % 3];
        expected.push_back(accepted(rec));
        ++k;
    }
    text += "_last 1";
    expected.push_back("_LAST 1");
    const std::string path = ::testing::TempDir() + "qm_cif_pieces.cif";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    int32_t ierr = -1;
    cif_load_file(f, ierr);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(ierr, 0);
    std::vector<std::string> got;
    for (;;) {
        std::string_view l;
        int32_t code = 0;
        GETLINE(l, code);
        if (code == 2) break;
        ASSERT_EQ(code, 0);
        got.emplace_back(l);
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;
}

TEST(CifReaditems, SplitsAtBlanksAndJoinsEsds) {
    EXPECT_EQ(items_of("X 1.234 (5)"), (std::vector<std::string>{"X", "1.234(5)"}));
    EXPECT_EQ(items_of("  O1   0.1 "), (std::vector<std::string>{"O1", "0.1"}));
}

TEST(CifReaditems, QuotedValueIsOneItemWithoutItsQuotes) {
    using V = std::vector<std::string>;
    const struct {
        const char* line;
        V items;
    } cases[] = {
        {"'O1' O 0.1", V{"O1", "O", "0.1"}},
        {"'O 2' O 0.4 0.5", V{"O 2", "O", "0.4", "0.5"}},
        {"\"O 3\" O", V{"O 3", "O"}},
        {"'-X, Y+1/2, -Z'", V{"-X, Y+1/2, -Z"}},
        // A quote ends the value only when a blank or the line's end follows it.
        {"'O'1' 0.2", V{"O'1", "0.2"}},
        {"\"it's\" 0.2", V{"it's", "0.2"}},
        // An empty quoted value keeps its column.
        {"'' 0.2", V{"", "0.2"}},
        // A quote inside an item, or one never closed, is no quoted value.
        {"O1' 0.2", V{"O1'", "0.2"}},
        {"'O 4 0.2", V{"O", "4", "0.2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(items_of(c.line), c.items) << c.line;
}

TEST(CifReaditems, TwentyFirstItemGivesCode14) {
    std::string line;
    for (int k = 1; k <= 21; ++k) line += "i" + std::to_string(k) + " ";
    int32_t ierr = 0;
    auto it = items_of(line, &ierr);
    EXPECT_EQ(ierr, 14);
    ASSERT_EQ(it.size(), 20u);
    EXPECT_EQ(it[19], "i20");
}

TEST(CifReaditems, OutOfBoundsItemsAreSkipped) {
    // An esd item with no value before it in the row is passed over.
    EXPECT_EQ(items_of("(5) O1 0.25"), (std::vector<std::string>{"O1", "0.25"}));
    // An item over 40 characters keeps its column but is not read.
    std::string big(41, '7');
    EXPECT_EQ(items_of("O1 " + big + " 0.25"), (std::vector<std::string>{"O1", "", "0.25"}));
    // Its esd is not joined to the blank slot.
    EXPECT_EQ(items_of("O1 " + big + " (3) 0.25"), (std::vector<std::string>{"O1", "", "0.25"}));
    // An esd that does not fit behind its value in 40 characters is dropped.
    std::string v39 = "0." + std::string(37, '1');
    EXPECT_EQ(items_of(v39 + " (12)"), (std::vector<std::string>{v39}));
}

TEST(CifReaditems, AppendModeContinuesTheRow) {
    CifItems items;
    int32_t n = 0, e = 0;
    READITEMS("O1 0.1", items, n, 0, e);
    READITEMS("(2) 0.3", items, n, 1, e);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(items(2).trimmed(), "0.1(2)");
    EXPECT_EQ(items(3).trimmed(), "0.3");
}

TEST(CifGetvalue, ValuesEsdsAndUnknowns) {
    struct Case {
        const char* text;
        float val, sig;
        int32_t flag;
    } cases[] = {
        {"0.2500(3)", 0.25f, 0.0003f, 0}, {"1.5", 1.5f, 0.0f, 0},        {"101(2)", 101.0f, 2.0f, 0},
        {"-45", -45.0f, 0.0f, 0},         {"?", 0.0f, 0.0f, 1},         {".", 0.0f, 0.0f, 1},
        {".5", 0.5f, 0.0f, 0},            {"1.2E-3", 0.0012f, 0.0f, 0}, {"12.5(13)", 12.5f, 1.3f, 0},
        {"298(2)", 298.0f, 2.0f, 0},      {"1", 1.0f, 0.0f, 0},         {"0", 0.0f, 0.0f, 0},
        {"7", 7.0f, 0.0f, 0},             {"", 0.0f, 0.0f, 1},          {"   ", 0.0f, 0.0f, 1},
        {"-0.0123(4)", -0.0123f, 0.0004f, 0}, {"00000000000000000001", 1.0f, 0.0f, 0},
        {"1.5D2", 150.0f, 0.0f, 0},       {"+2.5", 2.5f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        float v = -1, s = -1;
        int32_t f = -1;
        GETVALUE(c.text, v, s, f);
        EXPECT_EQ(f, c.flag) << c.text;
        EXPECT_FLOAT_EQ(v, c.val) << c.text;
        EXPECT_FLOAT_EQ(s, c.sig) << c.text;
    }
}

// Texts only the general reading takes (a leading plus, more than seven
// digits), as real files write them: the value and the esd written out from
// the decimal text, each the float nearest to it (every esd here is its
// digits over a power of ten of at most 1E10, both exact in single precision).
TEST(CifGetvalue, GeneralFormsWithEsds) {
    struct Case {
        const char* text;
        float val, sig;
    } cases[] = {
        {"+1.23(2)", 1.23f, 0.02f},
        {"15.77846645(2)", 15.77846645f, 0.00000002f},
        {"0.00000083(17)", 0.00000083f, 0.00000017f},
        {"-12.3456789(12)", -12.3456789f, 0.0000012f},
        {"123456.78(9)", 123456.78f, 0.09f},
        {"1.0000000(1)", 1.0f, 0.0000001f},
        {"0.1234567890(12)", 0.123456789f, 0.0000000012f},
        {"99.9999999(9)", 99.9999999f, 0.0000009f},
        {"+.25(3)", 0.25f, 0.03f},
        {"+1.5(10)", 1.5f, 1.0f},
        {"+298(2)", 298.0f, 2.0f},
        {"12345678(3)", 12345678.0f, 3.0f},
        {"+0.5", 0.5f, 0.0f},
        {"5.4309(2)", 5.4309f, 0.0002f},  // the usual form, for comparison
    };
    for (const Case& c : cases) {
        float v = -1, s = -1;
        int32_t f = -1;
        GETVALUE(c.text, v, s, f);
        EXPECT_EQ(f, 0) << c.text;
        EXPECT_EQ(v, c.val) << c.text;
        EXPECT_EQ(s, c.sig) << c.text;
    }
}

// With a point and an exponent, the esd counts in units of the mantissa's
// last digit, scaled by the power of ten.
TEST(CifGetvalue, EsdOfAValueWithAnExponent) {
    struct Case {
        const char* text;
        float val, sig;
    } cases[] = {
        {"1.5E-4(2)", 1.5e-4f, 2e-5f},
        {"2.50E+3(12)", 2500.0f, 120.0f},
        {"-3.2D-2(5)", -0.032f, 0.005f},
        {"1.25E0(3)", 1.25f, 0.03f},
        {"1600E+3(2)", 1.6e6f, 2000.0f},
    };
    for (const Case& c : cases) {
        float v = -1, s = -1;
        int32_t f = -1;
        GETVALUE(c.text, v, s, f);
        EXPECT_EQ(f, 0) << c.text;
        EXPECT_FLOAT_EQ(v, c.val) << c.text;
        EXPECT_FLOAT_EQ(s, c.sig) << c.text;
    }
}

TEST(CifGetvalue, UnreadableTextWarns) {
    // A decimal comma is no decimal point: such a number is not read in part.
    for (const char* text : {"ABC", "1.2.3", "1.5(x)", "12a", "99999999999", "5,431(2)", "0,125", "-1,5", "298,15(3)",
                             "1,234E-3"}) {
        std::string out;
        capture_console(&out);
        float v = -1, s = -1;
        int32_t f = 0;
        GETVALUE(text, v, s, f);
        capture_console(nullptr);
        EXPECT_EQ(f, 3) << text;
        EXPECT_EQ(out, std::string(" **********WARNING**********\nERROR IN GETVALUE, STRING WAS:") + text + "\n")
            << text;
    }
}

// A number is read whole, however long: Python writes floats of up to 24
// characters, and a mantissa cut at 20 columns loses its exponent. Each
// value is the float nearest to the decimal text.
TEST(CifGetvalue, LongNumbersAreReadWhole) {
    struct Case {
        const char* text;
        float val, sig;
    } cases[] = {
        {"-1.1783946138565258E-17", -1.1783946138565258e-17f, 0.0f},
        {"-1.9999999994128028E-07", -1.9999999994128028e-07f, 0.0f},
        {"0.123456789012345678E-05", 0.123456789012345678e-05f, 0.0f},
        {"0.333333333333333333333333", 0.333333333333333333333333f, 0.0f},
        {"2.5000000000000000000001D2", 250.0f, 0.0f},
        {"0.25000000000000000000(3)", 0.25f, 3e-20f},
        {"0.1234567890123456789012345678901234567", 0.1234567890123456789f, 0.0f},
    };
    for (const Case& c : cases) {
        float v = -1, s = -1;
        int32_t f = -1;
        std::string out;
        capture_console(&out);
        GETVALUE(c.text, v, s, f);
        capture_console(nullptr);
        EXPECT_EQ(f, 0) << c.text;
        EXPECT_EQ(v, c.val) << c.text;
        EXPECT_NEAR(s, c.sig, c.sig * 1e-5f) << c.text;
        EXPECT_EQ(out, "") << c.text;
    }
    // An unreadable long text is named whole, not by its first 20 columns
    // (which here would read as a number).
    std::string out;
    capture_console(&out);
    float v = -1, s = -1;
    int32_t f = 0;
    GETVALUE("0.123456789012345678X-05", v, s, f);
    capture_console(nullptr);
    EXPECT_EQ(f, 3);
    EXPECT_EQ(out, " **********WARNING**********\nERROR IN GETVALUE, STRING WAS:0.123456789012345678X-05\n");
}

// The one-pass reading of the usual numbers and the general reading give the
// same bits wherever the one-pass reading takes a row's item (40 columns,
// blank-padded); it takes none that has more than blanks beyond column 20.
TEST(CifGetvalue, FastReadingAgreesWithTheGeneralOnWholeItems) {
    struct Case {
        std::string text;
        bool fast;
    } cases[] = {
        {"0.2500(3)", true},
        {"-12.34567(123456789)", true},
        {"1234567", true},
        {"-.5", true},
        {"1.5" + std::string(17, ' ') + "(2)", false},
        {"1.5" + std::string(30, ' ') + "7", false},
        {"-1.1783946138565258E-17", false},
        {"0.12345678901234567890", false},
    };
    for (const Case& c : cases) {
        char item[CIF_ITEM_LENGTH];
        std::memset(item, ' ', sizeof item);
        std::memcpy(item, c.text.data(), c.text.size());
        const std::string_view text(item, sizeof item);
        float fv = 0, fs = 0, gv = -1, gs = -1;
        int32_t flag = -1;
        std::string out;
        capture_console(&out);
        const bool fast = cif_value_fast(text, fv, fs);
        cif_value_general(text, gv, gs, flag);
        capture_console(nullptr);
        EXPECT_EQ(fast, c.fast) << c.text;
        if (!fast) continue;
        EXPECT_EQ(flag, 0) << c.text;
        EXPECT_EQ(std::memcmp(&fv, &gv, sizeof fv), 0) << c.text;
        EXPECT_EQ(std::memcmp(&fs, &gs, sizeof fs), 0) << c.text;
    }
}

TEST(CifIdentAtom, EqualLabelFirstThenContainment) {
    load("");
    NATOM = 3;
    ATOM_NAME(1) = "O11";
    ATOM_NAME(2) = "O1";
    ATOM_NAME(3) = "ABCDEFGHIJ";
    EXPECT_EQ(IDENT_ATOM("O1"), 2);
    EXPECT_EQ(IDENT_ATOM("O11"), 1);
    EXPECT_EQ(IDENT_ATOM("O"), 1);            // no equal label: containment
    EXPECT_EQ(IDENT_ATOM("ABCDEFGHIJKL"), 3);  // equal when cut to 10
    EXPECT_EQ(IDENT_ATOM("XABCDEFGHIJ"), 0);   // longer than 10: no containment
    EXPECT_EQ(IDENT_ATOM(""), 0);
    EXPECT_EQ(IDENT_ATOM("   "), 0);
    EXPECT_EQ(IDENT_ATOM("SI1"), 0);
}

TEST(CifBlocks, HeaderWalkVisitsEveryBlockThenEnds) {
    load("_x 0\ndata_a\n_x 1\ndata_b\n_x 2\ndata_c\n");
    std::vector<std::string> seen;
    for (int k = 0; k < 10; ++k) {
        int32_t ierr = 0;
        READ_DATA_BLOCK_HEADER(ierr);
        if (ierr != 0) {
            EXPECT_EQ(ierr, 2);
            break;
        }
        seen.push_back(CURRENT_DATA_BLOCK.trimmed());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"DATA_A", "DATA_B", "DATA_C"}));
    EXPECT_EQ(CURRENT_DATA_BLOCK.trimmed(), "DATA_C");
}

TEST(CifBlocks, RepeatedHeaderLinesAreDistinctBlocks) {
    load("data_a\n_x 1\ndata_a\n_x 2\n");
    int32_t ierr = 0;
    READ_DATA_BLOCK_HEADER(ierr);
    READ_DATA_BLOCK_HEADER(ierr);
    ASSERT_EQ(ierr, 0);
    // The second block is found again by its position, not its text.
    REWIND_CIF_TO_BLOCK(ierr);
    std::string_view l;
    GETLINE(l, ierr);
    EXPECT_EQ(l, "_X 2");
    READ_DATA_BLOCK_HEADER(ierr);
    EXPECT_EQ(ierr, 2);
}

TEST(CifBlocks, BlockNameSetFromOutsideIsFoundByText) {
    load("data_a\n_x 1\ndata_bb\n_x 2\n");
    CURRENT_DATA_BLOCK = "DATA_BB";
    int32_t ierr = 0;
    REWIND_CIF_TO_BLOCK(ierr);
    std::string_view l;
    GETLINE(l, ierr);
    EXPECT_EQ(l, "_X 2");
    CURRENT_DATA_BLOCK = "DATA_ZZ";
    REWIND_CIF_TO_BLOCK(ierr);
    EXPECT_EQ(ierr, 2);
}

namespace {
const CifLoopKind TEST_LOOP{{"_T_"}, {{"_T_A", 1}, {"_T_B", 2}}, {1, 2}};
}

TEST(CifLoopHeader, MapsColumnsAndLeavesTheFirstRow) {
    load("data_a\nloop_\n_other\n1\nloop_\n_t_x\n_t_b\n_t_a\n1 2 3\n");
    int32_t ierr = 0;
    READ_DATA_BLOCK_HEADER(ierr);
    CifLoopMap iseq;
    int32_t iloop = 0;
    READ_LOOP_HEADER_CIF(TEST_LOOP, iseq, iloop, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(iloop, 3);
    EXPECT_EQ(iseq(1), 3);
    EXPECT_EQ(iseq(2), 2);
    std::string_view l;
    GETLINE(l, ierr);
    EXPECT_EQ(l, "1 2 3");
}

TEST(CifLoopHeader, LimitsAndMissingLoops) {
    std::string big = "data_a\nloop_\n";
    for (int k = 0; k < 21; ++k) big += "_t_a" + std::to_string(k) + "\n";
    load(big + "1\n");
    int32_t ierr = 0;
    READ_DATA_BLOCK_HEADER(ierr);
    CifLoopMap iseq;
    int32_t iloop = 0;
    READ_LOOP_HEADER_CIF(TEST_LOOP, iseq, iloop, ierr);
    EXPECT_EQ(ierr, 13);

    // A loop without its required columns is passed over.
    load("data_a\nloop_\n_t_a\n1\n");
    READ_DATA_BLOCK_HEADER(ierr);
    READ_LOOP_HEADER_CIF(TEST_LOOP, iseq, iloop, ierr);
    EXPECT_EQ(ierr, 5);

    // A loop_ at the end of a block, or a header that runs into the next
    // block, never takes the next block's loop.
    for (const char* text : {"data_a\nloop_\ndata_b\nloop_\n_t_a\n_t_b\n1 2\n",
                             "data_a\nloop_\n_t_a\ndata_b\nloop_\n_t_a\n_t_b\n1 2\n"}) {
        load(text);
        READ_DATA_BLOCK_HEADER(ierr);
        READ_LOOP_HEADER_CIF(TEST_LOOP, iseq, iloop, ierr);
        EXPECT_EQ(ierr, 5) << text;
    }
}

TEST(CifRowEnd, DataNamesAndLoopEndRowsButNotLabelsWithUnderscores) {
    EXPECT_TRUE(cif_row_end("_ATOM_SITE_LABEL"));
    EXPECT_TRUE(cif_row_end("  _X 1"));
    EXPECT_TRUE(cif_row_end("LOOP_"));
    EXPECT_TRUE(cif_row_end("LOOP_ _A _B"));
    EXPECT_FALSE(cif_row_end("O_1 0.1 0.2 0.3"));
    EXPECT_FALSE(cif_row_end("'_QUOTED' 1"));
    EXPECT_FALSE(cif_row_end(""));
}
