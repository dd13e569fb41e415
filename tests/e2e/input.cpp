/*
 * Turns a test's mouse and keyboard actions into XTest events on the connection that
 * XServer::Get() holds. The larger actions are built from the small ones: ClickAt turns a point in
 * a window into root coordinates and hands it to Click, and TapKey is made of PressKey and
 * ReleaseKey. Each small action flushes, because Xlib would otherwise keep the request in its
 * buffer. SendDelete differs: it sends the window a client message instead of faking input.
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "tests/e2e/input.h"
#include "tests/e2e/windows.h"

#include <stdexcept>
#include <string>
#include <thread>

namespace e2e {

namespace {

unsigned Keycode(const char* keysym)
{
    const KeySym sym = XStringToKeysym(keysym);
    if (sym == NoSymbol)
        throw std::runtime_error(std::string("no keysym ") + keysym);
    return XKeysymToKeycode(XServer::Get().display(), sym);
}

} // namespace

void MovePointer(int x, int y)
{
    XTestFakeMotionEvent(XServer::Get().display(), -1, x, y, CurrentTime);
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
    // The geometry is read at each click, so a window that has moved is still hit: a window at
    // (100, 50) and the point (10, 5) give root (110, 55).
    const Geometry g = WindowGeometry(window);
    Click(g.x + x, g.y + y, button);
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
    // The modifiers must be down before the key and stay down until it is up. They come up in
    // reverse order: with Control_L and Shift_L, Shift_L is released first.
    for (const char* m : modifiers)
        PressKey(m);
    PressKey(keysym);
    ReleaseKey(keysym);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        ReleaseKey(*it);
}

void SendDelete(Window window)
{
    Display* d = XServer::Get().display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XServer::Get().Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XServer::Get().Intern("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
}

void AnswerErrorBox(const Program& program, const char* key)
{
    const Window box = WaitForWindow(program, "Tamrisk");
    const Geometry g = WindowGeometry(box);
    MovePointer(g.x + g.width / 2, g.y + 4);
    Settle();
    TapKey(key);
    Eventually([&] { return !IsMapped(box); });
}

void Settle(Clock::duration pause)
{
    XSync(XServer::Get().display(), False);
    std::this_thread::sleep_for(Patience(pause));
}

} // namespace e2e
