// The client reports socket failures with the Winsock error numbers its texts have
// always carried, whatever the platform underneath; this is the one translation.
#pragma once

#include <string>
#include <string_view>

namespace krv {

inline constexpr int kWsaInterrupted = 10004;
inline constexpr int kWsaBadHandle = 10009;
inline constexpr int kWsaAccessDenied = 10013;
inline constexpr int kWsaFault = 10014;
inline constexpr int kWsaInvalidArgument = 10022;
inline constexpr int kWsaTooManySockets = 10024;
inline constexpr int kWsaWouldBlock = 10035;
inline constexpr int kWsaInProgress = 10036;
inline constexpr int kWsaAlready = 10037;
inline constexpr int kWsaNotSocket = 10038;
inline constexpr int kWsaDestinationRequired = 10039;
inline constexpr int kWsaMessageSize = 10040;
inline constexpr int kWsaProtocolType = 10041;
inline constexpr int kWsaNoProtocolOption = 10042;
inline constexpr int kWsaProtocolNotSupported = 10043;
inline constexpr int kWsaSocketTypeNotSupported = 10044;
inline constexpr int kWsaOperationNotSupported = 10045;
inline constexpr int kWsaFamilyNotSupported = 10046;
inline constexpr int kWsaAddressFamilyNotSupported = 10047;
inline constexpr int kWsaAddressInUse = 10048;
inline constexpr int kWsaAddressNotAvailable = 10049;
inline constexpr int kWsaNetworkDown = 10050;
inline constexpr int kWsaNetworkUnreachable = 10051;
inline constexpr int kWsaNetworkReset = 10052;
inline constexpr int kWsaConnectionAborted = 10053;
inline constexpr int kWsaConnectionReset = 10054;
inline constexpr int kWsaNoBuffers = 10055;
inline constexpr int kWsaIsConnected = 10056;
inline constexpr int kWsaNotConnected = 10057;
inline constexpr int kWsaShutdown = 10058;
inline constexpr int kWsaTooManyReferences = 10059;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaConnectionRefused = 10061;
inline constexpr int kWsaLoop = 10062;
inline constexpr int kWsaNameTooLong = 10063;
inline constexpr int kWsaHostDown = 10064;
inline constexpr int kWsaHostUnreachable = 10065;

// The Winsock number for an errno value. A write to a connection the peer has closed
// (EPIPE, which Winsock never reports) reads as a reset connection; a value without a
// Winsock counterpart is returned unchanged.
int ToWinsockError(int posix_error);

// The operating system's words for a Winsock number ("Connection refused"); empty for a
// number that is no Winsock error.
std::string DescribeWinsockError(int winsock_error);

// text with the operating system's words put beside every Winsock number written in
// full-width brackets, as the exchange's texts write them: "发送消息失败（10061）"
// becomes "发送消息失败（10061: Connection refused）". For people reading a terminal; the
// texts kept in logs and shown in windows stay as they are.
std::string AddWinsockReasons(std::string_view text);

}  // namespace krv
