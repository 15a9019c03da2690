// The peer's state, shared by its connection threads and, through the state file, by
// other processes such as the notify subcommand. Every change runs under a lock that
// spans the processes, on the latest content of the file, and is written back in one
// step, so a change made elsewhere is neither lost nor overwritten.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>

#include "krvsafe-peer/peer_state.h"

namespace krv::peer {

class StateStore {
 public:
  // An empty path keeps the state in memory only.
  explicit StateStore(std::string path);

  // Reads the file, or creates it when it doesn't exist yet.
  bool Open(std::string& error);

  // Runs change on the current state; when it returns true the state is saved. Returns
  // false with a reason when the file can't be read (the change is not run) or written
  // (the change stays in memory only).
  bool Update(const std::function<bool(PeerState&)>& change, std::string* error = nullptr);
  PeerState Snapshot();

 private:
  struct FileSignature {
    ino_t inode = 0;
    long long modified_ns = 0;
    long long size = -1;
    bool operator==(const FileSignature&) const = default;
  };
  bool ReloadIfChanged(std::string& error);
  bool Save(std::string& error);
  FileSignature ReadSignature() const;

  std::string path_;
  std::mutex mutex_;
  PeerState state_;
  FileSignature loaded_;
};

}  // namespace krv::peer
