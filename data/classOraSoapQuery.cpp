#include "classOraSoapQuery.h"

#include <optional>

#include "DataLorSQLite.h"
#include "DataSource.h"
#include "OraSoapProtocol.h"
#include "SOAPHTTPTrans.h"
#include "SQLiteDataLink.h"
#include "SQLiteQuery.h"
#include "ServerSettings.h"
#include "Streams.h"
#include "SysUtils.h"
#include "streamUtils.h"

namespace {

const char* const ServerFaultPrefix = "Cервер ORACLE сообщил об ошибке:"; // a Latin "C" first
const char* const PictureTooLarge = "Размер изображения велик. Уменьшите размер или качество изображения.";
const char* const NotWritten = "Ошибка записи данных в БД. Повторите сохранение.";
const char* const NoReturnValue =
    "Сервер не вернул результат: запись могла быть сохранена. Проверьте, прежде чем сохранять снова.";
const char* const MayHaveBeenStored = "Запись могла быть сохранена. Проверьте, прежде чем сохранять снова.";
constexpr size_t PartLength = 4000;

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether name is prefix followed by exactly two digits; their number in k.
bool IsPartName(const std::string& name, const std::string& prefix, int& k)
{
    if (name.size() != prefix.size() + 2 || !SameText(name.substr(0, prefix.size()), prefix))
        return false;
    const char a = name[prefix.size()], b = name[prefix.size() + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return false;
    k = (a - '0') * 10 + (b - '0');
    return true;
}

} // namespace

TOraSoapQuery::TOraSoapQuery(TComponent* owner)
    : TDataSet(owner), masterLink_(std::make_unique<TSQLiteDataLink>(this, [this] { MasterChanged(); })),
      copyFolder_(RequestCopyFolder())
{
}

TOraSoapQuery::~TOraSoapQuery()
{
    Close();
    if (transport_)
        transport_->RemoveFreeNotification(this);
}

void TOraSoapQuery::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove && component == transport_)
        transport_ = nullptr;
    TDataSet::Notification(component, operation);
}

void TOraSoapQuery::SetTransport(THTTPReqResp* transport)
{
    if (transport_)
        transport_->RemoveFreeNotification(this);
    transport_ = transport;
    if (transport_)
        transport_->FreeNotification(this);
}

void TOraSoapQuery::SetCommandText(const std::string& text)
{
    commandText_ = text;
    ExtractParams();
}

void TOraSoapQuery::ExtractParams()
{
    params_.Clear();
    const std::string& text = commandText_;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != ':')
            continue;
        size_t end = i + 1;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        if (end > i + 1)
            params_.CreateParam(ftUnknown, text.substr(i + 1, end - i - 1), ptUnknown);
        i = end - 1;
    }
}

TDataSource* TOraSoapQuery::GetDataSource() const { return masterLink_->DataSource(); }

void TOraSoapQuery::SetDataSource(TDataSource* source)
{
    if (source && IsLinkedTo(source))
        DatabaseError("Circular datalinks are not allowed", this);
    masterLink_->SetDataSource(source);
}

void TOraSoapQuery::SetSchema(const std::string& schema)
{
    schema_ = schema;
    ReplaceString(soapRequest_, "[SCHEMA]", schema);
}

void TOraSoapQuery::MasterChanged() {}

bool TOraSoapQuery::ReplaceString(std::string& text, const std::string& old, const std::string& replacement)
{
    const size_t at = old.empty() ? std::string::npos : text.find(old);
    if (at == std::string::npos)
        return false;
    text.replace(at, old.size(), replacement);
    return true;
}

void TOraSoapQuery::BindParams(std::string& text, bool quoted)
{
    if (TDataSet* master = masterLink_->DataSet())
        for (int i = 0; i < params_.Count(); ++i)
            if (TField* field = master->FindField(params_[i]->Name()))
                params_[i]->AssignField(field);

    // One pass over the text as it came, so that no value put in is read again for a sign.
    std::vector<bool> used(size_t(params_.Count()), false);
    std::string bound;
    bound.reserve(text.size());
    bool inLiteral = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'')
            inLiteral = !inLiteral;
        if (c != ':' || inLiteral || i + 1 >= text.size() || !IsNameChar(text[i + 1])) {
            bound += c;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        const std::string name = text.substr(i + 1, end - i - 1);
        int k = 0;
        while (k < params_.Count() && (used[size_t(k)] || params_[k]->Name() != name))
            ++k;
        if (k < params_.Count()) {
            used[size_t(k)] = true;
            const std::string value = params_[k]->AsString();
            bound += quoted ? "'" + StringReplace(value, "'", "''", rfReplaceAll) + "'" : EscapeXmlText(value);
        } else {
            bound += text.substr(i, end - i);
        }
        i = end - 1;
    }
    text = bound;
}

void TOraSoapQuery::LoadBlob(const std::string& prefix, TStream& picture)
{
    TMemoryStream hex;
    BinaryToHexStream(picture, hex);
    std::string digits = hex.Bytes();
    digits.pop_back(); // the closing zero byte
    const int parts = int((digits.size() + PartLength - 1) / PartLength);
    for (int k = 1; k <= parts; ++k)
        if (!params_.FindParam(Format("%s%02d", prefix, k)))
            throw EOraSoapError(PictureTooLarge);
    for (int k = 1; k <= parts; ++k)
        params_.FindParam(Format("%s%02d", prefix, k))->SetAsBlob(digits.substr(size_t(k - 1) * PartLength, PartLength));
    // Nothing of an earlier, larger picture stays behind.
    for (int i = 0; i < params_.Count(); ++i) {
        int k = 0;
        if (IsPartName(params_[i]->Name(), prefix, k) && k > parts)
            params_[i]->SetAsBlob("");
    }
}

void TOraSoapQuery::AddError(const char* name, const char* text)
{
    const std::string value = text ? text : "";
    // An answer the walk could not take whole is an error too, never an empty fault.
    if (std::string_view(name) == "MessageAnsi") {
        walkError_ = value;
        return;
    }
    if (value == "ORA-06512")
        skipping_ = true;
    if (std::string_view(name) == "Message") {
        if (skipping_)
            skipping_ = false;
        else
            errorText_ += " " + value;
    } else if (std::string_view(name) == "ErrorNumber" && !skipping_) {
        errorText_ += "\r\n[" + value + "] ";
    }
}

bool TOraSoapQuery::ExecSQL()
{
    // Checked before anything is sent: a statement the server ran must never look failed.
    auto* master = dynamic_cast<TSQLiteQuery*>(masterLink_->DataSet());
    if (!master)
        throw Exception("Only TSQLiteQuery in DataSource->DataSet");
    if (!transport_)
        throw Exception("TOraSoapQuery: no transport");
    errorText_.clear();
    walkError_.clear();
    skipping_ = false;
    const bool serverUsesOem = dmLorSQLite && dmLorSQLite->ServerUsesOem();

    std::string request = soapRequest_;
    ReplaceString(request, "[RET_FIELD_NAME]", returning_);
    const bool statement = request.find("[SQL]") != std::string::npos;
    if (statement) {
        std::string sql;
        for (const std::string& line : sql_)
            sql += line + " ";
        BindParams(sql, true);
        if (serverUsesOem)
            sql = AnsiToOem(sql);
        ReplaceString(request, "[SQL]", EscapeXmlText(sql));
    } else {
        BindParams(request, false);
    }

    {
        TFileStream copy(copyFolder_ + "sql_request.xml", fmCreate);
        copy.WriteString(request);
    }
    TFileStream response(copyFolder_ + "sql_response.xml", fmCreate);
    TMemoryStream answer;
    if (serverUsesOem) {
        TMemoryStream raw;
        transport_->Execute(request, raw);
        RecodeStream(raw, answer, "CP866", "UTF-8");
    } else {
        transport_->Execute(request, answer);
    }
    response.WriteBuffer(answer.Memory(), answer.Size());

    const TAnswerDocument document(answer.Memory(), answer.Size());
    document.Walk(FaultPath.xpath, FaultPath.namespaces,
                  [this](const char* name, const char* text) { AddError(name, text); });
    if (!errorText_.empty())
        throw EOraSoapError(ServerFaultPrefix + errorText_);
    // A fault the walk could not read whole (an answer that is no document is told below).
    if (document.Parsed() && !walkError_.empty())
        throw EOraSoapError(walkError_ + (statement ? std::string("\n") + MayHaveBeenStored : std::string()));

    if (statement) {
        std::optional<std::string> returned;
        document.Walk(StatementResultPath.xpath, StatementResultPath.namespaces,
                      [&](const char* name, const char* text) {
                          if (std::string_view(name) == "MessageAnsi")
                              throw EOraSoapError(std::string(text ? text : "") + "\n" + MayHaveBeenStored);
                          if (std::string_view(name) == "RETURN" && text)
                              returned = text;
                      });
        // The statement may have run all the same: a save without its key is neither done
        // nor failed, and saving again could store the row twice.
        if (!returned)
            throw EOraSoapError(NoReturnValue);
        master->FieldByName(returning_)->SetAsString(*returned);
        return true;
    }

    bool written = false;
    document.Walk(PictureResultPath.xpath, PictureResultPath.namespaces, [&](const char* name, const char* text) {
        if (std::string_view(name) == "RETURN" && text && std::string_view(text) == "0")
            written = true;
    });
    if (!written)
        throw EOraSoapError(NotWritten);
    return true;
}
