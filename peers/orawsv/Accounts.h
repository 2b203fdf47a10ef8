#pragma once

#include <chrono>
#include <functional>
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

// Checks logins. Failed ones are counted per account name and per client address: after a few of them a window
// opens, growing with every further failure, in which no password of that name or address is tried at all;
// the refusal comes at once, and once the window is over the right password is taken again.
class Authenticator {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Authenticator(Database& database, std::function<Clock::time_point()> now = Clock::now);
  ~Authenticator();

  enum class Verdict { Accepted, Refused, Locked };
  struct Outcome {
    Verdict verdict = Verdict::Refused;
    std::string account;         // the account's name as stored, when accepted
    std::chrono::seconds wait{};  // when locked: how long until a password is tried again
  };
  Outcome Check(std::string_view user, std::string_view password, std::string_view address);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orawsv
