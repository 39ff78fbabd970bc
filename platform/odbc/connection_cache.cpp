/*
 * Keeps up to capacity connections, most recently used first, matched on the exact connection
 * string. Get moves a hit to the front and reconnects it if the driver reports the link dead; on a
 * miss it opens a new connection and drops the oldest. A dropped connection closes when its last
 * holder releases it.
 */
#include "platform/odbc/connection_cache.h"

#include <algorithm>

namespace odbc {

// A capacity of 0 is raised to 1.
ConnectionCache::ConnectionCache(ConnectionOptions options, size_t capacity)
    : options_(options), capacity_(std::max<size_t>(capacity, 1)) {}

std::shared_ptr<Connection> ConnectionCache::Get(const std::string& connectionString) {
  auto found = std::find_if(connections_.begin(), connections_.end(), [&](const auto& connection) {
    return connection->ConnectionString() == connectionString;
  });
  if (found != connections_.end()) {
    std::shared_ptr<Connection> connection = *found;
    connections_.erase(found);
    // A server that went away leaves a dead link behind: connect afresh.
    if (!connection->IsAlive()) connection->Close();
    connection->Open();
    connections_.push_front(connection);
    return connection;
  }
  auto connection = std::make_shared<Connection>(connectionString, options_);
  connection->Open();
  connections_.push_front(connection);
  while (connections_.size() > capacity_) connections_.pop_back();
  return connection;
}

void ConnectionCache::Clear() noexcept {
  for (const std::shared_ptr<Connection>& connection : connections_) connection->Close();
  connections_.clear();
}

}  // namespace odbc
