// POSIX half of what vek-capture --passes keeps between runs: file stamps from stat, the
// user's cache folder, and a file written whole.
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cast comes before the multiplication, so the product is 64 bits wide even where time_t is
// 32: 2 s and 5 ns give 2000000005.
long long ns_of(const struct timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

// Makes the folder `dir` for the user alone when it is missing; true when it is a folder.
bool make_folder(const std::string& dir)
{
    // Makes one level only, so the parent must exist. EEXIST may also mean a plain file or a link;
    // the stat below, which follows links, decides.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string cap_file_stamp(const std::string& path, long long& changed_ns)
{
    struct stat st;
    changed_ns = 0;
    if (stat(path.c_str(), &st) != 0) return "-";
    long long modified = ns_of(st.st_mtim), changed = ns_of(st.st_ctim);
    // A program can set the modification time back, as a copy that keeps times does, but the
    // change time then moves forward. The later one counts: 100 and 250 give 250.
    changed_ns = modified > changed ? modified : changed;
    char text[128];
    std::snprintf(text, sizeof text, "%llu:%llu:%o:%lld:%lld:%lld", (unsigned long long)st.st_dev,
                  (unsigned long long)st.st_ino, (unsigned)st.st_mode, (long long)st.st_size,
                  modified, changed);
    return text;
}

long long cap_now_ns()
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    return ns_of(now);
}

std::string cap_current_folder()
{
    std::string dir(4096, '\0');
    if (!getcwd(&dir[0], dir.size())) return "";
    dir.resize(std::char_traits<char>::length(dir.c_str()));
    return dir;
}

// $XDG_CACHE_HOME/vek-capture, else $HOME/.cache/vek-capture.
std::string cap_kept_folder()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative or empty value is passed over: XDG_CACHE_HOME=cache with HOME=/home/u gives
    // /home/u/.cache/vek-capture.
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return "";
    std::string dir = base + "/vek-capture";
    return make_folder(base) && make_folder(dir) ? dir : "";
}

bool cap_write_whole(const std::string& path, const std::string& text)
{
    std::string made = path + ".new" + std::to_string((long)getpid());
    int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A short write goes on from where it stopped; a return of 0 ends the loop as a failure.
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // close stands first so that it runs after a failed write too; its own error also prevents the
    // rename.
    ok = close(fd) == 0 && ok;
    if (ok && rename(made.c_str(), path.c_str()) == 0) return true;
    unlink(made.c_str());
    return false;
}
