/*
 * Runs one SQL statement through a shared connection and presents its rows as dataset records.
 * Prepare takes a kept statement or compiles a new one, and BindParams fills it, from the master's
 * current record where names match. ExecSQL then steps it once, while InternalOpen describes the
 * columns and either packs all rows into memory or leaves the statement open for GetRecord to
 * step. Both ways fill the same record buffers, from which the field methods read by column.
 * GiveBack returns a finished statement to the connection under the current command text, so that
 * text must not change while a statement is held.
 */
#include "SQLiteQuery.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "DataSource.h"
#include "SQLiteConnection.h"
#include "SQLiteDataLink.h"
#include "SQLiteSupport.h"
#include "Streams.h"
#include "SysUtils.h"

namespace {
// ASCII ranges only, so the locale has no say in where a parameter name ends.
bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first count characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& text, int count)
{
    // Counts characters, not bytes: each step takes a lead byte and the continuation bytes
    // (10xxxxxx) after it, so no character is split. Three characters of "Größe" are "Grö", four
    // bytes.
    size_t i = 0;
    for (int n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i >= text.size() ? text : text.substr(0, i);
}

// The number whose digits start at pos; 0 when there are none.
int NumberAt(const std::string& text, size_t pos)
{
    // The loop stops once v reaches INT_MAX, so the 64-bit value cannot overflow, and the result
    // is capped: "99999999999" gives 2147483647. A pos past the end gives 0.
    int64_t v = 0;
    for (; pos < text.size() && IsDigit(text[pos]) && v < INT_MAX; ++pos)
        v = v * 10 + (text[pos] - '0');
    return int(std::min<int64_t>(v, INT_MAX));
}
}


// The rows of a cached result. Each row is packed into one allocation (its cells, then the
// bytes of its texts and blobs), and a record buffer gets its values as variants.
class TSQLiteQuery::TCachedRows {
public:
    int Count() const { return int(rows_.size()); }
    void Clear() { rows_.clear(); }

    // The statement's current row; call it under the connection's lock.
    void Append(sqlite3_stmt* s, int columns)
    {
        // The two scratch members are reused from row to row, so only the packed copy is allocated
        // for each row.
        cells_.resize(size_t(columns));
        bytes_.clear();
        for (int i = 0; i < columns; ++i) {
            // One call per value; the value is read under the lock the caller holds.
            sqlite3_value* v = sqlite3_column_value(s, i);
            TCell& cell = cells_[size_t(i)];
            cell.kind = sqlite3_value_type(v);
            if (cell.kind == SQLITE_INTEGER) {
                cell.integer = sqlite3_value_int64(v);
            } else if (cell.kind == SQLITE_FLOAT) {
                cell.real = sqlite3_value_double(v);
            } else if (cell.kind == SQLITE_TEXT || cell.kind == SQLITE_BLOB) {
                // The pointer is asked for before the length: sqlite3_value_text may convert the
                // value to UTF-8, and the length must be that of the converted text.
                const void* p = cell.kind == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v))
                                                         : sqlite3_value_blob(v);
                cell.length = uint32_t(sqlite3_value_bytes(v));
                if (!p && cell.length)
                    throw EDatabaseError("(errcode " + IntToStr(SQLITE_NOMEM) + ") " + sqlite3_errstr(SQLITE_NOMEM));
                cell.offset = bytes_.size();
                if (cell.length)
                    bytes_.append(static_cast<const char*>(p), cell.length);
            }
        }
        // Offsets count from the end of the cells, not from the start of the row. With two texts
        // "abc" and "de" the cells take 2 * 16 = 32 bytes, the offsets are 0 and 3, and "de"
        // begins at byte 32 + 3 = 35.
        const size_t head = cells_.size() * sizeof(TCell);
        auto row = std::make_unique_for_overwrite<char[]>(head + bytes_.size());
        if (head)
            std::memcpy(row.get(), cells_.data(), head);
        if (!bytes_.empty())
            std::memcpy(row.get() + head, bytes_.data(), bytes_.size());
        rows_.push_back(std::move(row));
    }

    // Row index into a record buffer, reusing the storage the buffer's values have.
    void CopyTo(int index, int columns, CRow& row) const
    {
        // The index is not checked here; callers do that. The column count must be the one given
        // to Append, since it fixes where the bytes begin.
        const char* data = rows_[size_t(index)].get();
        const auto* cells = reinterpret_cast<const TCell*>(data);
        const char* bytes = data + size_t(columns) * sizeof(TCell);
        row.values.resize(size_t(columns));
        for (int i = 0; i < columns; ++i) {
            Variant& value = row.values[size_t(i)];
            const TCell& cell = cells[i];
            switch (cell.kind) {
            case SQLITE_INTEGER: value = Variant(int64_t(cell.integer)); break;
            case SQLITE_FLOAT: value = Variant(cell.real); break;
            case SQLITE_TEXT: value.AssignText(bytes + cell.offset, cell.length); break;
            case SQLITE_BLOB: value.AssignBytes(bytes + cell.offset, cell.length); break;
            default: value = Variant::Null(); break;
            }
        }
        row.recNo = index;
    }

private:
    // Plain data, so that a row can be copied with memcpy. The kind tells which union member
    // holds; length and offset count for texts and blobs only, and a null has nothing but its
    // kind.
    struct TCell {
        int32_t kind;
        uint32_t length;
        union {
            int64_t integer;
            double real;
            size_t offset;
        };
    };
    std::vector<std::unique_ptr<char[]>> rows_;
    std::vector<TCell> cells_; // the row being read
    std::string bytes_;
};

TSQLiteQuery::TSQLiteQuery(TComponent* owner)
    : TDataSet(owner), masterLink_(std::make_unique<TSQLiteDataLink>(this)), rows_(std::make_unique<TCachedRows>())
{
    // Agrees with cached_, which starts false; SetCachedResultSet keeps the two opposite.
    SetUniDirectional(true);
}

TSQLiteQuery::~TSQLiteQuery()
{
    // Closing comes first, while this class's InternalClose can still be reached and connection_
    // is there to take the statement back.
    try {
        Close();
    } catch (...) {
        // a destructor cannot report; the statement is finalized with its owner below
    }
    // The connection holds a callback that captures this query; left registered, it would call
    // into a destroyed object.
    if (connection_) {
        connection_->UnRegisterClient(this);
        RemoveFreeNotification(connection_);
    }
    masterLink_.reset();
}

// --- properties --------------------------------------------------------------

void TSQLiteQuery::SetCommandText(const std::string& text)
{
    // Close must come before the new text is stored: InternalClose gives the statement back under
    // commandText_, and the new text would file it under the wrong key.
    Close();
    commandText_ = text;
    ExtractParams();
}

void TSQLiteQuery::SetCachedResultSet(bool value)
{
    if (value == cached_)
        return;
    // An open query has either packed rows or a live statement, and the flag decides which of them
    // is read, so it may only change while closed.
    if (Active())
        DatabaseError("Cannot change CachedResultSet on an active query", this);
    cached_ = value;
    SetUniDirectional(!value);
}

void TSQLiteQuery::SetConnection(TSQLiteConnection* connection)
{
    if (connection == connection_)
        return;
    if (Active())
        DatabaseError("Cannot change SQLiteConnection on an active query", this);
    if (connection_) {
        connection_->UnRegisterClient(this);
        RemoveFreeNotification(connection_);
    }
    // The old connection has been left by now, so at most one connection calls this query back.
    // The callback closes the query when the connection goes down.
    connection_ = connection;
    connectionComponent_ = connection;
    if (connection_) {
        connection_->RegisterClient(this, [this](TObject* sender, bool connecting) { OnConnectChange(sender, connecting); });
        connection_->FreeNotification(this);
    }
}

TDataSource* TSQLiteQuery::GetDataSource() const { return masterLink_ ? masterLink_->DataSource() : nullptr; }

void TSQLiteQuery::SetDataSource(TDataSource* source)
{
    // A master that depends on this query would have the two reopen each other without end.
    if (source && IsLinkedTo(source))
        DatabaseError("Circular datalinks are not allowed", this);
    masterLink_->SetDataSource(source);
}

void TSQLiteQuery::Notification(TComponent* component, TOperation operation)
{
    // The connection is being destroyed. The pointers are cleared before Close so that GiveBack
    // finds no connection and finalizes the statement instead of handing it to the dying object.
    if (operation == opRemove && component && component == connectionComponent_) {
        connection_ = nullptr;
        connectionComponent_ = nullptr;
        Close();
    }
    TDataSet::Notification(component, operation);
}

void TSQLiteQuery::OnConnectChange(TObject* sender, bool connecting)
{
    // Only a disconnect matters; connecting again does not reopen the query.
    if (!connecting)
        Close();
}

void TSQLiteQuery::MasterChanged()
{
    // Reopening runs BindParams again, which fetches the master's present values. A closed query
    // stays closed.
    if (Active()) {
        Close();
        Open();
    }
}

// A parameter sign is a colon and a name of letters, digits and "_"; quotes are not looked at.
void TSQLiteQuery::ExtractParams()
{
    // In "A = :ID and B = :N" the names found are ID and N. A colon with no name character after
    // it declares nothing, so "::X" gives only X, from the second colon.
    params_.Clear();
    const std::string& t = commandText_;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != ':')
            continue;
        size_t end = i + 1;
        while (end < t.size() && IsNameChar(t[end]))
            ++end;
        if (end > i + 1) {
            params_.CreateParam(ftUnknown, t.substr(i + 1, end - i - 1), ptUnknown);
            // Set to the last character of the name; the loop's own step then moves past it.
            i = end - 1;
        }
    }
}

// --- running -----------------------------------------------------------------

TSQLiteQuery::TStatement TSQLiteQuery::Prepare()
{
    if (!connection_)
        DatabaseError("No SQLiteConnection assigned", this);
    // Connecting comes first, since both the kept statements and the handle belong to an open
    // database.
    connection_->SetConnected(true);
    if (TStatement kept = connection_->TakeStatement(commandText_, schema_))
        return kept;
    // Read before compiling: if tables change meanwhile, the number is already out of date and the
    // statement does not pass for a current one.
    schema_ = connection_->SchemaChanges();
    sqlite3* db = connection_->Handle();
    // Held until the error text has been read, as another thread's call on the same database could
    // replace it.
    TSQLiteLock lock(db);
    sqlite3_stmt* prepared = nullptr;
    // The length counts the closing zero, which spares SQLite a copy of the text. Blank text
    // succeeds and gives a null statement, which callers must expect.
    const int rc = sqlite3_prepare_v2(db, commandText_.c_str(), int(commandText_.size()) + 1, &prepared, nullptr);
    TStatement statement(prepared);
    if (rc != SQLITE_OK)
        DatabaseError(SQLiteErrorText(db), this);
    return statement;
}

void TSQLiteQuery::GiveBack(TStatement& statement, uint64_t schema)
{
    // Without a connection the statement is finalized by the reset. A null statement is accepted
    // and does nothing, so a cached query may pass here again when it closes.
    if (connection_ && statement)
        connection_->KeepStatement(commandText_, std::move(statement), schema);
    statement.reset();
}

void TSQLiteQuery::BindParams(sqlite3_stmt* statement)
{
    // A master field overrides the parameter of the same name; parameters without such a field
    // keep the value set by the caller. This happens even when there is no statement to bind.
    if (TDataSet* master = masterLink_->DataSet())
        for (int i = 0; i < params_.Count(); ++i)
            if (TField* field = master->FindField(params_[i]->Name()))
                params_[i]->AssignField(field);
    if (!statement)
        return;
    // SQLite numbers parameters from 1 and reports names with their sign, so name + 1 turns ":ID"
    // into "ID". A nameless "?" has no name and is left unbound.
    const int count = sqlite3_bind_parameter_count(statement);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(statement, i);
        TParam* param = name ? params_.FindParam(name + 1) : nullptr;
        if (!param)
            continue; // stays NULL
        int rc;
        try {
            const Variant& value = param->Value();
            if (param->IsNull()) {
                rc = sqlite3_bind_null(statement, i);
            } else if (param->DataType() == ftInteger) {
                rc = sqlite3_bind_int(statement, i, param->AsInteger());
            } else if (param->DataType() == ftFloat) {
                rc = sqlite3_bind_double(statement, i, param->AsFloat());
            } else if (param->DataType() == ftBlob || value.Kind() == Variant::vkBytes) {
                // The bytes, whole: a zero byte ends nothing.
                const std::string bytes = value.AsString();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local string
                // is gone before the statement runs.
                rc = sqlite3_bind_blob64(statement, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
            } else {
                // Dates are bound in the layout of DateTimeToStr, which StrToDateTime reads back
                // to the millisecond.
                const std::string text =
                    param->DataType() == ftDateTime ? DateTimeToStr(param->AsDateTime()) : param->AsString();
                rc = sqlite3_bind_text64(statement, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        } catch (const EConvertError& e) {
            // Raised again with the parameter's name, which the conversion error does not know.
            DatabaseError("Parameter '" + param->Name() + "' cannot be bound: " + e.Message, this);
        }
        if (rc != SQLITE_OK)
            DatabaseError("(errcode " + IntToStr(rc) + ") " + sqlite3_errstr(rc), this);
    }
}

int TSQLiteQuery::ExecSQL()
{
    // Stays -1 if anything below raises.
    rowsAffected_ = -1;
    TStatement statement = Prepare();
    // Kept beside the local statement, so the number handed back is the one that belongs to it.
    const uint64_t schema = schema_;
    BindParams(statement.get());
    if (!statement) // only blanks or comments: nothing to run
        return rowsAffected_ = 0;
    sqlite3* db = sqlite3_db_handle(statement.get());
    TSQLiteLock lock(db);
    // The connection's running total; the difference after the step is this statement's share, and
    // the lock keeps other threads' changes out of it.
    const int64_t before = sqlite3_total_changes64(db);
    // A statement that answers a row does not reach SQLITE_DONE in one step and raises. On an
    // error the statement is finalized rather than kept.
    if (sqlite3_step(statement.get()) != SQLITE_DONE)
        DatabaseError(SQLiteErrorText(db), this);
    rowsAffected_ = ChangesSince(db, before);
    GiveBack(statement, schema);
    return rowsAffected_;
}

void TSQLiteQuery::InternalOpen()
{
    rowsAffected_ = -1;
    statement_ = Prepare();
    sqlite3_stmt* s = statement_.get();
    BindParams(s);
    // Blank text has no statement and so gives no columns.
    const int count = s ? sqlite3_column_count(s) : 0;
    for (int i = 0; i < count; ++i) {
        CColumn c;
        c.name = sqlite3_column_name(s, i);
        c.storageClass = sqlite3_column_type(s, i);
        if (c.storageClass == SQLITE_TEXT || c.storageClass == SQLITE_BLOB)
            c.byteLength = sqlite3_column_bytes(s, i);
        // An expression such as count(*) has no declared type; the empty text leaves its field
        // ftVariant.
        const char* declared = sqlite3_column_decltype(s, i);
        c.declType = declared ? declared : "";
        ParseDeclType(c);
        columns_.push_back(std::move(c));
    }
    if (cached_ && s) {
        {
            // The lock covers the whole read, so the values and the error text belong to this
            // statement. The inner block releases it before the statement is given back.
            sqlite3* db = sqlite3_db_handle(s);
            TSQLiteLock lock(db);
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                rows_->Append(s, count);
            // A failing query is an error, never a shorter result.
            if (rc != SQLITE_DONE)
                DatabaseError(SQLiteErrorText(db), this);
        }
        // All rows are in memory now, so the statement is free for another query while this one
        // stays open.
        GiveBack(statement_, schema_);
    }
    InternalInitFieldDefs();
    if (DefaultFields())
        CreateFields();
    BindFields(true);
}

void TSQLiteQuery::InternalClose()
{
    cursorIndex_ = -1;
    // Fields are unbound and destroyed before the columns they refer to are cleared.
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
    columns_.clear();
    rows_->Clear();
    // Hands back a uni-directional cursor's statement, even one not read to its end; a cached
    // query gave its own back on opening.
    GiveBack(statement_, schema_);
}

void TSQLiteQuery::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    // Only string fields carry a size, in characters; the others get 0.
    for (const CColumn& c : columns_)
        FieldDefs().Add(c.name, c.fieldType, c.fieldType == ftString ? c.size : 0);
}

void TSQLiteQuery::ReadCursorRow(CRow& row, int columnCount)
{
    sqlite3_stmt* s = statement_.get();
    // A count of 0 means to ask the statement itself.
    const int count = columnCount ? columnCount : sqlite3_column_count(s);
    row.values.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        Variant& value = row.values[size_t(i)];
        // Read under the lock GetRecord holds.
        sqlite3_value* v = sqlite3_column_value(s, i);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: value = Variant(int64_t(sqlite3_value_int64(v))); break;
        case SQLITE_FLOAT: value = Variant(sqlite3_value_double(v)); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
            const auto* p = text ? reinterpret_cast<const char*>(sqlite3_value_text(v))
                                 : static_cast<const char*>(sqlite3_value_blob(v));
            const size_t length = size_t(sqlite3_value_bytes(v));
            // No pointer but a length means that SQLite ran out of memory. An empty blob also
            // comes without a pointer, but its length is 0, and it becomes an empty value, not
            // null.
            if (!p && length)
                DatabaseError("(errcode " + IntToStr(SQLITE_NOMEM) + ") " + sqlite3_errstr(SQLITE_NOMEM), this);
            if (text)
                value.AssignText(p ? p : "", length);
            else
                value.AssignBytes(p ? p : "", length);
            break;
        }
        default: value = Variant::Null(); break;
        }
    }
}

// --- moving ------------------------------------------------------------------

int TSQLiteQuery::GetRecordCount() const { return cached_ ? rows_->Count() : 0; }

void TSQLiteQuery::SetRecNo(int value)
{
    if (!cached_)
        DatabaseError("Cannot set RecNo on a non-cached query", this);
    // Record numbers run from 0 to the count less one; a number outside is ignored and sends no
    // scroll events.
    if (value < 0 || value >= rows_->Count())
        return;
    DoBeforeScroll();
    cursorIndex_ = value;
    Resync();
    DoAfterScroll();
}

TGetResult TSQLiteQuery::GetRecord(TRecordBuffer* buffer, TGetMode mode, bool doCheck)
{
    auto* row = static_cast<CRow*>(buffer);
    if (!cached_) {
        // A stepped statement cannot go back or read its row again, so only gmNext is served.
        if (mode != gmNext)
            return grError;
        if (!statement_)
            return grEOF;
        sqlite3* db = sqlite3_db_handle(statement_.get());
        TSQLiteLock lock(db);
        const int rc = sqlite3_step(statement_.get());
        if (rc == SQLITE_DONE)
            return grEOF;
        if (rc != SQLITE_ROW)
            DatabaseError(SQLiteErrorText(db), this);
        // Copied out before the lock is released, because SQLite's values last only until the next
        // step.
        ReadCursorRow(*row, int(columns_.size()));
        row->recNo = -1;
        return grOK;
    }
    const int count = rows_->Count();
    if (count == 0)
        return grError;
    // The index may stand one place outside the rows: InternalFirst sets -1, so gmNext gives row
    // 0, and InternalLast sets the count, so with three rows gmPrior goes from 3 to row 2. Running
    // past an end puts it back on the outermost row.
    switch (mode) {
    case gmNext:
        if (cursorIndex_ + 1 >= count) {
            cursorIndex_ = count - 1;
            return grEOF;
        }
        ++cursorIndex_;
        break;
    case gmPrior:
        if (cursorIndex_ - 1 < 0) {
            cursorIndex_ = 0;
            return grBOF;
        }
        --cursorIndex_;
        break;
    case gmCurrent:
        if (cursorIndex_ < 0 || cursorIndex_ >= count)
            return grError;
        break;
    }
    rows_->CopyTo(cursorIndex_, int(columns_.size()), *row);
    return grOK;
}

TGetResult TSQLiteQuery::GetRecordAt(int recNo, TRecordBuffer* buffer)
{
    // Reads a cached row without moving cursorIndex_.
    if (!cached_ || recNo < 0 || recNo >= rows_->Count())
        return grError;
    rows_->CopyTo(recNo, int(columns_.size()), *static_cast<CRow*>(buffer));
    return grOK;
}

void TSQLiteQuery::FreeRecordBuffer(TRecordBuffer*& buffer)
{
    // The cast is needed for the values to be destroyed with the row; AllocRecordBuffer made it as
    // a CRow.
    delete static_cast<CRow*>(buffer);
    buffer = nullptr;
}

// --- field values ------------------------------------------------------------

const Variant* TSQLiteQuery::RowValue(const TField* field) const
{
    const auto* row = static_cast<const CRow*>(ActiveBuffer());
    if (!row || !field)
        return nullptr;
    // Field numbers start at 1. Number 0 would wrap to a huge index, which the tests below refuse.
    // A freshly initialized record has no values, so the row's own size is checked too.
    const size_t column = size_t(field->FieldNo() - 1);
    if (field->FieldNo() < 1 || column >= columns_.size() || column >= row->values.size())
        return nullptr;
    return &row->values[column];
}

bool TSQLiteQuery::GetFieldData(TField* field, void* buffer)
{
    const Variant* value = RowValue(field);
    if (!value || value->IsNullOrEmpty())
        return false;
    // Without a buffer the call only tells whether there is a value.
    if (!buffer)
        return true;
    const CColumn& column = columns_[size_t(field->FieldNo() - 1)];
    // The buffer must point to the type named in the case. The declared type decides, not the
    // class stored in the row, so the value is converted where they differ.
    switch (column.fieldType) {
    // Cut to the declared characters: a VARCHAR(3) column shows "abcde" as "abc", though the row
    // keeps it whole.
    case ftString: *static_cast<std::string*>(buffer) = Utf8Prefix(value->AsString(), column.size); break;
    case ftInteger: *static_cast<int32_t*>(buffer) = value->AsInteger(); break;
    case ftDateTime:
        *static_cast<TDateTime*>(buffer) =
            value->Kind() == Variant::vkDouble ? value->AsDouble() : StrToDateTime(value->AsString());
        break;
    case ftLargeint: *static_cast<int64_t*>(buffer) = value->AsInt64(); break;
    case ftFloat: *static_cast<double*>(buffer) = value->AsDouble(); break;
    case ftVariant: *static_cast<Variant*>(buffer) = *value; break;
    default: return false;
    }
    return true;
}

bool TSQLiteQuery::GetFieldData(TField* field, void* buffer, bool nativeFormat)
{
    return GetFieldData(field, buffer);
}

void TSQLiteQuery::SetFieldData(TField* field, const void* buffer, bool nativeFormat)
{
    // The value lies in the active record buffer, so the packed rows stay as they were read. A
    // null buffer changes nothing.
    auto* value = const_cast<Variant*>(RowValue(field));
    if (!value || !buffer)
        return;
    switch (columns_[size_t(field->FieldNo() - 1)].fieldType) {
    case ftString: *value = Variant(*static_cast<const std::string*>(buffer)); break;
    case ftInteger: *value = Variant(int(*static_cast<const int32_t*>(buffer))); break;
    case ftDateTime: *value = Variant::FromDateTime(*static_cast<const TDateTime*>(buffer)); break;
    case ftLargeint: *value = Variant(*static_cast<const int64_t*>(buffer)); break;
    case ftFloat: *value = Variant(*static_cast<const double*>(buffer)); break;
    case ftVariant: *value = *static_cast<const Variant*>(buffer); break;
    default: break;
    }
}

std::unique_ptr<TStream> TSQLiteQuery::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    // The stream holds a copy, so writing to it does not change the record.
    auto stream = std::make_unique<TMemoryStream>();
    if (const Variant* value = RowValue(field); value && !value->IsNullOrEmpty())
        stream->WriteString(value->AsString());
    return stream;
}

// --- types and texts ---------------------------------------------------------

void TSQLiteQuery::ParseDeclType(CColumn& column)
{
    // Blanks are dropped and letters raised before comparing, so "varchar (20)" becomes
    // "VARCHAR(20)" and gives a string field of size 20. Types not listed, and CHAR or VARCHAR
    // without a length, remain ftVariant with size -1.
    std::string t;
    for (char c : column.declType)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            t += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    auto startsWith = [&t](const char* prefix) { return t.rfind(prefix, 0) == 0; };
    column.fieldType = ftVariant;
    column.size = -1;
    if (t == "INT" || t == "INTEGER") {
        column.fieldType = ftInteger, column.size = 4;
    } else if (t == "BIGINT") {
        column.fieldType = ftLargeint, column.size = 8;
    } else if (startsWith("NUMERIC(") || t == "DOUBLE" || t == "FLOAT" || t == "REAL") {
        column.fieldType = ftFloat, column.size = 8;
    } else if (t == "DATETIME" || t == "TIMESTAMP") {
        column.fieldType = ftDateTime, column.size = 24;
    } else if (startsWith("CHAR(") || startsWith("VARCHAR(")) {
        const int size = NumberAt(t, t.find('(') + 1);
        // A string field of no length would show nothing of its values.
        if (size > 0)
            column.fieldType = ftString, column.size = size;
    }
}

TDateTime TSQLiteQuery::StrToDateTime(const std::string& text)
{
    // The digit count picks the layout and the separators confirm it. "2024-03-05 07:08:09.250"
    // has 17 digits; its parts start at 0, 5, 8, 11, 14, 17 and 20, and NumberAt stops at each
    // separator. With a "T" at position 10 the test fails and the result is 0.
    int digits = 0;
    for (char c : text)
        digits += IsDigit(c);
    auto at = [&text](size_t pos, char c) { return pos < text.size() && text[pos] == c; };
    auto n = [&text](size_t pos) { return NumberAt(text, pos); };
    const bool date = at(4, '-') && at(7, '-');
    switch (digits) {
    case 6:
        if (at(2, ':') && at(5, ':'))
            return EncodeTime(n(0), n(3), n(6), 0);
        break;
    case 8:
        if (date)
            return EncodeDate(n(0), n(5), n(8));
        break;
    case 9:
        if (at(2, ':') && at(5, ':') && at(8, '.'))
            return EncodeTime(n(0), n(3), n(6), n(9));
        break;
    case 14:
    case 17:
        if (date && at(10, ' ') && at(13, ':') && at(16, ':') && (digits == 14 || at(19, '.')))
            return EncodeDate(n(0), n(5), n(8)) + EncodeTime(n(11), n(14), n(17), digits == 17 ? n(20) : 0);
        break;
    }
    return 0;
}

std::string TSQLiteQuery::DateTimeToStr(TDateTime value)
{
    int y, m, d, h, n, s, ms;
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, ms);
    // Fixed widths, so for four-digit years the texts sort in order of time.
    return Format("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, n, s, ms);
}
