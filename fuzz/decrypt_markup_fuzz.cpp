// Message bodies arrive from the network: whatever bytes decrypt, the tag readers must
// cope with the result. The input is used both as cipher text and, through a round trip,
// as plain markup the fuzzer can shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "channel/aes_cipher.h"
#include "foundation/markup.h"
#include "foundation/text.h"

namespace {

constexpr std::string_view kKeyText = "169C19792B2677FOA84E21FOB3B298856ADD82DA38";

void ReadMarkup(const std::string& text) {
  krv::GetTagValue(text, "<ok>", "</ok>");
  krv::GetTagValue(text, "<data>", "</data>", true);
  // A tag named by the text itself, so the fuzzer can make tags that overlap the data.
  const std::string name = text.substr(0, text.size() < 6 ? text.size() : 6);
  const std::string open = "<" + name + ">";
  const std::string close = "</" + name + ">";
  const std::string value = krv::GetTagValue(text, open, close);

  std::string edited = text;
  krv::SetTagValue(edited, value + "<x>", "<ip>", "</ip>", true);
  krv::SetTagValue(edited, text.substr(text.size() / 2), open, close, false);
  krv::SetTagValue(edited, value, "", close, false);

  krv::TextList pieces;
  krv::SplitText(text, "|||", pieces, true, 3);
  for (const std::string& piece : pieces) krv::GetTagValue(piece, "<ip>", "</ip>");
  krv::SplitText(edited, "</", pieces, false, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  krv::AesContext context;
  std::string plain, cipher, reason;

  if (krv::DecryptWithKey(context, kKeyText, input, plain, reason) == krv::kCipherOk) {
    if (plain.size() >= size) std::abort();
    ReadMarkup(plain);
  }

  if (krv::EncryptWithKey(context, kKeyText, input, cipher, reason) == krv::kCipherOk) {
    if (cipher.size() != (size / 16 + 1) * 16) std::abort();
    if (krv::DecryptWithKey(context, kKeyText, cipher, plain, reason) != krv::kCipherOk ||
        plain != input) {
      std::abort();
    }
    ReadMarkup(plain);
  }
  return 0;
}
