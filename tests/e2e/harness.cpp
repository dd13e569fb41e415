/*
 * Drives the program under test from outside, as a user and a desktop would. The first use of
 * XServer::Get starts a private Xvfb and opens the one display connection that the window, input
 * and snapshot helpers share. Program forks a child, which StartChild equips with pipes and
 * optional namespaces before it becomes the program, while a thread in the parent gathers its
 * output under a mutex. Wait reaps the child and then joins that thread, so output is complete
 * only after it has returned a status. Input helpers merely send events; callers use Settle or
 * Eventually to let the program react.
 */
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/e2e/harness.h"
#include "runtime/fd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/sched.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteFile(const char* path, const std::string& text) // async-signal-safe
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        // One write for the whole text: the kernel takes an id map in a single write.
        [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size());
        close(fd);
    }
}

// Inside the child: the namespaces and mounts, then the program.
// The identity maps of a user namespace, made before fork so that the
// child allocates nothing.
struct IdMaps {
    // For user 1000 this is "0 1000 1": id 0 inside the namespace stands for user 1000 outside,
    // over a range of one id.
    std::string uid = "0 " + std::to_string(geteuid()) + " 1";
    std::string gid = "0 " + std::to_string(getegid()) + " 1";
};

// `file` is what argv[0] names, already open, or -1 to look argv[0] up.
[[noreturn]] void StartChild(const LaunchOptions& options, const std::vector<char*>& argv,
                             const std::vector<char*>& envp, const IdMaps& maps, int file, int outFd,
                             int errFd)
{
    // The copies on 1 and 2 lose the close-on-exec flag, while the pipe's own descriptors keep it
    // and vanish at exec.
    dup2(outFd, 1);
    dup2(errFd, 2);
    // Close-on-exec, so that only its copy on 0 reaches the program.
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(devnull, 0);
    if (!options.mounts.empty() || options.privateNetwork) {
        // Read before unshare: in a new user namespace geteuid gives the overflow id until the map
        // is written.
        const uid_t uid = geteuid();
        int flags = CLONE_NEWNS | (options.privateNetwork ? CLONE_NEWNET : 0);
        // An ordinary user may make the other namespaces only together with a user namespace, in
        // which the child holds the capabilities for the mounts below.
        if (uid != 0)
            flags |= CLONE_NEWUSER;
        if (unshare(flags) != 0) {
            std::perror("unshare");
            // The setup steps exit with 121 to 126, which Program::Wait passes on, so the status
            // tells which one failed. _exit skips the exit handlers inherited from the test
            // process.
            _exit(121);
        }
        if (uid != 0) {
            // This comes before gid_map, which the kernel refuses from an unprivileged process
            // until setgroups is denied.
            WriteFile("/proc/self/setgroups", "deny");
            WriteFile("/proc/self/uid_map", maps.uid);
            WriteFile("/proc/self/gid_map", maps.gid);
        }
        // Where the root mount is shared, the mounts below would otherwise spread to the namespace
        // the child came from.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::perror("mount private");
            _exit(122);
        }
        for (const Mount& m : options.mounts) {
            // An empty source covers the target with an empty tmpfs; any other source is
            // bind-mounted over it.
            const int rc = m.source.empty()
                               ? mount("tmpfs", m.target.c_str(), "tmpfs", 0, nullptr)
                               : mount(m.source.c_str(), m.target.c_str(), nullptr, MS_BIND, nullptr);
            if (rc != 0) {
                std::fprintf(stderr, "mount %s on %s: %s\n", m.source.c_str(), m.target.c_str(),
                             std::strerror(errno));
                _exit(123);
            }
        }
        if (options.privateNetwork) {
            // A new network namespace starts with its loopback interface down. The socket serves
            // only as a handle for the ioctl calls.
            const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            ifreq request{};
            std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
            if (sock < 0 || ioctl(sock, SIOCGIFFLAGS, &request) != 0) {
                std::perror("loopback");
                _exit(124);
            }
            request.ifr_flags |= IFF_UP | IFF_RUNNING;
            if (ioctl(sock, SIOCSIFFLAGS, &request) != 0) {
                std::perror("loopback up");
                _exit(124);
            }
            close(sock);
        }
    }
    // Runs after the mounts and the network are in place but before the change of directory.
    // Without either option it runs in the namespaces of the test itself.
    if (options.inNamespace)
        options.inNamespace();
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
        _exit(125);
    if (file >= 0)
        fexecve(file, argv.data(), envp.data());
    else
        execve(argv[0], argv.data(), envp.data());
    std::perror("execve");
    _exit(126);
}

// Starts from the test's own environment and applies the changes in order: "A=1" replaces A, and a
// bare "A" removes it.
std::vector<std::string> Environment(const LaunchOptions& options)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    auto unset = [&env](const std::string& name) {
        // The "=" is part of the comparison, so that unsetting "PATH" leaves an entry such as
        // "PATH_X=1" alone.
        std::erase_if(env, [&](const std::string& entry) { return entry.compare(0, name.size() + 1, name + "=") == 0; });
    };
    unset("DISPLAY");
    if (options.withDisplay)
        env.push_back("DISPLAY=" + XServer::Get().DisplayName());
    for (const std::string& change : options.env) {
        const std::size_t eq = change.find('=');
        unset(change.substr(0, eq));
        if (eq != std::string::npos)
            env.push_back(change);
    }
    return env;
}

Atom Intern(const char* name)
{
    return XInternAtom(XServer::Get().display(), name, False);
}

// Gives an empty string when the window has gone or the property is absent or of another type.
std::string TextProperty(Window window, const char* name, Atom type)
{
    Display* d = XServer::Get().display();
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(d, window, Intern(name), 0, 1 << 16, False, type, &actual, &format, &count, &after,
                           &data) == Success && data) {
        value.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return value;
}

// Takes the place of Xlib's default handler, which ends the process. A window may vanish between
// being listed and being asked about; the failed call then reports it by its result.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The words that run a binary of the build on this machine: none for a native
// build, the emulator and its options for a cross build.
std::vector<std::string> EmulatorCommand()
{
    // The macro brings its own commas. For a native build only the nullptr remains, which keeps
    // the array from being empty and is dropped in the next line.
    static const char* const words[] = {TAMRISK_EMULATOR nullptr};
    return {std::begin(words), std::end(words) - 1};
}

} // namespace

Clock::duration Patience(Clock::duration base)
{
    // Read once per process. A factor of 3 turns 100 ms into 300 ms; one below 1, or text that is
    // no number, counts as 1.
    static const double scale = [] {
        const char* s = std::getenv("TAMRISK_TEST_TIME_SCALE");
        return s ? std::max(1.0, std::atof(s)) : 1.0;
    }();
    return std::chrono::duration_cast<Clock::duration>(base * scale);
}

bool Emulated()
{
    return !EmulatorCommand().empty();
}

XServer& XServer::Get()
{
    static XServer server;
    return server;
}

XServer::XServer()
{
    int fds[2];
    // Close-on-exec keeps both ends out of programs started later; the server gets a copy of its
    // own.
    if (pipe2(fds, O_CLOEXEC) != 0)
        Fail("pipe");
    pid_ = fork();
    if (pid_ < 0)
        Fail("fork");
    if (pid_ == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const int fd = dup(fds[1]); // without close-on-exec, for Xvfb to write to
        const std::string fdText = std::to_string(fd);
        // With -displayfd the server picks a free display number and writes it once it is ready;
        // -noreset keeps it from resetting when its last client leaves.
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, a server that dies early gives end of file here instead of a
    // wait for the full timeout.
    close(fds[1]);
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    // Reads byte by byte up to the line feed, and the timeout starts anew for each byte. "99"
    // becomes the display name ":99".
    while (poll(&p, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Patience()).count())) > 0
           && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        throw std::runtime_error("cannot open " + name_);
    XSetErrorHandler(&IgnoreErrors);
    setenv("DISPLAY", name_.c_str(), 1);
}

XServer::~XServer()
{
    // Closed before the server is stopped, as Xlib ends the process when it finds its connection
    // broken.
    if (display_)
        XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

Program::Program(LaunchOptions options)
{
    if (options.program.empty())
        options.program = TAMRISK_EXE;
    const std::vector<std::string> emulator = EmulatorCommand();
    std::vector<std::string> args = emulator;
    args.push_back(options.program);
    args.insert(args.end(), options.args.begin(), options.args.end());
    const std::vector<std::string> env = Environment(options);
    std::vector<char*> argv, envp;
    // argv and envp only point into args and env, which must not change from here on. All of it is
    // made before the fork, since another thread may hold the allocator's lock at that moment and
    // the child could then never take it.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // The emulator lies in /usr/bin, which a test may cover with its mounts:
    // open it before them.
    const Fd file(emulator.empty() ? -1 : open(emulator[0].c_str(), O_RDONLY | O_CLOEXEC));
    if (!emulator.empty() && !file.Valid())
        Fail("open " + emulator[0]);
    const IdMaps maps;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        Fail("pipe");
    pid_ = fork();
    if (pid_ < 0)
        Fail("fork");
    if (pid_ == 0)
        StartChild(options, argv, envp, maps, file.Get(), out[1], err[1]);
    // Unless the parent gives up its write ends, the reader never sees the end of the output.
    close(out[1]);
    close(err[1]);
    reader_ = std::thread([this, o = out[0], e = err[0]] { Collect(o, e); });
}

Program::~Program()
{
    Kill();
    if (reader_.joinable())
        reader_.join();
}

void Program::Collect(int outFd, int errFd)
{
    // Both pipes are drained together, so a child that fills one of them is not blocked while the
    // other is being read.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has its descriptor set to -1, which poll skips. A hang-up still leads
            // to a read, because data may be left in the pipe; only a read of 0 or an error closes
            // it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

std::optional<int> Program::Wait(Clock::duration timeout)
{
    // A child can be reaped only once, so its status is kept and given again to later callers.
    if (status_)
        return status_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // An exit with 3 gives 3 and a death by SIGKILL gives -9, so the two kinds never
            // overlap.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            if (reader_.joinable())
                reader_.join(); // the whole of its output, up to its end
            return status_;
        }
        // Checked after waitpid, so even a timeout of zero looks at the child once; Running
        // depends on this.
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

// Not a pure query: it reaps a child that has ended and joins the reader.
bool Program::Running()
{
    return !status_ && !Wait(0ms);
}

void Program::Kill()
{
    // Once the child has been reaped its number may belong to another process, so no signal is
    // sent then.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        Wait(Patience());
    }
}

std::string Program::Stdout() const
{
    // The reader may be appending at this moment, so a copy is made under the lock; before Wait
    // has succeeded it may be only part of the output.
    std::lock_guard lock(mutex_);
    return out_;
}

std::string Program::Stderr() const
{
    std::lock_guard lock(mutex_);
    return err_;
}

std::string WindowTitle(Window window)
{
    return TextProperty(window, "_NET_WM_NAME", Intern("UTF8_STRING"));
}

bool IsMapped(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(XServer::Get().display(), window, &attributes) && attributes.map_state == IsViewable;
}

// Looks only at direct children of the root window, so it counts on no window manager putting a
// frame around them. The process id, the title and being visible must all match, and a window not
// ready yet is tried again until the timeout.
Window WaitForWindow(const Program& program, const std::string& title, Clock::duration timeout)
{
    Display* d = XServer::Get().display();
    Window found = 0;
    Eventually(
        [&] {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
                return false;
            for (unsigned i = 0; i < count && !found; ++i) {
                const std::vector<long> pid = CardinalProperty(children[i], "_NET_WM_PID");
                if (!pid.empty() && pid[0] == program.Pid() && WindowTitle(children[i]) == title
                    && IsMapped(children[i]))
                    found = children[i];
            }
            XFree(children);
            return found != 0;
        },
        timeout);
    if (!found)
        throw std::runtime_error("no window \"" + title + "\" appeared");
    return found;
}

void AnswerErrorBox(const Program& program, const char* key)
{
    const Window box = WaitForWindow(program, "Tamrisk");
    const Geometry g = WindowGeometry(box);
    // Puts the pointer inside the box, 4 pixels below its top edge: while the focus follows the
    // pointer, the key goes to the window under it.
    MovePointer(g.x + g.width / 2, g.y + 4);
    Settle();
    TapKey(key);
    Eventually([&] { return !IsMapped(box); });
}

Geometry WindowGeometry(Window window)
{
    // A window that has gone has neither place nor size: all zero.
    Display* d = XServer::Get().display();
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // The position from XGetGeometry is relative to the parent, so the second call replaces it
    // with the place of the window's own corner on the screen.
    if (!XGetGeometry(d, window, &root, &x, &y, &width, &height, &border, &depth)
        || !XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child))
        return {0, 0, 0, 0};
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

std::vector<long> CardinalProperty(Window window, const char* name)
{
    Display* d = XServer::Get().display();
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(d, window, Intern(name), 0, 1 << 24, False, AnyPropertyType, &actual, &format, &count,
                           &after, &data) == Success && data) {
        if (format == 32) {
            // Xlib hands out 32-bit items as longs, also where a long has 64 bits. Other formats
            // leave the list empty.
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

std::vector<std::string> AtomProperty(Window window, const char* name)
{
    std::vector<std::string> names;
    for (long atom : CardinalProperty(window, name)) {
        char* text = XGetAtomName(XServer::Get().display(), static_cast<Atom>(atom));
        if (text) {
            names.emplace_back(text);
            XFree(text);
        }
    }
    return names;
}

void MovePointer(int x, int y)
{
    XTestFakeMotionEvent(XServer::Get().display(), -1, x, y, CurrentTime);
    // Xlib holds requests back in a buffer; the flush sends this one but does not wait for the
    // program to act on it.
    XFlush(XServer::Get().display());
}

void PressButton(int button)
{
    XTestFakeButtonEvent(XServer::Get().display(), static_cast<unsigned>(button), True, CurrentTime);
    XFlush(XServer::Get().display());
}

void ReleaseButton(int button)
{
    XTestFakeButtonEvent(XServer::Get().display(), static_cast<unsigned>(button), False, CurrentTime);
    XFlush(XServer::Get().display());
}

void Click(int x, int y, int button)
{
    MovePointer(x, y);
    PressButton(button);
    ReleaseButton(button);
}

void ClickAt(Window window, int x, int y, int button)
{
    // The origin is fetched for each click, so a window that has moved is still hit: at (200,
    // 150), the point (10, 20) becomes (210, 170).
    const Geometry g = WindowGeometry(window);
    Click(g.x + x, g.y + y, button);
}

// Finds the key only, not the shift level: "g" and "G" normally share one key, so a capital needs
// Shift among the modifiers.
static unsigned Keycode(const char* keysym)
{
    Display* d = XServer::Get().display();
    const KeySym sym = XStringToKeysym(keysym);
    if (sym == NoSymbol)
        throw std::runtime_error(std::string("no keysym ") + keysym);
    return XKeysymToKeycode(d, sym);
}

void PressKey(const char* keysym)
{
    XTestFakeKeyEvent(XServer::Get().display(), Keycode(keysym), True, CurrentTime);
    XFlush(XServer::Get().display());
}

void ReleaseKey(const char* keysym)
{
    XTestFakeKeyEvent(XServer::Get().display(), Keycode(keysym), False, CurrentTime);
    XFlush(XServer::Get().display());
}

void TapKey(const char* keysym, const std::vector<const char*>& modifiers)
{
    for (const char* m : modifiers)
        PressKey(m);
    PressKey(keysym);
    ReleaseKey(keysym);
    // Modifiers come up in reverse order, as fingers would lift: Alt, Shift and the key go down,
    // then the key, Shift and Alt go up.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        ReleaseKey(*it);
}

// Sends what a window manager sends when its close button is used; the program itself decides how
// to respond.
void SendDelete(Window window)
{
    Display* d = XServer::Get().display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
}

void Settle(Clock::duration pause)
{
    // XSync shows only that the server has handled the requests. The program needs time of its own
    // to react, hence the sleep.
    XSync(XServer::Get().display(), False);
    std::this_thread::sleep_for(Patience(pause));
}

Snapshot::Snapshot(Window window, int x, int y, int width, int height) : width_(width), height_(height)
{
    XSync(XServer::Get().display(), False);
    // Gives null when the window is not visible or the area reaches beyond it, as the error
    // handler lets the call return.
    image_ = XGetImage(XServer::Get().display(), window, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image_)
        throw std::runtime_error("cannot read the window's pixels");
}

Snapshot::Snapshot(Window window)
    : Snapshot(window, 0, 0, WindowGeometry(window).width, WindowGeometry(window).height)
{
}

Snapshot::~Snapshot()
{
    if (image_)
        XDestroyImage(image_);
}

unsigned long Snapshot::Pixel(int x, int y) const
{
    // Keeps the 24 colour bits and drops the unused byte above them, which could differ between
    // pictures that look the same.
    return XGetPixel(image_, x, y) & 0xFFFFFF;
}

bool Snapshot::operator==(const Snapshot& other) const
{
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (Pixel(x, y) != other.Pixel(x, y))
                return false;
    return true;
}

void Snapshot::SavePpm(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const unsigned long p = Pixel(x, y);
            // Red, green and blue in that order, each cast keeping the low 8 bits: 0x203040 is
            // written as 0x20, 0x30, 0x40.
            out.put(static_cast<char>(p >> 16)).put(static_cast<char>(p >> 8)).put(static_cast<char>(p));
        }
}

bool Eventually(const std::function<bool()>& condition, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so the condition runs at least once, and perhaps many times;
        // it has to bear being repeated.
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace e2e
