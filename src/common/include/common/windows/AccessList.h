#pragma once
// The owner-only rule read on a Windows access list. Apart from the file calls so
// that a test can put it to security descriptors it builds itself.
#include <windows.h>

#include <optional>
#include <string>

namespace common::windows {

// Nothing when no one but the owner (and the system and its administrators, who may
// read any file anyway) is allowed to read or change the file; else the first other
// account that is, by its SID. A missing list lets everyone in.
std::optional<std::string> othersAllowed(const ACL* dacl, PSID owner);

// A protected list (nothing inherited) that lets only the current user in.
class OwnerOnlyAccess {
public:
    OwnerOnlyAccess();
    bool valid() const { return valid_; }
    SECURITY_ATTRIBUTES* attributes() { return valid_ ? &attributes_ : nullptr; }
    ACL* acl() { return reinterpret_cast<ACL*>(aclBytes_); }

private:
    bool valid_ = false;
    alignas(DWORD) unsigned char userBytes_[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)]{};
    alignas(DWORD) unsigned char aclBytes_[256]{};
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace common::windows
