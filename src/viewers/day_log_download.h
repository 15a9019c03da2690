// One day's server log into its cache file, safe to run on a worker thread: it touches
// only the fetch function it is given and the file, reports the bytes it has handled and
// stops when asked to, the request on its way at once, the writing at its next piece.
// The cache file is replaced whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "channel/cancel_token.h"
#include "viewers/log_fetch.h"

namespace krv {

struct DownloadControl {
  // Bytes of the day's log stored so far and the size of the whole log; both 0 while
  // the server has not answered. Called on the downloading thread.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  // Cancelled from any thread to stop the download: a request on its way ends at once,
  // the writing of the file at its next piece.
  std::shared_ptr<CancelToken> cancel;

  bool Cancelled() const { return IsCancelled(cancel); }
  void Report(std::uint64_t done, std::uint64_t total) const {
    if (progress) {
      progress(done, total);
    }
  }
};

enum class DownloadStatus {
  Stored,     // the server sent the log; the cache file holds it
  Same,       // the server's log is the cached one; the file is untouched
  Failed,     // the server refused or could not be reached, or the file not written
  Cancelled,  // stopped on request; the cache file is untouched
  NotAsked,   // no server to ask: the local source, or no real address or day
};

struct DayLogDownload {
  DownloadStatus status = DownloadStatus::NotAsked;
  // Failed: the server's text, or why the file could not be written.
  std::string error;
  bool write_failed = false;
};

// Asks the source for the day with the cached file's size, and on a new log writes it to
// a temporary file beside path that is renamed over path once complete: a failure, a
// cancellation or a crash never leaves a part of a log under the cache file's name.
DayLogDownload FetchDayLogToFile(const FetchLogFunction& fetch, const std::string& source,
                                 const std::string& day, const std::string& path,
                                 const DownloadControl& control);

enum class CacheWrite { Written, Failed, Cancelled };

// Replaces path's content by text, each "\n" stored as CR LF, through a temporary file
// beside it; reports the bytes of text written and checks for a cancellation between
// pieces.
CacheWrite WriteCacheFile(const std::string& path, std::string_view text,
                          const DownloadControl& control);

}  // namespace krv
