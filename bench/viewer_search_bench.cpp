// Keyword search of the log viewer over a day of 1,000,000 lines, side by side with
// `grep -c -i -F` on the same file in the same run. Target: building the hits takes at
// most 3 times as long as grep. Every benchmark of ours reports grep_ms (median of 5 grep
// runs) and ratio (our time per search / grep_ms); on a busy machine cpu_ratio compares
// the processor time of both sides (ours: this thread; grep: the child process).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "monitor/prompter.h"
#include "storage/local_logs.h"
#include "viewers/day_lines.h"
#include "viewers/log_viewer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 1000000;
constexpr char kDay[] = "2024-05-01";

// A day of a busy server: authorisations, logins, password and protection changes.
class DayLogFile {
 public:
  DayLogFile() {
    app_dir_ = fs::temp_directory_path() / ("krv_viewer_search_bench_" + std::to_string(getpid()));
    fs::create_directories(app_dir_ / "log");
    krv::SetAppDir(app_dir_.string());
    path_ = krv::GetLogDir() + "sys" + kDay + ".log";
    std::ofstream out(path_, std::ios::binary);
    out << "#Software: Korvan·Tesmo【企业版】\r\n#Version: 4.0.0\r\n#Fields: 日期 时间 来源 "
           "操作者 内容\r\n";
    const char* const sources[] = {"svc", "ui", "cli", "ip", "pass"};
    const char* const contents[] = {"添加授权IP:10.0.%d.%d,有效期12小时",
                                    "成功访问后台:/Admin/Login.aspx?from=10.0.%d.%d",
                                    "修改WEB认证密码,来自10.0.%d.%d", "后台防护已关闭(10.0.%d.%d)"};
    char line[256];
    char content[160];
    for (int i = 0; i < kLines; ++i) {
      std::snprintf(content, sizeof content, contents[i % 4], (i / 7) % 256, i % 251);
      std::snprintf(line, sizeof line, "%s %02d:%02d:%02d %s Administrator(192.168.%d.%d) %s\r\n",
                    kDay, i / 3600 % 24, i / 60 % 60, i % 60, sources[i % 5], i % 200, i % 97,
                    content);
      out << line;
    }
  }
  ~DayLogFile() {
    fs::remove_all(app_dir_);
    krv::SetAppDir("");
  }
  const std::string& path() const { return path_; }

 private:
  fs::path app_dir_;
  std::string path_;
};

const DayLogFile& TheDay() {
  static const DayLogFile day;
  return day;
}

long RunGrepCount(const std::string& keyword, const std::string& path) {
  const std::string command = "LC_ALL=C grep -c -i -F '" + keyword + "' '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  long count = -1;
  if (std::fscanf(pipe, "%ld", &count) != 1) count = -1;
  pclose(pipe);
  return count;
}

double ToMs(const timeval& time) {
  return time.tv_sec * 1000.0 + time.tv_usec / 1000.0;
}

double ChildCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return ToMs(usage.ru_utime) + ToMs(usage.ru_stime);
}

double ThreadCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return ToMs(usage.ru_utime) + ToMs(usage.ru_stime);
}

struct GrepFigures {
  double median_ms;
  double cpu_ms;  // mean per run
  long count;
};

GrepFigures MeasureGrep(const std::string& keyword) {
  constexpr int kRuns = 5;
  std::vector<double> times;
  long count = -1;
  const double cpu_before = ChildCpuMs();
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    count = RunGrepCount(keyword, TheDay().path());
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[kRuns / 2], (ChildCpuMs() - cpu_before) / kRuns, count};
}

// Rare: one line in about 250. Common: every fourth line. Every: all lines.
const char* const kKeywords[] = {"IP:10.0.7.13,", "login.aspx", "administrator"};

struct OurFigures {
  double wall_ms = 0;
  double cpu_ms = 0;
};

// Times one search, on the wall clock and in processor time.
template <typename Search>
void TimeSearch(OurFigures& figures, Search&& search) {
  const double cpu_before = ThreadCpuMs();
  const auto start = Clock::now();
  search();
  figures.wall_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  figures.cpu_ms += ThreadCpuMs() - cpu_before;
}

void ReportAgainstGrep(benchmark::State& state, const GrepFigures& grep, const OurFigures& ours,
                       std::size_t hits) {
  const auto iterations = static_cast<double>(state.iterations());
  const double ours_ms = ours.wall_ms / iterations;
  state.counters["grep_ms"] = grep.median_ms;
  state.counters["ours_ms"] = ours_ms;
  state.counters["ratio"] = ours_ms / grep.median_ms;
  state.counters["cpu_ratio"] = ours.cpu_ms / iterations / grep.cpu_ms;
  state.counters["hits"] = static_cast<double>(hits);
  if (static_cast<long>(hits) != grep.count) state.SkipWithError("hit count differs from grep");
}

void BM_GrepCount(benchmark::State& state) {
  const std::string keyword = kKeywords[state.range(0)];
  TheDay();
  long count = 0;
  for (auto _ : state) {
    count = RunGrepCount(keyword, TheDay().path());
  }
  state.SetLabel(keyword);
  state.counters["hits"] = static_cast<double>(count);
}
BENCHMARK(BM_GrepCount)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The hits of one keyword over the day's lines, as the viewer builds them.
void BM_BuildHits(benchmark::State& state) {
  const std::string keyword = kKeywords[state.range(0)];
  std::string text;
  krv::ReadTextFile(TheDay().path(), text);
  krv::DayLines lines;
  lines.Assign(std::move(text));
  std::string lowered_keyword = keyword;
  krv::ToLowerText(lowered_keyword);
  const GrepFigures grep = MeasureGrep(keyword);
  OurFigures ours;
  std::size_t hits = 0;
  for (auto _ : state) {
    TimeSearch(ours, [&] { hits = lines.FindLines(lowered_keyword).size(); });
  }
  state.SetLabel(keyword);
  ReportAgainstGrep(state, grep, ours, hits);
}
BENCHMARK(BM_BuildHits)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

class SilentView : public krv::ViewerView {
 public:
  void SetStatusText(std::string_view) override {}
  void SetProgressText(std::string_view) override {}
  void SetDayCountText(std::string_view) override {}
  void SetEntryCountText(std::string_view) override {}
  void SetDayRows(const std::vector<krv::DayRow>&) override {}
  void SetDayRowState(int, krv::DayRowState) override {}
  void SelectDayRow(int) override {}
  void SetEntryRows(const std::vector<krv::EntryRow>& rows) override { shown = rows.size(); }
  void SetPagingEnabled(bool) override {}
  void ProcessPendingEvents() override {}
  std::size_t shown = 0;
};

class SilentPrompter : public krv::Prompter {
 public:
  void ShowMessage(std::string_view, krv::PromptIcon, std::string_view) override {}
  bool AskYesNo(std::string_view, std::string_view) override { return false; }
};

// What the window does when the keyword box changes: rebuild the hits and show page 1.
void BM_ViewerSearchShowsPage(benchmark::State& state) {
  const std::string keyword = kKeywords[state.range(0)];
  TheDay();
  const GrepFigures grep = MeasureGrep(keyword);
  SilentView view;
  SilentPrompter prompter;
  krv::LogViewer viewer(view, prompter,
                        [](const std::string&, const std::string&, const std::string&,
                           const std::shared_ptr<krv::CancelToken>&) { return std::string(); });
  viewer.Open(krv::kLocalLogSource);
  viewer.Load();
  if (viewer.current_day() != kDay) state.SkipWithError("day not shown");
  OurFigures ours;
  for (auto _ : state) {
    TimeSearch(ours, [&] { viewer.Search(keyword); });
  }
  state.SetLabel(keyword);
  ReportAgainstGrep(state, grep, ours, viewer.hit_count());
  if (view.shown == 0) state.SkipWithError("no page shown");
}
BENCHMARK(BM_ViewerSearchShowsPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
