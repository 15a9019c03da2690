/*
 * Answers a client's tag-formatted request against the peer state and the day logs. Handle parses
 * the user, password and command number, refuses unkeyed callers except for commands 1 and 15, and
 * checks the user against a snapshot of the state, logging each refusal. Command 3 reads logs and
 * command 12 echoes the caller's address, with no state update. Every other command runs as an
 * Execution inside StateStore::Update: expired entries are purged first, then the command edits
 * the state, builds the reply and queues notice lines. Those lines go to the day log only after
 * the update reports the state saved.
 */
#include "krvsafe-peer/command_handler.h"

#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "channel/frame_codec.h"
#include "foundation/addresses.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "foundation/text.h"
#include "krvsafe-peer/notice_lines.h"

namespace krv::peer {
namespace {

constexpr std::string_view kAuthFailed = "授权失败：用户名或密码错误";
constexpr std::string_view kNeedsKey = "授权失败：该命令需要连接密钥，请重新绑定";
constexpr std::string_view kEventSource = "ip";

struct Request {
  std::string user;
  std::string password;
  // Stays -1 when the cmd tag is missing or not a whole number, so the request falls to the key
  // check or to the unsupported-command reply.
  int command = -1;
  std::string text;
};

Request ReadRequest(std::string_view text) {
  Request request;
  request.user = GetTagValue(text, "<user>", "</user>");
  request.password = GetTagValue(text, "<pass>", "</pass>");
  const std::string number = GetTagValue(text, "<cmd>", "</cmd>");
  int command = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), command);
  // Requires the whole tag to parse, so "12a" or "" leaves the command at -1.
  if (error == std::errc() && end == number.data() + number.size() && !number.empty()) {
    request.command = command;
  }
  request.text = std::string(text);
  return request;
}

std::string Element(std::string_view tag, std::string_view value) {
  // Drops every "<" and ">" from the value, so it cannot open or close a tag in the reply; the tag
  // name is not filtered.
  std::string clean;
  clean.reserve(value.size());
  for (const char c : value) {
    if (c != '<' && c != '>') {
      clean.push_back(c);
    }
  }
  return "<" + std::string(tag) + ">" + clean + "</" + std::string(tag) + ">";
}

// An empty list gives an empty string, with no separator added.
std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) {
      joined += separator;
    }
    joined += texts[i];
  }
  return joined;
}

bool PurgeExpired(PeerState& state, int now) {
  const std::size_t before = state.ips.size();
  // Only entries whose expiry is earlier than now are dropped, so one expiring this very minute
  // still counts.
  std::erase_if(state.ips, [now](const AuthorisedIp& entry) { return entry.expiry < now; });
  bool changed = state.ips.size() != before;
  // A positive protection value is the minute when protection comes back on; once reached,
  // protection is switched on again and reported as a change.
  if (state.protection > 0 && state.protection <= now) {
    state.protection = kProtectionOn;
    changed = true;
  }
  return changed;
}

// "0" on, "-1" off without limit, else the whole minutes protection stays off.
std::string OffValue(const PeerState& state, int now) {
  if (state.protection == kProtectionOn || state.protection == kProtectionOffForever) {
    return std::to_string(state.protection);
  }
  // Gives the minutes left, with at least 1; for example, protection until now + 30 gives "30".
  return std::to_string(std::max(1, state.protection - now));
}

std::string AuthWarning(const PeerState& state, int now) {
  if (state.protection == kProtectionOn) {
    return {};
  }
  if (state.protection == kProtectionOffForever) {
    return "网站后台防护已关闭（长期）";
  }
  char text[96];
  std::snprintf(text, sizeof text, "网站后台防护已关闭（剩余%d分钟）",
                std::max(1, state.protection - now));
  return text;
}

AuthorisedIp* FindIp(PeerState& state, std::string_view ip) {
  for (AuthorisedIp& entry : state.ips) {
    if (entry.ip == ip) {
      return &entry;
    }
  }
  return nullptr;
}

std::string IpListValue(const PeerState& state) {
  std::vector<std::string> entries;
  for (const AuthorisedIp& entry : state.ips) {
    entries.push_back(entry.ip + ":" + std::to_string(entry.expiry));
  }
  return JoinTexts(entries, "|");
}

std::string SitesValue(const PeerState& state) {
  std::vector<std::string> records;
  for (const ProtectedSite& site : state.sites) {
    // A site is "name|type", plus "|path" when it has a path; sites are separated by "|||".
    records.push_back(site.path.empty() ? site.name + "|" + site.type
                                        : site.name + "|" + site.type + "|" + site.path);
  }
  return JoinTexts(records, "|||");
}

// One command run on the state under its lock; collects the events it caused.
class Execution {
 public:
  // Holds references to the locked state, the request and the origin, so it must not outlive the
  // Update callback. now_ is read once, so every step of one command uses the same minute.
  Execution(PeerState& state, const Request& request, const RequestOrigin& origin,
            int protection_off_minutes)
      : state_(state),
        request_(request),
        origin_(origin),
        protection_off_minutes_(protection_off_minutes),
        now_(GetMinuteStamp()) {}

  // True when the state changed.
  bool Run() {
    // The purge runs before every command, so each command sees no expired addresses, and a purge
    // alone is enough to save the state.
    bool changed = PurgeExpired(state_, now_);
    switch (request_.command) {
      case 1:
        // The command call comes first, so || cannot skip it when the purge already changed
        // something.
        changed = Bind() || changed;
        break;
      case 2:
        changed = PullNotices() || changed;
        break;
      case 5:
        reply_ = Settings();
        break;
      case 6:
        changed = AddIp() || changed;
        break;
      case 7:
        changed = DeleteIp() || changed;
        break;
      case 8:
        changed = ClearIps() || changed;
        break;
      case 13:
        changed = SetProtection() || changed;
        break;
      case 14:
        // Commands 5, 14 and 15 only read, so for them a change can come only from the purge.
        reply_ = "<ok>" + Element("domainscdn", JoinTexts(state_.cdn_domains, "|"));
        break;
      case 15:
        reply_ = LastBind();
        break;
      default:
        reply_ = MakeErrorReply("不支持的命令：" + std::to_string(request_.command));
    }
    return changed;
  }

  const std::string& reply() const { return reply_; }
  const std::vector<std::string>& events() const { return events_; }

 private:
  void Record(std::string_view content) {
    // The same line is queued for clients and kept for the day log, which Handle writes once the
    // state is saved.
    std::string line = MakeEventLine(kEventSource, request_.user, content);
    QueueNoticeLine(state_, line);
    events_.push_back(std::move(line));
  }

  bool Bind() {
    // Looks the user up in the live state, which may differ from the snapshot Handle checked.
    PeerUser* user = FindUser(state_, request_.user);
    if (user == nullptr) {
      reply_ = MakeErrorReply(kAuthFailed);
      return false;
    }
    // Each bind issues a new key, which replaces the one stored for this user.
    user->connection_key = MakeConnectionKey();
    user->last_bind_ip = origin_.caller_ip;
    user->last_bind_time = GetDateTimeText();
    Record("绑定客户端,IP:" + origin_.caller_ip);
    reply_ = "<ok>" + Element("softtype", kSoftType) + Element("softver", kSoftVersion) +
             Element("connkey", user->connection_key);
    return true;
  }

  bool PullNotices() {
    const int expiry = now_ + kAuthoriseMinutes;
    AuthorisedIp* entry = FindIp(state_, origin_.caller_ip);
    if (entry == nullptr) {
      // This push happens only when FindIp found nothing, so no pointer from FindIp is left
      // pointing into the grown vector.
      state_.ips.push_back({origin_.caller_ip, expiry});
      Record("自动授权12小时,IP:" + origin_.caller_ip);
    } else {
      // Extends but never shortens, so an entry added as permanent keeps its stamp.
      entry->expiry = std::max(entry->expiry, expiry);
    }
    reply_ = "<ok>" + Element("servernote", state_.server_note) +
             Element("auth", AuthWarning(state_, now_)) +
             Element("data", JoinTexts(state_.notices, "|"));
    // The queue is emptied once sent, so each notice reaches only the first client that pulls it;
    // the pull always counts as a change.
    state_.notices.clear();
    return true;
  }

  std::string Settings() const {
    return "<ok>" + Element("iplist", IpListValue(state_)) +
           Element("off", OffValue(state_, now_)) + Element("mobiles", state_.mobiles) +
           Element("msgaddip", state_.notify_add_ip ? "1" : "0") +
           Element("msgchangepass", state_.notify_change_pass ? "1" : "0") +
           Element("msglongin", state_.notify_login ? "1" : "0") +
           Element("adminsiteftp", SitesValue(state_)) + Element("servernote", state_.server_note);
  }

  // Adding an address that is already there gives it the new validity.
  bool AddIp() {
    const std::string ip = GetTagValue(request_.text, "<ip>", "</ip>");
    if (!IsValidIPv4(ip)) {
      reply_ = MakeErrorReply("IP地址格式错误：" + ip);
      return false;
    }
    const bool forever = GetTagValue(request_.text, "<forever>", "</forever>") == "1";
    const int expiry = forever ? ForeverStamp() : now_ + kAuthoriseMinutes;
    if (AuthorisedIp* entry = FindIp(state_, ip)) {
      entry->expiry = expiry;
    } else {
      state_.ips.push_back({ip, expiry});
    }
    Record(std::string(forever ? "添加授权IP(永久)" : "添加授权IP(12小时)") + ",IP:" + ip);
    reply_ = "<ok>";
    return true;
  }

  bool DeleteIp() {
    const std::string ip = GetTagValue(request_.text, "<ip>", "</ip>");
    const std::size_t before = state_.ips.size();
    // Removes every entry with this address; if none matched, the state is unchanged and an error
    // is returned.
    std::erase_if(state_.ips, [&ip](const AuthorisedIp& entry) { return entry.ip == ip; });
    if (state_.ips.size() == before) {
      reply_ = MakeErrorReply("未找到授权IP：" + ip);
      return false;
    }
    Record("删除授权IP,IP:" + ip);
    reply_ = "<ok>";
    return true;
  }

  bool ClearIps() {
    // Reports a change even when the list was already empty.
    state_.ips.clear();
    Record("清理所有授权IP");
    reply_ = "<ok>";
    return true;
  }

  // "0" switches protection on; "-1" off without limit; any other positive number off
  // for the configured time (the client only ever sends "0" and "1").
  bool SetProtection() {
    const std::string value = GetTagValue(request_.text, "<off>", "</off>");
    int off = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), off);
    // The value must be a whole integer of at least -1.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || off < -1) {
      reply_ = MakeErrorReply("参数错误：off");
      return false;
    }
    if (off == 0) {
      state_.protection = kProtectionOn;
      Record("开启网站后台防护");
    } else {
      // A configured time of zero or less also turns protection off without limit. Otherwise, with
      // now 1000 and 30 minutes, protection is stored as 1030, and PurgeExpired switches it back
      // on from minute 1030.
      state_.protection = (off == kProtectionOffForever || protection_off_minutes_ <= 0)
                              ? kProtectionOffForever
                              : now_ + protection_off_minutes_;
      Record("关闭网站后台防护");
    }
    reply_ = "<ok>";
    return true;
  }

  std::string LastBind() const {
    const PeerUser* user = FindUser(state_, request_.user);
    // An unknown user gets empty lastip and lasttime tags instead of an error.
    return "<ok>" + Element("lastip", user != nullptr ? user->last_bind_ip : "") +
           Element("lasttime", user != nullptr ? user->last_bind_time : "");
  }

  PeerState& state_;
  const Request& request_;
  const RequestOrigin& origin_;
  int protection_off_minutes_;
  int now_;
  std::string reply_;
  std::vector<std::string> events_;
};

Reply FetchLog(DayLogStore& logs, std::string_view request) {
  const std::string date = GetTagValue(request, "<date>", "</date>");
  if (date == "list") {
    return "<ok>" + Element("loglist", JoinTexts(logs.ListDays(), "|"));
  }
  if (!IsValidDayText(date)) {
    return MakeErrorReply("日期格式错误：" + date);
  }
  std::shared_ptr<const DayLog> log = logs.Get(date);
  if (log == nullptr) {
    return MakeErrorReply("日志不存在：" + date);
  }
  // The viewer keeps its copy in Windows text form, one byte more per line than the
  // log, and sends that copy's size.
  const std::size_t windows_size = log->text.size() + log->line_ends;
  // For example, 100 bytes of text with 5 line ends give 105; if that equals the client's oldsize,
  // the reply says "same" and carries no data.
  if (GetTagValue(request, "<oldsize>", "</oldsize>") == std::to_string(windows_size)) {
    return std::string("<ok><type>same</type>");
  }
  // The log is moved into the reply as a shared pointer, which keeps its text alive for Pieces.
  return {"<ok><type>full</type><data>", std::move(log), "</data>"};
}

}  // namespace

std::string MakeErrorReply(std::string_view text) {
  return "<err><data>" + std::string(text) + "</data>";
}

std::array<std::string_view, 3> Reply::Pieces() const {
  // Returns views into head, the log text and tail, which stay valid only while this Reply lives;
  // without a log the middle piece is empty.
  return {head, log != nullptr ? std::string_view(log->text) : std::string_view(), tail};
}

std::string Reply::Text() const {
  std::string text;
  const auto pieces = Pieces();
  // One reservation covers all three pieces before they are appended.
  text.reserve(pieces[0].size() + pieces[1].size() + pieces[2].size());
  for (const std::string_view piece : pieces) {
    text.append(piece);
  }
  return text;
}

void QueueNoticeLine(PeerState& state, std::string line) {
  state.notices.push_back(std::move(line));
  // Keeps only the newest kMaxQueuedNotices lines; with one line over the limit, the oldest is
  // dropped.
  if (state.notices.size() > kMaxQueuedNotices) {
    state.notices.erase(state.notices.begin(),
                        state.notices.begin() +
                            static_cast<std::ptrdiff_t>(state.notices.size() - kMaxQueuedNotices));
  }
}

std::string MakeConnectionKey() {
  static constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string key;
  while (key.size() < 16) {
    unsigned char bytes[32];
    // A failed random draw returns an empty key rather than a weaker one.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      return {};
    }
    // A batch may yield fewer than 16 usable bytes, in which case the loop draws another.
    for (const unsigned char byte : bytes) {
      // 248 = 4 * 62: taking only bytes below it keeps every character equally likely.
      if (byte < 248 && key.size() < 16) {
        key.push_back(kAlphabet[byte % kAlphabet.size()]);
      }
    }
  }
  return key;
}

CommandHandler::CommandHandler(StateStore& state, DayLogStore& logs, int protection_off_minutes)
    : state_(state), logs_(logs), protection_off_minutes_(protection_off_minutes) {}

Reply CommandHandler::Handle(std::string_view text, const RequestOrigin& origin) {
  const Request request = ReadRequest(text);
  // The key check comes before authentication: an unkeyed caller can only bind (1) or ask about
  // the last bind (15).
  if (!origin.keyed && request.command != 1 && request.command != 15) {
    return MakeErrorReply(kNeedsKey);
  }
  // Authenticates against a copy, so the password check runs without holding the state lock.
  const PeerState snapshot = state_.Snapshot();
  const PeerUser* user = FindUser(snapshot, request.user);
  // A keyed caller must also match the marker derived from this user's name, so a key cannot be
  // used for another account.
  if (user == nullptr || (origin.keyed && MakeUserMarker(user->name) != origin.user_marker) ||
      !passwords_.Check(user->name, request.password, user->password_hash)) {
    // Each refusal is logged with "-" as operator and the caller's address.
    logs_.AppendLine(GetDateText(),
                     MakeEventLine(kEventSource, "-", "授权失败,IP:" + origin.caller_ip));
    return MakeErrorReply(kAuthFailed);
  }
  // Commands 3 and 12 only read the logs or echo the address, so they skip the state update.
  if (request.command == 3) {
    return FetchLog(logs_, text);
  }
  if (request.command == 12) {
    return "<ok>" + Element("ip", origin.caller_ip);
  }
  std::string reply;
  std::vector<std::string> events;
  std::string error;
  const bool saved = state_.Update(
      [&](PeerState& state) {
        Execution execution(state, request, origin, protection_off_minutes_);
        const bool changed = execution.Run();
        reply = execution.reply();
        events = execution.events();
        return changed;
      },
      &error);
  // Update's error text is not passed on; the client gets only a generic save failure.
  if (!saved) {
    return MakeErrorReply("服务端状态保存失败");
  }
  // Events are written only after a successful save, so the day log never records a change that
  // was lost.
  for (const std::string& line : events) {
    logs_.AppendLine(GetDateText(), line);
  }
  return reply;
}

}  // namespace krv::peer
