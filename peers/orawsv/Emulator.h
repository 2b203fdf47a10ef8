#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "HttpServer.h"
#include "SoapService.h"

// The whole emulator: database, accounts, web services and the HTTP(S) listener, as the command line
// starts it and as tests start it on a free port.
namespace orawsv {

struct EmulatorOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 4000;  // 0 picks a free port
  std::string databasePath;
  bool demo = false;  // fill a new database with the demo data and the demo account
  std::string language = "AMERICAN_AMERICA.AL32UTF8";
  std::string schema = "KVADU";
  std::string tlsCertificate;
  std::string tlsKey;
  HttpLimits limits;
  std::chrono::milliseconds statementTimeout{10000};
  int demoHashIterations = 0;  // 0: the default strength
  ServiceFaults faults;        // failures on demand, for tests
  std::function<void(const std::string&)> log;
};

class Emulator {
 public:
  // Opens (or creates) the database and checks the options. Throws std::runtime_error.
  explicit Emulator(EmulatorOptions options);
  ~Emulator();

  void Start();
  void Stop();
  std::uint16_t Port() const;
  // "http://127.0.0.1:4000/orawsv" or the https form.
  std::string ServiceAddress() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Adds an account to the database or gives it a new password. Answers true for a new account.
bool AddAccount(const std::string& databasePath, const std::string& name, const std::string& password,
                int hashIterations = 0);

}  // namespace orawsv
