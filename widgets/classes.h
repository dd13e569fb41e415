#pragma once
// Components: things with a name that belong to an owner, which frees them.

#include "runtime/exceptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TComponent;

// An event handler bound to an object, as a click handler is bound to its form.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner) : owner_(AOwner) {}
    ~TComponent() override { DestroyComponents(); }
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Takes ownership; components are freed last first.
    void InsertComponent(std::unique_ptr<TComponent> component);
    void DestroyComponents();
    std::size_t ComponentCount() const { return components_.size(); }

private:
    TComponent* owner_;
    std::string name_;
    std::vector<std::unique_ptr<TComponent>> components_;
};
