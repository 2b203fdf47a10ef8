#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The emulator's accounts: salted, slow password hashes in the database; the clear password lives
// only for the duration of one check.
namespace orawsv {

class Database;

constexpr int kDefaultHashIterations = 600000;

// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in Base64.
std::string HashPassword(std::string_view password, int iterations = kDefaultHashIterations);
bool VerifyPassword(std::string_view password, std::string_view stored);

class Authenticator {
 public:
  explicit Authenticator(Database& database);
  ~Authenticator();

  // The account's name as stored when the user name and password are right.
  std::optional<std::string> Check(std::string_view user, std::string_view password);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orawsv
