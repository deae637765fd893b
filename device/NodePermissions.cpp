#include "device/NodePermissions.h"

#include <array>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace {

constexpr const char* kAccessAclAttribute = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kAclHeaderBytes = 4;
constexpr std::size_t kAclEntryBytes = 8;
constexpr std::uint16_t kAclUserTag = 0x02;
constexpr std::uint16_t kAclMaskTag = 0x10;
constexpr unsigned kAllAclPermissions = kAclRead | kAclWrite | kAclExecute;
constexpr std::size_t kMaxAclBytes = 4096;

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i > 0; --i) {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

// "rwx" with "-" for the bits not set, highest first, for the three bits of `bits`.
QString PermissionText(unsigned bits) {
    QString text;
    text += (bits & kAclRead) != 0 ? u'r' : u'-';
    text += (bits & kAclWrite) != 0 ? u'w' : u'-';
    text += (bits & kAclExecute) != 0 ? u'x' : u'-';
    return text;
}

QChar TypeLetter(mode_t mode) {
    if (S_ISCHR(mode)) {
        return u'c';
    }
    if (S_ISBLK(mode)) {
        return u'b';
    }
    if (S_ISDIR(mode)) {
        return u'd';
    }
    if (S_ISFIFO(mode)) {
        return u'p';
    }
    if (S_ISSOCK(mode)) {
        return u's';
    }
    return u'-';
}

QString UserName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry != nullptr ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

constexpr std::array<unsigned, 3> kClassShifts = {6, 3, 0}; // owner, group, others

} // namespace

std::optional<unsigned> AclPermissionsFor(std::span<const std::uint8_t> acl, uid_t user) {
    if (acl.size() < kAclHeaderBytes || (acl.size() - kAclHeaderBytes) % kAclEntryBytes != 0 ||
        LittleEndian(acl.first(kAclHeaderBytes)) != kAclVersion) {
        return std::nullopt;
    }
    std::optional<unsigned> granted;
    unsigned mask = kAllAclPermissions;
    for (std::size_t at = kAclHeaderBytes; at < acl.size(); at += kAclEntryBytes) {
        const auto tag = static_cast<std::uint16_t>(LittleEndian(acl.subspan(at, 2)));
        const unsigned permissions = LittleEndian(acl.subspan(at + 2, 2)) & kAllAclPermissions;
        const std::uint32_t id = LittleEndian(acl.subspan(at + 4, 4));
        if (tag == kAclUserTag && id == user) {
            granted = permissions;
        } else if (tag == kAclMaskTag) {
            mask = permissions;
        }
    }
    if (granted) {
        *granted &= mask;
    }
    return granted;
}

NodePermissions ReadNodePermissions(const std::string& path, uid_t user) {
    NodePermissions permissions;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return permissions;
    }
    permissions.exists = true;
    std::vector<std::uint8_t> acl(kMaxAclBytes);
    const ssize_t aclBytes = ::getxattr(path.c_str(), kAccessAclAttribute, acl.data(), acl.size());
    permissions.hasAcl = aclBytes > 0;
    if (permissions.hasAcl) {
        acl.resize(static_cast<std::size_t>(aclBytes));
        permissions.aclForUser = AclPermissionsFor(acl, user);
    }
    permissions.mode = TypeLetter(status.st_mode);
    for (const unsigned shift : kClassShifts) {
        permissions.mode += PermissionText((status.st_mode >> shift) & kAllAclPermissions);
    }
    if (permissions.hasAcl) {
        permissions.mode += u'+';
    }
    permissions.owner = UserName(status.st_uid);
    permissions.group = GroupName(status.st_gid);
    return permissions;
}

QString DescribeNodePermissions(const NodePermissions& permissions) {
    if (!permissions.exists) {
        return QStringLiteral("no such node");
    }
    const QString acl = permissions.aclForUser ? QStringLiteral("the ACL gives you ") +
                                                     PermissionText(*permissions.aclForUser)
                                               : QStringLiteral("no ACL entry for you");
    return QStringLiteral("%1 %2:%3, %4")
        .arg(permissions.mode, permissions.owner, permissions.group, acl);
}
