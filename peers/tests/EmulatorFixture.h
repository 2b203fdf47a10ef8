#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Emulator.h"

// Test support: the emulator on a free loopback port, an HTTP client, the requests as the workstation
// writes them and the answers read the way the workstation reads them.
namespace orawsv::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// ---- the wire ---------------------------------------------------------------------------------------------

extern const char* const kQueryNamespace;
extern const char* const kFaultNamespace;
extern const char* const kExecuteNamespace;
extern const char* const kBlobNamespace;

// The query request: one line of tokens, the SQL in a CDATA section whose "]]>" is split over two sections.
std::string QueryRequest(std::string_view sql);
// The statement request: the template with "[SQL]" made of the lines, each followed by one blank.
std::string StatementRequest(const std::vector<std::string>& lines, std::string_view returning = "ANKETA_ID");
// The picture request for a questionnaire key, a picture column and the picture's hexadecimal parts.
std::string PictureRequest(std::string_view key, std::string_view blobName, const std::vector<std::string>& parts);
// The picture's bytes as upper-case hexadecimal cut into parts of 4000 characters.
std::vector<std::string> HexParts(std::string_view bytes);

struct Reply {
  long status = 0;
  std::string contentType;
  std::string body;
  std::string authenticate;  // the WWW-Authenticate header
  std::string error;         // the client's own failure
};

struct Post {
  std::string url;
  std::string body;
  std::string user = "demo";
  std::string password = "demo";
  bool sendCredentials = true;
  std::string contentType = "text/xml";
  std::string soapAction;
  std::string caFile;  // for HTTPS: the certificate to trust
};

Reply Send(const Post& post);

// ---- answers ----------------------------------------------------------------------------------------------

// Element name and the text of its first child node (none when that child is an element), for every element
// the expression selects, like the workstation's walk.
struct Element {
  std::string name;
  std::optional<std::string> text;
};
std::vector<Element> Walk(const std::string& answer, const std::string& xpath, const std::string& ns);

using Row = std::map<std::string, std::string>;
std::vector<Row> Rows(const std::string& answer);
std::vector<std::pair<std::string, std::string>> Faults(const std::string& answer);
std::optional<std::string> Returned(const std::string& answer, const char* output, const char* ns);

std::string Recode(std::string_view text, const char* from, const char* to);

// A self-signed certificate for 127.0.0.1 and its key, written as PEM files.
void WriteTestCertificate(const std::string& certificateFile, const std::string& keyFile);

// ---- the fixture ------------------------------------------------------------------------------------------

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Called before the emulator is made; the options already name a fresh database with the demo data.
  virtual void Configure(EmulatorOptions&) {}

  std::string Url(std::string_view path = "/orawsv") const;
  Reply Query(std::string_view sql);
  Reply Statement(const std::vector<std::string>& lines);
  Reply Picture(std::string_view key, std::string_view blobName, const std::vector<std::string>& parts);
  Reply PostBody(std::string_view path, const std::string& body);
  std::vector<std::string> LogLines();

  TempDir dir_;
  EmulatorOptions options_;
  std::unique_ptr<Emulator> emulator_;
  std::string caFile_;

 private:
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

}  // namespace orawsv::test
