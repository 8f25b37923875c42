// Throwaway PostgreSQL clusters and per-test schemas; see postgres_fixture.h.
#include "postgres_fixture.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace records::test {
namespace {

namespace fs = std::filesystem;

// Runs pg_cluster.sh COMMAND STATE; its first line of output, "" on failure.
std::string cluster_script(const std::string& command, const fs::path& state) {
  // The line goes through a shell, hence the quotes around the path, which must not contain a
  // single quote itself. `env -u` hides ORBIT_TEST_POSTGRES from the script.
  std::string line = std::string("env -u ORBIT_TEST_POSTGRES ") + ORBIT_PG_CLUSTER_SCRIPT + " " +
                     command + " '" + state.string() + "'";
  FILE* out = ::popen(line.c_str(), "r");
  if (!out) return {};
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  int status = ::pclose(out);
  if (status != 0) return {};
  // Success without output still needs a non-empty result, because callers take "" as failure.
  if (text.empty()) return "ok";
  return text.substr(0, text.find('\n'));
}

// The process id separates test programs running at once, and the counter separates clusters
// within one. The folder is only named here, not created.
fs::path fresh_state(const char* what) {
  static std::atomic<int> counter{0};
  return fs::temp_directory_path() / ("orbit-" + std::string(what) + "-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

}  // namespace

Cluster::Cluster() : state_(fresh_state("pg-state")) {
  start();
}

Cluster::~Cluster() {
  cluster_script("destroy", state_);
}

bool Cluster::start() {
  // Replaces the address each time, so a failed restart also leaves url() empty.
  url_ = cluster_script("start", state_);
  return !url_.empty();
}

// The state folder and url_ stay as they are, so start() can bring the same cluster back.
bool Cluster::stop() {
  return !cluster_script("stop", state_).empty();
}

bool Cluster::crash() {
  return !cluster_script("crash", state_).empty();
}

const std::string& shared_postgres() {
  // Runs once per process, and its result is kept even when it is empty, so a failed start is not
  // tried again.
  static const std::string url = [] {
    if (const char* given = std::getenv("ORBIT_TEST_POSTGRES"); given && *given)
      return std::string(given);
    if (const char* state = std::getenv("ORBIT_TEST_POSTGRES_CLUSTER"); state && *state) {
      std::ifstream in(fs::path(state) / "url");
      std::string line;
      // A missing or empty file falls through to a cluster of our own.
      if (std::getline(in, line) && !line.empty()) return line;
    }
    static Cluster own;  // removed when the test program exits
    return own.url();
  }();
  return url;
}

std::string run_sql(const std::string& db, const std::string& sql) {
  PGconn* conn = PQconnectdb(db.c_str());
  std::string error;
  if (PQstatus(conn) != CONNECTION_OK) {
    // Copied into `error` before PQfinish, which frees the connection's message. A failed
    // connection has to be finished too.
    error = PQerrorMessage(conn);
  } else {
    PGresult* r = PQexec(conn, sql.c_str());
    auto status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) error = PQerrorMessage(conn);
    PQclear(r);
  }
  PQfinish(conn);
  return error;
}

Schema::Schema(const std::string& base) : base_(base) {
  if (base_.empty()) {
    error_ = "no PostgreSQL server for the tests (see tests/server/pg_cluster.sh)";
    return;
  }
  static std::atomic<int> counter{0};
  // The name holds only lower-case letters, digits and underscores, so it needs no quoting in SQL
  // or escaping in the address. Dropping it first clears what an earlier process with the same id
  // may have left.
  name_ = "orbit_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  if (error_ =
          run_sql(base_, "DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_);
      !error_.empty())
    return;
  // Set only once the schema exists, as ok() and the destructor go by it. The "=" inside the
  // options value is written %3D so that it is not read as part of the address, as in
  // "?options=-csearch_path%3Dorbit_test_7_0".
  db_ = base_ + (base_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
        name_ + "&application_name=" + name_;
}

Schema::~Schema() {
  if (!db_.empty()) run_sql(base_, "DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
}

}  // namespace records::test
