// PostgreSQL for the server tests: throwaway clusters run by pg_cluster.sh,
// and a schema of its own for every test so that tests running at once in
// one database never see each other's tables.
#pragma once

#include <filesystem>
#include <string>

namespace records::test {

// A cluster of this test's own (for stopping or crashing it), removed with
// this object. url() is empty when it could not be started.
class Cluster {
 public:
  Cluster();
  ~Cluster();
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  const std::string& url() const { return url_; }
  bool start();
  bool stop();   // fast shutdown
  bool crash();  // immediate shutdown, no checkpoint

 private:
  std::filesystem::path state_;
  std::string url_;
};

// The address of the database the store tests share: ORBIT_TEST_POSTGRES
// when set (an existing database), else the cluster the ctest fixture
// started (ORBIT_TEST_POSTGRES_CLUSTER names its state folder), else a
// cluster of this process's own, started on first use. Empty on failure.
const std::string& shared_postgres();

// A fresh schema in the database at `base`, dropped (with everything in it)
// with this object. db() is a postgresql:// address whose connections work
// in that schema and carry its name as application_name.
class Schema {
 public:
  explicit Schema(const std::string& base);
  ~Schema();
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  bool ok() const { return !db_.empty(); }
  const std::string& name() const { return name_; }
  const std::string& db() const { return db_; }
  const std::string& error() const { return error_; }

 private:
  std::string base_, name_, db_, error_;
};

// Runs one SQL command on `db`; the error text, or empty on success.
std::string run_sql(const std::string& db, const std::string& sql);

}  // namespace records::test
