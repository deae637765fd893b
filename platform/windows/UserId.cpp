#include "platform/UserId.h"

#include <windows.h>

#include <vector>

// Windows names an account by its security identifier; its number is the identifier's last
// part, the account's relative identifier (1001 for the first user made on the machine). 0 when
// the process's token cannot be read.
UserId CurrentUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return 0;
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    UserId user = 0;
    if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
        const UCHAR parts = *GetSidSubAuthorityCount(sid);
        if (parts > 0) {
            user = *GetSidSubAuthority(sid, parts - 1U);
        }
    }
    CloseHandle(token);
    return user;
}
