// The emulator's SOAP services: any request body is answered with a status or a fault, on a
// database of the demo schema. The body's payload chooses the service it is posted to.
#include <memory>

#include "Accounts.h"
#include "Database.h"
#include "FuzzSupport.h"
#include "SoapService.h"
#include "TextCodec.h"

namespace {
struct TEmulator {
    std::unique_ptr<orawsv::Database> database;
    std::unique_ptr<orawsv::Authenticator> authenticator;
    std::unique_ptr<orawsv::SoapService> utf8;
    std::unique_ptr<orawsv::SoapService> oem;
};
TEmulator* emulator = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orawsv::DatabaseSettings settings;
    settings.path = TFuzzFolder::Get() / "orawsv.db";
    settings.statementTimeout = std::chrono::milliseconds(500);
    settings.maxAnswerBytes = 1u << 20;
    emulator = new TEmulator;
    emulator->database = std::make_unique<orawsv::Database>(settings);
    emulator->database->FillDemoData();
    // Few hash rounds: the check runs once, then the login is remembered.
    emulator->database->StorePasswordHash("FUZZ", orawsv::HashPassword("fuzz", 1000));
    emulator->authenticator = std::make_unique<orawsv::Authenticator>(*emulator->database);
    emulator->utf8 = std::make_unique<orawsv::SoapService>(*emulator->database, *emulator->authenticator,
                                                           "AMERICAN_AMERICA.AL32UTF8");
    emulator->oem = std::make_unique<orawsv::SoapService>(*emulator->database, *emulator->authenticator,
                                                          "RUSSIAN_RUSSIA.RU8PC866");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orawsv::HttpRequest request;
    request.method = "POST";
    request.body = std::string(AsText(data, size));
    request.path = request.body.find("EXECUTE_IMMEDIATE") != std::string::npos ? "/orawsv/KVADU/EXECUTE_IMMEDIATE"
                   : request.body.find("UPDATE_BLOB") != std::string::npos     ? "/orawsv/KVADU/UPDATE_BLOB"
                                                                               : "/orawsv";
    request.headers = {{"content-type", "text/xml; charset=UTF-8"},
                       {"authorization", "Basic " + orawsv::Base64Encode("FUZZ:fuzz")}};
    request.peer = "127.0.0.1";
    const orawsv::HttpResponse answer = emulator->utf8->Handle(request);
    Check(answer.status != 401);
    emulator->oem->Handle(request);
    return 0;
}
