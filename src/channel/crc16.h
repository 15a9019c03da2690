// CRC-16/XMODEM, which guards every message body: polynomial 0x1021, initial 0, no
// reflection, no final XOR. It runs over every byte of every reply, megabytes for a log.
#pragma once

#include <cstdint>
#include <string_view>

namespace krv {

std::uint16_t Crc16(std::string_view bytes);
// The CRC of earlier bytes whose CRC is crc, followed by bytes.
std::uint16_t ContinueCrc16(std::uint16_t crc, std::string_view bytes);

}  // namespace krv
