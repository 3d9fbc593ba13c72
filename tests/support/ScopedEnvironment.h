#pragma once
// One environment variable set for a scope, then put back as it was (or unset again), so
// a test's folders do not outlive it through a setting that later tests in the process read.
#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* earlier = std::getenv(name_.c_str())) earlier_ = earlier;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (earlier_) ::setenv(name_.c_str(), earlier_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> earlier_;
};

}  // namespace testing_support
