#pragma once
// What crosses the wire to the database web services: the service addresses and the proxy
// choice, the texts of the query request and of the statement and picture templates, and the
// XPath expressions of the answers the program reads.

#include <string>

struct TServerSettings;

// The namespaces of the envelope, the query service, its faults and the two stored functions.
extern const char* const EnvelopeNamespace;
extern const char* const QueryNamespace;
extern const char* const FaultsNamespace;
extern const char* const ExecuteImmediateNamespace;
extern const char* const UpdateBlobNamespace;

// An answer's XPath expression and its prefix binding, for WalkAnswer.
struct TAnswerPath {
    const char* xpath;
    std::string namespaces;
};
extern const TAnswerPath QueryResultPath;
extern const TAnswerPath FaultPath;
extern const TAnswerPath StatementResultPath;
extern const TAnswerPath PictureResultPath;

// "https://" when the port is exactly "443", else "http://", none when the address has a scheme;
// then the address, ":" and the port when there is one, and "/orawsv".
std::string BaseServiceAddress(const std::string& ip, const std::string& port);
std::string QueryServiceAddress(const TServerSettings& settings);
std::string StatementServiceAddress(const TServerSettings& settings);
std::string PictureServiceAddress(const TServerSettings& settings);

// The proxy and bypass list the HTTP layer gets for the chosen proxy mode.
struct TProxySettings {
    std::string Proxy;
    std::string ByPass;
};
TProxySettings ProxySettingsOf(const TServerSettings& settings);

// The four fixed pieces of a query request; the SQL text goes between the second and third.
extern const char* const QueryEnvelopeHead;
extern const char* const QueryHead;
extern const char* const QueryTail;
extern const char* const QueryEnvelopeTail;
// The SQL text as it stands in the CDATA section: every "]]>" split over two sections.
std::string QueryCData(const std::string& sql);
std::string QueryRequest(const std::string& sql);

// The templates of the server dataset: "[SQL]", "[RET_FIELD_NAME]", and ":ANKETA_ID",
// ":BLOB_NAME", ":HEX01" ... ":HEX50".
std::string StatementTemplate();
std::string PictureTemplate();

// "&", "<" and ">" as entities.
std::string EscapeXmlText(const std::string& text);
