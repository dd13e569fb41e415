#include "speedbutton.h"

#include "forms.h"
#include "gtkutil.h"

#include <gtk/gtk.h>
#include <utility>

void TSpeedButton::SetState(TButtonState state)
{
    if (state == state_)
        return;
    state_ = state;
    Invalidate();
}

void TSpeedButton::MouseDown(const TMouseEvent& event)
{
    if (event.Button != TMouseButton::mbLeft)
        return;
    held_ = true;
    clickMark_ = true;
    SetState(TButtonState::bsDown);
}

void TSpeedButton::MouseMove(const TMouseEvent& event)
{
    if (held_)
        SetState(Contains(event.X, event.Y) ? TButtonState::bsDown : UpState());
}

void TSpeedButton::MouseUp(const TMouseEvent& event)
{
    if (event.Button != TMouseButton::mbLeft || !held_)
        return;
    held_ = false;
    SetState(UpState());
    if (std::exchange(clickMark_, false) && Contains(event.X, event.Y))
        Click();
}

void TSpeedButton::MouseEnter()
{
    inside_ = true;
    if (state_ == TButtonState::bsUp)
        SetState(TButtonState::bsHot);
}

void TSpeedButton::MouseLeave()
{
    inside_ = false;
    if (!held_)
        SetState(TButtonState::bsUp);
}

void TSpeedButton::CancelMode()
{
    held_ = false;
    clickMark_ = false;
    SetState(UpState());
}

void TSpeedButton::Paint(GdkWindow* window, const GdkRectangle& area)
{
    TCustomForm* form = Parent();
    GtkStyle* style = form ? form->ButtonStyle() : nullptr;
    if (!style)
        return;
    GtkStateType gtkState = GTK_STATE_NORMAL;
    GtkShadowType shadow = GTK_SHADOW_OUT;
    if (state_ == TButtonState::bsHot)
        gtkState = GTK_STATE_PRELIGHT;
    else if (state_ == TButtonState::bsDown) {
        gtkState = GTK_STATE_ACTIVE;
        shadow = GTK_SHADOW_IN;
    }
    GdkRectangle clip = area;
    gtk_paint_box(style, window, gtkState, shadow, &clip, form->ClientWidget(), "button", Left(), Top(), Width(),
                  Height());
    if (Caption().empty())
        return;
    GObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(form->ClientWidget(), Caption().c_str()));
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout.get(), &textWidth, &textHeight);
    const int contentLeft = Left() + style->xthickness;
    const int contentTop = Top() + style->ythickness;
    const int contentWidth = Width() - 2 * style->xthickness;
    const int contentHeight = Height() - 2 * style->ythickness;
    const int shift = state_ == TButtonState::bsDown ? 1 : 0;
    gtk_paint_layout(style, window, gtkState, TRUE, &clip, form->ClientWidget(), "button",
                     contentLeft + (contentWidth - textWidth) / 2 + shift,
                     contentTop + (contentHeight - textHeight) / 2 + shift, layout.get());
}
