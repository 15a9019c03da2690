#include "channel/winsock_errors.h"

#include <cerrno>

namespace krv {

int ToWinsockError(int posix_error) {
  struct Pair {
    int posix;
    int winsock;
  };
  static constexpr Pair kPairs[] = {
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
  for (const Pair& pair : kPairs) {
    if (pair.posix == posix_error) {
      return pair.winsock;
    }
  }
  return posix_error;
}

}  // namespace krv
