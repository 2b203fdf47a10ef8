#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "HttpServer.h"

// The database server's native web services: the query service at "/orawsv" and the stored functions
// EXECUTE_IMMEDIATE and UPDATE_BLOB of schema KVADU. Each request goes parse, authenticate, dispatch, run,
// answer; every failure becomes an HTTP status or a SOAP fault with the server's error entries.
namespace orawsv {

class Authenticator;
class Database;

// The character set of the answers and of the SQL in requests for a server language
// ("AMERICAN_AMERICA.AL32UTF8" gives "UTF-8", "RUSSIAN_RUSSIA.RU8PC866" gives "IBM866"); none when unknown.
std::optional<std::string> CharsetOfLanguage(std::string_view language);

// Failures on demand, for the workstation's tests: every INSERT statement refused with a server error, or
// answered with a fault of only call-stack entries (ORA-06512) and no key. Nothing is written then.
struct ServiceFaults {
  bool refuseInsert = false;
  bool insertWithoutKey = false;
  int failBlob = 0;  // the n-th UPDATE_BLOB request (counted from 1) is refused; 0: none
};

class SoapService {
 public:
  // Throws std::invalid_argument for a language whose character set is unknown.
  SoapService(Database& database, Authenticator& authenticator, std::string language, ServiceFaults faults = {});

  HttpResponse Handle(const HttpRequest& request);

 private:
  Database& database_;
  Authenticator& authenticator_;
  std::string charset_;
  ServiceFaults faults_;
  std::atomic<int> blobRequests_{0};
};

}  // namespace orawsv
