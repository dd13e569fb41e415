#pragma once
// Stored descriptions: the text form of a component stream, from which a
// form builds its window, binding components to its published fields and
// events to its published methods by name.

#include "widgets/classes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TCustomForm;

// What a form class publishes for its description to bind to.
struct TPublishedClass {
    struct Field {
        std::string_view name;
        // Stores the component in the field; false when its class does not fit.
        std::function<bool(TComponent& root, TComponent* value)> assign;
    };
    struct Method {
        std::string_view name;
        std::function<TNotifyEvent(TComponent& root)> bind;
    };
    std::string_view className;
    std::vector<Field> fields;
    std::vector<Method> methods;
};

template <typename Form, typename C>
TPublishedClass::Field PublishedField(std::string_view name, C* Form::*member)
{
    return {name, [member](TComponent& root, TComponent* value) {
                auto* typed = dynamic_cast<C*>(value);
                if (!typed)
                    return false;
                static_cast<Form&>(root).*member = typed;
                return true;
            }};
}

template <typename Form>
TPublishedClass::Method PublishedMethod(std::string_view name, void (Form::*method)(TObject*))
{
    return {name, [method](TComponent& root) -> TNotifyEvent {
                Form* form = &static_cast<Form&>(root);
                return [form, method](TObject* Sender) { (form->*method)(Sender); };
            }};
}

// Builds the form from the description stored under its class name in
// capitals ("TFORM1"). Without one, RequireDerivedFormResource decides
// between EResNotFound and an empty window.
void InitInheritedComponent(TCustomForm& form, const TPublishedClass& published);

// Reads a description's text into the form.
void ReadDescription(TCustomForm& form, const TPublishedClass& published, std::string_view text);
