// The question before the client ends: after it no server's notifications arrive.
#pragma once

#include "monitor/prompter.h"

namespace krv {

inline constexpr char kExitQuestion[] = "确定退出吗？退出后将不能及时获取服务端的通知。";

// True when the person answered Yes (caption "Korvan·Tesmo").
bool ConfirmExit(Prompter& prompter);

}  // namespace krv
