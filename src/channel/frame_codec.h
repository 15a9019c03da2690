// The bytes of one framed message, shared by the client's exchange and by the server
// peer in tools/: header, user marker, AES cipher text of the body with its CRC
// element, end marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "channel/crc16.h"

namespace krv {

inline constexpr std::string_view kRequestHeaderBuiltin = "KCR";
inline constexpr std::string_view kRequestHeaderKeyed = "KCK";
inline constexpr std::string_view kReplyHeader = "KSK";
inline constexpr std::string_view kEndMarker = "\n\n[hed]\n";

// text + "<crc>" + decimal Crc16(text) + "</crc>".
std::string AppendCrc(std::string_view text);

// The user name without blanks, upper-cased, reversed.
std::string MakeUserMarker(std::string_view user);

// The whole request frame. builtin_seed is the frame seed in force (the header is "KCR"
// exactly when seed equals it). On an encryption failure returns false with the
// cipher's reason.
bool BuildRequestFrame(std::string_view request, std::string_view user, std::string_view seed,
                       std::string_view builtin_seed, std::string& frame, std::string& reason);

// Server side: a received request split into its pieces (end marker removed).
struct RequestFrame {
  bool keyed = false;       // "KCK": user marker present, connection key as seed
  std::string user_marker;  // only when keyed
  std::string cipher;
};
// False when the header is neither "KCR" nor "KCK" or a keyed frame lacks its "|".
bool SplitRequestFrame(std::string_view bytes, RequestFrame& out);

// Decrypts a body and checks and removes its CRC element, the way the client checks a
// reply. On failure returns false with the client's text for it ("数据解密失败：" +
// reason, or "数据校验错误").
bool OpenFrameBody(std::string_view cipher, std::string_view seed, std::string& text,
                   std::string& error);
// OpenFrameBody of bytes.substr(offset), opened where it lies: bytes becomes the text, so
// a reply of many megabytes is neither copied nor held twice. bytes is cleared on failure.
bool OpenFrameBodyInPlace(std::string& bytes, std::size_t offset, std::string_view seed,
                          std::string& error);

// Server side: "KSK" + AES(body + CRC element) + end marker.
std::string BuildReplyFrame(std::string_view body, std::string_view seed);
// The same frame for the body made of the pieces joined, handed to sink in slices as it
// is encrypted, so a large body is never joined nor its frame held whole. False when
// the cipher failed or sink refused a slice.
bool WriteReplyFrame(std::span<const std::string_view> body, std::string_view seed,
                     const std::function<bool(std::string_view)>& sink);

}  // namespace krv
