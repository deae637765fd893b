/*
 * Describes a device node's access for one user: whether it exists, an ls-style mode text with
 * owner and group names, and what a POSIX access ACL on the node grants that user.
 * ReadNodePermissions stats the path first and leaves every other field at its default when that
 * fails.
 */
#include "device/NodePermissions.h"

#include <array>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace {

constexpr const char* kAccessAclAttribute = "system.posix_acl_access";
constexpr std::size_t kMaxAclBytes = 4096;
constexpr std::array<unsigned, 3> kClassShifts = {6, 3, 0}; // owner, group, others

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

// Falls back to the numeric ID when the user database has no entry for it, and GroupName does the
// same for groups.
QString UserName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    return entry != nullptr ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

} // namespace

NodePermissions ReadNodePermissions(const std::string& path, UserId user) {
    NodePermissions permissions;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return permissions;
    }
    permissions.exists = true;
    // An ACL longer than kMaxAclBytes makes getxattr fail with ERANGE, so it counts as no ACL,
    // just as a missing attribute does.
    std::vector<std::uint8_t> acl(kMaxAclBytes);
    const ssize_t aclBytes = ::getxattr(path.c_str(), kAccessAclAttribute, acl.data(), acl.size());
    permissions.hasAcl = aclBytes > 0;
    if (permissions.hasAcl) {
        acl.resize(static_cast<std::size_t>(aclBytes));
        permissions.aclForUser = AclPermissionsFor(acl, user);
    }
    permissions.mode = TypeLetter(status.st_mode);
    // Shifts 6, 3 and 0 take the owner, group and others bits in that order; mode 0640 yields the
    // groups 6, 4 and 0.
    for (const unsigned shift : kClassShifts) {
        permissions.mode += PermissionText((status.st_mode >> shift) & kAllAclPermissions);
    }
    // The trailing '+' marks an ACL in the way ls -l does.
    if (permissions.hasAcl) {
        permissions.mode += u'+';
    }
    permissions.owner = UserName(status.st_uid);
    permissions.group = GroupName(status.st_gid);
    return permissions;
}
