/*
 * Produces random alphanumeric texts. MakeSeedText builds a digit string from the clock's tick
 * count, topped up with the local time when short. MakeRandomText uses only that string's length
 * and draws each character from a per-thread Mersenne Twister over the alphanumerics plus any
 * extra characters.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "foundation/clock.h"
#include "foundation/text.h"

namespace krv {
namespace {

// The length of the result follows the tick count and the time of day, as the stored
// random texts always did; the characters come from a properly seeded generator.
std::string MakeSeedText() {
  Clock& clock = CurrentClock();
  const auto ticks = static_cast<unsigned>(clock.Ticks());
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%u", ticks);
  std::string seed = buffer;
  // With a 32-bit unsigned the tick count has at most 10 digits, so on such platforms the time of
  // day is always appended.
  if (seed.size() < 13) {
    const auto now = clock.Now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::snprintf(buffer, sizeof buffer, "%d%d%d%d%d%d%d%d%u", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_wday, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(millis), ticks);
    seed += buffer;
  }
  // Every "00" is dropped left to right without overlap, so "1000" becomes "10"; each removed pair
  // shortens the seed by two.
  return RemoveAllText(seed, "00");
}

}  // namespace

std::string MakeRandomText(std::string_view extra) {
  static constexpr std::string_view kAlphanumerics =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::size_t kMinimumLength = 13;
  // Seeded once per thread from eight random_device words through seed_seq, so each thread keeps
  // its own state and needs no locking.
  thread_local std::mt19937 generator = [] {
    std::random_device device;
    std::array<std::uint32_t, 8> words{};
    for (auto& word : words) {
      word = device();
    }
    std::seed_seq seeds(words.begin(), words.end());
    return std::mt19937(seeds);
  }();

  std::string alphabet(kAlphanumerics);
  alphabet.append(extra);
  const std::string seed = MakeSeedText();
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string result;
  result.reserve(std::max(seed.size(), kMinimumLength));
  // The result is as long as the seed text but never shorter than 13; a character that occurs more
  // than once in the alphabet, through extra, is picked more often.
  while (result.size() < std::max(seed.size(), kMinimumLength)) {
    result.push_back(alphabet[pick(generator)]);
  }
  return result;
}

}  // namespace krv
