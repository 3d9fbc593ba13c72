/*
 * Judges from a file's access list whether accounts besides its owner can read or change it, and
 * builds security attributes that admit the current user alone. othersAllowed stops at the first
 * outsider and returns its SID as text. The OwnerOnlyAccess constructor works as a chain: the
 * token's user goes into the list, the list into the descriptor, the descriptor into the
 * attributes.
 */
#include "common/windows/AccessList.h"

#include <sddl.h>

namespace common::windows {
namespace {

// Rights that read the data or could change who may.
constexpr ACCESS_MASK kReadOrChange = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_READ |
                                      GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER;

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return IsWellKnownSid(sid, type) != FALSE;
}

std::string sidText(PSID sid) {
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    std::string out = text;
    LocalFree(text);
    return out;
}

}  // namespace

std::optional<std::string> othersAllowed(const ACL* dacl, PSID owner) {
    // A null list grants everyone full access; an empty one grants nobody and falls through to
    // nullopt.
    if (dacl == nullptr) return std::string("todos (sem lista de acesso)");
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &entry)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Entries only for what is made inside a folder do not apply to the file itself.
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // An entry granting only FILE_READ_ATTRIBUTES (0x80) shares no bit with the mask and is
        // passed over.
        if ((allowed->Mask & kReadOrChange) == 0) continue;
        PSID sid = &allowed->SidStart;
        if (owner != nullptr && EqualSid(sid, owner)) continue;
        if (isWellKnown(sid, WinLocalSystemSid) || isWellKnown(sid, WinBuiltinAdministratorsSid)) continue;
        return sidText(sid);
    }
    return std::nullopt;
}

OwnerOnlyAccess::OwnerOnlyAccess() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    const BOOL gotUser = GetTokenInformation(token, TokenUser, userBytes_, sizeof userBytes_, &size);
    CloseHandle(token);
    if (!gotUser) return;
    // The SID lies inside userBytes_, so it outlives the closed token.
    PSID user = reinterpret_cast<TOKEN_USER*>(userBytes_)->User.Sid;
    if (!InitializeAcl(acl(), sizeof aclBytes_, ACL_REVISION)) return;
    if (!AddAccessAllowedAce(acl(), ACL_REVISION, FILE_ALL_ACCESS, user)) return;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION)) return;
    if (!SetSecurityDescriptorDacl(&descriptor_, TRUE, acl(), FALSE)) return;
    // Protected, so the parent folder's inheritable entries are not merged in.
    SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_.nLength = sizeof attributes_;
    // Points into this same object, which must stay in place while the attributes are used.
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    valid_ = true;
}

}  // namespace common::windows
