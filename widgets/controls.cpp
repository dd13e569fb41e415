/*
 * Keeps a control's bounds, caption and parent link, and asks the parent form for a repaint when
 * the bounds or the caption change.
 */
#include "widgets/controls.h"

#include "widgets/forms.h"

TControl::~TControl()
{
    // Takes the control out of the form's list and clears its capture and hover pointers, which
    // would otherwise dangle.
    SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Invalidated before and after the change: the first call covers the old rectangle, so that no
    // stale image stays there.
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
}

void TControl::SetText(const std::string& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    TextChanged();
}

void TControl::TextChanged()
{
    Invalidate();
}

void TControl::SetParent(TCustomForm* parent)
{
    if (parent == parent_)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_)
        parent_->InsertControl(this);
}

void TControl::Invalidate()
{
    if (parent_)
        parent_->InvalidateRect(BoundsRect());
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::Paint(GdkWindow*, const GdkRectangle&) {}
void TControl::MouseDown(const TMouseEvent&) {}
void TControl::MouseMove(const TMouseEvent&) {}
void TControl::MouseUp(const TMouseEvent&) {}
void TControl::MouseEnter() {}
void TControl::MouseLeave() {}
void TControl::CancelMode() {}
bool TControl::DialogChar(char32_t) { return false; }
