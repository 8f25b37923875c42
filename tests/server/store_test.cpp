// The store as an operator relies on it: each acknowledged write synced to
// disk with concurrent writes sharing commits, dead PostgreSQL connections
// replaced, and /readyz telling whether the store answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "postgres_fixture.h"
#include "records_server.h"

namespace records::test {
namespace {

namespace fs = std::filesystem;

const std::string kBase = "/KORVU/Tiko_Brum_1.0/";

std::unique_ptr<RecordsServer> start_server(const std::string& db) {
  ServerOptions options;
  options.db = db;
  options.port = 0;
  options.threads = 2;
  options.rate_limit = 0;
  options.accept_unproven = true;  // the store's tests keep records without a run
  options.show_unproven = true;
  options.verify_threads = 1;
  auto server = RecordsServer::start(options);
  EXPECT_TRUE(server.ok()) << server.error();
  return server ? std::move(*server) : nullptr;
}

// The value of an unlabelled counter or gauge in /metrics text; -1 if absent.
long long metric(const std::string& text, const std::string& name) {
  std::size_t at = text.find("\n" + name + " ");
  if (at == std::string::npos) return -1;
  return std::stoll(text.substr(at + name.size() + 2));
}

struct TempDir {
  TempDir() {
    static std::atomic<int> counter{0};
    path = fs::temp_directory_path() /
           ("orbit-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Many writers at once: every commit that acknowledged a write was synced
// before the replies went out (the writer replies only after apply()
// returns), and the writes shared commits instead of one sync each.
TEST(StoreDurabilityTest, AcknowledgedWritesAreSyncedAndShareCommits) {
  TempDir dir;
  auto server = start_server("sqlite:" + (dir.path / "records.db").string());
  ASSERT_TRUE(server);
  constexpr int kClients = 16, kEach = 20;
  std::atomic<int> acknowledged{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      HttpClient client(server->port());
      for (int i = 0; i < kEach; ++i) {
        std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
        if (client.post(kBase + "registration.php", form({{"username", name}})).status == 200)
          ++acknowledged;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(acknowledged.load(), kClients * kEach);

  HttpClient client(server->port());
  std::string text = client.get("/metrics").body;
  long long commits = metric(text, "records_store_commits_total");
  long long syncs = metric(text, "records_store_syncs_total");
  EXPECT_EQ(metric(text, "records_store_unsynced_commits_total"), 0) << text;
  EXPECT_EQ(metric(text, "records_store_batched_writes_total"), acknowledged.load());
  EXPECT_GE(syncs, commits);
  EXPECT_GT(commits, 0);
  EXPECT_LT(commits, acknowledged.load()) << "concurrent writes should share commits";
  std::printf("%d acknowledged writes in %lld commits with %lld syncs (%.2f writes per commit)\n",
              acknowledged.load(), commits, syncs, double(acknowledged.load()) / double(commits));
}

// pg_terminate_backend on every connection of the server (its pool and its
// listener): the next requests are answered on fresh connections.
TEST(StorePostgresTest, TerminatedConnectionsAreReplaced) {
  Schema schema(shared_postgres());
  ASSERT_TRUE(schema.ok()) << schema.error();
  auto server = start_server(schema.db());
  ASSERT_TRUE(server);
  HttpClient client(server->port());
  ASSERT_EQ(client.post(kBase + "registration.php", form({{"username", "before"}})).status, 200u);

  std::string error =
      run_sql(shared_postgres(),
              "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
                  schema.name() + "'");
  ASSERT_EQ(error, "");
  for (int i = 0; i < 8; ++i) {
    HttpReply reply =
        client.post(kBase + "registration.php", form({{"username", "after" + std::to_string(i)}}));
    EXPECT_EQ(reply.status, 200u) << i << ": " << reply.body;
  }
  EXPECT_EQ(client.get("/readyz").status, 200u);
  std::string text = client.get("/metrics").body;
  EXPECT_GE(metric(text, "records_store_reconnects_total"), 1) << text;
}

TEST(StoreReadinessTest, ReadyWhileTheStoreAnswers) {
  TempDir dir;
  auto server = start_server("sqlite:" + (dir.path / "records.db").string());
  ASSERT_TRUE(server);
  HttpClient client(server->port());
  HttpReply ready = client.get("/readyz");
  EXPECT_EQ(ready.status, 200u);
  EXPECT_EQ(ready.body, "ready");
}

// PostgreSQL stopped: /readyz says 503 while /healthz (liveness) stays 200,
// failures show on /metrics, and all is well again once it is back.
TEST(StoreReadinessTest, NotReadyWhilePostgresIsDown) {
  Cluster cluster;
  ASSERT_FALSE(cluster.url().empty());
  auto server = start_server(cluster.url());
  ASSERT_TRUE(server);
  HttpClient client(server->port());
  ASSERT_EQ(client.get("/readyz").status, 200u);

  ASSERT_TRUE(cluster.stop());
  HttpReply down = client.get("/readyz");
  EXPECT_EQ(down.status, 503u);
  EXPECT_EQ(down.body, "the store does not answer");
  EXPECT_EQ(client.get("/healthz").status, 200u);
  EXPECT_EQ(client.post(kBase + "registration.php", form({{"username", "nobody"}})).status, 500u);
  std::string text = client.get("/metrics").body;
  EXPECT_GE(metric(text, "records_store_errors_total"), 2) << text;
  EXPECT_NE(text.find("records_store_batch_duration_seconds_count "), std::string::npos);

  ASSERT_TRUE(cluster.start());
  EXPECT_EQ(client.get("/readyz").status, 200u);
  EXPECT_EQ(client.post(kBase + "registration.php", form({{"username", "somebody"}})).status, 200u);
}

}  // namespace
}  // namespace records::test
