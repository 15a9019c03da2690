#include "krvsafe-peer/password_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "krvsafe-peer/peer_state.h"

namespace krv::peer {
namespace {

TEST(VerifiedPasswordsTest, AnswersAsTheStoredHashDoes) {
  VerifiedPasswords passwords;
  const std::string hash = HashPassword("pw");
  const std::string changed = HashPassword("pw2");
  const struct {
    const char* user;
    const char* password;
    const std::string& password_hash;
    bool expected;
  } kSteps[] = {
      {"admin", "pw", hash, true},   // checked the slow way, then remembered
      {"admin", "pw", hash, true},   // answered from memory
      {"admin", "PW", hash, false},  // another password gets the full check
      {"admin", "", hash, false},
      {"admin", "pw", hash, true},      // a failed guess leaves the entry alone
      {"admin", "pw", changed, false},  // a changed stored hash voids the entry
      {"admin", "pw2", changed, true},
      {"admin", "pw", hash, true},      // back to the first hash: checked again
      {"guest", "pw2", hash, false},    // entries are per user
      {"guest", "pw", "plain", false},  // a hash that does not read
  };
  for (const auto& step : kSteps) {
    EXPECT_EQ(passwords.Check(step.user, step.password, step.password_hash), step.expected)
        << step.user << " / " << step.password;
  }
}

TEST(VerifiedPasswordsTest, ConnectionsMayCheckAtOnce) {
  VerifiedPasswords passwords;
  const std::string hash = HashPassword("pw");
  std::atomic<int> right_answers{0};
  std::atomic<int> wrong_answers{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const bool right = (i + t) % 10 != 0;
        const bool ok = passwords.Check("admin", right ? "pw" : "guess", hash);
        (ok == right ? right_answers : wrong_answers)++;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(right_answers, 80);
  EXPECT_EQ(wrong_answers, 0);
}

}  // namespace
}  // namespace krv::peer
