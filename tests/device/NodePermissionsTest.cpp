/*
 * Checks how one user's rights are read from raw access-ACL bytes, and how a device node's mode
 * and ACL state are read. The first test builds ACLs byte by byte with Acl and compares
 * AclPermissionsFor with the expected read and write bits. It expects no value when the user has
 * no entry or the bytes are malformed. The second test checks a plain file in a temporary
 * directory.
 */
#include "device/NodePermissions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// 1000 is E8 03 in little-endian order, which is why those id bytes appear in the hand-written
// WrongVersion and CutShort cases.
constexpr uid_t kUser = 1000;

// An access ACL as the kernel stores it: version 2, then (tag, permissions, id) entries.
std::vector<std::uint8_t> Acl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::vector<std::uint8_t> bytes{2, 0, 0, 0};
    for (const auto& [tag, permissions, id] : entries) {
        // Each entry takes eight little-endian bytes: two for the tag, two for the permissions and
        // four for the id. For example, the named-user entry for kUser with permissions 6 becomes
        // 02 00 06 00 E8 03 00 00.
        for (const auto& [value, size] : {std::pair{tag, 2}, {permissions, 2}, {id, 4}}) {
            for (int i = 0; i < size; ++i) {
                bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
            }
        }
    }
    return bytes;
}

constexpr std::uint32_t kUserObj = 0x01, kNamedUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                        kOther = 0x20, kUndefinedId = 0xFFFFFFFF;

TEST(AclPermissionsFor, TakesTheUsersEntryLimitedByTheMask) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> acl;
        std::optional<unsigned> expected;
    };
    const std::vector<Case> cases = {
        // What uaccess leaves on a hidraw node for the user at the seat.
        {"Uaccess",
         Acl({{kUserObj, 6, kUndefinedId},
              {kNamedUser, 6, kUser},
              {kGroupObj, 0, kUndefinedId},
              {kMask, 6, kUndefinedId},
              {kOther, 0, kUndefinedId}}),
         kAclRead | kAclWrite},
        {"AnotherUser", Acl({{kUserObj, 6, kUndefinedId}, {kNamedUser, 6, 1001}}), std::nullopt},
        {"MaskedToRead", Acl({{kNamedUser, 6, kUser}, {kMask, 4, kUndefinedId}}), kAclRead},
        {"WrongVersion", {1, 0, 0, 0, 2, 0, 6, 0, 0xE8, 3, 0, 0}, std::nullopt},
        {"CutShort", {2, 0, 0, 0, 2, 0, 6, 0, 0xE8}, std::nullopt},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(AclPermissionsFor(test.acl, kUser), test.expected) << test.name;
    }
}

TEST(NodePermissions, ReadsModeOwnerAndMissingAcl) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("hidraw0").toStdString();
    // This asks before the file is created, so exists must come back false.
    EXPECT_FALSE(ReadNodePermissions(path, kUser).exists);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const NodePermissions permissions = ReadNodePermissions(path, kUser);
    EXPECT_EQ(permissions.mode, "-rw-r-----");
    EXPECT_FALSE(permissions.hasAcl);
    EXPECT_TRUE(permissions.exists);
    EXPECT_EQ(permissions.aclForUser, std::nullopt);
}

} // namespace
