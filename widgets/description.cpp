/*
 * Reads the text description of a form and applies it to the live form. InitInheritedComponent
 * finds the text in the resources, and Reader walks its structure, drawing names, symbols and
 * values from its Parser. Each property and control takes effect as soon as it is read, so a
 * failure, which Parser reports as EReadError, leaves the earlier ones in place. Names of classes,
 * properties, fields and methods are compared without regard to case.
 */
#include "widgets/description.h"

#include "runtime/log.h"
#include "runtime/sysutils.h"
#include "widgets/forms.h"
#include "widgets/resources.h"
#include "widgets/speedbutton.h"

#include <cctype>
#include <glib.h>
#include <memory>
#include <optional>
#include <strings.h>

namespace {

constexpr const char* kFormResourceNotFound =
    "Form resource %s not found. For resourceless forms CreateNew constructor must be used. See the global "
    "variable RequireDerivedFormResource.";
constexpr const char* kInvalidPropertyValue = "Invalid property value";

// The sizes are compared first because a string_view need not end in a null; equal sizes keep
// strncasecmp within both texts.
bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A value as the text form writes it: a number, a string, or a name.
struct Value {
    // Says which member counts: integer for Integer, text for the other two kinds.
    enum class Kind { Integer, String, Identifier } kind;
    long long integer = 0;
    std::string text;
};

// A cursor over text that it does not own, so the text must outlive it. The public reading methods
// skip blanks first and leave pos_ just behind what they took.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    void Expect(std::string_view word)
    {
        const std::string got = Identifier();
        if (!SameText(got, word))
            Fail(Format("\"%.*s\" expected but \"%s\" found", static_cast<int>(word.size()), word.data(),
                        got.c_str()));
    }

    // Looks ahead: blanks are skipped, but the word itself stays unread, so the caller can still
    // take it with Expect or Identifier. The whole name is compared, so a property called
    // "EndColor" is not taken for "end".
    bool AtKeyword(std::string_view word)
    {
        SkipBlanks();
        std::size_t end = pos_;
        while (end < text_.size() && IsNameChar(text_[end]))
            ++end;
        return SameText(text_.substr(pos_, end - pos_), word);
    }

    std::string Identifier()
    {
        SkipBlanks();
        const std::size_t start = pos_;
        // A dot is accepted after the first character, so that a name such as "Font.Height" comes
        // back in one piece.
        while (pos_ < text_.size() && (IsNameChar(text_[pos_]) || (pos_ > start && text_[pos_] == '.')))
            ++pos_;
        if (start == pos_)
            Fail("Identifier expected");
        return std::string(text_.substr(start, pos_ - start));
    }

    void Symbol(char symbol)
    {
        SkipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != symbol)
            Fail(Format("\"%c\" expected", symbol));
        ++pos_;
    }

    // The first character settles the kind: a quote or # starts a string, a minus or a digit an
    // integer, and anything else must be a name.
    Value ReadValue()
    {
        SkipBlanks();
        if (pos_ >= text_.size())
            Fail("Unexpected end of description");
        const char c = text_[pos_];
        if (c == '\'' || c == '#')
            return {Value::Kind::String, 0, StringValue()};
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
            return {Value::Kind::Integer, IntegerValue(), {}};
        return {Value::Kind::Identifier, 0, Identifier()};
    }

    // Being noreturn, it lets functions such as CreateControl and Method end in a call to it
    // without returning a value.
    [[noreturn]] void Fail(const std::string& message) const { throw EReadError(message); }

private:
    // The cast matters for bytes above 127: where char is signed they would reach isalnum as
    // negative numbers, for which it is undefined.
    static bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    long long IntegerValue()
    {
        const std::size_t start = pos_;
        // No bounds check is needed here, as ReadValue calls this only with the cursor on a minus
        // or a digit.
        if (text_[pos_] == '-')
            ++pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        const std::string digits(text_.substr(start, pos_ - start));
        if (digits == "-")
            Fail("Number expected");
        return std::stoll(digits);
    }

    // Quoted runs ('' is a quote) and #code characters, joined by "+"
    // across lines.
    std::string StringValue()
    {
        // For example, 'It''s'#33 gives It's! because the doubled quote adds one quote, the next
        // one closes the run, and #33 adds the exclamation mark.
        std::string value;
        for (;;) {
            SkipBlanks();
            if (pos_ < text_.size() && text_[pos_] == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted run must close on its own line; longer texts are split into several
                    // runs.
                    if (pos_ >= text_.size() || text_[pos_] == '\n')
                        Fail("Unterminated string");
                    if (text_[pos_] == '\'') {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            value += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    value += text_[pos_++];
                }
            } else if (pos_ < text_.size() && text_[pos_] == '#') {
                ++pos_;
                const std::size_t start = pos_;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                    ++pos_;
                if (start == pos_)
                    Fail("Character code expected");
                AppendCode(value, std::stoul(std::string(text_.substr(start, pos_ - start))));
            } else {
                break;
            }
            SkipBlanks();
            if (pos_ < text_.size() && text_[pos_] == '+') {
                ++pos_;
                continue;
            }
            // Pieces that follow one another directly, as in 'a'#10'b', are joined without a plus.
            if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#'))
                continue;
            break;
        }
        return value;
    }

    static void AppendCode(std::string& out, unsigned long code)
    {
        // g_unichar_to_utf8 writes at most six bytes and no terminating null, so its result is
        // needed as the length. Code 228, for instance, adds two bytes.
        char utf8[6];
        out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(code), utf8)));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Keeps references to the form and its published class, which must both outlive it. The parser
// moves only forward, so one Reader serves for one description.
class Reader {
public:
    Reader(TCustomForm& form, const TPublishedClass& published, std::string_view text)
        : form_(form), published_(published), parser_(text)
    {
    }

    // Expects the form's header, then its properties, then its child objects, then "end". The
    // order is fixed: after the first child, a further form property fails at the closing Expect.
    void ReadRoot()
    {
        parser_.Expect("object");
        form_.SetName(parser_.Identifier());
        parser_.Symbol(':');
        const std::string className = parser_.Identifier();
        if (!SameText(className, published_.className))
            parser_.Fail(Format("Class \"%s\" expected but \"%s\" found",
                                std::string(published_.className).c_str(), className.c_str()));
        // If the text runs out, neither keyword matches and Identifier fails, so the loop cannot
        // spin at the end.
        while (!parser_.AtKeyword("object") && !parser_.AtKeyword("end"))
            FormProperty(parser_.Identifier());
        while (parser_.AtKeyword("object"))
            ReadChild();
        parser_.Expect("end");
    }

private:
    static int Integer(const Value& value, Parser& parser)
    {
        if (value.kind != Value::Kind::Integer)
            parser.Fail(kInvalidPropertyValue);
        return static_cast<int>(value.integer);
    }

    static const std::string& Text(const Value& value, Parser& parser)
    {
        if (value.kind != Value::Kind::String)
            parser.Fail(kInvalidPropertyValue);
        return value.text;
    }

    // Left, Top, Width, Height and Caption, common to the window and its
    // controls; false for any other name.
    bool ControlProperty(TControl& control, const std::string& name, const Value& value)
    {
        // Starts from the present bounds, so that one property leaves the other three alone: with
        // bounds 10, 20, 75, 25, a Width of 100 calls SetBounds(10, 20, 100, 25).
        int left = control.Left(), top = control.Top(), width = control.Width(), height = control.Height();
        if (SameText(name, "Left"))
            left = Integer(value, parser_);
        else if (SameText(name, "Top"))
            top = Integer(value, parser_);
        else if (SameText(name, "Width"))
            width = Integer(value, parser_);
        else if (SameText(name, "Height"))
            height = Integer(value, parser_);
        else if (SameText(name, "Caption")) {
            control.SetText(Text(value, parser_));
            return true;
        } else
            return false;
        control.SetBounds(left, top, width, height);
        return true;
    }

    void FormProperty(const std::string& name)
    {
        // The value is read before the name is looked up, so even an ignored property has its
        // value consumed.
        parser_.Symbol('=');
        const Value value = parser_.ReadValue();
        if (ControlProperty(form_, name, value))
            return;
        if (SameText(name, "ClientWidth"))
            form_.SetClientWidth(Integer(value, parser_));
        else if (SameText(name, "ClientHeight"))
            form_.SetClientHeight(Integer(value, parser_));
        else if (!SameText(name, "LCLVersion")) // the designer's version stamp
            parser_.Fail(Format("Unknown property: \"%s\"", name.c_str()));
    }

    void ReadChild()
    {
        parser_.Expect("object");
        const std::string name = parser_.Identifier();
        parser_.Symbol(':');
        const std::string className = parser_.Identifier();
        std::unique_ptr<TControl> control = CreateControl(className);
        control->SetName(name);
        // The plain pointer stays valid after the move below, because the form then owns the
        // control. Ownership passes before the properties are read, so a failure there leaves the
        // control to be freed with the form.
        TControl* raw = control.get();
        form_.InsertComponent(std::move(control));
        raw->SetParent(&form_);
        BindField(name, raw);
        while (!parser_.AtKeyword("end"))
            ChildProperty(*raw, parser_.Identifier());
        parser_.Expect("end");
    }

    std::unique_ptr<TControl> CreateControl(const std::string& className)
    {
        if (SameText(className, "TSpeedButton"))
            return std::make_unique<TSpeedButton>(&form_);
        parser_.Fail(Format("Class \"%s\" not found", className.c_str()));
    }

    // A component without a published field of its name is accepted and simply stays unbound. A
    // field of that name whose type does not fit the component is an error.
    void BindField(const std::string& name, TControl* control)
    {
        for (const auto& field : published_.fields)
            if (SameText(field.name, name)) {
                if (!field.assign(form_, control))
                    parser_.Fail(kInvalidPropertyValue);
                return;
            }
    }

    void ChildProperty(TControl& control, const std::string& name)
    {
        parser_.Symbol('=');
        const Value value = parser_.ReadValue();
        if (ControlProperty(control, name, value))
            return;
        if (SameText(name, "OnClick")) {
            // The handler must be written as a bare name; a quoted string is refused even if it
            // spells a published method.
            if (value.kind != Value::Kind::Identifier)
                parser_.Fail(kInvalidPropertyValue);
            control.OnClick = Method(value.text);
            return;
        }
        parser_.Fail(Format("Unknown property: \"%s\"", name.c_str()));
    }

    // The handler returned is bound to this form, so it must not be called once the form is gone.
    TNotifyEvent Method(const std::string& name)
    {
        for (const auto& method : published_.methods)
            if (SameText(method.name, name))
                return method.bind(form_);
        parser_.Fail(kInvalidPropertyValue);
    }

    TCustomForm& form_;
    const TPublishedClass& published_;
    Parser parser_;
};

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

// The text is needed only during this call, since names and values are copied out of it.
void ReadDescription(TCustomForm& form, const TPublishedClass& published, std::string_view text)
{
    Reader(form, published, text).ReadRoot();
}

void InitInheritedComponent(TCustomForm& form, const TPublishedClass& published)
{
    // Held until the function ends, because the text passed to ReadDescription points into these
    // bytes.
    const GBytesPtr resource = FindResource(UpperCase(published.className).c_str());
    if (!resource) {
        const std::string message =
            Format(kFormResourceNotFound, std::string(published.className).c_str());
        if (RequireDerivedFormResource)
            throw EResNotFound(message);
        // Here the form keeps the state it had before the call, and the message only goes to the
        // log.
        DebugLn(message);
        return;
    }
    // The size is taken along because the bytes need not end in a null. An empty resource fails in
    // the parser with "Identifier expected".
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(resource.get(), &size));
    ReadDescription(form, published, std::string_view(data, size));
}
