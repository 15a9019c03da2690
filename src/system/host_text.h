// IPv4 texts: their classification, the host part of a web address, and the address
// written somewhere inside a text.
#pragma once

#include <string>
#include <string_view>

namespace krv {

// 0: not four dot-separated decimal numbers each below 256 (digits only, no empty part,
// leading zeros allowed); 2: begins with "192.168."; 3: begins with "172.16." or
// "172.016."; 4: begins with "10." or "010."; 1: any other address. Only these prefixes
// count as local, so 172.17 to 172.31 count as public.
int ClassifyIPv4(std::string_view text);

// Removes every "http://" and "https://"; an IPv4 text (ClassifyIPv4 > 0) is returned as
// it is; otherwise the characters up to the first '/', CR, LF, blank, tab or ':', when
// they are more than 3 and hold a '.'; else the empty text.
std::string ExtractHost(std::string_view text);

// The first IPv4 address written in the text (blanks removed first), as "%d.%d.%d.%d"
// without leading zeros; empty when there is none. An address is four runs of one to
// three digits joined by '.', each 0..255; a run never starts or ends inside a longer
// run of digits, while letters may touch it ("IP:10.0.0.5", "at10.0.0.5x").
std::string NormalizeIPv4Text(std::string_view text);

}  // namespace krv
