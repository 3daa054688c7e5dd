/*
 * Prints how long twenty concurrent posts to a local test server take to finish, and when teardown
 * ends; it asserts nothing.
 */
#include "core/api/api.h"
#include <gtest/gtest.h>
#include "engine/runtime.h"
#include "run_until.h"
#include "test_server.h"
#include <cstdio>
using namespace corvane;
TEST(Probe, Many) {
  engine::ManualClock clock; engine::Runtime runtime{engine::PlatformSettings{}, &clock};
  auto t0 = std::chrono::steady_clock::now();
  auto ms = [&]{ return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()-t0).count(); };
  {
  apitest::TestServer server;
  auto client = std::make_shared<API>();
  std::vector<engine::Task<ApiResult<json::Raw>>> tasks;
  // All posts start before the first wait, so the printed times, counted from the test's start,
  // show how far they overlap.
  for (int i = 0; i < 20; ++i) tasks.push_back(client->post<json::Raw>(server.url("/x"), std::nullopt, std::nullopt, 0, 0));
  for (auto& t : tasks) { apitest::runUntilDone(runtime, t, *client); printf("done at %ld\n", (long)ms()); }
  }
  printf("teardown at %ld\n", (long)ms());
}
