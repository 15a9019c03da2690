// The command line of a subcommand: its positional words and its options, checked
// against the options the subcommand knows. "--name value" and "--name=value" both
// work; "--" ends the options.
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
  // False, with the reason in error, for an unknown option or a missing value.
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

// A whole positive decimal number, as "--page" and "--port" take it.
bool ReadPositiveNumber(std::string_view text, int& value);

}  // namespace krv::cli
