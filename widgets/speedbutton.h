#pragma once
// Speed buttons: push buttons without a window of their own, drawn by the
// form that holds them, never taking the keyboard focus.

#include "controls.h"

enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive, bsHot };

class TSpeedButton : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

    TButtonState State() const { return state_; }

    void Paint(GdkWindow* window, const GdkRectangle& area) override;
    void MouseDown(const TMouseEvent& event) override;
    void MouseMove(const TMouseEvent& event) override;
    void MouseUp(const TMouseEvent& event) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void CancelMode() override;

private:
    TButtonState UpState() const { return inside_ ? TButtonState::bsHot : TButtonState::bsUp; }
    void SetState(TButtonState state);

    TButtonState state_ = TButtonState::bsUp;
    bool inside_ = false;
    bool held_ = false;
    bool clickMark_ = false;
};
