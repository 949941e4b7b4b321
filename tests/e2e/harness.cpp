// End-to-end harness: Xvfb, child processes, window lookup, captures and XTest input.
#include "tests/e2e/harness.h"

#include "base/install_paths.h"
#include "tests/xpm_file.h"

// GoogleTest before Xlib, whose macros would spoil its headers.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include "gui/gtk3/status_text.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

namespace {
// The one connection to the X server that the helpers below share: null before
// XServerEnvironment::start and after stop, and many helpers then return an empty result or do
// nothing.
Display *x_display = nullptr;
// DISPLAY as read by start, kept so name() can hand it out later.
std::string display_name_;
// Counts the X errors that ignore_x_error has swallowed on this connection.
int ignored_x_errors = 0;
} // namespace

namespace {
// The programs this build can test, one entry per toolkit, filled from a generated list; entry 0
// is the default that program() falls back to.
const Program programs[] = {
#include "e2e_programs.inc"
};
} // namespace

// The choice is made once, on the first call, by the initialiser of a function-local static. An
// unset or empty GLIMPWATCH_E2E_TOOLKIT means entry 0. Otherwise the variable must equal some
// entry's toolkit name. An unknown name prints the toolkits that exist and exits with status 2, so
// no test runs against a program that was not asked for.
const Program &program()
{
    static const Program *chosen = [] {
        const char *wanted = getenv("GLIMPWATCH_E2E_TOOLKIT");
        if (!wanted || !*wanted)
            return &programs[0];
        for (const Program &p : programs)
            if (std::strcmp(p.toolkit, wanted) == 0)
                return &p;
        // Lists every toolkit with a leading space, so two entries named a and b print "(it has: a
        // b)".
        std::string built;
        for (const Program &p : programs)
            built += std::string(" ") + p.toolkit;
        fprintf(stderr, "GLIMPWATCH_E2E_TOOLKIT=%s: this build has no such program (it has:%s)\n",
                wanted, built.c_str());
        exit(2);
    }();
    return *chosen;
}

// Decided by name. render_text and dialog_buttons choose their way of looking at the screen by it.
bool toolkit_is_gtk3() { return std::strcmp(program().toolkit, "gtk3") == 0; }

// ---------------------------------------------------------------- waiting

bool wait_until(const std::function<bool()> &cond, int timeout_ms, int poll_ms)
{
    // cond is checked before the first sleep, so a condition that already holds returns at once,
    // even with a timeout of 0. It is checked once more after the deadline, so a condition that
    // became true during the last sleep still counts. A slow cond can make the whole wait last
    // longer than timeout_ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
}

// The opposite of wait_until. It returns true only if cond held at every poll for the whole span,
// and false at the first poll where it fails. With ms of 0 it checks once.
bool holds_for(const std::function<bool()> &cond, int ms, int poll_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (!cond())
            return false;
        if (std::chrono::steady_clock::now() >= end)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
}

namespace {

// A pause between input events, where the program must have taken one before the next
// arrives and nothing outside it tells when it has (see the callers).
void pause_between_events(int ms)
{
    // XSync flushes the queued fake events and waits until the server has handled them, so the
    // sleep counts from their delivery and not from when Xlib queued them.
    if (x_display)
        XSync(x_display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// ---------------------------------------------------------------- the X server

namespace {

// Windows come and go while we look at them; an X error about a vanished window is expected.
int ignore_x_error(Display *, XErrorEvent *)
{
    // Returning 0 lets Xlib carry on. The request that failed just reports failure to its caller,
    // which the window helpers read as "that window is gone".
    ++ignored_x_errors;
    return 0;
}

// A directory of this test process alone, removed after the last test: the home and the XDG
// directories of every game it starts, and the high-score table the test build's program
// is told to keep, so that no player's own name, scores or settings reach the tests, the
// tests write nothing into the home of whoever runs them, and test processes running side
// by side never share a file.
std::string private_home;

// The table this process's games keep, below its home, in a directory of its own.
std::string own_score_file() { return private_home + "/scores/glimpwatch.scores"; }

// mkdtemp gives each test process its own run-XXXXXX directory. The variables exported here are
// inherited by every game forked later. If mkdtemp fails, ASSERT_NE returns from this void
// function with private_home still empty, and TearDown then removes nothing.
void make_private_home()
{
    std::string base = std::string(TEST_BINARY_DIR) + "/e2e-home";
    std::error_code ec;
    // A failure here is reported by mkdtemp just below.
    fs::create_directories(base, ec);
    std::string templ = base + "/run-XXXXXX";
    // mkdtemp replaces the X's in templ's own buffer, so templ then holds the real directory's
    // path.
    ASSERT_NE(mkdtemp(templ.data()), nullptr) << templ << ": " << strerror(errno);
    private_home = templ;
    // Each variable paired with its place under the private home; HOME is the home itself. For a
    // home /b/e2e-home/run-ab12cd, XDG_CONFIG_HOME becomes /b/e2e-home/run-ab12cd/.config.
    const std::pair<const char *, const char *> dirs[] = {
        {"HOME", ""},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    for (const auto &d : dirs) {
        std::string path = private_home + d.second;
        fs::create_directories(path, ec);
        setenv(d.first, path.c_str(), 1);
    }
    // A runtime directory is expected to be private to its user, so it gets mode 0700.
    chmod((private_home + "/runtime").c_str(), 0700);
    // The score table's directory exists before any game runs, and its path is exported for a
    // program built to take the table's place from the environment (see score_file).
    fs::create_directories(fs::path(own_score_file()).parent_path(), ec);
    setenv("GLIMPWATCH_TEST_SCORE_FILE", own_score_file().c_str(), 1);
}

// The global environment that GoogleTest runs around all tests.
class XvfbEnvironment : public ::testing::Environment {
public:
    // The home comes first, so that its variables are set before the X connection is made and
    // before any process starts.
    void SetUp() override
    {
        make_private_home();
        XServerEnvironment::start();
    }
    // The display is closed before the home is removed. remove_all with an error_code never
    // throws.
    void TearDown() override
    {
        XServerEnvironment::stop();
        std::error_code ec;
        if (!private_home.empty())
            fs::remove_all(private_home, ec);
    }
};

// Registered during static initialisation. GoogleTest takes ownership of the environment, runs
// SetUp before the first test and TearDown after the last.
[[maybe_unused]] ::testing::Environment *const xvfb_environment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace

// Connects, keeps the connection out of child processes, installs the error handler, checks for
// XTEST and parks the pointer. On a failed ASSERT it returns early with x_display possibly still
// null.
void XServerEnvironment::start()
{
    // main() below has put the process under an X server of its own.
    const char *display = getenv("DISPLAY");
    // Without a server the ASSERT returns from start, and later helpers see no display.
    ASSERT_TRUE(display && *display) << "no DISPLAY: the tests run under scripts/with_xvfb.sh";
    display_name_ = display;
    // The games under test are heard nowhere, whatever sound the machine has (SDL's silent
    // driver).
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Opened by name, so it reaches the server the wrapper started.
    x_display = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(x_display, nullptr) << "cannot connect to Xvfb on " << display_name_;
    // Close-on-exec, so a game forked later does not carry the harness's X connection through
    // exec.
    fcntl(ConnectionNumber(x_display), F_SETFD, FD_CLOEXEC);
    // Installed once for the whole process; it covers every later request of this connection.
    XSetErrorHandler(ignore_x_error);
    int event_base, error_base, major, minor;
    // Every fake pointer and key event below goes through XTEST.
    ASSERT_TRUE(XTestQueryExtension(x_display, &event_base, &error_base, &major, &minor))
        << "the X server has no XTEST extension";
    // Park the pointer in the bottom-right corner, away from where the game's window appears.
    move_pointer_away();
}

// Closing the connection also frees any server resources the harness still holds on it.
void XServerEnvironment::stop()
{
    // The X server itself goes with scripts/with_xvfb.sh, when this process ends.
    if (x_display) {
        XCloseDisplay(x_display);
        x_display = nullptr;
    }
}

_XDisplay *XServerEnvironment::display() { return x_display; }
const std::string &XServerEnvironment::name() { return display_name_; }
// Empty when make_private_home failed.
std::string home_dir() { return private_home; }

// ---------------------------------------------------------------- files

std::string source_dir() { return TEST_SOURCE_DIR; }

// A set GLIMPWATCH_E2E_PIXMAPS wins even when it is empty, which then gives an empty directory.
std::string pixmaps_dir()
{
    const char *override_dir = getenv("GLIMPWATCH_E2E_PIXMAPS");
    return override_dir ? override_dir : source_dir() + "/pixmaps";
}

// The name "logo", for example, gives <pixmaps_dir>/logo.xpm.
std::string pixmap_path(const std::string &name) { return pixmaps_dir() + "/" + name + ".xpm"; }

std::string sounds_dir() { return source_dir() + "/sounds"; }
std::string replays_dir() { return source_dir() + "/replays"; }

// The default program (entry 0) writes to "artifacts"; any other program gets the toolkit as a
// suffix, such as "artifacts-gtk3". Comparing addresses works because program() returns a
// reference into the table. The directory is created, if needed, on every call.
std::string artifacts_dir()
{
    std::string dir = std::string(TEST_BINARY_DIR) + "/artifacts";
    if (&program() != &programs[0])
        dir += std::string("-") + program().toolkit;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

// A build-time switch says whether the program under test takes the table's path from the
// environment. If it does, this is the private table set up in make_private_home; if not, it is
// the installed path.
std::string score_file()
{
    return InstallPaths::TEST_SCORE_FILE_FROM_ENV ? own_score_file() : std::string(InstallPaths::SCORE_FILE);
}

// Reads the whole file as bytes. A missing file and an empty one both return "", and *exists tells
// them apart when asked for.
std::string read_file(const std::string &path, bool *exists)
{
    std::ifstream in(path, std::ios::binary);
    if (exists)
        *exists = static_cast<bool>(in);
    if (!in)
        return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. A failure to open or write is not reported.
void write_file(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

namespace {

// Returns -1 for any character that is not a hex digit. The cast to unsigned char keeps tolower
// defined for bytes above 127.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Parses an XPM colour value: #RGB forms and a few names. Unknown names are reported as such.
bool parse_colour(const std::string &value, Rgb *out, bool *transparent)
{
    *transparent = false;
    // Lowercased, so "None", "#FFF" and "White" all match below.
    std::string v = value;
    for (auto &ch : v)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    if (v == "none") {
        *transparent = true;
        return true;
    }
    // The hex forms have 3n digits, n to a channel, and only the first two digits of each channel
    // count. For example, "#12ab34" gives 0x12, 0xab, 0x34; "#fa0" gives 0xf0, 0xa0, 0x00;
    // "#123456789abc" gives 0x12, 0x56, 0x9a.
    if (!v.empty() && v[0] == '#') {
        std::string digits = v.substr(1);
        // A length that is not a multiple of three, such as "#12345", is refused, and *out is left
        // as it was.
        if (digits.empty() || digits.size() % 3 != 0)
            return false;
        size_t n = digits.size() / 3;
        int channel[3];
        for (int k = 0; k < 3; ++k) {
            // The most significant byte of each channel; #RGB means R0, G0, B0 in X.
            int hi = hex_digit(digits[k * n]);
            int lo = n > 1 ? hex_digit(digits[k * n + 1]) : 0;
            if (hi < 0 || lo < 0)
                return false;
            channel[k] = hi * 16 + lo;
        }
        *out = Rgb{static_cast<uint8_t>(channel[0]), static_cast<uint8_t>(channel[1]),
                   static_cast<uint8_t>(channel[2])};
        return true;
    }
    // Only these eight names are understood. Any other name returns false with *out unchanged, and
    // read_xpm marks that colour as not known.
    static const std::map<std::string, Rgb> names = {
        {"white", {255, 255, 255}}, {"black", {0, 0, 0}},       {"red", {255, 0, 0}},
        {"green", {0, 255, 0}},     {"blue", {0, 0, 255}},      {"yellow", {255, 255, 0}},
        {"cyan", {0, 255, 255}},    {"magenta", {255, 0, 255}},
    };
    auto it = names.find(v);
    if (it == names.end())
        return false;
    *out = it->second;
    return true;
}

} // namespace

// Any fault in the header, or too few strings, returns a default-constructed picture; the strings
// come from the file's quoted strings. Then a map from each colour key (cpp characters long) to
// its colour is built, and three per-pixel vectors are filled from it: the colour, whether it is
// opaque, and whether the colour was understood.
XpmPicture read_xpm(const std::string &path)
{
    XpmPicture pic;
    auto strings = XpmFile::strings(read_file(path));
    if (strings.empty())
        return pic;
    std::istringstream header(strings[0]);
    int w, h, ncolours, cpp;
    // The header "w h ncolours cpp" must be followed by ncolours colour lines and h pixel rows.
    // For example, "16 16 4 1" needs at least 21 strings. Tokens after the fourth, such as a
    // hotspot, are ignored.
    if (!(header >> w >> h >> ncolours >> cpp) || w <= 0 || h <= 0 || cpp <= 0 ||
        static_cast<int>(strings.size()) < 1 + ncolours + h)
        return pic;
    struct Entry {
        Rgb rgb;
        bool transparent = false, known = false;
    };
    std::map<std::string, Entry> table;
    for (int k = 0; k < ncolours; ++k) {
        const std::string &line = strings[1 + k];
        // A colour line shorter than its key spoils the whole picture, and an empty one is
        // returned.
        if (static_cast<int>(line.size()) < cpp)
            return pic;
        Entry e;
        // After the key come pairs of context and value, such as "c #ff0000". Only the first "c"
        // value is used. A line without one gives an entry that is opaque but not known.
        std::istringstream rest(line.substr(cpp));
        std::string key, value;
        while (rest >> key) {
            if (!(rest >> value))
                break;
            if (key == "c") {
                e.known = parse_colour(value, &e.rgb, &e.transparent);
                // "None" counts as known: transparency is a definite part of the picture, and
                // composite_mismatches expects the background there.
                if (e.transparent)
                    e.known = true;
                break;
            }
        }
        // If a key appears twice, the later line wins.
        table[line.substr(0, cpp)] = e;
    }
    pic.width = w;
    pic.height = h;
    // Every pixel starts black, transparent and not known. Pixels whose key is not in the table,
    // or that lie beyond the end of a short row, stay that way, and the matchers skip them.
    pic.pixels.assign(static_cast<size_t>(w) * h, Rgb{});
    pic.opaque.assign(static_cast<size_t>(w) * h, 0);
    pic.known.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const std::string &row = strings[1 + ncolours + y];
        // A row shorter than w*cpp characters ends early, and its missing pixels keep the unknown
        // defaults.
        for (int x = 0; x < w && static_cast<int>(row.size()) >= (x + 1) * cpp; ++x) {
            // With cpp 2, pixel x = 3 is characters 6 and 7 of its row.
            auto it = table.find(row.substr(static_cast<size_t>(x) * cpp, cpp));
            if (it == table.end())
                continue;
            size_t i = static_cast<size_t>(y) * w + x;
            pic.pixels[i] = it->second.rgb;
            pic.opaque[i] = !it->second.transparent;
            pic.known[i] = it->second.known;
        }
    }
    return pic;
}

// A directory of its own under e2e-work for each WorkDir. mkdtemp needs a writable, NUL-terminated
// buffer, hence the vector. If mkdtemp fails, path_ stays empty and the destructor removes
// nothing.
WorkDir::WorkDir()
{
    std::string base = std::string(TEST_BINARY_DIR) + "/e2e-work";
    std::error_code ec;
    fs::create_directories(base, ec);
    std::string templ = base + "/run-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
        path_ = buf.data();
}

// remove_all deletes the symbolic links made below, not the directories they point to.
WorkDir::~WorkDir()
{
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
}

// The link is named locale inside the work directory, which is the game's working directory
// (GameProcess::start changes into it). Errors, such as an existing link, are ignored here and in
// the other link and copy calls.
void WorkDir::link_locale()
{
    std::error_code ec;
    fs::create_directory_symlink(TEST_LOCALE_DIR, path_ + "/locale", ec);
}

// The work directory then shows the pixmaps without copying them; a test that needs to change them
// uses copy_pixmaps instead.
void WorkDir::link_pixmaps()
{
    std::error_code ec;
    fs::create_directory_symlink(pixmaps_dir(), path_ + "/pixmaps", ec);
}

void WorkDir::link_sounds()
{
    std::error_code ec;
    fs::create_directory_symlink(sounds_dir(), path_ + "/sounds", ec);
}

void WorkDir::link_replays()
{
    std::error_code ec;
    fs::create_directory_symlink(replays_dir(), path_ + "/replays", ec);
}

// A copy the test may change or delete without touching the source tree.
void WorkDir::copy_sounds()
{
    std::error_code ec;
    fs::copy(sounds_dir(), path_ + "/sounds", fs::copy_options::recursive, ec);
}

// After this, pixmap() names files that belong to the test alone.
void WorkDir::copy_pixmaps()
{
    std::error_code ec;
    fs::copy(pixmaps_dir(), path_ + "/pixmaps", fs::copy_options::recursive, ec);
}

// Names a file inside the work directory, so it only exists after link_pixmaps or copy_pixmaps.
std::string WorkDir::pixmap(const std::string &name) const
{
    return path_ + "/pixmaps/" + name + ".xpm";
}

// Snapshots the table's content and whether it existed at all, so that the destructor can put back
// exactly that.
ScoreFileGuard::ScoreFileGuard() { content_ = read_file(score_file(), &existed_); }

// Puts back the snapshot: it rewrites the old content, or deletes a table that did not exist
// before. This holds even after remove().
ScoreFileGuard::~ScoreFileGuard()
{
    if (existed_)
        write_file(score_file(), content_);
    else
        unlink(score_file().c_str());
}

// Deletes the table but keeps its directory, so the program can create a new table there.
void ScoreFileGuard::remove()
{
    unlink(score_file().c_str());
    std::error_code ec;
    fs::create_directories(fs::path(score_file()).parent_path(), ec);
}

// ---------------------------------------------------------------- the game process

std::string game_binary()
{
    // A set GLIMPWATCH_E2E_BINARY replaces the chosen toolkit's binary.
    const char *override_binary = getenv("GLIMPWATCH_E2E_BINARY");
    return override_binary ? override_binary : program().binary;
}

// A GameProcess that goes out of scope leaves no game running.
GameProcess::~GameProcess() { kill_and_reap(); }

void GameProcess::start(const std::vector<std::string> &args, const WorkDir &dir,
                        const std::vector<std::string> &unset_env,
                        const std::vector<std::string> &set_env)
{
    // The paths are kept for out() and err(), which read the files while the game runs or after it
    // ends.
    out_path_ = dir.path() + "/stdout.txt";
    err_path_ = dir.path() + "/stderr.txt";
    std::string binary = game_binary();
    // argv[0] is the binary's path. argv is built before fork, so the child only has to redirect,
    // adjust the environment and exec.
    std::vector<std::string> argv_strings{binary};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The c_str pointers stay valid while argv_strings lives, which lasts past the child's exec.
    for (auto &a : argv_strings)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Flushed before fork, so output buffered in the test process is not written a second time by
    // the child.
    fflush(nullptr);
    pid_t pid = fork();
    // On failure the test is marked failed and pid_ is left as it was.
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << strerror(errno);
        return;
    }
    if (pid == 0) {
        // If the test process dies, the kernel kills the game, so a crashed run leaves no game
        // behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Exit code 125 means the child could not set itself up, and 126 means exec failed;
        // status() tells both apart from the game's own exit codes.
        if (chdir(dir.path().c_str()) != 0)
            _exit(125);
        int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(125);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        // Standard input is /dev/null, so a game never waits on the terminal.
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            dup2(devnull, 0);
            close(devnull);
        }
        // Unsetting comes first, so a variable named in both lists ends up set. Each set_env entry
        // is "NAME=value". putenv keeps the pointer, which stays valid in the child until exec
        // copies the environment.
        for (auto &name : unset_env)
            unsetenv(name.c_str());
        for (auto &setting : set_env)
            putenv(const_cast<char *>(setting.c_str()));
        execv(binary.c_str(), argv.data());
        // Standard error is already stderr.txt here, so this message ends up in err().
        fprintf(stderr, "exec %s: %s\n", binary.c_str(), strerror(errno));
        _exit(126);
    }
    // The status is cleared, so that a reused GameProcess does not report the previous run's exit.
    pid_ = pid;
    reaped_ = false;
    status_ = ExitStatus{};
}

// Polls without blocking. The first call that sees the child gone reaps it and records how it
// ended. After that, reaped_ makes every call return false without calling waitpid again. A
// waitpid error also counts as gone, with the status left empty.
bool GameProcess::running()
{
    if (pid_ <= 0 || reaped_)
        return false;
    int status;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    reaped_ = true;
    if (r == pid_) {
        if (WIFEXITED(status)) {
            status_.exited = true;
            status_.code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            status_.signalled = true;
            status_.signal = WTERMSIG(status);
        }
    }
    return false;
}

bool GameProcess::wait_exit(int timeout_ms)
{
    // Polls every 20 ms; true once the game has ended and been reaped.
    return wait_until([this] { return !running(); }, timeout_ms, 20);
}

// Reads the file at the time of the call, so a running game's output so far is included.
std::string GameProcess::out() const { return read_file(out_path_); }
std::string GameProcess::err() const { return read_file(err_path_); }

// Does nothing if the game was never started or has already been dealt with. It sends SIGKILL and
// waits up to 10 s for the reap. It then waits up to 5 s until no top-level window carries the
// pid. Setting pid_ to -1 makes a second call, such as the destructor's, do nothing.
void GameProcess::kill_and_reap()
{
    if (pid_ <= 0)
        return;
    // A copy the window check below captures by value.
    long pid = pid_;
    if (running()) {
        kill(pid_, SIGKILL);
        wait_until([this] { return !running(); }, 10000, 10);
    }
    // The X server frees a dead client's windows a moment later; later tests must not see them.
    if (x_display)
        wait_until(
            [pid] {
                for (auto &t : top_levels())
                    if (t.pid == pid)
                        return false;
                return true;
            },
            5000, 20);
    pid_ = -1;
}

// The game runs to its end or until timeout_ms. A game that times out is killed, and its status
// then shows it signalled with SIGKILL. out and err are read after the end, so they hold
// everything the game wrote.
RunResult run_game(const std::vector<std::string> &args, const WorkDir &dir,
                   const std::vector<std::string> &unset_env, int timeout_ms)
{
    RunResult result;
    GameProcess p;
    p.start(args, dir, unset_env);
    result.timed_out = !p.wait_exit(timeout_ms);
    if (result.timed_out)
        p.kill_and_reap();
    result.status = p.status();
    result.out = p.out();
    result.err = p.err();
    return result;
}

// ---------------------------------------------------------------- windows

namespace {

// _NET_WM_PID must be exactly one 32-bit CARDINAL, or the result is -1. Xlib hands format-32 data
// over as longs, hence the read through unsigned long.
long window_pid(Window w)
{
    Atom pid_atom = XInternAtom(x_display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(x_display, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// Falls back to WM_NAME when _NET_WM_NAME is missing, has another type or is empty. The length of
// 1024 is in 32-bit units, so up to 4096 bytes are fetched.
std::string window_title(Window w)
{
    // _NET_WM_NAME in UTF-8 first: WM_NAME holds a title beyond Latin-1 as compound text.
    Atom utf8 = XInternAtom(x_display, "UTF8_STRING", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(x_display, w, XInternAtom(x_display, "_NET_WM_NAME", False), 0, 1024, False, utf8,
                           &actual, &format, &count, &after, &data) == Success &&
        data) {
        // For format 8, count is a number of bytes. The data is built into a string by length
        // rather than read up to a NUL.
        std::string title = actual == utf8 && format == 8 ? std::string(reinterpret_cast<char *>(data), count) : "";
        XFree(data);
        if (!title.empty())
            return title;
    }
    char *name = nullptr;
    std::string title;
    if (XFetchName(x_display, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

} // namespace

// Under a window manager a program's window lies inside the manager's frame: the window in
// there that has WM_STATE (the manager's mark of a client), searched a few levels down.
Window client_in_frame(Window frame, int depth = 3)
{
    // Interned only if the atom exists: until some client has set WM_STATE there is no managed
    // window, and no frame is searched.
    Atom wm_state = XInternAtom(x_display, "WM_STATE", True);
    // Depth 3 looks at the frame's children, their children and one level more. A depth of 0 ends
    // the recursion.
    if (wm_state == None || depth == 0)
        return 0;
    Window root_return, parent;
    Window *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(x_display, frame, &root_return, &parent, &children, &n))
        return 0;
    Window found = 0;
    // Depth first; the first window found ends the search.
    for (unsigned int i = 0; i < n && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char *data = nullptr;
        // A length of 0 asks only for the property's type, and a type of None means the window
        // lacks WM_STATE.
        if (XGetWindowProperty(x_display, children[i], wm_state, 0, 0, False, AnyPropertyType, &type, &format,
                               &items, &after, &data) == Success &&
            type != None)
            found = children[i];
        if (data)
            XFree(data);
        if (!found)
            found = client_in_frame(children[i], depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

// XSync first, so the tree reflects every request this connection has made. The root's children
// come back in stacking order, bottom first. A window that vanishes between the query and the
// attribute read is skipped through the ignoring error handler.
std::vector<TopLevel> top_levels()
{
    std::vector<TopLevel> result;
    if (!x_display)
        return result;
    XSync(x_display, False);
    Window root_return, parent;
    Window *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(x_display, DefaultRootWindow(x_display), &root_return, &parent, &children, &n))
        return result;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(x_display, children[i], &attr))
            continue;
        TopLevel t;
        t.id = children[i];
        // For a child of the root, attr.x and attr.y are already root coordinates.
        t.rect = Rect{attr.x, attr.y, attr.width, attr.height};
        t.viewable = attr.map_state == IsViewable;
        t.override_redirect = attr.override_redirect;
        t.pid = window_pid(children[i]);
        t.title = window_title(children[i]);
        // A window manager's frame: the program's window inside stands for it.
        Window client = 0;
        // A frame has no pid, no title and no override-redirect. Only then is the client inside
        // looked for, and it stands in for the frame with its own id, place, pid and title.
        if (!t.override_redirect && t.pid == -1 && t.title.empty() && (client = client_in_frame(children[i]))) {
            XWindowAttributes inner;
            if (XGetWindowAttributes(x_display, client, &inner)) {
                t.id = client;
                // window_rect translates to root coordinates; the client's own attr.x and attr.y
                // would be relative to the frame.
                t.rect = window_rect(client);
                // Viewable only if both the frame and the client are.
                t.viewable = t.viewable && inner.map_state == IsViewable;
                t.pid = window_pid(client);
                t.title = window_title(client);
            }
        }
        result.push_back(t);
    }
    if (children)
        XFree(children);
    return result;
}

// For a client inside a frame this gives the frame's rectangle; for an unmanaged top-level, its
// own. If the window has vanished, the query fails and the last window reached is used.
Rect frame_rect(Window w)
{
    Window root_return, parent = w, at = w;
    Window *children = nullptr;
    unsigned int n = 0;
    // Up to the root's child that holds it.
    while (XQueryTree(x_display, at, &root_return, &parent, &children, &n)) {
        if (children)
            XFree(children);
        children = nullptr;
        // A parent equal to the root means that at is a child of the root.
        if (parent == root_return || parent == 0)
            break;
        at = parent;
    }
    return window_rect(at);
}

// The origin comes from translating (0, 0) to the root; the size excludes the border. A vanished
// window, or no display, gives an empty Rect.
Rect window_rect(Window w)
{
    XWindowAttributes attr;
    if (!x_display || !XGetWindowAttributes(x_display, w, &attr))
        return Rect{};
    int x, y;
    Window child;
    XTranslateCoordinates(x_display, w, DefaultRootWindow(x_display), 0, 0, &x, &y, &child);
    return Rect{x, y, attr.width, attr.height};
}

// IsViewable means the window and all its ancestors are mapped. XSync first, so that a map or
// unmap just asked for has been handled.
bool window_viewable(Window w)
{
    XWindowAttributes attr;
    if (!x_display)
        return false;
    XSync(x_display, False);
    return XGetWindowAttributes(x_display, w, &attr) && attr.map_state == IsViewable;
}

namespace {

// A viewable window of pid with the title below w, depth first: a window manager puts the
// top-levels into frames of its own.
Window find_below(Window w, const std::string &title, long pid)
{
    // Looks through the whole tree. A child that matches is taken; otherwise its subtree is
    // searched. A pid of -1 is accepted, since not every window carries _NET_WM_PID.
    Window root_return, parent;
    Window *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(x_display, w, &root_return, &parent, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes attr;
        if (XGetWindowAttributes(x_display, children[i], &attr) && attr.map_state == IsViewable &&
            window_title(children[i]) == title && (window_pid(children[i]) == pid || window_pid(children[i]) == -1))
            found = children[i];
        else
            found = find_below(children[i], title, pid);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

// The top-levels come first, since top_levels already reaches into frames. The full tree search
// catches windows deeper than that.
Window find_window(const std::string &title, long pid)
{
    for (auto &t : top_levels())
        if (t.viewable && t.title == title && (t.pid == pid || t.pid == -1))
            return t.id;
    return x_display ? find_below(DefaultRootWindow(x_display), title, pid) : 0;
}

// Polls every 30 ms; 0 when nothing appears in time.
Window wait_for_window(const std::string &title, long pid, int timeout_ms)
{
    Window found = 0;
    wait_until(
        [&] {
            found = find_window(title, pid);
            return found != 0;
        },
        timeout_ms, 30);
    return found;
}

// New managed windows of the game, such as dialogs. They must be viewable, not override-redirect,
// carry the pid or no pid, be missing from known and be larger than 1x1. They come in stacking
// order, bottom first.
std::vector<Window> other_windows(long pid, const std::set<Window> &known)
{
    std::vector<Window> result;
    for (auto &t : top_levels())
        if (t.viewable && !t.override_redirect && (t.pid == pid || t.pid == -1) &&
            !known.count(t.id) && t.rect.w > 1 && t.rect.h > 1)
            result.push_back(t.id);
    return result;
}

// Menus and other popups are override-redirect and carry no pid to match on. So any new one larger
// than 10x10 counts, and the first in stacking order is returned.
Window find_popup(const std::set<Window> &known)
{
    for (auto &t : top_levels())
        if (t.viewable && t.override_redirect && !known.count(t.id) && t.rect.w > 10 &&
            t.rect.h > 10)
            return t.id;
    return 0;
}

std::string title_of(Window w) { return x_display ? window_title(w) : std::string(); }

// A snapshot taken before an action, so that windows it opens can be told apart as new.
std::set<Window> viewable_ids()
{
    std::set<Window> ids;
    for (auto &t : top_levels())
        if (t.viewable)
            ids.insert(t.id);
    return ids;
}

// ---------------------------------------------------------------- captures

Capture Capture::reduced(int factor, bool *crisp) const
{
    // Each factor x factor block is represented by its top-left pixel. Leftover columns and rows
    // are dropped, so 101x101 at factor 2 gives 50x50. *crisp ends false if any block holds
    // another colour. Once it is false, or when crisp is null, the blocks are no longer checked. A
    // factor below 1 gives an empty capture.
    Capture c;
    if (crisp)
        *crisp = true;
    if (factor < 1)
        return c;
    // The origin stays in root coordinates, the same as the full capture's.
    c.x = x;
    c.y = y;
    c.width = width / factor;
    c.height = height / factor;
    c.rgb.resize(static_cast<size_t>(c.width) * c.height * 3);
    for (int row = 0; row < c.height; ++row)
        for (int col = 0; col < c.width; ++col) {
            Rgb corner = at(col * factor, row * factor);
            for (int dy = 0; dy < factor && crisp && *crisp; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                    if (at(col * factor + dx, row * factor + dy) != corner)
                        *crisp = false;
            size_t i = (static_cast<size_t>(row) * c.width + col) * 3;
            c.rgb[i] = corner.r;
            c.rgb[i + 1] = corner.g;
            c.rgb[i + 2] = corner.b;
        }
    return c;
}

Capture Capture::crop(int px, int py, int w, int h) const
{
    Capture c;
    // Clipped to the capture. For a capture 100 wide, crop(90, 0, 20, 10) gives 10 columns whose x
    // is x + 90. A rectangle wholly outside gives an empty capture.
    int x0 = std::max(px, 0), y0 = std::max(py, 0);
    int x1 = std::min(px + w, width), y1 = std::min(py + h, height);
    if (x1 <= x0 || y1 <= y0)
        return c;
    c.x = x + x0;
    c.y = y + y0;
    c.width = x1 - x0;
    c.height = y1 - y0;
    c.rgb.resize(static_cast<size_t>(c.width) * c.height * 3);
    // Copied row by row, because a row of the crop is only part of a source row.
    for (int row = 0; row < c.height; ++row)
        std::memcpy(&c.rgb[static_cast<size_t>(row) * c.width * 3],
                    &rgb[(static_cast<size_t>(y0 + row) * width + x0) * 3],
                    static_cast<size_t>(c.width) * 3);
    return c;
}

// Counts the pixels that differ. Captures of different sizes give -1, which wait_canvas_change
// counts as a change.
long Capture::differences(const Capture &other) const
{
    if (width != other.width || height != other.height)
        return -1;
    long n = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] != other.rgb[i] || rgb[i + 1] != other.rgb[i + 1] ||
            rgb[i + 2] != other.rgb[i + 2])
            ++n;
    return n;
}

// A binary PPM (P6): a text header, then the RGB bytes as they are stored. It returns whether the
// stream is still good after writing.
bool Capture::save_ppm(const std::string &path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

namespace {
// The position of the mask's lowest set bit; 0xff0000 gives 16, and a mask of 0 gives 0. (p &
// mask) >> shift then yields that channel.
int mask_shift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

// Reads the root window, so it sees whatever is on the screen there, including windows lying over
// the one asked for. The rectangle is clipped to the screen: r.x = -5 with r.w = 20 gives x 0 and
// width 15.
Capture capture_area(const Rect &r)
{
    Capture c;
    if (!x_display)
        return c;
    // Flushes this connection's own requests, such as a move or a resize, before reading.
    XSync(x_display, False);
    int sw = DisplayWidth(x_display, DefaultScreen(x_display));
    int sh = DisplayHeight(x_display, DefaultScreen(x_display));
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, sw), y1 = std::min(r.y + r.h, sh);
    if (x1 <= x0 || y1 <= y0)
        return c;
    XImage *img =
        XGetImage(x_display, DefaultRootWindow(x_display), x0, y0, static_cast<unsigned>(x1 - x0),
                  static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (!img)
        return c;
    c.x = x0;
    c.y = y0;
    c.width = x1 - x0;
    c.height = y1 - y0;
    c.rgb.resize(static_cast<size_t>(c.width) * c.height * 3);
    int rs = mask_shift(img->red_mask), gs = mask_shift(img->green_mask),
        bs = mask_shift(img->blue_mask);
    // 32-bit pixels in this machine's byte order (Xvfb's at depth 24) are read straight from
    // the image; any other layout through Xlib, a call per pixel.
    const int native_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    const bool native_32 = img->bits_per_pixel == 32 && img->byte_order == native_order;
    size_t i = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            unsigned long p;
            // The fast path reads each pixel as one word at its row's offset, bytes_per_line bytes
            // apart. Other layouts go through XGetPixel.
            if (native_32) {
                uint32_t word;
                std::memcpy(&word,
                            img->data + static_cast<size_t>(y) * img->bytes_per_line +
                                4 * static_cast<size_t>(x),
                            4);
                p = word;
            } else {
                p = XGetPixel(img, x, y);
            }
            c.rgb[i++] = static_cast<uint8_t>((p & img->red_mask) >> rs);
            c.rgb[i++] = static_cast<uint8_t>((p & img->green_mask) >> gs);
            c.rgb[i++] = static_cast<uint8_t>((p & img->blue_mask) >> bs);
        }
    XDestroyImage(img);
    return c;
}

Capture capture_window(Window w) { return capture_area(window_rect(w)); }

std::string test_artifact_name(const std::string &suffix)
{
    // Gives "Suite.Test-suffix", or "run" outside a test. Slashes and spaces (a parameterised
    // test's name has slashes) become underscores, so the name is a single file name.
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "run";
    if (!suffix.empty())
        name += "-" + suffix;
    for (auto &ch : name)
        if (ch == '/' || ch == ' ')
            ch = '_';
    return name;
}

std::string save_artifact(const std::string &name, const Capture &c)
{
    // A failed save is not reported; the path is returned for failure messages.
    std::string path = artifacts_dir() + "/" + name + ".ppm";
    c.save_ppm(path);
    return path;
}

// Every pixel is opaque and known, so the matchers compare all of them.
XpmPicture picture_of(const Capture &c)
{
    XpmPicture pic;
    pic.width = c.width;
    pic.height = c.height;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            pic.pixels.push_back(c.at(x, y));
    pic.opaque.assign(pic.pixels.size(), 1);
    pic.known.assign(pic.pixels.size(), 1);
    return pic;
}

namespace {

// The GTK 3 program draws its status line with Pango.
Capture render_text_gtk3(const std::string &text, int scale)
{
    // Empty text gives an empty capture.
    Capture c;
    if (text.empty())
        return c;
    // Laid out once at scale 1 for the logical size, then drawn at the scale factor, as the
    // program lays out its status line and draws it on its scaled canvas.
    cairo_surface_t *probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t *probe_cr = cairo_create(probe);
    PangoLayout *layout = StatusText::new_layout(probe_cr);
    pango_layout_set_text(layout, text.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // For text 40x12 at scale 2 the surface is 80x24. The device scale lets drawing in logical
    // units fill it.
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w * scale, h * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t *cr = cairo_create(surface);
    // Brings the layout into line with cr's transform and font settings before drawing.
    pango_cairo_update_layout(cr, layout);
    // Black text on white; a capture matches only where the status line is drawn in these colours.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface);
    c.width = w * scale;
    c.height = h * scale;
    c.rgb.resize(static_cast<size_t>(c.width) * c.height * 3);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    size_t i = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint32_t p;
            // RGB24 stores each pixel as a 32-bit word in native order: red in bits 16 to 23,
            // green in 8 to 15, blue in 0 to 7, and the top byte unused.
            std::memcpy(&p, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
            c.rgb[i++] = static_cast<uint8_t>(p >> 16);
            c.rgb[i++] = static_cast<uint8_t>(p >> 8);
            c.rgb[i++] = static_cast<uint8_t>(p);
        }
    // The layout belongs to probe_cr, which is destroyed after it.
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_destroy(probe_cr);
    cairo_surface_destroy(probe);
    return c;
}

// The GTK 2 program draws it with the X server's "fixed" font.
Capture render_text_gtk2(const std::string &text, int scale)
{
    Capture c;
    // Only scale 1 is rendered; any other scale gives an empty capture, and shows_text then
    // reports the text as not shown.
    if (!x_display || text.empty() || scale != 1)
        return c;
    XFontStruct *font = XLoadQueryFont(x_display, "fixed");
    if (!font)
        return c;
    int len = static_cast<int>(text.size());
    // The width comes from the font's metrics, and the height is ascent plus descent. Text is
    // drawn at the baseline, ascent pixels down.
    int w = XTextWidth(font, text.c_str(), len), h = font->ascent + font->descent;
    int screen = DefaultScreen(x_display);
    Pixmap pix = XCreatePixmap(x_display, DefaultRootWindow(x_display), static_cast<unsigned>(w),
                               static_cast<unsigned>(h),
                               static_cast<unsigned>(DefaultDepth(x_display, screen)));
    GC gc = XCreateGC(x_display, pix, 0, nullptr);
    XSetFont(x_display, gc, font->fid);
    XSetForeground(x_display, gc, WhitePixel(x_display, screen));
    XFillRectangle(x_display, pix, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetForeground(x_display, gc, BlackPixel(x_display, screen));
    XDrawString(x_display, pix, gc, 0, font->ascent, text.c_str(), len);
    XImage *img = XGetImage(x_display, pix, 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (img) {
        c.width = w;
        c.height = h;
        c.rgb.resize(static_cast<size_t>(w) * h * 3);
        // An image of a pixmap carries no colour masks: take the screen's visual's.
        Visual *visual = DefaultVisual(x_display, screen);
        // The masks then give the same channel extraction as capture_area does for the screen.
        int rs = mask_shift(visual->red_mask), gs = mask_shift(visual->green_mask),
            bs = mask_shift(visual->blue_mask);
        size_t i = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned long p = XGetPixel(img, x, y);
                c.rgb[i++] = static_cast<uint8_t>((p & visual->red_mask) >> rs);
                c.rgb[i++] = static_cast<uint8_t>((p & visual->green_mask) >> gs);
                c.rgb[i++] = static_cast<uint8_t>((p & visual->blue_mask) >> bs);
            }
        XDestroyImage(img);
    }
    XFreeGC(x_display, gc);
    XFreePixmap(x_display, pix);
    XFreeFont(x_display, font);
    return c;
}

} // namespace

Capture render_text(const std::string &text, int scale)
{
    // Each toolkit's program draws its status line differently, so the reference is drawn the same
    // way as that program.
    return toolkit_is_gtk3() ? render_text_gtk3(text, scale) : render_text_gtk2(text, scale);
}

bool shows_text(const Capture &area, const std::string &text, int scale)
{
    // The text is rendered, then searched for exactly where it is drawn within area. Empty text,
    // or a rendering that fails, counts as not shown.
    Capture rendered = render_text(text, scale);
    return !rendered.empty() && !find_picture(area, picture_of(rendered)).empty();
}

bool shows_logo(const Capture &canvas, int size)
{
    // Read once for the whole process. The canvas must be exactly size x size.
    static const XpmPicture logo = read_xpm(pixmap_path("logo"));
    if (!logo.ok() || canvas.width != size || canvas.height != size)
        return false;
    // The hint's box lies in a band a few rows under the logo; above it the logo on white,
    // below it white.
    int x0 = (size - logo.width) / 2, y0 = (size - logo.height) / 2;
    // For size 100 and a 40x30 logo: x0 = 30, y0 = 35, band_top = 69, band_bottom = min(100, 69 +
    // TITLE_HINT_BAND).
    int band_top = y0 + logo.height + 4, band_bottom = std::min(size, band_top + TITLE_HINT_BAND);
    return composite_mismatches(canvas.crop(0, 0, size, band_top), logo, x0, y0) == 0 &&
           !non_white_box(canvas.crop(0, band_top, size, band_bottom - band_top)).empty() &&
           non_white_box(canvas.crop(0, band_bottom, size, size - band_bottom)).empty();
}

bool status_line_shown(const Capture &canvas)
{
    // The width is taken as the side of a square canvas. The line counts as shown if anything
    // non-white lies in the left half of the bottom 20 rows.
    int size = canvas.width;
    return !non_white_box(canvas.crop(0, size - 20, size / 2, 20)).empty();
}

bool status_says(const Capture &canvas, const std::string &text, int scale)
{
    // The bottom 20 rows of each logical pixel, so 40 physical rows at scale 2.
    return shows_text(canvas.crop(0, canvas.height - 20 * scale, canvas.width, 20 * scale), text,
                      scale);
}

namespace {

// The smallest rectangle holding every pixel of a width x height area that `counts`.
template <class Counts>
Rect box_of(int width, int height, Counts counts)
{
    // The bounds start inverted, so nothing counted gives an empty Rect. Counted pixels at (2,3)
    // and (5,4) give {2, 3, 4, 2}.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (counts(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return Rect{};
    return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

} // namespace

Rect non_white_box(const Capture &c)
{
    return box_of(c.width, c.height, [&](int x, int y) { return !c.is_white(x, y); });
}

long picture_mismatches(const Capture &c, const XpmPicture &pic, int px, int py)
{
    // Places the picture at (px, py) and counts its opaque, known pixels that differ or that fall
    // outside the capture. Capture pixels outside the picture are not looked at.
    long n = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            size_t i = static_cast<size_t>(y) * pic.width + x;
            if (!pic.opaque[i] || !pic.known[i])
                continue;
            int cx = px + x, cy = py + y;
            if (cx < 0 || cy < 0 || cx >= c.width || cy >= c.height ||
                c.at(cx, cy) != pic.pixels[i])
                ++n;
        }
    return n;
}

long composite_mismatches(const Capture &c, const XpmPicture &pic, int px, int py, Rgb background)
{
    // Checks every capture pixel. Outside the picture, or under a transparent pixel, the
    // background is expected; pixels of unknown colour are skipped. Stray drawing anywhere in the
    // capture therefore counts, unlike in picture_mismatches.
    long n = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            Rgb expected = background;
            int lx = x - px, ly = y - py;
            if (lx >= 0 && ly >= 0 && lx < pic.width && ly < pic.height) {
                size_t i = static_cast<size_t>(ly) * pic.width + lx;
                if (!pic.known[i])
                    continue;
                if (pic.opaque[i])
                    expected = pic.pixels[i];
            }
            if (c.at(x, y) != expected)
                ++n;
        }
    return n;
}

Rect picture_non_white_box(const XpmPicture &pic)
{
    return box_of(pic.width, pic.height, [&](int x, int y) {
        size_t i = static_cast<size_t>(y) * pic.width + x;
        const Rgb &p = pic.pixels[i];
        // Near white, 250 or more on every channel, counts as white here.
        return pic.opaque[i] && !(p.r >= 250 && p.g >= 250 && p.b >= 250);
    });
}

std::vector<Point> find_picture(const Capture &c, const XpmPicture &pic, long max_mismatch,
                                bool allow_outside)
{
    // Returns every top-left position where at most max_mismatch opaque, known pixels differ. A
    // picture without such a pixel is found nowhere.
    std::vector<Point> found;
    if (!pic.ok())
        return found;
    // Anchor on the last opaque pixel of a known colour (the bottom of a picture is the part
    // most likely on the screen); only places where the capture has that colour there are
    // checked in full.
    int ax = -1, ay = -1;
    // Scans from the last pixel backwards; the first opaque, known one becomes the anchor.
    for (int i = pic.width * pic.height - 1; i >= 0 && ax < 0; --i)
        if (pic.opaque[static_cast<size_t>(i)] && pic.known[static_cast<size_t>(i)]) {
            ax = i % pic.width;
            ay = i / pic.width;
        }
    if (ax < 0)
        return found;
    Rgb anchor = pic.pixels[static_cast<size_t>(ay) * pic.width + ax];
    // px and py range so that the anchor pixel itself falls inside the capture: with ax = 5, px
    // starts at -5.
    for (int py = -ay; py + ay < c.height; ++py)
        for (int px = -ax; px + ax < c.width; ++px) {
            if (c.at(px + ax, py + ay) != anchor)
                continue;
            // With allow_outside, positions may lie partly off the capture. Pixels off it neither
            // match nor mismatch.
            if (!allow_outside &&
                (px < 0 || py < 0 || px + pic.width > c.width || py + pic.height > c.height))
                continue;
            long bad = 0;
            // The count stops as soon as it passes max_mismatch.
            for (int y = 0; y < pic.height && bad <= max_mismatch; ++y)
                for (int x = 0; x < pic.width && bad <= max_mismatch; ++x) {
                    size_t i = static_cast<size_t>(y) * pic.width + x;
                    if (!pic.opaque[i] || !pic.known[i])
                        continue;
                    int cx = px + x, cy = py + y;
                    if (cx < 0 || cy < 0 || cx >= c.width || cy >= c.height)
                        continue; // outside: refused above unless allowed
                    if (c.at(cx, cy) != pic.pixels[i])
                        ++bad;
                }
            if (bad <= max_mismatch)
                found.push_back(Point{px, py});
        }
    return found;
}

bool ColourMatch::matches(const Rgb &p) const
{
    // The channels are promoted to int, so the differences never wrap around. Tolerance 0 means an
    // exact match.
    return std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
           std::abs(p.b - colour.b) <= tolerance;
}

std::vector<Blob> find_blobs(const Capture &c, const ColourMatch &colour, int min_pixels)
{
    std::vector<Blob> blobs;
    // An 8-connected flood fill in breadth-first order. A pixel is marked seen when it is queued,
    // so no pixel is counted twice.
    std::vector<uint8_t> seen(static_cast<size_t>(c.width) * c.height, 0);
    std::deque<std::pair<int, int>> queue;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            size_t i = static_cast<size_t>(y) * c.width + x;
            if (seen[i] || !colour.matches(c.at(x, y)))
                continue;
            seen[i] = 1;
            queue.emplace_back(x, y);
            int x0 = x, y0 = y, x1 = x, y1 = y, n = 0;
            while (!queue.empty()) {
                auto [qx, qy] = queue.front();
                queue.pop_front();
                ++n;
                x0 = std::min(x0, qx);
                y0 = std::min(y0, qy);
                x1 = std::max(x1, qx);
                y1 = std::max(y1, qy);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = qx + dx, ny = qy + dy;
                        if (nx < 0 || ny < 0 || nx >= c.width || ny >= c.height)
                            continue;
                        size_t j = static_cast<size_t>(ny) * c.width + nx;
                        if (!seen[j] && colour.matches(c.at(nx, ny))) {
                            seen[j] = 1;
                            queue.emplace_back(nx, ny);
                        }
                    }
            }
            // A blob smaller than min_pixels is dropped, but its pixels stay seen, so they are not
            // found again. Blobs come in the order of their first pixel, row by row.
            if (n >= min_pixels)
                blobs.push_back(Blob{Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1}, n});
        }
    return blobs;
}

std::vector<Band> dark_bands(const Capture &c, int max_luma, int min_height)
{
    std::vector<Band> bands;
    int start = -1;
    // A row is dark if any of its pixels has luma ≤ max_luma. y goes one past the last row, where
    // the row counts as not dark, so a band touching the bottom is closed too. With rows 3 to 7
    // dark and min_height 5, the result is {3, 7}.
    for (int y = 0; y <= c.height; ++y) {
        bool dark = false;
        for (int x = 0; y < c.height && x < c.width && !dark; ++x)
            dark = c.at(x, y).luma() <= max_luma;
        if (dark && start < 0)
            start = y;
        if (!dark && start >= 0) {
            if (y - start >= min_height)
                bands.push_back(Band{start, y - 1});
            start = -1;
        }
    }
    return bands;
}

// Bands here mean columns: top and bottom hold the first and last column of a run. A column is
// dark if any pixel between the clamped top and bottom rows is dark.
std::vector<Band> dark_columns(const Capture &c, int top, int bottom, int max_luma, int max_gap)
{
    std::vector<Band> runs;
    top = std::max(top, 0);
    bottom = std::min(bottom, c.height - 1);
    int start = -1, last = -1;
    for (int x = 0; x < c.width; ++x) {
        bool dark = false;
        for (int y = top; y <= bottom && !dark; ++y)
            dark = c.at(x, y).luma() <= max_luma;
        if (!dark)
            continue;
        // Runs are joined across gaps of up to max_gap columns. Dark columns 10 to 14 and 18 to 20
        // leave a gap of 3: with max_gap 3 they give {10, 20}, and with 2 they give {10, 14} and
        // {18, 20}.
        if (start >= 0 && x - last - 1 > max_gap) {
            runs.push_back(Band{start, last});
            start = -1;
        }
        if (start < 0)
            start = x;
        last = x;
    }
    if (start >= 0)
        runs.push_back(Band{start, last});
    return runs;
}

// ---------------------------------------------------------------- input (XTest)

void move_pointer(int root_x, int root_y)
{
    // Coordinates are on the whole screen. CurrentTime means no delay, and the XSync makes the
    // move done on return.
    XTestFakeMotionEvent(x_display, DefaultScreen(x_display), root_x, root_y, CurrentTime);
    XSync(x_display, False);
}

void move_pointer_away()
{
    // The screen's bottom-right corner (see the Xvfb start below): no game window reaches it.
    move_pointer(DisplayWidth(x_display, DefaultScreen(x_display)) - 10,
                 DisplayHeight(x_display, DefaultScreen(x_display)) - 10);
}

void press_button(int button)
{
    // A button press takes effect where the pointer is at that moment; release_button ends it.
    XTestFakeButtonEvent(x_display, static_cast<unsigned>(button), True, CurrentTime);
    XSync(x_display, False);
}

void release_button(int button)
{
    XTestFakeButtonEvent(x_display, static_cast<unsigned>(button), False, CurrentTime);
    XSync(x_display, False);
}

void press_at(int root_x, int root_y, int button)
{
    move_pointer(root_x, root_y);
    // The toolkit needs the crossing into the widget before the press to take it as a click.
    pause_between_events(60);
    press_button(button);
}

void click_at(int root_x, int root_y, int button)
{
    press_at(root_x, root_y, button);
    // A press and its release an instant apart, as a finger makes them.
    pause_between_events(30);
    release_button(button);
}

void tap_key(unsigned long keysym)
{
    // Nothing is typed if no key of the keyboard has the keysym.
    KeyCode code = XKeysymToKeycode(x_display, keysym);
    if (!code)
        return;
    // Shift is held only when the keysym is the key's shifted symbol and not its plain one, as for
    // 'A' on a usual layout. Press and release follow each other with no pause.
    bool shift = XkbKeycodeToKeysym(x_display, code, 0, 0) != keysym &&
                 XkbKeycodeToKeysym(x_display, code, 0, 1) == keysym;
    KeyCode shift_code = XKeysymToKeycode(x_display, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(x_display, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(x_display, code, True, CurrentTime);
    XTestFakeKeyEvent(x_display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(x_display, shift_code, False, CurrentTime);
    XSync(x_display, False);
    // Keys a moment apart, as a person types them.
    pause_between_events(20);
}

void tap_key_with_control(unsigned long keysym)
{
    // The XSync makes Control held before the key arrives. tap_key pauses after its own key, and
    // Control is released only after that.
    KeyCode control = XKeysymToKeycode(x_display, XK_Control_L);
    XTestFakeKeyEvent(x_display, control, True, CurrentTime);
    XSync(x_display, False);
    tap_key(keysym);
    XTestFakeKeyEvent(x_display, control, False, CurrentTime);
    XSync(x_display, False);
    pause_between_events(20);
}

// A character no key of the keyboard has is typed with a spare keycode given its keysym for
// the moment (a Unicode keysym: 0x01000000 plus the code point), as input tools do.
void tap_unicode(unsigned code_point)
{
    // Searches down from the highest keycode for one with no keysym at any level. Without such a
    // keycode nothing is typed. The é (U+00E9), for example, becomes keysym 0x010000E9.
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(x_display, &min_code, &max_code);
    KeySym *map = XGetKeyboardMapping(x_display, static_cast<KeyCode>(min_code),
                                      max_code - min_code + 1, &per_code);
    int spare = 0;
    for (int code = max_code; code >= min_code && !spare; --code) {
        bool empty = true;
        for (int i = 0; i < per_code; ++i)
            empty = empty && map[(code - min_code) * per_code + i] == NoSymbol;
        if (empty)
            spare = code;
    }
    XFree(map);
    if (!spare)
        return;
    KeySym keysym = 0x01000000UL + code_point;
    KeySym both[2] = {keysym, keysym};
    // Both levels get the keysym, so a held Shift makes no difference.
    XChangeKeyboardMapping(x_display, spare, 2, both, 1);
    XSync(x_display, False);
    pause_between_events(30); // the program takes the new mapping before the key arrives
    XTestFakeKeyEvent(x_display, static_cast<KeyCode>(spare), True, CurrentTime);
    XTestFakeKeyEvent(x_display, static_cast<KeyCode>(spare), False, CurrentTime);
    XSync(x_display, False);
    pause_between_events(30); // and the key before its keysym goes again
    // The keycode is emptied again, so the next call finds it spare.
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(x_display, spare, 2, none, 1);
    XSync(x_display, False);
}

void type_text(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch < 0x80) {
            tap_key(ch); // ASCII keysyms equal their characters
            ++i;
            continue;
        }
        // UTF-8: the lead byte gives the length, and the mask keeps its payload bits (0x1F, 0x0F
        // or 0x07). Each continuation byte adds 6 bits. So C3 A9 gives (0x03 << 6) | 0x29 = 0xE9,
        // and E2 82 AC gives 0x20AC.
        int length = ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : 2;
        unsigned code_point = ch & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        tap_unicode(code_point);
        i += static_cast<size_t>(length);
    }
}

CursorImage current_cursor()
{
    CursorImage result;
    int event_base = 0, error_base = 0;
    // Without XFixes, a default CursorImage is returned.
    if (!XFixesQueryExtension(x_display, &event_base, &error_base))
        return result;
    XFixesCursorImage *image = XFixesGetCursorImage(x_display);
    if (!image)
        return result;
    result.width = image->width;
    result.height = image->height;
    result.xhot = image->xhot;
    result.yhot = image->yhot;
    // Xlib hands each 32-bit ARGB pixel over in a long.
    for (int i = 0; i < image->width * image->height; ++i)
        result.argb.push_back(static_cast<uint32_t>(image->pixels[i]));
    XFree(image);
    return result;
}

bool shows_paused_view(const Capture &c)
{
    // Looks along the middle row: the pixel at x = 1 must be dark (luma ≤ 90), and more than ten
    // pixels on that row bright (luma > 200).
    int mid = c.height / 2;
    if (c.empty() || c.at(1, mid).luma() > 90)
        return false;
    int bright = 0;
    for (int x = 0; x < c.width; ++x)
        bright += c.at(x, mid).luma() > 200;
    return bright > 10;
}

long paused_view_mismatches(const Capture &paused, const Capture &frame)
{
    // Rows within PAUSED_BAND_HALF_HEIGHT of the middle are not compared. Every other paused pixel
    // must be its frame pixel halved, within 2 per channel: a frame value of 200 allows 98 to 102.
    // Sizes that differ give -1.
    if (paused.width != frame.width || paused.height != frame.height)
        return -1;
    long wrong = 0;
    for (int y = 0; y < frame.height; ++y) {
        if (std::abs(y - frame.height / 2) <= PAUSED_BAND_HALF_HEIGHT)
            continue;
        for (int x = 0; x < frame.width; ++x) {
            Rgb p = paused.at(x, y), f = frame.at(x, y);
            if (std::abs(p.r - f.r / 2) > 2 || std::abs(p.g - f.g / 2) > 2 ||
                std::abs(p.b - f.b / 2) > 2)
                ++wrong;
        }
    }
    return wrong;
}

Capture cursor_over_dark(const CursorImage &c)
{
    Capture out;
    out.width = c.width;
    out.height = c.height;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint32_t p = c.at(x, y);
            uint32_t alpha = p >> 24;
            for (int shift : {16, 8, 0}) {
                // XFixes gives premultiplied colour.
                uint32_t value = ((p >> shift) & 0xFF) + (255 - alpha) * 0x30 / 255;
                out.rgb.push_back(static_cast<uint8_t>(value > 255 ? 255 : value));
            }
        }
    return out;
}

bool black_shape_with_white_rim(const CursorImage &c)
{
    // True when the cursor has at least one opaque black pixel and one opaque white pixel, and no
    // opaque black pixel touches a fully transparent one in any of its eight neighbours.
    auto alpha = [&](int x, int y) { return c.at(x, y) >> 24; };
    auto black = [&](int x, int y) { return alpha(x, y) == 0xFF && (c.at(x, y) & 0xFFFFFF) == 0; };
    auto white = [&](int x, int y) {
        return alpha(x, y) == 0xFF && (c.at(x, y) & 0xFFFFFF) == 0xFFFFFF;
    };
    int blacks = 0, whites = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (white(x, y))
                ++whites;
            if (!black(x, y))
                continue;
            ++blacks;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < c.width && ny < c.height && alpha(nx, ny) == 0)
                        return false;
                }
        }
    return blacks > 0 && whites > 0;
}

void send_delete_window(Window w)
{
    // The WM_DELETE_WINDOW message that a window manager sends when its close button is pressed.
    // With no event mask it goes to the client that made the window, and the program decides what
    // to do.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(x_display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(x_display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_display, w, False, NoEventMask, &ev);
    XSync(x_display, False);
}

void to_root(Window w, int x, int y, int *root_x, int *root_y)
{
    Window child;
    // Translates a point in w's own coordinates to the root's.
    XTranslateCoordinates(x_display, w, DefaultRootWindow(x_display), x, y, root_x, root_y, &child);
}

// ---------------------------------------------------------------- the game's window

Game::Game(const std::vector<std::string> &args, int size, int scale, const std::vector<std::string> &env)
    : size_(size), scale_(scale)
{
    // With no display the Game holds only the error text, and nothing is started.
    if (!x_display) {
        error_ = "no X server";
        return;
    }
    // The pointer waits away from where the window appears, so no stray crossing reaches it.
    move_pointer_away();
    // Pixmaps and sounds are always linked into the work directory.
    dir_.link_pixmaps();
    dir_.link_sounds();
    // The catalogues only for a game asked to speak a language: every other test sees the
    // English texts, whatever the machine's own language.
    if (!env.empty())
        dir_.link_locale();
    std::vector<std::string> settings = env;
    // The toolkit scales its drawing by GDK_SCALE; scale 1 sets nothing.
    if (scale != 1)
        settings.push_back("GDK_SCALE=" + std::to_string(scale));
    // Nothing is unset from the inherited environment; the settings are added to it.
    process_.start(args, dir_, {}, settings);
    window_ = wait_for_window(MAIN_TITLE, process_.pid());
    if (!window_) {
        // running() also reaps an ended game, so the message can say so, and err() holds its last
        // words.
        bool alive = process_.running();
        error_ = std::string("no window titled \"") + MAIN_TITLE + "\" appeared" +
                 (alive ? "" : " (the program ended)") + "; stderr:\n" + process_.err();
        return;
    }
    // The window opens with the field at 1x below the menu bar (the player's HOME is fresh).
    menu_bar_ = window_area().h - size_ * scale_;
}

Game::~Game() { process_.kill_and_reap(); }

Rect Game::window_area() const { return window_rect(window_); }

int Game::factor() const
{
    // The program's own rule, in logical pixels: the largest whole factor that fits.
    Rect w = window_area();
    // For a 420x460 window with a 40-pixel bar, scale 1 and size 200: the area is 420 by 420, and
    // the factor is min(2, 2) = 2. A window smaller than the field still gives 1.
    int width = w.w / scale_, height = (w.h - menu_bar_) / scale_;
    return std::max(1, std::min(width / size_, height / size_));
}

Rect Game::canvas_area() const
{
    Rect w = window_area();
    int f = factor();
    int width = w.w / scale_, height = (w.h - menu_bar_) / scale_;
    // The field is centred in the area under the bar, first in logical pixels, then in physical
    // ones. With the numbers above: x = y = (420 - 400) / 2 = 10, so the canvas is {w.x + 10, w.y
    // + 50, 400, 400}.
    int x = std::max(0, (width - size_ * f) / 2), y = std::max(0, (height - size_ * f) / 2);
    int side = size_ * scale_ * f;
    return Rect{w.x + x * scale_, w.y + menu_bar_ + y * scale_, side, side};
}

int Game::menu_bar_height() const { return menu_bar_; }

Capture Game::capture_canvas() const { return capture_area(canvas_area()); }
Capture Game::logical_canvas(bool *crisp) const { return capture_canvas().reduced(zoom(), crisp); }
Capture Game::capture_window() const { return capture_area(window_area()); }

void Game::move_to_canvas(int cx, int cy) { move_pointer(canvas_root_x(cx), canvas_root_y(cy)); }

// The paused view covers the frame, so the frame is read in the moment the pointer is back
// on the canvas: the game shows it at once, and its next tick is a whole period away. The
// pointer leaves again right after. Should a tick slip in (the frame is then not the one the
// paused view dimmed, or the field moved before the pointer was off again), it is tried again.
Capture Game::still_field()
{
    // At most ten tries; an empty capture means no still frame was caught.
    for (int attempt = 0; attempt < 10; ++attempt) {
        move_pointer_away();
        Capture paused;
        if (!wait_until([&] { return shows_paused_view(paused = logical_canvas()); }, UI_TIMEOUT_MS,
                        10))
            return Capture{};
        // A point near the field's top-right corner, in logical canvas pixels. The polling at 2 ms
        // catches the first frame without the paused view.
        move_to_canvas(size_ - 3, 2);
        Capture frame;
        if (!wait_until([&] { return !shows_paused_view(frame = logical_canvas()); }, UI_TIMEOUT_MS,
                        2))
            return Capture{};
        move_pointer_away();
        Capture again;
        if (!wait_until([&] { return shows_paused_view(again = logical_canvas()); }, UI_TIMEOUT_MS,
                        10))
            return Capture{};
        // The frame is accepted when the paused view is exactly that frame dimmed, and the second
        // paused view equals the first, so the field did not move between the looks.
        if (paused_view_mismatches(paused, frame) == 0 && again.differences(paused) == 0)
            return frame;
    }
    return Capture{};
}

void Game::press_canvas(int cx, int cy, int button)
{
    press_at(canvas_root_x(cx), canvas_root_y(cy), button);
}

void Game::click_canvas(int cx, int cy, int button)
{
    click_at(canvas_root_x(cx), canvas_root_y(cy), button);
}

void Game::burst_clicks(const std::vector<Point> &points, int button)
{
    // The canvas is measured once. The motions and clicks are then queued without any sync or
    // pause, and sent together, so the game gets them as fast as the server delivers them.
    Rect canvas = canvas_area();
    for (const Point &p : points) {
        XTestFakeMotionEvent(x_display, DefaultScreen(x_display), canvas.x + p.x * zoom(),
                             canvas.y + p.y * zoom(), CurrentTime);
        XTestFakeButtonEvent(x_display, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(x_display, static_cast<unsigned>(button), False, CurrentTime);
    }
    XSync(x_display, False);
}

Capture Game::wait_canvas_change(const Capture &before, int timeout_ms, long min_pixels)
{
    Capture now;
    // Polls every 40 ms. A change of size counts at once. The new capture is returned, or an empty
    // one on timeout.
    bool changed = wait_until(
        [&] {
            now = capture_canvas();
            long d = now.differences(before);
            return d < 0 || d >= min_pixels;
        },
        timeout_ms, 40);
    return changed ? now : Capture{};
}

namespace {

bool uniform(const Capture &c)
{
    // Each byte is compared with the same channel of the first pixel (i % 3). An empty capture
    // counts as uniform.
    for (size_t i = 3; i < c.rgb.size(); ++i)
        if (c.rgb[i] != c.rgb[i % 3])
            return false;
    return true;
}

// A capture of the window once it shows something and two looks in a row agree: it has
// finished drawing.
Capture stable_capture(Window w, int timeout_ms = UI_TIMEOUT_MS)
{
    // The first look is taken before polling, so the first poll already has something to compare
    // with. On timeout the last capture is returned, settled or not.
    Capture previous = capture_window(w), now;
    wait_until(
        [&] {
            now = capture_window(w);
            bool same = now.differences(previous) == 0 && !now.empty() && !uniform(now);
            previous = now;
            return same;
        },
        timeout_ms, 80);
    return now;
}

} // namespace

Window Game::open_menu(int menu_index)
{
    Rect w = window_area();
    int bar = menu_bar_height();
    // A bar of 0 or less means the window is no taller than the field.
    if (bar <= 0) {
        error_ = "the window has no room for a menu bar";
        return 0;
    }
    // The titles are dark text on the bar; words are more than a few pixels apart. A window
    // that has just appeared may not have drawn its bar yet.
    Capture strip;
    std::vector<Band> titles;
    wait_until(
        [&] {
            strip = capture_area(Rect{w.x, w.y, w.w, bar});
            // Dark columns between row 2 and row bar-3 of the bar, with luma ≤ 110. Gaps of up to
            // 6 columns are joined, so the letters of a title form one run.
            titles = dark_columns(strip, 2, bar - 3, 110, 6);
            // A window not painted yet may be all dark: a title is a word, not the whole bar.
            for (const Band &title : titles)
                if (title.height() > w.w / 2)
                    return false;
            return static_cast<int>(titles.size()) > menu_index;
        },
        UI_TIMEOUT_MS, 50);
    if (static_cast<int>(titles.size()) <= menu_index) {
        error_ = "found " + std::to_string(titles.size()) + " menu titles in the menu bar";
        save_artifact(test_artifact_name("menubar"), strip);
        return 0;
    }
    // Taken before the click, so the popup can be told apart as a new window.
    auto known = viewable_ids();
    // The click lands on the middle column of the title, at half the bar's height.
    int x = w.x + (titles[static_cast<size_t>(menu_index)].top +
                   titles[static_cast<size_t>(menu_index)].bottom) /
                      2;
    click_at(x, w.y + bar / 2);
    Window popup = 0;
    wait_until(
        [&] {
            popup = find_popup(known);
            return popup != 0;
        },
        UI_TIMEOUT_MS, 30);
    if (!popup)
        error_ = "no menu popped up";
    return popup;
}

std::vector<Rect> Game::menu_entries(Window popup, int count, Capture *shot)
{
    // Inside the menu's frame every entry is a row of text; the tear-off line is thin. A menu
    // may show part of its rows for a moment (GTK 3 draws it in more than one pass), so the
    // rows count once two stable looks agree on them.
    Capture menu, inner;
    std::vector<Band> rows, last_rows;
    auto same_rows = [](const std::vector<Band> &a, const std::vector<Band> &b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].top != b[i].top || a[i].bottom != b[i].bottom)
                return false;
        return true;
    };
    wait_until(
        [&] {
            menu = stable_capture(popup);
            // Leaves out 4 columns on each side and 3 rows at top and bottom, where the menu's
            // frame is drawn.
            inner = menu.crop(4, 3, menu.width - 8, menu.height - 6);
            last_rows = rows;
            // Rows at least 5 rows high with pixels of luma ≤ 170. A thinner line, such as the
            // tear-off, is dropped.
            rows = dark_bands(inner, 170, 5);
            return static_cast<int>(rows.size()) >= count && same_rows(rows, last_rows);
        },
        UI_TIMEOUT_MS, 50);
    if (shot)
        *shot = menu;
    std::vector<Rect> entries;
    for (const Band &row : rows)
        entries.push_back(Rect{menu.x, inner.y + row.top, menu.width, row.height()});
    return entries;
}

bool Game::click_entry(int menu_index, int entry_index, const std::string &artifact)
{
    Window popup = open_menu(menu_index);
    if (!popup)
        return false;
    Capture menu;
    // entry_index + 1 rows must be shown before the entry can be clicked.
    std::vector<Rect> rows = menu_entries(popup, entry_index + 1, &menu);
    if (!artifact.empty())
        save_artifact(artifact, menu);
    if (static_cast<int>(rows.size()) <= entry_index) {
        error_ = "the menu shows " + std::to_string(rows.size()) + " entries";
        save_artifact(test_artifact_name("menu"), menu);
        return false;
    }
    click_at(rows[static_cast<size_t>(entry_index)].cx(), rows[static_cast<size_t>(entry_index)].cy());
    return true;
}

Window Game::choose(int menu_index, int entry_index, const std::string &artifact)
{
    // The main window and any dialog already open are known, so only a window that the choice
    // opens counts. The first one in stacking order is taken.
    auto known = std::set<Window>{window_};
    for (Window d : dialogs())
        known.insert(d);
    if (!click_entry(menu_index, entry_index, artifact))
        return 0;
    Window dialog = 0;
    wait_until(
        [&] {
            auto others = other_windows(process_.pid(), known);
            dialog = others.empty() ? 0 : others.front();
            return dialog != 0;
        },
        UI_TIMEOUT_MS, 30);
    if (!dialog)
        error_ = "no dialog appeared after choosing entry " + std::to_string(entry_index);
    return dialog;
}

std::vector<Window> Game::dialogs() const
{
    // The game's managed windows other than its main one.
    return other_windows(process_.pid(), std::set<Window>{window_});
}

Window Game::wait_for_dialog(int timeout_ms)
{
    Window dialog = 0;
    // Polls every 30 ms; 0 when no dialog appears in time.
    wait_until(
        [&] {
            auto d = dialogs();
            dialog = d.empty() ? 0 : d.front();
            return dialog != 0;
        },
        timeout_ms, 30);
    return dialog;
}

std::vector<Rect> Game::dialog_buttons(Window dialog) const
{
    std::vector<Rect> buttons;
    Capture c = stable_capture(dialog);
    if (c.empty())
        return buttons;
    // The buttons are the bottom-most row of framed widgets; their frames have dark edges
    // (GTK 2's theme), or light grey ones on the lighter dialog background (GTK 3's).
    const int edge_luma = toolkit_is_gtk3() ? 215 : 100;
    // The dialog's own border is left out, so that it does not count as a button's frame.
    Capture inner = c.crop(2, 2, c.width - 4, c.height - 4);
    // Rows at least 12 high; the last one is the lowest row of framed widgets.
    auto rows = dark_bands(inner, edge_luma, 12);
    if (rows.empty())
        return buttons;
    const Band &row = rows.back();
    // Columns with a frame edge in that row, joined across gaps of up to 2 columns. A run at least
    // 30 columns wide counts as a button, and its top and bottom are its first and last column.
    for (auto &run : dark_columns(inner, row.top, row.bottom, edge_luma, 2))
        if (run.height() >= 30)
            buttons.push_back(
                Rect{inner.x + run.top, inner.y + row.top, run.height(), row.height()});
    return buttons;
}

bool Game::click_dialog_button(Window dialog, int index)
{
    // A dialog that has just been mapped may not have drawn all of its buttons yet, and may
    // still be laid out or moved into place: the button is clicked once two looks a moment
    // apart find it at the same place.
    std::vector<Rect> buttons, before;
    auto same_place = [](const std::vector<Rect> &a, const std::vector<Rect> &b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].w != b[i].w || a[i].h != b[i].h)
                return false;
        return true;
    };
    wait_until(
        [&] {
            buttons = dialog_buttons(dialog);
            // Polls every 100 ms, and settles once the index exists and the list equals that of
            // the poll before.
            bool settled = index < static_cast<int>(buttons.size()) && same_place(buttons, before);
            before = buttons;
            return settled;
        },
        UI_TIMEOUT_MS, 100);
    // On failure a screenshot of the dialog is saved for the report.
    if (index < 0 || index >= static_cast<int>(buttons.size())) {
        save_artifact(test_artifact_name("dialog-without-button"), e2e::capture_window(dialog));
        return false;
    }
    const Rect &b = buttons[static_cast<size_t>(index)];
    click_at(b.cx(), b.cy());
    return true;
}

bool Game::wait_dialog_gone(Window dialog, int timeout_ms)
{
    // Polls every 30 ms until the dialog is unmapped or gone.
    return wait_until([&] { return !window_viewable(dialog); }, timeout_ms, 30);
}

bool Game::close_and_wait(int timeout_ms)
{
    // Ends the game the way a window manager's close button would, then waits for it to exit.
    send_delete_window(window_);
    return process_.wait_exit(timeout_ms);
}

WindowManager::WindowManager()
{
    if (!x_display)
        return;
    // Removes the file at .local/share/glimpwatch/view under the private home before the window
    // manager starts.
    std::remove((home_dir() + "/.local/share/glimpwatch/view").c_str());
    pid_ = fork();
    if (pid_ == 0) {
        // The child's output goes to /dev/null. Session management is turned off, and exit code
        // 127 means the window manager could not be started.
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
        _exit(127);
    }
    // It manages the screen once it has put up its check window; it tells the desktop's work
    // area last, once it manages the windows already there.
    ok_ = pid_ > 0 && wait_until(
                          [&] {
                              int count = 0;
                              // With no properties, names is null and count 0, and has() finds
                              // nothing.
                              Atom *names = XListProperties(x_display, DefaultRootWindow(x_display), &count);
                              auto has = [&](const char *name) {
                                  Atom atom = XInternAtom(x_display, name, True);
                                  return atom != None && std::find(names, names + count, atom) != names + count;
                              };
                              bool running = has("_NET_SUPPORTING_WM_CHECK") && has("_NET_WORKAREA");
                              if (names)
                                  XFree(names);
                              return running;
                          },
                          WINDOW_TIMEOUT_MS, 50);
}

WindowManager::~WindowManager()
{
    if (pid_ > 0) {
        // SIGTERM, then a blocking wait for the manager to end.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        if (x_display) {
            // The check property is removed from the root, so a later WindowManager does not find
            // the old one's mark and take itself as running at once.
            XDeleteProperty(x_display, DefaultRootWindow(x_display),
                            XInternAtom(x_display, "_NET_SUPPORTING_WM_CHECK", False));
            XSync(x_display, False);
        }
    }
}

void focus_window(Window w)
{
    if (!x_display)
        return;
    // Waits for the window to be viewable; after the timeout the window is raised and focused all
    // the same.
    wait_until([&] { return window_viewable(w); }, WINDOW_TIMEOUT_MS);
    XRaiseWindow(x_display, w);
    XSetInputFocus(x_display, w, RevertToParent, CurrentTime);
    XSync(x_display, False);
}

void resize_window(Window w, int width, int height)
{
    if (!x_display)
        return;
    // Without a window manager this takes effect at once. Under one, the manager decides on the
    // request.
    XResizeWindow(x_display, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(x_display, False);
}

void move_window(Window w, int x, int y)
{
    if (!x_display)
        return;
    XMoveWindow(x_display, w, x, y);
    XSync(x_display, False);
}

} // namespace e2e

// The tests run under an X server of their own: started by hand or by CTest, the program
// starts itself again under scripts/with_xvfb.sh, with a screen of the size that
// move_pointer_away counts on and the server's log among the artifacts (named after the test
// when one is picked). Listing the tests needs no server.
int main(int argc, char **argv)
{
    // Only whether the tests are being listed, and the value of --gtest_filter, are taken from the
    // arguments; GoogleTest parses them later.
    bool listing = false;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        listing = listing || arg == "--gtest_list_tests";
        if (arg.rfind("--gtest_filter=", 0) == 0)
            filter = arg.substr(std::strlen("--gtest_filter="));
    }
    const char *wrapper = getenv("XVFB_WRAPPER_PID");
    // The process starts itself again under the wrapper unless it is only listing the tests, or
    // its parent's pid equals XVFB_WRAPPER_PID, which means it already runs under the wrapper.
    if (!listing && !(wrapper && std::to_string(getppid()) == wrapper)) {
        // The tests read the screen many times a second, a megabyte or more at a time, and
        // the X server sends it: memory freed after a read is kept for the next one, in the
        // tests, the server and the games alike, instead of going back to the kernel and
        // being faulted in again. That was most of the processor time of the end-to-end
        // tests (page faults are dear on a virtual machine); nothing else changes.
        setenv("GLIBC_TUNABLES",
               "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824", 0);
        // The log is named after the filter: up to 100 characters, with anything other than
        // letters, digits, '.' and '_' turned into '_'. "Menus.*" gives
        // artifacts/Menus._-xvfb.log.
        std::string name = filter.substr(0, 100);
        for (auto &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_')
                ch = '_';
        std::string script = std::string(TEST_SOURCE_DIR) + "/scripts/with_xvfb.sh";
        std::string log = e2e::artifacts_dir() + "/" + (name.empty() ? "" : name + "-") + "xvfb.log";
        std::error_code ec;
        // The process's own path through /proc/self/exe, so the start again works whatever argv[0]
        // and the working directory are. argv[0] is used when the link cannot be read.
        std::string self = fs::read_symlink("/proc/self/exe", ec).string();
        // The tests of a suite named ...On1024x768 get a screen of that size.
        std::string suite = filter.substr(0, filter.find('.'));
        std::string screen = suite.size() > 10 && suite.compare(suite.size() - 10, 10, "On1024x768") == 0
                                 ? "1024x768"
                                 : "1280x1024";
        // The wrapper is given the screen size and the log, then after "--" this program with its
        // own arguments.
        std::vector<std::string> args = {script, "-s", screen, "-l", log, "--",
                                         self.empty() ? argv[0] : self};
        args.insert(args.end(), argv + 1, argv + argc);
        std::vector<char *> exec_args;
        for (auto &a : args)
            exec_args.push_back(a.data());
        exec_args.push_back(nullptr);
        // On success exec does not return; 127 reports that the wrapper could not be started.
        execv(script.c_str(), exec_args.data());
        fprintf(stderr, "exec %s: %s\n", script.c_str(), strerror(errno));
        return 127;
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The global environment's SetUp runs inside RUN_ALL_TESTS, before the first test.
    return RUN_ALL_TESTS();
}
