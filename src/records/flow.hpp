// The values of IFLOW (records.hpp): 0 while no command waits, otherwise the
// flow number of the command that receives the next typed line. A waiting
// command's flow number is its position in the command table
// (shell/main_loop.cpp), except SET, which waits under 9 (TEST's position)
// although it stands at 10. READ and EXPB hold their number only while they
// run and never wait.
#pragma once
#include <cstdint>

namespace qm {

constexpr int32_t FLOW_NONE = 0;       // no command waits
constexpr int32_t FLOW_READ = 4;       // READ, while it reads
constexpr int32_t FLOW_LIST = 5;       // LIST
constexpr int32_t FLOW_CALC = 8;       // CALC
constexpr int32_t FLOW_SET = 9;        // SET
constexpr int32_t FLOW_SORT = 11;      // SORT
constexpr int32_t FLOW_RENAME = 12;    // RENA
constexpr int32_t FLOW_USE = 13;       // USE
constexpr int32_t FLOW_OMIT = 14;      // OMIT
constexpr int32_t FLOW_SYMM = 16;      // SYMM
constexpr int32_t FLOW_DELETE = 18;    // DEL
constexpr int32_t FLOW_UNDELETE = 19;  // UNDE
constexpr int32_t FLOW_EXPBATCH = 20;  // EXPB, while it reads
constexpr int32_t FLOW_FIND = 21;      // FIND
constexpr int32_t FLOW_CALS = 23;      // CALS
constexpr int32_t FLOW_TILT = 24;      // TILT
constexpr int32_t FLOW_ADD = 25;       // ADD
constexpr int32_t FLOW_TSET = 26;      // TSET

}  // namespace qm
