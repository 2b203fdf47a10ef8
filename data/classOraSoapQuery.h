#pragma once
// The server dataset: it never opens a cursor. It runs one statement, or uploads one picture,
// through the database web services, and writes what the server returns into the current
// record of its master dataset. Its parameters, declared by ":name" in the command text, take
// their values from the master record's fields of the same name.

#include <memory>
#include <string>
#include <vector>

#include "DataSet.h"
#include "Params.h"

class TDataSource;
class THTTPReqResp;
class TSQLiteDataLink;
class TStream;

class TOraSoapQuery : public TDataSet {
    PLATFORM_CLASS(TOraSoapQuery)
public:
    explicit TOraSoapQuery(TComponent* owner);
    ~TOraSoapQuery() override;

    // Setting it declares the parameters anew.
    const std::string& CommandText() const { return commandText_; }
    void SetCommandText(const std::string& text);
    // The master field that receives the returned value; also put in for "[RET_FIELD_NAME]".
    const std::string& Returning() const { return returning_; }
    void SetReturningField(const std::string& name) { returning_ = name; }
    // The master; its dataset must be a local query.
    TDataSource* GetDataSource() const override;
    void SetDataSource(TDataSource* source); // refuses a circle
    // The request template.
    const std::string& SoapRequest() const { return soapRequest_; }
    void SetSoapRequest(const std::string& request) { soapRequest_ = request; }
    // Also replaces the first "[SCHEMA]" of the request template.
    const std::string& Schema() const { return schema_; }
    void SetSchema(const std::string& schema);
    TParams& Params() { return params_; }
    void SetParams(const TParams& params) { params_.Assign(params); }
    // The statement as lines, joined for "[SQL]".
    std::vector<std::string>& SQL() { return sql_; }
    // Not owned: the data module's.
    THTTPReqResp* Transport() const { return transport_; }
    void SetTransport(THTTPReqResp* transport);

    // The first parameter of that name; raises "Parameter '%s' not found" when there is none.
    TParam* ParamByName(const std::string& name) const { return params_.ParamByName(name); }
    // The picture as hexadecimal parts of 4000 characters in the parameters prefix01,
    // prefix02, ...; the further ones of that form are emptied. A picture that needs a part
    // with no parameter raises EOraSoapError before anything changes.
    void LoadBlob(const std::string& prefix, TStream& picture);
    // Builds, sends and evaluates one request, in the calling thread; raises EOraSoapError
    // for what the server reports, and leaves the master untouched then.
    bool ExecSQL();
    // Called by the master link; the query is never open, so nothing follows.
    void MasterChanged();

    // Replaces the first occurrence; answers whether there was one.
    static bool ReplaceString(std::string& text, const std::string& old, const std::string& replacement);
    // Puts each parameter's value (from the master where it has the field) in for its
    // ":name" sign, matched as a whole name and never inside a quoted literal; each sign
    // takes the next parameter of its name. Quoted: in apostrophes, inner ones doubled;
    // otherwise escaped as XML text.
    void BindParams(std::string& text, bool quoted);

protected:
    TGetResult GetRecord(TRecordBuffer*, TGetMode, bool) override { return grEOF; }
    void InternalOpen() override {}
    void InternalClose() override {}
    void InternalHandleException() override {}
    void InternalInitFieldDefs() override { FieldDefs().Clear(); }
    bool IsCursorOpen() const override { return false; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ExtractParams();
    void AddError(const char* name, const char* text);

    std::string commandText_, returning_, soapRequest_, schema_;
    TParams params_{this};
    std::vector<std::string> sql_;
    std::unique_ptr<TSQLiteDataLink> masterLink_;
    THTTPReqResp* transport_ = nullptr;
    std::string copyFolder_;
    bool skipping_ = false; // an "ORA-06512" entry (a line of the server's call stack) is dropped
    std::string errorText_;
    std::string walkError_; // what the fault walk could not read
};
