#include "channel/frame_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "channel/aes_cipher.h"
#include "channel/decimal_text.h"
#include "foundation/markup.h"
#include "foundation/text.h"

namespace krv {
namespace {

constexpr std::string_view kCrcOpen = "<crc>";
constexpr std::string_view kCrcClose = "</crc>";

char ToUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a character of text starts at at, as FindText's forward walk would decide. The
// byte after one that can't lead a double-byte character always starts a character, and
// the run of lead-range bytes after it pairs off from there; so only that run is looked
// at, not the whole text before at.
bool StartsCharacter(std::string_view text, std::size_t at) {
  std::size_t run = 0;
  while (run < at && IsLeadByte(text[at - 1 - run])) {
    ++run;
  }
  return run % 2 == 0;
}

// FindText(text, kCrcOpen, from) at the speed of a plain byte search: a "<crc>" starts
// with a byte that can't lead a character, so the runs looked back over never overlap
// and a search of a reply of many megabytes stays linear. Replies hold few '<' beside
// their tags, so the search skips from one '<' to the next.
std::size_t FindCrcOpen(std::string_view text, std::size_t from) {
  while (from < text.size()) {
    const void* hit = std::memchr(text.data() + from, kCrcOpen.front(), text.size() - from);
    if (hit == nullptr) {
      return std::string::npos;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (text.substr(at).starts_with(kCrcOpen) && StartsCharacter(text, at)) {
      return at;
    }
    from = at + 1;
  }
  return std::string::npos;
}

// Reads the value V of the first CRC element (GetTagValue's reading) and removes every
// "<crc>V</crc>" (RemoveAllText's matches) from text. Every such element starts at a
// "<crc>", so one forward search finds both: a reply may hold many megabytes.
std::string TakeCrcElements(std::string& text) {
  std::size_t hit = FindCrcOpen(text, 0);
  if (hit == std::string::npos) {
    return {};
  }
  const std::string value = GetTagValue(std::string_view(text).substr(hit), kCrcOpen, kCrcClose);
  std::string element;
  element.append(kCrcOpen).append(value).append(kCrcClose);
  std::vector<std::size_t> found;
  while (hit != std::string::npos) {
    if (std::string_view(text).substr(hit).starts_with(element)) {
      found.push_back(hit);
      hit = FindCrcOpen(text, hit + element.size());
    } else {
      hit = FindCrcOpen(text, hit + 1);
    }
  }
  if (found.empty()) {
    return value;
  }
  std::size_t write = found.front();
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::size_t keep_from = found[i] + element.size();
    const std::size_t keep_to = i + 1 < found.size() ? found[i + 1] : text.size();
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(keep_from),
              text.begin() + static_cast<std::ptrdiff_t>(keep_to),
              text.begin() + static_cast<std::ptrdiff_t>(write));
    write += keep_to - keep_from;
  }
  text.resize(write);
  return value;
}

std::string MakeCrcElement(std::uint16_t crc) {
  std::string element;
  element.reserve(kCrcOpen.size() + 5 + kCrcClose.size());
  element.append(kCrcOpen).append(std::to_string(crc)).append(kCrcClose);
  return element;
}

}  // namespace

std::string AppendCrc(std::string_view text) {
  std::string body;
  body.reserve(text.size() + kCrcOpen.size() + 5 + kCrcClose.size());
  body.append(text).append(MakeCrcElement(Crc16(text)));
  return body;
}

std::string MakeUserMarker(std::string_view user) {
  // Reversed character by character, so a double-byte character keeps its byte order;
  // only single-byte letters are upper-cased.
  std::vector<std::string_view> characters;
  characters.reserve(user.size());
  for (std::size_t at = 0; at < user.size();) {
    const std::size_t width = IsLeadByte(user[at]) && at + 1 < user.size() ? 2 : 1;
    if (user[at] != ' ') {
      characters.push_back(user.substr(at, width));
    }
    at += width;
  }
  std::string marker;
  marker.reserve(user.size());
  for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
    if (it->size() == 1) {
      marker.push_back(ToUpperAscii(it->front()));
    } else {
      marker.append(*it);
    }
  }
  return marker;
}

bool BuildRequestFrame(std::string_view request, std::string_view user, std::string_view seed,
                       std::string_view builtin_seed, std::string& frame, std::string& reason) {
  frame.clear();
  reason.clear();
  AesContext context;
  std::string cipher;
  if (EncryptWithKey(context, MakeKeyText(seed, 0), AppendCrc(request), cipher, reason) !=
      kCipherOk) {
    return false;
  }
  if (seed == builtin_seed) {
    frame.reserve(kRequestHeaderBuiltin.size() + cipher.size() + kEndMarker.size());
    frame.append(kRequestHeaderBuiltin);
  } else {
    const std::string marker = MakeUserMarker(user);
    frame.reserve(kRequestHeaderKeyed.size() + marker.size() + 1 + cipher.size() +
                  kEndMarker.size());
    frame.append(kRequestHeaderKeyed).append(marker).push_back('|');
  }
  frame.append(cipher).append(kEndMarker);
  return true;
}

bool SplitRequestFrame(std::string_view bytes, RequestFrame& out) {
  out = RequestFrame{};
  if (bytes.size() >= kEndMarker.size() &&
      bytes.substr(bytes.size() - kEndMarker.size()) == kEndMarker) {
    bytes.remove_suffix(kEndMarker.size());
  }
  if (bytes.substr(0, kRequestHeaderBuiltin.size()) == kRequestHeaderBuiltin) {
    out.cipher = std::string(bytes.substr(kRequestHeaderBuiltin.size()));
    return true;
  }
  if (bytes.substr(0, kRequestHeaderKeyed.size()) != kRequestHeaderKeyed) {
    return false;
  }
  const std::size_t bar = bytes.find('|', kRequestHeaderKeyed.size());
  if (bar == std::string_view::npos) {
    return false;
  }
  out.keyed = true;
  out.user_marker =
      std::string(bytes.substr(kRequestHeaderKeyed.size(), bar - kRequestHeaderKeyed.size()));
  out.cipher = std::string(bytes.substr(bar + 1));
  return true;
}

bool OpenFrameBody(std::string_view cipher, std::string_view seed, std::string& text,
                   std::string& error) {
  text.assign(cipher);
  return OpenFrameBodyInPlace(text, 0, seed, error);
}

bool OpenFrameBodyInPlace(std::string& bytes, std::size_t offset, std::string_view seed,
                          std::string& error) {
  error.clear();
  AesContext context;
  std::string reason;
  if (DecryptInPlace(context, MakeKeyText(seed, 0), bytes, offset, reason) != kCipherOk) {
    error = "数据解密失败：" + reason;
    return false;
  }
  if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) {
    bytes.resize(zero);
  }
  const std::string value = TakeCrcElements(bytes);
  if (Crc16(bytes) != ReadDecimalLikeAtoi(value)) {
    bytes.clear();
    error = "数据校验错误";
    return false;
  }
  return true;
}

std::string BuildReplyFrame(std::string_view body, std::string_view seed) {
  // Room for the CRC element and the padding block.
  constexpr std::size_t kGrowth = 16 + 16;
  std::string frame;
  frame.reserve(kReplyHeader.size() + body.size() + kGrowth + kEndMarker.size());
  const std::string_view pieces[] = {body};
  if (!WriteReplyFrame(pieces, seed, [&frame](std::string_view bytes) {
        frame.append(bytes);
        return true;
      })) {
    frame.assign(kReplyHeader).append(kEndMarker);
  }
  return frame;
}

bool WriteReplyFrame(std::span<const std::string_view> body, std::string_view seed,
                     const std::function<bool(std::string_view)>& sink) {
  std::uint16_t crc = 0;
  for (const std::string_view piece : body) {
    crc = ContinueCrc16(crc, piece);
  }
  const std::string element = MakeCrcElement(crc);
  std::vector<std::string_view> plain(body.begin(), body.end());
  plain.push_back(element);
  AesContext context;
  std::string reason;
  return sink(kReplyHeader) &&
         EncryptPiecesWithKey(context, MakeKeyText(seed, 0), plain, sink, reason) == kCipherOk &&
         sink(kEndMarker);
}

}  // namespace krv
