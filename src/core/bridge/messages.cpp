/*
 * Draws each typed message's correlation id from Utility::getRandomValue at construction; copies
 * keep that id.
 */
#include "core/bridge/messages.h"

#include "core/utility.h"

namespace corvane {

GameletMessage::GameletMessage(std::string type, std::optional<std::string> payload)
    : type(std::move(type)), payload(std::move(payload)), correlationId(Utility::getRandomValue()) {}

}  // namespace corvane
