#include "storage/configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "channel/aes_cipher.h"
#include "channel/des_cipher.h"
#include "foundation/clock.h"
#include "foundation/markup.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "storage/builtin_keys.h"
#include "system/hardware.h"

namespace krv {
namespace {

constexpr char kConfigurationFileName[] = "KrvSafeClient.db";
// Beside the file, so the rename that replaces it never crosses file systems.
constexpr char kSavingSuffix[] = ".saving";
constexpr char kUnreadableSuffix[] = ".unreadable-";
constexpr std::string_view kMarker = "<0>";
// Shorter texts are never written: they can't be a configuration.
constexpr std::size_t kLongestUnsavedText = 9;
constexpr std::size_t kDesKeyLength = 8;

constexpr int kLoadTries = 6;
constexpr int kLoadPauseMs = 500;
constexpr int kSaveTries = 4;
constexpr int kSavePauseMs = 100;
constexpr int kDefaultSettleMs = 200;

constexpr std::string_view kDefaultText =
    "<requestrate>1</requestrate>\t\t\t\t\t   <autorun>1</autorun>\t\t\t\t\t   "
    "<showtray>1</showtray>\t\t\t\t\t   <playsound>1</playsound>\t\t\t\t\t   "
    "<soundpath>C:\\Windows\\Media\\notify.wav</soundpath>\t\t\t\t\t   "
    "<serverlist></serverlist>";

constexpr char kLoadErrorText[] =
    "错误：配置文件读取失败，请尝试关闭软件并重新打开。\n\n错误代码：";

struct SettingTags {
  std::string_view open;
  std::string_view close;
};
constexpr SettingTags kRequestRate{"<requestrate>", "</requestrate>"};
constexpr SettingTags kAutorun{"<autorun>", "</autorun>"};
constexpr SettingTags kOpenPass{"<openpass>", "</openpass>"};
constexpr SettingTags kShowTray{"<showtray>", "</showtray>"};
constexpr SettingTags kPlaySound{"<playsound>", "</playsound>"};
constexpr SettingTags kSoundPath{"<soundpath>", "</soundpath>"};
constexpr SettingTags kServerList{"<serverlist>", "</serverlist>"};

std::shared_mutex g_text_mutex;
std::string g_text;
// Loads and saves one at a time: a save writes the text that was current when it began,
// and two saves never share the temporary file.
std::mutex g_file_mutex;

std::string ReadSetting(const SettingTags& tags) {
  std::shared_lock lock(g_text_mutex);
  return GetTagValue(g_text, tags.open, tags.close);
}

void WriteSetting(const SettingTags& tags, std::string_view value) {
  std::unique_lock lock(g_text_mutex);
  SetTagValue(g_text, value, tags.open, tags.close, false);
}

bool IsUsableText(std::string_view text) {
  return FindText(text, "<autorun>") != std::string::npos ||
         FindText(text, "<serverlist>") != std::string::npos;
}

// YYYYMMDD-HHMMSS of now, local time.
std::string MakeAsideStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(CurrentClock().Now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

// Keeps a copy of a file that can't be read here (another machine's, or damaged), so the
// next save can't destroy it. An existing copy is never overwritten.
void SetUnreadableFileAside(const std::string& path) {
  const std::string aside = path + kUnreadableSuffix + MakeAsideStamp();
  constexpr int kMaxNumberedCopies = 100;
  for (int number = 1; number <= kMaxNumberedCopies; ++number) {
    const std::string target = number == 1 ? aside : aside + "-" + std::to_string(number);
    std::error_code error;
    if (std::filesystem::copy_file(path, target, std::filesystem::copy_options::none, error)) {
      return;
    }
    if (error != std::errc::file_exists) return;
  }
}

bool SyncPath(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

// One save attempt: the encrypted text goes to a fresh owner-only temporary file, which
// is flushed to disk and renamed over the configuration file, so a crash at any moment
// leaves either the old file or the new one, never a truncated one.
bool ReplaceConfigurationFile(const std::string& key, const std::string& text,
                              const std::string& path) {
  const std::string temporary = path + kSavingSuffix;
  unlink(temporary.c_str());  // left behind by an interrupted save
  // Created here, not by the cipher, so the file is never readable by other accounts:
  // every account of the machine can derive the key.
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  if (CDES().EncryptToFile(key, text, temporary) != 1 || !SyncPath(temporary, O_RDONLY) ||
      rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  // The rename has happened; making the folder entry durable is the best that can be done.
  SyncPath(std::filesystem::path(path).parent_path().string(), O_RDONLY | O_DIRECTORY);
  return true;
}

// A regular file; otherwise false with errno telling why.
bool IsRegularFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  if (S_ISREG(status.st_mode)) return true;
  errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  return false;
}

}  // namespace

std::string GetConfigurationText() {
  std::shared_lock lock(g_text_mutex);
  return g_text;
}

void SetConfigurationText(std::string text) {
  std::unique_lock lock(g_text_mutex);
  g_text = std::move(text);
}

void ChangeConfigurationText(const std::function<void(std::string&)>& change) {
  std::unique_lock lock(g_text_mutex);
  // Changed on a copy, so a change that throws half way leaves the text as it was.
  std::string draft = g_text;
  change(draft);
  g_text.swap(draft);
}

std::string GetConfigurationPath() {
  return GetAppDir() + kConfigurationFileName;
}

std::string MakeConfigurationKey() {
  const std::string seed = CurrentHardware()->GetMachineIdentity() + GetConfigKeyConstant();
  return MakeKeyText(seed, 0).substr(0, kDesKeyLength);
}

bool LoadConfiguration(std::string* error) {
  std::lock_guard file_lock(g_file_mutex);
  const std::string path = GetConfigurationPath();
  int error_code = 0;
  if (IsRegularFile(path)) {
    for (int attempt = 0; attempt < kLoadTries; ++attempt) {
      if (attempt > 0) SleepMs(kLoadPauseMs);
      errno = 0;
      std::string text = CDES().LoadEncryptedText(MakeConfigurationKey(), path);
      error_code = errno;
      const bool usable = IsUsableText(text);
      if (usable && !text.starts_with(kMarker)) text += kMarker;
      SetConfigurationText(std::move(text));
      if (usable) return true;
    }
    SetUnreadableFileAside(path);
  } else {
    error_code = errno;
  }
  if (error != nullptr) *error = kLoadErrorText + std::to_string(error_code);
  return false;
}

bool SaveConfiguration() {
  std::lock_guard file_lock(g_file_mutex);
  std::string text;
  ChangeConfigurationText([&text](std::string& current) {
    if (current.size() <= kLongestUnsavedText) return;
    current = RemoveAllText(current, kMarker);
    current += kMarker;
    text = current;
  });
  if (text.empty()) return false;
  const std::string key = MakeConfigurationKey();
  const std::string path = GetConfigurationPath();
  for (int attempt = 0; attempt < kSaveTries; ++attempt) {
    if (attempt > 0) SleepMs(kSavePauseMs);
    if (ReplaceConfigurationFile(key, text, path)) return true;
  }
  return false;
}

bool WriteDefaultConfiguration() {
  SetConfigurationText(std::string(kDefaultText));
  const bool saved = SaveConfiguration();
  SleepMs(kDefaultSettleMs);
  return saved;
}

std::string GetRequestRate() {
  return ReadSetting(kRequestRate);
}
void SetRequestRate(std::string_view value) {
  WriteSetting(kRequestRate, value);
}
std::string GetAutorun() {
  return ReadSetting(kAutorun);
}
void SetAutorun(std::string_view value) {
  WriteSetting(kAutorun, value);
}
std::string GetOpenPass() {
  return ReadSetting(kOpenPass);
}
void SetOpenPass(std::string_view value) {
  WriteSetting(kOpenPass, value);
}
std::string GetShowTray() {
  return ReadSetting(kShowTray);
}
void SetShowTray(std::string_view value) {
  WriteSetting(kShowTray, value);
}
std::string GetPlaySound() {
  return ReadSetting(kPlaySound);
}
void SetPlaySound(std::string_view value) {
  WriteSetting(kPlaySound, value);
}
std::string GetSoundPath() {
  return ReadSetting(kSoundPath);
}
void SetSoundPath(std::string_view value) {
  WriteSetting(kSoundPath, value);
}
std::string GetServerList() {
  return ReadSetting(kServerList);
}
void SetServerList(std::string_view value) {
  WriteSetting(kServerList, value);
}

}  // namespace krv
