#pragma once
// The settings dialog, which is also the program's settings model: made once at
// start, it holds every setting in its controls, and the rest of the program reads them there.

#include <string>

#include "ExtCtrls.h"
#include "FormSettings_Template.h"
#include "StdCtrls.h"

class TfmSettings : public TfmSettings_Template {
    PLATFORM_CLASS(TfmSettings)
public:
    explicit TfmSettings(TComponent* owner);

    TGroupBox* gbServer;
    TLabeledEdit* leIp;
    TLabeledEdit* lePort;
    TLabeledEdit* leSchema;
    TGroupBox* gbProxy;
    TLabeledEdit* edProxyAdress;
    TLabeledEdit* edProxyPort;
    TLabel* lbImageSize;
    TComboBox* cbImageSize;
    TLabel* lbImageSizeUnit;
    TLabel* lbAnketaForm;
    TComboBox* cbAnketaForm;
    TLabel* lbImageFormat;
    TComboBox* cbImageFormat;
    TLabel* lbImageDevice;
    TComboBox* cbImageDevice;
    TRadioButton* rbDirect;
    TRadioButton* rbDefault;
    TRadioButton* rbOwner;
    TRadioGroup* rgPrintAppl;
    TButton* Button1;
    TImage* Image2;
    TLabel* lbHelp;

    // The operator's credentials for the run; never stored.
    std::string UserName;
    std::string Password;

    // The chosen form file's name, without its folder; empty when none is chosen.
    std::string GetFormFileName() const;
    // "jpeg" or "bmp".
    std::string GetImageFormat() const;
    // 0 the web camera, 1 the digital camera.
    int GetImageDevice() const;

    void FormCreate(TObject* sender);
    void Button1Click(TObject* sender);
    void rbDirectClick(TObject* sender);
    void CancelBtnClick(TObject* sender);
    void lbHelpClick(TObject* sender);
    void lbHelpMouseEnter(TObject* sender);
    void lbHelpMouseLeave(TObject* sender);
    void cbAnketaFormDrawItem(TComboBox* control, int index, std::string& shown);
};

extern TfmSettings* fmSettings;

// A port number from 1 to 65535, in decimal digits.
bool IsUsablePort(const std::string& text);

struct TServerSettings;
// What a server request needs of fmSettings, read in the user-interface thread.
TServerSettings ServerSettingsOfTheDialog();

// The server address the program offers when none is stored.
extern const char* const DefaultServerAddress;
