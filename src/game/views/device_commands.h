#pragma once
// Answers the host pipe's device commands: the platform's readings as the host reports them
// (sensor, location, camera), what the module makes of them (devices), and the test aid that opens
// a flow node whose way in is not built yet (navigate). One JSON object in, one out:
// {"ok":true,...} or {"ok":false,"error":"..."}.
#include <string>
#include <string_view>

namespace corvane::game {

bool isDeviceCommand(std::string_view name);
std::string answerDeviceCommand(std::string_view command);

}  // namespace corvane::game
