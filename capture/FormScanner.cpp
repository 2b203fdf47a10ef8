/*
 * Runs the scan dialog around a TRightScan control and keeps its settings in ApplicationStore
 * under the dialog's section. LoadSettings creates the control and fills ScanFrame, the region in
 * centimetres; selections and frame events then update it, and SaveSettings pushes it back into
 * the control before storing it. Preview and scan disable the buttons, work, enable them again and
 * report a failure last, since that closes the dialog. Scanner is null when the control could not
 * be created, so the code that drives it tests it first. AppliedRotation counts the quarter turns
 * already made, so a new choice turns the image by the difference.
 */
#include "FormScanner.h"

#include <cmath>

#include "ComCtrls.h"
#include "Dialogs.h"
#include "RightScan.h"
#include "Streams.h"
#include "SysUtils.h"
#include "classApplicationStore.h"
#include "main.h"

TfmScanner* fmScanner = nullptr;

namespace {

const char* const NotRegisteredText = "Объект RightScan не зарегистрирован. Надо переинсталировать программу!";
const char* const NotConfiguredText = "Необходимо выбрать сканер и настроить параметры сканирования!";
// The program is no longer closed after a failed scan: open questionnaires keep their data.
const char* const ScanFailedText = "Критическая ошибка сканирования!\nПроверьте в другой программе работоспособность сканера.";

// The form owns the button and Panel1 shows it, so Panel1 must exist before the first call; left
// and top count from the panel's corner, not the form's.
TButton* MakeButton(TfmScanner* form, const char* name, const char* caption, const char* hint, int left, int top,
                    int width)
{
    auto* button = new TButton(form);
    button->SetName(name);
    button->SetParent(form->Panel1);
    button->SetBounds(left, top, width, 25);
    button->SetCaption(caption);
    button->SetHint(hint);
    return button;
}

} // namespace

TfmScanner::TfmScanner(TComponent* owner) : TfmScanner(owner, std::string()) {}

TfmScanner::TfmScanner(TComponent* owner, const std::string& section) : TForm(owner), Section(section)
{
    // The controls come first: LoadSettings, called from FormCreate, checks the stored rotation
    // against the items of cbRotate and selects one of them.
    MakeControls();
    FormCreate(this);
}

TfmScanner::~TfmScanner()
{
    // Several dialogs can exist, one per section, so a dialog clears the global pointer only when
    // it points to itself.
    if (fmScanner == this)
        fmScanner = nullptr;
}

void TfmScanner::MakeControls()
{
    SetName("fmScanner");
    SetCaption("Настройка сканера");
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    SetShowHint(true);
    SetClientWidth(495);
    SetClientHeight(649);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    // Taller than the original's 99 pixels: the rotation's three items fit in one row above
    // the buttons with this desktop's fonts.
    Panel1->SetHeight(126);
    Panel1->SetAlign(alBottom);

    Informer = new TRichEdit(this);
    Informer->SetName("Informer");
    Informer->SetParent(this);
    Informer->SetHeight(73);
    Informer->SetAlign(alBottom);
    Informer->SetWordWrap(false);
    // The font is changed in a copy, which takes effect once SetFont hands it back.
    TFont font = Informer->Font();
    font.Name = "Courier New";
    font.Height = 13;
    Informer->SetFont(font);
    Informer->AddLine("");

    bnPropertes = MakeButton(this, "bnPropertes", "Выбрать и настроить сканер",
                             "Выбор устройства сканирования и настройка его свойств", 8, 60, 200);
    bnPreview = MakeButton(this, "bnPreview", "Предпросмотр", "Предварительное сканирование при низком разрешении",
                           8, 92, 200);
    bnScan = MakeButton(this, "bnScan", "Сканировать", "Чистовое сканирование заданного региона", 216, 60, 160);
    bnSave = MakeButton(this, "bnSave", "Сохранить", "Чистовое сканирование заданного региона", 216, 92, 160);
    // Off until bnScanClick calls EnableButtons(true), as cbRotate is below.
    bnSave->SetEnabled(false);
    bnClose = MakeButton(this, "bnClose", "Закрыть", "", 384, 92, 103);
    // The Esc key closes the dialog through this button.
    bnClose->Cancel = true;

    cbRotate = new TRadioGroup(this);
    cbRotate->SetName("cbRotate");
    cbRotate->SetParent(Panel1);
    cbRotate->SetBounds(8, 4, 479, 50);
    cbRotate->SetCaption("Поворот, активно после ( Сканировать )");
    cbRotate->SetColumns(3);
    // An item's index is the number of quarter turns ApplyRotation makes, 0, 1 or 2, so the order
    // of the items matters.
    cbRotate->SetItems({"Нет", "90 градусов", "180 градусов"});
    cbRotate->SetItemIndex(0);
    cbRotate->SetEnabled(false);

    bnPropertes->OnClick = [this](TObject* s) { bnPropertesClick(s); };
    bnPreview->OnClick = [this](TObject* s) { bnPreviewClick(s); };
    bnScan->OnClick = [this](TObject* s) { bnScanClick(s); };
    bnSave->OnClick = [this](TObject* s) { bnSaveClick(s); };
    bnClose->OnClick = [this](TObject* s) { bnCloseClick(s); };
}

void TfmScanner::FormCreate(TObject*)
{
    LoadSettings();
    // Set only now: choosing the stored item above turns no image.
    cbRotate->OnClick = [this](TObject* s) { cbRotateClick(s); };
}

void TfmScanner::LoadSettings()
{
    try {
        // When the constructor throws, no handler is connected and Configured stays false; the
        // dialog is still built, but its scanner actions return at once.
        Scanner = new TRightScan(this);
    } catch (const Exception&) {
        Scanner = nullptr;
        MessageBox(NotRegisteredText, Application ? Application->Title : "", MB_OK);
        return;
    }
    Scanner->SetName("RightScan");
    Scanner->SetParent(this);
    Scanner->SetAlign(alClient);
    // The stored frame stays in ScanFrame even if the control refuses it further down.
    ScanFrame.Top = ApplicationStore->ReadFloat(TIniIdent(Section, "ScanFrameTop"));
    ScanFrame.Left = ApplicationStore->ReadFloat(TIniIdent(Section, "ScanFrameLeft"));
    ScanFrame.Bottom = ApplicationStore->ReadFloat(TIniIdent(Section, "ScanFrameBottom"));
    ScanFrame.Right = ApplicationStore->ReadFloat(TIniIdent(Section, "ScanFrameRight"));

    Scanner->OnError = [this](TObject* s, int n, const std::string& d) { RightScanError(s, n, d); };
    Scanner->OnScanFrameChanged = [this](TObject* s, double l, double t, double r, double b) {
        RightScanScanFrameChanged(s, l, t, r, b);
    };
    Scanner->OnSelectionChanged = [this](TObject* s, long l, long t, long r, long b) {
        RightScanSelectionChanged(s, l, t, r, b);
    };

    try {
        Scanner->SetScanFrame(ScanFrame.Left, ScanFrame.Top, ScanFrame.Right, ScanFrame.Bottom);
        Scanner->SetResolution(ApplicationStore->ReadFloat(TIniIdent(Section, "Resolution")));
        // A resolution or pixel type that the control reports as zero is replaced by 300 or 2.
        // Depth and quality are tested before they reach the control, so a stored zero gives 8 or
        // 100. Contrast has no such default: a zero is passed on.
        if (Scanner->Resolution() == 0)
            Scanner->SetResolution(300);
        Scanner->SetPixelType(ApplicationStore->ReadInteger(TIniIdent(Section, "PixelType")));
        if (Scanner->PixelType() == 0)
            Scanner->SetPixelType(2);
        Scanner->SetContrast(ApplicationStore->ReadFloat(TIniIdent(Section, "Contrast")));
        const int depth = ApplicationStore->ReadInteger(TIniIdent(Section, "BitDepth"));
        Scanner->SetBitDepth(depth ? depth : 8);
        const int quality = ApplicationStore->ReadInteger(TIniIdent(Section, "JPEGQuality"));
        Scanner->SetJPEGQuality(quality ? quality : 100);
        const int rotate = ApplicationStore->ReadInteger(TIniIdent(Section, "Rotate"));
        // With three items a stored 3 or -1 throws. The catch shows its own text in place of this
        // one, and Configured stays false although the settings above have already reached the
        // control.
        if (rotate < 0 || rotate >= cbRotate->ItemCount())
            throw EConvertError("Недопустимый поворот: " + IntToStr(rotate));
        // AppliedRotation is still 0, so the first scan makes all the chosen turns: a stored 2
        // gives two left turns, unless a preview has reset the choice by then.
        cbRotate->SetItemIndex(rotate);
        Configured = true;
    } catch (const Exception&) {
        MessageBox(NotConfiguredText, Application ? Application->Title : "", MB_OK);
    }
}

// Apart from the rotation, which comes from the radio group, the values stored are those the
// control reports after taking the frame, so a frame the control adjusts is stored as adjusted.
void TfmScanner::SaveSettings()
{
    if (!Scanner)
        return;
    // The frame the program keeps, with the operator's selection, is what the control scans.
    Scanner->SetScanFrame(ScanFrame.Left, ScanFrame.Top, ScanFrame.Right, ScanFrame.Bottom);
    ApplicationStore->WriteFloat(TIniIdent(Section, "ScanFrameTop"), Scanner->ScanFrameTop());
    ApplicationStore->WriteFloat(TIniIdent(Section, "ScanFrameLeft"), Scanner->ScanFrameLeft());
    ApplicationStore->WriteFloat(TIniIdent(Section, "ScanFrameBottom"), Scanner->ScanFrameBottom());
    ApplicationStore->WriteFloat(TIniIdent(Section, "ScanFrameRight"), Scanner->ScanFrameRight());
    ApplicationStore->WriteFloat(TIniIdent(Section, "Resolution"), Scanner->Resolution());
    ApplicationStore->WriteInteger(TIniIdent(Section, "PixelType"), Scanner->PixelType());
    ApplicationStore->WriteFloat(TIniIdent(Section, "Contrast"), Scanner->Contrast());
    ApplicationStore->WriteInteger(TIniIdent(Section, "BitDepth"), Scanner->BitDepth());
    ApplicationStore->WriteInteger(TIniIdent(Section, "Rotate"), cbRotate->ItemIndex());
    ApplicationStore->WriteInteger(TIniIdent(Section, "JPEGQuality"), Scanner->JPEGQuality());
}

// With reset the choice also goes back to no rotation and the control accepts a region again;
// without it the chosen rotation stays for the next scan.
void TfmScanner::DisableButtons(bool reset)
{
    for (TWinControl* c : {static_cast<TWinControl*>(bnPropertes), static_cast<TWinControl*>(bnPreview),
                           static_cast<TWinControl*>(bnScan), static_cast<TWinControl*>(bnSave),
                           static_cast<TWinControl*>(bnClose), static_cast<TWinControl*>(cbRotate)})
        c->SetEnabled(false);
    // The next image arrives unturned, so the count restarts. With a stale 2 and the third item
    // chosen, ApplyRotation would make no turn.
    AppliedRotation = 0;
    if (reset) {
        // The handler is taken off while the index changes, so that cbRotateClick does not turn
        // the image still in the control.
        TNotifyEvent click = std::move(cbRotate->OnClick);
        cbRotate->SetItemIndex(0);
        cbRotate->OnClick = std::move(click);
        if (Scanner)
            Scanner->SetEnabled(true);
    }
}

// saveToo is true after a scan; after a preview or a visit to the settings, saving and rotation
// stay off.
void TfmScanner::EnableButtons(bool saveToo)
{
    bnPropertes->SetEnabled(true);
    bnPreview->SetEnabled(true);
    bnScan->SetEnabled(true);
    bnClose->SetEnabled(true);
    bnSave->SetEnabled(saveToo);
    cbRotate->SetEnabled(saveToo);
}

void TfmScanner::bnPropertesClick(TObject*)
{
    if (!Scanner)
        return;
    DisableButtons(false);
    try {
        Scanner->TWAIN_selectImageSource();
        Scanner->ShowPropertyPage();
        // If choosing the source or showing the property page throws, this step is skipped and
        // Configured keeps its value; the dialog stays open, unlike after a failed scan.
        SaveSettings();
        // Set up here, the scanner now works with these settings.
        Configured = true;
    } catch (const Exception& e) {
        Informer->AddLine(e.Message);
    }
    EnableButtons(false);
}

void TfmScanner::ScanFailed(const std::string& error)
{
    std::string text = ScanFailedText;
    if (!error.empty())
        text += "\n" + error;
    MessageBox(text, Application ? Application->Title : "", MB_OK | MB_ICONERROR);
    Close();
}

void TfmScanner::bnPreviewClick(TObject*)
{
    if (!Scanner)
        return;
    // A preview serves to choose a region, and a turned image allows none, so the rotation is
    // reset.
    DisableButtons(true);
    std::string failure;
    bool failed = false;
    try {
        Scanner->Preview();
    } catch (const Exception& e) {
        failed = true;
        failure = e.Message;
    }
    // The buttons are restored before the failure is told, because ScanFailed closes the dialog
    // and would leave them disabled for a later showing.
    EnableButtons(false);
    Scanner->SetEnabled(true);
    if (failed)
        ScanFailed(failure);
}

void TfmScanner::bnScanClick(TObject*)
{
    if (!Scanner)
        return;
    // The stream serves the size message and the check; the image itself stays in the control,
    // where GetImage can fetch it again.
    TMemoryStream stream;
    DisableButtons(false);
    std::string failure;
    bool failed = false;
    try {
        // The fraction is cut off, not rounded: 299.7 gives 299.
        ScanResolution = int(std::trunc(Scanner->Resolution()));
        Scanner->SetScanFrame(ScanFrame.Left, ScanFrame.Top, ScanFrame.Right, ScanFrame.Bottom);
        // Stored before Acquire, so the settings are kept even when the scan fails.
        SaveSettings();
        Scanner->Acquire();
        Scanner->SetScale(0);
        // Four zeros mean no selection; RightScanSelectionChanged ignores them, so ScanFrame keeps
        // the region just scanned.
        Scanner->SetSelection(0, 0, 0, 0);
        // Done before GetImage, so the bytes counted and checked are those of the turned image.
        ApplyRotation();
        GetImage(&stream);
        Informer->AddLine("Размер отсканированной области " + IntToStr(stream.Size()) + " байт");
        // Inside the try, so an exception from the check is treated as a failed scan and closes
        // the dialog.
        if (CheckScanSize)
            CheckImageStreamSize(&stream);
    } catch (const Exception& e) {
        failed = true;
        failure = e.Message;
    }
    EnableButtons(true);
    Scanner->SetEnabled(cbRotate->ItemIndex() == 0);
    if (failed)
        ScanFailed(failure);
}

// The stream is emptied first, so earlier content does not remain behind a shorter image; without
// a Scanner it is left empty.
void TfmScanner::GetImage(TMemoryStream* stream)
{
    const std::string bytes = Scanner ? Scanner->Image_Binary() : std::string();
    stream->Clear();
    stream->Write(bytes.data(), int64_t(bytes.size()));
}

// Turns by the difference between the choice and AppliedRotation: from 0 to 2 makes two left
// turns, from 2 to 1 one right turn, and equal values none. Scanner must not be null; both callers
// test it.
void TfmScanner::ApplyRotation()
{
    const int chosen = cbRotate->ItemIndex();
    if (chosen > AppliedRotation)
        for (int i = 0; i < chosen - AppliedRotation; ++i)
            Scanner->RotateLeft();
    else
        for (int i = 0; i < AppliedRotation - chosen; ++i)
            Scanner->RotateRight();
    AppliedRotation = chosen;
    // No region can be selected on a turned image.
    Scanner->SetEnabled(chosen == 0);
}

void TfmScanner::cbRotateClick(TObject*)
{
    if (Scanner)
        ApplyRotation();
}

void TfmScanner::RightScanScanFrameChanged(TObject*, double left, double top, double right, double bottom)
{
    // The values follow the field order of TScanFrame: Left, Top, Right, Bottom.
    ScanFrame = {left, top, right, bottom};
}

// The region is converted with the resolution and place of the image it was selected on,
// a preview's as well as a scan's.
void TfmScanner::RightScanSelectionChanged(TObject*, long left, long top, long right, long bottom)
{
    // This is the cleared selection that bnScanClick sets, not a region; taking it would shrink
    // ScanFrame to a point.
    if (left == 0 && top == 0 && right == 0 && bottom == 0)
        return;
    const double dpi = Scanner ? Scanner->PictureResolution() : 0;
    // Without a resolution pixels cannot become centimetres, and a zero would be the divisor
    // below.
    if (dpi <= 0)
        return;
    // Centimetres per pixel. At 300 dpi with PictureLeft 1, pixels 300 to 900 give Left = 1 + 2.54
    // = 3.54 and Right = 3.54 + 5.08 = 8.62.
    const double k = 2.54 / dpi;
    TScanFrame frame;
    frame.Top = Scanner->PictureTop() + top * k;
    frame.Left = Scanner->PictureLeft() + left * k;
    frame.Bottom = frame.Top + (bottom - top) * k;
    frame.Right = frame.Left + (right - left) * k;
    ScanFrame = frame;
}

// Errors that arrive as events are just listed; the dialog closes for exceptions thrown during a
// preview or a scan.
void TfmScanner::RightScanError(TObject*, int, const std::string& description)
{
    Informer->AddLine(description);
}

void TfmScanner::bnSaveClick(TObject*)
{
    // Stores a rotation picked after the scan, which bnCloseClick leaves out.
    SaveSettings();
    Close();
}

void TfmScanner::bnCloseClick(TObject*) { Close(); }
