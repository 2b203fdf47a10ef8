#pragma once
// The keyboard layout the operator types with. The program asks for one of its two
// layouts, "00000409" English or "00000419" Russian; on X11 the keyboard group whose
// layout is that language is locked on the display the application uses. Where the
// keymap has no such group, or the desktop is not X11, the layout stays as the desktop
// has it and the reason is said once.

#include <functional>
#include <string>

enum class TLayoutSwitch { Switched, NoGroup, NoDisplay };

// Locks the group of the layout; why tells, when it could not, the reason.
TLayoutSwitch SwitchKeyboardLayout(const std::string& layout, std::string& why);
// Switches, and says each reason the layout stayed once.
void ActivateKeyboardLayout(const std::string& layout);
// The group locked now on the application's display, from 0; -1 without an X11 display.
int LockedKeyboardGroup();
// Receives the reasons; those said before a receiver was set come to it when it is.
void SetKeyboardLayoutNotice(std::function<void(const std::string& text)> notice);
