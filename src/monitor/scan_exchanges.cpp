#include "monitor/scan_exchanges.h"

#include <utility>

#include "channel/server_commands.h"
#include "foundation/markup.h"
#include "monitor/own_address.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv {

ScanRecords ReadScanRecords() {
  ScanRecords records;
  for (std::string& record : SplitServerList(GetServerList())) {
    std::string address = GetTagValue(record, "<ip>", "</ip>");
    records.try_emplace(std::move(address), std::move(record));
  }
  return records;
}

ScanExchanges::ScanExchanges(int threads, ExchangeLimits limits, ScanRecords records)
    : max_threads_(threads < 1 ? 1 : threads),
      limits_(std::move(limits)),
      records_(std::move(records)) {}

ScanExchanges::~ScanExchanges() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    jobs_.clear();
  }
  if (limits_.cancel != nullptr) {
    limits_.cancel->Cancel();
  }
  jobs_changed_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

void ScanExchanges::Submit(ScanJob job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // A thread is started only when none is free, so a short list costs few threads.
    if (idle_threads_ < static_cast<int>(jobs_.size()) &&
        static_cast<int>(threads_.size()) < max_threads_) {
      threads_.emplace_back([this] { Work(); });
    }
  }
  jobs_changed_.notify_one();
}

std::optional<ScanReply> ScanExchanges::WaitReply(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!replies_changed_.wait_for(lock, timeout, [this] { return !replies_.empty(); })) {
    return std::nullopt;
  }
  ScanReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void ScanExchanges::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_threads_;
    jobs_changed_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
    --idle_threads_;
    if (closing_) {
      return;
    }
    const ScanJob job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    ScanReply reply = Run(job);
    lock.lock();
    if (IsCancelled(limits_.cancel)) {
      return;
    }
    replies_.push_back(std::move(reply));
    replies_changed_.notify_one();
  }
}

ScanReply ScanExchanges::Run(const ScanJob& job) {
  const auto found = records_.find(job.address);
  const std::string_view record = found != records_.end() ? found->second : std::string_view();
  CServerCmd commands(limits_);
  ScanReply reply{job.row, job.address,
                  commands.RunWithRecord(job.address, record, ServerCommand::kPullNotices),
                  found != records_.end()};
  // One server at a time is asked for the own address; a server that fails to say it
  // leaves the question to the next one.
  bool ask = false;
  {
    const std::lock_guard lock(mutex_);
    if (!asking_own_address_ && GetOwnPublicAddress().empty()) {
      asking_own_address_ = ask = true;
    }
  }
  if (ask) {
    const std::string ip_reply =
        commands.RunWithRecord(job.address, record, ServerCommand::kGetClientIp);
    if (ip_reply.starts_with("<ok>") && !IsCancelled(limits_.cancel)) {
      SetOwnPublicAddress(GetTagValue(ip_reply, "<ip>", "</ip>"));
    }
    const std::lock_guard lock(mutex_);
    asking_own_address_ = false;
  }
  return reply;
}

}  // namespace krv
