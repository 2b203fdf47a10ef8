#include "EmulatorFixture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include <curl/curl.h>
#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace orawsv::test {

const char* const kQueryNamespace = "http://xmlns.oracle.com/orawsv";
const char* const kFaultNamespace = "http://xmlns.oracle.com/orawsv/faults";
const char* const kExecuteNamespace = "http://xmlns.oracle.com/orawsv/KVADU/EXECUTE_IMMEDIATE";
const char* const kBlobNamespace = "http://xmlns.oracle.com/orawsv/KVADU/UPDATE_BLOB";
namespace {
const char* const kEnvelopeNamespace = "http://www.w3.org/2002/06/soap-envelope";
// Once for the whole test program, before any thread makes a handle.
const bool curlReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

TempDir::TempDir()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "orawsv-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir()
{
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- requests ---------------------------------------------------------------------------------------------

namespace {

std::string EscapeXml(std::string_view text)
{
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// One blank, a tab per level of depth, two more blanks before the envelope and body tags.
std::string Separator(int depth, bool envelopeOrBody)
{
  return " " + std::string(static_cast<std::size_t>(depth), '\t') + (envelopeOrBody ? "  " : "");
}

std::string Wrapped(const std::string& input, const std::string& inputNamespace, const std::string& children)
{
  return std::string("<?xml version=\"1.0\"?>") + Separator(1, true) + "<env:Envelope xmlns:env=\"" + kEnvelopeNamespace +
         " \">" + Separator(2, true) + "<env:Body>" + Separator(3, false) + "<" + input + " xmlns=\"" + inputNamespace +
         "\">" + children + Separator(3, false) + "</" + input + ">" + Separator(2, true) + "</env:Body>" +
         Separator(1, true) + "</env:Envelope>";
}

std::string Child(const std::string& name, const std::string& content)
{
  return Separator(4, false) + "<" + name + ">" + content + "</" + name + ">";
}

}  // namespace

std::string QueryRequest(std::string_view sql)
{
  std::string text(sql);
  for (std::size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", at + 15))
    text.replace(at, 3, "]]]]><![CDATA[>");
  return std::string("<?xml version=\"1.0\" ?> <env:Envelope xmlns:env=\"") + kEnvelopeNamespace +
         " \"> <env:Body>  <query xmlns=\"" + kQueryNamespace + "\"> <query_text type=\"SQL\"> <![CDATA[" + text +
         " ]]> </query_text> <pretty_print>false</pretty_print> </query> </env:Body> </env:Envelope>";
}

std::string StatementRequest(const std::vector<std::string>& lines, std::string_view returning)
{
  std::string statement;
  for (const std::string& line : lines) statement += line + " ";
  return Wrapped("SNUMBER-EXECUTE_IMMEDIATEInput", kExecuteNamespace,
                 Child("P_REQUEST-VARCHAR2-IN", "BEGIN " + EscapeXml(statement) + " RETURNING " + std::string(returning) +
                                                    " INTO :1; COMMIT; END;") +
                     Child("WITH_RETURNING-NUMBER-IN", "1"));
}

std::string PictureRequest(std::string_view key, std::string_view blobName, const std::vector<std::string>& parts)
{
  std::string children = Child("P_TABLE_NAME-VARCHAR2-IN", "anketa_view") + Child("P_ID_FIELD_NAME-VARCHAR2-IN", "ANKETA_ID") +
                         Child("P_RECORD_ID-NUMBER-IN", EscapeXml(key)) +
                         Child("P_BLOB_FIELD_NAME-VARCHAR2-IN", EscapeXml(blobName));
  const std::size_t count = std::max<std::size_t>(50, parts.size());
  for (std::size_t i = 0; i < count; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "P_HEX%02zu-VARCHAR2-IN", i + 1);
    children += Child(name, i < parts.size() ? parts[i] : "");
  }
  return Wrapped("SNUMBER-UPDATE_BLOBInput", kBlobNamespace, children);
}

std::vector<std::string> HexParts(std::string_view bytes)
{
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < hex.size(); at += 4000) parts.push_back(hex.substr(at, 4000));
  return parts;
}

// ---- the client -------------------------------------------------------------------------------------------

namespace {

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target)
{
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* target)
{
  const std::string line(data, size * count);
  const std::string name = "www-authenticate:";
  std::string lower = line;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind(name, 0) == 0) {
    std::string value = line.substr(name.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    *static_cast<std::string*>(target) = value;
  }
  return size * count;
}

}  // namespace

Reply Send(const Post& post)
{
  Reply reply;
  if (!curlReady) {
    reply.error = "no curl";
    return reply;
  }
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  std::unique_ptr<curl_slist, ListFree> headers;
  auto add = [&](const std::string& header) { headers.reset(curl_slist_append(headers.release(), header.c_str())); };
  add("Content-Type: " + post.contentType);
  add("SOAPAction: " + post.soapAction);
  curl_easy_setopt(curl.get(), CURLOPT_URL, post.url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, post.body.data());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reply.authenticate);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  if (post.sendCredentials) {
    curl_easy_setopt(curl.get(), CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, post.user.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, post.password.c_str());
  }
  if (!post.caFile.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, post.caFile.c_str());
  const CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) {
    reply.error = curl_easy_strerror(rc);
    return reply;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  char* type = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
  reply.contentType = type ? type : "";
  return reply;
}

// ---- answers ----------------------------------------------------------------------------------------------

std::vector<Element> Walk(const std::string& answer, const std::string& xpath, const std::string& ns)
{
  std::vector<Element> elements;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(answer.data(), static_cast<int>(answer.size()), "answer.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!doc) return elements;
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc.get()), xmlXPathFreeContext);
  xmlXPathRegisterNs(context.get(), BAD_CAST "orawsv", BAD_CAST ns.c_str());
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
      xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context.get()), xmlXPathFreeObject);
  if (!result || !result->nodesetval) return elements;
  for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
    const xmlNode* node = result->nodesetval->nodeTab[i];
    if (node->type != XML_ELEMENT_NODE || node->children == nullptr) continue;
    Element element{reinterpret_cast<const char*>(node->name), std::nullopt};
    if (node->children->type != XML_ELEMENT_NODE) {
      std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(node->children), xmlFree);
      element.text = text ? reinterpret_cast<const char*>(text.get()) : "";
    }
    elements.push_back(std::move(element));
  }
  return elements;
}

std::vector<Row> Rows(const std::string& answer)
{
  std::vector<Row> rows;
  for (const Element& e : Walk(answer, "//orawsv:queryOut/orawsv:ROWSET//*", kQueryNamespace)) {
    if (e.name == "ROW")
      rows.emplace_back();
    else if (!rows.empty())
      rows.back()[e.name] = e.text.value_or("");
  }
  return rows;
}

std::vector<std::pair<std::string, std::string>> Faults(const std::string& answer)
{
  std::vector<std::pair<std::string, std::string>> faults;
  for (const Element& e : Walk(answer, "//orawsv:OracleError//*", kFaultNamespace)) {
    if (e.name == "ErrorNumber") faults.emplace_back(e.text.value_or(""), "");
    if (e.name == "Message" && !faults.empty()) faults.back().second = e.text.value_or("");
  }
  return faults;
}

std::optional<std::string> Returned(const std::string& answer, const char* output, const char* ns)
{
  for (const Element& e : Walk(answer, std::string("//orawsv:") + output + "//*", ns))
    if (e.name == "RETURN") return e.text;
  return std::nullopt;
}

std::string Recode(std::string_view text, const char* from, const char* to)
{
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no conversion");
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("text not convertible");
  out.resize(out.size() - outLeft);
  return out;
}

void WriteTestCertificate(const std::string& certificateFile, const std::string& keyFile)
{
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  if (!key || !cert) throw std::runtime_error("cannot make a test key");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, BAD_CAST "127.0.0.1", -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("cannot sign the test certificate");
  std::unique_ptr<FILE, decltype(&std::fclose)> certOut(std::fopen(certificateFile.c_str(), "wb"), std::fclose);
  std::unique_ptr<FILE, decltype(&std::fclose)> keyOut(std::fopen(keyFile.c_str(), "wb"), std::fclose);
  if (!certOut || !keyOut || PEM_write_X509(certOut.get(), cert.get()) != 1 ||
      PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw std::runtime_error("cannot write the test certificate");
}

// ---- the fixture ------------------------------------------------------------------------------------------

void EmulatorTest::SetUp()
{
  options_.host = "127.0.0.1";
  options_.port = 0;
  options_.databasePath = dir_.File("kvadu.db");
  options_.demo = true;
  options_.demoHashIterations = 1000;  // the real strength makes every test slow
  options_.log = [this](const std::string& line) {
    std::lock_guard lock(logMutex_);
    log_.push_back(line);
  };
  Configure(options_);
  emulator_ = std::make_unique<Emulator>(options_);
  emulator_->Start();
}

void EmulatorTest::TearDown()
{
  if (emulator_) emulator_->Stop();
  emulator_.reset();
}

std::string EmulatorTest::Url(std::string_view path) const
{
  const std::string address = emulator_->ServiceAddress();
  return address.substr(0, address.size() - std::string_view("/orawsv").size()) + std::string(path);
}

Reply EmulatorTest::PostBody(std::string_view path, const std::string& body)
{
  Post post;
  post.url = Url(path);
  post.body = body;
  post.caFile = caFile_;
  return Send(post);
}

Reply EmulatorTest::Query(std::string_view sql)
{
  Post post;
  post.url = Url();
  post.body = QueryRequest(sql);
  post.soapAction = "\"SQL query\"";
  post.caFile = caFile_;
  return Send(post);
}

Reply EmulatorTest::Statement(const std::vector<std::string>& lines)
{
  return PostBody("/orawsv/KVADU/EXECUTE_IMMEDIATE", StatementRequest(lines));
}

Reply EmulatorTest::Picture(std::string_view key, std::string_view blobName, const std::vector<std::string>& parts)
{
  return PostBody("/orawsv/KVADU/UPDATE_BLOB", PictureRequest(key, blobName, parts));
}

std::vector<std::string> EmulatorTest::LogLines()
{
  std::lock_guard lock(logMutex_);
  return log_;
}

}  // namespace orawsv::test
