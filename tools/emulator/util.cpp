#include "util.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

namespace corvane::emulator {

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

std::tm utcFields(std::int64_t unixMs) {
  std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  return fields;
}

}  // namespace

std::string isoTime(std::int64_t unixMs) {
  std::tm fields = utcFields(unixMs);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                static_cast<int>(unixMs % 1000));
  return text;
}

std::string utcDay(std::int64_t unixMs) {
  std::tm fields = utcFields(unixMs);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                fields.tm_mday);
  return text;
}

std::string randomHex(std::size_t length) {
  // Ids and tokens must not repeat across restarts, so the generator is seeded from the OS.
  static std::mutex mutex;
  static std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64{seed};
  }()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(length, '0');
  std::lock_guard lock(mutex);
  for (char& c : text) c = kDigits[generator() & 0xF];
  return text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace corvane::emulator
