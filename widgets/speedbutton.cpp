/*
 * Turns mouse events into button states and clicks, and paints the result through the GTK theme.
 * The mouse handlers set flags, from which UpdateState derives the state that Paint later reads. A
 * single press only arms the click, and the release carries it out if the pointer is still over
 * the button. Accelerator characters click directly, without passing through the pressed look.
 */
#include "widgets/speedbutton.h"

#include "widgets/clicks.h"
#include "widgets/forms.h"

#include <algorithm>
#include <utility>

namespace {

struct Look {
    GtkStateType state;
    GtkShadowType shadow;
};

// UpdateState yields only bsUp, bsHot and bsDown, so the default branch serves bsUp in practice.
Look LookOf(TButtonState state)
{
    switch (state) {
    case TButtonState::bsHot: return {GTK_STATE_PRELIGHT, GTK_SHADOW_OUT};
    case TButtonState::bsDown: return {GTK_STATE_ACTIVE, GTK_SHADOW_IN};
    default: return {GTK_STATE_NORMAL, GTK_SHADOW_OUT};
    }
}

} // namespace

void TSpeedButton::UpdateState()
{
    // Pressed wins over hot. A held button with the pointer dragged off it has heldOver_ false, so
    // it shows bsHot if inside_ is still set and bsUp otherwise.
    const TButtonState state = held_ && heldOver_ ? TButtonState::bsDown
                               : inside_          ? TButtonState::bsHot
                                                  : TButtonState::bsUp;
    if (state == state_)
        return;
    state_ = state;
    Invalidate();
}

void TSpeedButton::TextChanged()
{
    static_assert(!AutoSize, "a new caption keeps the button's size");
    // This also refreshes the accelerator that DialogChar compares against.
    caption_.SetCaption(Caption(), ShowAccelChar);
    Invalidate();
}

void TSpeedButton::MouseDown(const TMouseEvent& event)
{
    if (event.Button != TMouseButton::mbLeft)
        return;
    held_ = true;
    heldOver_ = Contains(event.X, event.Y);
    UpdateState();
    // A double press clicks at once and leaves the mark unset, so its release does not click a
    // second time.
    if (TPressRecord::IsDouble(event.Count))
        Click();
    else
        clickMark_ = true;
}

void TSpeedButton::MouseMove(const TMouseEvent& event)
{
    if (!held_)
        return;
    heldOver_ = Contains(event.X, event.Y);
    UpdateState();
}

void TSpeedButton::MouseUp(const TMouseEvent& event)
{
    static_assert(GroupIndex == 0 && !AllowAllUp && !Down, "the button never stays down");
    if (event.Button != TMouseButton::mbLeft)
        return;
    held_ = false;
    UpdateState();
    // The click is the last thing the release does.
    if (std::exchange(clickMark_, false) && Contains(event.X, event.Y))
        Click();
}

void TSpeedButton::MouseEnter()
{
    inside_ = true;
    UpdateState();
}

void TSpeedButton::MouseLeave()
{
    inside_ = false;
    UpdateState();
}

// Dropping the mark keeps a later release from clicking; inside_ is left alone, so the button may
// go back to hot.
void TSpeedButton::CancelMode()
{
    held_ = false;
    clickMark_ = false;
    UpdateState();
}

bool TSpeedButton::DialogChar(char32_t character)
{
    if (!ShowAccelChar || !IsAccelerator(Accelerator(), character))
        return false;
    Click();
    return true;
}

// The theme's border comes off both sides: with a width of 80 and an xthickness of 2, the content
// is 76 wide.
TRect TSpeedButton::ContentRect(const GtkStyle& style) const
{
    return {Left() + style.xthickness, Top() + style.ythickness, Width() - 2 * style.xthickness,
            Height() - 2 * style.ythickness};
}

void TSpeedButton::Paint(GdkWindow* window, const GdkRectangle& area)
{
    TCustomForm* form = Parent();
    GtkStyle* style = form ? form->ButtonStyle() : nullptr;
    if (!style)
        return;
    static_assert(!Flat && Transparent, "a raised push button, nothing filled under it");
    static_assert(Margin == -1, "the caption is centred");
    const Look look = LookOf(state_);
    // Transparent: nothing is filled first, the window's background shows
    // wherever the theme's box leaves the rectangle bare.
    GdkRectangle clip = area;
    gtk_paint_box(style, window, look.state, look.shadow, &clip, form->ClientWidget(), "button", Left(), Top(),
                  Width(), Height());
    if (!ShowCaption)
        return;
    // The caption is cut at the content area's right edge and at the
    // button's own left edge.
    const TRect content = ContentRect(*style);
    // For an area spanning 0 to 200 and a button at 50 with content ending at 128, the clip runs
    // from 50 to 128, 78 wide.
    const int left = std::max(area.x, Left());
    const int right = std::min(area.x + area.width, content.Right());
    const GdkRectangle textClip{left, area.y, right - left, area.height};
    caption_.Draw(style, window, form->ClientWidget(), look.state, content, textClip,
                  state_ == TButtonState::bsDown);
}
