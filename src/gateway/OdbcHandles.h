#pragma once
// Owners of ODBC handles; private to the gateway so ODBC's headers stay out of its users.
#include "OdbcApi.h"

#include <utility>

namespace gateway::odbc {

// Owns one handle of the given kind and frees it once.
template <SQLSMALLINT Kind>
class Handle {
public:
    Handle() = default;
    // Allocates under `parent`; on failure the handle stays null (see valid()).
    explicit Handle(SQLHANDLE parent) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(Kind, parent, &handle_))) handle_ = nullptr;
    }
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }
    void reset() {
        if (handle_ != nullptr) SQLFreeHandle(Kind, std::exchange(handle_, nullptr));
    }

private:
    SQLHANDLE handle_ = nullptr;
};

using EnvironmentHandle = Handle<SQL_HANDLE_ENV>;
using StatementHandle = Handle<SQL_HANDLE_STMT>;

// A connection handle that also ends its session before it is freed.
class ConnectionHandle {
public:
    ConnectionHandle() = default;
    explicit ConnectionHandle(SQLHANDLE environment) : handle_(environment) {}
    ~ConnectionHandle() { disconnect(); }
    ConnectionHandle(ConnectionHandle&&) noexcept = default;
    ConnectionHandle& operator=(ConnectionHandle&& other) noexcept {
        if (this != &other) {
            disconnect();
            handle_ = std::move(other.handle_);
            connected_ = std::exchange(other.connected_, false);
        }
        return *this;
    }

    SQLHANDLE get() const { return handle_.get(); }
    bool valid() const { return handle_.valid(); }
    void markConnected() { connected_ = true; }
    void disconnect() {
        if (connected_) SQLDisconnect(handle_.get());
        connected_ = false;
    }

private:
    Handle<SQL_HANDLE_DBC> handle_;
    bool connected_ = false;
};

}  // namespace gateway::odbc
