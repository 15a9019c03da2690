#include "storage/configuration.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include "foundation/files.h"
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

// Writers wait this long for another process's change before they give up.
constexpr int kLockTries = 100;
constexpr int kLockPauseMs = 50;
constexpr char kLockSuffix[] = ".lock";

std::shared_mutex g_text_mutex;
std::string g_text;
// Loads and changes of this process one at a time, each for the moment it reads or
// writes the file.
std::mutex g_file_mutex;

std::string ReadSetting(const ConfigurationKey& key) {
  std::shared_lock lock(g_text_mutex);
  return GetTagValue(g_text, key.open, key.close);
}

void WriteSetting(const ConfigurationKey& key, std::string_view value) {
  std::unique_lock lock(g_text_mutex);
  SetTagValue(g_text, value, key.open, key.close, false);
}

bool IsUsableText(std::string_view text) {
  return FindText(text, "<autorun>") != std::string::npos ||
         FindText(text, "<serverlist>") != std::string::npos;
}

// Whether the text is all that was written. Every save ends the text with the marker
// (and removes it everywhere else), so a file cut short loses it. Files of the older
// form carry the marker at the start instead; for them a server list that is opened
// must be closed and the text must end with a closing tag.
bool IsWholeText(std::string_view text) {
  if (text.ends_with(kMarker)) return true;
  if (!text.starts_with(kMarker)) return false;
  const std::size_t list = FindText(text, "<serverlist>");
  if (list != std::string::npos &&
      FindText(text.substr(list), "</serverlist>") == std::string::npos) {
    return false;
  }
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos || text[last] != '>') return false;
  const std::size_t tag = text.rfind('<', last);
  return tag != std::string_view::npos && text.substr(tag).starts_with("</");
}

// The text as the rest of the client keeps it after a load.
std::string AsLoadedText(std::string text) {
  if (!text.starts_with(kMarker)) text += kMarker;
  return text;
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

// An earlier copy set aside that holds exactly these bytes.
bool HasIdenticalCopyAside(const std::string& path, const std::string& bytes) {
  const std::filesystem::path file(path);
  const std::string prefix = file.filename().string() + kUnreadableSuffix;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    std::error_code size_error;
    if (entry.file_size(size_error) != bytes.size() || size_error) continue;
    std::string copy;
    if (ReadFileBytes(entry.path().string(), copy) && copy == bytes) return true;
  }
  return false;
}

// Keeps a copy of a file that can't be read here (another machine's, or damaged), so the
// next save can't destroy it. An existing copy is never overwritten, and no second copy
// is made while one with the same bytes exists: a client that fails on the same file
// every minute would otherwise fill the disk. True when such a copy exists afterwards.
bool SetUnreadableFileAside(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  if (HasIdenticalCopyAside(path, bytes)) return true;
  const std::string aside = path + kUnreadableSuffix + MakeAsideStamp();
  constexpr int kMaxNumberedCopies = 100;
  for (int number = 1; number <= kMaxNumberedCopies; ++number) {
    const std::string target = number == 1 ? aside : aside + "-" + std::to_string(number);
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = WriteToDescriptor(fd, bytes) && fsync(fd) == 0;
    if (close(fd) == 0 && written) return true;
    unlink(target.c_str());
    return false;
  }
  return false;
}

bool SyncPath(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

// One save attempt: the encrypted text goes to a fresh owner-only temporary file, which
// is flushed to disk and renamed over the configuration file, so a crash or a write that
// fails part way leaves either the old file or the new one, never a truncated one.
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

// Brings the text to its stored form and writes it; false when it must not or could not
// be written.
bool StoreText(std::string& text) {
  if (text.size() <= kLongestUnsavedText) return false;
  // The file format ends the text at a NUL byte: what follows would be lost.
  if (text.find('\0') != std::string::npos) return false;
  text = RemoveAllText(text, kMarker);
  text += kMarker;
  const std::string key = MakeConfigurationKey();
  const std::string path = GetConfigurationPath();
  for (int attempt = 0; attempt < kSaveTries; ++attempt) {
    if (attempt > 0) SleepMs(kSavePauseMs);
    if (ReplaceConfigurationFile(key, text, path)) return true;
  }
  return false;
}

enum class StoredState { kMissing, kRead, kUnreadable };

// One read of the file. kRead fills text in the form a load gives it; error_code is the
// reason of a failure. An unreadable file leaves in text whatever it decrypted to.
StoredState ReadStoredText(const std::string& path, std::string& text, int& error_code) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 && errno == ENOENT) {
    error_code = ENOENT;
    return StoredState::kMissing;
  }
  if (!S_ISREG(status.st_mode)) {
    error_code = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return StoredState::kUnreadable;
  }
  errno = 0;
  std::string loaded = CDES().LoadEncryptedText(MakeConfigurationKey(), path);
  error_code = errno;
  if (!IsUsableText(loaded) || !IsWholeText(loaded)) {
    text = std::move(loaded);
    return StoredState::kUnreadable;
  }
  text = AsLoadedText(std::move(loaded));
  return StoredState::kRead;
}

// Holds the exclusive lock of the app folder's configuration. A lock file of its own
// stays valid while the configuration file is replaced by renames.
class ConfigurationLock {
 public:
  explicit ConfigurationLock(const std::string& path)
      : fd_(open((path + kLockSuffix).c_str(),
                 O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (fd_ < 0) return;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
      if (attempt > 0) SleepMs(kLockPauseMs);
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
    }
  }
  ~ConfigurationLock() {
    if (fd_ >= 0) close(fd_);
  }
  ConfigurationLock(const ConfigurationLock&) = delete;
  ConfigurationLock& operator=(const ConfigurationLock&) = delete;

  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// ModifyConfiguration, telling change whether the text came from the file.
ConfigurationChange ChangeStoredText(
    const std::function<bool(std::string& text, bool from_file)>& change) {
  const std::string path = GetConfigurationPath();
  // The wait for another process comes first, so that loads of this process never wait
  // behind it; the file lock also orders the changes of this process's threads.
  const ConfigurationLock lock(path);
  std::lock_guard file_lock(g_file_mutex);

  // Without the lock, or on a file that can't be read and can't be kept aside, the
  // change is made in memory only.
  std::string text;
  bool from_file = false;
  bool may_write = lock.held();
  if (may_write) {
    int error_code = 0;
    const StoredState state = ReadStoredText(path, text, error_code);
    from_file = state == StoredState::kRead;
    may_write = state != StoredState::kUnreadable || SetUnreadableFileAside(path);
  }
  if (!from_file) text = GetConfigurationText();

  if (!change(text, from_file)) {
    if (from_file) SetConfigurationText(std::move(text));
    return ConfigurationChange::kUnchanged;
  }
  const bool stored = may_write && StoreText(text);
  SetConfigurationText(std::move(text));
  return stored ? ConfigurationChange::kSaved : ConfigurationChange::kUnsaved;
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
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    error_code = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error_code = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  } else {
    for (int attempt = 0; attempt < kLoadTries; ++attempt) {
      if (attempt > 0) SleepMs(kLoadPauseMs);
      std::string text;
      const StoredState state = ReadStoredText(path, text, error_code);
      SetConfigurationText(std::move(text));
      if (state == StoredState::kRead) return true;
    }
    SetUnreadableFileAside(path);
  }
  if (error != nullptr) *error = kLoadErrorText + std::to_string(error_code);
  return false;
}

ConfigurationChange ModifyConfiguration(const std::function<bool(std::string& text)>& change) {
  return ChangeStoredText([&change](std::string& text, bool) { return change(text); });
}

bool SaveConfiguration() {
  const ConfigurationChange result = ChangeStoredText([](std::string& text, bool) {
    text = GetConfigurationText();
    return true;
  });
  return result == ConfigurationChange::kSaved;
}

bool WriteDefaultConfiguration() {
  const ConfigurationChange result = ChangeStoredText([](std::string& text, bool from_file) {
    // Another process started first and wrote (and maybe already changed) the file.
    if (from_file) return false;
    text = kDefaultText;
    return true;
  });
  SleepMs(kDefaultSettleMs);
  return result != ConfigurationChange::kUnsaved;
}

std::string GetConfigurationValue(std::string_view text, const ConfigurationKey& key) {
  return GetTagValue(text, key.open, key.close);
}

bool SetConfigurationValue(std::string& text, const ConfigurationKey& key, std::string_view value) {
  const std::string before = text;
  SetTagValue(text, value, key.open, key.close, false);
  return text != before;
}

std::string GetRequestRate() {
  return ReadSetting(kRequestRateKey);
}
void SetRequestRate(std::string_view value) {
  WriteSetting(kRequestRateKey, value);
}
std::string GetAutorun() {
  return ReadSetting(kAutorunKey);
}
void SetAutorun(std::string_view value) {
  WriteSetting(kAutorunKey, value);
}
std::string GetOpenPass() {
  return ReadSetting(kOpenPassKey);
}
void SetOpenPass(std::string_view value) {
  WriteSetting(kOpenPassKey, value);
}
std::string GetShowTray() {
  return ReadSetting(kShowTrayKey);
}
void SetShowTray(std::string_view value) {
  WriteSetting(kShowTrayKey, value);
}
std::string GetPlaySound() {
  return ReadSetting(kPlaySoundKey);
}
void SetPlaySound(std::string_view value) {
  WriteSetting(kPlaySoundKey, value);
}
std::string GetSoundPath() {
  return ReadSetting(kSoundPathKey);
}
void SetSoundPath(std::string_view value) {
  WriteSetting(kSoundPathKey, value);
}
std::string GetServerList() {
  return ReadSetting(kServerListKey);
}
void SetServerList(std::string_view value) {
  WriteSetting(kServerListKey, value);
}

}  // namespace krv
