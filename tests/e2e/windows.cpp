/*
 * Answers the harness's questions about windows by asking the X server over the one connection
 * that XServer holds. WaitForWindow polls the direct children of the root until one has the
 * program's process id, the title asked for and is viewable, and throws if none turns up. The
 * property readers give back an empty value when the window or the property is missing, so callers
 * can poll without catching errors.
 */
#include <X11/Xlib.h>
#include <X11/Xatom.h>

#include "tests/e2e/windows.h"

#include <stdexcept>

namespace e2e {

namespace {

std::string TextProperty(Window window, const char* name, Atom type)
{
    Display* d = XServer::Get().display();
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(d, window, XServer::Get().Intern(name), 0, 1 << 16, False, type, &actual, &format, &count,
                           &after, &data) == Success && data) {
        // A UTF8_STRING property has 8-bit items, so the item count is the length in bytes.
        value.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return value;
}

} // namespace

std::string WindowTitle(Window window)
{
    return TextProperty(window, "_NET_WM_NAME", XServer::Get().Intern("UTF8_STRING"));
}

bool IsMapped(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(XServer::Get().display(), window, &attributes) && attributes.map_state == IsViewable;
}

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
                // Empty for a window that sets no process id, so it is checked before pid[0] is
                // read.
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

Geometry WindowGeometry(Window window)
{
    // A window that has gone has neither place nor size: all zero.
    Display* d = XServer::Get().display();
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // XGetGeometry gives a position relative to the parent. The second call overwrites x and y
    // with the place of the window's own origin on the root.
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
    // Any type is accepted, so CARDINAL and ATOM properties can both be read here.
    if (XGetWindowProperty(d, window, XServer::Get().Intern(name), 0, 1 << 24, False, AnyPropertyType, &actual,
                           &format, &count, &after, &data) == Success && data) {
        if (format == 32) {
            // Xlib hands over 32-bit items as C longs, even where a long has 64 bits, so they are
            // not read as int.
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

} // namespace e2e
