// The bottom layer of the CIF reading library: the line image of the data
// file, the line scanner, items of a row, values with standard uncertainties,
// atom lookup by label, moving between data blocks and loops, and the
// loop-header procedure shared by every loop reader. One file a job:
// cif_line_image.cpp (the image, GETLINE), cif_items.cpp (READITEMS),
// cif_numbers.cpp (GETVALUE), cif_labels.cpp (IDENT_ATOM), cif_blocks.cpp
// (blocks and the indexed line search), cif_loops.cpp (loop headers),
// cif_names.cpp (data names and their values on a line).
// The file is read once into memory (cif_load_file); every later "rewind to
// the block" is a jump to the line after the block's header line, so a file
// of n blocks is read in time proportional to its length.
// Reads: CURRENT_DATA_BLOCK, NATOM, ATOM_NAME. Writes: CURRENT_DATA_BLOCK
// (READ_DATA_BLOCK_HEADER); GETVALUE writes its WARNING to the console and log.
// Error codes of the library (IERR): 0 ordinary line / success, 2 end of the
// file, 3 read error, 4 header line of a data block, 5 loop not in the block,
// 10 more than 200 atom rows, 11 more than 15 bonds on one atom, 12 more than
// 112 angles on one central atom, 13 more than 20 loop header lines, 14 more
// than 20 items in a row, 15 more than 500 data blocks, 16 more than 48
// symmetry operators or 4 centring vectors in an operator list, 45 a block
// name occurs twice, 46 a second data_global block.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/farray.hpp"
#include "common/ftext.hpp"

namespace qm {

constexpr int CIF_LINE_LENGTH = 256;  // columns of a line; longer records are cut
constexpr int CIF_MAXITEM = 20;       // items in one row
constexpr int CIF_ITEM_LENGTH = 40;   // characters of one item
constexpr int CIF_MAXLOOP = 20;       // header lines of one loop
constexpr int32_t CIF_ERR_ATOM_LIMIT = 10;      // more than 200 atom rows with a position
constexpr int32_t CIF_ERR_SYMMETRY_LIMIT = 16;  // operator list beyond 48 operators or 4 centring vectors

using CifItem = FText<CIF_ITEM_LENGTH>;
using CifItems = FArray<CifItem, CIF_MAXITEM>;   // items of the current row, slot k the k-th item
using CifLoopMap = FArray<int32_t, CIF_MAXLOOP>; // column (1..20) of each data name, 0 when absent

// ---- The line image -----------------------------------------------------------
// Reads the whole file F from its start into the line image (the previous image
// is dropped) and puts the scanner at its start with no block in hand. Lines
// end at LF, CR LF or a CR alone. Within a loop header each data name, loop_
// itself and the values after the last name stand on lines of their own
// ("loop_ _atom_site_label" gives two lines). IERR 0,
// or 3 when F is null or cannot be read to its end (the lines read before the
// fault are kept; reading them ends with code 3 instead of 2).
void cif_load_file(FILE* F, int32_t& IERR);
// The same from a text held in memory (tests); END_CODE is what GETLINE
// returns after its last line (2, or 3 to stand for a read fault there).
void cif_load_text(std::string_view TEXT, int32_t END_CODE = 2);
// Drops the line image and its memory.
void cif_release();

// ---- Line scanner ---------------------------------------------------------------
// The next accepted line, upper case, tabs as blanks, at most 256 columns, a
// comment ('#' at the start or after a blank, outside quotes) blanked, trailing
// blanks left out; lines that are only a comment and the lines of text fields
// (';' in column 1 opens and closes one) are passed over. IERR 0 for an ordinary
// line, 4 for a data-block header line, 2 at the end of the file, 3 at a read
// fault (LINE is then empty). A header line is one whose first item begins
// with "DATA_" (not a quoted value). LINE stays valid until the next load.
void GETLINE(std::string_view& LINE, int32_t& IERR);
// As GETLINE, passing over every line whose first item is no data name
// (does not begin with '_'): the next data-name line (IERR 0), the next
// header line (4) or the end, where reading on line by line would stop.
void cif_next_name_line(std::string_view& LINE, int32_t& IERR);
// The text fields (passed over by GETLINE) that stood just before the line
// the last GETLINE returned, or after the last line when it returned the end.
int32_t cif_text_fields_before();
// Steps back one line, so that the next GETLINE returns the line just read
// again (after the end of the file: the end again).
void BACKSPACE_CIF();
// Splits LINE into items: IAPPEND 0 starts a new row, 1 appends to the row
// held. IERR = 14 at a 21st item (the first 20 stay), else left as it was.
// An item over 40 characters keeps its slot but is blank (it is not read); an
// "(esd)" item joins the item before it, and is passed over when the row has
// none or it does not fit in that item's 40 characters.
void READITEMS(std::string_view LINE, CifItems& ITEMS, int32_t& NITEMS, int32_t IAPPEND, int32_t& IERR);
// Value and esd of an item, read whole (a number is not cut to 20
// characters): IFLAG 0 read, 1 unknown ("?", a lone ".", or a blank text), 3
// unreadable (after a WARNING naming the text, in 20 columns or whole when
// longer), among them a number written with a comma (5,431(2)).
void GETVALUE(std::string_view STRING, float& VAL, float& SIG, int32_t& IFLAG);
// Atom number (1..NATOM) of the label in the first 20 characters of NAME: the
// first atom whose name equals the label cut to 10 characters, else the first
// whose name contains the trimmed label; 0 when none, or for a blank label.
int32_t IDENT_ATOM(std::string_view NAME);

// ---- Blocks and loops -----------------------------------------------------------
// Back to the line after the header of the block in hand, found by its
// position while CURRENT_DATA_BLOCK is as READ_DATA_BLOCK_HEADER set it (the
// file start when it has been blanked; else the first header line holding
// its text). IERR 0, or 2/3 when the header is not found.
void REWIND_CIF_TO_BLOCK(int32_t& IERR);
// On to the next data block after the one in hand (the first one when
// CURRENT_DATA_BLOCK is blank): CURRENT_DATA_BLOCK = columns 1-80 of its header
// line, IERR 0. At the end of the file IERR 2 (3 after a read fault) and
// CURRENT_DATA_BLOCK is unchanged.
void READ_DATA_BLOCK_HEADER(int32_t& IERR);
// No block in hand: the scanner back at the file start, so that the next
// READ_DATA_BLOCK_HEADER finds the first block (CURRENT_DATA_BLOCK is the
// caller's to blank).
void cif_leave_block();
// True when READ_DATA_BLOCK_HEADER has found a block since the load or the
// last cif_leave_block (its header may have blank columns 1-80).
bool cif_block_in_hand();
// Reads on to the next line whose first item is LOOP_: IERR 0, or the first
// code other than 0 that GETLINE returned (4 the next block, 2, 3).
void FIND_LOOP_CIF(int32_t& IERR);

// What a loop reader looks for: the first data name of the header must begin
// with one of KEYS (its categories); the header is every data name after
// loop_, and a name equal to NAMES[k].first (upper case, aliases listed
// apart) sets ISEQ(NAMES[k].second) to its column; the loop is taken when
// every slot of REQUIRED is set.
struct CifLoopKind {
    std::initializer_list<std::string_view> keys;
    std::initializer_list<std::pair<std::string_view, int>> names;
    std::initializer_list<int> required;
};
// The first data name of the loop header that READ_LOOP_HEADER_CIF took last.
const std::string& cif_loop_name();
// Finds the first loop of the block in hand that KIND accepts and maps its
// columns into ISEQ (cleared first), ILOOP the header lines. IERR 0 with the
// file at its first row; 4 or 2 when the header runs into the next block or the
// end of the file; 5 when the block has no such loop; 13 beyond 20 header lines.
void READ_LOOP_HEADER_CIF(const CifLoopKind& KIND, CifLoopMap& ISEQ, int32_t& ILOOP, int32_t& IERR);

// ---- Helpers of the item readers ------------------------------------------------------
// True when LINE, padded with blanks to 256 columns, contains KEY.
bool cif_contains(std::string_view LINE, std::string_view KEY);
// Column (1-based) of KEY in LINE padded to 256 columns, 0 when absent.
int cif_find(std::string_view LINE, std::string_view KEY);
// Character at column I (1-based) of LINE, a blank beyond its end.
char cif_column(std::string_view LINE, int I);
// True when LINE ends the rows of a loop: its first item is a data name
// (begins with '_') or the word LOOP_.
bool cif_row_end(std::string_view LINE);
// The value text of the data name on LINE (read just before): its second item,
// or, when the name stands alone, the single item of the next ordinary line
// that is no data name (that line is then consumed). False when there is none.
bool cif_data_value(std::string_view LINE, std::string& VALUE);
// The first item of LINE (blank-separated), empty for a blank line.
std::string_view cif_first_item(std::string_view LINE);
// True when the first item of LINE is one of NAMES (whole data names).
bool cif_is_name(std::string_view LINE, std::initializer_list<std::string_view> NAMES);
// Appends the items of LINE to OUT as CIF writes them: a quoted item may hold
// blanks and ends at its quote followed by a blank or the line's end (the
// quotes are kept); a quote never closed runs to the line's end (item_end,
// cif_image.hpp, says why the row splitter differs).
void cif_values(std::string_view LINE, std::vector<std::string>& OUT);
// As cif_data_value, with the items taken as cif_values takes them and the
// quotes of a quoted value taken off ("'-150 C'" gives -150 C).
bool cif_data_text(std::string_view LINE, std::string& VALUE);
// The first 20 characters of item K of ITEMS (the label text of IDENT_ATOM).
std::string_view cif_item_text(const CifItems& ITEMS, int K);
// GETVALUE of the whole item K of ITEMS (its 40 columns): true with VAL and
// SIG set when it reads (IFLAG 0); otherwise VAL and SIG keep what they held.
bool cif_item_value(const CifItems& ITEMS, int K, float& VAL, float& SIG);
// True when the atom name T (zero bytes read as blanks) equals LABEL padded
// with blanks to 10 characters.
bool cif_name_equals(const FText<10>& T, std::string_view LABEL);
// The block name of CURRENT_DATA_BLOCK: its columns after the first "DATA_"
// up to column 80 (after column 5 when the word is not within them).
std::string cif_block_name_field();
// The same without its trailing blanks.
std::string cif_block_name();

}  // namespace qm
