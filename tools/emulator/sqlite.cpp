/*
 * Turns SQLite's result codes into exceptions and its raw handles into owned objects. A Database
 * opens the connection and hands out Statements, which compile one SQL text, take bound values,
 * step through rows and read columns of the current row. Failures throw Error with SQLite's
 * message, so callers need not check codes. Column reads are valid only after step() has returned
 * true.
 */
#include "tools/emulator/sqlite.h"

#include <sqlite3.h>

namespace corvane::emulator::sql {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw Error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view text) : db_(db), stmt_(nullptr) {
  // The explicit length means the text needs no terminator. The null tail argument means that only
  // the first statement in the text is compiled.
  if (sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &stmt_, nullptr) != SQLITE_OK)
    fail(db, "prepare");
}

// The source gives up its handle, so the statement is finalized once; finalizing null does
// nothing.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may die before step()
  // runs.
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

void Statement::run() {
  while (step()) {
  }
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
  // The text is fetched before its size because the fetch may convert the value and change its
  // byte count. NULL reads as an empty string here; optionalText keeps the two apart.
  const unsigned char* data = sqlite3_column_text(stmt_, column);
  if (!data) return {};
  return std::string(reinterpret_cast<const char*>(data),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::int64_t> Statement::optionalInteger(int column) const {
  if (isNull(column)) return std::nullopt;
  return integer(column);
}

std::optional<std::string> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

Database::Database(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually supplies a handle even when opening fails. The message is read before
    // closing, and closing happens here because a throwing constructor never reaches the
    // destructor.
    std::string message = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(message);
  }
  sqlite3_busy_timeout(db_, 5000);
}

// Statements must be destroyed first: sqlite3_close refuses to close while one is unfinalized.
Database::~Database() { sqlite3_close(db_); }

void Database::exec(std::string_view text) {
  // sqlite3_exec needs a terminated string. It runs every statement in the text, unlike prepare.
  std::string owned(text);
  char* message = nullptr;
  if (sqlite3_exec(db_, owned.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string what = message ? message : "unknown error";
    sqlite3_free(message);
    throw Error("exec: " + what);
  }
}

Statement Database::prepare(std::string_view text) { return Statement(db_, text); }

std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

}  // namespace corvane::emulator::sql
