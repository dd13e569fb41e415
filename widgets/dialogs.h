#pragma once
// The modal message box on GTK, and the message-box function that turns a
// MessageBox call's flags into its buttons and type.

#include <span>
#include <string>

// Button ids, as MessageBox answers them.
constexpr int idOK = 1;
constexpr int idCancel = 2;

// MessageBox flags: the button set and the icon.
constexpr int MB_OK = 0x00;
constexpr int MB_OKCANCEL = 0x01;
constexpr int MB_ICONERROR = 0x10;

enum class TDialogType { Information, Error };

// Shows a modal box with the given buttons (ids, in list order) and returns
// the id of the button pressed, or escapeResult when the box was closed
// without one. The box has no parent window.
int PromptUser(const std::string& caption, const std::string& message, TDialogType type,
               std::span<const int> buttons, int defaultIndex, int escapeResult);

// What MessageBox hands its text, title and flags to.
int PromptUserForFlags(const std::string& text, const std::string& caption, int flags);
