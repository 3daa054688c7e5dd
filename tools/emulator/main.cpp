// corvane-emulator: serves the player backend and the resort identity service on 127.0.0.1 for
// running the module end to end and for tests.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "tools/emulator/options.h"
#include "tools/emulator/seed.h"
#include "tools/emulator/server.h"
#include "tools/emulator/store.h"

using namespace corvane::emulator;

int main(int argc, char** argv) {
  ParseOutcome parsed = parseOptions(argc, argv);
  if (!parsed.options) return parsed.exitCode;
  const Options& options = *parsed.options;

  // A client that hangs up mid-answer must not kill the server.
  signal(SIGPIPE, SIG_IGN);
  // Stop signals are taken by one waiting thread; every other thread, including the server's
  // workers created later, inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    Store store(options.dbPath);
    ServerSettings settings{options.vantleToken, options.talerisCredential, options.tokenTtlSeconds, options.backend};
    EmulatorServer server(store, settings);
    // The port first: a port that is taken must not cost a seeding of the database.
    const int port = server.bind(options.port);
    if (port <= 0) {
      std::cerr << "corvane-emulator: cannot listen on 127.0.0.1:" << options.port << " (is it taken?)" << std::endl;
      return 1;
    }
    {
      PlayerBackend seeder(store, options.backend);
      SeedSummary seeded = seedIfEmpty(store, seeder, options.contentDir);
      if (seeded.seeded)
        std::cerr << "corvane-emulator: seeded " << options.dbPath << " with " << seeded.catalogItems
                  << " catalog items, " << seeded.players << " players, " << seeded.guests << " guests" << std::endl;
    }
    std::printf("corvane-emulator listening on http://127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread stopper([&] {
      int received = 0;
      sigwait(&stopSignals, &received);
      // A signal that comes before the server has started must still stop it once it runs.
      while (!finished && !server.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!finished) server.stop();
    });
    const bool ran = server.run();
    finished = true;
    // When the server ends on its own, the waiting thread still needs its signal.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    if (!ran) {
      std::cerr << "corvane-emulator: the server stopped unexpectedly" << std::endl;
      return 1;
    }
    std::cerr << "corvane-emulator: stopped" << std::endl;
    return 0;
  } catch (const SeedError& error) {
    std::cerr << "corvane-emulator: cannot seed from " << options.contentDir << ": " << error.what() << std::endl;
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "corvane-emulator: " << error.what() << std::endl;
    return 1;
  }
}
