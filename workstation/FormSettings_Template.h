#pragma once
// A settings dialog that loads and stores every input control under a key made
// from the control's name, so that a derived dialog gets its storage by naming them.

#include <string>
#include <vector>

#include "ActnList.h"
#include "OKCANCL2.h"

class TfmSettings_Template : public TOKRightDlg {
    PLATFORM_CLASS(TfmSettings_Template)
public:
    explicit TfmSettings_Template(TComponent* owner);

    TImage* Image1;
    TActionList* ActionList1;
    TAction* aOk;

    // Loads every control from the settings store.
    void LoadControls();
    // Stores every control and closes the dialog with OK.
    void OKBtnClick(TObject* sender);
    // A derived dialog runs it at the end of its constructor, once its controls exist.
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    // Fills the edit "ed" + X from a folder chooser, for a button named "btn" + X.
    void btnSelectFolder_Click(TObject* sender);

protected:
    // The controls as they stood when the dialog was shown, so that a cancel can go back to them.
    void TakeSnapshot();
    void RestoreSnapshot();

private:
    struct Saved {
        TComponent* control;
        std::string text;
        int index;
        bool checked;
    };
    std::vector<Saved> snapshot_;
};
