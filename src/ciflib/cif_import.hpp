// Import of CIF and GSAS EXP files into the data-block store.
// Reads the file open on channel ICIFIN; writes the whole store.
#pragma once
#include <cstdint>

namespace qm {

// Empties the store and reads every data block of the open CIF into it.
// IERR 0 or 2 (normal end of file) on success; other codes already reported.
void READ_CIF_FOR_QUILLMARKER(int32_t& IERR);
// The same for a GSAS EXP file (asks for the phase number on the console).
void READ_EXP_FOR_QUILLMARKER(int32_t& IERR);

}  // namespace qm
