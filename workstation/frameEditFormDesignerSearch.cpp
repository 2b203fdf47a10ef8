// The frame as the search form of the open dialog: its edits, masked edits and combo
// boxes become the result grid's columns and the search condition.
#include "frameEditFormDesigner.h"

#include <algorithm>
#include <cctype>

#include "ScopeGuard.h"

#include "DBGrids.h"
#include "SysUtils.h"
#include "classXmlFormDesigner.h"

namespace {

// Bytes from 0x80 up count as name characters, so a UTF-8 letter after a name makes it a longer
// name. The cast comes first because isalnum is undefined for a negative char.
bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#' || u >= 0x80;
}

// The first "$" + name that is not the start of a longer name; npos when none.
size_t FindPlaceholder(const std::string& where, const std::string& name, size_t from = 0)
{
    const std::string placeholder = "$" + name;
    // With name "NAME", the text "$NAME2 = $NAME" gives the second place: the first hit is
    // followed by "2" and skipped. The end of the text also ends a name.
    for (size_t at = where.find(placeholder, from); at != std::string::npos; at = where.find(placeholder, at + 1)) {
        const size_t end = at + placeholder.size();
        if (end == where.size() || !IsNameChar(where[end]))
            return at;
    }
    return std::string::npos;
}

// "$schema" of the form's own text as the schema name.
std::string WithSchema(const std::string& text, const std::string& schema)
{
    // Without a schema the text is returned as it is, with any "$schema" still in it.
    if (schema.empty())
        return text;
    std::string out;
    size_t from = 0;
    for (size_t at = FindPlaceholder(text, "schema"); at != std::string::npos; at = FindPlaceholder(text, "schema", from)) {
        out += text.substr(from, at - from) + schema;
        // Seven is the length of "$schema". The next search starts behind it in the source text,
        // so an inserted schema name is never searched itself.
        from = at + 7;
    }
    return out + text.substr(from);
}

bool OnlyDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

// Puts the typed text in place of the first "$" + name and the schema in place of "$schema". False
// means the text was refused, and where is then unchanged. A condition without the placeholder is
// accepted with only its schema filled in. The schema is placed in the two halves separately, so a
// "$schema" typed by the operator stays plain text. For example, "LASTNAME LIKE '$LASTNAME%'" with
// O'Neil becomes "LASTNAME LIKE 'O''Neil%'".
bool PlaceSearchText(std::string& where, const std::string& name, const std::string& text, const std::string& schema)
{
    const size_t at = FindPlaceholder(where, name);
    if (at == std::string::npos) {
        where = WithSchema(where, schema);
        return true;
    }
    // An odd number of apostrophes before it puts the placeholder inside a quoted text.
    const bool quoted = std::count(where.begin(), where.begin() + std::ptrdiff_t(at), '\'') % 2 == 1;
    // Outside apostrophes the typed text would become part of the statement itself, so only digits
    // are taken there.
    if (!quoted && !OnlyDigits(text))
        return false;
    where = WithSchema(where.substr(0, at), schema) + StringReplace(text, "'", "''", rfReplaceAll) +
            WithSchema(where.substr(at + name.size() + 1), schema);
    return true;
}

bool HasBlankPlaces(const TMaskEdit* edit)
{
    const std::string& mask = edit->EditMask();
    if (mask.empty())
        return false;
    // The third part of the mask names the blank character; "_" without one.
    char blank = '_';
    // In "99/99/9999;1;#" the last semicolon is at 12 and another stands at 10, so the blank is
    // "#". A mask with a single semicolon has no third part and keeps "_".
    const size_t first = mask.rfind(';');
    if (first != std::string::npos && first > 0 && mask.rfind(';', first - 1) != std::string::npos &&
        first + 1 < mask.size())
        blank = mask[first + 1];
    return edit->EditText().find(blank) != std::string::npos;
}

// --- result columns ---------------------------------------------------------------------

void TfrEditFormDesigner::BuildGridColumns(TDBGrid* grid, const std::string& excluded)
{
    if (!Designer)
        return; // no search form was found
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        // The first method that returns true ends the chain for this component; one that returns
        // false passes it on to the next.
        if (!AddEditColumn(c, grid, excluded) && !AddMaskEditColumn(c, grid, excluded))
            AddBoxColumn(c, grid, excluded);
    }
}

bool TfrEditFormDesigner::AddEditColumn(TComponent* component, TDBGrid* grid, const std::string& excluded)
{
    auto* edit = dynamic_cast<TEdit*>(component);
    return edit && AddSearchColumn(edit, grid, excluded);
}

bool TfrEditFormDesigner::AddMaskEditColumn(TComponent* component, TDBGrid* grid, const std::string& excluded)
{
    auto* edit = dynamic_cast<TMaskEdit*>(component);
    return edit && AddSearchColumn(edit, grid, excluded);
}

bool TfrEditFormDesigner::AddBoxColumn(TComponent* component, TDBGrid* grid, const std::string& excluded)
{
    auto* box = dynamic_cast<TComboBox*>(component);
    return box && AddSearchColumn(box, grid, excluded);
}

// True means the control is dealt with, also when its column is excluded or already in the grid. A
// hidden control gets a column only if the form's description sets ColomnVisible to "true".
bool TfrEditFormDesigner::AddSearchColumn(TControl* control, TDBGrid* grid, const std::string& excluded)
{
    if (!control->Visible() && Designer->GetControlAttribute(control, "ColomnVisible") != "true")
        return false;
    const std::string& name = control->Name();
    // The list needs a comma before and after each name, as in ",LASTNAME,SEX,". The commas keep
    // NAME from matching inside LASTNAME.
    if (excluded.find("," + name + ",") != std::string::npos || grid->FindColumn(name) >= 0)
        return true;
    // The column takes the control's width within 60 to 240: a control 30 wide gives 60, one 400
    // wide gives 240.
    TColumn column{name, control->Hint(), std::clamp(control->Width(), 60, 240)};
    // The pick list receives the text of the Sql attribute itself; it is not run here.
    if (const std::string sql = Designer->GetControlAttribute(control, "Sql"); !sql.empty())
        column.PickList.push_back(sql);
    grid->AddColumn(column);
    return true;
}

// --- the condition ----------------------------------------------------------------------

std::string TfrEditFormDesigner::BuildWhereClause(const std::string& schema)
{
    // searchSchema_ carries the schema to AddSearchCondition, so the per-control methods need no
    // parameter for it.
    const TValueRestorer keep(searchSchema_, schema);
    std::string condition;
    if (!Designer)
        return condition;
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (!AddEditCondition(c, condition, "") && !AddMaskEditCondition(c, condition, "<  .  .    >"))
            AddBoxCondition(c, condition, "");
    }
    return condition;
}

bool TfrEditFormDesigner::AddEditCondition(TComponent* component, std::string& condition, const std::string& emptyForm)
{
    auto* edit = dynamic_cast<TEdit*>(component);
    return edit && AddSearchCondition(edit, edit->Text(), condition, emptyForm);
}

bool TfrEditFormDesigner::AddMaskEditCondition(TComponent* component, std::string& condition,
                                               const std::string& emptyForm)
{
    auto* edit = dynamic_cast<TMaskEdit*>(component);
    // A date typed only in part is no date to look for.
    return edit && !HasBlankPlaces(edit) && AddSearchCondition(edit, edit->Text(), condition, emptyForm);
}

bool TfrEditFormDesigner::AddBoxCondition(TComponent* component, std::string& condition, const std::string& emptyForm)
{
    auto* box = dynamic_cast<TComboBox*>(component);
    return box && AddSearchCondition(box, box->Text(), condition, emptyForm);
}

// Adds one control's condition. False means it takes no part in the search: it has no Where
// attribute, its text is empty, or its text is one of the empty forms. The angle brackets compare
// whole texts, so "<  .  .    >" matches an untouched date but not a shorter run of blanks.
bool TfrEditFormDesigner::AddSearchCondition(TControl* control, const std::string& text, std::string& condition,
                                             const std::string& emptyForm)
{
    std::string where = Designer->GetControlAttribute(control, "Where");
    if (where.empty() || text.empty() || emptyForm.find("<" + text + ">") != std::string::npos)
        return false;
    // A refused text ends the whole build with an exception that carries the control, so the
    // caller can tell which field to correct.
    if (!PlaceSearchText(where, control->Name(), text, searchSchema_)) {
        const std::string caption = control->Hint().empty() ? control->Name() : control->Hint();
        throw ESearchFieldError(control, "В поле \"" + caption + "\" для поиска можно указать только цифры.\n"
                                         "Исправьте значение поля.");
    }
    if (!condition.empty())
        condition += " AND ";
    // The brackets keep an OR inside one control's condition apart from the AND between controls:
    // "(A = 1 OR B = 1) AND (C = 2)".
    condition += "(" + where + ")";
    return true;
}
