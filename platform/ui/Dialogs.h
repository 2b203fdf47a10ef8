#pragma once
// Message boxes go through one service, so tests can record them and answer as told.

#include <string>
#include <vector>

enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_APPLMODAL = 0x0,
    MB_SYSTEMMODAL = 0x1000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// Shows a box through the current service and answers the button pressed.
// Before the application's windows exist a box is kept and shown once they do.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
// Null puts the real boxes back.
void SetMessageBoxes(IMessageBoxes* service);
// Shows the boxes kept while no window could be shown; the application calls it.
void ShowKeptMessageBoxes();

// The test double: records every box and answers from a queue (IDOK when empty).
class TRecordingMessageBoxes : public IMessageBoxes {
public:
    struct Box {
        std::string text, caption;
        unsigned flags;
    };
    TRecordingMessageBoxes() { SetMessageBoxes(this); }
    ~TRecordingMessageBoxes() override { SetMessageBoxes(nullptr); }
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;

    std::vector<Box> Boxes;
    std::vector<int> Answers;
};
