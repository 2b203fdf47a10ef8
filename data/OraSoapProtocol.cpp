/*
 * Builds the addresses and request texts for the database web services from constants and the
 * server settings, without sending anything itself. A query passes through QueryCData into four
 * fixed pieces and is then complete, while the statement and picture requests come out as
 * templates whose placeholders are still to be filled. The answer paths use one prefix but bind it
 * to a different namespace for each kind of answer.
 */
#include "OraSoapProtocol.h"

#include "ServerSettings.h"
#include "SysUtils.h"

// The request texts below spell this namespace out with a trailing blank, so the constant does not
// equal what they send.
const char* const EnvelopeNamespace = "http://www.w3.org/2002/06/soap-envelope";
const char* const QueryNamespace = "http://xmlns.oracle.com/orawsv";
const char* const FaultsNamespace = "http://xmlns.oracle.com/orawsv/faults";
const char* const ExecuteImmediateNamespace = "http://xmlns.oracle.com/orawsv/KVADU/EXECUTE_IMMEDIATE";
const char* const UpdateBlobNamespace = "http://xmlns.oracle.com/orawsv/KVADU/UPDATE_BLOB";

const TAnswerPath QueryResultPath = {"//orawsv:queryOut/orawsv:ROWSET//*", std::string("orawsv=") + QueryNamespace};
const TAnswerPath FaultPath = {"//orawsv:OracleError//*", std::string("orawsv=") + FaultsNamespace};
const TAnswerPath StatementResultPath = {"//orawsv:EXECUTE_IMMEDIATEOutput//*",
                                         std::string("orawsv=") + ExecuteImmediateNamespace};
const TAnswerPath PictureResultPath = {"//orawsv:UPDATE_BLOBOutput//*", std::string("orawsv=") + UpdateBlobNamespace};

std::string BaseServiceAddress(const std::string& ip, const std::string& port)
{
    std::string address;
    if (ip.find("://") == std::string::npos)
        address = port == "443" ? "https://" : "http://";
    address += ip;
    if (!port.empty())
        address += ":" + port;
    return address + "/orawsv";
}

std::string QueryServiceAddress(const TServerSettings& settings) { return BaseServiceAddress(settings.Ip, settings.Port); }

std::string StatementServiceAddress(const TServerSettings& settings)
{
    // The path repeats the end of ExecuteImmediateNamespace, so a change of schema or function
    // name has to be made in both.
    return BaseServiceAddress(settings.Ip, settings.Port) + "/KVADU/EXECUTE_IMMEDIATE";
}

std::string PictureServiceAddress(const TServerSettings& settings)
{
    return BaseServiceAddress(settings.Ip, settings.Port) + "/KVADU/UPDATE_BLOB";
}

TProxySettings ProxySettingsOf(const TServerSettings& settings)
{
    // Owner wins over Default. Its address and port count only together: "proxy" and "3128" give
    // "proxy:3128", while a missing half gives the same empty result as Default.
    if (settings.Owner) {
        if (!settings.ProxyAdress.empty() && !settings.ProxyPort.empty())
            return {settings.ProxyAdress + ":" + settings.ProxyPort, ""};
        return {};
    }
    if (settings.Default)
        return {};
    // Direct, also when no mode is chosen: the server is on the bypass list.
    return {"127.0.0.1", settings.Ip};
}

// The envelope's namespace is written with one blank after it, as the server has always had it.
const char* const QueryEnvelopeHead =
    "<?xml version=\"1.0\" ?> <env:Envelope xmlns:env=\"http://www.w3.org/2002/06/soap-envelope \"> <env:Body> ";
const char* const QueryHead =
    " <query xmlns=\"http://xmlns.oracle.com/orawsv\"> <query_text type=\"SQL\"> <![CDATA[";
const char* const QueryTail = " ]]> </query_text> <pretty_print>false</pretty_print> </query>";
const char* const QueryEnvelopeTail = " </env:Body> </env:Envelope>";

// An unsplit "]]>" in the SQL would end the section early. Here the first section ends with "]]"
// and the next begins with ">", which an XML parser joins to the same text again.
std::string QueryCData(const std::string& sql) { return StringReplace(sql, "]]>", "]]]]><![CDATA[>", rfReplaceAll); }

std::string QueryRequest(const std::string& sql)
{
    return std::string(QueryEnvelopeHead) + QueryHead + QueryCData(sql) + QueryTail + QueryEnvelopeTail;
}

namespace {

// Every tag after the declaration: a blank, a tab per level, and two blanks more for the
// envelope and the body.
std::string Tag(int depth, const std::string& text)
{
    // Depth 1 gives a blank, a tab and two blanks; depth 4 a blank and four tabs.
    return " " + std::string(size_t(depth), '\t') + (depth <= 2 ? "  " : "") + text;
}

// The content goes in as it is, so it must already be valid XML text.
std::string Element(const std::string& name, const std::string& content)
{
    return "<" + name + ">" + content + "</" + name + ">";
}

std::string FunctionRequest(const std::string& input, const std::string& ns, const std::string& children)
{
    return "<?xml version=\"1.0\"?>" +
           Tag(1, "<env:Envelope xmlns:env=\"http://www.w3.org/2002/06/soap-envelope \">") +
           Tag(2, "<env:Body>") + Tag(3, "<" + input + " xmlns=\"" + ns + "\">") + children +
           Tag(3, "</" + input + ">") + Tag(2, "</env:Body>") + Tag(1, "</env:Envelope>");
}

} // namespace

// The COMMIT stands inside the block, so each statement is final by itself and a later one that
// fails cannot undo it. WITH_RETURNING is 1 to go with the INTO :1 of the text.
std::string StatementTemplate()
{
    return FunctionRequest(
        "SNUMBER-EXECUTE_IMMEDIATEInput", ExecuteImmediateNamespace,
        Tag(4, Element("P_REQUEST-VARCHAR2-IN", "BEGIN [SQL] RETURNING [RET_FIELD_NAME] INTO :1; COMMIT; END;")) +
            Tag(4, Element("WITH_RETURNING-NUMBER-IN", "1")));
}

std::string PictureTemplate()
{
    std::string children = Tag(4, Element("P_TABLE_NAME-VARCHAR2-IN", "anketa_view")) +
                           Tag(4, Element("P_ID_FIELD_NAME-VARCHAR2-IN", "ANKETA_ID")) +
                           Tag(4, Element("P_RECORD_ID-NUMBER-IN", ":ANKETA_ID")) +
                           Tag(4, Element("P_BLOB_FIELD_NAME-VARCHAR2-IN", ":BLOB_NAME"));
    // Two digits keep any placeholder from being the beginning of another: ":HEX1" would also
    // match the start of ":HEX10".
    for (int k = 1; k <= 50; ++k) {
        const std::string part = Format("HEX%02d", k);
        children += Tag(4, Element("P_" + part + "-VARCHAR2-IN", ":" + part));
    }
    return FunctionRequest("SNUMBER-UPDATE_BLOBInput", UpdateBlobNamespace, children);
}

std::string EscapeXmlText(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the source text, so the "&" of an entity just written is not escaped again.
    // Quotes stay as they are, which suits element content but not attribute values.
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}
