#pragma once
// Real input through XTest, at root coordinates, as a user's mouse and
// keyboard would give it.

#include "tests/e2e/launcher.h"
#include "tests/e2e/patience.h"
#include "tests/e2e/xserver.h"

#include <vector>

namespace e2e {

void MovePointer(int x, int y);
void PressButton(int button);
void ReleaseButton(int button);
void Click(int x, int y, int button = 1);
void PressKey(const char* keysym);
void ReleaseKey(const char* keysym);
void TapKey(const char* keysym, const std::vector<const char*>& modifiers = {});
// A point inside a window, in root coordinates.
void ClickAt(Window window, int x, int y, int button = 1);
// The window manager's close: WM_DELETE_WINDOW.
void SendDelete(Window window);
// Answers the program's error box (titled "Tamrisk") from the keyboard:
// "Return" for OK, "Escape" for Cancel. Without a window manager the
// keyboard follows the pointer, so the pointer goes onto the box first.
void AnswerErrorBox(const Program& program, const char* key = "Return");
// Waits until the X server has handled all that was sent and the program
// had a moment to answer. The moment is stretched like Patience: a test that
// weighs it against a child's own pace stretches that pace too.
void Settle(Clock::duration pause = 150ms);

} // namespace e2e
