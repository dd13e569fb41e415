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
    GtkWidget* WindowWidget() const { return window_; }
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
    TMouseEvent Relative(const TControl& control, int x, int y, guint32 time, guint button) const;
    void Track(TControl* control);

    void Expose(const GdkEventExpose& event);
    void ButtonPress(const GdkEventButton& event);
    void ButtonRelease(const GdkEventButton& event);
    void Motion(const GdkEventMotion& event);
    void Crossing(const GdkEventCrossing& event);
    bool KeyPress(const GdkEventKey& event);

    static void OnRealize(GtkWidget* widget, gpointer self);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnExpose(GtkWidget* widget, GdkEventExpose* event, gpointer self);
    static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean OnCrossing(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
    static gboolean OnGrabBroken(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);

    int clientWidth_ = 0;
    int clientHeight_ = 0;
    GtkWidget* window_ = nullptr;
    GtkWidget* client_ = nullptr;
    GtkWidget* styleWindow_ = nullptr;
    GtkWidget* styleButton_ = nullptr;
    GtkStyle* buttonStyle_ = nullptr;
    std::vector<TControl*> controls_;
    TControl* capture_ = nullptr;
    TControl* hover_ = nullptr;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};
