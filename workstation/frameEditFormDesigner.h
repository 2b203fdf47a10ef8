#pragma once
// The questionnaire frame: the pages and controls of one questionnaire, built by its
// form designer from the form description, its record and dictionaries, and the small
// services through which the designer and the rest of the program read and write the
// values of its controls and of its record's fields.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "AppEvnts.h"
#include "CheckLst.h"
#include "DBCtrls.h"
#include "ExtCtrls.h"
#include "Frames.h"
#include "Mask.h"
#include "Pages.h"
#include "PopupMenus.h"
#include "StdCtrls.h"
#include "Variant.h"
#include "classXmlFormDesigner.h"

class IXMLNode;
class TDBGrid;
class QDateTime;
class TDataSet;
class TField;
class TSQLiteQuery;
class TGraphic;
class TJPEGImage;
class TMemoryStream;

// A failure of the camera library binding, with its message.
PLATFORM_EXCEPTION(EBelmoxException, Exception)

// One value of a record field, kept from when a record that can be modified was opened.
class TVariantObject : public TObject {
public:
    explicit TVariantObject(const Variant& value) : Value(value) {}
    Variant Value;
};

class TfrEditFormDesigner : public TFrame {
    PLATFORM_CLASS(TfrEditFormDesigner)
public:
    explicit TfrEditFormDesigner(TComponent* owner);
    ~TfrEditFormDesigner() override;

    TPageControl* pcPages = nullptr;
    TDataSource* dsFrame;
    TDataSource* dsInsert;
    TDataSource* dsUpdate;
    TDataSource* dsUpdateBlob;
    TDataSource* dsLookup;
    TDataSource* dsTreeLookup;
    TApplicationEvents* appEvents;
    TPopupMenu* pmPhoto;
    TPopupMenu* pmPhotoFile;
    TPopupMenu* pmScan;
    TPopupMenu* pmScanFile;
    TPopupMenu* pmScanEdit;
    TMenuItem* N3;
    TMenuItem* MenuItem1;
    TMenuItem* NSaveToFile;
    TMenuItem* NLoadFromFile;
    TMenuItem* miScan;
    TMenuItem* MenuItem6;
    TMenuItem* MenuItem3;
    TMenuItem* MenuItem5;
    TMenuItem* N4;
    TMenuItem* N5;
    TMenuItem* miScanRedo;
    TMenuItem* MenuItem2;
    TMenuItem* MenuItem4;

    // --- state ---------------------------------------------------------------
    std::unique_ptr<TXmlFormDesigner> Designer;
    // The element whose attributes the readers and creators read.
    IXMLNode* CurrentNode = nullptr;
    int UnnamedCount = 0;
    bool Busy = false;
    bool NewRecord = false;
    bool QuestionnaireMode = true;
    std::vector<std::pair<std::string, std::unique_ptr<TVariantObject>>> FieldSnapshot;
    // Pictures shown since the last save, one per image control, by control name.
    std::map<std::string, TImage*> PendingPictures;
    TImage* CurrentImage = nullptr;
    // Lent to the camera library as the container of the next saved photograph.
    std::unique_ptr<TJPEGImage> CameraImage;
    // The image control whose photograph the camera library's dialog takes.
    TImage* CameraTarget = nullptr;
    std::string LastCaption;
    std::string RussianLayout = "00000419";
    std::string EnglishLayout = "00000409";

    // --- loading -------------------------------------------------------------
    // Attaches the designer, builds the form and hooks the record's changes; once.
    void LoadForm(const std::string& formFileName);
    void Relayout();
    // The pages are as tall as their longest form, so the frame scrolls in a smaller window.
    void AlignControls() override;
    void dsFrameDataChange(TObject* sender, TField* field);
    // Opens the record as a new one, or as a saved one; a record that can be
    // modified also gets its snapshot.
    void AppendRecord();
    void EditRecord();
    // The values of the controls as the form was loaded; a later difference, or a picture
    // shown since, is a change that closing the window would lose.
    void RememberLoadedValues();
    bool HasUnsavedChanges() const;

    // --- the record as it was opened ------------------------------------------
    void TakeFieldSnapshot();
    void FreeFieldSnapshot();
    bool WasFieldEmpty(const std::string& fieldName) const;
    bool IsFieldChanged(const std::string& fieldName, Variant& snapshotValue) const;
    void RestoreFieldValue(const std::string& fieldName, const std::string& controlName);

    // --- values of fields and controls ----------------------------------------
    std::string GetFieldText(const std::string& name);
    std::string LookupFieldText(const std::string& name, bool& found);
    void SetFieldText(const std::string& name, const std::string& text);
    std::string GetControlText(TComponent* control);
    // The frame's reading (masked edits left out); compare and read only.
    bool AccessControlValue(TComponent* control, std::string& text, TValueAccess mode);
    void SetControlValue(TComponent* control, const std::string& text);

    // --- attributes of the current element ------------------------------------
    std::string GetNodeAttribute(IXMLNode* element, const std::string& name);
    bool HasNodeAttribute(IXMLNode* element, const std::string& name) const;
    TColor GetColorAttribute(TColor fallback, const std::string& name);
    int GetIntAttribute(int fallback, const std::string& name);
    std::string GetControlName();

    // --- creators, called by the designer with CurrentNode set ------------------
    TLabel* BuildLabel();
    TEdit* BuildEdit();
    TDBEdit* BuildDbEdit();
    TDBMemo* BuildDbMemo();
    TDBText* BuildDbText();
    TMaskEdit* BuildMaskEdit();
    TComboBox* BuildBox();
    TRadioGroup* BuildRadio();
    TImage* BuildImage();
    TButton* BuildButton();
    TCheckBox* BuildCheckBox();
    TDBLookupComboBox* BuildLookup();
    TCheckListBox* BuildCheckListBox();
    TTabSheet* AddPage(const std::string& caption);
    void PlaceControl(TControl* control);
    int FindPageIndex(const std::string& caption) const;
    TButton* FindOrCreateButton(const std::string& name, bool& created);
    void PlaceEllipsisButton(TEdit* edit);
    void ShowEllipsisButton(TEdit* edit);
    int EllipsisButtonWidth(TEdit* edit);
    // An editex's button takes the edit's enabled state; the edit itself changes only through it.
    void SyncEllipsisButton(TControl* control);

    // --- control events ---------------------------------------------------------
    void OnControlEnter(TObject* sender);
    void DateTimeExit(TObject* sender);
    void SnilsExit(TObject* sender);
    void RadioGroupClick(TObject* sender);
    void ButtonClick(TObject* sender);
    void EllipsisButtonClick(TObject* sender);
    void BoxKeyDown(TObject* sender, int& key, unsigned shift);
    // Every exception that no code caught, reported once, whichever frames are open.
    void appEventsException(TObject* sender, Exception& e);

    // --- the page skip test and rule messages -------------------------------------
    // The page of that caption exists, its tab is shown, and no skip case of CurrentNode matches.
    bool IsPageActive(const std::string& caption);
    bool DepMatches(TComponent* master, const std::string& value, const std::string& sub);
    // The first backslash-n of a rule's message becomes a line break.
    static std::string ExpandLineBreak(const std::string& text);
    // The form description chosen in the settings.
    std::string GetFormFileName() const;

    // The frame's own component of that name (named by the frame); null when none.
    TComponent* FindControl(const std::string& name) const;

    // --- required fields and saving (frameEditFormDesignerSave.cpp) ---------------
    bool CheckingRequired = false;
    bool RequiredSoft = false;
    bool IncompleteAccepted = false;
    // True when the save may go on; walks the description the form was built from.
    bool CheckRequiredFields();
    // Checks, writes the record (INSERT for a new one, UPDATE with the changed fields
    // otherwise) and its pictures, then closes the window (and asks for it again after
    // "Применить"). Raises when writing failed; the window then keeps all it holds.
    void Save(bool closeWindow, bool reopen);
    bool CheckRequiredElements(IXMLNode* element);
    std::string IsRequiredIfEmptyMet(const std::string& fieldList);
    bool IsDbEditEmpty(TControl*& control, bool required);
    bool IsEditEmpty(TControl*& control, bool required);
    bool IsBoxEmpty(TControl*& control, bool required);
    bool IsMaskEditEmpty(TControl*& control, bool required);
    bool IsImageEmpty(TControl*& control);
    void ReportMissingField(TControl* control);
    // "(COLUMN,...) values ('value',...)" of the controls that differ from the record; empty when none.
    void BuildInsertText(std::string& text);
    // "COLUMN= 'value',..." of the controls that differ from the record; empty when none.
    void BuildUpdateText(std::string& text);
    void RefreshDbTexts();
    void CopyEditToField(const std::string& name);

    // --- pictures (frameEditFormDesignerPictures.cpp) -------------------------------
    // The picture side of an image element: menu and double click by its Type, the stored picture.
    void SetUpImage(TImage* image);
    void SetUpPictureMenus();
    // Shows the record's picture; a record without the control's field has none.
    void LoadStoredPicture(TImage* image, bool hexadecimal);
    // Shows a new picture (reduced to 8 bits with the "bmp" setting) and queues it; false,
    // with a message, for a stream that holds no JPEG or BMP picture.
    bool StorePicture(TImage* image, TMemoryStream* stream);
    void NLoadFromFileClick(TObject* sender);
    void NSaveToFileClick(TObject* sender);
    void ImageContextPopup(TObject* sender);
    void pmPhotoFilePopup(TObject* sender);
    void ImagePhotoDblClick(TObject* sender);
    void ImageScanDblClick(TObject* sender);
    void ImageScanEditDblClick(TObject* sender);
    bool IsHexadecimalImage(const TImage* image) const;

    // --- camera and scanner (frameEditFormDesignerCapture.cpp) ----------------------
    // A photograph into CurrentImage, from the camera library or the web camera by the
    // image device setting; raises EBelmoxException when the camera library fails.
    void ShowCameraWindow(TObject* sender);
    // A scan into CurrentImage, cropped first when the sender is "miScanRedo".
    void aScanExecute(TObject* sender);
    // The scanner settings of CurrentImage.
    void MenuItem2Click(TObject* sender);
    // "Исправить": crops the picture CurrentImage shows again.
    void MenuItem4Click(TObject* sender);
    // Shows the stream's picture in image, after the crop dialog when crop is set, within
    // the size limit.
    void CropAndStorePicture(TImage* image, TMemoryStream* stream, bool crop);
    // The camera library's events: photograph saved into CameraImage, dialog closed, cancelled.
    void CameraPhotoSaved();
    void CameraDialogClosed();
    void CameraCancelled();
    // Sends one picture in its own format; raises when the server did not take it.
    void UploadPicture(TImage* image);
    // Sends the queued pictures after the record is written and empties the queue; when
    // one fails, all stay queued and the failure goes on to the save.
    void UploadPendingPictures();

    // --- the search form (frameEditFormDesignerSearch.cpp) -----------------------
    // A result column for every search field that the grid has not yet, leaving out the
    // names of excluded (",NAME,NAME,") and hidden fields without ColomnVisible="true".
    void BuildGridColumns(TDBGrid* grid, const std::string& excluded);
    // The conditions of the filled search fields, each in parentheses, joined by " AND ";
    // empty when none is filled. "$schema" of the form's own text becomes schema (kept
    // when schema is empty), never one that the operator typed. Raises ESearchFieldError
    // for a field whose text cannot stand where its Where puts it.
    std::string BuildWhereClause(const std::string& schema = "");
    bool AddEditColumn(TComponent* component, TDBGrid* grid, const std::string& excluded);
    bool AddMaskEditColumn(TComponent* component, TDBGrid* grid, const std::string& excluded);
    bool AddBoxColumn(TComponent* component, TDBGrid* grid, const std::string& excluded);
    bool AddEditCondition(TComponent* component, std::string& condition, const std::string& emptyForm);
    bool AddMaskEditCondition(TComponent* component, std::string& condition, const std::string& emptyForm);
    bool AddBoxCondition(TComponent* component, std::string& condition, const std::string& emptyForm);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // The name the designer gave the control of the element being checked.
    std::string CheckedControlName();
    bool ExaminedEmpty(TControl*& control, bool required, const char* kind);
    bool IsPartlyTypedDate(IXMLNode* element);
    // Shows the field's page and gives it the keyboard, when it can take it.
    void ShowField(TControl* control);
    // The statement's value of every control that differs from the record; compare with
    // the record's text (insert) or the text the record was loaded with (update).
    struct TChangedValue {
        std::string name, value;
        bool date;
    };
    std::vector<TChangedValue> ChangedValues();
    std::map<const IXMLNode*, std::string> checkNames_; // while a check runs
    bool WriteRecord();
    bool AddSearchColumn(TControl* control, TDBGrid* grid, const std::string& excluded);
    bool AddSearchCondition(TControl* control, const std::string& text, std::string& condition,
                            const std::string& emptyForm);
    std::string searchSchema_; // while BuildWhereClause runs
    // Names a component of the frame and keeps it where FindControl finds it at once.
    void NameComponent(TComponent* component, const std::string& name);
    static std::string NameKey(const std::string& name);
    std::unordered_map<std::string, TComponent*> names_;
    std::unordered_map<const TComponent*, std::string> loadedValues_;
    // The width of the pages when the designer last laid them out.
    int laidOutWidth_ = -1;
    int FormHeight() const;
    std::unordered_set<TComponent*> named_;
    std::unordered_set<const TImage*> hexImages_;
    TButton* EllipsisButton(TEdit* edit);
    // Within the frame, the next control that takes the focus by Tab after the form's active one.
    void FocusNextControl();
    void FillItems(const std::string& list, const std::string& sql, std::vector<std::string>& items);
    void RunBoxEvents(TWinControl* control);
    TDataSource* LookupListSource(const std::string& sql);
    template <class T, class Apply> T* Create(int width, int height, Apply apply);
};

// Which picture the bytes hold, by their start: "BM" a bitmap, "PNG" after the first byte a
// PNG, anything else is read as JPEG. Storing and loading use the same test.
enum TPictureKind { pkJpeg, pkBitmap, pkPng };
TPictureKind PictureKindOf(const std::string& bytes);
// The picture of those bytes; raises EInvalidGraphic (a PNG, a damaged or empty picture).
std::unique_ptr<TGraphic> ReadPicture(const std::string& bytes);
// The picture file dialogs: the chosen file, empty when cancelled; filter as "Text|*.a;*.b".
// Tests answer in their place; null puts the real dialogs back.
using TPictureFileDialog = std::function<std::string(TComponent* owner, bool save, const std::string& filter)>;
void SetPictureFileDialog(TPictureFileDialog dialog);

// A search field's text that its Where cannot take (letters where only digits may stand).
class ESearchFieldError : public Exception {
public:
    ESearchFieldError(TControl* field, const std::string& message) : Exception(message), Field(field) {}
    const char* ClassName() const override { return "ESearchFieldError"; }
    TControl* Field;
};

// The Where of a search field with its text in place of the first "$" + name that stands
// as a whole name (not the start of a longer one), its apostrophes doubled; "$schema" of
// the Where itself becomes schema (when not empty). A placeholder outside quotes takes
// digits only: false (and nothing placed) for any other text.
bool PlaceSearchText(std::string& where, const std::string& name, const std::string& text, const std::string& schema);
// Whether a masked field's text still has blank places (an unfinished date, a half SNILS).
bool HasBlankPlaces(const TMaskEdit* edit);

// The key of a check list box item: the text between its brackets, or the whole text.
std::string CheckListItemKey(const std::string& item);
// The keys of the checked items in item order, joined by ","; empty when none is checked.
std::string CheckedKeys(const TCheckListBox* list);
bool AnyChecked(const TCheckListBox* list);
// A masked text with nothing typed: only blanks and separators ("  .  .    ", "  /  /  ").
bool IsUnfilledMaskText(const std::string& text);
// A date typed as DD.MM.YYYY (or with "/"), whatever the desktop's own format; a time of
// day may follow after a blank. False for a text that is no valid date.
bool TryReadTypedDate(const std::string& text, QDateTime& value);
// The SNILS of a "999-999-999 99" mask: right when its check digits agree with its number,
// or when nothing is typed at all.
bool IsSnilsRight(const std::string& text);
