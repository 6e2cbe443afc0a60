// Main loop (placeholder until the dispatcher lands).
#include "shell/main_loop.hpp"

#include "console/console.hpp"

namespace qm {

void COMMAND_DISPATCH(int32_t& IEXIT) { IEXIT = 1; }

int MAIN__() {
    init_records();
    WRITE_HEADER(1);
    SET_PROMPT_DEFAULT();
    for (;;) {
        std::string line = read_keyboard_or_exit();
        INLINE.assign(line.substr(0, line.size() < 80 ? line.size() : 80));
        int32_t iexit = 0;
        COMMAND_DISPATCH(iexit);
        if (iexit == 1) return 0;
    }
}

}  // namespace qm
