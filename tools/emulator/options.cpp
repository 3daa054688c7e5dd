/*
 * Turns the command line into an Options value, or into an exit code once the help or an error has
 * been printed. CLI11 fills one local Options while it parses and checks single values; the checks
 * that need several options or the database's folder run after it. The first problem found ends
 * the call, so a run reports one error at a time.
 */
#include "tools/emulator/options.h"

#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

namespace corvane::emulator {

namespace {

// CLI11 messages can span lines; a bad option must be reported on exactly one.
std::string oneLine(std::string text) {
  // Breaks become spaces before the trim, so a final newline goes too: "bad\r\n" ends as "bad".
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const auto NON_EMPTY = CLI::Validator(
    [](const std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); },
    "NON-EMPTY");

}  // namespace

ParseOutcome parseOptions(int argc, char** argv) {
  // The options bind to these fields by reference, so an option that is not given leaves its field
  // at the default.
  Options o;
  CLI::App app{"Local stand-in for the player backend and the resort identity service", "corvane-emulator"};
  // Required options are checked after parsing, so that a mistyped one (--prot) is named as
  // unknown rather than reported as the option it was meant to be.
  auto* port = app.add_option("--port", o.port, "TCP port on 127.0.0.1; 0 picks a free one (required)")
                   ->check(CLI::Range(0, 65535));
  auto* db = app.add_option("--db", o.dbPath, "SQLite database file; created and seeded when new (required)")
                 ->check(NON_EMPTY);
  auto* content = app.add_option("--content", o.contentDir, "content folder used to seed a new database (required)")
                      ->check(CLI::ExistingDirectory);
  // The credential defaults are not shown in the help: credentials are never printed.
  app.add_option("--vantle-token", o.vantleToken, "bearer token the player backend accepts (default: the demo token)")
      ->check(NON_EMPTY);
  app.add_option("--taleris-credential", o.talerisCredential,
                 "client credential (after \"Basic \") the identity service accepts (default: the demo credential)")
      ->check(NON_EMPTY);
  // The upper bound is ten years, 315360000 seconds, which still fits a 32-bit int.
  app.add_option("--token-ttl", o.tokenTtlSeconds, "lifetime of identity access tokens in seconds")
      ->check(CLI::Range(1, 10 * 365 * 24 * 3600))
      ->capture_default_str();
  app.add_option("--daily-statistic", o.backend.dailyStatistic, "statistic counted per UTC day")
      ->check(NON_EMPTY)
      ->capture_default_str();
  app.add_option("--seasonal-statistic", o.backend.seasonalStatistic, "statistic counted per active season")
      ->check(NON_EMPTY)
      ->capture_default_str();

  if (argc <= 1) {
    std::cerr << app.help() << std::flush;
    return {std::nullopt, 2};
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << std::flush;
    return {std::nullopt, 0};
  } catch (const CLI::ParseError& error) {
    std::cerr << "corvane-emulator: " << oneLine(error.what()) << std::endl;
    return {std::nullopt, 2};
  }
  // Occurrences are counted rather than values compared, because "--port 0" is a valid choice and
  // equals the field's default.
  for (const auto* required : {port, db, content}) {
    if (required->count() == 0) {
      std::cerr << "corvane-emulator: " << required->get_name() << " is required (see --help)" << std::endl;
      return {std::nullopt, 2};
    }
  }

  // A bare name such as "emu.db" has an empty parent; making it absolute first yields the working
  // directory.
  const auto parent = std::filesystem::absolute(o.dbPath).parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(parent, ec)) {
    std::cerr << "corvane-emulator: --db: folder " << parent.string() << " does not exist" << std::endl;
    return {std::nullopt, 2};
  }
  // A shared name would resolve to the day in currentPeriod, and one ride would add its points to
  // it twice.
  if (o.backend.dailyStatistic == o.backend.seasonalStatistic) {
    std::cerr << "corvane-emulator: --daily-statistic and --seasonal-statistic must differ" << std::endl;
    return {std::nullopt, 2};
  }
  return {o, 0};
}

}  // namespace corvane::emulator
