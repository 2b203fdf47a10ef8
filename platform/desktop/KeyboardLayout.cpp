/*
 * Switches the keyboard of the application's X11 display to the group of a requested language and
 * tells why when it cannot. SwitchKeyboardLayout finds the group by the name the keymap gives it;
 * ActivateKeyboardLayout passes each distinct reason on once, holding it back until a receiver is
 * set. The receiver and both collections of reasons are shared without a lock, so these calls
 * belong on one thread.
 */
#include "KeyboardLayout.h"

#include <QGuiApplication>

#include <memory>
#include <set>
#include <utility>
#include <vector>

// The X11 headers come last: their macros (None, Bool, Status, Success) would break the ones above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

struct TLanguage {
    const char* layout;
    const char* groupName; // how the keymap names the group of that language
    const char* name;      // for the reason said
};
const TLanguage Languages[] = {
    {"00000409", "English", "английским"},
    {"00000419", "Russian", "русским"},
};

// With True the whole description is freed, including the controls and names fetched into it
// later.
struct XkbDescFree {
    void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, 0, True); }
};
using TXkbDesc = std::unique_ptr<XkbDescRec, XkbDescFree>;
struct XFreeText {
    void operator()(char* text) const { XFree(text); }
};
using TXText = std::unique_ptr<char, XFreeText>;

Display* ApplicationDisplay()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

bool HasXkb(Display* display)
{
    // The version goes in as the one built against and comes back as the server's, so these must
    // be variables.
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    return XkbQueryExtension(display, &opcode, &event, &error, &major, &minor);
}

// The names of the keymap's groups, in group order.
std::vector<std::string> GroupNames(Display* display)
{
    TXkbDesc desc(XkbAllocKeyboard());
    if (!desc || XkbGetControls(display, XkbGroupsWrapMask, desc.get()) != Success ||
        XkbGetNames(display, XkbGroupNamesMask, desc.get()) != Success || !desc->ctrls || !desc->names)
        return {};
    std::vector<std::string> names;
    for (int i = 0; i < desc->ctrls->num_groups && i < XkbNumKbdGroups; ++i) {
        TXText name(desc->names->groups[i] ? XGetAtomName(display, desc->names->groups[i]) : nullptr);
        // An unnamed group still takes its place, because the position in this list is the group
        // number that gets locked.
        names.push_back(name ? name.get() : "");
    }
    return names;
}

std::function<void(const std::string&)> notice;
std::vector<std::string> waiting;
std::set<std::string> said;

} // namespace

TLayoutSwitch SwitchKeyboardLayout(const std::string& layout, std::string& why)
{
    const TLanguage* language = nullptr;
    for (const TLanguage& l : Languages)
        if (layout == l.layout)
            language = &l;
    Display* display = ApplicationDisplay();
    if (!display || !HasXkb(display)) {
        why = "Раскладка клавиатуры не переключается: рабочий стол программы не X11 с расширением XKB.";
        return TLayoutSwitch::NoDisplay;
    }
    const std::vector<std::string> groups = GroupNames(display);
    // The start of the name decides, so "Russian (phonetic)" counts as Russian. An unknown layout
    // leaves language null and skips the search.
    for (size_t i = 0; language && i < groups.size(); ++i)
        if (groups[i].rfind(language->groupName, 0) == 0) {
            XkbLockGroup(display, XkbUseCoreKbd, unsigned(i));
            // XkbLockGroup just queues a request in Xlib's buffer; without the flush the switch
            // could wait for later X traffic.
            XFlush(display);
            return TLayoutSwitch::Switched;
        }
    why = "Раскладка клавиатуры не переключается: в раскладках X11 нет группы с " +
          (language ? std::string(language->name) + " языком." : "раскладкой " + layout + ".");
    return TLayoutSwitch::NoGroup;
}

void ActivateKeyboardLayout(const std::string& layout)
{
    std::string why;
    // The reason is recorded only on failure; second is false when the same text was recorded
    // before.
    if (SwitchKeyboardLayout(layout, why) == TLayoutSwitch::Switched || !said.insert(why).second)
        return;
    if (notice)
        notice(why);
    else
        waiting.push_back(why);
}

int LockedKeyboardGroup()
{
    Display* display = ApplicationDisplay();
    XkbStateRec state{};
    if (!display || !HasXkb(display) || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return -1;
    return state.locked_group;
}

void SetKeyboardLayoutNotice(std::function<void(const std::string& text)> receiver)
{
    notice = std::move(receiver);
    if (!notice)
        return;
    // The queue is emptied before delivery, so a receiver set later does not hear the same reasons
    // again.
    for (const std::string& text : std::exchange(waiting, {}))
        notice(text);
}
