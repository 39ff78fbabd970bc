// Open connections kept for reuse while their connection string stays the
// same: a run that reaches the same database again and again connects once.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/odbc/connection.h"

namespace odbc {

class ConnectionCache {
 public:
  explicit ConnectionCache(ConnectionOptions options = {}, size_t capacity = 4);
  ConnectionCache(const ConnectionCache&) = delete;
  ConnectionCache& operator=(const ConnectionCache&) = delete;

  // The open connection for connectionString (compared byte for byte): the
  // one handed out before when it is still alive, otherwise a new one. When
  // more than capacity strings are held, the least recently used one leaves
  // the cache; it closes once nobody holds it any more.
  std::shared_ptr<Connection> Get(const std::string& connectionString);
  // Closes and forgets every connection of the cache.
  void Clear() noexcept;
  size_t size() const { return connections_.size(); }

 private:
  ConnectionOptions options_;
  size_t capacity_;
  std::list<std::shared_ptr<Connection>> connections_;  // most recently used first
};

}  // namespace odbc
