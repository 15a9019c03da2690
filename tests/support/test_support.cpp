/*
 * Implements the shared test helpers. LocalTime turns a local date and time into an instant.
 * TempDir makes a unique temporary folder, serves it as the app folder while it lives, then clears
 * the app folder and deletes the temporary one. ScopedClock installs a FixedClock set by LocalTime
 * and removes it again. The raw file helpers read and write bytes unchanged.
 */
#include "support/test_support.h"

#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/paths.h"

namespace krv::test {

std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies at that local time. mktime also
  // normalises fields that are out of range.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // mkdtemp replaces the trailing XXXXXX with unique characters and creates the folder, so it
  // needs a writable, NUL-ended buffer.
  std::string pattern = (base / "krv-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder under " << base;
  }
  // The path ends with "/", so File(name) can simply append a name.
  path_ = std::string(buffer.data()) + "/";
  SetAppDir(path_);
}

TempDir::~TempDir() {
  // Clears the app folder before deleting, so nothing keeps pointing at the removed folder. The
  // error_code overload keeps a failed removal from throwing in a destructor.
  SetAppDir("");
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

ScopedClock::ScopedClock(int year, int month, int day, int hour, int minute, int second)
    : clock_(std::make_shared<FixedClock>(LocalTime(year, month, day, hour, minute, second))) {
  InstallClock(clock_);
}

ScopedClock::~ScopedClock() {
  InstallClock(nullptr);
}

void ScopedClock::Set(int year, int month, int day, int hour, int minute, int second) {
  clock_->Set(LocalTime(year, month, day, hour, minute, second));
}

std::string ReadRawFile(const std::string& path) {
  // Binary mode keeps CRLF and other bytes exactly as on disk. A file that cannot be opened yields
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteRawFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first makes a failure to flush show up in the stream state checked next.
  out.close();
  if (!out) {
    ADD_FAILURE() << "cannot write " << path;
  }
}

}  // namespace krv::test
