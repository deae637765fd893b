/*
 * Renders ACL permission bits as "rwx" text, and decodes an access ACL in the kernel's stored
 * layout to find what it grants one user once the mask entry is applied.
 */
#include "device/NodePermissions.h"

namespace {

constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kAclHeaderBytes = 4;
constexpr std::size_t kAclEntryBytes = 8;
constexpr std::uint16_t kAclUserTag = 0x02;
constexpr std::uint16_t kAclMaskTag = 0x10;

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    // Reads from the last byte down. For example the bytes 02 00 00 00 give 2, and a two-byte span
    // gives a 16-bit value.
    for (std::size_t i = bytes.size(); i > 0; --i) {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

} // namespace

QString PermissionText(unsigned bits) {
    QString text;
    text += (bits & kAclRead) != 0 ? u'r' : u'-';
    text += (bits & kAclWrite) != 0 ? u'w' : u'-';
    text += (bits & kAclExecute) != 0 ? u'x' : u'-';
    return text;
}

std::optional<unsigned> AclPermissionsFor(std::span<const std::uint8_t> acl, UserId user) {
    // The layout is rejected unless a whole number of 8-byte entries follows the 4-byte header and
    // the header holds version 2.
    if (acl.size() < kAclHeaderBytes || (acl.size() - kAclHeaderBytes) % kAclEntryBytes != 0 ||
        LittleEndian(acl.first(kAclHeaderBytes)) != kAclVersion) {
        return std::nullopt;
    }
    std::optional<unsigned> granted;
    // Without a mask entry the user's entry is not limited.
    unsigned mask = kAllAclPermissions;
    for (std::size_t at = kAclHeaderBytes; at < acl.size(); at += kAclEntryBytes) {
        const auto tag = static_cast<std::uint16_t>(LittleEndian(acl.subspan(at, 2)));
        const unsigned permissions = LittleEndian(acl.subspan(at + 2, 2)) & kAllAclPermissions;
        const std::uint32_t id = LittleEndian(acl.subspan(at + 4, 4));
        // A later entry for the same user replaces an earlier one. Likewise only the last mask
        // entry counts.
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
