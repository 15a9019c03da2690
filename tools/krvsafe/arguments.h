// The command line of a subcommand: its positional words and its options, checked
// against the options the subcommand knows. "--name value" and "--name=value" both
// work; "-h" is "--help" and "-V" is "--version"; "--" ends the options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv::cli {

struct OptionSpec {
  std::string_view name;  // with the leading "--"
  bool takes_value = false;
};

class Arguments {
 public:
  // False, with the reason in error, for an unknown option or a missing value. Words
  // already parsed stay; a second call adds to them.
  bool Parse(std::span<const std::string> words, std::span<const OptionSpec> known,
             std::string& error);

  const std::vector<std::string>& positional() const { return positional_; }
  bool Has(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;

 private:
  std::vector<std::string> positional_;
  std::set<std::string, std::less<>> flags_;
  std::map<std::string, std::string, std::less<>> values_;
};

// A whole positive decimal number, as "--page" takes it.
bool ReadPositiveNumber(std::string_view text, int& value);
// A whole decimal number from 0, as "--port" takes it.
bool ReadWholeNumber(std::string_view text, int& value);

// A word that Parse takes for an option: it begins with "-" and is more than that.
bool IsOptionWord(std::string_view word);
// The long name of an option word: "-h" gives "--help", "--app-dir=x" gives "--app-dir".
std::string GetOptionName(std::string_view word);

}  // namespace krv::cli
