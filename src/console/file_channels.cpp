// The numbered file channels and the opening of regular files (see
// console.hpp): the data file, report files, a new CIF and the
// tilt-instruction file, each on its unit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "common/ftext.hpp"
#include "console/console.hpp"

namespace qm {

int open_regular_fd(const std::string& name, const char* mode, bool* not_regular) {
    if (not_regular) *not_regular = false;
    const bool read = mode[0] == 'r', append = mode[0] == 'a';
    // O_NONBLOCK: opening a FIFO must not wait for its other end.
    const int flags = (read ? O_RDONLY : O_WRONLY | O_CREAT | (append ? O_APPEND : 0)) | O_NONBLOCK | O_CLOEXEC;
    // O_TRUNC is left out of the flags, so that nothing is emptied before fstat shows a regular
    // file; a "w" open is truncated only afterwards, by ftruncate.
    const int fd = ::open(name.c_str(), flags, 0666);
    struct stat st {};
    if (fd < 0) {
        if (not_regular && (errno == ENXIO || errno == EISDIR)) *not_regular = true;  // a FIFO without a reader, a folder
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // errno is saved because close may overwrite it, and callers read errno for the reason.
        const int err = errno;
        ::close(fd);
        if (not_regular) *not_regular = true;
        errno = err;
        return -1;
    }
    // A regular file: O_NONBLOCK has no effect on it and stays.
    if (!read && !append && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool close_file_checked(FILE* f, int& err) {
    const bool flushed = std::fflush(f) == 0;
    // The reason from fflush is kept when both steps fail; fclose's reason is used only when the
    // flush succeeded.
    err = errno;
    const bool closed = std::fclose(f) == 0;
    if (flushed && !closed) err = errno;
    return flushed && closed;
}

FILE* open_regular_file(const std::string& name, const char* mode, bool* not_regular) {
    const int fd = open_regular_fd(name, mode, not_regular);
    if (fd < 0) return nullptr;
    // fdopen gets only the mode's first letter; its "w" does not truncate again, since open
    // already created and emptied the file.
    FILE* f = fdopen(fd, mode[0] == 'r' ? "r" : mode[0] == 'a' ? "a" : "w");
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

namespace {
// One FILE per unit, owned here until channel_close or channel_close_checked.
std::map<int, FILE*> g_channels;
}  // namespace

bool channel_open(int unit, const std::string& name, const char* mode) {
    // Any file already on the unit is closed first, so after a failed open the unit is empty.
    channel_close(unit);
    if (mode[0] == 'r') {
        struct stat st {};
        if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    }
    FILE* f = std::fopen(name.c_str(), mode);
    if (!f) return false;
    g_channels[unit] = f;
    return true;
}

bool channel_open_regular(int unit, const std::string& name, const char* mode, bool& not_regular) {
    channel_close(unit);
    FILE* f = open_regular_file(name, mode, &not_regular);
    if (!f) return false;
    g_channels[unit] = f;
    return true;
}

void channel_close(int unit) {
    auto it = g_channels.find(unit);
    if (it == g_channels.end()) return;
    // The result of fclose is ignored here; channel_close_checked reports it.
    std::fclose(it->second);
    g_channels.erase(it);
}

bool channel_put(int unit, std::string_view line) {
    FILE* f = channel_file(unit);
    if (!f) return false;
    // The text is copied, so blanking zero bytes leaves the caller's text as it is.
    std::string s(line);
    blank_zero_bytes(s);
    s += '\n';
    std::fwrite(s.data(), 1, s.size(), f);
    // ferror is sticky: an earlier failed write on this file also gives false.
    return std::ferror(f) == 0;
}

bool channel_close_checked(int unit) {
    auto it = g_channels.find(unit);
    if (it == g_channels.end()) return false;
    FILE* f = it->second;
    // The unit is freed before the flush, whatever the outcome.
    g_channels.erase(it);
    const bool ok = std::fflush(f) == 0 && std::ferror(f) == 0;
    // fclose is evaluated first and so runs even when the flush failed.
    return std::fclose(f) == 0 && ok;
}

FILE* channel_file(int unit) {
    auto it = g_channels.find(unit);
    return it == g_channels.end() ? nullptr : it->second;
}

}  // namespace qm
