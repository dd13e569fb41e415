#pragma once
// Forms: top-level GTK windows whose client area holds graphic controls.

#include "widgets/controls.h"
#include "widgets/gtkutil.h"

#include <functional>
#include <gtk/gtk.h>
#include <vector>

// While set, creating a form class that has no stored description fails.
extern bool RequireDerivedFormResource;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TCustomForm : public TControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientWidth(int value) { clientWidth_ = value; }
    void SetClientHeight(int value) { clientHeight_ = value; }

    // Creates the GTK window, hidden, when it does not exist yet.
    void HandleNeeded();
    bool HandleAllocated() const { return window_ != nullptr; }
    GtkWidget* WindowWidget() const { return window_.get(); }
    GtkWidget* ClientWidget() const { return client_; }

    void Show();
    void Close();
    virtual bool CloseQuery();
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // The graphic controls that the form paints, in creation order.
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    const std::vector<TControl*>& Controls() const { return controls_; }
    void InvalidateRect(const GdkRectangle& rect);

    // What holds the mouse from a left press until its release: the
    // control pressed, or the form itself for a press beside the controls.
    TControl* MouseCapture() const { return capture_; }
    void ReleaseMouseCapture();

    // The style of a GTK push button, attached to the client area.
    GtkStyle* ButtonStyle();

protected:
    void TextChanged() override;

private:
    void CreateHandle();
    void ApplyIcon();
    // The control whose rectangle holds a point of the client area; the
    // visible one only when the point lies inside the client area too.
    TControl* ControlAt(int x, int y) const;
    TControl* VisibleControlAt(int x, int y) const;
    // A point of the client area as the control sees it.
    TMouseEvent MouseEventFor(const TControl& control, int x, int y, guint32 time, guint button) const;
    // The pointer is now over control (or over none): the control it left
    // hears so, then the one it entered.
    void UpdateHover(TControl* control);

    // What the form does with the GTK signals it connects.
    void Realized();
    void DeleteRequested(const GdkEvent& event);
    void Expose(const GdkEventExpose& event);
    void ButtonPress(const GdkEventButton& event);
    void ButtonRelease(const GdkEventButton& event);
    void Motion(const GdkEventMotion& event);
    void Crossing(const GdkEventCrossing& event);
    void GrabBroken(const GdkEventGrabBroken& event);
    bool KeyPress(const GdkEventKey& event);

    int clientWidth_ = 0;
    int clientHeight_ = 0;
    // Members go in reverse order: the style is detached before its window
    // is destroyed, and the form's own window goes last.
    TopLevelPtr window_;
    GtkWidget* client_ = nullptr; // inside window_, which owns it
    TopLevelPtr styleWindow_;     // holds the hidden button that gives the style
    AttachedStylePtr buttonStyle_;
    std::vector<TControl*> controls_;
    TControl* capture_ = nullptr;
    TControl* hover_ = nullptr;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};
