#include "Accounts.h"

#include <chrono>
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
// together with the stored hash it passed against, so a changed password takes effect at once.
struct Authenticator::Impl {
  Database& database;
  std::string cacheKey;
  std::mutex mutex;
  std::unordered_map<std::string, std::string> passed;  // digest -> stored hash
  std::once_flag dummyOnce;
  std::string dummyHash;

  explicit Impl(Database& db) : database(db), cacheKey(32, '\0')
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
};

Authenticator::Authenticator(Database& database) : impl_(std::make_unique<Impl>(database)) {}

Authenticator::~Authenticator() = default;

std::optional<std::string> Authenticator::Check(std::string_view user, std::string_view password)
{
  if (user.empty() || password.empty()) return std::nullopt;
  const std::optional<std::string> stored = impl_->database.PasswordHash(user);
  if (!stored) {
    // As slow as a wrong password, so that an answer does not tell which accounts exist.
    std::call_once(impl_->dummyOnce, [&] { impl_->dummyHash = HashPassword("-"); });
    VerifyPassword(password, impl_->dummyHash);
    return std::nullopt;
  }
  const std::string digest = impl_->Digest(user, password);
  {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->passed.find(digest);
    if (it != impl_->passed.end() && it->second == *stored) return UpperAscii(user);
  }
  if (!VerifyPassword(password, *stored)) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  if (impl_->passed.size() >= kMaxCachedLogins) impl_->passed.clear();
  impl_->passed[digest] = *stored;
  return UpperAscii(user);
}

}  // namespace orawsv
