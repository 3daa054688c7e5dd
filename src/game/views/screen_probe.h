#pragma once
// Answers the host pipe's screen commands from the live scene: one JSON object in, one JSON
// object out ({"ok":true,...} or {"ok":false,"error":"..."}). Arguments are checked by the pipe;
// what is checked here is whether the scene can do what the command asks.
#include <string>
#include <string_view>

namespace corvane::game {

std::string answerScreenCommand(std::string_view command);

}  // namespace corvane::game
