#pragma once
// Application-wide events for the components that want them: every key pressed in
// any window of the program, before the window and its shortcuts see it, and the
// exceptions that no code caught. Every live component gets them, the newest first.

#include <functional>

#include "Classes.h"

enum : unsigned { WM_KEYDOWN = 0x0100 };

// One message of the application's queue; only key-downs are handed on here.
struct TMsg {
    unsigned message = 0;
    int wParam = 0;       // the key code (VK_...)
    unsigned shift = 0;   // TShiftState
};

class TApplicationEvents : public TComponent {
    PLATFORM_CLASS(TApplicationEvents)
public:
    explicit TApplicationEvents(TComponent* owner);
    ~TApplicationEvents() override;

    // A handler that sets handled keeps the key from everyone after it.
    std::function<void(TMsg& msg, bool& handled)> OnMessage;
    // With no component's handler set, the application shows the exception itself.
    std::function<void(TObject* sender, Exception& e)> OnException;

    // Hands a key-down to the live components as the key filter does; answers handled.
    static bool DispatchKeyDown(int key, unsigned shift);
};
