/*
 * Answers one HTTP request for three SOAP services: a query, a DML statement or block, and an
 * image write. Handle first checks the login, then path, method and content type, and refuses with
 * plain text; from there on an OraError becomes a SOAP fault with status 500. ReadEnvelope parses
 * the body and leaves the single payload element in an Envelope, whose namespace the answer
 * reuses. The payload's values go to the Database, and the result is written as UTF-8 XML and
 * converted last if the server's charset is another one. The charset, the test faults and the
 * count of image requests are shared by successive requests.
 */
#include "SoapService.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/crypto.h>

#include "Accounts.h"
#include "Database.h"
#include "OraError.h"
#include "TextCodec.h"

namespace orawsv {
namespace {

// These three are the accepted envelope namespaces. They are compared after trimming, and
// kEnvelope11 also selects the older fault layout in FaultAnswer.
constexpr const char* kEnvelope2002 = "http://www.w3.org/2002/06/soap-envelope";
constexpr const char* kEnvelope2003 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kEnvelope11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kQueryNamespace = "http://xmlns.oracle.com/orawsv";
constexpr const char* kFaultNamespace = "http://xmlns.oracle.com/orawsv/faults";
constexpr const char* kExecuteNamespace = "http://xmlns.oracle.com/orawsv/KVADU/EXECUTE_IMMEDIATE";
constexpr const char* kBlobNamespace = "http://xmlns.oracle.com/orawsv/KVADU/UPDATE_BLOB";

// A PL/SQL VARCHAR2 parameter holds at most this many bytes.
constexpr std::size_t kMaxVarchar2 = 32767;
// Parts are numbered from 1 to this value. With kMaxVarchar2 for each part, one request carries at
// most 50 * 32767 = 1638350 hex characters.
constexpr int kBlobParts = 50;

// None stands for a path that matches no service. It is kept as a value, not raised as an error,
// so that the login is checked before the 404 is given.
enum class Service { None, Query, ExecuteImmediate, UpdateBlob };

// libxml2 allocates these objects itself, so a plain delete would be wrong for them. Freeing the
// parser context does not free the document it produced; the two have separate owners.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ParserFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
// xmlFree is a function pointer variable in libxml2, not a function, so it is wrapped in a type
// that unique_ptr can use.
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
// A string that libxml2 made, freed by libxml2.
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

// Only a null pointer gives the fallback. An attribute that is present but empty yields an empty
// string, so type="" on query_text does not count as the default "SQL".
std::string TextOf(const XmlText& text, const char* otherwise)
{
  return text ? reinterpret_cast<const char*>(text.get()) : otherwise;
}

// The match is exact and case-sensitive. Only the query service accepts a trailing slash;
// "/orawsv/KVADU/UPDATE_BLOB/" gives None.
Service ServiceOf(const std::string& path)
{
  if (path == "/orawsv" || path == "/orawsv/") return Service::Query;
  if (path == "/orawsv/KVADU/EXECUTE_IMMEDIATE") return Service::ExecuteImmediate;
  if (path == "/orawsv/KVADU/UPDATE_BLOB") return Service::UpdateBlob;
  return Service::None;
}

// These names appear in the log note only, where an unknown path shows as "-".
const char* NameOf(Service service)
{
  switch (service) {
    case Service::Query: return "query";
    case Service::ExecuteImmediate: return "EXECUTE_IMMEDIATE";
    case Service::UpdateBlob: return "UPDATE_BLOB";
    case Service::None: break;
  }
  return "-";
}

// ---- reading the envelope --------------------------------------------------------------------------------

std::string LocalName(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// An element without a namespace gives an empty string, which equals none of the constants above.
std::string NamespaceOf(const xmlNode* node)
{
  // The workstation writes the envelope namespace with a blank after it; the name is the same.
  return node->ns && node->ns->href ? Trim(reinterpret_cast<const char*>(node->ns->href)) : std::string();
}

// xmlNodeGetContent joins the text of all descendants with entities already resolved. Parameters
// therefore refuses nested elements before it calls this.
std::string ContentOf(const xmlNode* node)
{
  return TextOf(XmlText(xmlNodeGetContent(node)), "");
}

// Skips the blanks, comments and processing instructions between elements, so an indented request
// reads like a compact one. The pointers belong to the document and are valid only while it lives.
std::vector<xmlNode*> ChildElements(const xmlNode* node)
{
  std::vector<xmlNode*> children;
  for (xmlNode* child = node->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE) children.push_back(child);
  return children;
}

// Returns the error so that the caller writes the throw itself and the end of the path is visible
// there. The parent is a path for the message, such as "/Envelope/Body".
OraError Unexpected(const xmlNode* node, const std::string& parent)
{
  return OraError("ORA-30937", "No schema definition for '" + LocalName(node) + "' (namespace '" + NamespaceOf(node) +
                                   "') in parent '" + parent + "'");
}

// Used for a missing or repeated parameter. An unknown parameter name is reported by Unexpected
// instead.
OraError WrongArguments(const char* function)
{
  return OraError("ORA-06550", std::string("line 1, column 7: PLS-00306: wrong number or types of arguments in call to '") +
                                   function + "'");
}

// The statement inserts a row: its first word after an optional BEGIN is INSERT.
bool IsInsert(const std::string& statement)
{
  // Only the first statement of a block counts: "BEGIN INSERT ..." is an insert, while "BEGIN
  // UPDATE ...; INSERT ..." is not. The result decides only whether the test faults for inserts
  // apply.
  std::string text = Trim(statement);
  if (StartsWithNoCase(text, "BEGIN")) text = Trim(text.substr(5));
  return StartsWithNoCase(text, "INSERT");
}

bool IsEnvelopeNamespace(const std::string& ns) { return ns == kEnvelope2002 || ns == kEnvelope2003 || ns == kEnvelope11; }

// The payload points into doc, so it must not be used after the Envelope is gone. If reading fails
// before the root is recognised, ns keeps its default and the fault goes out in that envelope.
struct Envelope {
  std::unique_ptr<xmlDoc, DocFree> doc;
  std::string ns = kEnvelope2002;  // answers go in the envelope of the request
  xmlNode* payload = nullptr;
};

// Fills envelope.ns as soon as it is known, so that a fault about the rest goes in the right envelope.
void ReadEnvelope(const std::string& body, const std::string& charset, Envelope& envelope)
{
  // This looks at the raw bytes so that a declaration is refused before its entities reach the
  // parser. A body in UTF-16 has zero bytes between the letters and passes here, which is why the
  // parsed document is checked again below.
  if (body.find("<!DOCTYPE") != std::string::npos)
    throw OraError("ORA-31011", "XML parsing failed: document type declarations are not accepted");
  std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
  if (!parser) throw std::runtime_error("out of memory for the XML parser");
  // With a null encoding libxml2 follows the byte order mark or the XML declaration; a named one
  // overrides the declaration. NONET forbids network access while parsing, and the other two flags
  // stop messages on stderr but still leave the last error in the context.
  envelope.doc.reset(xmlCtxtReadMemory(parser.get(), body.data(), static_cast<int>(body.size()), "request.xml",
                                       charset == "UTF-8" ? nullptr : charset.c_str(),
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // The message belongs to the parser context, which must still exist here. It usually ends with a
  // line break, which Trim removes.
  if (!envelope.doc) {
    const char* message = parser->lastError.message;
    throw OraError("ORA-31011", "XML parsing failed: " + (message ? Trim(message) : std::string("empty document")));
  }
  if (envelope.doc->intSubset != nullptr)
    throw OraError("ORA-31011", "XML parsing failed: document type declarations are not accepted");

  xmlNode* root = xmlDocGetRootElement(envelope.doc.get());
  if (root == nullptr) throw OraError("ORA-31011", "XML parsing failed: no root element");
  // The prefix plays no part; only local name and namespace are compared. A refusal here still
  // uses the default envelope, because ns is set on the next line.
  if (LocalName(root) != "Envelope" || !IsEnvelopeNamespace(NamespaceOf(root))) throw Unexpected(root, "/");
  envelope.ns = NamespaceOf(root);

  xmlNode* bodyElement = nullptr;
  // Headers are accepted only before the Body and their content is ignored. The order Header, Body
  // passes; Body, Header fails at the Header, and a second Body fails as well.
  for (xmlNode* child : ChildElements(root)) {
    const bool sameNamespace = NamespaceOf(child) == envelope.ns;
    if (sameNamespace && LocalName(child) == "Header" && bodyElement == nullptr) continue;
    if (!sameNamespace || LocalName(child) != "Body" || bodyElement != nullptr) throw Unexpected(child, "/Envelope");
    bodyElement = child;
  }
  if (bodyElement == nullptr) throw OraError("ORA-19202", "Error occurred in XML processing: the envelope has no Body");
  const std::vector<xmlNode*> payloads = ChildElements(bodyElement);
  if (payloads.empty()) throw OraError("ORA-19202", "Error occurred in XML processing: the Body is empty");
  // The second element is the one reported, since a single payload would have been accepted.
  if (payloads.size() > 1) throw Unexpected(payloads[1], "/Envelope/Body");
  envelope.payload = payloads[0];
}

// The parameters of a stored function call: element name to text, each at most once and without elements inside.
std::map<std::string, std::string> Parameters(const xmlNode* input, const std::string& path,
                                              bool (*known)(const std::string&), const char* function)
{
  // The values are copies and do not depend on the document. A parameter must share the namespace
  // of the input element, and a repeated name raises an error rather than replacing the first
  // value.
  std::map<std::string, std::string> values;
  for (const xmlNode* child : ChildElements(input)) {
    const std::string name = LocalName(child);
    if (!known(name) || NamespaceOf(child) != NamespaceOf(input)) throw Unexpected(child, path);
    if (!ChildElements(child).empty()) throw Unexpected(ChildElements(child)[0], path + "/" + name);
    if (!values.emplace(name, ContentOf(child)).second) throw WrongArguments(function);
  }
  return values;
}

// The number has two digits: part 1 gives "P_HEX01-VARCHAR2-IN" and part 50 gives
// "P_HEX50-VARCHAR2-IN". The 19 characters and the terminator fit the buffer.
std::string HexPartName(int part)
{
  char name[32];
  std::snprintf(name, sizeof name, "P_HEX%02d-VARCHAR2-IN", part);
  return name;
}

// Handle relies on this list having exactly two names when it checks the number of parameters. A
// third name here needs a change there too.
bool IsExecuteParameter(const std::string& name)
{
  return name == "P_REQUEST-VARCHAR2-IN" || name == "WITH_RETURNING-NUMBER-IN";
}

// Names must match in full, so "P_HEX1-VARCHAR2-IN", part 00 and part 51 are unknown and end in
// Unexpected.
bool IsBlobParameter(const std::string& name)
{
  if (name == "P_TABLE_NAME-VARCHAR2-IN" || name == "P_ID_FIELD_NAME-VARCHAR2-IN" || name == "P_RECORD_ID-NUMBER-IN" ||
      name == "P_BLOB_FIELD_NAME-VARCHAR2-IN")
    return true;
  for (int part = 1; part <= kBlobParts; ++part)
    if (name == HexPartName(part)) return true;
  return false;
}

// ---- answers ---------------------------------------------------------------------------------------------

std::string Text(std::string_view value) { return XmlEscape(SanitizeUtf8(value)); }

// The declaration names no encoding because the text may be converted afterwards; the Content-Type
// header carries the charset. The namespace needs no escaping, as it is the default or one that
// ReadEnvelope has matched against the constants.
std::string EnvelopeStart(const std::string& ns)
{
  return "<?xml version=\"1.0\" ?><soap:Envelope xmlns:soap=\"" + ns + "\"><soap:Body>";
}

const char* const kEnvelopeEnd = "</soap:Body></soap:Envelope>";

std::string InEnvelope(const std::string& ns, const std::string& inner) { return EnvelopeStart(ns) + inner + kEnvelopeEnd; }

// The whole answer, written once into one text; each row is let go as soon as it is written.
std::string QueryAnswer(const std::string& ns, QueryResult& result)
{
  // Names are converted once per column and then used by position, so a row must not have more
  // values than there are columns. The result is emptied on the way and cannot be used afterwards.
  std::vector<std::string> names;
  for (const std::string& column : result.columns) names.push_back(XmlNameOfColumn(column));
  std::size_t size = 256;
  for (const auto& row : result.rows) {
    // The two ROW tags take 5 + 6 = 11 characters. A value adds its own length, its name twice and
    // 5 characters of brackets and slash: "42" in column ID takes 2 + 4 + 5 = 11.
    size += 11;
    for (std::size_t i = 0; i < row.size(); ++i)
      if (row[i]) size += row[i]->size() + 2 * names[i].size() + 5;
  }
  std::string out;
  // The extra sixteenth leaves room for escaped characters. A low estimate costs only a
  // reallocation, not a wrong answer.
  out.reserve(size + size / 16);
  out += EnvelopeStart(ns);
  out += std::string("<queryOut xmlns=\"") + kQueryNamespace + "\"><ROWSET>";
  for (auto& row : result.rows) {
    out += "<ROW>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (!row[i]) continue;  // the server leaves a null column out
      out += "<" + names[i] + ">" + Text(*row[i]) + "</" + names[i] + ">";
    }
    out += "</ROW>";
    // Swapping with an empty row releases its storage, whereas clear() may keep the capacity.
    // Memory for the rows thus shrinks while the text grows.
    decltype(result.rows)::value_type().swap(row);
  }
  result.rows.clear();
  out += "</ROWSET></queryOut>";
  return out + kEnvelopeEnd;
}

std::string ReturnAnswer(const char* element, const char* ns, const std::optional<std::string>& value)
{
  // No value gives a self-closed RETURN element, while an empty string gives an opening and a
  // closing tag.
  return std::string("<") + element + " xmlns=\"" + ns + "\">" + (value ? "<RETURN>" + Text(*value) + "</RETURN>" : "<RETURN/>") +
         "</" + element + ">";
}

std::string FaultAnswer(const std::string& ns, const OraError& error)
{
  // The entries keep their order, so the main error comes first and the stack lines follow. The
  // soap prefix used below is declared by EnvelopeStart, so the result must be wrapped by
  // InEnvelope.
  std::string details = std::string("<OracleErrors xmlns=\"") + kFaultNamespace + "\">";
  for (const OraErrorEntry& entry : error.Entries())
    details += "<OracleError><ErrorNumber>" + Text(entry.number) + "</ErrorNumber><Message>" + Text(entry.message) +
               "</Message></OracleError>";
  details += "</OracleErrors>";
  // SOAP 1.1 has unqualified faultcode, faultstring and detail; the later envelopes use qualified
  // Code, Reason and Detail.
  if (ns == kEnvelope11)
    return "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Error processing input</faultstring><detail>" +
           details + "</detail></soap:Fault>";
  return "<soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code><soap:Reason><soap:Text "
         "xml:lang=\"en\">Error processing input</soap:Text></soap:Reason><soap:Detail>" +
         details + "</soap:Detail></soap:Fault>";
}

// Meant for refusals made before the envelope is read. The note goes to the log and not to the
// client.
HttpResponse PlainAnswer(int status, std::string text, std::string note)
{
  HttpResponse response;
  response.status = status;
  response.body = std::move(text) + "\n";
  response.logNote = std::move(note);
  return response;
}

bool IsXmlContentType(const std::string* header)
{
  if (header == nullptr) return false;
  // Cuts the parameters off: "text/xml; charset=UTF-8" is compared as "text/xml". Without a
  // semicolon the whole header is taken. A charset given here is not used; the body is read by the
  // server's own setting.
  const std::string type = Trim(std::string_view(*header).substr(0, header->find(';')));
  return EqualsNoCase(type, "text/xml") || EqualsNoCase(type, "application/soap+xml");
}

// "Basic" credentials, checked. The clear text is wiped after the check.
Authenticator::Outcome Authenticate(const HttpRequest& request, Authenticator& authenticator)
{
  const std::string* header = request.Header("authorization");
  // Without usable credentials a default Outcome is returned and Check is not called. Handle lets
  // only Accepted through, so the default verdict must be a different one.
  if (header == nullptr || !StartsWithNoCase(*header, "Basic ")) return {};
  std::string credentials;
  if (!Base64Decode(std::string_view(*header).substr(6), credentials)) return {};
  Authenticator::Outcome outcome;
  // The first colon separates the two parts, so a password may contain colons: "anna:a:b" is the
  // account "anna" with the password "a:b".
  const std::size_t colon = credentials.find(':');
  try {
    if (colon != std::string::npos)
      outcome = authenticator.Check(std::string_view(credentials).substr(0, colon),
                                    std::string_view(credentials).substr(colon + 1), request.peer);
  } catch (...) {
    // The wipe must also happen when Check throws, before the string releases its memory.
    // OPENSSL_cleanse is used because a plain memset before destruction may be optimised away.
    OPENSSL_cleanse(credentials.data(), credentials.size());
    throw;
  }
  OPENSSL_cleanse(credentials.data(), credentials.size());
  return outcome;
}

// The server's own words for a refused login, with the challenge that asks for credentials again.
HttpResponse LoginRefused(const Authenticator::Outcome& outcome)
{
  // Only a locked account gets its own text and a Retry-After. A missing header, bad Base64 and a
  // wrong password look the same to the client.
  const bool locked = outcome.verdict == Authenticator::Verdict::Locked;
  HttpResponse response = PlainAnswer(401, locked ? "ORA-28000: the account is locked" : "ORA-01017: invalid username/password; logon denied",
                                      locked ? "login refused: locked for " + std::to_string(outcome.wait.count()) + " s" : "login refused");
  response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"XDB\"");
  if (locked) response.headers.emplace_back("Retry-After", std::to_string(outcome.wait.count()));
  return response;
}

// xmlInitParser acts on the whole process, so it runs once however many services are constructed.
std::once_flag xmlInitialised;

}  // namespace

std::optional<std::string> CharsetOfLanguage(std::string_view language)
{
  // Expects a language, a territory and a charset: "AMERICAN_AMERICA.AL32UTF8" gives "UTF-8", and
  // "RUSSIAN_RUSSIA.RU8PC866" gives "IBM866". A bare "AL32UTF8" has no dot and gives nothing,
  // which the constructor turns into an exception.
  const std::size_t dot = language.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || language.find('_') == std::string_view::npos) return std::nullopt;
  const std::string charset = UpperAscii(language.substr(dot + 1));
  if (charset == "AL32UTF8" || charset == "UTF8") return "UTF-8";
  if (charset == "RU8PC866") return "IBM866";
  return std::nullopt;
}

SoapService::SoapService(Database& database, Authenticator& authenticator, std::string language, ServiceFaults faults)
    : database_(database), authenticator_(authenticator), faults_(faults)
{
  const auto charset = CharsetOfLanguage(language);
  if (!charset) throw std::invalid_argument("unknown server language " + language);
  charset_ = *charset;
  std::call_once(xmlInitialised, [] { xmlInitParser(); });
}

HttpResponse SoapService::Handle(const HttpRequest& request)
{
  const Service service = ServiceOf(request.path);
  // The login comes before the path is judged, so a caller without valid credentials gets 401 for
  // unknown paths too.
  const Authenticator::Outcome login = Authenticate(request, authenticator_);
  if (login.verdict != Authenticator::Verdict::Accepted) return LoginRefused(login);
  const std::string note = std::string(NameOf(service)) + " user=" + login.account;
  if (service == Service::None) return PlainAnswer(404, "no such service: " + request.path, note);
  if (request.method != "POST") {
    HttpResponse response = PlainAnswer(405, "the services answer POST requests", note);
    response.headers.emplace_back("Allow", "POST");
    return response;
  }
  if (!IsXmlContentType(request.Header("content-type")))
    return PlainAnswer(415, "the request must be sent as Content-Type: text/xml", note);

  // Declared outside the try block because the handler below needs its namespace for the fault.
  Envelope envelope;
  std::string answer;
  std::string body;  // a query's answer comes already in its envelope
  // The QueryResult ends with its case block, but this handle moves on into the response, so what
  // it holds lives as long as the response does.
  std::shared_ptr<const void> answerMemory;
  int status = 200;
  std::string outcome;
  try {
    ReadEnvelope(request.body, charset_, envelope);
    const xmlNode* input = envelope.payload;
    switch (service) {
      case Service::Query: {
        if (LocalName(input) != "query" || NamespaceOf(input) != kQueryNamespace) throw Unexpected(input, "/Envelope/Body");
        const xmlNode* text = nullptr;
        for (const xmlNode* child : ChildElements(input)) {
          const std::string name = LocalName(child);
          // A second query_text falls to the other branch and is refused there. pretty_print is
          // accepted and ignored.
          if (name == "query_text" && text == nullptr) {
            text = child;
            const std::string typeText = TextOf(XmlText(xmlGetProp(child, reinterpret_cast<const xmlChar*>("type"))), "SQL");
            if (!EqualsNoCase(typeText, "SQL")) throw OraError("ORA-03001", "unimplemented feature");
          } else if (name != "pretty_print") {
            throw Unexpected(child, "/Envelope/Body/query");
          }
        }
        if (text == nullptr) throw OraError("ORA-19202", "Error occurred in XML processing: query_text is missing");
        QueryResult result = database_.Query(Trim(ContentOf(text)), login.account);
        answerMemory = result.memory;
        body = QueryAnswer(envelope.ns, result);
        break;
      }
      case Service::ExecuteImmediate: {
        if (LocalName(input) != "SNUMBER-EXECUTE_IMMEDIATEInput" || NamespaceOf(input) != kExecuteNamespace)
          throw Unexpected(input, "/Envelope/Body");
        const auto parameters = Parameters(input, "/Envelope/Body/SNUMBER-EXECUTE_IMMEDIATEInput", IsExecuteParameter,
                                           "EXECUTE_IMMEDIATE");
        // Unknown and repeated names have already been refused, so two entries mean that both
        // parameters are present and at() below cannot fail.
        if (parameters.size() != 2) throw WrongArguments("EXECUTE_IMMEDIATE");
        const std::string& statement = parameters.at("P_REQUEST-VARCHAR2-IN");
        const std::string returning = Trim(parameters.at("WITH_RETURNING-NUMBER-IN"));
        // libxml2 hands out UTF-8, so the limit counts UTF-8 bytes: a Cyrillic letter takes two,
        // even if the request came in IBM866.
        if (statement.size() > kMaxVarchar2)
          throw OraError("ORA-06502", "PL/SQL: numeric or value error: character string buffer too small");
        if (!returning.empty() && returning.find_first_not_of("0123456789") != std::string::npos)
          throw OraError("ORA-06502", "PL/SQL: numeric or value error: character to number conversion error");
        // The digits are examined as text, so a long number cannot overflow. Empty, "0" and "000"
        // mean no returning; "1" and "10" mean returning; "-1" was refused above.
        const bool withReturning = !returning.empty() && returning.find_first_not_of('0') != std::string::npos;
        // The test faults strike before the database is called, so nothing is written. If both are
        // set, refuseInsert wins.
        if (IsInsert(statement)) {
          if (faults_.refuseInsert)
            throw OraError(std::vector<OraErrorEntry>{{"ORA-20001", "Запись анкеты отклонена сервером (тестовый отказ)"},
                            {"ORA-06512", "at \"KVADU.ANKETA_VIEW_INSERT\", line 3"}});
          if (faults_.insertWithoutKey)
            throw OraError(std::vector<OraErrorEntry>{{"ORA-06512", "at line 1"}, {"ORA-06512", "at \"KVADU.EXECUTE_IMMEDIATE\", line 8"}});
        }
        try {
          answer = ReturnAnswer("EXECUTE_IMMEDIATEOutput", kExecuteNamespace,
                                database_.ExecuteImmediate(statement, withReturning, login.account));
        } catch (OraError& e) {
          // Stack lines are added from the inside out, so the line of the block precedes that of
          // the procedure. The error is caught by reference and rethrown with a bare throw, so the
          // outer handler sees the added lines.
          if (StartsWithNoCase(Trim(statement), "BEGIN")) e.AddStackLine("at line 1");
          e.AddStackLine("at \"KVADU.EXECUTE_IMMEDIATE\", line 8");
          throw;
        }
        break;
      }
      case Service::UpdateBlob: {
        if (LocalName(input) != "SNUMBER-UPDATE_BLOBInput" || NamespaceOf(input) != kBlobNamespace)
          throw Unexpected(input, "/Envelope/Body");
        const auto parameters = Parameters(input, "/Envelope/Body/SNUMBER-UPDATE_BLOBInput", IsBlobParameter, "UPDATE_BLOB");
        // Only these four are required. Hex parts may be absent, and with none of them update.hex
        // stays empty.
        for (const char* required : {"P_TABLE_NAME-VARCHAR2-IN", "P_ID_FIELD_NAME-VARCHAR2-IN", "P_RECORD_ID-NUMBER-IN",
                                     "P_BLOB_FIELD_NAME-VARCHAR2-IN"})
          if (parameters.count(required) == 0) throw WrongArguments("UPDATE_BLOB");
        // The count runs across requests and includes only calls that passed the parameter checks.
        // With failBlob = 3 the third such call fails and the fourth goes through again.
        if (++blobRequests_ == faults_.failBlob)
          throw OraError(std::vector<OraErrorEntry>{{"ORA-20002", "Изображение не записано сервером (тестовый отказ)"},
                          {"ORA-06512", "at \"KVADU.UPDATE_BLOB\", line 12"}});
        BlobUpdate update;
        update.table = parameters.at("P_TABLE_NAME-VARCHAR2-IN");
        update.idColumn = parameters.at("P_ID_FIELD_NAME-VARCHAR2-IN");
        update.recordId = parameters.at("P_RECORD_ID-NUMBER-IN");
        update.blobColumn = parameters.at("P_BLOB_FIELD_NAME-VARCHAR2-IN");
        // Parts are joined by number, not by their order in the request. A gap is closed: parts 01
        // and 03 become neighbours. The length limit applies to a single trimmed part, not to the
        // sum.
        for (int part = 1; part <= kBlobParts; ++part) {
          const auto it = parameters.find(HexPartName(part));
          if (it == parameters.end()) continue;
          const std::string hex = Trim(it->second);
          if (hex.size() > kMaxVarchar2)
            throw OraError("ORA-06502", "PL/SQL: numeric or value error: character string buffer too small");
          update.hex += hex;
        }
        try {
          const int written = database_.UpdateBlob(update);
          answer = ReturnAnswer("UPDATE_BLOBOutput", kBlobNamespace, std::to_string(written));
          // A nonzero result is not a fault: the client gets status 200 with the number in RETURN,
          // and only the log note says more.
          if (written != 0) outcome = " no such row";
        } catch (OraError& e) {
          e.AddStackLine("at \"KVADU.UPDATE_BLOB\", line 12");
          throw;
        }
        break;
      }
      case Service::None: break;
    }
  } catch (const OraError& e) {
    // Only OraError becomes a SOAP fault; other exceptions leave Handle. The query's body is
    // assigned as its last step, so it is still empty here and the fault is what gets sent.
    status = 500;
    answer = FaultAnswer(envelope.ns, e);
    outcome = " " + e.Number();
  }

  HttpResponse response;
  response.status = status;
  response.body = body.empty() ? InEnvelope(envelope.ns, answer) : std::move(body);
  // The finished text is converted in one go, markup included. TRANSLIT asks for a similar
  // character where the target charset lacks one.
  if (charset_ != "UTF-8") response.body = ConvertEncoding(response.body, "UTF-8", (charset_ + "//TRANSLIT").c_str());
  response.hold = std::move(answerMemory);
  response.contentType = "text/xml; charset=" + charset_;
  response.logNote = note + outcome;
  return response;
}

}  // namespace orawsv
