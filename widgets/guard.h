#pragma once
// Exceptions never cross GTK's C frames: every callback from GTK runs its
// body through Deliver, which hands whatever escapes to the application
// object's report with no sender.

#include <utility>

void ReportDeliveredException() noexcept;

template <typename Body>
void Deliver(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportDeliveredException();
    }
}
