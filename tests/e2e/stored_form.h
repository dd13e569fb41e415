#pragma once
// The program's own stored window description (main.lfm): the GUI tests
// build their form from it, and the end-to-end tests find the buttons where
// it places them.

#include <string>

namespace e2e {

// The description's text, as the program bundles it.
const std::string& StoredDescription();

// A control's place and size in its form's client area.
struct Bounds {
    int left, top, width, height;
    int CentreX() const { return left + width / 2; }
    int CentreY() const { return top + height / 2; }
};

// The Left, Top, Width and Height that the description gives the component
// `name` (sbGetIP, sbExit); throws when it lacks one of them.
Bounds StoredBounds(const std::string& name);

} // namespace e2e
