#pragma once
// Controls: components with a place, a size and a caption inside a form's
// client area. The graphic controls have no window of their own; the form
// paints them and hands them their mouse events.

#include "widgets/classes.h"

#include <gdk/gdk.h>
#include <string>

class TCustomForm;

enum class TMouseButton { mbLeft, mbRight, mbMiddle, mbOther };

// A mouse event as a control sees it: the point relative to the control.
struct TMouseEvent {
    int X = 0;
    int Y = 0;
    TMouseButton Button = TMouseButton::mbLeft;
    guint32 Time = 0;
    // For a left press: its count in the current series, 1 to 4.
    int Count = 1;
};

class TControl : public TComponent {
public:
    using TComponent::TComponent;
    ~TControl() override;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);

    const std::string& Caption() const { return caption_; }
    // A caption equal byte for byte changes nothing; another one is stored
    // and the control repainted, in the same place and size.
    void SetText(const std::string& value);

    TCustomForm* Parent() const { return parent_; }
    void SetParent(TCustomForm* parent);

    // Whether a point relative to the control lies on it.
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    GdkRectangle BoundsRect() const { return {left_, top_, width_, height_}; }

    // Asks the parent to repaint the control's rectangle.
    void Invalidate();

    TNotifyEvent OnClick;
    virtual void Click();

    virtual void Paint(GdkWindow* window, const GdkRectangle& area);
    virtual void MouseDown(const TMouseEvent& event);
    virtual void MouseMove(const TMouseEvent& event);
    virtual void MouseUp(const TMouseEvent& event);
    virtual void MouseEnter();
    virtual void MouseLeave();
    // The form lets go of the mouse on the control's behalf.
    virtual void CancelMode();
    // A character typed with Alt; true when the control took it.
    virtual bool DialogChar(char32_t character);

protected:
    // Called after the caption has changed.
    virtual void TextChanged();

private:
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string caption_;
    TCustomForm* parent_ = nullptr;
};

class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};
