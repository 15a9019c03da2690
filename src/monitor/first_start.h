// Preparing the configuration when the client starts: the first start (no
// KrvSafeClient.db yet) greets the user, writes the default configuration and registers
// the client to start with the desktop session; every later start loads it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "monitor/prompter.h"

namespace krv {

inline constexpr char kFirstStartGreeting[] =
    "欢迎使用Korvan·Tesmo！\n\n初次使用，请先绑定服务器。";

// True when the configuration file is missing or is a folder.
bool IsFirstStart();

// Registers the autostart entry with this command line; true when it worked.
using AutorunSetter = std::function<bool(std::string_view command_line)>;

enum class PrepareOutcome {
  kFirstStart,  // greeted, defaults written (autorun "0" when it could not be registered)
  kLoaded,
  kLoadFailed,   // the reason was shown; the client goes on with what it has
  kWriteFailed,  // the defaults could not be written; the reason was shown
};

// executable_path is the running program's own file: the autostart entry starts that
// program, wherever the app folder is.
PrepareOutcome PrepareConfiguration(Prompter& prompter, const AutorunSetter& set_autorun,
                                    std::string_view executable_path);

}  // namespace krv
