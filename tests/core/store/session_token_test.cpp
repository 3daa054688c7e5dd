// Session tokens live in the credential store, never in the data file, and follow the roster.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/store/credential_store.h"
#include "core/store/persistence.h"
#include "store_fixture.h"

using namespace corvane;
using corvane::testing::fileNamed;
using corvane::testing::readBytes;
using corvane::testing::writeBytes;
using engine::LogLevel;

namespace {

constexpr const char* TOKEN_A = "tok-A-7f3c9e1d2b";
constexpr const char* TOKEN_B = "tok-B-0a9d8c7b6e";
constexpr const char* TOKEN_C = "tok-C-5e4d3c2b1a";

// The id is copied into the first argument, not moved, because the third argument reads it too and
// the order in which arguments are evaluated is not fixed. For "p-a" the artifact id is "ART-p-a".
PlayerData playerWith(std::string id, std::optional<std::string> token) {
  return PlayerData(id, std::move(token), "ART-" + id);
}

CorvaneData roster(std::vector<PlayerData> players) {
  CorvaneData data;
  data.players = std::move(players);
  return data;
}

// No data, no such player and a player without a token all give nullopt, so a test that expects
// nullopt should check separately that the data loaded. If an id occurs twice, the first entry
// decides.
std::optional<std::string> tokenOf(const std::optional<CorvaneData>& data, std::string_view playerId) {
  if (!data || !data->players) return std::nullopt;
  for (const auto& p : *data->players) {
    if (p.state && p.state->playerId == playerId) return p.sessionToken;
  }
  return std::nullopt;
}

unsigned modeOf(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The fixture's folder and runtime belong to the base class, so they exist before the store member
// is built. Stores opened later in a test use the same folder and file name, which is how a
// restart is imitated.
class SessionTokenTest : public corvane::testing::StoreTest {
 protected:
  // A later launch: a new store on the same folder.
  std::optional<CorvaneData> loadAfterRestart() { return Persistence(fileNamed("corvane.json")).load(); }

  // The walk covers the credential files as well as the data file, so a token written there as
  // plain text fails too. The field name is searched for as well, which catches a data file that
  // still has the field with an empty value.
  void expectNoTokenInAnyFile() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = readBytes(entry.path());
      for (const char* token : {TOKEN_A, TOKEN_B, TOKEN_C}) {
        EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path() << " holds a token";
      }
      EXPECT_EQ(bytes.find("sessionToken"), std::string::npos) << entry.path();
    }
  }

  // This runs after each test of the class, so a token that reaches the captured log fails a test
  // even when its body never looks at the log.
  void TearDown() override { expectLogsFreeOf({TOKEN_A, TOKEN_B, TOKEN_C}); }

  Persistence store{fileNamed("corvane.json")};
};

TEST_F(SessionTokenTest, TokensSurviveARestartWithoutTouchingTheFile) {
  store.save(roster({playerWith("p-a", TOKEN_A), playerWith("p-b", TOKEN_B), playerWith("p-none", std::nullopt)}));

  expectNoTokenInAnyFile();
  auto loaded = loadAfterRestart();
  EXPECT_EQ(tokenOf(loaded, "p-a"), TOKEN_A);
  EXPECT_EQ(tokenOf(loaded, "p-b"), TOKEN_B);
  EXPECT_EQ(tokenOf(loaded, "p-none"), std::nullopt);
  // An ordinary save and reload logs nothing, not even for the player who has no token.
  EXPECT_TRUE(logs.entries().empty());
}

TEST_F(SessionTokenTest, KeyAndStoreAreReadableByTheOwnerOnly) {
  store.save(roster({playerWith("p-a", TOKEN_A)}));
  const auto& credentials = store.credentials();
  EXPECT_EQ(modeOf(credentials.keyFile()), 0600U);
  EXPECT_EQ(modeOf(credentials.tokenFile()), 0600U);
  EXPECT_EQ(modeOf(credentials.keyFile().parent_path()), 0700U);
  // The key is raw bytes of a fixed length. The damage cases further down rely on this: one writes
  // a shorter key, another a wrong key of exactly this length.
  EXPECT_EQ(std::filesystem::file_size(credentials.keyFile()), 32U);

  // A key whose mode was widened is narrowed again when it is next read.
  ::chmod(credentials.keyFile().c_str(), 0644);
  // The loaded data is not needed; the call is there because loading makes a new store read the
  // key file, and that read resets the mode.
  loadAfterRestart();
  EXPECT_EQ(modeOf(store.credentials().keyFile()), 0600U);
}

// Both files appear on demand, so a roster without tokens leaves no credential files behind.
TEST_F(SessionTokenTest, NoKeyIsMadeUntilThereIsATokenToKeep) {
  store.save(roster({playerWith("p-none", std::nullopt)}));
  EXPECT_FALSE(std::filesystem::exists(store.credentials().keyFile()));
  EXPECT_FALSE(std::filesystem::exists(store.credentials().tokenFile()));
}

TEST_F(SessionTokenTest, PlainTokenOfAnOlderFileMovesToTheStoreAtTheNextSave) {
  corvane::testing::writeBytes(
      dataPath(), std::string(R"({"players":[{"id":"p-a","state":{"playerId":"p-a"},"sessionToken":")") + TOKEN_A +
                      R"("}],"firstLaunchMark":true})");
  // Loading takes the plain token into memory. The save that follows moves it to the credential
  // store and rewrites the data file without it, so both steps are needed before the files are
  // searched.
  auto loaded = store.load();
  EXPECT_EQ(tokenOf(loaded, "p-a"), TOKEN_A);

  store.save(*loaded);
  expectNoTokenInAnyFile();
  EXPECT_EQ(tokenOf(loadAfterRestart(), "p-a"), TOKEN_A);
}

TEST_F(SessionTokenTest, PlainTokenInTheFileWinsOverAnOlderStoredOne) {
  // This puts TOKEN_B in the credential store under p-a. The data file is then overwritten by hand
  // with TOKEN_A, so the two sources disagree and the load has to choose.
  store.save(roster({playerWith("p-a", TOKEN_B)}));
  corvane::testing::writeBytes(
      dataPath(), std::string(R"({"players":[{"state":{"playerId":"p-a"},"sessionToken":")") + TOKEN_A + R"("}]})");
  EXPECT_EQ(tokenOf(store.load(), "p-a"), TOKEN_A);
}

TEST_F(SessionTokenTest, TokenLeavesWithItsPlayer) {
  store.save(roster({playerWith("p-a", TOKEN_A), playerWith("p-b", TOKEN_B)}));
  store.save(roster({playerWith("p-a", TOKEN_A)}));

  // The live store is asked first, then a second one opened on the same folder. The second shows
  // that the removal reached the disk and was not just made in memory.
  EXPECT_EQ(store.credentials().token("p-b"), std::nullopt);
  CredentialStore reopened(store.credentials().keyFile().parent_path(), "corvane.json");
  EXPECT_EQ(reopened.token("p-b"), std::nullopt);
  EXPECT_EQ(reopened.token("p-a"), TOKEN_A);

  // Default data has no player list at all, and that counts as an empty roster: the remaining
  // token goes as well.
  store.save(CorvaneData{});
  EXPECT_TRUE(CredentialStore(store.credentials().keyFile().parent_path(), "corvane.json").tokens().empty());
}

// The same stored player can sit twice in the roster (two of the guest's wearables are its own).
TEST_F(SessionTokenTest, SharedTokenStaysWhileAnyEntryUsesIt) {
  PlayerData shared = playerWith("p-a", TOKEN_A);
  store.save(roster({shared, shared, playerWith("p-b", TOKEN_B)}));
  // One of the two p-a entries leaves and the other stays. Dropping the token of each removed
  // entry would lose TOKEN_A here; what counts is whether the id is still in use.
  store.save(roster({shared, playerWith("p-b", TOKEN_B)}));
  EXPECT_EQ(tokenOf(loadAfterRestart(), "p-a"), TOKEN_A);
}

TEST_F(SessionTokenTest, TokenFollowsThePlayerWhenTheBackendGivesItsRealId) {
  CorvaneData data = roster({PlayerData(std::string(TOKEN_A), std::string("ART-1"))});
  // The constructor without an id makes a temporary one. It is read now because replacing the
  // state below discards it, and the test must later ask for the token under that old id.
  const std::string temporaryId = *(*data.players)[0].state->playerId;
  store.save(data);

  // The first state fetch replaces the whole state, temporary id included.
  (*data.players)[0].state = PlayerState("real-1", std::string("ART-1"));
  store.save(data);

  EXPECT_EQ(store.credentials().token(temporaryId), std::nullopt);
  auto loaded = loadAfterRestart();
  EXPECT_EQ(tokenOf(loaded, "real-1"), TOKEN_A);
}

TEST_F(SessionTokenTest, MoveTokenCarriesAStoredTokenToTheNewId) {
  store.save(roster({playerWith("temp-9", TOKEN_A), playerWith("p-b", TOKEN_B)}));
  // No save follows, so the reopened store finds the token under real-9 only if the move itself
  // writes to disk.
  store.moveToken("temp-9", "real-9");
  store.moveToken("nobody", "p-b");  // nothing to move: p-b keeps its own

  CredentialStore reopened(store.credentials().keyFile().parent_path(), "corvane.json");
  EXPECT_EQ(reopened.token("real-9"), TOKEN_A);
  EXPECT_EQ(reopened.token("temp-9"), std::nullopt);
  EXPECT_EQ(reopened.token("p-b"), TOKEN_B);
}

// A data file that could not be replaced still lists the players who were meant to leave, so their
// tokens must still be there at the next launch.
TEST_F(SessionTokenTest, FailedSaveKeepsTheTokensTheOldFileNeeds) {
  store.save(roster({playerWith("p-a", TOKEN_A), playerWith("p-b", TOKEN_B)}));
  std::filesystem::remove(dataPath());
  // A folder now stands where the data file belongs, and the entry inside keeps it from being
  // empty, so a file cannot be renamed over it and the save must fail.
  std::filesystem::create_directories(dataPath() / "blocked");
  store.save(roster({playerWith("p-a", TOKEN_A), playerWith("p-c", TOKEN_C)}));

  ASSERT_TRUE(logged(LogLevel::Error, "error saving data to: " + dataPath().string()));
  // The failed save had already stored the token of the new player p-c but had not removed that of
  // p-b. Additions come before the data file is replaced and removals after it succeeds, so either
  // version of the file finds its tokens.
  EXPECT_EQ(store.credentials().token("p-b"), TOKEN_B);
  EXPECT_EQ(store.credentials().token("p-c"), TOKEN_C);
}

TEST_F(SessionTokenTest, DeletingTheDataDeletesItsTokens) {
  CorvaneData data = roster({playerWith("p-a", TOKEN_A)});
  store.save(data);
  store.deleteFile();
  // Both the file and the copy held by the live store must be gone; otherwise the same object
  // would still hand out the token.
  EXPECT_FALSE(std::filesystem::exists(store.credentials().tokenFile()));
  EXPECT_EQ(store.credentials().token("p-a"), std::nullopt);

  // The in-memory record still has its tokens, so saving it again brings everything back.
  store.save(data);
  EXPECT_EQ(tokenOf(loadAfterRestart(), "p-a"), TOKEN_A);
}

// Each case saves one token, damages one credential file and opens a new store. The expected
// outcome is the same throughout: the roster loads, the token is missing, a message is logged
// below error level, and the next save works again.
TEST_F(SessionTokenTest, DamagedCredentialFilesStartAnEmptyStore) {
  struct Case {
    const char* name;
    std::function<void(const CredentialStore&)> damage;
  };
  const Case cases[] = {
      {"key cut short", [](const auto& c) { writeBytes(c.keyFile(), "short"); }},
      {"key replaced", [](const auto& c) { writeBytes(c.keyFile(), std::string(32, 'k')); }},
      {"key missing", [](const auto& c) { std::filesystem::remove(c.keyFile()); }},
      {"token file cut short",
       [](const auto& c) { writeBytes(c.tokenFile(), readBytes(c.tokenFile()).substr(0, 20)); }},
      {"token file bit flipped",
       [](const auto& c) {
         std::string bytes = readBytes(c.tokenFile());
         // One bit near the end changes while the length stays the same, so the damage can be
         // noticed only from the content.
         bytes[bytes.size() - 3] ^= 0x01;
         writeBytes(c.tokenFile(), bytes);
       }},
      {"token file of another kind", [](const auto& c) { writeBytes(c.tokenFile(), "{\"p-a\":\"plain\"}"); }},
  };
  for (const auto& c : cases) {
    // The whole root goes, not just its contents, so each round starts without a key or token file
    // and the save has to create the folder again.
    std::filesystem::remove_all(root);
    logs.clear();
    {
      // The inner block ends this store before the next one opens, so the second cannot profit
      // from anything the first still holds in memory.
      Persistence first(fileNamed("corvane.json"));
      first.save(roster({playerWith("p-a", TOKEN_A)}));
      c.damage(first.credentials());
    }
    Persistence next(fileNamed("corvane.json"));
    auto loaded = next.load();
    ASSERT_TRUE(loaded) << c.name << ": the data itself still loads";
    EXPECT_EQ(tokenOf(loaded, "p-a"), std::nullopt) << c.name;
    EXPECT_TRUE(logs.containsSubstring("session token store: ")) << c.name;
    EXPECT_TRUE(logs.texts(LogLevel::Error).empty()) << c.name;

    // The store recovers: a new token is kept and found again.
    (*loaded->players)[0].sessionToken = TOKEN_B;
    next.save(*loaded);
    EXPECT_EQ(tokenOf(loadAfterRestart(), "p-a"), TOKEN_B) << c.name;
  }
}

}  // namespace
