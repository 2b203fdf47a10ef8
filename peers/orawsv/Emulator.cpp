#include "Emulator.h"

#include <mutex>
#include <stdexcept>

#include "Accounts.h"
#include "Database.h"
#include "SoapService.h"

namespace orawsv {
namespace {

// Account names go into the log and into answers of SYS_CONTEXT; keep them plain.
void CheckAccountName(const std::string& name)
{
  if (name.empty() || name.size() > 30) throw std::runtime_error("an account name has 1 to 30 characters");
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
      throw std::runtime_error("an account name holds only letters, digits, '_', '.' and '-'");
}

DatabaseSettings SettingsOf(const EmulatorOptions& options)
{
  DatabaseSettings settings;
  settings.path = options.databasePath;
  settings.schema = options.schema;
  settings.language = options.language;
  settings.statementTimeout = options.statementTimeout;
  return settings;
}

}  // namespace

struct Emulator::Impl {
  EmulatorOptions options;
  std::unique_ptr<Database> database;
  std::unique_ptr<Authenticator> authenticator;
  std::unique_ptr<SoapService> service;
  std::unique_ptr<HttpServer> server;
};

Emulator::Emulator(EmulatorOptions options) : impl_(std::make_unique<Impl>())
{
  if (options.databasePath.empty()) throw std::runtime_error("no database file given");
  if (!CharsetOfLanguage(options.language)) throw std::runtime_error("unknown server language " + options.language);
  if (options.tlsCertificate.empty() != options.tlsKey.empty())
    throw std::runtime_error("HTTPS needs both a certificate and a key");
  impl_->options = std::move(options);
  const EmulatorOptions& o = impl_->options;

  impl_->database = std::make_unique<Database>(SettingsOf(o));
  if (o.demo) {
    if (impl_->database->IsNew()) {
      impl_->database->FillDemoData();
      impl_->database->StorePasswordHash("demo", o.demoHashIterations > 0 ? HashPassword("demo", o.demoHashIterations)
                                                                           : HashPassword("demo"));
      if (o.log) o.log("demo data and the demo account \"demo\" added (demo data only, see README)");
    } else if (o.log) {
      o.log("the database exists already: no demo data added");
    }
  }
  impl_->authenticator = std::make_unique<Authenticator>(*impl_->database);
  impl_->service = std::make_unique<SoapService>(*impl_->database, *impl_->authenticator, o.language, o.faults);
  SoapService* service = impl_->service.get();
  impl_->server = std::make_unique<HttpServer>(
      o.host, o.port, o.limits, [service](const HttpRequest& request) { return service->Handle(request); }, o.log);
  if (!o.tlsCertificate.empty()) impl_->server->EnableTls(o.tlsCertificate, o.tlsKey);
}

Emulator::~Emulator()
{
  if (impl_ && impl_->server) impl_->server->Stop();
}

void Emulator::Start() { impl_->server->Start(); }

void Emulator::Stop() { impl_->server->Stop(); }

std::uint16_t Emulator::Port() const { return impl_->server->Port(); }

std::string Emulator::ServiceAddress() const
{
  const EmulatorOptions& o = impl_->options;
  const bool v6 = o.host.find(':') != std::string::npos;
  return std::string(o.tlsCertificate.empty() ? "http://" : "https://") + (v6 ? "[" + o.host + "]" : o.host) + ":" +
         std::to_string(Port()) + "/orawsv";
}

bool AddAccount(const std::string& databasePath, const std::string& name, const std::string& password, int hashIterations)
{
  CheckAccountName(name);
  if (password.empty()) throw std::runtime_error("the password is empty");
  DatabaseSettings settings;
  settings.path = databasePath;
  Database database(settings);
  return database.StorePasswordHash(name, hashIterations > 0 ? HashPassword(password, hashIterations) : HashPassword(password));
}

}  // namespace orawsv
