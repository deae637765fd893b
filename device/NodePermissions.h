#pragma once

// Why a user may or may not open a device node: its mode, owner and group, and the entry its
// access ACL (as udev's uaccess tag sets one for the user at the seat) has for the user.

#include "platform/UserId.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Permission bits of an ACL entry.
inline constexpr unsigned kAclRead = 4;
inline constexpr unsigned kAclWrite = 2;
inline constexpr unsigned kAclExecute = 1;
inline constexpr unsigned kAllAclPermissions = kAclRead | kAclWrite | kAclExecute;

// "rwx" with "-" for the bits not set, highest first, for the three bits of `bits`.
QString PermissionText(unsigned bits);

struct NodePermissions {
    bool exists = false;
    QString mode;  // as ls shows it: "crw-rw----"
    QString owner; // user name, or the number when it has none
    QString group;
    bool hasAcl = false;
    // What a named-user entry of the ACL grants `user`, limited by the ACL's mask; nullopt
    // without such an entry.
    std::optional<unsigned> aclForUser;
    // What a system without modes and owners of its nodes (Windows) says instead; empty on Linux.
    QString summary{};
};

// Reads the permissions of the node at `path` (following symbolic links) as they apply to the
// user `user`. A node that is not there has exists false and nothing else set.
NodePermissions ReadNodePermissions(const std::string& path, UserId user);

// The entry for `user` in an access ACL as the kernel stores it (the extended attribute
// system.posix_acl_access: a version, then entries of tag, permissions and id, little-endian),
// limited by the mask entry; nullopt when the ACL names no such user or cannot be read.
std::optional<unsigned> AclPermissionsFor(std::span<const std::uint8_t> acl, UserId user);
