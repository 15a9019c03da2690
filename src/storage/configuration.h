// The configuration text: the decrypted content of KrvSafeClient.db, one process-wide
// value read and written per key. A lock guards it, so the scan worker never reads it
// in the middle of a change made on the window thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace krv {

// The whole text (a copy taken under the lock).
std::string GetConfigurationText();
void SetConfigurationText(std::string text);
// Runs change on the text under the lock: a read-modify-write no other thread splits.
void ChangeConfigurationText(const std::function<void(std::string&)>& change);

// GetAppDir() + "KrvSafeClient.db".
std::string GetConfigurationPath();

// The file's DES key on this machine: the first 8 characters of the key text of the
// machine identity followed by the configuration key constant. Built afresh for every
// use and never stored.
std::string MakeConfigurationKey();

// Reads the file under the machine key (6 tries, 500 ms apart). On failure the file,
// when it exists, is first copied aside (KrvSafeClient.db.unreadable-YYYYMMDD-HHMMSS)
// and error receives the message to show; returns false.
bool LoadConfiguration(std::string* error = nullptr);
// Writes the text atomically (temporary file beside it, flushed, renamed over it);
// 4 tries, 100 ms apart. False for a text of 9 bytes or fewer.
bool SaveConfiguration();
// Sets the default text, saves it and waits 200 ms.
bool WriteDefaultConfiguration();

// Per-key access to the text; setters don't save.
std::string GetRequestRate();
void SetRequestRate(std::string_view value);
std::string GetAutorun();
void SetAutorun(std::string_view value);
std::string GetOpenPass();
void SetOpenPass(std::string_view value);
std::string GetShowTray();
void SetShowTray(std::string_view value);
std::string GetPlaySound();
void SetPlaySound(std::string_view value);
std::string GetSoundPath();
void SetSoundPath(std::string_view value);
std::string GetServerList();
void SetServerList(std::string_view value);

}  // namespace krv
