// Start-up and memory of a program against a yardstick, measured from outside the process.
//
// Starts a private Xvfb, then runs the program and the yardstick in turn (one pair per run,
// after one warm-up pair), each with the software scene graph backend. For each run it
// measures the time from exec to the first frame with content (the first damage of a
// mapped window after which the window is not one flat colour) and the resident memory of
// the process and its children a few seconds later. Prints the median of each and the
// median of the pairwise ratios, one "name ours baseline ratio" line per measure.
//
//   startup_bench [--runs N] [--settle-ms MS] [--env NAME=VALUE]... PROGRAM -- YARDSTICK
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
    std::exit(2);
}

struct Options {
    int runs = 5;
    int settleMs = 5000;
    int timeoutMs = 30000;
    std::vector<std::string> env;
    std::vector<std::string> program;
    std::vector<std::string> yardstick;
};

Options parseOptions(int argc, char **argv)
{
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            o.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--settle-ms" && i + 1 < argc)
            o.settleMs = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--timeout-ms" && i + 1 < argc)
            o.timeoutMs = std::max(1000, std::atoi(argv[++i]));
        else if (arg == "--env" && i + 1 < argc)
            o.env.emplace_back(argv[++i]);
        else
            break;
    }
    std::vector<std::string> *target = &o.program;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0 && target == &o.program) {
            target = &o.yardstick;
            continue;
        }
        target->emplace_back(argv[i]);
    }
    if (o.program.empty() || o.yardstick.empty())
        fail("usage: startup_bench [--runs N] [--settle-ms MS] [--env NAME=VALUE]... PROGRAM [ARGS] -- YARDSTICK [ARGS]");
    return o;
}

// A private X server on a free display number, gone with this process.
class PrivateXServer {
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            fail("Xvfb did not start (is it installed?)");
        m_display = ":" + number;
    }
    ~PrivateXServer()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Watches the X server for the first mapped window whose image is not one flat colour.
class FrameWatcher {
public:
    explicit FrameWatcher(const std::string &display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot connect to " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~FrameWatcher() { xcb_disconnect(m_connection); }

    // Drops whatever earlier runs left in the queue.
    void reset()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
        for (const auto &watched : m_watched)
            xcb_damage_destroy(m_connection, watched.damage);
        m_watched.clear();
        xcb_flush(m_connection);
    }

    // Waits for a frame with content; nothing on time-out or when the child died.
    std::optional<Clock::time_point> waitForContent(Clock::time_point deadline, pid_t child)
    {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (Clock::now() < deadline) {
            if (waitpid(child, nullptr, WNOHANG) == child)
                return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 20);
            bool damaged = false;
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_MAP_NOTIFY) {
                    watch(reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
                    damaged = true;
                } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                    damaged = true;
                }
                free(event);
            }
            if (xcb_connection_has_error(m_connection))
                fail("lost the X server");
            if (!damaged)
                continue;
            const Clock::time_point seen = Clock::now();
            for (const auto &watched : m_watched) {
                xcb_damage_subtract(m_connection, watched.damage, XCB_NONE, XCB_NONE);
                if (hasContent(watched.window))
                    return seen;
            }
        }
        return std::nullopt;
    }

private:
    struct Watched {
        xcb_window_t window;
        xcb_damage_damage_t damage;
    };

    void watch(xcb_window_t window)
    {
        for (const auto &watched : m_watched)
            if (watched.window == window)
                return;
        const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        m_watched.push_back({window, damage});
        xcb_flush(m_connection);
    }

    bool hasContent(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &free);
        if (!geometry || geometry->width < 2 || geometry->height < 2)
            return false;
        std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                              geometry->width, geometry->height, ~0u),
                                nullptr),
            &free);
        if (!image)
            return false;
        const int length = xcb_get_image_data_length(image.get()) / 4;
        const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image.get()));
        for (int i = 1; i < length; ++i)
            if ((pixels[i] & 0xffffff) != (pixels[0] & 0xffffff))
                return true;
        return false;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    std::vector<Watched> m_watched;
};

long rssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> out;
    DIR *proc = opendir("/proc");
    if (!proc)
        return out;
    while (dirent *entry = readdir(proc)) {
        const pid_t pid = pid_t(std::atol(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        char state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            out.push_back(pid);
    }
    closedir(proc);
    return out;
}

// The process and every process below it: helper processes count too.
long treeRssKiB(pid_t pid)
{
    long total = rssKiB(pid);
    for (pid_t child : childrenOf(pid))
        total += treeRssKiB(child);
    return total;
}

struct Sample {
    double firstFrameMs = 0;
    double rssMiB = 0;
};

std::optional<Sample> runOnce(const Options &options, const std::vector<std::string> &command,
                              const std::string &display, FrameWatcher &watcher, const std::string &home)
{
    watcher.reset();
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_QUICK_BACKEND", "software", 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        for (const std::string &assignment : options.env)
            putenv(const_cast<char *>(assignment.c_str()));
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        std::vector<char *> argv;
        for (const std::string &arg : command)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid, pid);
    const auto shown = watcher.waitForContent(start + std::chrono::milliseconds(options.timeoutMs), pid);
    std::optional<Sample> sample;
    if (shown) {
        std::this_thread::sleep_until(*shown + std::chrono::milliseconds(options.settleMs));
        sample = Sample{std::chrono::duration<double, std::milli>(*shown - start).count(), treeRssKiB(pid) / 1024.0};
    } else {
        std::fprintf(stderr, "startup_bench: %s showed no frame with content\n", command[0].c_str());
    }
    kill(-pid, SIGTERM);
    for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string makeHome()
{
    char pattern[] = "/tmp/startup-bench-XXXXXX";
    if (!mkdtemp(pattern))
        fail("cannot make a home folder");
    return pattern;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);
    PrivateXServer server;
    FrameWatcher watcher(server.display());
    // One home for each program, kept across its runs: the first (warm-up) run writes what a
    // returning user has, the measured runs then start as they usually do.
    const std::string programHome = makeHome();
    const std::string yardstickHome = makeHome();

    std::vector<double> frameOurs, frameBase, frameRatio, rssOurs, rssBase, rssRatio;
    for (int run = -1; run < options.runs; ++run) {
        const auto ours = runOnce(options, options.program, server.display(), watcher, programHome);
        const auto base = runOnce(options, options.yardstick, server.display(), watcher, yardstickHome);
        if (!ours || !base)
            fail("a run failed");
        if (run < 0)
            continue; // warm-up: caches, first-launch state
        std::fprintf(stderr, "run %d: first frame %.1f / %.1f ms, memory %.1f / %.1f MiB\n", run + 1,
                     ours->firstFrameMs, base->firstFrameMs, ours->rssMiB, base->rssMiB);
        frameOurs.push_back(ours->firstFrameMs);
        frameBase.push_back(base->firstFrameMs);
        frameRatio.push_back(ours->firstFrameMs / base->firstFrameMs);
        rssOurs.push_back(ours->rssMiB);
        rssBase.push_back(base->rssMiB);
        rssRatio.push_back(ours->rssMiB / base->rssMiB);
    }
    std::printf("first_frame_ms %.1f %.1f %.2f\n", median(frameOurs), median(frameBase), median(frameRatio));
    std::printf("rss_mib %.1f %.1f %.2f\n", median(rssOurs), median(rssBase), median(rssRatio));
    std::string cleanup = "rm -rf '" + programHome + "' '" + yardstickHome + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
