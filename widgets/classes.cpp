#include "widgets/classes.h"

void TComponent::InsertComponent(std::unique_ptr<TComponent> component)
{
    components_.push_back(std::move(component));
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        // Take it out first, so that a component that looks at its owner
        // while it goes sees a consistent list.
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
        last.reset();
    }
}
