// The owner-only rule on Windows access lists, put to security descriptors built here,
// so that it is tested whatever the file system under the test can store.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/windows/AccessList.h"

namespace {

// The text becomes a SID without any account lookup, so no such user has to exist on the machine.
constexpr const char* kOwner = "S-1-5-21-1004336348-1177238915-682003330-1001";

// Owns the memory Windows allocates for the converted descriptor and gives it back with LocalFree.
// Copying is off because two copies would free the same block twice.
struct Descriptor {
    PSECURITY_DESCRIPTOR sd = nullptr;
    explicit Descriptor(const std::string& sddl) {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
            << sddl;
    }
    ~Descriptor() { LocalFree(sd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // The owner and the list found here point into the descriptor, so they are valid only while
    // this object lives.
    std::optional<std::string> othersAllowed() const {
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        GetSecurityDescriptorOwner(sd, &owner, &defaulted);
        BOOL present = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
        // A descriptor without a list is passed on as null, which means open to everyone.
        return common::windows::othersAllowed(present ? dacl : nullptr, owner);
    }
};

TEST(AccessList, OnlyTheOwnerTheSystemAndAdministratorsMayReadOrChangeTheFile) {
    const std::string owner = std::string("O:") + kOwner;
    const std::string me = std::string("(A;;FA;;;") + kOwner + ")";
    // In these texts WD means two things: as the right it is permission to change the list, as the
    // account it is everyone. An entry marked IO is only inherited by things made inside and
    // grants nothing on the file itself. The expected value is the SID of the account let in.
    const struct {
        const char* name;
        std::string dacl;
        std::optional<std::string> others;
    } cases[] = {
        {"owner alone", "D:P" + me, std::nullopt},
        {"owner, system and administrators", "D:P" + me + "(A;;FA;;;SY)(A;;FA;;;BA)", std::nullopt},
        {"everyone may read", "D:" + me + "(A;;FR;;;WD)", "S-1-1-0"},
        {"the users group may read", "D:" + me + "(A;;0x1200a9;;;BU)", "S-1-5-32-545"},
        {"authenticated users may write", "D:" + me + "(A;;FW;;;AU)", "S-1-5-11"},
        {"another user may change the list", "D:" + me + "(A;;WD;;;S-1-5-21-1-2-3-1002)", "S-1-5-21-1-2-3-1002"},
        {"generic read for everyone", "D:" + me + "(A;;GR;;;WD)", "S-1-1-0"},
        {"everyone denied", "D:" + me + "(D;;FA;;;WD)", std::nullopt},
        {"only for files made inside", "D:" + me + "(A;OICIIO;FA;;;WD)", std::nullopt},
        {"everyone may see the list and wait on the file", "D:" + me + "(A;;0x120000;;;WD)", std::nullopt},
        {"an empty list: no one at all", "D:P", std::nullopt},
    };
    for (const auto& c : cases) {
        const Descriptor descriptor(owner + c.dacl);
        EXPECT_EQ(descriptor.othersAllowed(), c.others) << c.name;
    }
}

// No list and an empty list are opposites: the first lets everyone in, the second no one. With no
// entry to name, the answer is a text instead of a SID.
TEST(AccessList, NoListAtAllLetsEveryoneIn) {
    PSID owner = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidA(kOwner, &owner));
    EXPECT_EQ(common::windows::othersAllowed(nullptr, owner), "todos (sem lista de acesso)");
    LocalFree(owner);
}

TEST(AccessList, TheListMadeForNewFilesLetsOnlyTheCurrentUserIn) {
    common::windows::OwnerOnlyAccess access;
    ASSERT_TRUE(access.valid());
    ACL* acl = access.acl();
    ASSERT_EQ(acl->AceCount, 1);
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(acl, 0, &entry));
    // The SID is stored inside the entry and starts at SidStart, so the address of that field is
    // the SID.
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
    // The single entry's own SID is given as the owner, so the test need not find out who the
    // current user is.
    EXPECT_EQ(common::windows::othersAllowed(acl, sid), std::nullopt);
    const auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(access.attributes()->lpSecurityDescriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(const_cast<SECURITY_DESCRIPTOR*>(descriptor), &control, &revision));
    // Without the protected flag, entries of the parent folder could be added to the file's own
    // list.
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "nothing may be inherited from the folder";
}

}  // namespace
