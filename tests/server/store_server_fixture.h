// A records server in the test's own process over one of the two stores,
// named by the test's parameter: "sqlite" (a fresh file in a temporary
// folder) or "postgresql" (a schema of its own on the test cluster).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "http_client.h"
#include "postgres_fixture.h"
#include "records_server.h"

namespace records::test {

// A folder of its own under the temporary folder, for a SQLite store; the
// caller removes it.
inline std::filesystem::path fresh_store_dir(const std::string& prefix) {
  static std::atomic<int> counter{0};
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // A folder an earlier run left under a pid that came round again holds
  // its store: a fresh one starts empty.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A test server over the store at `db`, on a port the kernel picks.
inline ServerOptions test_server_options(const std::string& db) {
  ServerOptions options;
  options.db = db;
  options.port = 0;
  options.threads = 2;
  options.rate_limit = 0;
  // These tests are about boards and the exchange itself: records without a
  // run, kept and shown as before runs were proven.
  options.accept_unproven = true;
  options.show_unproven = true;
  options.verify_threads = 1;
  return options;
}

class StoreServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      schema_ = std::make_unique<Schema>(shared_postgres());
      ASSERT_TRUE(schema_->ok()) << schema_->error();
      options_ = test_server_options(schema_->db());
    } else {
      dir_ = fresh_store_dir("orbit-records-");
      options_ = test_server_options("sqlite:" + (dir_ / "records.db").string());
    }
    start();
  }

  void TearDown() override {
    client_.reset();
    server_.reset();
    schema_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  void start() {
    auto server = RecordsServer::start(options_);
    ASSERT_TRUE(server.ok()) << server.error();
    server_ = std::move(*server);
    client_.emplace(server_->port());
  }

  void restart() {
    client_.reset();
    server_.reset();
    start();
  }

  ServerOptions options_;
  std::unique_ptr<Schema> schema_;
  std::filesystem::path dir_;
  std::unique_ptr<RecordsServer> server_;
  std::optional<HttpClient> client_;
};

}  // namespace records::test
