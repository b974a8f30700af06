// Start-up and memory of a program against a yardstick, measured from outside the process.
//
// Starts a private Xvfb, then runs the program and the yardstick in turn (one pair per run,
// after one warm-up pair, the order swapped every run so a drift of the machine touches both
// alike), for each scene graph backend asked for: "software" and "opengl" (Qt's default,
// OpenGL through Mesa's llvmpipe under Xvfb). For each run it measures the time from exec to
// the first frame with content (the first damage of a mapped window after which the window
// is not one flat colour) and the memory of the process and its children a few seconds
// later: resident, and private (anonymous resident pages: what the process made itself,
// without the libraries' code and data files that every program using them shares); beside
// the time, the processor time the process had until that frame, which a busy machine
// disturbs far less. Prints the median of each and the median of the pairwise ratios, one
// "name ours baseline ratio" line per measure, each followed by "spread name lowest highest"
// (the lowest and highest pairwise ratio), and "load median highest", the machine's load
// average over a minute as the runs saw it. The software backend's measures are
// "first_frame_ms", "first_frame_cpu_ms", "rss_mib" and "private_mib", the others carry the
// backend's name in front ("opengl_first_frame_ms").
//
// Every process it starts gets a private HOME and TMPDIR below one folder of its own (a
// running Kestrova of the same user keeps its single-instance socket to itself), the runs
// a private session bus, and whatever way this program ends (a failed run, a signal, its
// own death) the programs, the bus and the X server it started end too and the folder is
// removed.
//
//   startup_bench [--runs N] [--settle-ms MS] [--backends software,opengl] [--env NAME=VALUE]...
//                 PROGRAM [ARGS] -- YARDSTICK [ARGS]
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
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What this program started, so every way out can stop it. Plain values only: the signal
// handler reads them.
struct Started {
    volatile pid_t xServer = -1;
    volatile pid_t bus = -1;  // the process group of the session bus and what it activated
    volatile pid_t run = -1; // the process group of the run in progress
    char folder[64] = {};    // the private folder, removed at the end
    char *removeArgv[4] = {};
} g_started;

void stopStarted()
{
    if (const pid_t run = g_started.run; run > 0) {
        kill(-run, SIGKILL);
        waitpid(run, nullptr, 0);
        g_started.run = -1;
    }
    if (const pid_t bus = g_started.bus; bus > 0) {
        kill(-bus, SIGTERM);
        waitpid(bus, nullptr, 0);
        g_started.bus = -1;
    }
    if (const pid_t server = g_started.xServer; server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        g_started.xServer = -1;
    }
    if (g_started.folder[0]) {
        // fork and exec only: this also runs inside the signal handler.
        const pid_t remover = fork();
        if (remover == 0) {
            execv("/bin/rm", g_started.removeArgv);
            _exit(127);
        }
        if (remover > 0)
            waitpid(remover, nullptr, 0);
        g_started.folder[0] = 0;
    }
}

void onSignal(int signal)
{
    stopStarted();
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void makeFolder()
{
    std::strcpy(g_started.folder, "/tmp/startup-bench-XXXXXX");
    if (!mkdtemp(g_started.folder)) {
        g_started.folder[0] = 0;
        std::fprintf(stderr, "startup_bench: cannot make a private folder\n");
        std::exit(2);
    }
    static char rm[] = "rm", flags[] = "-rf";
    g_started.removeArgv[0] = rm;
    g_started.removeArgv[1] = flags;
    g_started.removeArgv[2] = g_started.folder;
    g_started.removeArgv[3] = nullptr;
    std::atexit(stopStarted);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, onSignal);
}

// Exits through std::exit, which runs stopStarted().
[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
    std::exit(2);
}

std::string makeSubfolder(const std::string &name)
{
    const std::string path = std::string(g_started.folder) + "/" + name;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot make " + path);
    return path;
}

// A private HOME with its own TMPDIR and XDG folders, for a process about to exec.
void usePrivateHome(const std::string &home)
{
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
}

std::string makeHome(const std::string &name)
{
    const std::string home = makeSubfolder(name);
    makeSubfolder(name + "/tmp");
    return home;
}

struct Options {
    int runs = 5;
    int settleMs = 5000;
    int timeoutMs = 30000;
    std::vector<std::string> env;
    std::vector<std::string> backends{"software", "opengl"};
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
        else if (arg == "--backends" && i + 1 < argc) {
            o.backends.clear();
            std::istringstream list(argv[++i]);
            for (std::string name; std::getline(list, name, ',');)
                if (name == "software" || name == "opengl")
                    o.backends.push_back(name);
                else
                    fail("unknown backend " + name + " (software, opengl)");
        } else if (arg == "--env" && i + 1 < argc)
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
        fail("usage: startup_bench [--runs N] [--settle-ms MS] [--backends software,opengl] [--env NAME=VALUE]... "
             "PROGRAM [ARGS] -- YARDSTICK [ARGS]");
    if (o.backends.empty())
        fail("no backend to measure");
    return o;
}

// A private X server on a free display number, gone with this process.
class PrivateXServer {
public:
    explicit PrivateXServer(const std::string &home)
    {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe");
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // Ends with this program, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(0);
            usePrivateHome(home);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        g_started.xServer = m_pid;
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
        if (g_started.xServer == m_pid) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            g_started.xServer = -1;
        }
    }
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A private session bus (the keyring and whatever else the program asks the bus to start
// live in the bus's private HOME, not the user's), gone with this process. Without
// dbus-daemon the runs get no session bus.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const std::string &home)
    {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe");
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(0);
            usePrivateHome(home);
            close(fds[0]);
            const std::string fd = "--print-address=" + std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", fd.c_str(),
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            fail("fork");
        setpgid(pid, pid);
        g_started.bus = pid;
        close(fds[1]);
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            m_address += c;
        close(fds[0]);
        if (m_address.empty())
            std::fprintf(stderr, "startup_bench: no session bus (is dbus-daemon installed?)\n");
    }
    ~PrivateSessionBus()
    {
        if (g_started.bus > 0) {
            kill(-g_started.bus, SIGTERM);
            waitpid(g_started.bus, nullptr, 0);
            g_started.bus = -1;
        }
    }
    const std::string &address() const { return m_address; }

private:
    std::string m_address;
};

// Processor time the process (all its threads) has had so far: unlike the wall time, it
// barely moves with the machine's load.
double cpuMs(pid_t pid)
{
    double ns = 0;
    DIR *tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!tasks)
        return 0;
    while (dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + entry->d_name + "/schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu)
            ns += onCpu;
    }
    closedir(tasks);
    return ns / 1e6;
}

// A frame the watcher saw: when, and the processor time the program had had by then.
struct SeenFrame {
    Clock::time_point at;
    double cpuMs = 0;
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

    // Waits for a frame with content; nothing on time-out or when the child died. The time and
    // the child's processor time are taken when the frame is seen, before its pixels are read
    // back, so neither holds what the child did while the read-back ran.
    std::optional<SeenFrame> waitForContent(Clock::time_point deadline, pid_t child)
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
            const SeenFrame seen{Clock::now(), cpuMs(child)};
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

// One "Name:   N kB" line of /proc/PID/status, in KiB.
long statusKiB(pid_t pid, const std::string &name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0)
            return std::atol(line.c_str() + name.size());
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
        // getline, not an istreambuf_iterator: a process that ends between the listing and the
        // read fails the read (ESRCH), which the iterator throws out of and getline reports.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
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
long treeKiB(pid_t pid, const std::string &name)
{
    long total = statusKiB(pid, name);
    for (pid_t child : childrenOf(pid))
        total += treeKiB(child, name);
    return total;
}

// The machine's load average over the last minute.
double loadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double oneMinute = 0;
    loadavg >> oneMinute;
    return oneMinute;
}

// Shared objects mapped into the process: what the dynamic linker had to load.
int libraryCount(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> seen;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos)
            continue;
        std::string path = line.substr(slash);
        if (std::find(seen.begin(), seen.end(), path) == seen.end())
            seen.push_back(std::move(path));
    }
    return int(seen.size());
}

struct Sample {
    double firstFrameMs = 0;
    double firstFrameCpuMs = 0;
    double rssMiB = 0;
    double privateMiB = 0;
    int libraries = 0;
};

struct Surroundings {
    std::string display;
    std::string busAddress;
};

std::optional<Sample> runOnce(const Options &options, const std::vector<std::string> &command,
                              const std::string &backend, const Surroundings &around, FrameWatcher &watcher,
                              const std::string &home)
{
    watcher.reset();
    const pid_t parent = getpid();
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(0);
        setenv("DISPLAY", around.display.c_str(), 1);
        if (around.busAddress.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", around.busAddress.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (backend == "software")
            setenv("QT_QUICK_BACKEND", "software", 1);
        else
            unsetenv("QT_QUICK_BACKEND"); // Qt's default: OpenGL
        usePrivateHome(home);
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
    if (pid < 0)
        fail("fork");
    setpgid(pid, pid);
    g_started.run = pid;
    const auto shown = watcher.waitForContent(start + std::chrono::milliseconds(options.timeoutMs), pid);
    std::optional<Sample> sample;
    if (shown) {
        std::this_thread::sleep_until(shown->at + std::chrono::milliseconds(options.settleMs));
        sample = Sample{std::chrono::duration<double, std::milli>(shown->at - start).count(), shown->cpuMs,
                        treeKiB(pid, "VmRSS:") / 1024.0, treeKiB(pid, "RssAnon:") / 1024.0, libraryCount(pid)};
    } else {
        std::fprintf(stderr, "startup_bench: %s showed no frame with content (%s)\n", command[0].c_str(),
                     backend.c_str());
    }
    kill(-pid, SIGTERM);
    for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    g_started.run = -1;
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    std::vector<double> ours, base, ratio;
    void add(double o, double b)
    {
        ours.push_back(o);
        base.push_back(b);
        ratio.push_back(o / b);
    }
    void print(const std::string &name, const char *format) const
    {
        const auto [lowest, highest] = std::minmax_element(ratio.begin(), ratio.end());
        std::printf(("%s " + std::string(format) + " " + format + " %.2f\n").c_str(), name.c_str(), median(ours),
                    median(base), median(ratio));
        std::printf("spread %s %.2f %.2f\n", name.c_str(), *lowest, *highest);
    }
};

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);
    makeFolder();
    PrivateXServer server(makeHome("x-server"));
    PrivateSessionBus bus(makeHome("session-bus"));
    const Surroundings around{server.display(), bus.address()};
    FrameWatcher watcher(server.display());

    for (const std::string &backend : options.backends) {
        // One home for each program and backend, kept across its runs: the first (warm-up)
        // run writes what a returning user has, the measured runs then start as they usually do.
        const std::string programHome = makeHome("program-" + backend);
        const std::string yardstickHome = makeHome("yardstick-" + backend);
        Series frame, frameCpu, rss, privateMemory;
        std::vector<double> loads;
        for (int run = -1; run < options.runs; ++run) {
            std::optional<Sample> ours, base;
            if (run % 2 == 0) {
                base = runOnce(options, options.yardstick, backend, around, watcher, yardstickHome);
                ours = runOnce(options, options.program, backend, around, watcher, programHome);
            } else {
                ours = runOnce(options, options.program, backend, around, watcher, programHome);
                base = runOnce(options, options.yardstick, backend, around, watcher, yardstickHome);
            }
            if (!ours || !base)
                fail("a run failed");
            if (run < 0)
                continue; // warm-up: caches, first-launch state
            loads.push_back(loadAverage());
            std::fprintf(stderr,
                         "%s run %d: first frame %.1f / %.1f ms (processor %.1f / %.1f ms), memory %.1f / %.1f MiB "
                         "(private %.1f / %.1f MiB), %d / %d libraries, load %.2f\n",
                         backend.c_str(), run + 1, ours->firstFrameMs, base->firstFrameMs, ours->firstFrameCpuMs,
                         base->firstFrameCpuMs, ours->rssMiB, base->rssMiB, ours->privateMiB, base->privateMiB,
                         ours->libraries, base->libraries, loads.back());
            frame.add(ours->firstFrameMs, base->firstFrameMs);
            frameCpu.add(ours->firstFrameCpuMs, base->firstFrameCpuMs);
            rss.add(ours->rssMiB, base->rssMiB);
            privateMemory.add(ours->privateMiB, base->privateMiB);
        }
        const std::string prefix = backend == "software" ? "" : backend + "_";
        frame.print(prefix + "first_frame_ms", "%.1f");
        frameCpu.print(prefix + "first_frame_cpu_ms", "%.1f");
        rss.print(prefix + "rss_mib", "%.1f");
        privateMemory.print(prefix + "private_mib", "%.1f");
        std::printf("%sload %.2f %.2f\n", prefix.c_str(), median(loads), *std::max_element(loads.begin(), loads.end()));
        std::fflush(stdout);
    }
    return 0; // std::exit stops the X server and removes the folder
}
