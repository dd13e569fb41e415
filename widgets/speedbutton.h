#pragma once
// Speed buttons: push buttons without a window of their own, drawn by the
// form that holds them, never taking the keyboard focus. Only the left
// mouse button presses them; every handled left press clicks once.

#include "widgets/captionpainter.h"
#include "widgets/controls.h"

#include <gtk/gtk.h>

enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive, bsHot };

class TSpeedButton : public TGraphicControl {
public:
    // The settings these buttons keep throughout: a raised push button
    // with nothing filled under the theme's face, the caption alone,
    // centred, shown, with "&" marking an accelerator; in no group, never
    // staying down, always enabled and visible.
    static constexpr bool Flat = false;
    static constexpr bool Transparent = true;
    static constexpr int Margin = -1;
    static constexpr bool ShowCaption = true;
    static constexpr bool ShowAccelChar = true;
    static constexpr int GroupIndex = 0;
    static constexpr bool AllowAllUp = false;
    static constexpr bool Down = false;
    static constexpr bool AutoSize = false;

    using TGraphicControl::TGraphicControl;

    TButtonState State() const { return state_; }
    bool MouseInside() const { return inside_; }
    bool Held() const { return held_; }
    bool ClickMark() const { return clickMark_; }
    // The character that Alt clicks the button with, 0 when none.
    char32_t Accelerator() const { return caption_.Text().accelerator; }

    void Paint(GdkWindow* window, const GdkRectangle& area) override;
    void MouseDown(const TMouseEvent& event) override;
    void MouseMove(const TMouseEvent& event) override;
    void MouseUp(const TMouseEvent& event) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void CancelMode() override;
    bool DialogChar(char32_t character) override;

protected:
    void TextChanged() override;

private:
    // Derives the drawing state from the flags below, and repaints only when
    // it changes: pressed while held with the pointer over the rectangle;
    // otherwise its up state, highlighted while the pointer-inside flag is set.
    void UpdateState();
    TRect ContentRect(const GtkStyle& style) const;

    TButtonState state_ = TButtonState::bsUp;
    // Set when the pointer enters and cleared when it leaves, which the form
    // reports only while the mouse is not captured.
    bool inside_ = false;
    bool held_ = false;
    // While held: whether the pointer was last seen inside the rectangle.
    bool heldOver_ = false;
    bool clickMark_ = false;
    TCaptionPainter caption_;
};
