// What a service wants shown in a message box. The services stay free of windows: they
// hand this back and the window layer shows it.
#pragma once

#include <string>

namespace krv {

enum class MessageIcon { Error, Warning, Information, Question };
enum class MessageButtons { Ok, YesNo };

struct UserMessage {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Information;
  MessageButtons buttons = MessageButtons::Ok;
};

}  // namespace krv
