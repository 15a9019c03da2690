/*
 * Converts between GBK and UTF-8 through iconv, opening one conversion descriptor per call.
 * Converter owns the iconv handle and runs the conversion loop. Each public function passes it a
 * callback that decides what to write at a spot iconv cannot convert and how far to skip. GBK
 * input loses one byte per bad spot and gains U+FFFD; UTF-8 input loses a whole well-formed
 * character, or one byte of a broken one, and gains "?".
 */
#include "foundation/codec.h"

#include <iconv.h>

#include <cerrno>

namespace krv {
namespace {

// The UTF-8 encoding of U+FFFD, appended once for each skipped GBK byte.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of text, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text) {
  // text must not be empty. Run only calls on_bad while pos is below the input size, so the rest
  // it passes holds at least one byte. Only the lead range and the 10xxxxxx pattern of the
  // continuation bytes are checked: "\xE4\xB8\xAD" gives 3, a lone 0x80 gives 0.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) {
      iconv_close(handle_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the input; at an unconvertible spot calls on_bad(rest of input, output),
  // which returns how many input bytes to skip (at least 1).
  template <typename OnBad>
  std::string Run(std::string_view input, OnBad on_bad) {
    std::string output;
    char buffer[4096];
    std::size_t pos = 0;
    while (pos < input.size()) {
      char* in = const_cast<char*>(input.data() + pos);
      std::size_t in_left = input.size() - pos;
      char* out = buffer;
      std::size_t out_left = sizeof buffer;
      const std::size_t result = iconv(handle_, &in, &in_left, &out, &out_left);
      const int error = errno;
      output.append(buffer, sizeof buffer - out_left);
      pos = input.size() - in_left;
      // E2BIG only means the 4096-byte buffer filled, and the loop goes round again from pos. Any
      // other failure (EILSEQ, or EINVAL for a sequence cut off at the end) resets the shift state
      // and lets on_bad choose the skip, which must be at least 1 so pos always advances.
      if (result == static_cast<std::size_t>(-1) && error != E2BIG) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        pos += on_bad(input.substr(pos), output);
      }
    }
    return output;
  }

 private:
  iconv_t handle_;
};

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  Converter converter("UTF-8", "GBK");
  if (!converter.ok()) {
    return {};
  }
  return converter.Run(gbk, [](std::string_view, std::string& output) {
    output.append(kReplacementUtf8);
    return std::size_t{1};
  });
}

std::string Utf8ToGbk(std::string_view utf8) {
  Converter converter("GBK", "UTF-8");
  if (!converter.ok()) {
    return {};
  }
  return converter.Run(utf8, [](std::string_view rest, std::string& output) {
    output.push_back('?');
    const std::size_t length = Utf8SequenceLength(rest);
    // Skipping the whole sequence makes one unconvertible character give one "?"; a broken byte is
    // skipped alone.
    return length == 0 ? std::size_t{1} : length;
  });
}

}  // namespace krv
