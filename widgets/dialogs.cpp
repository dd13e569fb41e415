/*
 * Shows a modal GTK message box and returns the id of the button pressed. PromptUserForFlags turns
 * flags into a button list and type for PromptUser, which blocks in gtk_dialog_run. The result
 * comes from the buttons' "clicked" handlers, which write into a local variable, and not from
 * GTK's response code.
 */
#include "widgets/dialogs.h"

#include "widgets/gtkutil.h"

#include <gtk/gtk.h>
#include <vector>

namespace {

constexpr const char* kDefaultCaption = "Error";

struct ButtonKind {
    const char* stock;
    int response;
};

ButtonKind KindOf(int id)
{
    // Any id other than idCancel gets the OK button.
    return id == idCancel ? ButtonKind{GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL}
                          : ButtonKind{GTK_STOCK_OK, GTK_RESPONSE_OK};
}

// What a button's "clicked" handler needs: where the answer goes and its id.
struct ButtonAnswer {
    int* answer;
    int id;
};

// Runs inside GTK; it only stores an int, so nothing can be thrown here.
void OnButtonClicked(GtkButton*, gpointer data) noexcept
{
    auto* button = static_cast<ButtonAnswer*>(data);
    *button->answer = button->id;
}

GtkMessageType MessageTypeOf(TDialogType type)
{
    return type == TDialogType::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
}

} // namespace

int PromptUser(const std::string& caption, const std::string& message, TDialogType type,
               std::span<const int> buttons, int defaultIndex, int escapeResult)
{
    // A pointer grab still held by the program could keep the mouse from reaching the box.
    gdk_pointer_ungrab(GDK_CURRENT_TIME);
    // Stands as the result unless a button's handler overwrites it.
    int answer = escapeResult;
    // Declared before the box, so that the box goes first.
    std::vector<ButtonAnswer> answers;
    // The handlers keep pointers to the elements, so the vector must not reallocate while it is
    // being filled.
    answers.reserve(buttons.size());
    const TopLevelPtr box(
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageTypeOf(type), GTK_BUTTONS_NONE, nullptr));
    GtkWidget* dialog = box.get();
    // The message is set as markup, so characters such as an ampersand are escaped to appear
    // literally.
    const GCharPtr escaped(g_markup_escape_text(message.c_str(), -1));
    gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), escaped.get());

    // GTK lays the affirmative button out last, so the list goes in reversed.
    for (auto id = buttons.rbegin(); id != buttons.rend(); ++id) {
        answers.push_back({&answer, *id});
        GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), KindOf(*id).stock, KindOf(*id).response);
        g_signal_connect(button, "clicked", G_CALLBACK(&OnButtonClicked), &answers.back());
    }
    // The index counts in the caller's order, not the reversed one; one outside the list, such as
    // -1, sets no default.
    if (defaultIndex >= 0 && static_cast<std::size_t>(defaultIndex) < buttons.size())
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), KindOf(buttons[defaultIndex]).response);

    gtk_window_set_title(GTK_WINDOW(dialog), caption.empty() ? kDefaultCaption : caption.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    return answer;
}

int PromptUserForFlags(const std::string& text, const std::string& caption, int flags)
{
    static constexpr int kOkCancel[] = {idOK, idCancel};
    static constexpr int kOk[] = {idOK};
    // For flags 0x11 the low four bits give 0x01, OK and Cancel, and the next four give 0x10, an
    // error box.
    const bool withCancel = (flags & 0x0F) == MB_OKCANCEL;
    const TDialogType type = (flags & 0xF0) == MB_ICONERROR ? TDialogType::Error : TDialogType::Information;
    const std::span<const int> buttons = withCancel ? std::span<const int>(kOkCancel) : std::span<const int>(kOk);
    // OK is the default in both lists; closing the box counts as Cancel where there is one,
    // otherwise as OK.
    return PromptUser(caption, text, type, buttons, 0, withCancel ? idCancel : idOK);
}
