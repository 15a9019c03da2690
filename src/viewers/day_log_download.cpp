#include "viewers/day_log_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "foundation/addresses.h"
#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/markup.h"

namespace krv {
namespace {

// Large enough that a 50 MB log is written in a few dozen steps, small enough that a
// cancellation or a progress report is never far away.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

void CopyWithDiskLineEnds(std::string_view piece, std::string& disk) {
  disk.clear();
  for (const char c : piece) {
    if (c == '\n') {
      disk.push_back('\r');
    }
    disk.push_back(c);
  }
}

}  // namespace

CacheWrite WriteCacheFile(const std::string& path, std::string_view text,
                          const DownloadControl& control) {
  if (path.empty() || IsDirectory(path)) {
    return CacheWrite::Failed;
  }
  std::string pattern = path + ".XXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return CacheWrite::Failed;
  }
  CacheWrite result = CacheWrite::Written;
  std::string disk;
  disk.reserve(kPieceSize + kPieceSize / 8);
  for (std::size_t done = 0; done < text.size() && result == CacheWrite::Written;) {
    if (control.Cancelled()) {
      result = CacheWrite::Cancelled;
      break;
    }
    const std::size_t size = std::min(kPieceSize, text.size() - done);
    CopyWithDiskLineEnds(text.substr(done, size), disk);
    if (!WriteToDescriptor(fd, disk)) {
      result = CacheWrite::Failed;
      break;
    }
    done += size;
    control.Report(done, text.size());
  }
  if (result == CacheWrite::Written && fchmod(fd, 0644) != 0) {
    result = CacheWrite::Failed;
  }
  if (close(fd) != 0 && result == CacheWrite::Written) {
    result = CacheWrite::Failed;
  }
  // The last moment to stop: after the rename the complete log is in place.
  if (result == CacheWrite::Written && control.Cancelled()) {
    result = CacheWrite::Cancelled;
  }
  if (result == CacheWrite::Written && rename(temporary.data(), path.c_str()) != 0) {
    result = CacheWrite::Failed;
  }
  if (result != CacheWrite::Written) {
    unlink(temporary.data());
  }
  return result;
}

DayLogDownload FetchDayLogToFile(const FetchLogFunction& fetch, const std::string& source,
                                 const std::string& day, const std::string& path,
                                 const DownloadControl& control) {
  DayLogDownload download;
  // The local source and anything that is not a server address and a real day has no
  // server to ask, as an address without a binding record has none.
  if (!IsValidIPv4(source) || !IsValidDayText(day)) {
    return download;
  }
  if (control.Cancelled()) {
    download.status = DownloadStatus::Cancelled;
    return download;
  }
  const std::string old_size = FileExists(path) ? std::to_string(GetFileSize(path)) : "0";
  control.Report(0, 0);
  const std::string reply = fetch(source, day, old_size, control.cancel);
  if (control.Cancelled()) {
    download.status = DownloadStatus::Cancelled;
    return download;
  }
  if (!reply.starts_with("<ok>")) {
    download.status = DownloadStatus::Failed;
    download.error = GetTagValue(reply, "<data>", "</data>");
    return download;
  }
  if (GetTagValue(reply, "<type>", "</type>") == "same") {
    download.status = DownloadStatus::Same;
    return download;
  }
  const std::string data = GetTagValue(reply, "<data>", "</data>");
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) {
    // The log folder may not exist yet on a client that has written no log so far.
    CreateFolder(path.substr(0, slash + 1));
  }
  switch (WriteCacheFile(path, data, control)) {
    case CacheWrite::Written:
      download.status = DownloadStatus::Stored;
      break;
    case CacheWrite::Cancelled:
      download.status = DownloadStatus::Cancelled;
      break;
    case CacheWrite::Failed:
      download.status = DownloadStatus::Failed;
      download.write_failed = true;
      break;
  }
  return download;
}

}  // namespace krv
