#pragma once
// The texts of a failure report that do not depend on the toolkit: the
// message as the error box shows it, the box's text, and the line written
// when no box can be shown.

#include <string>

// The message made valid UTF-8 for GTK: when GLib does not accept it as
// UTF-8 it is converted from the locale's encoding, a byte that encoding
// cannot decode becoming "?" and an incomplete sequence at the end one "?".
std::string MessageAsUtf8(const std::string& message);

// The message with a full stop appended, unless it is empty or already
// ends in one.
std::string WithFullStop(const std::string& message);

// The message, an empty line and the two lines that say what OK and
// Cancel do.
std::string ExceptionBoxText(const std::string& message);

// "exception at <address>", then ":" LF and the message when there is one,
// then a full stop; at most 255 bytes, then LF.
std::string ExceptionAtText(const void* address, const std::string* message);
