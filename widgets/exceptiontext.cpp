#include "widgets/exceptiontext.h"

#include "runtime/sysutils.h"
#include "widgets/gtkutil.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <glib.h>

namespace {

constexpr const char* kBoxFormat =
    "%s%sPress OK to ignore and risk data corruption.%sPress Cancel to kill the program.";
constexpr const char* kExceptionAt = "exception at %0*" PRIXPTR;
constexpr char kFullStop = '.';
constexpr const char* kUndecodable = "?";
constexpr std::size_t kExceptionAtLimit = 255;

// A sequence that the end of the text cuts short: GLib reports it as
// illegal when the locale is UTF-8, where iconv would call it partial. Only
// leads of two to four bytes count; GLib's five- and six-byte leads (0xF8
// to 0xFD) start no sequence here.
bool IsCutShortAtEnd(const char* rest, std::size_t length)
{
    const auto needed = static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(rest[0])]);
    if (needed < 2 || needed > 4 || length >= needed)
        return false;
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    return std::all_of(rest + 1, rest + length, continuation);
}

} // namespace

std::string MessageAsUtf8(const std::string& message)
{
    if (g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr))
        return message;
    std::string out;
    const char* rest = message.data();
    std::size_t length = message.size();
    while (length > 0) {
        gsize read = 0;
        gsize written = 0;
        GError* error = nullptr;
        GCharPtr converted(g_locale_to_utf8(rest, static_cast<gssize>(length), &read, &written, &error));
        if (converted) {
            out.append(converted.get(), written);
            break;
        }
        const bool partial = error != nullptr && error->code == G_CONVERT_ERROR_PARTIAL_INPUT;
        g_clear_error(&error);
        // The part before the failing byte converts on its own.
        GCharPtr before(read > 0 ? g_locale_to_utf8(rest, static_cast<gssize>(read), nullptr, &written, nullptr)
                              : nullptr);
        if (before)
            out.append(before.get(), written);
        out += kUndecodable;
        if (partial || IsCutShortAtEnd(rest + read, length - read))
            break;
        rest += read + 1;
        length -= read + 1;
    }
    return out;
}

std::string WithFullStop(const std::string& message)
{
    if (message.empty() || message.back() == kFullStop)
        return message;
    return message + kFullStop;
}

std::string ExceptionBoxText(const std::string& message)
{
    return Format(kBoxFormat, message.c_str(), "\n\n", "\n");
}

std::string ExceptionAtText(const void* address, const std::string* message)
{
    std::string text = Format(kExceptionAt, static_cast<int>(2 * sizeof(void*)),
                              reinterpret_cast<std::uintptr_t>(address));
    if (message != nullptr)
        text += ":\n" + *message;
    if (text.back() != kFullStop)
        text += kFullStop;
    if (text.size() > kExceptionAtLimit)
        text.resize(kExceptionAtLimit);
    return text + '\n';
}
