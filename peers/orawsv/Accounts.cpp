#include "Accounts.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "Database.h"
#include "TextCodec.h"

namespace orawsv {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kMaxCachedLogins = 1024;

std::string Derive(std::string_view password, std::string_view salt, int iterations)
{
  std::string key(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), static_cast<int>(key.size()), reinterpret_cast<unsigned char*>(key.data())) != 1)
    throw std::runtime_error("cannot derive a password hash");
  return key;
}

std::vector<std::string> Split(std::string_view text, char separator)
{
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

std::string HashPassword(std::string_view password, int iterations)
{
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
    throw std::runtime_error("no random numbers for a password salt");
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + Base64Encode(salt) + "$" +
         Base64Encode(Derive(password, salt, iterations));
}

bool VerifyPassword(std::string_view password, std::string_view stored)
{
  const std::vector<std::string> parts = Split(stored, '$');
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  int iterations = 0;
  try {
    iterations = std::stoi(parts[1]);
  } catch (const std::exception&) {
    return false;
  }
  std::string salt, expected;
  if (iterations < 1 || !Base64Decode(parts[2], salt) || !Base64Decode(parts[3], expected) || expected.size() != kHashBytes)
    return false;
  const std::string actual = Derive(password, salt, iterations);
  return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

// The workstation sends its credentials with every request, and a slow hash per request would make the
// server crawl. A login that passed is remembered under a keyed digest that exists only in this process,
// together with the stored hash it passed against, so a changed password takes effect at once. Requests that
// bring the same new credentials at the same time wait for one check instead of hashing each.
struct Authenticator::Impl {
  // Failures before the first window, its length, and the longest one; a name or address whose last failure
  // is this old starts again from none.
  static constexpr int kFreeFailures = 5;
  static constexpr std::chrono::seconds kFirstWindow{1};
  static constexpr std::chrono::seconds kLongestWindow{30};
  static constexpr std::chrono::minutes kForgetAfter{15};
  static constexpr std::size_t kMaxTracked = 10000;

  struct Failures {
    int count = 0;
    Clock::time_point last;
    Clock::time_point lockedUntil;
  };

  Database& database;
  std::function<Clock::time_point()> now;
  std::string cacheKey;
  std::mutex mutex;
  std::unordered_map<std::string, std::string> passed;  // digest -> stored hash
  std::unordered_map<std::string, std::shared_future<bool>> checking;  // digest -> the check under way
  std::unordered_map<std::string, Failures> failures;  // "u:" + account name or "a:" + address
  std::once_flag dummyOnce;
  std::string dummyHash;

  Impl(Database& db, std::function<Clock::time_point()> clock) : database(db), now(std::move(clock)), cacheKey(32, '\0')
  {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(cacheKey.data()), static_cast<int>(cacheKey.size())) != 1)
      throw std::runtime_error("no random numbers for the login cache");
  }

  std::string Digest(std::string_view user, std::string_view password) const
  {
    std::string input = UpperAscii(user);
    input += '\0';
    input.append(password);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), cacheKey.data(), static_cast<int>(cacheKey.size()),
         reinterpret_cast<const unsigned char*>(input.data()), input.size(), out, &length);
    OPENSSL_cleanse(input.data(), input.size());
    return std::string(reinterpret_cast<char*>(out), length);
  }

  // How long the name or address is still locked (the caller holds the mutex).
  std::chrono::seconds LockedFor(const std::string& key, Clock::time_point at)
  {
    const auto it = failures.find(key);
    if (it == failures.end() || it->second.lockedUntil <= at) return std::chrono::seconds(0);
    return std::chrono::ceil<std::chrono::seconds>(it->second.lockedUntil - at);
  }

  // Counts a failure before the check runs, so that guesses sent at once meet the window of those before them.
  void Fail(const std::string& key, Clock::time_point at)
  {
    if (failures.size() >= kMaxTracked) Forget(at);
    Failures& f = failures[key];
    if (at - f.last > kForgetAfter) f.count = 0;
    ++f.count;
    f.last = at;
    if (f.count >= kFreeFailures) f.lockedUntil = at + Window(f.count);
  }

  static std::chrono::seconds Window(int count)
  {
    return std::min<std::chrono::seconds>(kFirstWindow * (1LL << std::min(count - kFreeFailures, 16)), kLongestWindow);
  }

  // A check that failed counts its window from its verdict: a slow hash must not use the window up.
  void Refresh(const std::string& key, Clock::time_point at)
  {
    const auto it = failures.find(key);
    if (it == failures.end() || it->second.count < kFreeFailures) return;
    it->second.lockedUntil = std::max(it->second.lockedUntil, at + Window(it->second.count));
  }

  // The check passed after all: the name starts again, the address gets its failure back.
  void Undo(const std::string& accountKey, const std::string& addressKey)
  {
    failures.erase(accountKey);
    const auto it = failures.find(addressKey);
    if (it == failures.end()) return;
    if (--it->second.count < kFreeFailures) it->second.lockedUntil = {};
    if (it->second.count <= 0) failures.erase(it);
  }

  void Forget(Clock::time_point at)
  {
    for (auto it = failures.begin(); it != failures.end();)
      it = (it->second.lockedUntil <= at && at - it->second.last > kFirstWindow) ? failures.erase(it) : std::next(it);
    if (failures.size() >= kMaxTracked) failures.clear();
  }

  bool Verify(std::string_view password, const std::optional<std::string>& stored)
  {
    if (stored) return VerifyPassword(password, *stored);
    // As slow as a wrong password, so that an answer does not tell which accounts exist.
    std::call_once(dummyOnce, [&] { dummyHash = HashPassword("-"); });
    VerifyPassword(password, dummyHash);
    return false;
  }
};

Authenticator::Authenticator(Database& database, std::function<Clock::time_point()> now)
    : impl_(std::make_unique<Impl>(database, std::move(now)))
{
}

Authenticator::~Authenticator() = default;

Authenticator::Outcome Authenticator::Check(std::string_view user, std::string_view password, std::string_view address)
{
  Outcome outcome;
  if (user.empty() || password.empty()) return outcome;
  const std::optional<std::string> stored = impl_->database.PasswordHash(user);
  const std::string digest = impl_->Digest(user, password);
  const std::string accountKey = "u:" + UpperAscii(user.substr(0, 64));
  const std::string addressKey = "a:" + std::string(address);

  std::promise<bool> result;
  std::shared_future<bool> other;
  {
    std::lock_guard lock(impl_->mutex);
    if (const auto it = impl_->passed.find(digest); stored && it != impl_->passed.end() && it->second == *stored) {
      outcome.verdict = Verdict::Accepted;
      outcome.account = UpperAscii(user);
      return outcome;
    }
    if (const auto it = impl_->checking.find(digest); it != impl_->checking.end()) {
      other = it->second;
    } else {
      const auto at = impl_->now();
      outcome.wait = std::max(impl_->LockedFor(accountKey, at), impl_->LockedFor(addressKey, at));
      if (outcome.wait.count() > 0) {
        outcome.verdict = Verdict::Locked;
        return outcome;
      }
      impl_->Fail(accountKey, at);
      impl_->Fail(addressKey, at);
      impl_->checking.emplace(digest, result.get_future().share());
    }
  }
  if (other.valid()) {
    if (!other.get()) return outcome;
    outcome.verdict = Verdict::Accepted;
    outcome.account = UpperAscii(user);
    return outcome;
  }

  bool right = false;
  try {
    right = impl_->Verify(password, stored);
  } catch (...) {
    {
      std::lock_guard lock(impl_->mutex);
      impl_->checking.erase(digest);
    }
    result.set_exception(std::current_exception());
    throw;
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->checking.erase(digest);
    if (!right) {
      const auto at = impl_->now();
      impl_->Refresh(accountKey, at);
      impl_->Refresh(addressKey, at);
    }
    if (right) {
      impl_->Undo(accountKey, addressKey);
      if (impl_->passed.size() >= kMaxCachedLogins) impl_->passed.clear();
      impl_->passed[digest] = *stored;
    }
  }
  result.set_value(right);
  if (!right) return outcome;
  outcome.verdict = Verdict::Accepted;
  outcome.account = UpperAscii(user);
  return outcome;
}

}  // namespace orawsv
