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

// Reads the file under the machine key (6 tries, 500 ms apart). A text is usable when
// it holds <autorun> or <serverlist> and is whole: it ends with the marker every save
// puts there (or, in the older form that begins with the marker, its server list and
// last element are closed). A file cut short is therefore unreadable, never a shorter
// list. On failure the file, when it exists, is copied aside once
// (KrvSafeClient.db.unreadable-YYYYMMDD-HHMMSS; no second copy while an identical one
// exists) and error receives the message to show; returns false. Reads take no lock:
// the file is only ever replaced whole, by a rename.
bool LoadConfiguration(std::string* error = nullptr);

enum class ConfigurationChange {
  kSaved,      // written; the text in memory is the one written
  kUnchanged,  // change made no change; nothing written, the memory holds the file's text
  kUnsaved,    // the file could not be locked, read or written (see ModifyConfiguration)
};

// The one way to change the stored configuration, shared by every process that uses
// this app folder (the window, a headless scan, krvsafe in a terminal). Under an
// exclusive lock on "KrvSafeClient.db.lock" beside the file, held from reading the file
// to renaming the new one over it: the file is read afresh, change is applied to that
// text and returns whether it changed anything, and the result is saved (4 tries,
// 100 ms apart) and becomes the configuration text in memory. A change another process
// made since this one last read the file is therefore never written back over. change
// must be quick and must not talk to a server: other writers wait for it (at most
// about 5 s, then kUnsaved).
// - A missing file: change applies to the text in memory (the very first save).
// - A file that can't be read as a configuration: it is copied aside as by
//   LoadConfiguration, and change applies to the text in memory, which is then written
//   over it, as the client has always done after a failed load.
// - kUnsaved: the lock could not be had, the unreadable file could not be copied aside,
//   or the write failed. The memory still takes the changed text, so this process goes
//   on working with it; the file keeps what it had.
// The text saved has every "<0>" removed and one appended; a text of 9 bytes or fewer,
// or one holding a NUL byte (the file format would cut it there), is never written.
ConfigurationChange ModifyConfiguration(const std::function<bool(std::string& text)>& change);

// Writes the text in memory as it is (under the same lock). Only for a text that is
// meant to replace everything stored; a change of some keys or records goes through
// ModifyConfiguration, or it would write back what another process removed.
bool SaveConfiguration();
// Sets the default text, saves it and waits 200 ms. When another process has created
// the file meanwhile, that file is read instead of being overwritten.
bool WriteDefaultConfiguration();

// The keys of the configuration text, for changes made on a text handed to
// ModifyConfiguration's change (the setters below work on the text in memory).
struct ConfigurationKey {
  std::string_view open;
  std::string_view close;
};
inline constexpr ConfigurationKey kRequestRateKey{"<requestrate>", "</requestrate>"};
inline constexpr ConfigurationKey kAutorunKey{"<autorun>", "</autorun>"};
inline constexpr ConfigurationKey kOpenPassKey{"<openpass>", "</openpass>"};
inline constexpr ConfigurationKey kShowTrayKey{"<showtray>", "</showtray>"};
inline constexpr ConfigurationKey kPlaySoundKey{"<playsound>", "</playsound>"};
inline constexpr ConfigurationKey kSoundPathKey{"<soundpath>", "</soundpath>"};
inline constexpr ConfigurationKey kServerListKey{"<serverlist>", "</serverlist>"};
std::string GetConfigurationValue(std::string_view text, const ConfigurationKey& key);
// Appended at the end when missing, as the setters do; true when the text changed.
bool SetConfigurationValue(std::string& text, const ConfigurationKey& key, std::string_view value);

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
