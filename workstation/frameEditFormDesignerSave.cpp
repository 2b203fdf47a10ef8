// The questionnaire frame's required-field check and its save to the central database.
#include "frameEditFormDesigner.h"

#include <QWidget>

#include "DataLorSQLite.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Fields.h"
#include "Forms.h"
#include "ScopeGuard.h"
#include "SysUtils.h"
#include "XMLDoc.h"
#include "classLogger.h"
#include "classOraSoapQuery.h"
#include "classXmlFormDesigner.h"
#include "main.h"

namespace {

const char* const CheckCaption = "Проверка наличия данных";
const char* const SaveCaption = "Ошибка сохранения";
const char* const DateMask = "99/99/9999;1;#";

// The four texts an untouched date mask shows count as empty, as the empty text does.
bool IsEmptyText(const std::string& text)
{
    return text.empty() || text == "  .  .    " || text == "  .  .  " || text == "  /  /    " || text == "  /  /  ";
}

bool IsDateControl(const TComponent* control)
{
    return std::string(control->ClassName()) == "TMaskEdit" &&
           static_cast<const TMaskEdit*>(control)->EditMask() == DateMask;
}

// Some places of the date typed, some not: no date, and no empty one either.
bool IsPartlyTyped(const TMaskEdit* edit)
{
    return edit->EditText().find('#') != std::string::npos && !IsUnfilledMaskText(edit->Text());
}

std::string SqlText(const std::string& value) { return "'" + StringReplace(value, "'", "''", rfReplaceAll) + "'"; }

std::string SqlValue(const std::string& value, bool date)
{
    return date ? "TO_DATE(" + SqlText(value) + ",'DD.MM.YYYY')" : SqlText(value);
}

// Commas separate the names, and so do blanks outside double quotes.
std::vector<std::string> CommaTextItems(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    bool quoted = false, any = false;
    auto end = [&] {
        if (any)
            items.push_back(item);
        item.clear();
        any = false;
    };
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ',' || c == ' ')) {
            end();
        } else {
            item += c;
            any = true;
        }
    }
    end();
    return items;
}

void LogSave(TLogLevel level, const std::string& text)
{
    if (!Logger)
        return;
    try {
        Logger->Write(level, laDATA, lsORACLE, text);
    } catch (const TLoggerException&) {
        // The save goes on without its log line.
    }
}

} // namespace

// --- the required-field check -------------------------------------------------------------

bool TfrEditFormDesigner::CheckRequiredFields()
{
    if (CheckingRequired)
        return true;
    CheckingRequired = true;
    IncompleteAccepted = false;
    TScopeGuard done([this] {
        CheckingRequired = false;
        checkNames_.clear();
        CurrentNode = nullptr;
    });
    // The description the form was built from, with the names the designer gave its controls.
    if (!Designer || !Designer->Document || !Designer->Document->DocumentElement())
        return true;
    for (const auto& [name, object] : Designer->ControlNodes)
        checkNames_.emplace(object->Node, name);
    UnnamedCount = 0;
    return CheckRequiredElements(Designer->Document->DocumentElement());
}

std::string TfrEditFormDesigner::CheckedControlName()
{
    auto at = checkNames_.find(CurrentNode);
    return at != checkNames_.end() ? at->second : GetControlName();
}

bool TfrEditFormDesigner::IsPartlyTypedDate(IXMLNode* element)
{
    if (!element->Is("maskedit"))
        return false;
    auto* edit = dynamic_cast<TMaskEdit*>(FindControl(CheckedControlName()));
    return edit && IsDateControl(edit) && edit->Visible() && edit->Enabled() && IsPartlyTyped(edit);
}

bool TfrEditFormDesigner::CheckRequiredElements(IXMLNode* element)
{
    for (IXMLNode* child : element->ChildNodes()) {
        CurrentNode = child;
        // A date typed in part can be neither written nor left empty: the operator finishes it.
        if (IsPartlyTypedDate(child)) {
            auto* edit = static_cast<TMaskEdit*>(FindControl(CheckedControlName()));
            MessageBox("Дата в поле '" + edit->Hint() + "'[" + edit->Name() + "] введена не полностью", CheckCaption,
                       MB_OK | MB_ICONINFORMATION);
            ShowField(edit);
            return false;
        }
        bool missing = false;
        TControl* found = nullptr;
        std::string requiredText = GetNodeAttribute(child, "Required");
        if (requiredText == "false")
            continue;
        if (const std::string list = GetNodeAttribute(child, "RequiredIfEmpty"); !list.empty())
            requiredText = IsRequiredIfEmptyMet(list);
        const bool required = requiredText == "true";
        if (child->Is("dbedit"))
            missing = IsDbEditEmpty(found, required);
        else if (child->Is("edit") || child->Is("editex"))
            missing = IsEditEmpty(found, required);
        else if (child->Is("box"))
            missing = IsBoxEmpty(found, required);
        else if (child->Is("maskedit"))
            missing = IsMaskEditEmpty(found, required);
        else if (child->Is("image"))
            missing = IsImageEmpty(found);
        else if (child->Is("page")) {
            // A page a skip rule leaves out cannot be filled in, so none of its fields is demanded.
            if (IsPageActive(GetNodeAttribute(child, "Caption")) && !CheckRequiredElements(child))
                return false;
            continue;
        }
        if (!missing || !found || IncompleteAccepted)
            continue;
        RequiredSoft = Designer && Designer->IsRequiredSoft();
        if (!RequiredSoft) {
            ReportMissingField(found);
            return false;
        }
        IncompleteAccepted =
            MessageBox("Не все поля формы, помеченные как обязательные, заполнены. Вы согласны сохранить неполные данные?",
                       CheckCaption, MB_YESNO | MB_ICONINFORMATION) == IDYES;
        if (!IncompleteAccepted) {
            ReportMissingField(found);
            return false;
        }
    }
    return true;
}

std::string TfrEditFormDesigner::IsRequiredIfEmptyMet(const std::string& fieldList)
{
    auto* control = dynamic_cast<TControl*>(FindControl(CheckedControlName()));
    TDataSet* record = dsFrame->DataSet();
    if (!control || !record)
        return {};
    for (const std::string& name : CommaTextItems(fieldList)) {
        if (!control->Visible())
            break;
        // A name the record lacks is a fault of the description: the platform's error tells it.
        if (record->FieldByName(name)->AsString().empty())
            return "true";
    }
    return {};
}

bool TfrEditFormDesigner::ExaminedEmpty(TControl*& control, bool required, const char* kind)
{
    auto* c = dynamic_cast<TControl*>(FindControl(CheckedControlName()));
    if (!c || std::string(c->ClassName()) != kind)
        return false;
    if (!required && !(c->Visible() && c->Enabled()))
        return false;
    control = c;
    return IsEmptyText(static_cast<TCustomEdit*>(c)->Text());
}

bool TfrEditFormDesigner::IsDbEditEmpty(TControl*& control, bool required) { return ExaminedEmpty(control, required, "TDBEdit"); }

bool TfrEditFormDesigner::IsEditEmpty(TControl*& control, bool required) { return ExaminedEmpty(control, required, "TEdit"); }

bool TfrEditFormDesigner::IsMaskEditEmpty(TControl*& control, bool required)
{
    return ExaminedEmpty(control, required, "TMaskEdit");
}

bool TfrEditFormDesigner::IsBoxEmpty(TControl*& control, bool required)
{
    auto* box = dynamic_cast<TComboBox*>(FindControl(CheckedControlName()));
    if (!box || (!required && !(box->Visible() && box->Enabled())))
        return false;
    control = box;
    return IsEmptyText(box->Text());
}

bool TfrEditFormDesigner::IsImageEmpty(TControl*& control)
{
    auto* image = dynamic_cast<TImage*>(FindControl(CheckedControlName()));
    if (!image || !(image->Visible() && image->Enabled()))
        return false;
    control = image;
    return !image->Stretch();
}

void TfrEditFormDesigner::ReportMissingField(TControl* control)
{
    if (!control)
        return;
    MessageBox("Поле '" + control->Hint() + "'[" + control->Name() + "] должно быть заполнено", CheckCaption,
               MB_OK | MB_ICONINFORMATION);
    ShowField(control);
}

void TfrEditFormDesigner::ShowField(TControl* control)
{
    // Pictures, hidden and disabled fields take no keyboard.
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!windowed || !windowed->Visible() || !windowed->Enabled())
        return;
    for (TWinControl* p = windowed->Parent(); p; p = p->Parent())
        if (auto* page = dynamic_cast<TTabSheet*>(p); page && page->PageControl() == pcPages) {
            pcPages->SetActivePage(page);
            break;
        }
    windowed->SetFocus();
}

// --- the statement ----------------------------------------------------------------------

std::vector<TfrEditFormDesigner::TChangedValue> TfrEditFormDesigner::ChangedValues()
{
    std::vector<TChangedValue> changed;
    TDataSet* record = dsFrame->DataSet();
    if (!record || !Designer)
        return changed;
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        std::string value;
        if (!Designer->AccessControlValue(c, value, vaRead))
            continue;
        const std::string& name = c->Name();
        // A column the questionnaire view lacks would make the server refuse every save.
        TField* field = record->Active() ? record->FindField(name) : nullptr;
        if (!field) {
            LogSave(llWARN, "Поле '" + name + "' формы не сохраняется: в анкете нет такого столбца");
            continue;
        }
        const bool date = IsDateControl(c);
        // Never an empty date over a stored one: a date typed in part is no value.
        if (date && IsPartlyTyped(static_cast<TMaskEdit*>(c)))
            continue;
        // A mask with nothing typed holds nothing, not its separators.
        if (std::string(c->ClassName()) == "TMaskEdit" && IsUnfilledMaskText(value))
            value.clear();
        // A lookup holds its record field's key; the text it shows is the dictionary's.
        if (auto* lookup = dynamic_cast<TDBLookupComboBox*>(c)) {
            TField* key = lookup->DataField().empty() ? nullptr : record->FindField(lookup->DataField());
            value = key && !record->IsEmpty() ? key->AsString() : std::string();
        }
        const std::string stored = record->IsEmpty() ? std::string() : field->AsString();
        if (value == stored)
            continue;
        changed.push_back({name, value, date});
    }
    return changed;
}

void TfrEditFormDesigner::BuildInsertText(std::string& text)
{
    std::string columns, values;
    for (const TChangedValue& v : ChangedValues()) {
        columns += (columns.empty() ? "(" : ",") + v.name;
        values += (values.empty() ? "(" : ",") + SqlValue(v.value, v.date);
    }
    text = columns.empty() ? std::string() : columns + ")" + " values " + values + ")";
}

void TfrEditFormDesigner::BuildUpdateText(std::string& text)
{
    text.clear();
    for (const TChangedValue& v : ChangedValues())
        text += (text.empty() ? "" : ",") + v.name + "= " + SqlValue(v.value, v.date);
}

void TfrEditFormDesigner::RefreshDbTexts()
{
    TDataSet* record = dsFrame->DataSet();
    if (!record)
        return;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* text = dynamic_cast<TDBText*>(Components(i));
        if (!text || std::string(text->ClassName()) != "TDBText")
            continue;
        // A text that names no field of the record shows what it showed.
        if (TField* field = text->DataField().empty() ? nullptr : record->FindField(text->DataField()))
            text->SetCaption(field->AsString());
    }
}

void TfrEditFormDesigner::CopyEditToField(const std::string& name)
{
    auto* edit = dynamic_cast<TEdit*>(FindControl(name));
    TDataSet* record = dsFrame->DataSet();
    if (!edit || std::string(edit->ClassName()) != "TEdit" || !record)
        return;
    if (TField* field = record->FindField(name))
        field->SetAsString(edit->Text());
}

// --- the save ---------------------------------------------------------------------------

namespace {
TOraSoapQuery* StatementQuery(TDataSource* source)
{
    auto* query = dynamic_cast<TOraSoapQuery*>(source->DataSet());
    if (!query)
        throw Exception("Нет запроса записи анкеты в базу данных");
    if (query->SQL().size() < 3)
        query->SQL().resize(3);
    return query;
}
} // namespace

// False when a new record has nothing to insert.
bool TfrEditFormDesigner::WriteRecord()
{
    try {
        std::string text;
        if (NewRecord) {
            BuildInsertText(text);
            if (text.empty())
                return false;
            TOraSoapQuery* insert = StatementQuery(dsInsert);
            insert->SQL()[2] = text;
            insert->ExecSQL();
            // Without its key the row cannot be found again: the record stays new.
            if (Trim(GetFieldText("ANKETA_ID")).empty())
                throw EOraSoapError("Сервер не вернул номер новой анкеты: анкета не сохранена. Повторите сохранение.");
            NewRecord = false;
        } else {
            BuildUpdateText(text);
            if (!text.empty()) {
                TOraSoapQuery* update = StatementQuery(dsUpdate);
                update->SQL()[2] = text;
                update->ExecSQL();
            }
        }
    } catch (const EOraSoapError&) {
        throw;
    } catch (const ETransferReported&) {
        throw;
    } catch (ESOAPHTTPException& e) {
        if (Logger)
            Logger->HandleException(nullptr, &e, "", "");
        throw;
    } catch (const Exception& e) {
        LogSave(llERRO, e.Message);
        MessageBox("Неожиданная ошибка при записи данных в базу данных. Сообщите разработчику.", SaveCaption,
                   MB_OK | MB_ICONERROR);
        throw Exception("Данные не сохранены. Повторите сохранение.");
    } catch (const std::exception& e) {
        LogSave(llERRO, e.what());
        MessageBox("Неожиданная ошибка при записи данных в базу данных. Сообщите разработчику.", SaveCaption,
                   MB_OK | MB_ICONERROR);
        throw Exception("Данные не сохранены. Повторите сохранение.");
    }
    return true;
}

void TfrEditFormDesigner::Save(bool closeWindow, bool reopen)
{
    TDataSet* record = dsFrame->DataSet();
    if (!record || !Designer)
        return;
    if (!CheckRequiredFields())
        return;
    if (Designer->GetDbMode() != 1)
        return;
    const bool wasNew = NewRecord;
    if (!WriteRecord()) {
        MessageBox("Анкета не заполнена: сохранять нечего.", "Ответ базы данных", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (wasNew) {
        // The row is written: showing its key must not make the save look failed.
        try {
            RefreshDbTexts();
        } catch (const Exception& e) {
            LogSave(llWARN, e.Message);
        }
    }
    UploadPendingPictures();
    // What the window shows is stored now: closing it loses nothing.
    RememberLoadedValues();
    MessageBox("Данные успешно сохранены.", "Ответ базы данных", MB_OK | MB_ICONINFORMATION);
    TForm* window = GetParentForm(this);
    if (reopen) {
        for (const char* name : {"FIRSTNAME", "LASTNAME", "MIDNAME"})
            CopyEditToField(name);
        // The old window still holds this key until it has closed; the new one is made all the same.
        OpenSavedQuestionnaire(QuestionnaireTitle(record), window);
    }
    if (closeWindow && window)
        window->Close();
}
