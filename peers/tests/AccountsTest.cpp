// Logins: right and wrong passwords, and guessing slowed per account name and per address.

#include <chrono>

#include "Accounts.h"
#include "Database.h"
#include "EmulatorFixture.h"
#include "TextCodec.h"

namespace orawsv::test {
namespace {

using namespace std::chrono_literals;
using Verdict = Authenticator::Verdict;

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    DatabaseSettings settings;
    settings.path = dir_.File("kvadu.db");
    db_ = std::make_unique<Database>(settings);
    db_->StorePasswordHash("clerk", HashPassword("secret", 1000));
    db_->StorePasswordHash("other", HashPassword("secret", 1000));
    authenticator_ = std::make_unique<Authenticator>(*db_, [this] { return now_; });
  }

  TempDir dir_;
  std::unique_ptr<Database> db_;
  Authenticator::Clock::time_point now_{std::chrono::hours(1)};
  std::unique_ptr<Authenticator> authenticator_;
};

TEST_F(AccountsTest, GuessingOpensAGrowingWindowAndTheRightPasswordComesBackAfterIt)
{
  const struct {
    std::chrono::milliseconds later;  // the clock moves on by this much first
    const char* user;
    const char* password;
    const char* address;
    Verdict expected;
  } steps[] = {
      {0ms, "clerk", "guess1", "10.0.0.1", Verdict::Refused},
      {0ms, "clerk", "guess2", "10.0.0.2", Verdict::Refused},
      {0ms, "CLERK", "guess3", "10.0.0.3", Verdict::Refused},
      {0ms, "clerk", "guess4", "10.0.0.4", Verdict::Refused},
      {0ms, "clerk", "guess5", "10.0.0.5", Verdict::Refused},
      // five failures of the name, from five addresses: a window of a second opens for the name
      {0ms, "clerk", "secret", "10.0.0.6", Verdict::Locked},
      {900ms, "clerk", "secret", "10.0.0.6", Verdict::Locked},
      {0ms, "other", "secret", "10.0.0.6", Verdict::Accepted},
      {200ms, "clerk", "guess6", "10.0.0.6", Verdict::Refused},
      // the next failure doubles the window
      {1500ms, "clerk", "secret", "10.0.0.6", Verdict::Locked},
      {600ms, "clerk", "secret", "10.0.0.6", Verdict::Accepted},
      // a success starts the name again
      {0ms, "clerk", "guess7", "10.0.0.7", Verdict::Refused},
      {0ms, "clerk", "secret", "10.0.0.7", Verdict::Accepted},
      // one address trying many names is slowed the same way, also for names that do not exist
      {0ms, "nobody1", "x", "10.0.0.9", Verdict::Refused},
      {0ms, "nobody2", "x", "10.0.0.9", Verdict::Refused},
      {0ms, "nobody3", "x", "10.0.0.9", Verdict::Refused},
      {0ms, "nobody4", "x", "10.0.0.9", Verdict::Refused},
      {0ms, "nobody5", "x", "10.0.0.9", Verdict::Refused},
      {0ms, "other", "wrong", "10.0.0.9", Verdict::Locked},
      {0ms, "other", "wrong", "10.0.0.8", Verdict::Refused},
      // credentials that passed before are no guess: they pass while the address waits
      {0ms, "other", "secret", "10.0.0.9", Verdict::Accepted},
      {1100ms, "nobody6", "x", "10.0.0.9", Verdict::Refused},
      {0ms, "nobody7", "x", "10.0.0.9", Verdict::Locked},
  };
  int i = 0;
  for (const auto& step : steps) {
    now_ += step.later;
    const auto outcome = authenticator_->Check(step.user, step.password, step.address);
    EXPECT_EQ(outcome.verdict, step.expected) << "step " << i << ": " << step.user << " " << step.password;
    if (outcome.verdict == Verdict::Accepted) {
      EXPECT_EQ(outcome.account, UpperAscii(step.user));
    }
    if (outcome.verdict == Verdict::Locked) {
      EXPECT_GT(outcome.wait.count(), 0);
    }
    ++i;
  }
}

TEST_F(AccountsTest, TheWindowStopsGrowingAtHalfAMinute)
{
  for (int i = 0; i < 40; ++i) {
    const auto outcome = authenticator_->Check("clerk", "guess" + std::to_string(i), "10.0.0.1");
    EXPECT_NE(outcome.verdict, Verdict::Accepted);
    now_ += outcome.verdict == Verdict::Locked ? std::chrono::seconds(outcome.wait) : 0s;
    EXPECT_LE(outcome.wait, 30s);
  }
  now_ += 31s;
  EXPECT_EQ(authenticator_->Check("clerk", "secret", "10.0.0.2").verdict, Verdict::Accepted);
}

class LoginTest : public EmulatorTest {};

TEST_F(LoginTest, RefusalsAreTheServersOwnAndAWindowFollowsGuesses)
{
  Post post;
  post.url = Url();
  post.body = QueryRequest("SELECT dummy FROM dual");
  post.password = "wrong";
  for (int i = 0; i < 5; ++i) {
    const Reply reply = Send(post);
    EXPECT_EQ(reply.status, 401);
    EXPECT_NE(reply.body.find("ORA-01017: invalid username/password; logon denied"), std::string::npos) << reply.body;
  }
  post.password = "demo";
  const Reply locked = Send(post);
  EXPECT_EQ(locked.status, 401);
  EXPECT_EQ(locked.authenticate.rfind("Basic", 0), 0u);
  EXPECT_NE(locked.body.find("ORA-28000: the account is locked"), std::string::npos) << locked.body;
  bool refusedAsLocked = false;
  for (const std::string& line : LogLines()) refusedAsLocked |= line.find("login refused: locked for") != std::string::npos;
  EXPECT_TRUE(refusedAsLocked);
}

}  // namespace
}  // namespace orawsv::test
