/*
 * Translates between errno values and the Winsock numbers of winsock_errors.h through one table of
 * pairs, searched front to back in both directions. ToWinsockError maps an errno to its number.
 * DescribeWinsockError takes the errno of the first pair that carries a number and asks the C
 * library for its words. AddWinsockReasons finds bracketed numbers in a text and splices those
 * words in.
 */
#include "channel/winsock_errors.h"

#include <cerrno>
#include <cstring>

namespace krv {

namespace {

struct Pair {
  int posix;
  int winsock;
};

// Several errno values share one Winsock number, such as EAGAIN and EWOULDBLOCK, or ENOBUFS and
// ENOMEM. Both lookups stop at the first match, so row order decides which errno describes a
// shared number: kWsaNoBuffers takes ENOBUFS's words.
constexpr Pair kPairs[] = {
    {EINTR, kWsaInterrupted},
    {EBADF, kWsaBadHandle},
    {EACCES, kWsaAccessDenied},
    {EPERM, kWsaAccessDenied},
    {EFAULT, kWsaFault},
    {EINVAL, kWsaInvalidArgument},
    {EMFILE, kWsaTooManySockets},
    {ENFILE, kWsaTooManySockets},
    {EAGAIN, kWsaWouldBlock},
    {EWOULDBLOCK, kWsaWouldBlock},
    {EINPROGRESS, kWsaInProgress},
    {EALREADY, kWsaAlready},
    {ENOTSOCK, kWsaNotSocket},
    {EDESTADDRREQ, kWsaDestinationRequired},
    {EMSGSIZE, kWsaMessageSize},
    {EPROTOTYPE, kWsaProtocolType},
    {ENOPROTOOPT, kWsaNoProtocolOption},
    {EPROTONOSUPPORT, kWsaProtocolNotSupported},
    {ESOCKTNOSUPPORT, kWsaSocketTypeNotSupported},
    {EOPNOTSUPP, kWsaOperationNotSupported},
    {EPFNOSUPPORT, kWsaFamilyNotSupported},
    {EAFNOSUPPORT, kWsaAddressFamilyNotSupported},
    {EADDRINUSE, kWsaAddressInUse},
    {EADDRNOTAVAIL, kWsaAddressNotAvailable},
    {ENETDOWN, kWsaNetworkDown},
    {ENETUNREACH, kWsaNetworkUnreachable},
    {ENETRESET, kWsaNetworkReset},
    {ECONNABORTED, kWsaConnectionAborted},
    {ECONNRESET, kWsaConnectionReset},
    {EPIPE, kWsaConnectionReset},
    {ENOBUFS, kWsaNoBuffers},
    {ENOMEM, kWsaNoBuffers},
    {EISCONN, kWsaIsConnected},
    {ENOTCONN, kWsaNotConnected},
    {ESHUTDOWN, kWsaShutdown},
    {ETOOMANYREFS, kWsaTooManyReferences},
    {ETIMEDOUT, kWsaTimedOut},
    {ECONNREFUSED, kWsaConnectionRefused},
    {ELOOP, kWsaLoop},
    {ENAMETOOLONG, kWsaNameTooLong},
    {EHOSTDOWN, kWsaHostDown},
    {EHOSTUNREACH, kWsaHostUnreachable},
};

constexpr std::string_view kOpenBracket = "（";
constexpr std::string_view kCloseBracket = "）";
// With at most five digits, std::stoi never meets a value beyond int; a longer run of digits is
// left undescribed.
constexpr std::size_t kLongestNumber = 5;

}  // namespace

int ToWinsockError(int posix_error) {
  for (const Pair& pair : kPairs) {
    if (pair.posix == posix_error) {
      return pair.winsock;
    }
  }
  // With no pair, the error is not lost, only left in its errno numbering.
  return posix_error;
}

std::string DescribeWinsockError(int winsock_error) {
  for (const Pair& pair : kPairs) {
    if (pair.winsock == winsock_error) {
      // EPIPE stands for a reset too; the first pair of a number is its own meaning.
      const char* words = strerrordesc_np(pair.posix);
      // strerrordesc_np, a GNU C library call, gives the untranslated description; a null result
      // reads like an unknown number.
      return words != nullptr ? std::string(words) : std::string();
    }
  }
  return {};
}

std::string AddWinsockReasons(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  // The next search starts just past this opening bracket, so a skipped bracket does not hide
  // later ones.
  for (std::size_t open = text.find(kOpenBracket); open != std::string_view::npos;
       open = text.find(kOpenBracket, open + kOpenBracket.size())) {
    const std::size_t digits = open + kOpenBracket.size();
    const std::size_t close = text.find(kCloseBracket, digits);
    if (close == std::string_view::npos) {
      // Without a closing bracket here, no later number is complete either; the rest is copied
      // unchanged below.
      break;
    }
    const std::string_view number = text.substr(digits, close - digits);
    if (number.empty() || number.size() > kLongestNumber ||
        number.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    const std::string words = DescribeWinsockError(std::stoi(std::string(number)));
    if (words.empty()) {
      continue;
    }
    // Copies up to the closing bracket and puts the words before it; from stays on the bracket, so
    // the next copy starts with it. "失败（10061）" gives "失败（10061" + ": Connection refused", and the
    // last append adds "）".
    out.append(text.substr(from, close - from)).append(": ").append(words);
    from = close;
  }
  // Whatever follows the last described number, or the whole text when none was described.
  out.append(text.substr(from));
  return out;
}

}  // namespace krv
