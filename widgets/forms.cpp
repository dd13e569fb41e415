#include "widgets/forms.h"

#include "widgets/application.h"
#include "widgets/clicks.h"
#include "widgets/guard.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

bool RequireDerivedFormResource = false;

namespace {

// What the window manager is asked for: border, resize handles, title,
// window menu, minimise and maximise; and allowed: resize, move, minimise,
// maximise and close.
constexpr auto kDecorations = static_cast<GdkWMDecoration>(
    GDK_DECOR_BORDER | GDK_DECOR_RESIZEH | GDK_DECOR_TITLE | GDK_DECOR_MENU | GDK_DECOR_MINIMIZE
    | GDK_DECOR_MAXIMIZE);
constexpr auto kFunctions = static_cast<GdkWMFunction>(
    GDK_FUNC_RESIZE | GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_MAXIMIZE | GDK_FUNC_CLOSE);

// The pixel that holds a point of the event's fractional coordinates.
int Pixel(double coordinate)
{
    return static_cast<int>(std::floor(coordinate));
}

TPress PressOf(const GdkEventButton& event, int x, int y)
{
    const TPressReport report = event.type == GDK_2BUTTON_PRESS   ? TPressReport::Double
                                : event.type == GDK_3BUTTON_PRESS ? TPressReport::Triple
                                                                  : TPressReport::Ordinary;
    return {report, event.time, reinterpret_cast<std::uintptr_t>(event.window), x, y};
}

TMouseButton ButtonOf(guint button)
{
    switch (button) {
    case 1: return TMouseButton::mbLeft;
    case 2: return TMouseButton::mbMiddle;
    case 3: return TMouseButton::mbRight;
    default: return TMouseButton::mbOther;
    }
}

// Every GTK signal that a form connects reaches its member through Handle,
// inside the delivery guard. GTK is told Answer (whether the event is used
// up) unless the member returns that itself; after an exception, Answer.
template <auto Member, gboolean Answer, typename = decltype(Member)>
struct FormSignal;

template <auto Member, gboolean Answer, typename Result, typename Event>
struct FormSignal<Member, Answer, Result (TCustomForm::*)(const Event&)> {
    static gboolean Handle(GtkWidget*, Event* event, gpointer form)
    {
        gboolean answer = Answer;
        Deliver([&] {
            if constexpr (std::is_same_v<Result, bool>)
                answer = (static_cast<TCustomForm*>(form)->*Member)(*event);
            else
                (static_cast<TCustomForm*>(form)->*Member)(*event);
        });
        return answer;
    }
};

// A signal without an event, such as "realize", expects no answer.
template <auto Member, gboolean Answer>
struct FormSignal<Member, Answer, void (TCustomForm::*)()> {
    static void Handle(GtkWidget*, gpointer form)
    {
        Deliver([&] { (static_cast<TCustomForm*>(form)->*Member)(); });
    }
};

template <auto Member, gboolean Answer = FALSE>
void Connect(GtkWidget* widget, const char* signal, TCustomForm* form)
{
    g_signal_connect(widget, signal, G_CALLBACK((&FormSignal<Member, Answer>::Handle)), form);
}

} // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TControl(AOwner) {}

TCustomForm::~TCustomForm()
{
    // The controls are destroyed first: while they go, they still call into
    // their parent.
    DestroyComponents();
}

void TCustomForm::HandleNeeded()
{
    if (!window_)
        CreateHandle();
}

void TCustomForm::CreateHandle()
{
    window_.reset(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = GTK_WINDOW(window_.get());
    gtk_window_set_title(window, Caption().c_str());
    gtk_window_set_resizable(window, TRUE);

    // The client area: no scroll bars, no focus, the controls at their place.
    client_ = gtk_drawing_area_new();
    gtk_widget_set_events(client_, GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK
                                       | GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK
                                       | GDK_LEAVE_NOTIFY_MASK);
    gtk_container_add(GTK_CONTAINER(window), client_);
    gtk_widget_show(client_);

    // TRUE: the event is used up here. The others go on to GTK's own
    // handlers, a key unless it clicked a control.
    Connect<&TCustomForm::Realized>(window_.get(), "realize", this);
    Connect<&TCustomForm::DeleteRequested, TRUE>(window_.get(), "delete-event", this);
    Connect<&TCustomForm::Expose>(client_, "expose-event", this);
    Connect<&TCustomForm::ButtonPress, TRUE>(client_, "button-press-event", this);
    Connect<&TCustomForm::ButtonRelease, TRUE>(client_, "button-release-event", this);
    Connect<&TCustomForm::Motion, TRUE>(client_, "motion-notify-event", this);
    Connect<&TCustomForm::Crossing>(client_, "enter-notify-event", this);
    Connect<&TCustomForm::Crossing>(client_, "leave-notify-event", this);
    Connect<&TCustomForm::GrabBroken>(client_, "grab-broken-event", this);
    Connect<&TCustomForm::KeyPress>(window_.get(), "key-press-event", this);
    ApplyIcon();
}

void TCustomForm::ApplyIcon()
{
    // A form without an icon of its own shows the application's: on GTK its
    // 16-pixel image, then its 128-pixel one.
    // The images first: decoding one may raise.
    std::vector<GdkPixbuf*> images;
    for (int size : {16, 128})
        if (GdkPixbuf* image = Application->Icon.ImageOfSize(size))
            images.push_back(image);
    GListPtr list;
    for (GdkPixbuf* image : images)
        list.reset(g_list_append(list.release(), image));
    if (list)
        gtk_window_set_icon_list(GTK_WINDOW(window_.get()), list.get());
}

void TCustomForm::Show()
{
    HandleNeeded();
    GtkWindow* window = GTK_WINDOW(window_.get());
    gtk_window_set_default_size(window, clientWidth_, clientHeight_);
    gtk_window_resize(window, clientWidth_, clientHeight_);
    gtk_window_move(window, Left(), Top());
    gtk_widget_show(window_.get());
}

void TCustomForm::TextChanged()
{
    if (window_)
        gtk_window_set_title(GTK_WINDOW(window_.get()), Caption().c_str());
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close()
{
    if (!CloseQuery())
        return;
    TCloseAction action = Application->MainForm == this ? TCloseAction::caFree : TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case TCloseAction::caNone:
        break;
    case TCloseAction::caHide:
        gtk_widget_hide(window_.get());
        break;
    case TCloseAction::caMinimize:
        gtk_window_iconify(GTK_WINDOW(window_.get()));
        break;
    case TCloseAction::caFree:
        // The main window stays as it is; the end of the program destroys it.
        if (Application->MainForm == this)
            Application->Terminate();
        break;
    }
}

void TCustomForm::InsertControl(TControl* control)
{
    controls_.push_back(control);
}

void TCustomForm::RemoveControl(TControl* control)
{
    std::erase(controls_, control);
    if (capture_ == control)
        capture_ = nullptr;
    if (hover_ == control)
        hover_ = nullptr;
}

void TCustomForm::InvalidateRect(const GdkRectangle& rect)
{
    if (client_ && rect.width > 0 && rect.height > 0)
        gtk_widget_queue_draw_area(client_, rect.x, rect.y, rect.width, rect.height);
}

void TCustomForm::ReleaseMouseCapture()
{
    if (TControl* control = std::exchange(capture_, nullptr))
        control->CancelMode();
}

GtkStyle* TCustomForm::ButtonStyle()
{
    if (!buttonStyle_ && client_ && client_->window) {
        // A hidden GTK button gives the theme's style for push buttons.
        styleWindow_.reset(gtk_window_new(GTK_WINDOW_POPUP));
        GtkWidget* button = gtk_button_new();
        gtk_container_add(GTK_CONTAINER(styleWindow_.get()), button);
        gtk_widget_ensure_style(button);
        buttonStyle_.reset(gtk_style_attach(gtk_widget_get_style(button), client_->window));
    }
    return buttonStyle_.get();
}

TControl* TCustomForm::ControlAt(int x, int y) const
{
    // The last control drawn is the one on top.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->Contains(x - (*it)->Left(), y - (*it)->Top()))
            return *it;
    return nullptr;
}

TControl* TCustomForm::VisibleControlAt(int x, int y) const
{
    // Where a small window cuts a control off, that part of it is not under
    // the pointer.
    if (!client_ || x < 0 || y < 0 || x >= client_->allocation.width || y >= client_->allocation.height)
        return nullptr;
    return ControlAt(x, y);
}

TMouseEvent TCustomForm::MouseEventFor(const TControl& control, int x, int y, guint32 time, guint button) const
{
    return {x - control.Left(), y - control.Top(), ButtonOf(button), time};
}

void TCustomForm::UpdateHover(TControl* control)
{
    // Enter and leave follow the pointer only while nothing holds the mouse.
    if (capture_ || control == hover_)
        return;
    if (TControl* left = std::exchange(hover_, control))
        left->MouseLeave();
    if (hover_)
        hover_->MouseEnter();
}

void TCustomForm::Expose(const GdkEventExpose& event)
{
    for (TControl* control : controls_) {
        GdkRectangle bounds = control->BoundsRect();
        GdkRectangle area;
        if (gdk_rectangle_intersect(&bounds, &event.area, &area))
            control->Paint(event.window, area);
    }
}

void TCustomForm::ButtonPress(const GdkEventButton& event)
{
    const int x = Pixel(event.x);
    const int y = Pixel(event.y);
    int count = 1;
    if (event.button == 1) {
        const std::optional<int> counted = PressRecord.Count(PressOf(event, x, y));
        if (!counted)
            return;
        count = *counted;
    } else if (event.type != GDK_BUTTON_PRESS) {
        return;
    }
    TControl* target = capture_ ? capture_ : ControlAt(x, y);
    if (event.button == 1 && !capture_)
        capture_ = target ? target : this;
    if (!target || target == this)
        return;
    TMouseEvent mouse = MouseEventFor(*target, x, y, event.time, event.button);
    mouse.Count = count;
    target->MouseDown(mouse);
}

void TCustomForm::ButtonRelease(const GdkEventButton& event)
{
    const int x = Pixel(event.x);
    const int y = Pixel(event.y);
    TControl* target = capture_ ? capture_ : ControlAt(x, y);
    if (event.button == 1)
        capture_ = nullptr;
    // Enter and leave first, so that the click is the last thing the release does.
    UpdateHover(VisibleControlAt(x, y));
    if (target && target != this)
        target->MouseUp(MouseEventFor(*target, x, y, event.time, event.button));
}

void TCustomForm::Motion(const GdkEventMotion& event)
{
    const int x = Pixel(event.x);
    const int y = Pixel(event.y);
    UpdateHover(VisibleControlAt(x, y));
    TControl* target = capture_ ? capture_ : VisibleControlAt(x, y);
    if (target && target != this)
        target->MouseMove(MouseEventFor(*target, x, y, event.time, 0));
}

void TCustomForm::Crossing(const GdkEventCrossing& event)
{
    if (event.type == GDK_ENTER_NOTIFY)
        UpdateHover(VisibleControlAt(Pixel(event.x), Pixel(event.y)));
    else
        UpdateHover(nullptr);
}

bool TCustomForm::KeyPress(const GdkEventKey& event)
{
    // Alt with a character goes to the controls in turn, for their
    // accelerators; every other key is left alone.
    if (!(event.state & GDK_MOD1_MASK))
        return false;
    const gunichar character = gdk_keyval_to_unicode(event.keyval);
    if (character == 0)
        return false;
    for (TControl* control : controls_)
        if (control->DialogChar(character))
            return true;
    return false;
}

void TCustomForm::Realized()
{
    GdkWindow* window = window_->window;
    gdk_window_set_decorations(window, kDecorations);
    gdk_window_set_functions(window, kFunctions);
}

void TCustomForm::DeleteRequested(const GdkEvent&)
{
    // The window manager's close is the same Close; the signal's answer
    // keeps GTK from destroying the window itself.
    Close();
}

void TCustomForm::GrabBroken(const GdkEventGrabBroken&)
{
    // Another grab took the pointer: the press under way can never be
    // released here.
    ReleaseMouseCapture();
}
