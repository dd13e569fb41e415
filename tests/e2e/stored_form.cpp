/*
 * Finds a component's place and size by scanning the form description line by line. The text is
 * read once and shared by all lookups, while each lookup scans it from the top.
 */
#include "tests/e2e/stored_form.h"

#include "tests/support/temp_dir.h"

#include <optional>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

std::string Trimmed(const std::string& line)
{
    // A blank line gives npos here and becomes an empty string.
    const std::size_t first = line.find_first_not_of(" \t\r");
    const std::size_t last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

const std::string& StoredDescription()
{
    // Read on the first call, so constants initialised before main can already use it.
    static const std::string text = test::ReadFile(TAMRISK_MAIN_LFM);
    return text;
}

Bounds StoredBounds(const std::string& name)
{
    std::optional<int> left, top, width, height;
    const std::pair<const char*, std::optional<int>*> properties[] = {
        {"Left", &left}, {"Top", &top}, {"Width", &width}, {"Height", &height}};
    std::istringstream in(StoredDescription());
    bool inside = false;
    int depth = 0; // of nested components, below the one sought
    for (std::string line; std::getline(in, line);) {
        const std::string text = Trimmed(line);
        if (!inside) {
            // The colon makes the whole name match: "object sbExit:" does not fit a longer name
            // that begins with sbExit.
            inside = StartsWith(text, "object " + name + ":");
        } else if (StartsWith(text, "object ")) {
            ++depth;
        } else if (text == "end") {
            // A nested component's end brings depth from 1 back to 0; an end met at 0 closes the
            // component sought.
            if (depth-- == 0)
                break;
        } else if (depth == 0) {
            for (const auto& [property, value] : properties)
                if (StartsWith(text, std::string(property) + " = "))
                    *value = std::stoi(text.substr(std::string(property).size() + 3));
        }
    }
    if (!left || !top || !width || !height)
        throw std::runtime_error(std::string(TAMRISK_MAIN_LFM) + " gives " + name + " no full bounds");
    return {*left, *top, *width, *height};
}

} // namespace e2e
